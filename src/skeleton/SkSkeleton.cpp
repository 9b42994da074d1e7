// Posing a skeleton: made from its data, the order of its world transform's
// steps, its setup pose, and its bones, slots, skin and attachments found
// by name.
#include "skeleton/SkSkeleton.h"

#include <algorithm>

#include "skeleton/SkVertexAttachment.h"

// Builds a skeleton's own bones, slots and constraints from const data, then poses them in two
// stages: SkSkeleton_UpdateCache lays out a list of steps, and SkSkeleton_UpdateWorldTransform
// replays that list for each pose. Objects are matched to their data by index, so a data index has
// to equal the position in its list. The setup pose functions put local values, constraint mixes
// and the draw order back, while skins and attachments change what slots show without a new step
// list. The caller owns the result and frees it with SkSkeleton_Dispose; the data is only pointed
// at.
SkSkeleton* SkSkeleton_Create(const SkSkeletonData* data)
{
    if (!data)
        return nullptr;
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
    // Maps data bones to this skeleton's own instances, in the same order; it needs the bone list
    // complete.
    auto bonesOf = [&](const std::vector<SkBoneData*>& data) {
        std::vector<SkBone*> bones;
        for (const SkBoneData* b : data)
            bones.push_back(skeleton->bones[b->index].get());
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
    // Needs the finished bone, slot and constraint lists, but reads no pose values, so it can run
    // before the setup pose.
    SkSkeleton_UpdateCache(skeleton);
    SkSkeleton_SetToSetupPose(skeleton);
    return skeleton;
}

namespace {

// Appends steps to updateCache while tracking, in each bone's sorted flag, whether the bone is up
// to date at that point of the list. A constraint clears the flag on the bones below those it
// moves, so a bone can get a second step later on.
struct CacheBuilder {
    SkSkeleton* skeleton;
    std::vector<std::vector<SkBone*>> children;

    // Searches the list itself because sorted can't answer this: SortReset clears the flag of
    // bones that already have a step.
    bool InCache(const SkBone* bone) const
    {
        for (const SkUpdateStep& step : skeleton->updateCache)
            if (step.kind == SkUpdateStep::Kind::Bone && skeleton->bones[size_t(step.index)].get() == bone)
                return true;
        return false;
    }
    // Appends the bone after its unsorted ancestors, since a world transform builds on the
    // parent's. A bone already sorted adds nothing.
    void SortBone(SkBone* bone)
    {
        if (bone->sorted)
            return;
        if (bone->parent)
            SortBone(bone->parent);
        bone->sorted = true;
        skeleton->updateCache.push_back({SkUpdateStep::Kind::Bone, bone->data->index});
    }
    // The bones below these are posed again after the constraint.
    void SortReset(const SkBone* parent)
    {
        for (SkBone* child : children[size_t(parent->data->index)]) {
            // An unsorted child ends the walk down its branch.
            if (child->sorted)
                SortReset(child);
            child->sorted = false;
        }
    }
    void SortPathAttachment(const SkAttachment* attachment, SkBone* slotBone)
    {
        if (!attachment || attachment->type != SkAttachmentType::Path)
            return;
        const auto* path = static_cast<const SkPathAttachment*>(attachment);
        if (path->bones.empty()) {
            SortBone(slotBone);
            return;
        }
        // Weighted paths store, per vertex, a bone count followed by that many bone indices: {2,
        // 3, 5, 1, 4} sorts bones 3 and 5 for the first vertex and bone 4 for the second.
        for (size_t i = 0; i < path->bones.size();) {
            int n = path->bones[i++];
            for (int k = 0; k < n; k++, i++)
                SortBone(skeleton->bones[size_t(path->bones[i])].get());
        }
    }
    void Constrained(const std::vector<SkBone*>& bones)
    {
        for (SkBone* bone : bones)
            SortReset(bone);
        // A separate pass, because one listed bone may lie below another. With a child listed
        // before its parent, a single pass would mark the child and then clear it again, and a
        // later plain bone step would pose it over the constraint's result.
        for (SkBone* bone : bones)
            bone->sorted = true;
    }

    void Ik(int index)
    {
        SkIkConstraint* c = skeleton->ikConstraints[size_t(index)].get();
        SortBone(c->target);
        SkBone* parent = c->bones.front();
        SortBone(parent);
        // The child of a two-bone chain gets no bone step of its own here. If none came earlier
        // either, its applied values must be copied from the local ones before the steps run.
        if (c->bones.size() > 1 && !InCache(c->bones.back()))
            skeleton->bonesToReset.push_back(c->bones.back());
        skeleton->updateCache.push_back({SkUpdateStep::Kind::Ik, index});
        SortReset(parent);
        // SortReset has just cleared the child; marking it again keeps a plain bone step from
        // following the IK step and undoing it. With one bone, front and back are the same and the
        // flag was already set.
        c->bones.back()->sorted = true;
    }
    void Transform(int index)
    {
        SkTransformConstraint* c = skeleton->transformConstraints[size_t(index)].get();
        SortBone(c->target);
        for (SkBone* bone : c->bones) {
            // A local constraint needs just the parent posed ahead of it, and the bone's applied
            // values reset if no bone step has set them up. Two such constraints may list a bone
            // twice in bonesToReset, which only repeats the same copy.
            if (c->data->local) {
                if (bone->parent)
                    SortBone(bone->parent);
                if (!InCache(bone))
                    skeleton->bonesToReset.push_back(bone);
            } else {
                SortBone(bone);
            }
        }
        skeleton->updateCache.push_back({SkUpdateStep::Kind::Transform, index});
        Constrained(c->bones);
    }
    void Path(int index)
    {
        SkPathConstraint* c = skeleton->pathConstraints[size_t(index)].get();
        // Every attachment the target slot may show in any skin.
        const SkSlot* slot = c->target;
        // Covers all skins because changing the skin or attachment doesn't rebuild the list; the
        // path shown later must find its bones already posed. The key's first part is the slot
        // index.
        for (const auto& skin : skeleton->data->skins)
            for (const auto& [key, attachment] : skin->attachments)
                if (key.first == slot->data->index)
                    SortPathAttachment(attachment.get(), slot->bone);
        for (SkBone* bone : c->bones)
            SortBone(bone);
        skeleton->updateCache.push_back({SkUpdateStep::Kind::Path, index});
        Constrained(c->bones);
    }
};

}  // namespace

// Has to run again if bones or constraints are added, removed or reordered, as steps hold indices
// into those lists. For example, take root 0 with children 1 and 3, bone 2 below 1, and an IK
// constraint moving 1 towards 3: the steps are 0, 3, 1, IK, 2.
void SkSkeleton_UpdateCache(SkSkeleton* skeleton)
{
    skeleton->updateCache.clear();
    skeleton->bonesToReset.clear();
    CacheBuilder builder{skeleton, std::vector<std::vector<SkBone*>>(skeleton->bones.size())};
    for (const auto& bone : skeleton->bones) {
        bone->sorted = false;
        if (bone->parent)
            builder.children[size_t(bone->parent->data->index)].push_back(bone.get());
    }
    struct Entry {
        int order;
        SkUpdateStep step;
    };
    std::vector<Entry> constraints;
    for (size_t i = 0; i < skeleton->ikConstraints.size(); i++)
        constraints.push_back({skeleton->ikConstraints[i]->data->order, {SkUpdateStep::Kind::Ik, int(i)}});
    for (size_t i = 0; i < skeleton->transformConstraints.size(); i++)
        constraints.push_back(
            {skeleton->transformConstraints[i]->data->order, {SkUpdateStep::Kind::Transform, int(i)}});
    for (size_t i = 0; i < skeleton->pathConstraints.size(); i++)
        constraints.push_back({skeleton->pathConstraints[i]->data->order, {SkUpdateStep::Kind::Path, int(i)}});
    // Stable, so equal orders keep the sequence they were added in: IK, then transform, then path.
    std::stable_sort(constraints.begin(), constraints.end(),
                     [](const Entry& x, const Entry& y) { return x.order < y.order; });
    for (const Entry& e : constraints) {
        switch (e.step.kind) {
        case SkUpdateStep::Kind::Ik:
            builder.Ik(e.step.index);
            break;
        case SkUpdateStep::Kind::Transform:
            builder.Transform(e.step.index);
            break;
        case SkUpdateStep::Kind::Path:
            builder.Path(e.step.index);
            break;
        // Entries are constraints only; the case just completes the switch.
        case SkUpdateStep::Kind::Bone:
            break;
        }
    }
    // Comes last to pick up the bones no constraint asked for and those left unsorted below a
    // constrained bone.
    for (const auto& bone : skeleton->bones)
        builder.SortBone(bone.get());
}

void SkSkeleton_SetConstraintsToSetupPose(SkSkeleton* skeleton)
{
    for (const auto& c : skeleton->ikConstraints) {
        const SkIkConstraintData* d = c->data;
        c->mix = d->mix, c->softness = d->softness, c->bendDirection = d->bendDirection;
        c->compress = d->compress, c->stretch = d->stretch;
    }
    for (const auto& c : skeleton->transformConstraints) {
        const SkTransformConstraintData* d = c->data;
        c->rotateMix = d->rotateMix, c->translateMix = d->translateMix, c->scaleMix = d->scaleMix,
        c->shearMix = d->shearMix;
    }
    for (const auto& c : skeleton->pathConstraints) {
        const SkPathConstraintData* d = c->data;
        c->position = d->position, c->spacing = d->spacing, c->rotateMix = d->rotateMix,
        c->translateMix = d->translateMix;
    }
}

// Bones, slots and constraints go with their unique_ptr lists, so pointers to them held elsewhere
// dangle; the data and skin are not freed. Null does nothing.
void SkSkeleton_Dispose(SkSkeleton* skeleton)
{
    delete skeleton;
}

void SkSkeleton_UpdateWorldTransform(SkSkeleton* skeleton)
{
    // Must precede the steps: these bones meet a constraint before any bone step, and would
    // otherwise start from the previous pose's applied values.
    for (SkBone* bone : skeleton->bonesToReset) {
        bone->ax = bone->x, bone->ay = bone->y, bone->arotation = bone->rotation;
        bone->ascaleX = bone->scaleX, bone->ascaleY = bone->scaleY;
        bone->ashearX = bone->shearX, bone->ashearY = bone->shearY;
        bone->appliedValid = true;
    }
    for (const SkUpdateStep& step : skeleton->updateCache) {
        size_t i = size_t(step.index);
        switch (step.kind) {
        case SkUpdateStep::Kind::Bone:
            SkBone_UpdateWorldTransform(skeleton->bones[i].get());
            break;
        case SkUpdateStep::Kind::Ik:
            SkIkConstraint_Apply(skeleton->ikConstraints[i].get());
            break;
        case SkUpdateStep::Kind::Transform:
            SkTransformConstraint_Apply(skeleton->transformConstraints[i].get());
            break;
        case SkUpdateStep::Kind::Path:
            SkPathConstraint_Apply(skeleton->pathConstraints[i].get());
            break;
        }
    }
}

void SkSkeleton_SetToSetupPose(SkSkeleton* skeleton)
{
    SkSkeleton_SetBonesToSetupPose(skeleton);
    SkSkeleton_SetSlotsToSetupPose(skeleton);
}

// Resets constraint values as well as bones, and leaves world transforms as they were until the
// next SkSkeleton_UpdateWorldTransform.
void SkSkeleton_SetBonesToSetupPose(SkSkeleton* skeleton)
{
    for (const auto& bone : skeleton->bones)
        SkBone_SetToSetupPose(bone.get());
    SkSkeleton_SetConstraintsToSetupPose(skeleton);
}

void SkSkeleton_SetSlotsToSetupPose(SkSkeleton* skeleton)
{
    // Rebuilt from the slot list, which is in setup order, so any reordering is dropped.
    skeleton->drawOrder.clear();
    for (const auto& slot : skeleton->slots) {
        skeleton->drawOrder.push_back(slot.get());
        SkSlot_SetToSetupPose(slot.get());
    }
}

SkBone* SkSkeleton_GetRootBone(const SkSkeleton* skeleton)
{
    return skeleton->bones.empty() ? nullptr : skeleton->bones[0].get();
}

// Linear search returning the first match, or null; keep the pointer rather than searching each
// frame.
SkBone* SkSkeleton_FindBone(const SkSkeleton* skeleton, std::string_view name)
{
    for (const auto& bone : skeleton->bones)
        if (bone->data->name == name)
            return bone.get();
    return nullptr;
}

SkSlot* SkSkeleton_FindSlot(const SkSkeleton* skeleton, std::string_view name)
{
    for (const auto& slot : skeleton->slots)
        if (slot->data->name == name)
            return slot.get();
    return nullptr;
}

int SkSkeleton_FindSlotIndex(const SkSkeleton* skeleton, std::string_view name)
{
    const SkSlot* slot = SkSkeleton_FindSlot(skeleton, name);
    return slot ? slot->data->index : -1;
}

void SkSkeleton_SetSkin(SkSkeleton* skeleton, const SkSkin* skin)
{
    // Replacing one skin with another, or with null, skips this, so slots go on showing
    // attachments from the old skin until something sets them.
    if (skin && !skeleton->skin) {
        for (const auto& slot : skeleton->slots) {
            const std::string& name = slot->data->attachmentName;
            if (name.empty())
                continue;
            if (SkAttachment* attachment = SkSkin_GetAttachment(skin, slot->data->index, name))
                SkSlot_SetAttachment(slot.get(), attachment);
        }
    }
    skeleton->skin = skin;
}

// Can't be used to clear the skin, as an unknown name changes nothing; pass null to
// SkSkeleton_SetSkin for that.
bool SkSkeleton_SetSkinByName(SkSkeleton* skeleton, std::string_view name)
{
    const SkSkin* skin = SkSkeletonData_FindSkin(skeleton->data, name);
    if (!skin)
        return false;
    SkSkeleton_SetSkin(skeleton, skin);
    return true;
}

SkAttachment* SkSkeleton_GetAttachmentForSlotIndex(const SkSkeleton* skeleton, int slotIndex, std::string_view name)
{
    // The skin is asked first, so it overrides a default attachment by using the same slot and
    // name, and needs to hold only what differs.
    if (SkAttachment* attachment = SkSkin_GetAttachment(skeleton->skin, slotIndex, name))
        return attachment;
    return SkSkin_GetAttachment(skeleton->data->defaultSkin, slotIndex, name);
}

bool SkSkeleton_SetAttachment(SkSkeleton* skeleton, std::string_view slotName, std::string_view attachmentName)
{
    SkSlot* slot = SkSkeleton_FindSlot(skeleton, slotName);
    if (!slot)
        return false;
    // Handled before the lookup, where an empty name would be searched for like any other.
    if (attachmentName.empty()) {
        SkSlot_SetAttachment(slot, nullptr);
        return true;
    }
    SkAttachment* attachment = SkSkeleton_GetAttachmentForSlotIndex(skeleton, slot->data->index, attachmentName);
    if (!attachment)
        return false;
    SkSlot_SetAttachment(slot, attachment);
    return true;
}
