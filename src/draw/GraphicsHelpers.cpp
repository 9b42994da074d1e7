// The graphics built-ins' shared routines (see GraphicsHelpers.h).
#include "draw/GraphicsHelpers.h"

#include <cmath>
#include <cstdarg>

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "room/Room.h"
#include "vm/MemoryManager.h"
#include "vm/Results.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"

namespace {

// Makes the slot an array ready for its elements; with no elements it
// still gets its one row, empty.
void StartOneRowArray(ScriptValue* result, int32_t count)
{
    Result_SetNewArray(result);
    if (count <= 0 && GetArrayElementForWrite(result, 0) != nullptr)
        result->arr->rows[0].length = 0;
}

// A non-null text wins and real is then ignored; a null text stores the real. An element that
// cannot be obtained is skipped silently.
void SetElement(ScriptValue* result, int32_t index, double real, const char* text)
{
    ScriptValue* element = GetArrayElementForWrite(result, index);
    if (element == nullptr)
        return;
    if (text != nullptr) {
        MakeStringValue(element, text);
        return;
    }
    Result_SetReal(element, real);
}

}  // namespace

// Every argument after count must be a double: va_arg does not convert, so a plain 0 instead of
// 0.0 is undefined behaviour.
void MakeArrayOfReals(ScriptValue* result, int32_t count, ...)
{
    StartOneRowArray(result, count);
    va_list list;
    va_start(list, count);
    for (int32_t i = 0; i < count; ++i)
        SetElement(result, i, va_arg(list, double), nullptr);
    va_end(list);
}

// count is the number of pairs, each a double followed by a const char*, so a count of 2 reads
// four arguments.
void MakeArrayOfValues(ScriptValue* result, int32_t count, ...)
{
    StartOneRowArray(result, count);
    va_list list;
    va_start(list, count);
    for (int32_t i = 0; i < count; ++i) {
        // Read in separate statements because the evaluation order of call arguments is
        // unspecified, which could swap the pair.
        const double real = va_arg(list, double);
        const char* text = va_arg(list, const char*);
        SetElement(result, i, real, text);
    }
    va_end(list);
}

// The caller receives the allocated block and must release it; initialSize is only a starting
// capacity.
void Value_ToTextBuffer(const ScriptValue* value, int32_t initialSize, char** text)
{
    int32_t capacity = initialSize > 0 ? initialSize : 1;
    auto* start = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
    if (start == nullptr)
        FatalOutOfMemory(static_cast<size_t>(capacity));
    start[0] = '\0';
    char* position = start;
    // Start and capacity go by address along with position, so use only their updated values
    // afterwards.
    AppendValueText(&position, &start, &capacity, value);
    // One extra byte for the terminator: "abc" leaves position 3 past start, so 4 bytes are kept.
    const size_t used = static_cast<size_t>(position - start) + 1;
    if (used < static_cast<size_t>(capacity)) {
        // If shrinking fails, the larger block still holds the text and is returned.
        if (auto* smaller = static_cast<char*>(MemRealloc(start, used, __FILE__, __LINE__)))
            start = smaller;
    }
    *text = start;
}

// Gives 0 while there is no current room.
float GraphicsHelpers_RoomWidth()
{
    return Run_Room != nullptr ? static_cast<float>(Run_Room->width) : 0.0f;
}

float GraphicsHelpers_RoomHeight()
{
    return Run_Room != nullptr ? static_cast<float>(Run_Room->height) : 0.0f;
}
