// A buffer of the audio library: sample data (not copied) with its format,
// in the context's buffer list and at most one source's queue.
//
// Invariants: length = size / frameSize frames; queueOwner is the source
// whose queue holds the buffer (null when in none), and queueNext and
// queuePrev link that queue only.
#pragma once

#include <cstdint>

struct NBOpenALContext;
struct NBOpenALSource;

struct NBOpenALBuffer {
    NBOpenALBuffer* next = nullptr;
    NBOpenALBuffer* prev = nullptr;
    NBOpenALBuffer* queueNext = nullptr;
    NBOpenALBuffer* queuePrev = nullptr;
    NBOpenALSource* queueOwner = nullptr;
    void* data = nullptr;
    uint32_t size = 0;
    int32_t format = 0;
    int32_t frequency = 0;
    int32_t frameSize = 0;
    // Looping sources restart here; always 0.
    uint32_t loopStart = 0;
    uint32_t length = 0;
    // Bit 0: the buffer owns its data and frees it when deleted.
    uint32_t flags = 0;
    uint32_t id = 0;
    // Shown by the audio debug view; "test" until named. An owned name is
    // freed when the buffer is renamed or deleted.
    const char* name = "test";
    bool nameOwned = false;
};

constexpr uint32_t kBufferOwnsData = 1;

// The buffer of that id in the context (null for 0 or an unknown id).
NBOpenALBuffer* NBOpenAL_FindBuffer(NBOpenALContext* context, uint32_t id);
// Unlinks every buffer of the context and frees it with what it owns.
void NBOpenAL_FreeBuffers(NBOpenALContext* context);
