// The legacy 3D state of drawing: the legacy projections and world
// transforms (the d3d_set_projection and d3d_transform_ families). The draw
// depth rule and the 3D-mode switch are in DrawState.h, the stack of world
// matrices in TransformStack.h.
//
// Angles are degrees; the rotations of the world transform all turn the same
// way (counter-clockwise on the y-down room for a positive angle).
//
// Main thread only.
#pragma once

// While set, sprite drawing does no visibility culling: the legacy
// orthographic projection sets it, the perspective projections clear it.
extern bool g_SpriteCullingOff;

void Legacy_SetProjection(float xFrom, float yFrom, float zFrom, float xTo, float yTo, float zTo, float xUp, float yUp,
                          float zUp);
void Legacy_SetProjectionExt(float xFrom, float yFrom, float zFrom, float xTo, float yTo, float zTo, float xUp,
                             float yUp, float zUp, float angle, float aspect, float zNear, float zFar);
void Legacy_SetProjectionOrtho(float x, float y, float width, float height, float angle);
void Legacy_SetProjectionPerspective(float x, float y, float width, float height, float angle);
// (x, y, z, 1) times the world matrix, w ignored.
void Legacy_TransformVertex(float* x, float* y, float* z);
void Legacy_AddRotationAxis(float x, float y, float z, float angle);
void Legacy_AddRotationX(float angle);
void Legacy_AddRotationY(float angle);
void Legacy_AddRotationZ(float angle);
void Legacy_AddScaling(float x, float y, float z);
void Legacy_AddTranslation(float x, float y, float z);
void Legacy_SetIdentity();
void Legacy_SetRotationAxis(float x, float y, float z, float angle);
void Legacy_SetRotationX(float angle);
void Legacy_SetRotationY(float angle);
void Legacy_SetRotationZ(float angle);
void Legacy_SetScaling(float x, float y, float z);
void Legacy_SetTranslation(float x, float y, float z);
