// MP3 decoding (see AudioMp3.h).
#include "audio/AudioMp3.h"

#include <mpg123.h>

#include <cstring>
#include <vector>

#include "audio/NBOpenAL.h"
#include "vm/MemoryManager.h"

namespace {

// The decoder handle, freed on every way out.
struct Decoder {
    mpg123_handle* handle = nullptr;
    Decoder()
    {
        int error = MPG123_OK;
        handle = mpg123_new(nullptr, &error);
    }
    ~Decoder() { mpg123_delete(handle); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

// Only 16-bit signed output, at whatever rate and channel count the file has,
// and no messages on standard error.
bool Configure(mpg123_handle* handle)
{
    if (mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK || mpg123_format_none(handle) != MPG123_OK)
        return false;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return true;
}

// The 32-bit frame header at bytes: sync, a known version, layer, bit rate
// and sample rate.
bool IsFrameHeader(const uint8_t* bytes)
{
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return false;
    const int version = (bytes[1] >> 3) & 3;
    const int layer = (bytes[1] >> 1) & 3;
    const int bitrate = bytes[2] >> 4;
    const int rate = (bytes[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

}  // namespace

bool AudioMp3_LooksLikeMpegAudio(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < 4)
        return false;
    return memcmp(bytes, "ID3", 3) == 0 || IsFrameHeader(bytes);
}

uint32_t AudioMp3_DecodeToBuffer(const uint8_t* bytes, size_t size)
{
    if (!AudioMp3_LooksLikeMpegAudio(bytes, size) || size > INT32_MAX)
        return 0;
    Decoder decoder;
    if (decoder.handle == nullptr || !Configure(decoder.handle) || mpg123_open_feed(decoder.handle) != MPG123_OK ||
        mpg123_feed(decoder.handle, bytes, size) != MPG123_OK)
        return 0;
    std::vector<uint8_t> pcm;
    long rate = 0;
    int channels = 0;
    uint8_t block[16384];
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(decoder.handle, block, sizeof block, &done);
        pcm.insert(pcm.end(), block, block + done);
        if (result == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0;
            int encoding = 0;
            mpg123_getformat(decoder.handle, &newRate, &newChannels, &encoding);
            // One buffer holds one format: a stream that changes it midway is
            // not one piece of music.
            if (rate != 0 && (newRate != rate || newChannels != channels))
                return 0;
            rate = newRate;
            channels = newChannels;
        } else if (result != MPG123_OK) {
            // All the data has been fed, so needing more is the end; anything
            // else is a decoding error.
            if (result != MPG123_NEED_MORE && result != MPG123_DONE)
                return 0;
            break;
        }
        if (pcm.size() > INT32_MAX)
            return 0;
    }
    const size_t frameBytes = static_cast<size_t>(channels) * 2;
    if (rate <= 0 || frameBytes == 0 || pcm.size() < frameBytes)
        return 0;
    // A header that states the length (the encoder's info frame) shows data
    // cut short or damaged midway.
    const off_t promised = mpg123_length(decoder.handle);
    if (promised > 0 && pcm.size() / frameBytes < static_cast<size_t>(promised))
        return 0;
    auto* samples = static_cast<uint8_t*>(MemAlloc(pcm.size(), __FILE__, __LINE__, false));
    memcpy(samples, pcm.data(), pcm.size());
    uint32_t buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (buffer == 0 || alGetError() != AL_NO_ERROR) {
        MemFree(samples);
        return 0;
    }
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples,
                 static_cast<int32_t>(pcm.size() - pcm.size() % frameBytes), static_cast<int32_t>(rate));
    alBufferTakeOwnership(buffer);
    return buffer;
}
