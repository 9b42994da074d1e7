// The tilemap and tile data built-ins (see TilemapFunctions.h).
#include "room/TilemapFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "console/Console.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/GameDataBlock.h"
#include "room/Layer.h"
#include "room/LayerArgs.h"
#include "room/LayerElement.h"
#include "room/Room.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// The shared start: the result -1 and the argument count.
bool CountOk(const char* name, int expected, int argCount, ScriptValue* result)
{
    // Many built-ins below return early without touching the result again, so the -1 placed here
    // is what the script reads whenever a lookup or a range check fails.
    return LayerArgs_Count(name, expected, argCount, result, -1.0);
}

// Makes a cleared block of width x height cells, so each new cell is the word 0, whose index 0 is
// what F_TileGetEmpty counts as empty. Both sizes have to be positive, because a negative one
// would turn into a huge size_t.
uint32_t* NewCells(int32_t width, int32_t height)
{
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
    auto* cells = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(bytes));
    // A failed allocation ends here, which is why the callers store and use the block without a
    // null check of their own.
    if (cells == nullptr)
        FatalOutOfMemory(bytes);
    return cells;
}

// Gives back a tilemap's cell block. Cells of a tilemap that came with the game can lie inside the
// loaded data file, which is not a heap block of its own, so those are left alone. Null is
// accepted for a map without cells.
void FreeCells(uint32_t* cells)
{
    if (cells != nullptr && !IsInDataFile(cells))
        MemFree(cells);
}

// The tilemap of argument 0 for a built-in that reports a missing one.
LayerTilemapElement* TilemapArgument(const char* name, const ScriptValue* args, RoomLayer** layer)
{
    // The layer is handed back through the pointer even by callers that have no use for it, since
    // Tilemap_Find writes to it unconditionally.
    LayerTilemapElement* tilemap = Tilemap_Find(GetArgInt32(args, 0), layer);
    if (tilemap == nullptr)
        DebugConsole->Output("%s() - couldn't find specified tilemap\n", name);
    return tilemap;
}

// Whether the word's index, under the tilemap's and the global masks, lies
// inside the tileset.
bool IndexInTileset(const LayerTilemapElement* tilemap, const CBackground* tileset, uint32_t word)
{
    // The masks can only clear bits, so the tested index may be smaller than the one in the word.
    // With 64 tiles a masked index of 63 passes and 64 does not. The sign test on tileCount comes
    // first, so a negative count is never cast to a large unsigned one.
    const uint32_t index = word & tilemap->mask & g_TilemapGlobalMask & TILE_INDEX_MASK;
    return tileset->tileCount > 0 && index < static_cast<uint32_t>(tileset->tileCount);
}

// ---- tilemap elements ----

void F_LayerTilemapGetId(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!CountOk("layer_tilemap_get_id", 1, argCount, result))
        return;
    RoomLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) {
        DebugConsole->Output("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    // The element is looked up by the layer's own name, so a tilemap is found only when it carries
    // that name. No match, or a match of another kind, leaves the result at -1.
    LayerElement* element = Layer_FindElementByName(layer, layer->name);
    if (element != nullptr && element->kind == LAYER_ELEMENT_TILEMAP)
        Result_SetReal(result, element->id);
}

void F_LayerTilemapExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Starts from 0 instead of the usual -1, because the answer is a yes or no and each failing
    // path has to read as no.
    if (!LayerArgs_Count("layer_tilemap_exists", 2, argCount, result, 0.0))
        return;
    RoomLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) {
        DebugConsole->Output("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    // The search stays on the one layer, so a tilemap with this id on another layer of the room
    // answers 0.
    LayerElement* element = Layer_FindElementOnLayer(layer, GetArgInt32(args, 1));
    if (element != nullptr && element->kind == LAYER_ELEMENT_TILEMAP)
        Result_SetReal(result, 1.0);
}

// Arguments are layer, x, y, tileset, width and height. Everything that can be refused is checked
// before the element is made, so a refused call leaves nothing behind to release.
void F_LayerTilemapCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!CountOk("layer_tilemap_create", 6, argCount, result))
        return;
    CRoom* room = Layer_GetTargetRoom();
    RoomLayer* layer = LayerArgs_Layer(room, args, 0);
    if (layer == nullptr) {
        DebugConsole->Output("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t width = GetArgInt32(args, 4);
    const int32_t height = GetArgInt32(args, 5);
    // A negative size makes a map without cells; a size whose cell block
    // would not fit a 32-bit byte count is refused rather than wrapped.
    const int64_t cells = width > 0 && height > 0 ? static_cast<int64_t>(width) * height : 0;
    // The product is taken in 64 bits, so it cannot wrap before this test. The limit is 4294967295
    // / 4 = 1073741823 cells: 32768 x 32767 is accepted, 32768 x 32768 is one cell too many.
    if (cells > static_cast<int64_t>(std::numeric_limits<uint32_t>::max() / sizeof(uint32_t))) {
        DebugConsole->Output("layer_tilemap_create() - tilemap of %d x %d cells is too large\n", width, height);
        return;
    }
    auto* tilemap = static_cast<LayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    // The tileset is stored without checking that it exists. The built-ins that need one look it
    // up again on each call.
    tilemap->tileset = GetArgInt32(args, 3);
    tilemap->width = width;
    tilemap->height = height;
    tilemap->x = GetArgFloat(args, 1);
    tilemap->y = GetArgFloat(args, 2);
    // Null cells mark a map without area. Width and height still hold what the script passed, even
    // when negative, so the cell built-ins test the pointer before they index.
    tilemap->cells = cells > 0 ? NewCells(width, height) : nullptr;
    // The element is filled in completely before it joins the layer.
    Result_SetReal(result, LayerArgs_AddElement(room, layer, tilemap));
}

// The helper is given only the arguments, so the script reads -1 whether or not a tilemap was
// destroyed.
void F_LayerTilemapDestroy(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (CountOk("layer_tilemap_destroy", 1, argCount, result))
        LayerArgs_DestroyElement(args);
}

// A setter on a found tilemap: (id, value); silent when not found.
template <void (*Apply)(LayerTilemapElement*, const ScriptValue*)>
void TilemapSetter(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    // The field to change is a template argument, so each setter below differs only in its Apply
    // function. The result stays -1 even after a successful change; scripts cannot tell success
    // from a missing tilemap here.
    if (!CountOk(name, 2, argCount, result))
        return;
    RoomLayer* layer = nullptr;
    if (LayerTilemapElement* tilemap = Tilemap_Find(GetArgInt32(args, 0), &layer))
        Apply(tilemap, args);
}

// Existing cells are not checked against the new tileset, so their indexes may lie beyond its tile
// count afterwards.
void SetTileset(LayerTilemapElement* tilemap, const ScriptValue* args)
{
    tilemap->tileset = GetArgInt32(args, 1);
}
void SetX(LayerTilemapElement* tilemap, const ScriptValue* args)
{
    tilemap->x = GetArgFloat(args, 1);
}
void SetY(LayerTilemapElement* tilemap, const ScriptValue* args)
{
    tilemap->y = GetArgFloat(args, 1);
}
void SetWidth(LayerTilemapElement* tilemap, const ScriptValue* args)
{
    // The other dimension is passed as it stands, but Tilemap_Resize raises both to at least 1.
    // Setting the width of a 0 x 0 map to 5 therefore gives 5 x 1, and a width of -3 on a 5 x 4
    // map gives 1 x 4.
    Tilemap_Resize(tilemap, GetArgInt32(args, 1), tilemap->height);
}
void SetHeight(LayerTilemapElement* tilemap, const ScriptValue* args)
{
    // The row length does not change here unless the old width was below 1, in which case it
    // becomes 1 as well.
    Tilemap_Resize(tilemap, tilemap->width, GetArgInt32(args, 1));
}

void F_TilemapTileset(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TilemapSetter<SetTileset>("tilemap_tileset", result, argCount, args);
}
void F_TilemapX(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TilemapSetter<SetX>("tilemap_x", result, argCount, args);
}
void F_TilemapY(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TilemapSetter<SetY>("tilemap_y", result, argCount, args);
}
void F_TilemapSetWidth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TilemapSetter<SetWidth>("tilemap_set_width", result, argCount, args);
}
void F_TilemapSetHeight(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TilemapSetter<SetHeight>("tilemap_set_height", result, argCount, args);
}

// A getter on a found tilemap: (id); -1 when not found.
template <double (*Field)(const LayerTilemapElement&)>
void TilemapGetter(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    // Mirrors TilemapSetter with a function that turns one field into a double. A script cannot
    // tell a missing tilemap from a field that really holds -1, such as an x of -1.
    if (!CountOk(name, 1, argCount, result))
        return;
    RoomLayer* layer = nullptr;
    if (LayerTilemapElement* tilemap = Tilemap_Find(GetArgInt32(args, 0), &layer))
        Result_SetReal(result, Field(*tilemap));
}

double TilesetOf(const LayerTilemapElement& t)
{
    return t.tileset;
}
double XOf(const LayerTilemapElement& t)
{
    return t.x;
}
double YOf(const LayerTilemapElement& t)
{
    return t.y;
}
// This is the stored size, which can be zero or negative for a map created without cells.
double WidthOf(const LayerTilemapElement& t)
{
    return t.width;
}
double HeightOf(const LayerTilemapElement& t)
{
    return t.height;
}

void F_TilemapGetTileset(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TilemapGetter<TilesetOf>("tilemap_get_tileset", result, argCount, args);
}
void F_TilemapGetX(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TilemapGetter<XOf>("tilemap_get_x", result, argCount, args);
}
void F_TilemapGetY(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TilemapGetter<YOf>("tilemap_get_y", result, argCount, args);
}
void F_TilemapGetWidth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TilemapGetter<WidthOf>("tilemap_get_width", result, argCount, args);
}
void F_TilemapGetHeight(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TilemapGetter<HeightOf>("tilemap_get_height", result, argCount, args);
}

// The tileset's tile width or height; a report when the tileset is missing.
void TileSize(const char* name, bool height, ScriptValue* result, int argCount, ScriptValue* args)
{
    // A missing tilemap returns -1 silently, while a tilemap whose tileset is missing is reported
    // as well. The sizes belong to the tileset, so they change when tilemap_tileset picks another
    // one.
    if (!CountOk(name, 1, argCount, result))
        return;
    RoomLayer* layer = nullptr;
    LayerTilemapElement* tilemap = Tilemap_Find(GetArgInt32(args, 0), &layer);
    if (tilemap == nullptr)
        return;
    const CBackground* tileset = Background_Get(tilemap->tileset);
    if (tileset == nullptr) {
        BuiltinApi_Complain(name, "could not find tileset for this map");
        return;
    }
    Result_SetReal(result, height ? tileset->tileHeight : tileset->tileWidth);
}

void F_TilemapGetTileWidth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TileSize("tilemap_get_tile_width", false, result, argCount, args);
}
void F_TilemapGetTileHeight(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TileSize("tilemap_get_tile_height", true, result, argCount, args);
}

// ---- cells ----

void F_TilemapGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!CountOk("tilemap_get", 3, argCount, result))
        return;
    RoomLayer* layer = nullptr;
    LayerTilemapElement* tilemap = TilemapArgument("tilemap_get", args, &layer);
    if (tilemap == nullptr)
        return;
    // A map created with no area has null cells too, so it also ends here, before any coordinate
    // is read.
    if (tilemap->cells == nullptr) {
        BuiltinApi_Complain("tilemap_get", "tilemap element corrupted");
        return;
    }
    const int32_t cx = GetArgInt32(args, 1);
    const int32_t cy = GetArgInt32(args, 2);
    // A cell outside the map is not reported; the result simply stays -1.
    if (cx < 0 || cx >= tilemap->width || cy < 0 || cy >= tilemap->height)
        return;
    // Cells are stored row by row: cell (3, 2) of a map 10 wide is word 2 * 10 + 3 = 23. The word
    // goes out unsigned, so a cell with all bits set reads 4294967295 and cannot be mistaken for
    // the -1 of a failure.
    Result_SetUnsigned(result, tilemap->cells[static_cast<size_t>(cy) * static_cast<size_t>(tilemap->width) + cx]);
}

// The word is argument 1 and the cell arguments 2 and 3, unlike tilemap_get, where the cell comes
// straight after the id. The result is true only when a cell was written, so it starts as false
// and the shared -1 start is not used.
void F_TilemapSet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetBool(result, false);
    if (argCount != 4) {
        ShowErrorMessage("tilemap_set() - wrong number of arguments\n", false);
        return;
    }
    RoomLayer* layer = nullptr;
    LayerTilemapElement* tilemap = TilemapArgument("tilemap_set", args, &layer);
    if (tilemap == nullptr)
        return;
    if (tilemap->cells == nullptr) {
        DebugConsole->Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const int32_t cx = GetArgInt32(args, 2);
    const int32_t cy = GetArgInt32(args, 3);
    // Writes outside the map are dropped without a message, and the script sees only the false
    // result.
    if (cx < 0 || cx >= tilemap->width || cy < 0 || cy >= tilemap->height)
        return;
    const CBackground* tileset = Background_Get(tilemap->tileset);
    const uint32_t word = GetArgWord(args, 1);
    // Without a tileset there is no tile count to compare with, so any word is accepted.
    // tilemap_set_at_pixel differs: it needs the tileset for the tile size and fails without it.
    if (tileset != nullptr && !IndexInTileset(tilemap, tileset, word)) {
        DebugConsole->Output("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    // The word is stored with the bits the masks hide, so widening a mask later brings them back.
    tilemap->cells[static_cast<size_t>(cy) * static_cast<size_t>(tilemap->width) + cx] = word;
    Result_SetBool(result, true);
}

// Fills the whole map with one word. The result is -1 on success as well as on failure.
void F_TilemapClear(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!CountOk("tilemap_clear", 2, argCount, result))
        return;
    RoomLayer* layer = nullptr;
    LayerTilemapElement* tilemap = Tilemap_Find(GetArgInt32(args, 0), &layer);
    if (tilemap == nullptr || layer == nullptr)
        return;
    if (tilemap->cells == nullptr) {
        BuiltinApi_Complain("tilemap_clear", "tilemap element corrupted");
        return;
    }
    // The word is not compared with the tileset's tile count, unlike in the two setters for single
    // cells.
    const uint32_t word = GetArgWord(args, 1);
    // Non-null cells imply that both sizes are positive, so the casts to size_t keep their values.
    std::fill_n(tilemap->cells, static_cast<size_t>(tilemap->width) * static_cast<size_t>(tilemap->height), word);
}

// A room position's cell, for the four pixel-addressed built-ins. False when
// the built-in is done (reported, or outside the map).
struct PixelCell {
    // All fields are set together, and only when CellAtPixel returns true. The pointers are
    // borrowed from the room and the tileset table and are meant to last for one built-in call.
    LayerTilemapElement* tilemap = nullptr;
    const CBackground* tileset = nullptr;
    // Rounding can make these equal to the map's width or height, so they go through ClampedCell
    // before they index the cells.
    int32_t cx = 0, cy = 0;
};

// The position is arguments xArg and xArg + 1.
bool CellAtPixel(const char* name, const char* lineEnd, const ScriptValue* args, int xArg, PixelCell* cell)
{
    // Finds the tilemap, its cells and its tileset in that order, since each step needs the one
    // before. Missing pieces are reported, but a position outside the map returns false silently.
    RoomLayer* layer = nullptr;
    LayerTilemapElement* tilemap = Tilemap_Find(GetArgInt32(args, 0), &layer);
    if (tilemap == nullptr || layer == nullptr) {
        DebugConsole->Output("%s() - couldn't find specified tilemap\n", name);
        return false;
    }
    // Long enough for the built-in names used here, and snprintf cuts a longer text instead of
    // overrunning. The line end is a parameter because the setter's messages end with a newline
    // and the getters' do not.
    char text[160];
    if (tilemap->cells == nullptr) {
        snprintf(text, sizeof text, "%s() - tilemap element corrupted%s", name, lineEnd);
        ShowErrorMessage(text, false);
        return false;
    }
    const CBackground* tileset = Background_Get(tilemap->tileset);
    if (tileset == nullptr) {
        snprintf(text, sizeof text, "%s() - could not find tileset for this map%s", name, lineEnd);
        ShowErrorMessage(text, false);
        return false;
    }
    // Single precision throughout, with the reciprocal rounded before the
    // product: positions just below a cell boundary may give the next cell,
    // and scripts rely on exactly that.
    const float ox = tilemap->x + layer->x;
    // The map's origin is its own offset plus its layer's, so moving the layer moves the cells
    // under a fixed room position.
    const float oy = tilemap->y + layer->y;
    const float rx = GetArgFloat(args, xArg) - ox;
    const float ry = GetArgFloat(args, xArg + 1) - oy;
    // The span is multiplied out in 64 bits and then rounded to float. A map 20 cells wide with 16
    // pixel tiles spans 320 pixels.
    const auto spanX = static_cast<float>(static_cast<int64_t>(tilemap->width) * tileset->tileWidth);
    const auto spanY = static_cast<float>(static_cast<int64_t>(tilemap->height) * tileset->tileHeight);
    // The negated comparisons also catch NaN, for which every ordered comparison is false. A tile
    // size of 0 gives a span of 0 and so ends here as well, before the division below. The right
    // and bottom edges are outside: with a span of 320, position 320 is refused.
    if (!(rx >= 0.0f) || rx >= spanX || !(ry >= 0.0f) || ry >= spanY)
        return false;
    // Do not fold this into rx / tileWidth: a single division rounds once instead of twice and can
    // pick another cell near a boundary.
    const float inverseWidth = 1.0f / static_cast<float>(tileset->tileWidth);
    const float inverseHeight = 1.0f / static_cast<float>(tileset->tileHeight);
    const float columnAt = rx * inverseWidth;
    const float rowAt = ry * inverseHeight;
    cell->tilemap = tilemap;
    cell->tileset = tileset;
    // With 16 pixel tiles, rx = 40 gives 40 * 0.0625 = 2.5 and so column 2. The value is never
    // negative here, as rx was checked above.
    cell->cx = static_cast<int32_t>(std::floor(columnAt));
    cell->cy = static_cast<int32_t>(std::floor(rowAt));
    return true;
}

// Turns a cell found by CellAtPixel into its address. A position just short of the far edge can
// round up to the width itself, so column 20 of a 20 wide map becomes 19 and no read or write
// leaves the block. It needs a successful CellAtPixel, whose check for cells ensures sizes of at
// least 1, as std::clamp requires an upper bound not below the lower.
uint32_t* ClampedCell(const PixelCell& at)
{
    const int32_t cx = std::clamp(at.cx, 0, at.tilemap->width - 1);
    const int32_t cy = std::clamp(at.cy, 0, at.tilemap->height - 1);
    return &at.tilemap->cells[static_cast<size_t>(cy) * static_cast<size_t>(at.tilemap->width) + cx];
}

void F_TilemapGetAtPixel(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    PixelCell at;
    // The count is tested first and && stops there, so CellAtPixel reads arguments 0 to 2 only
    // when they were passed.
    if (CountOk("tilemap_get_at_pixel", 3, argCount, result) && CellAtPixel("tilemap_get_at_pixel", "", args, 1, &at))
        Result_SetUnsigned(result, *ClampedCell(at));
}

void F_TilemapSetAtPixel(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // As with tilemap_set, the result is a truth value, false until the word is stored.
    Result_SetBool(result, false);
    if (argCount != 4) {
        BuiltinApi_Complain("tilemap_set_at_pixel", "wrong number of arguments");
        return;
    }
    PixelCell at;
    // The position is arguments 2 and 3, because the word takes argument 1.
    if (!CellAtPixel("tilemap_set_at_pixel", "\n", args, 2, &at))
        return;
    const uint32_t word = GetArgWord(args, 1);
    // No null test for the tileset is needed, since CellAtPixel returns true only with one.
    if (!IndexInTileset(at.tilemap, at.tileset, word)) {
        DebugConsole->Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    *ClampedCell(at) = word;
    Result_SetBool(result, true);
}

void F_TilemapGetCellXAtPixel(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    PixelCell at;
    // The column is returned unclamped, so close to the right edge it can equal the map's width,
    // while tilemap_get_at_pixel reads the last column there.
    if (CountOk("tilemap_get_cell_x_at_pixel", 3, argCount, result) &&
        CellAtPixel("tilemap_get_cell_x_at_pixel", "", args, 1, &at))
        Result_SetReal(result, at.cx);
}

void F_TilemapGetCellYAtPixel(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    PixelCell at;
    // The row is unclamped in the same way and can equal the map's height close to the bottom
    // edge.
    if (CountOk("tilemap_get_cell_y_at_pixel", 3, argCount, result) &&
        CellAtPixel("tilemap_get_cell_y_at_pixel", "", args, 1, &at))
        Result_SetReal(result, at.cy);
}

// ---- masks and frame ----

void F_TilemapSetGlobalMask(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // One mask is shared by all tilemaps. Changing it leaves stored cells alone but alters which
    // words tilemap_set and tilemap_set_at_pixel accept from then on.
    if (CountOk("tilemap_set_global_mask", 1, argCount, result))
        g_TilemapGlobalMask = GetArgUInt32(args, 0);
}

void F_TilemapGetGlobalMask(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // It takes no arguments, so there is no count to check and no -1 start.
    Result_SetUnsigned(result, g_TilemapGlobalMask);
}

void F_TilemapSetMask(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!CountOk("tilemap_set_mask", 2, argCount, result))
        return;
    RoomLayer* layer = nullptr;
    // The new mask combines with the global one by AND in IndexInTileset, so a bit has to be set
    // in both to count.
    if (LayerTilemapElement* tilemap = TilemapArgument("tilemap_set_mask", args, &layer))
        tilemap->mask = GetArgUInt32(args, 1);
}

void F_TilemapGetMask(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!CountOk("tilemap_get_mask", 1, argCount, result))
        return;
    RoomLayer* layer = nullptr;
    // Sent unsigned, so a mask with all bits set reads 4294967295 and stays distinct from the -1
    // of a missing tilemap.
    if (LayerTilemapElement* tilemap = TilemapArgument("tilemap_get_mask", args, &layer))
        Result_SetUnsigned(result, tilemap->mask);
}

void F_TilemapGetFrame(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!CountOk("tilemap_get_frame", 1, argCount, result))
        return;
    RoomLayer* layer = nullptr;
    if (LayerTilemapElement* tilemap = TilemapArgument("tilemap_get_frame", args, &layer))
        Result_SetReal(result, tilemap->frame);
}

// ---- tile data words ----

constexpr uint32_t kAboveIndex = ~TILE_INDEX_MASK;

// The words of the cells and the masks are unsigned to scripts; tile_set_*
// results are signed: a word with bit 31 set reads negative.
template <uint32_t Bit>
void SetBit(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!CountOk(name, 2, argCount, result))
        return;
    // Works on a plain word and touches no tilemap: the script has to store the result itself with
    // one of the cell setters. The second argument counts as true above 0.5, so 0.5 clears the bit
    // and 1 sets it.
    const uint32_t word = GetArgWord(args, 0);
    Result_SetReal(result, static_cast<int32_t>(GetArgFloat(args, 1) > 0.5f ? word | Bit : word & ~Bit));
}

template <uint32_t Bit>
void GetBit(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    // With a wrong argument count the result stays -1 rather than becoming false.
    if (CountOk(name, 1, argCount, result))
        Result_SetTruth(result, (GetArgWord(args, 0) & Bit) != 0);
}

void F_TileSetEmpty(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Only the index bits are cleared; the bits above them, flags included, survive.
    if (CountOk("tile_set_empty", 1, argCount, result))
        Result_SetReal(result, static_cast<int32_t>(GetArgWord(args, 0) & kAboveIndex));
}
void F_TileSetIndex(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The index is not masked: one beyond the index bits spills above them.
    if (CountOk("tile_set_index", 2, argCount, result))
        Result_SetReal(result, static_cast<int32_t>((GetArgWord(args, 0) & kAboveIndex) |
                                                    static_cast<uint32_t>(GetArgInt32(args, 1))));
}
void F_TileSetFlip(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    SetBit<TILE_FLIP>("tile_set_flip", result, argCount, args);
}
void F_TileSetMirror(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    SetBit<TILE_MIRROR>("tile_set_mirror", result, argCount, args);
}
void F_TileSetRotate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    SetBit<TILE_ROTATE>("tile_set_rotate", result, argCount, args);
}
void F_TileGetEmpty(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Only the index decides, so a word with index 0 counts as empty whatever the bits above it
    // hold.
    if (CountOk("tilemap_tile_get_empty", 1, argCount, result))
        Result_SetTruth(result, (GetArgWord(args, 0) & TILE_INDEX_MASK) == 0);
}
void F_TileGetIndex(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (CountOk("tilemap_tile_get_index", 1, argCount, result))
        Result_SetReal(result, GetArgWord(args, 0) & TILE_INDEX_MASK);
}
void F_TileGetFlip(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    GetBit<TILE_FLIP>("tilemap_tile_get_flip", result, argCount, args);
}
void F_TileGetMirror(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    GetBit<TILE_MIRROR>("tilemap_tile_get_mirror", result, argCount, args);
}
void F_TileGetRotate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    GetBit<TILE_ROTATE>("tilemap_tile_get_rotate", result, argCount, args);
}

}  // namespace

// Builds a new block, copies the overlap and only then releases the old one. Pointers into the old
// cells, such as those from ClampedCell, are invalid after a change of size.
void Tilemap_Resize(LayerTilemapElement* tilemap, int32_t width, int32_t height)
{
    // Compared before the sizes are raised to 1, so asking a 0 x 0 map for 0 x 0 leaves it without
    // cells.
    if (width == tilemap->width && height == tilemap->height)
        return;
    const int32_t w = std::max(width, 1);
    const int32_t h = std::max(height, 1);
    // The block starts cleared, so cells outside the old area become word 0 without further work.
    uint32_t* cells = NewCells(w, h);
    // An old block exists only for a positive old size.
    if (tilemap->cells != nullptr) {
        // Going from 4 x 3 to 6 x 2 keeps min(2, 3) = 2 rows of min(6, 4) = 4 columns. Row 1 moves
        // from word 4 to word 6, which is why the copy goes row by row: the two blocks have
        // different row lengths.
        const int32_t rows = std::min(h, tilemap->height);
        const int32_t columns = std::min(w, tilemap->width);
        for (int32_t r = 0; r < rows; ++r)
            memcpy(cells + static_cast<size_t>(r) * static_cast<size_t>(w),
                   tilemap->cells + static_cast<size_t>(r) * static_cast<size_t>(tilemap->width),
                   static_cast<size_t>(columns) * sizeof(uint32_t));
    }
    // This has to follow the copy, which still reads the old block.
    FreeCells(tilemap->cells);
    tilemap->width = w;
    tilemap->height = h;
    tilemap->cells = cells;
}

LayerTilemapElement* Tilemap_Find(int32_t id, RoomLayer** layer)
{
    *layer = nullptr;
    // Ids are looked up only in the target room, so a tilemap of another room is not found.
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr)
        return nullptr;
    LayerElement* element = Layer_FindElement(room, id, layer);
    // An id can belong to another kind of element. The layer may already be set by then, so
    // callers judge success by the returned tilemap.
    if (element == nullptr || element->kind != LAYER_ELEMENT_TILEMAP)
        return nullptr;
    // The kind checked above is what makes this downcast valid.
    return static_cast<LayerTilemapElement*>(element);
}

void TilemapFunctions_RegisterElements()
{
    // The number after each function is its argument count, which has to match the count that the
    // function itself checks. As rows take ids, adding or moving one can shift those that follow.
    static const BuiltinRow kRows[] = {
        {"layer_tilemap_get_id", F_LayerTilemapGetId, 1, 1},
        {"layer_tilemap_exists", F_LayerTilemapExists, 2, 1},
        {"layer_tilemap_create", F_LayerTilemapCreate, 6, 1},
        {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1, 1},
        {"tilemap_tileset", F_TilemapTileset, 2, 1},
        {"tilemap_x", F_TilemapX, 2, 1},
        {"tilemap_y", F_TilemapY, 2, 1},
        {"tilemap_set", F_TilemapSet, 4, 1},
        {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void TilemapFunctions_RegisterQueries()
{
    // The two resizing setters and tilemap_clear change the map but stand in this run, so their
    // place follows the row order and not what they do.
    static const BuiltinRow kRows[] = {
        {"tilemap_get_tileset", F_TilemapGetTileset, 1, 1},
        {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1, 1},
        {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1, 1},
        {"tilemap_get_width", F_TilemapGetWidth, 1, 1},
        {"tilemap_get_height", F_TilemapGetHeight, 1, 1},
        {"tilemap_set_width", F_TilemapSetWidth, 2, 1},
        {"tilemap_set_height", F_TilemapSetHeight, 2, 1},
        {"tilemap_get_x", F_TilemapGetX, 1, 1},
        {"tilemap_get_y", F_TilemapGetY, 1, 1},
        {"tilemap_get", F_TilemapGet, 3, 1},
        {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3, 1},
        {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3, 1},
        {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3, 1},
        {"tilemap_clear", F_TilemapClear, 2, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void TilemapFunctions_RegisterTileData()
{
    // tilemap_get_global_mask is the one row with a count of 0, in line with its function, which
    // reads no arguments.
    static const BuiltinRow kRows[] = {
        {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1, 1},
        {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0, 1},
        {"tilemap_set_mask", F_TilemapSetMask, 2, 1},
        {"tilemap_get_mask", F_TilemapGetMask, 1, 1},
        {"tilemap_get_frame", F_TilemapGetFrame, 1, 1},
        {"tile_set_empty", F_TileSetEmpty, 1, 1},
        {"tile_set_index", F_TileSetIndex, 2, 1},
        {"tile_set_flip", F_TileSetFlip, 2, 1},
        {"tile_set_mirror", F_TileSetMirror, 2, 1},
        {"tile_set_rotate", F_TileSetRotate, 2, 1},
        {"tile_get_empty", F_TileGetEmpty, 1, 1},
        {"tile_get_index", F_TileGetIndex, 1, 1},
        {"tile_get_flip", F_TileGetFlip, 1, 1},
        {"tile_get_mirror", F_TileGetMirror, 1, 1},
        {"tile_get_rotate", F_TileGetRotate, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
