// The legacy tile built-ins (see TileFunctions.h).
#include "draw/TileFunctions.h"

#include <vector>

#include "data/BackgroundTable.h"
#include "instance/CurrentRoom.h"
#include "room/Room.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// The tile whose id is args[0] in the current room; null, after the
// report, when there is none.
RoomTile* FindTile(const ScriptValue* args)
{
    const int32_t id = GetArgInt32(args, 0);
    // Scripts name tiles by id, while the table is indexed by position. A missing room and an
    // unknown id both become -1, so one test covers them.
    const int32_t index = Run_Room != nullptr ? Run_Room->FindTileIndex(id) : -1;
    if (index < 0) {
        ReportRuntimeError("Tile does not exist.", false);
        return nullptr;
    }
    // The pointer leads into the table itself, so setters change the tile in place and
    // F_TileDelete can work out its index. Use it before anything adds or removes tiles.
    return &Run_Room->runtimeTiles.entries[index];
}

void F_TileAdd(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    // Stored ahead of the checks, so an unknown background, a missing room and a failed add all
    // answer -1.
    Result_SetReal(result, -1.0);
    const int32_t background = GetArgInt32(args, 0);
    if (!Background_IsValid(background)) {
        ReportRuntimeError("Background does not exist.", false);
        return;
    }
    if (Run_Room == nullptr)
        return;
    // RoomTile is filled by position, and the script's order differs: x and y are arguments 5 and
    // 6 but come first here, followed by the background, the region from arguments 1 to 4 and the
    // depth from argument 7. The rest are starting values, such as scales of 1 and a white blend.
    // Reordering the struct's fields would misplace these values.
    const RoomTile tile = {GetArgFloat(args, 5),
                           GetArgFloat(args, 6),
                           background,
                           GetArgInt32(args, 1),
                           GetArgInt32(args, 2),
                           GetArgInt32(args, 3),
                           GetArgInt32(args, 4),
                           GetArgFloat(args, 7),
                           0,
                           1.0f,
                           1.0f,
                           0xFFFFFF,
                           1.0f,
                           1};
    // The id is read back from the stored entry, not from the local tile; a negative index means
    // that nothing was added.
    const int32_t index = Run_Room->AddRuntimeTile(tile);
    if (index >= 0)
        Result_SetReal(result, Run_Room->runtimeTiles.entries[index].id);
}

void F_TileDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Subtracting the start of the table turns the pointer back into an index, so a tile at
    // entries + 3 is deleted as number 3 with no second search. For an unknown id, FindTile has
    // already reported and nothing is deleted.
    if (const RoomTile* tile = FindTile(args))
        Run_Room->DeleteTileAt(static_cast<int32_t>(tile - Run_Room->runtimeTiles.entries));
}

void F_TileExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Searches directly instead of through FindTile, because a missing tile is a normal answer
    // here and must not raise the error.
    Result_SetBool(result, Run_Room != nullptr && Run_Room->FindTileIndex(GetArgInt32(args, 0)) >= 0);
}

// tile_get_*: one field of the tile, 0 for a missing tile.
template <auto Field>
void F_TileGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, 0.0);
    // Field is a member pointer fixed at compile time, so each row of the table gets its own
    // function. Integers and floats both widen to double: a depth stored as 0.1f reads back as
    // about 0.100000001.
    if (const RoomTile* tile = FindTile(args))
        Result_SetReal(result, static_cast<double>(tile->*Field));
}

// Runs a setter on the tile of args[0] when the caller passed the count it
// takes.
template <typename Set>
void SetTile(int argCount, int count, const ScriptValue* args, Set set)
{
    // The count includes the tile's id, so a setter of two values passes 3.
    if (argCount < count)
        return;
    // For a missing tile the setter never runs, so its value arguments are not even read.
    if (RoomTile* tile = FindTile(args))
        set(*tile);
}

void F_TileSetPosition(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The lambda keeps only the args pointer, which is enough because SetTile calls it before
    // returning.
    SetTile(argCount, 3, args, [args](RoomTile& tile) {
        tile.x = GetArgFloat(args, 1);
        tile.y = GetArgFloat(args, 2);
    });
}

void F_TileSetRegion(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Left, top, width and height sit at arguments 1 to 4, the same places as in tile_add.
    SetTile(argCount, 5, args, [args](RoomTile& tile) {
        tile.left = GetArgInt32(args, 1);
        tile.top = GetArgInt32(args, 2);
        tile.width = GetArgInt32(args, 3);
        tile.height = GetArgInt32(args, 4);
    });
}

void F_TileSetBackground(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The index is taken as given: drawing skips a background that is gone.
    SetTile(argCount, 2, args, [args](RoomTile& tile) { tile.background = GetArgInt32(args, 1); });
}

void F_TileSetDepth(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The tile keeps its place in the table; drawing sorts by depth.
    SetTile(argCount, 2, args, [args](RoomTile& tile) { tile.depth = GetArgFloat(args, 1); });
}

void F_TileSetScale(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The two scales are independent; a tile from tile_add starts with both at 1.
    SetTile(argCount, 3, args, [args](RoomTile& tile) {
        tile.xscale = GetArgFloat(args, 1);
        tile.yscale = GetArgFloat(args, 2);
    });
}

void F_TileSetBlend(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    SetTile(argCount, 2, args, [args](RoomTile& tile) { tile.blend = GetArgInt32(args, 1); });
}

void F_TileSetAlpha(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    SetTile(argCount, 2, args, [args](RoomTile& tile) { tile.alpha = GetArgFloat(args, 1); });
}

void F_TileSetVisible(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Stored as exactly 1 or 0, which is also what tile_get_visible then returns.
    SetTile(argCount, 2, args, [args](RoomTile& tile) { tile.visible = GetArgBool(args, 1) ? 1 : 0; });
}

// Answers 0 when there is no room. The loops and index tests below rely on this: once an index is
// below TileCount(), Run_Room is known to be set.
int32_t TileCount()
{
    return Run_Room != nullptr ? Run_Room->runtimeTiles.count : 0;
}

void F_TileGetCount(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, TileCount());
}

void F_TileGetId(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    // The argument is a place in the table, not an id, so a script can walk all tiles from 0 to
    // tile_get_count() - 1. With 3 tiles, 0 to 2 give ids, while 3 and -1 give -1 without a
    // report.
    Result_SetReal(result, index >= 0 && index < TileCount() ? Run_Room->runtimeTiles.entries[index].id : -1);
}

void F_TileGetIds(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // This comes before the argument check, so with an empty table the result keeps its preset
    // value and even a wrong argument count goes unreported.
    if (TileCount() == 0)
        return;
    if (argCount != 0) {
        ReportRuntimeError("Incorrect argument count", false);
        return;
    }
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < TileCount(); ++i)
        ids.push_back(Run_Room->runtimeTiles.entries[i].id);
    // The array has at least one element, since an empty table returned at the top.
    Result_SetNumberArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

void F_TileGetIdsAtDepth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1 || TileCount() == 0)
        return;
    // Read as a float because stored depths are floats: a script's 0.1 rounds to the same value
    // tile_set_depth stored, whereas a comparison in double would miss it.
    const float depth = GetArgFloat(args, 0);
    // No tile at the depth still gives a one-element array, [0].
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < TileCount(); ++i) {
        // The match is exact, with no tolerance, and the ids come out in table order.
        if (Run_Room->runtimeTiles.entries[i].depth == depth)
            ids.push_back(Run_Room->runtimeTiles.entries[i].id);
    }
    if (ids.empty())
        ids.push_back(0);
    Result_SetNumberArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

// tile_layer_*: a tile-layer change of the current room, its depth and
// further values read as floats.
template <void (CRoom::*Change)(float)>
void F_TileLayer1(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Change is a room method fixed at compile time by the table row. With no room the call does
    // nothing and reports nothing, unlike the built-ins that work on one tile.
    if (argCount >= 1 && Run_Room != nullptr)
        (Run_Room->*Change)(GetArgFloat(args, 0));
}

// The same scheme for room methods of two floats; the template parameter's signature ties each
// method to the wrapper that passes the right number of values.
template <void (CRoom::*Change)(float, float)>
void F_TileLayer2(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 2 && Run_Room != nullptr)
        (Run_Room->*Change)(GetArgFloat(args, 0), GetArgFloat(args, 1));
}

template <void (CRoom::*Change)(float, float, float)>
void F_TileLayer3(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // All three values must be present, since none has a default; otherwise the room is left
    // unchanged.
    if (argCount >= 3 && Run_Room != nullptr)
        (Run_Room->*Change)(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2));
}

void F_TileLayerFind(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // Covers both a missing room and a search that finds nothing; neither is reported.
    Result_SetReal(result, -1.0);
    if (Run_Room == nullptr)
        return;
    // FindTileAt gives a place in the table, which is turned into the tile's id below because the
    // other built-ins expect ids.
    const int32_t index = Run_Room->FindTileAt(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2));
    if (index >= 0)
        Result_SetReal(result, Run_Room->runtimeTiles.entries[index].id);
}

}  // namespace

void TileFunctions_Register()
{
    // The first number of each row equals the least argument count its handler accepts, so change
    // both together. A getter for another RoomTile field needs only a row, while a setter needs
    // its own function.
    static const BuiltinRow kRows[] = {
        {"tile_add", F_TileAdd, 8, 0},
        {"tile_delete", F_TileDelete, 1, 0},
        {"tile_exists", F_TileExists, 1, 0},
        {"tile_get_x", F_TileGet<&RoomTile::x>, 1, 0},
        {"tile_get_y", F_TileGet<&RoomTile::y>, 1, 0},
        {"tile_get_background", F_TileGet<&RoomTile::background>, 1, 0},
        {"tile_get_left", F_TileGet<&RoomTile::left>, 1, 0},
        {"tile_get_top", F_TileGet<&RoomTile::top>, 1, 0},
        {"tile_get_width", F_TileGet<&RoomTile::width>, 1, 0},
        {"tile_get_height", F_TileGet<&RoomTile::height>, 1, 0},
        {"tile_get_depth", F_TileGet<&RoomTile::depth>, 1, 0},
        {"tile_get_xscale", F_TileGet<&RoomTile::xscale>, 1, 0},
        {"tile_get_yscale", F_TileGet<&RoomTile::yscale>, 1, 0},
        {"tile_get_blend", F_TileGet<&RoomTile::blend>, 1, 0},
        {"tile_get_alpha", F_TileGet<&RoomTile::alpha>, 1, 0},
        {"tile_get_visible", F_TileGet<&RoomTile::visible>, 1, 0},
        {"tile_set_position", F_TileSetPosition, 3, 0},
        {"tile_set_region", F_TileSetRegion, 5, 0},
        {"tile_set_background", F_TileSetBackground, 2, 0},
        {"tile_set_depth", F_TileSetDepth, 2, 0},
        {"tile_set_scale", F_TileSetScale, 3, 0},
        {"tile_set_blend", F_TileSetBlend, 2, 0},
        {"tile_set_alpha", F_TileSetAlpha, 2, 0},
        {"tile_set_visible", F_TileSetVisible, 2, 0},
        {"tile_get_count", F_TileGetCount, 0, 0},
        {"tile_get_id", F_TileGetId, 1, 0},
        {"tile_get_ids", F_TileGetIds, 0, 0},
        {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1, 0},
        {"tile_layer_hide", F_TileLayer1<&CRoom::HideTileLayer>, 1, 0},
        {"tile_layer_show", F_TileLayer1<&CRoom::ShowTileLayer>, 1, 0},
        {"tile_layer_delete", F_TileLayer1<&CRoom::DeleteTileLayer>, 1, 0},
        {"tile_layer_delete_at", F_TileLayer3<&CRoom::DeleteTilesAtPoint>, 3, 0},
        {"tile_layer_shift", F_TileLayer3<&CRoom::ShiftTileLayer>, 3, 0},
        {"tile_layer_depth", F_TileLayer2<&CRoom::SetTileLayerDepth>, 2, 0},
        {"tile_layer_find", F_TileLayerFind, 3, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
