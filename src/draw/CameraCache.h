// The cache of cameras made for view rectangles seen before: 16 slots, each
// a copy of a camera (its matrices, view rectangle and angle) with the frame
// it was last used in; a full cache gives the least recently used slot to
// the next camera.
//
// Main thread only.
#pragma once

#include <cstdint>

class CCamera;

enum { CAMERA_CACHE_SLOTS = 16 };

// The cached camera whose rectangle and angle are within the maths epsilon
// of the wanted ones (its stamp becomes the current frame), or none.
const CCamera* CameraCache_Find(float x, float y, float width, float height, float angle);
// Keeps a copy in the first empty slot, else in the least recently used.
void CameraCache_Store(const CCamera& camera);
// Empties every slot (a new game).
void CameraCache_Clear();
