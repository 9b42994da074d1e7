// The matrix built-ins against worked values: built matrices, products and
// transformed points, the renderer's matrices read and replaced, the script
// matrix stack's 51 entries, the frustum's sphere test, the version-1
// world transforms, and refused arguments that change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/Console.h"
#include "draw/MatrixFunctions.h"
#include "ds/BuiltinCallSupport.h"
#include "render/GraphicsView.h"
#include "render/LegacyTransform.h"
#include "render/Matrix.h"
#include "render/TransformStack.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/Results.h"

namespace {

// Builds the script array that the built-ins take as a matrix. It accepts a list of whatever
// length it is given, so the refusal tests use it for arrays of 15 and 17 numbers as well.
Value ArrayOf(const std::vector<double>& numbers)
{
    Value array;
    Result_SetNumberArray(&array.Raw(), numbers.data(), static_cast<int32_t>(numbers.size()));
    return array;
}

// Copies the 16 floats in storage order, widened to double, so a renderer matrix can be passed to
// a built-in or compared with what one returned.
Value MatrixArray(const Matrix& m)
{
    return ArrayOf(std::vector<double>(m.m, m.m + 16));
}

// Four rows of four, one after another. A translation sits in the last row, elements 12 to 14,
// which is how all the expected arrays below are to be read.
const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The size check is an ASSERT because the loop indexes both rows. It leaves only this helper, so
// the calling test carries on after a mismatch. The tolerance is absolute and applies to each
// element.
void ExpectRow(const Value& actual, const std::vector<double>& expected, double tolerance = 1e-6)
{
    EXPECT_EQ(actual.Kind(), KIND_ARRAY);
    const std::vector<double> row = actual.Row();
    ASSERT_EQ(row.size(), expected.size());
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_NEAR(row[i], expected[i], tolerance) << "element " << i;
}

// The built-ins work on global state: the table of registered functions, the renderer's matrices
// and the transform stack. The fixture therefore resets these around each test, and the tests call
// functions by their script names as a game would.
class MatrixBuiltins : public ::testing::Test {
protected:
    // The flag has to be set before registering, because it decides which set of names is
    // registered. A test that changes version first frees the functions already there.
    void Register(bool version2)
    {
        g_IsVersion2Runtime = version2;
        MatrixFunctions_Register();
    }
    void SetUp() override
    {
        // The matrix kinds are consecutive numbers, so one loop covers view, projection and world.
        for (int kind = MATRIX_VIEW; kind <= MATRIX_WORLD; ++kind)
            Graphics_SetMatrix(kind, Matrix_Identity());
        TransformStack_Clear();
        Register(true);
    }
    void TearDown() override
    {
        // Both the functions and the module's own state go, and the flag returns to false, so that
        // a later test does not inherit a version-2 setup.
        BuiltinFunction_FreeAll();
        MatrixFunctions_ResetState();
        for (int kind = MATRIX_VIEW; kind <= MATRIX_WORLD; ++kind)
            Graphics_SetMatrix(kind, Matrix_Identity());
        TransformStack_Clear();
        g_IsVersion2Runtime = false;
    }
    // Collects the errors that built-ins raise. A test checks that none occurred before it
    // provokes one on purpose, then takes the message to compare it.
    ErrorGuard errors;
};

TEST_F(MatrixBuiltins, BuildGivesTheWorkedMatrices)
{
    // The nine arguments are the translation, the x, y and z angles in degrees, and the three
    // scales. In the last case the turn gives rows (0, -1, 0) and (1, 0, 0); scaling column 0 by 2
    // and column 1 by 3 makes them (0, -3, 0) and (2, 0, 0). The translation 1, 2, 3 is not
    // scaled.
    const struct {
        std::vector<double> args;
        std::vector<double> expected;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 1, 1, 1}, kIdentity},
        {{5, 6, 7, 0, 0, 0, 2, 3, 4}, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}},
        // A z turn of 90 degrees takes x to -y, as the legacy rotations do.
        {{0, 0, 0, 0, 0, 90, 1, 1, 1}, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{0, 0, 0, 90, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {{0, 0, 0, 0, 90, 0, 1, 1, 1}, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
        // Scales act after the rotation: each multiplies a column.
        {{1, 2, 3, 0, 0, 90, 2, 3, 1}, {0, -3, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
    };
    for (const auto& c : cases) {
        std::vector<Value> args(c.args.begin(), c.args.end());
        ExpectRow(CallBuiltin("matrix_build", args), c.expected);
    }
    ExpectRow(CallBuiltin("matrix_build_identity", {}), kIdentity);
    EXPECT_FALSE(errors.Occurred());

    // Two arguments instead of nine. This comes after the check for no errors, which it would
    // otherwise fail.
    CallBuiltin("matrix_build", {Value(1), Value(2)});
    EXPECT_EQ(errors.Take(), "Illegal argument count or type");
}

TEST_F(MatrixBuiltins, ProductsAndTransformedPoints)
{
    const Value a = ArrayOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Value b = ArrayOf({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1});
    // The first argument is the left factor. The first row, 1 2 3 4, gives 1*2 + 4*1 = 6, 2*3 +
    // 4*1 = 10, 3*4 + 4*1 = 16 and 4*1 = 4. With the factors swapped the first element would be 2.
    ExpectRow(CallBuiltin("matrix_multiply", {a, b}), {6, 10, 16, 4, 18, 26, 36, 8, 30, 42, 56, 12, 42, 58, 76, 16});
    ExpectRow(CallBuiltin("matrix_multiply", {a, ArrayOf(kIdentity)}), a.Row());

    const Value moved = CallBuiltin(
        "matrix_build", {Value(5), Value(6), Value(7), Value(0), Value(0), Value(0), Value(1), Value(1), Value(1)});
    ExpectRow(CallBuiltin("matrix_transform_vertex", {moved, Value(1), Value(1), Value(1)}), {6, 7, 8});
    // The point is a row vector with an implied fourth component of 1, so the bottom row is added
    // once: 1*2 + 1 = 3, 2*3 + 1 = 7, 3*4 + 1 = 13.
    ExpectRow(CallBuiltin("matrix_transform_vertex", {b, Value(1), Value(2), Value(3)}), {3, 7, 13});
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(MatrixBuiltins, BuildersOfProjectionsAndViews)
{
    // Width, height, near and far. Depth 1 to 101 maps to 0 to 1: the z scale is 1 / (101 - 1) =
    // 0.01 and the offset -1 * 0.01.
    ExpectRow(CallBuiltin("matrix_build_projection_ortho", {Value(640), Value(480), Value(1), Value(101)}),
              {2.0 / 640, 0, 0, 0, 0, 2.0 / 480, 0, 0, 0, 0, 0.01, 0, 0, 0, -0.01, 1});
    // The x scale is 2 * near / width = 1 and the y scale 2 * near / height = 0.5. The z scale is
    // far / (far - near) = 3 / 2 and the offset -near * 1.5. The 1 in element 11 carries z into w
    // for the perspective divide.
    ExpectRow(CallBuiltin("matrix_build_projection_perspective", {Value(2), Value(4), Value(1), Value(3)}),
              {1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0});
    // 90 degrees: y scale 1 / tan 45 = 1, x scale 1 / aspect.
    ExpectRow(CallBuiltin("matrix_build_projection_perspective_fov", {Value(90), Value(2), Value(1), Value(3)}),
              {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0}, 1e-5);
    // Looking down +z from (0, 0, -10): the eye moves to the origin.
    ExpectRow(CallBuiltin("matrix_build_lookat",
                          {Value(0), Value(0), Value(-10), Value(0), Value(0), Value(0), Value(0), Value(1), Value(0)}),
              {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1});
    EXPECT_FALSE(errors.Occurred());

    // A zero here would end up as a divisor in the scales, so each builder refuses it with a
    // message carrying its own name.
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } refused[] = {
        {"matrix_build_projection_perspective",
         {0, 4, 1, 3},
         "matrix_build_projection_perspective() - can't have width or height of zero"},
        {"matrix_build_projection_perspective_fov",
         {60, 0, 1, 3},
         "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
    };
    for (const auto& r : refused) {
        Value result = CallBuiltin(r.name, std::vector<Value>(r.args.begin(), r.args.end()));
        EXPECT_EQ(errors.Take(), r.message);
        EXPECT_EQ(result.Kind(), KIND_NUMBER) << "the result stays as preset";
    }
}

TEST_F(MatrixBuiltins, RendererMatricesAreReadAndReplaced)
{
    const Matrix view = Matrix_Translation(1, 2, 3);
    Graphics_SetMatrix(MATRIX_VIEW, view);
    ExpectRow(CallBuiltin("matrix_get", {Value(0)}), std::vector<double>(view.m, view.m + 16));

    const Value scaling = ArrayOf({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    CallBuiltin("matrix_set", {Value(2), scaling});
    // Read from the renderer directly as well, so the check does not rest on matrix_get and
    // matrix_set agreeing with each other. Script type 2 is the world matrix.
    EXPECT_FLOAT_EQ(Graphics_GetMatrix(MATRIX_WORLD).m[0], 2.0f);
    ExpectRow(CallBuiltin("matrix_get", {Value(2)}), scaling.Row());
    EXPECT_FALSE(errors.Occurred());

    // The types 3 and -1 lie just outside the valid 0 to 2. The bad matrices are all aimed at type
    // 1, the projection, so that is the one matrix to look at afterwards. A wrong length, a plain
    // number and a missing argument share one message.
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* message;
    } refused[] = {
        {"matrix_get", {Value(3)}, "Illegal matrix type"},
        {"matrix_set", {Value(-1), scaling}, "Illegal matrix type"},
        {"matrix_set", {Value(1), ArrayOf(std::vector<double>(15, 0.0))}, "Illegal matrix"},
        {"matrix_set", {Value(1), Value(7)}, "Illegal matrix"},
        {"matrix_set", {Value(1)}, "Illegal matrix"},
    };
    for (const auto& r : refused) {
        CallBuiltin(r.name, r.args);
        EXPECT_EQ(errors.Take(), r.message) << r.name;
    }
    // A refused matrix changes nothing.
    ExpectRow(MatrixArray(Graphics_GetMatrix(MATRIX_PROJECTION)), kIdentity);
}

TEST_F(MatrixBuiltins, RefusedMatricesAreCheckedBeforeUse)
{
    // One element short of a matrix, the nearest length that must be refused.
    const Value short15 = ArrayOf(std::vector<double>(15, 1.0));
    const Value full = ArrayOf(kIdentity);
    // The three matrix_multiply cases fail in turn on the argument count, the argument type and
    // the array length, each with its own message.
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {"matrix_multiply", {full}, "Illegal argument count expected 2 got 1"},
        {"matrix_multiply", {full, Value(3)}, "Illegal argument type expected array"},
        {"matrix_multiply", {full, short15}, "Illegal matrix expected array with 16 elements"},
        {"matrix_transform_vertex", {Value(1), Value(1), Value(1), Value(1)}, "Illegal argument type"},
        // Too short to transform by: refused, never read past its end.
        {"matrix_transform_vertex", {short15, Value(1), Value(1), Value(1)}, "Illegal matrix"},
    };
    for (const auto& c : cases) {
        const Value result = CallBuiltin(c.name, c.args);
        EXPECT_EQ(errors.Take(), c.message) << c.name;
        // A refused call leaves a number as its result, not a partly filled array.
        EXPECT_EQ(result.Kind(), KIND_NUMBER) << c.name;
    }
}

TEST_F(MatrixBuiltins, TheScriptStackHoldsFiftyAboveItsIdentityBottom)
{
    // The registrar puts the identity at the bottom.
    ExpectRow(CallBuiltin("matrix_stack_top", {}), kIdentity);
    // Empty means depth 0, although an identity can still be read there.
    EXPECT_EQ(CallBuiltin("matrix_stack_is_empty", {}).Real(), 1);
    // Fifty pushes on top of the bottom entry fill all 51 places, so the next push is the first to
    // be refused.
    for (int i = 0; i < 50; ++i)
        CallBuiltin("matrix_stack_push", {});
    EXPECT_FALSE(errors.Occurred());
    EXPECT_EQ(CallBuiltin("matrix_stack_is_empty", {}).Real(), 0);
    CallBuiltin("matrix_stack_push", {});
    EXPECT_EQ(errors.Take(), "matrix_stack_push() - stack is full");

    CallBuiltin("matrix_stack_clear", {});
    EXPECT_EQ(CallBuiltin("matrix_stack_is_empty", {}).Real(), 1);
    // set T, push R: R x T on top; popping gives T back.
    const Value t = MatrixArray(Matrix_Translation(10, 20, 30));
    const Value r = MatrixArray(Matrix_Scaling(2, 3, 4));
    // At depth 0 this replaces the bottom entry without adding a level, which is why a single pop
    // later comes back to it.
    CallBuiltin("matrix_stack_set", {t});
    CallBuiltin("matrix_stack_push", {r});
    // The order of the product shows in the translation: R x T keeps 10, 20, 30, while T x R would
    // scale it to 20, 60, 120.
    ExpectRow(CallBuiltin("matrix_stack_top", {}),
              MatrixArray(Matrix_Multiply(Matrix_Scaling(2, 3, 4), Matrix_Translation(10, 20, 30))).Row());
    CallBuiltin("matrix_stack_pop", {});
    ExpectRow(CallBuiltin("matrix_stack_top", {}), t.Row());
    // Popping below the bottom keeps depth 0 and resets the bottom.
    CallBuiltin("matrix_stack_pop", {});
    CallBuiltin("matrix_stack_pop", {});
    ExpectRow(CallBuiltin("matrix_stack_top", {}), kIdentity);
    EXPECT_EQ(CallBuiltin("matrix_stack_is_empty", {}).Real(), 1);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(MatrixBuiltins, ARefusedStackArgumentLeavesTheStackAsItWas)
{
    const Value t = MatrixArray(Matrix_Translation(1, 2, 3));
    // The bottom is made something other than the identity, so a refused call that reset the stack
    // would be noticed.
    CallBuiltin("matrix_stack_set", {t});
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {"matrix_stack_push", {Value(5)}, "matrix_stack_push() - argument must be matrix"},
        {"matrix_stack_push", {ArrayOf(std::vector<double>(15, 0.0))}, "matrix_stack_multiply() - matrix not valid"},
        {"matrix_stack_set", {}, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", {Value(5)}, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", {ArrayOf(std::vector<double>(17, 0.0))}, "matrix_stack_set() - Illegal matrix"},
    };
    // The depth is checked as well as the top, so a push that added a level before refusing its
    // argument would fail here. The entry set before the loop has to survive all the cases.
    for (const auto& c : cases) {
        CallBuiltin(c.name, c.args);
        EXPECT_EQ(errors.Take(), c.message);
        EXPECT_EQ(CallBuiltin("matrix_stack_is_empty", {}).Real(), 1) << c.message;
        ExpectRow(CallBuiltin("matrix_stack_top", {}), t.Row());
    }
}

TEST_F(MatrixBuiltins, FrustumExcludesSpheresOutsideTheView)
{
    // This has to run before frustum_build, since from then on there are planes to test against.
    EXPECT_EQ(CallBuiltin("frustum_test_sphere", {Value(0), Value(0), Value(0), Value(1)}).Real(), 1)
        << "nothing is excluded before the first build";
    // An orthographic 640 x 480 view centred on the origin, depth -100..100.
    Graphics_SetMatrix(MATRIX_PROJECTION, Matrix_Ortho(640, 480, -100, 100));
    // The view matrix is still the identity from SetUp, so the projection alone sets the planes: x
    // at -320 and 320, y at -240 and 240, z at -100 and 100.
    EXPECT_EQ(CallBuiltin("frustum_build", {}).Real(), 0);
    // A sphere touching the right plane (x 330) counts as inside.
    const struct {
        double x, y, z, radius;
        double inside;
    } cases[] = {
        {0, 0, 0, 1, 1},    {1000, 0, 0, 10, 0}, {-1000, 0, 0, 10, 0}, {0, 300, 0, 10, 0}, {0, -300, 0, 10, 0},
        {0, 0, 150, 10, 0}, {0, 0, -150, 10, 0}, {329, 0, 0, 10, 1},   {330, 0, 0, 10, 1}, {331, 0, 0, 10, 0},
    };
    // A sphere is out once its nearest point is past a plane. With radius 10, x 330 reaches back
    // to 320, exactly on the plane, and is inside; x 331 reaches only 321 and is out.
    for (const auto& c : cases)
        EXPECT_EQ(CallBuiltin("frustum_test_sphere", {Value(c.x), Value(c.y), Value(c.z), Value(c.radius)}).Real(),
                  c.inside)
            << c.x << ", " << c.y << ", " << c.z;
    // The planes stay until the next build.
    Graphics_SetMatrix(MATRIX_PROJECTION, Matrix_Identity());
    EXPECT_EQ(CallBuiltin("frustum_test_sphere", {Value(1000), Value(0), Value(0), Value(10)}).Real(), 0);
}

TEST_F(MatrixBuiltins, VersionOneWorldTransforms)
{
    // SetUp has registered the version-2 names, which must go before the version-1 set is
    // registered.
    BuiltinFunction_FreeAll();
    Register(false);
    CallBuiltin("d3d_transform_set_translation", {Value(10), Value(20), Value(30)});
    ExpectRow(CallBuiltin("d3d_transform_vertex", {Value(1), Value(0), Value(0)}), {11, 20, 30});
    // An added transform acts after the ones already there: the point is first moved to (11, 20,
    // 30), then doubled. Scaling first would give (12, 20, 30).
    CallBuiltin("d3d_transform_add_scaling", {Value(2), Value(2), Value(2)});
    ExpectRow(CallBuiltin("d3d_transform_vertex", {Value(1), Value(0), Value(0)}), {22, 40, 60});
    // A set transform replaces the world matrix, so nothing of the translation or scaling remains
    // in the result.
    CallBuiltin("d3d_transform_set_rotation_z", {Value(90)});
    ExpectRow(CallBuiltin("d3d_transform_vertex", {Value(1), Value(0), Value(0)}), {0, -1, 0});

    EXPECT_EQ(CallBuiltin("d3d_transform_stack_empty", {}).Real(), 1);
    // The world matrix is the 90 degree turn here, not the identity, so a pop that reset it would
    // show.
    const Matrix before = Graphics_GetMatrix(MATRIX_WORLD);
    EXPECT_EQ(CallBuiltin("d3d_transform_stack_pop", {}).Real(), 0);
    // An empty pop changes nothing.
    ExpectRow(MatrixArray(Graphics_GetMatrix(MATRIX_WORLD)), MatrixArray(before).Row());
    EXPECT_EQ(CallBuiltin("d3d_transform_stack_push", {}).Real(), 1);
    // Changes the world matrix after the push, so that the copy brought back from the stack can be
    // told from one that never changed.
    CallBuiltin("d3d_transform_set_identity", {});
    EXPECT_EQ(CallBuiltin("d3d_transform_stack_top", {}).Real(), 1);
    ExpectRow(MatrixArray(Graphics_GetMatrix(MATRIX_WORLD)), MatrixArray(before).Row());
    // The first discard succeeds because reading the top restored the matrix without removing the
    // entry. The second finds the stack empty and returns 0.
    EXPECT_EQ(CallBuiltin("d3d_transform_stack_discard", {}).Real(), 1);
    EXPECT_EQ(CallBuiltin("d3d_transform_stack_discard", {}).Real(), 0);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(MatrixBuiltins, EachVersionGetsItsOwnNames)
{
    const char* const everyGame[] = {"matrix_get", "matrix_build", "frustum_build", "frustum_test_sphere"};
    // Version 2 comes last on purpose: the stack check after the loop needs its names still
    // registered.
    for (bool version2 : {false, true}) {
        // Names of the previous round would otherwise still be found and spoil the checks that a
        // name is absent.
        BuiltinFunction_FreeAll();
        MatrixFunctions_ResetState();
        Register(version2);
        int32_t id = -1;
        for (const char* name : everyGame)
            EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        // Each family of names must be present in its own version and absent in the other. Only
        // the found result matters; the id is not examined.
        EXPECT_EQ(BuiltinFunction_FindByName("matrix_stack_push", &id), version2);
        EXPECT_EQ(BuiltinFunction_FindByName("d3d_transform_vertex", &id), !version2);
    }
    // The module's state was reset in the loop before registering, so the identity at the bottom
    // comes from registering again, not from SetUp.
    ExpectRow(CallBuiltin("matrix_stack_top", {}), kIdentity);
}

}  // namespace
