// The in-game menu's state and navigation: a row of columns (the Options
// column, -1, then one per party ship), three nested levels inside a column
// (a system or option row, a slot of the system, the exchange popup), the
// refit of a slot from the party's spare modules of its system, the sound,
// music and zoom options, and the slide up from below the screen and back.
//
// Invariants: the level flags are set in the order submenu, submenu2,
// module_popup and cleared in the reverse order; input is read only while
// the menu is fully shown and not closing; in a ship column the row, slot
// and popup counters are wrapped into their lists every step, so the
// display and the next refit always read inside them. A refit moves the old
// module to the spare list and the chosen one out of it, so no module is
// lost or duplicated.
#include "ds/MathFunctions.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameRoutines.h"
#include "instance/EventFunctions.h"
#include "instance/InstanceFunctions.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace V = GameVar;

namespace {

constexpr int32_t kDisplayManagerObject = 0;
// The Options column's rows: Sounds, Music, Zoom.
constexpr double kLastOption = 2;
// The display manager's user events that raise and lower the zoom.
constexpr int32_t kZoomUpEvent = 2;
constexpr int32_t kZoomDownEvent = 3;

// List `index` of an array of list handles (a ship's module, the spare lists).
GameValue ListOf(GameValue lists, const ScriptValue& index)
{
    return GameValue(lists[Game_Int(index)]);
}

GameValue SpareList(const ScriptValue& system)
{
    return ListOf(Game_GetSlotOn(Game_Global(V::gm), V::inventory), system);
}

// Wraps a counter into [low, count - 1]: below low it becomes the last,
// above the last it becomes low.
void Wrap(ScriptValue& counter, double low, const ScriptValue& count)
{
    const GameValue last = GameValue(count - 1);
    if (Game_Less(counter, Game_Real(low)))
        counter = last;
    else if (Game_Greater(counter, last))
        counter = Game_Real(low);
}

// The refit of the selected slot from the open popup: the fitted module
// goes to the spare list of its system, then the slot takes the chosen
// spare (or the system's empty-slot module for "Remove"), which leaves the
// spare list.
void Refit(CInstance* self, CInstance* other, GameFrame& frame)
{
    frame.Line(6);
    Game_Own(self, V::module_popup) = Game_Real(0);
    Game_Own(self, V::input_1) = Game_Real(0);
    frame.Line(8);
    const GameValue unit = Game_Own(self, V::unit_selected);
    const GameValue system = Game_Own(self, V::module_selection);
    const GameValue slot = Game_Own(self, V::module_subselect);
    const GameValue current = Game_ListAt(self, other, ListOf(Game_GetSlotOn(unit, V::module), system), slot);
    frame.Line(11);
    const GameValue choice = Game_Own(self, V::module_popup_select);
    if (Game_Equal(choice, Game_Real(-1))) {
        frame.Line(12);
        Game_RunScript(vtl_Script_add_inventory, self, other, {current});
        frame.Line(13);
        Game_RunScript(vtl_Script_replace_module, self, other, {unit, system, slot, Game_Real(-1)});
        return;
    }
    frame.Line(15);
    Game_RunScript(vtl_Script_add_inventory, self, other, {current});
    frame.Line(16);
    const GameValue chosen = Game_ListAt(self, other, SpareList(system), choice);
    Game_RunScript(vtl_Script_replace_module, self, other, {unit, system, slot, chosen});
    // add_inventory appended at the end, so the position still names the
    // chosen module.
    frame.Line(17);
    Game_RunScript(vtl_Script_remove_inventory, self, other, {Game_ListAt(self, other, SpareList(system), choice)});
}

// Left and right at level 0 move the highlight over the Options column and
// the party's columns, wrapping at both ends.
void ChangeColumn(CInstance* self, CInstance* other, GameFrame& frame)
{
    ScriptValue& column = Game_Own(self, V::ship_selected);
    frame.Line(21);
    if (Game_True(Game_Own(self, V::input_l))) {
        column += -1;
        Game_Own(self, V::module_selection) = Game_Real(0);
    } else if (Game_True(Game_Own(self, V::input_r))) {
        column += 1;
        Game_Own(self, V::module_selection) = Game_Real(0);
    }
    frame.Line(24);
    const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
    const GameValue count = Game_ListSize(self, other, party);
    if (Game_Greater(column, GameValue(count - 1)))
        column = Game_Real(-1);
    else if (Game_Less(column, Game_Real(-1)))
        column = GameValue(count - 1);
    frame.Line(27);
    if (Game_Greater(column, Game_Real(-1)))
        Game_Own(self, V::unit_selected) = Game_ListAt(self, other, party, GameValue(column));
    else
        Game_Own(self, V::unit_selected) = Game_Real(-1);
}

void MenuConfirm(CInstance* self)
{
    if (!Game_True(Game_Own(self, V::input_1)))
        return;
    if (!Game_True(Game_Own(self, V::submenu))) {
        Game_Own(self, V::submenu) = Game_Real(1);
    } else if (!Game_True(Game_Own(self, V::submenu2))) {
        Game_Own(self, V::submenu2) = Game_Real(1);
        Game_Own(self, V::module_subselect) = Game_Real(0);
    } else if (!Game_True(Game_Own(self, V::module_popup))) {
        Game_Own(self, V::module_popup) = Game_Real(1);
        Game_Own(self, V::module_popup_select) = Game_Real(-1);
    }
}

void Back(CInstance* self)
{
    if (!Game_True(Game_Own(self, V::input_2)))
        return;
    if (Game_True(Game_Own(self, V::submenu)) && Game_True(Game_Own(self, V::submenu2)) &&
        Game_True(Game_Own(self, V::module_popup)))
        Game_Own(self, V::module_popup) = Game_Real(0);
    else if (Game_True(Game_Own(self, V::submenu)) && Game_True(Game_Own(self, V::submenu2)))
        Game_Own(self, V::submenu2) = Game_Real(0);
    else if (Game_True(Game_Own(self, V::submenu)))
        Game_Own(self, V::submenu) = Game_Real(0);
}

// Up and down move the counter of the level the menu is at.
void UpDown(CInstance* self)
{
    const bool level1 = Game_True(Game_Own(self, V::submenu)) && !Game_True(Game_Own(self, V::submenu2)) &&
                        !Game_True(Game_Own(self, V::module_popup));
    const bool level2 = Game_True(Game_Own(self, V::submenu)) && Game_True(Game_Own(self, V::submenu2)) &&
                        !Game_True(Game_Own(self, V::module_popup));
    const bool level3 = Game_True(Game_Own(self, V::submenu)) && Game_True(Game_Own(self, V::submenu2)) &&
                        Game_True(Game_Own(self, V::module_popup));
    const struct {
        bool at;
        int32_t counter;
    } kLevels[] = {{level1, V::module_selection}, {level2, V::module_subselect}, {level3, V::module_popup_select}};
    for (const auto& level : kLevels) {
        if (!level.at)
            continue;
        if (Game_True(Game_Own(self, V::input_u)))
            Game_Own(self, level.counter) += -1;
        else if (Game_True(Game_Own(self, V::input_d)))
            Game_Own(self, level.counter) += 1;
    }
}

void WrapShipCounters(CInstance* self, CInstance* other, GameFrame& frame)
{
    const GameValue modules = Game_GetSlotOn(Game_Own(self, V::unit_selected), V::module);
    frame.Line(41);
    Wrap(Game_Own(self, V::module_selection), 0, Game_Call(self, other, B::array_length_1d, {modules}));
    frame.Line(43);
    const GameValue system = Game_Own(self, V::module_selection);
    Wrap(Game_Own(self, V::module_subselect), 0, Game_ListSize(self, other, ListOf(modules, system)));
    frame.Line(45);
    Wrap(Game_Own(self, V::module_popup_select), -1, Game_ListSize(self, other, SpareList(system)));
}

// A level of the Options column one tenth lower or higher, kept within 0..1.
void StepLevel(CInstance* self, int32_t level)
{
    ScriptValue& value = Game_Global(level);
    if (Game_True(Game_Own(self, V::input_l))) {
        if (Game_GreaterEqual(value, Game_Real(0.1)))
            value -= Game_Real(0.1);
    } else if (Game_True(Game_Own(self, V::input_r))) {
        if (Game_LessEqual(value, Game_Real(0.9)))
            value += 0.1;
    }
}

void ZoomEvent(CInstance* self, CInstance* other, int32_t event)
{
    Game_With(self, other, kDisplayManagerObject,
              [event](CInstance* manager, CInstance* menu) { Direct_event_user(manager, menu, event); });
}

void ChangeOption(CInstance* self, CInstance* other, GameFrame& frame)
{
    const GameValue row = Game_Own(self, V::module_selection);
    frame.Line(51);
    if (Game_Equal(row, Game_Real(0)))
        StepLevel(self, V::audio_sound);
    frame.Line(55);
    if (Game_Equal(row, Game_Real(1)))
        StepLevel(self, V::audio_music);
    frame.Line(59);
    if (!Game_Equal(row, Game_Real(kLastOption)))
        return;
    if (Game_True(Game_Own(self, V::input_l))) {
        if (Game_Greater(Game_Global(V::current_zoom), Game_Real(1)))
            ZoomEvent(self, other, kZoomDownEvent);
    } else if (Game_True(Game_Own(self, V::input_r))) {
        if (Game_Less(Game_Global(V::current_zoom), Game_Global(V::max_zoom)))
            ZoomEvent(self, other, kZoomUpEvent);
    }
}

// The shown level moves a quarter of the way to the level and snaps to it
// once within 0.01.
void FollowLevel(CInstance* self, CInstance* other, int32_t shown, int32_t level)
{
    ScriptValue& value = Game_Own(self, shown);
    const GameValue target = Game_Global(level);
    value = Game_Call(self, other, B::lerp, {GameValue(value), target, Game_Real(0.25)});
    const GameValue gap = GameValue(value - target);
    if (Game_Less(Game_Real(Direct_abs(ValueToReal(&gap))), Game_Real(0.01)))
        value = target;
}

void MenuSlide(CInstance* self, CInstance* other, GameFrame& frame)
{
    ScriptValue& yy = Game_Own(self, V::yy);
    const GameValue height = Game_Global(V::screen_h);
    const GameValue speed = Game_Own(self, V::scrollspeed);
    frame.Line(71);
    if (Game_Greater(yy, Game_Real(0)) && !Game_True(Game_Own(self, V::despawn))) {
        yy = Game_Call(self, other, B::lerp, {GameValue(yy), Game_Real(0), speed});
        if (Game_Less(yy, Game_Real(0.1)))
            yy = Game_Real(0);
    } else if (Game_Less(yy, height) && Game_True(Game_Own(self, V::despawn))) {
        frame.Line(75);
        yy = Game_Call(self, other, B::lerp, {GameValue(yy), height, speed});
        const GameValue gap = GameValue(yy - height);
        if (Game_Less(Game_Real(Direct_abs(ValueToReal(&gap))), Game_Real(1))) {
            frame.Line(76);
            Compiled_InstanceDestroy(self, other, 0, nullptr);
        }
    }
}

}  // namespace

void vtl_Object_oMenu_Create_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oMenu_Create_0");
    frame.Line(1);
    Game_Own(self, V::xx) = Game_Real(0);
    Game_Own(self, V::yy) = Game_Global(V::screen_h);
    Game_Own(self, V::despawn) = Game_Real(0);
    Game_Own(self, V::scrollspeed) = Game_Real(0.25);
    frame.Line(6);
    Game_Own(self, V::ship_selected) = Game_Real(0);
    Game_Own(self, V::unit_selected) = Game_Real(-1);
    Game_Own(self, V::module_selection) = Game_Real(0);
    Game_Own(self, V::module_subselect) = Game_Real(0);
    Game_Own(self, V::submenu) = Game_Real(0);
    Game_Own(self, V::submenu2) = Game_Real(0);
    Game_Own(self, V::module_popup) = Game_Real(0);
    Game_Own(self, V::module_popup_select) = Game_Real(-1);
    frame.Line(15);
    Game_Own(self, V::display_audio_sound) = Game_Global(V::audio_sound);
    Game_Own(self, V::display_audio_music) = Game_Global(V::audio_music);
    Game_Own(self, V::selector_position) = Game_Real(-1);
    frame.Line(19);
    for (int32_t slot : {V::input_l, V::input_r, V::input_u, V::input_d})
        Game_Own(self, slot) = Game_Real(0);
    for (int32_t slot : {V::input_hold_l, V::input_hold_r, V::input_hold_u, V::input_hold_d})
        Game_Own(self, slot) = Game_Real(-1);
    for (int32_t slot : {V::input_1, V::input_2})
        Game_Own(self, slot) = Game_Real(0);
}

void vtl_Object_oMenu_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oMenu_Destroy_0");
    frame.Line(1);
    Game_RunScript(vtl_Script_pause_world, self, other, {Game_Real(0)});
}

void vtl_Object_oMenu_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oMenu_Step_0");
    frame.Line(1);
    if (!Game_True(Game_Own(self, V::despawn)) && Game_Equal(Game_Own(self, V::yy), Game_Real(0)))
        Game_RunScript(vtl_Script_player_inputs, self, other, {Game_Real(1)});
    frame.Line(3);
    if (Game_True(Game_Own(self, V::input_2)) && !Game_True(Game_Own(self, V::submenu)))
        Game_Own(self, V::despawn) = Game_Real(1);

    if (!Game_True(Game_Own(self, V::despawn))) {
        frame.Line(5);
        if (Game_Greater(Game_Own(self, V::unit_selected), Game_Real(-1)) && Game_True(Game_Own(self, V::submenu)) &&
            Game_True(Game_Own(self, V::submenu2)) && Game_True(Game_Own(self, V::module_popup)) &&
            Game_True(Game_Own(self, V::input_1)))
            Refit(self, other, frame);
        frame.Line(20);
        if (!Game_True(Game_Own(self, V::submenu)))
            ChangeColumn(self, other, frame);
        frame.Line(30);
        MenuConfirm(self);
        frame.Line(34);
        Back(self);
        frame.Line(38);
        UpDown(self);
        frame.Line(40);
        if (Game_Greater(Game_Own(self, V::unit_selected), Game_Real(-1))) {
            WrapShipCounters(self, other, frame);
        } else {
            frame.Line(48);
            Wrap(Game_Own(self, V::module_selection), 0, Game_Real(kLastOption + 1));
        }
        frame.Line(50);
        if (Game_Equal(Game_Own(self, V::unit_selected), Game_Real(-1)) && Game_True(Game_Own(self, V::submenu)))
            ChangeOption(self, other, frame);
        frame.Line(66);
        FollowLevel(self, other, V::display_audio_sound, V::audio_sound);
        frame.Line(68);
        FollowLevel(self, other, V::display_audio_music, V::audio_music);
    }
    MenuSlide(self, other, frame);
}
