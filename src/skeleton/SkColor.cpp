// The colour helpers.
#include "skeleton/SkColor.h"

#include <algorithm>

// Limits a colour's channels in place: 1.3 becomes 1, -0.2 becomes 0.
void SkColor_Clamp(SkColor* color)
{
    color->r = std::clamp(color->r, 0.0f, 1.0f);
    color->g = std::clamp(color->g, 0.0f, 1.0f);
    color->b = std::clamp(color->b, 0.0f, 1.0f);
    color->a = std::clamp(color->a, 0.0f, 1.0f);
}
