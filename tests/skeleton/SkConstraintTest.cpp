// IK, transform and path constraints: world positions and angles of the
// bones they move, worked out by hand from the geometry of each case.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PoseFixture.h"

namespace {

constexpr float kTolerance = 0.01f;

// An upper arm and forearm (10 each) under the IK constraint "two" towards
// "target", a single bone (10) under "one" towards "aim".
const char* const kIkJson = R"({
  "bones": [
    { "name": "root" },
    { "name": "upper", "parent": "root", "length": 10 },
    { "name": "lower", "parent": "upper", "x": 10, "length": 10 },
    { "name": "single", "parent": "root", "length": 10 },
    { "name": "target", "parent": "root" },
    { "name": "aim", "parent": "root" }
  ],
  "ik": [
    { "name": "two", "bones": [ "upper", "lower" ], "target": "target" },
    { "name": "one", "order": 1, "bones": [ "single" ], "target": "aim" }
  ],
  "animations": {
    "mixing": { "ik": { "one": [ { "time": 0, "mix": 0 }, { "time": 1, "mix": 1 } ],
                        "two": [ { "time": 0, "bendPositive": false } ] } }
  }
})";

void MoveTo(PosedSkeleton& s, const char* bone, float x, float y)
{
    s.Bone(bone)->x = x;
    s.Bone(bone)->y = y;
}

TEST(SkIkConstraintTest, TwoBonesReachTheTargetBendingAsAsked)
{
    struct Case {
        const char* what;
        float tx, ty;
        int bend;
        bool stretch;
        float softness;
        float elbowX, elbowY, tipX, tipY;
    };
    // Two bones of 10 reaching (10, 10): a right angle at (10, 0) bending
    // one way, at (0, 10) the other. Out of reach they lie straight, or
    // with stretch the upper scales (and the lower with it) to reach. With
    // softness 2 a target at 19 is met at 19 - (1 - 2 (1 - 0.75^2)) = 18.875,
    // the elbow then bent to where the law of cosines puts it: cos a2 =
    // (18.875^2 - 200) / 200, the upper arm at atan2(-10 sin a2, 10 + 10 cos a2).
    const Case cases[] = {
        {"bend positive", 10, 10, 1, false, 0, 10, 0, 10, 10},
        {"bend negative", 10, 10, -1, false, 0, 0, 10, 10, 10},
        {"out of reach", 30, 0, 1, false, 0, 10, 0, 20, 0},
        {"stretched", 30, 0, 1, true, 0, 15, 0, 30, 0},
        {"softened", 19, 0, 1, false, 2, 9.4375f, -3.3064f, 18.875f, 0},
    };
    for (const Case& c : cases) {
        PosedSkeleton s(kIkJson);
        ASSERT_NE(s.skeleton, nullptr) << s.error;
        SkIkConstraint* ik = s.skeleton->ikConstraints[0].get();
        ik->bendDirection = c.bend;
        ik->stretch = c.stretch;
        ik->softness = c.softness;
        MoveTo(s, "target", c.tx, c.ty);
        SkSkeleton_UpdateWorldTransform(s.skeleton.get());
        const SkBone* lower = s.Bone("lower");
        EXPECT_NEAR(lower->worldX, c.elbowX, kTolerance) << c.what;
        EXPECT_NEAR(lower->worldY, c.elbowY, kTolerance) << c.what;
        EXPECT_NEAR(TipX(lower), c.tipX, kTolerance) << c.what;
        EXPECT_NEAR(TipY(lower), c.tipY, kTolerance) << c.what;
    }
}

TEST(SkIkConstraintTest, FlippedOrYDownTheChainStillReachesItsTarget)
{
    // The target at (10, 10) in the skeleton's space: mirrored by a flip in
    // x, or by y pointing down; the bend mirrors with it.
    struct Case {
        const char* what;
        float scaleX;
        bool yDown;
        float elbowX, elbowY, tipX, tipY;
    } cases[] = {
        {"flipped in x", -1, false, -10, 0, -10, 10},
        {"y down", 1, true, 10, 0, 10, -10},
        {"both", -1, true, -10, 0, -10, -10},
    };
    for (const Case& c : cases) {
        PosedSkeleton s(kIkJson);
        ASSERT_NE(s.skeleton, nullptr) << s.error;
        SkBone_SetYDown(c.yDown);
        s.skeleton->scaleX = c.scaleX;
        MoveTo(s, "target", 10, 10);
        SkSkeleton_UpdateWorldTransform(s.skeleton.get());
        SkBone_SetYDown(false);
        const SkBone* lower = s.Bone("lower");
        EXPECT_NEAR(lower->worldX, c.elbowX, kTolerance) << c.what;
        EXPECT_NEAR(lower->worldY, c.elbowY, kTolerance) << c.what;
        EXPECT_NEAR(TipX(lower), c.tipX, kTolerance) << c.what;
        EXPECT_NEAR(TipY(lower), c.tipY, kTolerance) << c.what;
    }
}

TEST(SkIkConstraintTest, OneBoneTurnsByTheMixAndScalesToCompressOrStretch)
{
    struct Case {
        const char* what;
        float ax, ay, mix;
        bool compress, stretch;
        float angle, tipX, tipY;
    };
    const Case cases[] = {
        {"full mix", 0, 10, 1, false, false, 90, 0, 10},  {"half mix", 0, 10, 0.5f, false, false, 45, 7.0711f, 7.0711f},
        {"behind", -10, 0, 1, false, false, 180, -10, 0}, {"near, compressed", 5, 0, 1, true, false, 0, 5, 0},
        {"near, kept", 5, 0, 1, false, true, 0, 10, 0},   {"far, stretched", 20, 0, 1, false, true, 0, 20, 0},
        {"no mix", 0, 10, 0, true, true, 0, 10, 0},
    };
    for (const Case& c : cases) {
        PosedSkeleton s(kIkJson);
        ASSERT_NE(s.skeleton, nullptr) << s.error;
        SkIkConstraint* ik = s.skeleton->ikConstraints[1].get();
        ik->mix = c.mix;
        ik->compress = c.compress;
        ik->stretch = c.stretch;
        MoveTo(s, "aim", c.ax, c.ay);
        SkSkeleton_UpdateWorldTransform(s.skeleton.get());
        const SkBone* bone = s.Bone("single");
        EXPECT_NEAR(std::fabs(WorldAngle(bone)), std::fabs(c.angle), kTolerance) << c.what;
        EXPECT_NEAR(TipX(bone), c.tipX, kTolerance) << c.what;
        EXPECT_NEAR(TipY(bone), c.tipY, kTolerance) << c.what;
    }
}

TEST(SkIkConstraintTest, TimelinesKeyTheMixAndTheBendAndTheSetupComesBack)
{
    PosedSkeleton s(kIkJson);
    ASSERT_NE(s.skeleton, nullptr) << s.error;
    MoveTo(s, "aim", 0, 10);
    MoveTo(s, "target", 10, 10);
    s.PoseAt("mixing", 0.5f);
    // SetToSetupPose put the bones back: place the targets again.
    MoveTo(s, "aim", 0, 10);
    MoveTo(s, "target", 10, 10);
    SkSkeleton_UpdateWorldTransform(s.skeleton.get());
    EXPECT_NEAR(WorldAngle(s.Bone("single")), 45, kTolerance);
    EXPECT_NEAR(s.Bone("lower")->worldX, 0, kTolerance) << "the keyed bend";
    EXPECT_NEAR(s.Bone("lower")->worldY, 10, kTolerance);
    SkSkeleton_SetToSetupPose(s.skeleton.get());
    EXPECT_EQ(s.skeleton->ikConstraints[1]->mix, 1.0f);
    EXPECT_EQ(s.skeleton->ikConstraints[0]->bendDirection, 1);
}

// The transform constraint "copy" moves "b" (under "p", turned 90 degrees,
// at local (1, 0) turned 10) by "t" (at (5, 5), turned 30, scaled 2).
std::string TransformJson(const std::string& constraint)
{
    return R"({
  "bones": [
    { "name": "root" },
    { "name": "p", "parent": "root", "rotation": 90 },
    { "name": "b", "parent": "p", "x": 1, "rotation": 10, "length": 10 },
    { "name": "t", "parent": "root", "x": 5, "y": 5, "rotation": 30, "scaleX": 2, "scaleY": 2 }
  ],
  "transform": [ { "name": "copy", "bones": [ "b" ], "target": "t", )" +
           constraint + R"( } ],
  "animations": { "fade": { "transform": { "copy": [ { "time": 0, "rotateMix": 0, "translateMix": 0, "scaleMix": 0, "shearMix": 0 },
                                                     { "time": 2, "rotateMix": 1, "translateMix": 1, "scaleMix": 1, "shearMix": 1 } ] } } }
})";
}

TEST(SkTransformConstraintTest, WorldOrLocalAbsoluteOrRelativeWithMixesAndOffsets)
{
    struct Case {
        const char* constraint;
        float x, y, angle, scale;
    };
    // Unconstrained, b lies at (0, 1) turned 100 degrees. Absolute world: t's
    // place and angle; relative world: t's added to b's. Local: the same in
    // p's turned space, so t's (5, 5) lands at (-5, 5).
    const Case cases[] = {
        {R"("local": false, "relative": false)", 5, 5, 30, 2},
        {R"("local": false, "relative": true)", 5, 6, 130, 2},
        {R"("local": true, "relative": false)", -5, 5, 120, 2},
        {R"("local": true, "relative": true)", -5, 6, 130, 2},
        // Half-way to t's place and angle, scale and shear left.
        {R"("rotateMix": 0.5, "translateMix": 0.5, "scaleMix": 0, "shearMix": 0)", 2.5f, 3, 65, 1},
        // Offsets in t's space: 2 along t's x (scaled 2, turned 30) and 15 degrees.
        {R"("x": 2, "rotation": 15)", 5 + 3.4641f, 7, 45, 2},
        {R"("scaleX": 0.5, "rotateMix": 0, "translateMix": 0)", 0, 1, 100, 2.5f},
    };
    for (const Case& c : cases) {
        PosedSkeleton s(TransformJson(c.constraint));
        ASSERT_NE(s.skeleton, nullptr) << s.error;
        const SkBone* b = s.Bone("b");
        EXPECT_NEAR(b->worldX, c.x, kTolerance) << c.constraint;
        EXPECT_NEAR(b->worldY, c.y, kTolerance) << c.constraint;
        EXPECT_NEAR(WorldAngle(b), c.angle, kTolerance) << c.constraint;
        EXPECT_NEAR(std::sqrt(b->a * b->a + b->c * b->c), c.scale, kTolerance) << c.constraint;
    }
}

TEST(SkTransformConstraintTest, TheMixTimelineBlendsFromTheUnconstrainedPose)
{
    PosedSkeleton s(TransformJson(R"("local": false)"));
    ASSERT_NE(s.skeleton, nullptr) << s.error;
    s.PoseAt("fade", 1);
    const SkBone* b = s.Bone("b");
    EXPECT_NEAR(b->worldX, 2.5f, kTolerance);
    EXPECT_NEAR(b->worldY, 3, kTolerance);
    EXPECT_NEAR(WorldAngle(b), 65, kTolerance);
    EXPECT_NEAR(std::sqrt(b->a * b->a + b->c * b->c), 1.5f, kTolerance);
}

TEST(SkConstraintOrderTest, ConstraintsApplyInTheirExportedOrder)
{
    // "b" is turned towards "aim" straight above it by the IK constraint and
    // given "t"'s angle (0) by the transform constraint: the later one wins,
    // whatever order the lists have in the text.
    auto json = [](int ikOrder, int transformOrder) {
        return std::string(R"({
  "bones": [ { "name": "root" }, { "name": "b", "parent": "root", "length": 10 },
             { "name": "aim", "parent": "root", "y": 10 }, { "name": "t", "parent": "root", "x": 3 } ],
  "transform": [ { "name": "copy", "order": )") +
               std::to_string(transformOrder) + R"(, "bones": [ "b" ], "target": "t",
                   "translateMix": 0, "scaleMix": 0, "shearMix": 0 } ],
  "ik": [ { "name": "look", "order": )" +
               std::to_string(ikOrder) + R"(, "bones": [ "b" ], "target": "aim" } ]
})";
    };
    struct Case {
        int ik, transform;
        float angle;
    } cases[] = {{0, 1, 0}, {1, 0, 90}, {5, 2, 90}};
    for (const Case& c : cases) {
        PosedSkeleton s(json(c.ik, c.transform));
        ASSERT_NE(s.skeleton, nullptr) << s.error;
        EXPECT_NEAR(WorldAngle(s.Bone("b")), c.angle, kTolerance) << "ik " << c.ik << ", transform " << c.transform;
    }
}

// Two bones of 10 following the path "line" of the slot "rail", whose bone
// is turned 90 degrees: a straight path from (0, 0) up to (0, 30).
std::string PathJson(const std::string& constraint, bool constantSpeed = true)
{
    return std::string(R"({
  "bones": [ { "name": "root" }, { "name": "rail", "parent": "root", "rotation": 90 },
             { "name": "b1", "parent": "root", "length": 10 }, { "name": "b2", "parent": "b1", "x": 10, "length": 10 } ],
  "slots": [ { "name": "rail", "bone": "rail", "attachment": "line" } ],
  "skins": [ { "name": "default", "attachments": { "rail": { "line": { "type": "path", "constantSpeed": )") +
           (constantSpeed ? "true" : "false") + R"(, "vertexCount": 6,
      "vertices": [ -10,0, 0,0, 10,0, 20,0, 30,0, 40,0 ], "lengths": [ 30, 30 ] } } } } ],
  "path": [ { "name": "follow", "bones": [ "b1", "b2" ], "target": "rail", )" +
           constraint + R"( } ],
  "animations": { "slide": { "path": { "follow": { "position": [ { "time": 0, "position": 0 }, { "time": 1, "position": 1 } ] } } } }
})";
}

TEST(SkPathConstraintTest, BonesLieAlongThePathByPositionAndSpacingModes)
{
    struct Case {
        const char* constraint;
        bool constantSpeed;
        float y1, y2;
        float x1 = 0;
    };
    const Case cases[] = {
        {R"("position": 0.25)", true, 7.5f, 17.5f},
        {R"("position": 0.25)", false, 7.5f, 17.5f},
        {R"("position": 0.25, "spacing": 2)", true, 7.5f, 19.5f},
        {R"("positionMode": "fixed", "position": 5, "spacingMode": "fixed", "spacing": 4)", true, 5, 9},
        {R"("positionMode": "fixed", "position": 5, "spacingMode": "percent", "spacing": 0.5)", true, 5, 20},
        {R"("positionMode": "fixed", "position": 5, "rotateMode": "chain")", true, 5, 15},
        // Past the end the path goes on along its last handle.
        {R"("position": 0.9)", true, 27, 37},
    };
    for (const Case& c : cases) {
        PosedSkeleton s(PathJson(c.constraint, c.constantSpeed));
        ASSERT_NE(s.skeleton, nullptr) << s.error;
        const SkBone* b1 = s.Bone("b1");
        const SkBone* b2 = s.Bone("b2");
        EXPECT_NEAR(b1->worldX, c.x1, kTolerance) << c.constraint;
        EXPECT_NEAR(b1->worldY, c.y1, kTolerance) << c.constraint;
        EXPECT_NEAR(b2->worldY, c.y2, kTolerance) << c.constraint;
        EXPECT_NEAR(WorldAngle(b1), 90, kTolerance) << c.constraint;
        EXPECT_NEAR(WorldAngle(b2), 90, kTolerance) << c.constraint;
    }
}

TEST(SkPathConstraintTest, MixesKeepOrTurnTheBonesAndThePositionIsKeyed)
{
    PosedSkeleton still(PathJson(R"("position": 0.5, "translateMix": 0)"));
    ASSERT_NE(still.skeleton, nullptr) << still.error;
    EXPECT_NEAR(still.Bone("b1")->worldY, 0, kTolerance) << "not moved";
    EXPECT_NEAR(WorldAngle(still.Bone("b1")), 90, kTolerance) << "but turned";

    PosedSkeleton keyed(PathJson(R"("position": 0.9)"));
    ASSERT_NE(keyed.skeleton, nullptr) << keyed.error;
    keyed.PoseAt("slide", 0.5f);
    EXPECT_NEAR(keyed.Bone("b1")->worldY, 15, kTolerance);
    EXPECT_NEAR(keyed.Bone("b2")->worldY, 25, kTolerance);
}

TEST(SkPathConstraintTest, OnACurveTheTangentTurnsTheBone)
{
    // From (0, 0) leaving upwards to (10, 10) arriving rightwards.
    auto json = [](float position) {
        return std::string(R"({
  "bones": [ { "name": "root" }, { "name": "b1", "parent": "root", "length": 4 } ],
  "slots": [ { "name": "rail", "bone": "root", "attachment": "bend" } ],
  "skins": [ { "name": "default", "attachments": { "rail": { "bend": { "type": "path", "vertexCount": 6,
      "vertices": [ 0,-5, 0,0, 0,5, 5,10, 10,10, 15,10 ], "lengths": [ 16, 16 ] } } } } ],
  "path": [ { "name": "follow", "bones": [ "b1" ], "target": "rail", "position": )") +
               std::to_string(position) + " } ]\n}";
    };
    struct Case {
        float position, x, y, angle;
    } cases[] = {{0, 0, 0, 90}, {1, 10, 10, 0}};
    for (const Case& c : cases) {
        PosedSkeleton s(json(c.position));
        ASSERT_NE(s.skeleton, nullptr) << s.error;
        const SkBone* b1 = s.Bone("b1");
        EXPECT_NEAR(b1->worldX, c.x, kTolerance) << c.position;
        EXPECT_NEAR(b1->worldY, c.y, kTolerance) << c.position;
        EXPECT_NEAR(WorldAngle(b1), c.angle, kTolerance) << c.position;
    }
}

}  // namespace
