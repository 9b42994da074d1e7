// The collision and position queries: the same answers through the
// collision tree and through a plain walk of the lists over random scenes,
// and the built-ins' targets, lists and edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "data/Objects.h"
#include "data/Options.h"
#include "data/RoomTable.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "instance/CollisionFunctions.h"
#include "instance/CommandCollision.h"
#include "instance/CollisionTree.h"
#include "instance/CurrentRoom.h"
#include "instance/EventLogFixture.h"
#include "vm/InstanceIdMap.h"
#include "vm/Results.h"

namespace {

// Compares two ways of answering the same collision questions over random scenes, then pins single
// built-ins on scenes small enough to work out by hand. Place enters each new instance in the
// active list, the id map and the tree, UseTree switches the global options between the two ways,
// and Call runs a built-in through the registry. The options, the room and the tree outlive a
// single scene, so a test that builds several must call FreeRunning and then OpenRunningRoom
// between them.
class CollisionQueries : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        OpenRunningRoom();
        LoadGame("object o_rock\nend\nobject o_pebble parent=o_rock\nend\nobject o_ship\nend\n"
                 "object o_wall solid=1\nend\n");
        CollisionFunctions_Register();
        CollisionFunctions_RegisterQueries();
        m_square = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(m_square);
        // The box edges are inclusive: 0 to 15 is 16 pixels, so an instance placed at x = 20
        // covers 20 to 35. The positions in the tests below count on this.
        sprite->bboxRight = sprite->bboxBottom = 15;
        sprite->width = sprite->height = 16;
        sprite->frameCount = 1;
        sprite->precise = false;
        UseTree(false);
    }

    void FreeRunning() override
    {
        // The room goes first and the tree after it, then the options return to the plain walk
        // that SetUp also starts from. Tests call this between scenes too, and the next Place
        // needs an open room again.
        FreeRunningRoom();
        CollisionTree_Delete();
        CollisionTree_AllObjects = false;
        UseTree(false);
    }

    static void UseTree(bool on)
    {
        // Compatibility stays on in both modes because it decides how box edges are rounded when
        // the tree is used. With it off, the tree mode would truncate edges, and the two ways
        // could differ by a pixel for reasons unrelated to the search.
        RunnerOptions.UseCollisionTree = on;
        RunnerOptions.CollisionCompatibility = on;
        // As at a room start: the tree made from the room's instances.
        if (on)
            CollisionTree_Rebuild(false);
    }

    CInstance* Place(const char* object, float x, float y, bool sprite = true)
    {
        // Ids count upward and are not reset between scenes, so no two instances of one test share
        // an id and the id sets can be compared.
        CInstance* instance = Instance_Create(x, y, ++m_lastId, Object_FindByName(object), true);
        if (sprite)
            instance->SetSpriteIndex(m_square);
        RoomActiveInstances.InsertByDepth(instance);
        InstanceIdMap.Insert(instance->m_id, instance);
        // Done in either mode. With the tree on, this is how an instance placed after the last
        // rebuild gets into it.
        CollisionTree_AddInstance(instance);
        return instance;
    }

    static double Call(CInstance* self, const char* name, const std::vector<double>& numbers)
    {
        std::vector<ScriptValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            Result_SetReal(&args[i], numbers[i]);
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        ScriptValue result;
        // A preset that none of the expected answers uses otherwise, so a built-in that leaves its
        // result untouched shows up as -99.
        Result_SetReal(&result, -99);
        BuiltinFunctions[id].routine(&result, self, self, static_cast<int>(args.size()), args.data());
        return result.real;
    }

    static std::set<int32_t> Ids(const InstanceCollector& collected)
    {
        // A set drops the order of the hits, since the tree and the walk need not find them in the
        // same sequence.
        std::set<int32_t> ids;
        for (const CInstance* instance : collected)
            ids.insert(instance->m_id);
        return ids;
    }

    int32_t m_square = -1;
    int32_t m_lastId = 100000;
};

// Every query's set of hits for one scene, taken with the tree on or off.
struct Answers {
    // Three sets per probe and target, pushed in the order rectangle, line, place. FirstDifference
    // decodes the index from this order.
    std::vector<std::set<int32_t>> sets;
    // Eleven values per probe: position_meeting and place_empty for each of the five targets, then
    // one place_free.
    std::vector<bool> truths;
};

// Where two answers first differ: the query (rectangle, line, place) and
// the target, for the failure message.
std::string FirstDifference(const Answers& a, const Answers& b)
{
    // Must keep the order in which the test pushes its sets. Index 7, for example, is 7 % 3 = 1, a
    // line, in group 7 / 3 = 2, the third target of the first probe.
    const char* kinds[] = {"rectangle", "line", "place"};
    for (size_t i = 0; i < a.sets.size() && i < b.sets.size(); ++i) {
        if (a.sets[i] != b.sets[i])
            return std::string(kinds[i % 3]) + " query " + std::to_string(i / 3);
    }
    const char* truths[] = {"position_meeting", "place_empty"};
    for (size_t i = 0; i < a.truths.size() && i < b.truths.size(); ++i) {
        // Within a probe's eleven values, 0 to 9 alternate between the two names and 10 is
        // place_free, which falls back to the first name. The suffix is always added, so the text
        // narrows the query down and the number settles it: 12 % 11 = 1 is place_empty, 21 % 11 =
        // 10 is place_free.
        if (a.truths[i] != b.truths[i])
            return "truth " + std::to_string(i) + " (" + truths[i % 11 < 10 ? (i % 11) % 2 : 0] + " or place_free)";
    }
    return "none";
}

TEST_F(CollisionQueries, TheTreeAndAPlainWalkFindTheSameInstances)
{
    const char* objects[] = {"o_rock", "o_pebble", "o_ship", "o_wall"};
    // -3 means all instances. The o_rock target also covers o_pebble, its child, so the descent to
    // child objects is compared as well.
    const int32_t targets[] = {-3, Object_FindByName("o_rock"), Object_FindByName("o_pebble"),
                               Object_FindByName("o_ship"), Object_FindByName("o_wall")};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // A fixed seed per round, named in the failure message, lets a failing scene be made
        // again.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> place(0.0f, 400.0f);
        std::vector<CInstance*> scene;
        // About one instance in ten gets no sprite, so both ways must also agree on leaving those
        // out.
        for (int n = 0; n < 150; ++n)
            scene.push_back(Place(objects[random() % 4], place(random), place(random), random() % 10 != 0));
        // The caller is itself part of the scene, so leaving it out, or not, is compared too.
        CInstance* self = scene[0];
        std::vector<std::vector<float>> probes;
        // Drawn once before any asking, so all four rounds of answers put identical questions.
        for (int q = 0; q < 30; ++q)
            probes.push_back({place(random), place(random), place(random), place(random)});

        auto ask = [&]() {
            Answers answers;
            for (const auto& p : probes) {
                for (int32_t target : targets) {
                    InstanceCollector hits;
                    Command_CollisionRectangle(self, p[0], p[1], p[0] + 30, p[1] + 20, target, true, true, &hits);
                    answers.sets.push_back(Ids(hits));
                    // The collector is reused, so without clearing it the next set would still
                    // hold the hits of the query before.
                    hits.clear();
                    Command_CollisionLine(self, p[0], p[1], p[2], p[3], target, true, false, &hits);
                    answers.sets.push_back(Ids(hits));
                    hits.clear();
                    Command_InstancePlace(self, p[2], p[3], target, &hits);
                    answers.sets.push_back(Ids(hits));
                    // Asked at whole coordinates, so 123.7 becomes 123, while the other queries
                    // keep their fractions.
                    answers.truths.push_back(Command_PositionMeeting(std::trunc(p[0]), std::trunc(p[1]), target));
                    answers.truths.push_back(Command_PlaceEmpty(self, p[2], p[3], target));
                }
                answers.truths.push_back(Command_PlaceFree(self, p[0], p[1]));
            }
            return answers;
        };
        UseTree(false);
        const Answers walked = ask();
        // Switching on rebuilds the tree from the scene that was just walked, so both answers
        // describe the same instances.
        UseTree(true);
        const Answers searched = ask();
        // And again after everything moved: the tree follows.
        for (CInstance* instance : scene)
            instance->SetPosition(instance->m_x + 7, instance->m_y - 3);
        // Asked without another UseTree, and so without a rebuild: a box left at its old place in
        // the tree would show up here.
        const Answers movedSearched = ask();
        UseTree(false);
        const Answers movedWalked = ask();
        EXPECT_EQ(FirstDifference(walked, searched), "none") << "seed " << seed;
        EXPECT_EQ(FirstDifference(movedWalked, movedSearched), "none") << "seed " << seed << ", after moving";
        FreeRunning();
        OpenRunningRoom();
    }
}

TEST_F(CollisionQueries, PlaceMeetingWithAllAndOtherTargets)
{
    for (bool tree : {false, true}) {
        // The room is still empty here, so in this test the tree is filled by Place alone and not
        // by the rebuild.
        UseTree(tree);
        CInstance* ship = Place("o_ship", 0, 0);
        CInstance* rock = Place("o_rock", 20, 0);
        const double all = -3;
        // At x = 10 the ship would cover 10 to 25 and meet the rock's 20 to 35. At x = 40 it would
        // cover 40 to 55 and miss it.
        EXPECT_EQ(Call(ship, "place_meeting", {10, 0, all}), 1) << "tree " << tree;
        EXPECT_EQ(Call(ship, "place_meeting", {40, 0, all}), 0);
        EXPECT_EQ(Call(ship, "instance_place", {10, 0, all}), rock->m_id) << "never the caller itself";
        EXPECT_EQ(Call(ship, "place_meeting", {10, 0, -1}), 0) << "self: never meets itself";
        EXPECT_EQ(Call(ship, "place_meeting", {10, 0, -4}), 0) << "noone";
        EXPECT_EQ(Call(ship, "place_meeting", {10, 0, static_cast<double>(rock->m_id)}), 1);
        EXPECT_EQ(ship->m_x, 0) << "the query moves nothing";
        EXPECT_EQ(Call(ship, "place_empty", {10, 0}), 0);
        // The ship is the only o_ship, and it does not count against itself, so the place is empty
        // for that target although the rock is there.
        EXPECT_EQ(Call(ship, "place_empty", {10, 0, static_cast<double>(Object_FindByName("o_ship"))}), 1);
        EXPECT_EQ(Call(ship, "place_free", {10, 0}), 1) << "the rock is not solid";
        // The wall covers 50 to 65 and is solid, so the ship tried at 40 to 55 is blocked, where
        // the rock did not block it.
        Place("o_wall", 50, 0);
        EXPECT_EQ(Call(ship, "place_free", {40, 0}), 0);
        FreeRunning();
        OpenRunningRoom();
    }
}

TEST_F(CollisionQueries, ShapeBuiltinsFindDescendantsAndLeaveOutTheCallerWhenAsked)
{
    CInstance* ship = Place("o_ship", 0, 0);
    CInstance* pebble = Place("o_pebble", 100, 100);
    Place("o_rock", 200, 200, false);  // no sprite: never found
    const double rock = Object_FindByName("o_rock");
    const double shipObject = Object_FindByName("o_ship");
    struct Case {
        const char* name;
        std::vector<double> args;
        // The id of the instance found, or -4 for none; for the position_empty, distance and snap
        // cases, a plain number.
        double expected;
    };
    const double p = pebble->m_id;
    // The ship covers 0 to 15 and the pebble 100 to 115 on both axes. The circle about (90, 90)
    // must reach the corner (100, 100), about 14.14 away, so radius 10 misses and 15 hits.
    // Distances run from box to box: 20 - 15 = 5 to the point, and 100 - 15 = 85 on each axis to
    // the pebble. The caller's own object is found unless the last argument is 1.
    const Case cases[] = {
        {"collision_point", {105, 105, rock, 0, 0}, p},
        {"collision_point", {95, 105, rock, 0, 0}, -4},
        {"collision_point", {5, 5, shipObject, 0, 0}, static_cast<double>(ship->m_id)},
        {"collision_point", {5, 5, shipObject, 0, 1}, -4},
        {"collision_rectangle", {90, 90, 100, 100, rock, 0, 0}, p},
        {"collision_rectangle", {0, 0, 10, 10, -1, 0, 0}, -4},
        {"collision_circle", {90, 90, 10, rock, 0, 0}, -4},
        {"collision_circle", {90, 90, 15, rock, 0, 0}, p},
        {"collision_ellipse", {80, 100, 101, 110, rock, 0, 0}, p},
        {"collision_line", {0, 0, 300, 300, rock, 0, 0}, p},
        {"collision_line", {0, 300, 300, 300, rock, 0, 0}, -4},
        {"instance_position", {110, 110, rock}, p},
        {"instance_position", {200, 200, rock}, -4},
        {"position_empty", {110, 110}, 0},
        {"position_empty", {150, 150}, 1},
        {"distance_to_point", {20, 0}, 5},
        {"distance_to_object", {rock}, std::sqrt(85.0 * 85.0 * 2)},
        {"distance_to_object", {-2}, 1000000},
        {"place_snapped", {16, 16}, 1},
    };
    for (const Case& c : cases) {
        std::string args;
        for (double a : c.args)
            args += std::to_string(a) + " ";
        EXPECT_NEAR(Call(ship, c.name, c.args), c.expected, 1e-4) << c.name << "(" << args << ")";
    }
    // 1 is not a multiple of 16, so the horizontal check fails, while a snap of 0 switches that
    // check off.
    ship->SetPosition(1, 0);
    EXPECT_EQ(Call(ship, "place_snapped", {16, 16}), 0);
    EXPECT_EQ(Call(ship, "place_snapped", {0, 16}), 1) << "no horizontal snap";
}

TEST_F(CollisionQueries, ListFormsAppendEveryHitNearestFirstWhenOrdered)
{
    CInstance* ship = Place("o_ship", 0, 10);
    // The farther instance is made first, so the order of creation cannot pass for nearest first.
    CInstance* far = Place("o_rock", 60, 10);
    CInstance* near = Place("o_pebble", 20, 10);
    const double rock = Object_FindByName("o_rock");
    const int32_t list = Ds_ListCreate();
    CDS_List* entries = DsList_GetById(list);
    EXPECT_EQ(Call(ship, "collision_line_list", {0, 15, 100, 15, rock, 0, 1, static_cast<double>(list), 1}), 2);
    // Stops the test here on a wrong size, before the items are read by index.
    ASSERT_EQ(entries->Size(), 2);
    EXPECT_EQ(entries->GetItem(0)->real, near->m_id);
    EXPECT_EQ(entries->GetItem(1)->real, far->m_id);
    EXPECT_EQ(Call(ship, "collision_rectangle_list", {0, 0, 100, 30, -3, 0, 1, static_cast<double>(list), 0}), 2)
        << "not the caller";
    EXPECT_EQ(entries->Size(), 4) << "the list keeps what it held";
    // At x = 30 the ship would cover 30 to 45, which meets the near box, 20 to 35, but not the far
    // one, 60 to 75.
    EXPECT_EQ(Call(ship, "instance_place_list", {30, 10, -3, static_cast<double>(list), 1}), 1);
    EXPECT_EQ(Call(ship, "instance_position_list", {25, 15, -3, static_cast<double>(list)}), 1)
        << "four arguments: unordered";
    EXPECT_EQ(Call(ship, "collision_point_list", {25, 15, rock, 0, 0, -7, 0}), -99) << "no such list: no result";
    // 2 + 2 + 1 + 1 entries; the call with the unknown list added nothing here.
    EXPECT_EQ(entries->Size(), 6);
}

}  // namespace
