// The font table: fonts by index with their names, read from the FONT chunk
// and extended at run time (new fonts always at the end, named
// "__newfont<index>"), from font files through FreeType and from sprites.
// Main thread only.
#pragma once

#include <cstdint>

class CFontVT;

void Font_Reset();
// Reads the FONT chunk; false, with the load's failure recorded, for a
// malformed chunk or record.
bool FONT_Load(uint32_t payload, uint32_t length);
CFontVT* Font_Get(int32_t index);
bool Font_IsValid(int32_t index);
int32_t Font_FindByName(const char* name);
const char* Font_GetName(int32_t index);
int32_t Font_SlotCount();
int32_t Font_CountLoaded();
// Every font's own texture made again (graphics start).
void Font_InitTextures();
void Font_FreeAll();

// A FreeType font from a file; its index.
int32_t Font_Add(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
// A sprite font of the characters first, first + 1, ... one per frame of
// the sprite (callers have checked that it exists); its index.
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
// A sprite font with a character map text (UTF-8, one character a frame).
int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation);
bool Font_ReplaceSprite(int32_t font, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t font, int32_t sprite, const char* map, bool proportional, int32_t separation);
bool Font_Delete(int32_t index);
