// The Ogg Vorbis layer: decoding and the streaming pools (see AudioOgg.h).
#include "audio/AudioOgg.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/Audio.h"
#include "audio/AudioStream.h"
#include "audio/AudioVoice.h"
#include "audio/NBOpenAL.h"
#include "console/Console.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/Timing.h"

// Plays Ogg Vorbis sounds by decoding them piece by piece on background threads, and can also
// decode a whole sound into one library buffer. The playing calls touch no channel's decoder: they
// leave a command on the channel under its pool's lock, and the pool's thread takes it on its next
// tick, opens the stream and keeps two buffers per source filled. The thread answers through the
// channel's active flag, which Update reads to release the voice. A pool gets its channels and
// thread on first use, and its thread must end before its channels are deleted.
COggAudio g_OggAudio;

namespace {

// Source v belongs to pool v % pools and is channel v / 4 there: 13 is channel 3 of pool 1, and 1
// + 4 * 3 leads back to 13. This holds only while Init is given four pools.
constexpr int32_t kPoolStride = 4;
constexpr int32_t kTickMs = 16;

// A sound's Ogg bytes being read through the memory callbacks.
struct OggMemory {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

// The offset never passes the size, so the bytes left cannot wrap, and a read at the end gives 0,
// which the decoder takes as end of file. The result counts bytes, which equals the item count
// because libvorbisfile reads items of size 1.
size_t MemoryRead(void* destination, size_t size, size_t count, void* source)
{
    auto* memory = static_cast<OggMemory*>(source);
    const size_t left = memory->size - memory->offset;
    size_t bytes = size * count;
    bytes = bytes < left ? bytes : left;
    memcpy(destination, memory->data + memory->offset, bytes);
    memory->offset += bytes;
    return bytes;
}

// Seeks within 0 .. size; a place outside it is refused with -1 and the
// offset is left alone.
int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* memory = static_cast<OggMemory*>(source);
    int64_t place;
    switch (whence) {
    case SEEK_SET:
        place = offset;
        break;
    case SEEK_CUR:
        place = static_cast<int64_t>(memory->offset) + offset;
        break;
    case SEEK_END:
        place = static_cast<int64_t>(memory->size) + offset;
        break;
    default:
        return -1;
    }
    // The end itself is a valid place: the decoder seeks there and asks for the position to learn
    // the length. With 1000 bytes, SEEK_END and -200 give 800.
    if (place < 0 || place > static_cast<int64_t>(memory->size))
        return -1;
    memory->offset = static_cast<size_t>(place);
    return 0;
}

// Nothing to close: the record belongs to whoever opened the stream, either a channel, which
// deletes it in Close, or a local variable.
int MemoryClose(void*)
{
    return 0;
}

long MemoryTell(void* source)
{
    return static_cast<long>(static_cast<OggMemory*>(source)->offset);
}

// One OggMemory per open channel: the decoder keeps the pointer.
OggMemory* NewMemory(const CAudioSound* sound)
{
    auto* memory = new OggMemory{sound->oggData, static_cast<size_t>(sound->oggSize), 0};
    return memory;
}

int32_t AudioOggFormatOf(int32_t channels)
{
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// What a decoder may hand a mono or stereo buffer: refused with the message
// otherwise.
bool CheckStream(OggVorbis_File* file, const char* name, OggErrorText* errors)
{
    const vorbis_info* info = ov_info(file, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1) {
        const int channels = info != nullptr ? info->channels : 0;
        if (errors != nullptr)
            errors->Add("Ogg %s has %d channels: only mono and stereo play\n", name, channels);
        else
            DebugConsole->Output("Ogg %s has %d channels: only mono and stereo play\n", name, channels);
        return false;
    }
    return true;
}

// The lock is needed because Update and IsSoundActive read the flag from outside the pool's
// thread.
void LockedSetActive(SOggChannelPool* pool, SOggChannel* channel, bool active)
{
    MutexGuard guard(pool->lock);
    channel->active = active;
}

// Fills library buffer b from the channel's next half; the bytes read.
int32_t FillBuffer(SOggChannel* channel, uint32_t buffer, bool loop, OggErrorText* errors)
{
    // Taken before Decode, which switches nextHalf to the other half.
    char* half = channel->block + channel->nextHalf * kOggHalfSize;
    const int32_t bytes = channel->Decode(loop, errors);
    if (bytes > 0)
        alBufferData(buffer, AudioOggFormatOf(channel->channels), half, bytes, channel->rate);
    return bytes;
}

// Stopping comes first, since that marks every queued buffer as processed and so lets all of them
// be unqueued. The active flag is left alone: a channel about to play something else must stay
// active, so callers clear it themselves where playing really ends.
void StopChannel(SOggChannel* channel)
{
    if (channel->state == 0)
        return;
    alSourceStop(channel->source);
    Ogg_UnqueueAll(channel->source);
    channel->Close();
    channel->state = 0;
    channel->finishedBuffers = 0;
}

// Fills both buffers from the decoder's place and plays them; false (the
// channel stopped and let go) when there is no data.
bool QueueFirstBuffers(SOggChannelPool* pool, SOggChannel* channel, bool loop)
{
    // Starting from half 0 pairs each buffer with its own half. Buffers come back in the order
    // they were queued, so a refill then writes the half that has just finished playing.
    channel->nextHalf = 0;
    if (FillBuffer(channel, channel->buffers[0], loop, &pool->errors) <= 0) {
        StopChannel(channel);
        LockedSetActive(pool, channel, false);
        return false;
    }
    // A very short stream may fit the first half alone; then one buffer is queued.
    const bool second = FillBuffer(channel, channel->buffers[1], loop, &pool->errors) > 0;
    alSourceQueueBuffers(channel->source, second ? 2 : 1, channel->buffers);
    return true;
}

void StartChannel(SOggChannelPool* pool, SOggChannel* channel, bool loop, int32_t milliseconds)
{
    if (!channel->Open(&pool->errors))
        return;
    // 1 plays once, 2 loops, 3 plays out what is queued, 0 is idle. It must be set before the
    // first fill, because StopChannel does nothing in state 0 and would leave the decoder open.
    channel->state = loop ? 2 : 1;
    channel->finishedBuffers = 0;
    alSourcei(channel->source, AL_BUFFER, 0);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        pool->errors.Add("AL Error %x detaching buffer", error);
    // Looping is done by the decoder, which rewinds in Decode. A looping source would not report
    // its buffers as processed, and no refill would happen.
    alSourcei(channel->source, AL_LOOPING, 0);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        pool->errors.Add("AL Error %x set looping to false", error);
    if (milliseconds > 0)
        ov_time_seek(&channel->file, milliseconds);
    if (!QueueFirstBuffers(pool, channel, loop))
        return;
    alSetPlayMask(static_cast<uint32_t>(channel->listenerMask));
    alSourcePlay(channel->source);
}

void SeekChannel(SOggChannelPool* pool, SOggChannel* channel, int32_t milliseconds)
{
    if (channel->state == 0)
        return;
    // Read before the stop below, which would lose whether the source was paused.
    int32_t was = 0;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &was);
    alSourceStop(channel->source);
    Ogg_UnqueueAll(channel->source);
    channel->finishedBuffers = 0;
    ov_time_seek(&channel->file, milliseconds);
    if (!QueueFirstBuffers(pool, channel, channel->state == 2))
        return;
    alSourcePlay(channel->source);
    alSourcef(channel->source, AL_SAMPLE_OFFSET, 0.0f);
    // The source has to play before it can be paused, since pausing one that is not playing has no
    // effect.
    if (was == AL_PAUSED)
        alSourcePause(channel->source);
}

// Refills the buffers that have played and notices the end. When a refill brings no data the
// channel enters state 3, in which buffers are taken off but none is queued again, so the last
// sound is still heard in full.
void ServiceChannel(SOggChannelPool* pool, SOggChannel* channel, bool loop)
{
    int32_t processed = 0;
    alGetSourcei(channel->source, AL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(channel->source, 1, &buffer);
        // Counts the buffers played since the last start or seek, over all loops.
        ++channel->finishedBuffers;
        if (channel->state != 3 && FillBuffer(channel, buffer, loop, &pool->errors) > 0)
            alSourceQueueBuffers(channel->source, 1, &buffer);
        else
            channel->state = 3;
    }
    int32_t state = 0;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED)
        return;
    // A source that ran dry before its refill plays on with what was queued
    // since, the stream's last buffer too: only a source with nothing left
    // to play has finished.
    int32_t queued = 0;
    // Both counts are read anew, since the loop above changed the queue and another buffer may
    // have finished meanwhile. Two queued and one processed means that one is still to be heard,
    // so the source is started again.
    alGetSourcei(channel->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(channel->source, AL_BUFFERS_PROCESSED, &processed);
    if (channel->state == 3 && queued == processed) {
        StopChannel(channel);
        LockedSetActive(pool, channel, false);
    } else {
        alSourcePlay(channel->source);
    }
}

// Each tick has two parts: taking the commands under the lock, then decoding without it, so
// callers never wait for a decoder. The channel list needs no lock, because it is complete before
// the thread starts and is cleared only after the join.
int PoolThread(void* argument)
{
    auto* pool = static_cast<SOggChannelPool*>(argument);
    const size_t count = pool->channels.size();
    for (;;) {
        const int64_t start = Timing_Time();
        bool stop;
        {
            MutexGuard guard(pool->lock);
            stop = pool->stop;
            for (size_t i = 0; i < count; ++i) {
                SOggChannel* channel = pool->channels[i];
                pool->snapshot[i] = channel->command;
                // Clearing while the lock is held means that a command given during the work below
                // waits for the next tick and is not lost.
                channel->command = 0;
                // The thread works with sound, while callers write only asked, so a new request
                // cannot change the sound under an open decoder.
                if (pool->snapshot[i] & kOggPlay)
                    channel->sound = channel->asked;
                // An offset of 1.5 seconds becomes 1500 ms.
                channel->offsetMs = static_cast<int32_t>(channel->offset * 1000.0f);
            }
        }
        // The sources are stopped and the decoders closed on this thread, so the channels are idle
        // when DestroyPool deletes them.
        if (stop) {
            for (SOggChannel* channel : pool->channels) {
                StopChannel(channel);
                LockedSetActive(pool, channel, false);
            }
            pool->running = false;
            return 0;
        }
        for (size_t i = 0; i < count; ++i) {
            SOggChannel* channel = pool->channels[i];
            const uint8_t command = pool->snapshot[i];
            // An idle channel without a command costs nothing more.
            if (command == 0 && channel->state == 0)
                continue;
            if ((command & kOggPlay) || command == kOggStop) {
                StopChannel(channel);
                // A new play also stops the old stream, but active stays true then, or Update
                // could release the voice just given the new sound.
                if (command == kOggStop)
                    LockedSetActive(pool, channel, false);
            }
            // An offset that comes with a play is its starting point; an offset alone moves the
            // stream already playing.
            if (command & kOggPlay)
                StartChannel(pool, channel, (command & kOggLoop) != 0, (command & kOggOffset) ? channel->offsetMs : 0);
            else if (command & kOggOffset)
                SeekChannel(pool, channel, channel->offsetMs);
            if (channel->state != 0)
                ServiceChannel(pool, channel, channel->state == 2);
        }
        // The clock counts microseconds. A tick that took 5 ms sleeps for 11, and one that took 16
        // or more goes on at once.
        const int64_t elapsed = (Timing_Time() - start) / 1000;
        if (kTickMs - elapsed > 0)
            HostThread_Sleep(kTickMs - elapsed);
    }
}

}  // namespace

// Messages gather one after another until Flush. Once the text is full the rest is cut off, as
// snprintf writes no more than the room left and keeps the closing zero.
void OggErrorText::Add(const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    const size_t used = strlen(text);
    snprintf(text + used, sizeof text - used, "%s", message);
    set = true;
}

void OggErrorText::Flush(int32_t index)
{
    if (!set)
        return;
    DebugConsole->Output("(%d): ", index);
    DebugConsole->Output("%s", text);
    text[0] = '\0';
    set = false;
}

SOggChannel::SOggChannel()
{
    // Checked beforehand so that an error left by an earlier call is not taken for a failure to
    // make the buffers, which would keep the destructor from deleting them.
    Audio_CheckError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    buffersMade = Audio_CheckError("SOggChannel alGenBuffers") == AL_NO_ERROR;
    block = static_cast<char*>(calloc(2, kOggHalfSize));
}

SOggChannel::~SOggChannel()
{
    Close();
    if (buffersMade)
        alDeleteBuffers(2, buffers);
    free(block);
}

// Opens the sound's bytes in memory if it has them, otherwise its file. The path must be resolved
// by then: PlaySound does that before it gives the command. On false no decoder is left open.
bool SOggChannel::Open(OggErrorText* errors)
{
    Close();
    if (sound == nullptr)
        return false;
    const char* name = sound->fileName != nullptr ? sound->fileName : "";
    if (sound->oggData != nullptr) {
        OggMemory* memory = NewMemory(sound);
        const int error = ov_open_callbacks(memory, &file, nullptr, 0, Ogg_MemoryCallbacks());
        if (error != 0) {
            // A failed open leaves the source record with the caller, and Close would skip it
            // because open is still false.
            delete memory;
            errors->Add("ov_open_callbacks error %d\n", error);
            return false;
        }
    } else if (sound->streamPath == nullptr || !Ogg_OpenFile(sound->streamPath, &file, errors)) {
        return false;
    }
    // Set before the check, so that Close really lets go of a stream with a refused format.
    open = true;
    if (!CheckStream(&file, name, errors)) {
        Close();
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    channels = info->channels;
    rate = static_cast<int32_t>(info->rate);
    return true;
}

void SOggChannel::Close()
{
    if (!open)
        return;
    // A memory stream's source record is ours to free; ov_clear closes a
    // file's.
    const bool memory = file.callbacks.read_func == MemoryRead;
    // Saved first, because ov_clear wipes the whole structure, this pointer included.
    void* source = file.datasource;
    ov_clear(&file);
    if (memory)
        delete static_cast<OggMemory*>(source);
    open = false;
}

// Fills one half with as many reads as it takes, since ov_read hands out only a small piece at a
// time. A looping stream rewinds in the middle of a half, so the end and the new start lie side by
// side without a gap. Without looping, the last half comes back short and the next call gives 0.
int32_t SOggChannel::Decode(bool loop, OggErrorText* errors)
{
    char* half = block + nextHalf * kOggHalfSize;
    int32_t got = 0;
    bool rewound = false;
    while (got < kOggHalfSize) {
        int bitstream = 0;
        const long bytes = ov_read(&file, half + got, kOggHalfSize - got, &bitstream);
        if (bytes == 0) {
            // A stream that gives nothing right after a rewind has nothing to
            // loop.
            if (!loop || rewound)
                break;
            if (const int error = ov_raw_seek(&file, 0); error != 0) {
                errors->Add("ov_raw_seek error %d\n", error);
                break;
            }
            rewound = true;
            continue;
        }
        if (bytes < 0) {
            errors->Add("ov_read error: %d\n", static_cast<int>(bytes));
            // The halves switch on this way out too, keeping them in step with the buffers. What
            // was read into this half is dropped, and the 0 ends the stream.
            nextHalf ^= 1;
            return 0;
        }
        // Data has arrived since the rewind, so a stream shorter than a half may repeat several
        // times within it.
        rewound = false;
        got += static_cast<int32_t>(bytes);
    }
    nextHalf ^= 1;
    return got;
}

// Takes off processed buffers only, so the source must be stopped first if the queue is to end up
// empty. The ids can be dropped, as the channel keeps them in its own list.
void Ogg_UnqueueAll(uint32_t source)
{
    int32_t processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
}

// For use with an OggMemory as the data source. Close also recognises a memory stream by the read
// function given here.
ov_callbacks Ogg_MemoryCallbacks()
{
    return ov_callbacks{MemoryRead, MemorySeek, MemoryClose, MemoryTell};
}

bool Ogg_OpenFile(const char* path, OggVorbis_File* file, OggErrorText* errors)
{
    FILE* handle = fopen(path, "rb");
    if (handle == nullptr) {
        if (errors != nullptr)
            errors->Add("Could not open Ogg file %s\n", path);
        return false;
    }
    if (const int error = ov_open(handle, file, nullptr, 0); error != 0) {
        // After a failed ov_open the file is still ours to close; after a success ov_clear closes
        // it.
        fclose(handle);
        if (errors != nullptr)
            errors->Add("ov_open error %d\n", error);
        return false;
    }
    return true;
}

// The path found is kept on the sound, so later calls return at once without looking at the disk.
bool Ogg_ResolveStreamPath(CAudioSound* sound)
{
    if (sound->streamPath != nullptr)
        return true;
    char path[1024];
    if (sound->fileName == nullptr || !LoadSave_BundlePath(path, sizeof path, sound->fileName) ||
        !LoadSave_BundleFileExists(path))
        return false;
    sound->streamPath = VM_StrDup(path);
    return true;
}

// Reads only the headers and the length. If the stream cannot be opened, the sound's fields keep
// their earlier values. The local record is enough here, since the decoder is cleared before the
// function returns.
void Ogg_ReadStreamInfo(CAudioSound* sound)
{
    OggVorbis_File file{};
    OggMemory memory{sound->oggData, static_cast<size_t>(sound->oggSize), 0};
    if (sound->oggData != nullptr) {
        if (ov_open_callbacks(&memory, &file, nullptr, 0, Ogg_MemoryCallbacks()) != 0)
            return;
    } else if (!Ogg_ResolveStreamPath(sound)) {
        char tried[1024] = "";
        if (sound->fileName != nullptr)
            LoadSave_BundlePath(tried, sizeof tried, sound->fileName);
        DebugConsole->Output("can't find file for %s at %s\n", sound->fileName != nullptr ? sound->fileName : "",
                             tried);
        return;
    } else if (!Ogg_OpenFile(sound->streamPath, &file, nullptr)) {
        return;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    if (info != nullptr && info->rate > 0) {
        sound->sampleRate = static_cast<int32_t>(info->rate);
        sound->channels = info->channels;
        // An unknown total is negative and counts as 0. 441000 samples at 44100 Hz make a length
        // of 10 seconds.
        sound->totalSamples = total > 0 ? total : 0;
        sound->length = static_cast<float>(static_cast<double>(sound->totalSamples) / info->rate);
    }
    ov_clear(&file);
}

// Gives 0 when there are no bytes in memory, the stream is refused, or the samples would take more
// than mostBytes.
uint32_t DecompressOgg(CAudioSound* sound, int64_t mostBytes)
{
    if (sound->oggData == nullptr || sound->oggSize <= 0)
        return 0;
    const char* name = sound->fileName != nullptr ? sound->fileName : "";
    DebugConsole->Output("Decoding ogg %s ...\n", name);
    OggMemory memory{sound->oggData, static_cast<size_t>(sound->oggSize), 0};
    OggVorbis_File file{};
    if (const int error = ov_open_callbacks(&memory, &file, nullptr, 0, Ogg_MemoryCallbacks()); error != 0) {
        DebugConsole->Output("Error %d opening ogg stream for %s\n", error, name);
        return 0;
    }
    if (!CheckStream(&file, name, nullptr)) {
        ov_clear(&file);
        return 0;
    }
    // The values are copied out because info points into the decoder, which is cleared before they
    // are used.
    const vorbis_info* info = ov_info(&file, -1);
    const int32_t channels = info->channels;
    const auto rate = static_cast<int32_t>(info->rate);
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    // An unknown total is no sound.
    if (total <= 0) {
        DebugConsole->Output("Ogg %s: unusable sample count %" PRId64 "\n", name, static_cast<int64_t>(total));
        ov_clear(&file);
        return 0;
    }
    // The claim only sizes the first block: it grows with what is decoded.
    const int64_t claimed = total * 2 * channels;
    constexpr int64_t kChunk = 65536;
    // Ten seconds of stereo at 44100 Hz claim 1764000 bytes. The block starts at the upper bound
    // of 1048576 and doubles to 2097152 when full, if mostBytes allows it. A false claim in the
    // stream thus cannot cause a huge allocation.
    int64_t capacity = std::clamp<int64_t>(claimed, kChunk, int64_t{1} << 20);
    capacity = std::min(capacity, std::max<int64_t>(mostBytes, 1));
    auto* block = static_cast<char*>(MemAlloc(static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    int64_t decoded = 0;
    bool tooLong = false;
    for (;;) {
        if (decoded == capacity) {
            if (capacity >= mostBytes) {
                // Full: one more sample would pass the limit.
                char probe[256];
                int bitstream = 0;
                // Exactly mostBytes is still accepted; only further data makes the sound too long.
                tooLong = ov_read(&file, probe, sizeof probe, &bitstream) > 0;
                break;
            }
            const int64_t grown = std::min(capacity * 2, mostBytes);
            if (MEM_REALLOC_PTR(block, static_cast<size_t>(grown)) == nullptr) {
                tooLong = true;
                break;
            }
            capacity = grown;
        }
        int bitstream = 0;
        const int want = static_cast<int>(std::min(capacity - decoded, kChunk));
        const long bytes = ov_read(&file, block + decoded, want, &bitstream);
        if (bytes == 0)
            break;
        // What was decoded before the error is kept and still becomes a sound.
        if (bytes < 0) {
            DebugConsole->Output("ov_read error: %d\n", static_cast<int>(bytes));
            break;
        }
        decoded += bytes;
    }
    ov_clear(&file);
    // Whole sample frames only: the library refuses a part of one.
    decoded -= decoded % (2 * channels);
    if (tooLong || decoded == 0) {
        if (tooLong)
            DebugConsole->Output("Ogg %s: decodes to more than %" PRId64 " bytes; not loaded\n", name, mostBytes);
        else
            DebugConsole->Output("Ogg %s: no samples decoded\n", name);
        MemFree(block);
        return 0;
    }
    // A difference from the claim is only reported; the decoded amount is what counts from here
    // on.
    if (decoded != claimed)
        DebugConsole->Output("Ogg unexpected decompressed size: %" PRId64 " (expected: %" PRId64 ")\n", decoded,
                             claimed);
    // The buffer keeps the block: one of the samples' own size (the memory
    // manager keeps a block's size when it is asked for less).
    if (decoded < capacity) {
        auto* exact = static_cast<char*>(MemAlloc(static_cast<size_t>(decoded), __FILE__, __LINE__, false));
        memcpy(exact, block, static_cast<size_t>(decoded));
        MemFree(block);
        block = exact;
    }
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AudioOggFormatOf(channels), block, static_cast<int32_t>(decoded), rate);
    // From here the block belongs to the buffer, so no path below frees it.
    alBufferTakeOwnership(buffer);
    if (Audio_CheckError("DecompressOgg: alBufferData") != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        buffer = 0;
    }
    sound->sampleRate = rate;
    sound->channels = channels;
    sound->totalSamples = decoded / (2 * channels);
    return buffer;
}

// Called with the pool's lock held, as PlaySound does. It replaces a command the thread has not
// taken yet, so a stop followed at once by a play ends in playing. A start of 0 or less means the
// beginning.
void Ogg_SetPlayCommand(SOggChannel* channel, CAudioSound* sound, bool loop, float start, int32_t listenerMask)
{
    channel->command = loop ? kOggPlay | kOggLoop : kOggPlay;
    channel->listenerMask = listenerMask;
    channel->offset = 0.0f;
    if (start > 0.0f) {
        channel->command |= kOggOffset;
        channel->offset = start;
    }
    channel->paused = false;
    channel->asked = sound;
    // Set here and not by the thread, or Update could find the channel inactive before the next
    // tick and release the new voice.
    channel->active = true;
    channel->finishedBuffers = 0;
}

void COggAudio::Init(int32_t pools, int32_t channels)
{
    Shutdown();
    m_poolCount = pools;
    // Rounded down so that every pool has the same number of channels: 130 with 4 pools gives 128.
    // The pool count must not be zero.
    m_channelCount = channels - channels % pools;
    for (int32_t i = 0; i < pools; ++i) {
        auto* pool = new SOggChannelPool();
        pool->index = i;
        m_pools.push_back(pool);
    }
}

bool COggAudio::CreatePool(SOggChannelPool* pool)
{
    const int32_t count = m_channelCount / kPoolStride;
    // The pool's last source must exist: with 128 channels, pool 3 has 32 and ends at source 3 + 4
    // * 31 = 127.
    if (count <= 0 || pool->index + kPoolStride * (count - 1) >= Audio_SourceCount())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        auto* channel = new SOggChannel();
        const int32_t v = pool->index + kPoolStride * i;
        channel->source = Audio_SourceId(v);
        channel->streamId = v;
        pool->channels.push_back(channel);
    }
    // Sized before the thread starts, since the thread writes one entry per channel on its first
    // tick.
    pool->snapshot.assign(static_cast<size_t>(count), 0);
    pool->stop = false;
    pool->running = true;
    if (const int error = HostThread_Create(PoolThread, pool, 2, &pool->thread); error != 0) {
        DebugConsole->Output("Error %d creating ogg thread\n", error);
        pool->running = false;
        // created is still false, so only the channels are deleted and no join is tried.
        DestroyPool(pool);
        return false;
    }
    pool->created = true;
    return true;
}

// The order matters: the thread must have ended before its last messages are printed and its
// channels deleted, because it uses both without a lock.
void COggAudio::DestroyPool(SOggChannelPool* pool)
{
    if (pool->created) {
        {
            MutexGuard guard(pool->lock);
            pool->stop = true;
        }
        HostThread_Join(&pool->thread);
        pool->errors.Flush(pool->index);
    }
    for (SOggChannel* channel : pool->channels)
        delete channel;
    pool->channels.clear();
    pool->snapshot.clear();
    pool->created = false;
}

// Creates the pool on first use. Null means a source outside the channels or a pool that could not
// be made; the next call tries again.
SOggChannelPool* COggAudio::PoolFor(int32_t v)
{
    if (v < 0 || v >= m_channelCount || m_poolCount <= 0)
        return nullptr;
    SOggChannelPool* pool = m_pools[static_cast<size_t>(v % m_poolCount)];
    if (!pool->created && !CreatePool(pool))
        return nullptr;
    return pool;
}

int32_t COggAudio::PlaySound(int32_t v, CAudioSound* sound, bool loop, float start, int32_t listenerMask,
                             int32_t syncGroup)
{
    // The path is found here, on the caller's side, because the pool's thread only opens a path
    // already stored. Bytes in memory need none.
    if (sound->oggData == nullptr && !Ogg_ResolveStreamPath(sound)) {
        DebugConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                             sound->fileName != nullptr ? sound->fileName : "");
        return -1;
    }
    // -1 stands for no sync group.
    if (syncGroup != -1)
        return AddToSyncGroup(syncGroup, sound, loop, start, listenerMask);
    // A source beyond the last whole set of four has no channel.
    if (v < 0 || v >= m_channelCount) {
        DebugConsole->Output("COggAudio::PlaySound- source %d has no streaming channel\n", v);
        return -1;
    }
    SOggChannelPool* pool = PoolFor(v);
    if (pool == nullptr)
        return v / kPoolStride;
    SOggChannel* channel = pool->channels[static_cast<size_t>(v / kPoolStride)];
    MutexGuard guard(pool->lock);
    Ogg_SetPlayCommand(channel, sound, loop, start, listenerMask);
    return v / kPoolStride;
}

void COggAudio::StopStream(int32_t v)
{
    SOggChannelPool* pool = PoolFor(v);
    if (pool == nullptr)
        return;
    MutexGuard guard(pool->lock);
    // Assigned, not added, so a play still waiting is dropped and never starts.
    pool->channels[static_cast<size_t>(v / kPoolStride)]->command = kOggStop;
}

// A source already playing is paused directly, without the pool's thread. One whose play is still
// waiting has nothing to pause yet, so only the channel's flag is set.
void COggAudio::PauseStream(int32_t v)
{
    int32_t state = 0;
    alGetSourcei(Audio_SourceId(v), AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        alSourcePause(Audio_SourceId(v));
        return;
    }
    if (state == AL_PAUSED)
        return;
    if (SOggChannelPool* pool = PoolFor(v)) {
        MutexGuard guard(pool->lock);
        SOggChannel* channel = pool->channels[static_cast<size_t>(v / kPoolStride)];
        if (channel->command & kOggPlay)
            channel->paused = true;
    }
}

void COggAudio::ResumeStream(int32_t v)
{
    int32_t state = 0;
    alGetSourcei(Audio_SourceId(v), AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) {
        alSourcePlay(Audio_SourceId(v));
        return;
    }
    if (state == AL_PLAYING)
        return;
    if (SOggChannelPool* pool = PoolFor(v)) {
        MutexGuard guard(pool->lock);
        SOggChannel* channel = pool->channels[static_cast<size_t>(v / kPoolStride)];
        if (channel->command & kOggPlay)
            channel->paused = false;
    }
}

void COggAudio::SeekStream(int32_t v, float seconds)
{
    SOggChannelPool* pool = PoolFor(v);
    if (pool == nullptr)
        return;
    MutexGuard guard(pool->lock);
    SOggChannel* channel = pool->channels[static_cast<size_t>(v / kPoolStride)];
    channel->offset = seconds;
    // Added to the command, so a play still waiting keeps its flag: a play followed at once by a
    // seek to 2.5 starts at 2500 ms.
    channel->command |= kOggOffset;
}

// Unlike PoolFor this creates nothing, so a source whose pool was never used gives null.
SOggChannel* COggAudio::FindChannel(int32_t v, int32_t syncGroup)
{
    if (syncGroup == -1) {
        if (v < 0 || v >= m_channelCount || m_poolCount <= 0)
            return nullptr;
        SOggChannelPool* pool = m_pools[static_cast<size_t>(v % m_poolCount)];
        return pool->created ? pool->channels[static_cast<size_t>(v / kPoolStride)] : nullptr;
    }
    return FindSyncChannel(syncGroup, v);
}

void COggAudio::EnsureStreamInfo(CAudioSound* sound)
{
    if (sound->oggData == nullptr && sound->streamPath == nullptr) {
        char path[1024];
        if (sound->fileName != nullptr && LoadSave_BundlePath(path, sizeof path, sound->fileName) &&
            LoadSave_BundleFileExists(path)) {
            MemFree(sound->streamPath);
            sound->streamPath = VM_StrDup(path);
        }
    }
    Ogg_ReadStreamInfo(sound);
}

void COggAudio::Update()
{
    for (SOggChannelPool* pool : m_pools) {
        if (!pool->created)
            continue;
        {
            MutexGuard guard(pool->lock);
            pool->errors.Flush(pool->index);
        }
        // streamId is also the voice's index. A voice that is inactive or plays something other
        // than Ogg is passed over, since the channel's flag says nothing about it.
        for (SOggChannel* channel : pool->channels) {
            CAudioVoice* voice = Audio_GetVoice(channel->streamId);
            if (voice == nullptr || !voice->active || !voice->isOgg)
                continue;
            bool active;
            {
                // Held only to read the flag, so releasing the voice does not happen under the
                // pool's lock.
                MutexGuard guard(pool->lock);
                active = channel->active;
            }
            if (!active)
                Audio_ReleaseVoice(voice);
        }
    }
    // Comes after the loop, so voices that ended in this update are already released.
    Audio_FreeDestroyedStreams();
    UpdateSyncGroups();
}

bool COggAudio::IsSoundActive(const CAudioSound* sound)
{
    for (SOggChannelPool* pool : m_pools) {
        if (!pool->created)
            continue;
        MutexGuard guard(pool->lock);
        // Both are compared because they differ between a play command and the thread's next tick:
        // the thread may still be decoding the old sound while the new one is already asked for.
        for (const SOggChannel* channel : pool->channels)
            if (channel->active && (channel->sound == sound || channel->asked == sound))
                return true;
    }
    return false;
}

// Each pool's thread is joined before the pool is deleted. With the counts at zero PoolFor and
// FindChannel give null, and calling this again, as Init does first, finds no pools left.
void COggAudio::Shutdown()
{
    for (SOggChannelPool* pool : m_pools) {
        DestroyPool(pool);
        delete pool;
    }
    m_pools.clear();
    m_poolCount = 0;
    m_channelCount = 0;
    DestroySyncGroups();
}
