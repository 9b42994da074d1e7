// The two input layers: what window messages between steps leave in the
// game-visible state of each step, the typed string's limits, the clears,
// the key map and the accessors' ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/IO.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace iotest {

namespace {

bool s_shiftHeld[2] = {false, false};

void NoCursor(int* x, int* y)
{
    *x = 0;
    *y = 0;
}

bool HeldShift(int key)
{
    if (key == 160 || key == 161)
        return s_shiftHeld[key - 160];
    return false;
}

class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_shiftHeld[0] = s_shiftHeld[1] = false;
        IO_SetSystemReadings({NoCursor, HeldShift});
        IO_Init();
        // The first merge of a process seeds the pending layer from the
        // visible one (dropping what arrived before it); get it done.
        IO_Update();
    }
    void TearDown() override
    {
        IO_End();
        IO_SetSystemReadings({nullptr, nullptr});
    }
};

// One window-side event between two steps.
struct Event {
    enum Kind { Down, Repeat, Up, ButtonDown, ButtonUp } kind;
    int code;
};

// What one step shows for the key (or button) under test.
struct Seen {
    bool down;
    bool pressed;
    bool released;
};

struct Sequence {
    const char* name;
    // The events before each step, one list per step.
    std::vector<std::vector<Event>> steps;
    // The key (or button, for button sequences) under test.
    int code;
    std::vector<Seen> seen;
};

void Apply(const Event& event)
{
    switch (event.kind) {
    case Event::Down:
        IO_OnKeyDown(event.code, 0, false);
        break;
    case Event::Repeat:
        IO_OnKeyDown(event.code, 0, true);
        break;
    case Event::Up:
        IO_OnKeyUp(event.code, 0);
        break;
    case Event::ButtonDown:
        IO_OnButtonDown(event.code, 5, 5);
        break;
    case Event::ButtonUp:
        IO_OnButtonUp(event.code, 5, 5);
        break;
    }
}

TEST_F(InputStateTest, KeySequencesThroughTheMerge)
{
    using E = Event;
    const Sequence kKeys[] = {
        {"press and release within one step",
         {{{E::Down, 65}, {E::Up, 65}}, {}},
         65,
         {{false, true, true}, {false, false, false}}},
        {"held with auto-repeat: pressed once, down every step",
         {{{E::Down, 65}}, {{E::Repeat, 65}}, {{E::Repeat, 65}}, {{E::Up, 65}}},
         65,
         {{true, true, false}, {true, false, false}, {true, false, false}, {false, false, true}}},
        {"pressed again after a release in the same step",
         {{{E::Down, 65}}, {{E::Up, 65}, {E::Down, 65}}},
         65,
         {{true, true, false}, {true, true, true}}},
        {"a key mapped elsewhere is recorded as its target", {{{E::Down, 66}}}, 90, {{true, true, false}}},
        {"codes outside the table are ignored", {{{E::Down, 300}, {E::Down, -4}}}, 44, {{false, false, false}}},
    };
    for (const Sequence& sequence : kKeys) {
        SCOPED_TRACE(sequence.name);
        IO_Init();
        IO_SetKeyMap(66, 90);
        IO_SetKeyMap(44, 44);
        for (size_t step = 0; step < sequence.steps.size(); ++step) {
            for (const Event& event : sequence.steps[step])
                Apply(event);
            IO_Update();
            SCOPED_TRACE("step " + std::to_string(step));
            EXPECT_EQ(IO_KeyDown(sequence.code), sequence.seen[step].down);
            EXPECT_EQ(IO_KeyPressed(sequence.code), sequence.seen[step].pressed);
            EXPECT_EQ(IO_KeyReleased(sequence.code), sequence.seen[step].released);
        }
    }
}

TEST_F(InputStateTest, ButtonSequencesThroughTheMerge)
{
    using E = Event;
    const Sequence kButtons[] = {
        // The release clears the pending press: a click between two steps
        // is released only.
        {"click within one step",
         {{{E::ButtonDown, 1}, {E::ButtonUp, 1}}, {}},
         1,
         {{false, false, true}, {false, false, false}}},
        {"held over steps",
         {{{E::ButtonDown, 2}}, {}, {{E::ButtonUp, 2}}},
         2,
         {{true, true, false}, {true, false, false}, {false, false, true}}},
        {"buttons outside 1..3 are ignored", {{{E::ButtonDown, 4}, {E::ButtonDown, 0}}}, 1, {{false, false, false}}},
    };
    for (const Sequence& sequence : kButtons) {
        SCOPED_TRACE(sequence.name);
        IO_Init();
        for (size_t step = 0; step < sequence.steps.size(); ++step) {
            for (const Event& event : sequence.steps[step])
                Apply(event);
            IO_Update();
            SCOPED_TRACE("step " + std::to_string(step));
            EXPECT_EQ(IO_ButtonDown(sequence.code, 0), sequence.seen[step].down);
            EXPECT_EQ(IO_ButtonPressed(sequence.code, 0), sequence.seen[step].pressed);
            EXPECT_EQ(IO_ButtonReleased(sequence.code, 0), sequence.seen[step].released);
        }
    }
}

TEST_F(InputStateTest, NoKeyAndAnyKey)
{
    IO_Update();
    EXPECT_TRUE(IO_KeyCheck(0));
    EXPECT_FALSE(IO_KeyCheck(1));
    EXPECT_TRUE(IO_KeyCheckPressed(0));
    EXPECT_FALSE(IO_KeyCheckReleased(1));
    EXPECT_TRUE(IO_ButtonCheck(0, 0));
    EXPECT_FALSE(IO_ButtonCheck(-1, 0));

    IO_OnKeyDown(40, 0, false);
    IO_OnButtonDown(3, 0, 0);
    IO_Update();
    EXPECT_FALSE(IO_KeyCheck(0));
    EXPECT_TRUE(IO_KeyCheck(1));
    EXPECT_TRUE(Keyboard_Check(1));
    EXPECT_TRUE(Keyboard_Check(40));
    EXPECT_TRUE(IO_KeyCheckPressed(1));
    EXPECT_FALSE(IO_KeyCheckReleased(1));
    EXPECT_TRUE(IO_ButtonCheck(-1, 0));
    EXPECT_FALSE(IO_ButtonCheck(0, 0));
    EXPECT_TRUE(IO_ButtonCheckPressed(3, 0));

    IO_Update();
    EXPECT_TRUE(IO_KeyCheck(1));
    EXPECT_FALSE(IO_KeyCheckPressed(1));
    EXPECT_TRUE(IO_KeyCheckPressed(0));
    // Values outside the rules read 0, on any device outside 0..9 too.
    EXPECT_FALSE(IO_KeyCheck(256));
    EXPECT_FALSE(IO_KeyCheck(-1));
    EXPECT_FALSE(IO_ButtonCheck(3, 10));
    EXPECT_FALSE(IO_ButtonCheck(-1, -1));
}

TEST_F(InputStateTest, CurrentKeyFallsBackToTheKeyStillHeld)
{
    IO_OnKeyDown('A', 0, false);
    IO_OnKeyDown('B', 0, false);
    IO_OnKeyUp('B', 0);
    IO_Update();
    EXPECT_EQ(IO_GetKeyboardKey(), 'A');
    EXPECT_EQ(IO_GetLastKey(), 'B');
    IO_OnKeyUp('A', 0);
    IO_Update();
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    // A repeat updates the last key without a second press.
    IO_OnKeyDown('C', 0, false);
    IO_Update();
    IO_OnKeyDown('D', 0, true);
    IO_Update();
    EXPECT_EQ(IO_GetLastKey(), 'D');
    EXPECT_TRUE(IO_KeyDown('D'));
    EXPECT_FALSE(IO_KeyPressed('D'));
}

TEST_F(InputStateTest, ShiftKeysFollowTheSystemState)
{
    s_shiftHeld[0] = true;
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(160));
    EXPECT_TRUE(IO_KeyPressed(160));
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(160));
    EXPECT_FALSE(IO_KeyPressed(160));
    s_shiftHeld[0] = false;
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(160));
    EXPECT_TRUE(IO_KeyReleased(160));
    IO_Update();
    EXPECT_FALSE(IO_KeyReleased(160));
}

void Type(const std::u16string& text)
{
    for (char16_t unit : text)
        IO_OnCharacter(static_cast<uint16_t>(unit));
}

TEST_F(InputStateTest, TypedString)
{
    Type(u"ab\bc");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "ac");
    EXPECT_EQ(IO_GetLastChar(), 'c');

    // Backspace on an empty string only sets the last character; other
    // control characters likewise.
    IO_Clear();
    Type(u"\b\r");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastChar(), 13);

    // The 1024th unit restarts the string from the 1023rd.
    IO_Clear();
    std::u16string long_(1023, u'x');
    long_[1022] = u'y';
    Type(long_);
    Type(u"z");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "yz");

    // A character beyond 16 bits arrives as two units and reads back whole.
    IO_Clear();
    Type(u"\u00e9\U0001F600");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "\xc3\xa9\xf0\x9f\x98\x80");
}

TEST_F(InputStateTest, SettingTheTypedString)
{
    IO_SetKeyboardString(std::string(2000, 'q').c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'q'));
    // Typing goes on from the set text in the pending layer.
    IO_SetKeyboardString("ab");
    Type(u"c");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "abc");
    // A pair of units is kept whole or not at all at the limit.
    std::string text(1023, 'q');
    text += "\xf0\x9f\x98\x80";
    IO_SetKeyboardString(text.c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1023, 'q'));
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(InputStateTest, ClearsReachBothLayers)
{
    IO_OnKeyDown('K', 0, false);
    IO_OnButtonDown(1, 3, 4);
    IO_OnWheel(true, 0);
    Type(u"hi");
    IO_Update();
    IO_OnKeyDown('L', 0, false);
    IO_Clear();
    IO_Update();
    EXPECT_FALSE(IO_KeyCheck(1));
    EXPECT_FALSE(IO_KeyPressed('L'));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    EXPECT_EQ(IO_GetMouseLastButton(0), 0);
    EXPECT_FALSE(IO_WheelUp(0));
    EXPECT_STREQ(IO_GetKeyboardString(), "");

    // The key state alone keeps the string.
    Type(u"ok");
    IO_OnKeyDown('M', 0, false);
    IO_ClearKeyState();
    IO_Update();
    EXPECT_FALSE(IO_KeyDown('M'));
    EXPECT_STREQ(IO_GetKeyboardString(), "ok");

    // One key, in both layers.
    IO_OnKeyDown('N', 0, false);
    IO_OnKeyDown('O', 0, false);
    IO_Update();
    IO_ClearKey('N');
    IO_ClearKey(999);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown('N'));
    EXPECT_TRUE(IO_KeyDown('O'));
}

TEST_F(InputStateTest, SettersKeepToTheirRanges)
{
    IO_SetMouseButton(2, 0);
    IO_SetMouseButton(0, 0);
    IO_SetMouseButton(4, 0);
    IO_SetMouseButton(1, 10);
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_EQ(IO_GetMouseButton(10), 0);
    IO_SetMouseLastButton(3, 9);
    EXPECT_EQ(IO_GetMouseLastButton(9), 3);

    IO_SetKeyboardKey(300);
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    IO_SetKeyboardKey(77);
    EXPECT_EQ(IO_GetKeyboardKey(), 77);

    // The last character takes one byte, sign-extended.
    IO_SetLastChar(0x1FF);
    EXPECT_EQ(IO_GetLastChar(), -1);

    EXPECT_EQ(IO_GetKeyMap(300), 300);
    IO_SetKeyMap(300, 5);
    EXPECT_EQ(IO_GetKeyMap(300), 300);
    IO_SetKeyMap(10, 500);
    IO_OnKeyDown(10, 0, false);  // mapped outside the table: ignored
    IO_Update();
    EXPECT_FALSE(IO_KeyCheck(1));
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap(10), 10);
}

TEST_F(InputStateTest, MousePositionAndPointer)
{
    IO_OnMouseMove(-5, 700);
    IO_OnButtonDown(1, 12, 34);
    EXPECT_EQ(IO_PointerTable[0].flags, 0x80000003u);
    EXPECT_EQ(IO_PointerTable[0].x, 12);
    IO_Update();
    EXPECT_EQ(IO_GetRawMouseX(0), -5);
    EXPECT_EQ(IO_GetRawMouseY(0), 700);
    EXPECT_EQ(IO_Input.mouseY, 700);
    // The merge puts the latest position in pointer record 0.
    EXPECT_EQ(IO_PointerTable[0].x, -5);
    IO_OnButtonUp(1, 1, 2);
    EXPECT_EQ(IO_PointerTable[0].flags, 0u);
    EXPECT_EQ(IO_GetRawMouseX(10), 0);
}

}  // namespace

}  // namespace iotest
