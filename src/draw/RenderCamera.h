// Pointing cameras at view rectangles for frame drawing and surface
// targets (version-2 games), through the cache of the cameras made for
// rectangles seen before (CameraCache.h), so that a view drawn every frame
// does not rebuild its matrices.
//
// Main thread only.
#pragma once

#include <cstdint>

class CCamera;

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
bool Render_BeginCameraView(int32_t id);
void Render_EndCameraView();
void Render_FollowCameraTarget(int32_t id);
