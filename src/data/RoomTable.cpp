// The room table (see RoomTable.h).
#include "data/RoomTable.h"

#include <cstdio>
#include <cstring>

#include "data/GameDataBlock.h"
#include "data/DataServices.h"
#include "console/Console.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// Keeps two arrays of equal length, the rooms and copies of their names, and a separate array for
// the room order. Rooms are opaque here: g_DataServices reads, makes and deletes them, and only
// their RoomSettings part is looked at. ROOM_Load refills the table, Room_Add and Room_Duplicate
// append to it, and Room_Assign swaps a room in place; none of them changes the order. Room_Get
// turns an index outside the table into null, which the validity test, the name lookup and the
// copying functions build on.
CRoom** s_rooms = nullptr;
char** s_roomTableNames = nullptr;
int32_t s_slotCount = 0;

int32_t* s_order = nullptr;
int32_t s_orderCount = 0;

void GrowTables(int32_t count)
{
    // An empty table still asks for one pointer's worth of memory, since a reallocation to size
    // zero may return null, which the check below takes for running out of memory.
    const size_t size = sizeof(void*) * static_cast<size_t>(count > 0 ? count : 1);
    if (MEM_REALLOC_PTR(s_rooms, size) == nullptr || MEM_REALLOC_PTR(s_roomTableNames, size) == nullptr)
        FatalOutOfMemory(size);
    // Clears only the slots from the old length up, so s_slotCount must still hold the old length:
    // growing from 3 to 5 nulls slots 3 and 4 and keeps 0 to 2.
    for (int32_t i = s_slotCount; i < count; ++i) {
        s_rooms[i] = nullptr;
        s_roomTableNames[i] = nullptr;
    }
    s_slotCount = count;
}

// A room made or copied by the room layer (null below it); and its end.
CRoom* MakeRoom(const CRoom* source, bool withInstances, const char* name)
{
    return g_DataServices.makeRoom(source, withInstances, name);
}

void DeleteRoom(CRoom* room)
{
    if (room != nullptr)
        g_DataServices.deleteRoom(room);
}

}  // namespace

// ---------------------------------------------------------------------------
// The room table

void Room_Reset()
{
    Room_FreeAll();
    if (g_IsVersion2Runtime)
        g_DataServices.resetCameras();
}

bool ROOM_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("ROOM");
    uint32_t count = 0;
    uint32_t offsets = 0;
    if (!reader.ChunkList(payload, length, &count, &offsets))
        return false;
    for (int32_t i = 0; i < s_slotCount; ++i) {
        DeleteRoom(s_rooms[i]);
        MemFree(s_roomTableNames[i]);
        s_rooms[i] = nullptr;
        s_roomTableNames[i] = nullptr;
    }
    // With the length back at 0, GrowTables nulls every slot of the new table, including those in
    // memory kept from the old one.
    s_slotCount = 0;
    GrowTables(static_cast<int32_t>(count));
    // Below the room layer (a test's) the reader keeps no room.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = DataReader::RawU32(offsets + 4 * i);
        // A zero offset leaves its slot empty, so the rooms after it keep their index from the
        // file.
        if (at == 0)
            continue;
        CRoom* room = nullptr;
        // On failure the rooms read so far stay in the table, where Room_FreeAll or the next load
        // deletes them.
        if (!g_DataServices.loadRoom(at, static_cast<int32_t>(i), &room))
            return false;
        if (room == nullptr)
            continue;
        s_rooms[i] = room;
        s_roomTableNames[i] = VM_StrDup(Room_Settings(room)->name);
    }
    if (g_IsVersion2Runtime)
        g_DataServices.roomsRead();
    return true;
}

int32_t Room_Add()
{
    // The old length is the new index: with 5 slots the room becomes "__newroom5" in slot 5. The
    // table grows only once the room exists, so a failure leaves it unchanged.
    const int32_t index = s_slotCount;
    char name[32];
    snprintf(name, sizeof name, "__newroom%d", index);
    CRoom* room = MakeRoom(nullptr, false, name);
    if (room == nullptr)
        return -1;
    GrowTables(index + 1);
    s_rooms[index] = room;
    s_roomTableNames[index] = VM_StrDup(name);
    return index;
}

int32_t Room_Duplicate(int32_t index)
{
    const CRoom* source = Room_Get(index);
    if (source == nullptr)
        return -1;
    const int32_t copy = s_slotCount;
    char name[32];
    snprintf(name, sizeof name, "__newroom%d", copy);
    CRoom* room = MakeRoom(source, false, name);
    if (room == nullptr)
        return -1;
    Room_Settings(room)->createdAtRunTime = true;
    GrowTables(copy + 1);
    s_rooms[copy] = room;
    s_roomTableNames[copy] = VM_StrDup(name);
    return copy;
}

bool Room_Assign(int32_t index, int32_t source)
{
    CRoom* from = Room_Get(source);
    CRoom* old = Room_Get(index);
    if (from == nullptr || old == nullptr)
        return false;
    // The copy must be made before the old room is deleted: it takes the old room's name, and
    // index and source may be the same room. The name table needs no update because the name
    // stays.
    CRoom* room = MakeRoom(from, true, Room_Settings(old)->name);
    if (room == nullptr)
        return false;
    DeleteRoom(old);
    s_rooms[index] = room;
    return true;
}

CRoom* Room_Get(int32_t index)
{
    return index >= 0 && index < s_slotCount ? s_rooms[index] : nullptr;
}

bool Room_IsValid(int32_t index)
{
    return Room_Get(index) != nullptr;
}

int32_t Room_FindByName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < s_slotCount; ++i) {
        if (s_rooms[i] != nullptr && s_roomTableNames[i] != nullptr && strcmp(s_roomTableNames[i], name) == 0)
            return i;
    }
    return -1;
}

const char* Room_GetName(int32_t index)
{
    if (!Room_IsValid(index) || s_roomTableNames[index] == nullptr)
        return "<undefined>";
    return s_roomTableNames[index];
}

int32_t Room_SlotCount()
{
    return s_slotCount;
}

int32_t Room_Count()
{
    int32_t count = 0;
    for (int32_t i = 0; i < s_slotCount; ++i) {
        if (s_rooms[i] != nullptr)
            ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------
// The room order

int32_t* Room_ResizeOrder(int32_t count)
{
    MemFree(s_order);
    s_order = nullptr;
    s_orderCount = 0;
    if (count <= 0)
        return nullptr;
    s_order = static_cast<int32_t*>(MEM_ALLOC_CLEAR(sizeof(int32_t) * static_cast<size_t>(count)));
    if (s_order == nullptr)
        FatalOutOfMemory(sizeof(int32_t) * static_cast<size_t>(count));
    s_orderCount = count;
    return s_order;
}

void Room_SetOrder(uint32_t fileOffset, int32_t count)
{
    int32_t* order = Room_ResizeOrder(count);
    // For a count of 0 or less the order is null, and the loop does not run.
    for (int32_t i = 0; i < count; ++i)
        order[i] = DataReader::RawI32(fileOffset + 4 * static_cast<uint32_t>(i));
}

int32_t Room_OrderCount()
{
    return s_orderCount;
}

int32_t Room_First()
{
    return s_orderCount > 0 ? s_order[0] : -1;
}

int32_t Room_Last()
{
    return s_orderCount > 0 ? s_order[s_orderCount - 1] : -1;
}

int32_t Room_Next(int32_t room)
{
    if (s_orderCount < 2)
        return -1;
    // Searches from the end, so a room listed twice is taken at its last place that has a
    // successor: in the order 3, 5, 3, 7 the room after 3 is 7.
    for (int32_t i = s_orderCount - 2; i >= 0; --i) {
        if (s_order[i] == room)
            return s_order[i + 1];
    }
    return -1;
}

int32_t Room_Previous(int32_t room)
{
    if (s_orderCount < 2)
        return -1;
    // Searches from the front but starts at position 1, as position 0 has no predecessor: in the
    // order 3, 5, 3, 7 the room before 3 is 5.
    for (int32_t i = 1; i < s_orderCount; ++i) {
        if (s_order[i] == room)
            return s_order[i - 1];
    }
    return -1;
}

bool Room_Prepare()
{
    return true;
}

void Room_FreeAll()
{
    for (int32_t i = 0; i < s_slotCount; ++i) {
        DeleteRoom(s_rooms[i]);
        MemFree(s_roomTableNames[i]);
    }
    MemFree(s_rooms);
    MemFree(s_roomTableNames);
    s_rooms = nullptr;
    s_roomTableNames = nullptr;
    s_slotCount = 0;
    Room_ResizeOrder(0);
}
