// Value text form and bounded formatting.
#include "vm/ValueText.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/JSRuntime.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

// The arrays and objects being printed on this thread, outermost first. A
// walk nested deeper than this treats what lies below as already printed.
constexpr int kMaxTextDepth = 256;
struct TextPath {
    // Addresses are only compared, so arrays and objects can share one list.
    const void* items[kMaxTextDepth];
    int depth;
};
// Zero-initialised, so each thread starts with an empty path. It outlives a single call, which
// lets a nested print see what the outer one has entered.
thread_local TextPath t_path;

bool Path_Contains(const void* item)
{
    for (int i = 0; i < t_path.depth; ++i) {
        if (t_path.items[i] == item)
            return true;
    }
    return false;
}

// Enters the item into the path; false when it is already on it or the path
// is full.
bool Path_Enter(const void* item)
{
    if (t_path.depth >= kMaxTextDepth || Path_Contains(item))
        return false;
    // Each successful entry needs exactly one Path_Leave; after a false return there must be none.
    t_path.items[t_path.depth++] = item;
    return true;
}

void Path_Leave()
{
    // Drops whatever is last, so entries have to be left in reverse order.
    --t_path.depth;
}

void AppendNumber(char** position, char** start, int32_t* capacity, double d)
{
    // Large enough for "%.2f" of the largest double, which takes 309 digits before the point.
    char text[400];
    if (std::isnan(d)) {
        AppendText(position, start, capacity, "NaN");
        return;
    }
    // A value that survives the round trip through 64 bits prints without decimals: 3.0 gives "3"
    // and 2.5 gives "2.50". 1e300 does not survive it and takes the decimal form.
    const int64_t whole = Trunc64(d);
    if (static_cast<double>(whole) == d)
        FormatToBuffer(text, sizeof text, "%" PRId64, whole);
    else
        FormatToBuffer(text, sizeof text, "%.2f", d);
    AppendText(position, start, capacity, text);
}

void AppendArray(char** position, char** start, int32_t* capacity, const ScriptArray* record)
{
    // The outer brackets are written even for a null or already entered record, which prints as "{
    // }". One row holding 1 and 2 prints as "{ { 1,2 },  }".
    AppendText(position, start, capacity, "{ ");
    if (record != nullptr && Path_Enter(record)) {
        for (int32_t r = 0; r < record->rowCount; ++r) {
            const ScriptArrayRow& row = record->rows[r];
            AppendText(position, start, capacity, "{ ");
            for (int32_t c = 0; c < row.length; ++c) {
                if (c > 0)
                    AppendText(position, start, capacity, ",");
                AppendValueText(position, start, capacity, &row.values[c]);
            }
            AppendText(position, start, capacity, " }, ");
        }
        Path_Leave();
    }
    AppendText(position, start, capacity, " }");
}

void AppendObject(char** position, char** start, int32_t* capacity, NBObjectBase* object)
{
    if (object == nullptr) {
        AppendText(position, start, capacity, "null");
        return;
    }
    // An object already on the path adds nothing, not even brackets.
    if (!Path_Enter(object))
        return;
    ScriptValue method;
    JSRuntime_GetProperty(object, &method, "toString");
    if (JS_IsCallable(&method)) {
        ScriptValue result;
        // The object is still on the path during this call, so a toString that prints its own
        // object ends instead of recursing.
        JSRuntime_CallValue(object, &result, &method, 0, nullptr);
        const char* text = StringValueText(&result);
        if (text != nullptr)
            AppendText(position, start, capacity, text);
        // The text belongs to the result, so it is appended before the release.
        ReleaseValue(&result);
    }
    ReleaseValue(&method);
    Path_Leave();
}

}  // namespace

void AppendText(char** position, char** start, int32_t* capacity, const char* text)
{
    const size_t length = strlen(text);
    // Kept as an offset because the reallocation may move the block. A null start must come with
    // capacity 0, so that the first append allocates.
    const size_t used = *start != nullptr ? static_cast<size_t>(*position - *start) : 0;
    const size_t need = used + length + 1;
    if (static_cast<size_t>(*capacity) < need) {
        // With capacity 16 and 10 characters used, 20 more need 31 and the block grows to 32; 30
        // more need 41, which exceeds the doubling and is used as it is.
        size_t grown = static_cast<size_t>(*capacity) * 2;
        if (grown < need)
            grown = need;
        // The capacity is kept in an int32, so a larger block could not be recorded.
        if (grown > INT32_MAX)
            FatalOutOfMemory(grown);
        auto* block = static_cast<char*>(MEM_REALLOC(*start, grown));
        if (block == nullptr)
            FatalOutOfMemory(grown);
        *start = block;
        *position = block + used;
        *capacity = static_cast<int32_t>(grown);
    }
    // The terminator is copied too, and the position then stops on it, so the next append
    // overwrites it. The text must not lie inside this same block.
    memcpy(*position, text, length + 1);
    *position += length;
}

void AppendValueText(char** position, char** start, int32_t* capacity, const ScriptValue* value)
{
    char text[64];
    switch (value->Kind()) {
    case KIND_NUMBER:
        AppendNumber(position, start, capacity, value->real);
        return;
    case KIND_STRING: {
        const char* own = StringValueText(value);
        AppendText(position, start, capacity, own != nullptr ? own : "");
        return;
    }
    case KIND_ARRAY:
        AppendArray(position, start, capacity, value->arr);
        return;
    case KIND_PTR:
        FormatToBuffer(text, sizeof text, "%p", value->ptr);
        AppendText(position, start, capacity, text);
        return;
    case KIND_UNDEFINED:
        AppendText(position, start, capacity, "undefined");
        return;
    case KIND_OBJECT:
        AppendObject(position, start, capacity, value->obj);
        return;
    case KIND_INT32:
        FormatToBuffer(text, sizeof text, "%d", value->i32);
        AppendText(position, start, capacity, text);
        return;
    case KIND_INT64:
        FormatToBuffer(text, sizeof text, "%" PRId64, value->i64);
        AppendText(position, start, capacity, text);
        return;
    case KIND_BOOL:
        AppendText(position, start, capacity, value->real == 0.0 ? "0" : "1");
        return;
    case KIND_UNSET:
        // Appending an empty text still allocates and terminates the block, so the caller has a
        // valid string although nothing is shown.
        AppendText(position, start, capacity, "");
        ReportError("STRING argument is unset");
        return;
    default:
        AppendText(position, start, capacity, "");
        return;
    }
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    if (buffer == nullptr || size == 0)
        return -1;
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(buffer, size, format, args);
    va_end(args);
    // vsnprintf returns the length the full text needs. "abcd" in a buffer of 4 returns 4, leaves
    // "abc" and counts as not fitting.
    if (written < 0 || static_cast<size_t>(written) >= size)
        return -1;
    return written;
}
