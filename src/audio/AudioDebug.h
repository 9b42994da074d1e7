// What the audio debug views read of the engine (the overlay draws them,
// overlay/AudioDebugView.h): a copy of each library source's state for the
// list of sources ("-audiodebug", audio_debug), and of the synchronised
// group audio_sync_group_debug chose. The copies are taken under the
// library's lock and hold no pointer into the library.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A buffer queued on a source, and how far the source has played into it
// in hundredths (-1 when it is not the buffer playing, or it is empty).
struct AudioQueuedBufferDebug {
    int32_t id = 0;
    int32_t playedPercent = -1;
};

struct AudioSourceDebug {
    uint32_t id = 0;
    // The library's state word (AL_PLAYING, AL_PAUSED, AL_STOPPED, …).
    int32_t state = 0;
    // The buffer playing, -1 when no active voice plays it.
    int32_t voicedBuffer = -1;
    int32_t buffersProcessed = 0;
    int32_t buffersQueued = 0;
    float pitch = 1.0f;
    // The current buffer's name, "none" without one.
    std::string bufferName;
    uint32_t playPosition = 0;
    std::vector<AudioQueuedBufferDebug> queue;
};

// Every source of the current context in its list's order; false (and
// nothing) when there is no context.
bool Audio_DebugSources(std::vector<AudioSourceDebug>* sources);

struct AudioSyncChannelDebug {
    // The asked sound's file name, when it has one.
    std::string fileName;
    bool named = false;
    // The sound is louder than silence.
    bool audible = false;
    int32_t channels = 1;
    int32_t rate = 44100;
    // The channel's length in bytes (INT64_MAX while unknown), the length
    // shown as its size (0 unless the group's source has started and the
    // length is known) and the group's position within it.
    int64_t length = 0;
    int64_t shownBytes = 0;
    int64_t position = 0;
};

struct AudioSyncGroupDebug {
    // The chosen group's index, and the number of groups in use.
    int32_t index = -1;
    int32_t used = 0;
    // Whether the index names a group; the rest is read only then.
    bool exists = false;
    // Its source's state word, buffers queued, and how far into the first
    // queued buffer it plays, in hundredths.
    int32_t state = 0;
    int32_t queued = 0;
    int64_t firstPlayedPercent = 0;
    int32_t added = 0;
    int32_t restarts = 0;
    // The first `added` channels.
    std::vector<AudioSyncChannelDebug> channels;
};

// The chosen group's state; false when none is chosen (-1).
bool Audio_DebugSyncGroup(AudioSyncGroupDebug* group);
