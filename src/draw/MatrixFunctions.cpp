// The matrix built-ins (see MatrixFunctions.h).
#include "draw/MatrixFunctions.h"

#include <cmath>
#include <cstdint>

#include "console/Console.h"
#include "render/GraphicsView.h"
#include "render/LegacyTransform.h"
#include "render/Matrix.h"
#include "render/TransformStack.h"
#include "vm/BuiltinApi.h"
#include "vm/Pi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

namespace {

// Degrees to radians as the drawing code has always converted them.

constexpr int kStackTop = 50;
// Valid indexes run from 0 to 50, and s_depth names the current top, so there is an entry to read
// even when the script counts the stack as empty.
Matrix s_stack[kStackTop + 1];
int s_depth = 0;

// A point lies on the inner side where a*x + b*y + c*z + d is zero or more; after frustum_build
// that sum is also its distance from the plane.
struct Plane {
    float a, b, c, d;
};
// Until the first build no plane excludes anything.
constexpr Plane kUnbuilt = {-99999.0f, -99999.0f, -99999.0f, 0.0f};
// Left, right, top, bottom, near, far.
Plane s_frustum[6] = {kUnbuilt, kUnbuilt, kUnbuilt, kUnbuilt, kUnbuilt, kUnbuilt};

// The first row of an array value, or null for anything else.
const ScriptArrayRow* FirstRow(const ScriptValue& value)
{
    // The order of the tests matters: the array pointer is looked at only once the kind says
    // array, and the row count only once the pointer is not null.
    if (value.Kind() != KIND_ARRAY || value.arr == nullptr || value.arr->rowCount < 1)
        return nullptr;
    return &value.arr->rows[0];
}

// An array without rows passes this test and fails later in ReadMatrix, which lets callers report
// a wrong type and a wrong size as separate errors.
bool IsArray(const ScriptValue& value)
{
    return value.Kind() == KIND_ARRAY && value.arr != nullptr;
}

// The matrix of an array whose first row holds exactly 16 values (at least
// 16 when `atLeast`); false for any other value.
bool ReadMatrix(const ScriptValue& value, Matrix* out, bool atLeast = false)
{
    const ScriptArrayRow* row = FirstRow(value);
    // matrix_set and matrix_transform_vertex ask for the looser rule, so a row of 20 values is
    // taken and its last four are ignored. matrix_multiply and the matrix stack refuse the same
    // row.
    if (row == nullptr || (atLeast ? row->length < 16 : row->length != 16))
        return false;
    // Nothing is written to the output before the length has passed, so a refused value leaves it
    // untouched. Script numbers are narrowed to single precision here.
    for (int i = 0; i < 16; ++i)
        out->m[i] = static_cast<float>(ValueToReal(&row->values[i]));
    return true;
}

// Hands back 16 values in storage order, the exact length that ReadMatrix demands, so a returned
// matrix can be passed straight to the other built-ins.
void SetMatrixResult(ScriptValue* result, const Matrix& matrix)
{
    Result_SetNumberArray(result, matrix.m, 16);
}

void SetVectorResult(ScriptValue* result, float x, float y, float z)
{
    const float xyz[3] = {x, y, z};
    Result_SetNumberArray(result, xyz, 3);
}

// p x M with w = 1, single precision, w of the result ignored.
void TransformPoint(const Matrix& m, float x, float y, float z, float out[3])
{
    // The translation sits in elements 12 to 14. An identity matrix with 5 in element 12 takes the
    // point (1, 2, 3) to (6, 2, 3).
    out[0] = m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12];
    out[1] = m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13];
    out[2] = m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14];
}

// ---- The renderer's matrices and builders

bool ReadKind(const ScriptValue* args, int* kind)
{
    // The cast to unsigned lets a single comparison refuse both ends: -1 becomes 4294967295, which
    // is above MATRIX_WORLD just as a too large kind is.
    const uint32_t value = static_cast<uint32_t>(GetArgInt32(args, 0));
    if (value > MATRIX_WORLD) {
        ReportRuntimeError("Illegal matrix type", true);
        return false;
    }
    *kind = static_cast<int>(value);
    return true;
}

void F_MatrixGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    int kind = 0;
    // The count is tested first so that ReadKind does not touch a missing argument. A missing
    // argument returns without a message, while a bad kind reports its own error.
    if (argCount < 1 || !ReadKind(args, &kind))
        return;
    SetMatrixResult(result, Graphics_GetMatrix(kind));
}

void F_MatrixSet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    int kind = 0;
    if (argCount < 1 || !ReadKind(args, &kind))
        return;
    Matrix matrix;
    // The count must be tested before args[1] is read. A wrong count and an unusable matrix share
    // one message, and in both cases the renderer's matrix stays as it was.
    if (argCount != 2 || !ReadMatrix(args[1], &matrix, true)) {
        ReportRuntimeError("Illegal matrix", true);
        return;
    }
    // Of the kinds accepted here, the world matrix alone marks the cull rectangle for
    // recalculation, and that happens only after the argument has been accepted.
    if (kind == MATRIX_WORLD)
        Graphics_MarkCullRectDirty();
    Graphics_SetMatrix(kind, matrix);
}

void F_MatrixBuildIdentity(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    SetMatrixResult(result, Matrix_Identity());
}

// Takes position (0 to 2), rotation in degrees (3 to 5) and scale (6 to 8). A point is turned
// about y, then x, then z, then scaled along the axes, then moved.
void F_MatrixBuild(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount != 9) {
        ReportRuntimeError("Illegal argument count or type", true);
        return;
    }
    float v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = GetArgFloat(args, i);
    // The angles are negated before conversion, which sets the direction of turning. With a z
    // rotation of 90, sc is -1 and cc is about 0, so the point (1, 0, 0) lands on about (0, -1,
    // 0).
    const float a = -v[3] * PI_RADIANS_PER_DEGREE;
    const float b = -v[4] * PI_RADIANS_PER_DEGREE;
    const float c = -v[5] * PI_RADIANS_PER_DEGREE;
    // Sine and cosine are taken in double and rounded to float before the products are formed.
    // Changing either precision can alter the last bits of the resulting matrix.
    const float sa = static_cast<float>(std::sin(static_cast<double>(a)));
    const float ca = static_cast<float>(std::cos(static_cast<double>(a)));
    const float sb = static_cast<float>(std::sin(static_cast<double>(b)));
    const float cb = static_cast<float>(std::cos(static_cast<double>(b)));
    const float sc = static_cast<float>(std::sin(static_cast<double>(c)));
    const float cc = static_cast<float>(std::cos(static_cast<double>(c)));
    const float sx = v[6], sy = v[7], sz = v[8];
    Matrix m;
    // Each scale multiplies a column (sx goes into elements 0, 4 and 8), so it acts after the
    // rotation and leaves the position unscaled. With no rotation, scale (2, 3, 4) and position
    // (10, 20, 30), the point (1, 1, 1) becomes (12, 23, 34).
    m.m[0] = (cc * cb - sc * sa * sb) * sx;
    m.m[1] = (sc * cb + cc * sa * sb) * sy;
    m.m[2] = -sb * ca * sz;
    m.m[3] = 0.0f;
    m.m[4] = -sc * ca * sx;
    m.m[5] = cc * ca * sy;
    m.m[6] = sa * sz;
    m.m[7] = 0.0f;
    m.m[8] = (sc * sa * cb + cc * sb) * sx;
    m.m[9] = (sc * sb - cc * sa * cb) * sy;
    m.m[10] = cb * ca * sz;
    m.m[11] = 0.0f;
    m.m[12] = v[0];
    m.m[13] = v[1];
    m.m[14] = v[2];
    m.m[15] = 1.0f;
    SetMatrixResult(result, m);
}

void F_MatrixBuildLookAt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Too few arguments return without an error and without setting a result; arguments after the
    // ninth are ignored.
    if (argCount < 9)
        return;
    const float eye[3] = {GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2)};
    const float at[3] = {GetArgFloat(args, 3), GetArgFloat(args, 4), GetArgFloat(args, 5)};
    const float up[3] = {GetArgFloat(args, 6), GetArgFloat(args, 7), GetArgFloat(args, 8)};
    SetMatrixResult(result, Matrix_LookAt(eye, at, up));
}

void F_MatrixBuildProjectionOrtho(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    SetMatrixResult(
        result, Matrix_Ortho(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3)));
}

void F_MatrixBuildProjectionPerspective(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const float width = GetArgFloat(args, 0);
    const float height = GetArgFloat(args, 1);
    // The zero test comes before the builder is called and also catches negative zero. Negative
    // sizes pass through to it unchanged.
    if (width == 0.0f || height == 0.0f) {
        ReportRuntimeError("matrix_build_projection_perspective() - can't have width or height of zero", true);
        return;
    }
    SetMatrixResult(result, Matrix_Perspective(width, height, GetArgFloat(args, 2), GetArgFloat(args, 3)));
}

void F_MatrixBuildProjectionPerspectiveFov(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const float fov = GetArgFloat(args, 0);
    const float aspect = GetArgFloat(args, 1);
    // The field of view is still in degrees at this test and is converted only in the call below,
    // where 60 becomes about 1.0472 radians.
    if (fov == 0.0f || aspect == 0.0f) {
        ReportRuntimeError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", true);
        return;
    }
    SetMatrixResult(
        result, Matrix_PerspectiveFov(fov * PI_RADIANS_PER_DEGREE, aspect, GetArgFloat(args, 2), GetArgFloat(args, 3)));
}

void F_MatrixMultiply(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Three checks run from coarse to fine: count, type, then size. The count has to come first
    // because the next check reads args[1].
    if (argCount != 2) {
        ReportError("Illegal argument count expected 2 got %d", argCount);
        return;
    }
    if (!IsArray(args[0]) || !IsArray(args[1])) {
        ReportError("Illegal argument type expected array");
        return;
    }
    Matrix a, b;
    // Both operands are copied into locals before the product is formed, so a script may pass the
    // same array twice.
    if (!ReadMatrix(args[0], &a) || !ReadMatrix(args[1], &b)) {
        ReportError("Illegal matrix expected array with 16 elements");
        return;
    }
    // The operand order matters: a point meets the left matrix first, the same order frustum_build
    // relies on when it passes view before projection.
    SetMatrixResult(result, Matrix_Multiply(a, b));
}

// A matrix shorter than 16 values is refused before anything is read from
// it.
void F_MatrixTransformVertex(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    if (!IsArray(args[0])) {
        ReportRuntimeError("Illegal argument type", true);
        return;
    }
    Matrix m;
    // The looser length rule applies here, so values after the sixteenth are ignored.
    if (!ReadMatrix(args[0], &m, true)) {
        ReportRuntimeError("Illegal matrix", true);
        return;
    }
    float out[3];
    TransformPoint(m, GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3), out);
    SetVectorResult(result, out[0], out[1], out[2]);
}

// ---- Frustum

void F_FrustumBuild(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // The world matrix is left out of the product, so frustum_test_sphere expects its centre in
    // the space that the view matrix takes as input.
    const Matrix c = Matrix_Multiply(Graphics_GetMatrix(MATRIX_VIEW), Graphics_GetMatrix(MATRIX_PROJECTION));
    // With points as row vectors, clip coordinate k of a point is its dot product with column k,
    // so the planes are built from columns. Element 12 + k is the constant part and becomes d.
    const auto column = [&](int k, float* out) {
        out[0] = c.m[k];
        out[1] = c.m[4 + k];
        out[2] = c.m[8 + k];
        out[3] = c.m[12 + k];
    };
    float c0[4], c1[4], c2[4], c3[4];
    column(0, c0);
    column(1, c1);
    column(2, c2);
    column(3, c3);
    // Adds or subtracts two columns to turn a clip condition into a plane; for instance x >= -w is
    // w + x >= 0, which is c3 plus c0.
    const auto plane = [](const float* p, const float* q, float sign) {
        return Plane{p[0] + sign * q[0], p[1] + sign * q[1], p[2] + sign * q[2], p[3] + sign * q[3]};
    };
    const float zero[4] = {0, 0, 0, 0};
    s_frustum[0] = plane(c3, c0, 1.0f);
    s_frustum[1] = plane(c3, c0, -1.0f);
    s_frustum[2] = plane(c3, c1, -1.0f);
    s_frustum[3] = plane(c3, c1, 1.0f);
    // Depth runs from 0 to w in clip space, so the near condition is simply z >= 0 and needs
    // column 2 alone, while the far one is w - z >= 0.
    s_frustum[4] = plane(c2, zero, 1.0f);
    s_frustum[5] = plane(c3, c2, -1.0f);
    for (Plane& p : s_frustum) {
        // The squares are summed in double, and the normal's length leaves d out.
        const float length = static_cast<float>(std::sqrt(
            static_cast<double>(p.a) * p.a + static_cast<double>(p.b) * p.b + static_cast<double>(p.c) * p.c));
        // d is divided by the same length so that the plane stays where it is and its sum becomes
        // a true distance, to which a radius can be added. The plane (0, 0, 2, -10) becomes (0, 0,
        // 1, -5), which puts a point at z = 3 at distance -2.
        p.a /= length;
        p.b /= length;
        p.c /= length;
        p.d /= length;
    }
    Result_SetReal(result, 0);
}

void F_FrustumTestSphere(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const float x = GetArgFloat(args, 0), y = GetArgFloat(args, 1), z = GetArgFloat(args, 2);
    const float radius = GetArgFloat(args, 3);
    // A sphere fails only when it lies wholly behind a single plane. At distance -2 a radius of 3
    // passes and a radius of 1 fails; one that just touches passes too. A sphere outside near a
    // corner can still give 1, because no single plane excludes it.
    for (const Plane& p : s_frustum) {
        if (p.a * x + p.b * y + p.c * z + p.d + radius < 0.0f) {
            Result_SetReal(result, 0);
            return;
        }
    }
    Result_SetReal(result, 1);
}

// ---- Script matrix stack

// The depth grows only once the argument is known to be a matrix, so a
// refused push leaves the stack as it was.
void F_MatrixStackPush(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Tested before the branches below, since both write to s_depth + 1: at depth 49 the write
    // goes to entry 50, the last one.
    if (s_depth >= kStackTop) {
        ReportRuntimeError("matrix_stack_push() - stack is full", true);
        return;
    }
    // The argument is optional. Without it the top is duplicated, so a script can change the copy
    // and get the old matrix back with a pop.
    if (argCount < 1) {
        s_stack[s_depth + 1] = s_stack[s_depth];
        ++s_depth;
        return;
    }
    if (!IsArray(args[0])) {
        ReportRuntimeError("matrix_stack_push() - argument must be matrix", false);
        return;
    }
    Matrix given;
    if (!ReadMatrix(args[0], &given)) {
        ReportRuntimeError("matrix_stack_multiply() - matrix not valid", true);
        return;
    }
    // The new matrix goes on the left of the old top, so a point meets it before the transforms
    // pushed earlier. The old top is not modified, which is what lets a pop restore it.
    s_stack[s_depth + 1] = Matrix_Multiply(given, s_stack[s_depth]);
    ++s_depth;
}

void F_MatrixStackPop(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // Popping at the bottom is not an error. It resets the bottom entry to the identity, which
    // also discards a matrix that matrix_stack_set had put there.
    if (s_depth == 0) {
        s_stack[0] = Matrix_Identity();
        return;
    }
    // The abandoned entry needs no clearing, because a push overwrites it before the depth makes
    // it readable again.
    --s_depth;
}

void F_MatrixStackSet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount != 1 || !IsArray(args[0])) {
        ReportRuntimeError("matrix_stack_set() - expects matrix", false);
        return;
    }
    Matrix given;
    if (!ReadMatrix(args[0], &given)) {
        ReportRuntimeError("matrix_stack_set() - Illegal matrix", true);
        return;
    }
    // Replaces the top without combining it with the entry below, unlike a push, and leaves the
    // depth alone.
    s_stack[s_depth] = given;
}

void F_MatrixStackClear(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // Entries above the bottom keep their old contents, which cannot be read until a push has
    // written over them.
    s_depth = 0;
    s_stack[0] = Matrix_Identity();
}

void F_MatrixStackTop(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    SetMatrixResult(result, s_stack[s_depth]);
}

void F_MatrixStackIsEmpty(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // Empty means depth 0, even when the bottom entry holds a matrix other than the identity.
    Result_SetReal(result, s_depth == 0 ? 1 : 0);
}

// ---- World transforms of version-1 games

void F_TransformSetIdentity(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    Legacy_SetIdentity();
}

// The operation is a template argument, so each table row gets its own handler with the common
// signature. The operation runs only when GetArgFloats has delivered the three values.
template <void (*Operation)(float, float, float)>
void F_TransformXYZ(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[3];
    if (GetArgFloats(argCount, args, 0, 3, v))
        Operation(v[0], v[1], v[2]);
}

template <void (*Operation)(float)>
void F_TransformAngle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[1];
    if (GetArgFloats(argCount, args, 0, 1, v))
        Operation(v[0]);
}

template <void (*Operation)(float, float, float, float)>
void F_TransformAxis(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[4];
    if (GetArgFloats(argCount, args, 0, 4, v))
        Operation(v[0], v[1], v[2], v[3]);
}

void F_TransformStackClear(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    TransformStack_Clear();
}

// Shared by the stack built-ins whose operation returns a bool; the script receives it as 1 or 0.
template <bool (*Operation)()>
void F_TransformStackQuery(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Operation() ? 1 : 0);
}

void F_TransformVertex(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[3];
    if (!GetArgFloats(argCount, args, 0, 3, v))
        return;
    float out[3];
    // Uses the renderer's current world matrix alone, so neither view nor projection takes part,
    // and neither does the script's matrix stack.
    TransformPoint(Graphics_GetMatrix(MATRIX_WORLD), v[0], v[1], v[2], out);
    SetVectorResult(result, out[0], out[1], out[2]);
}

// The third value in a row matches the number of floats its handler asks GetArgFloats for, or 0 if
// it asks for none; keep the two in step.
const BuiltinRow kMatrixFunctionsVersion1Entries[] = {
    {"d3d_transform_set_identity", F_TransformSetIdentity, 0, 1},
    {"d3d_transform_set_translation", F_TransformXYZ<Legacy_SetTranslation>, 3, 1},
    {"d3d_transform_set_scaling", F_TransformXYZ<Legacy_SetScaling>, 3, 1},
    {"d3d_transform_set_rotation_x", F_TransformAngle<Legacy_SetRotationX>, 1, 1},
    {"d3d_transform_set_rotation_y", F_TransformAngle<Legacy_SetRotationY>, 1, 1},
    {"d3d_transform_set_rotation_z", F_TransformAngle<Legacy_SetRotationZ>, 1, 1},
    {"d3d_transform_set_rotation_axis", F_TransformAxis<Legacy_SetRotationAxis>, 4, 1},
    {"d3d_transform_add_translation", F_TransformXYZ<Legacy_AddTranslation>, 3, 1},
    {"d3d_transform_add_scaling", F_TransformXYZ<Legacy_AddScaling>, 3, 1},
    {"d3d_transform_add_rotation_x", F_TransformAngle<Legacy_AddRotationX>, 1, 1},
    {"d3d_transform_add_rotation_y", F_TransformAngle<Legacy_AddRotationY>, 1, 1},
    {"d3d_transform_add_rotation_z", F_TransformAngle<Legacy_AddRotationZ>, 1, 1},
    {"d3d_transform_add_rotation_axis", F_TransformAxis<Legacy_AddRotationAxis>, 4, 1},
    {"d3d_transform_stack_clear", F_TransformStackClear, 0, 1},
    {"d3d_transform_stack_empty", F_TransformStackQuery<TransformStack_IsEmpty>, 0, 1},
    {"d3d_transform_stack_push", F_TransformStackQuery<TransformStack_Push>, 0, 1},
    {"d3d_transform_stack_pop", F_TransformStackQuery<TransformStack_Pop>, 0, 1},
    {"d3d_transform_stack_top", F_TransformStackQuery<TransformStack_Top>, 0, 1},
    {"d3d_transform_stack_discard", F_TransformStackQuery<TransformStack_Discard>, 0, 1},
    {"d3d_transform_vertex", F_TransformVertex, 3, 1},
};

const BuiltinRow kMatrixFunctionsEveryGameEntries[] = {
    {"matrix_get", F_MatrixGet, 1, 1},
    {"matrix_set", F_MatrixSet, 2, 1},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0, 1},
    {"matrix_build", F_MatrixBuild, 9, 1},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9, 1},
    {"matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4, 1},
    {"matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4, 1},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4, 1},
    {"matrix_multiply", F_MatrixMultiply, 2, 1},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4, 1},
    {"frustum_build", F_FrustumBuild, 0, 1},
    {"frustum_test_sphere", F_FrustumTestSphere, 4, 1},
};

// clang-format off
const BuiltinRow kMatrixFunctionsVersion2Entries[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0, 1},
    {"matrix_stack_pop", F_MatrixStackPop, 0, 1},
    {"matrix_stack_set", F_MatrixStackSet, 1, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0, 1},
    {"matrix_stack_top", F_MatrixStackTop, 0, 1},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, 1},
};
// clang-format on

}  // namespace

void MatrixFunctions_Register()
{
    // Version-1 games get the legacy rows first and then the shared ones; version-2 games get the
    // shared rows and then the stack rows. Moving a call changes the order in which rows are
    // registered.
    if (!g_IsVersion2Runtime)
        BuiltinFunction_RegisterRows(kMatrixFunctionsVersion1Entries);
    BuiltinFunction_RegisterRows(kMatrixFunctionsEveryGameEntries);
    if (!g_IsVersion2Runtime)
        return;
    BuiltinFunction_RegisterRows(kMatrixFunctionsVersion2Entries);
    // Pushes copy or multiply the entry below them, so the bottom must be the identity before the
    // first push. Over a zero matrix each pushed product would be zero as well.
    s_stack[0] = Matrix_Identity();
}

void MatrixFunctions_ResetState()
{
    // Leaves a zero bottom entry, so in a version-2 game registration, matrix_stack_clear or a pop
    // at depth 0 has to follow before pushes give useful products.
    s_depth = 0;
    s_stack[0] = Matrix{};
    for (Plane& plane : s_frustum)
        plane = kUnbuilt;
}
