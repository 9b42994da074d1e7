// Devices: the null device that takes over when there is no output device,
// capture listing and opening without devices, the conversion of captured
// packets and the capture ring buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ConsoleTestSupport.h"
#include "audio/ALCdevice.h"
#include "audio/NBOpenAL.h"
#include "audio/RingBuffer.h"
#include "host/HostThread.h"
#include "vm/Timing.h"

namespace {

// Checks audio paths that need no hardware, in three independent parts. The fixture puts the
// engine on a dummy driver with a clock that stands still until the test moves it, so the exact
// number of frames mixed can be predicted. The conversion and ring buffer tests use neither
// fixture nor engine: they pass fixed arrays in and compare counts and contents. The clock is
// atomic because the mixing reads it on another thread while the test body steps it.
std::atomic<int64_t> s_clock{0};

// Runs a test body with the host's dummy audio driver (no device), the
// consoles captured and a clock the test steps.
class NoDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Replaces any value already in the environment, and has to come before a test body calls
        // NBOpenAL_Init.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        s_clock = 5000000;
        Timing_SetSource([] { return s_clock.load(); });
        previousRelease = ReleaseConsole;
        previousDebug = DebugConsole;
        ReleaseConsole = &release;
        DebugConsole = &debug;
    }
    void TearDown() override
    {
        // The capturing consoles are members of the fixture, so the globals must stop pointing at
        // them before it is destroyed.
        ReleaseConsole = previousRelease;
        DebugConsole = previousDebug;
        Timing_SetSource(nullptr);
        // This global outlives the test; left at the stepped clock's time, it would carry over
        // into the next one.
        LastMixTime = 0;
    }
    CaptureConsole release;
    CaptureConsole debug;
    tagIConsole* previousRelease = nullptr;
    tagIConsole* previousDebug = nullptr;
};

TEST_F(NoDevice, TheNullDeviceMixesOnTheClock)
{
    ASSERT_TRUE(NBOpenAL_Init(nullptr, nullptr));
    EXPECT_FALSE(NBOpenAL_Init(nullptr, nullptr));  // once until the exit
    EXPECT_EQ(release.text, "Could not initialize audio output device.  Falling back to use dummy output.\n");
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    EXPECT_EQ(device->NumChan, 2);
    EXPECT_EQ(device->frequency, 48000);

    // One second of sound, so the source cannot reach its end within the 100 ms mixed below.
    std::vector<int16_t> samples(48000, 1000);
    uint32_t buffer = 0;
    uint32_t source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<int32_t>(samples.size() * 2), 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
    alSourcePlay(source);
    // 100 ms on: three blocks of 1600 frames are due.
    s_clock += 100000;
    int32_t offset = 0;
    // Gives the mixing thread a bounded number of sleeps to catch up, so a failure ends in the
    // check below, not a hang.
    for (int wait = 0; wait < 10000 && offset < 4800; ++wait) {
        HostThread_Sleep(1);
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    }
    // The clock no longer moves, so the offset stops at exactly 48000 * 0.1 = 4800 frames however
    // long the wait took.
    EXPECT_EQ(offset, 4800);
    EXPECT_EQ(LastMixTime.load(), s_clock.load());
    EXPECT_TRUE(NBOpenAL_Exit());
    EXPECT_FALSE(NBOpenAL_Exit());
    EXPECT_EQ(release.text, "Could not initialize audio output device.  Falling back to use dummy output.\n");
}

TEST_F(NoDevice, NoCaptureDevicesAreListedOrOpened)
{
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, "");
    EXPECT_EQ(alcCaptureOpenDevice("Microphone", 44100, AL_FORMAT_MONO16, 1024), nullptr);
    EXPECT_EQ(debug.text, "could not find device Microphone\n");
    EXPECT_FALSE(alcCaptureCloseDevice(nullptr));
}

TEST(CaptureConversion, StereoFloatAt48000BecomesMono16At16000)
{
    std::vector<float> frames(480 * 2);
    for (int i = 0; i < 480; ++i) {
        frames[static_cast<size_t>(2 * i)] = 0.5f;
        // Only frames 0, 3, 6 and so on carry -0.25 on the right. Picking or blending in a
        // neighbour would change the result: a kept frame gives (16383.5 - 8191.75) / 2 =
        // 4095.875, cut to 4095, a skipped one 24575.
        frames[static_cast<size_t>(2 * i + 1)] = i % 3 == 0 ? -0.25f : 1.0f;
    }
    int16_t out[2048];
    const int32_t count =
        ALCdevice_ConvertCapture(reinterpret_cast<const uint8_t*>(frames.data()), 480, 2, 32, 48000, out);
    ASSERT_EQ(count, 160);
    // Every third frame, both channels averaged, truncated.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(out[i], static_cast<int16_t>((0.5f * 32767.0f + -0.25f * 32767.0f) * 0.5f)) << i;
}

TEST(CaptureConversion, FormatsAndLimits)
{
    std::vector<float> mono(4096, 2.0f);  // out of range: held at the limit
    int16_t out[2048];
    // The count stops at 2048, the size of the output array, though 4096 frames go in.
    EXPECT_EQ(ALCdevice_ConvertCapture(reinterpret_cast<const uint8_t*>(mono.data()), 4096, 1, 32, 16000, out), 2048);
    EXPECT_EQ(out[0], 32767);
    const int16_t pcm[] = {1, -2, 3};
    EXPECT_EQ(ALCdevice_ConvertCapture(reinterpret_cast<const uint8_t*>(pcm), 3, 1, 16, 16000, out), 3);
    EXPECT_EQ(out[1], -2);
    // Stereo is taken as 32-bit float above but refused as 16-bit; unsupported layouts return -1,
    // while a rate of zero just yields no frames.
    EXPECT_EQ(ALCdevice_ConvertCapture(reinterpret_cast<const uint8_t*>(pcm), 1, 2, 16, 16000, out), -1);
    EXPECT_EQ(ALCdevice_ConvertCapture(reinterpret_cast<const uint8_t*>(pcm), 1, 1, 24, 16000, out), -1);
    EXPECT_EQ(ALCdevice_ConvertCapture(reinterpret_cast<const uint8_t*>(mono.data()), 10, 1, 32, 0, out), 0);
}

TEST(CaptureRing, HoldsOneByteLessThanItsSizeAndDropsTheRest)
{
    RingBuffer ring(8);
    const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ring.Write(data, 9), 7u);
    uint8_t out[8] = {};
    EXPECT_EQ(ring.Read(out, 4), 4u);
    EXPECT_EQ(memcmp(out, data, 4), 0);
    // Wraps round the end.
    EXPECT_EQ(ring.Write(data, 6), 4u);
    EXPECT_EQ(ring.Readable(), 7u);
    EXPECT_EQ(ring.Read(out, 8), 7u);
    const uint8_t expected[] = {5, 6, 7, 1, 2, 3, 4};
    EXPECT_EQ(memcmp(out, expected, 7), 0);
    EXPECT_EQ(ring.Read(out, 1), 0u);
}

}  // namespace
