// The screen's density for the display built-ins and touch gestures.
#pragma once

// Dots per inch of the primary display, horizontally and vertically; 96
// when the system does not say.
float Display_GetDpiX();
float Display_GetDpiY();
