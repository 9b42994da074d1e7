// The texture list of the data file (TXTR): one texture per record, made
// from the record's image blob (kept encoded until first use), and the
// texture-page entries of TPAG, whose page indices become those textures'
// ids once the textures exist.
//
// Invariants: a blob handed to the texture table lies inside the TXTR
// chunk, and the size it is given reaches no further than the chunk's end.
// The textures made here are freed with the table (their blobs live in the
// loaded file, which must not go first).
// Main thread only.
#pragma once

#include <cstdint>

// The size of a texture-page entry record (TPAG's, and the one a
// background or a font record points at).
constexpr uint32_t TEXTURE_PAGE_ENTRY_BYTES = 22;

class CBitmap32;
struct TexturePageEntry;

// Reads TXTR (after TPAG) and rewrites the page indices of the TPAG entries
// and of the texture groups.
// False, with the load's failure recorded, for a record or blob outside the
// chunk.
bool TXTR_Load(uint32_t payload, uint32_t length);
// The texture id of TXTR record n, or -1.
int32_t TexturePages_TextureId(int32_t n);
int32_t TexturePages_Count();
// Frees the textures and the id table.
void TexturePages_Free();
// The image a page entry stands for, copied out of its page's pixels (the
// renderer's CPU copy, or the page's encoded image decoded for the copy) at
// the page's scale, which *scale receives unless it is null; each pixel
// copied lies on the page and in the image. Null when the page has no
// texture or no pixels.
CBitmap32* TexturePages_ReadEntryImage(const TexturePageEntry* entry, int32_t* scale);
