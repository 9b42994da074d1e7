// A context on a fake output device, for offline mixing: nothing calls the
// mixer but the test, which mixes blocks into its own memory. The runtime
// clock is a stepped one the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/ALCdevice.h"
#include "audio/ALu.h"
#include "audio/NBOpenAL.h"
#include "audio/NBOpenALContext.h"
#include "vm/Timing.h"

inline int64_t g_audioTestClock = 0;

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_audioTestClock = 1000000;
        Timing_SetSource([] { return g_audioTestClock; });
        LastMixTime = 0;
        PlayTimestamp = 0;
        UseDevice(AL_FORMAT_STEREO_FLOAT32);
        context = alcCreateContext(&device, nullptr);
        alcMakeContextCurrent(context);
        alGetError();
    }
    void TearDown() override
    {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        Timing_SetSource(nullptr);
        LastMixTime = 0;
        PlayTimestamp = 0;
    }

    void UseDevice(int32_t format)
    {
        device.format = format;
        ALCdevice_InitPanning(&device);
    }

    // A buffer over samples the test keeps.
    template <typename T>
    uint32_t MakeBuffer(int32_t format, std::vector<T>& samples, int32_t frequency = 48000)
    {
        uint32_t id = 0;
        alGenBuffers(1, &id);
        alBufferData(id, format, samples.data(), static_cast<int32_t>(samples.size() * sizeof(T)), frequency);
        return id;
    }

    uint32_t MakeSource(uint32_t buffer)
    {
        uint32_t id = 0;
        alGenSources(1, &id);
        alSourcei(id, AL_BUFFER, static_cast<int32_t>(buffer));
        return id;
    }

    // One mix and advance pass of frames frames in the device's format.
    template <typename T>
    std::vector<T> Mix(int32_t frames)
    {
        std::vector<T> out(static_cast<size_t>(frames) * FormatChannels(device.format));
        ALu_Mix(&device, out.data(), frames);
        ALu_AdvanceSources(&device, frames);
        return out;
    }

    int32_t SourceInt(uint32_t source, int32_t param)
    {
        int32_t value = -1;
        alGetSourcei(source, param, &value);
        return value;
    }

    ALCdevice_struct device;
    NBOpenALContext* context = nullptr;
};
