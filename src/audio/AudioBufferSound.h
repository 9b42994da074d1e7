// Buffer sounds (raw PCM from a range of a binary buffer, ids 100000 +
// slot) and play queues (a voice whose source plays buffer sounds one after
// another, ids 200000 + slot; each finished buffer is reported as an
// audio-playback event).
//
// A buffer sound's library buffer points into the binary buffer's memory,
// so the binary buffer's use count is raised while the sound exists and the
// buffer cannot be deleted meanwhile. Main thread only.
#pragma once

#include <cstdint>

class CAudioSound;
class CAudioVoice;

constexpr int32_t kAudioBufferSoundBase = 100000;
constexpr int32_t kAudioQueueBase = 200000;

// The sound of a slot, or null.
CAudioSound* Audio_BufferSoundAt(int32_t slot);
CAudioSound* Audio_PlayQueueAt(int32_t slot);
int32_t Audio_PlayQueueCount();
int32_t Audio_BufferSoundCount();

// type 1 (u8) or 4 (s16); kind 0 mono, 1 stereo, 2 3D (mono). The id, or -1
// with a message.
int32_t Audio_CreateBufferSound(int32_t bufferId, int32_t type, int32_t rate, int32_t offset, int32_t length,
                                int32_t kind);
// 1 when freed, 0 for an id that names no buffer sound.
int32_t Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int32_t type, int32_t rate, int32_t kind);
// Queues a buffer sound of the range on the queue's voice (made by the
// first call); the voice's id, or -1.
int32_t Audio_QueueSound(int32_t queueId, int32_t bufferId, int32_t offset, int32_t length);
// 1 when freed (every buffer still queued reported with queue_shutdown 1), 0
// otherwise.
int32_t Audio_FreePlayQueue(int32_t queueId);
// Takes back the buffers the voice's source has finished, frees their
// buffer sounds and posts one playback event for each.
void Audio_ReleaseQueuedBuffers(CAudioVoice* voice, int32_t queueId, bool shutdown);
// The per-tick pass over the queues.
void Audio_UpdatePlayQueues();
// Frees every buffer sound and queue (shutdown).
void Audio_FreeBufferSounds();
