// Texture page entries (the data file's "TPAG" records: where an image lies
// on a texture page) name textures too. A script never holds the address
// of one: a number that stands for "a texture id or a page entry" is a
// texture handle, decoded by TextureHandle_Resolve everywhere:
//   -1                              none
//   0 .. TEXTURE_HANDLE_PAGE_TAG-1  a texture id (valid only while its slot is)
//   TEXTURE_HANDLE_PAGE_TAG | n     the page entry registered as n
// Anything else, a freed id, or a page entry that was forgotten, resolves
// as invalid and is an error for the caller to report.
//
// Main thread only.
#pragma once

#include <cstdint>

struct TexturePageEntry;

constexpr int64_t TEXTURE_HANDLE_PAGE_TAG = 0x40000000;

enum TextureHandleKind { TEXTURE_HANDLE_NONE, TEXTURE_HANDLE_ID, TEXTURE_HANDLE_PAGE, TEXTURE_HANDLE_INVALID };
struct TextureRef {
    TextureHandleKind kind;
    int id;                   // TEXTURE_HANDLE_ID: the texture id; PAGE: its page's
    TexturePageEntry* entry;  // TEXTURE_HANDLE_PAGE only
};

// The handle of a page entry, registering it on first use.
int64_t TextureHandle_ForPage(TexturePageEntry* entry);
// A page entry that goes away (its sprite or background is freed): its
// handle becomes invalid.
void TextureHandle_ForgetPage(TexturePageEntry* entry);
// Forgets every page entry (the data file is unloaded).
void TextureHandle_ForgetAllPages();
TextureRef TextureHandle_Resolve(int64_t handle);
// Resolves a script number: whole numbers only (a fraction is invalid).
TextureRef TextureHandle_ResolveReal(double value);
