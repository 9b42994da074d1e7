// A room's asset side: its record read from the ROOM chunk, the empty room
// made at run time, copies of a room, and the records it owns.
#include "room/Room.h"

#include <cstdio>
#include <cstring>

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/GameDataBlock.h"
#include "data/Header.h"
#include "console/Console.h"
#include "physics/PhysicsWorld.h"
#include "room/Camera.h"
#include "room/Layer.h"
#include "room/LayerLifecycle.h"
#include "vm/Code.h"
#include "vm/CodeTable.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/Timing.h"

namespace {

// Bytes of a room record: the words every version has, the physics words of
// version 6 and later, and the layer list word of rooms with layers.
constexpr uint32_t kRecordBase = 56;
// In 4-byte words, 56 bytes hold words 0 to 13, 88 bytes reach word 21, the physics scale, and 92
// bytes add word 22, the layer list.
constexpr uint32_t kRecordPhysics = 88;
constexpr uint32_t kRecordLayers = 92;
// These two count words, not bytes, so the range checks multiply them by 4.
constexpr uint32_t kBackgroundWords = 10;
constexpr uint32_t kViewWords = 14;

// The gravity words are floats kept as ints: a value the int cannot hold
// (or not a number) has no meaning.
bool GravityInRange(float value)
{
    // The lower bound is included because -2147483648 is itself an int. The upper one is not:
    // 2147483647 has no exact float and would round to 2147483648.
    return value >= -2147483648.0f && value < 2147483648.0f;
}

// Overwrites the target without freeing it, so the caller must have emptied it, as CopyFrom does
// through FreeRecords. Only the offsets are duplicated; both rooms then point at the same records
// in the file.
void CopyTable(RoomRecordTable* to, const RoomRecordTable& from)
{
    to->count = 0;
    to->records = nullptr;
    if (from.count <= 0)
        return;
    const size_t size = sizeof(uint32_t) * static_cast<size_t>(from.count);
    to->records = static_cast<uint32_t*>(MEM_ALLOC(size));
    if (to->records == nullptr)
        FatalOutOfMemory(size);
    memcpy(to->records, from.records, size);
    to->count = from.count;
}

// Copies an array of run-time records into an empty one.
template <typename Record>
void CopyRecords(Record** to, int32_t* toCount, const Record* from, int32_t count)
{
    *to = nullptr;
    *toCount = 0;
    if (count <= 0)
        return;
    const size_t size = sizeof(Record) * static_cast<size_t>(count);
    *to = static_cast<Record*>(MEM_ALLOC(size));
    if (*to == nullptr)
        FatalOutOfMemory(size);
    // A byte copy is enough because the record structs hold plain numbers and own nothing.
    memcpy(*to, from, size);
    *toCount = count;
}

// Reads a list of 48-byte records into a table of their offsets; empty slots
// are left out.
bool ReadRecordTable(const DataReader& reader, uint32_t list, RoomRecordTable* table, uint32_t recordSize,
                     const char* what)
{
    // An offset of 0 means the room has no such list, which is valid and leaves the table empty.
    if (list == 0)
        return true;
    uint32_t count = 0;
    uint32_t entries = 0;
    if (!reader.List(list, &count, &entries, what))
        return false;
    if (count == 0)
        return true;
    // Room is made for every entry, though empty ones are skipped below: entries 0x100, 0, 0x200
    // give a count of 2 in an array of 3.
    table->records = static_cast<uint32_t*>(MEM_ALLOC(sizeof(uint32_t) * count));
    if (table->records == nullptr)
        FatalOutOfMemory(sizeof(uint32_t) * count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataReader::RawU32(entries + 4 * i);
        if (record == 0)
            continue;
        // On failure the offsets gathered so far stay in the table, which the room still owns and
        // frees when it is cleared.
        if (!reader.Range(record, recordSize, what))
            return false;
        table->records[table->count++] = record;
    }
    return true;
}

}  // namespace

// Clear frees what the room holds before it sets the defaults, so it relies on the pointer members
// having been initialised to null.
CRoom::CRoom()
{
    Clear();
}

CRoom::~CRoom()
{
    Clear();
    // Clear leaves the name alone, so it is freed separately here.
    MemFree(name);
}

// Rooms are allocated by the memory manager and must go back to it, so this and operator delete
// have to stay a pair.
void* CRoom::operator new(size_t size)
{
    return MemAllocObject(size);
}

void CRoom::operator delete(void* block)
{
    MemFree(block);
}

// Speed, scale and gravity must be set before this call. The pointer is overwritten without a
// delete, so there must be no world yet, which holds after Clear.
void CRoom::MakePhysicsWorld()
{
    // A scale that is not positive would make every length 0 or infinite in
    // the world: such a room keeps no world, as one without the flag.
    if (!(pixelsToMetres > 0.0f)) {
        DebugConsole->Output("WARNING: room %s uses physics with a pixel to metre scale of %g; it gets no world\n",
                             name != nullptr ? name : "", static_cast<double>(pixelsToMetres));
        return;
    }
    const int32_t updateSpeed = g_IsVersion2Runtime ? static_cast<int32_t>(GameTimer.GetFPS()) : speed;
    physicsWorld = new CPhysicsWorld(pixelsToMetres, updateSpeed);
    physicsWorld->SetGravity(static_cast<float>(gravityX), static_cast<float>(gravityY));
}

bool CRoom::LoadNew(uint32_t record, int32_t index, CRoom** room)
{
    *room = new CRoom();
    if (!(*room)->LoadFromChunk(record, index)) {
        // The destructor releases whatever the failed load had already built, such as strings,
        // records and layers.
        delete *room;
        *room = nullptr;
        return false;
    }
    return true;
}

CRoom* CRoom::MakeNew(const CRoom* source, bool withInstances, const char* name)
{
    auto* room = new CRoom();
    if (source == nullptr)
        room->InitEmptyAsset();
    else
        room->CopyFrom(source, true, withInstances);
    // Neither branch sets a name, and a copy does not take over that of its source, so it is given
    // here.
    room->SetName(name);
    return room;
}

void CRoom::Destroy(CRoom* room)
{
    delete room;
}

// Pointers and counts are reset after the frees because this can run twice in a row: CopyFrom
// calls it again after Clear. The run-time tiles are not included; SizeRuntimeTiles handles those.
void CRoom::FreeRecords()
{
    MemFree(instances.records);
    MemFree(tiles.records);
    instances = RoomRecordTable();
    tiles = RoomRecordTable();
    MemFree(addedInstances);
    MemFree(addedTiles);
    addedInstances = nullptr;
    addedTiles = nullptr;
    addedInstanceCount = addedTileCount = 0;
}

// Growing does not raise the count in use, and the new entries are uninitialised until the caller
// fills them. With 10 tiles in use, a size of 6 cuts the count to 6, while a size of 20 leaves it
// at 10.
void CRoom::SizeRuntimeTiles(int32_t count)
{
    if (count <= 0) {
        MemFree(runtimeTiles.entries);
        runtimeTiles = RoomTileTable();
        return;
    }
    const size_t size = sizeof(RoomTile) * static_cast<size_t>(count);
    if (MEM_REALLOC_PTR(runtimeTiles.entries, size) == nullptr)
        FatalOutOfMemory(size);
    runtimeTiles.capacity = count;
    if (runtimeTiles.count > count)
        runtimeTiles.count = count;
}

void CRoom::FillRuntimeTiles(const CRoom* source)
{
    // The table is sized for both loops together, which is why append can write without checking
    // the capacity.
    const int32_t total = source->tiles.count + source->addedTileCount;
    SizeRuntimeTiles(total);
    runtimeTiles.count = 0;
    auto append = [this](const RoomTile& tile) { runtimeTiles.entries[runtimeTiles.count++] = tile; };
    for (int32_t n = 0; n < source->tiles.count; ++n) {
        // The loader checked that every record lies whole inside the file.
        const uint32_t at = source->tiles.records[n];
        // The top byte is alpha and the rest the blend: 0x80FF0000 gives blend 0xFF0000 and alpha
        // 128 / 255, about 0.502.
        const uint32_t colour = DataReader::RawU32(at + 44);
        // The values are matched to the fields of RoomTile by position, so reordering that struct
        // breaks both loops. The final 1 makes the tile visible.
        append({static_cast<float>(DataReader::RawI32(at)), static_cast<float>(DataReader::RawI32(at + 4)),
                DataReader::RawI32(at + 8), DataReader::RawI32(at + 12), DataReader::RawI32(at + 16),
                DataReader::RawI32(at + 20), DataReader::RawI32(at + 24),
                static_cast<float>(DataReader::RawI32(at + 28)), DataReader::RawI32(at + 32),
                DataReader::RawF32(at + 36), DataReader::RawF32(at + 40), static_cast<int32_t>(colour & 0xFFFFFF),
                static_cast<float>(colour >> 24) / 255.0f, 1});
    }
    for (int32_t n = 0; n < source->addedTileCount; ++n) {
        const RoomTileRecord& record = source->addedTiles[n];
        append({static_cast<float>(record.x), static_cast<float>(record.y), record.background, record.left, record.top,
                record.width, record.height, static_cast<float>(record.depth), record.id, record.xscale, record.yscale,
                static_cast<int32_t>(record.blend & 0xFFFFFF), static_cast<float>(record.blend >> 24) / 255.0f, 1});
    }
}

// Serves both as the reset of a used room and as the set-up of a new one, so everything freed here
// is also set to null or emptied. The name survives.
void CRoom::Clear()
{
    FreeRecords();
    SizeRuntimeTiles(0);
    lastFoundTile = -1;
    Layer_RemoveAll(this);
    MemFree(caption);
    MemFree(creationCodeText);
    delete creationCode;
    caption = nullptr;
    creationCodeText = nullptr;
    creationCode = nullptr;
    creationCodeIndex = -1;
    record = 0;
    layerList = 0;
    width = 640;
    height = 480;
    speed = 30;
    persistent = false;
    colour = 0xC0C0C0;
    showColour = true;
    viewsEnabled = false;
    clearWindowColour = false;
    clearDisplayBuffer = false;
    roomFormat = 0;
    physics = false;
    gravityX = 0;
    gravityY = 0;
    pixelsToMetres = 0.0f;
    delete physicsWorld;
    physicsWorld = nullptr;
    for (RoomBackground& background : backgrounds)
        background = RoomBackground();
    for (RoomView& view : views)
        view = RoomView();
}

void CRoom::InitEmptyAsset()
{
    Clear();
    speed = 30;
}

void CRoom::SetName(const char* text)
{
    // The old name is freed before the new one is copied, so text must not point at this room's
    // own name.
    MemFree(name);
    name = VM_StrDup(text);
}

bool CRoom::LoadFromChunk(uint32_t at, int32_t index)
{
    Clear();
    DataReader reader("ROOM");
    char what[48];
    snprintf(what, sizeof what, "room %d", index);
    // The fixed words are checked first because the full record size depends on the flags in word
    // 9, which must be readable.
    if (!reader.Range(at, kRecordBase, what))
        return false;
    auto word = [at](uint32_t n) { return DataReader::RawU32(at + 4 * n); };
    auto signedWord = [at](uint32_t n) { return DataReader::RawI32(at + 4 * n); };
    const char* nameText = nullptr;
    const char* captionText = nullptr;
    if (!reader.Text(word(0), &nameText, what) || !reader.Text(word(1), &captionText, what))
        return false;
    const uint32_t flags = word(9);
    // The high half of the flags is the format and the low bits are switches. For example
    // 0x00020005 is format 2 with views enabled and the display buffer not cleared, since bit 4 is
    // inverted below.
    roomFormat = static_cast<int16_t>(flags >> 16);
    // A room with layers needs the longest record whatever the header version, because its layer
    // list word lies beyond the physics words.
    const uint32_t recordSize = roomFormat > 1 ? kRecordLayers : Header.version >= 6 ? kRecordPhysics : kRecordBase;
    if (!reader.Range(at, recordSize, what))
        return false;
    record = at;
    SetName(nameText);
    caption = VM_StrDup(captionText);
    width = signedWord(2);
    height = signedWord(3);
    speed = signedWord(4);
    persistent = word(5) != 0;
    colour = word(6);
    showColour = word(7) != 0;
    // In a game without code the index keeps the -1 that Clear set. Otherwise the text is an empty
    // string even when the index is -1, and only the code object is left null.
    if (Code_HasAnyCode()) {
        creationCodeText = VM_StrDup("");
        creationCodeIndex = signedWord(8);
        creationCode = creationCodeIndex != -1 ? new CCode(creationCodeIndex, 0) : nullptr;
    }
    viewsEnabled = (flags & 1) != 0;
    clearWindowColour = (flags & 2) != 0;
    clearDisplayBuffer = (flags & 4) == 0;
    if (Header.version >= 6) {
        physics = word(14) != 0;
        const float gx = DataReader::RawF32(at + 4 * 19);
        const float gy = DataReader::RawF32(at + 4 * 20);
        // This check must precede the casts, since converting a float that does not fit an int is
        // undefined. The casts drop the fraction, so a gravity of 9.8 becomes 9.
        if (!GravityInRange(gx) || !GravityInRange(gy)) {
            GameData_Fail("ROOM", "%s at 0x%x: gravity (%g, %g) is out of range", what, at, static_cast<double>(gx),
                          static_cast<double>(gy));
            return false;
        }
        gravityX = static_cast<int32_t>(gx);
        gravityY = static_cast<int32_t>(gy);
        pixelsToMetres = DataReader::RawF32(at + 4 * 21);
        // Comes after speed, gravity and scale because MakePhysicsWorld reads all of them from the
        // room.
        if (physics)
            MakePhysicsWorld();
    }
    if (roomFormat > 1)
        layerList = word(22);

    uint32_t count = 0;
    uint32_t entries = 0;
    if (word(10) != 0) {
        if (!reader.List(word(10), &count, &entries, what))
            return false;
        for (uint32_t i = 0; i < count && i < ROOM_BACKGROUND_SLOTS; ++i) {
            const uint32_t element = DataReader::RawU32(entries + 4 * i);
            // An empty entry leaves its slot at the defaults and later entries keep their
            // positions, unlike the record tables, which close the gaps.
            if (element == 0)
                continue;
            if (!reader.Range(element, 4 * kBackgroundWords, what))
                return false;
            auto w = [element](uint32_t n) { return DataReader::RawI32(element + 4 * n); };
            RoomBackground& background = backgrounds[i];
            background.visible = w(0) != 0;
            background.foreground = w(1) != 0;
            background.index = w(2);
            background.x = static_cast<float>(w(3));
            background.y = static_cast<float>(w(4));
            background.htiled = w(5) != 0;
            background.vtiled = w(6) != 0;
            background.hspeed = static_cast<float>(w(7));
            background.vspeed = static_cast<float>(w(8));
            background.blend = 0xFFFFFF;
            background.alpha = 1.0f;
            // A stretched background covers the room: its scales come from
            // the room's size and its own, when it exists and has a size.
            const CBackground* image = w(9) != 0 ? Background_Get(background.index) : nullptr;
            // A room 640 wide with an image 320 wide gets an xscale of 2. The width test avoids a
            // division by zero; without an image the scale stays at its default.
            if (image != nullptr && image->GetWidth() > 0)
                background.xscale = static_cast<float>(width) / static_cast<float>(image->GetWidth());
            if (image != nullptr && image->GetHeight() > 0)
                background.yscale = static_cast<float>(height) / static_cast<float>(image->GetHeight());
        }
    }
    if (word(11) != 0) {
        if (!reader.List(word(11), &count, &entries, what))
            return false;
        for (uint32_t i = 0; i < count && i < ROOM_VIEW_SLOTS; ++i) {
            const uint32_t element = DataReader::RawU32(entries + 4 * i);
            if (element == 0)
                continue;
            if (!reader.Range(element, 4 * kViewWords, what))
                return false;
            auto w = [element](uint32_t n) { return DataReader::RawI32(element + 4 * n); };
            RoomView& view = views[i];
            view.visible = w(0) != 0;
            view.x = static_cast<float>(w(1));
            view.y = static_cast<float>(w(2));
            view.width = static_cast<float>(w(3));
            view.height = static_cast<float>(w(4));
            view.portX = w(5);
            view.portY = w(6);
            view.portWidth = w(7);
            view.portHeight = w(8);
            view.angle = 0.0f;
            view.hborder = w(9);
            view.vborder = w(10);
            view.hspeed = w(11);
            view.vspeed = w(12);
            view.object = w(13);
            // The camera is made last because it is built from the view fields filled in above.
            if (g_IsVersion2Runtime)
                view.camera = Camera_CreateFromView(view);
        }
    }
    if (!ReadRecordTable(reader, word(12), &instances, ROOM_INSTANCE_RECORD_SIZE, what) ||
        !ReadRecordTable(reader, word(13), &tiles, ROOM_TILE_RECORD_SIZE, what))
        return false;
    // The instance records' code indices become code table positions.
    for (int32_t i = 0; i < instances.count; ++i) {
        for (uint32_t w : {ROOM_INSTANCE_CREATION_CODE_WORD, ROOM_INSTANCE_PRE_CREATION_CODE_WORD}) {
            const uint32_t at = instances.records[i] + 4 * w;
            // The position replaces the index in the loaded block itself, so each record must be
            // converted only once. Copies of the room share these offsets and therefore see the
            // converted values.
            DataReader::WriteU32(at, static_cast<uint32_t>(CodeTable_Add(DataReader::RawI32(at), 0)));
        }
    }
    // Layers are built last, when the settings and records of the room are in place, and their
    // result becomes that of the whole load.
    if (roomFormat > 1)
        return Layer_BuildFromAsset(this, layerList);
    return true;
}

void CRoom::CopyFrom(const CRoom* source, bool clearFirst, bool withInstances)
{
    // The source must be another room, as clearing would wipe it before it is read. Without
    // clearing, the old caption, code and world are still released one by one below.
    if (clearFirst)
        Clear();
    MemFree(caption);
    caption = VM_StrDup(source->caption);
    speed = source->speed;
    width = source->width;
    height = source->height;
    persistent = source->persistent;
    colour = source->colour;
    showColour = source->showColour;
    MemFree(creationCodeText);
    creationCodeText = VM_StrDup(source->creationCodeText);
    delete creationCode;
    creationCodeIndex = source->creationCodeIndex;
    // Each room deletes its own code object, so sharing the pointer would free it twice. The
    // source's index is used to make a second object.
    creationCode = source->creationCode != nullptr ? new CCode(creationCodeIndex, 0) : nullptr;
    physics = source->physics;
    gravityX = source->gravityX;
    gravityY = source->gravityY;
    pixelsToMetres = source->pixelsToMetres;
    delete physicsWorld;
    // The world is likewise owned by one room, so a new one is made from the source's; a source
    // without a world gives none.
    physicsWorld = source->physicsWorld != nullptr ? new CPhysicsWorld(source->physicsWorld) : nullptr;
    for (int32_t i = 0; i < ROOM_BACKGROUND_SLOTS; ++i)
        backgrounds[i] = source->backgrounds[i];
    viewsEnabled = source->viewsEnabled;
    clearWindowColour = source->clearWindowColour;
    clearDisplayBuffer = source->clearDisplayBuffer;
    for (int32_t i = 0; i < ROOM_VIEW_SLOTS; ++i) {
        views[i] = source->views[i];
        // The assignment above copied the source's camera value as well; in version 2 it is
        // replaced by the one made for this room.
        if (g_IsVersion2Runtime)
            views[i].camera = Camera_CopyForRoom(source->views[i].camera);
    }
    roomFormat = source->roomFormat;
    record = source->record;
    layerList = source->layerList;
    Layer_CopyFromRoom(this, source);
    // Must come before the copies below, which overwrite the table pointers without freeing them.
    FreeRecords();
    // A running room takes its tiles from the asset's records; any other
    // copy takes the source's run-time tiles as they are.
    if (withInstances) {
        FillRuntimeTiles(source);
    } else {
        // Sizing can only lower the count, so it is set after the copy. An empty source frees the
        // table, and the copy is then skipped.
        SizeRuntimeTiles(source->runtimeTiles.count);
        if (source->runtimeTiles.count > 0)
            memcpy(runtimeTiles.entries, source->runtimeTiles.entries,
                   sizeof(RoomTile) * static_cast<size_t>(source->runtimeTiles.count));
        runtimeTiles.count = source->runtimeTiles.count;
    }
    // The remembered index belonged to the old tile table and could point at a different tile, or
    // past the end, in the new one.
    lastFoundTile = -1;
    CopyTable(&tiles, source->tiles);
    CopyRecords(&addedTiles, &addedTileCount, source->addedTiles, source->addedTileCount);
    // Tile records are copied in either case, instance records only on request; otherwise those
    // tables stay empty as FreeRecords left them.
    if (withInstances) {
        CopyTable(&instances, source->instances);
        CopyRecords(&addedInstances, &addedInstanceCount, source->addedInstances, source->addedInstanceCount);
    }
}
