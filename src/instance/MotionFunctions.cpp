// The motion built-ins (see MotionFunctions.h).
#include "instance/MotionFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/RoomTable.h"
#include "data/SpriteTable.h"
#include "instance/BoundingBox.h"
#include "instance/CommandCollision.h"
#include "instance/CommandMove.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "vm/BuiltinApi.h"
#include "vm/Random.h"

namespace {

// Connects the script functions for movement to the instance that calls them. Each handler asks
// BuiltinApi_Caller for that instance, giving the number of arguments it expects, and does nothing
// when it gets null. It then converts the arguments by position and hands them to a movement
// command or to a method of the instance; only the wrapping handler works out new positions
// itself. MotionFunctions_Register ties the script names to the handlers and has to run before
// scripts can find them by name.
void F_MoveRandom(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CInstance* instance = BuiltinApi_Caller(self, argCount, 2))
        Command_MoveRandom(instance, GetArgInt32(args, 0), GetArgInt32(args, 1), 100);
}

void F_MoveSnap(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CInstance* instance = BuiltinApi_Caller(self, argCount, 2))
        Command_MoveSnap(instance, GetArgFloat(args, 0), GetArgFloat(args, 1));
}

void F_MoveTowardsPoint(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CInstance* instance = BuiltinApi_Caller(self, argCount, 3))
        Command_MoveTowardsPoint(instance, GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2));
}

// Picks the command by where the instance stands now: from a free place it moves until contact,
// otherwise it moves out of what it overlaps. Both get a fixed -1 where the stepwise forms pass
// the script's second argument.
void F_MoveContact(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = BuiltinApi_Caller(self, argCount, 1);
    if (instance == nullptr)
        return;
    const float direction = GetArgFloat(args, 0);
    if (Command_PlaceFree(instance, instance->m_x, instance->m_y))
        Command_MoveContact(instance, direction, -1.0f, false);
    else
        Command_MoveOutside(instance, direction, -1.0f, false);
}

// One body serves four script names. The choices are template parameters so that each combination
// is a plain function that fits in the table below.
template <bool outside, bool againstAll>
void F_MoveStepwise(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = BuiltinApi_Caller(self, argCount, 2);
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
    if (CInstance* instance = BuiltinApi_Caller(self, argCount, 1))
        Command_MoveBounce(instance, GetArgBool(args, 0), againstAll);
}

// Moves an instance that has left the room by more than the margin to the opposite side, on each
// axis the script switches on. The shift is the room size plus two margins: in a room 640 wide
// with margin 16, x = -20 becomes 652 and x = 660 becomes -12. An instance exactly at the margin
// stays.
void F_MoveWrap(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = BuiltinApi_Caller(self, argCount, 3);
    const RoomSettings* room = Room_Settings(Run_Room);
    if (instance == nullptr || room == nullptr)
        return;
    const float margin = GetArgFloat(args, 2);
    if (GetArgBool(args, 0)) {
        const auto width = static_cast<float>(room->width);
        if (instance->m_x < -margin)
            instance->SetPosition(width + instance->m_x + 2.0f * margin, instance->m_y);
        // Does not undo the shift above: an x below -margin ends up below width + margin.
        if (instance->m_x > width + margin)
            instance->SetPosition(instance->m_x - width - 2.0f * margin, instance->m_y);
    }
    // Runs after the horizontal part and passes on the current m_x, so an instance past a corner
    // is wrapped on both axes in one call.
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
    CInstance* instance = BuiltinApi_Caller(self, argCount, 2);
    if (instance == nullptr)
        return;
    instance->SetDirection(GetArgFloat(args, 0));
    instance->SetSpeed(GetArgFloat(args, 1));
}

void F_MotionAdd(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CInstance* instance = BuiltinApi_Caller(self, argCount, 2))
        instance->AddMotion(GetArgFloat(args, 0), GetArgFloat(args, 1));
}

void F_PathStart(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = BuiltinApi_Caller(self, argCount, 4);
    if (instance == nullptr)
        return;
    // The script's order differs from StartPath's: its third argument goes last, and its fourth is
    // inverted on the way.
    instance->StartPath(GetArgInt32(args, 0), GetArgFloat(args, 1), 1.0f, 0.0f, !GetArgBool(args, 3),
                        GetArgInt32(args, 2));
}

// Goes through the same StartPath call as path_start, with -1 as the path and a speed of 0.
void F_PathEnd(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue*)
{
    if (CInstance* instance = BuiltinApi_Caller(self, argCount, 0))
        instance->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

}  // namespace

void MotionFunctions_Register()
{
    // The first number in each row equals the count its handler gives to BuiltinApi_Caller, so the
    // two have to be changed together. The names move_bounce and move_bounce_solid share one
    // handler.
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
