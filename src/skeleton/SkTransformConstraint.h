// Transform constraints of a posed skeleton: bones moved towards a target
// bone's rotation, position, scale and shear by the mixes timelines key.
#pragma once

#include <vector>

struct SkBone;
struct SkTransformConstraintData;

struct SkTransformConstraint {
    const SkTransformConstraintData* data = nullptr;
    std::vector<SkBone*> bones;
    SkBone* target = nullptr;
    float rotateMix = 1, translateMix = 1, scaleMix = 1, shearMix = 1;
};

// The constraint's step of the world transform.
void SkTransformConstraint_Apply(SkTransformConstraint* constraint);
