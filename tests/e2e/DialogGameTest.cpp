// A game made with the datafile command opens dialogs: asynchronous ones
// answer through the dialog event with their maps, one dialog open at a
// time, and modal ones answer with their defaults when nobody can see them.
// A fake dialog host stands in for the person; the runtime's own host
// answers unattended runs at once; the runtime's drawn dialogs take keys
// pressed in the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "net/Async.h"
#include "platform/DialogOverlay.h"
#include "platform/IO.h"
#include "platform/InputQuery.h"
#include "platform/OffscreenWindow.h"
#include "platform/Window.h"

namespace {

std::vector<std::string> s_messages;

struct Opened {
    int32_t id;
    int32_t kind;
    std::string caption, text, defaultText;
};
std::vector<Opened> s_opened;

const DialogHost kFakeHost = {
    [](const char*, const char* text) { s_messages.push_back(text != nullptr ? text : ""); },
    [](const char*, const char*) { return false; },
    [](const char*, const char*, const char*, char**) { return false; },
    [](int32_t id, int32_t kind, const char* caption, const char* text, const char* defaultText) {
        s_opened.push_back({id, kind, caption != nullptr ? caption : "", text != nullptr ? text : "",
                            defaultText != nullptr ? defaultText : ""});
    },
    [](bool, const char*, const char*, const char*, const char*) -> char* { return nullptr; },
};

std::string PushText(const char* text)
{
    return std::string("    push.s \"") + text + "\"\n    conv.s.v\n";
}

// Create: two messages, a login, each id printed; then get_integer("n", 10)
// and show_question("q") printed.
std::string Game()
{
    return "game name=\"Dialogs\" width=64 height=48\n"
           "builtin async_load\n"
           "code\n"
           ".entry o_ask_create\n" +
           PushText("first#line") +
           "    call.i show_message_async 1\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n" +
           PushText("second") +
           "    call.i show_message_async 1\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n" +
           PushText("secret") + PushText("me") +
           "    call.i get_login_async 2\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n"
           "    push.i.i 10\n"
           "    conv.i.v\n" +
           PushText("n") +
           "    call.i get_integer 2\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n" +
           PushText("q") +
           "    call.i show_question 1\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n"
           "    exit.i\n"
           ".entry o_ask_dialog\n" +
           PrintAsyncLoadKey("id") + PrintAsyncLoadKey("status") + PrintAsyncLoadKey("username") + PrintAsyncLoadKey("password") +
           "    exit.i\n"
           "end\n"
           "object o_ask\n"
           "    event create code=o_ask_create\n"
           "    event other 63 code=o_ask_dialog\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_ask x=0 y=0\n"
           "end\n";
}

TEST(DialogGame, AsynchronousDialogsAnswerOneAfterAnotherWithTheirIds)
{
    s_opened.clear();
    GameRun run;
    run.WriteGame(Game().c_str());
    Dialog_SetHost(&kFakeHost);
    // Ids are numbered process-wide.
    const int32_t first = Async_NextRequestId();
    auto id = [first](int i) { return std::to_string(first + i); };
    run.Start();
    // The fake host cancels the modal ones: get_integer keeps the caller's
    // result, show_question answers No.
    std::string output = run.Output();
    ASSERT_NE(output.find(id(0) + "\n" + id(1) + "\n" + id(2) + "\n0\n0\n"), std::string::npos) << output;
    ASSERT_EQ(s_opened.size(), 1u) << "only the oldest is open";
    EXPECT_EQ(s_opened[0].id, first);
    EXPECT_EQ(s_opened[0].kind, DIALOG_MESSAGE);
    EXPECT_EQ(s_opened[0].text, "first\nline");
    EXPECT_EQ(s_opened[0].caption, "Dialogs");

    // What the game printed since a point (a window resize may print a
    // line of its own at any frame).
    const auto since = [&run](const std::string& before) { return run.Output().substr(before.size()); };
    run.Frames(1);
    EXPECT_EQ(since(output).find(id(0)), std::string::npos) << "nothing answered yet";
    DialogRequest_Answer(first, 1, "OK");
    run.Frames(1);
    output = run.Output();
    EXPECT_NE(output.find("\n" + id(0) + "\n1\nundefined\nundefined\n"), std::string::npos) << output;
    ASSERT_EQ(s_opened.size(), 2u) << "the second opens when the first is answered";
    EXPECT_EQ(s_opened[1].id, first + 1);
    EXPECT_EQ(s_opened[1].text, "second");

    DialogRequest_Answer(first + 1, 1, "OK");
    run.Frames(1);
    ASSERT_EQ(s_opened.size(), 3u);
    EXPECT_EQ(s_opened[2].kind, DIALOG_LOGIN);
    EXPECT_EQ(s_opened[2].caption, "Login");
    EXPECT_EQ(s_opened[2].text, "me");
    EXPECT_EQ(s_opened[2].defaultText, "secret");
    // A two-letter user name and a password with a '#' in it.
    DialogRequest_AnswerLogin(first + 2, 2, "ab#pa#ss");
    run.Frames(1);
    output = run.Output();
    EXPECT_NE(output.find("\n" + id(1) + "\n1\nundefined\nundefined\n" + id(2) + "\n3\nab\npa#ss\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(DialogQueue_Count(), 0);
    // An answer for a request that is gone is ignored.
    DialogRequest_Answer(first + 2, 1, "late");
    run.Frames(1);
    EXPECT_EQ(since(output).find("late"), std::string::npos);
    EXPECT_EQ(since(output).find(id(2)), std::string::npos);
    Dialog_SetHost(nullptr);
    EXPECT_EQ(run.Finish(), 0);
}

TEST(DialogGame, NobodyToAnswerTakesEveryDefaultAtOnce)
{
    GameRun run;
    run.WriteGame(Game().c_str());
    const int32_t first = Async_NextRequestId();
    auto id = [first](int i) { return std::to_string(first + i); };
    run.Start();
    // get_integer gives its default 10, show_question Yes.
    std::string output = run.Output();
    EXPECT_NE(output.find(id(0) + "\n" + id(1) + "\n" + id(2) + "\n10\n1\n"), std::string::npos) << output;
    run.Frames(1);
    output = run.Output();
    // Both messages and the login (its initial values) in one pass.
    EXPECT_NE(output.find("\n" + id(0) + "\n1\nundefined\nundefined\n" + id(1) + "\n1\nundefined\nundefined\n" +
                          id(2) + "\n3\nme\nsecret\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(run.Finish(), 0);
}

TEST(DialogGame, TheLoadersFailureIsShownThroughTheDialogs)
{
    s_messages.clear();
    GameRun run;
    run.WriteGame((std::string("constant 9lives 1\n") + Game()).c_str());
    Dialog_SetHost(&kFakeHost);
    run.Start();
    Dialog_SetHost(nullptr);
    ASSERT_FALSE(s_messages.empty()) << run.Output();
    EXPECT_NE(std::find(s_messages.begin(), s_messages.end(), "Constant name 9lives  is not valid."),
              s_messages.end());
    run.Finish();
}

TEST(DialogGame, UnderHeadlessTheLoadersFailureGoesToTheConsoleOnly)
{
    s_messages.clear();
    GameRun run;
    run.WriteGame((std::string("constant 9lives 1\n") + Game()).c_str());
    Dialog_SetHost(&kFakeHost);
    run.Start({"-headless"});
    Dialog_SetHost(nullptr);
    EXPECT_TRUE(s_messages.empty());
    EXPECT_NE(run.Output().find("Constant name 9lives  is not valid."), std::string::npos) << run.Output();
    run.Finish();
}

// Keys typed into the window, waiting for the next frame's pump.
void PushKey(SDL_Keycode key, SDL_Scancode scan, int times = 1)
{
    for (int i = 0; i < times; ++i)
        OffscreenWindow_PushKey(key, scan);
}

// Create: an input query, a login and a question; the dialog event prints
// every key of its map.
std::string TypedGame()
{
    return "game name=\"Typed\" width=320 height=240\n"
           "builtin async_load\n"
           "code\n"
           ".entry o_ask_create\n" +
           PushText("anon") + PushText("Your name?") +
           "    call.i get_string_async 2\n"
           "    popz.v\n" +
           PushText("secret") + PushText("me") +
           "    call.i get_login_async 2\n"
           "    popz.v\n" +
           PushText("Again?") +
           "    call.i show_question_async 1\n"
           "    popz.v\n"
           "    exit.i\n"
           ".entry o_ask_dialog\n" +
           PrintAsyncLoadKey("id") + PrintAsyncLoadKey("result") + PrintAsyncLoadKey("value") +
           PrintAsyncLoadKey("status") + PrintAsyncLoadKey("username") + PrintAsyncLoadKey("password") +
           "    exit.i\n"
           "end\n"
           "object o_ask\n"
           "    event create code=o_ask_create\n"
           "    event other 63 code=o_ask_dialog\n"
           "end\n"
           "room rm_main width=320 height=240 speed=30\n"
           "    instance o_ask x=0 y=0\n"
           "end\n";
}

TEST(DialogGame, TypedAnswersReachTheDialogEventWhileTheGameStepsOn)
{
    GameRun run;
    run.WriteGame(TypedGame().c_str());
    Dialog_SetHost(Dialog_OverlayHost());
    const int32_t first = Async_NextRequestId();
    auto id = [first](int i) { return std::to_string(first + i); };
    run.Start();
    ASSERT_TRUE(DialogOverlay_Active());
    ASSERT_EQ(run.Frames(3), 3) << "the open dialog does not hold the frame";
    std::string output = run.Output();
    EXPECT_EQ(DialogQueue_Count(), 3);

    // The default "anon" erased, "42 Ada" typed, Enter.
    PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 4);
    OffscreenWindow_PushText("42 Ada");
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
    run.Frames(2);
    output = run.Output();
    EXPECT_NE(output.find(id(0) + "\n42 Ada\n42\n1\nundefined\nundefined\n"), std::string::npos) << output;
    EXPECT_STREQ(IO_GetKeyboardString(), "") << "typing went to the dialog, not to the game";

    // The login: "x" added to the user name "me"; the password "secret"
    // replaced by "p#w" (Tab moves to it); Enter.
    ASSERT_TRUE(DialogOverlay_Active());
    OffscreenWindow_PushText("x");
    PushKey(SDLK_TAB, SDL_SCANCODE_TAB);
    PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 6);
    OffscreenWindow_PushText("p#w");
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
    run.Frames(2);
    output = run.Output();
    EXPECT_NE(output.find(id(1) + "\nundefined\nundefined\n4\nmex\np#w\n"), std::string::npos) << output;

    // Escape leaves a question open; N answers No.
    PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    run.Frames(2);
    EXPECT_TRUE(DialogOverlay_Active());
    EXPECT_EQ(run.Output(), output) << "nothing answered";
    PushKey(SDLK_n, SDL_SCANCODE_N);
    run.Frames(2);
    output = run.Output();
    EXPECT_NE(output.find(id(2) + "\n\n0\n0\nundefined\nundefined\n"), std::string::npos) << output;
    EXPECT_FALSE(DialogOverlay_Active());
    EXPECT_EQ(DialogQueue_Count(), 0);
    Dialog_SetHost(nullptr);
    EXPECT_EQ(run.Finish(), 0);
}

TEST(DialogGame, AnOpenDialogGoesWithItsGame)
{
    GameRun run;
    run.WriteGame(TypedGame().c_str());
    Dialog_SetHost(Dialog_OverlayHost());
    run.Start();
    run.Frames(1);
    ASSERT_TRUE(DialogOverlay_Active());
    Dialog_SetHost(nullptr);
    EXPECT_EQ(run.Finish(), 0);
    DialogOverlay_Draw();
    EXPECT_FALSE(DialogOverlay_Active());
}

} // namespace
