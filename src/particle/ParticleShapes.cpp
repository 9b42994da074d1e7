// The particle shapes' textures (see ParticleShapes.h).
#include "particle/ParticleShapes.h"

#include <cstring>

#include "render/EmbeddedTextureData.h"
#include "render/EmbeddedTextures.h"
#include "render/GPUTexture.h"

namespace {

constexpr int32_t kWhiteSide = 64;

GPUTexture* s_textures[PARTICLE_SHAPE_TEXTURE_SLOTS] = {};

// The white image as a "RAW " blob: header {"RAW ", 64, 64, format 0}, then
// 64 x 64 pixels of 0xFF bytes. The texture reads it in place.
uint8_t s_whiteBlob[16 + kWhiteSide * kWhiteSide * 4];

void PutWord(uint8_t* at, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(word >> (8 * i));
}

}  // namespace

void Particle_CreateShapeTextures()
{
    Particle_FreeShapeTextures();
    for (int32_t shape = 0; shape < PARTICLE_SHAPE_COUNT; ++shape)
        s_textures[shape] = EmbeddedTextures_Create(EMBEDDED_TEXTURE_FIRST_SHAPE + shape);
    PutWord(s_whiteBlob, 0x20574152u);  // "RAW "
    PutWord(s_whiteBlob + 4, kWhiteSide);
    PutWord(s_whiteBlob + 8, kWhiteSide);
    PutWord(s_whiteBlob + 12, 0);
    memset(s_whiteBlob + 16, 0xFF, sizeof s_whiteBlob - 16);
    s_textures[PARTICLE_WHITE_SLOT] = GPUTexture_CreateFromBlob(s_whiteBlob, sizeof s_whiteBlob, nullptr);
}

GPUTexture* Particle_GetShapeTexture(int32_t slot)
{
    if (slot < 0 || slot >= PARTICLE_SHAPE_TEXTURE_SLOTS)
        return nullptr;
    return s_textures[slot];
}

void Particle_FreeShapeTextures()
{
    for (GPUTexture*& texture : s_textures) {
        if (texture != nullptr)
            GPUTexture_Free(texture);
        texture = nullptr;
    }
}
