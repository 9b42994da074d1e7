// The host's output device (see ALCdevice.h). The host calls back on its
// own audio thread for each block; the callback holds the context lock over
// both passes, so no al call falls between the mix and the advance of a
// block, and the mix pass stamps LastMixTime on the runtime clock.
#include "audio/ALCdevice.h"
#include "audio/ALu.h"
#include "audio/NBOpenAL.h"
#include "audio/NBOpenALContext.h"

ALCdevice_sdl::~ALCdevice_sdl()
{
    HostAudio_Close(m_hostDevice);
}

void ALCdevice_sdl::Open(const char*)
{
    HostAudioFormat granted{};
    m_hostDevice = HostAudio_OpenOutput(48000, 2, Callback, this, &granted);
    if (m_hostDevice == 0) {
        NBOpenAL_SetErrorWord(AL_INVALID_VALUE);
        return;
    }
    frequency = granted.frequency;
    format = WaveFormatToALFormat(granted.isFloat, granted.bitsPerSample, granted.channels);
    NumChan = granted.channels;
    hostOrder = HostAudio_ChannelOrder(granted.channels);
}

void ALCdevice_sdl::StartClient()
{
    HostAudio_Pause(m_hostDevice, false);
}

void ALCdevice_sdl::StopClient()
{
    HostAudio_Pause(m_hostDevice, true);
}

void ALCdevice_sdl::Callback(void* user, uint8_t* data, int32_t bytes)
{
    auto* device = static_cast<ALCdevice_sdl*>(user);
    const int32_t frameBytes = FormatChannels(device->format) * FormatBytesPerSample(device->format);
    const int32_t frames = bytes / frameBytes;
    NBOpenALLock lock;
    ALu_Mix(device, data, frames);
    ALu_AdvanceSources(device, frames);
}
