// The gesture recognisers and their settings (see Gestures.h).
#include "platform/Gestures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "console/Console.h"
#include "draw/RenderFrame.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "host/HostWindow.h"
#include "platform/GesturesEvents.h"
#include "platform/IO.h"
#include "platform/Touch.h"
#include "platform/WindowMapping.h"
#include "vm/BuiltinApi.h"
#include "vm/Pi.h"
#include "vm/Timing.h"

namespace {

// Turns held pointer devices and their touches into queued gesture events. Gestures_Update drives
// the recognisers in s_gestures in a fixed order: old events dropped, touches sampled, recognisers
// updated, events delivered, finished recognisers erased, new ones started. A press begins as
// CGestureUnknown, which replaces itself with a drag or a tap; a tap may in turn bring in a double
// tap or a drag. Pinches and rotations watch pairs of touches and run beside the single-finger
// gestures. A recogniser never deletes itself: it sets state to -1 and is erased after delivery.
constexpr int kDevices = 10;

// flickSpeed is in inches per second and the angles are in degrees. They are converted where they
// are used, so a changed setting applies from the next test on, even to gestures already in
// progress.
struct Settings {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    float pinchOppositionAngle = 45.0f;
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    // True reports each tap at once with a running count; false holds a tap back until it is known
    // not to begin a double tap.
    bool tapCount = true;
} s_settings;

// Gestures_Shutdown does not reset this. Every recogniser takes a number, so a drag that replaces
// a press carries a different id from it.
int32_t s_nextGestureId = 0;

// The length in inches of a window-pixel step.
float Inches(float dx, float dy)
{
    // These values stand if the host writes nothing. Each axis is divided by its own density, so a
    // step of 48 pixels across at 96 dots per inch is 0.5 inches.
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    HostDisplay_GetDpi(&dpiX, &dpiY);
    const float ix = dx / dpiX;
    const float iy = dy / dpiY;
    return std::sqrt(ix * ix + iy * iy);
}

// One gesture in progress. Update runs once a step and may append other gestures to s_gestures;
// the UsesDevice and UsesTouch answers keep new gestures from claiming input that is already
// taken.
class CGesture {
public:
    CGesture() : id(s_nextGestureId++) {}
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool UsesDevice(int device) const = 0;
    virtual bool UsesTouch(int32_t) const { return false; }
    virtual int FingerCount() const { return 1; }

    int32_t id;
    // 0 undecided press, 1 tap, 2 double tap, 3 drag, 4 pinch, 5 rotation; PairTaken and the
    // choice of map keys compare these numbers.
    int32_t kind = 0;
    // Instance ids that receive this gesture's events. A drag, pinch or rotation gathers them at
    // its start and keeps them, while a tap gathers them anew for each event.
    std::vector<int32_t> targets;
    // -2 before it is set up, 0 when newly appended, -1 when finished and due for erasing;
    // positive values belong to the subclass.
    int32_t state = -2;
    int64_t startTime = -1;
    // Set by Gestures_Update after each Update, so inside Update it still holds the time of the
    // previous pass.
    int64_t lastUpdate = 0;
};

std::vector<std::unique_ptr<CGesture>> s_gestures;

class CSingleFingerGesture : public CGesture {
public:
    bool UsesDevice(int d) const override { return d == device; }

    // Follows the device while it holds the button.
    void TrackTouch(int64_t now)
    {
        // On release the position and last movement stay as the last held step left them, and the
        // drag end, tap and double tap are posted from those values.
        if (!IO_TouchHeld(device))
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
        // Looked up until a view is found and then kept, so a gesture that crosses into another
        // view goes on using the coordinates of the first.
        if (view == -1)
            view = Window_FindViewAt(cx, cy);
    }

    bool MovedTooFar(int64_t now) const
    {
        // True once the press is older than dragTime or the latest step alone moved more than
        // dragDistance. With the defaults, a still finger becomes a drag after 0.16 seconds.
        return now - startTime > s_settings.dragTime ||
               Inches(static_cast<float>(dx), static_cast<float>(dy)) > s_settings.dragDistance;
    }

    // The event's map at (x, y), with the step from (fromX, fromY); posted
    // with the gesture's targets.
    int32_t PostEvent(int32_t eventKind, int x, int y, int fromX, int fromY)
    {
        // The map is only queued here. Its id is returned so the caller can still add entries
        // before delivery, as "isflick" and "tapcount" are.
        const int32_t map = Gestures_SingleFingerMap(id, device, view, x, y, fromX, fromY, sx, sy);
        Gestures_PostEvent(eventKind, map, targets);
        return map;
    }

    // A tap or double tap, aimed at what lies under the point.
    int32_t PostAt(int32_t eventKind, int x, int y)
    {
        // Passing false replaces the earlier targets, so a second tap goes to what lies under it
        // now.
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
    // May be called from inside another gesture's Update. The list can then reallocate, but the
    // gestures are held by pointer and do not move, so the caller stays valid.
    auto gesture = std::make_unique<Gesture>();
    gesture->device = device;
    gesture->state = 0;
    gesture->startTime = now;
    // Equal to now, so if the new gesture is updated in the same pass its elapsed time is zero,
    // which the speed calculation has to skip.
    gesture->lastUpdate = now;
    gesture->cx = gesture->px = currentX;
    gesture->cy = gesture->py = currentY;
    gesture->sx = startX;
    gesture->sy = startY;
    Gesture* made = gesture.get();
    s_gestures.push_back(std::move(gesture));
    return made;
}

// Lives from the moment a press counts as a drag until release. Its first Update posts the drag
// start at the original press point, later ones post movement, and the release posts the drag end
// and perhaps a flick.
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
            // Start and previous point are both the press point, so the differences in this map
            // are zero even if the finger has already moved.
            PostEvent(GESTURE_DRAG_START, sx, sy, sx, sy);
            state = 1;
            return;
        }
        if (IO_TouchHeld(device)) {
            // A finger held still posts nothing.
            if (cx != px || cy != py)
                PostEvent(GESTURE_DRAGGING, cx, cy, px, py);
            return;
        }
        // The release step brings no new position, so the last held movement is divided by the
        // time since the previous pass.
        const float seconds = static_cast<float>(now - lastUpdate) / 1000000.0f;
        float vx = 0.0f;
        float vy = 0.0f;
        // Without elapsed time the speeds stay zero, which avoids a division by zero.
        if (seconds > 0.0f) {
            vx = std::trunc(static_cast<float>(cx - px) / seconds);
            vy = std::trunc(static_cast<float>(cy - py) / seconds);
        }
        // Pixels per second converted to inches per second. At 96 dots per inch, 8 pixels in 0.016
        // seconds is about 500 pixels or 5.2 inches per second, above the default of 2.
        const bool flick = Inches(vx, vy) > s_settings.flickSpeed;
        const int32_t map = PostEvent(GESTURE_DRAG_END, cx, cy, px, py);
        DsMap_TryAddReal(map, "isflick", flick ? 1.0 : 0.0);
        if (flick) {
            // Instances under the release point join those gathered at the start, without
            // duplicates. The drag end queued above has its own copy of the targets and does not
            // reach them.
            Gestures_InstancesAt(GESTURE_FLICK, cx, cy, &targets, true);
            PostEvent(GESTURE_FLICK, cx, cy, px, py);
        }
        Finish();
    }
};

// Created when a short press is released, so the first tap has already happened. It stays for
// doubleTapTime to see whether another press follows, and meanwhile keeps the device from starting
// a new gesture.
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
    // Compares the newest press with the point where the sequence began. The default 0.1 inch is
    // 9.6 pixels at 96 dots per inch.
    bool NearStart() const
    {
        return Inches(static_cast<float>(cx - sx), static_cast<float>(cy - sy)) < s_settings.doubleTapDistance;
    }
    // Defined below CGestureDoubleTap, because creating one needs the complete class.
    void StartDoubleTap(int64_t now);

private:
    // State 0 posts the first tap, state 1 waits for another press, and state 2 waits for that
    // press to end. Two quick taps give counts 1 and 2, and a third within the time gives 3.
    void Counting(int64_t now)
    {
        if (state == 0) {
            tapCount = 1;
            PostTap(tapCount);
            startTime = now;
            state = 1;
        } else if (state == 1) {
            // Measured from the last release, since startTime is reset after every tap; a sequence
            // may therefore last far longer than doubleTapTime in total.
            if (now - startTime > s_settings.doubleTapTime) {
                Finish();
            } else if (IO_TouchHeld(device)) {
                if (NearStart()) {
                    // Restarted at the press so that MovedTooFar measures how long this press is
                    // held.
                    startTime = now;
                    state = 2;
                    // Only the second press brings in a double tap, which then runs beside this
                    // gesture. A third or fourth press raises the count alone.
                    if (tapCount == 1)
                        StartDoubleTap(now);
                } else {
                    // A press elsewhere ends the sequence. This gesture is erased before
                    // StartSingle runs, so the same press starts afresh in this very step.
                    Finish();
                }
            }
        } else if (state == 2) {
            if (IO_TouchHeld(device)) {
                if (MovedTooFar(now)) {
                    // The drag is started here and not by the double tap running alongside, which
                    // leaves it to this gesture when taps are counted; otherwise one press would
                    // give two drags.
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
        // With no second press in time, the tap is settled as a single one. Its event therefore
        // comes doubleTapTime after the release, 0.1 seconds by default.
        if (now - startTime > s_settings.doubleTapTime) {
            PostTap(1);
            Finish();
        } else if (IO_TouchHeld(device)) {
            // A near press hands over to a double tap and posts no tap; a press further off
            // settles the first tap as single.
            if (NearStart())
                StartDoubleTap(now);
            else
                PostTap(1);
            Finish();
        }
    }
};

// Watches the second press of a pair. A release in time posts the double tap; holding or moving
// too long turns the press into something else. It overrides Update, so the counting of its base
// does not run for it.
class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap() { kind = 2; }
    void Update(int64_t now) override
    {
        TrackTouch(now);
        if (IO_TouchHeld(device)) {
            if (!MovedTooFar(now))
                return;
            // Without counting, the tap that created this gesture is already finished, so the drag
            // and the withheld first tap must both come from here.
            if (!s_settings.tapCount) {
                Append<CGestureDrag>(device, now, sx, sy, sx, sy);
                // The tap that began it, at its start.
                cx = sx;
                // PostTap uses the current point, so the point is moved back to the start before
                // the call.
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

// A fresh press whose meaning is still open. It posts no events: held too long or moved too far it
// becomes a drag, released before that it becomes a tap.
class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown() { kind = 0; }
    void Update(int64_t now) override
    {
        TrackTouch(now);
        if (IO_TouchHeld(device)) {
            if (MovedTooFar(now)) {
                Append<CGestureDrag>(device, now, sx, sy, sx, sy);
                Finish();
            }
            return;
        }
        // The tap is reached later in the same pass, so in counting mode its event goes out in the
        // step of the release.
        Append<CGestureTap>(device, now, cx, cy, sx, sy);
        Finish();
    }
};

// The two touches of a two-finger gesture as this step sees them.
struct TouchPair {
    int device[2] = {-1, -1};
    int x[2] = {0, 0};
    int y[2] = {0, 0};
    // In inches.
    float ix[2] = {0, 0};
    float iy[2] = {0, 0};
    // A touch is gone or released.
    bool ended = false;
    // A touch's newest sample lies elsewhere than the one before it.
    bool moved = false;
};

// Reads both touches by id each step. A touch that can't be found keeps device -1 and position 0,
// while a released one that is still listed gives its last position.
TouchPair ReadPair(int32_t id1, int32_t id2)
{
    TouchPair pair;
    const int32_t ids[2] = {id1, id2};
    for (int i = 0; i < 2; ++i) {
        const CTouch* touch = Touches_Find(ids[i]);
        if (touch == nullptr) {
            pair.ended = true;
            continue;
        }
        pair.device[i] = touch->device;
        pair.ended = pair.ended || touch->released;
        if (touch->Empty())
            continue;
        const int newest = touch->Newest();
        const TouchSample& sample = touch->history[newest];
        pair.x[i] = sample.rawX;
        pair.y[i] = sample.rawY;
        pair.ix[i] = sample.x;
        pair.iy[i] = sample.y;
        // A touch with a single sample has nothing before it and does not count as moved.
        const int before = touch->Before(newest);
        if (before >= 0 && (touch->history[before].rawX != sample.rawX || touch->history[before].rawY != sample.rawY))
            pair.moved = true;
    }
    return pair;
}

constexpr float kDegreesPerRadian = 180.0f / PI_FLOAT;

// The angle of the line from (x1, y1) to (x2, y2), 0 .. 2 pi; false when
// the points coincide.
bool LineAngle(float x1, float y1, float x2, float y2, float* theta)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f)
        return false;
    *theta = std::acos(dy / length);
    // acos covers only half a turn, so the sign of dx picks the other half. The angle is 0 along
    // +y and grows towards +x: a line along +x gives pi/2, one along -x gives 3 pi/2.
    if (dx / length < 0.0f)
        *theta = 2.0f * PI_FLOAT - *theta;
    return true;
}

// A turn brought into -pi .. pi, so crossing the angle 0 counts as the
// small step it is.
float Wrapped(float delta)
{
    if (delta > PI_FLOAT)
        return delta - 2.0f * PI_FLOAT;
    // From 350 to 10 degrees the raw difference is -340, which becomes +20.
    if (delta < -PI_FLOAT)
        return delta + 2.0f * PI_FLOAT;
    return delta;
}

// Holds touch ids rather than pointers and looks the touches up at each use, so a touch that has
// gone is noticed instead of being read. Begin must run before Post, which uses the centre, view
// and targets it sets.
class CTwoFingerGesture : public CGesture {
public:
    bool UsesDevice(int d) const override
    {
        for (int32_t touchId : {touch1, touch2}) {
            const CTouch* touch = Touches_Find(touchId);
            if (touch != nullptr && touch->device == d)
                return true;
        }
        return false;
    }
    bool UsesTouch(int32_t t) const override { return t == touch1 || t == touch2; }
    int FingerCount() const override { return 2; }

    int32_t touch1 = -1;
    int32_t touch2 = -1;

protected:
    // Fixes the centre point, aims at what lies under it for the given
    // event kinds (in order) and takes its view.
    void Begin(const TouchPair& pair, std::initializer_list<int32_t> kinds)
    {
        centreX = (static_cast<float>(pair.x[0]) + static_cast<float>(pair.x[1])) * 0.5f;
        centreY = (static_cast<float>(pair.y[0]) + static_cast<float>(pair.y[1])) * 0.5f;
        // The first kind clears the target list and the later ones add to it, so an instance
        // handling just one of the kinds is still included.
        bool add = false;
        for (int32_t k : kinds) {
            Gestures_InstancesAt(k, static_cast<int>(centreX), static_cast<int>(centreY), &targets, add);
            add = true;
        }
        view = Window_FindViewAt(static_cast<int>(centreX), static_cast<int>(centreY));
    }
    void Post(int32_t eventKind, const TouchPair& pair, double first, double second)
    {
        // Picks the midpoint and scale keys for a pinch, or the pivot and angle keys for a
        // rotation. The centre is the one fixed by Begin and does not follow the fingers.
        const bool pinch = kind == 4;
        const int32_t map =
            Gestures_TwoFingerMap(id, view, pair.device, pair.x, pair.y, pinch, centreX, centreY, first, second);
        Gestures_PostEvent(eventKind, map, targets);
    }

    float centreX = 0.0f;
    float centreY = 0.0f;
    int view = -1;
};

class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch() { kind = 4; }
    void Update(int64_t) override
    {
        const TouchPair pair = ReadPair(touch1, touch2);
        // Tested before the end of the touches, so the start event comes first even if a finger
        // has lifted by now; the end event then follows in the next step.
        if (state == 0) {
            Begin(pair, {GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END});
            startDistance = previousDistance = Distance(pair);
            Post(GESTURE_PINCH_START, pair, 1.0, 1.0);
            state = 1;
            return;
        }
        if (pair.ended) {
            Post(GESTURE_PINCH_END, pair, 1.0, 1.0);
            state = -1;
            return;
        }
        if (!pair.moved)
            return;
        const float distance = Distance(pair);
        // The scale against the start of the pinch, where relative compares with the last measured
        // distance. Starting at 2 inches, going from 3 to 3.3 gives 1.1 relative and 1.65
        // absolute.
        const float absolute = startDistance > 0.0f ? distance / startDistance : 1.0f;
        if (previousDistance <= 0.0f)
            return;
        const float relative = distance / previousDistance;
        previousDistance = distance;
        // An unchanged distance, as when both fingers move together, posts nothing.
        if (relative > 1.0f)
            Post(GESTURE_PINCH_OUT, pair, relative, absolute);
        else if (relative < 1.0f)
            Post(GESTURE_PINCH_IN, pair, relative, absolute);
    }

private:
    static float Distance(const TouchPair& pair)
    {
        return Inches(static_cast<float>(pair.x[1] - pair.x[0]), static_cast<float>(pair.y[1] - pair.y[0]));
    }

    float startDistance = 0.0f;
    float previousDistance = 0.0f;
};

class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate() { kind = 5; }
    void Update(int64_t) override
    {
        const TouchPair pair = ReadPair(touch1, touch2);
        float theta = 0.0f;
        // Measured in inches, because differing horizontal and vertical densities would distort an
        // angle taken from pixels.
        const bool hasAngle = LineAngle(pair.ix[0], pair.iy[0], pair.ix[1], pair.iy[1], &theta);
        if (state == 0) {
            Begin(pair, {GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END});
            if (hasAngle)
                previousAngle = theta;
            Post(GESTURE_ROTATE_START, pair, 0.0, 0.0);
            state = 1;
            return;
        }
        if (pair.ended) {
            Post(GESTURE_ROTATE_END, pair, 0.0, accumulated * kDegreesPerRadian);
            state = -1;
            return;
        }
        if (!hasAngle || theta == previousAngle)
            return;
        const float delta = Wrapped(theta - previousAngle);
        // Sums the small wrapped turns rather than comparing with the start angle, so the total
        // can pass 360 degrees.
        accumulated += delta;
        previousAngle = theta;
        Post(GESTURE_ROTATING, pair, delta * kDegreesPerRadian, accumulated * kDegreesPerRadian);
    }

private:
    float previousAngle = 0.0f;
    float accumulated = 0.0f;
};

// Whether the touches are already taken: a gesture of the kind has both,
// or some two-finger gesture has exactly one of them.
bool PairTaken(int32_t a, int32_t b, int32_t kind)
{
    for (const auto& gesture : s_gestures) {
        const bool usesA = gesture->UsesTouch(a);
        const bool usesB = gesture->UsesTouch(b);
        if (gesture->kind == kind && usesA && usesB)
            return true;
        // A finger can't be shared between different pairs: while touches 1 and 2 pinch, 1 and 3
        // are refused. One pair may still pinch and rotate at once.
        if (gesture->FingerCount() >= 2 && usesA != usesB)
            return true;
    }
    return false;
}

template <typename Gesture>
void AppendPair(const CTouch& a, const CTouch& b, int64_t now)
{
    auto gesture = std::make_unique<Gesture>();
    gesture->touch1 = a.id;
    gesture->touch2 = b.id;
    gesture->state = 0;
    gesture->startTime = now;
    gesture->lastUpdate = now;
    s_gestures.push_back(std::move(gesture));
}

// Each pair of held touches (each touch with every later one).
template <typename Visit>
void ForEachPair(Visit visit)
{
    // The visitor may append gestures, since it is the touch list that is walked. A pair taken
    // early blocks later pairs sharing one of its touches, so list order decides among three
    // fingers.
    const auto& touches = Touches_List();
    for (size_t i = 0; i < touches.size(); ++i) {
        for (size_t j = i + 1; j < touches.size(); ++j) {
            if (!touches[i]->released && !touches[j]->released)
                visit(*touches[i], *touches[j]);
        }
    }
}

// The touch's movement from its first sample to its newest, in inches.
void Movement(const CTouch& touch, float* mx, float* my)
{
    *mx = 0.0f;
    *my = 0.0f;
    if (touch.Empty())
        return;
    const TouchSample& newest = touch.history[touch.Newest()];
    *mx = newest.x - touch.start.x;
    *my = newest.y - touch.start.y;
}

// Two touches moving towards or away from each other (one of them may
// stand still) start a pinch.
void DetectPinch(int64_t now)
{
    // Directions are compared as cosines. With 45 degrees, towards is about 0.707 and away about
    // -0.707, so a smaller angle setting demands a straighter movement.
    const float towards = std::cos(s_settings.pinchAngleTowards * PI_RADIANS_PER_DEGREE);
    const float away = -std::cos(s_settings.pinchAngleAway * PI_RADIANS_PER_DEGREE);
    const float opposed = -std::cos(s_settings.pinchOppositionAngle * PI_RADIANS_PER_DEGREE);
    constexpr float kStill = 0.001f;
    ForEachPair([&](const CTouch& a, const CTouch& b) {
        if (PairTaken(a.id, b.id, 4))
            return;
        float m1x, m1y, m2x, m2y;
        Movement(a, &m1x, &m1y);
        Movement(b, &m2x, &m2y);
        const float l1 = std::sqrt(m1x * m1x + m1y * m1y);
        const float l2 = std::sqrt(m2x * m2x + m2y * m2y);
        // It is enough for one finger to have moved further than pinchDistance.
        if (l1 <= s_settings.pinchDistance && l2 <= s_settings.pinchDistance)
            return;
        const TouchSample& pa = a.history[a.Newest()];
        const TouchSample& pb = b.history[b.Newest()];
        float ux = pb.x - pa.x;
        float uy = pb.y - pa.y;
        const float lu = std::sqrt(ux * ux + uy * uy);
        ux = lu > 0.0f ? ux / lu : 0.0f;
        uy = lu > 0.0f ? uy / lu : 0.0f;
        const float e1x = l1 > 0.0f ? m1x / l1 : 0.0f, e1y = l1 > 0.0f ? m1y / l1 : 0.0f;
        const float e2x = l2 > 0.0f ? m2x / l2 : 0.0f, e2y = l2 > 0.0f ? m2y / l2 : 0.0f;
        // s1 is 1 when the first touch heads straight for the second and -1 when it heads straight
        // away; s2 is negated to mean the same for the second touch. With a moving right and b
        // resting to its right, s1 is 1 and a pinch starts.
        const float s1 = e1x * ux + e1y * uy;
        const float s2 = -(e2x * ux + e2y * uy);
        auto qualifies = [&](float s) { return s > towards || s < away; };
        bool starts;
        // A finger that has hardly moved has no useful direction, so the other one alone decides.
        // When both move, their directions must also be nearly opposite, which rules out two
        // fingers sliding side by side.
        if (l1 < kStill)
            starts = l2 < kStill ? qualifies(s1) : qualifies(s2);
        else if (l2 < kStill)
            starts = qualifies(s1);
        else
            starts = e1x * e2x + e1y * e2y < opposed && (qualifies(s1) || qualifies(s2));
        if (starts)
            AppendPair<CGesturePinch>(a, b, now);
    });
}

// Two touches whose line has turned one way by more than the rotate angle
// over the last rotate time start a rotation.
void DetectRotate(int64_t now)
{
    ForEachPair([&](const CTouch& a, const CTouch& b) {
        if (PairTaken(a.id, b.id, 5) || a.Empty() || b.Empty())
            return;
        const int64_t limit = now - s_settings.rotateTime;
        int i1 = a.Newest();
        int i2 = b.Newest();
        float accumulated = 0.0f;
        float previous = 0.0f;
        bool hasPrevious = false;
        int64_t olderTime = now;
        // Walks both histories from newest to oldest, summing the turn of the line. The sum has
        // the opposite sign to the real turn, which is why only its size is tested afterwards.
        while (i1 >= 0 && i2 >= 0) {
            const TouchSample& s1 = a.history[i1];
            const TouchSample& s2 = b.history[i2];
            // The pair that ends the walk for its age tells how far back
            // the turn was followed.
            olderTime = std::min(s1.time, s2.time);
            if (s1.time < limit && s2.time < limit)
                break;
            float theta = 0.0f;
            if (LineAngle(s1.x, s1.y, s2.x, s2.y, &theta)) {
                if (hasPrevious) {
                    const float delta = Wrapped(theta - previous);
                    const float sum = accumulated + delta;
                    // Stops when the sum changes sign, not at every small reversal: from 3 degrees
                    // a step of -1 leaves 2 and goes on, while a step of -4 would give -1 and ends
                    // the walk.
                    if ((accumulated > 0.0f && sum < 0.0f) || (accumulated < 0.0f && sum > 0.0f))
                        break;
                    accumulated = sum;
                }
                previous = theta;
                hasPrevious = true;
            }
            // The later of the two samples steps back, and both do when their times match, so the
            // samples compared stay close in time.
            if (s1.time >= s2.time)
                i1 = a.Before(i1);
            if (s2.time >= s1.time)
                i2 = b.Before(i2);
        }
        // The walk must have reached back the whole rotateTime, so touches with a shorter history
        // can't start a rotation yet.
        if (now - olderTime >= s_settings.rotateTime &&
            std::fabs(accumulated) > s_settings.rotateAngle * PI_RADIANS_PER_DEGREE)
            AppendPair<CGestureRotate>(a, b, now);
    });
}

bool DeviceInUse(int device)
{
    for (const auto& gesture : s_gestures) {
        if (gesture->UsesDevice(device))
            return true;
    }
    return false;
}

// Gives each held device without a gesture a new undecided one, first updated in the next step.
// Devices in a pinch or rotation count as in use.
void StartSingle(int64_t now)
{
    for (int device = 0; device < kDevices; ++device) {
        if (!IO_TouchHeld(device) || DeviceInUse(device))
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
        s_settings.*field = GetArgRealAsFloat(args, 0);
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

}  // namespace

void Gestures_Update()
{
    if (!g_IsVersion2Runtime)
        return;
    Gestures_DiscardEvents();
    // Read once, so all recognisers and touches in this step share the same time.
    const int64_t now = Timing_Time();
    Touches_Update(now);
    // Replacements appended by an update are reached in the same walk.
    for (size_t i = 0; i < s_gestures.size(); ++i) {
        // Taken as a plain pointer because Update may grow the list and move its elements, while
        // the gesture itself stays where it is.
        CGesture* gesture = s_gestures[i].get();
        gesture->Update(now);
        gesture->lastUpdate = now;
    }
    // Runs after all updates, so handlers see maps that are complete, including entries added
    // after posting.
    Gestures_DispatchEvents();
    // Must come before StartSingle, or a finished gesture would still hold its device and a press
    // could not begin anew in this step.
    std::erase_if(s_gestures, [](const std::unique_ptr<CGesture>& gesture) { return gesture->state == -1; });
    StartSingle(now);
    DetectPinch(now);
    DetectRotate(now);
}

void Gestures_Shutdown()
{
    Gestures_DiscardEvents();
    s_gestures.clear();
}

void Gestures_RegisterFunctions()
{
    // Each setter has a matching gesture_get_ row bound to the same member, so both must change
    // together.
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
