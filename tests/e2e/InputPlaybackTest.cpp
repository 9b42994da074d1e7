// Input through the whole program: system events pushed where the window
// stand-in reads them, through the window procedure and the step's merge,
// into the keyboard and mouse events and the built-ins the game's scripts
// call. A live run recorded with "-record" and played back with "-playback"
// makes the game see the same thing in every step.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/RenderFrame.h"
#include "e2e/GameRun.h"
#include "e2e/WindowEvents.h"
#include "platform/InputRecord.h"
#include "platform/IO.h"
#include "platform/Window.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace input_playback_test {

namespace {

std::vector<std::string> s_notes;

// note(value): what the game saw, as text.
void F_Note(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    result->kind = KIND_UNDEFINED;
    if (argCount < 1)
        return;
    if (args[0].Kind() == KIND_STRING) {
        s_notes.emplace_back(GetArgString(args, 0));
        return;
    }
    char text[32];
    snprintf(text, sizeof text, "%g", ValueToReal(&args[0]));
    s_notes.emplace_back(text);
}

std::string Say(const char* entry, const char* text)
{
    return std::string(".entry ") + entry + "\n    push.s \"" + text +
           "\"\n    conv.s.v\n    call.i note 1\n    popz.v\n    exit.i\n";
}

// The step notes what the built-ins answer: A held, any key pressed, the
// mouse's room position, the left button pressed and released.
const char* const kStep = R"(
.entry ev_step
    push.i 65
    conv.i.v
    call.i keyboard_check 1
    call.i note 1
    popz.v
    push.i 1
    conv.i.v
    call.i keyboard_check_pressed 1
    call.i note 1
    popz.v
    push.i 0
    conv.i.v
    call.i device_mouse_x 1
    call.i note 1
    popz.v
    push.i 0
    conv.i.v
    call.i device_mouse_y 1
    call.i note 1
    popz.v
    push.i 1
    conv.i.v
    call.i mouse_check_button_pressed 1
    call.i note 1
    popz.v
    push.i 1
    conv.i.v
    call.i mouse_check_button_released 1
    call.i note 1
    popz.v
    exit.i
)";

std::string InputGame()
{
    std::string game = "game name=\"Input\" width=320 height=200\ncode\n";
    game += kStep;
    game += Say("ev_hold_a", "hold A") + Say("ev_press_a", "press A") + Say("ev_release_a", "release A") +
            Say("ev_hold_any", "hold any") + Say("ev_press_any", "press any") + Say("ev_release_any", "release any") +
            Say("ev_click", "global left press") + Say("ev_unclick", "global left release");
    game += R"(end
object o_input
    event step 0 code=ev_step
    event keyboard 65 code=ev_hold_a
    event keypress 65 code=ev_press_a
    event keyrelease 65 code=ev_release_a
    event keyboard 1 code=ev_hold_any
    event keypress 1 code=ev_press_any
    event keyrelease 1 code=ev_release_any
    event mouse 53 code=ev_click
    event mouse 56 code=ev_unclick
end
room rm_input width=320 height=200 speed=60
    instance o_input x=0 y=0
end
)";
    return game;
}

// What the player does before each of the run's frames.
void Play(int frame)
{
    switch (frame) {
    case 0:
        // The mouse keeps its position across runs of one process: start
        // from a known one.
        PushMotion(0, 0);
        break;
    case 1:
        PushMotion(40, 30);
        PushKey(SDLK_a, SDL_SCANCODE_A, true);
        PushText("a");
        break;
    case 2:
        PushKey(SDLK_a, SDL_SCANCODE_A, true, true);
        PushMotion(41, 32);
        PushButton(true, 41, 32);
        break;
    case 3:
        PushKey(SDLK_a, SDL_SCANCODE_A, false);
        break;
    case 4:
        // A click that lands wholly between two steps.
        PushButton(false, 41, 32);
        PushButton(true, 300, 190);
        PushButton(false, 300, 190);
        PushMotion(300, 190);
        break;
    case 5:
        PushKey(SDLK_b, SDL_SCANCODE_B, true);
        PushKey(SDLK_b, SDL_SCANCODE_B, false);
        break;
    default:
        break;
    }
}

constexpr int kFrames = 7;

struct RunLog {
    std::vector<std::vector<std::string>> notes;
    std::vector<std::vector<uint8_t>> states;
};

RunLog RunGame(const std::vector<std::string>& words, bool play)
{
    RunLog result;
    GameRun run;
    BuiltinFunction_Register("note", F_Note, 1, 0);
    run.WriteGame(InputGame().c_str());
    run.Start(words);
    // Tests of one process share the drawing layer's state: the surface
    // back to the window's size, its aspect not kept, applied by the first
    // frame (which has no input).
    Render_SetKeepAspect(false);
    Render_RequestAppSurfaceResize(320, 200);
    for (int frame = 0; frame < kFrames; ++frame) {
        s_notes.clear();
        if (play)
            Play(frame);
        EXPECT_EQ(run.Frames(1), 1);
        result.notes.push_back(s_notes);
        result.states.emplace_back(INPUT_RECORD_FRAME_SIZE);
        InputRecord_Encode(IO_Input, result.states.back().data());
    }
    EXPECT_EQ(run.Finish(), 0);
    return result;
}

std::string Temp(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()))).string();
}

TEST(InputPlaybackTest, TheGameSeesEachStepsInput)
{
    const RunLog live = RunGame({}, true);
    using N = std::vector<std::string>;
    // Frame 0 has no keys or buttons: one of each "no key" form only, none
    // noted.
    EXPECT_EQ(live.notes[0], (N{"0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(live.notes[1], (N{"hold A", "press A", "hold any", "press any", "1", "1", "40", "30", "0", "0"}));
    // The repeat raises no second press; the button's press is seen at the
    // mouse's position of that step.
    EXPECT_EQ(live.notes[2], (N{"hold A", "hold any", "global left press", "1", "0", "41", "32", "1", "0"}));
    EXPECT_EQ(live.notes[3], (N{"release A", "release any", "0", "0", "41", "32", "0", "0"}));
    // The held click's release and a whole quick click: released once,
    // never pressed.
    EXPECT_EQ(live.notes[4], (N{"global left release", "0", "0", "300", "190", "0", "1"}));
    // Pressed and released between two steps: keyboard, press, release,
    // then the any-key forms.
    EXPECT_EQ(live.notes[5], (N{"hold any", "press any", "release any", "0", "1", "300", "190", "0", "0"}));
}

TEST(InputPlaybackTest, PlaybackReproducesTheLiveRun)
{
    const std::string file = Temp("farvane-input-");
    const RunLog live = RunGame({"-record", file}, true);
    EXPECT_EQ(std::filesystem::file_size(file), static_cast<uintmax_t>(kFrames) * INPUT_RECORD_FRAME_SIZE);
    const RunLog played = RunGame({"-playback", file}, false);
    for (int frame = 0; frame < kFrames; ++frame) {
        EXPECT_EQ(played.notes[frame], live.notes[frame]) << "frame " << frame;
        EXPECT_EQ(played.states[frame], live.states[frame]) << "frame " << frame;
    }
    std::filesystem::remove(file);
}

ScriptValue ReadVariable(const char* name)
{
    ScriptValue value;
    EXPECT_TRUE(Variable_Get(nullptr, FindBuiltinVariable(name), ARRAY_NO_INDEX, &value)) << name;
    return value;
}

double ReadNumber(const char* name)
{
    ScriptValue value = ReadVariable(name);
    return ValueToReal(&value);
}

TEST(InputPlaybackTest, TheBuiltInVariablesReadTheStepsInput)
{
    GameRun run;
    BuiltinFunction_Register("note", F_Note, 1, 0);
    run.WriteGame(InputGame().c_str());
    run.Start();
    // The process's first step seeds the pending input from the visible
    // state, dropping what came before it: input starts after it.
    ASSERT_EQ(run.Frames(1), 1);
    PushText("h\xc3\xa9!");
    PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, true);
    PushKey(SDLK_a, SDL_SCANCODE_A, true);
    PushMotion(120, 80);
    PushButton(true, 120, 80);
    PushButton(false, 120, 80);
    ASSERT_EQ(run.Frames(1), 1);
    ScriptValue typed = ReadVariable("keyboard_string");
    ASSERT_EQ(typed.Kind(), KIND_STRING);
    EXPECT_STREQ(GetArgString(&typed, 0), "h\xc3\xa9");
    EXPECT_EQ(ReadNumber("keyboard_key"), 'A');
    EXPECT_EQ(ReadNumber("keyboard_lastkey"), 'A');
    EXPECT_EQ(ReadNumber("mouse_x"), 120);
    EXPECT_EQ(ReadNumber("mouse_y"), 80);
    EXPECT_EQ(ReadNumber("mouse_button"), 0);
    EXPECT_EQ(ReadNumber("mouse_lastbutton"), 1);

    // Written from a script, the typed string goes on from the new text.
    ScriptValue text;
    SetStringValue(&text, "ok");
    ASSERT_TRUE(Variable_Set(nullptr, FindBuiltinVariable("keyboard_string"), ARRAY_NO_INDEX, &text));
    PushText("!");
    ASSERT_EQ(run.Frames(1), 1);
    typed = ReadVariable("keyboard_string");
    EXPECT_STREQ(GetArgString(&typed, 0), "ok!");
    ReleaseValue(&text);
    ReleaseValue(&typed);
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace input_playback_test
