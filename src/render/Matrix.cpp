// Matrix arithmetic (see Matrix.h).
#include "render/Matrix.h"

#include <cmath>

#include "vm/Pi.h"

namespace {

// Builds and combines 4 x 4 matrices without keeping any state between calls. The vector helpers
// serve the look-at and axis rotation, while the three single-axis rotations share one plane
// rotation. Results come back by value, so they can be chained through Matrix_Multiply, where the
// left operand acts on a point first.
void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Guards the division: a zero-length vector stays zero.
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

Matrix Matrix_Identity()
{
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

Matrix Matrix_Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[row * 4 + k] * b.m[k * 4 + column];
            r.m[row * 4 + column] = sum;
        }
    }
    return r;
}

bool Matrix_Invert(const Matrix& in, Matrix* out)
{
    // Gauss-Jordan with partial pivoting, in double.
    double a[4][8];
    // The input is copied into the work array before anything is written, so in and *out may be
    // the same matrix.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            a[row][column] = in.m[row * 4 + column];
            a[row][column + 4] = row == column ? 1.0 : 0.0;
        }
    }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        // Taking the largest remaining element as pivot keeps the division below from magnifying
        // rounding errors, and finds a usable row when the diagonal element is zero.
        for (int row = column + 1; row < 4; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                pivot = row;
        }
        if (std::fabs(a[pivot][column]) < 1e-12)
            return false;
        if (pivot != column) {
            for (int k = 0; k < 8; ++k) {
                const double t = a[pivot][k];
                a[pivot][k] = a[column][k];
                a[column][k] = t;
            }
        }
        // Read once up front, because the loop changes the diagonal element itself to 1.
        const double scale = 1.0 / a[column][column];
        for (int k = 0; k < 8; ++k)
            a[column][k] *= scale;
        // Clears the column above the pivot as well as below it, so no back substitution is
        // needed.
        for (int row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            const double factor = a[row][column];
            for (int k = 0; k < 8; ++k)
                a[row][k] -= factor * a[column][k];
        }
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            out->m[row * 4 + column] = static_cast<float>(a[row][column + 4]);
    }
    return true;
}

Matrix Matrix_LookAt(const float eye[3], const float at[3], const float up[3])
{
    // The rows of the view axes become columns here. For eye (0, 0, -10), target (0, 0, 0) and up
    // (0, 1, 0) the axes are the world's own and element 14 is 10, so the target lands at depth
    // 10.
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    Normalise(z);
    // Normalised in a copy, since the caller's vector is const.
    float upUnit[3] = {up[0], up[1], up[2]};
    Normalise(upUnit);
    float x[3];
    Cross(upUnit, z, x);
    Normalise(x);
    float y[3];
    Cross(z, x, y);
    Normalise(y);
    return {
        {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}};
}

Matrix Matrix_Ortho(float width, float height, float zNear, float zFar)
{
    // These values would make a divisor zero; only exact equality is caught.
    if (width == 0.0f || height == 0.0f || zNear == zFar)
        return Matrix_Identity();
    const float depth = zFar - zNear;
    return {{2.0f / width, 0, 0, 0, 0, 2.0f / height, 0, 0, 0, 0, 1.0f / depth, 0, 0, 0, -zNear / depth, 1}};
}

Matrix Matrix_Perspective(float width, float height, float zNear, float zFar)
{
    if (width == 0.0f || height == 0.0f || zNear == zFar)
        return Matrix_Identity();
    const float depth = zFar - zNear;
    // The 1 in element 11 copies view z into w, so the later divide by w shrinks distant points.
    // After it, depth is 0 at zNear and 1 at zFar, but not linear between them.
    return {{2.0f * zNear / width, 0, 0, 0, 0, 2.0f * zNear / height, 0, 0, 0, 0, zFar / depth, 1, 0, 0,
             -zNear * zFar / depth, 0}};
}

Matrix Matrix_PerspectiveFov(float fov, float aspect, float zNear, float zFar)
{
    if (fov == 0.0f || aspect == 0.0f || zNear == zFar)
        return Matrix_Identity();
    // The cotangent of half the angle: a field of view of 90 degrees gives y = 1, and an aspect of
    // 2 then gives an x scale of 0.5.
    const float y = static_cast<float>(1.0 / std::tan(static_cast<double>(fov) / 2.0));
    const float depth = zFar - zNear;
    return {{y / aspect, 0, 0, 0, 0, y, 0, 0, 0, 0, zFar / depth, 1, 0, 0, -zNear * zFar / depth, 0}};
}

namespace {

// Degrees to radians as the drawing code converts them, sine and cosine in
// double, stored as floats.
void SinCos(float degrees, float* s, float* c)
{
    const double radians = static_cast<double>(degrees * PI_RADIANS_PER_DEGREE);
    *s = static_cast<float>(std::sin(radians));
    *c = static_cast<float>(std::cos(radians));
}

// The rotation in the plane of axes a and b (0 x, 1 y, 2 z) that takes a
// toward -b for a positive angle (row vectors); about x, y and z the pairs
// follow the cycle y-z, z-x, x-y.
Matrix PlaneRotation(float degrees, int a, int b)
{
    float s, c;
    SinCos(degrees, &s, &c);
    Matrix r = Matrix_Identity();
    // For the pair (0, 1) and 90 degrees, x goes to -y and y to x. Swapping a and b would reverse
    // the turn.
    r.m[a * 4 + a] = c;
    r.m[a * 4 + b] = -s;
    r.m[b * 4 + a] = s;
    r.m[b * 4 + b] = c;
    return r;
}

}  // namespace

Matrix Matrix_RotationX(float degrees)
{
    return PlaneRotation(degrees, 1, 2);
}

Matrix Matrix_RotationY(float degrees)
{
    // The pair is z then x, not x then z, which keeps the same sense of turning as the other two
    // axes.
    return PlaneRotation(degrees, 2, 0);
}

Matrix Matrix_RotationZ(float degrees)
{
    return PlaneRotation(degrees, 0, 1);
}

// Turns the opposite way to the single-axis functions for the same angle: about (0, 0, 1) it takes
// (1, 0, 0) to (cos, sin, 0), where Matrix_RotationZ gives (cos, -sin, 0). The caller's axis array
// is modified.
Matrix Matrix_RotationAxis(float axis[3], float degrees)
{
    Normalise(axis);
    float s, c;
    SinCos(degrees, &s, &c);
    const float t = 1.0f - c;
    const float x = axis[0], y = axis[1], z = axis[2];
    return {{t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0, t * x * y - s * z, t * y * y + c,
             t * y * z + s * x, 0, t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0, 0, 0, 0, 1}};
}

Matrix Matrix_Scaling(float x, float y, float z)
{
    return {{x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}};
}

Matrix Matrix_Translation(float x, float y, float z)
{
    // The offsets sit in the last row, where a row vector's w of 1 picks them up.
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
}
