// The background table: backgrounds and tilesets by index with their names,
// read from the BGND chunk and extended at run time (new backgrounds always
// at the end, named "__newbackground<index>").
// Main thread only.
#pragma once

#include <cstdint>

class CBackground;

void Background_Reset();
// Reads the BGND chunk; false, with the load's failure recorded, for a
// malformed chunk or record.
bool BGND_Load(uint32_t payload, uint32_t length);
CBackground* Background_Get(int32_t index);
bool Background_IsValid(int32_t index);
int32_t Background_FindByName(const char* name);
const char* Background_GetName(int32_t index);
int32_t Background_SlotCount();
// Every background's texture made again with a page entry of its own
// (graphics start).
void Background_InitTextures();
void Background_FreeAll();

// A background from an image file in the save area or the game's folder:
// its index, or -1 (the table unchanged) when the file is missing or does
// not decode.
int32_t Background_Add(const char* fileName, bool transparent, bool smooth, bool preload);
int32_t Background_AddEmpty();
bool Background_Assign(int32_t target, int32_t source);
bool Background_Delete(int32_t index);
// A copy appended to the table, with pixels of its own read back from the
// source's texture page; its index, or -1 unless the index holds a
// background.
int32_t Background_Duplicate(int32_t index);
// Reloads the background at index from a file; false for an index out of
// range or a file that does not load.
bool Background_Replace(int32_t index, const char* fileName, bool transparent, bool smooth, bool preload);
