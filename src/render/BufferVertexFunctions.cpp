// Vertex buffers copied into binary buffers (see BufferVertexFunctions.h).
#include "render/BufferVertexFunctions.h"

#include <cstring>
#include <string>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "render/VertexBuffer.h"
#include "render/VertexFormat.h"
#include "vm/BitOps.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Copies vertices out of vertex buffers into binary buffers for three script built-ins. Each one
// checks the source with Source, cuts the wanted vertices to what exists with Range where a range
// is given, and finds the format with Format, whose stride turns vertex numbers into bytes. The
// two creating built-ins then share CreateFrom, while the copying one writes into a buffer that
// already exists. The helpers report through Fail under a built-in's name, and the built-ins just
// return on null or false.
void Fail(const char* name, const char* what)
{
    ReportRuntimeError((std::string(name) + ": " + what).c_str(), false);
}

// The vertex buffer of the index when its vertices can be copied: it
// exists, is not frozen and holds vertices in a format; null after the
// complaint named for the built-in.
const VertexBuffer* Source(const char* name, int32_t index, const char* missing)
{
    const VertexBuffer* vertices = VertexBuffer_Get(index);
    if (vertices == nullptr) {
        Fail(name, missing);
        return nullptr;
    }
    if (vertices->frozen) {
        // The built-in's name picks the wording, so the string compared here must match the kName
        // constant of the copying built-in; any other name gets the creating wording.
        Fail(name, strcmp(name, "buffer_copy_from_vertex_buffer") == 0
                       ? "Can't copy from frozen vertex buffer."
                       : "Can't create buffer from frozen vertex buffer.");
        return nullptr;
    }
    // Without a vertex there is nothing to copy, and without a format no stride to measure it by,
    // so both count as empty.
    if (vertices->vertexCount <= 0 || vertices->contentsFormat == VERTEX_BUFFER_NO_FORMAT) {
        Fail(name, strcmp(name, "buffer_copy_from_vertex_buffer") == 0
                       ? "Can't copy from empty vertex buffer."
                       : "Can't create buffer from empty vertex buffer.");
        return nullptr;
    }
    return vertices;
}

// The format the vertices are in; null after the complaint.
const VertexFormat* Format(const char* name, const VertexBuffer* vertices, const char* invalid)
{
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(vertices->contentsFormat));
    if (format == nullptr)
        Fail(name, invalid);
    return format;
}

// For the two creating built-ins: the vertex buffer of argument 0 and the
// new buffer's alignment, argument 2, from 1 to 1024; null after the
// complaint.
const VertexBuffer* CreateSource(const char* name, ScriptValue* args, int32_t* alignment)
{
    const VertexBuffer* vertices = Source(name, GetArgInt32(args, 0), "Specified vertex buffer doesn't exist.");
    if (vertices == nullptr)
        return nullptr;
    *alignment = GetArgInt32(args, 2);
    if (*alignment >= 1 && *alignment <= 1024)
        return vertices;
    Fail(name, "Illegal alignment size");
    return nullptr;
}

// The first vertex and the count cut to the vertices that follow it; false
// after the complaint.
bool Range(const char* name, const VertexBuffer* vertices, int32_t first, int32_t* count)
{
    if (*count <= 0) {
        Fail(name, "Specified number of verts invalid.");
        return false;
    }
    if (first < 0 || first >= vertices->vertexCount) {
        Fail(name, "Specified start vertex out of range.");
        return false;
    }
    // Comparing with the remainder avoids adding first and count, which could overflow. Of 100
    // vertices, first 90 and count 20 gives 10.
    if (*count > vertices->vertexCount - first)
        *count = vertices->vertexCount - first;
    return true;
}

// A new binary buffer of the vertices [first, first + count) as the result.
void CreateFrom(ScriptValue* result, const VertexBuffer* vertices, const VertexFormat& format, int32_t first,
                int32_t count, int32_t kind, int32_t alignment)
{
    const int32_t stride = format.stride;
    // Worked out in 64 bits because stride times count can pass the int32_t range. A size above
    // the limit is handed to Buffer_Create as -1 rather than narrowed to a wrong number.
    const int64_t size = static_cast<int64_t>(stride) * count;
    const int32_t index = Buffer_Create(static_cast<int32_t>(size <= BUFFER_MAX_SIZE ? size : -1), kind, alignment);
    // The index is stored before the lookup, so on failure the script still gets what
    // Buffer_Create returned.
    Result_SetReal(result, index);
    Buffer_Standard* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        Fail("buffer_create_from_vertex_buffer", "Error occurred created buffer");
        return;
    }
    // The pointer is already moved to the first vertex, so the source offset is 0: with stride 24,
    // first 10 and count 5, 120 bytes are taken from byte 240.
    Buffer_CopyMemoryToBuffer(buffer, vertices->storage + static_cast<int64_t>(stride) * first,
                              static_cast<int32_t>(size), 0, static_cast<int32_t>(size), 0, false, false, false);
    if constexpr (IsBigEndianPlatform())
        format.SwapBytes(buffer->Data(), count, 0, -1, false);
}

void F_BufferCreateFromVertexBuffer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    static const char kName[] = "buffer_create_from_vertex_buffer";
    // Set first, so every early return before CreateFrom leaves -1 as the result.
    Result_SetReal(result, -1);
    if (argCount < 3)
        return;
    int32_t alignment = 0;
    const VertexBuffer* vertices = CreateSource(kName, args, &alignment);
    if (vertices == nullptr)
        return;
    const VertexFormat* format = Format(kName, vertices, "Can't create buffer from empty vertex buffer.");
    if (format == nullptr)
        return;
    // The whole vertex buffer is taken, so no Range call is needed: Source has already made sure
    // that vertexCount is above 0.
    CreateFrom(result, vertices, *format, 0, vertices->vertexCount, GetArgInt32(args, 1), alignment);
}

void F_BufferCreateFromVertexBufferExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    static const char kName[] = "buffer_create_from_vertex_buffer_ext";
    Result_SetReal(result, -1);
    if (argCount < 5)
        return;
    int32_t alignment = 0;
    const VertexBuffer* vertices = CreateSource(kName, args, &alignment);
    if (vertices == nullptr)
        return;
    const int32_t first = GetArgInt32(args, 3);
    int32_t count = GetArgInt32(args, 4);
    // Range may lower count, so the copy below must use the value it leaves here.
    if (!Range(kName, vertices, first, &count))
        return;
    const VertexFormat* format = Format(kName, vertices, "vertex format is invalid.");
    if (format == nullptr)
        return;
    CreateFrom(result, vertices, *format, first, count, GetArgInt32(args, 1), alignment);
}

void F_BufferCopyFromVertexBuffer(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    static const char kName[] = "buffer_copy_from_vertex_buffer";
    if (argCount < 5)
        return;
    const VertexBuffer* vertices = Source(kName, GetArgInt32(args, 0), "Illegal Vertex Buffer Index");
    if (vertices == nullptr)
        return;
    const int32_t first = GetArgInt32(args, 1);
    int32_t count = GetArgInt32(args, 2);
    if (!Range(kName, vertices, first, &count))
        return;
    const VertexFormat* format = Format(kName, vertices, "vertex format is invalid.");
    if (format == nullptr)
        return;
    Buffer_Standard* destination = Buffer_Get(GetArgInt32(args, 3));
    if (destination == nullptr) {
        Fail(kName, "Illegal Destination Buffer Index");
        return;
    }
    const int64_t stride = format->stride;
    const int64_t total = stride * vertices->vertexCount;
    // Returns without a complaint. Bounding the whole source also bounds the products narrowed
    // below, since Range keeps first plus count within vertexCount.
    if (total > BUFFER_MAX_SIZE)
        return;
    const int32_t offset = GetArgInt32(args, 4);
    const bool wrap = destination->Kind() == BUFFER_WRAP;
    // Unlike in CreateFrom, the source pointer is not moved: the start is passed as a byte offset,
    // stride * first, with the size of the whole source beside it.
    Buffer_CopyMemoryToBuffer(destination, vertices->storage, static_cast<int32_t>(total),
                              static_cast<int32_t>(stride * first), static_cast<int32_t>(stride * count), offset,
                              Buffer_GrowsOnCopy(destination), wrap, false);
    // Given the same offset and wrap as the copy, so that the swap meets the vertices where they
    // were written.
    if constexpr (IsBigEndianPlatform())
        format->SwapBytes(destination->Data(), count, offset, destination->Size(), wrap);
}

}  // namespace

void BufferVertexFunctions_Register()
{
    // The first number in each row matches the argCount its built-in tests for.
    static const BuiltinRow kRows[] = {
        {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3, 0},
        {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5, 0},
        {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
