// The legacy sound layer's sound_* built-ins: they play, stop, test and
// fade the legacy sound assets (Sound.h) through their slots (SoundSlot.h).
// With the audio engine in use, or audio off, they return at once.
#pragma once

void SoundPlayFunctions_Register();
