// The pad slots: the script's pad constants read the interface's buttons and
// axes (vertical sticks inverted), pressed and released compare with the
// previous step, and slots outside the table answer 0.
#include <gtest/gtest.h>

#include "platform/Gamepad.h"

namespace {

class GamepadSlots : public ::testing::Test {
protected:
    void TearDown() override
    {
        HostGamepadState none[HOST_GAMEPAD_SLOTS];
        Gamepad_Apply(none);
        Gamepad_Apply(none);
    }

    // One step with slot 0 in the given state.
    static void Step(const HostGamepadState& pad)
    {
        HostGamepadState states[HOST_GAMEPAD_SLOTS];
        states[0] = pad;
        Gamepad_Apply(states);
    }
};

constexpr int kFace1 = 32769, kFace2 = 32770, kStart = 32778, kPadUp = 32781;
constexpr int kAxisLH = 32785, kAxisLV = 32786, kAxisRV = 32788;

TEST_F(GamepadSlots, ConstantsReadTheInterfaceLayout)
{
    HostGamepadState pad;
    pad.connected = true;
    pad.buttons[12] = 1;  // A
    pad.buttons[4] = 1;   // start
    pad.axes[0] = -0.75f;
    pad.axes[1] = 1.0f;   // left stick pushed up
    pad.axes[3] = -0.5f;
    Step(pad);
    struct Case {
        int button;
        bool down;
    };
    for (const Case& c : {Case{kFace1, true}, Case{12, true}, Case{kStart, true}, Case{kFace2, false},
                          Case{kPadUp, false}, Case{32799, false}})
        EXPECT_EQ(Gamepad_ButtonDown(0, c.button), c.down) << c.button;
    EXPECT_DOUBLE_EQ(Gamepad_AxisValue(0, kAxisLH), -0.75);
    EXPECT_DOUBLE_EQ(Gamepad_AxisValue(0, kAxisLV), -1.0) << "up reads negative";
    EXPECT_DOUBLE_EQ(Gamepad_AxisValue(0, kAxisRV), 0.5);
    EXPECT_DOUBLE_EQ(Gamepad_AxisValue(0, 1), 1.0) << "a raw axis is not inverted";
}

TEST_F(GamepadSlots, PressedAndReleasedAreEdgesBetweenSteps)
{
    HostGamepadState up, down;
    up.connected = down.connected = true;
    down.buttons[13] = 1;
    Step(up);
    Step(down);
    EXPECT_TRUE(Gamepad_ButtonPressed(0, kFace2));
    EXPECT_FALSE(Gamepad_ButtonReleased(0, kFace2));
    Step(down);
    EXPECT_FALSE(Gamepad_ButtonPressed(0, kFace2)) << "held, not pressed again";
    Step(up);
    EXPECT_TRUE(Gamepad_ButtonReleased(0, kFace2));
    Step(up);
    EXPECT_FALSE(Gamepad_ButtonReleased(0, kFace2)) << "released lasts one step";
    // A trigger below the threshold is not down.
    HostGamepadState trigger = up;
    trigger.buttons[10] = 0.4f;
    Step(trigger);
    EXPECT_FALSE(Gamepad_ButtonDown(0, 32775));
}

TEST_F(GamepadSlots, SlotsOutsideTheTableAndEmptySlotsAnswerZero)
{
    HostGamepadState pad;
    pad.connected = true;
    pad.buttons[12] = 1;
    pad.axes[0] = 1;
    Step(pad);
    for (int slot : {-1, 4, 99}) {
        EXPECT_FALSE(Gamepad_ButtonDown(slot, kFace1));
        EXPECT_FALSE(Gamepad_ButtonReleased(slot, kFace1));
        EXPECT_EQ(Gamepad_AxisValue(slot, kAxisLH), 0.0);
    }
    EXPECT_EQ(Gamepad_AxisValue(1, kAxisLH), 0.0) << "an empty slot";
    EXPECT_FALSE(Gamepad_ButtonDown(1, kFace1));
}

}  // namespace
