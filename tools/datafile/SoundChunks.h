// Sounds of a description and their chunks: SOND, one record of 9 words per
// sound (name, kind, file name, volume, group and the index of its AUDO
// entry), and AUDO, each sound's WAVE or Ogg file image as {u32 size, bytes} on a
// 4-byte boundary, at the file offset its list names; AGRP, the audio
// groups' names, when the description declares groups, whose sounds after
// group 0 go to files of their own. Neither SOND nor AUDO is written for a
// description without sounds; the runtime reads them when the options
// choose the audio engine (new_audio).
#pragma once

#include <cstdint>

#include "datafile/AssetChunks.h"

// Adds a sound whose data is the file (relative names are read from the
// description's folder): Ogg Vorbis for the kinds decoded from their entry
// (102 compressed, 103 decoded when loaded), any file for the streamed kinds
// (1 to 100, played from the file beside the game), a RIFF WAVE file for the
// others; its index, or -1 with the error filled when the file cannot be
// read or is not of its kind.
int32_t Desc_AddSound(GameDescription* game, const char* name, const char* file, int32_t kind, float volume,
                      int32_t group, DescError* error);

bool SOND_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);
// AUDO: the data of the sounds of group 0 (of every sound when the game
// declares no audio groups); a sound of an undeclared group is an error.
bool AUDO_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);
// AGRP: {count, count record offsets}, a record the group's name.
bool AGRP_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);
// The files of the audio groups after group 0, "audiogroup%d.dat" beside the
// data file: FORM with the one chunk AUDO holding that group's sounds.
bool AudioGroups_WriteFiles(const GameDescription* game, const char* dataFilePath, DescError* error);
