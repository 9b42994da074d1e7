// Bounding boxes and the collision tests of instances against points,
// rectangles, lines, ellipses and each other, on sprites made in the test:
// the box from the sprite's box, origin, scale and angle; the rounding
// modes; the rotated-box kind.
#include <gtest/gtest.h>

#include <vector>

#include "data/Options.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/BoundingBox.h"
#include "instance/CollisionTests.h"
#include "instance/CollisionTree.h"
#include "instance/Instance.h"

namespace {

// Checks bounding boxes and shape tests on bare instances, with no room and no objects behind
// them. MakeSprite sets up a sprite's box and origin, Make puts an instance on it and keeps it for
// TearDown, and Box brings the stored box up to date before reading it. The rounding depends on
// two global options, which are put back to off around every test. The expected numbers rest on
// inclusive box edges, where a right edge of 107 still covers everything below 108.
class CollisionShapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunnerOptions.UseCollisionTree = false;
        RunnerOptions.CollisionCompatibility = false;
    }
    void TearDown() override
    {
        // These instances are entered in no room, so the fixture deletes them itself, and does so
        // before the sprites they refer to are freed.
        for (CInstance* instance : m_instances)
            Instance_Delete(instance);
        CollisionTree_Delete();
        Sprite_FreeAll();
        RunnerOptions.UseCollisionTree = false;
        RunnerOptions.CollisionCompatibility = false;
    }

    // A sprite of one frame with the box (l, t, r, b) and the origin.
    static int32_t MakeSprite(int32_t l, int32_t t, int32_t r, int32_t b, int32_t ox, int32_t oy, bool rotated = false)
    {
        const int32_t index = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(index);
        sprite->bboxLeft = l;
        sprite->bboxTop = t;
        sprite->bboxRight = r;
        sprite->bboxBottom = b;
        sprite->xOrigin = ox;
        sprite->yOrigin = oy;
        // The right and bottom edges are inclusive, so a box ending at 15 needs 16 pixels.
        sprite->width = r + 1;
        sprite->height = b + 1;
        sprite->frameCount = 1;
        sprite->precise = false;
        sprite->rotatedBox = rotated;
        return index;
    }

    CInstance* Make(float x, float y, int32_t sprite)
    {
        // The id follows from the number of instances made so far, which keeps it unique within a
        // test. Object -1 means no object.
        CInstance* instance = Instance_Create(x, y, 100001 + static_cast<int32_t>(m_instances.size()), -1, false);
        instance->SetSpriteIndex(sprite);
        // Without an object nothing has marked the new box out of date.
        instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        m_instances.push_back(instance);
        return instance;
    }

    static std::vector<int32_t> Box(CInstance* instance)
    {
        BoundingBox_Refresh(instance);
        return {instance->m_bboxLeft, instance->m_bboxTop, instance->m_bboxRight, instance->m_bboxBottom};
    }

    std::vector<CInstance*> m_instances;
};

TEST_F(CollisionShapes, TheBoxIsTheSpritesBoxPlacedScaledAndRotated)
{
    const int32_t square = MakeSprite(0, 0, 15, 15, 8, 8);
    struct Case {
        float x, y, xscale, yscale, angle;
        std::vector<int32_t> box;
        const char* what;
    };
    // The 16-pixel box about its origin (8, 8) spans 92 to 108 before the last pixel is taken off.
    // Scaled by 2, it starts at 100 - 16 = 84 and ends at 84 + 32 - 1 = 115. At 100.5 the edges
    // 92.5 and 108.5 go to 92 and 108, and the last pixel then leaves 107; rounding 107.5 instead
    // would give 108.
    const Case cases[] = {
        {100, 100, 1, 1, 0, {92, 92, 107, 107}, "origin in the middle"},
        {100, 100, -1, 1, 0, {92, 92, 107, 107}, "mirrored: the edges swap before the last pixel goes"},
        {100, 100, 2, 0.5f, 0, {84, 96, 115, 103}, "scaled"},
        {100, 100, 1, 1, 90, {92, 92, 107, 107}, "a quarter turn of a square about its middle"},
        {100.5f, 100, 1, 1, 0, {92, 92, 107, 107}, "halves to even"},
        {100.6f, 100, 1, 1, 0, {93, 92, 108, 107}, "nearest"},
    };
    for (const Case& c : cases) {
        CInstance* instance = Make(c.x, c.y, square);
        instance->SetImageXScale(c.xscale);
        instance->SetImageYScale(c.yscale);
        instance->SetImageAngle(c.angle);
        EXPECT_EQ(Box(instance), c.box) << c.what;
    }
    CInstance* bare = Make(10.7f, -3.5f, -1);
    // Truncation goes toward zero, so -3.5 becomes -3 and not -4.
    EXPECT_EQ(Box(bare), (std::vector<int32_t>{10, -3, 10, -3})) << "no sprite: one pixel, truncated";
    EXPECT_FALSE(CollisionTests_Point(bare, 10.5f, -3.0f, false)) << "and it collides with nothing";
}

TEST_F(CollisionShapes, WithTheTreeButWithoutBoxRoundingEdgesAreTruncated)
{
    RunnerOptions.UseCollisionTree = true;
    // The edges lie at 92.6 and 108.6. Truncated they give 92 and 108 - 1 = 107; rounded they give
    // 93 and 109 - 1 = 108.
    CInstance* instance = Make(100.6f, 100.6f, MakeSprite(0, 0, 15, 15, 8, 8));
    EXPECT_EQ(Box(instance), (std::vector<int32_t>{92, 92, 107, 107}));
    RunnerOptions.CollisionCompatibility = true;
    // Switching the option does not touch the instance, so the box is computed again directly
    // before it is compared.
    Compute_BoundingBox(instance, false);
    EXPECT_EQ(Box(instance), (std::vector<int32_t>{93, 93, 108, 108}));
}

TEST_F(CollisionShapes, PointsRectanglesLinesAndEllipsesAgainstTheBox)
{
    CInstance* instance = Make(100, 100, MakeSprite(0, 0, 15, 15, 8, 8));  // 92..107
    EXPECT_TRUE(CollisionTests_Point(instance, 107.5f, 100, false)) << "within the last pixel";
    EXPECT_FALSE(CollisionTests_Point(instance, 108, 100, false));
    EXPECT_TRUE(CollisionTests_Point(instance, 92, 92, false));
    EXPECT_FALSE(CollisionTests_Point(instance, 91.9f, 92, false));

    EXPECT_TRUE(CollisionTests_Rectangle(instance, 120, 120, 107, 107, false)) << "corners in any order";
    // Starts at 108, the first column past the box.
    EXPECT_FALSE(CollisionTests_Rectangle(instance, 108, 0, 200, 200, false));

    EXPECT_TRUE(CollisionTests_Line(instance, 0, 0, 200, 200, false)) << "the diagonal";
    EXPECT_TRUE(CollisionTests_Line(instance, 200, 100, 0, 100, false)) << "ends in either order";
    EXPECT_FALSE(CollisionTests_Line(instance, 0, 50, 200, 60, false)) << "above the box";
    // The line crosses columns 92 to 107 but stays at y = 120 or more, below the bottom edge, so
    // an overlap on one axis must not be enough.
    EXPECT_FALSE(CollisionTests_Line(instance, 80, 120, 120, 140, false)) << "below, across its columns";

    EXPECT_TRUE(CollisionTests_Ellipse(instance, 80, 80, 100, 100, false));
    // A circle in the corner region whose curve passes the box's corner.
    EXPECT_FALSE(CollisionTests_Ellipse(instance, 106, 106, 130, 130, false)) << "the curve misses the corner";
    EXPECT_TRUE(CollisionTests_Ellipse(instance, 100, 100, 130, 130, false));
    // With no width there is no curve to test. The segment at x = 100 crosses the box, and the one
    // at x = 50 does not.
    EXPECT_TRUE(CollisionTests_Ellipse(instance, 100, 50, 100, 120, false)) << "flat: the rectangle test";
    EXPECT_FALSE(CollisionTests_Ellipse(instance, 50, 50, 50, 120, false));

    // The point asked for lies well inside the box, so only the flag can turn the answer to false.
    instance->m_instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_FALSE(CollisionTests_Point(instance, 100, 100, false)) << "a destroyed instance";
}

TEST_F(CollisionShapes, InstancesMeetWhenTheirBoxesShareAPixel)
{
    const int32_t square = MakeSprite(0, 0, 15, 15, 0, 0);
    CInstance* a = Make(0, 0, square);
    // Covers 16 to 31, right beside 0 to 15. The third instance starts at 15 and shares just the
    // pixel (15, 15).
    CInstance* b = Make(16, 0, square);
    CInstance* c = Make(15, 15, square);
    EXPECT_FALSE(Collision_Instance(a, b, false)) << "side by side";
    EXPECT_TRUE(Collision_Instance(a, c, false)) << "one corner pixel shared";
    EXPECT_TRUE(Collision_Instance(c, a, false));
    EXPECT_FALSE(Collision_Instance(a, a, false)) << "never with itself";
    // Lies inside the first instance's box, so the position is not what rules it out.
    CInstance* bare = Make(5, 5, -1);
    EXPECT_FALSE(Collision_Instance(a, bare, false)) << "no sprite, no collision";
}

TEST_F(CollisionShapes, RotatedRectangleSpritesAreTestedByTheirTurnedBox)
{
    // The two sprites differ only in the rotated flag, so any difference in the answers below
    // comes from that flag.
    const int32_t turned = MakeSprite(0, 0, 19, 19, 10, 10, true);
    const int32_t plain = MakeSprite(0, 0, 19, 19, 10, 10, false);
    CInstance* diamond = Make(100, 100, turned);
    diamond->SetImageAngle(45);
    CInstance* box = Make(100, 100, plain);
    box->SetImageAngle(45);
    // The box of a 45-degree turn spans about +-14; its corners are empty.
    EXPECT_TRUE(CollisionTests_Point(box, 88, 88, false));
    // The turned square holds points whose distances from the centre along x and y add up to at
    // most about 14.1. Here they add up to 12 + 12 = 24, outside, though each alone is within the
    // upright box. At (100, 88) the sum is only 12.
    EXPECT_FALSE(CollisionTests_Point(diamond, 88, 88, false));
    EXPECT_TRUE(CollisionTests_Point(diamond, 100, 88, false));
    EXPECT_FALSE(CollisionTests_Rectangle(diamond, 86, 86, 89, 89, false));
    // Covers 84 to 87, which overlaps the upright box, starting near 86, but only in its empty
    // corner.
    CInstance* corner = Make(84, 84, MakeSprite(0, 0, 3, 3, 0, 0));
    EXPECT_TRUE(Collision_Instance(box, corner, false));
    EXPECT_FALSE(Collision_Instance(diamond, corner, false));
}

TEST(PointInEllipse, TheInscribedEllipseOfAnIntegerRectangle)
{
    // The centre is (5, 10) with radii 5 and 10. For (9, 3) the sum is 0.64 + 0.49 = 1.13, over 1
    // and so outside; (10, 10) gives exactly 1 and counts as inside.
    const int32_t rectangle[4] = {0, 0, 10, 20};
    EXPECT_TRUE(PointInEllipse(rectangle, 5, 10));
    EXPECT_TRUE(PointInEllipse(rectangle, 10, 10)) << "on the curve";
    EXPECT_TRUE(PointInEllipse(rectangle, 5, 0));
    EXPECT_FALSE(PointInEllipse(rectangle, 10, 0)) << "the corner";
    EXPECT_FALSE(PointInEllipse(rectangle, 9, 3));
}

}  // namespace
