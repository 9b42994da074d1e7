// Layer records of version-2 rooms (see RoomLayerRecords.h).
#include "datafile/RoomLayerRecords.h"

#include <cstring>

// Keeps room layers, their sprites and their tilemap cells in flat lists of the game description,
// and writes one room's layers from them. Layers belong to a room by index, layer sprites to a
// layer by index, but instances and tiles join a layer by name within the room. Writing first
// checks these links, then emits a list of offsets followed by one record per layer, patching
// offsets as the positions become known. The description should be complete before the first room
// is written, because generated layer ids depend on the whole layer list.
int32_t Desc_AddLayer(GameDescription* game, int32_t room, const char* name)
{
    DescLayer layer;
    layer.room = room;
    layer.name = name;
    return game->layers.Push(layer);
}

DescLayer* Desc_GetLayer(GameDescription* game, int32_t index)
{
    return game->layers.At(index);
}

int32_t Desc_AddLayerSprite(GameDescription* game, int32_t layer)
{
    DescLayerSprite sprite;
    sprite.layer = layer;
    return game->layerSprites.Push(sprite);
}

DescLayerSprite* Desc_GetLayerSprite(GameDescription* game, int32_t index)
{
    return game->layerSprites.At(index);
}

void Desc_SetLayerCells(GameDescription* game, int32_t layer, int32_t width, int32_t height, const uint32_t* cells)
{
    // When the index yields no layer, the call changes nothing.
    DescLayer* own = Desc_GetLayer(game, layer);
    if (own == nullptr)
        return;
    own->width = width;
    own->height = height;
    // The cells go to the end of a list shared by the layers, and the layer remembers where its
    // run starts. A second call for the same layer appends a new run and points the layer at it;
    // the old cells stay in the list.
    own->firstCell = game->layerCells.Count();
    const int64_t count = static_cast<int64_t>(width) * height;
    for (int64_t i = 0; i < count; ++i)
        game->layerCells.Push(cells[i]);
}

namespace {

bool SameName(const char* a, const char* b)
{
    // Null matches nothing, not even another null, so an instance or tile without a layer name is
    // not collected by any layer.
    return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

// The layer of the room with the name, or -1.
int32_t FindLayer(const GameDescription* game, int32_t room, const char* name)
{
    for (int32_t i = 0; i < game->layers.Count(); ++i) {
        if (game->layers[i].room == room && SameName(game->layers[i].name, name))
            return i;
    }
    return -1;
}

// The id a layer is written with: its own, or for a layer without one the
// next id above every id given, in description order.
int32_t LayerId(const GameDescription* game, int32_t index)
{
    // Zero counts as a given id; a negative one asks for a generated id.
    if (game->layers[index].id >= 0)
        return game->layers[index].id;
    // Layers of every room are scanned, so a generated id lies above the given ids of the whole
    // description. Ids of 5, -1, -1 are written as 5, 6, 7, and with no ids given the first layer
    // gets 1.
    int32_t highest = 0;
    int32_t before = 0;
    for (int32_t i = 0; i < game->layers.Count(); ++i) {
        if (game->layers[i].id > highest)
            highest = game->layers[i].id;
        if (i < index && game->layers[i].id < 0)
            ++before;
    }
    return highest + 1 + before;
}

// Runs before anything is written, so a refused room adds nothing to the output. The writing code
// relies on what is established here: names that are present and unique in the room, and tilemaps
// whose cells exist.
bool CheckRoom(const GameDescription* game, int32_t room, DescError* error)
{
    for (int32_t i = 0; i < game->layers.Count(); ++i) {
        const DescLayer& layer = game->layers[i];
        if (layer.room != room)
            continue;
        // FindLayer gives the first match, so a later layer of the same name gets a different
        // index. A layer with a null name is refused here too, because the search returns -1 for
        // it.
        if (FindLayer(game, room, layer.name) != i)
            return Desc_Fail(error, layer.line, "layer '%s': a second layer of that name in the room",
                             layer.name != nullptr ? layer.name : "");
        // Comparing with earlier layers tests each pair once and reports the later one. The same
        // id in two different rooms is accepted.
        for (int32_t j = 0; j < i; ++j) {
            if (game->layers[j].room == room && LayerId(game, j) == LayerId(game, i))
                return Desc_Fail(error, layer.line, "layer '%s': id %d is taken in the room",
                                 layer.name != nullptr ? layer.name : "", LayerId(game, i));
        }
        // The product is taken in 64 bits so that large sizes cannot wrap. A 4x3 tilemap whose
        // cells start at 10 needs at least 22 cells in the list.
        const int64_t cells = static_cast<int64_t>(layer.width) * layer.height;
        if (layer.type == DESC_LAYER_TILES &&
            (layer.width < 0 || layer.height < 0 || layer.firstCell + cells > game->layerCells.Count()))
            return Desc_Fail(error, layer.line, "layer '%s': the tilemap lacks its cells", layer.name);
    }
    for (int32_t i = 0; i < game->instances.Count(); ++i) {
        const DescInstance& instance = game->instances[i];
        // An instance that names no layer passes; it will simply not appear in a layer's id list.
        if (instance.room == room && instance.layer != nullptr && FindLayer(game, room, instance.layer) < 0)
            return Desc_Fail(error, instance.line, "instance: no layer named '%s' in its room", instance.layer);
    }
    for (int32_t i = 0; i < game->tiles.Count(); ++i) {
        const DescTile& tile = game->tiles[i];
        if (tile.room == room && tile.layer != nullptr && FindLayer(game, room, tile.layer) < 0)
            return Desc_Fail(error, 0, "tile: no layer named '%s' in its room", tile.layer);
    }
    return true;
}

// A list {count, offsets} whose offsets are patched as each record is written.
class ListWriter {
public:
    // Writes the count and a table of zero offsets to be filled by Next. With the count at 100 and
    // two records, the slots are at 104 and 108, and the first record can start at 112.
    ListWriter(IRoomLayerOut* out, int32_t count) : m_out(out)
    {
        out->I32(count);
        m_table = out->Size();
        for (int32_t i = 0; i < count; ++i)
            out->U32(0);
    }
    // The next record starts here.
    void Next() { m_out->Patch(m_table + 4 * m_index++, static_cast<uint32_t>(m_out->Size())); }

private:
    IRoomLayerOut* m_out;
    int32_t m_table = 0;
    int32_t m_index = 0;
};

void WriteAssets(const GameDescription* game, int32_t layerIndex, const int32_t* tileIds, IRoomLayerOut* out,
                 int32_t record)
{
    const DescLayer& layer = game->layers[layerIndex];
    int32_t tileCount = 0;
    // This count sizes the offset table, so its test must stay the same as the one in the writing
    // loop below. If they differ, slots stay zero or patches run past the table.
    for (int32_t i = 0; i < game->tiles.Count(); ++i)
        tileCount += game->tiles[i].room == layer.room && SameName(game->tiles[i].layer, layer.name) ? 1 : 0;
    // Nine four-byte words, from the name to the visible flag, come before the two list offsets,
    // hence 36 and 40. A new common field would move both.
    out->Patch(record + 36, static_cast<uint32_t>(out->Size()));
    ListWriter tiles(out, tileCount);
    for (int32_t i = 0; i < game->tiles.Count(); ++i) {
        const DescTile& tile = game->tiles[i];
        if (tile.room != layer.room || !SameName(tile.layer, layer.name))
            continue;
        tiles.Next();
        out->I32(tile.x);
        out->I32(tile.y);
        out->I32(tile.background);
        out->I32(tile.left);
        out->I32(tile.top);
        out->I32(tile.width);
        out->I32(tile.height);
        out->I32(tile.depth);
        // The id table is indexed by the tile's place in the description, not by its place in this
        // layer.
        out->I32(tileIds[i]);
        out->F32(tile.scaleX);
        out->F32(tile.scaleY);
        out->U32(tile.colour);
    }
    int32_t spriteCount = 0;
    for (int32_t i = 0; i < game->layerSprites.Count(); ++i)
        spriteCount += game->layerSprites[i].layer == layerIndex ? 1 : 0;
    // The sprite list begins where the last tile record ended, so this offset can be taken only
    // after the tiles are written.
    out->Patch(record + 40, static_cast<uint32_t>(out->Size()));
    ListWriter sprites(out, spriteCount);
    for (int32_t i = 0; i < game->layerSprites.Count(); ++i) {
        const DescLayerSprite& sprite = game->layerSprites[i];
        if (sprite.layer != layerIndex)
            continue;
        sprites.Next();
        out->Text(sprite.name);
        out->I32(sprite.sprite);
        out->I32(sprite.x);
        out->I32(sprite.y);
        out->F32(sprite.scaleX);
        out->F32(sprite.scaleY);
        out->U32(sprite.colour);
        out->F32(sprite.imageSpeed);
        out->I32(sprite.speedType);
        out->F32(sprite.imageIndex);
        out->F32(sprite.angle);
    }
}

}  // namespace

bool RoomLayers_Has(const GameDescription* game, int32_t room)
{
    for (int32_t i = 0; i < game->layers.Count(); ++i) {
        if (game->layers[i].room == room)
            return true;
    }
    return false;
}

bool RoomLayers_Write(const GameDescription* game, int32_t room, const int32_t* instanceIds, const int32_t* tileIds,
                      IRoomLayerOut* out, int32_t* listAt, DescError* error)
{
    // On failure neither the output nor listAt has been touched.
    if (!CheckRoom(game, room, error))
        return false;
    int32_t count = 0;
    for (int32_t i = 0; i < game->layers.Count(); ++i)
        count += game->layers[i].room == room ? 1 : 0;
    *listAt = out->Size();
    ListWriter list(out, count);
    for (int32_t index = 0; index < game->layers.Count(); ++index) {
        const DescLayer& layer = game->layers[index];
        if (layer.room != room)
            continue;
        list.Next();
        // Kept because WriteAssets patches its two offsets relative to the record's start.
        const int32_t record = out->Size();
        out->Text(layer.name);
        out->I32(LayerId(game, index));
        out->I32(layer.type);
        out->I32(layer.depth);
        out->F32(layer.x);
        out->F32(layer.y);
        out->F32(layer.hspeed);
        out->F32(layer.vspeed);
        out->U32(layer.visible ? 1u : 0u);
        // The type word written above tells which data follows the common words; a type not
        // handled here ends after the visible flag.
        switch (layer.type) {
        case DESC_LAYER_BACKGROUND:
            out->U32(layer.backgroundVisible ? 1u : 0u);
            out->U32(layer.foreground ? 1u : 0u);
            out->I32(layer.sprite);
            out->U32(layer.htiled ? 1u : 0u);
            out->U32(layer.vtiled ? 1u : 0u);
            out->U32(layer.stretch ? 1u : 0u);
            out->U32(layer.colour);
            out->F32(layer.imageIndex);
            out->F32(layer.imageSpeed);
            out->I32(layer.speedType);
            break;
        case DESC_LAYER_INSTANCES: {
            // The ids are stored inline after their count, without offsets, and both loops must
            // select the same instances.
            int32_t members = 0;
            for (int32_t i = 0; i < game->instances.Count(); ++i)
                members += game->instances[i].room == room && SameName(game->instances[i].layer, layer.name) ? 1 : 0;
            out->I32(members);
            for (int32_t i = 0; i < game->instances.Count(); ++i) {
                if (game->instances[i].room == room && SameName(game->instances[i].layer, layer.name))
                    out->I32(instanceIds[i]);
            }
            break;
        }
        case DESC_LAYER_ASSETS:
            out->U32(0);  // 36: the tile list, patched
            out->U32(0);  // 40: the sprite list, patched
            WriteAssets(game, index, tileIds, out, record);
            break;
        case DESC_LAYER_TILES:
            out->I32(layer.tileset);
            out->I32(layer.width);
            out->I32(layer.height);
            // The narrowing below is sound because CheckRoom has shown that the run ends within
            // the cell list, whose count is a 32-bit value.
            for (int64_t c = 0; c < static_cast<int64_t>(layer.width) * layer.height; ++c)
                out->U32(game->layerCells[layer.firstCell + static_cast<int32_t>(c)]);
            break;
        default:
            break;
        }
    }
    return true;
}
