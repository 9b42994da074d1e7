// Posing: bones' world matrices from their local transforms, slots and their
// attachments, skins, and the world vertices of attachments.
#include "skeleton/SkSkeleton.h"

#include <cmath>

namespace {

bool g_yDown = false;

constexpr float kDegRad = float(M_PI) / 180;

// The bone's local matrix from rotation, scale and shear.
void LocalMatrix(const SkBone* bone, float* la, float* lb, float* lc, float* ld) {
    float rx = (bone->arotation + bone->ashearX) * kDegRad;
    float ry = (bone->arotation + 90 + bone->ashearY) * kDegRad;
    *la = std::cos(rx) * bone->ascaleX;
    *lb = std::cos(ry) * bone->ascaleY;
    *lc = std::sin(rx) * bone->ascaleX;
    *ld = std::sin(ry) * bone->ascaleY;
}

}  // namespace

void SkBone_SetYDown(bool yDown) { g_yDown = yDown; }
bool SkBone_IsYDown() { return g_yDown; }

void SkBone_SetToSetupPose(SkBone* bone) {
    const SkBoneData* d = bone->data;
    bone->x = d->x;
    bone->y = d->y;
    bone->rotation = d->rotation;
    bone->scaleX = d->scaleX;
    bone->scaleY = d->scaleY;
    bone->shearX = d->shearX;
    bone->shearY = d->shearY;
}

void SkBone_UpdateWorldTransform(SkBone* bone) {
    bone->ax = bone->x;
    bone->ay = bone->y;
    bone->arotation = bone->rotation;
    bone->ascaleX = bone->scaleX;
    bone->ascaleY = bone->scaleY;
    bone->ashearX = bone->shearX;
    bone->ashearY = bone->shearY;
    float la, lb, lc, ld;
    LocalMatrix(bone, &la, &lb, &lc, &ld);
    const SkSkeleton* skeleton = bone->skeleton;
    // The skeleton's scale (its flips) and the y-down switch act on the
    // root; children inherit them through their parent's matrix.
    float sx = skeleton->scaleX;
    float sy = g_yDown ? -skeleton->scaleY : skeleton->scaleY;
    const SkBone* p = bone->parent;
    if (!p) {
        bone->a = la * sx;
        bone->b = lb * sx;
        bone->c = lc * sy;
        bone->d = ld * sy;
        bone->worldX = bone->x * sx + skeleton->x;
        bone->worldY = bone->y * sy + skeleton->y;
        return;
    }
    bone->worldX = p->a * bone->x + p->b * bone->y + p->worldX;
    bone->worldY = p->c * bone->x + p->d * bone->y + p->worldY;
    // The parent matrix the local one is multiplied by, per transform mode.
    float pa = p->a, pb = p->b, pc = p->c, pd = p->d;
    switch (bone->data->transformMode) {
    case SkTransformMode::Normal:
        break;
    case SkTransformMode::OnlyTranslation:
        pa = sx, pb = 0, pc = 0, pd = sy;
        break;
    case SkTransformMode::NoRotationOrReflection: {
        // The parent's scale along its axes, without its rotation; the
        // skeleton's flips still apply.
        float psx = std::sqrt(pa * pa + pc * pc), psy = std::sqrt(pb * pb + pd * pd);
        pa = psx * (sx < 0 ? -1.0f : 1.0f), pb = 0, pc = 0, pd = psy * (sy < 0 ? -1.0f : 1.0f);
        break;
    }
    case SkTransformMode::NoScale:
    case SkTransformMode::NoScaleOrReflection: {
        // The parent's rotation without its scale; NoScale keeps a reflection.
        float angle = std::atan2(pc, pa);
        float cs = std::cos(angle), sn = std::sin(angle);
        bool reflected = pa * pd - pb * pc < 0;
        pa = cs, pc = sn, pb = -sn, pd = cs;
        if (bone->data->transformMode == SkTransformMode::NoScale && reflected) pb = -pb, pd = -pd;
        break;
    }
    }
    bone->a = pa * la + pb * lc;
    bone->b = pa * lb + pb * ld;
    bone->c = pc * la + pd * lc;
    bone->d = pc * lb + pd * ld;
}

SkSkeleton* SkSkeleton_Create(const SkSkeletonData* data) {
    if (!data) return nullptr;
    auto* skeleton = new SkSkeleton();
    skeleton->data = data;
    for (const auto& boneData : data->bones) {
        auto bone = std::make_unique<SkBone>();
        bone->data = boneData.get();
        bone->skeleton = skeleton;
        // The reader orders parents before children.
        if (boneData->parent) {
            bone->parent = skeleton->bones[boneData->parent->index].get();
        }
        skeleton->bones.push_back(std::move(bone));
    }
    for (const auto& slotData : data->slots) {
        auto slot = std::make_unique<SkSlot>();
        slot->data = slotData.get();
        slot->bone = skeleton->bones[slotData->boneData->index].get();
        skeleton->slots.push_back(std::move(slot));
    }
    SkSkeleton_SetToSetupPose(skeleton);
    return skeleton;
}

void SkSkeleton_Dispose(SkSkeleton* skeleton) { delete skeleton; }

void SkSkeleton_UpdateWorldTransform(SkSkeleton* skeleton) {
    for (const auto& bone : skeleton->bones) SkBone_UpdateWorldTransform(bone.get());
}

void SkSkeleton_SetToSetupPose(SkSkeleton* skeleton) {
    SkSkeleton_SetBonesToSetupPose(skeleton);
    SkSkeleton_SetSlotsToSetupPose(skeleton);
}

void SkSkeleton_SetBonesToSetupPose(SkSkeleton* skeleton) {
    for (const auto& bone : skeleton->bones) SkBone_SetToSetupPose(bone.get());
}

void SkSkeleton_SetSlotsToSetupPose(SkSkeleton* skeleton) {
    skeleton->drawOrder.clear();
    for (const auto& slot : skeleton->slots) {
        skeleton->drawOrder.push_back(slot.get());
        SkSlot_SetToSetupPose(slot.get());
    }
}

SkBone* SkSkeleton_GetRootBone(const SkSkeleton* skeleton) {
    return skeleton->bones.empty() ? nullptr : skeleton->bones[0].get();
}

SkBone* SkSkeleton_FindBone(const SkSkeleton* skeleton, std::string_view name) {
    for (const auto& bone : skeleton->bones)
        if (bone->data->name == name) return bone.get();
    return nullptr;
}

SkSlot* SkSkeleton_FindSlot(const SkSkeleton* skeleton, std::string_view name) {
    for (const auto& slot : skeleton->slots)
        if (slot->data->name == name) return slot.get();
    return nullptr;
}

int SkSkeleton_FindSlotIndex(const SkSkeleton* skeleton, std::string_view name) {
    const SkSlot* slot = SkSkeleton_FindSlot(skeleton, name);
    return slot ? slot->data->index : -1;
}

void SkSkeleton_SetSkin(SkSkeleton* skeleton, const SkSkin* skin) {
    if (skin && !skeleton->skin) {
        for (const auto& slot : skeleton->slots) {
            const std::string& name = slot->data->attachmentName;
            if (name.empty()) continue;
            if (SkAttachment* attachment = SkSkin_GetAttachment(skin, slot->data->index, name))
                SkSlot_SetAttachment(slot.get(), attachment);
        }
    }
    skeleton->skin = skin;
}

bool SkSkeleton_SetSkinByName(SkSkeleton* skeleton, std::string_view name) {
    const SkSkin* skin = SkSkeletonData_FindSkin(skeleton->data, name);
    if (!skin) return false;
    SkSkeleton_SetSkin(skeleton, skin);
    return true;
}

SkAttachment* SkSkeleton_GetAttachmentForSlotIndex(const SkSkeleton* skeleton, int slotIndex, std::string_view name) {
    if (SkAttachment* attachment = SkSkin_GetAttachment(skeleton->skin, slotIndex, name)) return attachment;
    return SkSkin_GetAttachment(skeleton->data->defaultSkin, slotIndex, name);
}

bool SkSkeleton_SetAttachment(SkSkeleton* skeleton, std::string_view slotName, std::string_view attachmentName) {
    SkSlot* slot = SkSkeleton_FindSlot(skeleton, slotName);
    if (!slot) return false;
    if (attachmentName.empty()) {
        SkSlot_SetAttachment(slot, nullptr);
        return true;
    }
    SkAttachment* attachment = SkSkeleton_GetAttachmentForSlotIndex(skeleton, slot->data->index, attachmentName);
    if (!attachment) return false;
    SkSlot_SetAttachment(slot, attachment);
    return true;
}

void SkSlot_SetAttachment(SkSlot* slot, SkAttachment* attachment) { slot->attachment = attachment; }

void SkSlot_SetToSetupPose(SkSlot* slot) {
    const SkSlotData* d = slot->data;
    slot->color = d->color;
    slot->hasDarkColor = d->hasDarkColor;
    slot->darkColor = d->darkColor;
    slot->attachment = d->attachmentName.empty()
        ? nullptr
        : SkSkeleton_GetAttachmentForSlotIndex(slot->bone->skeleton, d->index, d->attachmentName);
}

void SkRegionAttachment_ComputeWorldVertices(const SkRegionAttachment* attachment, const SkBone* bone, float* out, int offset, int stride) {
    for (int k = 0; k < 4; k++) {
        float x = attachment->offset[k * 2], y = attachment->offset[k * 2 + 1];
        out[offset] = bone->a * x + bone->b * y + bone->worldX;
        out[offset + 1] = bone->c * x + bone->d * y + bone->worldY;
        offset += stride;
    }
}

void SkVertexAttachment_ComputeWorldVertices(const SkVertexAttachment* attachment, const SkSlot* slot, int start, int count, float* out, int offset, int stride) {
    const std::vector<float>& v = attachment->vertices;
    if (attachment->bones.empty()) {
        const SkBone* bone = slot->bone;
        for (int i = start; i + 1 < start + count && i + 1 < int(v.size()); i += 2) {
            out[offset] = bone->a * v[i] + bone->b * v[i + 1] + bone->worldX;
            out[offset + 1] = bone->c * v[i] + bone->d * v[i + 1] + bone->worldY;
            offset += stride;
        }
        return;
    }
    // Weighted: skip the weights of the vertices before start.
    const std::vector<int>& bones = attachment->bones;
    const auto& skeletonBones = slot->bone->skeleton->bones;
    size_t b = 0, w = 0;
    for (int skip = 0; skip < start && b < bones.size(); skip += 2) {
        int n = bones[b];
        b += size_t(n) + 1;
        w += size_t(n) * 3;
    }
    for (int i = start; i < start + count && b < bones.size(); i += 2) {
        int n = bones[b++];
        float wx = 0, wy = 0;
        for (int k = 0; k < n; k++, b++, w += 3) {
            const SkBone* bone = skeletonBones[bones[b]].get();
            float x = v[w], y = v[w + 1], weight = v[w + 2];
            wx += (bone->a * x + bone->b * y + bone->worldX) * weight;
            wy += (bone->c * x + bone->d * y + bone->worldY) * weight;
        }
        out[offset] = wx;
        out[offset + 1] = wy;
        offset += stride;
    }
}
