// The room built-ins (see RoomFunctions.h).
#include "data/RoomFunctions.h"

#include "data/Room.h"
#include "vm/BuiltinFunction.h"
#include "vm/Results.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

#define BUILTIN(name) void name(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)

// The view slot of a room, or null when the room or the slot is missing.
RoomView* ViewSlot(int32_t room, int32_t slot)
{
    CRoom* record = Room_Get(room);
    if (record == nullptr || slot < 0 || slot >= ROOM_VIEW_SLOTS)
        return nullptr;
    return &record->views[slot];
}

BUILTIN(F_RoomExists)
{
    if (argCount >= 1)
        Result_SetReal(result, Room_IsValid(GetArgInt32(args, 0)) ? 1 : 0);
}

BUILTIN(F_RoomSetViewport)
{
    (void)result;
    if (argCount < 7)
        return;
    RoomView* view = ViewSlot(GetArgInt32(args, 0), GetArgInt32(args, 1));
    if (view == nullptr)
        return;
    view->visible = GetArgBool(args, 2);
    view->portX = GetArgInt32(args, 3);
    view->portY = GetArgInt32(args, 4);
    view->portWidth = GetArgInt32(args, 5);
    view->portHeight = GetArgInt32(args, 6);
}

BUILTIN(F_RoomSetViewEnabled)
{
    (void)result;
    if (argCount < 2)
        return;
    CRoom* record = Room_Get(GetArgInt32(args, 0));
    if (record != nullptr)
        record->viewsEnabled = GetArgBool(args, 1);
}

BUILTIN(F_RoomSetCamera)
{
    (void)result;
    if (argCount < 3)
        return;
    RoomView* view = ViewSlot(GetArgInt32(args, 0), GetArgInt32(args, 1));
    if (view != nullptr)
        view->camera = GetArgInt32(args, 2);
}

#undef BUILTIN

}  // namespace

void Function_RoomAsset_Init()
{
    BuiltinFunction_Register("room_exists", F_RoomExists, 1, 0);
    BuiltinFunction_Register("room_set_viewport", F_RoomSetViewport, 7, 0);
    BuiltinFunction_Register("room_set_view_enabled", F_RoomSetViewEnabled, 2, 0);
    BuiltinFunction_Register("room_set_camera", F_RoomSetCamera, 3, 0);
}
