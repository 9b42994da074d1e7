// The runtime's drawn dialogs answered with keys typed into an off-screen
// window: modal text input and file names, and the filter's default
// extension.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/DialogOverlay.h"
#include "platform/IO.h"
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
