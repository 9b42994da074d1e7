// The gesture recognisers and their settings (see Gestures.h).
#include "platform/Gestures.h"

#include <cmath>
#include <memory>
#include <vector>

#include "debug/Console.h"
#include "draw/RenderFrame.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "host/HostWindow.h"
#include "platform/GesturesEvents.h"
#include "platform/IO.h"
#include "platform/WindowMapping.h"
#include "vm/BuiltinFunction.h"
#include "vm/Results.h"
#include "vm/Timing.h"
#include "vm/ValueConvert.h"

namespace {

constexpr int kDevices = 10;

struct Settings {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    bool tapCount = true;
} s_settings;

int32_t s_nextGestureId = 0;

// The length in inches of a window-pixel step.
float Inches(float dx, float dy)
{
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    HostDisplay_GetDpi(&dpiX, &dpiY);
    const float ix = dx / dpiX;
    const float iy = dy / dpiY;
    return std::sqrt(ix * ix + iy * iy);
}

bool Held(int device)
{
    return IO_ButtonDown(1, device);
}

class CGesture {
public:
    CGesture() : id(s_nextGestureId++) {}
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool UsesDevice(int device) const = 0;

    int32_t id;
    int32_t kind = 0;
    std::vector<int32_t> targets;
    int32_t state = -2;
    int64_t startTime = -1;
    int64_t lastUpdate = 0;
};

std::vector<std::unique_ptr<CGesture>> s_gestures;

class CSingleFingerGesture : public CGesture {
public:
    bool UsesDevice(int d) const override { return d == device; }

    // Follows the device while it holds the button.
    void TrackTouch(int64_t now)
    {
        if (!Held(device))
            return;
        px = cx;
        py = cy;
        cx = IO_GetRawMouseX(device);
        cy = IO_GetRawMouseY(device);
        dx = cx - px;
        dy = cy - py;
        if (now - lastUpdate > 0)
            speed = Inches(static_cast<float>(dx), static_cast<float>(dy)) /
                    (static_cast<float>(now - lastUpdate) / 1000000.0f);
        if (view == -1)
            view = Window_FindViewAt(cx, cy);
    }

    bool MovedTooFar(int64_t now) const
    {
        return now - startTime > s_settings.dragTime ||
               Inches(static_cast<float>(dx), static_cast<float>(dy)) > s_settings.dragDistance;
    }

    // The event's map at (x, y), with the step from (fromX, fromY); posted
    // with the gesture's targets.
    int32_t PostEvent(int32_t eventKind, int x, int y, int fromX, int fromY)
    {
        const int32_t map = Gestures_SingleFingerMap(id, device, view, x, y, fromX, fromY, sx, sy);
        Gestures_PostEvent(eventKind, map, targets);
        return map;
    }

    // A tap or double tap, aimed at what lies under the point.
    int32_t PostAt(int32_t eventKind, int x, int y)
    {
        Gestures_InstancesAt(eventKind, x, y, &targets, false);
        return PostEvent(eventKind, x, y, px, py);
    }

    void Finish() { state = -1; }

    int device = -1;
    int view = -1;
    int cx = 0, cy = 0, px = 0, py = 0, sx = 0, sy = 0, dx = 0, dy = 0;
    float speed = 0.0f;
};

// Appends a gesture of the device started now at the given positions.
template <typename Gesture>
Gesture* Append(int device, int64_t now, int currentX, int currentY, int startX, int startY)
{
    auto gesture = std::make_unique<Gesture>();
    gesture->device = device;
    gesture->state = 0;
    gesture->startTime = now;
    gesture->lastUpdate = now;
    gesture->cx = gesture->px = currentX;
    gesture->cy = gesture->py = currentY;
    gesture->sx = startX;
    gesture->sy = startY;
    Gesture* made = gesture.get();
    s_gestures.push_back(std::move(gesture));
    return made;
}

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag() { kind = 3; }
    void Update(int64_t now) override
    {
        TrackTouch(now);
        if (state == 0) {
            // Everything under the start that follows a drag keeps getting
            // its events, wherever the drag goes.
            for (int32_t k = GESTURE_DRAG_START; k <= GESTURE_FLICK; ++k)
                Gestures_InstancesAt(k, sx, sy, &targets, k != GESTURE_DRAG_START);
            PostEvent(GESTURE_DRAG_START, sx, sy, sx, sy);
            state = 1;
            return;
        }
        if (Held(device)) {
            if (cx != px || cy != py)
                PostEvent(GESTURE_DRAGGING, cx, cy, px, py);
            return;
        }
        const float seconds = static_cast<float>(now - lastUpdate) / 1000000.0f;
        float vx = 0.0f;
        float vy = 0.0f;
        if (seconds > 0.0f) {
            vx = std::trunc(static_cast<float>(cx - px) / seconds);
            vy = std::trunc(static_cast<float>(cy - py) / seconds);
        }
        const bool flick = Inches(vx, vy) > s_settings.flickSpeed;
        const int32_t map = PostEvent(GESTURE_DRAG_END, cx, cy, px, py);
        DsMap_TryAddReal(map, "isflick", flick ? 1.0 : 0.0);
        if (flick) {
            Gestures_InstancesAt(GESTURE_FLICK, cx, cy, &targets, true);
            PostEvent(GESTURE_FLICK, cx, cy, px, py);
        }
        Finish();
    }
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap() { kind = 1; }
    void Update(int64_t now) override
    {
        TrackTouch(now);
        if (s_settings.tapCount)
            Counting(now);
        else
            NotCounting(now);
    }

    int32_t tapCount = 0;

protected:
    void PostTap(int count)
    {
        const int32_t map = PostAt(GESTURE_TAP, cx, cy);
        DsMap_TryAddReal(map, "tapcount", count);
    }
    bool NearStart() const
    {
        return Inches(static_cast<float>(cx - sx), static_cast<float>(cy - sy)) < s_settings.doubleTapDistance;
    }
    void StartDoubleTap(int64_t now);

private:
    void Counting(int64_t now)
    {
        if (state == 0) {
            tapCount = 1;
            PostTap(tapCount);
            startTime = now;
            state = 1;
        } else if (state == 1) {
            if (now - startTime > s_settings.doubleTapTime) {
                Finish();
            } else if (Held(device)) {
                if (NearStart()) {
                    startTime = now;
                    state = 2;
                    if (tapCount == 1)
                        StartDoubleTap(now);
                } else {
                    Finish();
                }
            }
        } else if (state == 2) {
            if (Held(device)) {
                if (MovedTooFar(now)) {
                    Append<CGestureDrag>(device, now, sx, sy, sx, sy);
                    Finish();
                }
            } else {
                ++tapCount;
                PostTap(tapCount);
                startTime = now;
                state = 1;
            }
        }
    }
    void NotCounting(int64_t now)
    {
        if (now - startTime > s_settings.doubleTapTime) {
            PostTap(1);
            Finish();
        } else if (Held(device)) {
            if (NearStart())
                StartDoubleTap(now);
            else
                PostTap(1);
            Finish();
        }
    }
};

class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap() { kind = 2; }
    void Update(int64_t now) override
    {
        TrackTouch(now);
        if (Held(device)) {
            if (!MovedTooFar(now))
                return;
            if (!s_settings.tapCount) {
                Append<CGestureDrag>(device, now, sx, sy, sx, sy);
                // The tap that began it, at its start.
                cx = sx;
                cy = sy;
                PostTap(1);
            }
            Finish();
            return;
        }
        PostAt(GESTURE_DOUBLE_TAP, cx, cy);
        Finish();
    }
};

void CGestureTap::StartDoubleTap(int64_t now)
{
    Append<CGestureDoubleTap>(device, now, cx, cy, cx, cy);
}

class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown() { kind = 0; }
    void Update(int64_t now) override
    {
        TrackTouch(now);
        if (Held(device)) {
            if (MovedTooFar(now)) {
                Append<CGestureDrag>(device, now, sx, sy, sx, sy);
                Finish();
            }
            return;
        }
        Append<CGestureTap>(device, now, cx, cy, sx, sy);
        Finish();
    }
};

bool DeviceInUse(int device)
{
    for (const auto& gesture : s_gestures) {
        if (gesture->UsesDevice(device))
            return true;
    }
    return false;
}

void StartSingle(int64_t now)
{
    for (int device = 0; device < kDevices; ++device) {
        if (!Held(device) || DeviceInUse(device))
            continue;
        const int x = IO_GetRawMouseX(device);
        const int y = IO_GetRawMouseY(device);
        Append<CGestureUnknown>(device, now, x, y, x, y);
    }
}

template <int64_t Settings::*field>
void F_SetTime(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        s_settings.*field = static_cast<int64_t>(GetArgReal(args, 0) * 1000000.0);
}

template <int64_t Settings::*field>
void F_GetTime(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, static_cast<double>(s_settings.*field) / 1000000.0);
}

template <float Settings::*field>
void F_SetFloat(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        s_settings.*field = static_cast<float>(GetArgReal(args, 0));
}

template <float Settings::*field>
void F_GetFloat(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, s_settings.*field);
}

void F_SetTapCount(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        s_settings.tapCount = GetArgBool(args, 0);
}

void F_GetTapCount(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, s_settings.tapCount ? 1.0 : 0.0);
}

} // namespace

void Gestures_Update()
{
    if (!g_IsVersion2Runtime)
        return;
    Gestures_DiscardEvents();
    const int64_t now = Timing_Time();
    // Replacements appended by an update are reached in the same walk.
    for (size_t i = 0; i < s_gestures.size(); ++i) {
        CGesture* gesture = s_gestures[i].get();
        gesture->Update(now);
        gesture->lastUpdate = now;
    }
    Gestures_DispatchEvents();
    std::erase_if(s_gestures, [](const std::unique_ptr<CGesture>& gesture) { return gesture->state == -1; });
    StartSingle(now);
}

void Gestures_Shutdown()
{
    Gestures_DiscardEvents();
    s_gestures.clear();
}

void Gestures_RegisterFunctions()
{
    static const BuiltinRow kRows[] = {
        {"gesture_drag_time", F_SetTime<&Settings::dragTime>, 1, 0},
        {"gesture_drag_distance", F_SetFloat<&Settings::dragDistance>, 1, 0},
        {"gesture_flick_speed", F_SetFloat<&Settings::flickSpeed>, 1, 0},
        {"gesture_double_tap_time", F_SetTime<&Settings::doubleTapTime>, 1, 0},
        {"gesture_double_tap_distance", F_SetFloat<&Settings::doubleTapDistance>, 1, 0},
        {"gesture_pinch_distance", F_SetFloat<&Settings::pinchDistance>, 1, 0},
        {"gesture_pinch_angle_towards", F_SetFloat<&Settings::pinchAngleTowards>, 1, 0},
        {"gesture_pinch_angle_away", F_SetFloat<&Settings::pinchAngleAway>, 1, 0},
        {"gesture_rotate_time", F_SetTime<&Settings::rotateTime>, 1, 0},
        {"gesture_rotate_angle", F_SetFloat<&Settings::rotateAngle>, 1, 0},
        {"gesture_tap_count", F_SetTapCount, 1, 0},
        {"gesture_get_drag_time", F_GetTime<&Settings::dragTime>, 0, 0},
        {"gesture_get_drag_distance", F_GetFloat<&Settings::dragDistance>, 0, 0},
        {"gesture_get_flick_speed", F_GetFloat<&Settings::flickSpeed>, 0, 0},
        {"gesture_get_double_tap_time", F_GetTime<&Settings::doubleTapTime>, 0, 0},
        {"gesture_get_double_tap_distance", F_GetFloat<&Settings::doubleTapDistance>, 0, 0},
        {"gesture_get_pinch_distance", F_GetFloat<&Settings::pinchDistance>, 0, 0},
        {"gesture_get_pinch_angle_towards", F_GetFloat<&Settings::pinchAngleTowards>, 0, 0},
        {"gesture_get_pinch_angle_away", F_GetFloat<&Settings::pinchAngleAway>, 0, 0},
        {"gesture_get_rotate_time", F_GetTime<&Settings::rotateTime>, 0, 0},
        {"gesture_get_rotate_angle", F_GetFloat<&Settings::rotateAngle>, 0, 0},
        {"gesture_get_tap_count", F_GetTapCount, 0, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
