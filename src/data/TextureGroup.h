// Texture groups: the "TGIN" chunk groups texture pages with the sprites,
// skeleton sprites, fonts and tilesets that use them, so that a group can be
// prefetched or flushed whole and texture messages can name a page's group.
//
// Chunk payload: version (0 or 1), count, count offsets of group records
// {name, texture list, sprite list, skeleton sprite list, font list, tileset
// list}, each list {count, count ids}. Texture ids in the file are page
// numbers of the texture chunk; TextureGroup_RemapTextures turns them into
// texture ids once the pages are textures.
#pragma once

#include <cstdint>

struct TextureGroup {
    const char* name;
    int32_t textureCount, spriteCount, skeletonCount, fontCount, tilesetCount;
    // The file's page numbers first (fileTextureCount of them), then any
    // page textures of skeleton sprites' skeletons.
    int32_t* textureIds;
    int32_t fileTextureCount;
    int32_t* spriteIds;
    int32_t* skeletonIds;
    int32_t* fontIds;
    int32_t* tilesetIds;
};

// False, with the failure recorded, for a version above 1 or a record or
// list outside the file.
bool TGIN_Load(uint32_t payload, uint32_t length);
// The first group of that name; null for a null name or none.
TextureGroup* TextureGroup_Find(const char* name);
// The first group whose textures hold the id.
TextureGroup* TextureGroup_FindByTexture(int32_t textureId);
// In every group, each of the file's page numbers in 0 .. pageCount - 1
// becomes the texture id that page became; other numbers stay.
void TextureGroup_RemapTextures(const int32_t* pageToTexture, int32_t pageCount);
int32_t TextureGroup_Count();
TextureGroup* TextureGroup_Get(int32_t index);
void TextureGroup_FreeAll();
