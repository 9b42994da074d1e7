// The runtime's drawn dialogs answered with keys typed into an off-screen
// window: modal text input and file names, and the filter's default
// extension; the limits of what a dialog takes and answers.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/DialogOverlay.h"
#include "platform/IO.h"
#include "platform/InputQuery.h"
#include "platform/OffscreenWindow.h"
#include "vm/MemoryManager.h"

namespace {

class DialogOverlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        IO_Init();
        OffscreenWindow_Open("Dialogs");
        char folder[] = "/tmp/dialog-overlay-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        std::remove((m_folder + "/notes.txt").c_str());
        rmdir(m_folder.c_str());
        OffscreenWindow_Close();
        IO_End();
    }

    static void Enter() { OffscreenWindow_PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN); }
    static void Escape() { OffscreenWindow_PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); }
    static void Backspace() { OffscreenWindow_PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE); }

    static std::string Taken(char* text)
    {
        std::string copy = text != nullptr ? text : "(none)";
        MemFree(text);
        return copy;
    }

    std::string m_folder;
};

TEST_F(DialogOverlayTest, ModalInputAnswersWithTheTypedTextOrCancels)
{
    char* out = nullptr;
    // The default kept and added to; a character beyond the basic plane and
    // a removed one.
    OffscreenWindow_PushText("1é😀");
    Backspace();
    OffscreenWindow_PushText("2");
    Enter();
    ASSERT_TRUE(DialogOverlay_RunInput("Caption", "How many?", "10", &out));
    EXPECT_EQ(Taken(out), "101é2");
    EXPECT_FALSE(DialogOverlay_Active());
    EXPECT_STREQ(IO_GetKeyboardString(), "") << "the game saw none of it";

    OffscreenWindow_PushText("gone");
    Escape();
    EXPECT_FALSE(DialogOverlay_RunInput("Caption", "Name?", "x", &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(DialogOverlayTest, AModalDialogLeavesAnOpenAsynchronousOneAsItWas)
{
    DialogOverlay_OpenRequest(77, 0, "Caption", "Waiting", "kept");
    ASSERT_TRUE(DialogOverlay_Active());
    char* out = nullptr;
    OffscreenWindow_PushText("!");
    Enter();
    ASSERT_TRUE(DialogOverlay_RunInput("Caption", "Now?", "modal", &out));
    EXPECT_EQ(Taken(out), "modal!");
    EXPECT_TRUE(DialogOverlay_Active()) << "the waiting dialog is back";
    // It still takes the keyboard, and Enter answers it.
    Enter();
    Window_ProcessMessages();
    EXPECT_FALSE(DialogOverlay_Active());
}

TEST_F(DialogOverlayTest, FileDialogsCheckTheFileAndProposeTheExtension)
{
    const char* filter = "Text files|*.txt|All|*.*";
    // Open: a file that does not exist is not taken; Escape cancels.
    Enter();
    Escape();
    EXPECT_EQ(Taken(DialogOverlay_RunFile(false, filter, "notes", m_folder.c_str(), "Pick")), "(none)");

    // Save: the filter's extension added; a new file is taken at once.
    Enter();
    EXPECT_EQ(Taken(DialogOverlay_RunFile(true, filter, "notes", m_folder.c_str(), nullptr)), m_folder + "/notes.txt");
    FILE* file = fopen((m_folder + "/notes.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    // An existing one asks first: one Enter is not enough.
    Enter();
    Escape();
    EXPECT_EQ(Taken(DialogOverlay_RunFile(true, filter, "notes", m_folder.c_str(), nullptr)), "(none)");
    Enter();
    Enter();
    EXPECT_EQ(Taken(DialogOverlay_RunFile(true, filter, "notes.txt", m_folder.c_str(), nullptr)),
              m_folder + "/notes.txt");
    // Open takes an existing file.
    Enter();
    EXPECT_EQ(Taken(DialogOverlay_RunFile(false, filter, "notes.txt", m_folder.c_str(), nullptr)),
              m_folder + "/notes.txt");
}

TEST_F(DialogOverlayTest, KeysAfterEnterInTheSameBatchAreNotTheAnswers)
{
    char* out = nullptr;
    OffscreenWindow_PushText("ab");
    Enter();
    OffscreenWindow_PushText("cd");
    Backspace();
    Backspace();
    Backspace();
    ASSERT_TRUE(DialogOverlay_RunInput("Caption", "Name?", "", &out));
    EXPECT_EQ(Taken(out), "ab");
    EXPECT_FALSE(DialogOverlay_Active());
}

TEST_F(DialogOverlayTest, AModalDialogRunsUntilAnsweredOrTheWindowCloses)
{
    // The game's flags say nothing to the dialog: a game that has stopped,
    // with a quit taken before the dialog opened.
    GameRunning = false;
    QuitReceived = true;
    char* out = nullptr;
    OffscreenWindow_PushText("x");
    Enter();
    ASSERT_TRUE(DialogOverlay_RunInput("Caption", "Name?", "", &out));
    EXPECT_EQ(Taken(out), "x");
    // The window closing cancels it.
    PostQuit();
    EXPECT_FALSE(DialogOverlay_RunInput("Caption", "Name?", "kept", &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(DialogOverlay_Active());
    GameRunning = true;
    QuitReceived = false;
}

TEST_F(DialogOverlayTest, ANameNotFoundIsSelectedSoThatTypingReplacesIt)
{
    FILE* file = fopen((m_folder + "/notes.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    const std::string path = m_folder + "/notes.txt";
    // Typed over the name it did not find (in two pieces: the second adds
    // to the first), or after Backspace removed it whole. An Escape after
    // the answer is not the dialog's, and one that comes while it is still
    // open ends a wrong answer's wait.
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "typed over");
        Enter();
        if (removed)
            Backspace();
        OffscreenWindow_PushText(path.substr(0, 20).c_str());
        OffscreenWindow_PushText(path.substr(20).c_str());
        Enter();
        Escape();
        EXPECT_EQ(Taken(DialogOverlay_RunFile(false, "Text|*.txt", "missing.txt", m_folder.c_str(), nullptr)), path);
    }
    // A selected default typed over, in the modal input that asks again.
    char* out = nullptr;
    OffscreenWindow_PushText("new");
    Enter();
    ASSERT_TRUE(DialogOverlay_RunInputSelected("Caption", "Again?", "refused", &out));
    EXPECT_EQ(Taken(out), "new");
}

TEST_F(DialogOverlayTest, OkAnswersAtMost4097UnitsOfWholeCharacters)
{
    const auto repeat = [](const char* text, int times) {
        std::string repeated;
        for (int i = 0; i < times; ++i)
            repeated += text;
        return repeated;
    };
    const struct {
        const char* what;
        std::string defaultText;
        std::string answer;
    } cases[] = {
        {"letters", repeat("W", 30000), repeat("W", 4097)},
        // 8,193 bytes would end inside the 4,097th character.
        {"two-byte characters", repeat("é", 5000), repeat("é", 4096)},
        // Pairs of units: the 2,049th pair would make 4,098.
        {"surrogate pairs", repeat("😀", 3000), repeat("😀", 2048)},
        {"one unit left for a letter", "a" + repeat("😀", 3000), "a" + repeat("😀", 2048)},
        {"short", "short", "short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char* out = nullptr;
        Enter();
        ASSERT_TRUE(DialogOverlay_RunInput("Caption", "Text?", c.defaultText.c_str(), &out));
        EXPECT_EQ(Taken(out), c.answer);
    }
}

TEST(DialogExchange, TextsAreCutAtTheirLimitsBeforeACharacter)
{
    const auto repeat = [](const char* text, int times) {
        std::string repeated;
        for (int i = 0; i < times; ++i)
            repeated += text;
        return repeated;
    };
    const struct {
        const char* what;
        std::string text;
        size_t exchanged;
        size_t entered;
    } cases[] = {
        {"empty", "", 0, 0},
        {"short", "abc", 3, 3},
        {"letters", repeat("W", 9000), 8193, 4097},
        {"two-byte characters", repeat("é", 5000), 8192, 8192},
        {"three-byte characters", repeat("€", 3000), 8193, 8193},
        {"surrogate pairs", repeat("😀", 3000), 8192, 8192},
        {"a letter and pairs", "a" + repeat("😀", 3000), 8193, 8193},
        {"pairs after two letters", "ab" + repeat("😀", 3000), 8190, 8190},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Dialog_ExchangeLength(c.text.c_str()), c.exchanged);
        EXPECT_EQ(Dialog_EnteredLength(c.text.c_str()), c.entered);
    }
    EXPECT_EQ(Dialog_ExchangeLength(nullptr), 0u);
}

TEST(DialogOverlayExtension, TextAfterTheFirstDotBehindTheFirstBar)
{
    const struct {
        const char* filter;
        const char* extension;
    } cases[] = {
        {"Text files|*.txt|All|*.*", "txt"},
        {"Images|*.png", "png"},
        {"Anything|*", ""},
        {"no bar.txt", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        char* extension = DialogOverlay_DefaultExtension(c.filter);
        EXPECT_STREQ(extension, c.extension) << (c.filter != nullptr ? c.filter : "null");
        MemFree(extension);
    }
}

}  // namespace
