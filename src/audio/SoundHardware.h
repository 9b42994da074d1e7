// The sound hardware: opens the output device and the library's context at
// game preparation, starts the audio engine on it, runs the per-frame audio
// update and shuts it all down at the end.
//
// The device is opened when the game uses the audio engine (the legacy
// sound layer plays nothing yet); with audio off ("-noaudio") nothing is
// opened and the update does nothing.
#pragma once

class SoundHardware {
public:
    // Opens the default device and makes the library's context current.
    int Init();
    void Tick();
    // Shuts the engine down and closes the library's context and device.
    void Quit();
};

// Game preparation: makes the sound hardware and starts the engine. Returns
// false (the caller does not look).
bool Sound_InitSystem();
// Once per pass of the main loop: the hardware's tick, then the engine's.
void SoundTick();
// Shutdown: the hardware's quit; the engine's emitters go too.
bool Sound_Quit();
