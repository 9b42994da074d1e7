// The tile element built-ins (see LayerTileFunctions.h).
#include "room/LayerTileFunctions.h"

#include <cstdio>

#include "console/Console.h"
#include "room/Layer.h"
#include "room/LayerArgs.h"
#include "room/LayerElement.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Carries out the script calls that make, find, change, read and destroy single tiles on layers. A
// handler checks its argument count first, then resolves the element, and reads or writes the
// fields of the LayerTileElement directly. TileArgument passes the tile kind to the lookup, which
// is what makes its static cast valid, and its callers treat a null return as nothing to do. The
// simple setters and getters share two templates, SetFloat and Get, which take the field as a
// template argument. Nothing is kept here between calls; the registrar at the end ties script
// names to handlers.
LayerTileElement* TileArgument(const ScriptValue* args)
{
    return static_cast<LayerTileElement*>(LayerArgs_Element(args, LAYER_ELEMENT_TILE));
}

// Most of the group words its count error with the name in quotes.
bool QuotedCount(const char* name, int expected, int argCount, ScriptValue* result)
{
    // The -1 is stored before the count is judged, so a setter that succeeds still returns -1, and
    // a getter has to overwrite it with its own fallback.
    Result_SetReal(result, -1.0);
    if (argCount == expected)
        return true;
    char text[160];
    snprintf(text, sizeof text, "\"%s\"() - wrong number of arguments", name);
    ShowErrorMessage(text, false);
    return false;
}

// With one argument that argument is the element id; with two, the layer comes first and the id
// second. The two forms differ in strictness: the id of a sprite element answers 1 in the short
// form but 0 in the long one.
void F_LayerTileExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0.0);
    if (argCount != 1 && argCount != 2) {
        BuiltinApi_Complain("layer_tile_exists", "takes one or two parameters");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (argCount == 1) {
        // Any kind of element of that id in the room.
        RoomLayer* layer = nullptr;
        if (room != nullptr && Layer_FindElement(room, GetArgInt32(args, 0), &layer) != nullptr)
            Result_SetReal(result, 1.0);
        return;
    }
    // Here the search is confined to the given layer, so a tile on another layer of the room
    // answers 0, as does a layer that cannot be found.
    RoomLayer* layer = LayerArgs_Layer(room, args, 0);
    LayerElement* element = layer != nullptr ? Layer_FindElementOnLayer(layer, GetArgInt32(args, 1)) : nullptr;
    if (element != nullptr && element->kind == LAYER_ELEMENT_TILE)
        Result_SetReal(result, 1.0);
}

void F_LayerTileCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_tile_create", 8, argCount, result, -1.0))
        return;
    CRoom* room = Layer_GetTargetRoom();
    RoomLayer* layer = LayerArgs_Layer(room, args, 0);
    if (layer == nullptr) {
        DebugConsole->Output("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    // The element is made only once the layer is known, so the early return above has nothing to
    // free.
    auto* tile = static_cast<LayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    // Script order is layer, x, y, sprite, left, top, width, height. Scales, blend and alpha are
    // not arguments and keep what Layer_NewElement gave them.
    tile->sprite = GetArgInt32(args, 3);
    tile->x = GetArgFloat(args, 1);
    tile->y = GetArgFloat(args, 2);
    tile->left = GetArgInt32(args, 4);
    tile->top = GetArgInt32(args, 5);
    tile->width = GetArgInt32(args, 6);
    tile->height = GetArgInt32(args, 7);
    tile->visible = true;
    Result_SetReal(result, LayerArgs_AddElement(room, layer, tile));
}

void F_LayerTileDestroy(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (LayerArgs_Count("layer_tile_destroy", 1, argCount, result, -1.0))
        LayerArgs_DestroyElement(args);
}

// The count check comes first because args[1] may be read only when two arguments were passed. A
// missing tile leaves everything unchanged.
template <float LayerTileElement::*Field>
void SetFloat(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!QuotedCount(name, 2, argCount, result))
        return;
    if (LayerTileElement* tile = TileArgument(args))
        tile->*Field = GetArgFloat(args, 1);
}

void F_LayerTileChange(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!QuotedCount("layer_tile_change", 2, argCount, result))
        return;
    // Only the sprite is replaced. The region stays, so a 16 by 16 cut at (32, 0) becomes the same
    // rectangle of the new sprite.
    if (LayerTileElement* tile = TileArgument(args))
        tile->sprite = GetArgInt32(args, 1);
}
void F_LayerTileXScale(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerTileElement::xscale>("layer_tile_xscale", r, n, a);
}
void F_LayerTileYScale(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerTileElement::yscale>("layer_tile_yscale", r, n, a);
}
void F_LayerTileAlpha(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerTileElement::alpha>("layer_tile_alpha", r, n, a);
}
void F_LayerTileX(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerTileElement::x>("layer_tile_x", r, n, a);
}
void F_LayerTileY(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerTileElement::y>("layer_tile_y", r, n, a);
}

void F_LayerTileBlend(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!QuotedCount("layer_tile_blend", 2, argCount, result))
        return;
    LayerTileElement* tile = TileArgument(args);
    if (tile == nullptr)
        return;
    // The colour passes through single precision; its low 32 bits are kept.
    const float colour = GetArgFloat(args, 1);
    // Casting a float outside the 64-bit range is undefined, so such values become 0; a NaN fails
    // both comparisons and becomes 0 too. Single precision rounds large colours: 16777215 survives
    // exactly, while 4294967295 becomes 4294967296, whose low 32 bits are 0.
    const int64_t whole = colour >= -9.2e18f && colour <= 9.2e18f ? static_cast<int64_t>(colour) : 0;
    // The unsigned step keeps the value modulo 2^32: -1 becomes 0xFFFFFFFF, which the blend getter
    // returns as 4294967295.
    tile->blend = static_cast<int32_t>(static_cast<uint32_t>(whole));
}

void F_LayerTileVisible(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!QuotedCount("layer_tile_visible", 2, argCount, result))
        return;
    // Any value but zero shows the tile, negatives and fractions such as 0.4 included.
    if (LayerTileElement* tile = TileArgument(args))
        tile->visible = GetArgFloat(args, 1) != 0.0f;
}

void F_LayerTileRegion(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_tile_region", 5, argCount, result, -1.0))
        return;
    LayerTileElement* tile = TileArgument(args);
    if (tile == nullptr)
        return;
    // The four numbers are stored as given, with no check here against the size of the sprite.
    tile->left = GetArgInt32(args, 1);
    tile->top = GetArgInt32(args, 2);
    tile->width = GetArgInt32(args, 3);
    tile->height = GetArgInt32(args, 4);
}

template <typename Field, Field LayerTileElement::*Member>
void Get(const char* name, double fallback, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!QuotedCount(name, 1, argCount, result))
        return;
    // Replaces the -1 of the count check, so a wrong count and a missing tile can give different
    // answers: for xscale -1 against 1. For the sprite both are -1.
    Result_SetReal(result, fallback);
    // The cast lets one template serve int, float and bool fields; visible reads back as 0 or 1.
    if (LayerTileElement* tile = TileArgument(args))
        Result_SetReal(result, static_cast<double>(tile->*Member));
}

void F_LayerTileGetSprite(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<int32_t, &LayerTileElement::sprite>("layer_tile_get_sprite", -1.0, r, n, a);
}
void F_LayerTileGetXScale(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerTileElement::xscale>("layer_tile_get_xscale", 1.0, r, n, a);
}
void F_LayerTileGetYScale(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerTileElement::yscale>("layer_tile_get_yscale", 1.0, r, n, a);
}
void F_LayerTileGetAlpha(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerTileElement::alpha>("layer_tile_get_alpha", 0.0, r, n, a);
}
void F_LayerTileGetX(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerTileElement::x>("layer_tile_get_x", 0.0, r, n, a);
}
void F_LayerTileGetY(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerTileElement::y>("layer_tile_get_y", 0.0, r, n, a);
}
void F_LayerTileGetVisible(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<bool, &LayerTileElement::visible>("layer_tile_get_visible", 0.0, r, n, a);
}

void F_LayerTileGetBlend(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The blend reads back unsigned: all 32 bits as stored.
    if (!QuotedCount("layer_tile_get_blend", 1, argCount, result))
        return;
    Result_SetReal(result, 0.0);
    // Get would convert the signed field: a stored 0xFF000000 would read as -16777216 instead of
    // 4278190080, hence the separate handler.
    if (LayerTileElement* tile = TileArgument(args))
        Result_SetReal(result, static_cast<uint32_t>(tile->blend));
}

void F_LayerTileGetRegion(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_tile_get_region", 1, argCount, result, -1.0))
        return;
    if (LayerTileElement* tile = TileArgument(args)) {
        // Same order as the arguments of layer_tile_region, so a script can pass the values
        // straight back. Without a tile no array is made.
        const int32_t region[4] = {tile->left, tile->top, tile->width, tile->height};
        Result_SetNumberArray(result, region, 4);
    }
}

}  // namespace

void LayerTileFunctions_Register()
{
    // The first number of a row matches the count its handler checks; layer_tile_exists lists the
    // larger of its two. Each name appears again in its handler's error text, so a rename has to
    // change both.
    static const BuiltinRow kRows[] = {
        {"layer_tile_exists", F_LayerTileExists, 2, 1},
        {"layer_tile_create", F_LayerTileCreate, 8, 1},
        {"layer_tile_destroy", F_LayerTileDestroy, 1, 1},
        {"layer_tile_change", F_LayerTileChange, 2, 1},
        {"layer_tile_xscale", F_LayerTileXScale, 2, 1},
        {"layer_tile_yscale", F_LayerTileYScale, 2, 1},
        {"layer_tile_blend", F_LayerTileBlend, 2, 1},
        {"layer_tile_alpha", F_LayerTileAlpha, 2, 1},
        {"layer_tile_x", F_LayerTileX, 2, 1},
        {"layer_tile_y", F_LayerTileY, 2, 1},
        {"layer_tile_region", F_LayerTileRegion, 5, 1},
        {"layer_tile_visible", F_LayerTileVisible, 2, 1},
        {"layer_tile_get_sprite", F_LayerTileGetSprite, 1, 1},
        {"layer_tile_get_xscale", F_LayerTileGetXScale, 1, 1},
        {"layer_tile_get_yscale", F_LayerTileGetYScale, 1, 1},
        {"layer_tile_get_blend", F_LayerTileGetBlend, 1, 1},
        {"layer_tile_get_alpha", F_LayerTileGetAlpha, 1, 1},
        {"layer_tile_get_x", F_LayerTileGetX, 1, 1},
        {"layer_tile_get_y", F_LayerTileGetY, 1, 1},
        {"layer_tile_get_region", F_LayerTileGetRegion, 1, 1},
        {"layer_tile_get_visible", F_LayerTileGetVisible, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
