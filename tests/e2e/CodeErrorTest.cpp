// A script's non-fatal error in a running game without a display: the error
// form says on the console that it cannot ask, the game goes on, and the
// input is cleared, so a key held when the error came is no longer down.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/WindowEvents.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

std::vector<double> s_numbers;

void F_NoteNumber(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    result->kind = KIND_UNDEFINED;
    if (argCount >= 1)
        s_numbers.push_back(ValueToReal(&args[0]));
}

// Pressing A makes game_set_speed complain (time cannot run backwards);
// the step then notes whether A is down.
const char* const kErrorGame = R"(
game name="Errors" width=320 height=200
code
.entry ev_press_a
    push.i 0
    conv.i.v
    push.i -1
    conv.i.v
    call.i game_set_speed 2
    popz.v
    exit.i
.entry ev_step
    push.i 65
    conv.i.v
    call.i keyboard_check 1
    call.i note_number 1
    popz.v
    exit.i
end
object o_error
    event keypress 65 code=ev_press_a
    event step 0 code=ev_step
end
room rm_error width=320 height=200 speed=60
    instance o_error x=0 y=0
end
)";

TEST(CodeErrorTest, AnIgnoredErrorClearsTheInputAndTheGameGoesOn)
{
    GameRun run;
    BuiltinFunction_Register("note_number", F_NoteNumber, 1, 0);
    run.WriteGame(kErrorGame);
    run.Start();
    ASSERT_EQ(run.Frames(1), 1);
    s_numbers.clear();
    PushKey(SDLK_a, SDL_SCANCODE_A, true);
    ASSERT_EQ(run.Frames(3), 3);
    // Held and never released, A reads up from the error on.
    EXPECT_EQ(s_numbers, (std::vector<double>{0, 0, 0}));
    const std::string output = run.Output();
    EXPECT_NE(output.find("Code Error (no display to show it on; the game goes on)"), std::string::npos);
    EXPECT_NE(output.find("ERROR!!! :: "), std::string::npos);
    EXPECT_TRUE(GameRunning);
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
