// Nested lists and maps: a clear destroys what its holder owns and frees the
// ids; a copy, a stale mark or a second holder never destroys a structure it
// does not own, nor a holder a child taken out of its entries; a loop of
// ownership is refused.
#include <gtest/gtest.h>

#include <vector>

#include "ds/DsHelpers.h"
#include "ds/DsTestSupport.h"

namespace {

class DsNesting : public DsFixture {};

TEST_F(DsNesting, ClearDestroysMarkedChildrenAndDeleteDoesNot)
{
    const double list = Num("ds_list_create", {});
    const double map = Num("ds_map_create", {});
    Call("ds_list_add", {list, map});
    Call("ds_list_mark_as_map", {list, 0});
    Call("ds_list_delete", {list, 0});
    EXPECT_EQ(Num("ds_exists", {map, 1}), 1.0);

    Call("ds_list_add", {list, map});
    const DsVal marked = Call("ds_list_mark_as_map", {list, 0});
    EXPECT_EQ(marked.KindWord(), KIND_NUMBER);
    Call("ds_list_clear", {list});
    EXPECT_EQ(Num("ds_exists", {map, 1}), 0.0);
    EXPECT_EQ(Num("ds_map_create", {}), map);
}

TEST_F(DsNesting, MapsDestroyTheirListsAndMapsDownTheTree)
{
    const double outer = Num("ds_map_create", {});
    const double inner = Num("ds_map_create", {});
    const double list = Num("ds_list_create", {});
    EXPECT_EQ(Num("ds_map_add_map", {outer, "m", inner}), 1.0);
    EXPECT_EQ(Num("ds_map_add_list", {inner, "l", list}), 1.0);
    const DsVal found = Call("ds_map_find_value", {outer, "m"});
    EXPECT_EQ(found.KindWord(), KIND_NUMBER);
    EXPECT_EQ(found.Real(), inner);
    Call("ds_map_destroy", {outer});
    EXPECT_EQ(Num("ds_exists", {inner, 1}), 0.0);
    EXPECT_EQ(Num("ds_exists", {list, 2}), 0.0);
}

TEST_F(DsNesting, ACopyOwnsNothingItDidNotMark)
{
    const double source = Num("ds_list_create", {});
    const double copy = Num("ds_list_create", {});
    const double child = Num("ds_map_create", {});
    Call("ds_list_add", {source, child});
    Call("ds_list_mark_as_map", {source, 0});
    Call("ds_list_copy", {copy, source});
    Call("ds_list_clear", {copy});
    EXPECT_EQ(Num("ds_exists", {child, 1}), 1.0);
    Call("ds_list_clear", {source});
    EXPECT_EQ(Num("ds_exists", {child, 1}), 0.0);
}

TEST_F(DsNesting, AStaleMarkNeverDestroysTheStructureThatTookTheId)
{
    const double holder = Num("ds_map_create", {});
    const double child = Num("ds_list_create", {});
    Call("ds_map_add_list", {holder, "k", child});
    Call("ds_list_destroy", {child});
    const double unrelated = Num("ds_list_create", {});
    ASSERT_EQ(unrelated, child);
    Call("ds_map_clear", {holder});
    EXPECT_EQ(Num("ds_exists", {unrelated, 2}), 1.0);
}

TEST_F(DsNesting, TheLastMarkOwnsASharedChild)
{
    const double first = Num("ds_list_create", {});
    const double second = Num("ds_list_create", {});
    const double child = Num("ds_map_create", {});
    for (double l : {first, second}) {
        Call("ds_list_add", {l, child});
        Call("ds_list_mark_as_map", {l, 0});
    }
    Call("ds_list_destroy", {first});
    EXPECT_EQ(Num("ds_exists", {child, 1}), 1.0);
    Call("ds_list_destroy", {second});
    EXPECT_EQ(Num("ds_exists", {child, 1}), 0.0);
}

TEST_F(DsNesting, LoopsOfOwnershipAreRefused)
{
    const double a = Num("ds_map_create", {});
    const double b = Num("ds_map_create", {});
    const double list = Num("ds_list_create", {});

    EXPECT_EQ(Num("ds_map_add_map", {a, "self", a}), 0.0);
    EXPECT_EQ(errors.Take(), "A data structure cannot own itself or its owner");

    EXPECT_EQ(Num("ds_map_add_map", {a, "b", b}), 1.0);
    EXPECT_EQ(Num("ds_map_add_list", {b, "l", list}), 1.0);
    Call("ds_list_add", {list, a});
    Call("ds_list_mark_as_map", {list, 0});
    EXPECT_EQ(errors.Take(), "A data structure cannot own itself or its owner");
    EXPECT_EQ(Num("ds_map_replace_map", {b, "a", a}), 0.0);
    EXPECT_EQ(errors.Take(), "A data structure cannot own itself or its owner");

    EXPECT_EQ(Num("ds_map_replace_map", {a, "x", a}), 0.0);
    EXPECT_EQ(errors.Take(), "Unable to use same map for replace");

    // The refused marks left nothing that a clear could loop on.
    Call("ds_map_destroy", {a});
    EXPECT_EQ(Num("ds_exists", {b, 1}), 0.0);
    EXPECT_EQ(Num("ds_exists", {list, 2}), 0.0);
}

TEST_F(DsNesting, ChainsOfAnyDepthAreBuiltAndLoopsStillRefused)
{
    const char* const refused = "A data structure cannot own itself or its owner";
    // 100,000 maps, each the child of the one before.
    std::vector<double> chain = {Num("ds_map_create", {})};
    for (int i = 1; i < 100000; ++i) {
        chain.push_back(Num("ds_map_create", {}));
        ASSERT_EQ(Num("ds_map_add_map", {chain[i - 1], "c", chain[i]}), 1.0);
    }
    const double root = chain.front();
    const double deepest = chain.back();
    const double middle = chain[chain.size() / 2];
    // The root, and a map in the middle that is owned and owns, under the
    // deepest: loops.
    EXPECT_EQ(Num("ds_map_add_map", {deepest, "loop", root}), 0.0);
    EXPECT_EQ(errors.Take(), refused);
    EXPECT_EQ(Num("ds_map_add_map", {deepest, "loop", middle}), 0.0);
    EXPECT_EQ(errors.Take(), refused);

    // A second chain, built from the bottom up, goes whole under the
    // deepest; then the first root under the second's bottom is a loop.
    const double bottom = Num("ds_map_create", {});
    double top = bottom;
    for (int i = 0; i < 1000; ++i) {
        const double parent = Num("ds_map_create", {});
        ASSERT_EQ(Num("ds_map_add_map", {parent, "c", top}), 1.0);
        top = parent;
    }
    EXPECT_EQ(Num("ds_map_add_map", {deepest, "other", top}), 1.0);
    EXPECT_EQ(Num("ds_map_add_map", {bottom, "loop", root}), 0.0);
    EXPECT_EQ(errors.Take(), refused);

    // Moving the middle under a new map cuts the chain: the root is no
    // longer above the deepest and may go under it, and then the new map is
    // above everything.
    const double mover = Num("ds_map_create", {});
    EXPECT_EQ(Num("ds_map_add_map", {mover, "m", middle}), 1.0);
    EXPECT_EQ(Num("ds_map_add_map", {deepest, "root", root}), 1.0);
    EXPECT_EQ(Num("ds_map_add_map", {chain[chain.size() / 2 - 1], "loop", mover}), 0.0);
    EXPECT_EQ(errors.Take(), refused);
    EXPECT_EQ(Num("ds_map_add_map", {bottom, "loop", mover}), 0.0);
    EXPECT_EQ(errors.Take(), refused);

    // Destroying the top destroys every map of both chains.
    Call("ds_map_destroy", {mover});
    EXPECT_EQ(DsMap_LiveCount(), 0);
    EXPECT_EQ(errors.Take(), "");
}

// A child taken out of its holder's entries is no longer destroyed with the
// holder: it outlives it whole (with what it owns itself), and can be owned
// and destroyed again. Each case takes the child map out in its own way.
TEST_F(DsNesting, AChildTakenOutOfItsHolderOutlivesItWithWhatItOwns)
{
    const struct {
        const char* what;
        bool holderIsList;
        void (*takeOut)(double holder, double child);
    } cases[] = {
        {"ds_map_delete", false,
         [](double holder, double) {
             Call("ds_map_delete", {holder, "c"});
         }},
        {"ds_map_replace", false,
         [](double holder, double) {
             Call("ds_map_replace", {holder, "c", 5});
         }},
        {"ds_map_set", false,
         [](double holder, double) {
             Call("ds_map_set", {holder, "c", "text"});
         }},
        {"ds_map_replace_map", false,
         [](double holder, double) {
             Call("ds_map_replace_map", {holder, "c", Num("ds_map_create", {})});
         }},
        {"ds_list_delete", true,
         [](double holder, double) {
             Call("ds_list_delete", {holder, 0});
         }},
        {"ds_list_replace", true,
         [](double holder, double) {
             Call("ds_list_replace", {holder, 0, 5});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double holder = c.holderIsList ? Num("ds_list_create", {}) : Num("ds_map_create", {});
        const double child = Num("ds_map_create", {});
        const double grandchild = Num("ds_list_create", {});
        Call("ds_list_add", {grandchild, 7});
        Call("ds_map_add_list", {child, "g", grandchild});
        if (c.holderIsList) {
            Call("ds_list_add", {holder, child});
            Call("ds_list_mark_as_map", {holder, 0});
            c.takeOut(holder, child);
            Call("ds_list_destroy", {holder});
        } else {
            Call("ds_map_add_map", {holder, "c", child});
            c.takeOut(holder, child);
            Call("ds_map_destroy", {holder});
        }
        ASSERT_EQ(Num("ds_exists", {child, 1}), 1.0);
        ASSERT_EQ(Num("ds_exists", {grandchild, 2}), 1.0);
        EXPECT_EQ(Num("ds_list_find_value", {grandchild, 0}), 7.0);
        EXPECT_EQ(Num("ds_map_add", {child, "more", 1}), 1.0);
        EXPECT_EQ(Num("ds_map_size", {child}), 2.0);

        // It takes a child of its own; a new owner takes it, and that
        // owner's destroy takes it and everything below it.
        const double next = Num("ds_map_create", {});
        EXPECT_EQ(Num("ds_map_add_map", {child, "n", next}), 1.0);
        const double owner = Num("ds_map_create", {});
        EXPECT_EQ(Num("ds_map_add_map", {owner, "c", child}), 1.0);
        Call("ds_map_destroy", {owner});
        EXPECT_EQ(Num("ds_exists", {child, 1}), 0.0);
        EXPECT_EQ(Num("ds_exists", {grandchild, 2}), 0.0);
        EXPECT_EQ(Num("ds_exists", {next, 1}), 0.0);
        EXPECT_EQ(DsMap_LiveCount(), 0);
        EXPECT_EQ(DsList_LiveCount(), 0);
        EXPECT_EQ(errors.Take(), "");
    }
}

// Taking out one of two entries marking the same child leaves it owned: the
// other entry's mark destroys it with the holder.
TEST_F(DsNesting, AChildStillMarkedByAnotherEntryGoesWithItsHolder)
{
    const double holder = Num("ds_map_create", {});
    const double child = Num("ds_map_create", {});
    Call("ds_map_add_map", {holder, "a", child});
    Call("ds_map_add_map", {holder, "b", child});
    Call("ds_map_delete", {holder, "a"});
    Call("ds_map_destroy", {holder});
    EXPECT_EQ(Num("ds_exists", {child, 1}), 0.0);
}

// A child moved to another owner from among its holder's other children:
// each holder destroys its own.
TEST_F(DsNesting, AChildMovedFromAmongItsSiblingsGoesWithItsNewOwner)
{
    const double holder = Num("ds_map_create", {});
    const double other = Num("ds_map_create", {});
    const std::vector<double> children = {Num("ds_map_create", {}), Num("ds_map_create", {}), Num("ds_map_create", {})};
    for (size_t i = 0; i < children.size(); ++i)
        Call("ds_map_add_map", {holder, std::to_string(i), children[i]});
    Call("ds_map_add_map", {other, "moved", children[1]});
    Call("ds_map_destroy", {holder});
    EXPECT_EQ(Num("ds_exists", {children[0], 1}), 0.0);
    EXPECT_EQ(Num("ds_exists", {children[1], 1}), 1.0);
    EXPECT_EQ(Num("ds_exists", {children[2], 1}), 0.0);
    Call("ds_map_destroy", {other});
    EXPECT_EQ(Num("ds_exists", {children[1], 1}), 0.0);
}

// A chain whose every level also held a child map and a child list, taken
// out again (deleted or replaced): destroying the top destroys the chain and
// no child taken out, each still holding its own.
TEST_F(DsNesting, DestroyingAChainLeavesTheChildrenItsLevelsTookOut)
{
    constexpr int kLevels = 1000;
    const double top = Num("ds_map_create", {});
    double at = top;
    std::vector<double> chain = {top};
    std::vector<double> maps;
    std::vector<double> lists;
    for (int i = 0; i < kLevels; ++i) {
        const double map = Num("ds_map_create", {});
        Call("ds_map_add", {map, "level", i});
        const double list = Num("ds_list_create", {});
        Call("ds_list_add", {list, i});
        ASSERT_EQ(Num("ds_map_add_map", {at, "m", map}), 1.0);
        ASSERT_EQ(Num("ds_map_add_list", {at, "l", list}), 1.0);
        if (i % 2 == 0) {
            Call("ds_map_delete", {at, "m"});
            Call("ds_map_delete", {at, "l"});
        } else {
            Call("ds_map_replace", {at, "m", 0});
            Call("ds_map_replace", {at, "l", 0});
        }
        maps.push_back(map);
        lists.push_back(list);
        const double next = Num("ds_map_create", {});
        ASSERT_EQ(Num("ds_map_add_map", {at, "c", next}), 1.0);
        chain.push_back(next);
        at = next;
    }
    Call("ds_map_destroy", {top});
    for (double level : chain)
        ASSERT_EQ(Num("ds_exists", {level, 1}), 0.0);
    for (int i = 0; i < kLevels; ++i) {
        ASSERT_EQ(Num("ds_map_find_value", {maps[i], "level"}), i);
        ASSERT_EQ(Num("ds_list_find_value", {lists[i], 0}), i);
    }
    EXPECT_EQ(DsMap_LiveCount(), kLevels);
    EXPECT_EQ(DsList_LiveCount(), kLevels);
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(DsNesting, ChildIdsAreCheckedAndReplaceAcceptsAnyNumberKind)
{
    const double map = Num("ds_map_create", {});
    const double list = Num("ds_list_create", {});
    const struct {
        const char* what;
        DsVal id;
    } refused[] = {{"an int32", DsVal::Kind(KIND_INT32, 0)},
                   {"a marked real", DsVal::Kind(KIND_NUMBER | DS_MARK_LIST, 0)},
                   {"a missing list", DsVal(7.0)}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Num("ds_map_add_list", {map, "k", c.id}), 0.0);
        EXPECT_EQ(errors.Take(), "Invalid list index for value");
    }
    EXPECT_EQ(Num("ds_map_replace_list", {map, "k", DsVal::Kind(KIND_INT32, static_cast<int64_t>(list))}), 0.0);
    Call("ds_map_destroy", {map});
    EXPECT_EQ(Num("ds_exists", {list, 2}), 0.0);
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(DsNesting, TheNativeMapAdderMarksTheMapOnlyInAValidList)
{
    const double list = Num("ds_list_create", {});
    const double gone = Num("ds_list_create", {});
    Call("ds_list_destroy", {gone});
    const double map = Num("ds_map_create", {});
    Call("ds_list_add", {list, 5});

    // A missing list: the report, and the map neither appended nor owned.
    for (const int32_t bad : {-1, static_cast<int32_t>(gone), 999}) {
        SCOPED_TRACE(bad);
        Ds_ListAddMap(bad, static_cast<int32_t>(map));
        EXPECT_EQ(errors.Take(), "Data structure with index does not exist.");
        EXPECT_FALSE(ErrorAborted) << "the report is not fatal";
    }
    EXPECT_EQ(Num("ds_list_size", {list}), 1.0);

    Ds_ListAddMap(static_cast<int32_t>(list), static_cast<int32_t>(map));
    EXPECT_EQ(errors.Take(), "");
    EXPECT_EQ(Num("ds_list_size", {list}), 2.0);
    const DsVal item = Call("ds_list_find_value", {list, 1});
    EXPECT_EQ(item.KindWord(), KIND_NUMBER);
    EXPECT_EQ(item.Real(), map);
    // The list owns the map it was given, and the item before it stays plain.
    Call("ds_list_delete", {list, 0});
    EXPECT_EQ(Num("ds_exists", {map, 1}), 1.0);
    Call("ds_list_clear", {list});
    EXPECT_EQ(Num("ds_exists", {map, 1}), 0.0);
}

}  // namespace
