// The game step and its pending changes (see FrameStep.h).
#include "room/FrameStep.h"

#include "data/Header.h"
#include "data/Options.h"
#include "data/Room.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/FramePasses.h"
#include "room/Layer.h"
#include "vm/GC.h"
#include "vm/Instance.h"
#include "vm/MainLoop.h"
#include "vm/RoomState.h"
#include "vm/Timing.h"

namespace {

int64_t s_lastStepStart = 0;
int64_t s_stepDelta = 0;
bool (*s_windowActive)() = nullptr;
double (*s_frameRate)() = nullptr;
void (*s_inputUpdate)() = nullptr;

// The step's "update lists": apply the pending changes, then report whether
// a room change is pending (the step then ends).
bool UpdateListsAndCheckRoomChange()
{
    UpdateActiveLists();
    return NewRoom != ROOM_NO_CHANGE;
}

// Version-2 games: each changed instance goes to the layer its depth or
// layer id now calls for. Legacy depth order: every changed instance that is
// not deactivated leaves the active list first, then each is inserted again
// by its depth, so the order among them is the order they changed in.
void ProcessDepthChanges(List<CInstance>& changed)
{
    if (Header.version2) {
        for (int i = 0; i < changed.Count(); ++i) {
            CInstance* instance = changed.Get(i);
            if ((instance->m_instanceFlags & INSTANCE_ON_LAYER) != 0)
                Layer_InstanceDepthChanged(Run_Room, instance);
            else
                Layer_AddInstance(Run_Room, instance);
        }
        changed.Clear();
        return;
    }
    for (int i = 0; i < changed.Count(); ++i) {
        CInstance* instance = changed.Get(i);
        if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) == 0)
            RoomActiveInstances.Remove(instance);
    }
    for (int i = 0; i < changed.Count(); ++i) {
        CInstance* instance = changed.Get(i);
        if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) == 0)
            RoomActiveInstances.InsertByDepth(instance);
    }
    changed.Clear();
}

} // namespace

void FrameStep_SetWindowActiveQuery(bool (*query)())
{
    s_windowActive = query;
}

void FrameStep_SetFrameRateQuery(double (*query)())
{
    s_frameRate = query;
}

void FrameStep_SetInputUpdate(void (*update)())
{
    s_inputUpdate = update;
}

int64_t FrameStep_Delta()
{
    return s_stepDelta;
}

void FrameStep_SetTimeBase(int64_t time)
{
    s_lastStepStart = time;
    s_stepDelta = 0;
}

void Run_ResetPendingLists()
{
    PendingInstanceLists& pending = PendingInstanceList();
    pending.changedObject.Clear();
    pending.depthChanged.Clear();
}

void UpdateActiveLists()
{
    PendingInstanceLists& pending = PendingInstanceList();
    if (pending.reactivated.Count() > 0) {
        if (Run_Room != nullptr)
            Run_Room->ReactivateInstances();
        pending.reactivated.Clear();
    }
    if (pending.changedObject.Count() > 0) {
        // Relinking may not add to this list; a change made meanwhile waits
        // for the next phase.
        for (int i = 0; i < pending.changedObject.Count(); ++i)
            pending.changedObject.Get(i)->RelinkLists();
        pending.changedObject.Clear();
    }
    if (pending.depthChanged.Count() > 0)
        ProcessDepthChanges(pending.depthChanged);
}

void Run_AdvanceImageIndex(CInstance* instance)
{
    instance->m_imageIndex += instance->m_imageSpeed;
    const int32_t count = instance->GetImageNumber();
    const float index = instance->GetImageIndex();
    if (index >= static_cast<float>(count))
        instance->m_imageIndex = index - static_cast<float>(count);
    else if (index < 0.0f)
        instance->m_imageIndex = index + static_cast<float>(count);
    else
        return;
    PerformInstanceEvent(instance, instance, EV_OTHER, EV_ANIMATION_END);
}

bool HandleInstanceMovement(bool /*somePath*/)
{
    const uint64_t stamp = EventCounter++;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;) {
        CInstance* next = instance->m_nextInRoom;
        if (instance->IsActive() && instance->m_creationStamp <= stamp)
            instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
        instance = next;
    }
    return false;
}

void DoAStep()
{
    const int64_t now = Timing_Time();
    s_stepDelta = now - s_lastStepStart;
    s_lastStepStart = now;

    GC_Tick();
    if (s_inputUpdate != nullptr)
        s_inputUpdate();

    if (RunnerOptions.FreezeWhenInactive && s_windowActive != nullptr && !s_windowActive())
        return;

    // Previous positions and image animation, noting whether any instance
    // runs a time line.
    bool someTimeline = false;
    bool somePath = false;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;) {
        CInstance* next = instance->m_nextInRoom;
        instance->m_xPrevious = instance->m_x;
        instance->m_yPrevious = instance->m_y;
        if (InstancePathState* state = instance->m_pathState) {
            state->pathPositionPrevious = state->pathPosition;
            somePath = somePath || state->pathIndex >= 0;
        }
        Run_AdvanceImageIndex(instance);
        someTimeline = someTimeline || (instance->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) != 0;
        instance = next;
    }
    if (Run_Room != nullptr)
        Run_Room->UpdateLayers(s_frameRate != nullptr ? s_frameRate() : 0.0);

    HandleStep(EV_STEP_BEGIN);
    if (UpdateListsAndCheckRoomChange())
        return;
    if (someTimeline)
        Run_TimelineEvents();
    if (UpdateListsAndCheckRoomChange())
        return;
    HandleAlarm();
    if (UpdateListsAndCheckRoomChange())
        return;
    HandleKeyboard();
    if (UpdateListsAndCheckRoomChange())
        return;
    HandleJoystick();
    if (UpdateListsAndCheckRoomChange())
        return;
    HandleMouse();
    if (UpdateListsAndCheckRoomChange())
        return;
    HandleStep(EV_STEP_NORMAL);
    if (UpdateListsAndCheckRoomChange())
        return;
    HandleInstanceMovement(somePath);
    if (UpdateListsAndCheckRoomChange())
        return;
    HandleOther();
    if (UpdateListsAndCheckRoomChange())
        return;
    HandleStep(EV_STEP_END);
    if (UpdateListsAndCheckRoomChange())
        return;

    if (Run_Room != nullptr)
        Run_Room->RemoveDestroyedInstances();
    if (DrawEventsEnabled) {
        DrawRoom();
        UpdateActiveLists();
    }
    if (Run_Room != nullptr)
        Run_Room->ScrollBackgrounds();
    UpdateActiveLists();
    ++FrameCounter;
}
