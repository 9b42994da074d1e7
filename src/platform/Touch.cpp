// The touches (see Touch.h).
#include "platform/Touch.h"

#include <algorithm>

#include "host/HostWindow.h"
#include "platform/IO.h"

namespace {

// The touches live here in creation order. Touches_Update is the code that adds, samples and
// removes them, and Touches_List and Touches_Find only read. Each CTouch is held through its own
// pointer, so its address stays the same when the vector grows or closes a gap; it ends when the
// update after its release erases it.
std::vector<std::unique_ptr<CTouch>> s_touches;
int32_t s_nextTouchId = 0;

}  // namespace

void Touch_AddSample(CTouch* touch, int64_t now, int32_t rawX, int32_t rawY)
{
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    HostDisplay_GetDpi(&dpiX, &dpiY);
    // Found before head moves on. The slot at head is a spare one outside the kept samples, so
    // writing it cannot overwrite this previous sample.
    const int before = touch->Empty() ? -1 : touch->Newest();
    TouchSample& sample = touch->history[touch->head];
    sample.time = now;
    sample.rawX = rawX;
    sample.rawY = rawY;
    sample.x = static_cast<float>(rawX) / dpiX;
    sample.y = static_cast<float>(rawY) / dpiY;
    sample.vx = 0.0f;
    sample.vy = 0.0f;
    if (before >= 0) {
        const TouchSample& previous = touch->history[before];
        // The clock counts microseconds, so this is seconds: 96 raw units at 96 dots per inch in
        // 500,000 gives 1 / 0.5 = 2 inches per second.
        const float dt = static_cast<float>(now - previous.time) / 1000000.0f;
        // Two samples at the same clock value keep a velocity of 0 instead of dividing by zero.
        if (dt != 0.0f) {
            sample.vx = (sample.x - previous.x) / dt;
            sample.vy = (sample.y - previous.y) / dt;
        }
    }
    touch->head = (touch->head + 1) % CTouch::kRing;
    // Equal indices would read as empty, so the tail gives way: with tail 0, writing slot 63 wraps
    // head to 0 and tail becomes 1, leaving slots 1 to 63.
    if (touch->head == touch->tail)
        touch->tail = (touch->tail + 1) % CTouch::kRing;
}

void Touches_Update(int64_t now)
{
    // Must run before the marking below, so that a touch stays listed with released set from the
    // step that marks it until the next update.
    std::erase_if(s_touches, [](const std::unique_ptr<CTouch>& touch) { return touch->released; });
    for (const auto& touch : s_touches) {
        if (IO_TouchHeld(touch->device)) {
            Touch_AddSample(touch.get(), now, IO_GetRawMouseX(touch->device), IO_GetRawMouseY(touch->device));
        } else {
            touch->released = true;
            touch->releaseTime = now;
        }
    }
    for (int device = 0; device < IO_MOUSE_DEVICES; ++device) {
        if (!IO_TouchHeld(device))
            continue;
        // Without this test a device still held from earlier steps would get a second touch.
        const bool known =
            std::any_of(s_touches.begin(), s_touches.end(),
                        [device](const std::unique_ptr<CTouch>& touch) { return touch->device == device; });
        if (known)
            continue;
        auto touch = std::make_unique<CTouch>();
        touch->device = device;
        touch->id = s_nextTouchId++;
        Touch_AddSample(touch.get(), now, IO_GetRawMouseX(device), IO_GetRawMouseY(device));
        // Kept as a copy because the ring drops its first sample once more than 63 have come in.
        touch->start = touch->history[touch->Newest()];
        s_touches.push_back(std::move(touch));
    }
}

const std::vector<std::unique_ptr<CTouch>>& Touches_List()
{
    return s_touches;
}

const CTouch* Touches_Find(int32_t id)
{
    for (const auto& touch : s_touches) {
        if (touch->id == id)
            return touch.get();
    }
    return nullptr;
}
