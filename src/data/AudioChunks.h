// The audio engine's chunks of the game data file: SOND, its sound
// records, and AUDO, the encoded data (WAVE images, Ogg data) they play.
// Every offset, index and length read is checked against the file; a bad
// one fails the load naming the chunk.
#pragma once

#include <cstdint>

// SOND: the sound table of the audio engine, one record per entry.
bool Audio_Load(uint32_t payload, uint32_t length);
// AUDO: binds each sound of the group to its entry.
bool Audio_WAVs(uint32_t payload, uint32_t length, int32_t group);
