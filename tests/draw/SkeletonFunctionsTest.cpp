// The skeleton built-ins through the registry with script values: self's
// state made on first use for a skeleton sprite and absent for a bitmap
// one, the image index reset with track 0, the track argument read only
// when passed, attachments made from a sprite once, the sprite-wide lists
// and their errors, bounds arrays, slots under a point and the drawing
// calls' console lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "SaveAreaFolders.h"
#include "SkeletonSpriteFiles.h"
#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/SkeletonInstance.h"
#include "data/SkeletonSprite.h"
#include "data/Sprite.h"
#include "data/SpriteFile.h"
#include "data/SpriteTable.h"
#include "draw/SkeletonFunctions.h"
#include "ds/BuiltinCallSupport.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "instance/Instance.h"
#include "render/RenderTestSupport.h"
#include "render/VertexBuilder.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/InstanceIdMap.h"

namespace {

// Calls the skeleton built-ins by name through CallBuiltin, with one of two instances as self:
// hero shows a skeleton sprite loaded from hero.json, block an 8 x 8 bitmap sprite. SetUp writes
// the files, registers the built-ins and then builds the sprites; the tests compare return values,
// the instance's CSkeletonInstance, script lists, reported errors and console text. An instance's
// skeleton state is made by the first call that needs it, so SetUp assigns just the sprite
// indexes. TearDown frees the instances' states before the sprites they were made from.
class SkeletonFunctionsTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        ASSERT_TRUE(m_files.Written());
        // Built on the folder holding the written files, ahead of Sprite_Add, which gets the bare
        // name hero.json. TearDown deletes it.
        m_areas = new SaveAreaFolders(m_files.Path());
        SkeletonFunctions_Register();
        m_skeletonSprite = Sprite_Add("hero.json", 1, false, true, false, false, 0, 0);
        // Fatal on failure, since the next line follows the pointer that Sprite_Get returns for
        // this index.
        ASSERT_GE(m_skeletonSprite, 0);
        ASSERT_EQ(Sprite_Get(m_skeletonSprite)->kind, SPRITE_SKELETON);
        // A bitmap sprite of one 8 x 8 frame.
        m_bitmapSprite = Sprite_AddEmpty();
        CBitmap32 fill(8, 8, 0x0000FF);
        TBitmap* image = fill.ToBitmap();
        CSprite* bitmap = Sprite_Get(m_bitmapSprite);
        // The attachment test expects this name back from the slot. The skeleton sprite keeps its
        // default name, which turns up in that test's error text.
        bitmap->name = "spr_block";
        bitmap->CreateFromBitmap(image, false, false, false, true, 0, 0, true);
        // The frame has been built from the image by now, and the image that ToBitmap returned is
        // the caller's to delete.
        delete image;
        hero.m_spriteIndex = m_skeletonSprite;
        block.m_spriteIndex = m_bitmapSprite;
    }
    void TearDown() override
    {
        VertexBuilder_NewFrame();
        hero.FreeSkeletonInstance();
        block.FreeSkeletonInstance();
        for (int32_t list : m_lists)
            DsList_Destroy(list);
        Sprite_FreeAll();
        // SetUp registers the built-ins again for the next test, so this test's registrations are
        // dropped here.
        BuiltinFunction_FreeAll();
        delete m_areas;
        GpuTest::TearDown();
    }

    // Remembers the id so that TearDown destroys the list even when a fatal assert ends the test
    // early.
    int32_t NewList()
    {
        m_lists.push_back(DsList_Create());
        return m_lists.back();
    }

    HeroFolder m_files;
    SaveAreaFolders* m_areas = nullptr;
    int32_t m_skeletonSprite = -1, m_bitmapSprite = -1;
    std::vector<int32_t> m_lists;
    CInstance hero{100001, 0, 0};
    CInstance block{100002, 0, 0};
    // Take() hands over the reported text and clears it, so a later Occurred() or Take() sees new
    // reports alone.
    ErrorGuard errors;
};

TEST_F(SkeletonFunctionsTest, ABitmapSpriteInstanceHasNoSkeletonState)
{
    EXPECT_EQ(CallBuiltin("skeleton_animation_set", {Value("walk")}, &block).Real(), 0.0);
    // The two setters fail differently: the plain one gives 0, the one with a track gives -1.
    EXPECT_EQ(CallBuiltin("skeleton_animation_set_ext", {Value("walk"), Value(0)}, &block).Real(), -1.0);
    const Value name = CallBuiltin("skeleton_animation_get", {}, &block);
    EXPECT_EQ(name.Kind(), KIND_STRING);
    EXPECT_EQ(name.Text(), "");
    EXPECT_EQ(CallBuiltin("skeleton_get_num_bounds", {}, &block).Real(), 0.0);
    EXPECT_EQ(CallBuiltin("skeleton_get_minmax", {}, &block).Row(), (std::vector<double>{0, 0, 0, 0}));
    // Null after five calls: asking about a bitmap sprite must not create a state as a side
    // effect, and it is no script error either.
    EXPECT_EQ(block.m_skeleton, nullptr);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(SkeletonFunctionsTest, AnimationsOnTracksAndTheImageIndexReset)
{
    // A non-zero start value, so that both leaving the index alone and resetting it can be seen
    // below.
    hero.m_imageIndex = 7.0f;
    // No animation has been set yet, so "walk" is what a newly made state plays on track 0.
    EXPECT_EQ(CallBuiltin("skeleton_animation_get", {}, &hero).Text(), "walk");
    EXPECT_EQ(CallBuiltin("skeleton_animation_set_ext", {Value("idle"), Value(1)}, &hero).Real(), 1.0);
    EXPECT_EQ(hero.m_imageIndex, 7.0f) << "track 1 leaves the image index";
    EXPECT_EQ(CallBuiltin("skeleton_animation_get_ext", {Value(1)}, &hero).Text(), "idle");
    // The track is read only when exactly one argument is passed.
    EXPECT_EQ(CallBuiltin("skeleton_animation_get_ext", {Value(1), Value(0)}, &hero).Text(), "walk");
    // Replaces "walk" on track 0, while track 1 already plays "idle".
    EXPECT_EQ(CallBuiltin("skeleton_animation_set", {Value("idle")}, &hero).Real(), 1.0);
    EXPECT_EQ(hero.m_imageIndex, 0.0f) << "track 0 resets the image index";
    EXPECT_EQ(CallBuiltin("skeleton_animation_get", {}, &hero).Text(), "idle");
    EXPECT_EQ(CallBuiltin("skeleton_animation_get_duration", {Value("walk")}, &hero).Real(), 2.0);
    // 60 frames over the 2 seconds above, which is 30 frames a second.
    EXPECT_EQ(CallBuiltin("skeleton_animation_get_frames", {Value("walk")}, &hero).Real(), 60.0);
    EXPECT_EQ(CallBuiltin("skeleton_animation_clear", {Value(1)}, &hero).Real(), 0.0);
    // A cleared track gives an empty name, the same answer a bitmap sprite gets.
    EXPECT_EQ(CallBuiltin("skeleton_animation_get_ext", {Value(1)}, &hero).Text(), "");
    EXPECT_EQ(CallBuiltin("skeleton_skin_set", {Value("alt"), Value(0)}, &hero).Real(), 1.0);
    EXPECT_EQ(CallBuiltin("skeleton_skin_get", {}, &hero).Text(), "alt");
    EXPECT_EQ(CallBuiltin("skeleton_slot_colour_set", {Value("back"), Value(0x00FF00), Value(0.5)}, &hero).Real(), 1.0);
    // The alpha of 0.5 does not show up in the colour, whose top byte is 0xFF; it is read
    // separately below. The result is above the signed 32-bit range, so it has to come back as an
    // unsigned value. The getter's "color" spelling reads what the "colour" setter stored.
    EXPECT_EQ(CallBuiltin("skeleton_slot_color_get", {Value("back")}, &hero).Real(), 4278255360.0) << "0xFF00FF00";
    EXPECT_EQ(CallBuiltin("skeleton_slot_alpha_get", {Value("back")}, &hero).Real(), 0.5);
}

TEST_F(SkeletonFunctionsTest, AnAttachmentFromASpriteIsMadeOnceAndShown)
{
    EXPECT_EQ(CallBuiltin("skeleton_attachment_set", {Value("front"), Value(m_bitmapSprite)}, &hero).Real(), 1.0);
    // A number as the second argument is a sprite index, and the attachment made from it takes the
    // sprite's name.
    EXPECT_EQ(CallBuiltin("skeleton_attachment_get", {Value("front"), Value(0)}, &hero).Text(), "spr_block");
    CSkeletonInstance* state = hero.GetSkeletonInstance();
    ASSERT_EQ(state->m_attachments.size(), 1u);
    CallBuiltin("skeleton_attachment_set", {Value("back"), Value(m_bitmapSprite)}, &hero);
    // The attachment is kept under the instance's state and not per slot, so showing the same
    // sprite in "back" adds no second entry.
    EXPECT_EQ(state->m_attachments.size(), 1u) << "the second call reuses it";
    EXPECT_EQ(CallBuiltin("skeleton_attachment_get", {Value("back"), Value(0)}, &hero).Text(), "spr_block");
    // A number that names no sprite empties the slot; a text names an
    // attachment of the skins.
    CallBuiltin("skeleton_attachment_set", {Value("back"), Value(999)}, &hero);
    EXPECT_EQ(CallBuiltin("skeleton_attachment_get", {Value("back"), Value(0)}, &hero).Text(), "");
    CallBuiltin("skeleton_attachment_set", {Value("back"), Value("red")}, &hero);
    EXPECT_EQ(CallBuiltin("skeleton_attachment_get", {Value("back"), Value(0)}, &hero).Text(), "red");

    // A skeleton sprite is no attachment; a negative frame makes nothing.
    ConsoleCapture debug;
    CaptureConsole release;
    // ReleaseConsole is a global and release is local to this test, so the old pointer must be put
    // back before the test returns. The checks in between are EXPECTs, which carry on after a
    // failure; an ASSERT there could return early and leave a dangling pointer.
    tagIConsole* previous = ReleaseConsole;
    ReleaseConsole = &release;
    const std::vector<Value> made = {
        Value("x"), Value(m_skeletonSprite), Value(0), Value(0), Value(0), Value(1), Value(1), Value(0)};
    EXPECT_EQ(CallBuiltin("skeleton_attachment_create", made, &hero).Real(), -1.0);
    EXPECT_EQ(
        CallBuiltin("skeleton_attachment_create",
                    {Value("x"), Value(m_bitmapSprite), Value(-1), Value(0), Value(0), Value(1), Value(1), Value(0)},
                    &hero)
            .Real(),
        -1.0);
    // This variant takes the same eight arguments followed by a colour and an alpha, and succeeds
    // for the bitmap sprite's frame 0.
    EXPECT_EQ(CallBuiltin("skeleton_attachment_create_colour",
                          {Value("tinted"), Value(m_bitmapSprite), Value(0), Value(0), Value(0), Value(1), Value(1),
                           Value(0), Value(0xFF0000), Value(0.5)},
                          &hero)
                  .Real(),
              1.0);
    ReleaseConsole = previous;
    EXPECT_NE(
        release.text.find("ERROR: Sprite '__newsprite0' is not valid for use as an attachment (must be a bitmap)\n"),
        std::string::npos)
        << release.text;
    // "spr_block" and "tinted": the two refused calls added nothing.
    EXPECT_EQ(state->m_attachments.size(), 2u);
}

TEST_F(SkeletonFunctionsTest, SpriteListsFillAValidListAndReportOtherwise)
{
    const int32_t list = NewList();
    // -1 is the result here even though the list is filled, so callers cannot read it as a
    // failure. No self is passed, as the sprite argument is enough.
    EXPECT_EQ(CallBuiltin("skeleton_animation_list", {Value(m_skeletonSprite), Value(list)}).Real(), -1.0);
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"walk", "idle"}));
    EXPECT_FALSE(errors.Occurred());

    // The first two columns of arguments are a sprite and a list, with one of them wrong in each
    // row; 999 is neither a sprite nor a list.
    struct Case {
        const char* name;
        int32_t sprite;
        int32_t list;
        const char* message;
    } cases[] = {
        {"skeleton_animation_list", m_bitmapSprite, list, "skeleton_animation_list: Sprite is not a Skeleton"},
        {"skeleton_skin_list", 999, list, "skeleton_skin_list: Sprite is not a Skeleton"},
        {"skeleton_slot_data", m_bitmapSprite, list, "skeleton_slot_map: Sprite is not a Skeleton"},
        {"skeleton_bone_list", m_skeletonSprite, 999, "Data structure with index does not exist."},
    };
    for (const Case& c : cases) {
        CallBuiltin(c.name, {Value(c.sprite), Value(c.list)});
        EXPECT_EQ(errors.Take(), c.message) << c.name;
    }
    // The two names from the first call are still there, so a refused call neither clears the list
    // nor appends to it.
    EXPECT_EQ(ListTexts(list).size(), 2u) << "nothing filled after a report";
}

TEST_F(SkeletonFunctionsTest, BoundsAndTheSlotUnderAPoint)
{
    hero.m_x = 32;
    hero.m_y = 24;
    CSkeletonInstance* state = hero.GetSkeletonInstance();
    // Poses the skeleton at the instance's position with scale 1 and no rotation, so the expected
    // numbers below can be worked out from (32, 24).
    state->UpdatePose(0, 32, 24, 1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(CallBuiltin("skeleton_get_num_bounds", {}, &hero).Real(), 1.0);
    // Left, top, right, bottom of a box reaching 16 to either side of the position: 32 - 16, 24 -
    // 16, 32 + 16, 24 + 16.
    EXPECT_EQ(CallBuiltin("skeleton_get_minmax", {}, &hero).Row(), (std::vector<double>{16, 8, 48, 40}));
    const Value bounds = CallBuiltin("skeleton_get_bounds", {Value(0)}, &hero);
    // The point count, the name, then an x and a y per point: 2 + 4 * 2 = 10.
    ASSERT_EQ(bounds.Length(), 10);
    EXPECT_EQ(bounds.At(0).real, 4.0);
    EXPECT_STREQ(StringValueText(&bounds.At(1)), "box");
    const Value none = CallBuiltin("skeleton_get_bounds", {Value(3)}, &hero);
    // An index past the last bounds gives the same layout with no points: a count of 0 and an
    // empty name.
    ASSERT_EQ(none.Length(), 2);
    EXPECT_EQ(none.At(0).real, 0.0);
    EXPECT_STREQ(StringValueText(&none.At(1)), "");

    const int32_t list = NewList();
    CallBuiltin("skeleton_find_slot", {Value(33), Value(25), Value(list)}, &hero);
    // The order counts as well as the names, with "front" listed before "back".
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"hitbox", "front", "back"}));
    CallBuiltin("skeleton_find_slot", {Value(33), Value(25), Value(999)}, &hero);
    EXPECT_EQ(errors.Take(), "Data structure with index does not exist.");
}

TEST_F(SkeletonFunctionsTest, TheSlotUnderAPointIsFoundAtTheImageIndexAsTheScriptReadsIt)
{
    hero.m_x = 32;
    hero.m_y = 24;
    CSkeletonInstance* state = hero.GetSkeletonInstance();
    const CSprite* sprite = Sprite_Get(m_skeletonSprite);
    // Read at 0.8 of "idle", then "walk" (longer) goes on track 0 without
    // the index being read: the next read keeps the place, 0.8 of "walk"
    // (1.6 s, the body 16 right, the front square over 40..56) where the
    // stored index alone would pose 1 s (34..50).
    state->SetAnimation("idle");
    const float idleFrames = state->GetTrackFrameCount(sprite, 0);
    hero.m_imageIndex = 0.8f * idleFrames;
    // Called for its side effect: the index is now known to have been read against the length of
    // "idle".
    hero.GetImageIndex();
    state->SetAnimation("walk");
    const float walkFrames = state->GetTrackFrameCount(sprite, 0);
    // With equal lengths the rescaled and the stored index would be the same, and the checks below
    // would prove nothing.
    ASSERT_GT(walkFrames, idleFrames);

    const int32_t list = NewList();
    // x 53 is inside 40..56 but outside 34..50, so "front" is found only if the call rescales the
    // index before posing.
    EXPECT_EQ(CallBuiltin("skeleton_find_slot", {Value(53), Value(24), Value(list)}, &hero).Real(), 1.0);
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"front", "back"}));
    EXPECT_FLOAT_EQ(hero.m_imageIndex, 0.8f * walkFrames) << "rescaled by the read";
}

TEST_F(SkeletonFunctionsTest, DrawingAnotherInstanceWritesItsConsoleLines)
{
    ConsoleCapture capture;
    const std::vector<Value> pose = {Value(""), Value(""), Value(0), Value(0),        Value(0),
                                     Value(1),  Value(1),  Value(0), Value(0xFFFFFF), Value(1)};
    // The first argument is the instance id for draw_skeleton_instance and the sprite for
    // draw_skeleton; the ten in pose suit both.
    std::vector<Value> args = {Value(123456)};
    args.insert(args.end(), pose.begin(), pose.end());
    // Both calls in this test give -1, so the console text is what shows that the missing instance
    // was noticed.
    EXPECT_EQ(CallBuiltin("draw_skeleton_instance", args).Real(), -1.0);
    EXPECT_NE(capture.console.text.find("skeleton_draw_instance: could not find specified instance 123456\n"),
              std::string::npos);
    // A missing or bitmap sprite draws nothing and reports nothing.
    args[0] = Value(m_bitmapSprite);
    EXPECT_EQ(CallBuiltin("draw_skeleton", args).Real(), -1.0);
    // Covers the first call too: a missing instance gets a console line but raises no script
    // error.
    EXPECT_FALSE(errors.Occurred());
}

}  // namespace
