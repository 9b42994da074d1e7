// Objects' event tables (own and inherited events by type and subtype, kept
// through growth, replacement and the removal of inherited entries) and the
// collision-queried mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "vm/GameObject.h"

namespace {

class GameObjectTest : public ::testing::Test {
protected:
    void TearDown() override { ObjectIndexMap.Clear(HashClearMode::Delete); }

    CObject* Make(int32_t index, int32_t parent = -1)
    {
        auto* object = new CObject(index, nullptr);
        object->m_parentIndex = parent;
        ObjectIndexMap.Insert(index, object);
        if (CObject* up = ObjectIndexMap_Find(parent)) {
            object->m_parent = up;
            up->m_children.Insert(index, object);
        }
        return object;
    }

    // An event whose owner tells the events apart.
    static CObjectEvent* Event(int32_t owner) { return new CObjectEvent(nullptr, owner); }
};

TEST_F(GameObjectTest, EventsAreFoundByTypeAndSubtypeOnly)
{
    CObject* object = Make(0);
    // Keys that share a number in one word or the other must stay apart.
    const std::pair<int32_t, int32_t> keys[] = {{4, 1},  {1, 4},   {0, 0},      {7, 40}, {7, 50},
                                                {8, 64}, {13, 76}, {4, 100000}, {2, 11}, {100000, 0}};
    int32_t owner = 0;
    for (auto [type, subtype] : keys)
        object->AddEvent(type, subtype, Event(owner++));
    EXPECT_EQ(object->EventCount(), 10);
    owner = 0;
    for (auto [type, subtype] : keys) {
        ASSERT_NE(object->GetEventAny(type, subtype), nullptr) << type << "," << subtype;
        EXPECT_EQ(object->GetEventAny(type, subtype)->owner, owner++);
    }
    const std::pair<int32_t, int32_t> absent[] = {{4, 0}, {0, 4}, {7, 41}, {8, 0}, {1, 1}, {5, 100000}};
    for (auto [type, subtype] : absent) {
        EXPECT_EQ(object->GetEventAny(type, subtype), nullptr) << type << "," << subtype;
        EXPECT_FALSE(object->HasEvent(type, subtype));
    }
}

TEST_F(GameObjectTest, ATableThatGrowsKeepsEveryEventAndAReplacedEventTakesItsPlace)
{
    CObject* object = Make(0);
    // Far past the first capacity of 8: the table doubles several times.
    for (int32_t type = 0; type < 15; ++type) {
        for (int32_t subtype = 0; subtype < 20; ++subtype)
            object->AddEvent(type, subtype, Event(type * 100 + subtype));
    }
    EXPECT_EQ(object->EventCount(), 300);
    // Replacing an own event frees the old one (the sanitizer sees a leak
    // or a double free otherwise) and leaves the count alone.
    object->AddEvent(3, 7, Event(-1));
    EXPECT_EQ(object->EventCount(), 300);
    for (int32_t type = 0; type < 15; ++type) {
        for (int32_t subtype = 0; subtype < 20; ++subtype) {
            const CObjectEvent* event = object->GetEventAny(type, subtype);
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->owner, type == 3 && subtype == 7 ? -1 : type * 100 + subtype);
        }
    }
}

TEST_F(GameObjectTest, TheNearestAncestorsEventIsInheritedAndOwnEventsStay)
{
    CObject* a = Make(0);
    CObject* b = Make(1, 0);
    CObject* c = Make(2, 1);
    a->AddEvent(3, 0, Event(0));
    a->AddEvent(0, 0, Event(0));
    b->AddEvent(3, 0, Event(1));
    c->AddEvent(0, 0, Event(2));
    b->InheritParentEvents();
    c->InheritParentEvents();
    EXPECT_EQ(c->GetEventAny(3, 0)->owner, 1);
    EXPECT_EQ(c->GetEventAny(0, 0)->owner, 2);
    EXPECT_EQ(b->GetEventAny(0, 0)->owner, 0);
    // An inherited entry does not replace what the heir has.
    c->AddInheritedEvent(0, 0, a->GetEventAny(0, 0));
    EXPECT_EQ(c->GetEventAny(0, 0)->owner, 2);
    c->AddInheritedEvent(4, 1, a->GetEventAny(3, 0));
    EXPECT_EQ(c->GetEventAny(4, 1)->owner, 0);
}

TEST_F(GameObjectTest, RemovingInheritedEventsKeepsExactlyTheOwnOnes)
{
    // Random mixes of own and inherited entries, so that erased entries sit
    // in runs, at the end of the array and in runs that wrap around it.
    std::mt19937 random(28);
    for (int round = 0; round < 40; ++round) {
        CObject* donor = Make(0);
        CObject* object = Make(1);
        std::vector<std::pair<int32_t, int32_t>> own;
        std::vector<std::pair<int32_t, int32_t>> inherited;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int n = 0; n < count; ++n) {
            const int32_t type = static_cast<int32_t>(random() % 15);
            const int32_t subtype = static_cast<int32_t>(random() % 40);
            if (object->HasEvent(type, subtype))
                continue;
            if (random() % 2 == 0) {
                object->AddEvent(type, subtype, Event(1));
                own.emplace_back(type, subtype);
            } else {
                donor->AddEvent(type, subtype, Event(0));
                object->AddInheritedEvent(type, subtype, donor->GetEventAny(type, subtype));
                inherited.emplace_back(type, subtype);
            }
        }
        object->RemoveInheritedEvents();
        EXPECT_EQ(object->EventCount(), static_cast<int32_t>(own.size()));
        for (auto [type, subtype] : own) {
            ASSERT_NE(object->GetEventAny(type, subtype), nullptr);
            EXPECT_EQ(object->GetEventAny(type, subtype)->owner, 1);
        }
        for (auto [type, subtype] : inherited)
            EXPECT_EQ(object->GetEventAny(type, subtype), nullptr);
        int walked = 0;
        object->ForEachEvent([&walked](int32_t, int32_t, const ObjectEventEntry& entry) {
            EXPECT_FALSE(entry.inherited);
            ++walked;
        });
        EXPECT_EQ(walked, static_cast<int>(own.size()));
        // Inherited again, every entry is found once more.
        for (auto [type, subtype] : inherited)
            object->AddInheritedEvent(type, subtype, donor->GetEventAny(type, subtype));
        for (auto [type, subtype] : inherited) {
            ASSERT_NE(object->GetEventAny(type, subtype), nullptr);
            EXPECT_EQ(object->GetEventAny(type, subtype)->owner, 0);
        }
        ObjectIndexMap.Clear(HashClearMode::Delete);
    }
}

TEST_F(GameObjectTest, TheWalkGivesBackEachEntryWithItsTypeAndSubtype)
{
    CObject* object = Make(0);
    object->AddEvent(4, 12, Event(0));
    object->AddEvent(7, 0, Event(0));
    object->AddEvent(12, 0, Event(0));
    std::vector<std::pair<int32_t, int32_t>> seen;
    object->ForEachEvent(
        [&seen](int32_t type, int32_t subtype, const ObjectEventEntry&) { seen.emplace_back(type, subtype); });
    std::sort(seen.begin(), seen.end());
    const std::vector<std::pair<int32_t, int32_t>> expected = {{4, 12}, {7, 0}, {12, 0}};
    EXPECT_EQ(seen, expected);
}

TEST_F(GameObjectTest, TheQueriedMarkReachesDescendantsUpToAnObjectAlreadyTakingPart)
{
    struct Case {
        const char* name;
        uint32_t childFlags;  // flags the child starts with
        bool grandchildMarked;
    };
    const Case cases[] = {
        {"nothing set", 0, true},
        {"child in a collision pair", GAME_OBJECT_FLAG_IN_COLLISION_PAIR, false},
        {"child already queried", GAME_OBJECT_FLAG_QUERIED, false},
    };
    for (const Case& c : cases) {
        CObject* root = Make(0);
        CObject* child = Make(1, 0);
        CObject* grandchild = Make(2, 1);
        CObject* other = Make(3);
        child->m_flags = c.childFlags;
        root->MarkCollisionQueried();
        EXPECT_NE(root->m_flags & GAME_OBJECT_FLAG_QUERIED, 0u) << c.name;
        EXPECT_EQ((grandchild->m_flags & GAME_OBJECT_FLAG_QUERIED) != 0, c.grandchildMarked) << c.name;
        EXPECT_EQ(other->m_flags & GAME_OBJECT_FLAG_QUERIED, 0u) << c.name;
        // A pair member keeps only its pair flag.
        if (c.childFlags == GAME_OBJECT_FLAG_IN_COLLISION_PAIR) {
            EXPECT_EQ(child->m_flags, GAME_OBJECT_FLAG_IN_COLLISION_PAIR) << c.name;
        }
        ObjectIndexMap.Clear(HashClearMode::Delete);
    }
}

}  // namespace
