// The drawing state that sprite culling reads beyond the renderer's own:
// the orthographic-projection flag (set while a projection made by the
// script's orthographic projection call is in force) and the question
// whether a perspective camera of the version-2 runtime is active (answered
// by the camera code above this layer; without an answer there is none).
// The owners of each set them.
// Main thread only.
#pragma once

struct SpriteDrawState {
    bool orthographicProjection = false;
    bool (*perspectiveCameraActive)() = nullptr;
};
extern SpriteDrawState g_SpriteDrawState;

// The visibility rule of sprite culling: a point within radius r of the
// cull rectangle {left, top, right, bottom}.
bool Sprite_WithinCull(float x, float y, float r, int left, int top, int right, int bottom);
