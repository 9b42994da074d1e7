// Embedded images (EMBI) and texture groups (TGIN) of a description.
//
// What is written:
// - EMBI: {version 1, count, count x {name, page entry offset}}; an image
//   without an entry has offset 0.
// - TGIN: {version 1, count, count group offsets}, then each group's record
//   {name, texture list, sprite list, skeleton sprite list, font list, tileset
//   list} and its five lists {count, ids}; texture ids are the description's
//   texture page indices.
// Neither chunk is written for a description without images or groups.
#pragma once

#include <cstdint>

#include "datafile/AssetChunks.h"

// Adds an embedded image on the page entry (-1: none); its index.
int32_t Desc_AddEmbeddedImage(GameDescription* game, const char* name, int32_t pageEntry);
// Adds a group with its five lists (ids copied; a null list is empty), in
// the order of DESC_GROUP_*; its index.
int32_t Desc_AddTextureGroup(GameDescription* game, const char* name, const int32_t* const lists[DESC_GROUP_LISTS],
                             const int32_t counts[DESC_GROUP_LISTS]);

bool EMBI_Write(const GameDescription* game, IAssetChunkOut* out, const int32_t* entryOffsets, DescError* error);
bool TGIN_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);
