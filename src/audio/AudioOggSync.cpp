// Synchronised groups of the Ogg layer: several Ogg sounds decoded in step,
// mixed with their gains into one 16-bit block and streamed through one
// library source. Each block seeks every sound to the group's frame count
// modulo the sound's length, so sounds of different lengths loop in step and
// a silent sound rejoins at the right place.
//
// Every sound of a group is mixed as if it had the channel count and rate of
// the group's first sound; a sound that differs is refused when the group
// opens it.
#include <cstdlib>
#include <cstring>

#include "audio/Audio.h"
#include "audio/AudioDebug.h"
#include "audio/AudioOgg.h"
#include "audio/NBOpenAL.h"
#include "console/Console.h"
#include "vm/Timing.h"

// Plays groups of sounds as one stream on a thread per group. Calls on the main thread fill
// channel slots and raise request flags under the group's lock; SyncThread takes both once a tick
// and does the decoding, mixing and queueing without the lock. StartGroup opens the sounds and
// queues two blocks, then Refill replaces each finished block, with framesSubmitted as the clock
// that keeps the sounds in step. Sounds have to be added before the play request, because channels
// are opened only at a start. A failed start ends the thread, and UpdateSyncGroups later destroys
// the group.
struct SOggSyncGroup {
    OggErrorText errors;
    // Set by the thread under the lock when a start fails; the thread then leaves its loop and the
    // main thread destroys the group.
    bool failed = false;
    bool stop = false;
    // True once the thread has been started, which means it must be joined before the group is
    // freed.
    bool created = false;
    std::vector<SOggChannel*> channels;
    // Slots handed out so far, never left above the number of channels.
    int32_t added = 0;
    int32_t index = 0;
    // Frames of the blocks the source has finished (read by the main thread).
    std::atomic<int64_t> positionBase{0};
    // Frames decoded and handed to the source since the last start. It runs up to two blocks ahead
    // of positionBase, and only the thread uses it.
    int64_t framesSubmitted = 0;
    int32_t restarts = 0;
    std::vector<uint8_t> snapshot;
    Mutex lock{"OggMutex"};
    HostThread thread{};
    std::atomic<bool> running{false};
    // The four requests are flags, not a queue: the same request made twice before a tick is acted
    // on once.
    bool stopRequest = false;
    bool playRequest = false;
    bool pauseRequest = false;
    bool resumeRequest = false;
    bool loop = false;
    // The main thread's view: it follows the play and stop requests, not the source, so it stays
    // true during a pause.
    bool playing = false;
    // The allocation that both halves point into; this pointer is the one to free, as the halves
    // start at an aligned address inside it.
    char* mix = nullptr;
    char* halves[2] = {};
    int32_t nextHalf = 0;
    uint32_t buffers[2] = {};
    uint32_t source = 0;
    // Of the first sound, for every block.
    int32_t format = AL_FORMAT_STEREO16;
    int32_t rate = 44100;
    // Bytes of one frame over all channels: 2 for mono, 4 for stereo.
    int32_t frameBytes = 4;
};

namespace {

// One stereo block at 44.1 kHz lasts about 93 ms, so several ticks pass before a queued block runs
// out.
constexpr int32_t kSyncTickMs = 16;
// Below this gain a sound is not decoded at all, which saves the work for muted sounds.
constexpr float kSilent = 0.01f;

// Runs on the group's thread. The decoder and state belong to that thread, but active is shared,
// so the lock is taken for that write alone; the callers here do not hold it.
void CloseChannel(SOggSyncGroup* group, SOggChannel* channel)
{
    channel->Close();
    channel->state = 0;
    channel->finishedBuffers = 0;
    MutexGuard guard(group->lock);
    channel->active = false;
}

// Decodes the channel's next block into its own half and mixes it into the
// group's half with a gain ramp from the last block's gain to the sound's.
int32_t DecodeAndMix(SOggSyncGroup* group, SOggChannel* channel, bool loop)
{
    // The address is taken before the call because Decode can switch nextHalf.
    const auto* samples = reinterpret_cast<const int16_t*>(channel->block + channel->nextHalf * kOggHalfSize);
    const int32_t bytes = channel->Decode(loop, &group->errors);
    if (bytes <= 0)
        return 0;
    auto* out = reinterpret_cast<int16_t*>(group->halves[group->nextHalf]);
    const float start = channel->lastGain;
    const float end = channel->sound != nullptr ? channel->sound->gain : 1.0f;
    const int32_t count = bytes / 2;
    // The gain moves in a straight line so that a volume change does not click. From 0.5 to 1.0
    // over 8192 samples, sample 0 gets 0.5 and sample 4096 gets 0.75; the next block starts at
    // exactly 1.0 through lastGain. The result is added to what earlier sounds left in the half,
    // so the half must be zeroed before the first sound of a block.
    for (int32_t i = 0; i < count; ++i) {
        const float gain = start + (end - start) * static_cast<float>(i) / static_cast<float>(count);
        int32_t value = static_cast<int32_t>(gain * samples[i] + out[i]);
        // The sum of several loud sounds can pass the 16-bit range; without the clamp the cast
        // would wrap it into loud noise.
        value = value > 32767 ? 32767 : (value < -32767 ? -32767 : value);
        out[i] = static_cast<int16_t>(value);
    }
    channel->lastGain = end;
    return bytes;
}

// Opens the first n channels and mixes their first blocks; false when one
// cannot be opened or does not match the first sound.
bool OpenChannels(SOggSyncGroup* group, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        SOggChannel* channel = group->channels[static_cast<size_t>(i)];
        if (channel->sound == nullptr)
            continue;
        // Starting at the sound's own gain makes the first block's ramp flat.
        channel->lastGain = channel->sound->gain;
        if (!channel->Open(&group->errors)) {
            group->errors.Add("failed to open stream file!");
            return false;
        }
        const SOggChannel* first = group->channels[0];
        // Samples are mixed one to one, so the layouts must agree: a block of 8192 samples is 8192
        // mono frames but only 4096 stereo frames. On a mismatch the channels already opened stay
        // open until the thread closes them on its way out.
        if (i > 0 && first->open && (channel->channels != first->channels || channel->rate != first->rate)) {
            group->errors.Add("sync group sound %d does not match the first sound's channels and rate\n", i);
            return false;
        }
        channel->state = 2;
        channel->finishedBuffers = 0;
        const ogg_int64_t total = ov_pcm_total(&channel->file, -1);
        // A length that is unknown or zero becomes INT64_MAX, which keeps the modulo in
        // DecodeBlock from dividing by zero and leaves the frame count unchanged.
        channel->soundLength = total > 0 ? total : INT64_MAX;
        channel->nextHalf = 0;
        // A silent sound stays open without being decoded; DecodeBlock seeks it to the right place
        // once its gain rises.
        if (channel->sound->gain < kSilent)
            continue;
        if (DecodeAndMix(group, channel, true) <= 0)
            CloseChannel(group, channel);
    }
    return true;
}

// Mixes the block that begins at framesSubmitted into the group's next half. The caller zeroes the
// half first and advances framesSubmitted afterwards; a channel that gives no data is closed and
// skipped from then on.
void DecodeBlock(SOggSyncGroup* group, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        SOggChannel* channel = group->channels[static_cast<size_t>(i)];
        if (!channel->open || channel->sound == nullptr)
            continue;
        // With 12288 frames submitted, a sound of 10000 frames continues at frame 2288.
        const int64_t target = group->framesSubmitted % channel->soundLength;
        // Both gains must be low: a sound just turned down still needs one block to fade out, and
        // one just turned up needs one to fade in.
        if (channel->lastGain < kSilent && channel->sound->gain < kSilent)
            continue;
        ++channel->finishedBuffers;
        // A sound decoded without a gap is already at its target, so the costly seek is left to
        // those that were skipped or have drifted.
        if (ov_pcm_tell(&channel->file) != target)
            ov_pcm_seek(&channel->file, target);
        if (DecodeAndMix(group, channel, group->loop) <= 0)
            channel->state = 3;
        if (channel->state == 3)
            CloseChannel(group, channel);
    }
}

// Gives 4096 frames for stereo and 8192 for mono. It depends on frameBytes, so StartGroup sets
// that before its first call.
int32_t BlockFrames(const SOggSyncGroup* group)
{
    return kOggHalfSize / group->frameBytes;
}

// A play request: both halves from the start of every sound, then play.
// False when the sounds cannot be opened.
bool StartGroup(SOggSyncGroup* group, int32_t n)
{
    memset(group->halves[0], 0, kOggHalfSize);
    memset(group->halves[1], 0, kOggHalfSize);
    group->framesSubmitted = 0;
    group->nextHalf = 0;
    if (!OpenChannels(group, n))
        return false;
    // The format can be read only now, because opening the first sound is what fills in its
    // channels and rate.
    const SOggChannel* first = group->channels[0];
    group->format = first->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    group->rate = first->rate;
    group->frameBytes = 2 * first->channels;
    alBufferData(group->buffers[0], group->format, group->halves[0], kOggHalfSize, group->rate);
    // DecodeBlock mixes into the half nextHalf names, so it must point at the second half before
    // the second block is decoded.
    group->nextHalf = 1;
    group->framesSubmitted += BlockFrames(group);
    DecodeBlock(group, n);
    alBufferData(group->buffers[1], group->format, group->halves[1], kOggHalfSize, group->rate);
    group->framesSubmitted += BlockFrames(group);
    alSourceQueueBuffers(group->source, 2, group->buffers);
    // The position counts from the first block, which is playing.
    group->positionBase = 0;
    alSourcePlay(group->source);
    alSourcef(group->source, AL_GAIN, 1.0f);
    // Buffer 0 finishes first, so the first refill goes through half 0.
    group->nextHalf = 0;
    return true;
}

// Each finished buffer is taken off, filled with the next block and queued again, so the queue
// keeps its two buffers in order. If no sound is audible the zeroed half is queued as silence, and
// the position still advances.
void Refill(SOggSyncGroup* group, int32_t n, bool restart)
{
    int32_t processed = 0;
    alGetSourcei(group->source, AL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(group->source, 1, &buffer);
        group->positionBase += BlockFrames(group);
        memset(group->halves[group->nextHalf], 0, kOggHalfSize);
        DecodeBlock(group, n);
        alBufferData(buffer, group->format, group->halves[group->nextHalf], kOggHalfSize, group->rate);
        group->nextHalf ^= 1;
        group->framesSubmitted += BlockFrames(group);
        alSourceQueueBuffers(group->source, 1, &buffer);
    }
    // The source ran dry and stopped, which marks its whole queue as processed; both buffers have
    // been refilled above, so playback goes on with the next block.
    if (restart) {
        alSourcePlay(group->source);
        ++group->restarts;
    }
}

// The group's thread. A tick takes the requests, then handles play, stop, refill, pause and resume
// in that order; n is the number of leading channels in use and is 0 while nothing should sound.
int SyncThread(void* argument)
{
    auto* group = static_cast<SOggSyncGroup*>(argument);
    int32_t n = 0;
    for (;;) {
        const int64_t start = Timing_Time();
        bool failed, stop, play, stopRequest, pause, resume;
        {
            MutexGuard guard(group->lock);
            failed = group->failed;
            stop = group->stop;
            play = group->playRequest;
            stopRequest = group->stopRequest;
            pause = group->pauseRequest;
            resume = group->resumeRequest;
            // Cleared under the same lock as the copy, so a request made just afterwards waits for
            // the next tick instead of being lost.
            group->playRequest = group->stopRequest = group->pauseRequest = group->resumeRequest = false;
            for (size_t i = 0; i < group->channels.size(); ++i) {
                SOggChannel* channel = group->channels[i];
                group->snapshot[i] = channel->command;
                channel->command = 0;
                // The thread works from its own pointer, and the main thread can change asked in
                // the meantime.
                channel->sound = channel->asked;
            }
        }
        if (failed || stop)
            break;
        int32_t state = 0;
        alGetSourcei(group->source, AL_SOURCE_STATE, &state);
        bool restart = false;
        if (play) {
            if (state == AL_PLAYING) {
                group->errors.Add("OggSyncThread already playing, ignoring new play request\n");
                continue;
            }
            // n reaches the last slot with a sound: sounds in slots 0 and 2 give 3, and the empty
            // slot 1 is skipped when opening and decoding.
            n = 0;
            for (size_t i = 0; i < group->channels.size(); ++i)
                if (group->channels[i]->asked != nullptr)
                    n = static_cast<int32_t>(i) + 1;
            if (!StartGroup(group, n)) {
                MutexGuard guard(group->lock);
                // The next pass sees the flag and leaves the loop, so the cleanup after it runs.
                group->failed = true;
                continue;
            }
            // The state was read before the start; updating it lets the refill and a pause of this
            // same tick see a playing source.
            state = AL_PLAYING;
        }
        // When play and stop arrive in one tick, stop wins. Setting n to 0 is what tells a wanted
        // stop from a source that ran dry, which would be restarted.
        if (stopRequest) {
            alSourceStop(group->source);
            Ogg_UnqueueAll(group->source);
            n = 0;
        } else if (n > 0 && state == AL_STOPPED) {
            restart = true;
        }
        if (n > 0 && (state == AL_PLAYING || restart))
            Refill(group, n, restart);
        if (pause && state == AL_PLAYING)
            alSourcePause(group->source);
        if (resume && state == AL_PAUSED)
            alSourcePlay(group->source);
        // Timing_Time is divided down to milliseconds; a tick that took 5 ms sleeps 11, and one of
        // 16 ms or more does not sleep.
        const int64_t elapsed = (Timing_Time() - start) / 1000;
        if (kSyncTickMs - elapsed > 0)
            HostThread_Sleep(kSyncTickMs - elapsed);
    }
    alSourceStop(group->source);
    Ogg_UnqueueAll(group->source);
    for (SOggChannel* channel : group->channels)
        if (channel->state != 0 || channel->open)
            CloseChannel(group, channel);
    group->running = false;
    return 0;
}

// Needs the thread to have ended or never started, since it frees the channels and the memory the
// thread mixes into.
void TearDown(SOggSyncGroup* group)
{
    if (group->source != 0) {
        alSourceStop(group->source);
        // The library refuses to delete a buffer that is still attached to a source, so the queue
        // is detached first.
        alSourcei(group->source, AL_BUFFER, 0);
        alDeleteSources(1, &group->source);
    }
    alDeleteBuffers(2, group->buffers);
    for (SOggChannel* channel : group->channels)
        delete channel;
    group->channels.clear();
    free(group->mix);
    group->mix = nullptr;
}

}  // namespace

int32_t COggAudio::CreateSyncGroup(bool loop)
{
    auto* group = new SOggSyncGroup();
    group->loop = loop;
    const size_t slot = Audio_TakeSlot(m_groups, 8);
    m_groups[slot] = group;
    group->index = static_cast<int32_t>(slot);

    // 32895 bytes hold two halves from the first 128-byte boundary.
    group->mix = static_cast<char*>(calloc(1, 32895));
    // Rounds up to a multiple of 128: address 1000 becomes 1024, and 1024 stays. The shift is at
    // most 127 bytes, which the allocation has beyond the two halves' 32768.
    const auto aligned = (reinterpret_cast<uintptr_t>(group->mix) + 127) & ~static_cast<uintptr_t>(127);
    group->halves[0] = reinterpret_cast<char*>(aligned);
    group->halves[1] = group->halves[0] + kOggHalfSize;
    alGenSources(1, &group->source);
    // Silent until StartGroup raises it to 1; the sounds' own gains are applied in the mix, not on
    // the source.
    alSourcef(group->source, AL_GAIN, 0.0f);
    alSourcei(group->source, AL_DISTANCE_MODEL, 0);
    alSourcei(group->source, AL_SOURCE_UNSPATIALISED, 1);
    alGenBuffers(2, group->buffers);
    const int32_t count = m_channelCount / 4;
    for (int32_t i = 0; i < count; ++i)
        group->channels.push_back(new SOggChannel());
    // Sized to match the channels before the thread starts, because the thread indexes both with
    // the same i.
    group->snapshot.assign(static_cast<size_t>(count), 0);
    // Set before the thread exists, so that it cannot overwrite the false the thread writes when
    // it ends.
    group->running = true;
    if (const int error = HostThread_Create(SyncThread, group, 0, &group->thread); error != 0) {
        DebugConsole->Output("Error %d creating ogg thread\n", error);
        group->running = false;
        TearDown(group);
        return group->index;
    }
    group->created = true;
    return group->index;
}

SOggSyncGroup* COggAudio::SyncGroup(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_groups.size()))
        return nullptr;
    return m_groups[static_cast<size_t>(index)];
}

uint32_t COggAudio::SyncGroupSource(int32_t index)
{
    const SOggSyncGroup* group = SyncGroup(index);
    return group != nullptr ? group->source : 0;
}

SOggChannel* COggAudio::FindSyncChannel(int32_t index, int32_t streamId)
{
    if (SOggSyncGroup* group = SyncGroup(index))
        for (SOggChannel* channel : group->channels)
            if (channel->streamId == streamId)
                return channel;
    return nullptr;
}

// Takes the next free slot and returns its number. A full group returns its channel count, one
// past the last slot: with 8 channels the ninth sound gets 8 and added goes back to 8.
int32_t COggAudio::AddToSyncGroup(int32_t index, CAudioSound* sound, bool loop, float start, int32_t listenerMask)
{
    SOggSyncGroup* group = SyncGroup(index);
    if (group == nullptr || !group->created)
        return 0;
    MutexGuard guard(group->lock);
    const int32_t slot = group->added++;
    if (group->added > static_cast<int32_t>(group->channels.size())) {
        DebugConsole->Output("Too many sounds added to sync group, not adding this one.\n");
        group->added = static_cast<int32_t>(group->channels.size());
        return slot;
    }
    Ogg_SetPlayCommand(group->channels[static_cast<size_t>(slot)], sound, loop, start, listenerMask);
    return slot;
}

// Does nothing for a group without sounds. The start itself happens on the thread's next tick.
void COggAudio::PlaySyncGroup(int32_t index)
{
    SOggSyncGroup* group = SyncGroup(index);
    if (group == nullptr || group->added == 0)
        return;
    MutexGuard guard(group->lock);
    group->playRequest = true;
    group->playing = true;
}

void COggAudio::StopSyncGroup(int32_t index)
{
    if (SOggSyncGroup* group = SyncGroup(index)) {
        MutexGuard guard(group->lock);
        group->stopRequest = true;
        group->playing = false;
    }
}

void COggAudio::PauseSyncGroup(int32_t index)
{
    if (SOggSyncGroup* group = SyncGroup(index)) {
        MutexGuard guard(group->lock);
        group->pauseRequest = true;
    }
}

void COggAudio::ResumeSyncGroup(int32_t index)
{
    if (SOggSyncGroup* group = SyncGroup(index)) {
        MutexGuard guard(group->lock);
        group->resumeRequest = true;
    }
}

bool COggAudio::IsSyncGroupPlaying(int32_t index)
{
    const SOggSyncGroup* group = SyncGroup(index);
    return group != nullptr && group->playing;
}

// Seconds played since the last start, not wrapped at a sound's end; -1 for an empty slot. The
// library's offset counts from the front of the queue, so the frames of blocks already taken off
// are added: 8192 finished frames plus an offset of 1000 at 44100 Hz give about 0.208 s.
double COggAudio::GetSyncGroupPosition(int32_t index)
{
    SOggSyncGroup* group = SyncGroup(index);
    if (group == nullptr)
        return -1.0;
    int32_t rate = 44100;
    if (CAudioSound* sound = group->channels.empty() ? nullptr : group->channels[0]->asked) {
        if (sound->sampleRate < 1)
            EnsureStreamInfo(sound);
        if (sound->sampleRate > 0)
            rate = sound->sampleRate;
    }
    float offset = 0.0f;
    alGetSourcef(group->source, AL_SAMPLE_OFFSET, &offset);
    return (static_cast<double>(group->positionBase.load()) + offset) / rate;
}

void COggAudio::DestroySyncGroup(int32_t index)
{
    SOggSyncGroup* group = SyncGroup(index);
    if (group == nullptr)
        return;
    if (group->created) {
        {
            MutexGuard guard(group->lock);
            group->stop = true;
        }
        // The lock is released before the join: the thread needs it to see stop and to close its
        // channels, so holding it here would deadlock.
        HostThread_Join(&group->thread);
    }
    // Flushed after the join so that the thread's last messages are printed too.
    group->errors.Flush(group->index);
    TearDown(group);
    delete group;
    // The slot is emptied, not erased, so the indices of the other groups stay valid.
    m_groups[static_cast<size_t>(index)] = nullptr;
    if (m_debugGroup == index)
        m_debugGroup = -1;
}

void COggAudio::DestroySyncGroups()
{
    for (size_t i = 0; i < m_groups.size(); ++i)
        DestroySyncGroup(static_cast<int32_t>(i));
    m_groups.clear();
}

void COggAudio::UpdateSyncGroups()
{
    for (size_t i = 0; i < m_groups.size(); ++i) {
        SOggSyncGroup* group = m_groups[i];
        if (group == nullptr)
            continue;
        bool failed;
        {
            MutexGuard guard(group->lock);
            group->errors.Flush(group->index);
            failed = group->failed;
        }
        // Acted on after the guard has gone, because DestroySyncGroup takes the same lock and then
        // deletes the group that holds it.
        if (failed)
            DestroySyncGroup(static_cast<int32_t>(i));
    }
}

// An empty slot chosen for debugging still returns true, with exists left unset and used filled
// in.
bool COggAudio::DebugSyncGroupState(AudioSyncGroupDebug* out)
{
    *out = AudioSyncGroupDebug();
    if (m_debugGroup == -1)
        return false;
    out->index = m_debugGroup;
    for (const SOggSyncGroup* group : m_groups)
        out->used += group != nullptr ? 1 : 0;
    SOggSyncGroup* group = SyncGroup(m_debugGroup);
    if (group == nullptr)
        return true;
    out->exists = true;
    out->added = group->added;
    out->restarts = group->restarts;
    alGetSourcei(group->source, AL_SOURCE_STATE, &out->state);
    int32_t offset = 0;
    alGetSourcei(group->source, AL_BUFFERS_QUEUED, &out->queued);
    alGetSourcei(group->source, AL_SAMPLE_OFFSET, &offset);
    const SOggChannel* first = group->channels.empty() ? nullptr : group->channels[0];
    const int32_t firstChannels = first != nullptr && first->sound != nullptr ? first->channels : 1;
    // Samples are turned into bytes of a block: an offset of 2048 in stereo is 8192 of 16384
    // bytes, or 50 percent. The cast comes first so the product is computed in 64 bits.
    out->firstPlayedPercent = static_cast<int64_t>(offset) * 100 * 2 * firstChannels / kOggHalfSize;
    const bool sounding = out->state == AL_PLAYING || out->state == AL_PAUSED || out->state == AL_STOPPED;
    const int64_t position = group->positionBase.load();
    for (int32_t i = 0; i < group->added && i < static_cast<int32_t>(group->channels.size()); ++i) {
        const SOggChannel* channel = group->channels[static_cast<size_t>(i)];
        AudioSyncChannelDebug& line = out->channels.emplace_back();
        CAudioSound* sound = channel->asked;
        if (sound != nullptr) {
            if (sound->sampleRate < 1)
                EnsureStreamInfo(sound);
            line.rate = sound->sampleRate > 0 ? sound->sampleRate : line.rate;
            line.channels = sound->channels;
            line.audible = sound->gain > kSilent;
            line.named = sound->fileName != nullptr;
            if (line.named)
                line.fileName = sound->fileName;
        }
        const int64_t length = channel->soundLength;
        line.length = length;
        // The length is shown only once the source has been started, and not when it is the
        // INT64_MAX of an unknown length.
        line.shownBytes = sounding && length != INT64_MAX ? length : 0;
        line.position = length > 0 ? position % length : 0;
    }
    return true;
}
