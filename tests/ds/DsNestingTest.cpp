// Nested lists and maps: a clear destroys what its holder owns and frees the
// ids; a copy, a stale mark or a second holder never destroys a structure it
// does not own; a loop of ownership is refused.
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
