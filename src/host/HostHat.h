// A joystick hat's position as the system's point-of-view value: hundredths
// of a degree clockwise from up, 0xFFFFFFFF when centred. Shared by the pads
// and the legacy joysticks.
#pragma once

#include <cstdint>

// hat: SDL's hat bit mask.
uint32_t HostHat_Hundredths(uint8_t hat);
