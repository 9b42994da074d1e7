// The instance, room and game commands (see CommandGame.h).
#include "instance/CommandGame.h"

#include <cstdio>

#include "data/CodeChunks.h"
#include "data/Objects.h"
#include "data/RoomTable.h"
#include "data/SpriteTable.h"
#include "console/DebugMessages.h"
#include "instance/CollisionTests.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "instance/InstanceIterator.h"
#include "vm/Code.h"
#include "vm/GameEnd.h"
#include "vm/MainLoop.h"
#include "vm/RoomState.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"
#include "vm/Variables.h"

namespace {

// Set while the game-end code list runs.
bool s_gameEnding = false;

void ReportWithNumber(const char* message, int32_t number, bool fatal)
{
    char text[160];
    // The size limit cuts a message that is too long instead of writing past the buffer.
    snprintf(text, sizeof text, "%s%d", message, number);
    ReportRuntimeError(text, fatal);
}

// The room change to a room of the order, or the fatal stop when there is
// none to go to.
void GotoOrStop(int32_t room, const char* failure)
{
    // A negative room means the order has nowhere to go. The stop request is written after the
    // report, so it is what remains in NewRoom.
    if (room < 0) {
        ReportRuntimeError(failure, true);
        NewRoom = ROOM_STOP_GAME;
        return;
    }
    Command_RoomGoto(room);
}

}  // namespace

void Command_ChangeInstance(CInstance* instance, int32_t objectIndex, bool performEvents)
{
    if (instance == nullptr)
        return;
    if (!Object_IsValid(objectIndex)) {
        ReportWithNumber("Asking to change into non-existing object: ", objectIndex, false);
        return;
    }
    // Changing to the object it already has does nothing at all, so no events run and the instance
    // is not created afresh.
    if (objectIndex == instance->m_objectIndex)
        return;
    // An instance already being destroyed has had these events started by Command_DestroyInstance,
    // so they are not run a second time.
    if (performEvents && (instance->m_instanceFlags & INSTANCE_BEING_DESTROYED) == 0) {
        PerformInstanceEvent(instance, instance, EV_DESTROY, 0);
        PerformInstanceEvent(instance, instance, EV_CLEANUP, 0);
    }
    // The switch sits between the two groups of events: destroy and clean-up run while the
    // instance still has its old object, pre-create and create once it has the new one.
    instance->SetObjectIndex(objectIndex);
    if (performEvents) {
        PerformInstanceEvent(instance, instance, EV_PRE_CREATE, 0);
        PerformInstanceEvent(instance, instance, EV_CREATE, 0);
    }
}

void Command_ChangeAtPosition(float x, float y, int32_t objectIndex, bool performEvents)
{
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;) {
        // Read before the change, because the events it runs may alter the list around this
        // instance.
        CInstance* next = instance->m_nextInRoom;
        if (CollisionTests_Point(instance, x, y, true))
            Command_ChangeInstance(instance, objectIndex, performEvents);
        instance = next;
    }
}

void Command_DestroyAtPosition(float x, float y)
{
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;) {
        // Taken first for the same reason: destroying runs events and marks the instance.
        CInstance* next = instance->m_nextInRoom;
        if (CollisionTests_Point(instance, x, y, true))
            Command_DestroyInstance(instance);
        instance = next;
    }
}

void Command_SetSprite(CInstance* instance, int32_t sprite)
{
    if (instance == nullptr)
        return;
    // An invalid sprite is reported as non-fatal and the instance keeps the sprite it has.
    if (!Sprite_IsValid(sprite)) {
        ReportWithNumber("Setting instance to non-existing sprite: ", sprite, false);
        return;
    }
    instance->SetSpriteIndex(sprite);
}

void Command_DestroyInstance(CInstance* instance)
{
    if (instance == nullptr || (instance->m_instanceFlags & INSTANCE_BEING_DESTROYED) != 0)
        return;
    // Set before the events, so a destroy event that destroys its own instance again returns at
    // the check above instead of recursing.
    instance->m_instanceFlags |= INSTANCE_BEING_DESTROYED;
    PerformInstanceEvent(instance, instance, EV_DESTROY, 0);
    PerformInstanceEvent(instance, instance, EV_CLEANUP, 0);
    // Marked last, so the instance is not yet marked as destroyed while its events run.
    Instance_MarkDestroyed(instance);
}

void InstanceDestroyTarget(CInstance* self, CInstance* other, int32_t target, bool performEvents)
{
    // Collected first: the events may create, change or destroy instances.
    List<CInstance> victims;
    InstanceIterator_CollectLive(target, self, other, &victims);
    for (int i = 0; i < victims.Count(); ++i) {
        CInstance* instance = victims.Get(i);
        // An event of an earlier victim may already have destroyed or deactivated this one.
        if (!instance->IsActive())
            continue;
        if (performEvents) {
            Command_DestroyInstance(instance);
        } else {
            // Leaving out the events skips just the destroy event; clean-up still runs.
            PerformInstanceEvent(instance, instance, EV_CLEANUP, 0);
            Instance_MarkDestroyed(instance);
        }
    }
}

void Command_RoomGoto(int32_t room)
{
    // This records a request and does not change the room itself. For an invalid room, the request
    // is replaced by the stop after the report.
    NewRoom = room;
    TransitionKind = 0;
    if (!Room_IsValid(room)) {
        ReportWithNumber("Unexisting room number: ", room, true);
        NewRoom = ROOM_STOP_GAME;
    }
}

void Command_RoomRestart()
{
    // A restart is a request for the room that is already current.
    Command_RoomGoto(CurrentRoomIndex);
}

void Command_RoomGotoNext()
{
    // "Next" follows the room order, not the index: with the order 4, 7, 2, going on from 4
    // requests 7, and going on from 2 stops the game. A negative answer from Room_Next ends the
    // same way.
    if (CurrentRoomIndex == Room_Last()) {
        GotoOrStop(-1, "Moving to next room after the last room.");
        return;
    }
    GotoOrStop(Room_Next(CurrentRoomIndex), "Moving to next room after the last room.");
}

void Command_RoomGotoPrevious()
{
    if (CurrentRoomIndex == Room_First()) {
        GotoOrStop(-1, "Moving to previous room before the first room.");
        return;
    }
    GotoOrStop(Room_Previous(CurrentRoomIndex), "Moving to previous room before the first room.");
}

void Command_GameEnd()
{
    // While this is up, code in the list that calls Command_EndGameUnlessEnding does not start the
    // list again.
    s_gameEnding = true;
    // The code runs with the global object as both self and other, as no instance is involved.
    CInstance* global = reinterpret_cast<CInstance*>(GlobalObject);
    for (int32_t n = 0; n < CodeChunks.gameEndCount; ++n) {
        // Each entry gets its own code object, deleted after the run. The result is set to
        // undefined first, so releasing it is valid even if the code returns nothing.
        CCode* code = new CCode(CodeChunks.gameEnd[n], 0);
        ScriptValue result;
        SetValueUndefined(&result);
        Code_ExecuteOrReport(global, global, code, &result, 0);
        ReleaseValue(&result);
        DeleteCodeObject(code);
    }
    // The list runs once per process run, a restarted game included.
    CodeChunks.gameEndCount = -1;
    s_gameEnding = false;
    // Written after the list, so it replaces any room that the game-end code asked for.
    NewRoom = ROOM_END_GAME;
}

void Command_EndGameUnlessEnding()
{
    if (!s_gameEnding)
        Command_GameEnd();
}

void Command_GameRestart()
{
    // Just a request, like a room change; the game-end code is not run here.
    NewRoom = ROOM_RESTART_GAME;
    Debug_PostMessage(DEBUG_MESSAGE_RUN, "Game restarted");
}
