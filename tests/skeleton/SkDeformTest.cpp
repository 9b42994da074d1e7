// Deform timelines on meshes (weighted and not), linked meshes with and
// without their parent's deforms, point attachments, what a text holds that
// posing does not apply, and the texts of constraints and attachments the
// reader refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PoseFixture.h"
#include "skeleton/SkMeshAttachment.h"
#include "skeleton/SkPointAttachment.h"

namespace {

// Poses small skeletons read from JSON texts and checks the resulting world positions, the list of
// things posing does not apply, and the reader's error messages. The mesh and point tests share
// one text whose main bone is turned 90 degrees, so a move along the bone's x shows up as world y.
// A pose takes a fixed order: the animation state is applied to the skeleton, the world transforms
// are updated, and only then are vertices read. Tests that change the skeleton by hand must update
// the transforms themselves.
constexpr float kDeformTolerance = 0.01f;

// The bone "turned" is turned 90 degrees. The slot "plain" shows a mesh in
// its bone's space, "weighted" the same triangle weighted to "turned"; each
// has a deform key moving vertex 1 by 4 along x at 0 s and by 8 at 1 s.
// "plain" also holds two linked meshes of "plain": "inherits" (showing
// region b) and "own", which keeps its own deforms.
const char* const kDeformJson = R"({
  "bones": [ { "name": "root" }, { "name": "turned", "parent": "root", "rotation": 90 } ],
  "slots": [
    { "name": "plain", "bone": "turned", "attachment": "plain" },
    { "name": "weighted", "bone": "root", "attachment": "weighted" },
    { "name": "marker", "bone": "turned", "attachment": "tip" }
  ],
  "skins": [ { "name": "default", "attachments": {
    "plain": {
      "plain": { "type": "mesh", "path": "a", "uvs": [ 0,0, 1,0, 0,1 ], "triangles": [ 0,1,2 ], "hull": 3,
                 "vertices": [ 0,0, 10,0, 0,10 ] },
      "inherits": { "type": "linkedmesh", "parent": "plain", "path": "b" },
      "own": { "type": "linkedmesh", "parent": "plain", "path": "a", "deform": false }
    },
    "weighted": {
      "weighted": { "type": "mesh", "path": "a", "uvs": [ 0,0, 1,0, 0,1 ], "triangles": [ 0,1,2 ], "hull": 3,
                    "vertices": [ 1, 1,0,0,1,  1, 1,10,0,1,  1, 1,0,10,1 ] }
    },
    "marker": { "tip": { "type": "point", "x": 5, "y": 0, "rotation": 45 } }
  } } ],
  "animations": {
    "wobble": { "deform": { "default": {
      "plain": { "plain": [ { "time": 0, "offset": 2, "vertices": [ 4, 0 ] }, { "time": 1, "offset": 2, "vertices": [ 8, 0 ] } ] },
      "weighted": { "weighted": [ { "time": 0, "offset": 2, "vertices": [ 4, 0 ] }, { "time": 1, "offset": 2, "vertices": [ 8, 0 ] } ] }
    } } }
  }
})";

// The keys' offset counts floats, not vertices: 2 skips the x and y of vertex 0, so [ 4, 0 ] lands
// on vertex 1. The weighted mesh stores each vertex as a bone count, bone index, x, y and weight,
// but with one bone per vertex the same offset reaches the same vertex.
TEST(SkDeformTest, DeformKeysMoveTheVerticesOfPlainAndWeightedMeshes)
{
    PosedSkeleton s(kDeformJson);
    ASSERT_NE(s.skeleton, nullptr) << s.error;
    // Vertex 1 at (10, 0) in the turned bone's space lies at (0, 10); half
    // way between the keys it has moved 6 along the bone: (0, 16).
    struct Case {
        const char* slot;
        float t;
        int vertex;
        float x, y;
    } cases[] = {
        {"plain", 0.5f, 1, 0, 16},   {"weighted", 0.5f, 1, 0, 16}, {"plain", 0.5f, 2, -10, 0},
        {"weighted", 0.5f, 0, 0, 0}, {"plain", 5, 1, 0, 18},       {"weighted", 5, 1, 0, 18},
    };
    // At 0.5 s the offset is half-way between 4 and 8, so 10 + 6 = 16. Time 5 is past the last
    // key, whose value holds: 10 + 8 = 18. Vertices 0 and 2 have no keyed offset and stay put,
    // vertex 2 turning from (0, 10) to (-10, 0).
    for (const Case& c : cases) {
        s.PoseAt("wobble", c.t);
        auto [x, y] = s.Vertex(c.slot, c.vertex);
        EXPECT_NEAR(x, c.x, kDeformTolerance) << c.slot << " vertex " << c.vertex << " at " << c.t;
        EXPECT_NEAR(y, c.y, kDeformTolerance) << c.slot << " vertex " << c.vertex << " at " << c.t;
    }
    // The setup pose drops the deform.
    SkSkeleton_SetToSetupPose(s.skeleton.get());
    // The setup pose changes only local values, so the world transforms are worked out again
    // before the vertices are read.
    SkSkeleton_UpdateWorldTransform(s.skeleton.get());
    EXPECT_NEAR(s.Vertex("plain", 1).second, 10, kDeformTolerance);
    EXPECT_NEAR(s.Vertex("weighted", 1).second, 10, kDeformTolerance);
}

TEST(SkDeformTest, LinkedMeshesShareTheGeometryAndInheritDeformsWhenAsked)
{
    PosedSkeleton s(kDeformJson);
    ASSERT_NE(s.skeleton, nullptr) << s.error;
    // Slot index 0 is "plain", the first in the text's slot list.
    const auto* inherits =
        static_cast<const SkMeshAttachment*>(SkSkin_GetAttachment(s.data->defaultSkin, 0, "inherits"));
    ASSERT_NE(inherits, nullptr);
    // The linked mesh's entry has no triangles of its own, so these three indices must come from
    // its parent.
    EXPECT_EQ(inherits->triangles.size(), 3u);
    // Region b is the right half of the page.
    EXPECT_NEAR(inherits->uvs[0], 0.5f, 0.001f);
    struct Case {
        const char* attachment;
        float y;
    } cases[] = {{"plain", 16}, {"inherits", 16}, {"own", 10}};
    // The timeline is keyed for "plain" alone. "inherits" follows it to 10 + 6 = 16, while "own"
    // was read with deform false and stays at 10.
    for (const Case& c : cases) {
        ASSERT_TRUE(SkSkeleton_SetAttachment(s.skeleton.get(), "plain", c.attachment));
        // A deform may survive the switch from "plain" to "inherits". Clearing it makes sure that
        // the vertex moves because the timeline was applied to this attachment, not because of the
        // previous round.
        s.Slot("plain")->deform.clear();
        // These steps are spelled out instead of calling PoseAt, which would put the slot's setup
        // attachment back in place of the one just chosen.
        SkAnimationState_SetAnimationByName(s.state.get(), 0, "wobble", false);
        SkAnimationState_Update(s.state.get(), 0.5f);
        SkAnimationState_Apply(s.state.get(), s.skeleton.get());
        SkSkeleton_UpdateWorldTransform(s.skeleton.get());
        EXPECT_NEAR(s.Vertex("plain", 1).second, c.y, kDeformTolerance) << c.attachment;
    }
    // A deform carries over between a linked mesh and its parent, not to a
    // mesh with deforms of its own.
    s.PoseAt("wobble", 0.5f);
    // The loop left "own" in the slot, but PoseAt has brought "plain" back along with its deform.
    // The switches then go from "plain" to "inherits", back to "plain" and on to "own", and only
    // the last may empty the deform.
    ASSERT_TRUE(SkSkeleton_SetAttachment(s.skeleton.get(), "plain", "inherits"));
    SkSlot_SetAttachment(s.Slot("plain"), SkSkin_GetAttachment(s.data->defaultSkin, 0, "plain"));
    EXPECT_FALSE(s.Slot("plain")->deform.empty());
    SkSlot_SetAttachment(s.Slot("plain"), SkSkin_GetAttachment(s.data->defaultSkin, 0, "own"));
    EXPECT_TRUE(s.Slot("plain")->deform.empty());
}

TEST(SkPointAttachmentTest, APointHasAWorldPositionAndDirection)
{
    PosedSkeleton s(kDeformJson);
    ASSERT_NE(s.skeleton, nullptr) << s.error;
    const SkSlot* slot = s.Slot("marker");
    ASSERT_NE(slot->attachment, nullptr);
    // The type is checked before the cast below, since static_cast does no check of its own.
    ASSERT_EQ(slot->attachment->type, SkAttachmentType::Point);
    const auto* point = static_cast<const SkPointAttachment*>(slot->attachment);
    float x, y;
    // The point's (5, 0) turned by the bone's 90 degrees lies at (0, 5), and its direction is 90 +
    // 45 = 135.
    SkPointAttachment_ComputeWorldPosition(point, slot->bone, &x, &y);
    EXPECT_NEAR(x, 0, kDeformTolerance);
    EXPECT_NEAR(y, 5, kDeformTolerance);
    EXPECT_NEAR(SkPointAttachment_ComputeWorldRotation(point, slot->bone), 135, kDeformTolerance);
    // Flipped in x, the point mirrors: (0, 5) stays, its direction is 45.
    s.skeleton->scaleX = -1;
    SkSkeleton_UpdateWorldTransform(s.skeleton.get());
    SkPointAttachment_ComputeWorldPosition(point, slot->bone, &x, &y);
    EXPECT_NEAR(x, 0, kDeformTolerance);
    // Mirroring in x turns an angle into 180 minus it: 180 - 135 = 45.
    EXPECT_NEAR(SkPointAttachment_ComputeWorldRotation(point, slot->bone), 45, kDeformTolerance);
}

TEST(SkNotAppliedTest, WhatPosingDoesNotApplyIsListedOnceEach)
{
    PosedSkeleton plain(kDeformJson);
    ASSERT_NE(plain.skeleton, nullptr) << plain.error;
    // A text whose every part is applied must leave the list empty, so the entries expected below
    // are not mere noise.
    EXPECT_TRUE(plain.notApplied.empty());
    PosedSkeleton s(R"({
  "bones": [ { "name": "root" }, { "name": "cape", "parent": "root", "skin": true } ],
  "ik": [ { "name": "reach", "skin": true, "bones": [ "cape" ], "target": "root" } ],
  "physics": [],
  "events": { "thud": { "audio": "thud.wav" }, "quiet": {} },
  "animations": { "walk": { "attachments": {} } }
})");
    ASSERT_NE(s.skeleton, nullptr) << s.error;
    // The whole list is compared, so its order counts and so does what is absent: the event
    // "quiet" has no sound and gets no entry. "physics" and the "attachments" keys are listed for
    // being present, although both are empty.
    const std::vector<std::string> expected = {
        "'physics'",
        "bone 'cape': shown only with its skins (posed always)",
        "constraint 'reach': applied only with its skins (applied always)",
        "event 'thud': its sound 'thud.wav' is not played",
        "animation 'walk': 'attachments' keys",
    };
    EXPECT_EQ(s.notApplied, expected);
}

TEST(SkConstraintReaderTest, FaultyConstraintsAndAttachmentsAreRefusedWithTheirReason)
{
    // Every case shares these bones and the slot. "a" and "b" are siblings under the root, which
    // is what makes the first IK case faulty.
    const std::string bones =
        R"("bones": [ { "name": "root" }, { "name": "a", "parent": "root" }, { "name": "b", "parent": "root" } ],
  "slots": [ { "name": "s", "bone": "root" } ])";
    // The error is a fragment of the expected message. Two cases rest on counts: a path of 6
    // vertices needs two lengths, one per three vertices, but has one, and a deform at offset 4
    // with 3 values would end at 7, past the mesh's 6 floats.
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"("ik": [ { "name": "k", "bones": [ "a", "b" ], "target": "root" } ])",
         "the second bone is not the first one's child"},
        {R"("ik": [ { "name": "k", "bones": [ "a" ], "target": "nobody" } ])", "target bone 'nobody' not found"},
        {R"("ik": [ { "name": "k", "bones": [], "target": "root" } ])", "no bones"},
        {R"("transform": [ { "name": "t", "bones": [ "ghost" ], "target": "a" } ])", "bone 'ghost' not found"},
        {R"("path": [ { "name": "p", "bones": [ "a" ], "target": "nowhere" } ])", "target slot 'nowhere' not found"},
        {R"("path": [ { "name": "p", "bones": [ "a" ], "target": "s", "rotateMode": "sideways" } ])",
         "unknown rotateMode 'sideways'"},
        {R"("skins": [ { "name": "default", "attachments": { "s": { "l": { "type": "linkedmesh", "parent": "m", "path": "a" } } } } ])",
         "parent mesh 'm' not found"},
        {R"("skins": [ { "name": "default", "attachments": { "s": { "p": { "type": "path", "vertexCount": 6,
             "vertices": [ 0,0, 1,1, 2,2, 3,3, 4,4, 5,5 ], "lengths": [ 1 ] } } } } ])",
         "one length per point"},
        {R"("skins": [ { "name": "default", "attachments": { "s": { "m": { "type": "mesh", "path": "a", "uvs": [ 0,0, 1,0, 0,1 ],
             "triangles": [ 0,1,2 ], "vertices": [ 0,0, 1,0, 0,1 ] } } } } ],
           "animations": { "x": { "deform": { "default": { "s": { "m": [ { "time": 0, "offset": 4, "vertices": [ 1, 1, 1 ] } ] } } } } })",
         "vertices beyond the attachment's"},
        {R"("animations": { "x": { "ik": { "missing": [ { "time": 0 } ] } } })", "constraint not found"},
    };
    for (const Case& c : cases) {
        // Each fragment becomes further top-level members of one JSON object, so a case can bring
        // both skins and animations.
        PosedSkeleton s("{ " + bones + ", " + c.json + " }");
        // A refused text yields no skeleton data at all, not a partly filled one, and the reason
        // is left in the error string.
        EXPECT_EQ(s.data, nullptr) << c.json;
        EXPECT_NE(s.error.find(c.error), std::string::npos) << c.json << "\n" << s.error;
    }
}

}  // namespace
