// Saved games (see SavedGame.h).
#include "room/SavedGame.h"

#include <cstdio>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"

#include "console/Console.h"
#include "instance/CollisionTree.h"
#include "instance/CurrentRoom.h"
#include "instance/GlobalVariables.h"
#include "instance/Instance.h"
#include "instance/ObjectLists.h"
#include "io/LoadSave.h"
#include "io/SaveValues.h"
#include "room/Camera.h"
#include "room/LayerLifecycle.h"
#include "room/Room.h"
#include "room/RoomCommandSave.h"
#include "room/RoomSave.h"
#include "room/RoomServices.h"
#include "room/RunRoomSwitch.h"
#include "vm/BuiltinApi.h"
#include "vm/InstanceIdMap.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/RoomState.h"
#include "vm/RuntimeError.h"
#include "vm/Variables.h"

namespace {

// The run-state section as read, before it is applied.
struct RunState {
    int32_t gameId = 0;
    // A save that left this at -1 would be refused, since SavedGame_Read rejects a negative room.
    int32_t room = -1;
    int32_t newRoom = ROOM_NO_CHANGE;
    int32_t transitionKind = 0;
    int32_t score = 0;
    bool showScore = false;
    bool scoreDisplaySet = false;
    // The three captions belong to this struct until TakeCaption moves them out and leaves null
    // behind.
    char* captionScore = nullptr;
    int32_t lives = 0;
    bool showLives = false;
    char* captionLives = nullptr;
    double health = 0.0;
    bool showHealth = false;
    char* captionHealth = nullptr;
    int32_t cursorSprite = -1;
    int32_t steps = 0;
    bool drawEvents = true;

    // Frees the captions when SavedGame_Read gives up early; after RunState_Apply the pointers are
    // null and the globals own the text.
    ~RunState()
    {
        MemFree(captionScore);
        MemFree(captionLives);
        MemFree(captionHealth);
    }
};

// The room-table section as read: new rooms that nothing refers to yet.
struct RoomTable {
    CRoom** rooms = nullptr;
    // Slots in rooms, empty ones included, not the number of rooms loaded.
    int32_t count = 0;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;

    // Frees whatever a failed load had read. Rooms_Apply nulls rooms and zeroes count once the
    // running game owns them, so nothing is freed twice.
    ~RoomTable()
    {
        for (int32_t i = 0; i < count; ++i)
            Room_FreeLoaded(rooms[i]);
        MemFree(rooms);
    }
};

// The fields carry no tags, so their order and types must match RunState_Read exactly; a field
// added here must be added there at the same place.
void RunState_Save(IBuffer* buffer)
{
    SaveWriter out{buffer};
    out.S32(SAVED_GAME_MARKER);
    out.S32(GameId);
    out.S32(CurrentRoomIndex);
    out.S32(NewRoom);
    out.S32(TransitionKind);
    out.S32(Score);
    out.Bool(ShowScore);
    out.Bool(ScoreDisplaySet);
    out.Text(CaptionScore);
    out.S32(Lives);
    out.Bool(ShowLives);
    out.Text(CaptionLives);
    out.F64(Health);
    out.Bool(ShowHealth);
    out.Text(CaptionHealth);
    out.S32(CursorSprite);
    out.S32(FrameCounter);
    out.Bool(DrawEventsEnabled);
}

// On false the state may be partly filled. The caller must drop it, and the destructor frees any
// caption already read.
bool RunState_Read(IBuffer* buffer, RunState* state)
{
    SaveReader in{buffer};
    if (in.S32() != SAVED_GAME_MARKER || !in.ok)
        return false;
    state->gameId = in.S32();
    state->room = in.S32();
    state->newRoom = in.S32();
    state->transitionKind = in.S32();
    state->score = in.S32();
    state->showScore = in.Bool();
    state->scoreDisplaySet = in.Bool();
    state->captionScore = in.Text();
    state->lives = in.S32();
    state->showLives = in.Bool();
    state->captionLives = in.Text();
    state->health = in.F64();
    state->showHealth = in.Bool();
    state->captionHealth = in.Text();
    state->cursorSprite = in.S32();
    state->steps = in.S32();
    state->drawEvents = in.Bool();
    return in.ok;
}

// The caption becomes the text read (which it takes over).
void TakeCaption(char** caption, char** read)
{
    MemFree(*caption);
    *caption = *read;
    *read = nullptr;
}

void RunState_Apply(RunState* state)
{
    GameId = state->gameId;
    CurrentRoomIndex = state->room;
    // A room change that was pending when the game was saved becomes pending again;
    // RoomChangeValid has already vetted it.
    NewRoom = state->newRoom;
    TransitionKind = state->transitionKind;
    Score = state->score;
    ShowScore = state->showScore;
    ScoreDisplaySet = state->scoreDisplaySet;
    TakeCaption(&CaptionScore, &state->captionScore);
    Lives = state->lives;
    ShowLives = state->showLives;
    TakeCaption(&CaptionLives, &state->captionLives);
    Health = state->health;
    ShowHealth = state->showHealth;
    TakeCaption(&CaptionHealth, &state->captionHealth);
    CursorSprite = state->cursorSprite;
    FrameCounter = state->steps;
    DrawEventsEnabled = state->drawEvents;
}

// Writes the slot count, the two id counters, then a presence flag per slot, followed by the room
// if there is one. With three slots and only slot 1 filled: 3, the counters, false, true, the
// room, false. The running room sits in its own slot, so this loop covers it too.
void Rooms_SaveState(IBuffer* buffer)
{
    SaveWriter out{buffer};
    const int32_t count = Run_StoredRoomCount();
    out.S32(count);
    out.S32(Room_LastInstanceId());
    out.S32(Room_LastTileId());
    for (int32_t i = 0; i < count; ++i) {
        CRoom* room = Run_GetStoredRoom(i);
        out.Bool(room != nullptr);
        if (room != nullptr)
            room->SaveToBuffer(buffer);
    }
}

// On false the table may hold some rooms, the last one perhaps half read; ~RoomTable frees them.
bool Rooms_ReadState(IBuffer* buffer, RoomTable* table)
{
    SaveReader in{buffer};
    // Each slot takes at least its 4-byte presence word.
    const int32_t count = in.Count(4);
    table->lastInstanceId = in.S32();
    table->lastTileId = in.S32();
    // Checked before the allocation, so that a count from a failed read never sets its size.
    if (!in.ok)
        return false;
    if (count > 0) {
        const size_t size = sizeof(CRoom*) * static_cast<size_t>(count);
        // Cleared memory makes absent slots null, and lets the destructor walk all count slots
        // even when the loop below stops early.
        table->rooms = static_cast<CRoom**>(MEM_ALLOC_CLEAR(size));
        if (table->rooms == nullptr)
            FatalOutOfMemory(size);
        table->count = count;
    }
    for (int32_t i = 0; i < count && in.ok; ++i) {
        if (!in.Bool())
            continue;
        // The room goes into its slot before it is read, so the table already owns it if
        // LoadFromBuffer fails.
        table->rooms[i] = new CRoom();
        in.ok = table->rooms[i]->LoadFromBuffer(buffer);
    }
    return in.ok;
}

// Whether a room change the saved game asks for can happen in this game.
bool RoomChangeValid(int32_t newRoom, const RoomTable& table)
{
    if (newRoom == ROOM_NO_CHANGE || newRoom == ROOM_END_GAME || newRoom == ROOM_RESTART_GAME)
        return true;
    // Run_StartRoom accepts either a room asset or a stored room, so either one will do here.
    return Room_IsValid(newRoom) || (newRoom >= 0 && newRoom < table.count && table.rooms[newRoom] != nullptr);
}

// Puts the loaded current room's instances where the running game finds
// them: the instance-id table, their objects' lists, the collision tree and
// their layers.
void RegisterCurrentInstances(CRoom* room)
{
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        // The first instance with an id wins: a later one with the same id enters neither its
        // object's list nor the collision tree here.
        if (InstanceIdMap_Find(instance->m_id) != nullptr)
            continue;
        InstanceIdMap.Insert(instance->m_id, instance);
        if (instance->m_object != nullptr)
            Object_AddInstance(instance->m_object, instance);
        CollisionTree_AddInstance(instance);
    }
    // Deactivated instances can be found by id but are not added to object lists or the collision
    // tree here.
    for (CInstance* instance = RoomDeactivatedInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        if (InstanceIdMap_Find(instance->m_id) == nullptr)
            InstanceIdMap.Insert(instance->m_id, instance);
    }
    Layer_ResolveForRoomStart(room);
    CollisionTree_Rebuild(false);
}

// Replaces every running room by the loaded ones.
void Rooms_Apply(RoomTable* table, int32_t current)
{
    // The current room's instances go without events, the stored rooms'
    // as when a game ends.
    if (CRoom* room = Run_Room) {
        // Clearing comes before the room is destroyed below, so Run_DestroyRunningRoom finds no
        // active instance in it to run Clean Up on.
        room->ClearActiveInstances();
        room->ClearInactiveInstances();
    }
    // Hands the emptied lists back to the old room. With no room current, each destruction below
    // also ends with none current.
    SetCurrentRoom(nullptr);
    const int32_t oldCount = Run_StoredRoomCount();
    for (int32_t i = 0; i < oldCount; ++i)
        Run_DestroyRunningRoom(Run_GetStoredRoom(i));
    // This frees only the old slot array, not the rooms in it, so they had to be destroyed first.
    Run_SetStoredRooms(table->rooms, table->count);
    // The running game owns the array and rooms now; without these two resets ~RoomTable would
    // free them under it.
    table->rooms = nullptr;
    table->count = 0;
    CurrentRoomIndex = current;
    CRoom* room = Run_GetStoredRoom(current);
    // Moves the loaded room's stored lists into the running lists, which RegisterCurrentInstances
    // walks. The room is not null, as SavedGame_Read has checked its slot.
    SetCurrentRoom(room);
    // The views' cameras are the loaded ones.
    if (g_IsVersion2Runtime)
        g_CameraManager.RoomStart();
    g_RoomServices.resizeForViews();
    RegisterCurrentInstances(room);
    // New ids go on from the saved counter: after a saved last id of 100120, the next instance
    // gets 100121.
    Room_SetLastInstanceId(table->lastInstanceId);
    Room_SetLastTileId(table->lastTileId);
}

void F_GameSave(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        RoomCommand_GameSave(GetArgString(args, 0));
}

void F_GameLoad(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        RoomCommand_GameLoad(GetArgString(args, 0));
}

void F_GameSaveBuffer(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        RoomCommand_SaveToBuffer(GetArgInt32(args, 0));
}

// Loading destroys every running room, the calling instance's included, so the load is queued for
// the start of a step rather than done inside the script.
void F_GameLoadBuffer(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        RoomCommand_QueueLoadBuffer(GetArgInt32(args, 0));
}

}  // namespace

void SavedGame_RegisterFunctions()
{
    static const BuiltinRow kRows[] = {
        {"game_save", F_GameSave, 1, 0},
        {"game_load", F_GameLoad, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void SavedGame_RegisterBufferFunctions()
{
    static const BuiltinRow kRows[] = {
        {"game_save_buffer", F_GameSaveBuffer, 1, 0},
        {"game_load_buffer", F_GameLoadBuffer, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

// SavedGame_Read takes the sections in this same order, so neither side can be reordered alone.
void SavedGame_Write(IBuffer* buffer)
{
    RunState_Save(buffer);
    GlobalVariables_Save(buffer);
    g_CameraManager.SaveToBuffer(buffer);
    Rooms_SaveState(buffer);
    g_RoomServices.saveVirtualKeys(buffer);
}

// Works in two passes: the first reads and checks every section, the second goes back and applies
// them. A false return before the virtual keys are loaded leaves the run state, globals, cameras
// and rooms as they were. The buffer stays the caller's.
bool SavedGame_Read(Buffer_Standard* buffer)
{
    RunState state;
    if (!RunState_Read(buffer, &state)) {
        DebugConsole->Output("WARNING: Game load failed, not a saved game\n");
        return false;
    }
    const auto globals = static_cast<int32_t>(buffer->Tell());
    // A scratch manager that checks the camera section and moves the buffer past it, leaving the
    // running cameras alone.
    CCameraManager cameras;
    if (!GlobalVariables_Check(buffer)) {
        DebugConsole->Output("WARNING: Game load failed, the saved global variables do not fit this game\n");
        return false;
    }
    const auto cameraSection = static_cast<int32_t>(buffer->Tell());
    RoomTable table;
    if (!cameras.LoadFromBuffer(buffer) || !Rooms_ReadState(buffer, &table)) {
        DebugConsole->Output("WARNING: Game load failed, the saved rooms are damaged\n");
        return false;
    }
    // The bounds are tested before the slot is read: with three slots, room 3 is refused without
    // touching the array.
    if (state.room < 0 || state.room >= table.count || table.rooms[state.room] == nullptr ||
        !RoomChangeValid(state.newRoom, table)) {
        DebugConsole->Output("WARNING: Game load failed, the saved room %d does not exist\n", state.room);
        return false;
    }
    // The virtual keys come last and change nothing unless their whole
    // section is sound, so the rest is applied only once they are.
    if (!g_RoomServices.loadVirtualKeys(buffer)) {
        DebugConsole->Output("WARNING: Game load failed, the saved virtual keys are damaged\n");
        return false;
    }
    RunState_Apply(&state);
    // The check pass left the buffer at its end, so both sections are found again by their
    // remembered positions.
    buffer->Seek(BUFFER_SEEK_START, globals);
    GlobalVariables_Load(buffer);
    buffer->Seek(BUFFER_SEEK_START, cameraSection);
    // The cameras must be in place before Rooms_Apply, which calls RoomStart on them and resizes
    // for the views.
    g_CameraManager.LoadFromBuffer(buffer);
    Rooms_Apply(&table, state.room);
    return true;
}
