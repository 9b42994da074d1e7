// Instance and tile records added to a room asset at run time; the room
// creates the added instances after those of the file when it starts.
#include <cmath>

#include "room/Room.h"
#include "room/RunRoomSwitch.h"
#include "vm/MemoryManager.h"

namespace {

// Grows a record array by one; the new record's slot.
template <typename Record>
Record* Append(Record** records, int32_t* count)
{
    const size_t size = sizeof(Record) * static_cast<size_t>(*count + 1);
    if (MEM_REALLOC_PTR(*records, size) == nullptr)
        FatalOutOfMemory(size);
    return &(*records)[(*count)++];
}

}  // namespace

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t objectIndex)
{
    RoomInstanceRecord* record = Append(&addedInstances, &addedInstanceCount);
    // The record holds a whole-pixel place, as the file's records do.
    *record = {std::trunc(x), std::trunc(y), objectIndex, Room_NextInstanceId()};
    return record->id;
}

int32_t CRoom::AddTileRecord(const RoomTileRecord& tile)
{
    RoomTileRecord* record = Append(&addedTiles, &addedTileCount);
    *record = tile;
    record->id = Room_NextTileId();
    return record->id;
}

void CRoom::ClearTileRecords()
{
    MemFree(tiles.records);
    tiles = RoomRecordTable();
    MemFree(addedTiles);
    addedTiles = nullptr;
    addedTileCount = 0;
}
