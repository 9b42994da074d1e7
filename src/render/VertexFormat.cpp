// Vertex formats (see VertexFormat.h).
//
// The table is indexed by serial (the id's low 24 bits) from the first
// serial of the running game: ids are never reused, so a deleted format
// leaves an empty slot and a stale id, also one of an earlier game, finds
// nothing.
#include "render/VertexFormat.h"

#include <cstdio>
#include <utility>

#include "render/VertexBuilder.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// A format sits at its serial minus s_firstSerial: with a first serial of 5, id 0x1000007 is slot
// 2. Only slots below s_formatCount - s_firstSerial have been written; those past them hold
// garbage after the table grows.
VertexFormat** s_formats = nullptr;  // by serial, from s_firstSerial
uint32_t s_firstSerial = 0;          // the running game's first serial
uint32_t s_formatCount = 0;          // serials handed out
uint32_t s_formatCapacity = 0;
// The last lookup's result. VertexFormat_Find trusts it without looking at the table, so whoever
// frees a format must clear it too.
VertexFormat* s_cached = nullptr;

// The format between Begin and End. It is not in the table and its id is still 0, so FreeAll has
// to delete it separately.
VertexFormat* s_building = nullptr;
// The bit the next element gets; 0 both when no format is open and when all 32 bits are used up.
uint32_t s_nextBit = 0;

}  // namespace

// Every size is a multiple of 4, which SwapBytes relies on when it walks an element in 4-byte
// words.
int VertexFormat_TypeSize(int type)
{
    switch (type) {
    case VERTEX_TYPE_FLOAT1:
        return 4;
    case VERTEX_TYPE_FLOAT2:
        return 8;
    case VERTEX_TYPE_FLOAT3:
        return 12;
    case VERTEX_TYPE_FLOAT4:
        return 16;
    case VERTEX_TYPE_COLOUR:
        return 4;
    case VERTEX_TYPE_UBYTE4:
        return 4;
    default:
        return 0;
    }
}

// The names are indexed by usage code, so their order must match the VertexUsage enum.
const char* VertexFormat_UsageName(int usage)
{
    static const char* const kNames[] = {"INVALID",     "POSITION",     "COLOR", "NORMAL",  "TEXCOORD",
                                         "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                         "TESSFACTOR",  "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};
    return usage >= 0 && usage <= VERTEX_USAGE_SAMPLE ? kNames[usage] : "INVALID";
}

// The new element starts where the sizes of the earlier ones add up to: after a FLOAT3 and a
// COLOUR, a FLOAT2 gets offset 16 and the stride becomes 24. The usage must be below 32 for its
// mask bit to exist.
void VertexFormat::AddElement(int type, int usage, uint32_t bit)
{
    int32_t offset = 0;
    for (int i = 0; i < elementCount; ++i)
        offset += VertexFormat_TypeSize(elements[i].type);
    // The array grows by one element per call and may move, so pointers into it don't survive an
    // add.
    MemReallocPtr(elements, sizeof(VertexElement) * static_cast<size_t>(elementCount + 1), __FILE__, __LINE__);
    elements[elementCount++] = {offset, type, usage, bit};
    elementBits |= bit;
    stride = offset + VertexFormat_TypeSize(type);
    usageMask |= 1u << usage;
}

void VertexFormat::SwapBytes(uint8_t* storage, int32_t count, int32_t start, int32_t bufferSize, bool wrap) const
{
    if (storage == nullptr || stride <= 0 || count <= 0 || start < 0)
        return;
    if (bufferSize >= 0) {
        if (!wrap && start > bufferSize)
            return;
        // With wrap the whole buffer counts as room, wherever start lies, so no vertex is swapped
        // twice. For stride 24, size 100 and start 40, that is 4 vertices with wrap and 2 without.
        const int64_t room = wrap ? bufferSize : bufferSize - start;
        if (room / stride < count)
            count = static_cast<int32_t>(room / stride);
        if (count <= 0)
            return;
    }
    const bool wraps = wrap && bufferSize > 0;
    // The wrap is applied to each byte, so a component may straddle the end of the buffer.
    const auto at = [&](int64_t offset) -> uint8_t& { return storage[wraps ? offset % bufferSize : offset]; };
    for (int64_t vertex = 0; vertex < count; ++vertex) {
        // The vertex counter is 64-bit, so this product can't overflow for large counts.
        const int64_t base = start + vertex * stride;
        for (int32_t e = 0; e < elementCount; ++e) {
            const int size = VertexFormat_TypeSize(elements[e].type);
            for (int word = 0; word < size; word += 4) {
                const int64_t offset = base + elements[e].offset + word;
                // Swapping the outer pair and then the inner pair turns bytes 0 1 2 3 into 3 2 1
                // 0.
                std::swap(at(offset), at(offset + 3));
                std::swap(at(offset + 1), at(offset + 2));
            }
        }
    }
}

VertexFormat* VertexFormat_Find(uint32_t id)
{
    if (s_cached != nullptr && s_cached->id == id)
        return s_cached;
    const uint32_t serial = id & 0xFFFFFFu;
    // The high byte must be exactly the custom bit, so the fixed strides 16, 24 and 36 never find
    // a format here.
    if ((id & ~0xFFFFFFu) != VERTEX_FORMAT_CUSTOM_BIT || serial < s_firstSerial || serial >= s_formatCount) {
        s_cached = nullptr;
        return nullptr;
    }
    // This is null for a deleted format; the null test at the top then sends the next lookup back
    // to the table.
    s_cached = s_formats[serial - s_firstSerial];
    return s_cached;
}

void VertexFormat_BuildInputElements(VertexFormat* format)
{
    // Any earlier array is freed first, so building again doesn't leak. A format without elements
    // keeps a null array.
    VertexFormat_FreeInputElements(format);
    if (format->elementCount == 0)
        return;
    format->inputElements = static_cast<VertexInputElement*>(
        MEM_ALLOC(sizeof(VertexInputElement) * static_cast<size_t>(format->elementCount)));
    for (int i = 0; i < format->elementCount; ++i) {
        const VertexElement& element = format->elements[i];
        int index = 0;
        // Elements of usage TEXCOORD, COLOR, TEXCOORD get the indices 0, 0 and 1.
        for (int j = 0; j < i; ++j) {
            if (format->elements[j].usage == element.usage)
                ++index;
        }
        format->inputElements[i] = {element.usage, index, element.type, element.offset};
    }
}

void VertexFormat_FreeInputElements(VertexFormat* format)
{
    MemFree(format->inputElements);
    format->inputElements = nullptr;
}

namespace {

// Frees memory only; the caller clears the table slot and s_cached.
void DeleteFormat(VertexFormat* format)
{
    VertexFormat_FreeInputElements(format);
    MemFree(format->elements);
    MemFree(format);
}

}  // namespace

void VertexFormat_Delete(uint32_t id)
{
    // The open batch may carry this id as its format value, so it is drawn while the format can
    // still be found.
    VertexBuilder_Flush();
    VertexFormat* format = VertexFormat_Find(id);
    if (format == nullptr)
        return;
    s_formats[(id & 0xFFFFFFu) - s_firstSerial] = nullptr;
    // The lookup above has just cached this format, so the pointer would dangle after the delete.
    s_cached = nullptr;
    DeleteFormat(format);
}

void VertexFormat_FreeAll()
{
    VertexBuilder_Flush();
    // Serials go on counting: a layout cached under an old id must never
    // match a new format, nor an id the game kept find the next game's.
    for (uint32_t i = 0; i < s_formatCount - s_firstSerial; ++i) {
        if (s_formats[i] != nullptr)
            DeleteFormat(s_formats[i]);
    }
    MemFree(s_formats);
    s_formats = nullptr;
    s_formatCapacity = 0;
    // If 5 serials were handed out, the next format takes slot 0 of a new table with id 0x1000005.
    s_firstSerial = s_formatCount;
    s_cached = nullptr;
    if (s_building != nullptr)
        DeleteFormat(s_building);
    s_building = nullptr;
    s_nextBit = 0;
}

bool VertexFormat_Building()
{
    return s_building != nullptr;
}

bool VertexFormat_Begin()
{
    if (s_building != nullptr)
        return false;
    // Cleared memory matters: AddElement counts on a zero element count, a null array and empty
    // masks.
    s_building = static_cast<VertexFormat*>(MEM_ALLOC_CLEAR(sizeof(VertexFormat)));
    s_nextBit = 1;
    return true;
}

bool VertexFormat_Add(int type, int usage)
{
    if (s_building == nullptr || s_nextBit == 0)
        return false;
    s_building->AddElement(type, usage, s_nextBit);
    // After the 32nd element the bit is shifted out and becomes 0, which makes the next Add fail.
    s_nextBit <<= 1;
    return true;
}

uint32_t VertexFormat_End()
{
    if (s_building == nullptr)
        return 0;
    // The slot is worked out before the serial is counted up below; a format with no elements
    // still gets an id.
    const uint32_t slot = s_formatCount - s_firstSerial;
    if (slot == s_formatCapacity) {
        // Capacity goes 16, 32, 64 and so on, and starts over after FreeAll.
        s_formatCapacity = s_formatCapacity == 0 ? 16 : s_formatCapacity * 2;
        MemReallocPtr(s_formats, sizeof(VertexFormat*) * s_formatCapacity, __FILE__, __LINE__);
    }
    VertexFormat* format = s_building;
    format->id = VERTEX_FORMAT_CUSTOM_BIT | s_formatCount++;
    s_formats[slot] = format;
    VertexFormat_BuildInputElements(format);
    s_building = nullptr;
    s_nextBit = 0;
    return format->id;
}

// ---- Built-ins

namespace {

void F_VertexFormatBegin(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // The result stays -1 on success as well; the id comes only from vertex_format_end.
    Result_SetReal(result, -1.0);
    if (argCount != 0) {
        ReportRuntimeError("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    if (!VertexFormat_Begin())
        ReportRuntimeError("vertex_format_begin(): Can't start a new format, still creating another one.", false);
}

void F_VertexFormatDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    VertexFormat_Delete(GetArgUInt32(args, 0));
}

void F_VertexFormatEnd(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    if (s_building == nullptr) {
        ReportRuntimeError("vertex_format_end(): Can't end format, you haven't started one yet.", false);
        return;
    }
    // A double holds every 32-bit id exactly.
    Result_SetReal(result, static_cast<double>(VertexFormat_End()));
}

// One add built-in per fixed element; the messages name the built-in.
void AddFixed(const char* name, int type, int usage)
{
    char message[128];
    // Tested before adding, because VertexFormat_Add returns false for both causes and each has
    // its own message.
    if (s_building == nullptr) {
        snprintf(message, sizeof message, "%s(): haven't started a new format.", name);
        ReportRuntimeError(message, false);
    } else if (!VertexFormat_Add(type, usage)) {
        snprintf(message, sizeof message, "%s(): Too many elements", name);
        ReportRuntimeError(message, false);
    }
}

void F_VertexFormatAddPosition(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    AddFixed("vertex_format_add_position", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
}

void F_VertexFormatAddPosition3D(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    AddFixed("vertex_format_add_position_3d", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
}

void F_VertexFormatAddColour(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    AddFixed("vertex_format_add_colour", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR);
}

void F_VertexFormatAddNormal(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    AddFixed("vertex_format_add_normal", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL);
}

void F_VertexFormatAddTexcoord(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // Both registered spellings end up here, so the message gives this one for either.
    AddFixed("vertex_format_add_textcoord", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
}

void F_VertexFormatAddCustom(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t type = GetArgInt32(args, 0);
    int32_t usage = GetArgInt32(args, 1);
    // The range checks keep unknown types, whose size is 0, out of the format and the usage small
    // enough for its mask bit.
    if (type < VERTEX_TYPE_FLOAT1 || type > VERTEX_TYPE_UBYTE4) {
        ReportRuntimeError("vertex_format_add_custom(): illegal types", false);
        return;
    }
    if (usage < VERTEX_USAGE_POSITION || usage > VERTEX_USAGE_SAMPLE) {
        ReportRuntimeError("vertex_format_add_custom(): illegal usage", false);
        return;
    }
    // Blend weights and indices reach the shader as texture coordinates.
    if (usage == VERTEX_USAGE_BLENDWEIGHT || usage == VERTEX_USAGE_BLENDINDICES)
        usage = VERTEX_USAGE_TEXCOORD;
    // Since blend usages were mapped above, a blend weight added after one texture coordinate gets
    // semantic index 1.
    VertexFormat_Add(type, usage);
}

}  // namespace

void VertexFormat_RegisterFunctions()
{
    static const BuiltinRow kRows[] = {
        {"vertex_format_begin", F_VertexFormatBegin, 0, 0},
        {"vertex_format_delete", F_VertexFormatDelete, 1, 0},
        {"vertex_format_end", F_VertexFormatEnd, 0, 0},
        {"vertex_format_add_position", F_VertexFormatAddPosition, 0, 0},
        {"vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0, 0},
        {"vertex_format_add_colour", F_VertexFormatAddColour, 0, 0},
        {"vertex_format_add_color", F_VertexFormatAddColour, 0, 0},
        {"vertex_format_add_normal", F_VertexFormatAddNormal, 0, 0},
        {"vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0, 0},
        {"vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0, 0},
        {"vertex_format_add_custom", F_VertexFormatAddCustom, 2, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
