// What the audio engine asks of the layers above it: posting its
// asynchronous events (audio groups loaded, play-queue buffers finished,
// recorded samples), which the asynchronous pass delivers. The start-up
// driver fills the record once (platform/Services.h); a slot's stand-in (a
// test without the pass) drops the event, destroying its map and buffer.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "vm/ServicesRecord.h"

// The stand-ins: the map (and the buffer) are destroyed, no event is raised.
void AudioServices_DropEvent(int32_t mapId, int32_t kind);
void AudioServices_DropEventWithBuffer(int32_t mapId, int32_t bufferId, int32_t kind);

struct AudioServices {
    // An asynchronous event of the kind with the filled map, raised by the
    // next pass, which then destroys the map.
    void (*postEvent)(int32_t mapId, int32_t kind) = AudioServices_DropEvent;
    // The same, and the pass frees the buffer after the event.
    void (*postEventWithBuffer)(int32_t mapId, int32_t bufferId, int32_t kind) = AudioServices_DropEventWithBuffer;
};
#define AUDIO_SERVICES_SLOTS(X)                                                                                        \
    X(postEvent)                                                                                                       \
    X(postEventWithBuffer)
SERVICES_RECORD_LISTED(AudioServices, AUDIO_SERVICES_SLOTS)
extern AudioServices g_AudioServices;

// Asynchronous event kinds the engine posts.
constexpr int32_t kAudioEventGroupLoaded = 72;
constexpr int32_t kAudioEventRecording = 73;
constexpr int32_t kAudioEventPlayback = 74;
constexpr int32_t kAudioEventSystem = 75;
