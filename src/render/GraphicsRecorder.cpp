// Recordings of legacy 3D drawing (see GraphicsRecorder.h).
#include "render/GraphicsRecorder.h"

#include <cstring>

#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "vm/MemoryManager.h"

namespace {

// A borrowed pointer: changing it neither frees nor finishes the recorder it held before.
// GraphicsRecorder_Free clears it when its target goes away, so D3DPrim_End does not append to
// freed memory.
GraphicsRecorder* s_current = nullptr;
// Head of the list linked through allNext and allPrevious, newest recorder first.
GraphicsRecorder* s_all = nullptr;

// Room for n more vertices: the capacity becomes n when it was 0 and then
// doubles until they fit.
Vertex36* Grow(RecordedList* list, int32_t n)
{
    if (list->count + n > list->capacity) {
        // Widened to 64 bits so that the doubling itself cannot overflow. With capacity 6, count 6
        // and n 3 the capacity becomes 12; an empty list asked for 6 gets exactly 6.
        int64_t capacity = list->capacity == 0 ? n : list->capacity;
        while (capacity < list->count + n)
            capacity *= 2;
        // The block may move here, so a pointer returned earlier for this list is no longer valid
        // after another Grow.
        MemReallocPtr(list->vertices, sizeof(Vertex36) * static_cast<size_t>(capacity), __FILE__, __LINE__);
        list->capacity = static_cast<int32_t>(capacity);
    }
    Vertex36* out = list->vertices + list->count;
    // The count goes up before the vertices exist, so the caller must fill all n of them.
    list->count += n;
    return out;
}

// The null left behind tells GraphicsRecorder_Draw to build the buffer again from the vertices in
// main memory, which stay untouched.
void ReleaseList(RecordedList* list)
{
    if (list->buffer == nullptr)
        return;
    DynamicVertexBuffer_Release(list->buffer);
    MemFree(list->buffer);
    list->buffer = nullptr;
}

}  // namespace

GraphicsRecorder* GraphicsRecorder_New(uint32_t colour, int64_t texture, GPUTexture* gpuTexture)
{
    // Cleared memory matters: Grow relies on zero counts and capacities, and Draw on null buffers.
    GraphicsRecorder* recorder = static_cast<GraphicsRecorder*>(MEM_ALLOC_CLEAR(sizeof(GraphicsRecorder)));
    recorder->colour = colour;
    recorder->texture = texture;
    recorder->gpuTexture = gpuTexture;
    recorder->allNext = s_all;
    if (s_all != nullptr)
        s_all->allPrevious = recorder;
    s_all = recorder;
    return recorder;
}

void GraphicsRecorder_Free(GraphicsRecorder* recorder)
{
    if (recorder == nullptr)
        return;
    // Buffers and vertex blocks go first, then the recorder leaves the list, and its own memory
    // goes last because the unlinking still reads its links.
    GraphicsRecorder_ReleaseBuffers(recorder);
    for (RecordedList& list : recorder->lists)
        MemFree(list.vertices);
    // Without a predecessor it is the head, so s_all has to move on instead.
    if (recorder->allPrevious != nullptr)
        recorder->allPrevious->allNext = recorder->allNext;
    else
        s_all = recorder->allNext;
    if (recorder->allNext != nullptr)
        recorder->allNext->allPrevious = recorder->allPrevious;
    if (s_current == recorder)
        s_current = nullptr;
    MemFree(recorder);
}

GraphicsRecorder* GraphicsRecorder_Current()
{
    return s_current;
}

void GraphicsRecorder_SetCurrent(GraphicsRecorder* recorder)
{
    s_current = recorder;
}

void GraphicsRecorder_AddPrimitive(GraphicsRecorder* recorder, int kind, int count, const Vertex36* v)
{
    if (count <= 0)
        return;
    switch (kind) {
    case PR_POINTLIST:
        memcpy(Grow(&recorder->lists[RECORDED_POINTS], count), v, sizeof(Vertex36) * static_cast<size_t>(count));
        break;
    case PR_LINELIST:
        memcpy(Grow(&recorder->lists[RECORDED_LINES], count), v, sizeof(Vertex36) * static_cast<size_t>(count));
        break;
    case PR_LINESTRIP: {
        if (count < 2)
            break;
        // Each inner point ends one line and starts the next: 4 points make 3 lines, or 6
        // vertices.
        Vertex36* out = Grow(&recorder->lists[RECORDED_LINES], 2 * (count - 1));
        for (int i = 0; i + 1 < count; ++i) {
            *out++ = v[i];
            *out++ = v[i + 1];
        }
        break;
    }
    case PR_TRIANGLELIST:
        memcpy(Grow(&recorder->lists[RECORDED_TRIANGLES], count), v, sizeof(Vertex36) * static_cast<size_t>(count));
        break;
    case PR_TRIANGLESTRIP: {
        if (count < 3)
            break;
        // Every vertex after the second closes a triangle: 5 strip vertices make 3 triangles, or 9
        // list vertices.
        Vertex36* out = Grow(&recorder->lists[RECORDED_TRIANGLES], 3 * (count - 2));
        for (int i = 0; i + 2 < count; ++i) {
            // Odd triangles of a strip wind the other way, so their outer vertices are swapped: i
            // = 1 gives v[3], v[2], v[1]. Without this every second triangle would face backwards
            // in the list.
            const bool odd = i % 2 != 0;
            *out++ = v[odd ? i + 2 : i];
            *out++ = v[i + 1];
            *out++ = v[odd ? i : i + 2];
        }
        break;
    }
    case PR_TRIANGLEFAN: {
        if (count < 3)
            break;
        Vertex36* out = Grow(&recorder->lists[RECORDED_TRIANGLES], 3 * (count - 2));
        // Five vertices give (0,1,2), (0,2,3) and (0,3,4), all sharing the centre.
        for (int k = 1; k + 1 < count; ++k) {
            *out++ = v[0];
            *out++ = v[k];
            *out++ = v[k + 1];
        }
        break;
    }
    default:
        break;
    }
}

void GraphicsRecorder_Recolour(GraphicsRecorder* recorder, uint32_t colour)
{
    // A set bit 0 marks a recording without draw-colour vertices, so there is nothing to replace.
    if ((recorder->colour & 1u) != 0)
        return;
    // Keeping bit 0 clear lets the next recolouring find the same vertices, and keeps them
    // distinct from explicit colours, whose bit 0 is set.
    const uint32_t fresh = colour & ~1u;
    for (RecordedList& list : recorder->lists) {
        for (int32_t i = 0; i < list.count; ++i) {
            if (list.vertices[i].colour == recorder->colour)
                list.vertices[i].colour = fresh;
        }
    }
    // The GPU buffers still hold the old colour; dropping them makes the next draw upload the
    // changed vertices.
    GraphicsRecorder_ReleaseBuffers(recorder);
    recorder->colour = fresh;
}

void GraphicsRecorder_Draw(GraphicsRecorder* recorder, float x, float y, float z)
{
    // Taken by value, since the world matrix is replaced below and must be put back unchanged at
    // the end.
    const Matrix world = Graphics_GetMatrix(MATRIX_WORLD);
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Multiply(Matrix_Translation(x, y, z), world));
    Graphics_MarkCullRectDirty();
    const bool repeat = Graphics_GetTextureRepeat();
    Graphics_SetTextureRepeat(true);
    // Indexed by the RECORDED_ values, so the order must match that enum.
    static constexpr int kKinds[RECORDED_LISTS] = {PR_TRIANGLELIST, PR_LINELIST, PR_POINTLIST};
    for (int l = 0; l < RECORDED_LISTS; ++l) {
        RecordedList& list = recorder->lists[l];
        if (list.count == 0)
            continue;
        if (list.buffer == nullptr) {
            list.buffer = static_cast<DynamicVertexBuffer*>(MEM_ALLOC(sizeof(DynamicVertexBuffer)));
            DynamicVertexBuffer_Init(list.buffer);
            DynamicVertexBuffer_Create(list.buffer, VERTEX_FORMAT_NORMAL, list.count, 0);
            // A failed creation drops the empty wrapper again, so a later draw retries; the other
            // lists are still drawn.
            if (list.buffer->buffer == nullptr) {
                ReleaseList(&list);
                continue;
            }
            DynamicVertexBuffer_Upload(list.buffer, list.vertices,
                                       static_cast<uint32_t>(sizeof(Vertex36)) * static_cast<uint32_t>(list.count));
        }
        VertexBuilder_DrawBuffer(kKinds[l], list.count, 0, VERTEX_FORMAT_NORMAL, recorder->gpuTexture, list.buffer);
    }
    Graphics_SetTextureRepeat(repeat);
    Graphics_SetMatrix(MATRIX_WORLD, world);
    Graphics_MarkCullRectDirty();
}

void GraphicsRecorder_ReleaseBuffers(GraphicsRecorder* recorder)
{
    for (RecordedList& list : recorder->lists)
        ReleaseList(&list);
}

void GraphicsRecorder_ReleaseAll()
{
    for (GraphicsRecorder* recorder = s_all; recorder != nullptr; recorder = recorder->allNext)
        GraphicsRecorder_ReleaseBuffers(recorder);
}
