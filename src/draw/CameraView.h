// Pointing cameras at view rectangles for frame drawing and surface
// targets (version-2 games), with a cache of the cameras made for
// rectangles seen before, so that a view drawn every frame does not rebuild
// its matrices.
//
// The cache has 16 slots, each a copy of a camera (its matrices, view
// rectangle and angle) with the frame it was last used in; a full cache
// gives the least recently used slot to the next camera.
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

// Points the camera at the rectangle: an orthographic camera from the cache
// or built around the rectangle's centre and stored; a perspective one
// looking down at the rectangle from its width away. Applied at once.
void Render_SetCameraView(float x, float y, float width, float height, float angle, CCamera* camera);
// The same with the default camera, which then becomes the active camera;
// false when there is no default camera.
bool Render_SetDefaultCameraView(float x, float y, float width, float height, float angle);

// A view's camera in frame drawing: made active, its begin script run and
// applied (false when the id names no camera, or the begin script freed
// it); its end script run and no camera active; the camera following its
// target.
bool CameraView_Begin(int32_t id);
void CameraView_End();
void CameraView_FollowTarget(int32_t id);
