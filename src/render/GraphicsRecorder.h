// Recordings of legacy 3D drawing: while a recorder is current, every
// primitive the legacy calls end (D3DPrim.h) is appended to it as
// triangles, lines or points instead of going to the vertex batch. A
// recording is then drawn from three static vertex buffers made at its
// first draw, moved by a translation before the world transform.
//
// Vertices that take the draw colour carry it with bit 0 clear; a recording
// remembers that colour (1 when it has no such vertex) so that a later draw
// colour can be put in place without recording again.
//
// Every recording is also on one list of all recordings, whose GPU buffers
// go when the device does. Main thread only.
#pragma once

#include <cstdint>

#include "render/VertexBuilder.h"

struct GPUTexture;

enum { RECORDED_TRIANGLES, RECORDED_LINES, RECORDED_POINTS, RECORDED_LISTS };

struct RecordedList {
    Vertex36* vertices;
    int32_t count;
    int32_t capacity;
    DynamicVertexBuffer* buffer;
};

struct GraphicsRecorder {
    GraphicsRecorder* next;
    GraphicsRecorder* previous;
    uint32_t colour;  // the remembered draw colour, or 1
    int64_t texture;  // the texture argument it was recorded for
    GPUTexture* gpuTexture;
    RecordedList lists[RECORDED_LISTS];
    GraphicsRecorder* allNext;
    GraphicsRecorder* allPrevious;
};

constexpr uint32_t RECORDER_NO_DRAW_COLOUR = 1;

GraphicsRecorder* GraphicsRecorder_New(uint32_t colour, int64_t texture, GPUTexture* gpuTexture);
void GraphicsRecorder_Free(GraphicsRecorder* recorder);

// The recorder legacy primitives go to; null while none records.
GraphicsRecorder* GraphicsRecorder_Current();
void GraphicsRecorder_SetCurrent(GraphicsRecorder* recorder);

// Appends a primitive of kind 1-6 as list vertices (strips and fans as the
// triangles or lines they make; too short ones add nothing).
void GraphicsRecorder_AddPrimitive(GraphicsRecorder* recorder, int kind, int count, const Vertex36* vertices);
// Puts the draw colour (bit 0 cleared) in place of the remembered one.
void GraphicsRecorder_Recolour(GraphicsRecorder* recorder, uint32_t colour);
// Draws the lists translated by (x, y, z) before the world transform, with
// texture repeat on.
void GraphicsRecorder_Draw(GraphicsRecorder* recorder, float x, float y, float z);
void GraphicsRecorder_ReleaseBuffers(GraphicsRecorder* recorder);
// Device loss: every recording's buffers go; the next draw makes them again.
void GraphicsRecorder_ReleaseAll();
