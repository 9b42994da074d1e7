// The data-structure built-ins (ds_*): a thin layer over the containers that
// reads arguments, resolves ids in their tables and turns outcomes into
// results, and the registrar that registers all of them.
//
// Shared rules: the id is argument 0 (GetArgInt32); an invalid id reports
// "Data structure with index does not exist." as a non-fatal error and
// changes nothing; a built-in that sets no result leaves its caller's preset.
// A built-in called with fewer arguments than it reads reports the same
// error and reads nothing.
#pragma once

#include <cstdint>

#include "vm/ScriptValue.h"

class CInstance;

// Registers ds_set_precision and ds_exists, the first rows of the group; the
// family registrars below and the collector's root visitor for the
// containers (DataStructures_RegisterRoots) are the table's next rows.
void DsListFunctions_RegisterCommon();

// The compiled game code's cell access, outside the registry. With checks
// on, an invalid id reports, a cell outside the grid prints the console line
// and reads cell (0, 0) / writes nothing; with checks off the same tests are
// made silently (undefined for a read outside).
ScriptValue* Direct_ds_grid_get(ScriptValue* result, int32_t id, int32_t x, int32_t y);
void Direct_ds_grid_set(int32_t id, int32_t x, int32_t y, const ScriptValue* value);

// Built-ins that native helpers call directly, as compiled code does.
void F_ds_map_add_list(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ds_list_mark_as_map(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);

// Family registrars, rows of platform/Builtins.cpp's table in this order.
void DsListFunctions_Register();
void DsMapFunctions_Register();
void DsListFunctions_RegisterPriorities();
void DsGridFunctions_Register();

// Helpers shared by the families.
namespace ds_fn {
void NoStructure();
// False (and NoStructure reported) when fewer than n arguments were passed.
bool HasArgs(int argCount, int n);
// A copy of the value; clearMarks drops the top byte of the kind word.
void CopyOut(ScriptValue* result, const ScriptValue* value, bool clearMarks);
// The legacy flag of the read built-ins: exactly 3 arguments and argument 2
// above 0 (as an int32, or as a bool when asBool).
bool LegacyFlag(int argCount, ScriptValue* args, bool asBool);
}  // namespace ds_fn
