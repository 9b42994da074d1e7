// The in-game menu played through the whole program: X with nothing in
// front of the player's ship opens it, it slides in before it reads a key,
// a slot is refitted with the keys, the Zoom row resizes the window, its
// columns are drawn where the layout puts them, a stat row's label and
// value stand apart, and C backs out and closes it, after which the map
// moves again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/GamePlay.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameTables.h"
#include "instance/Instance.h"
#include "platform/WindowOps.h"
#include "render/GPUTexture.h"
#include "render/GPUTexturePixels.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace game_menu_test {

namespace {

namespace V = GameVar;

constexpr int32_t kHero = 5;
constexpr int32_t kMenu = 24;

// The step of the X that opens the menu; the menu's own first step runs in
// the same frame.
constexpr int kOpen = kClosedStep;
// The menu's 29th step, in which it comes to rest: a key then is lost.
constexpr int kShown = kOpen + 28;

class GameMenu : public GamePlay {
protected:
    // The player's ship faces an empty cell (right of its start) and X is
    // released there.
    void PlanOpening()
    {
        CloseControls();
        plan.Tap(kOpen, GameKey::X);
    }
    void StartAndOpen()
    {
        Start();
        hero = Only(kHero);
        ASSERT_NE(hero, nullptr);
        RunTo(kOpen);
        Place(hero, 112, 144, 0);
        RunTo(kOpen + 1);
        menu = Only(kMenu);
        ASSERT_NE(menu, nullptr);
    }
    // A direction pressed for one step from `step`, or X or C released
    // there; the next step that is free for a key.
    int Key(int step, int key)
    {
        if (key == GameKey::X || key == GameKey::C) {
            plan.Tap(step, key);
            return step + 1;
        }
        plan.Hold(step, step + 1, key);
        return step + 2;
    }
    int Keys(int step, std::initializer_list<int> keys)
    {
        for (int key : keys)
            step = Key(step, key);
        return step;
    }
    int Level()
    {
        return static_cast<int>(Own(menu, V::submenu) + Own(menu, V::submenu2) + Own(menu, V::module_popup));
    }
    static std::vector<double> List(const ScriptValue& list);
    GameValue Manager() { return Game_Global(V::gm); }
    std::vector<double> Spares(int32_t system)
    {
        GameValue lists = Game_GetSlotOn(Manager(), V::inventory);
        return List(lists[system]);
    }
    std::vector<double> Fitted(CInstance* ship, int32_t system) { return List(Game_Own(ship, V::module)[system]); }
    CInstance* Ship(int position)
    {
        const std::vector<double> party = List(Game_GetSlotOn(Manager(), V::party));
        if (position >= static_cast<int>(party.size()))
            return nullptr;
        CInstance* found = nullptr;
        Game_With(nullptr, nullptr, Game_ToInt32(party[static_cast<size_t>(position)]),
                  [&found](CInstance* self, CInstance*) { found = self; });
        return found;
    }

    CInstance* hero = nullptr;
    CInstance* menu = nullptr;
};

std::vector<double> GameMenu::List(const ScriptValue& list)
{
    std::vector<double> out;
    const GameValue handle = list;
    const GameValue size = Game_Call(nullptr, nullptr, GameBuiltin::ds_list_size, {handle});
    for (int32_t i = 0; i < Game_Int(size); ++i) {
        const GameValue entry = Game_Call(nullptr, nullptr, GameBuiltin::ds_list_find_value, {handle, Game_Real(i)});
        out.push_back(ValueToReal(&entry));
    }
    return out;
}

TEST_F(GameMenu, XOpensTheMenuWhichSlidesInRefitsAndClosesWithC)
{
    PlanOpening();
    // X in the step the menu comes to rest is lost; the next one opens the
    // first ship's column.
    plan.Tap(kShown, GameKey::X);
    plan.Tap(kShown + 1, GameKey::X);
    // Shield system, its first slot, the popup, the first spare: fitted.
    int step = Keys(kShown + 2, {
        GameKey::Down, GameKey::X
        , GameKey::X
        , GameKey::Down
    });
    const int refit = step;
    step = Keys(Key(refit, GameKey::X), {GameKey::C, GameKey::C});
    const int close = step;
    Key(close, GameKey::C);
    StartAndOpen();
    EXPECT_EQ(ValueToReal(&Game_Global(V::world_paused)), 1);
    EXPECT_EQ(Own(menu, V::yy), 270) << "a quarter of the way in the first step";
    EXPECT_EQ(Own(menu, V::ship_selected), 0);

    RunTo(kShown);
    EXPECT_GT(Own(menu, V::yy), 0);
    RunTo(kShown + 1);
    EXPECT_EQ(Own(menu, V::yy), 0);
    EXPECT_EQ(Level(), 0);
    RunTo(kShown + 2);
    EXPECT_EQ(Level(), 1);

    CInstance* ship = Ship(0);
    ASSERT_NE(ship, nullptr);
    // The game starts with one Cover engine and three Overshields spare.
    EXPECT_EQ(Spares(ModuleSystem::Shield), (std::vector<double>{8, 8, 8}));
    EXPECT_EQ(Fitted(ship, ModuleSystem::Shield), (std::vector<double>{EmptySlot::Shield}));
    RunTo(refit);
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(Own(menu, V::module_selection), ModuleSystem::Shield);
    EXPECT_EQ(Own(menu, V::module_popup_select), 0);
    RunTo(refit + 1);
    EXPECT_EQ(Level(), 2);
    EXPECT_EQ(Fitted(ship, ModuleSystem::Shield), (std::vector<double>{8}));
    EXPECT_EQ(Spares(ModuleSystem::Shield), (std::vector<double>{8, 8}));

    RunTo(close);
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(Own(menu, V::despawn), 0);
    // Closing takes 21 steps counting the one of the C; then the world
    // moves again.
    RunTo(close + 20);
    ASSERT_EQ(Only(kMenu), menu);
    EXPECT_EQ(Own(menu, V::despawn), 1);
    RunTo(close + 21);
    EXPECT_EQ(InstancesOf(kMenu).size(), 0u);
    EXPECT_EQ(ValueToReal(&Game_Global(V::world_paused)), 0);
}

TEST_F(GameMenu, TheZoomRowResizesTheWindow)
{
    PlanOpening();
    // To the Options column, into it, down to Zoom; then left and right.
    const int zoom = Keys(kShown + 1, {
        GameKey::Left, GameKey::X
        , GameKey::Down, GameKey::Down
    });
    const int right = Key(zoom, GameKey::Left);
    // Levels 2 and 3 in the Options column, and a popup row past the end
    // of the (empty) weapon spares: the detail box draws the record of an
    // unknown module, the menu goes on.
    const int popup = Keys(Key(right, GameKey::Right), {
        GameKey::X
        , GameKey::X
        , GameKey::Down
    });
    StartAndOpen();
    RunTo(zoom);
    EXPECT_EQ(Own(menu, V::ship_selected), -1);
    EXPECT_EQ(Own(menu, V::module_selection), 2);
    const double start = ValueToReal(&Game_Global(V::current_zoom));
    const double most = ValueToReal(&Game_Global(V::max_zoom));
    const int width = Window_GetClientWidth();
    ASSERT_GT(start, 1) << "the window can be made smaller";
    RunTo(right);
    EXPECT_EQ(ValueToReal(&Game_Global(V::current_zoom)), start - 1);
    EXPECT_EQ(Window_GetClientWidth(), static_cast<int>(std::lround(width * (start - 1) / start)));
    RunTo(right + 2);
    EXPECT_EQ(ValueToReal(&Game_Global(V::current_zoom)), std::min(start, most));
    EXPECT_EQ(Own(menu, V::ship_selected), -1) << "left and right stay in the column";

    RunTo(popup - 1);
    DrawEventsEnabled = true;
    RunTo(popup);
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(Own(menu, V::module_popup_select), 0);
    RunTo(popup + 1);
    EXPECT_EQ(Only(kMenu), menu);
    EXPECT_EQ(run.Output().find("ERROR"), std::string::npos) << run.Output();
}

// The frames of the column panels along one row of the GUI layer: for each
// run of the frame colour, where it starts and how wide it is, in GUI
// pixels.
struct FrameRun {
    double x;
    double width;
    uint32_t colour;
};

// The screen copy's pixels, its width and the scale of a GUI pixel.
struct Screen {
    uint32_t* pixels = nullptr;
    int width = 0;
    double scale = 1;
    ~Screen() { MemFree(pixels); }
};

bool ReadScreen(Screen* out)
{
    GPUTexture* screen = GPUTexture_GetScreenCopy();
    if (screen == nullptr)
        return false;
    out->width = screen->width;
    out->scale = screen->height / 360.0;
    out->pixels = GPUTexture_ReadPixels(screen, 0, 0, screen->width, screen->height);
    return out->pixels != nullptr;
}

std::vector<FrameRun> FrameRuns(double guiY)
{
    std::vector<FrameRun> runs;
    Screen screen;
    EXPECT_TRUE(ReadScreen(&screen));
    if (screen.pixels == nullptr)
        return runs;
    const int width = screen.width;
    const double scale = screen.scale;
    const uint32_t* row = screen.pixels + static_cast<size_t>(guiY * scale) * width;
    for (int x = 0; x < width;) {
        const uint32_t colour = row[x] & 0xFFFFFF;
        int end = x + 1;
        while (end < width && (row[end] & 0xFFFFFF) == colour)
            ++end;
        if (colour == 0x404040 || colour == 0xFFFFFF)
            runs.push_back({x / scale, (end - x) / scale, colour});
        x = end;
    }
    return runs;
}

TEST_F(GameMenu, ThreeShipsGiveFourColumns152PixelsApart)
{
    PlanOpening();
    // Into the first ship's column for the last frame.
    Key(kShown + 2, GameKey::X);
    StartAndOpen();
    for (double shipClass : {1, 2}) {
        const GameValue id = Game_RunScript(vtl_Script_create_unit, nullptr, nullptr, {Game_Real(shipClass)});
        Game_Call(nullptr, nullptr, GameBuiltin::ds_list_add, {Game_GetSlotOn(Game_Global(V::gm), V::party), id});
    }

    // Below the stat rows and above the module lists, where only the
    // panels' frames are drawn. Each panel has a frame on either side; the
    // layer may be narrower than the 640 pixels the layout assumes (a 4:3
    // monitor), so the columns it cuts off are not looked for.
    constexpr double kRow = 136;
    for (int inside : {-2, 0}) {
        const int step = inside == -2 ? kShown + 2 : kShown + 3;
        RunTo(step - 1);
        DrawEventsEnabled = true;
        RunTo(step);
        DrawEventsEnabled = false;
        std::vector<FrameRun> runs = FrameRuns(kRow);
        // A panel the layer's edge cuts through shows its left frame only.
        if (runs.size() % 2 == 1)
            runs.pop_back();
        ASSERT_GE(runs.size(), 4u);
        for (size_t r = 0; r + 1 < runs.size(); r += 2) {
            const int column = static_cast<int>(r / 2) - 1;
            const FrameRun& left = runs[r];
            const FrameRun& right = runs[r + 1];
            const double centre = (left.x + right.x + right.width) / 2;
            EXPECT_NEAR(centre, 92 + 152 * (column + 1), 1) << "column " << column;
            EXPECT_NEAR(right.x + right.width - left.x, 150, 1) << "column " << column;
            const bool white = column == inside;
            EXPECT_EQ(left.colour, white ? 0xFFFFFFu : 0x404040u) << "column " << column;
            EXPECT_EQ(right.colour, left.colour) << "column " << column;
            EXPECT_NEAR(left.width, white ? 5 : 2, 0.5) << "column " << column;
        }
    }
}

// A word of white text along a band of GUI rows: its first and last GUI
// column with a white pixel. Glyphs of a word stand one pixel apart, so two
// blank columns or more end a word.
struct Word {
    int first;
    int last;
};

std::vector<Word> WhiteWords(const Screen& screen, int guiTop, int guiBottom, int guiLeft, int guiRight)
{
    std::vector<Word> words;
    int blank = 2;
    for (int gx = guiLeft; gx <= guiRight; ++gx) {
        bool white = false;
        const int x = static_cast<int>((gx + 0.5) * screen.scale);
        for (int gy = guiTop; gy <= guiBottom && !white && x < screen.width; ++gy) {
            const int y = static_cast<int>((gy + 0.5) * screen.scale);
            white = (screen.pixels[static_cast<size_t>(y) * screen.width + x] & 0xFFFFFF) == 0xFFFFFF;
        }
        if (!white) {
            ++blank;
            continue;
        }
        if (blank >= 2)
            words.push_back({gx, gx});
        words.back().last = gx;
        blank = 0;
    }
    return words;
}

// Each stat row shows its label from the column's text x and its value
// ending 4 tiles from there, with a word's gap between them, for the
// widest value a ship class has ("100/100", a Carrier's shields).
TEST_F(GameMenu, StatRowsShowTheLabelAndTheValueApart)
{
    PlanOpening();
    StartAndOpen();
    for (double shipClass : {4, 2}) {
        const GameValue id = Game_RunScript(vtl_Script_create_unit, nullptr, nullptr, {Game_Real(shipClass)});
        Game_Call(nullptr, nullptr, GameBuiltin::ds_list_add, {Game_GetSlotOn(Game_Global(V::gm), V::party), id});
    }
    RunTo(kShown);
    DrawEventsEnabled = true;
    RunTo(kShown + 1);
    DrawEventsEnabled = false;
    Screen screen;
    ASSERT_TRUE(ReadScreen(&screen));

    // Four columns 152 pixels apart; the first two ships' columns lie inside
    // even a 4:3 monitor's layer. Stat rows 2 to 4 tiles below the content's
    // top (64); text is 7 rows high.
    for (int ship : {0, 1}) {
        const int textX = static_cast<int>(std::floor(16 + 152 * (ship + 1) + 76 - 32));
        for (int row : {2, 3, 4}) {
            const int y = 64 + 16 * row;
            const std::vector<Word> words = WhiteWords(screen, y, y + 6, textX - 1, textX + 66);
            ASSERT_EQ(words.size(), 2u) << "ship " << ship << " row " << row;
            EXPECT_EQ(words[0].first, textX) << "ship " << ship << " row " << row;
            // The value's last glyph advances one pixel past its ink.
            EXPECT_EQ(words[1].last, textX + 62) << "ship " << ship << " row " << row;
            EXPECT_GE(words[1].first - words[0].last, 3) << "ship " << ship << " row " << row;
        }
    }
}

}  // namespace

}  // namespace game_menu_test
