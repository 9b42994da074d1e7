// The audio library's context, errors, listener, buffers and WAVE images.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "ConsoleTestSupport.h"
#include "audio/NBOpenALBuffer.h"
#include "vm/MemoryManager.h"

namespace {

using NBOpenAL = AudioTest;

// Ids come from a counter that goes on after a delete: with ids 1 and 2 made and 1 deleted, the
// next buffer is 3. A script that still holds a deleted id therefore never reaches a newer buffer
// through it.
TEST_F(NBOpenAL, BufferIdsCountUpAndAreNeverReused)
{
    uint32_t ids[2] = {};
    alGenBuffers(2, ids);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    alDeleteBuffers(1, ids);
    EXPECT_FALSE(alIsBuffer(1));
    EXPECT_TRUE(alIsBuffer(2));
    EXPECT_FALSE(alIsBuffer(0));
    uint32_t third = 0;
    alGenBuffers(1, &third);
    EXPECT_EQ(third, 3u);
    // Unknown ids are ignored.
    const uint32_t unknown = 99;
    alDeleteBuffers(1, &unknown);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(NBOpenAL, BufferDataChecksSizeFormatAndName)
{
    uint32_t id = 0;
    alGenBuffers(1, &id);
    std::vector<uint8_t> bytes(64);
    // The refused rows come first and the accepted one last, because they work on the same buffer
    // and the queries after the loop read what the last row stored. A stereo 16-bit frame is 2
    // channels of 2 bytes, so 6 bytes leave half a frame over, while 8 make two frames.
    struct Case {
        uint32_t id;
        int32_t format;
        int32_t size;
        int32_t error;
    } cases[] = {
        {id, AL_FORMAT_STEREO16, 6, AL_INVALID_VALUE},  // not a whole frame of 4 bytes
        {id, AL_FORMAT_STEREO16, 0, AL_INVALID_VALUE},
        {id, AL_FORMAT_QUAD16, 8, AL_INVALID_ENUM},  // a device format only
        {id, 0x9999, 8, AL_INVALID_ENUM},
        {42, AL_FORMAT_MONO8, 8, AL_INVALID_NAME},
        {id, AL_FORMAT_STEREO16, 8, AL_NO_ERROR},
    };
    for (const Case& c : cases) {
        alBufferData(c.id, c.format, bytes.data(), c.size, 22050);
        // Reading the error in each pass also clears it, so a row can't inherit the failure of the
        // row before.
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.format << " size " << std::dec << c.size;
    }
    int32_t value = 0;
    alGetBufferi(id, AL_SIZE, &value);
    EXPECT_EQ(value, 8);
    alGetBufferi(id, AL_FREQUENCY, &value);
    EXPECT_EQ(value, 22050);
    alGetBufferi(id, AL_CHANNELS, &value);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(NBOpenAL, BufferQueriesGiveBitsAndReportErrors)
{
    std::vector<float> floats(4);
    std::vector<double> doubles(4);
    std::vector<uint8_t> bytes(4);
    // The three formats differ in sample width and one is stereo, so a width multiplied by the
    // channel count would show up: the stereo double buffer must answer 64, not 128.
    const uint32_t f = MakeBuffer(AL_FORMAT_MONO_FLOAT32, floats);
    const uint32_t d = MakeBuffer(AL_FORMAT_STEREO_DOUBLE_EXT, doubles);
    const uint32_t b = MakeBuffer(AL_FORMAT_MONO8, bytes);
    int32_t bits = 0;
    alGetBufferi(f, AL_BITS, &bits);
    EXPECT_EQ(bits, 32);
    alGetBufferi(d, AL_BITS, &bits);
    EXPECT_EQ(bits, 64);
    alGetBufferi(b, AL_BITS, &bits);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    alGetBufferi(f, AL_BITS, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alGetBufferi(77, AL_BITS, &bits);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    // Id 0 stands for no buffer and fails with the same error as an id that was never handed out.
    alGetBufferi(0, AL_BITS, &bits);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    alGetBufferi(f, AL_GAIN, &bits);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    // The field keeps its code after alGetError has reported it, so its value alone doesn't tell
    // whether an error is still waiting to be read.
    EXPECT_EQ(context->lastError, AL_INVALID_ENUM);
}

// Standard OpenAL holds on to the first error until it is read; here a later error replaces it.
// The negative gain records AL_INVALID_VALUE, then the position passed as a single float records
// AL_INVALID_ENUM, and the one read returns the second code.
TEST_F(NBOpenAL, ErrorsAreReadOnceAndTheLastOneWins)
{
    alListenerf(AL_GAIN, -0.5f);
    alListenerf(AL_POSITION, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // The same bad gain on its own gives AL_INVALID_VALUE, which shows that the first call above
    // did fail and was overwritten.
    alListenerf(AL_GAIN, -0.5f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // An unknown distance model counts as a bad value, whereas an unsuitable listener parameter
    // counts as a bad enum.
    alDistanceModel(0xD007);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alDistanceModel(AL_LINEAR_DISTANCE);
    EXPECT_EQ(context->distanceModel, AL_LINEAR_DISTANCE);
    // An orientation takes six floats, so the three-float call refuses it whatever the numbers
    // are.
    alListener3f(AL_ORIENTATION, 0, 0, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
}

TEST_F(NBOpenAL, ListenerTakesPositionGainAndOrientationAsGiven)
{
    const float position[] = {1, 2, 3};
    alListenerfv(AL_POSITION, position);
    const float gain[] = {0.25f};
    alListenerfv(AL_GAIN, gain);
    // The first three floats are the "at" vector and the next three the "up" vector, so -2 lands
    // in listenerAt[2] and 3 in listenerUp[1]. Lengths other than 1 are kept as they come.
    const float orientation[] = {0, 0, -2, 0, 3, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(context->listenerPosition[2], 3.0f);
    EXPECT_EQ(context->listenerGain, 0.25f);
    EXPECT_EQ(context->listenerAt[2], -2.0f);  // not normalised
    EXPECT_EQ(context->listenerUp[1], 3.0f);
}

TEST_F(NBOpenAL, RenamingABufferFreesTheNameBefore)
{
    uint32_t id = 0;
    alGenBuffers(1, &id);
    // The pointer is held across the renames. That works because a rename changes the name inside
    // the same buffer object.
    const NBOpenALBuffer* buffer = NBOpenAL_FindBuffer(context, id);
    EXPECT_STREQ(buffer->name, "test");
    char first[] = "laser";
    alBufferName(id, first);
    first[0] = 'X';  // the buffer keeps a copy
    EXPECT_STREQ(buffer->name, "laser");
    // Two renames in a row make the buffer replace a name it had copied itself, not just the one
    // it was created with.
    alBufferName(id, "engine");
    alBufferName(id, "engine hum");
    EXPECT_STREQ(buffer->name, "engine hum");
    // The sanitizer's leak check fails the run if a name was dropped.
}

TEST_F(NBOpenAL, AnOwningBufferFreesItsDataWhenDeleted)
{
    uint32_t id = 0;
    alGenBuffers(1, &id);
    // The block comes from the library's own allocator, since the buffer will be the one to free
    // it. Once ownership is taken the test must not free it as well.
    void* data = MEM_ALLOC_CLEAR(16);
    alBufferData(id, AL_FORMAT_MONO16, data, 16, 48000);
    // The data has to be set first: ownership applies to the block the buffer already holds.
    alBufferTakeOwnership(id);
    alDeleteBuffers(1, &id);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // The id died with the delete, so a late ownership call reports a bad name and has no block to
    // take over.
    alBufferTakeOwnership(id);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
}

// The first buffer is used in two ways at once, set directly on one source and queued with a
// second buffer on another. Deleting it while both play must clear the first source and shorten
// the queue of the other from 2 to 1.
TEST_F(NBOpenAL, DeletingABufferDetachesItFromItsSources)
{
    std::vector<int16_t> a(64, 1000), b(64, 2000);
    const uint32_t bufferA = MakeBuffer(AL_FORMAT_MONO16, a);
    const uint32_t bufferB = MakeBuffer(AL_FORMAT_MONO16, b);
    const uint32_t single = MakeSource(bufferA);
    uint32_t queued = 0;
    alGenSources(1, &queued);
    const uint32_t both[] = {bufferA, bufferB};
    alSourceQueueBuffers(queued, 2, both);
    alSourcePlay(single);
    alSourcePlay(queued);

    alDeleteBuffers(1, &bufferA);
    EXPECT_EQ(SourceInt(single, AL_BUFFER), 0);
    EXPECT_EQ(SourceInt(queued, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(SourceInt(queued, AL_BUFFER), 1);
    // The queued source goes on with the buffer that is left.
    device.NumChan = 1;
    UseDevice(AL_FORMAT_MONO_FLOAT32);
    const std::vector<float> out = Mix<float>(4);
    // Only the second buffer may be heard: 2000 / 32768 is about 0.061. If the single source still
    // played the deleted buffer, the samples would add up to 3000 / 32768.
    EXPECT_FLOAT_EQ(out[0], 2000.0f / 32768.0f);
}

TEST_F(NBOpenAL, DeviceStringsAndValues)
{
    // DebugConsole is a global, so the old console is put back before this local one goes out of
    // scope; otherwise later output would go to a dead object.
    CaptureConsole console;
    tagIConsole* previous = DebugConsole;
    DebugConsole = &console;
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_STREQ(alcGetString(&device, ALC_DEVICE_SPECIFIER), "NBOpenAL Device");
    EXPECT_EQ(alcGetString(&device, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcGetString(&device, 0x1234), nullptr);
    // Starting from -1 proves that the call really writes the 0 and doesn't just leave the
    // variable alone.
    int32_t samples = -1;
    alcGetIntegerv(&device, ALC_CAPTURE_SAMPLES, 1, &samples);
    EXPECT_EQ(samples, 0);
    alcGetIntegerv(&device, 0x1235, 1, &samples);
    DebugConsole = previous;
    // Parameters are printed in decimal: 0x1234 appears as 4660 and 0x1235 as 4661. The supported
    // queries add nothing to the text.
    EXPECT_EQ(console.text, "NBOpenAl alcGetString currently does not support getting the name of a device\n"
                            "NBOpenAl alcGetIntegerv currently does not support parameter 4660\n"
                            "NBOpenAl alcGetIntegerv currently does not support parameter 4661\n");
    EXPECT_EQ(alcGetContextsDevice(context), &device);
    EXPECT_EQ(alcGetCurrentContext(), context);
}

TEST_F(NBOpenAL, CallsWithoutACurrentContextDoNothing)
{
    // The context is only made not current and stays alive, so the last line can restore it for
    // the fixture's own cleanup.
    alcMakeContextCurrent(nullptr);
    uint32_t id = 0;
    alGenBuffers(1, &id);
    alGenSources(1, &id);
    // Neither generator wrote to the variable, so it still holds the 0 it started with.
    EXPECT_EQ(id, 0u);
    // With a context this gain would record AL_INVALID_VALUE. Without one there is nowhere to
    // record it, and the error read stays clear too.
    alListenerf(AL_GAIN, -1.0f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // The nonzero fill shows that mixing writes silence and doesn't simply return. Eight 16-bit
    // values are 16 bytes, room for 2 frames of two float channels.
    std::vector<int16_t> out(8, 7);
    ALu_Mix(&device, out.data(), 2);  // the 16-bit view of a float block
    EXPECT_EQ(out[0], 0);
    alcMakeContextCurrent(context);
}

// A RIFF WAVE image built chunk by chunk.
struct Wave {
    std::vector<uint8_t> bytes;
    void Put32(uint32_t v)
    {
        // RIFF numbers are little-endian, so the low byte goes first: 0x01020304 is stored as 04
        // 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Put16(uint32_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    // Exactly four characters are copied and no terminator, which is why a shorter tag such as
    // "fmt " needs its trailing space.
    void Tag(const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }
    Wave()
    {
        Tag("RIFF");
        // The overall size stays 0 and is never filled in later, so a reader that relied on it
        // would refuse the good images as well.
        Put32(0);
        Tag("WAVE");
    }
    // The stated length is separate from the body so that a test can claim more bytes than follow.
    void Chunk(const char* tag, const std::vector<uint8_t>& body, uint32_t length)
    {
        Tag(tag);
        Put32(length);
        bytes.insert(bytes.end(), body.begin(), body.end());
        // Chunks start at even offsets, so an odd body gets a pad byte that the stated length
        // doesn't count.
        if (body.size() % 2 != 0)
            bytes.push_back(0);
    }
    void Format(uint32_t formatTag, uint32_t channels, uint32_t rate, uint32_t bits)
    {
        Tag("fmt ");
        Put32(16);
        Put16(formatTag);
        Put16(channels);
        Put32(rate);
        // Bytes per second and bytes per frame follow from the other fields: 44100 Hz, 2 channels
        // and 16 bits give 176400 and 4.
        Put32(rate * channels * bits / 8);
        Put16(channels * bits / 8);
        Put16(bits);
    }
};

TEST_F(NBOpenAL, WaveImagesMakeBuffersOfTheirSamples)
{
    const std::vector<uint8_t> samples = {0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00};
    struct Case {
        const char* name;
        Wave wave;
        bool readable;
    };
    std::vector<Case> cases;
    {
        Wave w;  // an odd LIST chunk before the format: its pad byte is skipped
        w.Chunk("LIST", {1, 2, 3}, 3);
        w.Format(1, 2, 44100, 16);
        w.Chunk("data", samples, 8);
        cases.push_back({"odd chunk first", w, true});
    }
    {
        Wave w;
        w.Format(3, 1, 44100, 32);
        w.Chunk("data", samples, 8);
        cases.push_back({"float samples", w, false});
    }
    {
        Wave w;
        w.Chunk("data", samples, 8);
        cases.push_back({"data before format", w, false});
    }
    {
        Wave w;
        w.Format(1, 2, 44100, 16);
        w.Chunk("data", samples, 4000);
        cases.push_back({"data longer than the image", w, false});
    }
    {
        Wave w;
        w.Format(1, 3, 44100, 16);
        w.Chunk("data", samples, 8);
        cases.push_back({"three channels", w, false});
    }
    {
        Wave w;
        w.Format(1, 1, 8000, 8);
        cases.push_back({"no data", w, false});
    }
    for (Case& c : cases) {
        const uint32_t id =
            NBOpenAL_CreateBufferFromWave(c.wave.bytes.data(), static_cast<int32_t>(c.wave.bytes.size()));
        EXPECT_EQ(id != 0, c.readable) << c.name;
        // A refused image may leave an error behind; it is dropped here so it can't colour the
        // next row.
        alGetError();
        if (id == 0)
            continue;
        int32_t value = 0;
        alGetBufferi(id, AL_FREQUENCY, &value);
        EXPECT_EQ(value, 44100);
        alGetBufferi(id, AL_SIZE, &value);
        EXPECT_EQ(value, 8);
        // The buffer points into the image and makes no copy, so the image must outlive any use of
        // the samples. They are the last 8 bytes of it.
        EXPECT_EQ(NBOpenAL_FindBuffer(context, id)->data, c.wave.bytes.data() + c.wave.bytes.size() - 8);
    }
    // Every truncation of a good image is refused without reading past it.
    Wave good;
    // The good image is 52 bytes: 12 for the header, 24 for the format chunk and 16 for the data
    // chunk. The loop tries the lengths 0 to 51.
    good.Format(1, 1, 8000, 8);
    good.Chunk("data", samples, 8);
    for (size_t size = 0; size < good.bytes.size(); ++size) {
        // Each cut gets a block of its own length, so a read one byte too far leaves the
        // allocation and the sanitizer can see it.
        std::vector<uint8_t> cut(good.bytes.begin(), good.bytes.begin() + static_cast<long>(size));
        EXPECT_EQ(NBOpenAL_CreateBufferFromWave(cut.data(), static_cast<int32_t>(size)), 0u) << size;
    }
}

TEST_F(NBOpenAL, PcmBuffersPickTheirFormat)
{
    std::vector<uint8_t> bytes(8);
    const uint32_t stereo8 = NBOpenAL_CreateBufferFromPCM(bytes.data(), 8, 2, 8, 11025);
    ASSERT_NE(stereo8, 0u);
    int32_t channels = 0;
    alGetBufferi(stereo8, AL_CHANNELS, &channels);
    EXPECT_EQ(channels, 2);
    // No format is picked for 24-bit samples, and 7 bytes aren't a whole number of 4-byte stereo
    // 16-bit frames. Both give id 0 instead of a buffer.
    EXPECT_EQ(NBOpenAL_CreateBufferFromPCM(bytes.data(), 8, 1, 24, 11025), 0u);
    EXPECT_EQ(NBOpenAL_CreateBufferFromPCM(bytes.data(), 7, 2, 16, 11025), 0u);
}

}  // namespace
