// The ds_* built-ins through the registry: registration, ids and their
// reuse, the errors of missing structures and short calls, results set
// before the id check, the assignment forms, checked and release-mode grid
// access, and the map walk.
#include <gtest/gtest.h>

#include <string>

#include "ds/DsTestSupport.h"

namespace {

// Adds nothing to DsFixture but a suite name. The tests count on starting with no structures: the
// first list created must get id 0.
class DsBuiltins : public DsFixture {};

// Short calls report this same text, even when the structure they name exists.
constexpr const char* kMissing = "Data structure with index does not exist.";

TEST_F(DsBuiltins, RegistersAllNamesInFamilyOrder)
{
    ASSERT_EQ(BuiltinFunctionCount, 130);
    // The rows sample the start of each family and a few members, so a built-in inserted or
    // dropped shifts the later indices and shows here. The count of -1 stands at the forms that
    // take a variable number of arguments.
    const struct {
        int32_t index;
        const char* name;
        int32_t argCount;
    } cases[] = {{0, "ds_set_precision", 1},    {1, "ds_exists", 2},
                 {2, "ds_stack_create", 0},     {8, "ds_stack_push", -1},
                 {13, "ds_queue_create", 0},    {25, "ds_list_create", 0},
                 {31, "ds_list_add", -1},       {45, "ds_list_set_pre", 3},
                 {46, "ds_map_create", 0},      {73, "ds_map_secure_save_buffer", 2},
                 {74, "ds_priority_create", 0}, {90, "ds_grid_create", 2},
                 {129, "ds_grid_sort", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(BuiltinFunctions[c.index].name, c.name);
        EXPECT_EQ(BuiltinFunctions[c.index].argCount, c.argCount);
        EXPECT_EQ(BuiltinFunctions[c.index].flag, 1);
    }
}

TEST_F(DsBuiltins, IdsAreReusedPerKindAndDestroyTwiceDiffersByKind)
{
    EXPECT_EQ(Num("ds_list_create", {}), 0.0);
    EXPECT_EQ(Num("ds_list_create", {}), 1.0);
    Call("ds_list_destroy", {0});
    // Ids are counted per kind: the stack gets 0 although a list already holds 1, and the 0 of the
    // list destroyed above goes to the next list.
    EXPECT_EQ(Num("ds_stack_create", {}), 0.0);
    EXPECT_EQ(Num("ds_list_create", {}), 0.0);

    Call("ds_list_destroy", {1});
    // A list that once existed may be destroyed again silently; id 9 was never given out and is
    // reported.
    Call("ds_list_destroy", {1});
    EXPECT_EQ(errors.Take(), "");
    Call("ds_list_destroy", {9});
    EXPECT_EQ(errors.Take(), kMissing);

    const char* strict[][2] = {{"ds_stack_create", "ds_stack_destroy"},
                               {"ds_queue_create", "ds_queue_destroy"},
                               {"ds_priority_create", "ds_priority_destroy"},
                               {"ds_grid_create", "ds_grid_destroy"}};
    for (const auto& names : strict) {
        SCOPED_TRACE(names[1]);
        const DsVal id = Call(names[0], {1, 1});
        Call(names[1], {id});
        EXPECT_EQ(errors.Take(), "");
        Call(names[1], {id});
        EXPECT_EQ(errors.Take(), kMissing);
    }
}

TEST_F(DsBuiltins, MissingStructuresAndShortCallsReportAndKeepThePreset)
{
    // A result of 42 means the routine left the preset alone, anything else that it wrote a result
    // before it found the structure missing. ds_map_set_pre gives back the value it was asked to
    // store, 9, although there is no map 5.
    const struct {
        const char* name;
        std::vector<DsVal> args;
        double result;
    } cases[] = {
        {"ds_list_size", {5}, 0.0},       {"ds_stack_size", {5}, 42.0},         {"ds_grid_width", {5}, 0.0},
        {"ds_map_add", {5, "k", 1}, 0.0}, {"ds_map_set_pre", {5, "k", 9}, 9.0}, {"ds_list_add", {}, 42.0},
        {"ds_stack_push", {}, 42.0},      {"ds_grid_get", {0, 0}, 42.0},
    };
    const double list = Num("ds_list_create", {});
    const double stack = Num("ds_stack_create", {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DsVal> args = c.args;
        // These two get a valid id and no value to add, so what is reported is the short call and
        // not a missing structure.
        if (std::string(c.name) == "ds_list_add")
            args = {list};
        if (std::string(c.name) == "ds_stack_push")
            args = {stack};
        int32_t id = -1;
        ASSERT_TRUE(BuiltinFunction_FindByName(c.name, &id));
        std::vector<ScriptValue> raw;
        for (const DsVal& a : args)
            raw.emplace_back(*a.Ptr());
        DsVal result(42.0);
        // The routine is called directly so that the result can start at 42; a preset of 0 could
        // not be told from a written 0. The argument copies are released by hand afterwards.
        BuiltinFunctions[id].routine(result.Ptr(), nullptr, nullptr, static_cast<int>(raw.size()), raw.data());
        for (ScriptValue& a : raw)
            ReleaseValue(&a);
        EXPECT_EQ(result.Real(), c.result);
        EXPECT_EQ(errors.Take(), kMissing);
    }
    // A missing queue with no values to enqueue reports nothing, unlike the short calls above.
    Call("ds_queue_enqueue", {77});
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(DsBuiltins, VariadicAppendsKeepArgumentOrder)
{
    const double s = Num("ds_stack_create", {});
    // Arguments are added from left to right, so the last one ends on top of the stack and at the
    // tail of the queue.
    Call("ds_stack_push", {s, 1, 2, 3});
    EXPECT_EQ(Num("ds_stack_pop", {s}), 3.0);
    const double q = Num("ds_queue_create", {});
    Call("ds_queue_enqueue", {q, 1, 2, 3});
    EXPECT_EQ(Num("ds_queue_dequeue", {q}), 1.0);
    EXPECT_EQ(Num("ds_queue_tail", {q}), 3.0);
    EXPECT_EQ(Num("ds_queue_size", {q}), 2.0);
    Call("ds_stack_pop", {s});
    Call("ds_stack_pop", {s});
    EXPECT_EQ(Call("ds_stack_pop", {s}).Kind(), KIND_UNDEFINED);
}

TEST_F(DsBuiltins, AssignmentFormsOfListsMapsAndGrids)
{
    const double l = Num("ds_list_create", {});
    Call("ds_list_add", {l, 1, 2});
    EXPECT_EQ(Num("ds_list_set_pre", {l, 0, 7}), 7.0);
    EXPECT_EQ(Num("ds_list_set_post", {l, 0, 9}), 7.0);
    EXPECT_EQ(Num("ds_list_find_value", {l, 0}), 9.0);
    {
        ConsoleCapture console;
        Call("ds_list_set", {l, -1, 3});
        EXPECT_EQ(console.Take(), "LIST 0 index is negative (-1)\n");
    }
    Call("ds_list_set", {l, 5, 3});
    EXPECT_EQ(Num("ds_list_size", {l}), 6.0);

    const double m = Num("ds_map_create", {});
    // With no old value to give back, the post form returns the new one, 4; the second call
    // returns that 4 and stores 5.
    EXPECT_EQ(Num("ds_map_set_post", {m, "k", 4}), 4.0);
    EXPECT_EQ(Num("ds_map_set_post", {m, "k", 5}), 4.0);
    // Adding a key that is there is refused with 0 and leaves the 5 in place. Replacing a missing
    // key also returns 0 but does store it, as the 1 from the second replace shows.
    EXPECT_EQ(Num("ds_map_add", {m, "k", 6}), 0.0);
    EXPECT_EQ(Num("ds_map_replace", {m, "j", 1}), 0.0);
    EXPECT_EQ(Num("ds_map_replace", {m, "j", 2}), 1.0);
    EXPECT_EQ(Num("ds_map_find_value", {m, "k"}), 5.0);

    const double g = Num("ds_grid_create", {3, 2});
    Call("ds_grid_set", {g, 1, 1, 2});
    EXPECT_EQ(Num("ds_grid_set_pre", {g, 1, 1, 5}), 5.0);
    EXPECT_EQ(Num("ds_grid_set_post", {g, 1, 1, 7}), 5.0);
    EXPECT_EQ(Num("ds_grid_get", {g, 1, 1}), 7.0);
}

TEST_F(DsBuiltins, GridCellsOutsideAreReportedWithChecksAndNeverTouchedWithout)
{
    const double g = Num("ds_grid_create", {2, 2});
    Call("ds_grid_set", {g, 0, 0, 8});
    ConsoleCapture console;
    const struct {
        // The last pair is too large for 32-bit arithmetic on x * height + y, so a check made on
        // the computed index alone could pass after wrapping.
        int32_t x, y;
    } outside[] = {{-1, 0}, {2, 0}, {0, 2}, {0, -1}, {1 << 30, 1 << 30}};
    for (bool checks : {true, false}) {
        // Passing true switches the console reports on; false gives the release behaviour.
        SetReleaseMode(checks);
        for (const auto& c : outside) {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (checks ? " checked" : " release"));
            EXPECT_EQ(Call("ds_grid_get", {g, c.x, c.y}).Kind(), KIND_UNDEFINED);
            Call("ds_grid_set", {g, c.x, c.y, 1});
            const std::string where = "[" + std::to_string(c.x) + "," + std::to_string(c.y) + "] - size is [2,2]\n";
            EXPECT_EQ(console.Take(), checks ? "Grid 0, index out of bounds reading " + where +
                                                   "Grid 0, index out of bounds writing " + where
                                             : "");
            DsVal direct;
            // With checks on, the direct form falls back to the cell at (0,0), the only one
            // holding 8; with checks off it gives undefined.
            Direct_ds_grid_get(direct.Ptr(), static_cast<int32_t>(g), c.x, c.y);
            if (checks)
                EXPECT_EQ(direct.Real(), 8.0);
            else
                EXPECT_EQ(direct.Kind(), KIND_UNDEFINED);
            // The direct read's own console output is dropped so that it does not appear in the
            // next comparison.
            console.Take();
        }
        Call("ds_grid_set", {7, 0, 0, 1});
        EXPECT_EQ(errors.Take(), checks ? kMissing : "");
        console.Take();  // the error report's own line
        // The set forms that return a value keep their checks in release mode.
        Call("ds_grid_set_post", {g, 5, 5, 1});
        EXPECT_EQ(console.Take(), "Grid 0, index out of bounds writing [5,5] - size is [2,2]\n");
    }
    // The sum is still the 8 of cell (0,0), so none of the writes outside landed in the grid.
    EXPECT_EQ(Num("ds_grid_get_sum", {g, 0, 0, 1, 1}), 8.0);
}

TEST_F(DsBuiltins, GridRegionAndDiskFormsReadTheirArgumentsInOrder)
{
    // A 4 x 3 grid: 5 along row 0 from column 1, 3 in the disk at (0,2).
    const double g = Num("ds_grid_create", {4, 3});
    // Corners come as x1, y1, x2, y2 and a disk as centre and radius. Width and height differ and
    // the filled cells are not symmetric, so swapped arguments would change a result. The sum is 3
    // * 5 from the row plus 3 from the single cell a radius of 0.5 reaches: 18.
    Call("ds_grid_set_region", {g, 1, 0, 3, 0, 5});
    Call("ds_grid_add_disk", {g, 0, 2, 0.5, 3});
    const struct {
        const char* name;
        std::vector<DsVal> args;
        double result;
    } cases[] = {
        {"ds_grid_get_sum", {g, 0, 0, 3, 2}, 18.0},       {"ds_grid_get_max", {g, 0, 1, 3, 2}, 3.0},
        {"ds_grid_get_min", {g, 2, 0, 3, 0}, 5.0},        {"ds_grid_value_x", {g, 0, 0, 3, 2, 5}, 1.0},
        {"ds_grid_value_y", {g, 0, 0, 3, 2, 3}, 2.0},     {"ds_grid_get_disk_sum", {g, 0, 2, 0.5}, 3.0},
        {"ds_grid_get_disk_max", {g, 2, 0, 0.5}, 5.0},    {"ds_grid_value_disk_x", {g, 0, 2, 0.5, 3}, 0.0},
        {"ds_grid_value_disk_y", {g, 0, 2, 0.5, 3}, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Num(c.name, c.args), c.result);
        EXPECT_EQ(errors.Take(), "");
    }
    Call("ds_grid_get_sum", {9, 0, 0, 1, 1});
    EXPECT_EQ(errors.Take(), kMissing);
    Call("ds_grid_multiply_disk", {9, 0, 0, 1, 2});
    EXPECT_EQ(errors.Take(), kMissing);
}

TEST_F(DsBuiltins, ExistsAndPrecision)
{
    const double l = Num("ds_list_create", {});
    const double destroyed = Num("ds_list_create", {});
    Call("ds_list_destroy", {destroyed});
    // The live list is found under kind 2; its id under kind 1 or 7, a negative id, a destroyed
    // one and one never given out all read 0 without an error.
    const struct {
        double id, kind, exists;
    } cases[] = {{l, 2, 1}, {l, 7, 0}, {-1, 2, 0}, {destroyed, 2, 0}, {l, 1, 0}, {99, 2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Num("ds_exists", {c.id, c.kind}), c.exists) << c.id << " " << c.kind;
    EXPECT_EQ(errors.Take(), "");

    // The sign is dropped, giving 0.01, and 1.005 then lies close enough to 1.0 to be found.
    Call("ds_set_precision", {-0.01});
    EXPECT_EQ(DsEpsilon, 0.01);
    Call("ds_list_add", {l, 1.0});
    EXPECT_EQ(Num("ds_list_find_index", {l, 1.005}), 0.0);
    // The precision is global, so it is set to 1e-8 again for the tests that follow.
    Call("ds_set_precision", {1e-8});
}

TEST_F(DsBuiltins, MapCreateBucketsAndWalk)
{
    const double zero = Num("ds_map_create", {0});
    EXPECT_EQ(DsMap_GetById(static_cast<int32_t>(zero))->BucketCount(), 1);
    const double sixteen = Num("ds_map_create", {16});
    EXPECT_EQ(DsMap_GetById(static_cast<int32_t>(sixteen))->BucketCount(), 16);
    const double m = Num("ds_map_create", {});
    EXPECT_EQ(DsMap_GetById(static_cast<int32_t>(m))->BucketCount(), 256);
    // One map keeps its keys in a single bucket, the other spreads them over 256; the walk has to
    // visit 20 in both.
    for (double id : {zero, m}) {
        for (int i = 0; i < 20; ++i)
            Call("ds_map_add", {id, "key" + std::to_string(i), i});
        int visited = 0;
        // The walk goes on from a key, not from a position: the key just found is handed back to
        // find the next, and undefined marks the end.
        for (DsVal k = Call("ds_map_find_first", {id}); k.Kind() != KIND_UNDEFINED;
             k = Call("ds_map_find_next", {id, k}))
            ++visited;
        EXPECT_EQ(visited, 20);
        EXPECT_EQ(Call("ds_map_find_next", {id, "absent"}).Kind(), KIND_UNDEFINED);
    }
}

TEST_F(DsBuiltins, GridsAndMapsCopyWriteAndReadBackThroughTheirBuiltins)
{
    const double g = Num("ds_grid_create", {2, 1});
    Call("ds_grid_set", {g, 1, 0, "cell"});
    const double gridCopy = Num("ds_grid_create", {1, 1});
    // The target starts as a 1 x 1 grid, so the copy must also take over the source's size.
    Call("ds_grid_copy", {gridCopy, g});
    EXPECT_EQ(Num("ds_grid_width", {gridCopy}), 2.0);
    EXPECT_EQ(Call("ds_grid_get", {gridCopy, 1, 0}).Text(), "cell");
    const DsVal gridText = Call("ds_grid_write", {g});
    const double gridRead = Num("ds_grid_create", {1, 1});
    Call("ds_grid_read", {gridRead, gridText});
    EXPECT_EQ(Call("ds_grid_get", {gridRead, 1, 0}).Text(), "cell");

    const double m = Num("ds_map_create", {});
    Call("ds_map_add", {m, "k", 5});
    const double mapCopy = Num("ds_map_create", {});
    Call("ds_map_copy", {mapCopy, m});
    EXPECT_EQ(Num("ds_map_find_value", {mapCopy, "k"}), 5.0);
    const DsVal mapText = Call("ds_map_write", {m});
    const double mapRead = Num("ds_map_create", {});
    Call("ds_map_read", {mapRead, mapText});
    EXPECT_EQ(Num("ds_map_find_value", {mapRead, "k"}), 5.0);
    EXPECT_EQ(errors.Take(), "");

    // A missing structure on either side changes nothing and reports.
    const struct {
        const char* name;
        std::vector<DsVal> args;
    } missing[] = {
        {"ds_grid_copy", {99, g}}, {"ds_grid_copy", {g, 99}}, {"ds_grid_read", {99, gridText}},
        {"ds_map_copy", {99, m}},  {"ds_map_copy", {m, 99}},  {"ds_map_read", {99, mapText}},
    };
    // When g or m is the target and the source is missing, the target must not be emptied first;
    // the two checks after the loop show that its contents survive.
    for (const auto& c : missing) {
        SCOPED_TRACE(c.name);
        Call(c.name, c.args);
        EXPECT_EQ(errors.Take(), kMissing);
    }
    EXPECT_EQ(Call("ds_grid_get", {g, 1, 0}).Text(), "cell");
    EXPECT_EQ(Num("ds_map_find_value", {m, "k"}), 5.0);
}

TEST_F(DsBuiltins, ReadBuiltinsHandTheLegacyFlag)
{
    const std::string legacyText = "2E0100000100000000000000000000000000F03F0200000061620000";
    const double l = Num("ds_list_create", {});
    const double p = Num("ds_priority_create", {});
    const double s = Num("ds_stack_create", {});
    // With the flag set the list accepts the legacy text, and its first item comes out as "ab".
    Call("ds_list_read", {l, legacyText, 1});
    EXPECT_EQ(Call("ds_list_find_value", {l, 0}).Text(), "ab");
    // 0.6 truncates to 0 for the stack, and is above 0.5 for the priority.
    Call("ds_stack_read", {s, "6600000001000000010000000200000061620000", 0.6});
    EXPECT_EQ(Num("ds_stack_size", {s}), 1.0);
    EXPECT_EQ(Call("ds_stack_top", {s}).Text(), "ab");
    // The size is 0 before the read, so the 1 afterwards can only come from it.
    EXPECT_EQ(Num("ds_priority_size", {p}), 0.0);
    Call("ds_priority_read",
         {p, "F6010000010000000000000000000000000000000000000000000000000000000000F03F0100000061", 0.6});
    EXPECT_EQ(Num("ds_priority_size", {p}), 1.0);
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Text(), "a");
}

}  // namespace
