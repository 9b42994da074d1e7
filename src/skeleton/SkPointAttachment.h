// Point attachments: a position and direction in the slot's bone's space,
// read back in world space.
#pragma once

#include "skeleton/SkAttachment.h"
#include "skeleton/SkColor.h"

struct SkBone;

struct SkPointAttachment : SkAttachment {
    float x = 0, y = 0, rotation = 0;
    SkColor color;
    SkPointAttachment() : SkAttachment(SkAttachmentType::Point) {}
};

// A point attachment's world position, and its direction in world degrees.
void SkPointAttachment_ComputeWorldPosition(const SkPointAttachment* point, const SkBone* bone, float* x, float* y);
float SkPointAttachment_ComputeWorldRotation(const SkPointAttachment* point, const SkBone* bone);
