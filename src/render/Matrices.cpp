// The renderer's matrices (see Matrices.h).
#include "render/Matrices.h"

#include <cmath>

#include "render/D3DStateManager.h"
#include "render/GPUState.h"

namespace {

// Holds the renderer's current matrices, indexed by kind, together with the arithmetic that builds
// them. View, projection and world are inputs; world-view and the full product are derived from
// them. Both setters end in Recompose, which refreshes the derived pair and marks the dependent
// state dirty, so a getter call after a setter sees a consistent set.
Matrix s_matrices[5] = {Matrix_Identity(), Matrix_Identity(), Matrix_Identity(), Matrix_Identity(),
                        Matrix_Identity()};

void Recompose()
{
    // World-view must come first, since the full product is built from it. Points are row vectors,
    // so the leftmost matrix acts first: world, view, projection.
    s_matrices[MATRIX_WORLD_VIEW] = Matrix_Multiply(s_matrices[MATRIX_WORLD], s_matrices[MATRIX_VIEW]);
    s_matrices[MATRIX_WVP] = Matrix_Multiply(s_matrices[MATRIX_WORLD_VIEW], s_matrices[MATRIX_PROJECTION]);
    Graphics_MarkCullRectDirty();
    D3DStateManager::MarkDirty(D3DDIRTY_MATRICES);
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is, which avoids a division by zero.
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

} // namespace

Matrix Matrix_Identity()
{
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

Matrix Matrix_Multiply(const Matrix& a, const Matrix& b)
{
    // The result is built in a local, so a caller may assign it back to either operand.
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
    // The left half starts as the input and the right half as the identity; the row steps that
    // turn the left into the identity turn the right into the inverse.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            a[row][column] = in.m[row * 4 + column];
            a[row][column + 4] = row == column ? 1.0 : 0.0;
        }
    }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                pivot = row;
        }
        // The limit is absolute, so a uniform scale of 1e-13 also counts as singular. Nothing has
        // been written to out yet.
        if (std::fabs(a[pivot][column]) < 1e-12)
            return false;
        if (pivot != column) {
            for (int k = 0; k < 8; ++k) {
                const double t = a[pivot][k];
                a[pivot][k] = a[column][k];
                a[column][k] = t;
            }
        }
        const double scale = 1.0 / a[column][column];
        for (int k = 0; k < 8; ++k)
            a[column][k] *= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            // Saved before the loop, which overwrites this element when k reaches column.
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
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    Normalise(z);
    float x[3];
    // The length of up does not matter, because x is normalised afterwards; y is then the cross
    // product of two unit vectors at right angles.
    Cross(up, z, x);
    Normalise(x);
    float y[3];
    Cross(z, x, y);
    return {{x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye),
             1}};
}

Matrix Matrix_Ortho(float width, float height, float zNear, float zFar)
{
    // Depth maps linearly, zNear to 0 and zFar to 1. Width, height and depth are divisors and must
    // not be zero.
    const float depth = zFar - zNear;
    return {{2.0f / width, 0, 0, 0, 0, 2.0f / height, 0, 0, 0, 0, 1.0f / depth, 0, 0, 0, -zNear / depth, 1}};
}

Matrix Matrix_Perspective(float width, float height, float zNear, float zFar)
{
    const float depth = zFar - zNear;
    return {{2.0f * zNear / width, 0, 0, 0, 0, 2.0f * zNear / height, 0, 0, 0, 0, zFar / depth, 1, 0, 0,
             -zNear * zFar / depth, 0}};
}

void Graphics_SetMatrix(int kind, const Matrix& matrix)
{
    // Only the three input kinds can be set; a write to a derived kind is ignored, as Recompose
    // would overwrite it.
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD)
        return;
    s_matrices[kind] = matrix;
    Recompose();
}

Matrix Graphics_GetMatrix(int kind)
{
    return kind >= 0 && kind < 5 ? s_matrices[kind] : Matrix_Identity();
}

// Stores both before a single Recompose, so the products are never built from a new view and an
// old projection.
void Graphics_SetMatrices(const Matrix& view, const Matrix& projection)
{
    s_matrices[MATRIX_VIEW] = view;
    s_matrices[MATRIX_PROJECTION] = projection;
    Recompose();
}
