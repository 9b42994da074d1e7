// Matrix maths against worked values, the legacy world transforms and
// projections, the transform stack's 51 slots, the draw depth rule and the
// 3D-mode switch.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "render/DrawState.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/LegacyTransform.h"
#include "render/Matrix.h"
#include "render/TransformStack.h"
#include "render/VertexBuilder.h"

namespace {

// Compares the sixteen values in storage order, so a failure names the flat index. Row r, column c
// sits at m[4 * r + c], which puts a translation in elements 12 to 14. EXPECT rather than ASSERT
// lets one run list each element that differs.
void ExpectMatrix(const Matrix& actual, const Matrix& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

TEST(MatrixMaths, MultiplyAppliesTheLeftMatrixFirst)
{
    // Neither matrix is symmetric, so swapped operands show at once. Element 0 is row 0 of a times
    // column 0 of b: 1 * 2 + 2 * 0 + 3 * 0 + 4 * 1 = 6. With b on the left it would be 2 * 1 = 2.
    const Matrix a = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    const Matrix b = {{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1}};
    ExpectMatrix(Matrix_Multiply(a, b), {{6, 10, 16, 4, 18, 26, 36, 8, 30, 42, 56, 12, 42, 58, 76, 16}});
    // Scale then move: the point (1, 1, 1) goes to (2 + 10, 2 + 20, 2 + 30).
    const Matrix m = Matrix_Multiply(Matrix_Scaling(2, 2, 2), Matrix_Translation(10, 20, 30));
    // Points are row vectors, so the new x is the sum of column 0 for (1, 1, 1): 2 + 0 + 0 + 10 =
    // 12. Moving before scaling would give (1 + 10) * 2 = 22 instead.
    EXPECT_FLOAT_EQ(m.m[0] + m.m[4] + m.m[8] + m.m[12], 12.0f);
    EXPECT_FLOAT_EQ(m.m[1] + m.m[5] + m.m[9] + m.m[13], 22.0f);
}

TEST(MatrixMaths, InverseUndoesTheMatrixAndASingularOneIsRefused)
{
    // Rotation, uneven scale and translation are combined so that neither a plain transpose nor a
    // negated translation could pass as the inverse.
    const Matrix m = Matrix_Multiply(Matrix_Multiply(Matrix_RotationZ(30), Matrix_Scaling(2, 4, 0.5f)),
                                     Matrix_Translation(5, -7, 3));
    Matrix inverse;
    ASSERT_TRUE(Matrix_Invert(m, &inverse));
    ExpectMatrix(Matrix_Multiply(m, inverse), Matrix_Identity());
    // The worked inverse of a scale and translation.
    ASSERT_TRUE(Matrix_Invert(Matrix_Multiply(Matrix_Scaling(2, 4, 8), Matrix_Translation(2, 4, 8)), &inverse));
    // The scales become 1/2, 1/4 and 1/8, and the translation is negated and then scaled: -2 / 2,
    // -4 / 4 and -8 / 8 are all -1.
    ExpectMatrix(inverse, {{0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -1, -1, -1, 1}});
    Matrix untouched = Matrix_Identity();
    // A zero y scale makes the determinant zero. The call must return false and leave the output
    // as the caller had it, so callers can keep using their old matrix.
    EXPECT_FALSE(Matrix_Invert(Matrix_Scaling(1, 0, 1), &untouched));
    ExpectMatrix(untouched, Matrix_Identity());
}

TEST(MatrixMaths, RotationsTurnTheWayTheRoomSees)
{
    // Z by 90 degrees takes x to -y: counter-clockwise on the y-down room.
    const Matrix z = Matrix_RotationZ(90);
    EXPECT_NEAR(z.m[0], 0, 1e-6);
    EXPECT_NEAR(z.m[1], -1, 1e-6);
    EXPECT_NEAR(z.m[4], 1, 1e-6);
    // Each row shows where an axis goes. Here y goes to -z (element 6) and z goes to y (element
    // 9); for the y rotation below, x goes to z (element 2) and z goes to -x (element 8).
    const Matrix x = Matrix_RotationX(90);
    EXPECT_NEAR(x.m[6], -1, 1e-6);
    EXPECT_NEAR(x.m[9], 1, 1e-6);
    const Matrix y = Matrix_RotationY(90);
    EXPECT_NEAR(y.m[2], 1, 1e-6);
    EXPECT_NEAR(y.m[8], -1, 1e-6);
    // The length of 2 makes the normalising visible. The axis rotation turns against
    // Matrix_RotationZ: +90 about z equals -90 there, a sign that the legacy axis call further
    // down has to make up for.
    float axis[3] = {0, 0, 2};
    ExpectMatrix(Matrix_RotationAxis(axis, 90), Matrix_RotationZ(-90));
    EXPECT_FLOAT_EQ(axis[2], 1.0f) << "the axis is normalised in place";
}

TEST(MatrixMaths, ProjectionsOfDegenerateSizesAreTheIdentity)
{
    // Equal near and far planes, zero width, zero height and a zero angle would each divide by
    // zero, so these cases fall back to the identity.
    ExpectMatrix(Matrix_Ortho(100, 50, 10, 10), Matrix_Identity());
    ExpectMatrix(Matrix_Ortho(0, 50, 1, 10), Matrix_Identity());
    ExpectMatrix(Matrix_Perspective(1, 0, 1, 10), Matrix_Identity());
    ExpectMatrix(Matrix_PerspectiveFov(0, 1, 1, 10), Matrix_Identity());
    // Worked values: 2 / 200 = 0.01, 2 / 100 = 0.02, depth 1 / (11 - 1) = 0.1 and offset -1 / (11
    // - 1) = -0.1.
    ExpectMatrix(Matrix_Ortho(200, 100, 1, 11), {{0.01f, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, 0.1f, 0, 0, 0, -0.1f, 1}});
    // 90 degrees of view: y = 1 / tan 45 = 1.
    const Matrix fov = Matrix_PerspectiveFov(3.14159265f / 2, 2, 1, 3);
    // The aspect of 2 halves x to 0.5. Depth scale is 3 / (3 - 1) = 1.5 and element 11 copies z
    // into w, so z = 1 maps to 0 and z = 3 maps to (4.5 - 1.5) / 3 = 1.
    EXPECT_NEAR(fov.m[5], 1, 1e-6);
    EXPECT_NEAR(fov.m[0], 0.5, 1e-6);
    EXPECT_FLOAT_EQ(fov.m[10], 1.5f);
    EXPECT_FLOAT_EQ(fov.m[11], 1.0f);
    EXPECT_FLOAT_EQ(fov.m[14], -1.5f);
}

TEST(MatrixMaths, LookAtFromBehindTheOriginAlongZ)
{
    const float eye[3] = {10, 20, -5};
    const float at[3] = {10, 20, 0};
    const float up[3] = {0, 3, 0};  // not a unit vector
    // The view looks along +z with y up, so the rotation part is the identity and only the negated
    // eye position remains. The diagonal stays 1 although up has length 3.
    ExpectMatrix(Matrix_LookAt(eye, at, up), {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, -20, 5, 1}});
}

// Starts each test with an empty stack and an identity world matrix, since both live outside the
// fixture and would carry over. The 3D mode and the runtime flag are put back while the base
// fixture is still set up.
class TransformTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        TransformStack_Clear();
        Legacy_SetIdentity();
    }
    void TearDown() override
    {
        Draw_Set3DMode(false);
        g_IsVersion2Runtime = false;
        GpuTest::TearDown();
    }
};

TEST_F(TransformTest, TranslatedVertexMovesByTheTranslation)
{
    Legacy_SetTranslation(10, 20, 30);
    float x = 1, y = 0, z = 0;
    Legacy_TransformVertex(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 11);
    EXPECT_FLOAT_EQ(y, 20);
    EXPECT_FLOAT_EQ(z, 30);
    // Added transforms apply after the current world matrix.
    Legacy_AddScaling(2, 2, 2);
    // Scaling after the move gives (1 + 10) * 2 = 22 and (0 + 30) * 2 = 60. Scaling first would
    // give 12 and 30.
    x = 1, y = 0, z = 0;
    Legacy_TransformVertex(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 22);
    EXPECT_FLOAT_EQ(z, 60);
    // The axis rotation turns the way the z rotation does.
    Legacy_SetRotationAxis(0, 0, 1, 90);
    ExpectMatrix(Graphics_GetMatrix(MATRIX_WORLD), Matrix_RotationZ(90));
    // The combined matrix must follow a change of the world matrix, with world on the left so that
    // it applies before the view.
    const Matrix wv = Graphics_GetMatrix(MATRIX_WORLD_VIEW);
    ExpectMatrix(wv, Matrix_Multiply(Graphics_GetMatrix(MATRIX_WORLD), Graphics_GetMatrix(MATRIX_VIEW)));
}

TEST_F(TransformTest, StackHoldsFiftyOneWorldMatrices)
{
    // The x translation doubles as the slot number, so element 12 later tells which push a matrix
    // came from.
    for (int i = 0; i < 51; ++i) {
        Legacy_SetTranslation(static_cast<float>(i), 0, 0);
        ASSERT_TRUE(TransformStack_Push()) << i;
    }
    EXPECT_FALSE(TransformStack_Push()) << "the 52nd";
    // Clearing the world matrix first proves that the 50 read back was loaded by the Top call.
    Legacy_SetIdentity();
    ASSERT_TRUE(TransformStack_Top());
    EXPECT_FLOAT_EQ(Graphics_GetMatrix(MATRIX_WORLD).m[12], 50.0f);
    EXPECT_FALSE(TransformStack_IsEmpty()) << "top leaves the stack as it is";
    // Discard drops matrix 50 without loading it, so the Pop after it brings back 49. Matrices 0
    // to 48 then remain for the loop.
    ASSERT_TRUE(TransformStack_Discard());
    ASSERT_TRUE(TransformStack_Pop());
    EXPECT_FLOAT_EQ(Graphics_GetMatrix(MATRIX_WORLD).m[12], 49.0f);
    for (int i = 0; i < 49; ++i)
        ASSERT_TRUE(TransformStack_Pop()) << i;
    EXPECT_TRUE(TransformStack_IsEmpty());
    EXPECT_FALSE(TransformStack_Pop());
    EXPECT_FALSE(TransformStack_Top());
    EXPECT_FALSE(TransformStack_Discard());
    // The last successful pop loaded matrix 0, and the three refused calls leave the world matrix
    // alone.
    EXPECT_FLOAT_EQ(Graphics_GetMatrix(MATRIX_WORLD).m[12], 0.0f);
}

TEST_F(TransformTest, DrawDepthIsClampedIn3DAndZeroOutsideItInOldGames)
{
    // Outside 3D a game without the version 2 flag gets depth 0 whatever it asks for. In 3D, or
    // with the flag, the value is kept within -16000 to 16000, so 17000 is stored as 16000.
    const struct {
        bool version2, mode3D;
        float depth, stored;
    } cases[] = {
        {false, true, 20000, 16000}, {false, true, -20000, -16000}, {false, true, 123, 123},
        {false, false, 500, 0},      {true, false, 500, 500},       {true, false, 17000, 16000},
    };
    for (const auto& c : cases) {
        g_IsVersion2Runtime = c.version2;
        Draw_Set3DMode(c.mode3D);
        Draw_SetDepth(c.depth);
        EXPECT_EQ(Draw_GetDepth(), c.stored) << c.version2 << c.mode3D << " " << c.depth;
    }
}

TEST_F(TransformTest, SwitchingTo3DTwiceChangesNothingTheSecondTime)
{
    Draw_Set3DMode(true);
    EXPECT_TRUE(Graphics_3DMode);
    EXPECT_EQ(GPUState_GetRenderState(RS_ZTESTENABLE), 1);
    // Leaves three vertices of 16 bytes waiting in the batch. A state change would flush them, so
    // the open count reveals whether the second switch touched any state.
    memset(VertexBuilder_AllocVertices(PR_TRIANGLELIST, nullptr, 16, 3), 0, 48);
    const uint64_t draws = VertexBuilder_GetStats().draws;
    Draw_Set3DMode(true);
    int open = 0;
    VertexBuilder_OpenVertices(&open);
    EXPECT_EQ(open, 3) << "no flush";
    EXPECT_EQ(VertexBuilder_GetStats().draws, draws);
    Draw_Set3DMode(false);
    VertexBuilder_OpenVertices(&open);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(GPUState_GetRenderState(RS_ZTESTENABLE), 0);
}

TEST_F(TransformTest, LegacyProjectionsSetViewProjectionRecordAndCulling)
{
    Legacy_SetProjectionOrtho(0, 0, 64, 48, 0);
    EXPECT_TRUE(g_SpriteCullingOff);
    EXPECT_TRUE(Graphics_GetProjectionRecord().orthographic);
    // The room's top-left corner lands at the top-left of clip space.
    const Matrix wvp = Graphics_GetMatrix(MATRIX_WVP);
    // Elements 12 and 13 are where the origin lands. Clip space has y pointing up, so the top of
    // the room is +1.
    EXPECT_NEAR(wvp.m[12], -1, 1e-5);
    EXPECT_NEAR(wvp.m[13], 1, 1e-5);
    // Eye at (0, 0, -10) looking at the origin, up along y, 90 degrees, aspect 1, near 1, far 100.
    // It must also turn sprite culling back on, which the orthographic call left off.
    Legacy_SetProjectionExt(0, 0, -10, 0, 0, 0, 0, 1, 0, 90, 1, 1, 100);
    EXPECT_FALSE(g_SpriteCullingOff);
    const ProjectionRecord record = Graphics_GetProjectionRecord();
    EXPECT_FALSE(record.orthographic);
    EXPECT_EQ(record.zNear, 1);
    EXPECT_EQ(record.zFar, 100);
    Legacy_SetProjectionPerspective(0, 0, 64, 48, 0);
    EXPECT_FALSE(g_SpriteCullingOff);
    EXPECT_EQ(Graphics_GetProjectionRecord().zFar, 32000);
}

}  // namespace
