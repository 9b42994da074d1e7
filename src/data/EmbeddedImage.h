// Embedded images: the "EMBI" chunk names images on texture pages that the
// runtime itself looks up by name (the particle shapes, "pt_shape_disk" and
// the rest). Names and page entries stay in the loaded data file.
//
// Chunk payload (little-endian 32-bit words): version (1), count, then count
// records {name: string reference, page entry: offset of a texture page
// entry}; 0 means none.
#pragma once

#include <cstdint>

struct TexturePageEntry;

struct EmbeddedImage {
    const char* name;         // null for none
    TexturePageEntry* entry;  // null for none
};

// False, with the failure recorded, for another version or a record or
// entry outside the file.
bool EMBI_Load(uint32_t payload, uint32_t length);
// With substring, the first image whose name contains the text; else the
// first whose name equals it. Null for a null name or no match.
EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring);
void EmbeddedImage_FreeAll();
