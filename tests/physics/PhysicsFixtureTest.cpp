// Fixture definitions and what is checked before Box2D sees a shape: the
// polygon points (convex, clockwise, at most 8), the polygons and chains
// Box2D can make, the table's ids; the 32-bit contact filter; and the
// debug colours.
#include <gtest/gtest.h>

#include <cstring>

#include "physics/PhysicsDebugRender.h"
#include "physics/PhysicsFixture.h"
#include "physics/PhysicsWorld.h"
#include "vm/ErrorTestSupport.h"
#include "vm/RuntimeError.h"

namespace {

// Fatal reports return while the guard lives, so a test sees them; each test
// clears the aborted state again.
class PhysicsFixtureTest : public testing::Test {
protected:
    // The fixture table is shared by the whole process, so emptying it here frees what a test
    // created. Tests never delete their own leftovers, and no fixture pointer may be kept past
    // this point.
    void TearDown() override
    {
        PhysicsFixture_DeleteAll();
        ErrorAborted = false;
    }

    // As a member it is built before the test body and destroyed after TearDown, so the whole test
    // runs under it.
    ErrorGuard m_errors;
};

TEST_F(PhysicsFixtureTest, PolygonsBox2DCanMake)
{
    struct Case {
        const char* name;
        std::vector<b2Vec2> points;
        bool valid;
    };
    // The welded row has three points but two of them lie 0.001 apart, inside Box2D's weld
    // distance, which leaves two. The tiny triangle has an area of about 5e-9. Nine points pass
    // Box2D's limit of eight.
    const Case cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
        {"square in any order", {{1, 1}, {0, 0}, {1, 0}, {0, 1}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"three in a line", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"a point welded to another", {{0, 0}, {1, 0}, {0.001f, 0}}, false},
        {"no area to speak of", {{0, 0}, {1e-4f, 0}, {0, 1e-4f}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {-1, 1}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhysicsPolygon_Valid(c.points.data(), static_cast<int32_t>(c.points.size())), c.valid) << c.name;
}

TEST_F(PhysicsFixtureTest, PointsGoRoundClockwiseOnTheScreenAtMostEight)
{
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    fixture->SetPolygonShape();
    // Clockwise with y down: an octagon.
    const b2Vec2 octagon[] = {{1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {0, 1}};
    for (const b2Vec2& p : octagon)
        EXPECT_TRUE(fixture->AddPoint(p.x, p.y));
    // The point lies inside the octagon. The refusal at the limit is quiet: the count stays 8 and
    // no error is raised, unlike the wrong winding below.
    EXPECT_FALSE(fixture->AddPoint(1.5f, 1.5f)) << "a ninth point";
    EXPECT_EQ(fixture->PointCount(), 8);
    EXPECT_FALSE(ErrorAborted);

    CPhysicsFixture* backwards = PhysicsFixture_Create();
    backwards->SetPolygonShape();
    // Two points show no turn, so both are taken and the third decides. The edges (0,1) and (1,-1)
    // have the cross product 0*-1 - 1*1 = -1; the octagon's first corner gives +1.
    EXPECT_TRUE(backwards->AddPoint(0, 0));
    EXPECT_TRUE(backwards->AddPoint(0, 1));
    EXPECT_FALSE(backwards->AddPoint(1, 0)) << "anti-clockwise on the screen";
    EXPECT_NE(strstr(RuntimeError_LastText(), "is concave or ordered anti-clockwise"), nullptr);

    // A box, circle or edge takes no points.
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBoxShape(1, 1);
    EXPECT_FALSE(box->AddPoint(0, 0));
}

TEST_F(PhysicsFixtureTest, ShapesThatCannotBeMadeGiveNoShape)
{
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    fixture->SetBoxShape(0, 1);
    EXPECT_EQ(fixture->Shape(), nullptr) << "a box of no width";
    // The same fixture recovers from a refused size: a valid one afterwards gives it a shape
    // again.
    fixture->SetBoxShape(1, 2);
    ASSERT_NE(fixture->Shape(), nullptr);

    // Two polygon points: the binding must stop before Box2D.
    fixture->SetPolygonShape();
    // The fixture still held a box a moment ago. After the failed ApplyPoints the shape must be
    // null, so the old box cannot be bound in the polygon's place.
    fixture->AddPoint(0, 0);
    fixture->AddPoint(1, 0);
    EXPECT_FALSE(fixture->ApplyPoints("o_thing"));
    EXPECT_EQ(fixture->Shape(), nullptr);
    EXPECT_NE(strstr(RuntimeError_LastText(), "Too few vertices in polygon shape fixture for o_thing"), nullptr);
    // The flag stays set after a report, so it is cleared by hand before the next part of the same
    // test.
    ErrorAborted = false;

    // An open chain needs 2 points, a loop 3.
    fixture->SetChainShape(false);
    fixture->AddPoint(0, 0);
    fixture->AddPoint(1, 0);
    EXPECT_TRUE(fixture->ApplyPoints("o_thing"));
    ASSERT_NE(fixture->Shape(), nullptr);
    // The ghost vertices continue the ends straight on.
    const auto* chain = static_cast<const b2ChainShape*>(fixture->Shape());
    // Each ghost mirrors the neighbour through the end point: 2*0 - 1 = -1 before the start and
    // 2*1 - 0 = 2 after the end.
    EXPECT_EQ(chain->m_prevVertex.x, -1.0f);
    EXPECT_EQ(chain->m_nextVertex.x, 2.0f);
    fixture->SetChainShape(true);
    fixture->AddPoint(0, 0);
    fixture->AddPoint(1, 0);
    EXPECT_FALSE(fixture->ApplyPoints("o_thing"));
    ErrorAborted = false;
    // A chain grows past 8 points.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(fixture->AddPoint(static_cast<float>(i), static_cast<float>(i % 2)));
    // Two points from the refused loop plus 20 new ones. A failed ApplyPoints therefore keeps the
    // list, while SetChainShape had dropped the open chain's two points. The zigzag turns both
    // ways, which a polygon would refuse.
    EXPECT_EQ(fixture->PointCount(), 22);
    EXPECT_TRUE(fixture->ApplyPoints("o_thing"));
}

TEST_F(PhysicsFixtureTest, IdsStartAboveTheLastAndAreNeverReused)
{
    // The first id is read, not assumed, so the test does not depend on what ran before it.
    const int32_t first = PhysicsFixture_Create()->id;
    const int32_t second = PhysicsFixture_Create()->id;
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(PhysicsFixture_Delete(second));
    EXPECT_FALSE(PhysicsFixture_Delete(second));
    EXPECT_EQ(PhysicsFixture_Get(second), nullptr);
    // The highest id was just deleted, so counting on from the highest living fixture would hand
    // out second again.
    EXPECT_EQ(PhysicsFixture_Create()->id, second + 1);
}

TEST_F(PhysicsFixtureTest, TheContactFilterUsesAll32Bits)
{
    // The world owns both bodies and fixtures and frees them at the end of the scope. The filter
    // is called directly, so it does not matter that the bodies are static and would make no
    // contact in a step.
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    b2Fixture* a = world.CreateBody(&def)->CreateFixture(&box, 0);
    b2Fixture* b = world.CreateBody(&def)->CreateFixture(&box, 0);
    CPhysicsContactFilter filter;
    struct Case {
        uint32_t categoryA, maskA, categoryB, maskB;
        bool collide;
    };
    // Both directions must match. In the second row B's category is in A's mask, but A's bit 31 is
    // not in B's mask of bit 30. The bits used lie above the 16 that b2Filter's own fields hold,
    // so cutting them off would make the first row fail.
    const Case cases[] = {
        {1u << 31, 1u << 20, 1u << 20, 1u << 31, true},
        {1u << 31, 1u << 20, 1u << 20, 1u << 30, false},
        {1u << 17, 0, 1u << 18, 1u << 17, false},
        {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        PhysicsFilter_Set(a, c.categoryA, c.maskA);
        PhysicsFilter_Set(b, c.categoryB, c.maskB);
        EXPECT_EQ(PhysicsFilter_Category(a), c.categoryA);
        EXPECT_EQ(PhysicsFilter_Mask(b), c.maskB);
        EXPECT_EQ(filter.ShouldCollide(a, b), c.collide) << c.categoryA << " " << c.maskB;
    }
    // The same positive group always collides, the same negative never.
    b2Filter group;
    group.groupIndex = 3;
    a->SetFilterData(group);
    b->SetFilterData(group);
    EXPECT_TRUE(filter.ShouldCollide(a, b));
    group.groupIndex = -3;
    a->SetFilterData(group);
    b->SetFilterData(group);
    // Category and mask 1 on both sides would match, so the refusal comes from the group alone. It
    // also shows that PhysicsFilter_Set leaves the group index in place.
    PhysicsFilter_Set(a, 1, 1);
    PhysicsFilter_Set(b, 1, 1);
    EXPECT_FALSE(filter.ShouldCollide(a, b));
}

TEST_F(PhysicsFixtureTest, DebugColoursKeepFullComponents)
{
    struct Case {
        b2Color colour;
        uint32_t engine;
    };
    // Red is the low byte and blue the high one, so pure blue is 0xFF0000. A component of 0.5
    // becomes 0x80 and 0.9 becomes 0xE6. Values outside 0 to 1 are clamped: 1.5 gives 0xFF and -1
    // gives 0.
    const Case cases[] = {
        {b2Color(1, 1, 1), 0xFFFFFF},
        {b2Color(0.5f, 0.9f, 0.5f), 0x80E680},
        {b2Color(0, 0, 1), 0xFF0000},
        {b2Color(1.5f, -1, 0), 0x0000FF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhysicsDebug_Colour(c.colour), c.engine) << c.colour.r << " " << c.colour.g << " " << c.colour.b;
}

}  // namespace
