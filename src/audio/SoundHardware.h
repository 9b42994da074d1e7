// The sound hardware: opens the output device and the library's context at
// game preparation, starts the audio engine on it, runs the per-frame audio
// update (the legacy layer's fades, then the engine's tick) and shuts it all
// down at the end. It also plays the legacy layer's samples, each on four
// library sources taken in turn, and hands its music to the music player
// (MediaFile.h).
//
// Fades are counted in ticks: a fade over t milliseconds takes t divided by
// the frame's length (1000 / frames per second, whole milliseconds) ticks,
// at least one. Sample gains stay between 0 and 1; the music volume is not
// limited.
//
// With audio off ("-noaudio") nothing is opened, every method but
// SetMasterVolume does nothing and answers false, and the update does
// nothing. Main thread only.
#pragma once

#include <cstdint>

// One loaded sample: a library buffer over the WAVE image's samples and the
// four sources bound to it.
struct SoundSample {
    uint32_t buffer = 0;
    uint32_t sources[4] = {};
    // The source the next play uses (0 to 3).
    int32_t nextSource = 0;
    // The sample's own volume; the fade keeps it between 0 and 1.
    float gain = 1.0f;
    float fadeStep = 0.0f;
    int32_t fadeStepsLeft = 0;
};

class SoundHardware {
public:
    // Starts the hardware; with the audio engine in use, opens the device.
    int Init();
    // Opens the default device and makes the library's context current,
    // once: the engine's at Init, the legacy layer's when its first sample
    // loads, its first music plays, or the media commands first open a
    // music file or play a disc (the device's thread runs only for a game
    // that may sound).
    void OpenDevice();
    // A sample over the WAVE image (which must outlive it); null when the
    // image cannot be read. Its buffers take the current file name.
    SoundSample* Load(void* bytes, int32_t size, int32_t slot);
    // Plays on the next of the four sources, so four plays sound at once
    // and a fifth restarts the oldest.
    void Play(SoundSample* sample, bool loop);
    bool Playing(const SoundSample* sample);
    void Stop(SoundSample* sample);
    // Deletes the sample's sources and buffer and the record.
    void Free(SoundSample* sample);
    // Stops the music playing, then plays the file as music.
    void PlayMP3(const char* name, bool loop);
    // The same with the MP3 file of the MIDI file's name (theme.mid plays
    // theme.mp3; theme.midi too).
    void PlayMIDI(const char* name, bool loop);
    bool PlayingMP3();
    void StopMusic();
    // Multiplies every sample gain given to the library from now on.
    void SetMasterVolume(float volume);
    // Starts a fade of the sample's gain (a null sample does nothing).
    void SetVolume(SoundSample* sample, float volume, int32_t time);
    // Starts a fade of the music volume.
    void SetMusicVolume(float volume, int32_t time);
    // One step of every fade.
    void Tick();
    // Shuts the engine down and closes the library's context and device and
    // the music player.
    void Quit();

    // The music volume given to the music player (1.0 at program start).
    static float MusicVolume();
    // The music name playing ("" for none).
    static const char* MusicName();

    float masterVolume = 1.0f;
};

// The sound hardware once Sound_InitSystem made it, else null.
SoundHardware* Sound_Hardware();
// The name (copied) naming the library buffers of samples loaded from now
// on: the file name of the sound asset making its slot.
void Sound_SetCurrentFileName(const char* name);

// Game preparation: makes the sound hardware, opens the device, empties the
// slot table and starts the engine. Returns false (the caller does not look).
bool Sound_InitSystem();
// Once per pass of the main loop: the hardware's tick, then the engine's.
void SoundTick();
// Shutdown: the hardware's quit; the engine's emitters go too.
bool Sound_Quit();
