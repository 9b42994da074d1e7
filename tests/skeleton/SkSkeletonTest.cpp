// Posing: world transforms of the bone chain (rotation, flips, the y-down
// switch, transform modes), setup pose, skins and attachments, and the
// world vertices of region and weighted mesh attachments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SkeletonFixture.h"
#include "skeleton/SkMeshAttachment.h"
#include "skeleton/SkRegionAttachment.h"

namespace {

// These tests pose the tiny skeleton by writing local bone values, run the world transform update,
// and compare the resulting matrices, positions and vertices with numbers worked out by hand.
// World values change only in that update, so each change of pose is followed by one before
// anything is read. Tests on the fixture get a fresh skeleton each, but the y-down switch is
// shared by all skeletons and is put back after each test. The transform mode test builds its own
// data, because the mode is part of the JSON text.
class SkSkeletonTest : public ::testing::Test {
protected:
    // The switch takes no skeleton and outlives the test that set it. Left on, it would turn y
    // over in whichever test runs next.
    void TearDown() override { SkBone_SetYDown(false); }
    TinySkeleton t;
};

TEST_F(SkSkeletonTest, WorldTransformsOfTheBoneChain)
{
    // The arm sits 10 along the root and the hand 20 along the arm. With both turned by 90, the
    // root's turn puts the arm at (0, 10), and the turns add up to 180, so the hand lies at (0 -
    // 20, 10). With skeletonX 100 and scaleX -1 the arm is at 100 - 10 = 90: the flip mirrors the
    // bones but not the skeleton's own position.
    const struct {
        float rootRotation, armRotation, skeletonX, scaleX, scaleY;
        bool yDown;
        float armX, armY, handX, handY;
    } cases[] = {
        {0, 0, 0, 1, 1, false, 10, 0, 30, 0},       {90, 0, 0, 1, 1, false, 0, 10, 0, 30},
        {0, 90, 0, 1, 1, false, 10, 0, 10, 20},     {90, 90, 0, 1, 1, false, 0, 10, -20, 10},
        {0, 90, 100, 1, 1, false, 110, 0, 110, 20}, {0, 90, 100, -1, 1, false, 90, 0, 90, 20},  // flipped in x
        {0, 90, 0, 1, -1, false, 10, 0, 10, -20},                                               // flipped in y
        {0, 90, 0, 1, 1, true, 10, 0, 10, -20},                                                 // y pointing down
        {0, 90, 0, 1, -1, true, 10, 0, 10, 20},                                                 // both: back up
    };
    for (const auto& c : cases) {
        // Each case sets the switch and every pose field it uses, so nothing carries over from the
        // case before. The switch must be set ahead of the update, which reads it.
        SkBone_SetYDown(c.yDown);
        t.Bone("root")->rotation = c.rootRotation;
        t.Bone("arm")->rotation = c.armRotation;
        t.skeleton->x = c.skeletonX;
        t.skeleton->scaleX = c.scaleX;
        t.skeleton->scaleY = c.scaleY;
        SkSkeleton_UpdateWorldTransform(t.skeleton.get());
        SCOPED_TRACE(::testing::Message()
                     << c.rootRotation << " " << c.armRotation << " " << c.scaleX << " " << c.scaleY << " " << c.yDown);
        EXPECT_NEAR(t.Bone("arm")->worldX, c.armX, 1e-4);
        EXPECT_NEAR(t.Bone("arm")->worldY, c.armY, 1e-4);
        EXPECT_NEAR(t.Bone("hand")->worldX, c.handX, 1e-4);
        EXPECT_NEAR(t.Bone("hand")->worldY, c.handY, 1e-4);
    }
}

TEST_F(SkSkeletonTest, ScaleAndShearReachTheWorldMatrix)
{
    SkBone* arm = t.Bone("arm");
    arm->scaleX = 2;
    arm->scaleY = 3;
    arm->rotation = 30;
    SkSkeleton_UpdateWorldTransform(t.skeleton.get());
    // World rotation and scale read back from the matrix.
    EXPECT_NEAR(std::atan2(arm->c, arm->a) * 180 / M_PI, 30, 1e-4);
    // The columns of the matrix are the bone's axes: (a, c) is the x axis and (b, d) the y axis.
    // Their lengths are the scales, whatever the rotation.
    EXPECT_NEAR(std::sqrt(arm->a * arm->a + arm->c * arm->c), 2, 1e-5);
    EXPECT_NEAR(std::sqrt(arm->b * arm->b + arm->d * arm->d), 3, 1e-5);
    // The arm's x scale stretches the hand's offset from 20 to 40, laid along 30 degrees from the
    // arm's origin at x 10: 10 + 40 * cos 30 is about 44.64.
    EXPECT_NEAR(t.Bone("hand")->worldX, 10 + 40 * std::cos(M_PI / 6), 1e-4);
    // Scale and rotation go back to neutral so that the shear alone accounts for the next matrix.
    arm->scaleX = arm->scaleY = 1;
    arm->rotation = 0;
    arm->shearY = 45;
    SkSkeleton_UpdateWorldTransform(t.skeleton.get());
    // Shear in y turns only the y axis, from 90 to 90 + 45 = 135 degrees. The x axis stays at (1,
    // 0), hence a = 1.
    EXPECT_NEAR(std::atan2(arm->d, arm->b) * 180 / M_PI, 135, 1e-4);
    EXPECT_NEAR(arm->a, 1, 1e-6);
}

TEST_F(SkSkeletonTest, SetupPoseSkinsAndAttachments)
{
    SkSlot* body = t.Slot("body");
    ASSERT_NE(body->attachment, nullptr);
    EXPECT_EQ(body->attachment->name, "body");
    EXPECT_EQ(t.Slot("arm")->attachment->type, SkAttachmentType::Mesh);
    EXPECT_TRUE(t.Slot("arm")->hasDarkColor);

    // The skin's own attachment wins; the default skin fills in the rest.
    ASSERT_TRUE(SkSkeleton_SetSkinByName(t.skeleton.get(), "alt"));
    // An unknown skin name returns false and leaves the current skin in place.
    EXPECT_FALSE(SkSkeleton_SetSkinByName(t.skeleton.get(), "ghost"));
    EXPECT_EQ(t.skeleton->skin->name, "alt");
    // After the skin change the slots are set up again, so that body looks up its setup attachment
    // in "alt" and gets the 16 wide one.
    SkSkeleton_SetSlotsToSetupPose(t.skeleton.get());
    auto* alt = static_cast<SkRegionAttachment*>(body->attachment);
    EXPECT_FLOAT_EQ(alt->width, 16);
    EXPECT_EQ(SkSkeleton_GetAttachmentForSlotIndex(t.skeleton.get(), 0, "body2")->name, "body2");

    EXPECT_TRUE(SkSkeleton_SetAttachment(t.skeleton.get(), "body", "body2"));
    EXPECT_EQ(body->attachment->name, "body2");
    // A failed change keeps the attachment the slot had, while an empty name is a valid request
    // that clears the slot.
    EXPECT_FALSE(SkSkeleton_SetAttachment(t.skeleton.get(), "body", "nothing"));
    EXPECT_EQ(body->attachment->name, "body2");
    EXPECT_FALSE(SkSkeleton_SetAttachment(t.skeleton.get(), "ghost", "body"));
    EXPECT_TRUE(SkSkeleton_SetAttachment(t.skeleton.get(), "body", ""));
    EXPECT_EQ(body->attachment, nullptr);

    // The colour, a bone position and the draw order are all disturbed, so one reset has to
    // restore all three. Writing hitbox over entry 0 drops body from the draw order, so the reset
    // must refill the list, not just sort it.
    body->color.r = 0.25f;
    t.Bone("arm")->x = 99;
    t.skeleton->drawOrder[0] = t.Slot("hitbox");
    SkSkeleton_SetToSetupPose(t.skeleton.get());
    // The reset keeps the chosen skin: the attachment is the one from "alt", not the default
    // skin's.
    EXPECT_EQ(body->attachment, alt);
    EXPECT_FLOAT_EQ(body->color.r, 1);
    EXPECT_FLOAT_EQ(t.Bone("arm")->x, 10);
    EXPECT_EQ(t.skeleton->drawOrder[0], body);
    EXPECT_EQ(SkSkeleton_FindSlotIndex(t.skeleton.get(), "hitbox"), 3);
    EXPECT_EQ(SkSkeleton_FindSlotIndex(t.skeleton.get(), "ghost"), -1);
}

TEST_F(SkSkeletonTest, WorldVerticesOfRegionsAndWeightedMeshes)
{
    t.Bone("root")->rotation = 90;
    t.skeleton->x = 5;
    SkSkeleton_UpdateWorldTransform(t.skeleton.get());
    float region[8];
    // The last two arguments are the first index to write and the step between vertices. A quarter
    // turn about (5, 0) takes a local (x, y) to (5 - y, x), so the top-right corner (16, 8) lands
    // at (-3, 16).
    SkRegionAttachment_ComputeWorldVertices(static_cast<SkRegionAttachment*>(t.Slot("body")->attachment),
                                            t.Bone("root"), region, 0, 2);
    // The 32 x 16 body turned a quarter about (5, 0): bottom-left (-16, -8)
    // lands at (13, -16).
    const float expectRegion[8] = {13, -16, -3, -16, -3, 16, 13, 16};
    for (int i = 0; i < 8; i++)
        EXPECT_NEAR(region[i], expectRegion[i], 1e-4) << i;

    // Weighted: the middle vertices follow arm and hand half each.
    t.Bone("root")->rotation = 0;
    t.skeleton->x = 0;
    // Raising the hand by 8 puts it at (30, 8). Vertex 1 is (26, -4) seen from the arm and (26, 4)
    // from the hand, and half of each gives (26, 0). Vertices 0 and 3 follow the arm alone and do
    // not move.
    t.Bone("hand")->y = 8;
    SkSkeleton_UpdateWorldTransform(t.skeleton.get());
    const auto* mesh = static_cast<const SkMeshAttachment*>(t.Slot("arm")->attachment);
    float world[8];
    SkVertexAttachment_ComputeWorldVertices(mesh, t.Slot("arm"), 0, 8, world, 0, 2);
    const float expectMesh[8] = {10, -4, 26, 0, 26, 8, 10, 4};
    for (int i = 0; i < 8; i++)
        EXPECT_NEAR(world[i], expectMesh[i], 1e-4) << i;
    // A start past the first vertex and a stride of 4.
    float strided[8] = {};
    // Start and count are in floats, so 4 and 4 mean the last two vertices. Weighted vertices have
    // bone lists of differing length, so the start must skip whole lists to reach vertex 2. A
    // stride of 4 writes to 0, 1 and then 4, 5.
    SkVertexAttachment_ComputeWorldVertices(mesh, t.Slot("arm"), 4, 4, strided, 0, 4);
    EXPECT_NEAR(strided[0], 26, 1e-4);
    EXPECT_NEAR(strided[1], 8, 1e-4);
    EXPECT_NEAR(strided[4], 10, 1e-4);
    EXPECT_NEAR(strided[5], 4, 1e-4);
}

TEST(SkTransformModeTest, InheritedRotationAndScalePerMode)
{
    // The parent's x axis is (0, 2). Normal inherits it whole, onlyTranslation ignores it,
    // noRotationOrReflection keeps the length 2 without the turn, and the noScale modes keep the
    // turn at length 1.
    const struct {
        const char* mode;
        float a, c;  // the child's world x axis under a parent turned 90 and scaled 2
    } cases[] = {
        {"normal", 0, 2},  {"onlyTranslation", 1, 0},     {"noRotationOrReflection", 2, 0},
        {"noScale", 0, 1}, {"noScaleOrReflection", 0, 1},
    };
    for (const auto& c : cases) {
        std::string json = TinySkeletonJson();
        std::string from = R"({ "name": "hand", "parent": "arm", "x": 20 })";
        // The line must match the skeleton text to the letter: if find fails, replace throws
        // std::out_of_range and the test ends there.
        json.replace(json.find(from), from.size(),
                     std::string(R"({ "name": "hand", "parent": "arm", "x": 20, "transform": ")") + c.mode + "\" }");
        SkAtlas* atlas = SkAtlas_Create(kTinyAtlas, std::strlen(kTinyAtlas), "", nullptr);
        SkJsonReader* reader = SkJsonReader_Create(atlas);
        SkSkeletonData* data = SkJsonReader_ReadSkeletonData(reader, json.data(), json.size());
        ASSERT_NE(data, nullptr) << reader->error;
        SkSkeleton* skeleton = SkSkeleton_Create(data);
        SkBone* arm = SkSkeleton_FindBone(skeleton, "arm");
        arm->rotation = 90;
        arm->scaleX = arm->scaleY = 2;
        SkSkeleton_UpdateWorldTransform(skeleton);
        SkBone* hand = SkSkeleton_FindBone(skeleton, "hand");
        EXPECT_NEAR(hand->a, c.a, 1e-5) << c.mode;
        EXPECT_NEAR(hand->c, c.c, 1e-5) << c.mode;
        // Every mode keeps the position the parent gives.
        EXPECT_NEAR(hand->worldX, 10, 1e-4) << c.mode;
        // The offset of 20 is doubled by the arm's scale and turned upwards from (10, 0), which
        // gives (10, 40) in every mode.
        EXPECT_NEAR(hand->worldY, 40, 1e-4) << c.mode;
        // Disposal runs against the order of creation, since the skeleton is built on the data and
        // the data's attachments on the atlas.
        SkSkeleton_Dispose(skeleton);
        SkSkeletonData_Dispose(data);
        SkJsonReader_Dispose(reader);
        SkAtlas_Dispose(atlas);
    }
}

}  // namespace
