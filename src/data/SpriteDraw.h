// What sprite culling asks beyond the renderer's state (the cull rectangle,
// the 3D mode and the culling switch of the orthographic projection): whether
// a perspective camera of the version-2 runtime is active, answered by the
// camera code above this layer through the data services (DataServices.h;
// without an answer there is none).
// Main thread only.
#pragma once

// The visibility rule of sprite culling: a point within radius r of the
// cull rectangle {left, top, right, bottom}.
bool Sprite_WithinCull(float x, float y, float r, int left, int top, int right, int bottom);

class CInstance;
// The instance being drawn (its draw event running, or its sprite drawn for
// it), null otherwise: sprite and skeleton drawing read it, so a skeleton
// sprite draws with that instance's own skeleton and its animation events
// reach it.
extern CInstance* DrawnInstance;
