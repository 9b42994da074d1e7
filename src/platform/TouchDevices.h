// Fingers on the window as pointer devices 1 to 9: a finger put down takes
// the lowest free device and keeps it until it is lifted; a tenth finger
// is ignored while nine are down. Device 0 stays the mouse.
//
// Main thread only (the window procedure).
#pragma once

#include <cstdint>

void TouchDevices_Down(uint64_t finger, int x, int y);
void TouchDevices_Move(uint64_t finger, int x, int y);
void TouchDevices_Up(uint64_t finger, int x, int y);
// Every device free again (a new run).
void TouchDevices_Reset();
