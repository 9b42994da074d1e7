// The Ogg Vorbis layer between the audio engine and the audio library:
// sounds decoded whole into one library buffer (DecompressOgg), and Ogg
// sounds streamed through two library buffers per voice, refilled by a
// streaming thread, and synchronised groups that mix several Ogg sounds into
// one source in step (AudioOggSync.cpp).
//
// Streaming channels live in four pools; the voice whose source index is v
// plays on channel v / 4 of pool v % 4, on the engine's source v. A pool is
// created at its first use and has its own lock ("OggMutex") and thread
// ("OggThread"). The main thread only sets a channel's command under the
// pool's lock and reads its active flag; the pool's thread takes the
// commands at the start of each tick and then works without the lock. The
// main thread never holds a pool's lock while it calls the library.
//
// Errors of the threads are kept in the pool's (or the group's) error text
// and printed on the main thread by COggAudio::Update.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <tremor/ivorbisfile.h>

#include "host/HostThread.h"
#include "vm/Mutex.h"

class CAudioSound;
class CAudioVoice;

// Command bits a channel's command byte holds.
constexpr uint8_t kOggPlay = 1;
constexpr uint8_t kOggLoop = 2;
constexpr uint8_t kOggStop = 8;
constexpr uint8_t kOggOffset = 0x10;

constexpr int32_t kOggHalfSize = 16384;

// The error text of a pool or a group: messages of its thread, printed by the
// main thread.
struct OggErrorText {
    char text[2048] = {};
    bool set = false;
    // Appends one message (at most 255 characters; the text stops at 2047).
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints "(%d): " and the text on the debug console and clears it.
    void Flush(int32_t index);
};

// One streaming channel.
struct SOggChannel {
    SOggChannel();
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    // Opens the sound (memory or file); false with the error written.
    bool Open(OggErrorText* errors);
    // ov_clear of an open decoder.
    void Close();
    // Reads with ov_read into the next half until it holds 16384 bytes, looping
    // back to the start at the end when loop is set; the bytes read (0 at the
    // end or on an error, which switches the half).
    int32_t Decode(bool loop, OggErrorText* errors);

    OggVorbis_File file{};
    bool open = false;
    int32_t channels = 1;
    int32_t rate = 44100;
    char* block = nullptr;
    int32_t nextHalf = 0;
    uint32_t buffers[2] = {};
    bool buffersMade = false;
    uint32_t source = 0;
    int32_t streamId = -1;
    CAudioSound* sound = nullptr;
    CAudioSound* asked = nullptr;
    size_t readOffset = 0;
    // 0 idle, 1 playing once, 2 looping, 3 finished.
    int32_t state = 0;
    // Under the pool's lock.
    bool active = false;
    uint8_t command = 0;
    // A pending play's pause mark (the thread does not act on it).
    bool paused = false;
    int32_t listenerMask = 1;
    int32_t finishedBuffers = 0;
    float offset = 0.0f;
    int32_t offsetMs = 0;
    // Synchronised groups: the gain of the last block mixed and the sound's
    // length in samples.
    float lastGain = 1.0f;
    int64_t soundLength = INT64_MAX;
};

struct SOggChannelPool {
    OggErrorText errors;
    bool stop = false;
    bool created = false;
    std::vector<SOggChannel*> channels;
    int32_t index = 0;
    std::vector<uint8_t> snapshot;
    Mutex lock{"OggMutex"};
    HostThread thread{};
    std::atomic<bool> running{false};
};

struct SOggSyncGroup;
struct AudioSyncGroupDebug;

class COggAudio {
public:
    // pool count := pools, channel count := channels - channels % pools; the
    // pools are made empty (created at their first use).
    void Init(int32_t pools, int32_t channels);
    int32_t ChannelCount() const { return m_channelCount; }

    // Plays the sound on the channel of source v (syncGroup -1) or adds it to
    // a synchronised group. Without a group: v / 4, or -1 when the sound's
    // file cannot be found or v has no channel.
    int32_t PlaySound(int32_t v, CAudioSound* sound, bool loop, float start, int32_t listenerMask, int32_t syncGroup);
    void StopStream(int32_t v);
    void PauseStream(int32_t v);
    void ResumeStream(int32_t v);
    void SeekStream(int32_t v, float seconds);
    // The channel of source v (syncGroup -1), or the group's channel of that
    // stream id; null for none. Main thread.
    SOggChannel* FindChannel(int32_t v, int32_t syncGroup);
    // Resolves a file-backed sound's path and reads its rate, channels and
    // length.
    void EnsureStreamInfo(CAudioSound* sound);
    // The per-tick pass over the voices (Audio_Tick).
    void Update();
    // Whether a channel of a pool is active with the sound (destroyed streams
    // wait for it).
    bool IsSoundActive(const CAudioSound* sound);
    // Stops and frees every pool, then every synchronised group.
    void Shutdown();

    // Synchronised groups (AudioOggSync.cpp).
    int32_t CreateSyncGroup(bool loop);
    void PlaySyncGroup(int32_t index);
    void StopSyncGroup(int32_t index);
    void PauseSyncGroup(int32_t index);
    void ResumeSyncGroup(int32_t index);
    bool IsSyncGroupPlaying(int32_t index);
    double GetSyncGroupPosition(int32_t index);
    void DestroySyncGroup(int32_t index);
    void SetDebugSyncGroup(int32_t index) { m_debugGroup = index; }
    int32_t DebugSyncGroup() const { return m_debugGroup; }
    // The chosen group's state for its debug view (AudioDebug.h); false
    // when none is chosen.
    bool DebugSyncGroupState(AudioSyncGroupDebug* out);
    // The library source a group plays through (0 for none).
    uint32_t SyncGroupSource(int32_t index);
    // The group of a slot, or null.
    SOggSyncGroup* SyncGroup(int32_t index);

private:
    // The pool of source v, created when needed; null when it cannot be.
    SOggChannelPool* PoolFor(int32_t v);
    bool CreatePool(SOggChannelPool* pool);
    void DestroyPool(SOggChannelPool* pool);
    int32_t AddToSyncGroup(int32_t index, CAudioSound* sound, bool loop, float start, int32_t listenerMask);
    void DestroySyncGroups();
    void UpdateSyncGroups();
    SOggChannel* FindSyncChannel(int32_t index, int32_t streamId);

    std::vector<SOggChannelPool*> m_pools;
    std::vector<SOggSyncGroup*> m_groups;
    int32_t m_poolCount = 0;
    int32_t m_channelCount = 0;
    int32_t m_debugGroup = -1;
};

extern COggAudio g_OggAudio;

// Sets the command of a channel (under its lock): play, with the loop bit,
// the start offset (bit 4 when above 0), the mask and the sound asked for.
void Ogg_SetPlayCommand(SOggChannel* channel, CAudioSound* sound, bool loop, float start, int32_t listenerMask);
// Takes every finished buffer off a source's queue (after a stop: all).
void Ogg_UnqueueAll(uint32_t source);
// The vorbisfile callbacks over a sound held in memory (the channel is the
// data source).
ov_callbacks Ogg_MemoryCallbacks();
// Opens a file (UTF-8 path) into the decoder; errors into the text when one
// is given.
bool Ogg_OpenFile(const char* path, OggVorbis_File* file, OggErrorText* errors);
// Resolves a file-backed sound's path in the bundle area (keeping it when the
// file exists); false when it does not exist.
bool Ogg_ResolveStreamPath(CAudioSound* sound);
// Fills the sound's length, rate, channels and total samples.
void Ogg_ReadStreamInfo(CAudioSound* sound);
// The most bytes of samples a sound decoded on load may take (a longer one
// is for streaming): 25 minutes of stereo at 44.1 kHz.
constexpr int64_t kOggMostDecodedBytes = int64_t{256} << 20;
// Decodes a whole Ogg sound held in memory into a new library buffer that
// owns its samples; 0 on failure, and 0 with a message for a sound that
// decodes to more than mostBytes. The block grows with what is decoded: the
// length the stream's last page claims is not trusted.
uint32_t DecompressOgg(CAudioSound* sound, int64_t mostBytes = kOggMostDecodedBytes);
