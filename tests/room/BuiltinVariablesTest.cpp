// The built-in variables of the instance and room layers: the shared setter
// conversions, and the variables read and written on self, through another
// instance's target and as globals on a running game.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "instance/CurrentRoom.h"
#include "instance/GlobalVariables.h"
#include "instance/VariableConversions.h"
#include "room/RoomCommandCreate.h"
#include "room/LayerLifecycle.h"
#include "room/BuiltinVarsFixture.h"
#include "room/Room.h"
#include "vm/ErrorTestSupport.h"
#include "vm/VMInterpreter.h"
#include "vm/MainLoop.h"
#include "vm/PendingInstanceList.h"

namespace {

using Strings = std::vector<std::string>;

// Two instances of one object in one room, and a second room.
const char* const kTwoInstances =
    "game v2=0\ncode\n.entry nothing\n exit.i\nend\n"
    "object thing visible=1\nend\n"
    "room one\n instance thing x=10 y=20\n instance thing x=30 y=40\nend\nroom two\nend\n";

// Gives the tests shortcuts into the room's list of active instances. Both walk the live list on
// each call, so they need a game started by StartGame, and Second needs at least one instance in
// the room before it may follow the link.
class BuiltinVariablesTest : public BuiltinVarsFixture {
protected:
    CInstance* First() { return RoomActiveInstances.first; }
    CInstance* Second() { return RoomActiveInstances.first->m_nextInRoom; }
};

TEST_F(BuiltinVariablesTest, ReadOnlyVariablesRefuseWrites)
{
    StartGame(kTwoInstances);
    // The list mixes variables of an instance with ones of the game and its rooms, and the same
    // self is used for each. The write to x afterwards uses the same self and number, so a refusal
    // comes from the variable and not from the arguments.
    for (const char* name : {"bbox_left", "id", "fps", "object_index", "instance_count", "room_first"})
        EXPECT_FALSE(Write(First(), name, 3.0)) << name;
    EXPECT_TRUE(Write(First(), "x", 3.0));
}

// The conversions are plain functions of a number, so this runs without the fixture and without a
// game.
TEST(VariableConversions, RoundingAndTruthRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double number;
        int32_t rounded;
        // In each row this agrees with rounded != 0, and atLeastOne with rounded >= 1. Hence 0.5
        // is false (it rounds to 0) and 0.6 is true (it rounds to 1), while -0.6 rounds to -1 and
        // is non-zero but not at least one.
        bool nonZero;
        bool atLeastOne;
        // Compares the number itself with 0.5, without rounding. 1e20 shows the difference: it
        // does not fit an int32_t and rounds to 0, so the two other rules call it false and this
        // one calls it true.
        bool aboveHalf;
    };
    // Halves go to the even neighbour: 0.5 to 0, 1.5 and 2.5 to 2, -2.5 to -2. NaN rounds to 0 and
    // is false under all three rules.
    const Case cases[] = {
        {0.5, 0, false, false, false},  {1.5, 2, true, true, true}, {-2.5, -2, true, false, false},
        {0.4, 0, false, false, false},  {0.6, 1, true, true, true}, {-0.6, -1, true, false, false},
        {-1.0, -1, true, false, false}, {2.5, 2, true, true, true}, {1e20, 0, false, false, true},
        {nan, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Var_Round(c.number), c.rounded);
        EXPECT_EQ(Var_TruthNonZero(c.number), c.nonZero);
        EXPECT_EQ(Var_TruthAtLeastOne(c.number), c.atLeastOne);
        EXPECT_EQ(Var_TruthAboveHalf(c.number), c.aboveHalf);
    }
    // Single precision first: 2.5000001 narrows to 2.5 and rounds to 2.
    EXPECT_EQ(Var_RoundSingle(2.5000001), 2);
    // As a double the number is still above the half, so it goes up to 3. The pair pins down that
    // the two functions must not be swapped.
    EXPECT_EQ(Var_Round(2.5000001), 3);
    // Cuts towards zero, where rounding would give -3.
    EXPECT_EQ(Var_Truncate(-2.7), -2);
}

// Each row: the default an instance reads, a write, and what reads back,
// first on the instance itself and then on the second instance through its
// id as target (the way other.x and 100001.x write).
TEST_F(BuiltinVariablesTest, InstanceVariablesReadDefaultWriteAndReadBackOnSelfAndOnAnother)
{
    StartGame(kTwoInstances);
    struct Case {
        const char* name;
        int32_t index;
        // What a newly created instance reads before the write; for x and xstart it is the
        // position passed at creation.
        double fallback;
        double written;
        double readBack;
    };
    const int32_t none = ARRAY_NO_INDEX;
    // Values that should come back unchanged, such as 12.25 and 0.25, are exact in single
    // precision too, so the plain equality below holds whichever width a field has. The others
    // show a conversion: 450 loses one full turn and reads 90 while -90 keeps its sign, alarms go
    // down to the next whole number (2.7 to 2, -0.5 to -1), and path_position stops at 1.
    const Case cases[] = {
        {"x", none, 10, 12.25, 12.25},
        {"xstart", none, 10, -4, -4},
        {"direction", none, 0, 450, 90},
        {"direction", none, 0, -90, -90},
        {"gravity_direction", none, 270, 45, 45},
        {"alarm", 3, -1, 2.7, 2},
        {"alarm", 3, -1, -0.5, -1},
        {"alarm", 12, -1, 6, 6},    // outside 0..11: alarm 0
        {"alarm", none, -1, 5, 5},  // no index: alarm 0
        {"visible", none, 1, 0.5, 0},
        {"visible", none, 1, -1, 1},
        {"solid", none, 0, 0.6, 1},
        {"depth", none, 0, 10, 10},
        {"image_xscale", none, 1, 2, 2},
        {"image_alpha", none, 1, 0.5, 0.5},
        {"image_blend", none, 0xFFFFFF, 255, 255},
        {"mask_index", none, -1, 2.5, 2},
        {"image_speed", none, 1, 0.25, 0.25},
        {"path_position", none, 0, 1.5, 1},
        {"path_speed", none, 0, 3, 3},
        {"timeline_speed", none, -1, 2, 2},
        {"timeline_index", none, -1, 2.5, 2},
        {"timeline_loop", none, 0, 0.7, 1},
        {"timeline_running", none, 0, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.written));
        // Two fresh instances for every row.
        CInstance* self = RoomCommand_CreateInstance(0, 10, 20);
        // Several rows write the same field, so a reused instance would fail the default check:
        // the row for alarm 12 sets alarm 0 to 6, and the next row expects alarm 0 to read -1.
        CInstance* other = RoomCommand_CreateInstance(0, 10, 20);
        ASSERT_TRUE(self != nullptr && other != nullptr);
        const int32_t id = FindBuiltinVariable(c.name);
        ScriptValue value;
        value.real = c.written;
        value.kind = KIND_NUMBER;
        EXPECT_EQ(ReadNumber(self, c.name, c.index), c.fallback);
        EXPECT_TRUE(Variable_Set(self, id, c.index, &value));
        EXPECT_EQ(ReadNumber(self, c.name, c.index), c.readBack);
        // The other instance is addressed by its id, not by pointer, so this also covers finding
        // the target. Its own field is still at the default here, so the read below can't pass on
        // the write made to self.
        EXPECT_TRUE(Variable_SetOnTarget(other->m_id, id, c.index, &value));
        ScriptValue out;
        EXPECT_TRUE(Variable_GetOnTarget(other->m_id, id, c.index, &out));
        EXPECT_EQ(Number(out), c.readBack);
        ReleaseValue(&out);
    }
}

TEST_F(BuiltinVariablesTest, MotionSettersKeepSpeedDirectionAndComponentsTogether)
{
    StartGame(kTwoInstances);
    CInstance* self = First();
    Write(self, "hspeed", 3);
    Write(self, "vspeed", 4);
    EXPECT_FLOAT_EQ(ReadNumber(self, "speed"), 5.0f);
    // The y axis points down, so a positive vspeed means a direction below the horizontal:
    // atan(4/3) is 53.1301 degrees, and 360 - 53.1301 = 306.8699.
    EXPECT_NEAR(ReadNumber(self, "direction"), 306.8699, 1e-3);
    Write(self, "direction", -90);
    EXPECT_EQ(ReadNumber(self, "hspeed"), 0.0);  // snapped
    // The speed of 5 survives the turn and now lies wholly on the y axis, downwards for -90.
    EXPECT_EQ(ReadNumber(self, "vspeed"), 5.0);
    // An unchanged hspeed recomputes nothing: the direction stays -90.
    Write(self, "hspeed", 0);
    // Working the direction out again from the components 0 and 5 would give 270, the same heading
    // in another form, so -90 proves that the setter left early.
    EXPECT_EQ(ReadNumber(self, "direction"), -90.0);
}

TEST_F(BuiltinVariablesTest, DepthWrittenTwiceQueuesTheInstanceOnceAndAlphaDecidesSimpleDrawing)
{
    StartGame(kTwoInstances);
    CInstance* self = First();
    Write(self, "depth", 10);
    Write(self, "depth", 10);
    Write(self, "depth", 11);
    // The first write changes the depth and queues the instance, the second changes nothing, and
    // the third changes it again while it is already queued. A second entry would make the count
    // 2.
    EXPECT_EQ(PendingInstanceList().depthChanged.Count(), 1);
    Write(self, "image_alpha", 0.5);
    EXPECT_EQ(self->m_instanceFlags & INSTANCE_SIMPLE_DRAW, 0u);
    Write(self, "image_alpha", 1);
    // Opaque again, so the flag must come back: the setter has to update it in both directions,
    // not just clear it.
    EXPECT_NE(self->m_instanceFlags & INSTANCE_SIMPLE_DRAW, 0u);
}

TEST_F(BuiltinVariablesTest, InstanceVariablesWithoutAnInstanceReadUndefinedAndIgnoreWrites)
{
    StartGame(kTwoInstances);
    ScriptValue out = Read(nullptr, "speed");
    EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
    // True although nothing is stored: a missing instance is not a refusal, unlike the read-only
    // variables, whose writes return false.
    EXPECT_TRUE(Write(nullptr, "x", 5));
    // A global object as self is no instance either.
    out = Read(reinterpret_cast<CInstance*>(GlobalObject), "x");
    EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
}

TEST_F(BuiltinVariablesTest, PhysicsVariablesWithoutAWorldReadUndefinedAndRefuseWrites)
{
    StartGame(kTwoInstances);
    ScriptValue out = Read(First(), "phy_speed_x");
    EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
    // The refusal is a fatal report; the guard's fatal end returns, which
    // lets the test see it.
    ErrorGuard errors;
    EXPECT_FALSE(Write(First(), "phy_speed_x", 1));
    EXPECT_NE(
        strstr(RuntimeError_LastText(), "Can not set any physics properties as physics has not been in this room."),
        nullptr);
    // Clears the abort state left by the first fatal report, so that the second write is judged on
    // its own. The two setters report different texts, and the last text is replaced by each
    // report.
    ErrorAborted = false;
    EXPECT_FALSE(Write(First(), "phy_rotation", 1));
    EXPECT_NE(strstr(RuntimeError_LastText(), "Can not set the physics property for object \"thing\""), nullptr);
}

TEST_F(BuiltinVariablesTest, RoomBackgroundAndViewVariablesActOnTheRunningRoom)
{
    StartGame(kTwoInstances);
    EXPECT_EQ(ReadNumber(nullptr, "instance_count"), 2);
    EXPECT_EQ(ReadNumber(nullptr, "instance_id", 1), Second()->m_id);
    // Positions count from 0, so with two instances 2 is past the end and yields -4, the value for
    // no instance. Reading without an index gives -4 as well; it does not fall back to element 0
    // as the alarms do.
    EXPECT_EQ(ReadNumber(nullptr, "instance_id", 2), -4);
    EXPECT_EQ(ReadNumber(nullptr, "instance_id"), -4);

    // The colour is one field under both spellings.
    Write(nullptr, "background_colour", 0x102030);
    EXPECT_EQ(ReadNumber(nullptr, "background_color"), 0x102030);
    EXPECT_EQ(Run_Room->colour, 0x102030u);

    // Index 8 is outside 0..7: view 0.
    Write(nullptr, "view_xview", 10, 8);
    EXPECT_EQ(Run_Room->views[0].x, 10.0f);
    Write(nullptr, "view_wport", 100.5, 3);
    // The port size is a whole number, so the half is dropped.
    EXPECT_EQ(Run_Room->views[3].portWidth, 100);
    Write(nullptr, "view_camera", 4, 2);
    EXPECT_EQ(ReadNumber(nullptr, "view_camera", 2), 4);
    Write(nullptr, "background_visible", 0.5, 2);
    EXPECT_FALSE(Run_Room->backgrounds[2].visible);
    EXPECT_EQ(ReadNumber(nullptr, "background_width", 2), 0);

    // A number is no caption: the caption is cleared and reads empty.
    WriteText(nullptr, "room_caption", "Title");
    EXPECT_EQ(ReadText(nullptr, "room_caption"), "Title");
    Write(nullptr, "room_caption", 5);
    // The setter leaves a null pointer rather than an empty text, and the getter has to turn that
    // null into "".
    EXPECT_EQ(Run_Room->caption, nullptr);
    EXPECT_EQ(ReadText(nullptr, "room_caption"), "");
}

TEST_F(BuiltinVariablesTest, RunStateVariablesKeepTheirRules)
{
    StartGame("game v2=0\ncode\n" + LogEntry("lives", "no more lives") + LogEntry("health", "no more health") +
              "end\nobject watcher\n event other 6 code=lives\n event other 9 code=health\nend\n"
              "room one\n instance watcher\nend\n");
    // Assigned directly, past the setter, so that no event runs while the starting value is put in
    // place.
    Lives = 3;
    Write(nullptr, "lives", 0);
    Write(nullptr, "lives", 0);
    Lives = 1;
    Write(nullptr, "lives", 0.4);
    // Three writes, two events: 3 to 0 fires, 0 to 0 does not since no lives were left to lose,
    // and 0.4 after 1 counts as 0 and fires.
    EXPECT_EQ(Log(), (Strings{"no more lives", "no more lives"}));

    EventLog().clear();
    Health = 1;
    Write(nullptr, "health", 0.5);
    // Health keeps its fraction, unlike lives: 0.5 is still above zero, so the event waits for the
    // write of 0.
    EXPECT_TRUE(Log().empty());
    Write(nullptr, "health", 0);
    EXPECT_EQ(Log(), (Strings{"no more health"}));

    Write(nullptr, "transition_kind", 5);
    EXPECT_EQ(ReadNumber(nullptr, "transition_kind"), 0);
    Write(nullptr, "show_score", 0.5);
    EXPECT_EQ(ReadNumber(nullptr, "show_score"), 0);
    Write(nullptr, "show_score", 1.5);
    EXPECT_EQ(ReadNumber(nullptr, "show_score"), 1);
    EXPECT_EQ(ReadText(nullptr, "caption_score"), "");
    WriteText(nullptr, "caption_score", "Points: ");
    EXPECT_EQ(ReadText(nullptr, "caption_score"), "Points: ");
    // Set to true first, so that the 0 read below comes from the write of 0.25 and not from the
    // default.
    Write(nullptr, "error_occurred", 1);
    Write(nullptr, "error_occurred", 0.25);
    EXPECT_EQ(ReadNumber(nullptr, "error_occurred"), 0);
    WriteText(nullptr, "error_last", "custom");
    EXPECT_EQ(ReadText(nullptr, "error_last"), "custom");
    EXPECT_EQ(ReadNumber(nullptr, "room"), CurrentRoomIndex);
    EXPECT_EQ(ReadText(nullptr, "game_display_name"), "Made with Vantor: Studio");
}

TEST_F(BuiltinVariablesTest, AGameStartResetsScoreLivesAndCursorButKeepsHealthAndCaptions)
{
    StartGame(kTwoInstances);
    Write(nullptr, "score", 12.5);
    EXPECT_EQ(ReadNumber(nullptr, "score"), 12);
    Write(nullptr, "lives", 3);
    Write(nullptr, "cursor_sprite", 2);
    Write(nullptr, "health", 40.5);
    WriteText(nullptr, "caption_lives", "Ships: ");
    // Ends and starts the game within one process, so whatever the start doesn't reset is carried
    // over from the first run.
    Run_EndGame();
    Run_StartGame();
    EXPECT_EQ(ReadNumber(nullptr, "score"), 0);
    EXPECT_EQ(ReadNumber(nullptr, "lives"), -1);
    EXPECT_EQ(ReadNumber(nullptr, "cursor_sprite"), -1);
    EXPECT_EQ(ReadNumber(nullptr, "health"), 40.5);
    EXPECT_EQ(ReadText(nullptr, "caption_lives"), "Ships: ");
    // The caption and the health outlive the game, so they would leak into later tests. The
    // pointer is cleared after the free because the variable stays in use.
    MemFree(CaptionLives);
    CaptionLives = nullptr;
    Health = 100;
}

TEST_F(BuiltinVariablesTest, ArgumentVariablesNeverReachPastTheCallsArguments)
{
    ScriptValue args[2];
    args[0].real = 7;
    args[0].kind = KIND_NUMBER;
    args[1].real = 8;
    args[1].kind = KIND_NUMBER;
    // The argument window is global state of the VM. It is pointed at a local array below, so the
    // old one must be put back before this function returns.
    ScriptValue* savedArgs = VM_CurrentArgs;
    const int32_t savedCount = VM_CurrentArgCount;
    VM_CurrentArgs = args;
    VM_CurrentArgCount = 2;

    EXPECT_EQ(ReadNumber(nullptr, "argument_count"), 2);
    EXPECT_EQ(ReadNumber(nullptr, "argument1"), 8);
    // A numbered variable beyond the count reads undefined, while the indexed form below also
    // raises the fatal report.
    ScriptValue out = Read(nullptr, "argument2");
    EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
    EXPECT_EQ(ReadNumber(nullptr, "argument", 1), 8);
    // Index 2 is no argument of this call: the fatal report, then undefined.
    out = Read(nullptr, "argument", 2);
    EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
    EXPECT_NE(strstr(RuntimeError_LastText(), "illegal access of argument, argument is not provided to script"),
              nullptr);
    // Writes beyond the call's arguments have nowhere to go.
    EXPECT_TRUE(Write(nullptr, "argument5", 1));
    EXPECT_TRUE(Write(nullptr, "argument", 9, 40));  // index 40 is argument 0
    EXPECT_EQ(args[0].real, 9.0);

    // An argument read over a value that shares an array: the array loses
    // exactly that one reference.
    SetStringValue(&args[1], "eight");
    ScriptValue element;
    element.real = 1;
    element.kind = KIND_NUMBER;
    ScriptValue array;
    array.kind = KIND_UNDEFINED;
    SetIndexedValue(&array, &element, 0);
    ASSERT_EQ(array.Kind(), KIND_ARRAY);
    for (const char* name : {"argument1", "argument"}) {
        ScriptValue held = array;
        // name[8] is the end of the text for "argument" and '1' for "argument1". The first form
        // therefore gets index 1 and the second none, and both read args[1].
        EXPECT_TRUE(Variable_Get(nullptr, FindBuiltinVariable(name), name[8] == '\0' ? 1 : ARRAY_NO_INDEX, &held));
        EXPECT_STREQ(StringValueText(&held), "eight");
        ReleaseValue(&held);
    }
    // Each pass copies the array value, taking the count from 1 to 2, and the read over the copy
    // brings it back to 1. A higher count would be a leak; a lower one would mean the array was
    // freed while still held here.
    EXPECT_EQ(array.arr->refCount.load(), 1);
    ReleaseValue(&array);
    ReleaseValue(&args[1]);

    VM_CurrentArgs = savedArgs;
    VM_CurrentArgCount = savedCount;
}

TEST(WorkingDirectory, IsTheGameFilesFolderWithItsSeparator)
{
    // The folder is kept once set, so one left by earlier code has to go first or the call below
    // would have no effect.
    FreeWorkingDirectory();
    InitWorkingDirectory("C:\\games\\space\\data.win");
    EXPECT_STREQ(WorkingDirectory(), "C:\\games\\space\\");
    // Set once: a later call keeps it.
    InitWorkingDirectory("/other/data.win");
    EXPECT_STREQ(WorkingDirectory(), "C:\\games\\space\\");
    FreeWorkingDirectory();
    InitWorkingDirectory("/srv/game/data.win");
    // Both kinds of separator are recognised, and the folder keeps the one its path came with.
    EXPECT_STREQ(WorkingDirectory(), "/srv/game/");
    FreeWorkingDirectory();
}

}  // namespace

namespace {

TEST_F(BuiltinVariablesTest, LayerVariableMovesTheInstanceAndCreateLayerPlacesNewOnes)
{
    StartGame("game v2=1\nbuiltin x\ncode\n.entry nothing\n exit.i\nend\nobject thing\nend\n"
              "room one\n layer Units id=5 type=instances depth=100\n layer Far id=6 type=instances depth=300\n"
              " instance thing x=1 y=2\nend\n");
    CInstance* self = RoomActiveInstances.first;
    ASSERT_NE(self, nullptr);
    // Placed on the dynamic layer of its depth, which the variable hides.
    EXPECT_EQ(ReadNumber(self, "layer"), -1);
    EXPECT_TRUE(Write(self, "layer", 6));
    EXPECT_EQ(ReadNumber(self, "layer"), 6);
    // Moving to a layer takes over that layer's depth, here the 300 of Far.
    EXPECT_EQ(ReadNumber(self, "depth"), 300);
    // An id that names no layer takes it off every layer.
    EXPECT_TRUE(Write(self, "layer", 99));
    EXPECT_EQ(ReadNumber(self, "layer"), -1);
    // The unknown id is stored as given, yet the variable reads -1. Code that needs to know
    // whether the instance is on a layer must look at the flag, not at this field.
    EXPECT_EQ(self->m_layerId, 99);
    EXPECT_EQ(self->m_instanceFlags & INSTANCE_ON_LAYER, 0u);

    const double byId = Call("instance_create_layer", {3, 4, 5, 0});
    CInstance* made = InstanceIdMap_Find(static_cast<int32_t>(byId));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ReadNumber(made, "layer"), 5);
    EXPECT_EQ(made->m_depth, 100.0f);
    // Creating on an unknown layer makes no instance and returns -4, whereas writing an unknown id
    // to the variable is accepted.
    EXPECT_EQ(Call("instance_create_layer", {3, 4, 77, 0}), -4);

    int32_t id = -1;
    ASSERT_TRUE(BuiltinFunction_FindByName("instance_create_layer", &id));
    // Call passes numbers only, so the variant that names its layer by text fills its arguments by
    // hand and calls the routine directly.
    ScriptValue args[4];
    args[0].real = 0;
    args[0].kind = KIND_NUMBER;
    args[1].real = 0;
    args[1].kind = KIND_NUMBER;
    // The room spells it "Far": layer names are matched without regard to case.
    SetStringValue(&args[2], "far");
    args[3].real = 0;
    args[3].kind = KIND_NUMBER;
    ScriptValue result;
    BuiltinFunctions[id].routine(&result, nullptr, nullptr, 4, args);
    ReleaseValue(&args[2]);
    CInstance* named = InstanceIdMap_Find(static_cast<int32_t>(result.real));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(ReadNumber(named, "layer"), 6);
}

}  // namespace
