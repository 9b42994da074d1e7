// The action built-ins (see ActionFunctions.h).
#include "platform/ActionFunctions.h"

#include <cstring>

#include "instance/CommandGame.h"
#include "instance/CommandMove.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "platform/HighScore.h"
#include "platform/IO.h"
#include "platform/InputQuery.h"
#include "render/DrawState.h"
#include "vm/BuiltinFunction.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/Random.h"
#include "vm/Results.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/TextConvert.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"

namespace {

bool s_relative = false;

using Args = ScriptValue*;

float Arg(Args args, int index)
{
    return static_cast<float>(GetArgReal(args, index));
}

// The value, added to the current one when relative.
float Rel(float current, float value)
{
    return s_relative ? current + value : value;
}

// A point argument pair, moved by the instance's position when relative.
void RelPoint(const CInstance* self, Args args, int index, float* x, float* y)
{
    *x = Arg(args, index);
    *y = Arg(args, index + 1);
    if (s_relative && self != nullptr) {
        *x += self->m_x;
        *y += self->m_y;
    }
}

bool Enough(int argCount, int needed)
{
    if (argCount >= needed)
        return true;
    ReportRuntimeError("Illegal argument count", false);
    return false;
}

// Comparison operations of the if-actions: 1 less, 2 greater, else equal.
bool Compare(double value, double other, int32_t operation)
{
    if (operation == 1)
        return value < other;
    if (operation == 2)
        return value > other;
    return value == other;
}

void F_ActionNothing(ScriptValue*, CInstance*, CInstance*, int, Args)
{
}

void F_ActionSetRelative(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (Enough(argCount, 1))
        s_relative = GetArgBool(args, 0);
}

// A text of nine '0' and '1' over a keypad: bottom row, middle, top.
void F_ActionMove(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 2) || self == nullptr)
        return;
    const char* directions = args[0].kind == KIND_STRING ? GetArgString(args, 0) : nullptr;
    if (directions == nullptr || strlen(directions) != 9) {
        ReportRuntimeError("Wrong argument to action_move().", false);
        return;
    }
    if (strchr(directions, '1') == nullptr)
        return;
    self->SetSpeed(Rel(self->m_speed, Arg(args, 1)));
    int32_t index = 0;
    do
        index = Random_Below(9);
    while (directions[index] != '1');
    static const float kDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    if (index == 4) {
        self->SetDirection(0);
        self->SetSpeed(0);
        return;
    }
    self->SetDirection(kDirections[index]);
}

void F_ActionSetMotion(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 2) || self == nullptr)
        return;
    if (s_relative) {
        self->AddMotion(Arg(args, 0), Arg(args, 1));
        return;
    }
    self->SetDirection(Arg(args, 0));
    self->SetSpeed(Arg(args, 1));
}

void F_ActionSetHSpeed(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (Enough(argCount, 1) && self != nullptr)
        self->SetHSpeed(Rel(self->m_hspeed, Arg(args, 0)));
}

void F_ActionSetVSpeed(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (Enough(argCount, 1) && self != nullptr)
        self->SetVSpeed(Rel(self->m_vspeed, Arg(args, 0)));
}

void F_ActionSetGravity(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 2) || self == nullptr)
        return;
    self->m_gravityDirection = Rel(self->m_gravityDirection, Arg(args, 0));
    self->m_gravity = Rel(self->m_gravity, Arg(args, 1));
}

void F_ActionSetFriction(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (Enough(argCount, 1) && self != nullptr)
        self->m_friction = Rel(self->m_friction, Arg(args, 0));
}

void F_ActionMovePoint(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 3) || self == nullptr)
        return;
    float x = 0;
    float y = 0;
    RelPoint(self, args, 0, &x, &y);
    Command_MoveTowardsPoint(self, x, y, Arg(args, 2));
}

void F_ActionMoveTo(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 2) || self == nullptr)
        return;
    float x = 0;
    float y = 0;
    RelPoint(self, args, 0, &x, &y);
    self->SetPosition(x, y);
}

void F_ActionMoveStart(ScriptValue*, CInstance* self, CInstance*, int, Args)
{
    if (self != nullptr)
        self->SetPosition(self->m_xStart, self->m_yStart);
}

void F_ActionSnap(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (Enough(argCount, 2) && self != nullptr)
        Command_MoveSnap(self, Arg(args, 0), Arg(args, 1));
}

void F_ActionWrap(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 1) || self == nullptr)
        return;
    const int32_t direction = GetArgInt32(args, 0);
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
    if (Enough(argCount, 3) && self != nullptr)
        Command_MoveContact(self, Arg(args, 0), Arg(args, 1), GetArgBool(args, 2));
}

void F_ActionBounce(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (Enough(argCount, 2) && self != nullptr)
        Command_MoveBounce(self, GetArgBool(args, 0), GetArgBool(args, 1));
}

void F_ActionKillObject(ScriptValue*, CInstance* self, CInstance*, int, Args)
{
    if (self != nullptr)
        Command_DestroyInstance(self);
}

void F_ActionChangeObject(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (Enough(argCount, 2) && self != nullptr)
        Command_ChangeInstance(self, GetArgInt32(args, 0), GetArgBool(args, 1));
}

void F_ActionKillPosition(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 2))
        return;
    float x = 0;
    float y = 0;
    RelPoint(self, args, 0, &x, &y);
    Command_DestroyAtPosition(x, y);
}

void F_ActionSetSprite(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 2) || self == nullptr)
        return;
    Command_SetSprite(self, GetArgInt32(args, 0));
    const float scale = Arg(args, 1);
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}

void F_ActionAnotherRoom(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (Enough(argCount, 1))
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
    if (!Enough(argCount, 2) || self == nullptr)
        return;
    const int32_t alarm = GetArgInt32(args, 1);
    int32_t steps = GetArgInt32(args, 0);
    const int32_t current = self->GetAlarm(alarm);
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

// Any value as text, '#' a line break; a new text (MemFree).
char* MessageText(const ScriptValue* value)
{
    int32_t capacity = 0;
    char* start = nullptr;
    char* position = nullptr;
    AppendText(&position, &start, &capacity, "");
    AppendValueText(&position, &start, &capacity, value);
    ConvertHashNewlines(start);
    return start;
}

void F_ActionMessage(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 1))
        return;
    char* text = MessageText(&args[0]);
    ShowMessageDialog("", text);
    MemFree(text);
    IO_Clear();
}

void F_ActionShowInfo(ScriptValue*, CInstance*, CInstance*, int, Args)
{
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
    if (!Enough(argCount, 1))
        return;
    if (args[0].kind == KIND_STRING)
        Result_TakeText(result, VM_StrDup(StringValueText(&args[0])));
    else
        Result_SetReal(result, ValueToReal(&args[0]));
}

void F_ActionIfQuestion(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 1))
        return;
    char* text = MessageText(&args[0]);
    Result_SetReal(result, ShowQuestionDialog("", text) ? 1.0 : 0.0);
    MemFree(text);
    IO_Clear();
}

void F_ActionIfDice(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 1))
        return;
    const double sides = GetArgReal(args, 0);
    if (sides <= 1) {
        Result_SetReal(result, 1);
        return;
    }
    const double limit = sides * 1000.0 < 2147483647.0 ? sides * 1000.0 : 2147483647.0;
    Result_SetReal(result, Random_Below(static_cast<int32_t>(limit + 0.5)) <= 1000 ? 1.0 : 0.0);
}

void F_ActionIfMouse(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 1))
        return;
    const int32_t button = GetArgInt32(args, 0);
    bool answer = false;
    if (button == 0)
        answer = !IO_ButtonDown(1, 0) && !IO_ButtonDown(2, 0) && !IO_ButtonDown(3, 0);
    else if (button >= 1 && button <= 3)
        answer = IO_ButtonDown(button, 0) || IO_ButtonReleased(button, 0);
    Result_SetReal(result, answer ? 1.0 : 0.0);
}

template <typename T, T* variable>
void F_ActionIfValue(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Enough(argCount, 2))
        Result_SetReal(result, Compare(static_cast<double>(*variable), GetArgReal(args, 0), GetArgInt32(args, 1)) ? 1.0
                                                                                                                 : 0.0);
}

void F_ActionSetScore(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (Enough(argCount, 1))
        Score = s_relative ? Score + GetArgInt32(args, 0) : GetArgInt32(args, 0);
}

void F_ActionSetLife(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 1))
        return;
    const int32_t before = Lives;
    Lives = s_relative ? Lives + GetArgInt32(args, 0) : GetArgInt32(args, 0);
    if (before >= 1 && Lives <= 0)
        PerformEventAll(EV_OTHER, 6);
}

void F_ActionSetHealth(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Enough(argCount, 1))
        return;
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
    if (Enough(argCount, 1))
        Draw_SetColour(static_cast<uint32_t>(GetArgInt32(args, 0)));
}

} // namespace

void ActionFunctions_Register()
{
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
        {"action_change_object", F_ActionChangeObject, 2, 0},
        {"action_kill_position", F_ActionKillPosition, 2, 0},
        {"action_set_sprite", F_ActionSetSprite, 2, 0},
        {"action_another_room", F_ActionAnotherRoom, 1, 0},
        {"action_current_room", F_ActionCurrentRoom, 0, 0},
        {"action_previous_room", F_ActionPreviousRoom, 0, 0},
        {"action_next_room", F_ActionNextRoom, 0, 0},
        {"action_set_alarm", F_ActionSetAlarm, 2, 0},
        {"action_message", F_ActionMessage, 1, 0},
        {"action_show_info", F_ActionShowInfo, 0, 0},
        {"action_show_video", F_ActionShowVideo, 3, 1},
        {"action_end_game", F_ActionEndGame, 0, 0},
        {"action_restart_game", F_ActionRestartGame, 0, 0},
        {"action_if", F_ActionIf, 1, 0},
        {"action_if_question", F_ActionIfQuestion, 1, 0},
        {"action_if_dice", F_ActionIfDice, 1, 0},
        {"action_if_mouse", F_ActionIfMouse, 1, 0},
        {"action_if_score", F_ActionIfValue<int32_t, &Score>, 2, 0},
        {"action_if_life", F_ActionIfValue<int32_t, &Lives>, 2, 0},
        {"action_if_health", F_ActionIfValue<double, &Health>, 2, 0},
        {"action_set_score", F_ActionSetScore, 1, 0},
        {"action_highscore_clear", F_ActionHighscoreClear, 0, 0},
        {"action_set_life", F_ActionSetLife, 1, 0},
        {"action_set_health", F_ActionSetHealth, 1, 0},
        {"action_color", F_ActionColour, 1, 0},
        {"action_colour", F_ActionColour, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
