// The in-game menu's state in the running game: the slide in and out, the
// columns and levels as the keys move through them, wrapping, refitting a
// slot from the spare modules, and the sound and music levels. Keys reach
// the menu's own input reader through the runtime's input state, one step
// at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "game/FleetRoutines.h"
#include "game/GameRoom.h"
#include "platform/IO.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace menu_test {

namespace {

namespace V = GameVar;

constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kConfirm = 88;  // X
constexpr int kBack = 67;     // C

constexpr int32_t kPlainObject = 7;
constexpr int32_t kMenuObject = 24;

// The steps the slide in takes with screen_h 360.
constexpr int kSlideInSteps = 29;

using Lists = std::vector<std::vector<double>>;

class Menu : public GameRoom {
protected:
    void SetUp() override
    {
        GameRoom::SetUp();
        memset(&IO_Input, 0, sizeof IO_Input);
        manager = Game_Call(nullptr, nullptr, GameBuiltin::instance_create_depth,
                            {Game_Real(0), Game_Real(0), Game_Real(0), Game_Real(kPlainObject)});
        Game_Global(V::gm) = manager;
        CInstance* gm = Find(manager);
        ASSERT_NE(gm, nullptr);
        Game_Own(gm, V::party) = NewList({});
        for (int32_t s = 0; s < 4; ++s)
            *GetArrayElementForWrite(&Game_Own(gm, V::inventory), s) = NewList({});
    }
    void TearDown() override
    {
        memset(&IO_Input, 0, sizeof IO_Input);
        GameRoom::TearDown();
    }

    // A ship of the class joins the party.
    CInstance* Recruit(double shipClass)
    {
        const GameValue id = Game_RunScript(vtl_Script_create_unit, nullptr, nullptr, {Game_Real(shipClass)});
        CallBuiltin("ds_list_add", {Party(), id});
        return Find(id);
    }
    // The menu as the player's ship opens it: the world paused, then the
    // menu created.
    CInstance* Open()
    {
        Game_Global(V::world_paused) = Game_Real(1);
        const GameValue id = Game_Call(nullptr, nullptr, GameBuiltin::instance_create_depth,
                                       {Game_Real(0), Game_Real(0), Game_Real(0), Game_Real(kMenuObject)});
        menu = Find(id);
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    // Opened and slid in: the next step reads input.
    void OpenShown()
    {
        Open();
        for (int step = 0; step < kSlideInSteps; ++step)
            Step();
        ASSERT_EQ(Own(V::yy), 0);
    }

    // One step with these keys down (directions) or released (X, C).
    void StepWith(std::set<int> keys)
    {
        memset(IO_Input.keyDown, 0, sizeof IO_Input.keyDown);
        memset(IO_Input.keyReleased, 0, sizeof IO_Input.keyReleased);
        for (int key : keys) {
            if (key == kConfirm || key == kBack)
                IO_Input.keyReleased[key] = 1;
            else
                IO_Input.keyDown[key] = 1;
        }
        Step();
    }
    // Keys pressed once together, then let go for a step, so that the
    // next press of a direction is a new one.
    void Press(std::set<int> keys)
    {
        StepWith(keys);
        StepWith({});
    }
    void Press(int key, int times = 1)
    {
        for (int n = 0; n < times; ++n)
            Press(std::set<int>{key});
    }

    double Own(int32_t slot) { return ValueToReal(&Game_Own(menu, slot)); }
    int Level() { return static_cast<int>(Own(V::submenu) + Own(V::submenu2) + Own(V::module_popup)); }
    GameValue Party() { return Game_GetSlotOn(manager, V::party); }
    GameValue Spares(int32_t system) { return GameValue(Game_GetSlotOn(manager, V::inventory)[system]); }
    void SetSpares(int32_t system, std::initializer_list<double> values)
    {
        CallBuiltin("ds_list_clear", {Spares(system)});
        for (double value : values)
            CallBuiltin("ds_list_add", {Spares(system), Game_Real(value)});
    }
    static Lists Modules(CInstance* ship)
    {
        Lists out;
        for (int32_t s = 0; s < 4; ++s)
            out.push_back(ListValues(Game_Own(ship, V::module)[s]));
        return out;
    }
    // Every module the party owns in a system, fitted or spare, empty
    // slots left out, sorted.
    std::vector<double> Owned(CInstance* ship, int32_t system)
    {
        std::vector<double> out = Modules(ship)[system];
        for (double spare : ListValues(Spares(system)))
            out.push_back(spare);
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [](double id) { return id >= static_cast<double>(EmptySlot::Weapon); }),
                  out.end());
        std::sort(out.begin(), out.end());
        return out;
    }
    // From a shown menu at level 0 on the first ship: into its column, to
    // the system, the slot and the popup row.
    void ToPopupRow(int system, int slot, int row)
    {
        Press(kConfirm);
        Press(kDown, system);
        Press(kConfirm);
        Press(kDown, slot);
        Press(kConfirm);
        Press(kDown, row + 1);
        ASSERT_EQ(Level(), 3);
        ASSERT_EQ(Own(V::module_popup_select), row);
    }

    GameValue manager;
    CInstance* menu = nullptr;
};

TEST_F(Menu, SlidesInForTwentyNineStepsAndFirstReadsInputInTheThirtieth)
{
    Recruit(0);
    Recruit(1);
    Open();
    EXPECT_EQ(Own(V::yy), 360);
    EXPECT_EQ(Own(V::selector_position), -1);
    // X released in every step: only the thirtieth step sees it.
    for (int step = 1; step <= kSlideInSteps; ++step) {
        StepWith({kConfirm});
        EXPECT_EQ(Own(V::submenu), 0) << "step " << step;
        EXPECT_EQ(Own(V::yy) == 0, step == kSlideInSteps) << "step " << step;
    }
    EXPECT_EQ(Own(V::yy), 0);
    EXPECT_DOUBLE_EQ(Own(V::unit_selected), ListValues(Party())[0]) << "the first ship's column";
    StepWith({kConfirm});
    EXPECT_EQ(Own(V::submenu), 1);
}

TEST_F(Menu, LeftAndRightMoveOverTheColumnsAndWrapAtLevelZero)
{
    for (double shipClass : {0, 1, 2})
        Recruit(shipClass);
    const std::vector<double> party = ListValues(Party());
    OpenShown();
    EXPECT_EQ(Own(V::ship_selected), 0);
    struct Case {
        int key;
        double column;
    };
    const Case kCases[] = {{kLeft, -1}, {kLeft, 2}, {kRight, -1}, {kRight, 0}, {kRight, 1}};
    for (const Case& c : kCases) {
        Press(c.key);
        EXPECT_EQ(Own(V::ship_selected), c.column);
        EXPECT_EQ(Own(V::unit_selected), c.column < 0 ? -1 : party[static_cast<size_t>(c.column)]);
    }
    // Left and X in one step: the highlight moves, then that column opens.
    Press({kLeft, kConfirm});
    EXPECT_EQ(Own(V::ship_selected), 0);
    EXPECT_EQ(Level(), 1);
    // Inside a column left and right leave the highlight alone.
    Press(kLeft);
    Press(kRight);
    EXPECT_EQ(Own(V::ship_selected), 0);
}

TEST_F(Menu, AnEmptyPartyLeavesOnlyTheOptionsColumn)
{
    Open();
    Step();
    EXPECT_EQ(Own(V::ship_selected), -1);
    EXPECT_EQ(Own(V::unit_selected), -1);
    for (int step = 1; step < kSlideInSteps; ++step)
        Step();
    Press(kLeft);
    EXPECT_EQ(Own(V::ship_selected), -1);
    Press(kRight);
    EXPECT_EQ(Own(V::ship_selected), -1);
}

TEST_F(Menu, ConfirmAndBackWalkTheLevelsOneAtATime)
{
    Recruit(0);
    OpenShown();
    Press(kConfirm);
    EXPECT_EQ(Level(), 1);
    // X and C in one step: one level in, then one out.
    Press({kConfirm, kBack});
    EXPECT_EQ(Level(), 1);
    EXPECT_EQ(Own(V::module_subselect), 0);
    Press(kConfirm);
    Press(kConfirm);
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(Own(V::module_popup_select), -1);
    for (int level = 2; level >= 0; --level) {
        Press(kBack);
        EXPECT_EQ(Level(), level);
        EXPECT_EQ(Own(V::despawn), 0);
    }
    Press(kBack);
    EXPECT_EQ(Own(V::despawn), 1);
}

TEST_F(Menu, UpAndDownWrapOverSystemsSlotsAndPopupRows)
{
    // A Fighter: engine [3, 25], shield [24], weapon [10, 12, 12, 11, 23, 23],
    // special [26].
    Recruit(0);
    SetSpares(ModuleSystem::Weapon, {13, 14});
    OpenShown();
    Press(kConfirm);
    Press(kUp);
    EXPECT_EQ(Own(V::module_selection), ModuleSystem::Special) << "up from the first system";
    Press(kDown);
    EXPECT_EQ(Own(V::module_selection), ModuleSystem::Engine) << "down from the last system";
    Press(kDown, 2);
    Press(kConfirm);
    Press(kUp);
    EXPECT_EQ(Own(V::module_subselect), 5) << "up from the first slot";
    Press(kDown);
    EXPECT_EQ(Own(V::module_subselect), 0) << "down from the last slot";
    Press(kConfirm);
    Press(kUp);
    EXPECT_EQ(Own(V::module_popup_select), 1) << "up from Remove: the last spare";
    Press(kDown);
    EXPECT_EQ(Own(V::module_popup_select), -1) << "down from the last spare: Remove";
}

TEST_F(Menu, RefittingMovesModulesBetweenTheSlotAndTheSparesWithoutLossOrCopies)
{
    struct Case {
        const char* what;
        int system;
        int slot;
        std::vector<double> spares;
        int row;  // -1: Remove
        double fitted;
        std::vector<double> sparesAfter;
    };
    const Case kCases[] = {
        {"a spare in place of a fitted module", ModuleSystem::Engine, 0, {2, 5}, 0, 2, {5, 3}},
        {"a repeated spare: its first entry leaves", ModuleSystem::Engine, 0, {2, 5, 2}, 2, 2, {5, 2, 3}},
        {"Remove on a fitted module", ModuleSystem::Engine, 0, {5}, -1, EmptySlot::Engine, {5, 3}},
        {"Remove on an empty slot", ModuleSystem::Engine, 1, {5}, -1, EmptySlot::Engine, {5}},
        {"a spare into an empty slot", ModuleSystem::Shield, 0, {8, 9}, 1, 9, {8}},
        {"a weapon among repeated ones", ModuleSystem::Weapon, 2, {12, 13}, 0, 12, {13, 12}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CInstance* ship = Recruit(0);
        CallBuiltin("ds_list_clear", {Party()});
        CallBuiltin("ds_list_add", {Party(), Game_GetBuiltinVar(ship, GameName::id)});
        SetSpares(c.system, {});
        for (double spare : c.spares)
            CallBuiltin("ds_list_add", {Spares(c.system), Game_Real(spare)});
        const std::vector<double> owned = Owned(ship, c.system);
        Lists expected = Modules(ship);
        expected[static_cast<size_t>(c.system)][static_cast<size_t>(c.slot)] = c.fitted;

        OpenShown();
        ToPopupRow(c.system, c.slot, c.row);
        Press(kConfirm);
        EXPECT_EQ(Modules(ship), expected);
        EXPECT_EQ(ListValues(Spares(c.system)), c.sparesAfter);
        EXPECT_EQ(Owned(ship, c.system), owned) << "nothing lost, nothing copied";
        // Back in the slot list, and the same X did not open the popup again.
        EXPECT_EQ(Level(), 2);
        CallBuiltin("instance_destroy", {Game_GetBuiltinVar(menu, GameName::id)});
    }
}

TEST_F(Menu, ConfirmAndBackTogetherInThePopupRefitAndLeaveTheSlotList)
{
    CInstance* ship = Recruit(0);
    SetSpares(ModuleSystem::Engine, {5});
    OpenShown();
    ToPopupRow(ModuleSystem::Engine, 0, 0);
    Press({kConfirm, kBack});
    EXPECT_EQ(Modules(ship)[ModuleSystem::Engine], (std::vector<double>{5, 25}));
    EXPECT_EQ(Level(), 1);
}

TEST_F(Menu, TheOptionsColumnRefitsNothing)
{
    Recruit(0);
    SetSpares(ModuleSystem::Engine, {5});
    OpenShown();
    Press(kLeft);
    Press(kConfirm, 3);
    EXPECT_EQ(Level(), 3);
    // Unbounded counters and no refit in the Options column.
    Press(kDown, 4);
    EXPECT_EQ(Own(V::module_popup_select), 3);
    Press(kConfirm);
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(ListValues(Spares(ModuleSystem::Engine)), (std::vector<double>{5}));
}

TEST_F(Menu, SoundAndMusicStepByATenthWithinZeroAndOne)
{
    struct Case {
        int32_t row;
        int32_t level;
        int32_t shown;
    };
    const Case kCases[] = {{0, V::audio_sound, V::display_audio_sound}, {1, V::audio_music, V::display_audio_music}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(GlobalReal(c.level), 1);
        OpenShown();
        Press(kConfirm);
        Press(kDown, c.row);
        ASSERT_EQ(Own(V::module_selection), c.row);
        // The shown level follows a quarter of the way each step and snaps
        // within 0.01: from 1 to 0.9 it arrives in the ninth step.
        StepWith({kLeft});
        EXPECT_NEAR(GlobalReal(c.level), 0.9, 1e-12);
        for (int step = 2; step <= 9; ++step) {
            EXPECT_NE(Own(c.shown), GlobalReal(c.level)) << "step " << step - 1;
            StepWith({});
        }
        EXPECT_EQ(Own(c.shown), GlobalReal(c.level));
        Press(kLeft, 9);
        EXPECT_NEAR(GlobalReal(c.level), 0, 1e-12);
        Press(kLeft);
        EXPECT_NEAR(GlobalReal(c.level), 0, 1e-12) << "an eleventh left";
        Press(kRight, 10);
        EXPECT_NEAR(GlobalReal(c.level), 1, 1e-12);
        Press(kRight);
        EXPECT_NEAR(GlobalReal(c.level), 1, 1e-12) << "an eleventh right";
        CallBuiltin("instance_destroy", {Game_GetBuiltinVar(menu, GameName::id)});
    }
}

TEST_F(Menu, BackAtLevelZeroClosesInTwentyOneStepsAndResumesTheWorld)
{
    Recruit(0);
    OpenShown();
    EXPECT_EQ(GlobalReal(V::world_paused), 1);
    StepWith({kBack});
    EXPECT_EQ(Own(V::despawn), 1);
    int steps = 1;
    // Nothing reacts while closing.
    while (!Instances(kMenuObject).empty() && steps < 100) {
        StepWith({kConfirm});
        ++steps;
        if (!Instances(kMenuObject).empty()) {
            EXPECT_EQ(Own(V::submenu), 0);
        }
    }
    EXPECT_EQ(steps, 21);
    EXPECT_EQ(GlobalReal(V::world_paused), 0);
}

}  // namespace

}  // namespace menu_test
