// The colours of slots, attachments and skeletons: four channels of 0..1.
#pragma once

struct SkColor {
    float r = 1, g = 1, b = 1, a = 1;
};
