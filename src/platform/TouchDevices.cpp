// The fingers' devices (see TouchDevices.h).
#include "platform/TouchDevices.h"

#include "platform/IO.h"

namespace {

struct Slot {
    bool used = false;
    uint64_t finger = 0;
};
// Index 0 is the mouse's and never used.
Slot s_slots[IO_MOUSE_DEVICES];

int DeviceOf(uint64_t finger)
{
    for (int d = 1; d < IO_MOUSE_DEVICES; ++d) {
        if (s_slots[d].used && s_slots[d].finger == finger)
            return d;
    }
    return -1;
}

}  // namespace

void TouchDevices_Down(uint64_t finger, int x, int y)
{
    int device = DeviceOf(finger);
    for (int d = 1; device < 0 && d < IO_MOUSE_DEVICES; ++d) {
        if (!s_slots[d].used) {
            s_slots[d] = {true, finger};
            device = d;
        }
    }
    if (device > 0)
        IO_OnTouch(device, true, x, y);
}

void TouchDevices_Move(uint64_t finger, int x, int y)
{
    const int device = DeviceOf(finger);
    if (device > 0)
        IO_OnTouch(device, true, x, y);
}

void TouchDevices_Up(uint64_t finger, int x, int y)
{
    const int device = DeviceOf(finger);
    if (device <= 0)
        return;
    IO_OnTouch(device, false, x, y);
    s_slots[device].used = false;
}

void TouchDevices_Reset()
{
    for (Slot& slot : s_slots)
        slot = {};
}
