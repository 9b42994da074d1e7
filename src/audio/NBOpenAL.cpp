// The library's utility calls for the legacy sound layer: start and stop on
// the default device, and buffers made from PCM samples and WAVE images
// (see NBOpenAL.h).
#include "audio/NBOpenAL.h"

#include <cstring>

#include "audio/ALCdevice.h"

namespace {

// The context of a successful NBOpenAL_Init, until NBOpenAL_Exit.
NBOpenALContext* s_context = nullptr;

// A little-endian reader that refuses to read past the end.
struct WaveReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    // The position moves only after a successful check, so it never passes size and this
    // subtraction cannot wrap. Testing at + bytes against size could wrap for a huge chunk length
    // where size_t is 32 bits.
    bool Has(size_t bytes) const { return size - at >= bytes; }
    bool Skip(size_t bytes)
    {
        if (!Has(bytes))
            return false;
        at += bytes;
        return true;
    }
    bool Tag(char out[4])
    {
        if (!Has(4))
            return false;
        memcpy(out, data + at, 4);
        at += 4;
        return true;
    }
    bool U16(uint32_t& out)
    {
        if (!Has(2))
            return false;
        out = data[at] | (data[at + 1] << 8);
        at += 2;
        return true;
    }
    bool U32(uint32_t& out)
    {
        if (!Has(4))
            return false;
        // The top byte is widened before its shift, because as an int a byte of 0x80 or more would
        // run into the sign bit. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
        out = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
        at += 4;
        return true;
    }
};

}  // namespace

bool NBOpenAL_Init(int* argc, char** argv)
{
    if (s_context != nullptr || ((argc == nullptr) != (argv == nullptr)))
        return false;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    if (device == nullptr)
        return false;
    NBOpenALContext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || !alcMakeContextCurrent(context)) {
        // alcDestroyContext accepts null, so this one path serves both a context that was not made
        // and one that could not be made current.
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    s_context = context;
    return true;
}

bool NBOpenAL_Exit()
{
    if (s_context == nullptr)
        return false;
    // With no current context, al calls that begin from here on do nothing. The device is fetched
    // next, while the context that holds its pointer still exists.
    alcMakeContextCurrent(nullptr);
    ALCdevice_struct* device = alcGetContextsDevice(s_context);
    // The error has to be read before the device is closed; it only affects the result, and the
    // teardown goes on regardless.
    const bool deviceError = alcGetError(device) != 0;
    // The device's thread may be inside a pass over the context: the device
    // stops (its thread joined) before the context is freed.
    const bool closed = alcCloseDevice(device);
    alcDestroyContext(s_context);
    s_context = nullptr;
    return closed && !deviceError;
}

uint32_t NBOpenAL_CreateBufferFromPCM(void* data, int32_t size, int32_t channels, int32_t bits, int32_t frequency)
{
    // alGenBuffers writes no id when there is no current context, so the 0 set here is what the
    // check below catches.
    uint32_t id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR || id == 0)
        return 0;
    int32_t format;
    if (channels == 1 && bits == 8)
        format = AL_FORMAT_MONO8;
    else if (channels == 1 && bits == 16)
        format = AL_FORMAT_MONO16;
    else if (channels == 2 && bits == 8)
        format = AL_FORMAT_STEREO8;
    else if (channels == 2 && bits == 16)
        format = AL_FORMAT_STEREO16;
    else
        return 0;
    // A size below 1 or one that is not whole frames is refused here and gives 0. For 16-bit
    // stereo a frame is 4 bytes, so 4408 bytes pass and 4410 do not.
    alBufferData(id, format, data, size, frequency);
    return alGetError() == AL_NO_ERROR ? id : 0;
}

// Walks the chunks after the 12-byte RIFF header and returns at the first data chunk, which must
// come after a PCM format chunk. In the plainest image the samples start at 12 + 8 + 16 + 8 = byte
// 44.
uint32_t NBOpenAL_CreateBufferFromWave(void* data, int32_t size)
{
    if (data == nullptr || size < 0)
        return 0;
    WaveReader reader{static_cast<const uint8_t*>(data), static_cast<size_t>(size)};
    char tag[4];
    uint32_t ignored;
    // The RIFF length is read only to step over it; the size argument is what bounds the walk.
    if (!reader.Tag(tag) || memcmp(tag, "RIFF", 4) != 0 || !reader.U32(ignored) || !reader.Tag(tag) ||
        memcmp(tag, "WAVE", 4) != 0)
        return 0;
    bool haveFormat = false;
    uint32_t channels = 0, rate = 0, bits = 0;
    while (reader.Has(4)) {
        uint32_t length;
        if (!reader.Tag(tag) || !reader.U32(length))
            return 0;
        if (memcmp(tag, "fmt ", 4) == 0) {
            uint32_t formatTag;
            // The fields read and skipped add up to 2 + 2 + 4 + 6 + 2 = 16 bytes, and the last
            // skip passes any extension, 2 bytes for a length of 18. Lengths below 16 must be
            // refused first, or length - 16 would wrap.
            if (length < 16 || !reader.U16(formatTag) || !reader.U16(channels) || !reader.U32(rate) ||
                !reader.Skip(6) || !reader.U16(bits) || !reader.Skip(length - 16))
                return 0;
            // Format tag 1 is plain PCM; compressed and float images end here.
            if (formatTag != 1)
                return 0;
            haveFormat = true;
        } else if (memcmp(tag, "data", 4) == 0) {
            // The chunk must lie within the image: its samples are played
            // from there.
            if (!haveFormat || !reader.Has(length) || length > 0x7FFFFFFF || rate > 0x7FFFFFFF)
                return 0;
            return NBOpenAL_CreateBufferFromPCM(static_cast<uint8_t*>(data) + reader.at, static_cast<int32_t>(length),
                                                static_cast<int32_t>(channels), static_cast<int32_t>(bits),
                                                static_cast<int32_t>(rate));
        } else if (!reader.Skip(length)) {
            return 0;
        }
        // RIFF chunks are padded to an even size and the length leaves the pad byte out: a chunk
        // of 5 bytes takes up 6.
        if ((length & 1) != 0 && !reader.Skip(1))
            return 0;
    }
    return 0;
}
