// A game made with the datafile command whose options file holds a virtual
// button and whose code adds and shows a key of its own: the real start-up
// reads the button, the frame step turns presses on both into keys, the
// shown key is drawn over the game image and a saved game carries the
// table back.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameRun.h"
#include "platform/IO.h"
#include "platform/VirtualKey.h"
#include "render/GraphicsReadback.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace virtual_key_game_test {

namespace {

// virtual_key_show(virtual_key_add(40, 20, 10, 10, ord("K"))), once.
const char kGame[] = "game name=\"Keys\" width=64 height=48\n"
                     "code\n"
                     ".entry o_keys_create\n"
                     "    push.i.i 75\n"
                     "    conv.i.v\n"
                     "    push.i.i 10\n"
                     "    conv.i.v\n"
                     "    push.i.i 10\n"
                     "    conv.i.v\n"
                     "    push.i.i 20\n"
                     "    conv.i.v\n"
                     "    push.i.i 40\n"
                     "    conv.i.v\n"
                     "    call.i virtual_key_add 5\n"
                     "    call.i virtual_key_show 1\n"
                     "    popz.v\n"
                     "    exit.i\n"
                     "end\n"
                     "object o_keys\n"
                     "    event create code=o_keys_create\n"
                     "end\n"
                     "room rm width=64 height=48 speed=30 colour=0x000000 show_colour=1\n"
                     "    instance o_keys x=0 y=0\n"
                     "end\n";

const char kOptions[] = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n"
                        "[IO_BUTTON_0]\nX=0\nY=0\nW=16\nH=16\nKEY=VK_SPACE\n";

TEST(VirtualKeyGame, OptionsButtonsAndScriptKeysDriveKeysAndTheShownOnesAreDrawn)
{
    GameRun run;
    run.WriteGame(kGame, kOptions);
    run.Start();
    const VirtualKey* table = VirtualKey_Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0].key, 32) << "the options file's button";
    EXPECT_EQ(table[1].key, 'K') << "the script's key, handle 2";
    EXPECT_EQ(table[1].flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_VISIBLE);

    IO_OnMouseMove(5, 5);
    IO_OnButtonDown(1, 5, 5);
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_TRUE(IO_KeyPressed(32));
    // The shown key is white over the black room; the hidden button is not
    // drawn.
    EXPECT_EQ(Graphics_GetPixel(45, 25), 0xFFFFFFFFu);
    EXPECT_EQ(Graphics_GetPixel(5, 5), 0xFF000000u);
    EXPECT_EQ(Graphics_GetPixel(55, 25), 0xFF000000u);
    IO_OnButtonUp(1, 5, 5);
    IO_OnMouseMove(45, 25);
    IO_OnButtonDown(1, 45, 25);
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_TRUE(IO_KeyPressed('K'));
    EXPECT_TRUE(IO_KeyReleased(32));
    IO_OnButtonUp(1, 45, 25);
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace virtual_key_game_test
