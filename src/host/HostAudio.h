// The audio device stand-in: the host's output and capture devices over SDL
// audio. Devices deliver 32-bit float samples through a callback on the
// host's own audio thread; an output callback fills exactly the bytes it is
// given, a capture callback receives what was recorded.
//
// There is no output device when SDL's audio cannot start or its driver is
// the dummy one (CI): opening fails and the caller runs without sound.
#pragma once

#include <cstdint>

struct HostAudioFormat {
    int32_t frequency;
    int32_t channels;
    int32_t bitsPerSample;
    bool isFloat;
};

using HostAudioCallback = void (*)(void* user, uint8_t* data, int32_t bytes);

// Opens the default output device, paused, asking for frequency and
// channels of float samples; the host may grant 1, 2, 4, 6, 7 or 8 channels.
// The device id (0 on failure) and the granted format.
uint32_t HostAudio_OpenOutput(int32_t frequency, int32_t channels, HostAudioCallback callback, void* user,
                              HostAudioFormat* granted);
// Opens the capture device of that name, paused, asking for frequency and
// one channel of float samples; the host may grant another frequency.
uint32_t HostAudio_OpenCapture(const char* name, int32_t frequency, HostAudioCallback callback, void* user,
                               HostAudioFormat* granted);
void HostAudio_Pause(uint32_t device, bool paused);
// Closes the device; its callback has returned for good afterwards.
void HostAudio_Close(uint32_t device);

// Hands the name of each capture device, in order, to sink, until it
// answers false. The names are valid during the call only.
using HostAudioNameSink = bool (*)(void* user, int32_t index, const char* name);
void HostAudio_ListCaptureDevices(HostAudioNameSink sink, void* user);

// The host's speakers of each channel for a channel count (runtime speaker
// numbers: 0 front-left, 1 front-right, 2 front-centre, 3 LFE, 4 back-left,
// 5 back-right, 6 back-centre, 7 side-left, 8 side-right); null for a count
// the host does not lay out.
const uint8_t* HostAudio_ChannelOrder(int32_t channels);
