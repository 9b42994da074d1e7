// The path block of the resource built-ins.
#include "data/PathFunctions.h"

#include "data/Path.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Gives scripts the path_ functions, as thin handlers over the path table and CPath. A handler
// checks its argument count, finds the path from the index in argument 0 and passes the remaining
// arguments on; a lookup may give null, so handlers test it before use. Three templates stamp out
// the handlers that differ only in a getter, a field or an edit, and the table at the end ties
// each script name to its handler. A call with too few arguments generally returns early and
// leaves the result untouched.
CPath* PathArg(ScriptValue* args)
{
    return Path_Get(GetArgInt32(args, 0));
}

void F_PathExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Result_SetReal(result, Path_IsValid(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

// A missing path is no error here: the name then reads "<undefined>".
void F_PathGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        SetStringValue(result, Path_GetName(GetArgInt32(args, 0)));
}

// A query of the whole path; `missing` for a path that does not exist.
template <double (*Query)(const CPath*), int Missing>
void F_PathQuery(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CPath* path = PathArg(args);
    // Length, kind, precision and number use -1 for a missing path, a value none of them takes for
    // a real one; the closed flag uses 0, so a missing path reads as not closed.
    Result_SetReal(result, path != nullptr ? Query(path) : Missing);
}

// clang-format off
double Number(const CPath* path) { return path->GetNumber(); }
// These small functions bring getters of integer, bool and float type to the one signature
// F_PathQuery accepts.
double Kind(const CPath* path) { return path->GetKind(); }
double Closed(const CPath* path) { return path->GetClosed() ? 1.0 : 0.0; }
double Precision(const CPath* path) { return path->GetPrecision(); }
double Length(const CPath* path) { return path->GetLength(); }
// clang-format on

void F_PathGetTime(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Without arguments the result is untouched; with the path alone it is -1, set below.
    if (argCount < 1)
        return;
    const CPath* path = PathArg(args);
    // The fraction is read only for a path that exists.
    if (path == nullptr || argCount < 2) {
        Result_SetReal(result, -1.0);
        return;
    }
    // A plain share of the total time: a time of 80 and a fraction of 0.25 give 20. Where speeds
    // vary, this is not the time at which a quarter of the length is reached. The fraction is not
    // clamped.
    Result_SetReal(result, path->GetTime() * GetArgFloat(args, 1));
}

// The fields of control point n: a point outside the path reads as (0, 0)
// at normal speed.
template <int Field>
void F_PathGetPoint(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const CPath* path = PathArg(args);
    if (path == nullptr) {
        Result_SetReal(result, -1.0);
        return;
    }
    const int32_t n = GetArgInt32(args, 1);
    PathPoint point{0.0f, 0.0f, 1.0f};
    // The range is tested here because CPath::GetPoint has its own all-zero answer, which would
    // replace the default above.
    if (n >= 0 && n < path->GetNumber())
        point = path->GetPoint(n);
    // Field is fixed for each instance: 0 is x, 1 is y, and any other value is the speed.
    Result_SetReal(result, Field == 0 ? point.x : Field == 1 ? point.y : point.speed);
}

// Position and speed at a fraction of the length.
template <float (CPath::*At)(float) const>
void F_PathAt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const CPath* path = PathArg(args);
    // The fraction is clamped by CPath, so 1.5 gives the end of the path. A coordinate can itself
    // be -1, so only path_exists tells a missing path for certain.
    Result_SetReal(result, path != nullptr ? (path->*At)(GetArgFloat(args, 1)) : -1.0);
}

// The edits: argCount is the number of arguments each reads; a missing path
// or a short call changes nothing.
template <int Arguments, void (*Edit)(CPath*, ScriptValue*)>
void F_PathEdit(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Arguments counts the path index too: an edit that takes x, y and speed needs 4. Extra
    // arguments are ignored.
    if (argCount < Arguments)
        return;
    // A missing path is passed over without a message, unlike in the append, duplicate and delete
    // handlers.
    if (CPath* path = PathArg(args))
        Edit(path, args);
}

// An unknown kind such as 2 makes the path straight; it does not keep the old kind.
void SetKind(CPath* path, ScriptValue* args)
{
    const int32_t kind = GetArgInt32(args, 1);
    path->SetKind(kind == 0 || kind == 1 ? kind : 0);
}
void SetClosed(CPath* path, ScriptValue* args)
{
    path->SetClosed(GetArgBool(args, 1));
}
// Values outside the range are clamped by CPath, not refused: 20 becomes 8 and -3 becomes 0.
void SetPrecision(CPath* path, ScriptValue* args)
{
    path->SetPrecision(GetArgInt32(args, 1));
}
// The new point's index is dropped, since F_PathEdit has no use for the result.
void AddPoint(CPath* path, ScriptValue* args)
{
    path->AddPoint(GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3));
}
// The index may equal the number of points, which appends; a larger or negative one does nothing.
void InsertPoint(CPath* path, ScriptValue* args)
{
    path->InsertPoint(GetArgInt32(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4));
}
// Here the index must name an existing point, so the number of points itself is already out of
// range.
void ChangePoint(CPath* path, ScriptValue* args)
{
    path->ChangePoint(GetArgInt32(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4));
}
// clang-format off
void DeletePoint(CPath* path, ScriptValue* args) { path->DeletePoint(GetArgInt32(args, 1)); }
// Only the points go; kind, closed flag and precision stay for the points added next.
void ClearPoints(CPath* path, ScriptValue*) { path->ClearPoints(); }
void Reverse(CPath* path, ScriptValue*) { path->Reverse(); }
void Mirror(CPath* path, ScriptValue*) { path->Mirror(); }
void Flip(CPath* path, ScriptValue*) { path->Flip(); }
void Rotate(CPath* path, ScriptValue* args) { path->Rotate(GetArgFloat(args, 1)); }
// The two factors are for x and y, each measured from the centre of the points' box, so the path
// grows in place.
void Rescale(CPath* path, ScriptValue* args) { path->Rescale(GetArgFloat(args, 1), GetArgFloat(args, 2)); }
void Shift(CPath* path, ScriptValue* args) { path->Shift(GetArgFloat(args, 1), GetArgFloat(args, 2)); }
// clang-format on

void F_PathAdd(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Path_Add());
}

void F_PathDuplicate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    // Tested before the copy so that the failure is reported and the script gets 0, not the -1 of
    // Path_Duplicate.
    if (!Path_IsValid(index)) {
        ReportRuntimeError("Trying to duplicate non-existing path.", false);
        Result_SetReal(result, 0.0);
        return;
    }
    Result_SetReal(result, Path_Duplicate(index));
}

void F_PathAssign(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // A short call stops at the first test and reports nothing. A path assigned to itself is
    // reported twice: by Path_Assign with its own message, then here.
    if (argCount >= 2 && !Path_Assign(GetArgInt32(args, 0), GetArgInt32(args, 1)))
        ReportRuntimeError("Error assigning a path.", false);
}

void F_PathAppend(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    CPath* destination = Path_Get(GetArgInt32(args, 0));
    const CPath* source = Path_Get(GetArgInt32(args, 1));
    // Both lookups are tested on their own, so a call with two missing paths reports two errors.
    // The same path may be given twice, since Append copies the points first.
    if (destination == nullptr)
        ReportRuntimeError("Appending to non-existing path.", false);
    if (source == nullptr)
        ReportRuntimeError("Appending a non-existing path.", false);
    if (destination != nullptr && source != nullptr)
        destination->Append(source);
}

void F_PathDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    // Deleting a path a second time ends here with a message and 0, as its slot is then empty.
    if (!Path_IsValid(index)) {
        ReportRuntimeError("Trying to delete non-existing path.", false);
        Result_SetReal(result, 0.0);
        return;
    }
    Result_SetReal(result, Path_Delete(index) ? 1.0 : 0.0);
}

}  // namespace

void PathFunctions_Register()
{
    // Each row holds the script name, the handler and its number of arguments, which for the
    // F_PathEdit rows must match the template's first argument. The last number is 1 on the rows
    // that add, change or delete paths and 0 on those that only read. One handler may serve two
    // names, as path_name and path_get_name show.
    static const BuiltinRow kRows[] = {
        {"path_name", F_PathGetName, 1, 0},
        {"path_exists", F_PathExists, 1, 0},
        {"path_get_name", F_PathGetName, 1, 0},
        {"path_get_length", F_PathQuery<Length, -1>, 1, 0},
        {"path_get_time", F_PathGetTime, 2, 0},
        {"path_get_kind", F_PathQuery<Kind, -1>, 1, 0},
        {"path_get_closed", F_PathQuery<Closed, 0>, 1, 0},
        {"path_get_precision", F_PathQuery<Precision, -1>, 1, 0},
        {"path_get_number", F_PathQuery<Number, -1>, 1, 0},
        {"path_get_point_x", F_PathGetPoint<0>, 2, 0},
        {"path_get_point_y", F_PathGetPoint<1>, 2, 0},
        {"path_get_point_speed", F_PathGetPoint<2>, 2, 0},
        {"path_get_x", F_PathAt<&CPath::GetX>, 2, 0},
        {"path_get_y", F_PathAt<&CPath::GetY>, 2, 0},
        {"path_get_speed", F_PathAt<&CPath::GetSpeed>, 2, 0},
        {"path_set_kind", F_PathEdit<2, SetKind>, 2, 1},
        {"path_set_closed", F_PathEdit<2, SetClosed>, 2, 1},
        {"path_set_precision", F_PathEdit<2, SetPrecision>, 2, 1},
        {"path_add", F_PathAdd, 0, 1},
        {"path_duplicate", F_PathDuplicate, 1, 1},
        {"path_assign", F_PathAssign, 2, 1},
        {"path_append", F_PathAppend, 2, 1},
        {"path_delete", F_PathDelete, 1, 1},
        {"path_add_point", F_PathEdit<4, AddPoint>, 4, 1},
        {"path_insert_point", F_PathEdit<5, InsertPoint>, 5, 1},
        {"path_change_point", F_PathEdit<5, ChangePoint>, 5, 1},
        {"path_delete_point", F_PathEdit<2, DeletePoint>, 2, 1},
        {"path_clear_points", F_PathEdit<1, ClearPoints>, 1, 1},
        {"path_reverse", F_PathEdit<1, Reverse>, 1, 1},
        {"path_mirror", F_PathEdit<1, Mirror>, 1, 1},
        {"path_flip", F_PathEdit<1, Flip>, 1, 1},
        {"path_rotate", F_PathEdit<2, Rotate>, 2, 1},
        {"path_rescale", F_PathEdit<3, Rescale>, 3, 1},
        {"path_shift", F_PathEdit<3, Shift>, 3, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
