// Room switching, game start and game end (see RunRoomSwitch.h).
#include "audio/AudioFunctions.h"
#include "room/RunRoomSwitch.h"

#include "audio/AudioVoice.h"
#include "data/Header.h"
#include "console/Console.h"
#include "console/DebugMessages.h"
#include "instance/CollisionTree.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "instance/ObjectLists.h"
#include "data/Options.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GraphicsState.h"
#include "room/Camera.h"
#include "room/Layer.h"
#include "room/LayerLifecycle.h"
#include "room/Room.h"
#include "room/RoomServices.h"
#include "room/RunPendingLoad.h"
#include "vm/Code.h"
#include "vm/EventContext.h"
#include "vm/ScopedRestore.h"
#include "vm/GC.h"
#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/PendingInstanceList.h"
#include "vm/Random.h"
#include "vm/RoomState.h"
#include "vm/RunnerState.h"
#include "vm/Timing.h"
#include "vm/Variables.h"

namespace {

// One slot per room index; the running room sits in its own slot.
CRoom** s_storedRooms = nullptr;
int32_t s_storedCount = 0;
// Copies of the persistent instances of the room that just ended.
CInstance** s_carry = nullptr;
int32_t s_carryCount = 0;
int32_t s_carryCapacity = 0;

void GrowStoredRooms(int32_t count)
{
    if (count <= s_storedCount)
        return;
    const size_t size = sizeof(CRoom*) * static_cast<size_t>(count);
    if (MEM_REALLOC_PTR(s_storedRooms, size) == nullptr)
        FatalOutOfMemory(size);
    for (int32_t n = s_storedCount; n < count; ++n)
        s_storedRooms[n] = nullptr;
    s_storedCount = count;
}

void FreeStoredRooms()
{
    MemFree(s_storedRooms);
    s_storedRooms = nullptr;
    s_storedCount = 0;
}

void CarryAppend(CInstance* instance)
{
    if (s_carryCount == s_carryCapacity) {
        const int32_t capacity = s_carryCount + 6;
        const size_t size = sizeof(CInstance*) * static_cast<size_t>(capacity);
        if (MEM_REALLOC_PTR(s_carry, size) == nullptr)
            FatalOutOfMemory(size);
        s_carryCapacity = capacity;
    }
    s_carry[s_carryCount++] = instance;
}

void CarryReset(int32_t capacity)
{
    for (int32_t n = 0; n < s_carryCount; ++n)
        Instance_Delete(s_carry[n]);
    MemFree(s_carry);
    s_carry = nullptr;
    s_carryCount = 0;
    s_carryCapacity = 0;
    if (capacity > 0) {
        const size_t size = sizeof(CInstance*) * static_cast<size_t>(capacity);
        s_carry = static_cast<CInstance**>(MEM_ALLOC(size));
        if (s_carry == nullptr)
            FatalOutOfMemory(size);
        s_carryCapacity = capacity;
    }
}

void Purge()
{
    if (Run_Room != nullptr)
        Run_Room->RemoveDestroyedInstances();
}

void RememberList(const RoomInstanceList& list, GCGeneration* record)
{
    for (CInstance* instance = list.first; instance != nullptr; instance = instance->m_nextInRoom)
        record->Remember(instance, true);
}

// The instances of the running room, of stored rooms and of the carry list
// are alive however the scripts hold them.
void RunRoomSwitchVisitRoots(GCGeneration* record)
{
    RememberList(RoomActiveInstances, record);
    RememberList(RoomDeactivatedInstances, record);
    for (int32_t n = 0; n < s_storedCount; ++n) {
        if (s_storedRooms[n] != nullptr) {
            RememberList(s_storedRooms[n]->storedActive, record);
            RememberList(s_storedRooms[n]->storedDeactivated, record);
        }
    }
    for (int32_t n = 0; n < s_carryCount; ++n)
        record->Remember(s_carry[n], true);
}

void RunCode(CCode* code, CInstance* self)
{
    if (code == nullptr)
        return;
    ScriptValue result;
    Code_ExecuteOrReport(self, self, code, &result, 0);
    ReleaseValue(&result);
}

void RunRoomCreationCode(CRoom* room)
{
    const ScopedRestore context(CurrentEventContext,
                                EventContext{EVENT_CONTEXT_ROOM_CREATION, -1, -1, CurrentEventContext.shaderName,
                                             CurrentEventContext.fragmentShader});
    if (HasCompiledGameCode) {
        CInstance* global = reinterpret_cast<CInstance*>(GlobalObject);
        RunCode(room->creationCode, global);
    } else {
        CInstance* temporary = Instance_Create(0.0f, 0.0f, 0, 0, false);
        RunCode(room->creationCode, temporary);
        Instance_Delete(temporary);
    }
}

// The carried copies enter the room being started, in carry order.
void PlaceCarriedInstances(CRoom* room)
{
    for (int32_t n = 0; n < s_carryCount; ++n) {
        CInstance* carried = s_carry[n];
        CInstance* target = nullptr;
        for (CInstance* walk = room->ActiveList().first; walk != nullptr; walk = walk->m_nextInRoom) {
            if (walk->m_id == carried->m_id) {
                target = walk;
                break;
            }
        }
        if (target != nullptr) {
            // A room made again from its asset holds its own instance with
            // the carried id: it becomes the carried instance.
            if (g_IsVersion2Runtime) {
                target->m_depth = carried->m_depth;
                Layer_RemoveInstance(room, target);
            }
            target->CopyFrom(carried, true);
        } else {
            target = Instance_Create(carried->m_x, carried->m_y, carried->m_id, carried->m_objectIndex, false);
            if (g_IsVersion2Runtime)
                target->m_depth = carried->m_depth;
            target->CopyFrom(carried, true);
            room->AddExistingInstance(target);
        }
        target->m_layerId = -1;
        target->m_instanceFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE);
        target->m_instanceFlags |= INSTANCE_CARRIED;
        Layer_AddInstance(room, target);
        Instance_Delete(carried);
        s_carry[n] = nullptr;
    }
    MemFree(s_carry);
    s_carry = nullptr;
    s_carryCount = 0;
    s_carryCapacity = 0;
}

// Pre Create, pre-creation code, Create and creation code of each new
// instance, in record order.
void RunRoomSwitchRunCreationEvents(CRoom* room)
{
    for (int32_t n = 0; n < room->newInstanceCount; ++n) {
        CInstance* instance = InstanceIdMap_Find(room->newInstanceIds[n]);
        if (instance == nullptr || (instance->m_instanceFlags & INSTANCE_DESTROYED) != 0)
            continue;
        if ((instance->m_instanceFlags & INSTANCE_CARRIED) != 0) {
            instance->m_instanceFlags &= ~INSTANCE_CARRIED;
            continue;
        }
        PerformInstanceEvent(instance, instance, EV_PRE_CREATE, 0);
        RunCode(instance->m_preCreationCode, instance);
        PerformInstanceEvent(instance, instance, EV_CREATE, 0);
        RunCode(instance->m_creationCode, instance);
        instance->m_instanceFlags |= INSTANCE_CREATED;
    }
    MemFree(room->newInstanceIds);
    room->newInstanceIds = nullptr;
    room->newInstanceCount = 0;
}

}  // namespace

void SetCurrentRoom(CRoom* room)
{
    if (Run_Room == room)
        return;
    if (Run_Room != nullptr) {
        Run_Room->storedActive = RoomActiveInstances;
        Run_Room->storedDeactivated = RoomDeactivatedInstances;
    }
    RoomActiveInstances = RoomInstanceList();
    RoomDeactivatedInstances = RoomInstanceList();
    Run_Room = room;
    if (room != nullptr) {
        RoomActiveInstances = room->storedActive;
        RoomDeactivatedInstances = room->storedDeactivated;
        room->storedActive = RoomInstanceList();
        room->storedDeactivated = RoomInstanceList();
    }
}

int32_t Run_StoredRoomCount()
{
    return s_storedCount;
}

void Run_SetStoredRooms(CRoom** rooms, int32_t count)
{
    FreeStoredRooms();
    s_storedRooms = rooms;
    s_storedCount = rooms != nullptr ? count : 0;
}

CRoom* Run_GetStoredRoom(int32_t index)
{
    return index >= 0 && index < s_storedCount ? s_storedRooms[index] : nullptr;
}

int32_t Run_CarryCount()
{
    return s_carryCount;
}

void Run_DestroyRunningRoom(CRoom* room)
{
    if (room == nullptr)
        return;
    CRoom* previous = Run_Room;
    SetCurrentRoom(room);
    if (g_IsVersion2Runtime) {
        CInstance* next = nullptr;
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = next) {
            next = instance->m_nextInRoom;
            if ((instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT)) == 0)
                PerformInstanceEvent(instance, instance, EV_CLEANUP, 0);
        }
    }
    room->ClearActiveInstances();
    room->ClearInactiveInstances();
    SetCurrentRoom(previous == room ? nullptr : previous);
    MemFree(room->newInstanceIds);
    room->newInstanceIds = nullptr;
    room->newInstanceCount = 0;
    delete room;
}

void Run_StartGame()
{
    GC_AddRootVisitor(RunRoomSwitchVisitRoots);
    // Each game starts with the game's own draw colour and at the header's
    // game speed, whatever the last one set them to.
    if (g_IsVersion2Runtime) {
        Draw_ResetColour();
        GameTimer.SetFPS(Header.framesPerSecond);
    }
    Random_SetSeed(0);
    ObjectLists_Build();
    // Each game starts with these; health, the display switches and the
    // captions carry over from a game before.
    Score = 0;
    Lives = -1;
    CursorSprite = -1;
    FrameCounter = 0;
    TransitionKind = 0;
    // The arrow unless the game's options hide the cursor, and the texture
    // interpolation the header asks for, whatever the last game left.
    g_RoomServices.setCursor(RunnerOptions.ShowCursor ? 0 : -1);
    Graphics_SetInterpolation(Graphics_GetInterpolationDefault());
    Room_SetLastInstanceId(Header.lastInstanceId);
    FreeStoredRooms();
    GrowStoredRooms(Room_SlotCount());
    CarryReset(0);
    if (!g_RoomServices.runExtensionInit())
        return;
    NewRoom = Room_First();
    Run_StartRoom(NewRoom, true);
    if (NewRoom >= 0) {
        Run_EndRoom(false);
        Run_StartRoom(NewRoom, false);
    }
    // Every start, whichever audio system the game uses, or none.
    Audio_PostSystemStatus();
    MemoryManager_DumpTotal();
}

void Run_GotoRoom(int32_t index)
{
    Debug_PostMessage(DEBUG_MESSAGE_RUN, "Room switch from %s to %s", Run_Room != nullptr ? Run_Room->name : "<none>",
                      Room_GetName(index));
    Run_EndRoom(false);
    Run_StartRoom(index, false);
}

void Run_EndRoom(bool gameEnding)
{
    CRoom* room = Run_Room;
    if (room == nullptr)
        return;
    for (const RoomView& view : room->views) {
        if (CCamera* camera = view.camera != -1 ? g_CameraManager.FindCamera(view.camera) : nullptr)
            camera->m_keptWithPersistentRoom = room->persistent;
    }
    if (g_IsVersion2Runtime)
        g_CameraManager.RoomEnd();
    room->RemoveDestroyedInstances();
    {
        // The events run with no room change pending; the one that is comes
        // back after them.
        const ScopedRestore pending(NewRoom, ROOM_NO_CHANGE);
        PerformEventAll(EV_OTHER, EV_ROOM_END);
        Purge();
        if (gameEnding) {
            room->CleanUpPersistentInstances();
            PerformEventAll(EV_OTHER, EV_GAME_END);
            Purge();
        }
    }
    g_RoomServices.roomEnded();

    CarryReset(10);
    constexpr uint32_t carriedMask = INSTANCE_PERSISTENT | INSTANCE_DESTROYED | INSTANCE_DEACTIVATED;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        if ((instance->m_instanceFlags & carriedMask) != INSTANCE_PERSISTENT)
            continue;
        CInstance* copy = Instance_Create(instance->m_x, instance->m_y, instance->m_id, instance->m_objectIndex, false);
        copy->CopyFrom(instance, false);
        CarryAppend(copy);
        Instance_MarkDestroyed(instance);
    }
    Purge();

    const int32_t index = CurrentRoomIndex;
    CollisionTree_Reset();
    if (room->persistent) {
        // The room keeps its instances, out of the object lists and the id
        // table until it runs again.
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
            if ((instance->m_instanceFlags & carriedMask) != 0)
                continue;
            if (instance->m_object != nullptr)
                Object_RemoveInstance(instance->m_object, instance);
            // Off its layer, but the layer id stays, so that the next start
            // puts it back on the same layer.
            const int32_t layerId = instance->m_layerId;
            Layer_RemoveInstance(room, instance);
            instance->m_layerId = layerId;
            if (InstanceIdMap_Find(instance->m_id) == instance)
                InstanceIdMap.Remove(instance->m_id);
        }
        Layer_UnresolveAll(room);
        SetCurrentRoom(nullptr);
    } else {
        Layer_UnresolveAll(room);
        Run_DestroyRunningRoom(room);
        if (index >= 0 && index < s_storedCount && s_storedRooms[index] == room)
            s_storedRooms[index] = nullptr;
    }
    PendingInstanceList().reactivated.Clear();
}

void Run_StartRoom(int32_t index, bool starting)
{
    NewRoom = ROOM_NO_CHANGE;
    if (starting)
        g_RoomServices.clearInput();
    const CRoom* asset = Room_Get(index);
    CRoom* stored = Run_GetStoredRoom(index);
    if (asset == nullptr && stored == nullptr) {
        // No room to start: the game stops rather than run without one.
        NewRoom = ROOM_STOP_GAME;
        return;
    }
    GrowStoredRooms(index + 1);
    CurrentRoomIndex = index;
    CRoom* room = stored;
    const bool fresh = room == nullptr;
    if (!fresh) {
        SetCurrentRoom(room);
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
            if (instance->m_object != nullptr)
                Object_AddInstance(instance->m_object, instance);
            InstanceIdMap.Insert(instance->m_id, instance);
            instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
        }
        for (CInstance* instance = RoomDeactivatedInstances.first; instance != nullptr;
             instance = instance->m_nextInRoom)
            instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    } else {
        room = new CRoom();
        s_storedRooms[index] = room;
        room->CopyFrom(asset, false, true);
        room->SetName(asset->name);
        SetCurrentRoom(room);
        room->CreateInstances(asset);
    }

    if (g_IsVersion2Runtime)
        g_CameraManager.RoomStart();
    Layer_ResolveForRoomStart(room);
    g_RoomServices.roomStarted();
    g_RoomServices.resizeForViews();
    PlaceCarriedInstances(room);
    CollisionTree_Rebuild(false);
    if (fresh)
        RunRoomSwitchRunCreationEvents(room);
    room->RemoveDestroyedInstances();
    if (starting) {
        PerformEventAll(EV_OTHER, EV_GAME_START);
        Purge();
    }
    if (fresh && room->creationCode != nullptr) {
        RunRoomCreationCode(room);
        // A "-headless" run is a start-up check: it ends once a room's
        // creation code has run, before Room Start.
        if (Headless) {
            NewRoom = ROOM_STOP_GAME;
            return;
        }
    }
    PerformEventAll(EV_OTHER, EV_ROOM_START);
    Purge();
}

void Run_EndGame()
{
    Audio_StopAll(true);
    Run_EndRoom(true);
    for (int32_t n = 0; n < s_storedCount; ++n) {
        CRoom* room = s_storedRooms[n];
        s_storedRooms[n] = nullptr;
        Run_DestroyRunningRoom(room);
    }
    FreeStoredRooms();
    SetCurrentRoom(nullptr);
    CurrentRoomIndex = -1;
    if (!g_RoomServices.runExtensionFinal())
        return;
    // A game that ends leaves no cursor, text or render state behind for
    // the one that may start after it.
    g_RoomServices.setCursor(0);
    g_RoomServices.resetTextState();
    GPUState_Reset();
    CollisionTree_Reset();
    // What the ended game's objects held goes now: a full mark from the
    // roots frees every object nothing reaches any more.
    GC_MarkRoots(nullptr);
    // A load queued by the game that ended is not the next game's.
    Run_DropPendingLoad();
}

void Run_FreePersistentCarryList()
{
    CarryReset(0);
}
