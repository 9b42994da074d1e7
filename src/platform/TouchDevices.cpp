// The fingers' devices (see TouchDevices.h).
#include "platform/TouchDevices.h"

#include "platform/IO.h"

namespace {

// Ties a finger's identifier to the device whose index is the slot's own. Down claims a slot, Move
// looks it up and Up frees it; a finger without a slot is ignored by all three.
struct TouchSlot {
    bool used = false;
    uint64_t finger = 0;
};
// Index 0 is the mouse's and never used.
TouchSlot s_touchSlots[IO_MOUSE_DEVICES];

int DeviceOf(uint64_t finger)
{
    for (int d = 1; d < IO_MOUSE_DEVICES; ++d) {
        // A freed slot keeps its old finger number, so used has to be tested too.
        if (s_touchSlots[d].used && s_touchSlots[d].finger == finger)
            return d;
    }
    return -1;
}

}  // namespace

void TouchDevices_Down(uint64_t finger, int x, int y)
{
    int device = DeviceOf(finger);
    // The device < 0 condition skips the search for a finger that already has a device, so a
    // repeated down takes no second slot, and it ends the loop at the first free one.
    for (int d = 1; device < 0 && d < IO_MOUSE_DEVICES; ++d) {
        if (!s_touchSlots[d].used) {
            s_touchSlots[d] = {true, finger};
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
    s_touchSlots[device].used = false;
}

void TouchDevices_Reset()
{
    for (TouchSlot& slot : s_touchSlots)
        slot = {};
}
