// Sounds of a description and their chunks: SOND, one record of 9 words per
// sound (name, kind, file name, volume, group and the index of its AUDO
// entry), and AUDO, each sound's WAVE or Ogg file image as {u32 size, bytes} on a
// 4-byte boundary, at the file offset its list names. Neither chunk is
// written for a description without sounds; the runtime reads them when
// the options choose the audio engine (new_audio).
#pragma once

#include <cstdint>

#include "datafile/AssetChunks.h"

// Adds a sound whose data is the file (relative names are read from the
// description's folder): Ogg Vorbis for the Ogg kinds (1 to 100 streamed
// from the file beside the game, 102 compressed, 103 decoded when loaded), a
// RIFF WAVE file for the others; its index, or -1 with the error filled when
// the file cannot be read or is not of its kind.
int32_t Desc_AddSound(GameDescription* game, const char* name, const char* file, int32_t kind, float volume,
                      int32_t group, DescError* error);

bool SOND_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);
bool AUDO_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);
