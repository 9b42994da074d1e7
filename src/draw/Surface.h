// Surfaces: off-screen render targets that scripts create, draw into, draw
// with and read back, known by ids from a counter that starts at 0 and
// never gives an id out again. The surface target stack redirects drawing
// into a surface and restores the previous targets, viewport and projection
// when it is reset. The application surface of frame drawing is an
// ordinary surface whose size this module keeps in step.
//
// Invariants:
// - A record is in the table from creation to freeing; its texture is a
//   texture id of the texture table, or -1 while a resize is in progress.
// - The stack holds at most 17 entries. Every successful Surface_SetTarget
//   on slot 0 adds exactly one entry and every successful
//   Surface_ResetTarget removes one; a refused set adds none, so a script
//   that resets only after successful sets stays balanced.
// - Current target slots name live surfaces or -1 (slot 0 -1: the frame's
//   screen copy).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

enum { SURFACE_STACK_SIZE = 17, SURFACE_TARGET_SLOTS = 4 };
// The application surface's id while it has none.
constexpr int32_t SURFACE_NONE_ID = static_cast<int32_t>(0xFEEEDEAD);

struct Surface {
    int32_t id;
    int32_t texture;
    int32_t width;
    int32_t height;
};

// The application surface: its id (SURFACE_NONE_ID when there is none) and
// its size (the window size from the data file's header at start).
struct AppSurfaceSize {
    int32_t id = SURFACE_NONE_ID;
    int32_t width = 0;
    int32_t height = 0;
};
extern AppSurfaceSize g_AppSurface;

// A new surface (id < 0) or a new render target for an existing id; the id,
// or -1 (and no record left) when the render target cannot be made.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id);
int32_t Surface_CreateWithFormat(int32_t width, int32_t height, int32_t id, int32_t formatKind);
bool Surface_Exists(int32_t id);
// The number of surfaces in the table (the application surface among them).
int32_t Surface_Count();
// The ids of the surface table, in its order.
std::vector<int32_t> Surface_Ids();
Surface* Surface_Get(int32_t id);
int32_t Surface_GetTexture(int32_t id);
// -1 when absent; the application surface answers its own size.
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
// False, with a run-time error, while the surface is a target or saved in
// the stack.
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
// The application surface only with force.
void Surface_Free(int32_t id, bool force);
// Every surface (shutdown), after every target the game left set is reset.
void Surface_FreeAll();
bool Surface_IsInUse(int32_t id);

// Slot 0..3. See the invariants for the stack.
bool Surface_SetTarget(int32_t slot, int32_t id);
bool Surface_ResetTarget();
int32_t Surface_GetTarget();
// -1 for a slot outside 0..3.
int32_t Surface_GetTargetExt(int32_t slot);
int32_t Surface_GetStackDepth();

// A surface's rectangle as a new block of width x height pixels (MemFree
// it); a rectangle reaching outside the surface is reported on the debug
// console and reads zeros there. Null without a device, a surface or its
// texture.
uint32_t* Surface_GrabRect(int32_t id, int x, int y, int width, int height);
// A whole texture read back, its size through width and height (MemFree
// the block); null without a device, such a texture or a read-back.
uint32_t* Surface_ReadTexture(int32_t textureId, int32_t* width, int32_t* height);

// Drawing a surface (false, drawing nothing, for an id without a surface;
// Surface_DrawPart also reports "Trying to use non-existing surface.").
// Angles in degrees; colours 24-bit with alpha 0..1.
bool Surface_Draw(int32_t id, float x, float y);
bool Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha);
bool Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, uint32_t colour, float alpha);
bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool tileHorizontally,
                       bool tileVertically, float regionX, float regionY, float regionWidth, float regionHeight,
                       uint32_t colour, float alpha);

// Registers application_surface (the application surface's id), one run of
// the variable table.
void Surface_RegisterVariables();
