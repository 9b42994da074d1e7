// A game made with the datafile command opens dialogs: asynchronous ones
// answer through the dialog event with their maps, one dialog open at a
// time, and modal ones answer with their defaults when nobody can see them.
// A fake dialog host stands in for the person; the runtime's own host
// answers unattended runs at once; the runtime's drawn dialogs take keys
// pressed in the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "net/Async.h"
#include "platform/DialogOverlay.h"
#include "platform/IO.h"
#include "platform/InputQuery.h"
#include "platform/OffscreenWindow.h"
#include "platform/Window.h"
#include "io/SaveArea.h"
#include "render/GPUTexture.h"
#include "render/GPUTexturePixels.h"
#include "vm/MemoryManager.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace dialog_game_test {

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

// A game of one instance of o_ask, whose create event runs create and whose
// dialog event prints the keys of async_load in order; room holds the room's
// words after its size.
std::string AskGame(const char* name, int width, int height, const std::string& create,
                    std::initializer_list<const char*> keys, const char* room = "")
{
    const std::string size = "width=" + std::to_string(width) + " height=" + std::to_string(height);
    std::string printed;
    for (const char* key : keys)
        printed += PrintAsyncLoadKey(key);
    return std::string("game name=\"") + name + "\" " + size +
           "\nbuiltin async_load\n"
           "code\n"
           ".entry o_ask_create\n" +
           create +
           "    exit.i\n"
           ".entry o_ask_dialog\n" +
           printed +
           "    exit.i\n"
           "end\n"
           "object o_ask\n"
           "    event create code=o_ask_create\n"
           "    event other 63 code=o_ask_dialog\n"
           "end\n"
           "room rm_main " +
           size + " speed=30" + room + "\n    instance o_ask x=0 y=0\nend\n";
}

// Create: two messages, a login, each id printed; then get_integer("n", 10)
// and show_question("q") printed.
std::string Game()
{
    return AskGame("Dialogs", 64, 48,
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
                       "    popz.v\n",
                   {"id", "status", "username", "password"});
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
    EXPECT_NE(output.find("\n" + id(1) + "\n1\nundefined\nundefined\n" + id(2) + "\n3\nab\npa#ss\n"), std::string::npos)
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
    EXPECT_NE(output.find("\n" + id(0) + "\n1\nundefined\nundefined\n" + id(1) + "\n1\nundefined\nundefined\n" + id(2) +
                          "\n3\nme\nsecret\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(run.Finish(), 0);
}

// get_integer("n", text) printed for each text, then get_integer_async with
// the first, whose dialog event prints its "value".
std::string NumberGame(const std::vector<std::string>& texts)
{
    std::string code;
    for (const std::string& text : texts)
        code += PushText(text.c_str()) + PushText("n") +
                "    call.i get_integer 2\n"
                "    call.i show_debug_message 1\n"
                "    popz.v\n";
    return "game name=\"Numbers\" width=64 height=48\n"
           "builtin async_load\n"
           "code\n"
           ".entry o_num_create\n" +
           code + PushText(texts[0].c_str()) + PushText("n") +
           "    call.i get_integer_async 2\n"
           "    popz.v\n"
           "    exit.i\n"
           ".entry o_num_dialog\n" +
           PushText("value") + "    call.i show_debug_message 1\n    popz.v\n" + PrintAsyncLoadKey("value") +
           "    exit.i\n"
           "end\n"
           "object o_num\n"
           "    event create code=o_num_create\n"
           "    event other 63 code=o_num_dialog\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_num x=0 y=0\n"
           "end\n";
}

TEST(DialogGame, EnteredTextsReadAsDecimalNumbersOnly)
{
    struct Case {
        const char* text;
        const char* number;
    };
    const Case cases[] = {{"0x1A", "0"},   {"inf", "0"},     {"nan", "0"},    {" -2.5e1xyz", "-25"},
                          {"12abc", "12"}, {"+.5e", "0.50"}, {"3e+2", "300"}, {"", "0"},
                          {"-", "0"},      {".e5", "0"}};
    std::vector<std::string> texts;
    std::string expected;
    for (const Case& c : cases) {
        texts.push_back(c.text);
        expected += std::string(c.number) + "\n";
    }
    GameRun run;
    run.WriteGame(NumberGame(texts).c_str());
    run.Start();
    run.Frames(1);
    const std::string output = run.Output();
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_NE(output.find("value\n0\n"), std::string::npos) << output;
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
    EXPECT_NE(std::find(s_messages.begin(), s_messages.end(), "Constant name 9lives  is not valid."), s_messages.end());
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
    return AskGame("Typed", 320, 240,
                   PushText("anon") + PushText("Your name?") +
                       "    call.i get_string_async 2\n"
                       "    popz.v\n" +
                       PushText("secret") + PushText("me") +
                       "    call.i get_login_async 2\n"
                       "    popz.v\n" +
                       PushText("Again?") +
                       "    call.i show_question_async 1\n"
                       "    popz.v\n",
                   {"id", "result", "value", "status", "username", "password"});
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

// A 400 by 300 window (narrower than the forms are drawn): an input query,
// then a message with a long text.
std::string NarrowGame()
{
    return "game name=\"Narrow\" width=400 height=300\n"
           "code\n"
           ".entry o_narrow_create\n" +
           PushText("anon") + PushText("What is the name of the captain of this ship?") +
           "    call.i get_string_async 2\n"
           "    popz.v\n" +
           PushText("The fleet has left the harbour and will not come back before the winter storms are over.") +
           "    call.i show_message_async 1\n"
           "    popz.v\n"
           "    exit.i\n"
           "end\n"
           "object o_narrow\n"
           "    event create code=o_narrow_create\n"
           "end\n"
           "room rm_main width=400 height=300 speed=30 colour=0\n"
           "    instance o_narrow x=0 y=0\n"
           "end\n";
}

// Per row of the shown frame, the places (x) where a run of the colour
// starts and where the form's light grey border and button edges are.
struct FormRows {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFu; }
    // The columns of one row holding light grey (the form's border and the
    // plain buttons' edges), as runs' first columns.
    std::vector<int> GreyRuns(int y) const
    {
        std::vector<int> starts;
        for (int x = 0; x < width; ++x) {
            if (At(x, y) == 0xC0C0C0u && (x == 0 || At(x - 1, y) != 0xC0C0C0u))
                starts.push_back(x);
        }
        return starts;
    }
};

bool ReadShownFrame(FormRows* out)
{
    GPUTexture* screen = GPUTexture_GetScreenCopy();
    if (screen == nullptr)
        return false;
    uint32_t* pixels = GPUTexture_ReadPixels(screen, 0, 0, screen->width, screen->height);
    if (pixels == nullptr)
        return false;
    out->width = screen->width;
    out->height = screen->height;
    out->pixels.assign(pixels, pixels + static_cast<size_t>(screen->width) * screen->height);
    MemFree(pixels);
    return true;
}

// The form's grey frame: its leftmost and rightmost grey columns over all
// rows, and the most grey runs one row holds (the form's two sides and the
// edges of a plain button between them).
void FormExtent(const FormRows& rows, int* left, int* right, size_t* mostRuns)
{
    *left = rows.width;
    *right = -1;
    *mostRuns = 0;
    for (int y = 0; y < rows.height; ++y) {
        const std::vector<int> runs = rows.GreyRuns(y);
        if (runs.empty())
            continue;
        *mostRuns = std::max(*mostRuns, runs.size());
        *left = std::min(*left, runs.front());
        for (int x = rows.width - 1; x >= 0; --x) {
            if (rows.At(x, y) == 0xC0C0C0u) {
                *right = std::max(*right, x);
                break;
            }
        }
    }
}

TEST(DialogGame, TheDrawnDialogsFitANarrowWindow)
{
    GameRun run;
    run.WriteGame(NarrowGame().c_str());
    Dialog_SetHost(Dialog_OverlayHost());
    run.Start();
    run.Frames(2);
    ASSERT_TRUE(DialogOverlay_Active());
    FormRows rows;
    ASSERT_TRUE(ReadShownFrame(&rows));
    ASSERT_EQ(rows.width, 400);
    int left = 0;
    int right = 0;
    size_t mostRuns = 0;
    // The input query: its frame inside the window with a margin on both
    // sides, and on the buttons' rows the Cancel button's two edges between
    // the form's sides.
    FormExtent(rows, &left, &right, &mostRuns);
    EXPECT_GE(left, 2);
    EXPECT_LE(right, 397);
    EXPECT_NEAR(left, rows.width - 1 - right, 2) << "centred: " << left << " to " << right;
    EXPECT_GE(mostRuns, 4u) << "the Cancel button is whole inside the form";
    // Escape cancels it; the message comes next, its text wrapped inside.
    PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    run.Frames(2);
    ASSERT_TRUE(DialogOverlay_Active());
    ASSERT_TRUE(ReadShownFrame(&rows));
    FormExtent(rows, &left, &right, &mostRuns);
    EXPECT_GE(left, 2);
    EXPECT_LE(right, 397);
    EXPECT_NEAR(left, rows.width - 1 - right, 2) << "centred: " << left << " to " << right;
    // The OK button (the default, edged in blue) lies between the sides.
    int okRight = -1;
    for (int y = 0; y < rows.height; ++y) {
        for (int x = 0; x < rows.width; ++x) {
            const uint32_t colour = rows.At(x, y);
            if (colour == 0x40C0FFu || colour == 0xFFC040u)
                okRight = std::max(okRight, x);
        }
    }
    EXPECT_GT(okRight, left);
    EXPECT_LT(okRight, right);
    Dialog_SetHost(nullptr);
    EXPECT_EQ(run.Finish(), 0);
}

// Two input queries, each under a caption of its own: the first with texts
// outside ASCII, the second with the same texts less those letters. The
// dialog event prints the id, the result and the status.
std::string UnicodeGame()
{
    const auto ask = [](const char* caption, const char* prompt, const char* defaultText) {
        return PushText(caption) + "    call.i window_set_caption 1\n    popz.v\n" + PushText(defaultText) +
               PushText(prompt) + "    call.i get_string_async 2\n    popz.v\n";
    };
    return AskGame("Unicode", 480, 320,
                   ask("Kurs über Ödland", "Größe des Schiffs?", "Ünïcode €") +
                       ask("Kurs ber dland", "Gre des Schiffs?", "ncode "),
                   {"id", "result", "status"}, " colour=0");
}

// Whether a read-back pixel is the renderer word's colour (the read-back
// may hold its channels in either order).
bool IsColour(uint32_t pixel, uint32_t word)
{
    const uint32_t rgb = pixel & 0xFFFFFFu;
    const uint32_t swapped = (word & 0xFFu) << 16 | (word & 0xFF00u) | (word >> 16 & 0xFFu);
    return rgb == (word & 0xFFFFFFu) || rgb == swapped;
}

// The ink of the text drawn in a box of one background colour: how far each
// pixel lies from the background (the largest channel difference, 0 to 1),
// summed; and the columns that hold ink.
struct Ink {
    double amount = 0.0;
    int firstColumn = -1;
    int lastColumn = -1;
    int Span() const { return firstColumn < 0 ? 0 : lastColumn - firstColumn + 1; }
};

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
};

Ink InkIn(const FormRows& rows, const Box& box, uint32_t background)
{
    Ink ink;
    for (int x = box.left; x <= box.right; ++x) {
        double column = 0.0;
        for (int y = box.top; y <= box.bottom; ++y) {
            const uint32_t p = rows.At(x, y);
            const uint32_t b = background & 0xFFFFFFu;
            int most = 0;
            for (int shift : {0, 8, 16}) {
                const int difference = static_cast<int>(p >> shift & 0xFFu) - static_cast<int>(b >> shift & 0xFFu);
                most = std::max(most, std::abs(difference));
            }
            column += most / 255.0;
        }
        ink.amount += column;
        if (column > 0.5) {
            if (ink.firstColumn < 0)
                ink.firstColumn = x;
            ink.lastColumn = x;
        }
    }
    return ink;
}

// The input query's three texts in a shown frame: the caption on its bar,
// the prompt on the panel below it and the text in the white field.
struct InputTexts {
    Ink caption, prompt, field;
};

bool ReadInputTexts(InputTexts* texts)
{
    FormRows rows;
    if (!ReadShownFrame(&rows))
        return false;
    // The caption bar: every pixel of its colour.
    Box bar{rows.width, rows.height, -1, -1};
    for (int y = 0; y < rows.height; ++y)
        for (int x = 0; x < rows.width; ++x)
            if (IsColour(rows.At(x, y), 0xFF8A4A20u)) {
                bar = {std::min(bar.left, x), std::min(bar.top, y), std::max(bar.right, x), std::max(bar.bottom, y)};
            }
    // The field: the rows holding a long white run.
    Box field{rows.width, rows.height, -1, -1};
    for (int y = 0; y < rows.height; ++y) {
        int run = 0;
        for (int x = 0; x < rows.width; ++x) {
            run = rows.At(x, y) == 0xFFFFFFu ? run + 1 : 0;
            if (run == 100)
                field = {std::min(field.left, x - 99), std::min(field.top, y), field.right, std::max(field.bottom, y)};
            if (run >= 100)
                field.right = std::max(field.right, x);
        }
    }
    if (bar.right < 0 || field.right < 0 || field.top <= bar.bottom + 4)
        return false;
    // The prompt lies on the panel between them, above the field's
    // two-pixel focus ring.
    const uint32_t panel = rows.At(bar.left, bar.bottom + 1);
    if (!IsColour(panel, 0xFF3A3230u))
        return false;
    const Box prompt{bar.left, bar.bottom + 1, bar.right, field.top - 3};
    texts->caption = InkIn(rows, bar, rows.At(bar.left, bar.top));
    texts->prompt = InkIn(rows, prompt, panel);
    texts->field = InkIn(rows, field, 0xFFFFFFu);
    return true;
}

TEST(DialogGame, TheDrawnDialogsDrawEveryCharacterOfTheirTexts)
{
    GameRun run;
    run.WriteGame(UnicodeGame().c_str());
    Dialog_SetHost(Dialog_OverlayHost());
    const int32_t first = Async_NextRequestId();
    run.Start();
    run.Frames(2);
    ASSERT_TRUE(DialogOverlay_Active());
    InputTexts whole;
    ASSERT_TRUE(ReadInputTexts(&whole));
    // Typed letters outside ASCII reach the field and its drawing.
    OffscreenWindow_PushText("äø");
    run.Frames(2);
    InputTexts typed;
    ASSERT_TRUE(ReadInputTexts(&typed));
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
    run.Frames(2);
    std::string output = run.Output();
    EXPECT_NE(output.find(std::to_string(first) + "\nÜnïcode €äø\n1\n"), std::string::npos) << output;
    // The second query, its texts less the letters outside ASCII.
    ASSERT_TRUE(DialogOverlay_Active());
    InputTexts less;
    ASSERT_TRUE(ReadInputTexts(&less));
    PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    run.Frames(2);
    EXPECT_NE(run.Output().find(std::to_string(first + 1) + "\n\n0\n"), std::string::npos) << run.Output();

    // Each letter outside ASCII adds ink of its own; a dropped letter would
    // leave both dialogs alike. The prompt's line is wider by "ö" and "ß".
    const struct {
        const char* what;
        const Ink& more;
        const Ink& fewer;
        int letters;
    } cases[] = {
        {"caption: ü Ö", whole.caption, less.caption, 2},
        {"prompt: ö ß", whole.prompt, less.prompt, 2},
        {"default: Ü ï €", whole.field, less.field, 3},
        {"typed: ä ø", typed.field, whole.field, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(c.fewer.amount, 10.0) << "the rest of the text is drawn";
        EXPECT_GT(c.more.amount - c.fewer.amount, 8.0 * c.letters) << c.more.amount << " against " << c.fewer.amount;
    }
    EXPECT_GE(whole.prompt.Span() - less.prompt.Span(), 10) << whole.prompt.Span() << " against " << less.prompt.Span();
    Dialog_SetHost(nullptr);
    EXPECT_EQ(run.Finish(), 0);
}

// string_repeat(text, times) left on the stack.
std::string Repeat(const char* text, int times)
{
    return "    push.i.i " + std::to_string(times) + "\n    conv.i.v\n" + PushText(text) +
           "    call.i string_repeat 2\n";
}

// Create: an input query whose prompt is 30,000 characters of words and
// whose default 30,000 letters, then a question of one word of 30,000
// letters.
std::string LongTextGame()
{
    return AskGame("Long", 320, 240,
                   Repeat("y", 30000) + Repeat("word ", 6000) +
                       "    call.i get_string_async 2\n"
                       "    popz.v\n" +
                       Repeat("z", 30000) +
                       "    call.i show_question_async 1\n"
                       "    popz.v\n",
                   {"id", "result", "status"});
}

TEST(DialogGame, DialogsOfLongTextsStepOnAndAnswer)
{
    GameRun run;
    run.WriteGame(LongTextGame().c_str());
    Dialog_SetHost(Dialog_OverlayHost());
    const int32_t first = Async_NextRequestId();
    run.Start();
    for (int dialog = 0; dialog < 2; ++dialog) {
        SCOPED_TRACE(dialog);
        ASSERT_TRUE(DialogOverlay_Active());
        ASSERT_EQ(run.Frames(20), 20) << "the open dialog does not hold the frame";
        // The form is drawn, as wide as the window allows.
        FormRows rows;
        ASSERT_TRUE(ReadShownFrame(&rows));
        int left = 0, right = 0;
        size_t mostRuns = 0;
        FormExtent(rows, &left, &right, &mostRuns);
        EXPECT_LT(left, 8);
        EXPECT_GT(right, rows.width - 8);
        PushKey(dialog == 0 ? SDLK_RETURN : SDLK_y, dialog == 0 ? SDL_SCANCODE_RETURN : SDL_SCANCODE_Y);
        run.Frames(2);
    }
    // The default as OK reads it from the field: its first 4,097 letters.
    const std::string output = run.Output();
    EXPECT_NE(output.find(std::to_string(first) + "\n" + std::string(4097, 'y') + "\n1\n"), std::string::npos);
    EXPECT_NE(output.find(std::to_string(first + 1) + "\n1\n1\n"), std::string::npos) << output.substr(0, 2000);
    EXPECT_FALSE(DialogOverlay_Active());
    Dialog_SetHost(nullptr);
    EXPECT_EQ(run.Finish(), 0);
}

// The first step asks get_save_filename("Text|*.txt", "notes"), the second
// get_open_filename("Text|*.txt", "kept.txt"); each answer is printed after
// its label.
std::string FileGame()
{
    const auto ask = [](const char* label, const char* call, const char* name) {
        return PushText(label) + "    call.i show_debug_message 1\n    popz.v\n" + PushText(name) +
               PushText("Text|*.txt") + "    call.i " + call + " 2\n    call.i show_debug_message 1\n    popz.v\n";
    };
    return "game name=\"Files\" width=320 height=240\n"
           "code\n"
           ".entry o_files_create\n"
           "    push.i.i 0\n"
           "    conv.i.v\n"
           "    pop.v.v self.asked\n"
           "    exit.i\n"
           ".entry o_files_step\n"
           "    push.v self.asked\n"
           "    push.i.i 1\n"
           "    conv.i.v\n"
           "    add.v.v\n"
           "    pop.v.v self.asked\n"
           "    push.v self.asked\n"
           "    push.i.i 1\n"
           "    conv.i.v\n"
           "    set.v.v eq\n"
           "    bf second\n" +
           ask("saved:", "get_save_filename", "notes") +
           "second:\n"
           "    push.v self.asked\n"
           "    push.i.i 2\n"
           "    conv.i.v\n"
           "    set.v.v eq\n"
           "    bf done\n" +
           ask("opened:", "get_open_filename", "kept.txt") +
           "done:\n"
           "    exit.i\n"
           "end\n"
           "object o_files\n"
           "    event create code=o_files_create\n"
           "    event step 0 code=o_files_step\n"
           "end\n"
           "room rm_main width=320 height=240 speed=30\n"
           "    instance o_files x=0 y=0\n"
           "end\n";
}

// The runtime's drawn dialogs with a person at the keyboard who, as each
// file dialog opens, presses the next keys of the list.
std::vector<std::vector<std::pair<SDL_Keycode, SDL_Scancode>>> s_fileKeys;

char* TypedFile(bool save, const char* filter, const char* name, const char* folder, const char* title)
{
    if (!s_fileKeys.empty()) {
        for (const auto& [key, scan] : s_fileKeys.front())
            PushKey(key, scan);
        s_fileKeys.erase(s_fileKeys.begin());
    }
    return Dialog_OverlayHost()->file(save, filter, name, folder, title);
}

TEST(DialogGame, FileDialogsLookForTheNameWhereTheGameWillWriteAndReadIt)
{
    GameRun run;
    run.WriteGame(FileGame().c_str());
    DialogHost host = *Dialog_OverlayHost();
    host.file = TypedFile;
    Dialog_SetHost(&host);
    run.Start();
    // Both files are in the save area only, not in the current folder.
    const std::string save = SaveArea_Root();
    ASSERT_FALSE(save.empty());
    std::filesystem::create_directories(save);
    for (const char* name : {"notes.txt", "kept.txt"}) {
        ASSERT_FALSE(std::filesystem::exists(name));
        std::ofstream(save + name) << "x";
    }
    // Saving over notes.txt asks first: Enter only shows the question, and
    // Escape then cancels. kept.txt is found where the game will read it.
    s_fileKeys = {{{SDLK_RETURN, SDL_SCANCODE_RETURN}, {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE}},
                  {{SDLK_RETURN, SDL_SCANCODE_RETURN}}};
    run.Frames(2);
    std::string missing;
    EXPECT_TRUE(InOrder(run.Output(), {"saved:\n\nopened:\nkept.txt\n"}, &missing)) << run.Output();
    EXPECT_TRUE(s_fileKeys.empty());
    Dialog_SetHost(nullptr);
    EXPECT_EQ(run.Finish(), 0);
    for (const char* name : {"notes.txt", "kept.txt"})
        std::filesystem::remove(save + name);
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

}  // namespace

}  // namespace dialog_game_test
