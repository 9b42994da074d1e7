// The texture block of the resource built-ins: readiness, prefetching and
// flushing of texture pages one by one or by texture group, the group
// queries, and the texture debug level with the messages the renderer
// writes when it unpacks or flushes a texture.
#pragma once

#include <cstdint>

struct GPUTexture;

// The texture debug level (0 at start, kept for the whole run).
int32_t Texture_GetDebugLevel();
// The messages for a texture unpacked into or flushed out of video memory;
// nothing for a null texture, an id of -1 or a debug level of 0.
void Texture_LogUnpack(const GPUTexture* texture);
void Texture_LogFlush(const GPUTexture* texture);
// Registers the eight texture rows (a version-2 game only).
void TextureFunctions_Register(bool version2);
