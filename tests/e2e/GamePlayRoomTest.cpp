// The playing room of the game, from its own content, through the whole
// program: the controls box that opens at the start and pages on X, the
// player's ship moving cell by cell with its glide, walls and ships that
// block it, talking to the ship it faces, the room drawn with an open box,
// and Escape back to the title. Keys go in through the window's key
// messages between frames, as a player's would.
#include <gtest/gtest.h>


#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

#include "datafile/DescriptionText.h"
#include "datafile/GameDescription.h"
#include "data/GameDataFile.h"
#include "draw/GuiSettings.h"
#include "draw/PixelReadback.h"
#include "draw/Surface.h"
#include "e2e/GameRun.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "game/GameCode.h"
#include "game/GameTables.h"
#include "platform/InputRecord.h"
#include "platform/InputState.h"
#include "vm/Instance.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/RoomState.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"
#include "vm/With.h"

namespace {

namespace V = GameVar;

constexpr int kKeyEscape = 27;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyX = 88;

constexpr int32_t kGameManager = 3;
constexpr int32_t kHero = 5;
constexpr int32_t kTextbox = 25;

// The step in which a key released takes the title room to the playing
// room; the game manager, the hero and the first box exist after it.
constexpr int kEnterStep = 3;
// Steps by which the controls box has been paged through and has closed
// (it opens in eleven steps and closes in ten).
constexpr int kCloseTaps[] = {16, 17, 18, 19};
constexpr int kClosedStep = 31;

// The player's input, step by step, written as a playback file.
class Plan {
public:
    Plan() : m_steps(400) {}
    // Pressed and released between two steps: released, never down.
    void Tap(int step, int key)
    {
        m_steps[step].keyPressed[key] = 1;
        m_steps[step].keyReleased[key] = 1;
        m_steps[step].lastKey = key;
    }
    // Down from one step and released in another.
    void Hold(int from, int to, int key)
    {
        for (int step = from; step < to; ++step) {
            m_steps[step].keyDown[key] = 1;
            m_steps[step].currentKey = key;
        }
        m_steps[from].keyPressed[key] = 1;
        m_steps[to].keyReleased[key] = 1;
        m_steps[to].lastKey = key;
    }
    std::string Write() const
    {
        const std::string path = (std::filesystem::temp_directory_path() / "play-XXXXXX").string();
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        EXPECT_GE(fd, 0);
        FILE* file = fdopen(fd, "wb");
        std::vector<uint8_t> frame(INPUT_RECORD_FRAME_SIZE);
        for (const InputState& state : m_steps) {
            InputRecord_Encode(state, frame.data());
            fwrite(frame.data(), 1, frame.size(), file);
        }
        fclose(file);
        return name.data();
    }

private:
    std::vector<InputState> m_steps;
};

std::string RepoPath(const char* relative)
{
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/")) + "/" + relative;
}

// The active instances of an object and its descendants.
std::vector<CInstance*> InstancesOf(int32_t object)
{
    std::vector<CInstance*> out;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    WithIterator iterator;
    if (WithIterator_Begin(&iterator, &self, &other, object) > 0) {
        do {
            out.push_back(self);
        } while (WithIterator_Next(&iterator, &self));
    }
    WithIterator_End(&iterator, &self, &other);
    return out;
}

CInstance* Only(int32_t object)
{
    const std::vector<CInstance*> found = InstancesOf(object);
    return found.size() == 1 ? found[0] : nullptr;
}

double Own(CInstance* instance, int32_t slot)
{
    return ValueToReal(instance->SlotRef(slot));
}

std::string OwnText(CInstance* instance, int32_t slot)
{
    const char* text = StringValueText(instance->SlotRef(slot));
    return text != nullptr ? text : "";
}

class GamePlayRoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseFile(RepoPath("content/farvane.txt").c_str(), &game, &error)) << error.text;
        run.WriteGame(game);
        CompiledCode_SetFill(CompiledCode_FillInterface);
        // Any key released in the title room starts the game.
        plan.Tap(kEnterStep, 'A');
    }
    void TearDown() override
    {
        if (started) {
            EXPECT_EQ(run.Finish(), 0);
        }
        if (!playback.empty())
            unlink(playback.c_str());
        CompiledCode_SetFill(nullptr);
        g_GUISettings = GUISettings();
    }

    // Starts the game with the plan's input and runs up to the playing room.
    // The room is not drawn (as draw_enable_drawevent (false) does) unless
    // a test draws it: the game's logic does not depend on drawing, and
    // drawing on the software renderer costs the most of a step.
    void Start()
    {
        playback = plan.Write();
        run.Start({"-playback", playback});
        started = true;
        DrawEventsEnabled = false;
        RunTo(kEnterStep + 1);
        ASSERT_EQ(CurrentRoomIndex, 2) << run.Output();
    }
    // Runs until `steps` steps have run in all.
    void RunTo(int steps)
    {
        ASSERT_LE(m_steps, steps);
        ASSERT_EQ(run.Frames(steps - m_steps), steps - m_steps);
        m_steps = steps;
    }
    // Pages through the controls box so that it has closed by kClosedStep.
    void CloseControls()
    {
        for (int step : kCloseTaps)
            plan.Tap(step, kKeyX);
    }
    // Taps X once per page of an open box from a step on; returns the step
    // by which the box has closed. A tap more would talk again.
    int PageThrough(int from, int pages)
    {
        for (int step = from; step < from + pages; ++step)
            plan.Tap(step, kKeyX);
        return from + pages + 11;
    }

    // Puts the player's ship standing on a cell, facing a direction.
    static void Place(CInstance* hero, double x, double y, double orientation)
    {
        hero->SetPosition(static_cast<float>(x), static_cast<float>(y));
        SetOwn(hero, V::display_x, x);
        SetOwn(hero, V::display_y, y);
        SetOwn(hero, V::orientation, orientation);
    }
    static void SetOwn(CInstance* instance, int32_t slot, double value)
    {
        *instance->SlotRef(slot) = Game_Real(value);
    }

    GameRun run;
    Plan plan;
    std::string playback;
    bool started = false;

private:
    int m_steps = 0;
};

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
