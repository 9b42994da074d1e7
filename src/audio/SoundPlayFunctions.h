// The legacy sound layer's sound_* built-ins: they play, stop, test and
// fade the legacy sound assets (Sound.h) through their slots (SoundSlot.h).
// With the audio engine in use, or audio off, they return at once.
#pragma once

void SoundPlayFunctions_Register();

class CSound;

// Plays a legacy sound asset once or looping at its own volume, loading its
// sample on first use (sound_play, sound_loop and the sound action).
void Sound_PlayAsset(CSound* sound, bool loop);
