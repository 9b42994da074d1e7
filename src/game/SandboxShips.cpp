// The sandbox ships: map ships with a fixed speaker name and text id whose
// user event 0 talks (four talkers), hands the player a ship of one class
// (seven), empties the party down to its first ship (one), or starts a
// battle of one difficulty (three). All but the talkers work in two stages kept in interact2:
// the first talk explains, the second acts, the third explains again.
#include "game/BattleRoutines.h"
#include "game/GameCode.h"
#include "game/FleetRoutines.h"
#include "game/GameObjects.h"
#include "game/GameRoutines.h"
#include "instance/EventFunctions.h"
#include "instance/InstanceFunctions.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace V = GameVar;

namespace {

// Gives each sandbox ship its name and first text id at creation through SetUp, then answers user
// event 0 through Talk, AddShip, Fight or the party-emptying body. The interaction slot is a base
// id: the explaining text is the base itself, and outcomes use base + 1 and base + 2. Ship-giving
// and emptying edit the one party list that Game_Party returns. In the two-stage ships Flip comes
// last, after the branch has read the stage.
constexpr double kPartyMax = 4;
// The name the four talkers share.
constexpr const char* kTalkerName = "S.S. Debugger";

// The inherited Create runs first, so the name and text id given here replace whatever it set for
// them.
void SetUp(CInstance* self, CInstance* other, const char* name, double interaction)
{
    Direct_event_inherited(self, other);
    Game_Own(self, V::name) = Game_String(name);
    Game_Own(self, V::interaction) = Game_Real(interaction);
}

void OpenText(CInstance* self, CInstance* other, const ScriptValue& id)
{
    Game_RunScript(vtl_Script_interact_event, self, other, {GameValue(id)});
}

// True becomes 0 and anything else becomes 1, so the stage alternates 0, 1, 0 from talk to talk.
void Flip(CInstance* self)
{
    Game_Own(self, V::interact2) = Game_Real(Game_True(Game_Own(self, V::interact2)) ? 0 : 1);
}

bool FirstStage(CInstance* self)
{
    return Game_Equal(Game_Own(self, V::interact2), Game_Real(0));
}

// A ship of the class joins a party of fewer than 4; a full party gets it in
// place of its first ship, and the player's old ship is destroyed.
void AddShip(CInstance* self, CInstance* other, GameFrame& frame, double shipClass)
{
    // The base id selects all three texts. For the fighter ship, with base 2, they are 2 to
    // explain, 3 for a ship that joined and 4 for a swap.
    const GameValue text = Game_Own(self, V::interaction);
    frame.Line(2);
    if (FirstStage(self)) {
        frame.Line(3);
        OpenText(self, other, text);
    } else {
        frame.Line(6);
        const GameValue party = Game_Party();
        // A party of 3 still grows to 4; at 4 the swap below keeps the size unchanged.
        if (Game_Less(Game_Call(self, other, B::ds_list_size, {party}), Game_Real(kPartyMax))) {
            frame.Line(7);
            const GameValue ship = Game_RunScript(vtl_Script_create_unit, self, other, {Game_Real(shipClass)});
            Game_Call(self, other, B::ds_list_add, {party, ship});
            frame.Line(8);
            OpenText(self, other, GameValue(text + 1));
        } else {
            frame.Line(11);
            Game_With(self, other, GameObjectIndex::Hero, [&](CInstance* hero, CInstance* withOther) {
                frame.Line(12);
                // Read before the unit slot is overwritten below; afterwards the old ship's id
                // would be lost and the new ship would be the one destroyed.
                const int32_t oldShip = Game_Int(Game_Own(hero, V::unit));
                // The destroy call takes no argument and so acts on self. Entering the old ship
                // first makes it the target instead of the Hero.
                Game_With(hero, withOther, oldShip, [](CInstance* ship, CInstance* shipOther) {
                    Compiled_InstanceDestroy(ship, shipOther, 0, nullptr);
                });
                frame.Line(13);
                Game_Own(hero, V::unit) =
                    Game_RunScript(vtl_Script_create_unit, hero, withOther, {Game_Real(shipClass)});
                frame.Line(14);
                // Only index 0 changes: a party A, B, C, D becomes N, B, C, D. This relies on the
                // Hero's unit being the party's first entry, since the ship destroyed above is
                // found through unit and the entry replaced here by position.
                Game_Call(hero, withOther, B::ds_list_replace, {Game_Party(), Game_Real(0), Game_Own(hero, V::unit)});
            });
            frame.Line(16);
            // Opened after the Hero block, with the sandbox ship as self again, so the text
            // belongs to the ship that was talked to.
            OpenText(self, other, GameValue(text + 2));
        }
    }
    frame.Line(19);
    Flip(self);
}

// There is no stage and no Flip here, so a talker gives the same text at every talk.
void Talk(CInstance* self, CInstance* other, GameFrame& frame)
{
    frame.Line(1);
    OpenText(self, other, Game_Own(self, V::interaction));
}

// The second talk to a fight ship starts the battle of its difficulty,
// without a text.
void Fight(CInstance* self, CInstance* other, GameFrame& frame, double difficulty)
{
    frame.Line(1);
    if (FirstStage(self)) {
        frame.Line(2);
        OpenText(self, other, Game_Own(self, V::interaction));
    } else {
        frame.Line(4);
        Game_RunScript(vtl_Script_start_encounter, self, other, {Game_Real(difficulty)});
    }
    frame.Line(6);
    // Runs after the battle stage too, so the next talk explains again before another battle can
    // start.
    Flip(self);
}

}  // namespace

void vtl_Object_oNPC_debug1_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug1_Create_0");
    frame.Line(1);
    SetUp(self, other, kTalkerName, 0);
}

void vtl_Object_oNPC_debug1_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug1_Other_10");
    Talk(self, other, frame);
}

void vtl_Object_oNPC_debug2_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug2_Create_0");
    frame.Line(1);
    SetUp(self, other, kTalkerName, 1);
}

void vtl_Object_oNPC_debug2_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug2_Other_10");
    Talk(self, other, frame);
}

void vtl_Object_oNPC_debug3_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug3_Create_0");
    frame.Line(1);
    // Ids run across the whole file without overlap: 5 sits between the fighter ship's 2 to 4 and
    // the corvette ship's 6 to 8. A new text has to keep clear of its neighbours' ranges.
    SetUp(self, other, kTalkerName, 5);
}

void vtl_Object_oNPC_debug3_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug3_Other_10");
    Talk(self, other, frame);
}

void vtl_Object_oNPC_debug4_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug4_Create_0");
    frame.Line(1);
    SetUp(self, other, kTalkerName, 26);
}

void vtl_Object_oNPC_debug4_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug4_Other_10");
    Talk(self, other, frame);
}

void vtl_Object_oNPC_debug_addfighter_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addfighter_Create_0");
    frame.Line(1);
    SetUp(self, other, "S.S Fighter stocks", 2);
}

void vtl_Object_oNPC_debug_addfighter_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addfighter_Other_10");
    // The class number is an index into kClasses in ShipClasses.cpp, where 0 is the Fighter.
    // Reordering that table would change which ship is handed out here.
    AddShip(self, other, frame, 0);
}

void vtl_Object_oNPC_debug_addcorvette_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addcorvette_Create_0");
    frame.Line(1);
    SetUp(self, other, "S.S Corvette stocks", 6);
}

void vtl_Object_oNPC_debug_addcorvette_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addcorvette_Other_10");
    AddShip(self, other, frame, 1);
}

void vtl_Object_oNPC_debug_addfreighter_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addfreighter_Create_0");
    frame.Line(1);
    SetUp(self, other, "S.S Freighter stocks", 9);
}

void vtl_Object_oNPC_debug_addfreighter_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addfreighter_Other_10");
    AddShip(self, other, frame, 2);
}

void vtl_Object_oNPC_debug_addmedistation_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addmedistation_Create_0");
    frame.Line(1);
    SetUp(self, other, "S.S Medi-station stocks", 12);
}

void vtl_Object_oNPC_debug_addmedistation_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addmedistation_Other_10");
    AddShip(self, other, frame, 3);
}

void vtl_Object_oNPC_debug_addcarrier_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addcarrier_Create_0");
    frame.Line(1);
    SetUp(self, other, "S.S Carrier stocks", 15);
}

void vtl_Object_oNPC_debug_addcarrier_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addcarrier_Other_10");
    AddShip(self, other, frame, 4);
}

void vtl_Object_oNPC_debug_addexplorer_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addexplorer_Create_0");
    frame.Line(1);
    SetUp(self, other, "S.S Explorer stocks", 18);
}

void vtl_Object_oNPC_debug_addexplorer_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addexplorer_Other_10");
    AddShip(self, other, frame, 5);
}

void vtl_Object_oNPC_debug_addpod_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addpod_Create_0");
    frame.Line(1);
    SetUp(self, other, "S.S Assault Pod stocks", 21);
}

void vtl_Object_oNPC_debug_addpod_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addpod_Other_10");
    // 6 is the last entry of kClasses. A 7 would match none, and create_unit would return a ship
    // without a class name or starting modules.
    AddShip(self, other, frame, 6);
}

void vtl_Object_oNPC_debug_fight1_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_fight1_Create_0");
    frame.Line(1);
    // A fight ship needs a single id, as its second stage opens no text; the three use 27, 28 and
    // 29.
    SetUp(self, other, "S.S Easy fight", 27);
}

void vtl_Object_oNPC_debug_fight1_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_fight1_Other_10");
    Fight(self, other, frame, 0);
}

void vtl_Object_oNPC_debug_fight2_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_fight2_Create_0");
    frame.Line(1);
    SetUp(self, other, "S.S Medium fight", 28);
}

void vtl_Object_oNPC_debug_fight2_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_fight2_Other_10");
    Fight(self, other, frame, 1);
}

void vtl_Object_oNPC_debug_fight3_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_fight3_Create_0");
    frame.Line(1);
    SetUp(self, other, "S.S Hard fight", 29);
}

void vtl_Object_oNPC_debug_fight3_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_fight3_Other_10");
    Fight(self, other, frame, 2);
}

void vtl_Object_oNPC_debug_emptyparty_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_emptyparty_Create_0");
    frame.Line(1);
    // Uses 24 to explain and 25 once the party has been cut down.
    SetUp(self, other, "S.S Empty Party", 24);
}

// The emptying ship keeps only the party's first entry. Only a battle can
// leave the list empty; an empty list stays empty rather than having a
// missing entry read from it.
void vtl_Object_oNPC_debug_emptyparty_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_emptyparty_Other_10");
    frame.Line(1);
    if (FirstStage(self)) {
        frame.Line(2);
        OpenText(self, other, Game_Own(self, V::interaction));
    } else {
        frame.Line(5);
        const GameValue party = Game_Party();
        if (Game_Greater(Game_Call(self, other, B::ds_list_size, {party}), Game_Real(0))) {
            frame.Line(6);
            // Has to be read before the clear, which removes this entry along with the others.
            const GameValue first = Game_Call(self, other, B::ds_list_find_value, {party, Game_Real(0)});
            frame.Line(7);
            // Takes the ids out of the list; unlike the swap in AddShip, this branch makes no
            // destroy call on the ships.
            Game_Call(self, other, B::ds_list_clear, {party});
            frame.Line(8);
            // A party A, B, C ends as A alone, and a party of one ends as it was.
            Game_Call(self, other, B::ds_list_add, {party, first});
        }
        frame.Line(10);
        // Outside the size check, so text 25 opens for an empty party as well.
        OpenText(self, other, GameValue(Game_Own(self, V::interaction) + 1));
    }
    frame.Line(12);
    Flip(self);
}
