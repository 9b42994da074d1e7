// The colours of slots, attachments and skeletons: four channels of 0..1.
#pragma once

#include <algorithm>

struct SkColor {
    float r = 1, g = 1, b = 1, a = 1;
};
// Each channel into 0..1.
inline void SkColor_Clamp(SkColor* color)
{
    color->r = std::clamp(color->r, 0.0f, 1.0f);
    color->g = std::clamp(color->g, 0.0f, 1.0f);
    color->b = std::clamp(color->b, 0.0f, 1.0f);
    color->a = std::clamp(color->a, 0.0f, 1.0f);
}
