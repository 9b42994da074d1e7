// SDL audio devices (see HostAudio.h). Each open device, and a listing of
// capture devices while it runs, holds one reference on SDL's audio
// subsystem, so the subsystem is up exactly while something uses it (and a
// later start picks its driver afresh).
#include "host/HostAudio.h"

#include <SDL.h>

#include <cstring>

namespace {

bool StartAudio()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // The dummy driver plays nothing and keeps no time of its own: treat it
    // as no device, so the null device's clock drives the mixing.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void Grant(const SDL_AudioSpec& have, HostAudioFormat* granted)
{
    granted->frequency = have.freq;
    granted->channels = have.channels;
    granted->bitsPerSample = SDL_AUDIO_BITSIZE(have.format);
    granted->isFloat = SDL_AUDIO_ISFLOAT(have.format);
}

bool LaidOut(int channels)
{
    return channels == 1 || channels == 2 || channels == 4 || channels == 6 || channels == 7 || channels == 8;
}

}  // namespace

uint32_t HostAudio_OpenOutput(int32_t frequency, int32_t channels, HostAudioCallback callback, void* user,
                              HostAudioFormat* granted)
{
    if (!StartAudio())
        return 0;
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    // About 21 ms at 48000 Hz: short enough for prompt sounds, long enough
    // for a busy mix.
    want.samples = 1024;
    want.callback = callback;
    want.userdata = user;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device != 0 && !LaidOut(have.channels)) {
        // A layout without its own panning table (2.1, 4.1): let SDL fold
        // the asked channels down instead.
        SDL_CloseAudioDevice(device);
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    Grant(have, granted);
    return device;
}

uint32_t HostAudio_OpenCapture(const char* name, int32_t frequency, HostAudioCallback callback, void* user,
                               HostAudioFormat* granted)
{
    if (!StartAudio())
        return 0;
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = callback;
    want.userdata = user;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(name, 1, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    Grant(have, granted);
    return device;
}

void HostAudio_Pause(uint32_t device, bool paused)
{
    SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

void HostAudio_Close(uint32_t device)
{
    if (device == 0)
        return;
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void HostAudio_ListCaptureDevices(HostAudioNameSink sink, void* user)
{
    if (!StartAudio())
        return;
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        if (name != nullptr && !sink(user, i, name))
            break;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const uint8_t* HostAudio_ChannelOrder(int32_t channels)
{
    static const uint8_t kMono[] = {2};
    static const uint8_t kStereo[] = {0, 1};
    static const uint8_t kQuad[] = {0, 1, 4, 5};
    static const uint8_t k51[] = {0, 1, 2, 3, 4, 5};
    static const uint8_t k61[] = {0, 1, 2, 3, 6, 7, 8};
    static const uint8_t k71[] = {0, 1, 2, 3, 4, 5, 7, 8};
    switch (channels) {
    case 1:
        return kMono;
    case 2:
        return kStereo;
    case 4:
        return kQuad;
    case 6:
        return k51;
    case 7:
        return k61;
    case 8:
        return k71;
    default:
        return nullptr;
    }
}
