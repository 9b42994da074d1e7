// Skeleton data lookups by name, and its release.
#include "skeleton/SkSkeletonData.h"

#include "skeleton/SkTimeline.h"

// Out of line: the timelines are complete only here.
SkAnimation::SkAnimation() = default;
// Deleting a timeline through unique_ptr needs the full SkTimeline type, which the header only
// declares.
SkAnimation::~SkAnimation() = default;

namespace {
// Linear search by exact name; with duplicates the first wins. The vector keeps ownership of the
// item returned.
template <typename T>
T* FindByName(const std::vector<std::unique_ptr<T>>& items, std::string_view name)
{
    for (const auto& item : items)
        if (item->name == name)
            return item.get();
    return nullptr;
}

template <typename T>
int IndexByName(const std::vector<std::unique_ptr<T>>& items, std::string_view name)
{
    // Gives the position in the vector, unlike SkSkeletonData_FindSlotIndex, which returns the
    // slot's stored index.
    for (size_t i = 0; i < items.size(); i++)
        if (items[i]->name == name)
            return int(i);
    return -1;
}
}  // namespace

SkBoneData* SkSkeletonData_FindBone(const SkSkeletonData* data, std::string_view name)
{
    return FindByName(data->bones, name);
}
SkSlotData* SkSkeletonData_FindSlot(const SkSkeletonData* data, std::string_view name)
{
    return FindByName(data->slots, name);
}
int SkSkeletonData_FindSlotIndex(const SkSkeletonData* data, std::string_view name)
{
    const SkSlotData* slot = FindByName(data->slots, name);
    return slot ? slot->index : -1;
}
SkSkin* SkSkeletonData_FindSkin(const SkSkeletonData* data, std::string_view name)
{
    return FindByName(data->skins, name);
}
SkEventData* SkSkeletonData_FindEvent(const SkSkeletonData* data, std::string_view name)
{
    return FindByName(data->events, name);
}
SkAnimation* SkSkeletonData_FindAnimation(const SkSkeletonData* data, std::string_view name)
{
    return FindByName(data->animations, name);
}

// Constraint data stores no index, so its position serves. It also fits the skeleton's
// ikConstraints, which SkSkeleton_Create fills in the same order; the transform and path lookups
// below work alike.
int SkSkeletonData_FindIkConstraintIndex(const SkSkeletonData* data, std::string_view name)
{
    return IndexByName(data->ikConstraints, name);
}
int SkSkeletonData_FindTransformConstraintIndex(const SkSkeletonData* data, std::string_view name)
{
    return IndexByName(data->transformConstraints, name);
}
int SkSkeletonData_FindPathConstraintIndex(const SkSkeletonData* data, std::string_view name)
{
    return IndexByName(data->pathConstraints, name);
}

// Dispose of skeletons made from the data first, as they point into it. The unique_ptr lists free
// their contents; defaultSkin is a plain pointer and isn't deleted through that member.
void SkSkeletonData_Dispose(SkSkeletonData* data)
{
    delete data;
}
