// The legacy 3D state of drawing: the draw depth rule, the 3D-mode switch,
// the legacy projections and world transforms (the d3d_set_projection and
// d3d_transform_ families) and the stack of world matrices.
//
// The stack has 51 slots: pushes succeed while the top index is below 50.
// It holds world matrices only. Angles are degrees; the rotations of the
// world transform all turn the same way (counter-clockwise on the y-down
// room for a positive angle).
//
// Main thread only.
#pragma once

// While set, sprite drawing does no visibility culling: the legacy
// orthographic projection sets it, the perspective projections clear it.
extern bool g_SpriteCullingOff;

// In a version-2 game or in 3D mode the depth clamped to -16000..16000
// becomes the draw depth; otherwise the draw depth is 0.
void Draw_SetDepth(float depth);
// The 3D-mode switch: a change flushes the batch, sets the perspective
// flag and the z test; setting the same value does nothing.
void Draw_Set3DMode(bool on);
bool Draw_Get3DMode();

void Legacy_SetProjection(float xFrom, float yFrom, float zFrom, float xTo, float yTo, float zTo, float xUp,
                          float yUp, float zUp);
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

void TransformStack_Clear();
bool TransformStack_Push();
bool TransformStack_Pop();
bool TransformStack_Top();
bool TransformStack_Discard();
bool TransformStack_IsEmpty();
