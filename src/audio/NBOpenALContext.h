// The context of the audio library: the listener, the play mask, the lock
// "ALC" and the lists of sources and buffers, with the device it mixes for.
// One context is current at a time (any thread may read which); the error
// word is process-wide and written by every failing call.
#pragma once

#include <cstdint>

#include "audio/NBOpenAL.h"
#include "vm/Mutex.h"

class ALCdevice_struct;
struct NBOpenALBuffer;
struct NBOpenALSource;

struct NBOpenALContext {
    int32_t lastError = 0;
    // Kept for alDistanceModel only: each source carries its own model.
    int32_t distanceModel = 0;
    float listenerPosition[3] = {};
    float listenerVelocity[3] = {};
    float listenerUp[3] = {0.0f, 1.0f, 0.0f};
    float listenerAt[3] = {0.0f, 0.0f, -1.0f};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t playMask = 1;
    // Re-entrant: a call may call another while holding it.
    Mutex lock{"ALC"};
    NBOpenALSource* sourceFirst = nullptr;
    NBOpenALSource* sourceLast = nullptr;
    uint32_t nextSourceId = 1;
    // Released source records, last released first; linked through next.
    NBOpenALSource* freeSources = nullptr;
    NBOpenALBuffer* bufferFirst = nullptr;
    NBOpenALBuffer* bufferLast = nullptr;
    uint32_t nextBufferId = 1;
    ALCdevice_struct* device = nullptr;
};

NBOpenALContext* NBOpenAL_CurrentContext();
// Records an error in the context and the process-wide error word.
void NBOpenAL_SetError(NBOpenALContext* context, int32_t error);
// Sets the process-wide error word alone (device set-up, before a context).
void NBOpenAL_SetErrorWord(int32_t error);

// Holds the current context's lock for a scope; context() is null (and
// nothing is held) when no context is current.
class NBOpenALLock {
public:
    NBOpenALLock();
    ~NBOpenALLock();
    NBOpenALLock(const NBOpenALLock&) = delete;
    NBOpenALLock& operator=(const NBOpenALLock&) = delete;
    NBOpenALContext* context() const { return m_context; }

private:
    NBOpenALContext* m_context;
};

// A getter's frame, under the lock: nothing without a context; a null out
// gives AL_INVALID_VALUE, an id find does not know AL_INVALID_NAME, and a
// parameter read (record, out) does not serve (it returns false)
// AL_INVALID_ENUM.
template <typename Record, typename Out, typename Read>
void NBOpenAL_Query(Record* (*find)(NBOpenALContext*, uint32_t), uint32_t id, Out* out, Read read)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return;
    if (out == nullptr) {
        NBOpenAL_SetError(context, AL_INVALID_VALUE);
        return;
    }
    const Record* record = find(context, id);
    if (record == nullptr)
        NBOpenAL_SetError(context, AL_INVALID_NAME);
    else if (!read(record, out))
        NBOpenAL_SetError(context, AL_INVALID_ENUM);
}
