// The sound hardware (see SoundHardware.h).
#include "audio/SoundHardware.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/Audio.h"
#include "audio/AudioEmitter.h"
#include "vm/VmServices.h"
#include "audio/AudioVoice.h"
#include "audio/MediaFile.h"
#include "audio/Mci.h"
#include "audio/NBOpenAL.h"
#include "audio/SoundSlot.h"
#include "console/Console.h"
#include "vm/Timing.h"

namespace {

// 259 characters and the terminator.
constexpr size_t kMusicNameBytes = 260;

// The one hardware object. Sound_Hardware hands out its address, so Sound_InitSystem resets it by
// assignment and pointers taken earlier stay valid.
SoundHardware s_hardware;
// Set by Sound_InitSystem and not cleared by Quit, so Sound_Hardware still answers during
// shutdown, when Sound_FreeSlots needs it to free the samples.
bool s_created = false;
// True between Init with audio on and Quit. OpenDevice refuses to open outside that span, and a
// second Quit returns at once.
bool s_initialised = false;
// The device's thread mixes on the run-time clock: it opens only when
// something may play.
bool s_deviceOpen = false;
// An empty name doubles as the mark for no music: PlayMP3 and PlayMIDI stop the old music only
// when a name is held.
char s_musicName[kMusicNameBytes] = {};
// The music volume and its fade live outside the SoundHardware object, so they carry over when
// Sound_InitSystem resets it.
float s_musicVolume = 1.0f;
float s_musicFadeStep = 0.0f;
int32_t s_musicFadeStepsLeft = 0;
std::string s_currentFileName;

// alGetError also clears the recorded error, so calling this after each library call ties a
// message to the call just made.
void CheckError()
{
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("AL Error : %08x(%d)\n", error, error);
}

// Ticks a fade over time milliseconds takes at the frame rate: the game
// timer's rate on the version-2 runtime, else the room's speed, else 30.
int32_t FadeSteps(int32_t time)
{
    int32_t fps = g_IsVersion2Runtime ? static_cast<int32_t>(GameTimer.GetFPS()) : g_VmServices.runningRoomSpeed();
    if (fps == 0)
        fps = 30;
    // Whole milliseconds: 30 frames per second give 33, and 60 give 16. A rate above 1000 would
    // give 0, which the next lines raise to 1 so that the division below is valid.
    int32_t frameLength = fps > 0 ? 1000 / fps : 0;
    if (frameLength <= 0)
        frameLength = 1;
    // A fade of 500 ms at 33 ms a frame takes 15 ticks. A time of 1 ms divides to 0 and becomes
    // one tick, so the change lands on the next Tick.
    const int32_t steps = time / frameLength;
    return steps < 1 ? 1 : steps;
}

// Copies the music name; false (with a message) when it does not fit.
bool SetMusicName(const char* name)
{
    // The terminator needs a byte too, so 259 characters fit and 260 are refused. A refused name
    // leaves s_musicName as it was.
    if (strlen(name) >= kMusicNameBytes) {
        DebugConsole->Output("error playing music %s - the name is too long\n", name);
        return false;
    }
    snprintf(s_musicName, sizeof s_musicName, "%s", name);
    return true;
}

}  // namespace

int SoundHardware::Init()
{
    if (Audio_IsAudioOff())
        return 0;
    // This has to be set before OpenDevice, which returns early while it is false.
    s_initialised = true;
    s_musicName[0] = '\0';
    if (Audio_IsEngineActive())
        OpenDevice();
    return 0;
}

void SoundHardware::OpenDevice()
{
    if (!s_initialised || s_deviceOpen)
        return;
    s_deviceOpen = true;
    NBOpenAL_Init(nullptr, nullptr);
    CheckError();
}

SoundSample* SoundHardware::Load(void* bytes, int32_t size, int32_t)
{
    if (Audio_IsAudioOff())
        return nullptr;
    // Opens the device for the first legacy sample; with the engine in use Init has already done
    // so.
    OpenDevice();
    const uint32_t buffer = NBOpenAL_CreateBufferFromWave(bytes, size);
    if (buffer == 0) {
        DebugConsole->Output("error on loading sfx\n");
        return nullptr;
    }
    // A buffer was made by now, so it is deleted before the load is given up.
    if (const int32_t error = alGetError(); error != AL_NO_ERROR) {
        DebugConsole->Output("AL error on load %08x(%d)\n", error, error);
        alDeleteBuffers(1, &buffer);
        return nullptr;
    }
    auto* sample = new SoundSample();
    sample->buffer = buffer;
    alGenSources(4, sample->sources);
    CheckError();
    // All four sources share the one buffer, so overlapping plays of a sample need no further copy
    // of its data.
    for (uint32_t source : sample->sources) {
        alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
        CheckError();
        alBufferName(buffer, s_currentFileName.c_str());
        CheckError();
    }
    return sample;
}

void SoundHardware::Play(SoundSample* sample, bool loop)
{
    if (sample == nullptr || Audio_IsAudioOff())
        return;
    const uint32_t source = sample->sources[sample->nextSource];
    // Steps 0, 1, 2, 3 and back to 0. Starting a source that is still playing restarts it from the
    // beginning.
    sample->nextSource = (sample->nextSource + 1) % 4;
    // The gain is worked out when the play starts: a sample gain of 0.5 under a master volume of
    // 0.5 gives 0.25.
    alSourcef(source, AL_GAIN, sample->gain * masterVolume);
    CheckError();
    // Set on every play, because the source may still carry the looping flag of an earlier one.
    alSourcei(source, AL_LOOPING, loop ? 1 : 0);
    CheckError();
    alSourcePlay(source);
    CheckError();
}

bool SoundHardware::Playing(const SoundSample* sample)
{
    if (sample == nullptr || Audio_IsAudioOff())
        return false;
    for (uint32_t source : sample->sources) {
        int32_t state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            return true;
    }
    return false;
}

void SoundHardware::Stop(SoundSample* sample)
{
    if (sample == nullptr || Audio_IsAudioOff())
        return;
    for (uint32_t source : sample->sources) {
        alSourceStop(source);
        CheckError();
    }
}

void SoundHardware::Free(SoundSample* sample)
{
    for (uint32_t source : sample->sources)
        alSourcei(source, AL_BUFFER, 0);
    // The sources go before the buffer, since the library refuses to delete a buffer that a source
    // still uses.
    alDeleteSources(4, sample->sources);
    alDeleteBuffers(1, &sample->buffer);
    // Drops any error left by the deletes, so that the next CheckError does not report it against
    // another call.
    alGetError();
    delete sample;
}

void SoundHardware::PlayMP3(const char* name, bool loop)
{
    if (Audio_IsAudioOff())
        return;
    OpenDevice();
    if (s_musicName[0] != '\0')
        StopMusic();
    if (SetMusicName(name))
        MediaFile_Play(s_musicName, loop);
}

void SoundHardware::PlayMIDI(const char* name, bool loop)
{
    if (Audio_IsAudioOff())
        return;
    OpenDevice();
    if (s_musicName[0] != '\0')
        StopMusic();
    // The MIDI music is expected beside the game as an MP3 file of the same
    // name: the extension is replaced ("theme.mid" and "theme.midi" both
    // play "theme.mp3").
    const char* dot = strrchr(name, '.');
    const size_t stem = dot != nullptr ? static_cast<size_t>(dot - name) : strlen(name);
    // ".mp3" takes 4 characters: a stem of 255 makes 259 and fits, while 256 is refused. The old
    // music has already been stopped by then.
    if (stem + 4 >= kMusicNameBytes) {
        DebugConsole->Output("error playing music %s - the name is too long\n", name);
        return;
    }
    snprintf(s_musicName, sizeof s_musicName, "%.*s.mp3", static_cast<int>(stem), name);
    MediaFile_Play(s_musicName, loop);
}

bool SoundHardware::PlayingMP3()
{
    // This answers for MIDI names as well, since both kinds play through MediaFile_Play.
    return !Audio_IsAudioOff() && MediaFile_IsPlaying();
}

void SoundHardware::StopMusic()
{
    if (Audio_IsAudioOff())
        return;
    s_musicName[0] = '\0';
    MediaFile_Stop();
}

void SoundHardware::SetMasterVolume(float volume)
{
    // Only stored here. A source already playing keeps its gain until a fade step in Tick sets it
    // again.
    masterVolume = volume;
}

void SoundHardware::SetVolume(SoundSample* sample, float volume, int32_t time)
{
    if (sample == nullptr || Audio_IsAudioOff())
        return;
    const int32_t steps = FadeSteps(time);
    sample->fadeStepsLeft = steps;
    // The fade starts from the present gain and replaces one still running. From 1.0 to 0.0 in 15
    // steps, each Tick adds about -0.067.
    sample->fadeStep = (volume - sample->gain) / static_cast<float>(steps);
}

void SoundHardware::SetMusicVolume(float volume, int32_t time)
{
    if (Audio_IsAudioOff())
        return;
    const int32_t steps = FadeSteps(time);
    s_musicFadeStepsLeft = steps;
    s_musicFadeStep = (volume - s_musicVolume) / static_cast<float>(steps);
}

void SoundHardware::Tick()
{
    if (Audio_IsAudioOff())
        return;
    Audio_CheckError("SoundHardware::Tick");
    MediaFile_Poll();
    for (int32_t slot = 0; slot < Sound_SlotCount(); ++slot) {
        SoundSample* sample = Sound_SlotSample(slot);
        // Slots without a sample, music slots among them, are passed over, as are samples with no
        // fade running.
        if (sample == nullptr || sample->fadeStepsLeft <= 0)
            continue;
        sample->gain += sample->fadeStep;
        sample->gain = sample->gain < 0.0f ? 0.0f : (sample->gain > 1.0f ? 1.0f : sample->gain);
        --sample->fadeStepsLeft;
        for (uint32_t source : sample->sources) {
            int32_t state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            CheckError();
            // Idle sources are left alone, because Play gives them the current gain when they
            // start.
            if (state == AL_PLAYING) {
                alSourcef(source, AL_GAIN, masterVolume * sample->gain);
                CheckError();
            }
        }
    }
    if (s_musicFadeStepsLeft > 0) {
        --s_musicFadeStepsLeft;
        s_musicVolume += s_musicFadeStep;
        MediaFile_SetVolume(s_musicVolume);
    }
}

void SoundHardware::Quit()
{
    if (!s_initialised)
        return;
    // Cleared first, so that nothing called from here on can open the device again.
    s_initialised = false;
    Audio_Shutdown();
    // The samples' sources and buffers are deleted while the library's context is still open, so
    // this stays before NBOpenAL_Exit.
    Sound_FreeSlots();
    if (s_deviceOpen)
        NBOpenAL_Exit();
    s_deviceOpen = false;
    MediaFile_Shutdown();
    Mci_LinuxSender_Reset();
}

float SoundHardware::MusicVolume()
{
    return s_musicVolume;
}

const char* SoundHardware::MusicName()
{
    return s_musicName;
}

SoundHardware* Sound_Hardware()
{
    return s_created ? &s_hardware : nullptr;
}

void Sound_SetCurrentFileName(const char* name)
{
    s_currentFileName = name != nullptr ? name : "";
}

bool Sound_InitSystem()
{
    // The old samples are freed before the hardware object is reset and started again.
    Sound_FreeSlots();
    s_hardware = SoundHardware();
    s_created = true;
    s_hardware.Init();
    // Follows Init, which has opened the device by now if the engine is in use.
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
    Mci_LinuxSender_Poll();
}

bool Sound_Quit()
{
    s_hardware.Quit();
    Audio_DeleteEmitters();
    return true;
}
