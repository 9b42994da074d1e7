// The global built-in variables of the running room: its instance list,
// size, caption, persistence and colour, its eight legacy
// backgrounds and its eight views. Each acts on whichever room is current;
// without one a getter gives 0 (or the empty text) and a setter does
// nothing. Indexed variables use element 0 for an index outside 0 .. 7.
//
// The view setters that change what a view shows mark the culling rectangle
// for recomputation. In the version-2 runtime views are shown through their
// cameras; their own rectangle, borders, speeds and followed object are
// still stored here.
#pragma once

#include <cstdint>

#include "instance/VariableConversions.h"

// The view being drawn or updated: 0 outside the drawing of views.
extern int32_t ViewCurrent;

// background_color and background_colour share these, as do
// background_showcolor and background_showcolour.
bool VarGet_ViewVisible(CInstance* self, int32_t arrayIndex, ScriptValue* out);
bool VarSet_ViewVisible(CInstance* self, int32_t arrayIndex, const ScriptValue* value);
bool VarGet_ViewXPort(CInstance* self, int32_t arrayIndex, ScriptValue* out);
bool VarSet_ViewXPort(CInstance* self, int32_t arrayIndex, const ScriptValue* value);
bool VarGet_ViewYPort(CInstance* self, int32_t arrayIndex, ScriptValue* out);
bool VarSet_ViewYPort(CInstance* self, int32_t arrayIndex, const ScriptValue* value);
bool VarGet_ViewWPort(CInstance* self, int32_t arrayIndex, ScriptValue* out);
bool VarSet_ViewWPort(CInstance* self, int32_t arrayIndex, const ScriptValue* value);
bool VarGet_ViewHPort(CInstance* self, int32_t arrayIndex, ScriptValue* out);
bool VarSet_ViewHPort(CInstance* self, int32_t arrayIndex, const ScriptValue* value);
bool VarGet_ViewSurfaceId(CInstance* self, int32_t arrayIndex, ScriptValue* out);
bool VarSet_ViewSurfaceId(CInstance* self, int32_t arrayIndex, const ScriptValue* value);
bool VarGet_ViewCamera(CInstance* self, int32_t arrayIndex, ScriptValue* out);
bool VarSet_ViewCamera(CInstance* self, int32_t arrayIndex, const ScriptValue* value);

// Registers instance_count to room_caption, and room_persistent to
// view_camera, in their order of ids: two runs of the variable table with
// room_speed (platform/GameSpeedFunctions.h) between them.
void RoomVariables_RegisterBeforeSpeed();
void RoomVariables_RegisterAfterSpeed();
