// The step's gesture events (see GesturesEvents.h).
#include "platform/GesturesEvents.h"

#include "draw/RenderFrame.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "instance/CollisionTests.h"
#include "instance/Events.h"
#include "instance/FramePasses.h"
#include "instance/InstanceVariables.h"
#include "instance/ListedWalk.h"
#include "platform/Gestures.h"
#include "platform/WindowMapping.h"
#include "vm/InstanceIdMap.h"

namespace {

// Builds the maps that describe gestures, finds the instances under a point and queues events
// until they are delivered. Recognisers first collect targets, then create a map and post it;
// s_events holds the queue. Dispatch runs the handlers but leaves queue and maps in place, and
// Gestures_DiscardEvents later destroys both. Points arrive in window pixels and are also given in
// room and GUI coordinates.
constexpr int32_t kGlobal = 64;

// Targets are ids, not pointers, so an instance that is gone by delivery is found missing instead
// of being used. The queue is responsible for destroying mapId.
struct GestureEvent {
    int32_t kind = -1;
    int32_t mapId = -1;
    std::vector<int32_t> targets;
};

std::vector<GestureEvent> s_events;

void RoomPoint(int view, int x, int y, int* rx, int* ry)
{
    // Without a view, or when the view can't convert the point, the general window-to-room
    // conversion is used, so the outputs do not depend on a view being found.
    if (view < 0 || !Window_WindowToRoomForView(view, x, y, rx, ry))
        Window_WindowToRoom(x, y, rx, ry);
}

void GuiPoint(int x, int y, float* gx, float* gy)
{
    // Applies the inverse GUI matrix to the point with z taken as 0; elements 12 and 13 are the
    // translation. Results keep their fractions, unlike the whole-number room points.
    const Matrix gui = Render_GetGUIInverse();
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    *gx = gui.m[0] * fx + gui.m[4] * fy + gui.m[12];
    *gy = gui.m[1] * fx + gui.m[5] * fy + gui.m[13];
}

}  // namespace

int32_t GestureEvent_Code(int32_t kind, bool global)
{
    if (kind < GESTURE_TAP || kind > GESTURE_ROTATE_END)
        return -1;
    // A tap, 0, becomes 64 and a rotation end, 12, becomes 76.
    return global ? kGlobal + kind : kind;
}

// Converts the current, previous and start points separately and subtracts afterwards, so each
// difference is in the units of its own space: 10 window pixels may be 5 room units.
int32_t Gestures_SingleFingerMap(int32_t gesture, int device, int view, int x, int y, int fromX, int fromY, int startX,
                                 int startY)
{
    int rx = 0, ry = 0, fromRx = 0, fromRy = 0, startRx = 0, startRy = 0;
    RoomPoint(view, x, y, &rx, &ry);
    RoomPoint(view, fromX, fromY, &fromRx, &fromRy);
    RoomPoint(view, startX, startY, &startRx, &startRy);
    float gx = 0, gy = 0, fromGx = 0, fromGy = 0, startGx = 0, startGy = 0;
    GuiPoint(x, y, &gx, &gy);
    GuiPoint(fromX, fromY, &fromGx, &fromGy);
    GuiPoint(startX, startY, &startGx, &startGy);
    // The leading number counts the groups of key, number and null that follow, and must change
    // when a key is added or removed.
    return DsMap_CreateWithEntries(
        20, "gesture", static_cast<double>(gesture), nullptr, "touch", static_cast<double>(device), nullptr, "posX",
        static_cast<double>(rx), nullptr, "posY", static_cast<double>(ry), nullptr, "rawposX", static_cast<double>(x),
        nullptr, "rawposY", static_cast<double>(y), nullptr, "guiposX", static_cast<double>(gx), nullptr, "guiposY",
        static_cast<double>(gy), nullptr, "diffX", static_cast<double>(rx - fromRx), nullptr, "diffY",
        static_cast<double>(ry - fromRy), nullptr, "rawdiffX", static_cast<double>(x - fromX), nullptr, "rawdiffY",
        static_cast<double>(y - fromY), nullptr, "guidiffX", static_cast<double>(gx - fromGx), nullptr, "guidiffY",
        static_cast<double>(gy - fromGy), nullptr, "rawstartposX", static_cast<double>(startX), nullptr, "rawstartposY",
        static_cast<double>(startY), nullptr, "guistartposX", static_cast<double>(startGx), nullptr, "guistartposY",
        static_cast<double>(startGy), nullptr, "viewstartposX", static_cast<double>(startRx), nullptr, "viewstartposY",
        static_cast<double>(startRy), nullptr);
}

int32_t Gestures_TwoFingerMap(int32_t gesture, int view, const int devices[2], const int xs[2], const int ys[2],
                              bool pinch, float centreX, float centreY, double first, double second)
{
    int rx[2], ry[2];
    float gx[2], gy[2];
    for (int i = 0; i < 2; ++i) {
        RoomPoint(view, xs[i], ys[i], &rx[i], &ry[i]);
        GuiPoint(xs[i], ys[i], &gx[i], &gy[i]);
    }
    // Room and GUI centres come from the truncated point, while the raw entries keep the fraction:
    // touches at 100 and 201 give a raw centre of 150.5 and convert 150.
    const int cx = static_cast<int>(centreX);
    const int cy = static_cast<int>(centreY);
    int roomCx = 0, roomCy = 0;
    RoomPoint(view, cx, cy, &roomCx, &roomCy);
    float guiCx = 0, guiCy = 0;
    GuiPoint(cx, cy, &guiCx, &guiCy);
    auto d = [](auto value) { return static_cast<double>(value); };
    return DsMap_CreateWithEntries(
        23, "gesture", d(gesture), nullptr, "touch1", d(devices[0]), nullptr, "touch2", d(devices[1]), nullptr, "posX1",
        d(rx[0]), nullptr, "posY1", d(ry[0]), nullptr, "posX2", d(rx[1]), nullptr, "posY2", d(ry[1]), nullptr,
        "rawposX1", d(xs[0]), nullptr, "rawposY1", d(ys[0]), nullptr, "rawposX2", d(xs[1]), nullptr, "rawposY2",
        d(ys[1]), nullptr, "guiposX1", d(gx[0]), nullptr, "guiposY1", d(gy[0]), nullptr, "guiposX2", d(gx[1]), nullptr,
        "guiposY2", d(gy[1]), nullptr, pinch ? "midpointX" : "pivotX", d(roomCx), nullptr,
        pinch ? "midpointY" : "pivotY", d(roomCy), nullptr, pinch ? "rawmidpointX" : "rawpivotX", d(centreX), nullptr,
        pinch ? "rawmidpointY" : "rawpivotY", d(centreY), nullptr, pinch ? "guimidpointX" : "guipivotX", d(guiCx),
        nullptr, pinch ? "guimidpointY" : "guipivotY", d(guiCy), nullptr, pinch ? "relativescale" : "relativeangle",
        first, nullptr, pinch ? "absolutescale" : "absoluteangle", second, nullptr);
}

void Gestures_PostEvent(int32_t kind, int32_t mapId, const std::vector<int32_t>& targets)
{
    // Copies the target list, so a gesture that adds targets later does not alter events already
    // queued.
    s_events.push_back({kind, mapId, targets});
}

void Gestures_InstancesAt(int32_t subtype, int x, int y, std::vector<int32_t>* targets, bool add)
{
    if (!add)
        targets->clear();
    int rx = 0;
    int ry = 0;
    Window_WindowToRoom(x, y, &rx, &ry);
    // Only instances listed for this subtype are tested, so a caller interested in several kinds
    // calls once for each, adding to the same list.
    ListedWalk(EV_GESTURE, subtype, EventCounter++, [&](CInstance* instance) {
        if (!CollisionTests_Point(instance, static_cast<float>(rx), static_cast<float>(ry), true))
            return;
        if (add) {
            // An instance that handles several kinds would otherwise be listed once per kind and
            // receive every event that many times.
            for (int32_t id : *targets) {
                if (id == instance->m_id)
                    return;
            }
        }
        targets->push_back(instance->m_id);
    });
}

void Gestures_DispatchEvents()
{
    // Events an event handler posts are not expected, but an index walk
    // stays valid if one does.
    for (size_t i = 0; i < s_events.size(); ++i) {
        // One stamp serves both the targeted and the global delivery of this event.
        const uint64_t stamp = EventCounter++;
        const int32_t kind = s_events[i].kind;
        EventDataMap = s_events[i].mapId;
        // A copy, because a handler that posts an event could make s_events reallocate while the
        // targets are being walked.
        const std::vector<int32_t> targets = s_events[i].targets;
        for (int32_t id : targets) {
            CInstance* instance = id >= 0 ? InstanceIdMap_Find(id) : nullptr;
            // Checked again at delivery, since an earlier handler may have removed the instance.
            // The event test is needed because targets are gathered across kinds: one listed only
            // for its flick handler must be skipped for a drag start.
            if (instance == nullptr || !ListedWalk_Visits(instance, stamp) || instance->m_object == nullptr ||
                !instance->m_object->HasEvent(EV_GESTURE, kind))
                continue;
            PerformInstanceEvent(instance, instance, EV_GESTURE, kind);
        }
        const int32_t global = GestureEvent_Code(kind, true);
        // Follows the targeted instances and runs even when there were none.
        ListedWalk(EV_GESTURE, global, stamp,
                   [global](CInstance* instance) { PerformInstanceEvent(instance, instance, EV_GESTURE, global); });
        // Cleared after each event so that no map stays current once its handlers have run.
        EventDataMap = -1;
    }
}

void Gestures_DiscardEvents()
{
    // Held across the whole loop, so the maps are destroyed under a single lock.
    DsMutexGuard lock;
    for (const GestureEvent& event : s_events) {
        if (event.mapId >= 0)
            DsMap_Destroy(event.mapId);
    }
    s_events.clear();
}
