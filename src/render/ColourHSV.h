// Colours as hue, saturation and value, converted both ways.
#pragma once

#include <cstdint>

// Hue, saturation and value, each 0..255 (hue 255 stands for 360 degrees).
struct ColourHSV {
    float hue;
    float saturation;
    float value;
};
ColourHSV ColourHSV_Set(float hue, float saturation, float value);
// HSV to 0x00BBGGRR.
uint32_t ColourHSV_ToRGB(const ColourHSV& hsv);
// 0x00BBGGRR to HSV; the alpha byte is ignored.
ColourHSV ColourHSV_FromColour(uint32_t colour);
