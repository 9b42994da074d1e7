// The sound hardware (see SoundHardware.h).
#include "audio/SoundHardware.h"

#include "audio/Audio.h"
#include "audio/AudioEmitter.h"
#include "audio/AudioVoice.h"
#include "audio/NBOpenAL.h"
#include "debug/Console.h"

namespace {

SoundHardware s_hardware;
bool s_created = false;
bool s_initialised = false;

} // namespace

int SoundHardware::Init()
{
    if (Audio_IsAudioOff())
        return 0;
    s_initialised = true;
    NBOpenAL_Init(nullptr, nullptr);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("AL Error : %08x(%d)\n", error, error);
    return 0;
}

void SoundHardware::Tick()
{
    if (!Audio_IsAudioOff())
        Audio_CheckError("SoundHardware::Tick");
}

void SoundHardware::Quit()
{
    if (!s_initialised)
        return;
    s_initialised = false;
    Audio_Shutdown();
    NBOpenAL_Exit();
}

bool Sound_InitSystem()
{
    s_created = true;
    if (Audio_IsEngineActive())
        s_hardware.Init();
    Audio_Init();
    return false;
}

void SoundTick()
{
    if (Audio_IsAudioOff())
        return;
    if (s_created)
        s_hardware.Tick();
    Audio_Tick();
}

bool Sound_Quit()
{
    s_hardware.Quit();
    Audio_DeleteEmitters();
    return true;
}
