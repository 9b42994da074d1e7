// The room block of the resource built-ins.
#include "room/RoomFunctions.h"

#include "data/BackgroundTable.h"
#include "room/Room.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

// The room functions take the room's index as argument 0. The result can be null for an unknown
// room, so callers test it before use.
CRoom* RoomArg(ScriptValue* args)
{
    return Room_Get(GetArgInt32(args, 0));
}

// Slot n (argument 1) of a room's backgrounds or views, or null.
template <typename Slot, Slot (RoomSettings::*Slots)[8]>
Slot* SlotArg(ScriptValue* args)
{
    // Reads arguments 0 and 1 without a count, so the caller must have checked that there are at
    // least two.
    CRoom* room = RoomArg(args);
    const int32_t n = GetArgInt32(args, 1);
    // Slots run from 0 to 7: n = 7 is the last one, while -1 and 8 give null.
    if (room == nullptr || n < 0 || n >= 8)
        return nullptr;
    // Slots is a pointer to the member array. With &CRoom::views and n = 2 this is the address of
    // room->views[2], so writes through it change the room itself.
    return &(room->*Slots)[n];
}

RoomView* ViewArg(ScriptValue* args)
{
    return SlotArg<RoomView, &CRoom::views>(args);
}

// The field owns its text: the old block is freed and a fresh copy stored, with null kept as an
// empty string. As the free comes first, the new text must not point into the old one.
void ReplaceText(char** text, const char* with)
{
    MemFree(*text);
    *text = VM_StrDup(with != nullptr ? with : "");
}

// With no argument the result is left untouched, as in the other getters here.
void F_RoomExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Result_SetReal(result, Room_IsValid(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_RoomGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        SetStringValue(result, Room_GetName(GetArgInt32(args, 0)));
}

// One body for the whole-number fields: the member pointer is a template argument, so each field
// gets its own function with the plain built-in signature that the table needs. An unknown room is
// ignored without an error.
template <auto Field>
void F_RoomSetInt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    if (CRoom* room = RoomArg(args))
        room->*Field = GetArgInt32(args, 1);
}

// The same scheme for bool fields, with the argument read as a truth value.
template <auto Field>
void F_RoomSetFlag(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    if (CRoom* room = RoomArg(args))
        room->*Field = GetArgBool(args, 1);
}

// The same scheme for text fields. Field must be a char* whose block MemFree can release, as
// ReplaceText frees what was there.
template <auto Field>
void F_RoomSetText(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // room_set_code changes the stored text only: what runs at room start
    // is the compiled creation code, which stays.
    if (CRoom* room = RoomArg(args))
        ReplaceText(&(room->*Field), GetArgString(args, 1));
}

// Sets the colour and whether it is shown together, so a script can't change one and leave the
// other out.
void F_RoomSetBackgroundColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    if (CRoom* room = RoomArg(args)) {
        room->colour = GetArgUInt32(args, 1);
        room->showColour = GetArgBool(args, 2);
    }
}

// Arguments 0 and 1 choose the room and the slot, and 2 to 11 fill it. The count is checked up
// front, so a short call changes nothing instead of filling half a slot.
void F_RoomSetBackground(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 12)
        return;
    RoomBackground* slot = SlotArg<RoomBackground, &CRoom::backgrounds>(args);
    if (slot == nullptr)
        return;
    slot->visible = GetArgBool(args, 2);
    slot->foreground = GetArgBool(args, 3);
    slot->index = GetArgInt32(args, 4);
    slot->x = GetArgFloat(args, 5);
    slot->y = GetArgFloat(args, 6);
    slot->htiled = GetArgBool(args, 7);
    slot->vtiled = GetArgBool(args, 8);
    slot->hspeed = GetArgFloat(args, 9);
    slot->vspeed = GetArgFloat(args, 10);
    slot->alpha = GetArgFloat(args, 11);
    // The call has no scale arguments, so both scales go back to 1 and an earlier scale does not
    // survive it.
    slot->xscale = 1.0f;
    slot->yscale = 1.0f;
}

// Fills a view in one go from arguments 2 to 15: the area of the room, the port on screen, then
// borders, speeds and the object followed. The view's camera is not touched.
void F_RoomSetView(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 16)
        return;
    RoomView* view = ViewArg(args);
    if (view == nullptr)
        return;
    view->visible = GetArgBool(args, 2);
    view->x = GetArgFloat(args, 3);
    view->y = GetArgFloat(args, 4);
    view->width = GetArgFloat(args, 5);
    view->height = GetArgFloat(args, 6);
    view->portX = GetArgInt32(args, 7);
    view->portY = GetArgInt32(args, 8);
    view->portWidth = GetArgInt32(args, 9);
    view->portHeight = GetArgInt32(args, 10);
    view->hborder = GetArgInt32(args, 11);
    view->vborder = GetArgInt32(args, 12);
    view->hspeed = GetArgInt32(args, 13);
    view->vspeed = GetArgInt32(args, 14);
    view->object = GetArgInt32(args, 15);
}

// Changes visibility and the port rectangle alone; the view's room area, borders, speeds, object
// and camera keep their values. Argument 3 is portX here, while in F_RoomSetView it is the view's
// x.
void F_RoomSetViewport(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    RoomView* view = ViewArg(args);
    if (view == nullptr)
        return;
    view->visible = GetArgBool(args, 2);
    view->portX = GetArgInt32(args, 3);
    view->portY = GetArgInt32(args, 4);
    view->portWidth = GetArgInt32(args, 5);
    view->portHeight = GetArgInt32(args, 6);
}

// Gives five numbers in the order visible, portX, portY, portWidth, portHeight, the order in which
// F_RoomSetViewport takes them.
void F_RoomGetViewport(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // The zeros stand when the room or slot is not found, so a script still gets an array of five,
    // the same as for a hidden view with an empty port.
    int32_t values[5] = {0, 0, 0, 0, 0};
    if (const RoomView* view = ViewArg(args)) {
        values[0] = view->visible ? 1 : 0;
        values[1] = view->portX;
        values[2] = view->portY;
        values[3] = view->portWidth;
        values[4] = view->portHeight;
    }
    Result_SetNumberArray(result, values, 5);
}

void F_RoomGetCamera(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const RoomView* view = ViewArg(args);
    // An unknown room or a slot outside 0 to 7 gives -1.
    Result_SetReal(result, view != nullptr ? view->camera : -1.0);
}

void F_RoomSetCamera(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    if (RoomView* view = ViewArg(args))
        view->camera = GetArgInt32(args, 2);
}

void F_RoomAdd(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Room_Add());
}

// The index is tested before Room_Duplicate is called, so an unknown room gives -1 and adds no
// room.
void F_RoomDuplicate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    Result_SetReal(result, Room_IsValid(index) ? Room_Duplicate(index) : -1.0);
}

void F_RoomAssign(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // With fewer than two arguments the && stops before Room_Assign, so nothing is assigned and no
    // error is raised. The error is for a call that was made and returned false.
    if (argCount >= 2 && !Room_Assign(GetArgInt32(args, 0), GetArgInt32(args, 1)))
        ReportRuntimeError("Error assigning a room.", false);
}

void F_RoomInstanceClear(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // Clearing a room's instance records is an empty operation: the records
    // stay.
}

// Drops the tile records read from the file as well as those added by room_tile_add, since
// ClearTileRecords frees both tables.
void F_RoomTileClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    if (CRoom* room = RoomArg(args))
        room->ClearTileRecords();
}

// The result is the id the new record took, or -1 for an unknown room. AddInstanceRecord cuts the
// place to whole pixels toward zero: x = 10.7 is stored as 10 and -3.5 as -3.
void F_RoomInstanceAdd(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    CRoom* room = RoomArg(args);
    if (room == nullptr) {
        Result_SetReal(result, -1.0);
        return;
    }
    Result_SetReal(result, room->AddInstanceRecord(GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgInt32(args, 3)));
}

// room_tile_add and room_tile_add_ext: the background is checked before the
// room is looked up.
void AddTile(ScriptValue* result, ScriptValue* args, float xscale, float yscale, uint32_t blend)
{
    if (!Background_IsValid(GetArgInt32(args, 1))) {
        ReportRuntimeError("Background does not exist.", false);
        Result_SetReal(result, -1.0);
        return;
    }
    CRoom* room = RoomArg(args);
    if (room == nullptr) {
        Result_SetReal(result, -1.0);
        return;
    }
    // Starts zeroed, so no field goes into the record unset; AddTileRecord copies the whole record
    // and then gives it its id.
    RoomTileRecord tile{};
    tile.background = GetArgInt32(args, 1);
    tile.left = GetArgInt32(args, 2);
    tile.top = GetArgInt32(args, 3);
    tile.width = GetArgInt32(args, 4);
    tile.height = GetArgInt32(args, 5);
    tile.x = GetArgInt32(args, 6);
    tile.y = GetArgInt32(args, 7);
    tile.depth = GetArgInt32(args, 8);
    tile.xscale = xscale;
    tile.yscale = yscale;
    tile.blend = blend;
    // The room keeps its own copy of the tile, so the local one may go out of scope. The result is
    // the new tile's id.
    Result_SetReal(result, room->AddTileRecord(tile));
}

// The plain form is the extended one with both scales 1 and a blend of opaque white.
void F_RoomTileAdd(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 9)
        AddTile(result, args, 1.0f, 1.0f, 0xFFFFFFFFu);
}

// Arguments 0 to 8 are those of room_tile_add; 9 and 10 are the scales and 11 is the alpha.
void F_RoomTileAddExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 12)
        return;
    double alpha = GetArgReal(args, 11);
    // Clamped before the conversion, because a negative number or one past the range of uint32_t
    // has no defined result when cast.
    alpha = alpha < 0.0 ? 0.0 : alpha > 1.0 ? 1.0 : alpha;
    // The fraction is dropped: alpha 0.5 gives 127.5, stored as 127 (0x7F), so the blend below
    // becomes 0x7FFFFFFF. Alpha 1 gives 255, the same blend as room_tile_add.
    const auto a = static_cast<uint32_t>(alpha * 255.0);
    AddTile(result, args, GetArgFloat(args, 9), GetArgFloat(args, 10), (a << 24) | 0xFFFFFFu);
}

}  // namespace

// Registers the room built-ins in groups, with version2 choosing between two sets of view
// functions. A script name exists only if its row is registered here, so a new handler needs a row
// as well.
void RoomFunctions_Register(bool version2)
{
    // The number in each row is the argument count that the handler also tests, such as 12 for
    // room_set_background; change both together. Two names may share a handler, as room_name and
    // room_get_name do.
    static const BuiltinRow kRows[] = {
        {"room_name", F_RoomGetName, 1, 0},
        {"room_exists", F_RoomExists, 1, 0},
        {"room_get_name", F_RoomGetName, 1, 0},
        {"room_set_width", F_RoomSetInt<&CRoom::width>, 2, 1},
        {"room_set_height", F_RoomSetInt<&CRoom::height>, 2, 1},
        {"room_set_caption", F_RoomSetText<&CRoom::caption>, 2, 1},
        {"room_set_persistent", F_RoomSetFlag<&CRoom::persistent>, 2, 1},
        {"room_set_code", F_RoomSetText<&CRoom::creationCodeText>, 2, 1},
        {"room_set_background_color", F_RoomSetBackgroundColour, 3, 1},
        {"room_set_background_colour", F_RoomSetBackgroundColour, 3, 1},
        {"room_set_background", F_RoomSetBackground, 12, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
    // The view functions differ by version: room_set_view is registered for the first, the
    // viewport pair for the second, never both.
    if (!version2) {
        static const BuiltinRow kVersion1Views[] = {
            {"room_set_view", F_RoomSetView, 16, 1},
        };
        BuiltinFunction_RegisterRows(kVersion1Views);
    } else {
        static const BuiltinRow kVersion2Views[] = {
            {"room_set_viewport", F_RoomSetViewport, 7, 1},
            {"room_get_viewport", F_RoomGetViewport, 2, 1},
        };
        BuiltinFunction_RegisterRows(kVersion2Views);
    }
    // These rows are registered for both versions.
    static const BuiltinRow kEditing[] = {
        {"room_set_view_enabled", F_RoomSetFlag<&CRoom::viewsEnabled>, 2, 1},
        {"room_add", F_RoomAdd, 0, 1},
        {"room_duplicate", F_RoomDuplicate, 1, 1},
        {"room_assign", F_RoomAssign, 2, 1},
        {"room_instance_add", F_RoomInstanceAdd, 4, 1},
        {"room_instance_clear", F_RoomInstanceClear, 1, 1},
        {"room_tile_add", F_RoomTileAdd, 9, 1},
        {"room_tile_add_ext", F_RoomTileAddExt, 12, 1},
        {"room_tile_clear", F_RoomTileClear, 1, 1},
    };
    BuiltinFunction_RegisterRows(kEditing);
    // The camera functions go with the viewport pair, so without version2 a script has neither.
    if (version2) {
        static const BuiltinRow kVersion2Cameras[] = {
            {"room_get_camera", F_RoomGetCamera, 2, 1},
            {"room_set_camera", F_RoomSetCamera, 3, 1},
        };
        BuiltinFunction_RegisterRows(kVersion2Cameras);
    }
}
