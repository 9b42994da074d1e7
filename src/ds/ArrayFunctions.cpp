// Array built-ins over the shared ScriptArray record.
#include "ds/ArrayFunctions.h"

#include <cstdint>
#include <cstdio>

#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/VMOperators.h"
#include "vm/ValueCompare.h"

namespace {

// Creates, measures, reads, writes, compares and copies script arrays, working directly on the
// record the argument points at. The setters check their arguments, the 2D ones fold row and
// column into one flat index, and the write then goes through Store or SetPost. A failed element
// access is left in the shared ArrayIndexError, which ReportPending reports and clears, so it must
// be looked at right after the access. The limit declared here, 134217728 elements, bounds
// array_create.
constexpr int32_t kMostArrayCreated = int32_t{1} << 27;

// Looks at the kind alone: the record pointer of an array value can still be null, so code that
// follows arr tests that too.
bool IsArrayWord(const ScriptValue* value)
{
    return value->kind == KIND_ARRAY;
}

// Reports an index outside the array with its row, column, the row count and
// the row's length (-1 when the row does not exist).
void ReportOutOfRange(const char* format, const ScriptArray* record, int64_t row, int64_t column)
{
    const int32_t rowCount = record != nullptr ? record->rowCount : 0;
    // The row is compared in 64 bits and against the row count before rows[row] is read, so a wild
    // row cannot index the record.
    const int32_t rowLength = record != nullptr && row >= 0 && row < rowCount ? record->rows[row].length : -1;
    // The order must match the four %d of the messages passed in: row, column, row count, row
    // length.
    ReportError(format, static_cast<int32_t>(row), static_cast<int32_t>(column), rowCount, rowLength);
}

// Reports the pending index error of the element operation just made.
void ReportPending(const char* format)
{
    // Cleared because Store takes a set flag for the failure of its own write; one left over would
    // be blamed on the wrong access.
    ArrayIndexError.pending = false;
    ReportError(format, ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount,
                ArrayIndexError.rowLength);
}

// The count and kind checks of the set family; false after the report.
bool CheckSetArguments(int argCount, int wanted, const ScriptValue* args, const char* countMessage,
                       const char* kindMessage)
{
    // Has to come first, since the checks below read args[0].
    if (argCount < 1) {
        ReportError("%s", countMessage);
        return false;
    }
    // Past this test and the next one, args[0] is an array with a record, which Index2D and the
    // setters rely on when they use args[0].arr.
    if (argCount != wanted || (IsArrayWord(&args[0]) && args[0].arr == nullptr)) {
        ReportError("%s", IsArrayWord(&args[0]) ? countMessage : kindMessage);
        return false;
    }
    if (!IsArrayWord(&args[0])) {
        ReportError("%s", kindMessage);
        return false;
    }
    return true;
}

// The flat index of (row, column); false when either is negative or the
// index leaves the 32-bit range.
bool FlatIndex(int32_t row, int32_t column, int32_t* index)
{
    // Multiplied in 64 bits so that overflow shows up as a large number. With a stride of 32000
    // the last index that fits is row 67108, column 27647: 2147456000 + 27647 = 2147483647.
    const int64_t flat = static_cast<int64_t>(row) * ARRAY_ROW_STRIDE + column;
    if (row < 0 || column < 0 || flat > INT32_MAX)
        return false;
    *index = static_cast<int32_t>(flat);
    return true;
}

// Stores value at the flat index of the array argument; false after the
// out-of-range report.
bool Store(ScriptValue* array, const ScriptValue* value, int32_t index, const char* rangeMessage)
{
    // The write returns no status; ArrayIndexError is the only sign that it failed.
    ArraySetValue(array, value, index);
    if (ArrayIndexError.pending) {
        ReportPending(rangeMessage);
        return false;
    }
    return true;
}

// Reads back the element just stored, so the result is what the array now holds. When there is no
// such element the result keeps its earlier value.
void CopyStored(ScriptValue* result, ScriptValue* array, int32_t index)
{
    if (const ScriptValue* element = GetArrayElement(array, index))
        *result = *element;
}

// Reads the old element into the result, then stores; a failed read stores
// nothing.
void SetPost(ScriptValue* result, ScriptValue* array, const ScriptValue* value, int32_t index, const char* rangeMessage)
{
    if (!GetIndexedValue(result, array, index)) {
        ReportPending(rangeMessage);
        return;
    }
    // array_set_post comes here without a kind check, so the read above may have been given
    // something other than an array; the store is then left out.
    if (IsArrayWord(array) && array->arr != nullptr)
        Store(array, value, index, rangeMessage);
}

// The length of row 0. Anything that is not an array, has no record or has no rows counts as
// length 0, without a report.
void F_ArrayLength1D(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const ScriptArray* record = IsArrayWord(&args[0]) ? args[0].arr : nullptr;
    Result_SetReal(result, record != nullptr && record->rowCount > 0 ? record->rows[0].length : 0);
}

// The length of the given row, or 0 for a row that does not exist: in a two-row array, rows -1 and
// 2 both give 0.
void F_ArrayLength2D(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const ScriptArray* record = IsArrayWord(&args[0]) ? args[0].arr : nullptr;
    const int32_t row = GetArgInt32(args, 1);
    Result_SetReal(result, record != nullptr && row >= 0 && row < record->rowCount ? record->rows[row].length : 0);
}

// Unlike the length functions, a wrong argument count gives 0 here instead of leaving the result
// alone.
void F_ArrayHeight2D(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const ScriptArray* record = argCount == 1 && IsArrayWord(&args[0]) ? args[0].arr : nullptr;
    Result_SetReal(result, record != nullptr ? record->rowCount : 0);
}

// Takes a flat index, so 32001 reads row 1, column 1. A value that is not an array reads as
// undefined with no report; only a bad index is reported.
void F_ArrayGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    if (!IsArrayWord(&args[0]) || args[0].arr == nullptr) {
        Result_SetUndefined(result);
        return;
    }
    if (!GetIndexedValue(result, &args[0], GetArgInt32(args, 1)))
        ReportPending("array_get :: Index [%d,%d] out of range [%d,%d]");
}

void F_ArrayGet2D(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount != 3 || !IsArrayWord(&args[0]) || args[0].arr == nullptr)
        return;
    const int32_t row = GetArgInt32(args, 1);
    const int32_t column = GetArgInt32(args, 2);
    const char* message = "array_get_2d :: variable Index [%d,%d] out of range [%d,%d]";
    int32_t index = 0;
    // An index that does not fit 32 bits can't be handed to the element access, so no pending
    // error arises and the report is built from row and column. An index that fits but misses the
    // array is reported from the pending error below.
    if (!FlatIndex(row, column, &index)) {
        ReportOutOfRange(message, args[0].arr, row, column);
        return;
    }
    if (!GetIndexedValue(result, &args[0], index))
        ReportPending(message);
}

// Stores the third argument at the flat index in the second; nothing is returned to the script.
void F_ArraySet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!CheckSetArguments(argCount, 3, args, "array_set :: takes 3 arguments",
                           "array_set :: argument 0 is not an array"))
        return;
    Store(&args[0], &args[2], GetArgInt32(args, 1), "array_set :: variable Index [%d,%d] out of range [%d,%d]");
}

// Store and then read back, so the result is the new value: setting an element from 3 to 5 gives
// 5, where array_set_post gives 3. The result is written only when the store went through.
void F_ArraySetPre(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!CheckSetArguments(argCount, 3, args, "array_set :: takes 3 arguments",
                           "array_set :: argument 0 is not an array"))
        return;
    const int32_t index = GetArgInt32(args, 1);
    if (Store(&args[0], &args[2], index, "array_set_pre :: variable Index [%d,%d] out of range [%d,%d]"))
        CopyStored(result, &args[0], index);
}

// Checks only that three arguments are there; what argument 0 is gets settled in SetPost, by the
// read and then by its test before the store.
void F_ArraySetPost(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    SetPost(result, &args[0], &args[2], GetArgInt32(args, 1),
            "array_set_post :: variable Index [%d,%d] out of range [%d,%d]");
}

// The row and column of a 2D store; false after the out-of-range report.
bool Index2D(const ScriptValue* args, int32_t* index, const char* rangeMessage)
{
    const int32_t row = GetArgInt32(args, 1);
    const int32_t column = GetArgInt32(args, 2);
    if (FlatIndex(row, column, index))
        return true;
    // Uses args[0].arr, so CheckSet2D has to have passed before this is called.
    ReportOutOfRange(rangeMessage, args[0].arr, row, column);
    return false;
}

// Shared by the three 2D setters, so a wrong count or kind gives the same message whichever of
// them was called.
bool CheckSet2D(int argCount, const ScriptValue* args)
{
    return CheckSetArguments(argCount, 4, args, "array_set_2d :: takes 4 arguments",
                             "array_set_2d :: argument 0 is not an array");
}

void F_ArraySet2D(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const char* message = "array_set_2d :: variable Index [%d,%d] out of range [%d,%d]";
    int32_t index = 0;
    // The order of the chain matters: the count check covers the reads of arguments 1 to 3, and
    // index is only set once Index2D has succeeded.
    if (CheckSet2D(argCount, args) && Index2D(args, &index, message))
        Store(&args[0], &args[3], index, message);
}

// The store is the last link of the chain, so the read-back happens only after a successful write.
void F_ArraySet2DPre(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const char* message = "array_set_2d_pre :: variable Index [%d,%d] out of range [%d,%d]";
    int32_t index = 0;
    if (CheckSet2D(argCount, args) && Index2D(args, &index, message) && Store(&args[0], &args[3], index, message))
        CopyStored(result, &args[0], index);
}

// Returns the element's value from before the store; if that old value can't be read, nothing is
// written.
void F_ArraySet2DPost(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const char* message = "array_set_2d_post :: variable Index [%d,%d] out of range [%d,%d]";
    int32_t index = 0;
    if (CheckSet2D(argCount, args) && Index2D(args, &index, message))
        SetPost(result, &args[0], &args[3], index, message);
}

void F_ArrayEquals(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Set before any check, so that each early return below answers false.
    Result_SetBool(result, false);
    if (argCount != 2) {
        ReportError("array_equals :: takes 2 arguments");
        return;
    }
    if (args[0].Kind() != KIND_ARRAY || args[1].Kind() != KIND_ARRAY) {
        ReportError(IsArrayWord(&args[0]) ? "array_equals :: argument 1 is not an array"
                                          : "array_equals :: argument 0 is not an array");
        return;
    }
    const ScriptArray* a = args[0].arr;
    const ScriptArray* b = args[1].arr;
    const int32_t rows = a != nullptr ? a->rowCount : 0;
    // A null record counts as zero rows, so it equals an empty array. Equal counts above zero mean
    // both records exist, which is what lets the loop follow a and b.
    if (rows != (b != nullptr ? b->rowCount : 0))
        return;
    for (int32_t i = 0; i < rows; ++i) {
        const ScriptArrayRow& rowA = a->rows[i];
        const ScriptArrayRow& rowB = b->rows[i];
        if (rowA.length != rowB.length)
            return;
        for (int32_t j = 0; j < rowA.length; ++j) {
            // Values are compared with the tolerance Math_Epsilon, and the first pair that differs
            // ends the comparison.
            if (CompareValues(&rowB.values[j], &rowA.values[j], Math_Epsilon, false) != 0)
                return;
        }
    }
    Result_SetBool(result, true);
}

void F_ArrayCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t size = GetArgInt32(args, 0);
    // The same bound as a grid's cells: a larger array is a script's fault,
    // not a size to spend gigabytes and minutes filling.
    if (size > kMostArrayCreated) {
        // 64 bytes are enough: the fixed text and the longest 32-bit number come to under 40
        // characters.
        char message[64];
        snprintf(message, sizeof message, "Array size %d is not allowed", size);
        ReportRuntimeError(message, false);
        return;
    }
    // Made before the size is looked at, so a size of 0 or less still returns an empty array.
    Result_SetNewArray(result);
    if (size <= 0)
        return;
    if (argCount >= 2) {
        // From the last index down, so the row grows once to its length.
        for (int32_t i = size - 1; i >= 0; --i)
            ArraySetValue(result, &args[1], i);
    } else {
        // With no fill value one store at the last index is enough to size the row: size 5 writes
        // only index 4.
        ScriptValue zero;
        zero.real = 0.0;
        zero.kind = KIND_NUMBER;
        ArraySetValue(result, &zero, size - 1);
    }
}

// Copies a run of elements by flat index, clipping to what the source can hold and skipping
// positions that don't exist instead of reporting them.
void F_ArrayCopy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount != 5) {
        ReportError("array_copy :: takes 5 arguments");
        return;
    }
    if (args[0].Kind() != KIND_ARRAY || args[2].Kind() != KIND_ARRAY) {
        ReportError(IsArrayWord(&args[0]) ? "array_copy :: argument 2 is not an array"
                                          : "array_copy :: argument 0 is not an array");
        return;
    }
    const int32_t destIndex = GetArgInt32(args, 1);
    const int32_t srcIndex = GetArgInt32(args, 3);
    // 64 bits wide, so that the index sums in the loop can't overflow.
    int64_t length = GetArgInt32(args, 4);
    ScriptValue* dest = &args[0];
    const ScriptValue* src = &args[2];
    if (length <= 0 || src->arr == nullptr || dest->arr == nullptr)
        return;
    // Nothing past the source's last row exists to copy.
    const int64_t sourceEnd = static_cast<int64_t>(src->arr->rowCount) * ARRAY_ROW_STRIDE - srcIndex;
    // A one-row source read from index 10 allows 32000 - 10 = 31990 steps. A start past the last
    // row makes the bound zero or negative, and the loop does not run.
    if (length > sourceEnd)
        length = sourceEnd;
    // Within one record the copy runs away from the overlap, so every
    // element is read before it is overwritten: the result is that of a copy
    // through a temporary. A destination index outside the 32-bit range or
    // negative is skipped, as a missing source element is.
    const bool forward = dest->arr == src->arr && destIndex < srcIndex;
    for (int64_t step = 0; step < length; ++step) {
        // Backward, a length of 3 visits offsets 2, 1, 0. Copies between different records run
        // backward too, since order only matters when they share one.
        const int64_t k = forward ? step : length - 1 - step;
        const int64_t from = srcIndex + k;
        const int64_t to = destIndex + k;
        if (from < 0 || from > INT32_MAX || to < 0 || to > INT32_MAX)
            continue;
        const ScriptValue* element = GetArrayElement(src, static_cast<int32_t>(from));
        if (element != nullptr)
            ArraySetValue(dest, element, static_cast<int32_t>(to));
    }
    // Skipped positions are no error here, so a mark left by the copy is dropped before a later
    // access could be blamed for it.
    ArrayIndexError.pending = false;
}

}  // namespace

// Registers the table in one call. array_create has -1 where the others have a fixed count, as its
// fill value is optional; it checks the count itself.
void ArrayFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"array_length_1d", F_ArrayLength1D, 1, 0},
        {"array_length_2d", F_ArrayLength2D, 2, 0},
        {"array_height_2d", F_ArrayHeight2D, 1, 0},
        {"array_get", F_ArrayGet, 2, 0},
        {"array_set", F_ArraySet, 3, 0},
        {"array_set_pre", F_ArraySetPre, 3, 0},
        {"array_set_post", F_ArraySetPost, 3, 0},
        {"array_get_2D", F_ArrayGet2D, 3, 0},
        {"array_set_2D", F_ArraySet2D, 4, 0},
        {"array_set_2D_pre", F_ArraySet2DPre, 4, 0},
        {"array_set_2D_post", F_ArraySet2DPost, 4, 0},
        {"array_equals", F_ArrayEquals, 2, 0},
        {"array_create", F_ArrayCreate, -1, 0},
        {"array_copy", F_ArrayCopy, 5, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
