// The audio engine's chunks of the game data file: SOND, its sound
// records, and AUDO, the encoded data (WAVE images, Ogg data) of the sounds
// of group 0 (AGRP: AudioGroupChunk.h).
// Every offset, index and length read is checked against the file; a bad
// one fails the load naming the chunk.
#pragma once

#include <cstdint>

// The size of a SOND record in 32-bit words, which the legacy sound layer's
// reader (SoundChunks.h) reads as well.
constexpr uint32_t AUDIO_SOUND_RECORD_WORDS = 9;

// SOND: the sound table of the audio engine, one record per entry.
bool Audio_Load(uint32_t payload, uint32_t length);
// AUDO: binds the sounds of group 0 to their entries.
bool Audio_LoadEntries(uint32_t payload, uint32_t length);
