// The collision and position built-ins (see CollisionFunctions.h).
#include "instance/CollisionFunctions.h"

#include <algorithm>
#include <cmath>

#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "instance/CommandCollision.h"
#include "instance/Instance.h"
#include "vm/BuiltinApi.h"
#include "vm/ScriptValue.h"

namespace {

// Adapts the script's collision and position calls to the engine's Command_ tests. Each handler
// leaves early when too few arguments were passed, and otherwise reads them by index and stores
// the outcome, over a preset answer where it has one. The single forms pass a null collector and
// turn the returned instance into an id, while the list forms pass a collector and copy its
// contents into a ds_list. The shape queries share two templates and one dispatcher, so the shape
// alone decides where the common arguments start. The two registering functions at the end bind
// the handlers to their script names.
constexpr double kNoone = -4;

// Scripts see an instance as its id held in a real, so a null instance becomes -4 here and no
// handler has to test the pointer itself.
void SetInstance(ScriptValue* result, const CInstance* instance)
{
    Result_SetReal(result, instance != nullptr ? instance->m_id : kNoone);
}

// -1 and -2 name the caller and the other instance (place_meeting and
// position_meeting only); noone stays noone.
int32_t TranslateSelfOther(int32_t target, CInstance* self, CInstance* other)
{
    // Either side can be absent, so the id is read only after the null check below; the -4 given
    // instead makes both callers stop with their preset false. With a self of id 100005, target -1
    // becomes 100005.
    CInstance* named = target == -1 ? Instance_FromSelf(self) : target == -2 ? Instance_FromSelf(other) : nullptr;
    if (target == -1 || target == -2)
        return named != nullptr ? named->m_id : -4;
    return target;
}

// Appends the collected instances' ids to the ds_list (nearest to (x, y)
// first when ordered) and sets the count as the result; an unknown list is
// reported by its lookup and leaves the result unset, as do the list forms
// called with too few arguments.
void FillInstanceList(ScriptValue* result, const InstanceCollector& collected, int32_t listId, float x, float y,
                      bool ordered)
{
    CDS_List* list = DsList_GetById(listId);
    if (list == nullptr)
        return;
    // Keeps the id next to its sort key, so the distance is worked out once per instance and not
    // at each comparison.
    struct Entry {
        int32_t id;
        float distance;
    };
    std::vector<Entry> entries;
    entries.reserve(collected.size());
    for (const CInstance* instance : collected) {
        // Measured to the instance's own position, not to its bounding box. No square root is
        // needed because squares sort in the same order: an offset of (3, 4) gives 25 and goes
        // ahead of (0, 6) with 36.
        const float dx = instance->m_x - x, dy = instance->m_y - y;
        entries.push_back({instance->m_id, dx * dx + dy * dy});
    }
    // std::sort is not stable, so instances at equal distances may come out in either order.
    // Without the flag the collector's order is kept.
    if (ordered)
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
    for (const Entry& entry : entries) {
        ScriptValue id;
        Result_SetReal(&id, entry.id);
        list->Add(&id);
    }
    // Counts this query's finds alone: a list that already held 2 ids and gains 3 still gives 3.
    Result_SetReal(result, static_cast<double>(collected.size()));
}

// Truth results are the reals 0 and 1; only position_meeting answers a
// boolean value.
void F_PlaceMeeting(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    Result_SetTruth(result, false);
    if (argCount < 3)
        return;
    const int32_t target = TranslateSelfOther(GetArgInt32(args, 2), self, other);
    if (target == -4)
        return;
    // The command takes the target before the position, while the script passes x, y and then the
    // target.
    Result_SetTruth(result,
                    Command_PlaceMeeting(Instance_FromSelf(self), target, GetArgFloat(args, 0), GetArgFloat(args, 1)));
}

void F_InstancePlace(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, kNoone);
    if (argCount < 3)
        return;
    // The target goes on untranslated here, unlike in place_meeting. The null collector asks for a
    // single instance.
    SetInstance(result, Command_InstancePlace(Instance_FromSelf(self), GetArgFloat(args, 0), GetArgFloat(args, 1),
                                              GetArgInt32(args, 2), nullptr));
}

void F_InstancePlaceList(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    const float x = GetArgFloat(args, 0), y = GetArgFloat(args, 1);
    InstanceCollector collected;
    // The returned instance is ignored, because the collector receives the finds.
    Command_InstancePlace(Instance_FromSelf(self), x, y, GetArgInt32(args, 2), &collected);
    FillInstanceList(result, collected, GetArgInt32(args, 3), x, y, GetArgBool(args, 4));
}

// The shape queries: collision_point, _rectangle, _circle, _ellipse and
// _line, each with its _list form. Arguments: the shape's numbers, then
// obj, prec, notme (and list, ordered).
enum class Shape { Point, Rectangle, Circle, Ellipse, Line };

constexpr int ShapeNumbers(Shape shape)
{
    // Must stay constexpr: the templates below use it to fix the index of the first argument after
    // the shape's numbers. A circle has x, y and radius, so its obj is argument 3; a rectangle's
    // is argument 4.
    return shape == Shape::Point ? 2 : shape == Shape::Circle ? 3 : 4;
}

// Expects four readable numbers in n whatever the shape, since the circle's bounds are computed
// before the shape is looked at. A circle is tested as the ellipse in its bounding square: centre
// (100, 50) with radius 10 becomes 90, 40, 110, 60.
CInstance* RunShape(Shape shape, CInstance* self, const float* n, int32_t target, bool precise, bool notMe,
                    InstanceCollector* collector)
{
    // A shape at a place that is not a number meets nothing (the tests would
    // take it as meeting everything).
    const float circle[4] = {n[0] - n[2], n[1] - n[2], n[0] + n[2], n[1] + n[2]};
    // The circle is checked by its derived bounds, so a radius that is not a number is caught as
    // well. A point leaves its last two numbers at zero, which pass the check.
    const float* bounds = shape == Shape::Circle ? circle : n;
    if (std::isnan(bounds[0]) || std::isnan(bounds[1]) || std::isnan(bounds[2]) || std::isnan(bounds[3]))
        return nullptr;
    switch (shape) {
    case Shape::Point:
        return Command_CollisionPoint(self, n[0], n[1], target, precise, notMe, collector);
    case Shape::Rectangle:
        return Command_CollisionRectangle(self, n[0], n[1], n[2], n[3], target, precise, notMe, collector);
    case Shape::Circle:
        return Command_CollisionEllipse(self, circle[0], circle[1], circle[2], circle[3], target, precise, notMe,
                                        collector);
    case Shape::Ellipse:
        return Command_CollisionEllipse(self, n[0], n[1], n[2], n[3], target, precise, notMe, collector);
    case Shape::Line:
        return Command_CollisionLine(self, n[0], n[1], n[2], n[3], target, precise, notMe, collector);
    }
    return nullptr;
}

template <Shape shape>
void F_CollisionShape(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    constexpr int k = ShapeNumbers(shape);
    Result_SetReal(result, kNoone);
    // After the shape's numbers come obj, prec and notme, so a point needs 2 + 3 = 5 arguments and
    // a circle 6. The registered counts follow the same sum.
    if (argCount < k + 3)
        return;
    float n[4] = {};
    for (int i = 0; i < k; ++i)
        n[i] = GetArgFloat(args, i);
    SetInstance(result, RunShape(shape, Instance_FromSelf(self), n, GetArgInt32(args, k), GetArgBool(args, k + 1),
                                 GetArgBool(args, k + 2), nullptr));
}

template <Shape shape>
void F_CollisionShapeList(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    constexpr int k = ShapeNumbers(shape);
    // The list and the ordered flag add two to the single form's count: 8 for a circle, 9 for a
    // line.
    if (argCount < k + 5)
        return;
    float n[4] = {};
    for (int i = 0; i < k; ++i)
        n[i] = GetArgFloat(args, i);
    InstanceCollector collected;
    // When the shape is turned away the collector stays empty, so a known list gains nothing and
    // the result is 0.
    RunShape(shape, Instance_FromSelf(self), n, GetArgInt32(args, k), GetArgBool(args, k + 1), GetArgBool(args, k + 2),
             &collected);
    // Distances are measured from the point, the circle's centre, the
    // line's start, or the middle of the box.
    float x = n[0], y = n[1];
    if (shape == Shape::Rectangle || shape == Shape::Ellipse) {
        // Corners (10, 20) and (30, 60) give the middle (20, 40), in whichever order the corners
        // were passed.
        x = (n[0] + n[2]) / 2.0f;
        y = (n[1] + n[3]) / 2.0f;
    }
    FillInstanceList(result, collected, GetArgInt32(args, k + 3), x, y, GetArgBool(args, k + 4));
}

void F_InstancePosition(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, kNoone);
    if (argCount < 3)
        return;
    SetInstance(result,
                Command_InstancePosition(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgInt32(args, 2), nullptr));
}

void F_InstancePositionList(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Registered with 4 arguments but it takes the ordered flag as a fifth,
    // read only when the caller passed it.
    if (argCount < 4)
        return;
    const float x = GetArgFloat(args, 0), y = GetArgFloat(args, 1);
    const bool ordered = argCount >= 5 && GetArgBool(args, 4);
    InstanceCollector collected;
    // No calling instance takes part in a position query, so none is passed on.
    Command_InstancePosition(x, y, GetArgInt32(args, 2), &collected);
    FillInstanceList(result, collected, GetArgInt32(args, 3), x, y, ordered);
}

void F_PlaceFree(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetTruth(result, false);
    if (argCount < 2)
        return;
    Result_SetTruth(result, Command_PlaceFree(Instance_FromSelf(self), GetArgFloat(args, 0), GetArgFloat(args, 1)));
}

void F_PlaceEmpty(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetTruth(result, false);
    if (argCount < 2)
        return;
    // A third argument narrows the test to one target; with two, every instance counts.
    const int32_t target = argCount == 3 ? GetArgInt32(args, 2) : COMMAND_TARGET_ALL;
    Result_SetTruth(result,
                    Command_PlaceEmpty(Instance_FromSelf(self), GetArgFloat(args, 0), GetArgFloat(args, 1), target));
}

// Whether value lies within 0.001 of a multiple of a positive snap.
bool Snapped(double value, double snap)
{
    // A snap of zero or less leaves its axis unchecked and keeps the division away from zero. With
    // snap 16, 63.9995 rounds to 4 steps, or 64, and is off by 0.0005, so it passes; 65 is off by
    // 1 and fails.
    return snap <= 0.0 || std::fabs(value - std::nearbyint(value / snap) * snap) < 0.001;
}

void F_PlaceSnapped(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetTruth(result, false);
    CInstance* instance = Instance_FromSelf(self);
    if (argCount < 2 || instance == nullptr)
        return;
    Result_SetTruth(result, Snapped(instance->m_x, GetArgReal(args, 0)) && Snapped(instance->m_y, GetArgReal(args, 1)));
}

void F_PositionEmpty(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetTruth(result, false);
    if (argCount < 2)
        return;
    // Empty is the reverse of meeting anything, but a call with too few arguments still answers
    // false and not empty.
    Result_SetTruth(result, !Command_PositionMeeting(GetArgFloat(args, 0), GetArgFloat(args, 1), COMMAND_TARGET_ALL));
}

void F_PositionMeeting(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    Result_SetBool(result, false);
    if (argCount < 3)
        return;
    const int32_t target = TranslateSelfOther(GetArgInt32(args, 2), self, other);
    if (target == -4)
        return;
    Result_SetBool(result, Command_PositionMeeting(GetArgFloat(args, 0), GetArgFloat(args, 1), target));
}

void F_DistanceToPoint(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    // A call without an instance also gets 0, the same value as a real distance of zero.
    Result_SetReal(result, 0);
    CInstance* instance = Instance_FromSelf(self);
    if (argCount < 2 || instance == nullptr)
        return;
    Result_SetReal(result, Command_DistanceToPoint(instance, GetArgReal(args, 0), GetArgReal(args, 1)));
}

void F_DistanceToObject(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    // A call without arguments gets this large distance and not 0, so that it does not read as
    // touching.
    Result_SetReal(result, 1000000);
    if (argCount < 1)
        return;
    Result_SetReal(result, Command_DistanceToObject(Instance_FromSelf(self), other, GetArgInt32(args, 0)));
}

}  // namespace

void CollisionFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"place_meeting", F_PlaceMeeting, 3, 0},
        {"instance_place", F_InstancePlace, 3, 0},
        {"collision_line_list", F_CollisionShapeList<Shape::Line>, 9, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void CollisionFunctions_RegisterQueries()
{
    // Built-in ids follow the order of registration, so a row put in the middle would shift the
    // ids of the rows after it. The number is the argument count; place_empty and
    // instance_position_list also read one optional argument beyond theirs.
    static const BuiltinRow kRows[] = {
        {"place_free", F_PlaceFree, 2, 0},
        {"place_empty", F_PlaceEmpty, 2, 0},
        {"place_snapped", F_PlaceSnapped, 2, 0},
        {"distance_to_point", F_DistanceToPoint, 2, 0},
        {"distance_to_object", F_DistanceToObject, 1, 0},
        {"collision_point", F_CollisionShape<Shape::Point>, 5, 0},
        {"collision_point_list", F_CollisionShapeList<Shape::Point>, 7, 0},
        {"collision_rectangle", F_CollisionShape<Shape::Rectangle>, 7, 0},
        {"collision_rectangle_list", F_CollisionShapeList<Shape::Rectangle>, 9, 0},
        {"collision_circle", F_CollisionShape<Shape::Circle>, 6, 0},
        {"collision_circle_list", F_CollisionShapeList<Shape::Circle>, 8, 0},
        {"collision_ellipse", F_CollisionShape<Shape::Ellipse>, 7, 0},
        {"collision_ellipse_list", F_CollisionShapeList<Shape::Ellipse>, 9, 0},
        {"collision_line", F_CollisionShape<Shape::Line>, 7, 0},
        {"instance_position", F_InstancePosition, 3, 0},
        {"instance_position_list", F_InstancePositionList, 4, 0},
        {"instance_place_list", F_InstancePlaceList, 5, 0},
        {"position_empty", F_PositionEmpty, 2, 0},
        {"position_meeting", F_PositionMeeting, 3, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
