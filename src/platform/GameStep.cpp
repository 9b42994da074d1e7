// The game step (see GameStep.h).
#include "platform/GameStep.h"

#include "data/Options.h"
#include "overlay/DebugOverlay.h"
#include "vm/Profiler.h"
#include "draw/RenderFrame.h"
#include "instance/CollisionTree.h"
#include "net/Async.h"
#include "net/Network.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/FramePasses.h"
#include "instance/Instance.h"
#include "particle/ParticleSystemLayer.h"
#include "particle/ParticleSystemUpdate.h"
#include "platform/InputEvents.h"
#include "platform/Gestures.h"
#include "platform/Joystick.h"
#include "platform/IO.h"
#include "platform/RunLoop.h"
#include "platform/Steam.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "render/GPUState.h"
#include "room/FrameStep.h"
#include "room/Room.h"
#include "room/RunPendingLoad.h"
#include "vm/GC.h"
#include "services/ServicesTick.h"
#include "vm/MainLoop.h"
#include "vm/RoomState.h"

namespace {

void TimedUpdateActiveLists()
{
    ProfilePhaseScope mark(PHASE_UPDATE_ACTIVE_LISTS);
    UpdateActiveLists();
}

void TimedHandleStep(int32_t subtype)
{
    ProfilePhaseScope mark(PHASE_HANDLE_STEP);
    HandleStep(subtype);
}

// The step's "update lists": apply the pending changes and move the particle
// systems whose depth changed onto their new layers (before the next
// drawing), then report whether a room change is pending (the step then
// ends).
bool UpdateListsAndCheckRoomChange()
{
    TimedUpdateActiveLists();
    ParticleSystem_ProcessRelayer();
    return NewRoom != ROOM_NO_CHANGE;
}

}  // namespace

void DoAStep()
{
    FrameStep_StartClock();

    DebugOverlay_BeginBar(0xFF808080u, "Garbage Collector");
    GC_Tick();
    DebugOverlay_EndBar();
    // Whatever reached the device behind the state cache's back (a reset,
    // another context's drawing) is put right once a step.
    GPUState_ForceApply();
    // A game load waits for here: a step runs on one world from its start.
    Run_ApplyPendingLoad();
    DebugOverlay_BeginBar(0xFF00FF00u, "IO&Nimbo");
    IO_Update();
    Services_Tick();
    DebugOverlay_EndBar();

    if (RunnerOptions.FreezeWhenInactive && !Window_HasFocus())
        return;

    // The update phase's bar stays open when a room change ends the step
    // early: the frame's drawing of the overlay closes it.
    DebugOverlay_BeginBar(0xFF0000FFu, "Update");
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
        Run_Room->UpdateLayers(GameTimer.GetFPS());

    TimedHandleStep(EV_STEP_BEGIN);
    if (UpdateListsAndCheckRoomChange())
        return;
    Network_Update();
    Steam_Tick();
    if (UpdateListsAndCheckRoomChange())
        return;
    if (someTimeline)
        FramePasses_TimelineEvents();
    if (UpdateListsAndCheckRoomChange())
        return;
    {
        ProfilePhaseScope mark(PHASE_HANDLE_ALARM);
        HandleAlarm();
    }
    if (UpdateListsAndCheckRoomChange())
        return;
    Input_HandleKeyboard();
    if (UpdateListsAndCheckRoomChange())
        return;
    HandleJoystick();
    if (UpdateListsAndCheckRoomChange())
        return;
    {
        ProfilePhaseScope mark(PHASE_HANDLE_MOUSE);
        // The gestures open the mouse events' pass.
        Gestures_Update();
        Input_HandleMouse();
    }
    if (UpdateListsAndCheckRoomChange())
        return;
    TimedHandleStep(EV_STEP_NORMAL);
    if (UpdateListsAndCheckRoomChange())
        return;
    // A physics world moves its instances and raises their collisions.
    bool physicsMoved = false;
    {
        ProfilePhaseScope mark(PHASE_HANDLE_INSTANCE_MOVEMENT);
        physicsMoved = HandleInstanceMovement(somePath);
    }
    if (UpdateListsAndCheckRoomChange())
        return;
    {
        ProfilePhaseScope mark(PHASE_HANDLE_OTHER);
        HandleOther();
    }
    if (UpdateListsAndCheckRoomChange())
        return;
    Run_AsyncEvents();
    if (UpdateListsAndCheckRoomChange())
        return;
    if (!physicsMoved) {
        ProfilePhaseScope mark(PHASE_HANDLE_COLLISION);
        HandleCollision();
    }
    if (UpdateListsAndCheckRoomChange())
        return;
    TimedHandleStep(EV_STEP_END);
    if (UpdateListsAndCheckRoomChange())
        return;
    {
        ProfilePhaseScope mark(PHASE_PARTICLE_UPDATE_ALL);
        ParticleSystem_UpdateAll();
    }
    if (UpdateListsAndCheckRoomChange())
        return;

    if (Run_Room != nullptr)
        Run_Room->RemoveDestroyedInstances();
    DebugOverlay_EndBar();
    if (DrawEventsEnabled) {
        DebugOverlay_BeginBar(0xFF00FFFFu, "Draw");
        {
            ProfilePhaseScope mark(PHASE_DRAW_ROOM);
            Render_DrawRoom();
        }
        TimedUpdateActiveLists();
        DebugOverlay_EndBar();
    }
    DebugOverlay_BeginBar(0xFF008080u, "Scroll");
    if (Run_Room != nullptr)
        Run_Room->ScrollBackgrounds();
    DebugOverlay_EndBar();
    TimedUpdateActiveLists();
    ++FrameCounter;
}
