// Vertex buffers (see VertexBuffer.h).
#include "render/VertexBuffer.h"

#include <cstring>

#include "render/Shader.h"
#include "render/ShaderProgram.h"
#include "render/VertexBuilder.h"
#include "render/VertexFormat.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"

namespace {

// Keeps the vertex bytes of each buffer in a table and turns them into draws. Begin resets the
// write state and notes a format, the writers append bytes, and End makes that format the contents
// format, which Submit reads. Submit draws a frozen buffer from its GPU copy and copies other
// contents into the vertex batch, through SendInPieces when they are too large for one request.
// The storage stays the master copy, from which a lost GPU copy is rebuilt.
constexpr int32_t kFirstTableSize = 32;
// What one request to the vertex batch may carry.
constexpr uint32_t kPieceBytes = 0x90000;
constexpr int32_t kPieceVertices = 16384;

VertexBuffer** s_vertexBufferTable = nullptr;
int32_t s_tableSize = 0;

// The frozen copy is a separate allocation made by VertexBuffer_Freeze, so its GPU side is
// released first and its memory freed after. The table slot is not cleared here; the caller must
// do that.
void FreeBuffer(VertexBuffer* buffer)
{
    if (buffer->frozenCopy != nullptr) {
        DynamicVertexBuffer_Release(buffer->frozenCopy);
        MemFree(buffer->frozenCopy);
    }
    MemFree(buffer->storage);
    MemFree(buffer);
}

// A buffer Begin and End may work on: present and not frozen.
VertexBuffer* Writable(int32_t index)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    return buffer != nullptr && !buffer->frozen ? buffer : nullptr;
}

// Sends vertices [first, first + count) of the contents (and, for a fan
// piece, the fan's first vertex ahead of them) as one batch request.
void SendPiece(const VertexBuffer* buffer, int kind, GPUTexture* texture, uint32_t format, uint32_t stride,
               int32_t first, int32_t count, bool withFanCentre)
{
    const int32_t total = count + (withFanCentre ? 1 : 0);
    uint8_t* room = static_cast<uint8_t*>(VertexBuilder_AllocVertices(kind, texture, format, total));
    if (withFanCentre) {
        memcpy(room, buffer->storage, stride);
        room += stride;
    }
    memcpy(room, buffer->storage + static_cast<size_t>(first) * stride, static_cast<size_t>(count) * stride);
}

// The contents in requests the batch can take. Lists go in whole
// primitives; a line strip's pieces share one vertex, a triangle strip's
// two (each piece starting on an even vertex, so the winding holds), and
// every fan piece starts again from the fan's centre.
void SendInPieces(const VertexBuffer* buffer, int kind, GPUTexture* texture, uint32_t format, uint32_t stride)
{
    const int32_t count = buffer->vertexCount;
    // 0x90000 bytes are 16384 vertices of 36 bytes. A longer stride is limited by bytes (48 gives
    // 12288 vertices), a shorter one by kPieceVertices.
    int32_t piece = static_cast<int32_t>(kPieceBytes / stride);
    if (piece > kPieceVertices)
        piece = kPieceVertices;
    switch (kind) {
    case PR_POINTLIST:
    case PR_LINELIST:
    case PR_TRIANGLELIST: {
        const int32_t primitive = kind == PR_POINTLIST ? 1 : kind == PR_LINELIST ? 2 : 3;
        // Rounds down to whole primitives: for triangles 16384 becomes 16383, so none straddles
        // two requests.
        piece -= piece % primitive;
        for (int32_t first = 0; first < count; first += piece)
            SendPiece(buffer, kind, texture, format, stride, first, count - first < piece ? count - first : piece,
                      false);
        break;
    }
    // With 20000 vertices and pieces of 16384, the second piece starts at 16383 and carries 3617.
    // The loop ends when only the shared vertex would be left.
    case PR_LINESTRIP:
        for (int32_t first = 0; first + 1 < count; first += piece - 1)
            SendPiece(buffer, kind, texture, format, stride, first, count - first < piece ? count - first : piece,
                      false);
        break;
    case PR_TRIANGLESTRIP:
        // An even piece makes the step of piece - 2 even too, so pieces start at 0, 16382, 32764
        // and so on.
        piece -= piece % 2;
        for (int32_t first = 0; first + 2 < count; first += piece - 2)
            SendPiece(buffer, kind, texture, format, stride, first, count - first < piece ? count - first : piece,
                      false);
        break;
    case PR_TRIANGLEFAN: {
        if (count < 3)
            break;
        const int32_t firstPiece = count < piece ? count : piece;
        SendPiece(buffer, kind, texture, format, stride, 0, firstPiece, false);
        // Each later piece: the centre, then the rim from the last rim
        // vertex sent on.
        for (int32_t next = firstPiece - 1; next + 1 < count; next += piece - 2) {
            // One place in the piece goes to the centre, leaving piece - 1 for the rim. Moving on
            // by piece - 2 repeats the last rim vertex, without which the triangle between two
            // pieces would be missing.
            const int32_t rim = count - next < piece - 1 ? count - next : piece - 1;
            SendPiece(buffer, kind, texture, format, stride, next, rim, true);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

int32_t VertexBuffer_Create(uint32_t size)
{
    int32_t slot = 0;
    while (slot < s_tableSize && s_vertexBufferTable[slot] != nullptr)
        ++slot;
    if (slot == s_tableSize) {
        const int32_t grown = s_tableSize == 0 ? kFirstTableSize : s_tableSize * 2;
        MemReallocPtr(s_vertexBufferTable, sizeof(VertexBuffer*) * static_cast<size_t>(grown), __FILE__, __LINE__);
        // The memory gained by growing is not cleared, and the slot search takes null to mean
        // free.
        for (int32_t i = s_tableSize; i < grown; ++i)
            s_vertexBufferTable[i] = nullptr;
        s_tableSize = grown;
    }
    VertexBuffer* buffer = static_cast<VertexBuffer*>(MEM_ALLOC_CLEAR(sizeof(VertexBuffer)));
    // At least one byte is allocated, but capacity keeps the size asked for, so a buffer of size 0
    // grows at its first write.
    buffer->storage = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size > 0 ? size : 1));
    buffer->capacity = size;
    // Set by hand because the cleared value 0 is not the "no format" mark.
    buffer->writingFormat = VERTEX_BUFFER_NO_FORMAT;
    buffer->contentsFormat = VERTEX_BUFFER_NO_FORMAT;
    s_vertexBufferTable[slot] = buffer;
    return slot;
}

VertexBuffer* VertexBuffer_Get(int32_t index)
{
    return index >= 0 && index < s_tableSize ? s_vertexBufferTable[index] : nullptr;
}

// Pointers got earlier from VertexBuffer_Get dangle after this; the emptied slot makes later
// lookups give null.
void VertexBuffer_Delete(int32_t index)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (buffer == nullptr)
        return;
    FreeBuffer(buffer);
    s_vertexBufferTable[index] = nullptr;
}

// Starting again discards the vertices counted so far but keeps the storage and its capacity. The
// format is taken in 64 bits so that an id such as 4294967296 is refused instead of being cut to
// 0.
void VertexBuffer_Begin(int32_t index, int64_t format)
{
    VertexBuffer* buffer = Writable(index);
    const VertexFormat* found =
        format >= 0 && format <= UINT32_MAX ? VertexFormat_Find(static_cast<uint32_t>(format)) : nullptr;
    if (found == nullptr) {
        ReportError("Illegal vertex format specified");
        return;
    }
    if (buffer == nullptr) {
        ReportError("Illegal vertex buffer specified");
        return;
    }
    buffer->writtenBits = 0;
    buffer->writingFormat = found->id;
    buffer->writePosition = 0;
    buffer->vertexCount = 0;
    buffer->cursor = 0;
    buffer->elementCount = found->elementCount;
}

void VertexBuffer_End(int32_t index)
{
    VertexBuffer* buffer = Writable(index);
    if (buffer == nullptr) {
        ReportError("Illegal vertex buffer specified.");
        return;
    }
    if (buffer->writtenBits != 0) {
        ReportError("Must finish writing vertex before end.");
        return;
    }
    // From here Submit has a format to read the bytes in, and writers refuse the buffer until the
    // next Begin.
    buffer->contentsFormat = buffer->writingFormat;
    buffer->writingFormat = VERTEX_BUFFER_NO_FORMAT;
}

void VertexBuffer_Freeze(VertexBuffer* buffer)
{
    // An existing copy record is reused, because Submit also calls this to rebuild a released
    // copy. Only the bytes up to writePosition are uploaded, not the spare capacity.
    if (buffer->frozenCopy == nullptr) {
        buffer->frozenCopy = static_cast<DynamicVertexBuffer*>(MEM_ALLOC(sizeof(DynamicVertexBuffer)));
        DynamicVertexBuffer_Init(buffer->frozenCopy);
    }
    DynamicVertexBuffer_Create(buffer->frozenCopy, static_cast<uint32_t>(buffer->contentsFormat), buffer->vertexCount,
                               0);
    DynamicVertexBuffer_Upload(buffer->frozenCopy, buffer->storage, buffer->writePosition);
    buffer->frozen = true;
}

// With capacity 256, position 240 and stride 36, the 276 bytes needed do not fit and the storage
// grows to 256 + 128 + 36 = 420. The sums are 64-bit so they cannot wrap, and the result stops at
// UINT32_MAX.
void VertexBuffer_Reserve(VertexBuffer* buffer, uint32_t stride)
{
    if (uint64_t{buffer->writePosition} + stride <= buffer->capacity)
        return;
    const uint64_t grown = uint64_t{buffer->capacity} + buffer->capacity / 2 + stride;
    const uint32_t capacity = grown > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(grown);
    MemReallocPtr(buffer->storage, capacity, __FILE__, __LINE__);
    // Keeps the rule that storage not yet written is zero, as VertexBuffer_Create left it.
    memset(buffer->storage + buffer->capacity, 0, capacity - buffer->capacity);
    buffer->capacity = capacity;
}

void VertexBuffer_Submit(VertexBuffer* buffer, int kind, GPUTexture* texture)
{
    const uint32_t format = static_cast<uint32_t>(buffer->contentsFormat);
    if (buffer->frozen && VertexBuilder_CanDrawFrozen(kind)) {
        // A released copy shows by its null buffer and is made again from the storage.
        if (buffer->frozenCopy == nullptr || buffer->frozenCopy->buffer == nullptr)
            VertexBuffer_Freeze(buffer);
        // Vertices already waiting in the batch go out first, so this direct draw does not
        // overtake them.
        VertexBuilder_Flush();
        VertexBuilder_DrawBuffer(kind, buffer->vertexCount, 0, format, texture, buffer->frozenCopy);
        return;
    }
    const VertexFormat* found = VertexFormat_Find(format);
    if (found == nullptr) {
        ReportRuntimeError("vertex_submit: vertex format invalid", true);
        return;
    }
    if (Shader_CurrentProgram() == nullptr && !VertexBuilder_FormatSupported(found->usageMask)) {
        ReportRuntimeError("vertex_submit: vertex format not supported by fixed function emulation (at a minimum "
                           "you need position and colour)",
                           true);
        return;
    }
    const uint32_t stride = static_cast<uint32_t>(found->stride);
    // Contents written in another format than the one they are now read
    // in could be shorter than the vertices claim.
    if (stride == 0 || uint64_t{stride} * static_cast<uint32_t>(buffer->vertexCount) > buffer->writePosition)
        return;
    // The limits themselves are excluded: exactly 16384 vertices already go to SendInPieces.
    if (uint64_t{stride} * static_cast<uint32_t>(buffer->vertexCount) < kPieceBytes &&
        buffer->vertexCount < kPieceVertices) {
        if (buffer->vertexCount > 0)
            SendPiece(buffer, kind, texture, format, stride, 0, buffer->vertexCount, false);
        return;
    }
    SendInPieces(buffer, kind, texture, format, stride);
}

// The copy records and the frozen marks stay, which is how the next Submit knows to rebuild.
void VertexBuffer_ReleaseAllFrozen()
{
    for (int32_t i = 0; i < s_tableSize; ++i) {
        VertexBuffer* buffer = s_vertexBufferTable[i];
        if (buffer != nullptr && buffer->frozenCopy != nullptr)
            DynamicVertexBuffer_Release(buffer->frozenCopy);
    }
}

void VertexBuffer_FreeAll()
{
    for (int32_t i = 0; i < s_tableSize; ++i) {
        if (s_vertexBufferTable[i] != nullptr)
            FreeBuffer(s_vertexBufferTable[i]);
    }
    MemFree(s_vertexBufferTable);
    s_vertexBufferTable = nullptr;
    s_tableSize = 0;
}
