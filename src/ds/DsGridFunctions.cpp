// The grid built-ins and the compiled code's direct cell access.
//
// ds_grid_get and ds_grid_set have a checked routine (errors reported and
// printed) and a release routine that SetReleaseMode swaps in when checks
// are off. The release routines report nothing but still test the id and
// the cell: a script's coordinates never reach memory outside the grid.
#include <cstdio>

#include "console/Console.h"
#include "ds/DsFunctions.h"
#include "ds/DsIdArgs.h"
#include "ds/DsGrid.h"
#include "ds/DsTables.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"

using namespace ds_fn;

namespace {

// Looks an id up and reports a bad one, so callers only need to skip their work on null. The
// release routines and the direct access ask the table themselves, because they must be able to
// stay silent.
CDS_Grid* Grid(int32_t id)
{
    CDS_Grid* grid = DsGrids.Get(id);
    if (grid == nullptr)
        NoStructure();
    return grid;
}

// Prints the grid's size along with the cell, so the grid must be a valid one. It only prints;
// what the built-in then returns is up to the caller.
void PrintOutside(const char* verb, int32_t id, int32_t x, int32_t y, const CDS_Grid* grid)
{
    ReleaseConsole->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", id, verb, x, y, grid->Width(),
                           grid->Height());
}

// A grid id and the region after it, read in argument order.
struct RegionArgs {
    int32_t id, x1, y1, x2, y2;
};

// A braced list is evaluated from left to right, so the arguments are converted in order. The
// caller must have checked for at least five arguments.
RegionArgs ReadRegion(const ScriptValue* args)
{
    return {GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
            GetArgInt32(args, 4)};
}

// A grid id and the disk after it (centre and radius), read in argument
// order.
struct DiskArgs {
    int32_t id;
    double cx, cy, r;
};

// The centre and radius stay real numbers, so a disk may be centred between cells. The caller must
// have checked for at least four arguments.
DiskArgs ReadDisk(const ScriptValue* args)
{
    return {GetArgInt32(args, 0), GetArgReal(args, 1), GetArgReal(args, 2), GetArgReal(args, 3)};
}

// Returns the new id. When the size is refused, the negative id from DsGrid_Create is still
// returned after the non-fatal error, so a script can test for it.
void F_DsGridCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    // The height is converted before the width, so if both arguments are bad the height is dealt
    // with first.
    const int32_t height = GetArgInt32(args, 1);
    const int32_t width = GetArgInt32(args, 0);
    const int32_t id = DsGrid_Create(width, height);
    if (id < 0) {
        char message[96];
        snprintf(message, sizeof message, "Grid size %d x %d is not allowed", width, height);
        ReportRuntimeError(message, false);
    }
    Result_SetReal(result, id);
}

// Sets no result. The id is resolved by the helper shared through ds/DsIdArgs.h, not by Grid.
void F_DsGridDestroy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 1))
        DestroyStrict(DsGrids, args);
}

// Passes the whole argument list on, since both arguments are grid ids that the shared helper
// resolves in the same table.
void F_DsGridCopy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 2))
        CopyPair(DsGrids, args);
}

void F_DsGridResize(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 3))
        return;
    const int32_t id = GetArgInt32(args, 0);
    const int32_t width = GetArgInt32(args, 1);
    const int32_t height = GetArgInt32(args, 2);
    CDS_Grid* grid = Grid(id);
    // A refused size leaves the grid and its cells as they were. Resize also returns false when
    // memory runs out, and that gives this same message.
    if (grid != nullptr && !grid->Resize(width, height)) {
        char message[96];
        snprintf(message, sizeof message, "Grid size %d x %d is not allowed", width, height);
        ReportRuntimeError(message, false);
    }
}

// One template serves both ds_grid_width and ds_grid_height.
template <bool Width>
void F_DsGridSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Set before any test, so too few arguments or an invalid id give 0 and not the caller's
    // preset.
    Result_SetReal(result, 0.0);
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Grid* grid = Grid(GetArgInt32(args, 0)))
        Result_SetReal(result, Width ? grid->Width() : grid->Height());
}

// Writes argument 1 into every cell and leaves the size alone; on a 0 x 0 grid it does nothing.
void F_DsGridClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_Grid* grid = Grid(GetArgInt32(args, 0)))
        grid->Clear(&args[1]);
}

// The checked write; mode 0 plain, 1 the result is the new value (pre), 2
// the result is the old value (post).
void CheckedSet(ScriptValue* result, int argCount, ScriptValue* args, int mode)
{
    if (!HasArgs(argCount, 4))
        return;
    const int32_t id = GetArgInt32(args, 0);
    const int32_t x = GetArgInt32(args, 1);
    const int32_t y = GetArgInt32(args, 2);
    CDS_Grid* grid = Grid(id);
    if (grid == nullptr)
        return;
    if (!grid->Contains(x, y)) {
        PrintOutside("writing", id, x, y, grid);
        return;
    }
    // The old value must be copied out before SetCell overwrites it. For a cell holding 5 that is
    // set to 6, mode 2 returns 5 and mode 1 returns 6.
    if (mode == 2)
        CopyOut(result, grid->Cell(x, y), false);
    grid->SetCell(x, y, &args[3]);
    if (mode == 1)
        CopyOut(result, &args[3], false);
}

void F_DsGridSet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CheckedSet(result, argCount, args, 0);
}

void F_DsGridSetPre(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CheckedSet(result, argCount, args, 1);
}

void F_DsGridSetPost(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CheckedSet(result, argCount, args, 2);
}

// The silent counterpart of F_DsGridSet: the same tests decide whether the cell is written, but a
// failed one just returns.
void F_DsGridSetRelease(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    CDS_Grid* grid = DsGrids.Get(GetArgInt32(args, 0));
    const int32_t x = GetArgInt32(args, 1);
    const int32_t y = GetArgInt32(args, 2);
    if (grid != nullptr && grid->Contains(x, y))
        grid->SetCell(x, y, &args[3]);
}

// The two failures differ: an invalid id leaves the result at its preset, while a cell outside the
// grid sets it to undefined.
void F_DsGridGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 3))
        return;
    const int32_t id = GetArgInt32(args, 0);
    const int32_t x = GetArgInt32(args, 1);
    const int32_t y = GetArgInt32(args, 2);
    CDS_Grid* grid = Grid(id);
    if (grid == nullptr)
        return;
    if (!grid->Contains(x, y)) {
        PrintOutside("reading", id, x, y, grid);
        Result_SetUndefined(result);
        return;
    }
    // The marks in the kind word are kept, since clearMarks is false.
    CopyOut(result, grid->Cell(x, y), false);
}

// Here an invalid id and an outside cell both give undefined. Only a call with too few arguments
// leaves the preset, so this differs from F_DsGridGet when the id is bad.
void F_DsGridGetRelease(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    CDS_Grid* grid = DsGrids.Get(GetArgInt32(args, 0));
    const int32_t x = GetArgInt32(args, 1);
    const int32_t y = GetArgInt32(args, 2);
    if (grid != nullptr && grid->Contains(x, y))
        CopyOut(result, grid->Cell(x, y), false);
    else
        Result_SetUndefined(result);
}

// Op is fixed at registration, giving one routine each for add and multiply. No bounds test is
// needed here because AddCell makes it and prints its own line, whether checks are on or off.
template <int32_t Op>
void F_DsGridCellOp(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 4))
        return;
    const int32_t id = GetArgInt32(args, 0);
    const int32_t x = GetArgInt32(args, 1);
    const int32_t y = GetArgInt32(args, 2);
    if (CDS_Grid* grid = Grid(id))
        grid->AddCell(id, Op, x, y, &args[3]);
}

// The value follows the id and the four corner arguments, so it is argument 5. A region partly or
// wholly outside the grid is clipped without any message.
template <int32_t Op>
void F_DsGridRegionOp(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 6))
        return;
    const RegionArgs a = ReadRegion(args);
    if (CDS_Grid* grid = Grid(a.id))
        grid->ApplyRegion(Op, a.x1, a.y1, a.x2, a.y2, &args[5]);
}

// The value follows the id, centre and radius, so it is argument 4. Cells of the disk that fall
// outside the grid are skipped silently.
template <int32_t Op>
void F_DsGridDiskOp(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 5))
        return;
    const DiskArgs a = ReadDisk(args);
    if (CDS_Grid* grid = Grid(a.id))
        grid->ApplyDisk(Op, a.cx, a.cy, a.r, &args[4]);
}

// Arguments are the destination id, the source id, the source region's two corners and the cell
// where its low corner lands. All eight are converted before either id is looked up.
template <int32_t Op>
void F_DsGridGridRegionOp(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 8))
        return;
    int32_t a[8];
    for (int i = 0; i < 8; ++i)
        a[i] = GetArgInt32(args, i);
    // The destination is resolved first, so when both ids are invalid only one error is reported.
    // The two may name the same grid; ApplyGridRegion orders its walk for that case.
    CDS_Grid* dest = Grid(a[0]);
    if (dest == nullptr)
        return;
    CDS_Grid* source = Grid(a[1]);
    if (source == nullptr)
        return;
    dest->ApplyGridRegion(Op, source, a[2], a[3], a[4], a[5], a[6], a[7]);
}

using RegionStat = void (CDS_Grid::*)(ScriptValue*, int32_t, int32_t, int32_t, int32_t) const;
using DiskStat = void (CDS_Grid::*)(ScriptValue*, double, double, double) const;

// The statistic is a member function pointer fixed at compile time, so sum, max, min and mean
// share this one wrapper. For max and min, a region without cells leaves the caller's preset as
// the result.
template <RegionStat Stat>
void F_DsGridRegionStat(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 5))
        return;
    const RegionArgs a = ReadRegion(args);
    if (CDS_Grid* grid = Grid(a.id))
        (grid->*Stat)(result, a.x1, a.y1, a.x2, a.y2);
}

// The disk form of the wrapper above, needing four arguments in place of five because a disk is a
// centre and a radius.
template <DiskStat Stat>
void F_DsGridDiskStat(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 4))
        return;
    const DiskArgs a = ReadDisk(args);
    if (CDS_Grid* grid = Grid(a.id))
        (grid->*Stat)(result, a.cx, a.cy, a.r);
}

// Which picks the answer: 0 for exists, 1 for the x and 2 for the y. The value sought is argument
// 5. A search without a match gives 0 for exists and -1 for a coordinate.
template <int Which>
void F_DsGridValueRegion(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 6))
        return;
    const RegionArgs a = ReadRegion(args);
    if (CDS_Grid* grid = Grid(a.id))
        grid->ValueSearch(result, Which, a.x1, a.y1, a.x2, a.y2, &args[5]);
}

// As F_DsGridValueRegion, with the value sought in argument 4.
template <int Which>
void F_DsGridValueDisk(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 5))
        return;
    const DiskArgs a = ReadDisk(args);
    if (CDS_Grid* grid = Grid(a.id))
        grid->ValueDiskSearch(result, Which, a.cx, a.cy, a.r, &args[4]);
}

// Shuffles the grid in place and sets no result.
void F_DsGridShuffle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Grid* grid = Grid(GetArgInt32(args, 0)))
        grid->Shuffle();
}

// Passes the text built by Write straight to the result. With an invalid id no text is built and
// the preset stays.
void F_DsGridWrite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Grid* grid = Grid(GetArgInt32(args, 0)))
        Result_TakeText(result, grid->Write());
}

// Needs the id and the text; the shared helper resolves the id and reads the text into the grid.
void F_DsGridRead(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 2))
        ReadText(DsGrids, argCount, args, false);
}

void F_DsGridSort(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 3))
        return;
    const int32_t id = GetArgInt32(args, 0);
    const int32_t column = GetArgInt32(args, 1);
    // The bool becomes a sign that SortByColumn multiplies into each comparison: true gives 1 for
    // ascending, false gives -1 for descending. A column outside the grid leaves the rows as they
    // are.
    const bool ascending = GetArgBool(args, 2);
    if (CDS_Grid* grid = Grid(id))
        grid->SortByColumn(column, ascending ? 1 : -1);
}

}  // namespace

// Always sets the result and returns the same pointer, so a call can be used inside a larger
// expression. It differs from F_DsGridGet in how it treats an invalid id and, with checks on, an
// outside cell.
ScriptValue* Direct_ds_grid_get(ScriptValue* result, int32_t id, int32_t x, int32_t y)
{
    CDS_Grid* grid = DsGrids.Get(id);
    if (grid == nullptr) {
        if (BuiltinChecks)
            NoStructure();
        Result_SetUndefined(result);
        return result;
    }
    if (!grid->Contains(x, y)) {
        // An empty grid has no cell (0, 0) to fall back on, so it gives undefined even with checks
        // on, and without a console line.
        if (!BuiltinChecks || !grid->Contains(0, 0)) {
            Result_SetUndefined(result);
            return result;
        }
        // On a 4 x 4 grid, reading [4,0] with checks on prints this line and then returns cell (0,
        // 0). The line must be printed before x and y are overwritten, or it would show the wrong
        // cell.
        PrintOutside("reading", id, x, y, grid);
        x = 0;
        y = 0;
    }
    CopyOut(result, grid->Cell(x, y), false);
    return result;
}

// With checks off it drops a write to an invalid id or an outside cell in silence. There is no
// fallback to cell (0, 0) as in the read, since that would overwrite a cell the script never
// named.
void Direct_ds_grid_set(int32_t id, int32_t x, int32_t y, const ScriptValue* value)
{
    CDS_Grid* grid = DsGrids.Get(id);
    if (grid == nullptr) {
        if (BuiltinChecks)
            NoStructure();
        return;
    }
    if (!grid->Contains(x, y)) {
        if (BuiltinChecks)
            PrintOutside("writing", id, x, y, grid);
        return;
    }
    grid->SetCell(x, y, value);
}

// Registers every grid built-in. The first number in each row matches the argument count its
// routine tests for, so the two must be changed together.
void DsGridFunctions_Register()
{
    // Not static: the set and get rows take the routine for the checks flag of
    // the moment.
    const BuiltinRow kRows[] = {
        {"ds_grid_create", F_DsGridCreate, 2, 1},
        {"ds_grid_destroy", F_DsGridDestroy, 1, 1},
        {"ds_grid_copy", F_DsGridCopy, 2, 1},
        {"ds_grid_resize", F_DsGridResize, 3, 1},
        {"ds_grid_width", F_DsGridSize<true>, 1, 1},
        {"ds_grid_height", F_DsGridSize<false>, 1, 1},
        {"ds_grid_clear", F_DsGridClear, 2, 1},
        {"ds_grid_set", BuiltinChecks ? F_DsGridSet : F_DsGridSetRelease, 4, 1},
        {"ds_grid_set_pre", F_DsGridSetPre, 4, 1},
        {"ds_grid_set_post", F_DsGridSetPost, 4, 1},
        {"ds_grid_add", F_DsGridCellOp<DS_GRID_ADD>, 4, 1},
        {"ds_grid_multiply", F_DsGridCellOp<DS_GRID_MULTIPLY>, 4, 1},
        {"ds_grid_set_region", F_DsGridRegionOp<DS_GRID_SET>, 6, 1},
        {"ds_grid_add_region", F_DsGridRegionOp<DS_GRID_ADD>, 6, 1},
        {"ds_grid_multiply_region", F_DsGridRegionOp<DS_GRID_MULTIPLY>, 6, 1},
        {"ds_grid_set_disk", F_DsGridDiskOp<DS_GRID_SET>, 5, 1},
        {"ds_grid_add_disk", F_DsGridDiskOp<DS_GRID_ADD>, 5, 1},
        {"ds_grid_multiply_disk", F_DsGridDiskOp<DS_GRID_MULTIPLY>, 5, 1},
        {"ds_grid_set_grid_region", F_DsGridGridRegionOp<DS_GRID_SET>, 8, 1},
        {"ds_grid_add_grid_region", F_DsGridGridRegionOp<DS_GRID_ADD>, 8, 1},
        {"ds_grid_multiply_grid_region", F_DsGridGridRegionOp<DS_GRID_MULTIPLY>, 8, 1},
        {"ds_grid_get", BuiltinChecks ? F_DsGridGet : F_DsGridGetRelease, 3, 1},
        {"ds_grid_get_sum", F_DsGridRegionStat<&CDS_Grid::GetSum>, 5, 1},
        {"ds_grid_get_max", F_DsGridRegionStat<&CDS_Grid::GetMax>, 5, 1},
        {"ds_grid_get_min", F_DsGridRegionStat<&CDS_Grid::GetMin>, 5, 1},
        {"ds_grid_get_mean", F_DsGridRegionStat<&CDS_Grid::GetMean>, 5, 1},
        {"ds_grid_get_disk_sum", F_DsGridDiskStat<&CDS_Grid::GetDiskSum>, 4, 1},
        {"ds_grid_get_disk_max", F_DsGridDiskStat<&CDS_Grid::GetDiskMax>, 4, 1},
        {"ds_grid_get_disk_min", F_DsGridDiskStat<&CDS_Grid::GetDiskMin>, 4, 1},
        {"ds_grid_get_disk_mean", F_DsGridDiskStat<&CDS_Grid::GetDiskMean>, 4, 1},
        {"ds_grid_value_exists", F_DsGridValueRegion<0>, 6, 1},
        {"ds_grid_value_x", F_DsGridValueRegion<1>, 6, 1},
        {"ds_grid_value_y", F_DsGridValueRegion<2>, 6, 1},
        {"ds_grid_value_disk_exists", F_DsGridValueDisk<0>, 5, 1},
        {"ds_grid_value_disk_x", F_DsGridValueDisk<1>, 5, 1},
        {"ds_grid_value_disk_y", F_DsGridValueDisk<2>, 5, 1},
        {"ds_grid_shuffle", F_DsGridShuffle, 1, 1},
        {"ds_grid_write", F_DsGridWrite, 1, 1},
        {"ds_grid_read", F_DsGridRead, 2, 1},
        {"ds_grid_sort", F_DsGridSort, 3, 1},
    };
    // The rows go in before the pairs below are added for two of the same names.
    BuiltinFunction_RegisterRows(kRows);
    // ds_grid_set and ds_grid_get switch with SetReleaseMode.
    BuiltinFunction_AddCheckedPair("ds_grid_set", F_DsGridSet, F_DsGridSetRelease);
    // The checked routine comes first and the release one second. ds_grid_set_pre and
    // ds_grid_set_post have no pair here, so they use the checked write in either mode.
    BuiltinFunction_AddCheckedPair("ds_grid_get", F_DsGridGet, F_DsGridGetRelease);
}
