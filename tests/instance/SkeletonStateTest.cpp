// An instance's skeleton state: made on first use for a skeleton sprite and
// kept, none for other sprites, gone when the sprite changes, copied with
// the instance; and the image number and index of a skeleton sprite, which
// follow the animation on track 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "SaveAreaFolders.h"
#include "SkeletonSpriteFiles.h"
#include "data/SkeletonInstance.h"
#include "data/Sprite.h"
#include "data/SpriteFile.h"
#include "data/SpriteTable.h"
#include "instance/BoundingBox.h"
#include "instance/CollisionTests.h"
#include "instance/Instance.h"
#include "render/TextureHandle.h"

namespace {

// A skeleton sprite loaded from the hero files, an empty bitmap sprite, and two instances that
// belong to no room. The tests give the instances their sprites themselves.
class SkeletonStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.Written());
        // The folders are set up before the sprite is added, since hero.json is given by name
        // alone.
        m_areas = new SaveAreaFolders(m_files.Path());
        m_skeleton = Sprite_Add("hero.json", 1, false, true, false, false, 0, 0);
        ASSERT_GE(m_skeleton, 0);
        m_empty = Sprite_AddEmpty();
    }
    void TearDown() override
    {
        // The skeleton states are freed first, while the sprites they were made for still exist.
        hero.FreeSkeletonInstance();
        copy.FreeSkeletonInstance();
        Sprite_FreeAll();
        TextureHandle_ForgetAllPages();
        delete m_areas;
    }

    HeroFolder m_files;
    SaveAreaFolders* m_areas = nullptr;
    int32_t m_skeleton = -1, m_empty = -1;
    CInstance hero{100001, 0, 0};
    CInstance copy{100002, 0, 0};
};

TEST_F(SkeletonStateTest, MadeOnFirstUseKeptAndGoneWithTheSprite)
{
    EXPECT_EQ(hero.GetSkeletonInstance(), nullptr) << "no sprite";
    hero.SetSpriteIndex(m_skeleton);
    CSkeletonInstance* state = hero.GetSkeletonInstance();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(hero.GetSkeletonInstance(), state);
    hero.SetSpriteIndex(m_empty);
    // The field is read directly, because GetSkeletonInstance makes a state on demand and could
    // hide whether the old one had gone.
    EXPECT_EQ(hero.m_skeleton, nullptr);
    EXPECT_EQ(hero.GetSkeletonInstance(), nullptr) << "a bitmap sprite has none";
}

TEST_F(SkeletonStateTest, TheImageNumberIsTheAnimationsFramesAndTheIndexKeepsItsPlace)
{
    hero.SetSpriteIndex(m_skeleton);
    EXPECT_EQ(hero.GetImageNumber(), 60) << "2 s at the room speed of 30";
    hero.m_imageIndex = 30.0f;
    EXPECT_FLOAT_EQ(hero.GetImageIndex(), 30.0f);
    // Half-way through the 60 frames of "walk": half-way through "idle"'s
    // 37.5.
    hero.GetSkeletonInstance()->SetAnimation("idle");
    // The place is kept as a share of the length: 30 / 60 * 37.5 = 18.75. The image number below
    // drops the fraction and gives 37, but the index is worked out from the full 37.5.
    EXPECT_FLOAT_EQ(hero.GetImageIndex(), 18.75f);
    EXPECT_EQ(hero.GetImageNumber(), 37);
}

TEST_F(SkeletonStateTest, ACopiedInstanceGetsItsOwnCopyOfTheState)
{
    hero.SetSpriteIndex(m_skeleton);
    // Track 1 and a named skin are set, so the copy has to carry over more than the animation on
    // track 0.
    hero.GetSkeletonInstance()->SetAnimationExt("idle", 1);
    hero.GetSkeletonInstance()->SetSkin("alt");
    copy.CopyFrom(&hero, false);
    ASSERT_NE(copy.m_skeleton, nullptr);
    // The two states must be separate objects, since each instance frees its own in TearDown.
    EXPECT_NE(copy.m_skeleton, hero.m_skeleton);
    EXPECT_STREQ(copy.m_skeleton->GetAnimation(1), "idle");
    EXPECT_STREQ(copy.m_skeleton->GetSkin(), "alt");
}

TEST_F(SkeletonStateTest, TheSkeletonGivesTheBoxAndAnswersThePreciseTests)
{
    hero.SetSpriteIndex(m_skeleton);
    // The hitbox reaches 16 to each side of the position: 32 - 16 = 16 and 32 + 16 = 48 across, 8
    // and 40 down.
    hero.m_x = 32;
    hero.m_y = 24;
    copy.SetSpriteIndex(m_skeleton);
    copy.m_x = 100;
    copy.m_y = 24;
    Compute_BoundingBox(&hero, false);
    EXPECT_EQ((std::vector<int32_t>{hero.m_bboxLeft, hero.m_bboxTop, hero.m_bboxRight, hero.m_bboxBottom}),
              (std::vector<int32_t>{16, 8, 48, 40}))
        << "the hitbox about (32, 24)";
    EXPECT_NE(hero.m_instanceFlags & INSTANCE_PRECISE, 0u);
    EXPECT_TRUE(CollisionTests_Point(&hero, 20, 30, true));
    // x 50 lies just beyond the right edge at 48.
    EXPECT_FALSE(CollisionTests_Point(&hero, 50, 30, true));
    EXPECT_TRUE(CollisionTests_Line(&hero, 0, 24, 63, 24, true));
    EXPECT_FALSE(CollisionTests_Rectangle(&hero, 28, 20, 36, 28, true)) << "inside, crossing no edge";
    // This circle is centred on (20, 20) with radius 10, so it crosses the left edge at x 16.
    EXPECT_TRUE(CollisionTests_Ellipse(&hero, 10, 10, 30, 30, true));
    // With x at 100 the copy's box would start at 84, well past 48. Moved to 50 it starts at 34
    // and overlaps the hero's from 34 to 48.
    EXPECT_FALSE(Collision_Instance(&hero, &copy, true)) << "apart";
    copy.m_x = 50;
    EXPECT_TRUE(Collision_Instance(&hero, &copy, true)) << "the boxes overlap";
    // The answer must not depend on which instance comes first.
    EXPECT_TRUE(Collision_Instance(&copy, &hero, true));
}

}  // namespace
