// The texture table: every image the game draws is a texture id, a slot
// holding the GPU texture with the image's size and the texel size of the
// GPU texture. Freed slots are invalid and the next creation takes the first
// of them; the table grows by one slot only when every slot is in use.
// Page entries name textures too, through texture handles (TextureHandle.h).
//
// Main thread only.
#pragma once

#include <cstdint>

struct GPUTexture;

struct TextureEntry {
    GPUTexture* texture;
    int16_t width, height;          // the image
    float texelWidth, texelHeight;  // 1 / GPU width, 1 / GPU height
    bool valid;
};

// The data file's 22-byte record, eleven 16-bit fields.
struct TexturePageEntry {
    int16_t x, y, width, height;            // source rectangle on the page
    int16_t xOffset, yOffset;               // where it lies in the untrimmed image
    int16_t cropWidth, cropHeight;          // its size there
    int16_t originalWidth, originalHeight;  // the untrimmed image
    int16_t texture;                        // the page's texture id once loaded
};
static_assert(sizeof(TexturePageEntry) == 22);

int Texture_AllocSlot();
// A texture from a "RAW " or PNG blob kept encoded until first use; the blob
// must outlive the texture (data-file blobs do).
int Texture_CreateFromChunk(const void* blob, int size, int generatedMips);
int Texture_CreateFromBlob(const void* blob, int size);
// Raw 32-bit pixels (0xAABBGGRR) when byteCount is width x height x 4, else
// an encoded image that the texture copies and keeps. -1 on failure.
int Texture_CreateFromPixels(int width, int height, const void* data, int byteCount);
// White pixels with the 8-bit coverage map as alpha (glyph sheets).
int Texture_CreateFromAlphaMap(int width, int height, const uint8_t* coverage);
// Format kind 1 and 2: the float render-target formats; others RGBA8.
int Texture_CreateRenderTarget(int width, int height, bool renderTarget, bool depth, int formatKind);
// Render targets made while this is set get no depth buffer
// (surface_depth_disable).
void Texture_SetSurfaceDepthDisabled(bool disabled);
bool Texture_GetSurfaceDepthDisabled();
int Texture_AddGPUTexture(GPUTexture* texture, int width, int height);
void Texture_Free(int id);
bool Texture_Exists(int id);
TextureEntry* Texture_GetEntry(int id);
GPUTexture* Texture_GetGPUTexture(int id);
// The used fraction of the GPU texture; 1.0 for a bad id.
float Texture_GetUVWidth(int id);
float Texture_GetUVHeight(int id);
TextureEntry* Texture_Preload(int id);
TextureEntry* Texture_SetPriority(int id, int priority);
// Drops the GPU copies of every texture (all) or of those that are not
// screen textures.
void Texture_FlushAll(bool all);
// Forgets every record without touching a GPU texture (graphics start-up).
void Texture_ClearTable();
// A game's end: frees the surfaces, then every texture and the table.
void Texture_FreeAll();
int Texture_Count();

// ---- Textured quads (TextureDraw.cpp). Angles in radians; colours 24-bit
// with alpha 0..1 unless stated; every z is the draw depth. False, drawing
// nothing, for a null entry, a bad id or an invalid slot.

bool Texture_Draw(int id, float x, float y);
bool Texture_DrawScaled(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
                        uint32_t colour, float alpha);
bool Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, float angle, uint32_t colour, float alpha);
// Corner colours top-left, top-right, bottom-right, bottom-left.
bool Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool Texture_DrawTiled(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                       bool tileHorizontally, bool tileVertically, float regionX, float regionY, float regionWidth,
                       float regionHeight, uint32_t colour, float alpha);
// Points are {x, y}; colours are full 0xAABBGGRR.
bool Texture_DrawQuad(GPUTexture* texture, const float p1[2], const float p2[2], const float p3[2], const float p4[2],
                      float leftU, float topV, float rightU, float bottomV, uint32_t c1, uint32_t c2, uint32_t c3,
                      uint32_t c4);
bool TexturePageEntry_Draw(TexturePageEntry* entry, float x, float y);
bool TexturePageEntry_DrawScaled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                                 float yScale, float angle, uint32_t colour, float alpha);
bool TexturePageEntry_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
bool TexturePageEntry_DrawGeneral(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                                  float y, float xScale, float yScale, float angle, uint32_t c1, uint32_t c2,
                                  uint32_t c3, uint32_t c4, float alpha);
bool TexturePageEntry_DrawPos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                              float x4, float y4, uint32_t colour, float alpha);
// The region values are not used: tiles cover the visible region.
bool TexturePageEntry_DrawTiled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                                float yScale, bool tileHorizontally, bool tileVertically, float regionX, float regionY,
                                float regionWidth, float regionHeight, uint32_t colour, float alpha);
