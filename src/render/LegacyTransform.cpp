// The legacy 3D state of drawing (see LegacyTransform.h).
#include "render/LegacyTransform.h"

#include <cmath>

#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "vm/Pi.h"

// Turns the legacy projection and transform calls into writes of the renderer's view, projection
// and world matrices. The Set transforms replace the world matrix, while the Add ones read it back
// and append to it. The projection calls set the view first and then, except in
// Legacy_SetProjection, the projection with its record and this flag. Each write also marks the
// cull rectangle dirty.
bool g_SpriteCullingOff = false;

namespace {

void SetWorld(const Matrix& world)
{
    Graphics_SetMatrix(MATRIX_WORLD, world);
    Graphics_MarkCullRectDirty();
}

// With row vectors the right-hand factor acts last, so the new transform applies after those
// already there. Scaling by 2 and then translating by 10 takes x = 1 to 12; the other order takes
// it to 22.
void AddToWorld(const Matrix& transform)
{
    SetWorld(Matrix_Multiply(Graphics_GetMatrix(MATRIX_WORLD), transform));
}

void SetView(float xFrom, float yFrom, float zFrom, float xTo, float yTo, float zTo, float xUp, float yUp, float zUp)
{
    const float eye[3] = {xFrom, yFrom, zFrom};
    const float at[3] = {xTo, yTo, zTo};
    const float up[3] = {xUp, yUp, zUp};
    Graphics_SetMatrix(MATRIX_VIEW, Matrix_LookAt(eye, at, up));
    Graphics_MarkCullRectDirty();
}

void SetProjection(const Matrix& projection, bool orthographic, float zNear, float zFar)
{
    Graphics_SetMatrix(MATRIX_PROJECTION, projection);
    Graphics_SetProjectionRecord(orthographic, zNear, zFar);
    Graphics_MarkCullRectDirty();
    g_SpriteCullingOff = orthographic;
}

}  // namespace

// Moves only the camera: the projection matrix, its record and g_SpriteCullingOff stay as they
// were.
void Legacy_SetProjection(float xFrom, float yFrom, float zFrom, float xTo, float yTo, float zTo, float xUp, float yUp,
                          float zUp)
{
    SetView(xFrom, yFrom, zFrom, xTo, yTo, zTo, xUp, yUp, zUp);
}

void Legacy_SetProjectionExt(float xFrom, float yFrom, float zFrom, float xTo, float yTo, float zTo, float xUp,
                             float yUp, float zUp, float angle, float aspect, float zNear, float zFar)
{
    SetView(xFrom, yFrom, zFrom, xTo, yTo, zTo, xUp, yUp, zUp);
    SetProjection(Matrix_PerspectiveFov(angle * PI_RADIANS_PER_DEGREE, aspect, zNear, zFar), false, zNear, zFar);
}

namespace {

// The view of the legacy ortho and perspective projections: looking down z
// at the rectangle's centre from the given distance, turned by the angle.
void CentredView(float x, float y, float width, float height, float angle, float eyeZ)
{
    // The up vector stays in the xy plane, square to the view direction. Angle 0 gives (0, 1, 0),
    // angle 90 about (-1, 0, 0).
    const double a = -static_cast<double>(angle * PI_RADIANS_PER_DEGREE);
    const float cx = x + width / 2.0f;
    const float cy = y + height / 2.0f;
    SetView(cx, cy, eyeZ, cx, cy, 0.0f, static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), 0.0f);
}

}  // namespace

void Legacy_SetProjectionOrtho(float x, float y, float width, float height, float angle)
{
    // From z = -16000, depths 1 to 32000 cover z from -15999 to 16000.
    CentredView(x, y, width, height, angle, -16000.0f);
    SetProjection(Matrix_Ortho(width, -height, 1.0f, 32000.0f), true, 1.0f, 32000.0f);
}

void Legacy_SetProjectionPerspective(float x, float y, float width, float height, float angle)
{
    // The view volume is 1 wide at distance 1, so it is width across at distance width: a 640 x
    // 480 rectangle seen from z = -640 fits it exactly at z = 0.
    CentredView(x, y, width, height, angle, -width);
    SetProjection(Matrix_Perspective(1.0f, height / width, 1.0f, 32000.0f), false, 1.0f, 32000.0f);
}

void Legacy_TransformVertex(float* x, float* y, float* z)
{
    const Matrix w = Graphics_GetMatrix(MATRIX_WORLD);
    // Copied first, because the later sums still need the inputs after *x and *y are overwritten.
    const float px = *x, py = *y, pz = *z;
    *x = px * w.m[0] + py * w.m[4] + pz * w.m[8] + w.m[12];
    *y = px * w.m[1] + py * w.m[5] + pz * w.m[9] + w.m[13];
    *z = px * w.m[2] + py * w.m[6] + pz * w.m[10] + w.m[14];
}

void Legacy_AddRotationAxis(float x, float y, float z, float angle)
{
    float axis[3] = {x, y, z};
    // Matrix_RotationAxis turns the opposite way to Matrix_RotationZ, so the angle is negated to
    // match the single-axis calls.
    AddToWorld(Matrix_RotationAxis(axis, -angle));
}

void Legacy_AddRotationX(float angle)
{
    AddToWorld(Matrix_RotationX(angle));
}

void Legacy_AddRotationY(float angle)
{
    AddToWorld(Matrix_RotationY(angle));
}

void Legacy_AddRotationZ(float angle)
{
    AddToWorld(Matrix_RotationZ(angle));
}

void Legacy_AddScaling(float x, float y, float z)
{
    AddToWorld(Matrix_Scaling(x, y, z));
}

void Legacy_AddTranslation(float x, float y, float z)
{
    AddToWorld(Matrix_Translation(x, y, z));
}

void Legacy_SetIdentity()
{
    SetWorld(Matrix_Identity());
}

void Legacy_SetRotationAxis(float x, float y, float z, float angle)
{
    float axis[3] = {x, y, z};
    // Negated for the same reason as in Legacy_AddRotationAxis.
    SetWorld(Matrix_RotationAxis(axis, -angle));
}

void Legacy_SetRotationX(float angle)
{
    SetWorld(Matrix_RotationX(angle));
}

void Legacy_SetRotationY(float angle)
{
    SetWorld(Matrix_RotationY(angle));
}

void Legacy_SetRotationZ(float angle)
{
    SetWorld(Matrix_RotationZ(angle));
}

void Legacy_SetScaling(float x, float y, float z)
{
    SetWorld(Matrix_Scaling(x, y, z));
}

void Legacy_SetTranslation(float x, float y, float z)
{
    SetWorld(Matrix_Translation(x, y, z));
}
