// The table of images built into the program, written at build time by
// tools/embeddedtextures from images it draws itself: {s32 count, count x
// {s32 size, s32 offset from the table's start}}, then the blobs ("RAW " or
// PNG). Start-up hands it to the renderer (EmbeddedTextures_Set).
#pragma once

#include <cstdint>

// Entries of the table.
enum EmbeddedTextureIndex {
    EMBEDDED_TEXTURE_WHITE = 0,
    // 1 to 14: the particle shapes, 64 x 64, white with the shape in alpha.
    EMBEDDED_TEXTURE_FIRST_SHAPE = 1,
    EMBEDDED_TEXTURE_SHAPE_COUNT = 14,
    // The debug font's 256 x 128 glyph sheet, whose glyph table is the
    // built-in default font's (TextDefaultFont.h).
    EMBEDDED_TEXTURE_DEBUG_FONT = 15,
    // A 1024 x 1024 glow and a 1920 x 1080 backdrop (PNG).
    EMBEDDED_TEXTURE_GLOW = 16,
    EMBEDDED_TEXTURE_BACKDROP = 17,
    EMBEDDED_TEXTURE_COUNT = 18,
};

const uint8_t* EmbeddedTextureData_Table();
int32_t EmbeddedTextureData_Size();
