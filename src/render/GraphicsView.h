// The renderer's view of the target: the viewport and the device's own
// viewport, the back-buffer size, the default 2D projection with its visible
// region, the world-space cull rectangle, and the five matrices the renderer
// keeps: 0 view, 1 projection, 2 world, 3 world x view, 4 world x view x
// projection. Setting world, view or projection recomputes 3 and 4, marks
// the cull rectangle stale and the matrix constant buffer dirty
// (D3DStateManager.h).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "render/Matrix.h"

struct ViewRect {
    int32_t x, y, width, height;
};
void Graphics_SetViewport(int x, int y, int width, int height);
ViewRect Graphics_GetViewport();
void Graphics_GetBackbufferSize(int* width, int* height);
void Graphics_SetBackbufferSize(int width, int height);
void Graphics_SetDefaultProjection(float x, float y, float width, float height, float angle);
struct ProjectionRegion {
    float x, y, width, height, angle;
};
ProjectionRegion Graphics_GetDefaultProjection();
struct ProjectionRecord {
    bool orthographic;
    float zNear, zFar;
};
ProjectionRecord Graphics_GetProjectionRecord();
// The legacy projections keep their own record.
void Graphics_SetProjectionRecord(bool orthographic, float zNear, float zFar);
void Graphics_SetVisibleRegion(float x, float y, float width, float height, float angle);
struct IntRect {
    int32_t left, top, right, bottom;
};
IntRect Graphics_GetVisibleRegion();
// The visible region as given (frame drawing hands each pass its rectangle).
void Graphics_SetVisibleRect(const IntRect& rect);
void Graphics_MarkCullRectDirty();
void Graphics_UpdateCullRect();
IntRect Graphics_GetCullRect();

// The device viewport and scissor rectangle (top-left origin, depth 0..1).
void Graphics_SetD3DViewport(int x, int y, int width, int height);
// The rectangle last given to Graphics_SetD3DViewport.
ViewRect Graphics_GetD3DViewport();
// A client size asked for in a window (Display_SetRequestedSize) is given
// to the window and the back buffer; nothing in full screen or without one.
void Graphics_AdjustWindow();

// Kinds 0 to 2 only; 3 and 4 follow. The open vertex batch is drawn first,
// with the matrices it was made under.
void Graphics_SetMatrix(int kind, const Matrix& matrix);
// Kinds 0 to 4; identity for any other.
Matrix Graphics_GetMatrix(int kind);
// View and projection together, the world kept.
void Graphics_SetMatrices(const Matrix& view, const Matrix& projection);
