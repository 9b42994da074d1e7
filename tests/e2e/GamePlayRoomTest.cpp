// The playing room of the game, from its own content, through the whole
// program: the controls box that opens at the start and pages on X, the
// player's ship moving cell by cell with its glide, walls and ships that
// block it, talking to the ship it faces, the room drawn with an open box,
// and Escape back to the title. Keys go in through the window's key
// messages between frames, as a player's would.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "draw/Surface.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "e2e/GamePlay.h"
#include "game/GameCode.h"
#include "game/GameTables.h"
#include "instance/Instance.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/RoomState.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace game_play_room_test {

namespace {

namespace V = GameVar;

constexpr int kKeyEscape = GameKey::Escape;
constexpr int kKeyLeft = GameKey::Left;
constexpr int kKeyUp = GameKey::Up;
constexpr int kKeyRight = GameKey::Right;
constexpr int kKeyX = GameKey::X;

constexpr int32_t kGameManager = 3;
constexpr int32_t kHero = 5;
constexpr int32_t kTextbox = 25;

using GamePlayRoom = GamePlay;

TEST_F(GamePlayRoom, ControlsBoxOpensAtTheStartAndPagesWithX)
{
    CloseControls();
    Start();
    CInstance* manager = Only(kGameManager);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ValueToReal(&Game_Global(V::gm)), manager->m_id);
    CInstance* box = Only(kTextbox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Own(box, V::text_id), -1);
    EXPECT_EQ(OwnText(box, V::name), "Farvane");
    // Half a tile right of and above the point below the screen's middle.
    EXPECT_EQ(box->m_x, 328);
    EXPECT_EQ(box->m_y, 188);
    EXPECT_EQ(ValueToReal(&Game_Global(V::world_paused)), 1);

    // Open after eleven steps, on its first page.
    RunTo(kEnterStep + 11);
    EXPECT_EQ(Own(box, V::appear), 1);
    RunTo(kEnterStep + 12);
    EXPECT_EQ(Own(box, V::appear), 0);
    EXPECT_EQ(Own(box, V::page_display), 0);
    EXPECT_EQ(Own(box, V::letter_display), 1);
    RunTo(kCloseTaps[0]);
    for (int page = 1; page < 4; ++page) {
        RunTo(kCloseTaps[page - 1] + 1);
        EXPECT_EQ(Own(box, V::page_display), page);
        EXPECT_EQ(Own(box, V::disappear), 0);
    }
    // X on the last page closes the box; the world moves again once it has.
    RunTo(kCloseTaps[3] + 1);
    EXPECT_EQ(Own(box, V::disappear), 1);
    EXPECT_EQ(ValueToReal(&Game_Global(V::world_paused)), 1);
    RunTo(kClosedStep);
    EXPECT_EQ(Only(kTextbox), nullptr);
    EXPECT_EQ(ValueToReal(&Game_Global(V::world_paused)), 0);
}

TEST_F(GamePlayRoom, HeroMovesOneCellInTenStepsWithItsGlide)
{
    CloseControls();
    // Right down for one step, then held for thirty.
    plan.Hold(kClosedStep, kClosedStep + 1, kKeyRight);
    plan.Hold(kClosedStep + 20, kClosedStep + 50, kKeyRight);
    Start();
    CInstance* hero = Only(kHero);
    ASSERT_NE(hero, nullptr);
    RunTo(kClosedStep);
    EXPECT_EQ(hero->m_x, 112);
    EXPECT_EQ(hero->m_y, 144);

    // The cell changes at once and the drawn position follows in nine
    // glide steps.
    RunTo(kClosedStep + 1);
    EXPECT_EQ(hero->m_x, 128);
    EXPECT_EQ(Own(hero, V::orientation), 0);
    EXPECT_EQ(Own(hero, V::display_x), 112);
    const double kGlide[] = {113, 114.5, 116.25, 118.125, 120.0625, 122.03125, 124.015625, 126.0078125, 128};
    int step = kClosedStep + 1;
    for (double expected : kGlide) {
        RunTo(++step);
        EXPECT_EQ(Own(hero, V::display_x), expected) << "step " << step;
    }

    // Held on: a new cell every ten steps.
    RunTo(kClosedStep + 20);
    std::vector<int> moves;
    double lastX = hero->m_x;
    for (step = kClosedStep + 20; step < kClosedStep + 51; ++step) {
        RunTo(step + 1);
        if (hero->m_x != lastX)
            moves.push_back(step - (kClosedStep + 20));
        lastX = hero->m_x;
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(hero->m_x, 176);
}

TEST_F(GamePlayRoom, WallsAndShipsBlockTheHeroWhichTurnsTowardThem)
{
    struct Case {
        const char* what;
        double x, y;
        int key;
        double orientation;
    };
    const Case kCases[] = {
        {"the wall at (0, 144) on the left", 16, 144, kKeyLeft, 1},
        {"the first talker at (160, 128) above", 160, 144, kKeyUp, 2},
    };
    CloseControls();
    int step = kClosedStep;
    for (const Case& c : kCases) {
        plan.Hold(step, step + 3, c.key);
        step += 10;
    }
    Start();
    CInstance* hero = Only(kHero);
    ASSERT_NE(hero, nullptr);
    step = kClosedStep;
    for (const Case& c : kCases) {
        RunTo(step);
        Place(hero, c.x, c.y, 3);
        RunTo(step + 5);
        EXPECT_EQ(hero->m_x, c.x) << c.what;
        EXPECT_EQ(hero->m_y, c.y) << c.what;
        EXPECT_EQ(Own(hero, V::display_x), c.x) << c.what;
        EXPECT_EQ(Own(hero, V::movespeed), 0) << c.what;
        EXPECT_EQ(Own(hero, V::orientation), c.orientation) << c.what;
        step += 10;
    }
}

TEST_F(GamePlayRoom, ReleasingXFacingAShipOpensItsText)
{
    struct Case {
        int32_t object;
        double textId;
        const char* name;
        int pages;
        int party;
    };
    // The hero stands below each ship, facing up; the ship turns down.
    const Case kCases[] = {
        {14, 6, "S.S Corvette stocks", 2, 1},
        // The second talk to the same ship: a corvette joins the party.
        {14, 7, "S.S Corvette stocks", 1, 2},
        {20, 24, "S.S Empty Party", 2, 2},
        // The second talk to the emptying ship with the party emptied
        // beforehand (as only a lost battle can): nothing is read from the
        // empty list and nothing is put into it.
        {20, 25, "S.S Empty Party", 1, 0},
        // A plain talker, last: its nine pages are not paged through.
        {9, 0, "S.S. Debugger", 0, 0},
    };
    CloseControls();
    std::vector<int> talks;
    int step = kClosedStep;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        talks.push_back(step);
        plan.Tap(step, kKeyX);
        step = PageThrough(step + 12, kCases[i].pages);
    }
    Start();
    CInstance* hero = Only(kHero);
    ASSERT_NE(hero, nullptr);
    CInstance* manager = Only(kGameManager);
    ASSERT_NE(manager, nullptr);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        CInstance* ship = Only(c.object);
        ASSERT_NE(ship, nullptr);
        RunTo(talks[i]);
        ASSERT_EQ(Only(kTextbox), nullptr);
        if (c.textId == 25)
            DsList_GetById(Game_Int(Game_GetSlotOn(Game_Global(V::gm), V::party)))->Clear();
        Place(hero, ship->m_x, ship->m_y + 16, 2);
        RunTo(talks[i] + 1);
        CInstance* box = Only(kTextbox);
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(Own(box, V::text_id), c.textId) << c.name;
        EXPECT_EQ(OwnText(box, V::name), c.name);
        EXPECT_EQ(box->m_x, ship->m_x + 8) << c.name;
        EXPECT_EQ(box->m_y, ship->m_y - 8) << c.name;
        EXPECT_EQ(Own(ship, V::orientation), 3) << c.name;
        EXPECT_EQ(ValueToReal(&Game_Global(V::world_paused)), 1);
        const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
        CDS_List* list = DsList_GetById(Game_Int(party));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Size(), c.party) << c.name;
    }
}

TEST_F(GamePlayRoom, MapWithAnOpenBoxShowsTheBoxFrameAndItsText)
{
    Start();
    // The box is open and its first line revealed; the frame after is drawn.
    RunTo(kEnterStep + 45);
    DrawEventsEnabled = true;
    RunTo(kEnterStep + 46);
    const int width = g_AppSurface.width;
    const int height = g_AppSurface.height;
    ASSERT_GT(width, 0);
    uint32_t* pixels = Surface_GrabRect(g_AppSurface.id, 0, 0, width, height);
    ASSERT_NE(pixels, nullptr);
    const double scale = height / 360.0;
    auto at = [&](double x, double y) {
        const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
        return pixels[static_cast<size_t>(py) * width + px] & 0xFFFFFF;
    };
    auto whiteIn = [&](double x0, double y0, double x1, double y1) {
        int count = 0;
        for (double y = y0; y < y1; y += 1.0 / scale)
            for (double x = x0; x < x1; x += 1.0 / scale)
                if (at(x, y) == 0xFFFFFF)
                    ++count;
        return count;
    };
    // The box's sprite is centred on x 328 with its bottom at y 188: its
    // light blue frame runs along x 176 and along y 128 and 187, and
    // nothing of it lies outside.
    constexpr uint32_t kFrame = 0xFFDC50;  // (80, 220, 255) as read back
    EXPECT_EQ(at(300, 128), kFrame) << "top edge";
    EXPECT_EQ(at(300, 187), kFrame) << "bottom edge";
    EXPECT_EQ(at(176, 150), kFrame) << "left edge";
    EXPECT_NE(at(300, 189), kFrame) << "below the box";
    EXPECT_NE(at(175, 150), kFrame) << "left of the box";
    EXPECT_NE(at(300, 126), kFrame) << "above the box";
    // White text where the name and the first line stand.
    EXPECT_GT(whiteIn(190, 144, 190 + 7 * 6, 152), 20) << "the name \"Farvane\"";
    EXPECT_GT(whiteIn(196, 158, 196 + 30 * 6, 166), 60) << "the first line";
    MemFree(pixels);
}

TEST_F(GamePlayRoom, ReleasingEscapeGoesToTheTitleWithoutTheManagersDestroy)
{
    plan.Tap(kEnterStep + 5, kKeyEscape);
    Start();
    const double manager = ValueToReal(&Game_Global(V::gm));
    ASSERT_GT(manager, 0);
    RunTo(kEnterStep + 5);
    EXPECT_EQ(CurrentRoomIndex, 2);
    RunTo(kEnterStep + 6);
    EXPECT_EQ(CurrentRoomIndex, 1);
    // Leaving the room ends its instances without their Destroy events: gm
    // still names the manager that is gone.
    EXPECT_EQ(ValueToReal(&Game_Global(V::gm)), manager);
    EXPECT_EQ(InstancesOf(kGameManager).size(), 0u);
}

}  // namespace

}  // namespace game_play_room_test
