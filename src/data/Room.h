// Rooms as the data file describes them: the room records of the ROOM chunk
// (settings, the eight legacy backgrounds, the eight views, the creation
// code, the instance and tile records and the physics settings), the room
// table with its names, the room order from the header, and the run-time
// addition and copying of room assets. Running a room (instances, layers,
// the physics world) is the room layer's: the run-time operations declared
// at the end of CRoom are defined there (src/room), and the room records
// reach its layers and cameras through the data services (DataServices.h).
//
// Invariants:
// - The room table and the name table have the same length; a slot may be
//   empty. Names are copies.
// - A room's instance and tile records stay in the loaded block; the room
//   keeps their file offsets, each checked to hold a whole 48-byte record.
//   Loading rewrites two words of every instance record in place: its
//   creation and pre-creation code indices become positions in the code
//   table (CodeTable_Add).
// - A room holds at most 8 backgrounds and 8 views; a record list with more
//   entries has the rest ignored.
// - The room order holds room indices as the header gives them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/InstanceRecord.h"
#include "vm/RobinHoodMap.h"

class CCode;
class CRoom;
class IBuffer;
struct LayerElement;
struct RoomLayer;

constexpr int32_t ROOM_BACKGROUND_SLOTS = 8;
constexpr int32_t ROOM_VIEW_SLOTS = 8;
// Bytes of an instance record and of a tile record.
constexpr uint32_t ROOM_INSTANCE_RECORD_SIZE = 48;
constexpr uint32_t ROOM_TILE_RECORD_SIZE = 48;
// Words of an instance record that hold code.
constexpr uint32_t ROOM_INSTANCE_CREATION_CODE_WORD = 4;
constexpr uint32_t ROOM_INSTANCE_PRE_CREATION_CODE_WORD = 11;

struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0.0f;
    float y = 0.0f;
    bool htiled = true;
    bool vtiled = true;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

struct RoomView {
    bool visible = false;
    float x = 0.0f;
    float y = 0.0f;
    float width = 640.0f;
    float height = 480.0f;
    int32_t portX = 0;
    int32_t portY = 0;
    int32_t portWidth = 640;
    int32_t portHeight = 480;
    float angle = 0.0f;
    int32_t hborder = 32;
    int32_t vborder = 32;
    int32_t hspeed = -1;
    int32_t vspeed = -1;
    int32_t object = -1;
    int32_t surface = -1;
    int32_t camera = -1;
};

// What the layers below the room layer read and set of a room: its name,
// the room record's settings with its eight legacy backgrounds and views and
// its physics settings, and whether room_duplicate made it. CRoom derives
// from it and nothing else, so a room and its settings share one address
// (Room_Settings). The name and the caption are owned copies (MemFree).
struct RoomSettings {
    char* name = nullptr;
    char* caption = nullptr;
    int32_t width = 640;
    int32_t height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    bool viewsEnabled = false;
    bool clearWindowColour = false;
    bool clearDisplayBuffer = true;
    int32_t roomFormat = 0;
    RoomBackground backgrounds[ROOM_BACKGROUND_SLOTS];
    RoomView views[ROOM_VIEW_SLOTS];
    bool physics = false;
    int32_t gravityX = 0;
    int32_t gravityY = 0;
    float pixelsToMetres = 0.0f;
    bool createdAtRunTime = false;
};

// The settings of a room, null for none; and the room a settings record
// stands for (a record made by a test below the room layer stands for a
// running room).
inline RoomSettings* Room_Settings(CRoom* room)
{
    return reinterpret_cast<RoomSettings*>(room);
}
inline const RoomSettings* Room_Settings(const CRoom* room)
{
    return reinterpret_cast<const RoomSettings*>(room);
}
inline CRoom* Room_OfSettings(RoomSettings* settings)
{
    return reinterpret_cast<CRoom*>(settings);
}

// The room's layers, sorted by ascending depth (room layer, Layer.h).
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

    // The layers (room layer, Layer.h): the list, layer id -> layer,
    // element id -> element, instance id -> instance element, and the
    // element found last.
    RoomLayerList layers;
    RobinHoodMap<int32_t, RoomLayer*> layerIds{128};
    RobinHoodMap<int32_t, LayerElement*> elementIds{128};
    RobinHoodMap<int32_t, LayerElement*> instanceElements{128};
    LayerElement* lastFoundElement = nullptr;

    // The run-time side of a running room (room layer). While the room is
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

// Forgets the room table, the names and the order.
void Room_Reset();
// Reads the chunk. False, with the failure kept, for a record that runs past
// the file.
bool ROOM_Load(uint32_t payload, uint32_t length);
// A new empty room "__newroom<index>" at the end of the table; the order is
// not changed. Returns its index.
int32_t Room_Add();
// A copy of a room (without its instances) at the end of the table, named
// "__newroom<index>"; -1 for a missing room.
int32_t Room_Duplicate(int32_t index);
// Replaces the room at index with a copy of the source (with its instances);
// false unless both hold rooms.
bool Room_Assign(int32_t index, int32_t source);
CRoom* Room_Get(int32_t index);
bool Room_IsValid(int32_t index);
// The first index, from 0 up, of a room with that name, or -1.
int32_t Room_FindByName(const char* name);
// The name, or "<undefined>".
const char* Room_GetName(int32_t index);
int32_t Room_SlotCount();
// The number of slots holding a room.
int32_t Room_Count();

// Makes the room order count entries long (their values unset) and returns
// it to fill; null for an empty order.
int32_t* Room_ResizeOrder(int32_t count);
// Fills the order from count 32-bit room indices at a file offset (checked
// by the caller).
void Room_SetOrder(uint32_t fileOffset, int32_t count);
int32_t Room_OrderCount();
// The first and last room of the order; -1 for an empty order.
int32_t Room_First();
int32_t Room_Last();
// The room after or before one in the order; -1 for the last room (next),
// the first room (previous), a room not in the order, and an order of fewer
// than two rooms.
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
bool Room_Prepare();
// Destroys every room and frees the order and the names.
void Room_FreeAll();
