// The player input reader: keys and the first pad to six flags, the repeat
// of a held direction, and the any-flag result. The keyboard is the
// runtime's input state; the pad in slot 0 is the test's.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/GameCode.h"
#include "game/GameFixture.h"
#include "game/GameRoutines.h"
#include "platform/IO.h"
#include "vm/Results.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace player_inputs_test {

namespace {

namespace V = GameVar;

// Runs the player_inputs script on one bare instance, a step at a time, and reads the outcome back
// from that instance's variables. SetUp answers the pad built-ins from s_pad, loads the game and
// puts the reader in its idle state; Step then writes the keyboard arrays, calls the script and
// packs the flags and the return value into Flags. The hold counters live in the reader between
// calls, so the number and order of steps in a test decide what is reported. The pad also keeps
// its state from step to step, while the keys are set afresh by Step.
struct Pad {
    double horizontal = 0;
    double vertical = 0;
    std::set<int> released;
};

// At namespace scope because the built-in answers are lambdas without captures and can reach the
// pad only this way.
Pad s_pad;

// Filled by position, in Step and in the case table, so the order of the members must stay as it
// is.
struct Flags {
    int l, r, u, d, confirm, cancel, result;
};

class PlayerInputs : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The pad outlives the fixture object, so a stick or button left by the previous test has
        // to be cleared here.
        s_pad = Pad();
        memset(&IO_Input, 0, sizeof IO_Input);
        StandIn("gamepad_axis_value");
        StandIn("gamepad_button_check_released");
        // The slot in args[0] is not looked at. A missing axis argument becomes axis 0, which
        // matches neither stick axis and so reads as 0.
        Answers()["gamepad_axis_value"] = [](ScriptValue* result, int argCount, ScriptValue* args) {
            const int axis = argCount > 1 ? GetArgInt32(args, 1) : 0;
            Result_SetReal(result, axis == 32785 ? s_pad.horizontal : axis == 32786 ? s_pad.vertical : 0);
        };
        Answers()["gamepad_button_check_released"] = [](ScriptValue* result, int argCount, ScriptValue* args) {
            Result_SetBool(result, argCount > 1 && s_pad.released.count(GetArgInt32(args, 1)) > 0);
        };
        // Needed only where the built-in is itself stood in for. The answer reads the same
        // keyReleased array that Step fills, so the tests release keys in one way in either setup.
        if (StandsIn("keyboard_check_released")) {
            Answers()["keyboard_check_released"] = [](ScriptValue* result, int argCount, ScriptValue* args) {
                const int key = argCount > 0 ? GetArgInt32(args, 0) : 0;
                // The range test comes first, so a key code outside the array answers false
                // instead of indexing past it.
                Result_SetBool(result, key >= 0 && key < IO_KEY_COUNT && IO_Input.keyReleased[key] != 0);
            };
        }
        LoadGame();
        RunInitGame();
        // A reader as every caller's Create leaves it.
        reader = NewInstance(5);
        for (int32_t slot : {V::input_l, V::input_r, V::input_u, V::input_d, V::input_1, V::input_2})
            Game_Own(reader, slot) = Game_Real(0);
        for (int32_t slot : {V::input_hold_l, V::input_hold_r, V::input_hold_u, V::input_hold_d})
            Game_Own(reader, slot) = Game_Real(-1);
    }

    // One step with these keys held and released and the pad as it is.
    Flags Step(std::set<int> held, std::set<int> released = {}, bool repeat = false)
    {
        // Both arrays are wiped before the new keys go in, so a key counts only in the step that
        // names it. A test holds a key by passing it again on each step.
        memset(IO_Input.keyDown, 0, sizeof IO_Input.keyDown);
        memset(IO_Input.keyReleased, 0, sizeof IO_Input.keyReleased);
        for (int key : held)
            IO_Input.keyDown[key] = 1;
        for (int key : released)
            IO_Input.keyReleased[key] = 1;
        GameValue result;
        SetValueUndefined(&result);
        GameValue repeatArg = Game_Real(repeat ? 1 : 0);
        // Holds a pointer to the local repeatArg, which therefore has to live until the call has
        // returned.
        ScriptValue* args[] = {&repeatArg};
        vtl_Script_player_inputs(reader, reader, &result, 1, args);
        auto flag = [&](int32_t slot) { return static_cast<int>(OwnReal(reader, slot)); };
        return {flag(V::input_l),
                flag(V::input_r),
                flag(V::input_u),
                flag(V::input_d),
                flag(V::input_1),
                flag(V::input_2),
                static_cast<int>(ValueToReal(&result))};
    }

    CInstance* reader = nullptr;
};

constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kX = 88, kC = 67;

TEST_F(PlayerInputs, HeldDirectionRepeatsEverySixteenthStepWithRepeatOn)
{
    std::vector<int> reported;
    // Reports come 16 steps apart, so 40 steps cover 1, 17 and 33; the next would be 49, past the
    // end of the loop.
    for (int step = 1; step <= 40; ++step) {
        if (Step({kDown}, {}, true).d == 1)
            reported.push_back(step);
    }
    EXPECT_EQ(reported, (std::vector<int>{1, 17, 33}));
}

TEST_F(PlayerInputs, HeldDirectionReportsEveryStepWithRepeatOff)
{
    int reported = 0;
    for (int step = 1; step <= 40; ++step)
        reported += Step({kDown}).d;
    EXPECT_EQ(reported, 40);
    EXPECT_EQ(OwnReal(reader, V::input_hold_d), -1) << "the counter only runs with the repeat on";
}

TEST_F(PlayerInputs, OneStepReleaseRestartsTheRepeat)
{
    std::vector<int> reported;
    for (int step = 1; step <= 12; ++step) {
        // Held on steps 1 to 5, let go on 6 and held again from 7. Without the restart the second
        // report would wait until step 17, and the list would be just {1}.
        const std::set<int> held = step == 6 ? std::set<int>{} : std::set<int>{kLeft};
        if (Step(held, {}, true).l == 1)
            reported.push_back(step);
    }
    EXPECT_EQ(reported, (std::vector<int>{1, 7}));
}

TEST_F(PlayerInputs, DirectionsFromKeysAndStick)
{
    struct Case {
        const char* what;
        std::set<int> held;
        double horizontal, vertical;
        Flags expect;
    };
    // Opposite directions do not cancel out. The stick has to pass 0.4 by more than a tiny
    // tolerance: -0.4 - 5e-11 still counts as -0.4 and sets nothing, while -0.41 sets left.
    const Case kCases[] = {
        {"nothing", {}, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"left and right keys together", {kLeft, kRight}, 0, 0, {1, 1, 0, 0, 0, 0, 1}},
        {"left key with the stick right", {kLeft}, 0.9, 0, {1, 1, 0, 0, 0, 0, 1}},
        {"up key", {kUp}, 0, 0, {0, 0, 1, 0, 0, 0, 1}},
        {"stick exactly at -0.4", {}, -0.4, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"stick within 1e-10 past -0.4", {}, -0.4 - 5e-11, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"stick at -0.41", {}, -0.41, 0, {1, 0, 0, 0, 0, 0, 1}},
        {"stick exactly at 0.4", {}, 0.4, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"stick at 0.41", {}, 0.41, 0, {0, 1, 0, 0, 0, 0, 1}},
        {"stick up", {}, 0, -0.5, {0, 0, 1, 0, 0, 0, 1}},
        {"stick down", {}, 0, 0.5, {0, 0, 0, 1, 0, 0, 1}},
    };
    for (const Case& c : kCases) {
        s_pad.horizontal = c.horizontal;
        s_pad.vertical = c.vertical;
        // The repeat stays off here, so a direction held in one case cannot silence the same
        // direction in a later one.
        const Flags f = Step(c.held);
        // Flags has no comparison of its own; as vectors the seven numbers compare in one go and
        // are printed on failure.
        EXPECT_EQ((std::vector<int>{f.l, f.r, f.u, f.d, f.confirm, f.cancel, f.result}),
                  (std::vector<int>{c.expect.l, c.expect.r, c.expect.u, c.expect.d, c.expect.confirm, c.expect.cancel,
                                    c.expect.result}))
            << c.what;
    }
}

TEST_F(PlayerInputs, ActionsFireOnTheReleaseStepOnly)
{
    const Flags held = Step({kX});
    EXPECT_EQ(held.confirm, 0) << "a held X sets nothing";
    EXPECT_EQ(held.result, 0);
    const Flags released = Step({}, {kX});
    EXPECT_EQ(released.confirm, 1);
    EXPECT_EQ(released.result, 1);
    EXPECT_EQ(Step({}).confirm, 0) << "the flag lasts one step";

    const Flags cancel = Step({}, {kC});
    EXPECT_EQ(cancel.cancel, 1);
    EXPECT_EQ(cancel.result, 1) << "the cancel flag alone makes the result 1";

    s_pad.released = {32769};
    EXPECT_EQ(Step({}).confirm, 1) << "face button 1";
    // Step leaves the pad alone, so the whole set is replaced; otherwise button 32769 would still
    // be released in this step.
    s_pad.released = {32770};
    EXPECT_EQ(Step({}).cancel, 1) << "face button 2";
}

TEST_F(PlayerInputs, SilentRepeatStepsGiveResultZero)
{
    EXPECT_EQ(Step({kRight}, {}, true).result, 1);
    // The key is still down, but this step falls between two reports, so no flag is set and the
    // result is 0. The two steps take the hold counter from -1 to 1.
    EXPECT_EQ(Step({kRight}, {}, true).result, 0);
    EXPECT_EQ(OwnReal(reader, V::input_hold_r), 1);
}

TEST_F(PlayerInputs, MissingRepeatArgumentReadsAsOff)
{
    GameValue result;
    SetValueUndefined(&result);
    IO_Input.keyDown[kDown] = 1;
    vtl_Script_player_inputs(reader, reader, &result, 0, nullptr);
    // The second call tells the two modes apart: with the repeat on it would be silent and leave
    // input_d at 0 and the counter at 1. The key stays down because nothing clears keyDown between
    // the calls.
    vtl_Script_player_inputs(reader, reader, &result, 0, nullptr);
    EXPECT_EQ(OwnReal(reader, V::input_d), 1);
    EXPECT_EQ(OwnReal(reader, V::input_hold_d), -1);
}

}  // namespace

}  // namespace player_inputs_test
