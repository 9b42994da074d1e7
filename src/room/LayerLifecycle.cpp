// Layers from the data file, room copies, room start and end, saved-game
// layer blocks and the per-frame update (see LayerLifecycle.h).
#include "room/LayerLifecycle.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/GameDataBlock.h"
#include "data/Header.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "io/SaveValues.h"
#include "room/Camera.h"
#include "room/Layer.h"
#include "room/Room.h"
#include "vm/IBuffer.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/ValueConvert.h"

namespace {

// These numbers are stored at offset 8 of a layer record, so they belong to the file format and
// must not be renumbered. They are not the LAYER_ELEMENT_ kinds: an assets layer, for one, yields
// both tile and sprite elements. Layer_BuildFromAsset keeps a layer of another type but gives it
// no elements.
enum LayerType : int32_t {
    LAYER_TYPE_BACKGROUND = 1,
    LAYER_TYPE_INSTANCES = 2,
    LAYER_TYPE_ASSETS = 3,
    LAYER_TYPE_TILES = 4
};

// Sizes of the records in the data file, used for range checks before fields are read by offset.
// Each follows from the last field read: the header ends with the flag at 32, so 32 + 4 = 36, and
// a background adds ten four-byte fields, 36 + 40 = 76. Reading a further field means raising the
// size too.
constexpr uint32_t kLayerHeaderBytes = 36;
constexpr uint32_t kBackgroundLayerBytes = 76;
constexpr uint32_t kAssetsLayerBytes = 44;
constexpr uint32_t kTilesLayerBytes = 48;
constexpr uint32_t kLegacyTileRecordBytes = 48;
constexpr uint32_t kSpriteRecordBytes = 44;

// A raw read without a bounds check, like the two readers below. The caller must have passed the
// record through DataReader::Range for a size that covers the offset.
uint32_t U32At(uint32_t record, uint32_t offset)
{
    return DataReader::RawU32(record + offset);
}
int32_t I32At(uint32_t record, uint32_t offset)
{
    return DataReader::RawI32(record + offset);
}
float F32At(uint32_t record, uint32_t offset)
{
    return DataReader::RawF32(record + offset);
}

// The top byte of a packed colour as 0 to 1: 0xFF000000 gives 1.0 and 0x80FFFFFF gives 128 / 255,
// about 0.502.
float AlphaOf(uint32_t colour)
{
    return static_cast<float>(colour >> 24) / 255.0f;
}

// The lower 24 bits, with the alpha byte cut off: 0xFF00FF80 becomes 0x00FF80. The result is
// therefore not negative, whatever the alpha was.
int32_t BlendOf(uint32_t colour)
{
    return static_cast<int32_t>(colour & 0xFFFFFF);
}

// Turns a background record into one element. It has no way to report failure and makes no check
// itself: Layer_BuildFromAsset has already tested the full 76 bytes.
void BuildBackground(CRoom* room, RoomLayer* layer, uint32_t record)
{
    auto* element = static_cast<LayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    // The new record starts with its default values. The file has no scale for a background, so
    // xscale and yscale keep those defaults.
    LayerBackground* data = element->data = Layer_NewBackground();
    data->visible = U32At(record, 36) != 0;
    data->foreground = U32At(record, 40) != 0;
    data->sprite = I32At(record, 44);
    data->htiled = U32At(record, 48) != 0;
    data->vtiled = U32At(record, 52) != 0;
    data->stretch = U32At(record, 56) != 0;
    const uint32_t colour = U32At(record, 60);
    data->blend = BlendOf(colour);
    data->alpha = AlphaOf(colour);
    data->imageIndex = F32At(record, 64);
    data->imageSpeed = F32At(record, 68);
    data->speedType = I32At(record, 72);
    // The element shares the layer's name pointer and makes no copy, so it must not free the text.
    element->name = layer->name;
    Layer_AddElement(room, layer, element, false);
}

// Makes one unresolved element for each instance id in the record. Just the id is stored here; the
// live instance is attached when Layer_ResolveForRoomStart runs on the room copied from this
// asset.
bool BuildInstances(const DataReader& reader, CRoom* room, RoomLayer* layer, uint32_t record, const char* what)
{
    int32_t count = 0;
    // The count lies just past the 36 bytes the caller has checked, so it goes through the checked
    // read and not through I32At.
    if (!reader.I32(record + 36, &count, what))
        return false;
    // Tested before the cast to unsigned below, where a negative count would turn into a huge one.
    if (count < 0) {
        GameData_Fail(reader.Tag(), "%s: instance count %d", what, count);
        return false;
    }
    // Multiplied in 64 bits. In 32 bits a count of 0x40000000 times 4 would wrap to 0 and pass the
    // check, and the loop would then read far outside the record.
    if (!reader.Range(record + 40, 4ull * static_cast<uint32_t>(count), what))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        auto* element = static_cast<LayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
        element->instanceId = I32At(record, 40 + 4 * static_cast<uint32_t>(i));
        element->id = Layer_NextElementId();
        Layer_LinkElement(room, layer, element, false);
    }
    return true;
}

// Reads two optional lists, legacy tiles first and then sprites, into elements of the layer. On
// the first bad record it returns false; the elements linked up to then stay on the layer and are
// freed with the room.
bool BuildAssets(const DataReader& reader, CRoom* room, RoomLayer* layer, uint32_t record, const char* what)
{
    if (!reader.Range(record, kAssetsLayerBytes, what))
        return false;
    uint32_t count = 0;
    uint32_t entries = 0;
    const uint32_t tileList = U32At(record, 36);
    // An offset of 0 means the layer has no such list, which is not an error.
    if (tileList != 0) {
        if (!reader.List(tileList, &count, &entries, what))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t tile = DataReader::RawU32(entries + 4 * i);
            // Empty entries in the list are skipped, so the layer may hold fewer elements than the
            // count says.
            if (tile == 0)
                continue;
            if (!reader.Range(tile, kLegacyTileRecordBytes, what))
                return false;
            auto* element = static_cast<LayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
            element->visible = true;
            // Positions are whole numbers in the file but floats in the element. Reading them with
            // F32At would give a wrong value without any error.
            element->x = static_cast<float>(I32At(tile, 0));
            element->y = static_cast<float>(I32At(tile, 4));
            element->sprite = I32At(tile, 8);
            element->left = I32At(tile, 12);
            element->top = I32At(tile, 16);
            element->width = I32At(tile, 20);
            element->height = I32At(tile, 24);
            // The scales start at 36, not straight after the height at 24; the bytes from 28 to 35
            // are not read.
            element->xscale = F32At(tile, 36);
            element->yscale = F32At(tile, 40);
            element->unused = 0.0f;
            const uint32_t colour = U32At(tile, 44);
            element->blend = BlendOf(colour);
            element->alpha = AlphaOf(colour);
            Layer_AddElement(room, layer, element, false);
        }
    }
    // From here count and entries are used again for the sprite list; the tile list is done with.
    const uint32_t spriteList = U32At(record, 40);
    if (spriteList != 0) {
        if (!reader.List(spriteList, &count, &entries, what))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t sprite = DataReader::RawU32(entries + 4 * i);
            if (sprite == 0)
                continue;
            const char* name = nullptr;
            // The order matters: the name offset sits inside the sprite record, so the record has
            // to pass its range check before U32At may read it.
            if (!reader.Range(sprite, kSpriteRecordBytes, what) || !reader.Text(U32At(sprite, 0), &name, what))
                return false;
            auto* element = static_cast<LayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
            element->name = name;
            element->sprite = I32At(sprite, 4);
            element->x = static_cast<float>(I32At(sprite, 8));
            element->y = static_cast<float>(I32At(sprite, 12));
            element->xscale = F32At(sprite, 16);
            element->yscale = F32At(sprite, 20);
            const uint32_t colour = U32At(sprite, 24);
            element->blend = BlendOf(colour);
            element->alpha = AlphaOf(colour);
            element->imageSpeed = F32At(sprite, 28);
            element->speedType = I32At(sprite, 32);
            element->imageIndex = F32At(sprite, 36);
            element->angle = F32At(sprite, 40);
            // Sprites get their id here and are linked with it, while the tiles above go through
            // Layer_AddElement without one.
            element->id = Layer_NextElementId();
            Layer_LinkElement(room, layer, element, false);
        }
    }
    return true;
}

// Makes a single tilemap element for the layer. The cells follow straight after the fixed 48 bytes
// of the record, one four-byte value each, and are not copied.
bool BuildTilemap(const DataReader& reader, CRoom* room, RoomLayer* layer, uint32_t record, const char* what)
{
    if (!reader.Range(record, kTilesLayerBytes, what))
        return false;
    const int32_t width = I32At(record, 40);
    const int32_t height = I32At(record, 44);
    // Both signs are tested one by one, because two negative sizes would multiply to a positive
    // number of cells.
    if (width < 0 || height < 0) {
        GameData_Fail(reader.Tag(), "%s: tilemap of %d x %d cells", what, width, height);
        return false;
    }
    // Taken in 64 bits: 70000 x 70000 is 4,900,000,000 cells, more than 32 bits hold. Four times
    // the largest possible product still fits, so the range check below sees the true size.
    const uint64_t cells = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (!reader.Range(record + kTilesLayerBytes, 4 * cells, what))
        return false;
    auto* element = static_cast<LayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    element->tileset = I32At(record, 36);
    element->width = width;
    element->height = height;
    // Points into the loaded data file, so the file must stay in memory as long as the asset, and
    // this pointer must not be freed as an allocation. CopyElement gives room copies cells of
    // their own, which keeps changes made there out of the file data. An empty map gets null.
    element->cells = cells > 0 ? reinterpret_cast<uint32_t*>(DataFile.base + record + kTilesLayerBytes) : nullptr;
    element->mask = TILE_DEFAULT_MASK;
    element->name = layer->name;
    Layer_AddElement(room, layer, element, false);
    return true;
}

// Settles who owns a copied layer's name. A name the source does not own can be shared by pointer;
// one it owns may go away with the source, so the copy gets its own duplicate and owns is set to
// true for it.
const char* CopyNameOf(const RoomLayer* source, bool* owns)
{
    *owns = false;
    if (source->name == nullptr || !source->ownsName)
        return source->name;
    *owns = true;
    return VM_StrDup(source->name);
}

// Makes an unlinked copy of one element, or null when there is nothing worth copying: a background
// without its record, legacy tiles with neither list nor blocks, or an unknown kind. The copy
// keeps the source's id and name pointer. The caller links it, so links and resolved state must
// not come from the source.
LayerElement* CopyElement(const LayerElement* source)
{
    LayerElement* copy = nullptr;
    switch (source->kind) {
    case LAYER_ELEMENT_BACKGROUND: {
        const auto* from = static_cast<const LayerBackgroundElement*>(source);
        if (from->data == nullptr)
            return nullptr;
        auto* to = static_cast<LayerBackgroundElement*>(Layer_NewElement(source->kind));
        // A record of its own, so that animating or changing the background in the copy leaves the
        // source as it was.
        to->data = Layer_NewBackground();
        *to->data = *from->data;
        copy = to;
        break;
    }
    case LAYER_ELEMENT_INSTANCE: {
        auto* to = static_cast<LayerInstanceElement*>(Layer_NewElement(source->kind));
        // Just the id is carried over. The instance pointer belongs to the source's room; the copy
        // gets its own when it is resolved.
        to->instanceId = static_cast<const LayerInstanceElement*>(source)->instanceId;
        copy = to;
        break;
    }
    case LAYER_ELEMENT_LEGACY_TILES: {
        const auto* from = static_cast<const LayerLegacyTilesElement*>(source);
        if (from->tileList == nullptr && from->blocks.count == 0)
            return nullptr;
        auto* to = static_cast<LayerLegacyTilesElement*>(Layer_NewElement(source->kind));
        // The flat list is copied in one piece into fresh memory. A list with a count of zero is
        // left out, and the copy then keeps its default pointer and count.
        if (from->tileList != nullptr && from->tileListCount > 0) {
            const size_t bytes = sizeof(LegacyTileRecord) * static_cast<size_t>(from->tileListCount);
            to->tileList = static_cast<LegacyTileRecord*>(MEM_ALLOC(bytes));
            if (to->tileList == nullptr)
                FatalOutOfMemory(bytes);
            memcpy(to->tileList, from->tileList, bytes);
            to->tileListCount = from->tileListCount;
        }
        // Blocks are added at the tail so that the copy has them in the source's order. The whole
        // tile array is copied, and count says how much of it is in use.
        for (const LegacyTileBlock* block = from->blocks.first; block != nullptr; block = block->next) {
            LegacyTileBlock* fresh = Layer_NewTileBlock();
            memcpy(fresh->tiles, block->tiles, sizeof fresh->tiles);
            fresh->count = block->count;
            fresh->prev = to->blocks.last;
            if (to->blocks.last != nullptr)
                to->blocks.last->next = fresh;
            else
                to->blocks.first = fresh;
            to->blocks.last = fresh;
            ++to->blocks.count;
        }
        // An element that has blocks counts as resolved, so Layer_ResolveForRoomStart leaves it
        // alone. One with just the flat list stays unresolved and is handled there.
        to->resolved = from->blocks.count > 0;
        copy = to;
        break;
    }
    case LAYER_ELEMENT_SPRITE: {
        auto* to = static_cast<LayerSpriteElement*>(Layer_NewElement(source->kind));
        // The assignment below copies the whole struct, including the base part with its list
        // links and resolved state. The fresh base is put aside first and put back afterwards;
        // without that the copy would point into the source's list.
        const LayerElement header = *to;
        *to = *static_cast<const LayerSpriteElement*>(source);
        // Assigning through the base reference writes the base fields alone and leaves the sprite
        // fields just copied.
        static_cast<LayerElement&>(*to) = header;
        copy = to;
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        const auto* from = static_cast<const LayerTilemapElement*>(source);
        auto* to = static_cast<LayerTilemapElement*>(Layer_NewElement(source->kind));
        to->tileset = from->tileset;
        to->x = from->x;
        to->y = from->y;
        to->width = from->width;
        to->height = from->height;
        to->frame = from->frame;
        const size_t cells = static_cast<size_t>(from->width) * static_cast<size_t>(from->height);
        // The cells are copied into owned memory whether the source's lie in the data file or in
        // an allocation. An empty map keeps its default pointer.
        if (from->cells != nullptr && cells > 0) {
            to->cells = static_cast<uint32_t*>(MEM_ALLOC(cells * sizeof(uint32_t)));
            if (to->cells == nullptr)
                FatalOutOfMemory(cells * sizeof(uint32_t));
            memcpy(to->cells, from->cells, cells * sizeof(uint32_t));
        }
        copy = to;
        break;
    }
    case LAYER_ELEMENT_PARTICLE: {
        auto* to = static_cast<LayerParticleElement*>(Layer_NewElement(source->kind));
        // The system id is copied and not the system, so both elements refer to the same one.
        to->systemId = static_cast<const LayerParticleElement*>(source)->systemId;
        copy = to;
        break;
    }
    case LAYER_ELEMENT_TILE: {
        auto* to = static_cast<LayerTileElement*>(Layer_NewElement(source->kind));
        // The same saving and restoring of the base part as for sprites.
        const LayerElement header = *to;
        *to = *static_cast<const LayerTileElement*>(source);
        static_cast<LayerElement&>(*to) = header;
        copy = to;
        break;
    }
    default:
        return nullptr;
    }
    // Keeping the id means that an element id known from the room asset also finds the element in
    // the copy. It is set after the switch because the sprite and tile branches have just put back
    // a fresh base.
    copy->id = source->id;
    copy->name = source->name;
    return copy;
}

// The number of images a sprite shows (1 for a skeleton sprite), or -1 when
// the index names no sprite.
int32_t SpriteImageCount(int32_t index)
{
    // Animate treats a missing sprite and one without frames alike and does not wrap the index for
    // either.
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        return -1;
    return sprite->kind == SPRITE_SKELETON ? 1 : sprite->frameCount;
}

// A tileset's frame time in microseconds and animation frames per tile;
// false when the index names no tileset.
bool TilesetAnimation(int32_t index, int64_t* frameTime, int32_t* framesPerTile)
{
    const CBackground* tileset = Background_Get(index);
    if (tileset == nullptr)
        return false;
    *frameTime = tileset->frameTime;
    *framesPerTile = tileset->framesPerTile;
    return true;
}

// Sprite and background animation: one step, then one wrap into the image
// count (n 0 leaves the index as it is).
void Animate(float* imageIndex, float imageSpeed, int32_t speedType, int32_t sprite, double fps)
{
    // Speed type 1 counts images per update; the others count images per second and are divided by
    // the frame rate. A speed of 15 at 60 fps adds 0.25 per update. A frame rate of 0 adds
    // nothing, which avoids the division.
    if (speedType == 1)
        *imageIndex += imageSpeed;
    else if (fps != 0.0)
        *imageIndex += static_cast<float>(imageSpeed / fps);
    const int32_t count = SpriteImageCount(sprite);
    if (count <= 0)
        return;
    // Example with 4 images: index 3.9 plus 0.25 is 4.15 and wraps to 0.15; running backwards, 0.1
    // minus 0.25 is -0.15 and wraps to 3.85.
    const auto n = static_cast<float>(count);
    if (*imageIndex >= n)
        *imageIndex -= n;
    else if (*imageIndex < 0.0f)
        *imageIndex += n;
}

// Moves the shared frame of a tilemap on by the time one update takes. When the index names no
// tileset the frame is left as it was.
void AnimateTilemap(LayerTilemapElement* tilemap, double fps)
{
    int64_t frameTime = 0;
    int32_t framesPerTile = 0;
    if (!TilesetAnimation(tilemap->tileset, &frameTime, &framesPerTile))
        return;
    // A tileset without a frame time or frames does not animate; the frame
    // stays inside 0 .. frames per tile.
    if (frameTime <= 0 || framesPerTile <= 0 || fps == 0.0) {
        tilemap->frame = 0.0f;
        return;
    }
    // 1000000 / frameTime is the number of frames per second. With 100000 microseconds that is 10,
    // so at 60 fps one update adds about 0.167; with 4 frames per tile, 3.9 goes to about 4.067
    // and then to 0.067.
    double frame = static_cast<double>(tilemap->frame) + (1000000.0 / static_cast<double>(frameTime)) / fps;
    // A remainder copes with a step longer than the whole animation, where a single subtraction
    // would leave the frame too high.
    frame = std::fmod(static_cast<float>(frame), static_cast<double>(framesPerTile));
    tilemap->frame = static_cast<float>(frame);
    // fmod keeps the sign of its first operand, so a negative frame, which a saved game could
    // bring in, is still negative here and is set back to 0.
    if (tilemap->frame < 0.0f || tilemap->frame >= static_cast<float>(framesPerTile))
        tilemap->frame = 0.0f;
}

// Saved-game reads: a value of the code, converted as the built-in argument
// getters convert; false once the buffer runs out.
bool LayerLifecycleReadValue(IBuffer* buffer, int code, ScriptValue* value)
{
    // Read answers 0 for success, hence the comparison.
    return buffer->Read(code, value) == 0;
}

// Reads a run of typed values with one shared failure flag. Once ok is false it stays false: later
// reads do not touch the buffer and give 0, false or null. The loader can therefore read many
// fields in a row and test ok once, instead of after each. The buffer is borrowed, not owned.
struct BlockReader {
    IBuffer* buffer;
    bool ok = true;

    // The value is released on both paths, and the number is taken out of it before that.
    int32_t S32()
    {
        ScriptValue value;
        ok = ok && LayerLifecycleReadValue(buffer, BUFFER_S32, &value);
        const int32_t number = ok ? GetArgInt32(&value, 0) : 0;
        ReleaseValue(&value);
        return number;
    }
    uint32_t U32()
    {
        ScriptValue value;
        ok = ok && LayerLifecycleReadValue(buffer, BUFFER_U32, &value);
        const uint32_t number = ok ? GetArgUInt32(&value, 0) : 0;
        ReleaseValue(&value);
        return number;
    }
    float F32()
    {
        ScriptValue value;
        ok = ok && LayerLifecycleReadValue(buffer, BUFFER_F32, &value);
        const float number = ok ? GetArgFloat(&value, 0) : 0.0f;
        ReleaseValue(&value);
        return number;
    }
    // A truth value is stored as a 32-bit number, so it takes four bytes like the other fields;
    // the record sizes given to Count depend on this.
    bool Bool()
    {
        ScriptValue value;
        ok = ok && LayerLifecycleReadValue(buffer, BUFFER_S32, &value);
        const bool truth = ok && GetArgBool(&value, 0);
        ReleaseValue(&value);
        return truth;
    }
    // The text returned belongs to the caller, who has to keep it as owned or free it. A null
    // string counts as a failed read and stops the reads that follow.
    char* Text()
    {
        if (!ok)
            return nullptr;
        char* text = buffer->ReadString();
        ok = text != nullptr;
        return text;
    }
    // A count of records of at least `bytes` bytes each, held to what the
    // buffer can still give.
    int32_t Count(int64_t bytes)
    {
        // Keeps a damaged count from starting a huge loop. With 100 bytes left and records of at
        // least 52 bytes, 100 / 52 allows one, so a count of 2 fails the block. On failure it
        // returns 0, so the caller's loop does not run.
        const int32_t count = S32();
        if (!ok || count < 0 || count > buffer->BytesLeft() / bytes) {
            ok = false;
            return 0;
        }
        return count;
    }
};

// Finishes a loaded element. The block holds no element ids, so a new one is drawn and ids known
// before the save do not carry over. In the running room the element is resolved at once, because
// room start has already passed; in another room that is left to Layer_ResolveForRoomStart.
void LinkLoaded(CRoom* room, RoomLayer* layer, LayerElement* element)
{
    element->id = Layer_NextElementId();
    Layer_LinkElement(room, layer, element, false);
    if (room == Run_Room)
        Layer_ResolveElement(room, layer, element);
}

}  // namespace

// MEM_ALLOC gives raw memory, so the record is filled with its default values before it is handed
// out. Callers use the pointer without a test, which relies on FatalOutOfMemory not returning.
LayerBackground* Layer_NewBackground()
{
    auto* data = static_cast<LayerBackground*>(MEM_ALLOC(sizeof(LayerBackground)));
    if (data == nullptr)
        FatalOutOfMemory(sizeof(LayerBackground));
    *data = LayerBackground();
    return data;
}

// Builds the layers of a room asset from its list in the data file. For each record it checks the
// header, makes the layer, inserts it by depth and lets the builder for its type add the elements.
// It returns false at the first bad record, with the layers built so far still in the room. A null
// asset or a list offset of 0 is a success with nothing to do.
bool Layer_BuildFromAsset(CRoom* asset, uint32_t layerList)
{
    if (asset == nullptr || layerList == 0)
        return true;
    // The pools have to be set up before the first layer or element is taken from them; whichever
    // of this and Layer_LoadFromBuffer runs first does it.
    if (!Layer_PoolsReady())
        Layer_SetupPools();
    DataReader reader("ROOM");
    char what[96];
    // The name is cut to 48 characters so that the message keeps its closing words within the
    // buffer. It is written anew for each layer, so an error names the record at fault.
    snprintf(what, sizeof what, "room '%.48s' layer list", asset->name != nullptr ? asset->name : "");
    uint32_t count = 0;
    uint32_t entries = 0;
    if (!reader.List(layerList, &count, &entries, what))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        snprintf(what, sizeof what, "room '%.48s' layer %u", asset->name != nullptr ? asset->name : "", i);
        const uint32_t record = DataReader::RawU32(entries + 4 * i);
        if (record == 0)
            continue;
        const char* name = nullptr;
        // The range check comes first because the name's offset is itself read from the record.
        if (!reader.Range(record, kLayerHeaderBytes, what) || !reader.Text(U32At(record, 0), &name, what))
            return false;
        const int32_t type = I32At(record, 8);
        // A background is longer than the header and its builder cannot fail, so its size is
        // tested here, before a layer exists. The other builders check their own extra bytes.
        if (type == LAYER_TYPE_BACKGROUND && !reader.Range(record, kBackgroundLayerBytes, what))
            return false;
        RoomLayer* layer = Layer_NewLayer();
        // The text is the reader's, not a copy, and ownsName is not set, so room copies share the
        // pointer through CopyNameOf.
        layer->name = name;
        layer->id = I32At(record, 4);
        layer->depth = I32At(record, 12);
        layer->x = F32At(record, 16);
        layer->y = F32At(record, 20);
        layer->hspeed = F32At(record, 24);
        layer->vspeed = F32At(record, 28);
        layer->visible = U32At(record, 32) != 0;
        // Inserted first, so that a record failing below is freed with the
        // room.
        Layer_InsertByDepth(asset, layer);
        // Keeps the largest id over all assets built: ids 3, 7 and 5 leave it at 7. It is raised
        // before the elements are built, so it also counts a layer whose record then fails.
        if (layer->id > g_LayerSystem.highestAssetLayerId)
            g_LayerSystem.highestAssetLayerId = layer->id;
        bool ok = true;
        switch (type) {
        case LAYER_TYPE_BACKGROUND:
            BuildBackground(asset, layer, record);
            break;
        case LAYER_TYPE_INSTANCES:
            ok = BuildInstances(reader, asset, layer, record, what);
            break;
        case LAYER_TYPE_ASSETS:
            ok = BuildAssets(reader, asset, layer, record, what);
            break;
        case LAYER_TYPE_TILES:
            ok = BuildTilemap(reader, asset, layer, record, what);
            break;
        // A type with no builder is not an error: the layer stays, with its depth and offsets but
        // without elements.
        default:
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Gives a room its own copy of another room's layers and elements, which start out unresolved
// apart from legacy tiles with blocks. The two rooms must be different, since the destination is
// emptied before the source is read. Layer_ResolveForRoomStart can then attach the copied elements
// to live instances.
void Layer_CopyFromRoom(CRoom* room, const CRoom* source)
{
    if (room == nullptr || source == nullptr)
        return;
    Layer_RemoveAll(room);
    for (const RoomLayer* from = source->layers.first; from != nullptr; from = from->next) {
        RoomLayer* layer = Layer_NewLayer();
        layer->id = from->id;
        layer->depth = from->depth;
        layer->x = from->x;
        layer->y = from->y;
        layer->hspeed = from->hspeed;
        layer->vspeed = from->vspeed;
        layer->visible = from->visible;
        layer->beginScript = from->beginScript;
        layer->endScript = from->endScript;
        layer->shader = from->shader;
        // The scripts were copied as plain numbers, so the instance they need has to be made sure
        // of here, as it is when a script sets them.
        if (layer->beginScript != -1 || layer->endScript != -1)
            Layer_EnsureScriptInstance();
        layer->name = CopyNameOf(from, &layer->ownsName);
        for (const LayerElement* element = from->elements.first; element != nullptr; element = element->next) {
            // Elements with nothing to copy come back as null and are dropped. The copies already
            // have an id, so they are linked without drawing a new one.
            if (LayerElement* copy = CopyElement(element))
                Layer_LinkElement(room, layer, copy, false);
        }
        // Appended and not inserted by depth: the source list is already in order, and walking it
        // from the front keeps layers of equal depth in the same sequence.
        Layer_Append(room, layer);
    }
}

// Brings a room's layers to life in three passes, and their order matters. Unresolved elements are
// resolved first, then the room's instances are put on layers, and last the deactivated ones are
// moved behind the others. Does nothing outside the version 2 runtime.
void Layer_ResolveForRoomStart(CRoom* room)
{
    if (!g_IsVersion2Runtime || room == nullptr)
        return;
    for (RoomLayer* layer = room->layers.first; layer != nullptr; layer = layer->next) {
        LayerElement* next = nullptr;
        for (LayerElement* element = layer->elements.first; element != nullptr; element = next) {
            // Read before resolving, so that the walk can go on even if the element is taken off
            // the list meanwhile.
            next = element->next;
            if (!element->resolved)
                Layer_ResolveElement(room, layer, element);
        }
    }
    // Both lists are needed: a deactivated instance must have its place on a layer too, or
    // activating the layer would not reach it.
    for (RoomInstanceList* list : {&room->ActiveList(), &room->DeactivatedList()}) {
        for (CInstance* instance = list->first; instance != nullptr; instance = instance->m_nextInRoom)
            Layer_AddInstance(room, instance);
    }
    // Sets up the order that the activation walks and CRoom::UpdateLayers rely on when they stop
    // early. It has to come last, as the pass before may add instance elements.
    for (RoomLayer* layer = room->layers.first; layer != nullptr; layer = layer->next)
        Layer_MoveDeactivatedToEnd(layer);
}

// The counterpart of room start. Layers and elements stay in the room and are just unresolved, so
// Layer_ResolveForRoomStart can take them up again. The script instance is deleted after the walk.
void Layer_UnresolveAll(CRoom* room)
{
    if (room == nullptr)
        return;
    for (RoomLayer* layer = room->layers.first; layer != nullptr; layer = layer->next) {
        for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next)
            Layer_UnresolveElement(element);
    }
    Layer_DeleteScriptInstance();
}

namespace {

// The layer's elements of one kind (backgrounds only with their record),
// in list order.
std::vector<const LayerElement*> ElementsOfKind(const RoomLayer* layer, int32_t kind)
{
    // Collected before writing because the saved block gives the number of records ahead of the
    // records. Leaving out backgrounds without a record keeps that number right and lets the
    // writer follow the data pointer without a test.
    std::vector<const LayerElement*> found;
    for (const LayerElement* element = layer->elements.first; element != nullptr; element = element->next) {
        if (element->kind != kind)
            continue;
        if (kind == LAYER_ELEMENT_BACKGROUND && static_cast<const LayerBackgroundElement*>(element)->data == nullptr)
            continue;
        found.push_back(element);
    }
    return found;
}

}  // namespace

// Writes one layer: its own fields, then backgrounds, tilemaps, sprites and tiles, each group led
// by its count. There are no tags or field names, so Layer_LoadFromBuffer must read the same
// values in the same order, and a change here needs the same change there. Instance, particle and
// legacy tile elements are not written.
void Layer_SaveToBuffer(const RoomLayer* layer, IBuffer* buffer)
{
    SaveWriter out{buffer};
    out.S32(layer->id);
    out.Text(layer->name);
    out.S32(layer->depth);
    for (float value : {layer->x, layer->y, layer->hspeed, layer->vspeed})
        out.F32(value);
    out.Bool(layer->visible);
    out.Bool(layer->dynamic);
    for (int32_t value : {layer->beginScript, layer->endScript, layer->shader})
        out.S32(value);

    std::vector<const LayerElement*> elements = ElementsOfKind(layer, LAYER_ELEMENT_BACKGROUND);
    out.S32(static_cast<int32_t>(elements.size()));
    for (const LayerElement* element : elements) {
        // Thirteen values follow for each background, which is where the loader's 13 * 4 comes
        // from; adding one means raising that figure.
        const LayerBackground& data = *static_cast<const LayerBackgroundElement*>(element)->data;
        out.Bool(data.visible);
        out.Bool(data.foreground);
        out.S32(data.sprite);
        out.Bool(data.htiled);
        out.Bool(data.vtiled);
        out.F32(data.xscale);
        out.F32(data.yscale);
        out.Bool(data.stretch);
        out.S32(data.blend);
        out.F32(data.alpha);
        out.F32(data.imageIndex);
        out.F32(data.imageSpeed);
        out.S32(data.speedType);
    }
    elements = ElementsOfKind(layer, LAYER_ELEMENT_TILEMAP);
    out.S32(static_cast<int32_t>(elements.size()));
    for (const LayerElement* element : elements) {
        const auto* tilemap = static_cast<const LayerTilemapElement*>(element);
        out.S32(tilemap->tileset);
        // The loader throws this name away, but it has to be read to reach the fields after it, so
        // it cannot be dropped on one side alone.
        out.Text(tilemap->name);
        out.F32(tilemap->x);
        out.F32(tilemap->y);
        // A map without cells is saved as an empty one.
        const bool cells = tilemap->cells != nullptr;
        // Both sizes are written as 0 when there are no cells, so the loader works out a product
        // of 0 and goes straight on to the mask. Writing the real size would make it take the
        // following data for cells.
        out.S32(cells ? tilemap->width : 0);
        out.S32(cells ? tilemap->height : 0);
        out.F32(tilemap->frame);
        if (cells) {
            // One factor is widened before multiplying, so a large map does not overflow 32 bits.
            const int64_t count = static_cast<int64_t>(tilemap->width) * tilemap->height;
            for (int64_t c = 0; c < count; ++c)
                out.U32(tilemap->cells[c]);
        }
        out.U32(tilemap->mask);
    }
    elements = ElementsOfKind(layer, LAYER_ELEMENT_SPRITE);
    out.S32(static_cast<int32_t>(elements.size()));
    for (const LayerElement* element : elements) {
        const auto* sprite = static_cast<const LayerSpriteElement*>(element);
        // Ten values for each sprite: three here, three for scale and angle, the blend, and three
        // for alpha and position. The loader's 10 * 4 rests on this.
        out.S32(sprite->sprite);
        out.F32(sprite->imageSpeed);
        out.S32(sprite->speedType);
        for (float value : {sprite->xscale, sprite->yscale, sprite->angle})
            out.F32(value);
        out.U32(static_cast<uint32_t>(sprite->blend));
        for (float value : {sprite->alpha, sprite->x, sprite->y})
            out.F32(value);
    }
    elements = ElementsOfKind(layer, LAYER_ELEMENT_TILE);
    out.S32(static_cast<int32_t>(elements.size()));
    for (const LayerElement* element : elements) {
        const auto* tile = static_cast<const LayerTileElement*>(element);
        // Thirteen values again, with the source rectangle split: width and height come before the
        // scales, left and top at the very end.
        out.Bool(tile->visible);
        out.S32(tile->sprite);
        out.F32(tile->x);
        out.F32(tile->y);
        out.S32(tile->width);
        out.S32(tile->height);
        for (float value : {tile->xscale, tile->yscale, tile->unused})
            out.F32(value);
        out.U32(static_cast<uint32_t>(tile->blend));
        out.F32(tile->alpha);
        out.S32(tile->left);
        out.S32(tile->top);
    }
}

// Reads one block written by Layer_SaveToBuffer and adds the layer to the room. If the layer's own
// fields cannot be read, the layer is released and the room is unchanged. Once it is inserted, a
// later failure also returns false, but the layer stays in the room with the elements read so far.
bool Layer_LoadFromBuffer(CRoom* room, IBuffer* buffer)
{
    if (buffer == nullptr)
        return false;
    if (!Layer_PoolsReady())
        Layer_SetupPools();
    BlockReader in{buffer};
    RoomLayer* layer = Layer_NewLayer();
    layer->id = in.S32();
    layer->name = in.Text();
    // The string was made for this read, so the layer takes it over, unlike names from the data
    // file.
    layer->ownsName = layer->name != nullptr;
    layer->depth = in.S32();
    layer->x = in.F32();
    layer->y = in.F32();
    layer->hspeed = in.F32();
    layer->vspeed = in.F32();
    layer->visible = in.Bool();
    layer->dynamic = in.Bool();
    layer->beginScript = in.S32();
    layer->endScript = in.S32();
    layer->shader = in.S32();
    // One test covers all the fields above, since a failed read makes the rest give zeros. The
    // layer is not in a list yet, so it is released directly. A missing room is noticed here,
    // after the layer's fields have been taken from the buffer.
    if (!in.ok || room == nullptr) {
        Layer_ReleaseLayer(layer);
        return false;
    }
    if (layer->beginScript != -1 || layer->endScript != -1)
        Layer_EnsureScriptInstance();
    // Done once the depth is known, because the place in the list depends on it. From here on the
    // room owns the layer.
    Layer_InsertByDepth(room, layer);

    // Each record's smallest size in the buffer bounds its count.
    int32_t count = in.Count(13 * 4);
    // Testing in.ok as well ends the loop after a record that was cut short. That record is still
    // linked, with zeros for what could not be read, so it is freed along with its layer.
    for (int32_t i = 0; i < count && in.ok; ++i) {
        auto* element = static_cast<LayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
        LayerBackground* data = element->data = Layer_NewBackground();
        data->visible = in.Bool();
        data->foreground = in.Bool();
        data->sprite = in.S32();
        data->htiled = in.Bool();
        data->vtiled = in.Bool();
        data->xscale = in.F32();
        data->yscale = in.F32();
        data->stretch = in.Bool();
        data->blend = in.S32();
        data->alpha = in.F32();
        data->imageIndex = in.F32();
        data->imageSpeed = in.F32();
        data->speedType = in.S32();
        LinkLoaded(room, layer, element);
    }
    // Eight values besides the cells: tileset, name, two positions, two sizes, frame and mask. The
    // cells are not counted in, since a map may have none; they get a check of their own below.
    count = in.Count(8 * 4);
    for (int32_t i = 0; i < count && in.ok; ++i) {
        auto* element = static_cast<LayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
        element->tileset = in.S32();
        // The element's name is not owned; a saved name has nothing to live
        // in, so the loaded tilemap has none.
        MemFree(in.Text());
        element->x = in.F32();
        element->y = in.F32();
        const int32_t width = in.S32();
        const int32_t height = in.S32();
        element->frame = in.F32();
        const int64_t cells = static_cast<int64_t>(width) * height;
        // Done before any memory is taken, so a false size cannot ask for more cells than the
        // buffer holds: 100 x 100 needs 40000 bytes left. The signs are tested apart from the
        // product, which is positive for two negative sizes. The element is not linked yet and so
        // has to be released here.
        if (!in.ok || width < 0 || height < 0 || cells > buffer->BytesLeft() / 4) {
            in.ok = false;
            Layer_ReleaseElement(element);
            break;
        }
        element->width = width;
        element->height = height;
        if (cells > 0) {
            // Loaded cells live in memory of their own, unlike those of a room asset, which point
            // into the data file.
            element->cells = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(static_cast<size_t>(cells) * sizeof(uint32_t)));
            if (element->cells == nullptr)
                FatalOutOfMemory(static_cast<size_t>(cells) * sizeof(uint32_t));
            for (int64_t c = 0; c < cells; ++c)
                element->cells[c] = in.U32();
        }
        // Follows the cells in the block, so it is read after them even when there are none.
        element->mask = in.U32();
        LinkLoaded(room, layer, element);
    }
    count = in.Count(10 * 4);
    // The count is 0 if something failed earlier, so this loop and the next are then passed over
    // without a separate exit.
    for (int32_t i = 0; i < count && in.ok; ++i) {
        auto* element = static_cast<LayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
        element->sprite = in.S32();
        element->imageSpeed = in.F32();
        element->speedType = in.S32();
        element->xscale = in.F32();
        element->yscale = in.F32();
        element->angle = in.F32();
        element->blend = in.S32();
        element->alpha = in.F32();
        element->x = in.F32();
        element->y = in.F32();
        LinkLoaded(room, layer, element);
    }
    count = in.Count(13 * 4);
    // The order mirrors the writer's, with left and top read last although they belong with the
    // size.
    for (int32_t i = 0; i < count && in.ok; ++i) {
        auto* element = static_cast<LayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
        element->visible = in.Bool();
        element->sprite = in.S32();
        element->x = in.F32();
        element->y = in.F32();
        element->width = in.S32();
        element->height = in.S32();
        element->xscale = in.F32();
        element->yscale = in.F32();
        element->unused = in.F32();
        element->blend = static_cast<int32_t>(in.U32());
        element->alpha = in.F32();
        element->left = in.S32();
        element->top = in.S32();
        LinkLoaded(room, layer, element);
    }
    // False also when just the last count or record fell short, so the caller can tell a complete
    // layer from a partial one.
    return in.ok;
}

// Runs one update over the room's layers: each is moved by its speeds, then its backgrounds,
// sprites and tilemaps are animated. Hidden layers are not left out, so they go on scrolling and
// animating. The frame rate matters for animation alone.
void CRoom::UpdateLayers(double fps)
{
    if (!g_IsVersion2Runtime)
        return;
    for (RoomLayer* layer = layers.first; layer != nullptr; layer = layer->next) {
        // Speeds are pixels per update and not per second, so a layer scrolls faster when updates
        // come more often.
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
        for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next) {
            if (element->kind == LAYER_ELEMENT_BACKGROUND) {
                LayerBackground* data = static_cast<LayerBackgroundElement*>(element)->data;
                // A background may lack its record, the case CopyElement and the saver also look
                // out for.
                if (data != nullptr)
                    Animate(&data->imageIndex, data->imageSpeed, data->speedType, data->sprite, fps);
            } else if (element->kind == LAYER_ELEMENT_SPRITE) {
                auto* sprite = static_cast<LayerSpriteElement*>(element);
                Animate(&sprite->imageIndex, sprite->imageSpeed, sprite->speedType, sprite->sprite, fps);
            } else if (element->kind == LAYER_ELEMENT_TILEMAP) {
                AnimateTilemap(static_cast<LayerTilemapElement*>(element), fps);
            } else if (element->kind == LAYER_ELEMENT_INSTANCE) {
                // Deactivated instances stand at the end of the list, so the first one met ends
                // the walk over this layer and saves stepping through the rest. The break leaves
                // the inner loop, and the next layer is still updated. An element with no instance
                // attached does not end it.
                const CInstance* instance = static_cast<LayerInstanceElement*>(element)->instance;
                if (instance != nullptr && (instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0)
                    break;
            }
        }
    }
}
