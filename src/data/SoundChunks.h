// The legacy sound layer's chunks of the game data file, read when the
// options do not choose the audio engine: SOND, the sound assets
// (audio/Sound.h), and AUDO, their WAVE images. Every offset, index and
// length read is checked against the file; a bad one fails the load naming
// the chunk.
#pragma once

#include <cstdint>

// SOND: one CSound per entry (nine words: name, kind, extension, file name,
// effects, volume, pan, preload, sample index).
bool Sound_Init(uint32_t payload, uint32_t length);
// AUDO: each present sound's sample data, the block of its sample index.
bool Wave_Init(uint32_t payload, uint32_t length);
