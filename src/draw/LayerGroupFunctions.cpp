// The layer group's registrar and its drawing built-ins (see
// LayerGroupFunctions.h).
#include "draw/LayerGroupFunctions.h"

#include "console/Console.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "draw/RenderLayers.h"
#include "draw/TextureQueryFunctions.h"
#include "draw/Tilemap.h"
#include "instance/Instance.h"
#include "render/GraphicsView.h"
#include "room/LayerBackgroundFunctions.h"
#include "room/LayerElement.h"
#include "room/LayerFunctions.h"
#include "room/LayerSpriteFunctions.h"
#include "room/LayerTileFunctions.h"
#include "room/TilemapFunctions.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// The depth of the calling instance, at which a script's tiles are drawn.
float CallerDepth(const CInstance* self)
{
    // A call without an instance draws at depth 0.
    return self != nullptr ? self->m_depth : 0.0f;
}

// The count must match exactly here, while the image built-ins accept extra arguments. A wrong
// count or missing cells bring up an error message; an unknown tilemap only writes to the console.
void F_DrawTilemap(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    // The slot is set before the first test and not written again, so it holds -1 after a drawn
    // map too.
    Result_SetReal(result, -1.0);
    if (argCount != 3) {
        ShowErrorMessage("draw_tilemap() - wrong number of arguments", false);
        return;
    }
    RoomLayer* layer = nullptr;
    LayerTilemapElement* tilemap = Tilemap_Find(GetArgInt32(args, 0), &layer);
    if (tilemap == nullptr) {
        DebugConsole->Output("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    // Tilemap_Find can return an element whose cells are null, so this is tested separately before
    // drawing.
    if (tilemap->cells == nullptr) {
        ShowErrorMessage("draw_tilemap() - tilemap element corrupted", false);
        return;
    }
    // No layer: the map's corner goes where the script says, whatever the
    // tilemap's own position and its layer's offsets.
    Tilemap_Draw(Graphics_GetVisibleRegion(), nullptr, tilemap, GetArgFloat(args, 1), GetArgFloat(args, 2),
                 CallerDepth(self));
}

void F_DrawTile(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1.0);
    if (argCount != 5) {
        ShowErrorMessage("draw_tile() - wrong number of arguments", false);
        return;
    }
    const int32_t index = GetArgInt32(args, 0);
    const CBackground* tileset = Background_Get(index);
    if (tileset == nullptr) {
        DebugConsole->Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    // The whole word is kept, since the drawing call needs the bits outside the index mask as
    // well.
    const uint32_t word = GetArgWord(args, 1);
    // With 16 tiles, index 15 passes and 16 is refused. The count is tested for 0 or less first,
    // because -1 cast to unsigned would be 4294967295 and let the index through.
    if (tileset->tileCount <= 0 || (word & TILE_INDEX_MASK) >= static_cast<uint32_t>(tileset->tileCount)) {
        DebugConsole->Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    // The region needs a named local because Tilemap_DrawTile takes its address.
    const IntRect region = Graphics_GetVisibleRegion();
    Tilemap_DrawTile(&region, index, word, GetArgInt32(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                     CallerDepth(self));
}

}  // namespace

// Calls each module's own registrar, with this group's two drawing rows placed between the tilemap
// queries and the tile data.
void Layer_RegisterFunctions()
{
    LayerFunctions_RegisterGeneral();
    LayerBackgroundFunctions_Register();
    LayerSpriteFunctions_Register();
    LayerFunctions_RegisterActivation();
    TilemapFunctions_RegisterElements();
    TextureQueryFunctions_RegisterTilesets();
    TilemapFunctions_RegisterQueries();
    static const BuiltinRow kDrawing[] = {
        {"draw_tilemap", F_DrawTilemap, 3, 1},
        {"draw_tile", F_DrawTile, 5, 1},
    };
    BuiltinFunction_RegisterRows(kDrawing);
    TilemapFunctions_RegisterTileData();
    LayerTileFunctions_Register();
    LayerFunctions_RegisterInstanceQuery();
}
