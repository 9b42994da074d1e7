// Buffer sounds and play queues (see AudioBufferSound.h).
#include "audio/AudioBufferSound.h"

#include <algorithm>
#include <vector>

#include "audio/Audio.h"
#include "audio/AudioServices.h"
#include "audio/AudioStream.h"
#include "audio/AudioVoice.h"
#include "audio/NBOpenAL.h"
#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "console/Console.h"
#include "ds/DsMap.h"
#include "vm/RuntimeError.h"

namespace {

// Both tables own their records. A record's index plus the base of its range is its id, so the
// record at index 3 here is 100003 and the one in s_queues is 200003. Freeing a record leaves a
// null slot that the next creation may take, so an old id can come to name a new sound.
std::vector<CAudioSound*> s_bufferSounds;
std::vector<CAudioSound*> s_queues;

// Kind 2 (3D) falls in with mono; only kind 1 is stereo. The callers have already limited type to
// 1 or 4, so whatever is not 1 is 16-bit.
int32_t FormatOf(int32_t type, int32_t kind)
{
    const bool stereo = kind == 1;
    if (type == 1)
        return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// A slot of -1, which SlotOf gives for an id outside its range, ends as null here, so callers can
// pass its result straight on.
CAudioSound* At(const std::vector<CAudioSound*>& table, int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(table.size()))
        return nullptr;
    return table[static_cast<size_t>(slot)];
}

uint32_t SourceOf(const CAudioVoice* voice)
{
    return Audio_SourceId(voice->sourceIndex);
}

// Frees the record of a buffer-sound slot and empties it.
void FreeSlot(size_t slot)
{
    CAudioSound* sound = s_bufferSounds[slot];
    // Gives back the use count that Audio_CreateBufferSound raised. It has to come before the
    // delete, because the record holds the buffer's id.
    if (Buffer_Standard* buffer = Buffer_Get(sound->bufferId))
        --buffer->useCount;
    delete sound;
    s_bufferSounds[slot] = nullptr;
}

// Unqueues one finished buffer; the binary buffer of its sound (freed), or
// -1 when no buffer sound plays it.
int32_t TakeBackBuffer(const CAudioVoice* voice)
{
    uint32_t buffer = 0;
    // The library writes the id of the buffer it took off the queue. That id is the only link back
    // to the sound, so the table is searched for the record holding it.
    alSourceUnqueueBuffers(SourceOf(voice), 1, &buffer);
    for (size_t i = 0; i < s_bufferSounds.size(); ++i) {
        CAudioSound* sound = s_bufferSounds[i];
        if (sound != nullptr && sound->libraryBuffer == static_cast<int32_t>(buffer)) {
            // Read before the call below, which deletes the record.
            const int32_t bufferId = sound->bufferId;
            Audio_FreeBufferSound(kAudioBufferSoundBase + static_cast<int32_t>(i));
            return bufferId;
        }
    }
    return -1;
}

// Each entry is a key, a number and a string; the null string makes the entry a number.
void PostFinished(int32_t queueId, int32_t bufferId, bool shutdown)
{
    g_AudioServices.postEvent(DsMap_CreateWithEntries(3, "queue_id", static_cast<double>(queueId), nullptr, "buffer_id",
                                                      static_cast<double>(bufferId), nullptr, "queue_shutdown",
                                                      shutdown ? 1.0 : 0.0, nullptr),
                              kAudioEventPlayback);
}

// The slot an id of the range [base, end) names, -1 for any other id:
// compared before any arithmetic, so that no id a script passes overflows.
int32_t SlotOf(int32_t id, int32_t base, int32_t end)
{
    // For the queue range, 200003 gives slot 3, while 100003 gives -1.
    return id >= base && id < end ? id - base : -1;
}

int32_t BufferSoundSlot(int32_t id)
{
    return SlotOf(id, kAudioBufferSoundBase, kAudioQueueBase);
}

int32_t QueueSlot(int32_t id)
{
    return SlotOf(id, kAudioQueueBase, kAudioStreamBase);
}

bool IsQueueId(int32_t id)
{
    // Compares with the table's size only, so the id of a freed queue still passes while its slot
    // is in the table.
    return id >= kAudioQueueBase && id < kAudioQueueBase + static_cast<int32_t>(s_queues.size());
}

}  // namespace

CAudioSound* Audio_BufferSoundAt(int32_t slot)
{
    return At(s_bufferSounds, slot);
}

CAudioSound* Audio_PlayQueueAt(int32_t slot)
{
    return At(s_queues, slot);
}

// The size of the table, freed slots included, and so the bound for walking the slots rather than
// the number of live queues.
int32_t Audio_PlayQueueCount()
{
    return static_cast<int32_t>(s_queues.size());
}

int32_t Audio_BufferSoundCount()
{
    return static_cast<int32_t>(s_bufferSounds.size());
}

// All arguments are checked before a slot is taken, so a refused call changes nothing. After that
// the record sits in the table, and each failure has to delete it and empty the slot again.
int32_t Audio_CreateBufferSound(int32_t bufferId, int32_t type, int32_t rate, int32_t offset, int32_t length,
                                int32_t kind)
{
    if (type != 1 && type != 4) {
        ReportRuntimeError("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    Buffer_Standard* buffer = Buffer_Get(bufferId);
    if (buffer == nullptr) {
        DebugConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferId);
        return -1;
    }
    const int32_t used = buffer->UsedSize();
    if (used == 0) {
        DebugConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferId);
        return -1;
    }
    // A rate out of range is moved to the nearest limit, not refused: 500 becomes 1000 and 96000
    // becomes 48000.
    rate = std::clamp(rate, 1000, 48000);
    if (kind < 0 || kind > 2) {
        ReportRuntimeError("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d",
                           false);
        return -1;
    }
    offset = std::max(offset, 0);
    // A negative length is no range of the buffer either.
    if (length < 0 || static_cast<int64_t>(offset) + length > used) {
        // With 1000 bytes used, offset 900 and length 200 end at 1100 and are refused. The sum is
        // made in 64 bits, since a large offset plus a length could overflow 32.
        DebugConsole->Output(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d\n", offset,
            length);
        return -1;
    }
    // Length 0 asks for the rest of the buffer: 1000 bytes used and offset 200 give 800.
    if (length == 0)
        length = used - offset;
    const size_t slot = Audio_TakeSlot(s_bufferSounds, 16);
    auto* sound = new CAudioSound();
    s_bufferSounds[slot] = sound;
    uint32_t id = 0;
    alGenBuffers(1, &id);
    if (Audio_CheckError("Audio_CreateBufferSound(1)") != AL_NO_ERROR) {
        delete sound;
        s_bufferSounds[slot] = nullptr;
        return -1;
    }
    sound->libraryBuffer = static_cast<int32_t>(id);
    alBufferData(id, FormatOf(type, kind), buffer->Data() + offset, length, rate);
    if (Audio_CheckError("Audio_CreateBufferSound(2)") != AL_NO_ERROR) {
        // Deleted directly and not through FreeSlot, which would lower a use count that has not
        // been raised yet.
        delete sound;
        s_bufferSounds[slot] = nullptr;
        DebugConsole->Output(
            "audio_create_buffer_sound: can't create buffer from this data - please check the parameters\n");
        return -1;
    }
    sound->channels = kind == 1 ? 2 : 1;
    // Bytes divided by bytes per second. At 44100 Hz, 16-bit stereo uses 44100 * 2 * 2 = 176400
    // bytes a second, so 88200 bytes last 0.5 seconds.
    sound->length = static_cast<float>(length) / static_cast<float>(rate * sound->channels * (type == 1 ? 1 : 2));
    sound->bufferId = bufferId;
    sound->sampleRate = rate;
    // Raised only once nothing can fail any more, so that each raise is matched by one FreeSlot.
    ++buffer->useCount;
    return kAudioBufferSoundBase + static_cast<int32_t>(slot);
}

int32_t Audio_FreeBufferSound(int32_t id)
{
    const int32_t slot = BufferSoundSlot(id);
    if (Audio_BufferSoundAt(slot) == nullptr)
        return 0;
    // Voices refer to the sound by id, so they are stopped before the record goes and its slot can
    // be reused. A play queue's voice carries the queue's id, is not matched here and goes on with
    // its other buffers.
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) {
        CAudioVoice* voice = Audio_GetVoice(i);
        if (voice->active && voice->soundId == id)
            Audio_StopVoice(voice, true);
    }
    FreeSlot(static_cast<size_t>(slot));
    return 1;
}

int32_t Audio_CreatePlayQueue(int32_t type, int32_t rate, int32_t kind)
{
    if (kind < 0 || kind > 2) {
        ReportRuntimeError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    rate = std::max(rate, 1000);
    if (type != 1 && type != 4) {
        ReportRuntimeError("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    // The table grows one slot at a time, so it holds no slot that was never given out, and
    // IsQueueId can rely on its size.
    const size_t slot = Audio_TakeSlot(s_queues, 1);
    auto* queue = new CAudioSound();
    // A queue has no library buffer of its own; the sounds queued on it bring theirs.
    queue->libraryBuffer = -1;
    queue->length = 0.0f;
    // The upper limit of the rate; the lower one was applied above, so the result lies in 1000 to
    // 48000.
    queue->sampleRate = std::min(rate, 48000);
    queue->isQueue = true;
    queue->sampleType = type;
    queue->channelKind = kind;
    s_queues[slot] = queue;
    const int32_t id = kAudioQueueBase + static_cast<int32_t>(slot);
    DebugConsole->Output("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueSound(int32_t queueId, int32_t bufferId, int32_t offset, int32_t length)
{
    if (Audio_IsEngineOff())
        return -1;
    const int32_t slot = QueueSlot(queueId);
    CAudioSound* queue = Audio_PlayQueueAt(slot);
    if (queue == nullptr) {
        DebugConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    // The queue's own type, rate and kind are used, so all its sounds share one format.
    const int32_t soundId =
        Audio_CreateBufferSound(bufferId, queue->sampleType, queue->sampleRate, offset, length, queue->channelKind);
    // A failed creation gives -1, which becomes slot -1 and then null, so this one check covers
    // it.
    CAudioSound* sound = Audio_BufferSoundAt(BufferSoundSlot(soundId));
    if (sound == nullptr) {
        DebugConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    // The queue's one voice, made by its first sound; not started here.
    CAudioVoice* voice = Audio_FindVoiceOfSound(queueId);
    if (voice == nullptr) {
        voice = Audio_AllocateVoice(queueId, 10.0f);
        if (voice == nullptr) {
            // Without a voice nothing would ever play or take back the new sound, so it is freed,
            // which also releases the binary buffer.
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        Audio_PrepareVoice(voice, queueId, 10.0f, false);
        Audio_PlaceAtListener(SourceOf(voice), queue->gain, queue->pitch);
        // Model 0 is no distance model, so the queue's volume does not fall off with distance.
        alSourcei(SourceOf(voice), AL_DISTANCE_MODEL, 0);
    }
    if (sound->libraryBuffer != 0) {
        const auto buffer = static_cast<uint32_t>(sound->libraryBuffer);
        alSourceQueueBuffers(SourceOf(voice), 1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            DebugConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        // In OpenAL a looping source does not report its buffers as processed, so looping would
        // keep finished sounds from being taken back.
        alSourcei(SourceOf(voice), AL_LOOPING, 0);
        // A playing queue whose sounds all ended before this one came has a
        // stopped source, which queueing leaves stopped: it plays on from
        // the new sound. A queue not played yet, paused or stopped by the
        // game waits for its play or resume.
        int32_t state = 0;
        alGetSourcei(SourceOf(voice), AL_SOURCE_STATE, &state);
        if (voice->active && voice->stopping == 0 && state == AL_STOPPED)
            Audio_StartVoice(queue, voice);
    }
    if (alGetError() != AL_NO_ERROR)
        DebugConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return voice->voiceId;
}

// The count of finished buffers is read once; one that finishes during the loop waits for the next
// call. Buffers are taken back whatever the voice plays, but events are posted only when its sound
// id is a queue's.
void Audio_ReleaseQueuedBuffers(CAudioVoice* voice, int32_t queueId, bool shutdown)
{
    if (voice == nullptr)
        return;
    int32_t processed = 0;
    alGetSourcei(SourceOf(voice), AL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
        const int32_t bufferId = TakeBackBuffer(voice);
        if (IsQueueId(voice->soundId))
            PostFinished(queueId, bufferId, shutdown);
    }
}

int32_t Audio_FreePlayQueue(int32_t queueId)
{
    const int32_t slot = QueueSlot(queueId);
    CAudioSound* queue = Audio_PlayQueueAt(slot);
    if (queue == nullptr)
        return 0;
    // A queue that never received a sound has no voice, and there is nothing to report.
    if (CAudioVoice* voice = Audio_FindVoiceOfSound(queueId)) {
        // Played and stopped at once, every queued buffer counts as finished.
        alSourcePlay(SourceOf(voice));
        alSourceStop(SourceOf(voice));
        Audio_ReleaseQueuedBuffers(voice, queueId, true);
        Audio_StopVoice(voice, true);
    }
    // Deleted only after its voice has been emptied and stopped, as the voice names the queue by
    // id until then.
    delete queue;
    s_queues[static_cast<size_t>(slot)] = nullptr;
    return 1;
}

void Audio_UpdatePlayQueues()
{
    for (size_t i = 0; i < s_queues.size(); ++i) {
        if (s_queues[i] == nullptr)
            continue;
        const int32_t id = kAudioQueueBase + static_cast<int32_t>(i);
        // A queue without a voice passes null, which the callee ignores.
        Audio_ReleaseQueuedBuffers(Audio_FindVoiceOfSound(id), id, false);
    }
}

// Unlike the single frees, this stops no voices and posts no events; it only returns the binary
// buffers' use counts and deletes the records.
void Audio_FreeBufferSounds()
{
    for (size_t i = 0; i < s_bufferSounds.size(); ++i)
        if (s_bufferSounds[i] != nullptr)
            FreeSlot(i);
    s_bufferSounds.clear();
    for (CAudioSound* queue : s_queues)
        delete queue;
    s_queues.clear();
}
