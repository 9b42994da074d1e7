// The frame's event passes (see FramePasses.h).
#include "instance/FramePasses.h"

#include <algorithm>
#include <cmath>

#include "data/RoomTable.h"
#include "data/SpriteTable.h"
#include "data/TimeLine.h"
#include "console/Console.h"
#include "instance/BoundingBox.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "instance/InstanceServices.h"
#include "instance/ListedWalk.h"
#include "instance/ObjectLists.h"
#include "vm/GameObject.h"
#include "vm/Pi.h"

uint64_t EventCounter = 0;

namespace {

uint64_t TakeStamp()
{
    // The stamp is the counter's value before the increase, so no two passes share one.
    return EventCounter++;
}

bool IsAsyncKindPerformed(int32_t kind)
{
    // Kinds 65, 66 and 68 within the async range are left out; 66 (EV_IAP) has its own entry,
    // PerformIAPEvent.
    return (kind >= 60 && kind <= 64) || kind == 67 || (kind >= 69 && kind <= 75);
}

void RunTimeline(CInstance* instance)
{
    InstancePathState* state = instance->m_pathState;
    CTimeLine* timeline = TimeLine_Get(state->timelineIndex);
    if (timeline == nullptr || timeline->GetMomentCount() == 0)
        return;
    // Index, position and speed are copied because a moment's code may change them. The loops
    // below finish the range they started with.
    const int32_t timelineIndex = state->timelineIndex;
    const float p = state->timelinePosition;
    const float s = state->timelineSpeed;
    if (s >= 0.0f) {
        // At speed 0 the moments from the previous position on run, so a
        // position moved forward from script runs what it passed.
        const float from = s == 0.0f ? state->timelinePositionPrevious : p;
        // The range includes its start but not its end: position 10 at speed 1 runs the moment at
        // 10 and leaves 11 to the next frame. At speed 0, a position moved from 3 to 8 runs the
        // moments from 3 up to, but not including, 8.
        const int32_t end = timeline->FirstAtOrAfter(p + s);
        for (int32_t n = timeline->FirstAtOrAfter(from); n < end; ++n)
            PerformTimelineMoment(instance, instance, timelineIndex, n);
    } else {
        // Backwards the range is mirrored: position 10 at speed -1 runs the moment at 10 and stops
        // before the one at 9.
        const int32_t end = timeline->LastAtOrBefore(p + s);
        for (int32_t n = timeline->LastAtOrBefore(p); n > end; --n)
            PerformTimelineMoment(instance, instance, timelineIndex, n);
    }
    // A moment may have deleted the time line or moved the position.
    state = instance->m_pathState;
    // The position advances only if it still equals the one the frame started with, so a jump made
    // by a moment's code is kept.
    if (state->timelinePosition == p)
        state->timelinePosition = p + s;
    state->timelinePositionPrevious = p;
    if ((instance->m_instanceFlags & INSTANCE_TIMELINE_LOOP) == 0)
        return;
    // The time line is looked up again through the state, since a moment may have deleted it or
    // switched to another. The pointer from before the loops must not be used here.
    timeline = TimeLine_Get(state->timelineIndex);
    if (timeline == nullptr || timeline->GetMomentCount() == 0)
        return;
    // The wrap happens only once the position is past the last moment. With the last at 60 and
    // speed 1, position 60 is kept so that its moment runs next frame; 61 then goes to 0. What
    // lies beyond the end is dropped, not carried over.
    const float lastTime = static_cast<float>(timeline->GetMomentTime(timeline->GetMomentCount() - 1));
    if (s >= 0.0f && state->timelinePosition > lastTime)
        state->timelinePosition = 0.0f;
    else if (s < 0.0f && state->timelinePosition < 0.0f)
        state->timelinePosition = lastTime;
}

// A view's area for the view events: its bounds and, for a turned legacy
// view or a camera's view, the quad whose four edges are tested as well.
struct ViewArea {
    float left, top, right, bottom;
    bool quad;
    double centreX, centreY;
    // The quad's corners in order round it.
    double corners[4][2];
};

ViewArea LegacyViewArea(const RoomView& view)
{
    ViewArea area = {};
    // An angle this close to zero counts as unturned, and the plain rectangle is enough. Its edges
    // are rounded to the nearest pixel, while a turned view's bounds are truncated.
    if (std::fabs(view.angle) <= 0.0001f) {
        area.left = std::round(view.x);
        area.top = std::round(view.y);
        area.right = std::round(view.x + view.width);
        area.bottom = std::round(view.y + view.height);
        return area;
    }
    // The view's rectangle turned about its centre by its angle.
    area.quad = true;
    const float centreX = view.x + view.width / 2.0f;
    const float centreY = view.y + view.height / 2.0f;
    const float halfWidth = view.width / 2.0f;
    const float halfHeight = view.height / 2.0f;
    const double radians = static_cast<double>(view.angle) * PI_DOUBLE / 180.0;
    const auto cosine = static_cast<float>(std::cos(radians));
    const auto sine = static_cast<float>(std::sin(radians));
    area.centreX = centreX;
    area.centreY = centreY;
    // The corners go round the rectangle from top left to top right, bottom right and bottom left.
    // OutsideEdge joins neighbours in this order, so another order would give diagonals instead of
    // edges.
    const float us[4] = {-halfWidth, halfWidth, halfWidth, -halfWidth};
    const float vs[4] = {-halfHeight, -halfHeight, halfHeight, halfHeight};
    for (int i = 0; i < 4; ++i) {
        // The turn is counter-clockwise on a screen whose y grows downwards. At 90 degrees the top
        // left corner (-halfWidth, -halfHeight) lands at (centreX - halfHeight, centreY +
        // halfWidth), the bottom left.
        area.corners[i][0] = centreX + us[i] * cosine + vs[i] * sine;
        area.corners[i][1] = centreY - us[i] * sine + vs[i] * cosine;
    }
    // The quad's axis-aligned bounds, truncated to whole pixels.
    const float extentX = std::fabs(halfWidth * cosine) + std::fabs(halfHeight * sine);
    const float extentY = std::fabs(halfWidth * sine) + std::fabs(halfHeight * cosine);
    area.left = std::trunc(centreX - extentX);
    area.right = std::trunc(centreX + extentX);
    area.top = std::trunc(centreY - extentY);
    area.bottom = std::trunc(centreY + extentY);
    return area;
}

// A camera's view: the clip square mapped back into the room, its centre
// plus and minus the two half-axes of the inverse view-projection. Without
// a camera every bound is 0.
ViewArea CameraViewArea(int32_t camera)
{
    ViewArea area = {};
    float m[16];
    // On failure the area is returned as it was zeroed, with quad false, so the tests against it
    // use the bounds alone.
    if (!g_InstanceServices.viewCamera(camera, m))
        return area;
    area.quad = true;
    area.centreX = m[12];
    area.centreY = m[13];
    // The sign pairs go round the square in the same order as the legacy corners, as OutsideEdge
    // needs.
    const int signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double x =
            area.centreX + signs[i][0] * static_cast<double>(m[0]) + signs[i][1] * static_cast<double>(m[4]);
        const double y =
            area.centreY + signs[i][0] * static_cast<double>(m[1]) + signs[i][1] * static_cast<double>(m[5]);
        area.corners[i][0] = x;
        area.corners[i][1] = y;
        // The first corner seeds the bounds. Starting from 0 would stretch them to the room's
        // origin for a view that lies far from it.
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    area.left = static_cast<float>(std::trunc(minX));
    area.right = static_cast<float>(std::trunc(maxX));
    area.top = static_cast<float>(std::trunc(minY));
    area.bottom = static_cast<float>(std::trunc(maxY));
    return area;
}

ViewArea MakeViewArea(const RoomView& view)
{
    return g_IsVersion2Runtime ? CameraViewArea(view.camera) : LegacyViewArea(view);
}

// Whether the point lies strictly on the far side of the quad's edge n from
// the quad's centre; a point on the edge line is not outside.
bool OutsideEdge(const ViewArea& area, int n, double x, double y)
{
    // The remainder closes the ring: edge 3 runs from corner 3 back to corner 0.
    const double* from = area.corners[n];
    const double* to = area.corners[(n + 1) % 4];
    auto side = [from, to](double px, double py) {
        return (to[0] - from[0]) * (py - from[1]) - (to[1] - from[1]) * (px - from[0]);
    };
    // The cross product's sign tells the side of the edge. For an edge from (0, 0) to (10, 0), the
    // point (5, -1) gives -10 and the centre (5, 5) gives 50, so the point is outside. Comparing
    // with the centre makes the result independent of which way round the corners run.
    const double point = side(x, y);
    const double centre = side(area.centreX, area.centreY);
    if (point == 0.0)
        return false;
    // A quad of no size has no inside: only its edge lines are not outside.
    return centre == 0.0 || (point > 0.0) != (centre > 0.0);
}

bool PointInView(const ViewArea& area, float x, float y)
{
    if (x < area.left || x > area.right || y < area.top || y > area.bottom)
        return false;
    if (!area.quad)
        return true;
    for (int n = 0; n < 4; ++n) {
        if (OutsideEdge(area, n, x, y))
            return false;
    }
    return true;
}

bool HasBox(const CInstance* instance)
{
    return Sprite_IsValid(instance->m_spriteIndex) || Sprite_IsValid(instance->m_maskIndex);
}

bool BoxOverlapsBounds(const CInstance* instance, const ViewArea& area)
{
    // Boxes that only touch the bounds count as overlapping. The stored box is read as it is, so
    // callers refresh it first.
    return static_cast<float>(instance->m_bboxRight) >= area.left &&
           static_cast<float>(instance->m_bboxLeft) <= area.right &&
           static_cast<float>(instance->m_bboxBottom) >= area.top &&
           static_cast<float>(instance->m_bboxTop) <= area.bottom;
}

// The box's four corners against the quad's edges: *allOutside when one
// edge has all four outside it, *someOutside when any corner is outside any
// edge.
void BoxAgainstEdges(const CInstance* instance, const ViewArea& area, bool* allOutside, bool* someOutside)
{
    const auto l = static_cast<double>(instance->m_bboxLeft), r = static_cast<double>(instance->m_bboxRight);
    const auto t = static_cast<double>(instance->m_bboxTop), b = static_cast<double>(instance->m_bboxBottom);
    const double xs[4] = {l, r, r, l};
    const double ys[4] = {t, t, b, b};
    *allOutside = false;
    *someOutside = false;
    // The corners are counted per edge, because being outside different edges proves nothing: a
    // box larger than the view has its corners outside but still covers it. Only four corners
    // beyond the same edge show that the box is clear of the view.
    for (int n = 0; n < 4; ++n) {
        int outside = 0;
        for (int i = 0; i < 4; ++i)
            outside += OutsideEdge(area, n, xs[i], ys[i]) ? 1 : 0;
        *allOutside = *allOutside || outside == 4;
        *someOutside = *someOutside || outside > 0;
    }
}

bool BoxInView(const CInstance* instance, const ViewArea& area)
{
    // The two tests complement each other: the bounds separate along the box's sides, the edges
    // along the quad's. A box near a corner of a turned view can pass the first and be ruled out
    // by the second.
    if (!BoxOverlapsBounds(instance, area))
        return false;
    if (!area.quad)
        return true;
    bool allOutside = false, someOutside = false;
    BoxAgainstEdges(instance, area, &allOutside, &someOutside);
    return !allOutside;
}

// Whether the box straddles the view's border.
bool BoxOnViewBorder(const CInstance* instance, const ViewArea& area)
{
    if (!BoxOverlapsBounds(instance, area))
        return false;
    // For an unturned view the box must lie strictly inside to be off the border, so a box with
    // its left edge exactly on the view's left edge counts as straddling.
    if (!area.quad)
        return !(static_cast<float>(instance->m_bboxLeft) > area.left &&
                 static_cast<float>(instance->m_bboxRight) < area.right &&
                 static_cast<float>(instance->m_bboxTop) > area.top &&
                 static_cast<float>(instance->m_bboxBottom) < area.bottom);
    bool allOutside = false, someOutside = false;
    BoxAgainstEdges(instance, area, &allOutside, &someOutside);
    // Here a corner exactly on an edge is not outside, so a box touching a turned view's edge from
    // within does not straddle it.
    return !allOutside && someOutside;
}

}  // namespace

void FramePasses_PerformListed(int32_t type, int32_t subtype)
{
    ListedWalk(type, subtype, TakeStamp(),
               [type, subtype](CInstance* instance) { PerformInstanceEvent(instance, instance, type, subtype); });
}

void HandleStep(int32_t subtype)
{
    FramePasses_PerformListed(EV_STEP, subtype);
}

void HandleAlarm()
{
    const uint64_t stamp = TakeStamp();
    // The outer loop is over alarms, so alarm 0 is handled for the walked instances before alarm 1
    // is. An alarm 0 event that sets alarm 1 to 1 can thus see it fire in the same frame.
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n) {
        ListedWalk(EV_ALARM, n, stamp, [n](CInstance* instance) {
            // Counting down comes before the test: 1 becomes 0 and fires, and the next frame takes
            // 0 to -1, where it rests. An alarm set to 0 between passes therefore goes to -1
            // without firing.
            if (instance->m_alarms[n] >= 0)
                --instance->m_alarms[n];
            if (instance->m_alarms[n] == 0)
                PerformInstanceEvent(instance, instance, EV_ALARM, n);
        });
    }
}

void FramePasses_TimelineEvents()
{
    const uint64_t stamp = TakeStamp();
    CInstance* next = nullptr;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = next) {
        // The next link is read before the moments run, as their code may change the list.
        next = instance->m_nextInRoom;
        // The null test on m_pathState must stay ahead of the read of timelineIndex.
        if (!ListedWalk_Visits(instance, stamp) || (instance->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) == 0 ||
            instance->m_pathState == nullptr || instance->m_pathState->timelineIndex < 0)
            continue;
        RunTimeline(instance);
    }
}

void HandleOther()
{
    const RoomSettings* room = Room_Settings(Run_Room);
    if (room == nullptr)
        return;
    // The size is copied once, so the room tests below use the same limits even if an event alters
    // the room's settings.
    const float width = static_cast<float>(room->width);
    const float height = static_cast<float>(room->height);
    // An instance with a sprite or mask is tested by its box, one without by
    // its position.
    ListedWalk(EV_OTHER, EV_OUTSIDE, TakeStamp(), [width, height](CInstance* instance) {
        bool inside = false;
        if (HasBox(instance)) {
            BoundingBox_Refresh(instance);
            // A box touching the room's edge is still inside: a right side of 0 counts as inside,
            // -1 as outside.
            inside = static_cast<float>(instance->m_bboxRight) >= 0.0f &&
                     static_cast<float>(instance->m_bboxLeft) <= width &&
                     static_cast<float>(instance->m_bboxBottom) >= 0.0f &&
                     static_cast<float>(instance->m_bboxTop) <= height;
        } else {
            inside =
                instance->m_x >= 0.0f && instance->m_x <= width && instance->m_y >= 0.0f && instance->m_y <= height;
        }
        if (inside) {
            instance->m_instanceFlags &= ~INSTANCE_OUTSIDE_ROOM;
        } else if ((instance->m_instanceFlags & INSTANCE_OUTSIDE_ROOM) == 0) {
            // Fires once on leaving; again only after coming back inside.
            instance->m_instanceFlags |= INSTANCE_OUTSIDE_ROOM;
            // The flag is set before the event runs, and nothing after the event touches the
            // instance, which its code may have destroyed.
            PerformInstanceEvent(instance, instance, EV_OTHER, EV_OUTSIDE);
        }
    });
    ListedWalk(EV_OTHER, EV_BOUNDARY, TakeStamp(), [width, height](CInstance* instance) {
        // No flag is kept here, so Boundary fires each frame while part of the box is beyond an
        // edge. An instance wholly outside the room also counts as crossing.
        bool crossing = false;
        if (HasBox(instance)) {
            BoundingBox_Refresh(instance);
            crossing = !(static_cast<float>(instance->m_bboxLeft) >= 0.0f &&
                         static_cast<float>(instance->m_bboxRight) <= width &&
                         static_cast<float>(instance->m_bboxTop) >= 0.0f &&
                         static_cast<float>(instance->m_bboxBottom) <= height);
        } else {
            crossing = instance->m_x < 0.0f || instance->m_x > width || instance->m_y < 0.0f || instance->m_y > height;
        }
        if (crossing)
            PerformInstanceEvent(instance, instance, EV_OTHER, EV_BOUNDARY);
    });
    // Only the views the events are tested against are looked at: a
    // camera's look may bring it up to date.
    ViewArea areas[ROOM_VIEW_SLOTS] = {};
    // The areas are worked out after the two room events but before any view event, so moving a
    // view in a view event does not shift the tests still to come in this frame.
    for (int32_t n = 0; n < ROOM_VIEW_SLOTS; ++n) {
        if (room->viewsEnabled && room->views[n].visible)
            areas[n] = MakeViewArea(room->views[n]);
    }
    const uint64_t stamp = TakeStamp();
    for (int32_t n = 0; n < ROOM_VIEW_SLOTS; ++n) {
        if (!room->viewsEnabled || !room->views[n].visible)
            continue;
        const ViewArea& area = areas[n];
        ListedWalk(EV_OTHER, EV_OUTSIDE_VIEW0 + n, stamp, [&area, n](CInstance* instance) {
            bool inside = false;
            if (HasBox(instance)) {
                // The box is refreshed again for each view, as an event run for an earlier one may
                // have moved the instance.
                BoundingBox_Refresh(instance);
                inside = BoxInView(instance, area);
            } else {
                inside = PointInView(area, instance->m_x, instance->m_y);
            }
            // Unlike Outside Room this has no flag, so it fires each frame for each visible view
            // the instance is outside of.
            if (!inside)
                PerformInstanceEvent(instance, instance, EV_OTHER, EV_OUTSIDE_VIEW0 + n);
        });
    }
    // Boundary View: only instances with a box, when it straddles the
    // view's border.
    const uint64_t boundaryStamp = TakeStamp();
    for (int32_t n = 0; n < ROOM_VIEW_SLOTS; ++n) {
        if (!room->viewsEnabled || !room->views[n].visible)
            continue;
        const ViewArea& area = areas[n];
        ListedWalk(EV_OTHER, EV_BOUNDARY_VIEW0 + n, boundaryStamp, [&area, n](CInstance* instance) {
            if (!HasBox(instance))
                return;
            BoundingBox_Refresh(instance);
            if (BoxOnViewBorder(instance, area))
                PerformInstanceEvent(instance, instance, EV_OTHER, EV_BOUNDARY_VIEW0 + n);
        });
    }
}

void PerformIAPEvent()
{
    ListedWalk(EV_OTHER, EV_IAP, TakeStamp(), [](CInstance* instance) {
        // PerformEvent is called directly, which bypasses the room-change rule in
        // PerformObjectEvent; that rule would hold this event back from non-persistent instances
        // in a non-persistent room.
        PerformEvent(instance, instance, instance->m_objectIndex, EV_OTHER, EV_IAP);
    });
}

void PerformAsyncEvent(int32_t kind)
{
    // A kind that is not performed is dropped before a stamp is taken, so EventCounter does not
    // move.
    if (!IsAsyncKindPerformed(kind))
        return;
    ListedWalk(EV_OTHER, kind, TakeStamp(), [kind](CInstance* instance) {
        PerformEvent(instance, instance, instance->m_objectIndex, EV_OTHER, kind);
    });
}
