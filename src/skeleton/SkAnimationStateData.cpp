// Mix durations between animations.
#include "skeleton/SkAnimationStateData.h"

#include "skeleton/SkSkeletonData.h"

// Keeps one mix duration per ordered pair of animations in a flat list, which setting and lookup
// both scan from the front. Setting by name first finds both animations in the skeleton data given
// at creation, then takes the same path, so pairs are matched by pointer. A duration set from walk
// to run says nothing about run to walk.
SkAnimationStateData* SkAnimationStateData_Create(const SkSkeletonData* data)
{
    auto* stateData = new SkAnimationStateData();
    stateData->skeletonData = data;
    return stateData;
}

void SkAnimationStateData_Dispose(SkAnimationStateData* stateData)
{
    delete stateData;
}

void SkAnimationStateData_SetMix(SkAnimationStateData* stateData, const SkAnimation* from, const SkAnimation* to,
                                 float duration)
{
    for (SkMix& mix : stateData->mixes) {
        if (mix.from == from && mix.to == to) {
            mix.duration = duration;
            return;
        }
    }
    stateData->mixes.push_back({from, to, duration});
}

bool SkAnimationStateData_SetMixByName(SkAnimationStateData* stateData, std::string_view from, std::string_view to,
                                       float duration)
{
    const SkAnimation* a = SkSkeletonData_FindAnimation(stateData->skeletonData, from);
    const SkAnimation* b = SkSkeletonData_FindAnimation(stateData->skeletonData, to);
    if (!a || !b)
        return false;
    SkAnimationStateData_SetMix(stateData, a, b, duration);
    return true;
}

float SkAnimationStateData_GetMix(const SkAnimationStateData* stateData, const SkAnimation* from, const SkAnimation* to)
{
    for (const SkMix& mix : stateData->mixes)
        if (mix.from == from && mix.to == to)
            return mix.duration;
    // Reached only for a pair never set; a pair set to 0 has already returned 0.
    return stateData->defaultMix;
}
