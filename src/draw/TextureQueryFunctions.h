// The texture built-ins of drawing: the texture handles and texture
// coordinates of sprite frames, backgrounds and fonts, questions about a
// texture handle, the texture settings (preloading, priority, filtering,
// repeat, the global scale of decoded images), and measuring text.
//
// A texture handle reaches scripts as a ptr value holding the handle number
// of render/TextureTable.h (a texture id or a registered page entry), never
// an address. Each reads only the arguments its caller passed: with fewer
// than it takes it does nothing and leaves the result as preset.
// Main thread only.
#pragma once

#include <array>

struct TexturePageEntry;

// The eight texture coordinates of a page entry on its page: left, top,
// right, bottom, crop x and y, and the source size over the untrimmed size.
// The whole texture (0, 0, 1, 1, 0, 0, 1, 1) when the page has no texture.
std::array<double, 8> TextureQuery_PageEntryUVs(const TexturePageEntry* entry);

// Registers the texture and text-measuring built-ins.
void TextureQueryFunctions_Register();
// Registers the layer group's three tileset rows (a tileset's texture, its
// coordinates and its name).
void TextureQueryFunctions_RegisterTilesets();
