// A source of the audio library: a current buffer or a queue of buffers, a
// play position, a state, gains, pitch and 3D parameters. The al calls
// change it under the context lock; the mixer reads it and moves it on
// under the same lock.
//
// Invariants: buffersQueued counts the queue; buffersProcessed <=
// buffersQueued, and the first buffersProcessed buffers of the queue are
// the processed ones; the current buffer, when set, is the one the play
// position refers to.
#pragma once

#include <cstdint>

#include "audio/NBOpenAL.h"

struct NBOpenALBuffer;

struct NBOpenALSource {
    NBOpenALSource* next = nullptr;
    NBOpenALSource* prev = nullptr;
    NBOpenALBuffer* queueFirst = nullptr;
    NBOpenALBuffer* queueLast = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    uint32_t listenerMask = 1;
    uint32_t id = 0;
    int32_t state = AL_INITIAL;
    // Set by alSourcePlay: the next mix pass starts from its own gains.
    bool firstMix = false;
    bool unspatialised = false;
    // The channel gains and pitch factor the mixer applied last.
    float channelGains[9] = {};
    float appliedPitch = 0.0f;
    int64_t playTimestamp = 0;
    // Frames the last mix pass played after a delayed start (0: a whole
    // block).
    int32_t delayedFrames = 0;
    float pitch = 1.0f;
    float appliedGain = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    bool sourceRelative = false;
    bool looping = false;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    // Whole frames and a fraction in 1/16384 of a frame.
    uint32_t playPosition = 0;
    uint32_t playFraction = 0;
    float dopplerFactor = 1.0f;
    NBOpenALBuffer* currentBuffer = nullptr;
    int32_t sourceType = AL_UNDETERMINED;
    // The doppler pitch factor of the last mix pass.
    float dopplerPitch = 1.0f;
};

// The source of that id in the context's list (null when none).
NBOpenALSource* NBOpenAL_FindSource(NBOpenALContext* context, uint32_t id);
// Takes the buffer out of every source of the context that plays or
// queues it, before it is deleted.
void NBOpenAL_DetachBuffer(NBOpenALContext* context, NBOpenALBuffer* buffer);
// Frees every source of the context, in its list and on its free list.
void NBOpenAL_FreeSources(NBOpenALContext* context);
