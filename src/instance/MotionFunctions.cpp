// The motion built-ins (see MotionFunctions.h).
#include "instance/MotionFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/RoomTable.h"
#include "data/SpriteTable.h"
#include "instance/BoundingBox.h"
#include "instance/CommandCollision.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "instance/CommandMove.h"
#include "vm/BuiltinFunction.h"
#include "vm/Random.h"
#include "vm/ValueConvert.h"

namespace {

// The calling instance when it is one and the caller passed at least
// count arguments.
CInstance* Caller(CInstance* self, int argCount, int count)
{
    return argCount >= count ? Instance_FromSelf(self) : nullptr;
}

int32_t Nearest(double value)
{
    return Trunc32(std::nearbyint(value));
}

// A random value of a range start + [0, size); an empty range gives its
// start. The size is taken in 64 bits, as the ends of a room of any size
// may lie more than 32 bits apart, and the draw from at most 32 bits of it.
double RandomIn(int32_t start, int32_t end)
{
    const int64_t size = static_cast<int64_t>(end) - start;
    if (size == 0)
        return start;
    const auto magnitude = static_cast<int32_t>(std::clamp<int64_t>(size, -INT32_MAX, INT32_MAX));
    return static_cast<double>(start) + Random_Below(magnitude);
}

void F_MoveRandom(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = Caller(self, argCount, 2);
    const RoomSettings* room = Room_Settings(Run_Room);
    if (instance == nullptr || room == nullptr)
        return;
    const int32_t hsnap = GetArgInt32(args, 0);
    const int32_t vsnap = GetArgInt32(args, 1);
    int32_t x1 = 0, x2 = room->width, y1 = 0, y2 = room->height;
    if (Sprite_IsValid(instance->m_spriteIndex) || Sprite_IsValid(instance->m_maskIndex)) {
        // The box stays inside the room.
        BoundingBox_Refresh(instance);
        x1 = Nearest(instance->m_x - instance->m_bboxLeft);
        x2 = Nearest(room->width + instance->m_x - instance->m_bboxRight);
        y1 = Nearest(instance->m_y - instance->m_bboxTop);
        y2 = Nearest(room->height + instance->m_y - instance->m_bboxBottom);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        double x = RandomIn(x1, x2);
        if (hsnap >= 1)
            x = hsnap * std::floor(x / hsnap);
        double y = RandomIn(y1, y2);
        if (vsnap >= 1)
            y = vsnap * std::floor(y / vsnap);
        if (Command_PlaceFree(instance, static_cast<float>(x), static_cast<float>(y))) {
            instance->SetPosition(static_cast<float>(x), static_cast<float>(y));
            return;
        }
    }
}

void F_MoveSnap(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CInstance* instance = Caller(self, argCount, 2))
        Command_MoveSnap(instance, GetArgFloat(args, 0), GetArgFloat(args, 1));
}

void F_MoveTowardsPoint(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CInstance* instance = Caller(self, argCount, 3))
        Command_MoveTowardsPoint(instance, GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2));
}

void F_MoveContact(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = Caller(self, argCount, 1);
    if (instance == nullptr)
        return;
    const float direction = GetArgFloat(args, 0);
    if (Command_PlaceFree(instance, instance->m_x, instance->m_y))
        Command_MoveContact(instance, direction, -1.0f, false);
    else
        Command_MoveOutside(instance, direction, -1.0f, false);
}

template <bool outside, bool againstAll>
void F_MoveStepwise(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = Caller(self, argCount, 2);
    if (instance == nullptr)
        return;
    if (outside)
        Command_MoveOutside(instance, GetArgFloat(args, 0), GetArgFloat(args, 1), againstAll);
    else
        Command_MoveContact(instance, GetArgFloat(args, 0), GetArgFloat(args, 1), againstAll);
}

template <bool againstAll>
void F_MoveBounce(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CInstance* instance = Caller(self, argCount, 1))
        Command_MoveBounce(instance, GetArgBool(args, 0), againstAll);
}

void F_MoveWrap(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = Caller(self, argCount, 3);
    const RoomSettings* room = Room_Settings(Run_Room);
    if (instance == nullptr || room == nullptr)
        return;
    const float margin = GetArgFloat(args, 2);
    if (GetArgBool(args, 0)) {
        const auto width = static_cast<float>(room->width);
        if (instance->m_x < -margin)
            instance->SetPosition(width + instance->m_x + 2.0f * margin, instance->m_y);
        if (instance->m_x > width + margin)
            instance->SetPosition(instance->m_x - width - 2.0f * margin, instance->m_y);
    }
    if (GetArgBool(args, 1)) {
        const auto height = static_cast<float>(room->height);
        if (instance->m_y < -margin)
            instance->SetPosition(instance->m_x, height + instance->m_y + 2.0f * margin);
        if (instance->m_y > height + margin)
            instance->SetPosition(instance->m_x, instance->m_y - height - 2.0f * margin);
    }
}

void F_MotionSet(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = Caller(self, argCount, 2);
    if (instance == nullptr)
        return;
    instance->SetDirection(GetArgFloat(args, 0));
    instance->SetSpeed(GetArgFloat(args, 1));
}

void F_MotionAdd(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CInstance* instance = Caller(self, argCount, 2))
        instance->AddMotion(GetArgFloat(args, 0), GetArgFloat(args, 1));
}

void F_PathStart(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = Caller(self, argCount, 4);
    if (instance == nullptr)
        return;
    instance->StartPath(GetArgInt32(args, 0), GetArgFloat(args, 1), 1.0f, 0.0f, !GetArgBool(args, 3),
                        GetArgInt32(args, 2));
}

void F_PathEnd(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue*)
{
    if (CInstance* instance = Caller(self, argCount, 0))
        instance->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

}  // namespace

void MotionFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"move_random", F_MoveRandom, 2, 0},
        {"move_snap", F_MoveSnap, 2, 0},
        {"move_towards_point", F_MoveTowardsPoint, 3, 0},
        {"move_contact", F_MoveContact, 1, 0},
        {"move_contact_solid", F_MoveStepwise<false, false>, 2, 0},
        {"move_contact_all", F_MoveStepwise<false, true>, 2, 0},
        {"move_outside_solid", F_MoveStepwise<true, false>, 2, 0},
        {"move_outside_all", F_MoveStepwise<true, true>, 2, 0},
        {"move_bounce", F_MoveBounce<false>, 1, 0},
        {"move_bounce_solid", F_MoveBounce<false>, 1, 0},
        {"move_bounce_all", F_MoveBounce<true>, 1, 0},
        {"move_wrap", F_MoveWrap, 3, 0},
        {"motion_set", F_MotionSet, 2, 0},
        {"motion_add", F_MotionAdd, 2, 0},
        {"path_start", F_PathStart, 4, 0},
        {"path_end", F_PathEnd, 0, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
