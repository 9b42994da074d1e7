// The "SHDR" chunk: the game's own shaders, handed to the renderer's shader
// table (render/Shader.h) in order, so a shader's index is its place here.
//
// Payload (little-endian 32-bit words; offsets are from the file's start,
// 0 none; texts are string references): count, then count entry offsets
// (0 skipped). An entry:
//   0 name; 1 type (top bit: the extended layout follows the attributes);
//   2-7 three source pairs {vertex, pixel}: words 4 and 5 are the GLSL pair
//   this renderer compiles, the others are kept by other renderers;
//   8 vertex blob, 9 pixel blob (ShaderProgram.h); when only one of the two
//   is set it is a compiler's error text for that stage instead;
//   10 attribute count a, then a attribute names;
//   extended layout only: version v at 11 + a, four {offset, size} pairs
//   when v >= 1, two more pairs when v >= 2.
#pragma once

#include <cstdint>

// Replaces every shader with the chunk's. False, with the failure recorded,
// for an entry, text or blob that does not lie inside the file.
bool SHDR_Load(uint32_t payload, uint32_t length);
// Frees the shaders and their programs (the data file is unloaded).
void ShaderChunk_FreeAll();
