// The action built-ins (see ActionFunctions.h).
#include "platform/ActionFunctions.h"

#include <cmath>
#include <cstring>

#include "audio/CDAudio.h"
#include "data/RoomTable.h"
#include "draw/DrawPrimitives.h"
#include "draw/Text.h"
#include "ds/MathFunctions.h"
#include "host/HostUrl.h"
#include "instance/CommandCollision.h"
#include "instance/CommandGame.h"
#include "instance/CommandMove.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/GlobalVariables.h"
#include "instance/Instance.h"
#include "instance/InstanceFunctions.h"
#include "instance/MPPlanning.h"
#include "platform/HighScore.h"
#include "platform/IO.h"
#include "platform/InputQuery.h"
#include "platform/WindowOps.h"
#include "render/DrawState.h"
#include "room/Room.h"
#include "room/RoomCommandCreate.h"
#include "room/RoomCommandSave.h"
#include "vm/BuiltinApi.h"
#include "vm/EventContext.h"
#include "vm/GameObject.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/Random.h"
#include "vm/RoomState.h"
#include "vm/RuntimeError.h"
#include "vm/Script.h"
#include "vm/ScriptString.h"
#include "vm/VMOperators.h"
#include "vm/ValueCompare.h"

namespace {

// Implements the action built-ins by turning script arguments into calls on the instance, room,
// drawing, input and other services. The relative flag is shared by all actions:
// action_set_relative stores it, and later actions read it directly or through Action_Rel,
// Action_RelPoint and Action_Corners until it is set again. A typical function checks its argument
// count and calling instance, reads the arguments, applies the flag where it has meaning and
// delegates the work. ActionFunctions_Register binds the script names to these functions and also
// registers the action groups kept elsewhere.
bool s_relative = false;

}  // namespace

bool Action_IsRelative()
{
    return s_relative;
}

// The relative rule for a single number: with a current value of 10, a value of 5 gives 15 when
// relative and 5 otherwise.
float Action_Rel(float current, float value)
{
    return s_relative ? current + value : value;
}

// Reads two neighbouring arguments, x at index and y right after it, and always sets both outputs.
// Without an instance there is nothing to be relative to, so the point stays absolute even when
// the flag is on.
void Action_RelPoint(const CInstance* self, const ScriptValue* args, int index, float* x, float* y)
{
    *x = GetArgRealAsFloat(args, index);
    *y = GetArgRealAsFloat(args, index + 1);
    if (s_relative && self != nullptr) {
        *x += self->m_x;
        *y += self->m_y;
    }
}

void Action_Corners(const CInstance* self, const ScriptValue* args, float* x1, float* y1, float* x2, float* y2)
{
    // Both corners get the same offset, so the size is kept. With the instance at (100, 50),
    // relative corners (0, 0) and (32, 32) become (100, 50) and (132, 82).
    Action_RelPoint(self, args, 0, x1, y1);
    Action_RelPoint(self, args, 2, x2, y2);
}

namespace {

using Args = ScriptValue*;

// Comparison operations of the if-actions: 1 less, 2 greater, else equal.
bool Compare(double value, double other, int32_t operation)
{
    if (operation == 1)
        return value < other;
    if (operation == 2)
        return value > other;
    // Equality is exact here, while F_ActionIfVariable compares with a tolerance. An unknown
    // operation also ends up on this line.
    return value == other;
}

// Registered for action names that scripts may call but that have no effect here; the result is
// left untouched.
void F_ActionNothing(ScriptValue*, CInstance*, CInstance*, int, Args) {}

void F_ActionSetRelative(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // The flag belongs to no instance and is not cleared after use, so it holds for all following
    // actions, whoever runs them. With too few arguments the old setting stays.
    if (BuiltinApi_ArgsEnough(argCount, 1))
        s_relative = GetArgBool(args, 0);
}

// A text of nine '0' and '1' over a keypad: bottom row, middle, top.
void F_ActionMove(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2) || self == nullptr)
        return;
    // A value of another kind is not converted to text; it takes the same error path as a string
    // of the wrong length.
    const char* directions = args[0].kind == KIND_STRING ? GetArgString(args, 0) : nullptr;
    // Exactly nine characters are needed because the same index, 0 to 8, is used on this text and
    // on kDirections.
    if (directions == nullptr || strlen(directions) != 9) {
        ReportRuntimeError("Wrong argument to action_move().", false);
        return;
    }
    // With nothing marked, the search below would never end. Returning here also leaves the speed
    // as it was.
    if (strchr(directions, '1') == nullptr)
        return;
    // The speed is set before the direction is drawn; the centre key then overrides it with zero.
    self->SetSpeed(Action_Rel(self->m_speed, GetArgRealAsFloat(args, 1)));
    int32_t index = 0;
    // Draws again until it hits a marked key, which gives all marked keys the same chance. With
    // only positions 5 and 7 marked, the result is 0 or 90 degrees.
    do
        index = Random_Below(9);
    while (directions[index] != '1');
    static const float kDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    // The centre key means stop, so its entry in the table is only a placeholder.
    if (index == 4) {
        self->SetDirection(0);
        self->SetSpeed(0);
        return;
    }
    self->SetDirection(kDirections[index]);
}

void F_ActionSetMotion(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2) || self == nullptr)
        return;
    // Relative motion is added as a whole to the present one, instead of adding direction to
    // direction and speed to speed.
    if (s_relative) {
        self->AddMotion(GetArgRealAsFloat(args, 0), GetArgRealAsFloat(args, 1));
        return;
    }
    self->SetDirection(GetArgRealAsFloat(args, 0));
    self->SetSpeed(GetArgRealAsFloat(args, 1));
}

void F_ActionSetHSpeed(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    // Goes through the setter, not the field, as the vertical speed does; gravity and friction
    // below are written directly.
    if (BuiltinApi_ArgsEnough(argCount, 1) && self != nullptr)
        self->SetHSpeed(Action_Rel(self->m_hspeed, GetArgRealAsFloat(args, 0)));
}

void F_ActionSetVSpeed(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 1) && self != nullptr)
        self->SetVSpeed(Action_Rel(self->m_vspeed, GetArgRealAsFloat(args, 0)));
}

void F_ActionSetGravity(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2) || self == nullptr)
        return;
    // Direction and strength are each taken relative to their own present value.
    self->m_gravityDirection = Action_Rel(self->m_gravityDirection, GetArgRealAsFloat(args, 0));
    self->m_gravity = Action_Rel(self->m_gravity, GetArgRealAsFloat(args, 1));
}

void F_ActionSetFriction(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 1) && self != nullptr)
        self->m_friction = Action_Rel(self->m_friction, GetArgRealAsFloat(args, 0));
}

void F_ActionMovePoint(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3) || self == nullptr)
        return;
    float x = 0;
    float y = 0;
    Action_RelPoint(self, args, 0, &x, &y);
    // Only the target point follows the relative flag; the speed is used as given.
    Command_MoveTowardsPoint(self, x, y, GetArgRealAsFloat(args, 2));
}

void F_ActionMoveTo(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2) || self == nullptr)
        return;
    float x = 0;
    float y = 0;
    Action_RelPoint(self, args, 0, &x, &y);
    // When relative, the point already includes the present position, so the arguments act as a
    // displacement.
    self->SetPosition(x, y);
}

void F_ActionMoveStart(ScriptValue*, CInstance* self, CInstance*, int, Args)
{
    // The start position is absolute, and the relative flag plays no part.
    if (self != nullptr)
        self->SetPosition(self->m_xStart, self->m_yStart);
}

void F_ActionSnap(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 2) && self != nullptr)
        Command_MoveSnap(self, GetArgRealAsFloat(args, 0), GetArgRealAsFloat(args, 1));
}

void F_ActionWrap(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1) || self == nullptr)
        return;
    const int32_t direction = GetArgInt32(args, 0);
    // Choice 0 passes true and false, 1 passes false and true, and 2 passes true for both. Other
    // choices do nothing.
    if (direction >= 0 && direction <= 2)
        Command_WrapBySpeed(self, direction != 1, direction != 0);
}

void F_ActionReverseX(ScriptValue*, CInstance* self, CInstance*, int, Args)
{
    if (self != nullptr)
        self->SetHSpeed(-self->m_hspeed);
}

void F_ActionReverseY(ScriptValue*, CInstance* self, CInstance*, int, Args)
{
    if (self != nullptr)
        self->SetVSpeed(-self->m_vspeed);
}

void F_ActionMoveContact(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 3) && self != nullptr)
        Command_MoveContact(self, GetArgRealAsFloat(args, 0), GetArgRealAsFloat(args, 1), GetArgBool(args, 2));
}

void F_ActionBounce(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 2) && self != nullptr)
        Command_MoveBounce(self, GetArgBool(args, 0), GetArgBool(args, 1));
}

void F_ActionKillObject(ScriptValue*, CInstance* self, CInstance*, int, Args)
{
    if (self != nullptr)
        Command_DestroyInstance(self);
}

void F_ActionChangeObject(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 2) && self != nullptr)
        Command_ChangeInstance(self, GetArgInt32(args, 0), GetArgBool(args, 1));
}

void F_ActionKillPosition(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    float x = 0;
    float y = 0;
    // The calling instance serves only as the origin of a relative point, so this works without
    // one, unlike the actions that change the instance itself.
    Action_RelPoint(self, args, 0, &x, &y);
    Command_DestroyAtPosition(x, y);
}

void F_ActionSetSprite(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2) || self == nullptr)
        return;
    Command_SetSprite(self, GetArgInt32(args, 0));
    const float scale = GetArgRealAsFloat(args, 1);
    // A scale of zero or less means keep the present scales; the sprite has been changed either
    // way.
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}

void F_ActionAnotherRoom(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 1))
        Command_RoomGoto(GetArgInt32(args, 0));
}

void F_ActionCurrentRoom(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    Command_RoomRestart();
}

void F_ActionPreviousRoom(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    Command_RoomGotoPrevious();
}

void F_ActionNextRoom(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    Command_RoomGotoNext();
}

void F_ActionSetAlarm(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2) || self == nullptr)
        return;
    // The steps come first in the argument list and the alarm number second.
    const int32_t alarm = GetArgInt32(args, 1);
    int32_t steps = GetArgInt32(args, 0);
    const int32_t current = self->GetAlarm(alarm);
    // Steps are added only to an alarm that is not negative. Adding 30 to an alarm at 10 gives 40,
    // but on an alarm at -1 it sets 30, not 29.
    if (s_relative && current >= 0)
        steps += current;
    self->SetAlarm(alarm, steps);
}

void F_ActionEndGame(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    Command_GameEnd();
}

void F_ActionRestartGame(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    Command_GameRestart();
}

void F_ActionMessage(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    // The text is allocated for this call and must live until the dialog returns.
    char* text = Dialog_PreparedText(&args[0]);
    ShowMessageDialog("", text);
    MemFree(text);
    // Runs after the dialog has closed; any earlier, it could not cover input that came in while
    // the dialog was up.
    IO_Clear();
}

void F_ActionShowInfo(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    // No information screen is shown; only the input state is cleared, as after the dialogs.
    IO_Clear();
}

// No video can be played here: the failure is reported, not hidden.
void F_ActionShowVideo(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    ReportRuntimeError("Video file not found (or name too long).", false);
    IO_Clear();
}

void F_ActionIf(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    // Text is passed through as text, not turned into a number. The result receives its own copy,
    // so it does not depend on the argument's storage.
    if (args[0].kind == KIND_STRING)
        Result_TakeText(result, VM_StrDup(StringValueText(&args[0])));
    else
        Result_SetReal(result, ValueToReal(&args[0]));
}

void F_ActionIfQuestion(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    char* text = Dialog_PreparedText(&args[0]);
    // The answer is stored before the text is freed and the input cleared.
    Result_SetReal(result, ShowQuestionDialog("", text) ? 1.0 : 0.0);
    MemFree(text);
    IO_Clear();
}

void F_ActionIfDice(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    const double sides = GetArgReal(args, 0);
    // A die with one side or fewer always succeeds, and returning here means no random number is
    // drawn.
    if (sides <= 1) {
        Result_SetReal(result, 1);
        return;
    }
    // Working in thousandths lets fractional sides count: 1.5 sides gives a limit of 1500. The cap
    // keeps the conversion to a 32-bit integer in range for huge values.
    const double limit = sides * 1000.0 < 2147483647.0 ? sides * 1000.0 : 2147483647.0;
    // Adding 0.5 rounds to the nearest integer. Six sides draw below 6000 and succeed for 0 to
    // 1000, about one time in six.
    Result_SetReal(result, Random_Below(static_cast<int32_t>(limit + 0.5)) <= 1000 ? 1.0 : 0.0);
}

void F_ActionIfMouse(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    const int32_t button = GetArgInt32(args, 0);
    bool answer = false;
    // Button 0 asks whether none of the three buttons is down. For 1 to 3 a release counts as well
    // as a held button, and any other number answers false.
    if (button == 0)
        answer = !IO_ButtonDown(1, 0) && !IO_ButtonDown(2, 0) && !IO_ButtonDown(3, 0);
    else if (button >= 1 && button <= 3)
        answer = IO_ButtonDown(button, 0) || IO_ButtonReleased(button, 0);
    Result_SetReal(result, answer ? 1.0 : 0.0);
}

template <typename T, T* variable>
void F_ActionIfValue(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The variable is a template argument, so one body serves score, lives and health, and its
    // value is read at the time of the call. With too few arguments the result is not written.
    if (BuiltinApi_ArgsEnough(argCount, 2))
        Result_SetReal(result,
                       Compare(static_cast<double>(*variable), GetArgReal(args, 0), GetArgInt32(args, 1)) ? 1.0 : 0.0);
}

void F_ActionSetScore(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // The argument is read as an integer in both cases, so a relative change is a whole number
    // too.
    if (BuiltinApi_ArgsEnough(argCount, 1))
        Score = s_relative ? Score + GetArgInt32(args, 0) : GetArgInt32(args, 0);
}

void F_ActionSetLife(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    // The old value is kept so that the event below runs only when lives drop from at least 1 to 0
    // or less. Going from 1 to 0 runs it; going from 0 to -1 does not run it again.
    const int32_t before = Lives;
    Lives = s_relative ? Lives + GetArgInt32(args, 0) : GetArgInt32(args, 0);
    // Lives already holds the new value here, so the event code sees it and may change it again.
    if (before >= 1 && Lives <= 0)
        PerformEventAll(EV_OTHER, 6);
}

void F_ActionSetHealth(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    // Same crossing rule as for lives, but on a real number: any health above zero counts as
    // before, so 0.5 falling to 0 runs the event.
    const double before = Health;
    Health = s_relative ? Health + GetArgReal(args, 0) : GetArgReal(args, 0);
    if (before > 0 && Health <= 0)
        PerformEventAll(EV_OTHER, 9);
}

void F_ActionHighscoreClear(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    HighScore_Clear();
}

void F_ActionColour(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 1))
        Draw_SetColour(GetArgWord(args, 0));
}

// Creation at the (relative) point; the events run as for instance_create.
CInstance* CreateAt(CInstance* self, int32_t object, Args args, int index)
{
    float x = 0;
    float y = 0;
    // index tells where the point starts, as the creating actions keep it in different places:
    // argument 1 for a plain creation, 4 for a random one.
    Action_RelPoint(self, args, index, &x, &y);
    return RoomCommand_CreateInstance(object, x, y);
}

void F_ActionCreateObject(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 3))
        CreateAt(self, GetArgInt32(args, 0), args, 1);
}

// Speed, then direction, are set before the events run.
void F_ActionCreateObjectMotion(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 5))
        return;
    float x = 0;
    float y = 0;
    Action_RelPoint(self, args, 1, &x, &y);
    // Speed and direction are passed as given; only the point follows the relative flag.
    RoomCommand_CreateInstanceMoving(GetArgInt32(args, 0), x, y, GetArgRealAsFloat(args, 3),
                                     GetArgRealAsFloat(args, 4));
}

void F_ActionCreateObjectRandom(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 6))
        return;
    int32_t objects[4];
    bool any = false;
    // All four entries are read even after a match, because the draw below may land on any of
    // them.
    for (int i = 0; i < 4; ++i) {
        objects[i] = GetArgInt32(args, i);
        any = any || ObjectIndexMap_Find(objects[i]) != nullptr;
    }
    // At least one entry must name an existing object, or the draw below would never end.
    if (!any)
        return;
    int32_t pick = 0;
    // Entries without an object are drawn again, so the existing ones share the chance equally. An
    // object listed twice counts twice: with two entries of one object, one of another and one
    // missing, the first is picked two times in three.
    do
        pick = Random_Below(4);
    while (ObjectIndexMap_Find(objects[pick]) == nullptr);
    CreateAt(self, objects[pick], args, 4);
}

void F_ActionIfPreviousRoom(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // Only compares with the first room, without looking up which room would come before.
    Result_SetReal(result, CurrentRoomIndex != Room_First() ? 1.0 : 0.0);
}

void F_ActionIfNextRoom(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, CurrentRoomIndex != Room_Last() ? 1.0 : 0.0);
}

// Shared by the empty and the collision question, which give opposite answers for the same
// arguments.
bool PlaceEmpty(CInstance* self, Args args)
{
    float x = 0;
    float y = 0;
    Action_RelPoint(self, args, 0, &x, &y);
    // The third argument chooses the test: any value but zero checks against all instances (-3, as
    // in F_ActionStep), zero asks Command_PlaceFree instead.
    if (GetArgReal(args, 2) != 0)
        return Command_PlaceEmpty(self, x, y, -3);
    return Command_PlaceFree(self, x, y);
}

void F_ActionIfEmpty(ScriptValue* result, CInstance* self, CInstance*, int argCount, Args args)
{
    // Without enough arguments or a calling instance no answer is written, and the result keeps
    // what the caller put there.
    if (BuiltinApi_ArgsEnough(argCount, 3) && self != nullptr)
        Result_SetReal(result, PlaceEmpty(self, args) ? 1.0 : 0.0);
}

void F_ActionIfCollision(ScriptValue* result, CInstance* self, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 3) && self != nullptr)
        Result_SetReal(result, PlaceEmpty(self, args) ? 0.0 : 1.0);
}

void F_ActionIfObject(ScriptValue* result, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3) || self == nullptr)
        return;
    float x = 0;
    float y = 0;
    // The object comes first and the point second, so the point starts at argument 1.
    Action_RelPoint(self, args, 1, &x, &y);
    Result_SetReal(result, Command_PlaceMeeting(self, GetArgInt32(args, 0), x, y) ? 1.0 : 0.0);
}

// 1 less, 2 greater, 3 less or equal, 4 greater or equal, else equal.
void F_ActionIfVariable(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3))
        return;
    // The values are compared once, with Math_Epsilon as tolerance, and only the sign of the order
    // is used below. Values closer than the tolerance thus count as equal, and satisfy "less or
    // equal" and "greater or equal" too.
    const int order = CompareValues(&args[0], &args[1], Math_Epsilon, false);
    bool answer = false;
    switch (GetArgInt32(args, 2)) {
    case 1:
        answer = order < 0;
        break;
    case 2:
        answer = order > 0;
        break;
    case 3:
        answer = order <= 0;
        break;
    case 4:
        answer = order >= 0;
        break;
    default:
        answer = order == 0;
        break;
    }
    Result_SetReal(result, answer ? 1.0 : 0.0);
}

void F_ActionExecuteScript(ScriptValue* result, CInstance* self, CInstance* other, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    // The script index is skipped and at most five arguments are passed on: a call with 1 argument
    // passes none, a call with 6 passes five. They are the caller's own values, not copies, so
    // they are valid only during the call.
    ScriptArguments arguments = {argCount - 1 < 5 ? argCount - 1 : 5, args + 1};
    Script_Execute(GetArgInt32(args, 0), self, other, result, &arguments);
}

// The current event of the parent of the event's object.
void F_ActionInherited(ScriptValue*, CInstance* self, CInstance* other, int, Args)
{
    // Taken as a copy, so the lookup and the call below work from one consistent set of values.
    const EventContext context = CurrentEventContext;
    // Only events that belong to an object have a parent version; a negative kind and kinds from
    // the timeline one upwards are left out.
    if (context.kind < 0 || context.kind >= EVENT_CONTEXT_TIMELINE)
        return;
    // The lookup uses the object whose event is running, not the instance's own. When a parent's
    // event inherits in turn, this climbs to the grandparent; starting from the instance's object
    // would run the parent's event again.
    const CObject* object = ObjectIndexMap_Find(context.index);
    if (object == nullptr || object->m_parent == nullptr || self == nullptr)
        return;
    PerformObjectEvent(self, other, object->m_parentIndex, context.kind, context.step);
}

void F_ActionSaveGame(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 1))
        RoomCommand_GameSave(GetArgString(args, 0));
}

void F_ActionLoadGame(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 1))
        RoomCommand_GameLoad(GetArgString(args, 0));
}

void DrawTextAt(CInstance* self, Args args, int index, char* text)
{
    float x = 0;
    float y = 0;
    Action_RelPoint(self, args, index, &x, &y);
    // Only draws the text; the caller keeps ownership and frees it.
    Text_Draw(x, y, text, -1, -1);
}

void F_ActionDrawText(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3))
        return;
    // The text is argument 0 and the point follows it. The new string is freed after drawing, as
    // in F_ActionDrawVariable.
    char* text = Dialog_PreparedText(&args[0]);
    DrawTextAt(self, args, 1, text);
    MemFree(text);
}

void F_ActionDrawVariable(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3))
        return;
    // Takes the plain text form of the value, where F_ActionDrawText prepares it as for a dialog.
    char* text = Value_ToNewText(&args[0]);
    DrawTextAt(self, args, 1, text);
    MemFree(text);
}

// The caption, then the number ("%d").
template <typename T, T* variable>
void F_ActionDrawNumber(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3))
        return;
    const char* caption = GetArgString(args, 2);
    // Large enough for the longest result: 1024 caption bytes, up to 11 characters for the number
    // and the terminator make 1036.
    char text[1100];
    // The precision cuts a long caption so that the number is still shown. A null caption counts
    // as empty, since "%s" must not be given null.
    snprintf(text, sizeof text, "%.1024s%d", caption != nullptr ? caption : "", static_cast<int>(*variable));
    DrawTextAt(self, args, 0, text);
}

// Both corners moved when relative.
void F_ActionDrawRectangle(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 5))
        return;
    float x1, y1, x2, y2;
    Action_Corners(self, args, &x1, &y1, &x2, &y2);
    // The corners take arguments 0 to 3; the fifth becomes true for any value above zero.
    Draw_Rectangle(x1, y1, x2, y2, GetArgReal(args, 4) > 0);
}

void F_ActionDrawEllipse(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 5))
        return;
    float x1, y1, x2, y2;
    Action_Corners(self, args, &x1, &y1, &x2, &y2);
    Draw_Ellipse(x1, y1, x2, y2, GetArgReal(args, 4) > 0);
}

void F_ActionDrawLine(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 4))
        return;
    float x1, y1, x2, y2;
    Action_Corners(self, args, &x1, &y1, &x2, &y2);
    Draw_Line(x1, y1, x2, y2);
}

void F_ActionDrawArrow(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 5))
        return;
    float x1, y1, x2, y2;
    Action_Corners(self, args, &x1, &y1, &x2, &y2);
    // The last argument is a size and not a place, so the relative flag does not touch it.
    Draw_Arrow(x1, y1, x2, y2, GetArgRealAsFloat(args, 4));
}

void F_ActionFont(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    Text_SetFont(GetArgInt32(args, 0));
    Text_SetHAlign(GetArgInt32(args, 1));
}

// 1 windowed, 2 full screen, anything else switches.
void F_ActionFullscreen(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    const int32_t mode = GetArgInt32(args, 0);
    // Switching reads the present window state, so repeated calls with another mode alternate
    // between the two.
    Window_SetFullscreen(mode == 1 ? false : mode == 2 ? true : !Window_GetFullscreen());
}

void F_ActionSpriteSet(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3) || self == nullptr)
        return;
    // The sprite is changed first so that the image index below is applied to the new one.
    Command_SetSprite(self, GetArgInt32(args, 0));
    // A negative index leaves the present image alone, while the speed after it is always set.
    if (GetArgReal(args, 1) >= 0)
        self->m_imageIndex = GetArgRealAsFloat(args, 1);
    self->m_imageSpeed = GetArgRealAsFloat(args, 2);
}

// The table in a 200 x 200 box at the room's centre.
void F_ActionHighscoreShow(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    // Integer halves of the room size give the centre. Without a running room it is (0, 0), and
    // the box runs from -100 to 100.
    const int32_t w = Run_Room != nullptr ? Run_Room->width / 2 : 0;
    const int32_t h = Run_Room != nullptr ? Run_Room->height / 2 : 0;
    HighScore_Draw(w - 100, h - 100, w + 100, h + 100);
}

// Only web addresses open: http or https, no control characters. The
// address goes to the opener as one argument, never through a shell.
void F_ActionWebpage(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // Through the one address opener: http, https and mailto only, no shell.
    const char* address = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    // A missing address and a refused or failed opening end in the same error message.
    if (address == nullptr || HostUrl_Open(address) != 0)
        ReportRuntimeError("Failed to open the webpage.", false);
}

// The cursor sprite; the system cursor shown or hidden.
void F_ActionSetCursor(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    CursorSprite = GetArgInt32(args, 0);
    // Only values of 1 or more count as on here, whereas other actions accept anything above zero.
    Window_SetCursor(GetArgReal(args, 1) >= 1 ? 0 : -1);
}

void F_ActionSpriteTransform(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 4) || self == nullptr)
        return;
    // Mode 1 negates x, 2 negates y and 3 both; any other value mirrors nothing. Mirroring flips
    // the sign given, so a scale of -2 with mode 1 becomes 2.
    const int32_t mirror = GetArgInt32(args, 3);
    const float xscale = GetArgRealAsFloat(args, 0);
    const float yscale = GetArgRealAsFloat(args, 1);
    self->SetImageXScale(mirror == 1 || mirror == 3 ? -xscale : xscale);
    self->SetImageYScale(mirror == 2 || mirror == 3 ? -yscale : yscale);
    self->SetImageAngle(GetArgRealAsFloat(args, 2));
}

void F_ActionSpriteColour(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2) || self == nullptr)
        return;
    self->SetImageBlend(GetArgWord(args, 0));
    self->SetImageAlpha(GetArgRealAsFloat(args, 1));
    // Comes last so that it works from the new blend colour and alpha.
    self->UpdateSimpleDraw();
}

void F_ActionCdPlay(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 2))
        CDAudio_Play(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

void F_ActionCdStop(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    CDAudio_Stop();
}

void F_ActionCdPause(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    CDAudio_Pause();
}

void F_ActionCdResume(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    CDAudio_Resume();
}

void F_ActionCdPresent(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // Written as 1 or 0, the form in which the yes or no questions answer scripts.
    Result_SetReal(result, CDAudio_IsPresent() ? 1 : 0);
}

void F_ActionCdPlaying(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, CDAudio_IsPlaying() ? 1 : 0);
}

void F_ActionMoveRandom(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 2) && self != nullptr)
        Command_MoveRandom(self, GetArgInt32(args, 0), GetArgInt32(args, 1), 99);
}

// One motion planning step towards the (relative) point, avoiding every
// instance or only solid ones.
template <bool potential>
void F_ActionStep(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 4) || self == nullptr)
        return;
    float x = 0, y = 0;
    // Only the target follows the relative flag; the step size in argument 2 is used as given.
    Action_RelPoint(self, args, 0, &x, &y);
    constexpr int32_t kAllInstances = -3;
    // The choice is fixed when the template is instantiated. The two planners take the last
    // argument through different readers, so the calls are not interchangeable.
    if (potential)
        MP_PotentialStep(self, x, y, GetArgRealAsFloat(args, 2), kAllInstances, GetArgFlag(args, 3));
    else
        MP_LinearStep(self, x, y, GetArgRealAsFloat(args, 2), kAllInstances, GetArgBool(args, 3));
}

void F_ActionIfNumber(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3))
        return;
    // Without a calling instance, "self" and "other" count nothing.
    const int32_t count = Compiled_InstanceNumber(nullptr, nullptr, GetArgInt32(args, 0));
    // The count is an exact whole number, so the equality test in Compare is reliable unless the
    // script passes a fraction.
    Result_SetReal(result, Compare(count, GetArgReal(args, 1), GetArgInt32(args, 2)) ? 1 : 0);
}

bool Aligned(double value, double snap)
{
    // Measures the distance to the nearest multiple of the snap. With a snap of 32, 63.9995 is
    // 0.0005 from 64 and counts as aligned, while 40 is 8 away from 32 and does not. A snap of
    // zero or less accepts any value, which also avoids dividing by zero.
    return snap <= 0.0 || std::fabs(value - std::nearbyint(value / snap) * snap) < 0.001;
}

void F_ActionIfAligned(ScriptValue* result, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    // A missing instance is answered with 0, where F_ActionIfEmpty would leave the result alone.
    // Both coordinates must be aligned, each to its own snap.
    Result_SetReal(
        result,
        self != nullptr && Aligned(self->m_x, GetArgReal(args, 0)) && Aligned(self->m_y, GetArgReal(args, 1)) ? 1 : 0);
}

void F_ActionSetCaption(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 6))
        return;
    // The arguments come in pairs, a flag and its caption: flags at 0, 2 and 4, captions at 1, 3
    // and 5.
    ShowScore = GetArgBool(args, 0);
    ShowLives = GetArgBool(args, 2);
    ShowHealth = GetArgBool(args, 4);
    // Addresses of the global captions, so that the loop can replace the strings themselves.
    char** captions[3] = {&CaptionScore, &CaptionLives, &CaptionHealth};
    for (int i = 0; i < 3; ++i) {
        const char* text = GetArgText(args, 1 + 2 * i);
        // The captions are heap copies owned by the globals. The old one is released before its
        // replacement is stored, or it would leak on each call.
        MemFree(*captions[i]);
        *captions[i] = VM_StrDup(text);
    }
    ScoreDisplaySet = true;
}

}  // namespace

void ActionFunctions_Register()
{
    // Both spellings of a colour action share one function. The first number is not always what
    // the body checks: action_execute_script lists 6 but needs only 1, and action_highscore_show
    // lists 11 but reads none.
    static const BuiltinRow kRows[] = {
        {"action_path_old", F_ActionNothing, 3, 0},
        {"action_draw_font", F_ActionNothing, 1, 0},
        {"action_draw_font_old", F_ActionNothing, 6, 0},
        {"action_fill_color", F_ActionNothing, 1, 0},
        {"action_fill_colour", F_ActionNothing, 1, 0},
        {"action_line_color", F_ActionNothing, 1, 0},
        {"action_line_colour", F_ActionNothing, 1, 0},
        {"action_highscore", F_ActionNothing, 0, 0},
        {"action_set_relative", F_ActionSetRelative, 1, 0},
        {"action_move", F_ActionMove, 2, 0},
        {"action_set_motion", F_ActionSetMotion, 2, 0},
        {"action_set_hspeed", F_ActionSetHSpeed, 1, 0},
        {"action_set_vspeed", F_ActionSetVSpeed, 1, 0},
        {"action_set_gravity", F_ActionSetGravity, 2, 0},
        {"action_set_friction", F_ActionSetFriction, 1, 0},
        {"action_move_point", F_ActionMovePoint, 3, 0},
        {"action_move_to", F_ActionMoveTo, 2, 0},
        {"action_move_start", F_ActionMoveStart, 0, 0},
        {"action_snap", F_ActionSnap, 2, 0},
        {"action_wrap", F_ActionWrap, 1, 0},
        {"action_reverse_xdir", F_ActionReverseX, 0, 0},
        {"action_reverse_ydir", F_ActionReverseY, 0, 0},
        {"action_move_contact", F_ActionMoveContact, 3, 0},
        {"action_bounce", F_ActionBounce, 2, 0},
        {"action_kill_object", F_ActionKillObject, 0, 0},
        {"action_create_object", F_ActionCreateObject, 3, 0},
        {"action_create_object_motion", F_ActionCreateObjectMotion, 5, 0},
        {"action_create_object_random", F_ActionCreateObjectRandom, 6, 0},
        {"action_change_object", F_ActionChangeObject, 2, 0},
        {"action_kill_position", F_ActionKillPosition, 2, 0},
        {"action_set_sprite", F_ActionSetSprite, 2, 0},
        {"action_sprite_set", F_ActionSpriteSet, 3, 0},
        {"action_sprite_transform", F_ActionSpriteTransform, 4, 1},
        {"action_sprite_color", F_ActionSpriteColour, 2, 1},
        {"action_sprite_colour", F_ActionSpriteColour, 2, 1},
        {"action_another_room", F_ActionAnotherRoom, 1, 0},
        {"action_current_room", F_ActionCurrentRoom, 0, 0},
        {"action_previous_room", F_ActionPreviousRoom, 0, 0},
        {"action_next_room", F_ActionNextRoom, 0, 0},
        {"action_if_previous_room", F_ActionIfPreviousRoom, 0, 0},
        {"action_if_next_room", F_ActionIfNextRoom, 0, 0},
        {"action_set_alarm", F_ActionSetAlarm, 2, 0},
        {"action_message", F_ActionMessage, 1, 0},
        {"action_show_info", F_ActionShowInfo, 0, 0},
        {"action_show_video", F_ActionShowVideo, 3, 1},
        {"action_end_game", F_ActionEndGame, 0, 0},
        {"action_restart_game", F_ActionRestartGame, 0, 0},
        {"action_save_game", F_ActionSaveGame, 1, 0},
        {"action_load_game", F_ActionLoadGame, 1, 0},
        {"action_if", F_ActionIf, 1, 0},
        {"action_if_empty", F_ActionIfEmpty, 3, 0},
        {"action_if_collision", F_ActionIfCollision, 3, 0},
        {"action_if_object", F_ActionIfObject, 3, 0},
        {"action_if_question", F_ActionIfQuestion, 1, 0},
        {"action_if_dice", F_ActionIfDice, 1, 0},
        {"action_if_mouse", F_ActionIfMouse, 1, 0},
        {"action_if_variable", F_ActionIfVariable, 3, 0},
        {"action_if_score", F_ActionIfValue<int32_t, &Score>, 2, 0},
        {"action_if_life", F_ActionIfValue<int32_t, &Lives>, 2, 0},
        {"action_if_health", F_ActionIfValue<double, &Health>, 2, 0},
        {"action_execute_script", F_ActionExecuteScript, 6, 0},
        {"action_inherited", F_ActionInherited, 0, 0},
        {"action_set_score", F_ActionSetScore, 1, 0},
        {"action_draw_score", F_ActionDrawNumber<int32_t, &Score>, 3, 0},
        {"action_highscore_show", F_ActionHighscoreShow, 11, 0},
        {"action_highscore_clear", F_ActionHighscoreClear, 0, 0},
        {"action_set_life", F_ActionSetLife, 1, 0},
        {"action_draw_life", F_ActionDrawNumber<int32_t, &Lives>, 3, 0},
        {"action_set_health", F_ActionSetHealth, 1, 0},
        {"action_set_caption", F_ActionSetCaption, 6, 0},
        {"action_cd_play", F_ActionCdPlay, 2, 1},
        {"action_cd_stop", F_ActionCdStop, 0, 1},
        {"action_cd_pause", F_ActionCdPause, 0, 1},
        {"action_cd_resume", F_ActionCdResume, 0, 1},
        {"action_cd_present", F_ActionCdPresent, 0, 1},
        {"action_cd_playing", F_ActionCdPlaying, 0, 1},
        {"action_draw_text", F_ActionDrawText, 3, 0},
        {"action_draw_variable", F_ActionDrawVariable, 3, 0},
        {"action_draw_rectangle", F_ActionDrawRectangle, 5, 0},
        {"action_draw_ellipse", F_ActionDrawEllipse, 5, 0},
        {"action_draw_line", F_ActionDrawLine, 4, 0},
        {"action_draw_arrow", F_ActionDrawArrow, 5, 0},
        {"action_color", F_ActionColour, 1, 0},
        {"action_colour", F_ActionColour, 1, 0},
        {"action_font", F_ActionFont, 2, 0},
        {"action_fullscreen", F_ActionFullscreen, 1, 0},
        {"action_set_cursor", F_ActionSetCursor, 2, 1},
        {"action_webpage", F_ActionWebpage, 1, 1},
        {"action_move_random", F_ActionMoveRandom, 2, 0},
        {"action_linear_step", F_ActionStep<false>, 4, 0},
        {"action_potential_step", F_ActionStep<true>, 4, 0},
        {"action_if_number", F_ActionIfNumber, 3, 0},
        {"action_if_aligned", F_ActionIfAligned, 2, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
    // The particle, timeline, resource and drawing actions are registered from here, so one call
    // to this function sets up the whole family.
    ActionParticles_Register();
    ActionTimeline_Register();
    ActionResources_Register();
    ActionDrawing_Register();
}
