// Path constraints of a posed skeleton: bones placed along the path
// attachment a slot shows; position, spacing and mixes are what timelines
// key.
#pragma once

#include <vector>

struct SkBone;
struct SkPathConstraintData;
struct SkSlot;

struct SkPathConstraint {
    const SkPathConstraintData* data = nullptr;
    std::vector<SkBone*> bones;
    SkSlot* target = nullptr;
    float position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
    // Scratch kept between poses.
    std::vector<float> spaces, positions, world, curves, lengths;
};

// The constraint's step of the world transform (nothing while the slot
// shows no path).
void SkPathConstraint_Apply(SkPathConstraint* constraint);
