// The mixer: resampling, gains and panning, output conversion, the advance
// pass and delayed starts, on a fake device mixed offline.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioTestSupport.h"
#include "ConsoleTestSupport.h"
#include "audio/NBOpenALSource.h"

namespace {

using Mixer = AudioTest;

// Unspatialised sources get the source gain on every channel, so a stereo
// float device shows the resampled samples themselves.
uint32_t Unspatialised(uint32_t source)
{
    alSourcei(source, AL_SOURCE_UNSPATIALISED, 1);
    // Handing the id back lets a test wrap the call that makes the source.
    return source;
}

// Output frames are interleaved stereo, so frame k is at 2k and 2k + 1. Dividing a 16-bit sample
// by 32768 is exact in a float, which is why the comparison needs no tolerance.
TEST_F(Mixer, Mono16AtPitchOneReproducesItsSamples)
{
    std::vector<int16_t> samples = {0, 1000, -2000, 32767, -32768, 16384, 7, -7};
    const uint32_t source = Unspatialised(MakeSource(MakeBuffer(AL_FORMAT_MONO16, samples)));
    alSourcePlay(source);
    const std::vector<float> out = Mix<float>(8);
    for (size_t k = 0; k < samples.size(); ++k) {
        EXPECT_EQ(out[2 * k], samples[k] / 32768.0f) << k;
        EXPECT_EQ(out[2 * k + 1], samples[k] / 32768.0f) << k;
    }
    // The buffer ran out within the block: the source has stopped.
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
}

// At half pitch the read position moves half a sample per output frame, so even frames hit a
// sample and odd frames lie midway between two: frame 3 is (4096 + 8192) / 2 = 6144 and frame 7 is
// (-8192 + 1024) / 2 = -3584.
TEST_F(Mixer, HalfPitchAveragesNeighbours)
{
    std::vector<int16_t> samples = {0, 4096, 8192, -8192, 1024, 0, 0, 0};
    const uint32_t source = Unspatialised(MakeSource(MakeBuffer(AL_FORMAT_MONO16, samples)));
    alSourcef(source, AL_PITCH, 0.5f);
    alSourcePlay(source);
    const std::vector<float> out = Mix<float>(8);
    const float expected[] = {0, 2048, 4096, 6144, 8192, 0, -8192, -3584};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(out[2 * k], expected[k] / 32768.0f) << k;
    // Eight output frames used up four input samples, so the source is still inside its buffer.
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 4);
}

TEST_F(Mixer, EightBitSamplesAreCentredOn128)
{
    std::vector<uint8_t> samples = {128, 0, 255, 192};
    const uint32_t source = Unspatialised(MakeSource(MakeBuffer(AL_FORMAT_MONO8, samples)));
    alSourcePlay(source);
    const std::vector<float> out = Mix<float>(4);
    // Each sample becomes (value - 128) / 128: 255 gives 127 / 128 = 0.9921875 and 192 gives 0.5,
    // while 0 reaches exactly -1.
    const float expected[] = {0.0f, -1.0f, 0.9921875f, 0.5f};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out[2 * k], expected[k]) << k;
}

TEST_F(Mixer, SixteenBitOutputClampsAndFloatOutputDoesNot)
{
    std::vector<float> samples = {1.5f, -1.5f, 0.5f, -0.25f};
    const uint32_t source = Unspatialised(MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, samples)));
    // Each of the two blocks takes all four samples, so without looping the source would have
    // stopped before the 16-bit device mixes it.
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    const std::vector<float> floats = Mix<float>(4);
    EXPECT_EQ(floats[0], 1.5f);
    EXPECT_EQ(floats[2], -1.5f);
    UseDevice(AL_FORMAT_STEREO16);
    const std::vector<int16_t> shorts = Mix<int16_t>(4);
    // 1.5 scales to 49152, beyond 16 bits, and must stick at 32767 rather than wrap to a negative
    // value; 0.5 and -0.25 are in range and come out exactly as 16384 and -8192.
    const int16_t expected[] = {32767, -32768, 16384, -8192};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(shorts[2 * k], expected[k]) << k;
        EXPECT_EQ(shorts[2 * k + 1], expected[k]) << k;
    }
}

// At ten units the default distance gain is 1 / 10, and panning puts all of it on one side. The
// silent side gets a tolerance because the panning gain there need not come out as an exact zero.
TEST_F(Mixer, ASourceTenUnitsRightIsHeardOnlyOnTheRight)
{
    std::vector<float> samples(16, 1.0f);
    const uint32_t source = MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, samples));
    alSource3f(source, AL_POSITION, 10.0f, 0.0f, 0.0f);
    alSourcePlay(source);
    const std::vector<float> out = Mix<float>(16);
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(out[2 * k], 0.0f, 1e-7f) << k;
        EXPECT_FLOAT_EQ(out[2 * k + 1], 0.1f) << k;
    }
    // Ten units to the left: only the left.
    alSource3f(source, AL_POSITION, -10.0f, 0.0f, 0.0f);
    // The first block used up all sixteen samples, so the source has to be played again before it
    // can be heard from its new place.
    alSourcePlay(source);
    const std::vector<float> left = Mix<float>(16);
    EXPECT_FLOAT_EQ(left[0], 0.1f);
    EXPECT_NEAR(left[1], 0.0f, 1e-7f);
}

// The gain is the distance factor times the source's and the listener's gains: ten units with both
// at 0.5 give 0.1 * 0.5 * 0.5 = 0.025. At four units the inverse and exponent models both give 1 /
// 4, and model 0 leaves distance out altogether.
TEST_F(Mixer, GainsFollowDistanceModelsAndTheListener)
{
    std::vector<float> samples(4, 1.0f);
    const uint32_t source = MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, samples));
    struct Case {
        int32_t model;
        float x;
        float gain;
        float listenerGain;
        float right;
    } cases[] = {
        {AL_INVERSE_DISTANCE_CLAMPED, 10.0f, 1.0f, 1.0f, 0.1f},
        {AL_INVERSE_DISTANCE_CLAMPED, 10.0f, 0.5f, 0.5f, 0.025f},
        {AL_INVERSE_DISTANCE, 4.0f, 1.0f, 1.0f, 0.25f},
        {AL_EXPONENT_DISTANCE, 4.0f, 1.0f, 1.0f, 0.25f},
        {0, 4.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        alSourcei(source, AL_DISTANCE_MODEL, c.model);
        alSource3f(source, AL_POSITION, c.x, 0.0f, 0.0f);
        alSourcef(source, AL_GAIN, c.gain);
        alListenerf(AL_GAIN, c.listenerGain);
        alSourcePlay(source);
        const std::vector<float> out = Mix<float>(2);
        // This is the right channel of the first frame, so a source that is played again must
        // begin at its new gain; a ramp from the previous case's gain would show here.
        EXPECT_FLOAT_EQ(out[1], c.right) << std::hex << c.model;
    }
}

// A source with no direction is shared out by power: six channels at 1 / sqrt(6), about 0.408,
// have squares that add up to 1. Channel 3 stands outside that sharing.
TEST_F(Mixer, ASourceAtTheListenerIsEqualOnEveryChannel)
{
    std::vector<float> samples(4, 1.0f);
    UseDevice(AL_FORMAT_51CHN32);
    const uint32_t source = MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, samples));
    alSourcePlay(source);
    const std::vector<float> out = Mix<float>(2);
    for (int c = 0; c < 6; ++c)
        EXPECT_FLOAT_EQ(out[c], c == 3 ? 1.0f : 1.0f / std::sqrt(6.0f)) << c;  // LFE gets the whole gain
}

// Left and right repeat on each pair of front, rear and side channels. Channels that belong to
// neither side, and a mono device, get the mean of the two, (0.5 + 0.25) / 2 = 0.375.
TEST_F(Mixer, StereoSourcesSpreadOverTheDeviceChannels)
{
    std::vector<float> samples = {0.5f, 0.25f, 0.5f, 0.25f};
    struct Case {
        int32_t format;
        std::vector<float> frame;
    } cases[] = {
        {AL_FORMAT_MONO_FLOAT32, {0.375f}},
        {AL_FORMAT_STEREO_FLOAT32, {0.5f, 0.25f}},
        {AL_FORMAT_QUAD32, {0.5f, 0.25f, 0.5f, 0.25f}},
        {AL_FORMAT_51CHN32, {0.5f, 0.25f, 0.375f, 0.375f, 0.5f, 0.25f}},
        {AL_FORMAT_71CHN32, {0.5f, 0.25f, 0.375f, 0.375f, 0.5f, 0.25f, 0.5f, 0.25f}},
    };
    const uint32_t source = Unspatialised(MakeSource(MakeBuffer(AL_FORMAT_STEREO_FLOAT32, samples)));
    for (const Case& c : cases) {
        UseDevice(c.format);
        alSourcePlay(source);
        const std::vector<float> out = Mix<float>(1);
        // The one mixed frame must have a value for each device channel before the loop below
        // indexes both lists.
        ASSERT_EQ(out.size(), c.frame.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], c.frame[i]) << std::hex << c.format << " channel " << i;
    }
}

// A gain set while the source plays is taken up by the next pass and spread over that block, so
// there is no jump to hear. From 1 to 0.5 over four frames is a step of 0.125, and the target
// itself is first heard at the start of the block after.
TEST_F(Mixer, GainChangesRampOverTheNextBlock)
{
    std::vector<float> samples(8, 1.0f);
    const uint32_t source = Unspatialised(MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, samples)));
    // The test mixes twelve frames from eight samples, so the source has to loop to last.
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    Mix<float>(4);
    alSourcef(source, AL_GAIN, 0.5f);
    float applied = 0.0f;
    alGetSourcef(source, AL_GAIN, &applied);
    EXPECT_EQ(applied, 1.0f);  // until the next pass
    const std::vector<float> out = Mix<float>(4);
    const float expected[] = {1.0f, 0.875f, 0.75f, 0.625f};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(out[2 * k], expected[k]) << k;
    // The getter reports the gain the mixer has reached, which is the new one once the ramping
    // block is done.
    alGetSourcef(source, AL_GAIN, &applied);
    EXPECT_EQ(applied, 0.5f);
    EXPECT_FLOAT_EQ(Mix<float>(4)[0], 0.5f);
}

TEST_F(Mixer, QueuedBuffersPlayInTurnAndCountAsProcessed)
{
    std::vector<int16_t> a(4, 1000), b(4, 2000), c(4, 3000);
    const uint32_t ids[] = {MakeBuffer(AL_FORMAT_MONO16, a), MakeBuffer(AL_FORMAT_MONO16, b),
                            MakeBuffer(AL_FORMAT_MONO16, c)};
    uint32_t source = 0;
    alGenSources(1, &source);
    Unspatialised(source);
    alSourceQueueBuffers(source, 3, ids);
    // In these tests this reads 1 while the source has a current buffer and 0 once it has none.
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 1);
    alSourcePlay(source);
    const std::vector<float> out = Mix<float>(8);
    EXPECT_EQ(out[0], 1000 / 32768.0f);
    EXPECT_EQ(out[2 * 4], 2000 / 32768.0f);
    // Eight frames finish two buffers of four. The third is current but has not begun, so it does
    // not count as processed.
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 2);
    uint32_t three[3] = {};
    // Unqueuing is all or nothing: asking for three when two are processed is an error and leaves
    // all three in the queue.
    alSourceUnqueueBuffers(source, 3, three);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 3);
    uint32_t two[2] = {};
    alSourceUnqueueBuffers(source, 2, two);
    EXPECT_EQ(two[0], ids[0]);
    EXPECT_EQ(two[1], ids[1]);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 1);

    // The last buffer ends: stopped, all processed, no current buffer.
    EXPECT_EQ(Mix<float>(4)[0], 3000 / 32768.0f);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 1);
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 0);
    // Played again without a queue it stays playing and silent.
    alSourcePlay(source);
    EXPECT_EQ(Mix<float>(4)[0], 0.0f);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
}

// A stream's source that ran dry is refilled while the buffers it finished
// are still queued (none, or one, unqueued first), then played again: it
// plays the new buffer, not a finished one, and keeps it current while the
// finished ones are unqueued.
TEST_F(Mixer, AQueueRefilledAfterItRanDryPlaysOnWithTheNewBuffer)
{
    // The first pass unqueues nothing before the refill, a call with a count of 0, and the second
    // pass unqueues one buffer.
    for (int unqueuedFirst : {0, 1}) {
        SCOPED_TRACE(unqueuedFirst);
        std::vector<int16_t> a(4, 1000), b(4, 2000), c(4, 3000);
        const uint32_t ids[] = {MakeBuffer(AL_FORMAT_MONO16, a), MakeBuffer(AL_FORMAT_MONO16, b),
                                MakeBuffer(AL_FORMAT_MONO16, c)};
        uint32_t source = 0;
        alGenSources(1, &source);
        Unspatialised(source);
        alSourceQueueBuffers(source, 2, ids);
        alSourcePlay(source);
        // Twelve frames are four more than the two buffers hold, so the source surely runs dry and
        // stops.
        Mix<float>(12);
        ASSERT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
        ASSERT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 2);
        uint32_t out[2] = {};
        alSourceUnqueueBuffers(source, unqueuedFirst, out);
        alSourceQueueBuffers(source, 1, &ids[2]);
        // Writing past the ids already taken puts both passes' results in the same two places, so
        // the order can be checked alike.
        alSourceUnqueueBuffers(source, 2 - unqueuedFirst, out + unqueuedFirst);
        EXPECT_EQ(out[0], ids[0]);
        EXPECT_EQ(out[1], ids[1]);
        EXPECT_EQ(SourceInt(source, AL_BUFFER), 1);
        alSourcePlay(source);
        const std::vector<float> played = Mix<float>(8);
        EXPECT_EQ(played[0], 3000 / 32768.0f);
        EXPECT_EQ(played[2 * 3], 3000 / 32768.0f);
        // Silence from frame 4 on shows that the refill played once and that neither finished
        // buffer was heard again.
        EXPECT_EQ(played[2 * 4], 0.0f);
        EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        // The source goes first, as the refill is still queued on it and OpenAL does not let a
        // buffer in use be deleted.
        alDeleteSources(1, &source);
        alDeleteBuffers(3, ids);
    }
}

// Each sample is a hundred times its index, so a value in the output tells which position was
// read: frame 51 is input 102, which wraps to 2 and reads 200.
TEST_F(Mixer, LoopingWrapsToTheLoopStart)
{
    std::vector<int16_t> samples(100);
    for (int i = 0; i < 100; ++i)
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(i * 100);
    const uint32_t source = Unspatialised(MakeSource(MakeBuffer(AL_FORMAT_MONO16, samples)));
    alSourcei(source, AL_LOOPING, 1);
    alSourcef(source, AL_PITCH, 2.0f);
    alSourcePlay(source);
    const std::vector<float> out = Mix<float>(150);
    // Two frames per output frame: frame 50 is input 100, the loop's start.
    EXPECT_EQ(out[2 * 49], 9800 / 32768.0f);
    EXPECT_EQ(out[2 * 50], 0.0f);
    EXPECT_EQ(out[2 * 51], 200 / 32768.0f);
    // 300 frames on wraps through 200 and 100 to 0.
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 0);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
}

// The gap between the play time and the last mix time, in microseconds, becomes an offset into the
// block: 10000 is 10 ms, or 480 frames at 48000 Hz. So frame 479 is still silent and frame 480 is
// the first one heard.
TEST_F(Mixer, ASourcePlayedAfterTheLastMixStartsLaterInTheBlock)
{
    std::vector<float> samples(2048, 0.5f);
    const uint32_t early = Unspatialised(MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, samples)));
    const uint32_t late = Unspatialised(MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, samples)));
    alSourcePlay(early);
    Mix<float>(1024);  // sets LastMixTime to the clock
    EXPECT_EQ(LastMixTime.load(), g_audioTestClock);
    // With this source stopped, the silence at the front of the next block can only be the other's
    // delay.
    alSourceStop(early);
    PlayTimestamp = g_audioTestClock + 10000;  // 10 ms on
    alSourcePlay(late);
    const std::vector<float> out = Mix<float>(1024);
    EXPECT_EQ(out[2 * 479], 0.0f);
    EXPECT_EQ(out[2 * 480], 0.5f);
    EXPECT_EQ(out[2 * 1023], 0.5f);
    // It advanced by the frames it played.
    EXPECT_EQ(SourceInt(late, AL_SAMPLE_OFFSET), 1024 - 480);

    // A delay longer than the block starts at the block's first frame.
    LastMixTime = g_audioTestClock;
    // 30 ms would be 1440 frames, more than the 1024 in the block.
    PlayTimestamp = g_audioTestClock + 30000;
    alSourcePlay(early);
    // Both sources are heard from the first frame: the late one had used only 544 of its 2048
    // samples and plays on under the early one.
    EXPECT_EQ(Mix<float>(1024)[0], 0.5f + 0.5f);
}

TEST_F(Mixer, AFormatWithoutAMixFunctionIsSkippedWithALine)
{
    std::vector<double> samples(16, 0.5);
    const uint32_t source = MakeSource(MakeBuffer(AL_FORMAT_MONO_DOUBLE_EXT, samples));
    alSourcePlay(source);
    CaptureConsole console;
    tagIConsole* previous = DebugConsole;
    // The capturing console is local to the test, so the previous one is put back before the test
    // ends.
    DebugConsole = &console;
    const std::vector<float> out = Mix<float>(8);
    Mix<float>(8);
    DebugConsole = previous;
    EXPECT_EQ(out[0], 0.0f);
    // The line appears once for each block mixed, not once for the source. The two blocks of eight
    // frames also make up the sixteen samples, which is why the source ends stopped.
    EXPECT_EQ(console.text, "no mixing function for 1 source channels 8 source bytes\n"
                            "no mixing function for 1 source channels 8 source bytes\n");
    // It still advances and stops.
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(Mixer, ListenerMasksChooseTheSourcesADeviceMixes)
{
    std::vector<float> samples(8, 0.5f);
    const uint32_t source = Unspatialised(MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, samples)));
    alSetPlayMask(2);
    alSourcePlay(source);
    EXPECT_EQ(Mix<float>(2)[0], 0.0f);
    // 3 includes the bit of play mask 2, which the device's mask did not before. The source has
    // samples left for this block, whether or not it advanced while unheard.
    device.listenerMask = 3;
    EXPECT_EQ(Mix<float>(2)[0], 0.5f);
}

TEST_F(Mixer, PanningLayouts)
{
    UseDevice(AL_FORMAT_STEREO_FLOAT32);
    EXPECT_EQ(device.NumChan, 2);
    EXPECT_EQ(device.Speaker2Chan[0], 0);
    EXPECT_EQ(device.Speaker2Chan[1], 1);
    // Index 0 of the table is straight ahead, 128 is a quarter turn to the right and 384 a quarter
    // turn to the left. Between two speakers the gains keep the power constant, hence sqrt(0.5) on
    // each when the sound is ahead.
    EXPECT_NEAR(device.PanningLUT[128][1], 1.0f, 1e-6f);
    EXPECT_NEAR(device.PanningLUT[128][0], 0.0f, 1e-6f);
    EXPECT_NEAR(device.PanningLUT[384][0], 1.0f, 1e-6f);
    EXPECT_NEAR(device.PanningLUT[384][1], 0.0f, 1e-6f);
    // Straight ahead lies half way between the two speakers.
    EXPECT_NEAR(device.PanningLUT[0][0], std::sqrt(0.5f), 1e-6f);

    UseDevice(AL_FORMAT_51CHN16);
    EXPECT_EQ(device.NumChan, 6);
    const int order51[] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(device.Speaker2Chan[i], order51[i]);
    // With a speaker straight ahead, at index 2, that one takes the whole gain and the others
    // nothing.
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(device.PanningLUT[0][s], s == 2 ? 1.0f : 0.0f) << s;

    UseDevice(AL_FORMAT_71CHN32);
    // Unlike 5.1, this layout does not map straight through: entries 4 and 5 are speakers 7 and 8,
    // and speakers 4 and 5 come last.
    const int order71[] = {0, 1, 2, 3, 7, 8, 4, 5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(device.Speaker2Chan[i], order71[i]);

    // A host order replaces the layout's.
    const uint8_t hostOrder[] = {0, 1, 2, 3, 4, 5, 7, 8};
    device.hostOrder = hostOrder;
    UseDevice(AL_FORMAT_71CHN32);
    EXPECT_EQ(device.Speaker2Chan[4], 4);
    EXPECT_EQ(device.Speaker2Chan[7], 8);
    // The order is a local array that the device only points to, and the device outlives the test
    // body.
    device.hostOrder = nullptr;

    // A count that the last layout did not set, so that a format which changes nothing can be told
    // from one that sets eight channels again.
    device.NumChan = 5;
    UseDevice(0x4242);  // unknown: unchanged
    EXPECT_EQ(device.NumChan, 5);
}

TEST_F(Mixer, DeviceSampleFormats)
{
    struct Case {
        bool isFloat;
        int32_t bits;
        int32_t channels;
        int32_t format;
    } cases[] = {
        {true, 32, 2, 0x10011}, {true, 32, 6, 0x120C},   {true, 32, 1, 0x10010},
        {false, 16, 2, 0x1103}, {false, 16, 8, 0x1211},  {false, 8, 4, 0x1204},
        {false, 8, 3, 0x1100},  {false, 24, 2, 0x10011}, {false, 24, 6, 0x10011},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveFormatToALFormat(c.isFloat, c.bits, c.channels), c.format)
            << c.isFloat << " " << c.bits << " bits " << c.channels << " channels";
}

}  // namespace
