// The host's output device end to end: SDL's disk driver stands in for a
// sound card, so the block the callback mixed lands in a file the test
// reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "ConsoleTestSupport.h"
#include "audio/ALCdevice.h"
#include "audio/NBOpenAL.h"
#include "host/HostThread.h"

namespace {

TEST(HostDevice, A440HzBufferPlaysThroughTheHostDevice)
{
    char path[] = "/tmp/farvane-audio-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    CaptureConsole release;
    tagIConsole* previous = ReleaseConsole;
    ReleaseConsole = &release;

    ASSERT_TRUE(NBOpenAL_Init(nullptr, nullptr));
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    EXPECT_EQ(release.text, "");  // no fall-back to the null device
    EXPECT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
    EXPECT_EQ(device->frequency, 48000);

    // One second of a 440 Hz tone at half scale.
    std::vector<int16_t> tone(48000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(std::lround(16384.0 * std::sin(2.0 * M_PI * 440.0 * i / 48000.0)));
    uint32_t buffer = 0;
    uint32_t source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), static_cast<int32_t>(tone.size() * 2), 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
    alSourcei(source, AL_SOURCE_UNSPATIALISED, 1);
    alSourcePlay(source);
    int32_t state = AL_PLAYING;
    for (int wait = 0; wait < 20000 && state == AL_PLAYING; ++wait) {
        HostThread_Sleep(1);
        alGetSourcei(source, AL_SOURCE_STATE, &state);
    }
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_TRUE(NBOpenAL_Exit());
    ReleaseConsole = previous;
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");

    FILE* file = fopen(path, "rb");
    ASSERT_NE(file, nullptr);
    std::vector<float> written;
    float pair[2];
    while (fread(pair, sizeof pair, 1, file) == 1) {
        EXPECT_EQ(pair[0], pair[1]);
        written.push_back(pair[0]);
    }
    fclose(file);
    unlink(path);
    // The tone starts where the first non-silent frame is and runs whole.
    size_t start = 0;
    while (start < written.size() && written[start] == 0.0f)
        ++start;
    ASSERT_GE(written.size(), start + tone.size());
    // The first sample is 0: the tone's first frame is its second sample.
    for (size_t i = 1; i < tone.size(); ++i)
        ASSERT_EQ(written[start + i - 1], tone[i] / 32768.0f) << i;
}

}  // namespace

namespace {

TEST(HostDevice, CaptureDeliversSixteenBitSamplesWhileRecording)
{
    char path[] = "/tmp/farvane-capture-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Two seconds of a constant level at 16 kHz, as the device's float
    // samples.
    const std::vector<float> level(32000, 0.5f);
    ASSERT_EQ(write(fd, level.data(), level.size() * sizeof(float)),
              static_cast<ssize_t>(level.size() * sizeof(float)));
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", path, 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);

    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    ASSERT_STRNE(list, "");
    ALCdevice_struct* device = alcCaptureOpenDevice(list, 44100, AL_FORMAT_MONO16, 1024);
    ASSERT_NE(device, nullptr);
    alcCaptureStart(device);
    std::vector<int16_t> samples;
    for (int wait = 0; wait < 10000 && samples.size() < 8000; ++wait) {
        HostThread_Sleep(1);
        int32_t available = 0;
        alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
        std::vector<int16_t> got(static_cast<size_t>(available));
        alcCaptureSamples(device, got.data(), available);
        samples.insert(samples.end(), got.begin(), got.end());
    }
    EXPECT_TRUE(alcCaptureCloseDevice(device));
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIODELAY");
    unlink(path);

    // Silence until recording started, then the level, truncated to 16 bits.
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0)
        ++first;
    ASSERT_LT(first + 1000, samples.size());
    for (size_t i = first; i < first + 1000; ++i)
        ASSERT_EQ(samples[i], 16383) << i;
}

}  // namespace
