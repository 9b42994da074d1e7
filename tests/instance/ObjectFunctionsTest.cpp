// The object built-ins through the registry: defaults for missing objects,
// flags, the ancestor walk and the parent changes with their refusals.
#include <gtest/gtest.h>

#include "data/Objects.h"
#include "ds/BuiltinCallSupport.h"
#include "instance/EventLogFixture.h"
#include "instance/ObjectFunctions.h"
#include "vm/ErrorTestSupport.h"

namespace {

// The objects take indices 0 to 3 in the order of the text, and the tests use those numbers: o_c
// is 2, its parent o_b is 1 and o_b's parent o_a is 0. o_c has no events of its own, so an event
// found on it is inherited. o_d, index 3, starts with neither parent nor events, and 9 and 42 name
// no object.
const char* const kGame = "code\n.entry step_a\n    exit.i\n.entry draw_b\n    exit.i\nend\n"
                          "object o_a solid=1 persistent=1\n  event 3 0 code=step_a\nend\n"
                          "object o_b parent=o_a sprite=-1 mask=-1 visible=0\n  event 8 0 code=draw_b\nend\n"
                          "object o_c parent=o_b\nend\n"
                          "object o_d\nend\n";

class ObjectFunctionsTest : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        ObjectFunctions_Register(true);
        LoadGame(kGame);
    }
    double Real(const char* name, std::vector<Value> args) { return CallBuiltin(name, args).Real(); }
    // Looks the event up through GetEventAny, which answers for inherited events as well as own
    // ones. The found object is used without a check, so index must be that of an existing object.
    static bool Has(int32_t index, int32_t type, int32_t subtype)
    {
        return ObjectIndexMap_Find(index)->GetEventAny(type, subtype) != nullptr;
    }
};

TEST_F(ObjectFunctionsTest, QueriesGiveTheObjectsValuesAndDefaultsForMissingOnes)
{
    struct Case {
        const char* name;
        int object;
        double expected;
    };
    // Flags of a missing object read 0, its sprite, mask and parent -1. A present object without a
    // parent also gives -1, so only object_exists tells the two apart.
    const Case cases[] = {
        {"object_exists", 0, 1},         {"object_exists", 9, 0},         {"object_exists", -1, 0},
        {"object_get_solid", 0, 1},      {"object_get_solid", 9, 0},      {"object_get_visible", 1, 0},
        {"object_get_persistent", 0, 1}, {"object_get_persistent", 1, 0}, {"object_get_sprite", 9, -1},
        {"object_get_mask", 9, -1},      {"object_get_parent", 2, 1},     {"object_get_parent", 0, -1},
        {"object_get_parent", 9, -1},    {"object_get_physics", 9, 0},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Real(test.name, {test.object}), test.expected) << test.name << " " << test.object;
    EXPECT_EQ(CallBuiltin("object_get_name", {2}).Text(), "o_c");
    EXPECT_EQ(CallBuiltin("object_name", {42}).Text(), "<undefined>");
}

TEST_F(ObjectFunctionsTest, SettersChangeFieldsAndFlagsOfPresentObjectsOnly)
{
    CallBuiltin("object_set_sprite", {3, 7});
    CallBuiltin("object_set_solid", {3, 1});
    CallBuiltin("object_set_collisions", {3, 1});
    // Nothing is read back for index 9; the call only has to pass without harm to the checks on
    // object 3 below.
    CallBuiltin("object_set_sprite", {9, 7});
    EXPECT_EQ(Real("object_get_sprite", {3}), 7);
    EXPECT_EQ(Real("object_get_solid", {3}), 1);
    EXPECT_NE(ObjectIndexMap_Find(3)->m_flags & GAME_OBJECT_FLAG_COLLISIONS, 0u);
    // Setting 0 after 1 shows that the setter clears the flag too and does not merely add it.
    CallBuiltin("object_set_solid", {3, 0});
    EXPECT_EQ(Real("object_get_solid", {3}), 0);
}

TEST_F(ObjectFunctionsTest, AncestorWalkExcludesTheObjectItself)
{
    struct Case {
        int object, ancestor;
        double expected;
    };
    // From 2 the walk meets 1 and then 0, but never 2 itself. The last row asks for -1, the parent
    // value of an object without one, and that counts as an ancestor of object 0.
    const Case cases[] = {{2, 1, 1}, {2, 0, 1}, {0, 0, 0}, {2, 2, 0}, {2, 3, 0}, {9, 0, 0}, {0, -1, 1}};
    for (const Case& test : cases)
        EXPECT_EQ(Real("object_is_ancestor", {test.object, test.ancestor}), test.expected)
            << test.object << " " << test.ancestor;
}

TEST_F(ObjectFunctionsTest, ParentChangesMoveInheritedEventsAndRefuseCycles)
{
    ErrorGuard errors;
    ASSERT_TRUE(Has(2, 3, 0));  // o_c inherits o_a's step through o_b

    // Onto itself: nothing at all changes.
    CallBuiltin("object_set_parent", {2, 2});
    EXPECT_EQ(Real("object_get_parent", {2}), 1);
    EXPECT_TRUE(Has(2, 3, 0));

    // A parent below its descendant would close a loop: refused, old parent
    // and events kept.
    CallBuiltin("object_set_parent", {0, 2});
    EXPECT_EQ(errors.Take(), "Creating a cycle in the parent relation.");
    EXPECT_EQ(Real("object_get_parent", {0}), -1);

    // Object 9 does not exist, so the change is refused before anything moves: o_c keeps parent 1
    // and the step event that comes through it.
    CallBuiltin("object_set_parent", {2, 9});
    EXPECT_EQ(errors.Take(), "Setting a non-existing parent.");
    EXPECT_EQ(Real("object_get_parent", {2}), 1);
    EXPECT_TRUE(Has(2, 3, 0));

    // No parent: the inherited events go.
    CallBuiltin("object_set_parent", {2, -1});
    EXPECT_EQ(Real("object_get_parent", {2}), -1);
    // Two levels are lost at once: the step event came from o_a and the draw event from o_b.
    EXPECT_FALSE(Has(2, 3, 0));
    EXPECT_FALSE(Has(2, 8, 0));

    // A new parent hands its events down, and the frame passes see them.
    CallBuiltin("object_set_parent", {3, 0});
    EXPECT_TRUE(Has(3, 3, 0));
    int32_t count = 0;
    // No call here rebuilds the lists after the parent change, so object 3 can be among the
    // steppers only if object_set_parent brought them up to date.
    const int32_t* steppers = ObjectLists_Get(3, 0, &count);
    EXPECT_NE(std::find(steppers, steppers + count, 3), steppers + count);
}

TEST_F(ObjectFunctionsTest, DeletingAMissingObjectIsAnError)
{
    ErrorGuard errors;
    EXPECT_EQ(Real("object_delete", {9}), 0);
    EXPECT_EQ(errors.Take(), "Trying to delete non-existing object.");
    const double added = Real("object_add", {});
    // The game loads objects 0 to 3 and the failed delete removed none, so the next index is 4.
    EXPECT_EQ(added, 4);
    EXPECT_EQ(Real("object_exists", {4}), 1);
}

TEST(ObjectRegistration, Version1HasTheDepthRowsAndVersion2DoesNot)
{
    for (bool version2 : {false, true}) {
        ObjectFunctions_Register(version2);
        int32_t id = -1;
        EXPECT_EQ(BuiltinFunction_FindByName("object_get_depth", &id), !version2);
        EXPECT_EQ(BuiltinFunction_FindByName("object_set_depth", &id), !version2);
        // The two depth rows are the whole difference: 22 + 2 = 24.
        EXPECT_EQ(BuiltinFunctionCount, version2 ? 22 : 24);
        // Emptying the registry lets the second round count from nothing.
        BuiltinFunction_FreeAll();
    }
}

}  // namespace
