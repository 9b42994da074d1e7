// The ship object oUnit_Spaceship: its stats, battle states and module
// lists as created, parked off-screen outside battles and drawn with its
// battle sprite in them, and the user events the battle raises at the start
// of its turn (0 restore, 2 and 3 end of states, 4 energy). User event 1,
// the enemy plan, is the battle's.
#include "draw/GraphicsDirect.h"
#include "ds/MathFunctions.h"
#include "game/EffectRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameObjects.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

// Keeps the state of one ship on the instance itself: creation rolls hull and shield within their
// maxima and makes the module lists, and destruction frees those lists. The step and draw events
// branch on in_battle, which they read but do not set, so the code that brings a ship into battle
// has to set it. The user events put timed buffs back to their creation values and refill stats,
// with the maxima as limits.
void vtl_Object_oUnit_Spaceship_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oUnit_Spaceship_Create_0");
    frame.Line(1);
    // The count already includes the ship being created, so the first is "S.S Debug Mk.1". It is a
    // count and not a serial number: with three ships, losing one and creating another gives Mk.3
    // again.
    const GameValue count = Game_Real(Compiled_InstanceNumber(self, other, GameObjectIndex::Spaceship));
    Game_Own(self, V::name) = GameValue(Game_String("S.S Debug Mk.") + Game_Call(self, other, B::string, {count}));
    frame.Line(2);
    Game_Own(self, V::unit_type) = Game_Real(-1);
    frame.Line(4);
    Game_Own(self, V::stat_hullmax) = Game_Real(100);
    frame.Line(5);
    // The maximum has to be set first, as it is the upper end of the roll. irandom includes both
    // ends, so the result is 0 to 100.
    Game_Own(self, V::stat_hull) =
        Game_Real(static_cast<double>(Direct_irandom(Game_Int(Game_Own(self, V::stat_hullmax)))));
    frame.Line(6);
    Game_Own(self, V::stat_shieldmax) = Game_Real(100);
    frame.Line(7);
    Game_Own(self, V::stat_shield) =
        Game_Real(static_cast<double>(Direct_irandom(Game_Int(Game_Own(self, V::stat_shieldmax)))));
    frame.Line(8);
    Game_Own(self, V::stat_energy) = Game_Real(25);
    frame.Line(9);
    Game_Own(self, V::stat_energymax) = Game_Real(100);
    frame.Line(10);
    Game_Own(self, V::stat_crew) = Game_Real(10);
    frame.Line(11);
    Game_Own(self, V::stat_speed) = Game_Real(5);
    frame.Line(12);
    Game_Own(self, V::stat_speed_current) = Game_Real(0);
    frame.Line(14);
    Game_Own(self, V::in_battle) = Game_Real(0);
    frame.Line(15);
    // Used by Draw as the horizontal scale: 1 draws the sprite as it is, -1 mirrors it.
    Game_Own(self, V::flip) = Game_Real(1);
    frame.Line(16);
    // With the start value of 16 for tile this is 24. The globals must have been set before a ship
    // is created.
    Game_Own(self, V::muzzle) = GameValue(Game_Global(V::tile) * 1.5);
    frame.Line(18);
    // The neutral values of the buffs. User event 3 brings back flanked, cover and noshield, user
    // event 2 evasion, covered and noprojectile, so a changed neutral value has to be changed
    // there too.
    Game_Own(self, V::buff_flanked) = Game_Real(0);
    Game_Own(self, V::buff_evasion) = Game_Real(1);
    // Holds the id of the ship covering this one, or -1 for none.
    Game_Own(self, V::buff_covered) = Game_Real(-1);
    Game_Own(self, V::buff_cover) = Game_Real(0);
    Game_Own(self, V::buff_noshield) = Game_Real(0);
    Game_Own(self, V::buff_noprojectile) = Game_Real(0);
    frame.Line(25);
    Game_Own(self, V::turn) = Game_Real(-1);
    frame.Line(27);
    // Built element by element, as a new array of four new lists.
    for (int32_t system = 0; system < ModuleSystem::Count; ++system)
        *GetArrayElementForWrite(&Game_Own(self, V::module), system) = Game_Call(self, other, B::ds_list_create, {});
    frame.Line(32);
    Game_Own(self, V::sprite_world) = Game_Real(30);
    frame.Line(33);
    Game_Own(self, V::sprite_battle) = Game_Real(4);
}

// Data structure lists are not freed with the instance that holds their ids, so each of the lists
// made in Create is destroyed here. Any other holder of these ids must stop using them.
void vtl_Object_oUnit_Spaceship_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oUnit_Spaceship_Destroy_0");
    for (int32_t system = 0; system < ModuleSystem::Count; ++system) {
        frame.Line(1 + system);
        Game_Call(self, other, B::ds_list_destroy, {GameValue(Game_Own(self, V::module)[system])});
    }
}

void vtl_Object_oUnit_Spaceship_Step_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oUnit_Spaceship_Step_0");
    frame.Line(1);
    if (!Game_True(Game_Own(self, V::in_battle))) {
        frame.Line(2);
        // Written on each step outside battle, so a position given to the ship does not last
        // unless in_battle is set as well.
        Game_SetBuiltinVar(self, N::x, Game_Real(-1000));
        frame.Line(3);
        Game_SetBuiltinVar(self, N::y, Game_Real(-1000));
    } else {
        frame.Line(5);
        // With a screen_w of 640, a ship at x 319 is mirrored, while one at exactly 320 keeps its
        // flip.
        if (Game_Less(Game_GetBuiltinVar(self, N::x), GameValue(Game_Global(V::screen_w) / 2.0))) {
            frame.Line(6);
            Game_Own(self, V::flip) = Game_Real(-1);
        }
    }
}

void vtl_Object_oUnit_Spaceship_Draw_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oUnit_Spaceship_Draw_0");
    frame.Line(1);
    // A Draw event replaces the default drawing, so returning here leaves the ship undrawn.
    if (!Game_True(Game_Own(self, V::in_battle)))
        return;
    frame.Line(2);
    // Sub-image 0 is a still picture; flip goes in as the horizontal scale while the vertical
    // scale stays 1.
    DrawSpriteExtDirect(self, Game_Int(Game_Own(self, V::sprite_battle)), 0,
                        Game_Number(Game_GetBuiltinVar(self, N::x)), Game_Number(Game_GetBuiltinVar(self, N::y)),
                        Game_Number(Game_Own(self, V::flip)), 1.0f, 0.0f, GameColour::WhiteWord, 1.0f);
}

// Restore: full hull and shields, half the energy; the crew stays.
void vtl_Object_oUnit_Spaceship_Other_10(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oUnit_Spaceship_Other_10");
    frame.Line(1);
    Game_Own(self, V::stat_hull) = Game_Own(self, V::stat_hullmax);
    frame.Line(2);
    Game_Own(self, V::stat_shield) = Game_Own(self, V::stat_shieldmax);
    frame.Line(3);
    // The energy is set, not added: with a capacity of 100 a ship at 10 rises to 50 and one at 80
    // falls to 50.
    Game_Own(self, V::stat_energy) = GameValue(Game_Own(self, V::stat_energymax) / 2.0);
}

// The states that last until the ship's own next turn.
void vtl_Object_oUnit_Spaceship_Other_12(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oUnit_Spaceship_Other_12");
    frame.Line(1);
    // Neutral evasion is 1, the value from Create, not 0 as for most of the other buffs.
    Game_Own(self, V::buff_evasion) = Game_Real(1);
    frame.Line(3);
    // Every ship this one covers is released; the id reaches the with-block
    // through the global gl_counter.
    Game_Global(V::gl_counter) = Game_GetBuiltinVar(self, N::id);
    frame.Line(4);
    // The block runs once for each ship, this one included, with ship as the instance being looked
    // at.
    Game_With(self, other, GameObjectIndex::Spaceship, [&frame](CInstance* ship, CInstance*) {
        frame.Line(5);
        // A ship covered by somebody else holds a different id and keeps its cover.
        if (Game_Equal(Game_Own(ship, V::buff_covered), Game_Global(V::gl_counter))) {
            frame.Line(6);
            Game_Own(ship, V::buff_covered) = Game_Real(-1);
        }
    });
    frame.Line(8);
    // Back to its start value once the loop has finished. The global is shared, so a caller cannot
    // keep a count in it across this event.
    Game_Global(V::gl_counter) = Game_Real(0);
    frame.Line(10);
    Game_Own(self, V::buff_noprojectile) = Game_Real(0);
}

// Ends the flanked, cover and noshield states. It leaves buff_covered alone, since that link is
// released by the covering ship in user event 2.
void vtl_Object_oUnit_Spaceship_Other_13(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oUnit_Spaceship_Other_13");
    frame.Line(1);
    Game_Own(self, V::buff_flanked) = Game_Real(0);
    frame.Line(2);
    Game_Own(self, V::buff_cover) = Game_Real(0);
    frame.Line(3);
    Game_Own(self, V::buff_noshield) = Game_Real(0);
}

// Energy regained: a fifth of the capacity, never ending above it (so a ship
// above its capacity drops to it), shown over party ships only.
void vtl_Object_oUnit_Spaceship_Other_14(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oUnit_Spaceship_Other_14");
    frame.Line(1);
    // Rounded down to whole points: a capacity of 100 gives 20, one of 24 gives 4.
    GameValue gain = Game_Call(self, other, B::floor, {GameValue(Game_Own(self, V::stat_energymax) / 5.0)});
    frame.Line(2);
    // At 90 of 100 a gain of 20 would reach 110, so it is cut to 10. At exactly the capacity the
    // gain is left as it is.
    if (Game_Greater(GameValue(Game_Own(self, V::stat_energy) + gain), Game_Own(self, V::stat_energymax))) {
        frame.Line(3);
        gain = GameValue(Game_Own(self, V::stat_energymax) - Game_Own(self, V::stat_energy));
    }
    frame.Line(5);
    // Added after the cut, so the stat and the number in the text come from the same gain.
    Game_Own(self, V::stat_energy) += gain;
    frame.Line(7);
    const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
    const GameValue id = Game_GetBuiltinVar(self, N::id);
    // ds_list_find_index returns -1 when the id is not in the list, which is how ships outside the
    // party are left without a text.
    if (!Game_Equal(Game_Call(self, other, B::ds_list_find_index, {party, id}), Game_Real(-1))) {
        frame.Line(8);
        GameValue text = Game_String("+") + Game_Call(self, other, B::string, {gain});
        text += "ENERGY";
        Game_RunScript(vtl_Script_vfx_text, self, other, {id, text});
    }
}
