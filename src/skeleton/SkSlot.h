// Slots of a posed skeleton: the colours and the attachment each shows, and
// the deformed vertices of a vertex attachment.
#pragma once

#include <vector>

#include "skeleton/SkColor.h"

struct SkAttachment;
struct SkBone;
struct SkSlotData;

struct SkSlot {
    const SkSlotData* data = nullptr;
    SkBone* bone = nullptr;
    SkColor color;
    bool hasDarkColor = false;
    SkColor darkColor{0, 0, 0, 1};
    SkAttachment* attachment = nullptr;  // not owned; null shows nothing
    // Deformed vertices of the vertex attachment shown (offsets from the
    // bone-space weights for a weighted one, whole positions otherwise);
    // empty for none. Emptied when an attachment with other deforms is set.
    std::vector<float> deform;
};

void SkSlot_SetAttachment(SkSlot* slot, SkAttachment* attachment);
// Colours back to the setup's, the deforms dropped, and the setup
// attachment shown (from the skeleton's skin, else the default skin).
void SkSlot_SetToSetupPose(SkSlot* slot);
