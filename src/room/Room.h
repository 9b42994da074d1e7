// A room: the settings the layers below read (RoomSettings, data/RoomTable.h),
// the creation code, the instance and tile records of its asset, read from
// the ROOM chunk or made and copied at run time, and, while it runs, its
// instances, legacy tiles and layers. The data layer's room table makes,
// copies and deletes rooms through the data services (LoadNew, MakeNew,
// Destroy are the routines it is given).
//
// Invariants:
// - A room's instance and tile records stay in the loaded block; the room
//   keeps their file offsets, each checked to hold a whole 48-byte record.
//   Loading rewrites two words of every instance record in place: its
//   creation and pre-creation code indices become positions in the code
//   table (CodeTable_Add).
// - A room holds at most 8 backgrounds and 8 views; a record list with more
//   entries has the rest ignored.
// - CRoom adds no base but RoomSettings, so a room and its settings share
//   one address.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/RoomTable.h"
#include "vm/InstanceRecord.h"
#include "vm/RobinHoodMap.h"

class CCode;
class IBuffer;
struct LayerElement;
struct RoomLayer;

// Bytes of an instance record and of a tile record.
constexpr uint32_t ROOM_INSTANCE_RECORD_SIZE = 48;
constexpr uint32_t ROOM_TILE_RECORD_SIZE = 48;
// Words of an instance record that hold code.
constexpr uint32_t ROOM_INSTANCE_CREATION_CODE_WORD = 4;
constexpr uint32_t ROOM_INSTANCE_PRE_CREATION_CODE_WORD = 11;

// The room's layers, sorted by ascending depth (Layer.h).
struct RoomLayerList {
    RoomLayer* first = nullptr;
    RoomLayer* last = nullptr;
    int32_t count = 0;
};

// An instance record added at run time (room_instance_add).
struct RoomInstanceRecord {
    float x;
    float y;
    int32_t object;
    int32_t id;
};

// A tile record added at run time (room_tile_add); blend is alpha << 24 |
// blue-green-red.
struct RoomTileRecord {
    int32_t background;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t x;
    int32_t y;
    int32_t depth;
    float xscale;
    float yscale;
    uint32_t blend;
    int32_t id;
};

// One legacy tile of a running room; blend is blue-green-red, visible 0 or 1.
struct RoomTile {
    float x;
    float y;
    int32_t background;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    float depth;
    int32_t id;
    float xscale;
    float yscale;
    int32_t blend;
    float alpha;
    uint8_t visible;
};

// The run-time tiles of a running room, in the order legacy drawing walks
// them (SortTilesByDepth); capacity entries allocated, count in use.
struct RoomTileTable {
    int32_t count = 0;
    int32_t capacity = 0;
    RoomTile* entries = nullptr;
};

// File offsets of 48-byte records in the loaded block.
struct RoomRecordTable {
    int32_t count = 0;
    uint32_t* records = nullptr;
};

class CRoom : public RoomSettings {
public:
    // An empty room asset (see Clear).
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The routines the data layer's room table is given (DataServices): a
    // room read from the record at a file offset (index names it in
    // messages) into *room, false with the load's failure kept (and *room
    // null) for a damaged record; a
    // new room with that name, empty (speed 30, no records) for a null
    // source, else a copy of the source with or without its instances (see
    // CopyFrom); and the end of a room.
    static bool LoadNew(uint32_t record, int32_t index, CRoom** room);
    static CRoom* MakeNew(const CRoom* source, bool withInstances, const char* name);
    static void Destroy(CRoom* room);

    // Back to an empty asset: 640 × 480, speed 30, colour 0xC0C0C0 shown, no
    // caption, code, records or physics; default backgrounds and views.
    void Clear();
    // An empty asset made at run time: speed 30, no instances, no tiles.
    void InitEmptyAsset();
    // Reads a room record at a file offset (index names it in messages).
    // False, with the load's failure kept, when it runs past the file.
    bool LoadFromChunk(uint32_t record, int32_t index);
    // Copies the source's settings, backgrounds, views, physics settings and
    // tiles, and, with instances, its instance records (the records in the
    // file are shared, never rewritten). The creation code is the source's
    // own code index again, in a code object of this room's.
    void CopyFrom(const CRoom* source, bool clearFirst, bool withInstances);
    // The world of a physics room read from the file: its scale, an update
    // speed of the game speed (version-2 runtime) or the room speed, and its
    // gravity.
    void MakePhysicsWorld();
    void SetName(const char* name);

    // The creation code's index in the data file (-1: none) and its code
    // object; creationCodeText is "" for rooms with code from the file.
    int32_t creationCodeIndex = -1;
    CCode* creationCode = nullptr;
    char* creationCodeText = nullptr;
    RoomRecordTable instances;
    RoomRecordTable tiles;
    // Records added at run time, after those of the file.
    RoomInstanceRecord* addedInstances = nullptr;
    int32_t addedInstanceCount = 0;
    RoomTileRecord* addedTiles = nullptr;
    int32_t addedTileCount = 0;
    // The legacy tiles of a running room and the index of the tile found
    // last by id (-1: none).
    RoomTileTable runtimeTiles;
    int32_t lastFoundTile = -1;
    // File offsets of the room's record and of its layer list (0: none).
    uint32_t record = 0;
    uint32_t layerList = 0;

    // The layers (Layer.h): the list, layer id -> layer,
    // element id -> element, instance id -> instance element, and the
    // element found last.
    RoomLayerList layers;
    RobinHoodMap<int32_t, RoomLayer*> layerIds{128};
    RobinHoodMap<int32_t, LayerElement*> elementIds{128};
    RobinHoodMap<int32_t, LayerElement*> instanceElements{128};
    LayerElement* lastFoundElement = nullptr;

    // The run-time side of a running room. While the room is
    // current its instance lists are RoomActiveInstances and
    // RoomDeactivatedInstances; a stored room keeps them here.
    RoomInstanceList storedActive;
    RoomInstanceList storedDeactivated;
    // The ids of the instances CreateInstances made, in record order; room
    // start gives them their creation events and frees the array.
    int32_t* newInstanceIds = nullptr;
    int32_t newInstanceCount = 0;

    // The room's active or deactivated list: the globals while the room is
    // current, else its stored lists.
    RoomInstanceList& ActiveList();
    RoomInstanceList& DeactivatedList();
    // Builds the instances of the source asset's instance records (records
    // with a negative object index are skipped) and records their ids.
    void CreateInstances(const CRoom* source);
    // A new instance of the object with the next instance id, in the active
    // list by depth and the instance-id table.
    CInstance* AddInstance(float x, float y, int32_t objectIndex);
    // Puts a built instance into the active list and the instance-id table.
    void AddExistingInstance(CInstance* instance);
    // Takes the instance out of the room and the instance-id table and
    // deletes it.
    void RemoveInstance(CInstance* instance);
    // Unlinks the instance from both lists without deleting it.
    void UnlinkInstance(CInstance* instance);
    // Appends an instance record with the next instance id; that id.
    int32_t AddInstanceRecord(float x, float y, int32_t objectIndex);
    // Appends a tile record with the next tile id; that id.
    int32_t AddTileRecord(const RoomTileRecord& tile);
    // Replaces the tile records, the file's and the added, by none.
    void ClearTileRecords();
    // Sizes the run-time tile table to hold exactly count entries (0 frees
    // it); the count in use is cut to fit.
    void SizeRuntimeTiles(int32_t count);

    // The run-time tile table (legacy tiles). AddRuntimeTile appends a copy
    // of the tile with the next tile id and returns its index; depths
    // compare as exact floats; a tile contains a point inside its scaled
    // rectangle, left and top edges included.
    int32_t AddRuntimeTile(const RoomTile& tile);
    // Nothing for an index outside the table.
    void DeleteTileAt(int32_t index);
    void DeleteTilesAtPoint(float depth, float px, float py);
    void DeleteTileLayer(float depth);
    // The index of the tile with that id, or -1.
    int32_t FindTileIndex(int32_t id);
    // Among the tiles of that depth containing the point, the index of the
    // one whose centre is nearest (the earlier on a tie), or -1.
    int32_t FindTileAt(float depth, float px, float py) const;
    void HideTileLayer(float depth);
    void ShowTileLayer(float depth);
    void ShiftTileLayer(float depth, float dx, float dy);
    void SetTileLayerDepth(float depth, float newDepth);
    // Orders the tiles by descending depth, equal depths keeping their
    // order; nothing when they are in order already.
    void SortTilesByDepth();

    // The room's record in a saved game: settings, legacy backgrounds and
    // views, run-time tiles, layers, active and deactivated instances. Read
    // back into a new room that is not current, whose instances join
    // nothing; false when the record is cut short or damaged (what was read
    // stays in the room, for the caller to free).
    void SaveToBuffer(IBuffer* buffer);
    bool LoadFromBuffer(IBuffer* buffer);

    void ClearActiveInstances();
    void ClearInactiveInstances();
    // Clean Up on every active instance with the persistent flag.
    void CleanUpPersistentInstances();
    // Deletes every instance flagged destroyed since the last purge.
    void RemoveDestroyedInstances();
    // Moves instances whose deactivated flag changed between the lists.
    void ReactivateInstances();
    void ScrollBackgrounds();
    // Scrolls the layers and animates their elements for one frame, at the
    // game's current frames per second (version-2 games).
    void UpdateLayers(double fps);

private:
    void FreeRecords();
    // Fills the run-time tiles from the source asset's tile records, those
    // of the file first, then those added at run time.
    void FillRuntimeTiles(const CRoom* source);
    // Puts an instance CreateInstances made into the room and records its id.
    void PlaceCreated(CInstance* instance);
};
