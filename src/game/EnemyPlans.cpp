// An enemy ship's turn (its user event 1): it advances its own plan counter
// through its class's fixed cycle and queues the plan's actions on the
// battle's `action` list, each a new [module, target] array. Drawn targets
// take a list position of max(floor, irandom(size - 2)), remembered in the
// battle's `last_target`, which every enemy ship shares; so the last ship of
// a list is never drawn. Costs and fitted modules are not checked here.
#include <iterator>

#include "ds/MathFunctions.h"
#include "game/BattleRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameObjects.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"

namespace B = GameBuiltin;
namespace V = GameVar;

namespace {

// Module ids the plans use.
enum : int32_t {
    Cover = 2,
    Flanking = 3,
    EvasiveManeuvers = 4,
    Overshields = 8,
    DefensiveLasers = 9,
    PhotonTorpedoes = 10,
    Railgun = 11,
    Lasers = 12,
    PhaseCannon = 14,
    PhasedPolaron = 15,
    MedicBay = 16,
    BlackHole = 18,
};

class Plan {
public:
    Plan(CInstance* self, CInstance* other) : m_self(self), m_other(other)
    {
        const GameValue battle = Game_Real(GameObjectIndex::Battle);
        m_action = Game_GetSlotOn(battle, V::action);
        m_enemies = Game_GetSlotOn(battle, V::enemies);
        m_party = Game_GetSlotOn(Game_Global(V::gm), V::party);
    }

    void Queue(int32_t module, const GameValue& target)
    {
        GameValue entry;
        *GetArrayElementForWrite(&entry, 0) = Game_Real(module);
        *GetArrayElementForWrite(&entry, 1) = target;
        Game_Call(m_self, m_other, B::ds_list_add, {m_action, entry});
    }

    GameValue Party(const ScriptValue& position) { return At(m_party, position); }
    GameValue OwnSide(const ScriptValue& position) { return At(m_enemies, position); }
    GameValue Self() { return Game_GetSlotOn(Game_Real(GameObjectIndex::Battle), V::actor); }
    GameValue LastTarget() { return Game_GetSlotOn(Game_Real(GameObjectIndex::Battle), V::last_target); }

    // A new position over the list, kept as the battle's last_target.
    GameValue Draw(const ScriptValue& list, int32_t floor)
    {
        const GameValue size = Game_Call(m_self, m_other, B::ds_list_size, {GameValue(list)});
        const int64_t drawn = Direct_irandom(Game_ToInt32(ValueToReal(&size) - 2));
        const GameValue position = Game_Real(static_cast<double>(drawn > floor ? drawn : floor));
        Game_SetSlotOn(Game_Real(GameObjectIndex::Battle), V::last_target, position);
        return position;
    }
    GameValue PartyDrawn(int32_t floor = 0) { return Party(Draw(m_party, floor)); }
    GameValue OwnSideDrawn() { return OwnSide(Draw(m_enemies, 0)); }

    const GameValue& PartyList() const { return m_party; }
    const GameValue& Enemies() const { return m_enemies; }
    GameValue Size(const ScriptValue& list) { return Game_Call(m_self, m_other, B::ds_list_size, {GameValue(list)}); }

private:
    GameValue At(const ScriptValue& list, const ScriptValue& position)
    {
        return Game_Call(m_self, m_other, B::ds_list_find_value, {GameValue(list), GameValue(position)});
    }

    CInstance* m_self;
    CInstance* m_other;
    GameValue m_action;
    GameValue m_enemies;
    GameValue m_party;
};

// The last plan number of each class's cycle; -1: no cycle (nothing is
// queued and the counter never wraps).
int32_t LastPlan(const ScriptValue& unitType)
{
    static const int32_t kLast[] = {1, 2, -1, 1, 2, 2, 1};
    for (int32_t c = 0; c < static_cast<int32_t>(std::size(kLast)); ++c)
        if (Game_Equal(unitType, Game_Real(c)))
            return kLast[c];
    return -1;
}

bool Is(const ScriptValue& value, double number)
{
    return Game_Equal(value, Game_Real(number));
}

}  // namespace

void vtl_Object_oUnit_Spaceship_Other_11(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oUnit_Spaceship_Other_11");
    frame.Line(1);
    if (!Compiled_InstanceExists(self, other, GameObjectIndex::Battle))
        return;
    frame.Line(2);
    Game_Own(self, V::turn) += 1;
    const GameValue unitType = Game_Own(self, V::unit_type);
    const int32_t last = LastPlan(unitType);
    frame.Line(3);
    if (last >= 0 && Game_Greater(Game_Own(self, V::turn), Game_Real(last)))
        Game_Own(self, V::turn) = Game_Real(0);
    if (last < 0)
        return;
    const GameValue turn = Game_Own(self, V::turn);
    Plan plan(self, other);
    frame.Line(6);
    if (Is(unitType, 0)) {  // Fighter
        if (Is(turn, 0)) {
            plan.Queue(Lasers, plan.Party(Game_Real(0)));
            plan.Queue(Lasers, plan.Party(Game_Real(0)));
        } else if (Is(turn, 1)) {
            plan.Queue(Flanking, plan.Party(Game_Real(0)));
        }
    } else if (Is(unitType, 1)) {  // Corvette
        if (Is(turn, 0)) {
            plan.Queue(PhaseCannon, plan.PartyDrawn());
        } else if (Is(turn, 1)) {
            // Keeps firing at the ship plan 0 chose, unless the party has
            // shrunk below the remembered position.
            frame.Line(16);
            if (plan.Party(plan.LastTarget()).Kind() == KIND_UNDEFINED)
                plan.Draw(plan.PartyList(), 0);
            plan.Queue(Lasers, plan.Party(plan.LastTarget()));
            plan.Queue(Lasers, plan.Party(plan.LastTarget()));
        } else if (Is(turn, 2)) {
            plan.Queue(EvasiveManeuvers, plan.Self());
        }
    } else if (Is(unitType, 3)) {  // Medi-station
        if (Is(turn, 0))
            plan.Queue(MedicBay, plan.OwnSideDrawn());
        else if (Is(turn, 1))
            plan.Queue(Overshields, plan.Self());
    } else if (Is(unitType, 4)) {  // Carrier
        if (Is(turn, 0))
            plan.Queue(PhasedPolaron, plan.PartyDrawn(1));
        else if (Is(turn, 1))
            plan.Queue(DefensiveLasers, plan.Self());
        else if (Is(turn, 2))
            plan.Queue(Overshields, plan.Self());
    } else if (Is(unitType, 5)) {  // Explorer
        if (Is(turn, 0)) {
            plan.Queue(PhaseCannon, plan.Party(Game_Real(0)));
        } else if (Is(turn, 1)) {
            frame.Line(40);
            if (Game_Greater(plan.Size(plan.Enemies()), Game_Real(1))) {
                plan.Queue(Cover, plan.OwnSide(Game_Real(1)));
            } else {
                plan.Queue(PhaseCannon, plan.Party(Game_Real(0)));
                plan.Queue(PhotonTorpedoes, plan.Party(Game_Real(0)));
                plan.Queue(Overshields, plan.Self());
            }
        } else if (Is(turn, 2)) {
            plan.Queue(BlackHole, plan.Self());
        }
    } else if (Is(unitType, 6)) {  // Assault Pod
        if (Is(turn, 0)) {
            plan.Queue(Railgun, plan.PartyDrawn());
            plan.Queue(EvasiveManeuvers, plan.Self());
        } else if (Is(turn, 1)) {
            plan.Queue(PhaseCannon, plan.PartyDrawn());
            plan.Queue(DefensiveLasers, plan.Self());
        }
    }
}
