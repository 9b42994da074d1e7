// What the renderer's core calls in the renderer's other modules (the
// vertex batch, shader programs, the texture table, surfaces, the debug
// overlay) and in the data layer (PNG decoding). Those modules sit beside or
// above this one and install their entry points at start-up; an entry left
// null means the module is not in the program, so there is nothing of it to
// flush, release or recreate.
//
// Main thread only.
#pragma once

#include <cstdint>

struct GPUTexture;

struct RendererHooks {
    // The vertex batch: draw what is queued; a new frame; stop using a
    // texture; make and drop its shaders and buffers.
    void (*flushBatch)() = nullptr;
    void (*newFrame)() = nullptr;
    void (*forgetBatchTexture)(GPUTexture* texture) = nullptr;
    void (*createBuiltinShaders)() = nullptr;
    void (*releaseBatch)() = nullptr;
    // Shader programs of the game.
    void (*recreateShaderPrograms)() = nullptr;
    void (*releaseShaderPrograms)() = nullptr;
    // The texture table: drop every GPU copy (pixel sources kept); empty
    // the table; make a texture from RGBA pixels (its id, -1 on failure);
    // free a texture by id.
    void (*flushAllTextures)() = nullptr;
    void (*clearTextureTable)() = nullptr;
    int (*createTextureFromPixels)(const uint32_t* pixels, int width, int height) = nullptr;
    void (*freeTexture)(int id) = nullptr;
    // Frozen vertex buffers.
    void (*releaseFrozenVertexBuffers)() = nullptr;
    // The debug overlay's frame.
    void (*overlayBeginFrame)() = nullptr;
    void (*overlayDraw)() = nullptr;
};

extern RendererHooks g_RendererHooks;
