// The seven ship classes and create_unit, which makes every ship of the
// game: a new oUnit_Spaceship given its class's name, battle sprite, stats
// and starting modules, then restored to full hull and shields.
#include <iterator>
#include <vector>

#include "ds/MathFunctions.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameObjects.h"
#include "instance/EventFunctions.h"
#include "vm/Results.h"

namespace B = GameBuiltin;
namespace V = GameVar;

namespace {

constexpr int32_t kShipDepth = -300;

struct ShipClass {
    const char* name;
    int32_t sprites[2];  // one of the two battle sprites, at random
    double crew;
    double shieldMax;
    double energyMax;
    double speed;
    // Starting modules in slot order: engine, shield, weapon, special, each
    // system left to right; fitting puts each into its own system's list.
    std::vector<int32_t> modules;
};

const ShipClass kClasses[] = {
    {"Fighter", {16, 17}, 25, 50, 80, 40, {3, 25, 24, 10, 12, 12, 11, 23, 23, 26}},
    {"Corvette", {18, 19}, 25, 50, 70, 50, {4, 25, 24, 10, 12, 14, 23, 26}},
    {"Freighter", {20, 21}, 50, 75, 50, 25, {25, 8, 8, 7, 24, 24, 13, 23, 26, 26}},
    {"Medi-station", {22, 23}, 75, 25, 50, 30, {25, 25, 8, 8, 7, 24, 23, 23, 16, 16, 26}},
    {"Carrier", {26, 27}, 75, 100, 40, 20, {2, 6, 8, 8, 7, 9, 15, 15, 17}},
    {"Explorer", {24, 25}, 50, 75, 60, 40, {2, 5, 25, 8, 8, 24, 10, 12, 14, 18, 26}},
    {"Assault Pod", {28, 29}, 50, 75, 60, 40, {4, 3, 25, 9, 8, 24, 11, 11, 14, 14, 26}},
};

}  // namespace

void vtl_Script_create_unit(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_create_unit");
    Result_SetReal(result, 0);
    frame.Line(1);
    const GameValue shipClass = Game_Arg(argCount, args, 0);
    const GameValue ship =
        Game_Call(self, other, B::instance_create_depth,
                  {Game_Real(0), Game_Real(0), Game_Real(kShipDepth), Game_Real(GameObjectIndex::Spaceship)});
    frame.Line(2);
    Game_SetSlotOn(ship, V::unit_type, shipClass);
    frame.Line(3);
    // Any other class keeps the ship's creation defaults and no slots.
    for (int32_t c = 0; c < static_cast<int32_t>(std::size(kClasses)); ++c) {
        if (!Game_Equal(shipClass, Game_Real(c)))
            continue;
        const ShipClass& entry = kClasses[c];
        frame.Line(4);
        Game_SetSlotOn(ship, V::name, Game_String(entry.name));
        frame.Line(5);
        GameValue sprite0 = Game_Real(entry.sprites[0]);
        GameValue sprite1 = Game_Real(entry.sprites[1]);
        ScriptValue* sprites[] = {&sprite0, &sprite1};
        GameValue sprite;
        Direct_choose(&sprite, 2, sprites);
        Game_SetSlotOn(ship, V::sprite_battle, sprite);
        frame.Line(6);
        Game_SetSlotOn(ship, V::stat_crew, Game_Real(entry.crew));
        Game_SetSlotOn(ship, V::stat_shieldmax, Game_Real(entry.shieldMax));
        Game_SetSlotOn(ship, V::stat_energymax, Game_Real(entry.energyMax));
        Game_SetSlotOn(ship, V::stat_speed, Game_Real(entry.speed));
        frame.Line(10);
        for (int32_t module : entry.modules)
            Game_RunScript(vtl_Script_add_module, self, other, {ship, Game_Real(module)});
        break;
    }
    frame.Line(30);
    Game_With(self, other, Game_Int(ship),
              [](CInstance* unit, CInstance* caller) { Direct_event_user(unit, caller, 0); });
    frame.Line(31);
    *result = ship;
}
