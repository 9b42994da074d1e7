// The collision built-ins (see CollisionFunctions.h).
#include "instance/CollisionFunctions.h"

#include <algorithm>
#include <vector>

#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "instance/BoundingBox.h"
#include "vm/BuiltinFunction.h"
#include "vm/Instance.h"
#include "vm/Results.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/With.h"

namespace {

constexpr double kNoInstance = -4;

struct Box {
    float left, top, right, bottom;
};

Box BoxOf(CInstance* instance)
{
    BoundingBox_Refresh(instance);
    return {static_cast<float>(instance->m_bboxLeft), static_cast<float>(instance->m_bboxTop),
            static_cast<float>(instance->m_bboxRight), static_cast<float>(instance->m_bboxBottom)};
}

bool Overlap(const Box& a, const Box& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Whether the segment from (x1, y1) to (x2, y2) touches the box (clipping the
// segment's parameter range against each pair of sides).
bool LineCrosses(double x1, double y1, double x2, double y2, const Box& box)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - box.left, box.right - x1, y1 - box.top, box.bottom - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// The active instances of the object and its descendants, in the order a
// with-block over the object visits them.
std::vector<CInstance*> InstancesOf(int32_t objectIndex)
{
    std::vector<CInstance*> out;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    WithIterator iterator;
    if (WithIterator_BeginObject(&iterator, &self, &other, objectIndex) > 0) {
        do {
            out.push_back(self);
        } while (WithIterator_Next(&iterator, &self));
    }
    WithIterator_End(&iterator, &self, &other);
    return out;
}

void F_PlaceMeeting(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetBool(result, false);
    if (argCount < 3)
        return;
    Result_SetBool(result, Collision_PlaceMeeting(Instance_FromSelf(self), GetArgFloat(args, 0), GetArgFloat(args, 1),
                                                  GetArgInt32(args, 2), nullptr));
}

void F_InstancePlace(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, kNoInstance);
    if (argCount < 3)
        return;
    CInstance* met = nullptr;
    if (Collision_PlaceMeeting(Instance_FromSelf(self), GetArgFloat(args, 0), GetArgFloat(args, 1),
                               GetArgInt32(args, 2), &met))
        Result_SetReal(result, met->m_id);
}

void F_CollisionLineList(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    if (argCount < 9)
        return;
    const double x1 = GetArgReal(args, 0), y1 = GetArgReal(args, 1);
    const double x2 = GetArgReal(args, 2), y2 = GetArgReal(args, 3);
    const int32_t objectIndex = GetArgInt32(args, 4);
    const bool notMe = GetArgBool(args, 6);
    CDS_List* list = DsList_GetById(GetArgInt32(args, 7));
    const bool ordered = GetArgBool(args, 8);
    if (list == nullptr)
        return;
    CInstance* caller = Instance_FromSelf(self);
    std::vector<CInstance*> crossed;
    for (CInstance* instance : InstancesOf(objectIndex)) {
        if (notMe && instance == caller)
            continue;
        if (LineCrosses(x1, y1, x2, y2, BoxOf(instance)))
            crossed.push_back(instance);
    }
    if (ordered) {
        auto distance = [&](CInstance* i) {
            const double dx = i->m_x - x1, dy = i->m_y - y1;
            return dx * dx + dy * dy;
        };
        std::stable_sort(crossed.begin(), crossed.end(),
                         [&](CInstance* a, CInstance* b) { return distance(a) < distance(b); });
    }
    for (CInstance* instance : crossed) {
        ScriptValue id;
        Result_SetReal(&id, instance->m_id);
        list->Add(&id);
    }
    Result_SetReal(result, static_cast<double>(crossed.size()));
}


}  // namespace

bool Collision_PlaceMeeting(CInstance* self, float x, float y, int32_t objectIndex, CInstance** met)
{
    if (self == nullptr)
        return false;
    // The caller's box where it would stand: its box moved by the offset.
    Box box = BoxOf(self);
    const float dx = x - self->m_x, dy = y - self->m_y;
    box = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
    for (CInstance* instance : InstancesOf(objectIndex)) {
        if (instance == self)
            continue;
        if (Overlap(box, BoxOf(instance))) {
            if (met != nullptr)
                *met = instance;
            return true;
        }
    }
    return false;
}

void Function_Collision_Init()
{
    static const BuiltinRow kRows[] = {
        {"place_meeting", F_PlaceMeeting, 3, 0},
        {"instance_place", F_InstancePlace, 3, 0},
        {"collision_line_list", F_CollisionLineList, 9, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
