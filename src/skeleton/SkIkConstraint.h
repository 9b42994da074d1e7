// IK constraints of a posed skeleton: one bone, or a parent and its child,
// turned towards a target bone; mix, bend and softness are what timelines
// key.
#pragma once

#include <vector>

struct SkBone;
struct SkIkConstraintData;

struct SkIkConstraint {
    const SkIkConstraintData* data = nullptr;
    std::vector<SkBone*> bones;
    SkBone* target = nullptr;
    int bendDirection = 1;
    bool compress = false, stretch = false;
    float mix = 1, softness = 0;
};

// The constraint's step of the world transform.
void SkIkConstraint_Apply(SkIkConstraint* constraint);
