// Sounds of a description and their chunks: SOND, one record of 9 words per
// sound (name, kind, file name, volume, group and the index of its AUDO
// entry), and AUDO, each sound's WAVE file image as {u32 size, bytes} on a
// 4-byte boundary, at the file offset its list names. Neither chunk is
// written for a description without sounds; the runtime reads them when
// the options choose the audio engine (new_audio).
#pragma once

#include <cstdint>

#include "datafile/AssetChunks.h"

// Adds a sound whose data is the WAVE file (relative names are read from the
// description's folder); its index, or -1 with the error filled when the
// file cannot be read or is no RIFF WAVE file.
int32_t Desc_AddSound(GameDescription* game, const char* name, const char* file, int32_t kind, float volume,
                      int32_t group, DescError* error);

bool SOND_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);
bool AUDO_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);
