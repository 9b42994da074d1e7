// The sprite table: the sprites by index with their names, read from the
// SPRT chunk and extended at run time (new sprites always at the end, named
// "__newsprite<index>"). Every sprite knows its own index and the address
// of its name, which the table owns.
// Main thread only.
#pragma once

#include <cstdint>

class CSprite;

// Empties the table (before the chunks are read).
void Sprite_Reset();
// Reads the SPRT chunk; false, with the load's failure recorded, for a
// malformed chunk or record.
bool SPRT_Load(uint32_t payload, uint32_t length);
CSprite* Sprite_Get(int32_t index);
bool Sprite_IsValid(int32_t index);
// The first sprite of that name, or -1.
int32_t Sprite_FindByName(const char* name);
// "<undefined>" for an index without a sprite.
const char* Sprite_GetName(int32_t index);
int32_t Sprite_SlotCount();
int32_t Sprite_Count();
// Every sprite's textures and page entries, when graphics start.
void Sprite_InitTextures();
// Frees every sprite, its textures and every name (shutdown).
void Sprite_FreeAll();

// Appends an empty sprite; its index.
int32_t Sprite_AddEmpty();
// Takes back the last slot (an addition whose file did not load), so the
// next addition gets the same index.
void Sprite_RemoveLast();
// The sprite at an index in range, made there (empty) when the slot is
// empty; null out of range.
CSprite* Sprite_MakeAt(int32_t index);
// The target becomes a copy of the source; false unless the source holds a
// sprite and the target is in range.
bool Sprite_Assign(int32_t target, int32_t source);
// A copy with textures of its own; -1 unless the index holds a sprite.
int32_t Sprite_Duplicate(int32_t index);
bool Sprite_Delete(int32_t index);
