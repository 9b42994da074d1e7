// The game's data file as the runtime loads it: what the compiled code
// names by index is there with the properties it relies on (objects'
// parents, sprites and persistence, sprite frame counts and boxes, font 0's
// glyphs, rooms 0 to 2 with the first room's creation code).
#include <gtest/gtest.h>

#include "data/Font.h"
#include "data/FontTable.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "game/GameFixture.h"
#include "room/Room.h"
#include "vm/GameObject.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace game_data_test {

namespace {

class GameData : public GameFixture {};

TEST_F(GameData, ObjectsSpritesFontAndRoomsAsTheCodeNamesThem)
{
    LoadGame();
    for (int32_t i = 0; i < 44; ++i) {
        const CObject* object = ObjectIndexMap_Find(i);
        ASSERT_NE(object, nullptr) << i;
        EXPECT_EQ((object->m_flags & GAME_OBJECT_FLAG_PERSISTENT) != 0, i == 0) << object->m_name;
    }
    EXPECT_EQ(ObjectIndexMap_Find(44), nullptr);
    // The family the map code relies on: hero and sandbox ships are map
    // ships, map ships are interaction points, which are obstacles.
    for (int32_t i : {5, 9, 15, 23})
        EXPECT_EQ(ObjectIndexMap_Find(i)->m_parentIndex, 6) << i;
    EXPECT_EQ(ObjectIndexMap_Find(6)->m_parentIndex, 8);
    EXPECT_EQ(ObjectIndexMap_Find(8)->m_parentIndex, 7);
    for (int32_t i : {0, 2, 24})
        EXPECT_EQ(ObjectIndexMap_Find(i)->m_spriteIndex, -1) << "no Draw event, so no sprite: " << i;

    struct Frames {
        int32_t sprite, atLeast, atMost;
    };
    const Frames kFrames[] = {{7, 2, 2},  {8, 2, 2},   {12, 2, 2},   {13, 12, 99}, {14, 6, 6},
                              {30, 4, 4}, {43, 4, 99}, {34, 13, 99}, {44, 2, 31},  {45, 2, 99}};
    for (int32_t i = 0; i <= 46; ++i)
        ASSERT_TRUE(Sprite_IsValid(i)) << "sprite " << i;
    for (const Frames& f : kFrames) {
        const CSprite* sprite = Sprite_Get(f.sprite);
        EXPECT_GE(sprite->frameCount, f.atLeast) << f.sprite;
        EXPECT_LE(sprite->frameCount, f.atMost) << f.sprite;
    }
    EXPECT_EQ(Sprite_Get(ObjectIndexMap_Find(27)->m_spriteIndex)->frameCount, Sprite_Get(44)->frameCount);
    EXPECT_EQ(Sprite_Get(ObjectIndexMap_Find(3)->m_spriteIndex)->frameCount, Sprite_Get(45)->frameCount);
    // Map cells and walls: the box is the whole 16 x 16 cell; the battle
    // ship's box runs from 20 above its point to 3 below.
    for (int32_t i : {2, 3}) {
        const CSprite* cell = Sprite_Get(i);
        EXPECT_EQ(cell->bboxLeft, 0);
        EXPECT_EQ(cell->bboxTop, 0);
        EXPECT_EQ(cell->bboxRight, 15);
        EXPECT_EQ(cell->bboxBottom, 15);
    }
    const CSprite* ship = Sprite_Get(9);
    EXPECT_EQ(ship->bboxTop - ship->yOrigin, -20);
    EXPECT_EQ(ship->bboxBottom - ship->yOrigin, 3);

    CFontVT* font = Font_Get(0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 126);
    EXPECT_LE(font->GetLineHeight(), 8);
    for (char16_t c = 32; c <= 126; ++c) {
        ASSERT_NE(font->FindGlyph(c), nullptr) << static_cast<int>(c);
        EXPECT_LE(font->GetGlyphAdvance(c), 6) << static_cast<int>(c);
    }

    for (int32_t r = 0; r < 3; ++r)
        ASSERT_TRUE(Room_IsValid(r)) << r;
    EXPECT_FALSE(Room_IsValid(3));
}

}  // namespace

}  // namespace game_data_test
