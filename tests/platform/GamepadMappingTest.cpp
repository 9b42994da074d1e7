// The pad mapping database: lines read into bindings and written back,
// whole texts with their line ends and comments, and the lookup of a
// device's GUID among the built-in lines and those added after them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ConsoleTestSupport.h"
#include "console/Console.h"
#include "platform/GamepadMapping.h"
#include "vm/MemoryManager.h"

namespace {

// The consoles and the list of records are global. Each test gets consoles that capture what is
// written, and starts with no records left by the test before, which the counts and the
// newest-first order rely on.
class GamepadMappingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old pointers are kept before they are overwritten, so that TearDown can put them
        // back before the capturing consoles are destroyed with the fixture.
        m_debug = DebugConsole;
        m_release = ReleaseConsole;
        DebugConsole = &debug;
        ReleaseConsole = &release;
    }
    void TearDown() override
    {
        GamepadMapping_FreeAll();
        DebugConsole = m_debug;
        ReleaseConsole = m_release;
    }

    // The record's text form, or "null".
    static std::string TextOf(const GamepadMapping* mapping)
    {
        // An unreadable line yields a null record; the word "null" lets a table state that result
        // like any other text.
        if (mapping == nullptr)
            return "null";
        char* text = GamepadMapping_ToText(mapping);
        std::string out = text;
        // The caller owns the text from GamepadMapping_ToText and gives it back with MemFree,
        // after copying it.
        MemFree(text);
        return out;
    }
    static std::string ParsedText(const char* line)
    {
        // A record from GamepadMapping_ParseLine belongs to the caller and is not put on the
        // global list, so it is deleted here. For an unreadable line the pointer passed to the
        // delete is null.
        GamepadMapping* mapping = GamepadMapping_ParseLine(line);
        std::string out = TextOf(mapping);
        GamepadMapping_Delete(mapping);
        return out;
    }
    // Each step reads two hex digits, so "ff11..." gives out[0] = 0xff and out[1] = 0x11. The text
    // must hold at least 32 digits, since nothing checks its length.
    static void Guid(const char* hex, uint8_t out[16])
    {
        for (int i = 0; i < 16; ++i) {
            unsigned byte = 0;
            sscanf(hex + 2 * i, "%2x", &byte);
            out[i] = static_cast<uint8_t>(byte);
        }
    }
    static std::string NameFound(const char* hex)
    {
        uint8_t guid[16];
        Guid(hex, guid);
        // The record found stays the property of the list, so it is read and not deleted.
        const GamepadMapping* mapping = GamepadMapping_Find(guid);
        return mapping != nullptr ? mapping->name : "none";
    }

    CaptureConsole debug, release;

private:
    tagIConsole* m_debug = nullptr;
    tagIConsole* m_release = nullptr;
};

TEST_F(GamepadMappingTest, LinesReadIntoBindingsAndBackIntoText)
{
    struct Case {
        const char* line;
        const char* text;
    };
    // The expected text shows the normal form: the platform is written even when the line gave
    // none, with Windows as the fallback for a missing or unknown one, and a comma follows every
    // field. An index too large for an int stops at 2147483647.
    const Case cases[] = {
        // Any text is the GUID; two commas are enough.
        {"030000005e040000,Pad,a:b0,b:b1", "030000005e040000,Pad,platform:Windows,a:b0,b:b1,"},
        {"abc,Pad,", "abc,Pad,platform:Windows,"},
        {"Pad1,Pad", "null"},
        {"", "null"},
        {"abc,Pad,platform:linux,a:b0,", "abc,Pad,platform:linux,a:b0,"},
        {"abc,Pad,PLATFORM:Mac OS X,", "abc,Pad,platform:Mac OS X,"},
        {"abc,Pad,platform:Android,", "abc,Pad,platform:android,"},
        {"abc,Pad,platform:amiga,", "abc,Pad,platform:Windows,"},
        // A field without ':' ends the line.
        {"abc,Pad,a:b0,junk,b:b1,", "abc,Pad,platform:Windows,a:b0,"},
        // A later field for a control wins; keys are read without case.
        {"abc,Pad,a:b0,A:b5,", "abc,Pad,platform:Windows,a:b5,"},
        // Signs and '~' are kept as flags only; controls come out in order.
        {"abc,Pad,leftx:+a2,righty:-a3~,dpup:h1.8,", "abc,Pad,platform:Windows,dpup:h1.8,leftx:a2,righty:a3,"},
        // Empty values and unknown keys are passed over.
        {"abc,Pad,guide:,turbo:b9,back:b4,", "abc,Pad,platform:Windows,back:b4,"},
        {"abc,Pad,lefty:h0.12,", "abc,Pad,platform:Windows,lefty:h0.12,"},
        // A hat value without a '.' after its index has no mask; an index of
        // any length ends at the '.'.
        {"abc,Pad,dpup:h,dpdown:h3,dpleft:h3x4,", "abc,Pad,platform:Windows,dpup:h0.0,dpdown:h3.0,dpleft:h3.0,"},
        {"abc,Pad,dpup:h10.4,dpdown:h123.8,", "abc,Pad,platform:Windows,dpup:h10.4,dpdown:h123.8,"},
        {"abc,Pad,a:b99999999999999,", "abc,Pad,platform:Windows,a:b2147483647,"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsedText(c.line), c.text) << c.line;
    // The captured text gathers over the whole loop, so one check after it covers every line
    // above.
    EXPECT_EQ(release.text, "") << "no value message for these lines";
    EXPECT_EQ(debug.text, "") << "a single line reports nothing";
}

TEST_F(GamepadMappingTest, FlagsAreKeptAndAnOtherLetterIsReportedWithTheRestRead)
{
    // The value k3 starts with none of the letters a, b or h. It leaves its control unbound, and
    // the fields after it are still read.
    GamepadMapping* mapping = GamepadMapping_ParseLine("abc,Pad,a:k3,b:b2,righty:-a3~,leftx:+a12~,");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->bindings[GPC_A].kind, GPB_NONE);
    EXPECT_EQ(mapping->bindings[GPC_B].kind, GPB_BUTTON);
    // '-' and '~' together give 2 | 4. For leftx the '+' gives 1, and the '~' after the two digits
    // of a12 adds nothing.
    EXPECT_EQ(mapping->bindings[GPC_RIGHTY].flags, 2 | 4);
    EXPECT_EQ(mapping->bindings[GPC_LEFTX].flags, 1) << "'~' counts only after a one-digit axis";
    EXPECT_EQ(mapping->bindings[GPC_LEFTX].index, 12);
    // A bad value is reported on the release console, while a whole line that cannot be read is
    // reported on the debug console, as the next test shows.
    EXPECT_EQ(release.text, "Unable to parse gamepad mapping value - k3\n");
    GamepadMapping_Delete(mapping);
}

TEST_F(GamepadMappingTest, TextsSplitOnAnyLineEndAndSkipComments)
{
    // The text mixes "\r\n", "\n" and a lone "\r", with empty lines between. Of its lines the
    // comment, the empty ones and the bad one do not count, which leaves 3.
    const char text[] = "# comment\r\n"
                        "aaa,One,a:b0,\r\n"
                        "\r\n\n"
                        "bad line\n"
                        "bbb,Two,a:b1,\r"
                        "ccc,Three,a:b2,";  // no line end at all
    EXPECT_EQ(GamepadMapping_ParseText(text, strlen(text)), 3);
    EXPECT_EQ(debug.text, "Unable to parse mapping string - bad line\n");
    std::string names;
    // New records go to the front of the list, which is why a lookup that walks from the head
    // meets the latest one first.
    for (const GamepadMapping* m = GamepadMapping_Head(); m != nullptr; m = m->next) {
        names += m->name + ";";
        EXPECT_TRUE(m->inDatabase);
    }
    EXPECT_EQ(names, "Three;Two;One;") << "the most recent record first";
}

TEST_F(GamepadMappingTest, LookupFindsTheNewestRecordOfTheRunningPlatform)
{
    GamepadMapping_LoadDefaults();
    struct Case {
        const char* guid;
        const char* name;
    };
    // Two built-in lines share each of the GUIDs below; the later one wins.
    const Case builtins[] = {
        {"ff113133000000000000504944564944", "Gembird JPD-DualForce"},
        {"79000600000000000000504944564944", "NGS Phantom"},
        {"6d0416c2000000000000504944564944", "Generic DirectInput Controller"},
        {"7e050920000000000000504944564944", "Nintendo Switch Pro Controller"},
        {"00000000000000000000000000000000", "none"},
    };
    for (const Case& c : builtins)
        EXPECT_EQ(NameFound(c.guid), c.name) << c.guid;
    EXPECT_NE(release.text.find("checking for mapping for ff113133000000000000504944564944 on 0\n"), std::string::npos);

    const char added[] = "FF113133000000000000504944564944,Upper,a:b0,\n"
                         "0102030405060708090a0b0c0d0e0f10,Elsewhere,platform:linux,a:b0,\n";
    // Both lines are stored and counted, the one for linux too: the platform is compared at lookup
    // and not while reading.
    EXPECT_EQ(GamepadMapping_ParseText(added, strlen(added)), 2);
    EXPECT_EQ(NameFound("ff113133000000000000504944564944"), "Upper") << "GUIDs match without case";
    EXPECT_EQ(NameFound("0102030405060708090a0b0c0d0e0f10"), "none") << "another platform's record";
}

TEST_F(GamepadMappingTest, BuiltinLinesBindTheBaseLayout)
{
    GamepadMapping_LoadDefaults();
    uint8_t guid[16];
    Guid("6d0416c2000000000000504944564944", guid);
    EXPECT_EQ(TextOf(GamepadMapping_Find(guid)),
              "6d0416c2000000000000504944564944,Generic DirectInput Controller,platform:Windows,a:b1,b:b2,x:b0,y:b3,"
              "leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,start:b9,leftstick:b10,"
              "rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,"
              "righty:a3,back:b8,");
    // The line that gives the d-pad twice keeps the buttons given last.
    Guid("2509e803000000000000504944564944", guid);
    // The record stays in the list, so the later walk from the head counts it as well.
    const GamepadMapping* wii = GamepadMapping_Find(guid);
    ASSERT_NE(wii, nullptr);
    EXPECT_EQ(wii->bindings[GPC_DPUP].kind, GPB_BUTTON);
    EXPECT_EQ(wii->bindings[GPC_DPUP].index, 11);
    int count = 0;
    for (const GamepadMapping* m = GamepadMapping_Head(); m != nullptr; m = m->next)
        ++count;
    // Lines that share a GUID all stay in the list, so this is the number of built-in lines and
    // has to follow when one is added or removed.
    EXPECT_EQ(count, 47);
    EXPECT_EQ(debug.text, "");
}

TEST_F(GamepadMappingTest, EnvironmentLineGoesOverTheBuiltinOnes)
{
    // The variable has to be set before GamepadMapping_LoadDefaults reads it, and is cleared at
    // once so that later tests load the built-in lines alone. Its record wins over "Gembird
    // JPD-DualForce", which the same GUID gives otherwise.
    setenv("SDL_GAMECONTROLLERCONFIG", "ff113133000000000000504944564944,From The Variable,a:b7,", 1);
    GamepadMapping_LoadDefaults();
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    EXPECT_EQ(NameFound("ff113133000000000000504944564944"), "From The Variable");
}

}  // namespace
