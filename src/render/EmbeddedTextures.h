// The table of textures carried inside the program (the built-in images
// drawn at build time), read in place.
//
// Main thread only.
#pragma once

#include <cstdint>

struct GPUTexture;

// The program's table: {s32 count, count x {s32 size, s32 offset from the
// table start}} then the blobs. totalBytes bounds every entry.
bool EmbeddedTextures_Set(const uint8_t* table, int totalBytes);
GPUTexture* EmbeddedTextures_Create(int n);
bool EmbeddedTextures_Contains(const void* pointer);
