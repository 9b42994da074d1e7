// The built-in default font's data, written at build time by tools/fontsheet
// from a font in Debian's packages: one 256 x 128 glyph sheet (PNG) of the
// characters 32 to 127 with their glyph records, and the 4-byte table
// (x, y, width, height) of the characters 32 to 136 over the same sheet.
#pragma once

#include <cstdint>

#include "data/Font.h"

constexpr int32_t TEXT_DEFAULT_TABLE_FIRST = 32;
constexpr int32_t TEXT_DEFAULT_TABLE_LAST = 136;

const DefaultFontRecord* TextDefaultFont_Record();
const uint8_t* TextDefaultFont_Table();
