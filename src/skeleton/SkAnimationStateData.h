// Animation state data: the mix durations an animation state uses between
// two animations of one skeleton data, by pair, with a default.
#pragma once

#include <string_view>
#include <vector>

struct SkAnimation;
struct SkSkeletonData;

// Mix durations between animations, by pair, with a default.
struct SkMix {
    const SkAnimation* from;
    const SkAnimation* to;
    float duration;
};
struct SkAnimationStateData {
    const SkSkeletonData* skeletonData = nullptr;
    float defaultMix = 0;
    std::vector<SkMix> mixes;  // one per pair, in the order first set
};

SkAnimationStateData* SkAnimationStateData_Create(const SkSkeletonData* data);
void SkAnimationStateData_Dispose(SkAnimationStateData* stateData);
void SkAnimationStateData_SetMix(SkAnimationStateData* stateData, const SkAnimation* from, const SkAnimation* to,
                                 float duration);
// False when either animation is unknown.
bool SkAnimationStateData_SetMixByName(SkAnimationStateData* stateData, std::string_view from, std::string_view to,
                                       float duration);
// The pair's duration, else the default.
float SkAnimationStateData_GetMix(const SkAnimationStateData* stateData, const SkAnimation* from,
                                  const SkAnimation* to);
