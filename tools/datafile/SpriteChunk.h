// Sprites of a description and the SPRT chunk.
//
// A sprite's frames are texture page entries of the description; its masks
// are one byte per pixel (1 solid) in the description and packed into the
// record, a bit per pixel, rows padded to whole bytes, the first pixel in
// the top bit. A sprite in the extended layout (frame count -1, kind,
// speed and speed type, then its own frame count) needs a version-2 game;
// the others are written in the old layout. A vector sprite's record holds
// its blob after the kind and speed, with no page entries of its own. SPRT stands after TPAG, whose
// entry offsets its records hold.
#pragma once

#include <cstdint>

#include "datafile/AssetChunks.h"
#include "datafile/GameDescription.h"

// Adds a sprite without frames (null name: an empty slot); its index.
int32_t Desc_AddSprite(GameDescription* game, const char* name);
DescSprite* Desc_GetSprite(GameDescription* game, int32_t index);
// Adds a frame showing the page entry (-1: a frame without an entry).
void Desc_AddSpriteFrame(GameDescription* game, int32_t sprite, int32_t pageEntry);
// Adds a mask of the sprite's width x height bytes (copied).
void Desc_AddSpriteMask(GameDescription* game, int32_t sprite, const uint8_t* bytes);
// Adds a sprite whose frames lie side by side in a PNG strip (a relative
// name is read from the description's folder): one texture page, one page
// entry per frame, the box of the pixels with alpha over all frames and,
// when precise, one mask per frame from the same pixels. A frame width of 0
// is the strip's width divided by the frames, a height of 0 the strip's.
// Its index, or -1 with the error filled when the file is no readable PNG or
// the strip is smaller than its frames.
int32_t Desc_AddSpriteStrip(GameDescription* game, const char* name, const char* file, int32_t frames,
                            int32_t frameWidth, int32_t frameHeight, int32_t xOrigin, int32_t yOrigin, bool precise,
                            DescError* error);

// Adds a vector sprite whose record carries the blob (copied; its frames and
// box come from the blob when the game loads); its index. Vector records
// use the extended layout, so the game must be a version-2 game.
int32_t Desc_AddVectorSprite(GameDescription* game, const char* name, const uint8_t* blob, int32_t size,
                             int32_t xOrigin, int32_t yOrigin);

// Adds a skeleton sprite from its JSON file (a relative name is read from
// the description's folder), the atlas file of the same name with ".atlas"
// in place of ".json", and the page images the atlas names (beside the
// atlas). The record carries the block of several pages: version 2, the two
// texts scrambled (data/SkeletonText.h), then width, height, size and PNG
// bytes of each page. Skeleton records use the extended layout, so the game
// must be a version-2 game. Its index, or -1 with the error filled when a
// file cannot be read or a page is no PNG image.
int32_t Desc_AddSkeletonSprite(GameDescription* game, const char* name, const char* jsonFile, int32_t xOrigin,
                               int32_t yOrigin, DescError* error);

bool SPRT_Write(const GameDescription* game, IAssetChunkOut* out, const int32_t* entryOffsets, DescError* error);
