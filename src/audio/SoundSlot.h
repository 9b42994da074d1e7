// The legacy sound layer's slots and its playing operations. A slot is
// what a legacy sound asset (Sound.h) plays through: a sample slot holds the
// sample loaded from the asset's WAVE image (none when it could not be
// read), a music slot nothing (music plays by file name through the music
// player). A slot's index is the handle the asset keeps; slots are never
// freed or reused while the hardware lives, so a handle never names a later
// slot.
//
// Names ending ".mp3", ".mid" or ".midi" (lower case only) play, stop and
// are tested as music; any other name plays its slot's sample. Every
// operation does nothing and answers false with audio off ("-noaudio"); a
// slot index outside the table is ignored.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct SoundSample;

// Kinds: 0 and 2 samples, 1 music; 3 (music) is kept as 1.
int32_t Sound_CreateSlot(int32_t kind);
// A slot whose sample is loaded from a copy of a file's bytes (a WAVE
// image); the slot keeps the copy, which the library plays from.
int32_t Sound_CreateSlotFromStream(const char* bytes, size_t size, int32_t kind);
// A slot whose sample is loaded from a block {u32 size, size bytes of a
// WAVE image}; a music slot, or a null block, loads nothing.
int32_t Sound_CreateSlotFromData(const uint8_t* block, int32_t kind);
// Releasing keeps the slot (and its sample) as it is.
void Sound_ReleaseSlot(int32_t slot);
// Empties the table, freeing the samples (a new hardware start).
void Sound_FreeSlots();
int32_t Sound_SlotCount();
// The slot's sample, or null (none, a music slot, or out of range).
SoundSample* Sound_SlotSample(int32_t slot);

// Fades the slot's sample (or, for a music slot, the music) to the volume
// over time milliseconds.
void Sound_SetVolume(int32_t slot, double volume, int32_t time);
void Sound_Play(const char* name, int32_t slot, bool loop);
void Sound_Stop(const char* name, int32_t slot);
bool Sound_IsPlaying(const char* name, int32_t slot);
// Stops every sample and the music; the current music is not forgotten.
void Sound_StopAll();
