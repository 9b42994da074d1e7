// The path and time line actions (see ActionFunctions.h). A relative
// position or speed is added to the current one; an instance without path
// or time line state counts its path values as 0 and its time line values
// as -1, as the instance variables read them.
#include "platform/ActionFunctions.h"

#include <cstdint>

#include "instance/Instance.h"
#include "vm/BuiltinApi.h"
#include "vm/InstancePathState.h"

namespace {

using Args = ScriptValue*;

// These handlers start, move and stop an instance's path and time line, acting on the calling
// instance and doing nothing when it is null. Path changes go through the instance's own methods,
// while time line changes write the path state's fields and the instance flags directly. Whether a
// time line runs or loops is held in flag bits, apart from its index, position and speed, so
// pausing keeps the place and starting resumes from it.
void F_ActionPath(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    // Argument 3 is inverted and passed ahead of argument 2, so the last two script arguments
    // change places.
    if (BuiltinApi_ArgsEnough(argCount, 4) && self != nullptr)
        self->StartPath(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1), 1.0f, 0.0f, !GetArgBool(args, 3),
                        GetArgInt32(args, 2));
}

void F_ActionPathEnd(ScriptValue*, CInstance* self, CInstance*, int, Args)
{
    // Ending a path is done by starting path -1 at speed 0.
    if (self != nullptr)
        self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

void F_ActionPathPosition(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1) || self == nullptr)
        return;
    // m_pathState may be null, so it is tested before reading. With 0.25 stored, a relative 0.5
    // sets 0.75.
    const float current = self->m_pathState != nullptr ? self->m_pathState->pathPosition : 0.0f;
    self->SetPathPosition(Action_Rel(current, GetArgRealAsFloat(args, 0)));
}

void F_ActionPathSpeed(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1) || self == nullptr)
        return;
    const float current = self->m_pathState != nullptr ? self->m_pathState->pathSpeed : 0.0f;
    self->SetPathSpeed(Action_Rel(current, GetArgRealAsFloat(args, 0)));
}

void SetRunning(CInstance* self, bool running)
{
    // Only this one bit changes; the loop bit and the other instance flags stay as they were.
    if (running)
        self->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    else
        self->m_instanceFlags &= ~INSTANCE_TIMELINE_RUNNING;
}

// Sets index, position and the running bit. Speed and the loop bit are left alone, so a caller
// that wants looping changed must do so itself.
void StartTimeline(CInstance* self, const ScriptValue* args, bool running)
{
    InstancePathState* state = self->PathState();
    state->timelineIndex = GetArgInt32(args, 0);
    state->timelinePosition = GetArgRealAsFloat(args, 1);
    SetRunning(self, running);
}

void F_ActionSetTimeline(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 2) && self != nullptr)
        StartTimeline(self, args, true);
}

void F_ActionTimelineSet(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 4) || self == nullptr)
        return;
    // Argument 2 is a start choice in which 0 means run at once; any other value sets the time
    // line up paused.
    StartTimeline(self, args, GetArgInt32(args, 2) == 0);
    // Only exactly 1 turns looping on; any other value, 2 included, turns it off.
    if (GetArgInt32(args, 3) == 1)
        self->m_instanceFlags |= INSTANCE_TIMELINE_LOOP;
    else
        self->m_instanceFlags &= ~INSTANCE_TIMELINE_LOOP;
}

// The member pointer picks the field at compile time, giving the position and speed actions one
// body.
template <float InstancePathState::*Field>
void F_ActionTimelineField(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1) || self == nullptr)
        return;
    // Read from m_pathState before PathState() is called, so an instance without state counts as
    // -1: a relative 5 then stores 4.
    const float current = self->m_pathState != nullptr ? self->m_pathState->*Field : -1.0f;
    self->PathState()->*Field = Action_Rel(current, GetArgRealAsFloat(args, 0));
}

void F_ActionTimelineStart(ScriptValue*, CInstance* self, CInstance*, int, Args)
{
    if (self != nullptr)
        SetRunning(self, true);
}

void F_ActionTimelinePause(ScriptValue*, CInstance* self, CInstance*, int, Args)
{
    if (self != nullptr)
        SetRunning(self, false);
}

void F_ActionTimelineStop(ScriptValue*, CInstance* self, CInstance*, int, Args)
{
    if (self == nullptr)
        return;
    // Stopping rewinds as well, which is what sets it apart from pausing; the index and speed
    // remain, so a later start plays the same time line from 0.
    self->PathState()->timelinePosition = 0.0f;
    SetRunning(self, false);
}

}  // namespace

void ActionTimeline_Register()
{
    // The two field actions are instantiations of one template, so a further float field needs
    // only another row here.
    static const BuiltinRow kRows[] = {
        {"action_path", F_ActionPath, 4, 0},
        {"action_path_end", F_ActionPathEnd, 0, 0},
        {"action_path_position", F_ActionPathPosition, 1, 0},
        {"action_path_speed", F_ActionPathSpeed, 1, 0},
        {"action_set_timeline", F_ActionSetTimeline, 2, 0},
        {"action_timeline_set", F_ActionTimelineSet, 4, 0},
        {"action_set_timeline_position", F_ActionTimelineField<&InstancePathState::timelinePosition>, 1, 0},
        {"action_set_timeline_speed", F_ActionTimelineField<&InstancePathState::timelineSpeed>, 1, 0},
        {"action_timeline_start", F_ActionTimelineStart, 0, 0},
        {"action_timeline_pause", F_ActionTimelinePause, 0, 0},
        {"action_timeline_stop", F_ActionTimelineStop, 0, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
