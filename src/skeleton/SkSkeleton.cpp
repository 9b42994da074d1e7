// Posing: bones' world matrices from their local transforms, slots and their
// attachments, skins, and the world vertices of attachments.
#include "skeleton/SkSkeleton.h"

#include <algorithm>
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

void SkBone_ParentWorld(const SkBone* bone, float* pa, float* pb, float* pc, float* pd, float* px, float* py) {
    if (const SkBone* p = bone->parent) {
        *pa = p->a, *pb = p->b, *pc = p->c, *pd = p->d, *px = p->worldX, *py = p->worldY;
        return;
    }
    // The root's parent is the skeleton: its position, its flips and the
    // y-down switch; children inherit them through the root's matrix.
    const SkSkeleton* skeleton = bone->skeleton;
    *pa = skeleton->scaleX, *pb = 0, *pc = 0;
    *pd = g_yDown ? -skeleton->scaleY : skeleton->scaleY;
    *px = skeleton->x, *py = skeleton->y;
}

void SkBone_UpdateWorldTransform(SkBone* bone) {
    SkBone_UpdateWorldTransformWith(bone, bone->x, bone->y, bone->rotation, bone->scaleX, bone->scaleY, bone->shearX, bone->shearY);
}

void SkBone_UpdateWorldTransformWith(SkBone* bone, float x, float y, float rotation, float scaleX, float scaleY, float shearX, float shearY) {
    bone->ax = x;
    bone->ay = y;
    bone->arotation = rotation;
    bone->ascaleX = scaleX;
    bone->ascaleY = scaleY;
    bone->ashearX = shearX;
    bone->ashearY = shearY;
    bone->appliedValid = true;
    float la, lb, lc, ld;
    LocalMatrix(bone, &la, &lb, &lc, &ld);
    const SkSkeleton* skeleton = bone->skeleton;
    float sx = skeleton->scaleX;
    float sy = g_yDown ? -skeleton->scaleY : skeleton->scaleY;
    float pa, pb, pc, pd, px, py;
    SkBone_ParentWorld(bone, &pa, &pb, &pc, &pd, &px, &py);
    bone->worldX = pa * x + pb * y + px;
    bone->worldY = pc * x + pd * y + py;
    // The parent matrix the local one is multiplied by, per transform mode
    // (the root's parent is the skeleton, which every mode inherits).
    switch (bone->parent ? bone->data->transformMode : SkTransformMode::Normal) {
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

void SkBone_UpdateAppliedTransform(SkBone* bone) {
    bone->appliedValid = true;
    float pa, pb, pc, pd, px, py;
    SkBone_ParentWorld(bone, &pa, &pb, &pc, &pd, &px, &py);
    float det = pa * pd - pb * pc;
    float pid = det != 0 ? 1 / det : 0;  // a collapsed parent: everything at its origin
    float dx = bone->worldX - px, dy = bone->worldY - py;
    bone->ax = (dx * pd - dy * pb) * pid;
    bone->ay = (dy * pa - dx * pc) * pid;
    // The local matrix: the inverse of the parent's times the world one.
    float ia = pid * pd, id = pid * pa, ib = pid * pb, ic = pid * pc;
    float ra = ia * bone->a - ib * bone->c, rb = ia * bone->b - ib * bone->d;
    float rc = id * bone->c - ic * bone->a, rd = id * bone->d - ic * bone->b;
    bone->ashearX = 0;
    bone->ascaleX = std::sqrt(ra * ra + rc * rc);
    if (bone->ascaleX > 0.0001f) {
        float det = ra * rd - rb * rc;
        bone->ascaleY = det / bone->ascaleX;
        bone->ashearY = std::atan2(ra * rb + rc * rd, det) / kDegRad;
        bone->arotation = std::atan2(rc, ra) / kDegRad;
    } else {
        bone->ascaleX = 0;
        bone->ascaleY = std::sqrt(rb * rb + rd * rd);
        bone->ashearY = 0;
        bone->arotation = 90 - std::atan2(rd, rb) / kDegRad;
    }
}

void SkBone_LocalToWorld(const SkBone* bone, float localX, float localY, float* worldX, float* worldY) {
    *worldX = bone->a * localX + bone->b * localY + bone->worldX;
    *worldY = bone->c * localX + bone->d * localY + bone->worldY;
}

void SkPointAttachment_ComputeWorldPosition(const SkPointAttachment* point, const SkBone* bone, float* x, float* y) {
    SkBone_LocalToWorld(bone, point->x, point->y, x, y);
}

float SkPointAttachment_ComputeWorldRotation(const SkPointAttachment* point, const SkBone* bone) {
    float cs = std::cos(point->rotation * kDegRad), sn = std::sin(point->rotation * kDegRad);
    float x = cs * bone->a + sn * bone->b, y = cs * bone->c + sn * bone->d;
    return std::atan2(y, x) / kDegRad;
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
    auto bonesOf = [&](const std::vector<SkBoneData*>& data) {
        std::vector<SkBone*> bones;
        for (const SkBoneData* b : data) bones.push_back(skeleton->bones[b->index].get());
        return bones;
    };
    for (const auto& d : data->ikConstraints) {
        auto c = std::make_unique<SkIkConstraint>();
        c->data = d.get();
        c->bones = bonesOf(d->bones);
        c->target = skeleton->bones[d->target->index].get();
        skeleton->ikConstraints.push_back(std::move(c));
    }
    for (const auto& d : data->transformConstraints) {
        auto c = std::make_unique<SkTransformConstraint>();
        c->data = d.get();
        c->bones = bonesOf(d->bones);
        c->target = skeleton->bones[d->target->index].get();
        skeleton->transformConstraints.push_back(std::move(c));
    }
    for (const auto& d : data->pathConstraints) {
        auto c = std::make_unique<SkPathConstraint>();
        c->data = d.get();
        c->bones = bonesOf(d->bones);
        c->target = skeleton->slots[d->target->index].get();
        skeleton->pathConstraints.push_back(std::move(c));
    }
    SkSkeleton_UpdateCache(skeleton);
    SkSkeleton_SetToSetupPose(skeleton);
    return skeleton;
}

namespace {

struct CacheBuilder {
    SkSkeleton* skeleton;
    std::vector<std::vector<SkBone*>> children;

    bool InCache(const SkBone* bone) const {
        for (const SkUpdateStep& step : skeleton->updateCache)
            if (step.kind == SkUpdateStep::Kind::Bone && skeleton->bones[size_t(step.index)].get() == bone) return true;
        return false;
    }
    void SortBone(SkBone* bone) {
        if (bone->sorted) return;
        if (bone->parent) SortBone(bone->parent);
        bone->sorted = true;
        skeleton->updateCache.push_back({SkUpdateStep::Kind::Bone, bone->data->index});
    }
    // The bones below these are posed again after the constraint.
    void SortReset(const SkBone* parent) {
        for (SkBone* child : children[size_t(parent->data->index)]) {
            if (child->sorted) SortReset(child);
            child->sorted = false;
        }
    }
    void SortPathAttachment(const SkAttachment* attachment, SkBone* slotBone) {
        if (!attachment || attachment->type != SkAttachmentType::Path) return;
        const auto* path = static_cast<const SkPathAttachment*>(attachment);
        if (path->bones.empty()) {
            SortBone(slotBone);
            return;
        }
        for (size_t i = 0; i < path->bones.size();) {
            int n = path->bones[i++];
            for (int k = 0; k < n; k++, i++) SortBone(skeleton->bones[size_t(path->bones[i])].get());
        }
    }
    void Constrained(const std::vector<SkBone*>& bones) {
        for (SkBone* bone : bones) SortReset(bone);
        for (SkBone* bone : bones) bone->sorted = true;
    }

    void Ik(int index) {
        SkIkConstraint* c = skeleton->ikConstraints[size_t(index)].get();
        SortBone(c->target);
        SkBone* parent = c->bones.front();
        SortBone(parent);
        if (c->bones.size() > 1 && !InCache(c->bones.back())) skeleton->bonesToReset.push_back(c->bones.back());
        skeleton->updateCache.push_back({SkUpdateStep::Kind::Ik, index});
        SortReset(parent);
        c->bones.back()->sorted = true;
    }
    void Transform(int index) {
        SkTransformConstraint* c = skeleton->transformConstraints[size_t(index)].get();
        SortBone(c->target);
        for (SkBone* bone : c->bones) {
            if (c->data->local) {
                if (bone->parent) SortBone(bone->parent);
                if (!InCache(bone)) skeleton->bonesToReset.push_back(bone);
            } else {
                SortBone(bone);
            }
        }
        skeleton->updateCache.push_back({SkUpdateStep::Kind::Transform, index});
        Constrained(c->bones);
    }
    void Path(int index) {
        SkPathConstraint* c = skeleton->pathConstraints[size_t(index)].get();
        // Every attachment the target slot may show in any skin.
        const SkSlot* slot = c->target;
        for (const auto& skin : skeleton->data->skins)
            for (const auto& [key, attachment] : skin->attachments)
                if (key.first == slot->data->index) SortPathAttachment(attachment.get(), slot->bone);
        for (SkBone* bone : c->bones) SortBone(bone);
        skeleton->updateCache.push_back({SkUpdateStep::Kind::Path, index});
        Constrained(c->bones);
    }
};

}  // namespace

void SkSkeleton_UpdateCache(SkSkeleton* skeleton) {
    skeleton->updateCache.clear();
    skeleton->bonesToReset.clear();
    CacheBuilder builder{skeleton, std::vector<std::vector<SkBone*>>(skeleton->bones.size())};
    for (const auto& bone : skeleton->bones) {
        bone->sorted = false;
        if (bone->parent) builder.children[size_t(bone->parent->data->index)].push_back(bone.get());
    }
    struct Entry {
        int order;
        SkUpdateStep step;
    };
    std::vector<Entry> constraints;
    for (size_t i = 0; i < skeleton->ikConstraints.size(); i++)
        constraints.push_back({skeleton->ikConstraints[i]->data->order, {SkUpdateStep::Kind::Ik, int(i)}});
    for (size_t i = 0; i < skeleton->transformConstraints.size(); i++)
        constraints.push_back({skeleton->transformConstraints[i]->data->order, {SkUpdateStep::Kind::Transform, int(i)}});
    for (size_t i = 0; i < skeleton->pathConstraints.size(); i++)
        constraints.push_back({skeleton->pathConstraints[i]->data->order, {SkUpdateStep::Kind::Path, int(i)}});
    std::stable_sort(constraints.begin(), constraints.end(), [](const Entry& x, const Entry& y) { return x.order < y.order; });
    for (const Entry& e : constraints) {
        switch (e.step.kind) {
        case SkUpdateStep::Kind::Ik: builder.Ik(e.step.index); break;
        case SkUpdateStep::Kind::Transform: builder.Transform(e.step.index); break;
        case SkUpdateStep::Kind::Path: builder.Path(e.step.index); break;
        case SkUpdateStep::Kind::Bone: break;
        }
    }
    for (const auto& bone : skeleton->bones) builder.SortBone(bone.get());
}

void SkSkeleton_SetConstraintsToSetupPose(SkSkeleton* skeleton) {
    for (const auto& c : skeleton->ikConstraints) {
        const SkIkConstraintData* d = c->data;
        c->mix = d->mix, c->softness = d->softness, c->bendDirection = d->bendDirection;
        c->compress = d->compress, c->stretch = d->stretch;
    }
    for (const auto& c : skeleton->transformConstraints) {
        const SkTransformConstraintData* d = c->data;
        c->rotateMix = d->rotateMix, c->translateMix = d->translateMix, c->scaleMix = d->scaleMix, c->shearMix = d->shearMix;
    }
    for (const auto& c : skeleton->pathConstraints) {
        const SkPathConstraintData* d = c->data;
        c->position = d->position, c->spacing = d->spacing, c->rotateMix = d->rotateMix, c->translateMix = d->translateMix;
    }
}

void SkSkeleton_Dispose(SkSkeleton* skeleton) { delete skeleton; }

void SkSkeleton_UpdateWorldTransform(SkSkeleton* skeleton) {
    for (SkBone* bone : skeleton->bonesToReset) {
        bone->ax = bone->x, bone->ay = bone->y, bone->arotation = bone->rotation;
        bone->ascaleX = bone->scaleX, bone->ascaleY = bone->scaleY;
        bone->ashearX = bone->shearX, bone->ashearY = bone->shearY;
        bone->appliedValid = true;
    }
    for (const SkUpdateStep& step : skeleton->updateCache) {
        size_t i = size_t(step.index);
        switch (step.kind) {
        case SkUpdateStep::Kind::Bone: SkBone_UpdateWorldTransform(skeleton->bones[i].get()); break;
        case SkUpdateStep::Kind::Ik: SkIkConstraint_Apply(skeleton->ikConstraints[i].get()); break;
        case SkUpdateStep::Kind::Transform: SkTransformConstraint_Apply(skeleton->transformConstraints[i].get()); break;
        case SkUpdateStep::Kind::Path: SkPathConstraint_Apply(skeleton->pathConstraints[i].get()); break;
        }
    }
}

void SkSkeleton_SetToSetupPose(SkSkeleton* skeleton) {
    SkSkeleton_SetBonesToSetupPose(skeleton);
    SkSkeleton_SetSlotsToSetupPose(skeleton);
}

void SkSkeleton_SetBonesToSetupPose(SkSkeleton* skeleton) {
    for (const auto& bone : skeleton->bones) SkBone_SetToSetupPose(bone.get());
    SkSkeleton_SetConstraintsToSetupPose(skeleton);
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

namespace {
const SkVertexAttachment* DeformSource(const SkAttachment* attachment) {
    switch (attachment ? attachment->type : SkAttachmentType::Region) {
    case SkAttachmentType::BoundingBox:
    case SkAttachmentType::Mesh:
    case SkAttachmentType::Clipping:
    case SkAttachmentType::Path:
        return static_cast<const SkVertexAttachment*>(attachment)->deformAttachment;
    default:
        return nullptr;
    }
}
}  // namespace

void SkSlot_SetAttachment(SkSlot* slot, SkAttachment* attachment) {
    if (slot->attachment == attachment) return;
    // Deformed vertices carry over only to an attachment the same deform
    // keys move (a linked mesh and its parent).
    const SkVertexAttachment* from = DeformSource(slot->attachment);
    if (!from || from != DeformSource(attachment)) slot->deform.clear();
    slot->attachment = attachment;
}

void SkSlot_SetToSetupPose(SkSlot* slot) {
    const SkSlotData* d = slot->data;
    slot->color = d->color;
    slot->hasDarkColor = d->hasDarkColor;
    slot->darkColor = d->darkColor;
    slot->deform.clear();
    SkSlot_SetAttachment(slot, d->attachmentName.empty()
        ? nullptr
        : SkSkeleton_GetAttachmentForSlotIndex(slot->bone->skeleton, d->index, d->attachmentName));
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
    const std::vector<float>* deform = nullptr;
    if (slot->attachment == attachment && !slot->deform.empty()) {
        // Unweighted: whole positions; weighted: an x, y offset per weight.
        size_t expected = attachment->bones.empty() ? attachment->vertices.size() : attachment->vertices.size() / 3 * 2;
        if (slot->deform.size() == expected) deform = &slot->deform;
    }
    const std::vector<float>& v = attachment->bones.empty() && deform ? *deform : attachment->vertices;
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
    size_t f = w / 3 * 2;
    for (int i = start; i < start + count && b < bones.size(); i += 2) {
        int n = bones[b++];
        float wx = 0, wy = 0;
        for (int k = 0; k < n; k++, b++, w += 3, f += 2) {
            const SkBone* bone = skeletonBones[bones[b]].get();
            float x = v[w], y = v[w + 1], weight = v[w + 2];
            if (deform) x += (*deform)[f], y += (*deform)[f + 1];
            wx += (bone->a * x + bone->b * y + bone->worldX) * weight;
            wy += (bone->c * x + bone->d * y + bone->worldY) * weight;
        }
        out[offset] = wx;
        out[offset + 1] = wy;
        offset += stride;
    }
}
