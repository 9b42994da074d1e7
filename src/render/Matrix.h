// The renderer's matrices: 16 floats, row-major, points as row vectors,
// translation in elements 12 to 14; the five kinds the renderer keeps
// (GraphicsView.h); and their arithmetic.
#pragma once

struct Matrix {
    float m[16];
};

enum MatrixKind { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2, MATRIX_WORLD_VIEW = 3, MATRIX_WVP = 4 };

Matrix Matrix_Identity();
// a x b.
Matrix Matrix_Multiply(const Matrix& a, const Matrix& b);
// False (out untouched) for a singular matrix.
bool Matrix_Invert(const Matrix& in, Matrix* out);
// Left-handed look-at from eye toward at with the up vector.
Matrix Matrix_LookAt(const float eye[3], const float at[3], const float up[3]);
// Left-handed orthographic projection of width x height, depth near..far to
// 0..1. A negative height turns y down the screen. Identity for a zero
// width or height or near = far.
Matrix Matrix_Ortho(float width, float height, float zNear, float zFar);
// Left-handed perspective projection with the view volume width x height at
// the near plane; identity on the same degenerate input.
Matrix Matrix_Perspective(float width, float height, float zNear, float zFar);
// Perspective from the vertical field of view (radians) and the aspect
// (width / height); identity for fov 0, aspect 0 or near = far.
Matrix Matrix_PerspectiveFov(float fov, float aspect, float zNear, float zFar);
// Rotations by degrees about one axis; RotationZ(a) takes (1, 0, 0) to
// (cos a, -sin a, 0), counter-clockwise on the y-down screen for positive a.
Matrix Matrix_RotationX(float degrees);
Matrix Matrix_RotationY(float degrees);
Matrix Matrix_RotationZ(float degrees);
// About an axis through the origin; the axis is normalised in place.
Matrix Matrix_RotationAxis(float axis[3], float degrees);
Matrix Matrix_Scaling(float x, float y, float z);
Matrix Matrix_Translation(float x, float y, float z);
