// The vertex buffer built-ins (see VertexBufferFunctions.h).
#include "render/VertexBufferFunctions.h"

#include <cstring>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "render/ColourPacking.h"
#include "render/DrawState.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "render/VertexBuffer.h"
#include "render/VertexBuilder.h"
#include "render/VertexFormat.h"
#include "vm/BitOps.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Gives scripts the vertex buffer functions. A script creates a buffer, begins it in a format,
// writes values, ends it, and then submits or freezes it; the buffer's id is the first argument of
// the calls that work on one. Every writer is a row of kWriters run by one of two templates:
// F_VertexWrite matches the value to an element of the format and reports misuse, while
// F_VertexWriteFast appends bytes in call order and returns silently. Two more functions fill a
// vertex buffer straight from a binary buffer. The tables at the end bind names to routines and
// pair each checked routine with its fast one.
constexpr uint32_t kDefaultBytes = 32768;
constexpr uint32_t kSmallestBytes = 256;
// The largest storage a script may ask for at once.
constexpr uint32_t kLargestBytes = 1u << 30;
// Stands in a writer's usage for "match by type alone".
constexpr int32_t kAnyUsage = -1;

// ---- Element values

struct ElementBytes {
    // Room for the largest value, four floats; size tells how many of the bytes count.
    uint8_t bytes[16];
    uint32_t size;
};

// Reads arguments 1 to count, since argument 0 is the buffer. count must not exceed 4, or the copy
// would run past the 16 bytes.
ElementBytes Floats(const ScriptValue* args, int count)
{
    ElementBytes out = {};
    for (int i = 0; i < count; ++i) {
        const float value = GetArgFloat(args, 1 + i);
        memcpy(out.bytes + 4 * i, &value, 4);
    }
    out.size = 4u * static_cast<uint32_t>(count);
    return out;
}

// The word is stored in the machine's own byte order: on a little-endian one 0x11223344 lies in
// memory as 44 33 22 11.
ElementBytes VertexBufferFunctionsWord(uint32_t word)
{
    ElementBytes out = {};
    memcpy(out.bytes, &word, 4);
    out.size = 4;
    return out;
}

// One writer: the element it fills (usage, or any usage, and type), the
// arguments it takes (the buffer included) and how the value's bytes are
// made from them.
struct Writer {
    const char* name;
    int32_t usage;
    int32_t type;
    int argCount;
    ElementBytes (*value)(const ScriptValue* args);
};

// Serves each writer that takes two floats, so texture coordinates and vertex_float2 use it too.
ElementBytes Position2(const ScriptValue* args)
{
    return Floats(args, 2);
}
// Shared in the same way by normals and vertex_float3.
ElementBytes Position3(const ScriptValue* args)
{
    return Floats(args, 3);
}
ElementBytes ColourValue(const ScriptValue* args)
{
    return VertexBufferFunctionsWord(Colour_WithAlpha(GetArgUInt32(args, 1), GetArgFloat(args, 2)));
}
// The word is stored as the script gives it, with its alpha already inside; ColourValue instead
// builds the word from a colour and a separate alpha.
ElementBytes ArgbValue(const ScriptValue* args)
{
    return VertexBufferFunctionsWord(GetArgUInt32(args, 1));
}
ElementBytes Float1(const ScriptValue* args)
{
    return Floats(args, 1);
}
ElementBytes Float4(const ScriptValue* args)
{
    return Floats(args, 4);
}
// The first value takes the lowest byte: 1, 2, 3, 4 give 0x04030201. Each value keeps only its low
// 8 bits, so 257 is stored as 1.
ElementBytes Ubyte4(const ScriptValue* args)
{
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= (GetArgUInt32(args, 1 + i) & 0xFFu) << (8 * i);
    return VertexBufferFunctionsWord(word);
}

// The position of a name here is the index of its row in kWriters, so the two must stay in the
// same order; W_COUNT sizes that table and must stay last.
enum WriterIndex {
    W_POSITION,
    W_POSITION_3D,
    W_COLOUR,
    W_ARGB,
    W_TEXCOORD,
    W_NORMAL,
    W_FLOAT1,
    W_FLOAT2,
    W_FLOAT3,
    W_FLOAT4,
    W_UBYTE4,
    W_COUNT
};
// The argument count includes the buffer: vertex_float4 has 5 for four floats, and vertex_colour
// has 3 because a colour and an alpha make one word. Scripts reach a row only through kSwappable,
// so a new writer needs an index, a row here and a row there.
const Writer kWriters[W_COUNT] = {
    {"vertex_position", VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT2, 3, Position2},
    {"vertex_position_3d", VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT3, 4, Position3},
    {"vertex_colour", VERTEX_USAGE_COLOR, VERTEX_TYPE_COLOUR, 3, ColourValue},
    {"vertex_argb", VERTEX_USAGE_COLOR, VERTEX_TYPE_COLOUR, 2, ArgbValue},
    {"vertex_texcoord", VERTEX_USAGE_TEXCOORD, VERTEX_TYPE_FLOAT2, 3, Position2},
    {"vertex_normal", VERTEX_USAGE_NORMAL, VERTEX_TYPE_FLOAT3, 4, Position3},
    {"vertex_float1", kAnyUsage, VERTEX_TYPE_FLOAT1, 2, Float1},
    {"vertex_float2", kAnyUsage, VERTEX_TYPE_FLOAT2, 3, Position2},
    {"vertex_float3", kAnyUsage, VERTEX_TYPE_FLOAT3, 4, Position3},
    {"vertex_float4", kAnyUsage, VERTEX_TYPE_FLOAT4, 5, Float4},
    {"vertex_ubyte4", kAnyUsage, VERTEX_TYPE_UBYTE4, 5, Ubyte4},
};

// ---- Validating writers

// The buffer being written; null after the fatal complaint.
VertexBuffer* GetForWrite(int argCount, int registered, const ScriptValue* args)
{
    // The count is tested before anything reads args, because argument 0 might not exist.
    if (argCount != registered) {
        ReportRuntimeError("VERTEX BUILDER: Illegal argument count", true);
        return nullptr;
    }
    VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    if (buffer == nullptr || buffer->frozen) {
        ReportRuntimeError("VERTEX BUILDER: Illegal vertex buffer specified.", true);
        return nullptr;
    }
    // This is also the state after vertex_end, so writing more needs a new vertex_begin, which
    // starts the contents over.
    if (buffer->writingFormat == VERTEX_BUFFER_NO_FORMAT) {
        ReportRuntimeError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer", true);
        return nullptr;
    }
    return buffer;
}

// The value goes to the first element of fitting type and usage not yet written in this vertex, so
// elements of different kinds may come in any order. Elements of the same kind fill in format
// order: with a position and two texture coordinates, the first vertex_texcoord call sets the
// first pair and the second call the other.
template <int W>
void F_VertexWrite(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const Writer& writer = kWriters[W];
    VertexBuffer* buffer = GetForWrite(argCount, writer.argCount, args);
    if (buffer == nullptr)
        return;
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(buffer->writingFormat));
    if (format == nullptr) {
        ReportRuntimeError("VERTEX BUILDER: vertex format invalid\n\n", true);
        return;
    }
    const uint32_t stride = static_cast<uint32_t>(format->stride);
    // Room for the whole vertex is made at its first element. writePosition stays put until the
    // vertex is complete, so the later elements fall inside that room.
    if (buffer->writtenBits == 0)
        VertexBuffer_Reserve(buffer, stride);
    const VertexElement* match = nullptr;
    bool anyMatch = false;
    for (int32_t e = 0; e < format->elementCount && match == nullptr; ++e) {
        const VertexElement& element = format->elements[e];
        if (element.type != writer.type || (writer.usage != kAnyUsage && element.usage != writer.usage))
            continue;
        // Remembers that the format has such an element even when it is taken, which decides
        // between the two error messages below.
        anyMatch = true;
        if ((buffer->writtenBits & element.bit) == 0)
            match = &element;
    }
    if (match == nullptr) {
        ReportRuntimeError(anyMatch ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                                    : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n",
                           true);
        return;
    }
    // The offset must be worked out before writePosition moves on below; otherwise the element
    // that completes a vertex would land in the next one.
    const uint32_t at = buffer->writePosition + static_cast<uint32_t>(match->offset);
    buffer->writtenBits |= match->bit;
    // The vertex is complete once each element's bit is set, in whatever order: if elementBits is
    // 7 and writtenBits was 3, the element with bit 4 finishes it. Clearing the bits lets the next
    // call start a new vertex.
    if (buffer->writtenBits == format->elementBits) {
        buffer->writtenBits = 0;
        ++buffer->vertexCount;
        buffer->writePosition += stride;
    }
    const ElementBytes value = writer.value(args);
    memcpy(buffer->storage + at, value.bytes, value.size);
}

// ---- Fast writers: values in call order, after a check of the buffer and
// of the room left.

template <int W>
void F_VertexWriteFast(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const Writer& writer = kWriters[W];
    // Too few arguments end the call without a message, before args is read; extra ones are
    // ignored.
    if (argCount < writer.argCount)
        return;
    VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    if (buffer == nullptr || buffer->frozen || buffer->writingFormat == VERTEX_BUFFER_NO_FORMAT)
        return;
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(buffer->writingFormat));
    if (format == nullptr)
        return;
    const ElementBytes value = writer.value(args);
    // Asks for the larger of the two sizes, because the value is not checked against the format
    // and might be longer than one whole vertex.
    VertexBuffer_Reserve(buffer, static_cast<uint32_t>(format->stride) > value.size
                                     ? static_cast<uint32_t>(format->stride)
                                     : value.size);
    // VertexBuffer_Reserve stops growing at UINT32_MAX, so there may still be no room; the value
    // is then dropped and the cursor stays.
    if (uint64_t{buffer->writePosition} + value.size > buffer->capacity)
        return;
    memcpy(buffer->storage + buffer->writePosition, value.bytes, value.size);
    // Moves on with each value, not once per vertex as in F_VertexWrite. The script must therefore
    // write the elements in the order and with the types the format has, or the bytes no longer
    // line up with it.
    buffer->writePosition += value.size;
    // Counts calls, not bytes: with three elements in the format, each third call completes a
    // vertex.
    if (++buffer->cursor >= buffer->elementCount) {
        buffer->cursor = 0;
        ++buffer->vertexCount;
    }
}

// ---- Submit and freeze

// The GPU texture of a texture value: none for -1 and for a value that
// names no texture (reported).
GPUTexture* VertexBufferFunctionsTextureArgument(const ScriptValue* args, int index)
{
    const TextureRef ref = TextureHandle_Resolve(GetArgPtrOrInt(args, index));
    // The complaint is not fatal, and the submit that asked goes on with no texture.
    if (ref.kind == TEXTURE_HANDLE_INVALID) {
        ReportRuntimeError("vertex_submit: the texture is neither a texture nor a texture page entry", false);
        return nullptr;
    }
    return ref.kind == TEXTURE_HANDLE_NONE ? nullptr : Texture_GetGPUTexture(ref.id);
}

void F_VertexSubmit(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Set before the checks so that each early return leaves a result; a successful submit gives
    // -1 as well.
    Result_SetReal(result, -1);
    if (argCount != 3) {
        ReportRuntimeError("vertex_submit: Illegal argument count", true);
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    if (buffer == nullptr) {
        ReportRuntimeError("vertex_submit: Illegal vertex buffer specified.", true);
        return;
    }
    // contentsFormat is set by vertex_end or by a copy from a binary buffer; without it there is
    // no layout to read the bytes in.
    if (buffer->contentsFormat == VERTEX_BUFFER_NO_FORMAT) {
        ReportRuntimeError("vertex_submit: Must finish with vertex_end() before submitting.", true);
        return;
    }
    const int32_t kind = GetArgInt32(args, 1);
    // The upper limit depends on the buffer: triangle fans are accepted only while it is not
    // frozen.
    if (kind < PR_POINTLIST || kind > (buffer->frozen ? PR_TRIANGLESTRIP : PR_TRIANGLEFAN)) {
        ReportRuntimeError("vertex_submit: Primitive type error.", true);
        return;
    }
    VertexBuffer_Submit(buffer, kind, VertexBufferFunctionsTextureArgument(args, 2));
}

void F_VertexSubmitFast(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 3)
        return;
    VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    const int32_t kind = GetArgInt32(args, 1);
    // The same ground as the checked version but silent. Fans are let through for frozen buffers
    // too; VertexBuffer_Submit then asks VertexBuilder_CanDrawFrozen whether the GPU copy can
    // serve the kind or the batch must.
    if (buffer == nullptr || buffer->contentsFormat == VERTEX_BUFFER_NO_FORMAT || kind < PR_POINTLIST ||
        kind > PR_TRIANGLEFAN)
        return;
    VertexBuffer_Submit(buffer, kind, VertexBufferFunctionsTextureArgument(args, 2));
}

// Nothing here turns a frozen buffer back, so it can no longer be begun or written, only
// submitted, queried or deleted.
void F_VertexFreeze(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount != 1) {
        ReportRuntimeError("vertex_freeze: Illegal argument count", true);
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    if (buffer == nullptr || buffer->frozen) {
        ReportRuntimeError("vertex_freeze: Illegal vertex buffer specified.", true);
        return;
    }
    if (buffer->writingFormat != VERTEX_BUFFER_NO_FORMAT) {
        ReportRuntimeError("vertex_freeze: must end the vertex builder first", true);
        return;
    }
    VertexBuffer_Freeze(buffer);
}

void F_VertexFreezeFast(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    VertexBuffer* buffer = argCount >= 1 ? VertexBuffer_Get(GetArgInt32(args, 0)) : nullptr;
    // Asks for finished contents as well, so a buffer that was never ended is left unfrozen.
    if (buffer != nullptr && !buffer->frozen && buffer->writingFormat == VERTEX_BUFFER_NO_FORMAT &&
        buffer->contentsFormat != VERTEX_BUFFER_NO_FORMAT)
        VertexBuffer_Freeze(buffer);
}

// ---- Buffer management

void F_VertexCreateBuffer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    Result_SetReal(result, -1);
    if (argCount != 0) {
        ReportRuntimeError("vertex_create_buffer: Illegal argument count", true);
        return;
    }
    // The size is only a start: the writers enlarge the storage through VertexBuffer_Reserve when
    // a vertex does not fit.
    Result_SetReal(result, VertexBuffer_Create(kDefaultBytes));
}

void F_VertexCreateBufferExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // A negative size read as unsigned asked for 4 GB: sizes below nothing,
    // not a number or past the largest buffer are refused. Anything smaller
    // than the smallest buffer, 0 too, gets the smallest.
    const double size = GetArgReal(args, 0);
    // Written as a negated range because comparisons with NaN are false: testing for too small or
    // too large would let NaN through to the integer conversion.
    if (!(size >= 0.0 && size <= kLargestBytes)) {
        Result_SetReal(result, -1);
        ReportRuntimeError("vertex_create_buffer_ext: could not create vertex buffer", true);
        return;
    }
    // The fraction is dropped, which the range test has made a valid conversion: 1000.7 gives 1000
    // bytes, while 100 is raised to 256.
    const auto bytes = static_cast<uint32_t>(size);
    Result_SetReal(result, VertexBuffer_Create(bytes > kSmallestBytes ? bytes : kSmallestBytes));
}

void F_VertexDeleteBuffer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount != 1) {
        ReportRuntimeError("vertex_delete_buffer: Illegal argument count", true);
        return;
    }
    const int32_t index = GetArgInt32(args, 0);
    if (VertexBuffer_Get(index) == nullptr) {
        ReportRuntimeError("vertex_delete_buffer: Invalid vertex buffer specified", true);
        return;
    }
    // Draws still waiting in the batch are sent before the buffer goes. Afterwards the id is free
    // and a later creation may hand it out again, so a script must not keep using it.
    VertexBuilder_Flush();
    VertexBuffer_Delete(index);
}

void F_VertexBegin(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // The format is passed on in 64 bits, so VertexBuffer_Begin sees an id outside the 32-bit
    // range as it is and can refuse it.
    VertexBuffer_Begin(GetArgInt32(args, 0), GetArgInt64(args, 1));
}

void F_VertexEnd(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    VertexBuffer_End(GetArgInt32(args, 0));
}

void F_VertexGetNumber(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Failure gives 0 here, not the -1 of the neighbouring functions.
    Result_SetReal(result, 0);
    if (argCount != 1) {
        ReportRuntimeError("vertex_get_number: Illegal argument count", true);
        return;
    }
    const VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    if (buffer == nullptr) {
        ReportRuntimeError("vertex_get_number: specified vertex buffer doesn't exists", true);
        return;
    }
    // Counts finished vertices only; one still being written is not included.
    Result_SetReal(result, buffer->vertexCount);
}

void F_VertexGetBufferSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const VertexBuffer* buffer = argCount >= 1 ? VertexBuffer_Get(GetArgInt32(args, 0)) : nullptr;
    if (buffer == nullptr) {
        Result_SetReal(result, -1);
        ReportError("Vertex Buffer index is out of range");
        return;
    }
    // This is the room allocated, not the bytes written: a new buffer from vertex_create_buffer
    // gives 32768 with no vertex in it.
    Result_SetReal(result, buffer->capacity);
}

// The binary buffer and the format of a copy into a new vertex buffer; null
// after the fatal complaint named for the built-in.
const Buffer_Standard* CopySource(const char* name, int argCount, int registered, const ScriptValue* args,
                                  const VertexFormat** format)
{
    char message[128];
    // Comes first because arguments 0 and 1 are read below. The caller's format pointer is
    // meaningful only when a buffer is returned.
    if (argCount != registered) {
        snprintf(message, sizeof message, "%s: Illegal argument count", name);
        ReportRuntimeError(message, true);
        return nullptr;
    }
    const Buffer_Standard* buffer = Buffer_Get(GetArgInt32(args, 0));
    if (buffer == nullptr) {
        snprintf(message, sizeof message, "%s: specified buffer doesn't exists", name);
        ReportRuntimeError(message, true);
        return nullptr;
    }
    const int64_t id = GetArgInt64(args, 1);
    *format = id >= 0 && id <= UINT32_MAX ? VertexFormat_Find(static_cast<uint32_t>(id)) : nullptr;
    if (*format == nullptr) {
        snprintf(message, sizeof message, "%s: specified vertex format doesn't exist", name);
        ReportRuntimeError(message, true);
        return nullptr;
    }
    return buffer;
}

// A new vertex buffer of size bytes (at least least) holding count vertices
// of the format, its bytes filled by copy; its id, or -1 after the fatal
// complaint when size is out of range.
template <typename Copy>
int32_t CreateFromBytes(const char* name, int64_t size, uint32_t least, int32_t count, const VertexFormat* format,
                        Copy copy)
{
    // A caller can pass -1 for a size it could not work out, and it is refused here with the sizes
    // that are too large.
    if (size < 0 || size > BUFFER_MAX_SIZE) {
        char message[128];
        snprintf(message, sizeof message, "%s: could not create vertex buffer", name);
        ReportRuntimeError(message, true);
        return -1;
    }
    const auto bytes = static_cast<uint32_t>(size);
    // The storage comes zeroed, so bytes that copy does not fill read as 0. Raising the allocation
    // to least does not change the contents' length.
    const int32_t id = VertexBuffer_Create(bytes > least ? bytes : least);
    VertexBuffer* vertices = VertexBuffer_Get(id);
    copy(vertices->storage);
    // Runs after the copy, since it swaps the copied bytes in place, and is compiled in only for
    // big-endian platforms.
    if constexpr (IsBigEndianPlatform())
        format->SwapBytes(vertices->storage, count, 0, -1, false);
    // Leaves the buffer as vertex_end would, so it can be submitted or frozen at once.
    // writePosition is the length of the data and not the capacity, because submitting checks the
    // vertex count against it.
    vertices->vertexCount = count;
    vertices->writePosition = bytes;
    vertices->contentsFormat = format->id;
    vertices->writingFormat = VERTEX_BUFFER_NO_FORMAT;
    return id;
}

void F_VertexCreateBufferFromBuffer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    static const char kName[] = "vertex_create_buffer_from_buffer";
    Result_SetReal(result, -1);
    const VertexFormat* format = nullptr;
    const Buffer_Standard* buffer = CopySource(kName, argCount, 2, args, &format);
    if (buffer == nullptr)
        return;
    const int32_t size = buffer->Size();
    // Bytes left over after the last whole vertex are copied but not counted: 100 bytes at a
    // stride of 36 give 2 vertices and a writePosition of 100. A stride of 0 gives no vertices
    // instead of a division by zero.
    const int32_t count = format->stride > 0 ? size / format->stride : 0;
    Result_SetReal(result, CreateFromBytes(kName, size, kSmallestBytes, count, format, [&](uint8_t* storage) {
                       if (size > 0)
                           memcpy(storage, buffer->Data(), static_cast<size_t>(size));
                   }));
}

// count vertices from the byte offset, running on from byte 0 of a wrap
// buffer; what a fixed buffer does not hold stays zero.
void F_VertexCreateBufferFromBufferExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    static const char kName[] = "vertex_create_buffer_from_buffer_ext";
    Result_SetReal(result, -1);
    const VertexFormat* format = nullptr;
    const Buffer_Standard* buffer = CopySource(kName, argCount, 4, args, &format);
    if (buffer == nullptr)
        return;
    const int32_t offset = GetArgInt32(args, 2);
    const int32_t count = GetArgInt32(args, 3);
    // Multiplied in 64 bits so that a large count reaches the size check unwrapped: 100000000
    // vertices of 36 bytes are 3600000000, beyond a signed 32-bit value. A negative count becomes
    // -1 and is refused there.
    const int64_t size = count >= 0 ? static_cast<int64_t>(count) * format->stride : -1;
    Result_SetReal(result, CreateFromBytes(kName, size, 0, count, format, [&](uint8_t* storage) {
                       Buffer_CopyMemoryToMemory(storage, static_cast<int32_t>(size), buffer->Data(), buffer->Size(),
                                                 offset, static_cast<int32_t>(size), 0, false,
                                                 buffer->Kind() == BUFFER_WRAP);
                   }));
}

// The swappable names with their validating and fast routines.
struct Swappable {
    const char* name;
    // Both routines take the same arguments: the checked one reports misuse, the fast one returns
    // without a word.
    BuiltinRoutine checked;
    BuiltinRoutine fast;
    int32_t argCount;
};
// For the writers, the count here must equal the one in kWriters, since GetForWrite compares each
// call with that table. Both spellings of vertex_colour share one pair of routines.
const Swappable kSwappable[] = {
    {"vertex_position", F_VertexWrite<W_POSITION>, F_VertexWriteFast<W_POSITION>, 3},
    {"vertex_position_3d", F_VertexWrite<W_POSITION_3D>, F_VertexWriteFast<W_POSITION_3D>, 4},
    {"vertex_colour", F_VertexWrite<W_COLOUR>, F_VertexWriteFast<W_COLOUR>, 3},
    {"vertex_color", F_VertexWrite<W_COLOUR>, F_VertexWriteFast<W_COLOUR>, 3},
    {"vertex_argb", F_VertexWrite<W_ARGB>, F_VertexWriteFast<W_ARGB>, 2},
    {"vertex_texcoord", F_VertexWrite<W_TEXCOORD>, F_VertexWriteFast<W_TEXCOORD>, 3},
    {"vertex_normal", F_VertexWrite<W_NORMAL>, F_VertexWriteFast<W_NORMAL>, 4},
    {"vertex_float1", F_VertexWrite<W_FLOAT1>, F_VertexWriteFast<W_FLOAT1>, 2},
    {"vertex_float2", F_VertexWrite<W_FLOAT2>, F_VertexWriteFast<W_FLOAT2>, 3},
    {"vertex_float3", F_VertexWrite<W_FLOAT3>, F_VertexWriteFast<W_FLOAT3>, 4},
    {"vertex_float4", F_VertexWrite<W_FLOAT4>, F_VertexWriteFast<W_FLOAT4>, 5},
    {"vertex_ubyte4", F_VertexWrite<W_UBYTE4>, F_VertexWriteFast<W_UBYTE4>, 5},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmitFast, 3},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreezeFast, 1},
};

// These have no fast partner, so the same routine serves whichever set of writers is in use.
const BuiltinRow kManagement[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, 0, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, 0},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1, 0},
    {"vertex_begin", F_VertexBegin, 2, 0},
    {"vertex_end", F_VertexEnd, 1, 0},
};

const BuiltinRow kQueries[] = {
    {"vertex_get_number", F_VertexGetNumber, 1, 0},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, 1, 0},
};

}  // namespace

// A registration of its own: VertexBuffer_RegisterFunctions does not include these two names, so
// both functions must be called for scripts to have the full set.
void VertexBuffer_RegisterFromBuffer()
{
    static const BuiltinRow kRows[] = {
        {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2, 0},
        {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void VertexBuffer_RegisterFunctions()
{
    BuiltinFunction_RegisterRows(kManagement);
    // The writers, vertex_submit and vertex_freeze, in their order, with
    // their fast partners announced for the release-mode switch.
    for (const Swappable& entry : kSwappable) {
        // The checked routine is the one registered under the name. The pair is announced right
        // after it, under the same name, so that the fast routine can take its place.
        BuiltinFunction_Register(entry.name, entry.checked, entry.argCount, 0);
        BuiltinFunction_AddCheckedPair(entry.name, entry.checked, entry.fast);
    }
    BuiltinFunction_RegisterRows(kQueries);
}
