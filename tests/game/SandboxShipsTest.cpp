// The sandbox ships that hand out ships and empty the party, run on the
// real player's ship: two talks to a giver add its class to the party, a
// full party gets the new ship in place of the first (the player's own
// ship, destroyed), and the emptier keeps only the first entry.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "game/GameRoom.h"
#include "instance/EventFunctions.h"
#include "instance/InstanceFunctions.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace sandbox_ships_test {

namespace {

namespace V = GameVar;

constexpr int32_t kPlainObject = 7;
constexpr int32_t kHeroObject = 5;
constexpr int32_t kTextboxObject = 25;

// The givers by class, with their base text ids.
struct Giver {
    int32_t object;
    double shipClass;
    double text;
};
const Giver kFighter = {13, 0, 2};
const Giver kCorvette = {14, 1, 6};
const Giver kFreighter = {15, 2, 9};
const Giver kCarrier = {17, 4, 15};
const Giver kPod = {19, 6, 21};
constexpr int32_t kEmptier = 20;

class SandboxShips : public GameRoom {
protected:
    void SetUp() override
    {
        GameRoom::SetUp();
        manager = Create(kPlainObject);
        Game_Global(V::gm) = manager;
        Game_SetSlotOn(manager, V::party, NewList({}));
        hero = Find(Create(kHeroObject));
        ASSERT_NE(hero, nullptr);
    }

    static GameValue Create(int32_t object)
    {
        return Game_Call(nullptr, nullptr, GameBuiltin::instance_create_depth,
                         {Game_Real(0), Game_Real(0), Game_Real(0), Game_Real(object)});
    }
    // The player's ship talks to the ship; the text id that opened (-1 for
    // none), its box closed again.
    double Talk(CInstance* ship)
    {
        Direct_event_user(ship, hero, 0);
        double text = -1;
        for (CInstance* box : Instances(kTextboxObject)) {
            text = ValueToReal(&Game_Own(box, V::text_id));
            Compiled_InstanceDestroy(box, box, 0, nullptr);
        }
        return text;
    }
    std::vector<double> Party() { return ListValues(Game_GetSlotOn(manager, V::party)); }
    static double ClassOf(double ship)
    {
        const GameValue shipClass = Game_GetSlotOn(Game_Real(ship), V::unit_type);
        return ValueToReal(&shipClass);
    }
    static bool Exists(double ship) { return Find(Game_Real(ship)) != nullptr; }

    GameValue manager;
    CInstance* hero = nullptr;
};

TEST_F(SandboxShips, GiversFillThePartyToFourThenReplaceTheFirstShip)
{
    ASSERT_EQ(Party().size(), 1u) << "the player's own ship";
    EXPECT_EQ(ValueToReal(&Game_Own(hero, V::unit)), Party()[0]);

    // Two corvettes and a freighter join, each on a second talk.
    CInstance* corvette = Find(Create(kCorvette.object));
    CInstance* freighter = Find(Create(kFreighter.object));
    ASSERT_NE(corvette, nullptr);
    ASSERT_NE(freighter, nullptr);
    const struct {
        CInstance* ship;
        const Giver& giver;
        double text;
        size_t party;
    } kTalks[] = {
        {corvette, kCorvette, 6, 1}, {corvette, kCorvette, 7, 2},   {corvette, kCorvette, 6, 2},
        {corvette, kCorvette, 7, 3}, {freighter, kFreighter, 9, 3}, {freighter, kFreighter, 10, 4},
    };
    for (const auto& talk : kTalks) {
        EXPECT_EQ(Talk(talk.ship), talk.text);
        ASSERT_EQ(Party().size(), talk.party);
        if (talk.text == talk.giver.text + 1) {
            EXPECT_EQ(ClassOf(Party().back()), talk.giver.shipClass);
        }
    }

    // The fifth: the new ship takes entry 0, the player's own ship there is
    // destroyed and the player's ship flies the new one.
    CInstance* carrier = Find(Create(kCarrier.object));
    ASSERT_NE(carrier, nullptr);
    const std::vector<double> before = Party();
    EXPECT_EQ(Talk(carrier), kCarrier.text);
    EXPECT_EQ(Talk(carrier), kCarrier.text + 2);
    const std::vector<double> after = Party();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(ClassOf(after[0]), kCarrier.shipClass);
    EXPECT_EQ(ValueToReal(&Game_Own(hero, V::unit)), after[0]);
    EXPECT_FALSE(Exists(before[0]));
    EXPECT_EQ(std::vector<double>(after.begin() + 1, after.end()),
              std::vector<double>(before.begin() + 1, before.end()));
}

TEST_F(SandboxShips, EachGiverKeepsItsOwnStage)
{
    CInstance* fighter = Find(Create(kFighter.object));
    CInstance* pod = Find(Create(kPod.object));
    EXPECT_EQ(Talk(fighter), kFighter.text);
    EXPECT_EQ(Talk(pod), kPod.text);
    EXPECT_EQ(Talk(pod), kPod.text + 1);
    // The fighter giver still stands at its second stage.
    EXPECT_EQ(Talk(fighter), kFighter.text + 1);
    const std::vector<double> party = Party();
    ASSERT_EQ(party.size(), 3u);
    EXPECT_EQ(ClassOf(party[1]), kPod.shipClass);
    EXPECT_EQ(ClassOf(party[2]), kFighter.shipClass);
}

TEST_F(SandboxShips, TheEmptierKeepsTheFirstEntryAndLeavesTheOthersStanding)
{
    CInstance* giver = Find(Create(kCorvette.object));
    for (int talk = 0; talk < 4; ++talk)
        Talk(giver);
    const std::vector<double> before = Party();
    ASSERT_EQ(before.size(), 3u);
    CInstance* emptier = Find(Create(kEmptier));
    ASSERT_NE(emptier, nullptr);
    EXPECT_EQ(Talk(emptier), 24);
    EXPECT_EQ(Party(), before);
    EXPECT_EQ(Talk(emptier), 25);
    EXPECT_EQ(Party(), std::vector<double>{before[0]});
    EXPECT_TRUE(Exists(before[1]));
    EXPECT_TRUE(Exists(before[2]));
    EXPECT_EQ(Talk(emptier), 24) << "the third talk explains again";
}

}  // namespace

}  // namespace sandbox_ships_test
