// The music player of the legacy sound layer: plays one music file at a
// time through the media command link (Mci.h) under the alias
// "MediaFile<n>", n counting up with each file opened and back to 0 when a
// playing or paused file is stopped.
//
// Every step's failure prints its line with the device's error text on the
// debug console and the player goes on with the next step. A name holding a
// double quote, or whose path or commands would not fit the player's
// 1024-byte command texts, is refused with a message and sends nothing.
//
// Main thread only.
#pragma once

// Opens the file (the game's folder in front of a name not starting with
// '\' or '/') under the next alias, plays it (looping when asked) at the
// legacy layer's music volume.
void MediaFile_Play(const char* name, bool loop);
// "setaudio MediaFile<n> volume to <volume x 1000>"; nothing with no alias.
void MediaFile_SetVolume(float volume);
bool MediaFile_IsPlaying();
// Playing or paused.
bool MediaFile_IsActive();
// Seeks to the start, stops and closes an active file; the alias number
// goes back to 0.
void MediaFile_Stop();
void MediaFile_Shutdown();
// Per-frame hook: nothing to do here.
void MediaFile_Poll();
// The number of the last alias opened (0: none).
int MediaFile_AliasNumber();
