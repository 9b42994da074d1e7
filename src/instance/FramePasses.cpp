// The frame's event passes (see FramePasses.h).
#include "instance/FramePasses.h"

#include <cmath>

#include "data/Room.h"
#include "data/SpriteTable.h"
#include "data/TimeLine.h"
#include "instance/BoundingBox.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/ListedWalk.h"
#include "instance/ObjectLists.h"
#include "vm/GameObject.h"
#include "vm/Instance.h"

uint64_t EventCounter = 0;

namespace {


uint64_t TakeStamp()
{
    return EventCounter++;
}

bool IsAsyncKindPerformed(int32_t kind)
{
    return (kind >= 60 && kind <= 64) || kind == 67 || (kind >= 69 && kind <= 75);
}

void RunTimeline(CInstance* instance)
{
    InstancePathState* state = instance->m_pathState;
    CTimeLine* timeline = TimeLine_Get(state->timelineIndex);
    if (timeline == nullptr || timeline->GetMomentCount() == 0)
        return;
    const int32_t timelineIndex = state->timelineIndex;
    const float p = state->timelinePosition;
    const float s = state->timelineSpeed;
    if (s >= 0.0f) {
        // At speed 0 the moments from the previous position on run, so a
        // position moved forward from script runs what it passed.
        const float from = s == 0.0f ? state->timelinePositionPrevious : p;
        const int32_t end = timeline->FirstAtOrAfter(p + s);
        for (int32_t n = timeline->FirstAtOrAfter(from); n < end; ++n)
            PerformTimelineMoment(instance, instance, timelineIndex, n);
    } else {
        const int32_t end = timeline->LastAtOrBefore(p + s);
        for (int32_t n = timeline->LastAtOrBefore(p); n > end; --n)
            PerformTimelineMoment(instance, instance, timelineIndex, n);
    }
    // A moment may have deleted the time line or moved the position.
    state = instance->m_pathState;
    if (state->timelinePosition == p)
        state->timelinePosition = p + s;
    state->timelinePositionPrevious = p;
    if ((instance->m_instanceFlags & INSTANCE_TIMELINE_LOOP) == 0)
        return;
    timeline = TimeLine_Get(state->timelineIndex);
    if (timeline == nullptr || timeline->GetMomentCount() == 0)
        return;
    const float lastTime = static_cast<float>(timeline->GetMomentTime(timeline->GetMomentCount() - 1));
    if (s >= 0.0f && state->timelinePosition > lastTime)
        state->timelinePosition = 0.0f;
    else if (s < 0.0f && state->timelinePosition < 0.0f)
        state->timelinePosition = lastTime;
}

// A view's area for the outside-view test: its bounds and, for a rotated
// legacy view, the rotation about its centre.
struct ViewArea {
    float left, top, right, bottom;
    bool rotated;
    float centreX, centreY, halfWidth, halfHeight, cosine, sine;
};

ViewArea MakeViewArea(const RoomView& view)
{
    ViewArea area = {};
    if (std::fabs(view.angle) > 0.0001f) {
        area.rotated = true;
        area.centreX = view.x + view.width / 2.0f;
        area.centreY = view.y + view.height / 2.0f;
        area.halfWidth = view.width / 2.0f;
        area.halfHeight = view.height / 2.0f;
        const double radians = static_cast<double>(view.angle) * M_PI / 180.0;
        area.cosine = static_cast<float>(std::cos(radians));
        area.sine = static_cast<float>(std::sin(radians));
        // The quad's axis-aligned bounds, truncated to whole pixels.
        const float extentX = std::fabs(area.halfWidth * area.cosine) + std::fabs(area.halfHeight * area.sine);
        const float extentY = std::fabs(area.halfWidth * area.sine) + std::fabs(area.halfHeight * area.cosine);
        area.left = std::trunc(area.centreX - extentX);
        area.right = std::trunc(area.centreX + extentX);
        area.top = std::trunc(area.centreY - extentY);
        area.bottom = std::trunc(area.centreY + extentY);
    } else {
        area.left = std::round(view.x);
        area.top = std::round(view.y);
        area.right = std::round(view.x + view.width);
        area.bottom = std::round(view.y + view.height);
    }
    return area;
}

// The point in the view's own axes: u along its width, v along its height,
// both from its centre.
void ToViewAxes(const ViewArea& area, float x, float y, float* u, float* v)
{
    const float dx = x - area.centreX;
    const float dy = y - area.centreY;
    *u = dx * area.cosine - dy * area.sine;
    *v = dx * area.sine + dy * area.cosine;
}

bool PointInView(const ViewArea& area, float x, float y)
{
    if (x < area.left || x > area.right || y < area.top || y > area.bottom)
        return false;
    if (!area.rotated)
        return true;
    // Into the view's own axes: inside all four edges (a point on an edge is
    // not outside it).
    float u = 0.0f, v = 0.0f;
    ToViewAxes(area, x, y, &u, &v);
    return std::fabs(u) <= area.halfWidth && std::fabs(v) <= area.halfHeight;
}

bool HasBox(const CInstance* instance)
{
    return Sprite_IsValid(instance->m_spriteIndex) || Sprite_IsValid(instance->m_maskIndex);
}

bool BoxOverlapsBounds(const CInstance* instance, const ViewArea& area)
{
    return static_cast<float>(instance->m_bboxRight) >= area.left &&
           static_cast<float>(instance->m_bboxLeft) <= area.right &&
           static_cast<float>(instance->m_bboxBottom) >= area.top &&
           static_cast<float>(instance->m_bboxTop) <= area.bottom;
}

// Which of a rotated view's four edges have the box corners strictly
// outside them (away from the view's centre; a corner on the edge line is
// not outside): *allOutside when one edge has all four, *someOutside when
// any corner is outside any edge.
void BoxAgainstEdges(const CInstance* instance, const ViewArea& area, bool* allOutside, bool* someOutside)
{
    const auto l = static_cast<float>(instance->m_bboxLeft), r = static_cast<float>(instance->m_bboxRight);
    const auto t = static_cast<float>(instance->m_bboxTop), b = static_cast<float>(instance->m_bboxBottom);
    const float xs[4] = {l, r, r, l};
    const float ys[4] = {t, t, b, b};
    int outside[4] = {};  // per edge: right, left, bottom, top
    for (int i = 0; i < 4; ++i) {
        float u = 0.0f, v = 0.0f;
        ToViewAxes(area, xs[i], ys[i], &u, &v);
        outside[0] += u > area.halfWidth;
        outside[1] += u < -area.halfWidth;
        outside[2] += v > area.halfHeight;
        outside[3] += v < -area.halfHeight;
    }
    *allOutside = false;
    *someOutside = false;
    for (int count : outside) {
        *allOutside = *allOutside || count == 4;
        *someOutside = *someOutside || count > 0;
    }
}

bool BoxInView(const CInstance* instance, const ViewArea& area)
{
    if (!BoxOverlapsBounds(instance, area))
        return false;
    if (!area.rotated)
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
    if (!area.rotated)
        return !(static_cast<float>(instance->m_bboxLeft) > area.left &&
                 static_cast<float>(instance->m_bboxRight) < area.right &&
                 static_cast<float>(instance->m_bboxTop) > area.top &&
                 static_cast<float>(instance->m_bboxBottom) < area.bottom);
    bool allOutside = false, someOutside = false;
    BoxAgainstEdges(instance, area, &allOutside, &someOutside);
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
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n) {
        ListedWalk(EV_ALARM, n, stamp, [n](CInstance* instance) {
            if (instance->m_alarms[n] >= 0)
                --instance->m_alarms[n];
            if (instance->m_alarms[n] == 0)
                PerformInstanceEvent(instance, instance, EV_ALARM, n);
        });
    }
}

void Run_TimelineEvents()
{
    const uint64_t stamp = TakeStamp();
    CInstance* next = nullptr;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = next) {
        next = instance->m_nextInRoom;
        if (!ListedWalk_Visits(instance, stamp) || (instance->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) == 0 ||
            instance->m_pathState == nullptr || instance->m_pathState->timelineIndex < 0)
            continue;
        RunTimeline(instance);
    }
}

void HandleOther()
{
    if (Run_Room == nullptr)
        return;
    const float width = static_cast<float>(Run_Room->width);
    const float height = static_cast<float>(Run_Room->height);
    // An instance with a sprite or mask is tested by its box, one without by
    // its position.
    ListedWalk(EV_OTHER, EV_OUTSIDE, TakeStamp(), [width, height](CInstance* instance) {
        bool inside = false;
        if (HasBox(instance)) {
            BoundingBox_Refresh(instance);
            inside = static_cast<float>(instance->m_bboxRight) >= 0.0f &&
                     static_cast<float>(instance->m_bboxLeft) <= width &&
                     static_cast<float>(instance->m_bboxBottom) >= 0.0f &&
                     static_cast<float>(instance->m_bboxTop) <= height;
        } else {
            inside = instance->m_x >= 0.0f && instance->m_x <= width && instance->m_y >= 0.0f &&
                     instance->m_y <= height;
        }
        if (inside) {
            instance->m_instanceFlags &= ~INSTANCE_OUTSIDE_ROOM;
        } else if ((instance->m_instanceFlags & INSTANCE_OUTSIDE_ROOM) == 0) {
            // Fires once on leaving; again only after coming back inside.
            instance->m_instanceFlags |= INSTANCE_OUTSIDE_ROOM;
            PerformInstanceEvent(instance, instance, EV_OTHER, EV_OUTSIDE);
        }
    });
    ListedWalk(EV_OTHER, EV_BOUNDARY, TakeStamp(), [width, height](CInstance* instance) {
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
    ViewArea areas[ROOM_VIEW_SLOTS];
    for (int32_t n = 0; n < ROOM_VIEW_SLOTS; ++n)
        areas[n] = MakeViewArea(Run_Room->views[n]);
    const uint64_t stamp = TakeStamp();
    for (int32_t n = 0; n < ROOM_VIEW_SLOTS; ++n) {
        if (!Run_Room->viewsEnabled || !Run_Room->views[n].visible)
            continue;
        const ViewArea& area = areas[n];
        ListedWalk(EV_OTHER, EV_OUTSIDE_VIEW0 + n, stamp, [&area, n](CInstance* instance) {
            bool inside = false;
            if (HasBox(instance)) {
                BoundingBox_Refresh(instance);
                inside = BoxInView(instance, area);
            } else {
                inside = PointInView(area, instance->m_x, instance->m_y);
            }
            if (!inside)
                PerformInstanceEvent(instance, instance, EV_OTHER, EV_OUTSIDE_VIEW0 + n);
        });
    }
    // Boundary View: only instances with a box, when it straddles the
    // view's border.
    const uint64_t boundaryStamp = TakeStamp();
    for (int32_t n = 0; n < ROOM_VIEW_SLOTS; ++n) {
        if (!Run_Room->viewsEnabled || !Run_Room->views[n].visible)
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

void PerformAsyncEvent(int32_t kind)
{
    if (!IsAsyncKindPerformed(kind))
        return;
    ListedWalk(EV_OTHER, kind, TakeStamp(), [kind](CInstance* instance) {
        PerformEvent(instance, instance, instance->m_objectIndex, EV_OTHER, kind);
    });
}

