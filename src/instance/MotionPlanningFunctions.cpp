// The motion-planning built-ins (see MotionPlanningFunctions.h).
#include "instance/MotionPlanningFunctions.h"

#include "data/Path.h"
#include "instance/CommandCollision.h"
#include "instance/Instance.h"
#include "instance/InstanceIterator.h"
#include "instance/MPGrid.h"
#include "instance/MPPlanning.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"

namespace {

// Whether the path argument names a path; reported when it does not.
bool PathExists(int32_t path)
{
    if (Path_IsValid(path))
        return true;
    ReportRuntimeError("Trying to assign to a non-existing path.", false);
    return false;
}

// ---- Linear and potential steps and paths ----

// What a step or path avoids, from the argument at index: the object form
// checks every instance of the object; the other form avoids all instances,
// solid ones only unless its flag says all.
struct Avoid {
    int32_t target;
    bool flag;
};

template <bool object>
Avoid ReadAvoid(ScriptValue* args, int index)
{
    return object ? Avoid{GetArgInt32(args, index), true} : Avoid{COMMAND_TARGET_ALL, GetArgBool(args, index)};
}

// The path, goal and step size that open a path search's arguments; false
// (reported) when the path does not exist.
struct PathSearch {
    int32_t path;
    float x;
    float y;
    float stepSize;
};

bool ReadPathSearch(ScriptValue* args, PathSearch* search)
{
    search->path = GetArgInt32(args, 0);
    if (!PathExists(search->path))
        return false;
    search->x = GetArgFloat(args, 1);
    search->y = GetArgFloat(args, 2);
    search->stepSize = GetArgFloat(args, 3);
    return true;
}

// x, y, step size, then check-all (target all) or an object (check all).
template <bool potential, bool object>
void F_MPStep(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = BuiltinApi_Caller(self, argCount, 4);
    if (instance == nullptr)
        return;
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const float stepSize = GetArgFloat(args, 2);
    const Avoid avoid = ReadAvoid<object>(args, 3);
    Result_SetTruth(result, potential ? MP_PotentialStep(instance, x, y, stepSize, avoid.target, avoid.flag)
                                      : MP_LinearStep(instance, x, y, stepSize, avoid.target, avoid.flag));
}

// path, x, y, step size, then check-all or an object.
template <bool object>
void F_MPLinearPath(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = BuiltinApi_Caller(self, argCount, 5);
    PathSearch search;
    if (instance == nullptr || !ReadPathSearch(args, &search))
        return;
    const Avoid avoid = ReadAvoid<object>(args, 4);
    Result_SetTruth(
        result, MP_LinearPath(instance, search.path, search.x, search.y, search.stepSize, avoid.target, avoid.flag));
}

// path, x, y, step size, factor, then check-all or an object.
template <bool object>
void F_MPPotentialPath(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CInstance* instance = BuiltinApi_Caller(self, argCount, 6);
    PathSearch search;
    if (instance == nullptr || !ReadPathSearch(args, &search))
        return;
    const float factor = GetArgFloat(args, 4);
    const Avoid avoid = ReadAvoid<object>(args, 5);
    Result_SetTruth(result, MP_PotentialPath(instance, search.path, search.x, search.y, search.stepSize, factor,
                                             avoid.target, avoid.flag));
}

void F_MPPotentialSettings(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 4)
        MP_PotentialSettings(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgBool(args, 3));
}

// ---- Grids ----

void F_MPGridCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    int32_t values[6];
    for (int i = 0; i < 6; ++i)
        values[i] = GetArgInt32(args, i);
    const int32_t id = MPGrid_Create(values[0], values[1], values[2], values[3], values[4], values[5]);
    if (id < 0)
        ReportRuntimeError("mp_grid_create: the cell counts must be 0 or more, the cell sizes 1 or more, and there "
                           "can be at most 134217728 cells",
                           false);
    Result_SetReal(result, id);
}

// The built-ins on a grid and nothing more: grid.
template <void (*operation)(int32_t)>
void F_MPGridWhole(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        operation(GetArgInt32(args, 0));
}

// grid, column, row.
template <void (*operation)(int32_t, int32_t, int32_t)>
void F_MPGridCell(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 3)
        operation(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2));
}

// grid, x1, y1, x2, y2.
template <void (*operation)(int32_t, int32_t, int32_t, int32_t, int32_t)>
void F_MPGridRectangle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 5)
        operation(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
                  GetArgInt32(args, 4));
}

void F_MPGridGetCell(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 3)
        Result_SetReal(result, MPGrid_GetCell(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

void F_MPGridAddInstances(ScriptValue*, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const int32_t grid = GetArgInt32(args, 0);
    const int32_t target = GetArgInt32(args, 1);
    const bool precise = GetArgBool(args, 2);
    if (MPGrid_Get(grid) == nullptr)
        return;
    InstanceIterator_ForEach(target, self, other, [&](CInstance* instance) {
        if (instance->IsActive())
            MPGrid_AddInstance(grid, instance, precise);
        return true;
    });
}

void F_MPGridPath(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    const int32_t grid = GetArgInt32(args, 0);
    const int32_t path = GetArgInt32(args, 1);
    if (!PathExists(path))
        return;
    Result_SetTruth(result, MPGrid_Path(grid, path, GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4),
                                        GetArgInt32(args, 5), GetArgBool(args, 6)));
}

// Registered with one argument, it copies into the ds grid of the second:
// without one there is no destination.
void F_MPGridToDsGrid(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        MPGrid_ToDsGrid(GetArgInt32(args, 0), argCount >= 2 ? GetArgInt32(args, 1) : -1);
}

}  // namespace

void MotionPlanningFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"mp_linear_step", F_MPStep<false, false>, 4, 0},
        {"mp_linear_path", F_MPLinearPath<false>, 5, 1},
        {"mp_linear_step_object", F_MPStep<false, true>, 4, 0},
        {"mp_linear_path_object", F_MPLinearPath<true>, 5, 1},
        {"mp_potential_settings", F_MPPotentialSettings, 4, 0},
        {"mp_potential_step", F_MPStep<true, false>, 4, 0},
        {"mp_potential_path", F_MPPotentialPath<false>, 6, 1},
        {"mp_potential_step_object", F_MPStep<true, true>, 4, 0},
        {"mp_potential_path_object", F_MPPotentialPath<true>, 6, 1},
        {"mp_grid_create", F_MPGridCreate, 6, 1},
        {"mp_grid_destroy", F_MPGridWhole<MPGrid_Destroy>, 1, 1},
        {"mp_grid_clear_all", F_MPGridWhole<MPGrid_ClearAll>, 1, 1},
        {"mp_grid_clear_cell", F_MPGridCell<MPGrid_ClearCell>, 3, 1},
        {"mp_grid_clear_rectangle", F_MPGridRectangle<MPGrid_ClearRectangle>, 5, 1},
        {"mp_grid_add_cell", F_MPGridCell<MPGrid_AddCell>, 3, 1},
        {"mp_grid_get_cell", F_MPGridGetCell, 3, 1},
        {"mp_grid_add_rectangle", F_MPGridRectangle<MPGrid_AddRectangle>, 5, 1},
        {"mp_grid_add_instances", F_MPGridAddInstances, 3, 1},
        {"mp_grid_path", F_MPGridPath, 7, 1},
        {"mp_grid_draw", F_MPGridWhole<MPGrid_Draw>, 1, 1},
        {"mp_grid_to_ds_grid", F_MPGridToDsGrid, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
