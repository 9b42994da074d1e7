/*
 * Exercises the INI builtins from opening through reading, changing and closing, and checks both
 * the text that close returns and the file left in the save folder. The builtins take no handle:
 * they share one open INI, so a test must open one before it reads or writes values. Changes stay
 * in memory until a close, a flush command or shutdown writes them. The last test skips the
 * builtins and checks parsing and serialising directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ds/BuiltinCallSupport.h"
#include "io/FileAreas.h"
#include "io/IniFile.h"
#include "io/IniFunctions.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/MemoryManager.h"

namespace {

// Gives each test its own folders and registered builtins. The open INI is state shared by the
// whole process, so TearDown has to drop it or the next test would start with it.
class IniFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { IniFunctions_Register(); }
    void TearDown() override
    {
        // This may write a changed INI, so it runs before the folders are removed with the areas
        // member.
        IniFunctions_CloseOpen();
        BuiltinFunction_FreeAll();
    }
    static double Num(const char* name, const std::vector<Value>& args) { return CallBuiltin(name, args).Real(); }
    static std::string Text(const char* name, const std::vector<Value>& args) { return CallBuiltin(name, args).Text(); }

    FileAreas areas;
    ErrorGuard errors;
};

TEST_F(IniFunctionsTest, AChangedFileIsWrittenBackInReverseOrderWithQuotedValues)
{
    FileAreas::Write(areas.Game() + "/config.ini", "[a]\r\nk=1\r\n[b]\r\nk=2\r\n");
    Num("ini_open", {"config.ini"});
    EXPECT_EQ(Text("ini_read_string", {"a", "k", "none"}), "1");
    // The value equals the one already held, yet the file is still written back. Sections are kept
    // newest first, which puts [b] ahead of [a], and the untouched value of [a] gains quotes too.
    Num("ini_write_string", {"b", "k", "2"});
    EXPECT_EQ(Text("ini_close", {}), "[b]\r\nk=\"2\"\r\n[a]\r\nk=\"1\"\r\n");
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/config.ini"), "[b]\r\nk=\"2\"\r\n[a]\r\nk=\"1\"\r\n");
    EXPECT_EQ(FileAreas::Read(areas.Game() + "/config.ini"), "[a]\r\nk=1\r\n[b]\r\nk=2\r\n");
}

TEST_F(IniFunctionsTest, WriteCloseAndReopenReadsEveryValueBack)
{
    // Neither folder has this file, so the INI starts empty. The saves folder inside the save area
    // is made when the file is written.
    Num("ini_open", {"saves/new.ini"});
    EXPECT_EQ(Num("ini_section_exists", {"s"}), 0);
    Num("ini_write_string", {"s", "spaced", "  two  "});
    Num("ini_write_string", {"s", "quoted", "say \"hi\""});
    Num("ini_write_string", {"s", "comment", "a ; b # c"});
    // A real is stored as text with six decimals, so 2.5 becomes "2.500000".
    Num("ini_write_real", {"s", "real", 2.5});
    Num("ini_write_string", {"s", "gone", "x"});
    Num("ini_key_delete", {"s", "gone"});
    Num("ini_write_string", {"t", "k", "v"});
    Num("ini_section_delete", {"t"});
    Num("ini_close", {});

    Num("ini_open", {"saves/new.ini"});
    EXPECT_EQ(Text("ini_read_string", {"s", "spaced", ""}), "  two  ");
    EXPECT_EQ(Text("ini_read_string", {"s", "quoted", ""}), "say \"hi\"");
    EXPECT_EQ(Text("ini_read_string", {"s", "comment", ""}), "a ; b # c");
    EXPECT_EQ(Text("ini_read_string", {"s", "real", ""}), "2.500000");
    EXPECT_EQ(Num("ini_read_real", {"s", "real", 0}), 2.5);
    // The default stands in only for a missing key. This key exists, and its text, which is no
    // number, reads as 0 instead of 7.
    EXPECT_EQ(Num("ini_read_real", {"s", "spaced", 7}), 0);
    EXPECT_EQ(Num("ini_read_real", {"s", "missing", 7}), 7);
    // A default given as a number comes back as text.
    EXPECT_EQ(Text("ini_read_string", {"s", "missing", 3}), "3");
    EXPECT_EQ(Num("ini_key_exists", {"s", "gone"}), 0);
    EXPECT_EQ(Num("ini_section_exists", {"t"}), 0);
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(IniFunctionsTest, ValuesThatCannotReadBackWholeAreRefused)
{
    Num("ini_open_from_string", {""});
    // A value has to fit on one line inside one kind of quote. A line break would end it early,
    // and a value with both kinds of quote leaves none to enclose it.
    const char* values[] = {"two\nlines", "cr\rhere", "both \" and '"};
    for (const char* value : values) {
        Num("ini_write_string", {"s", "k", value});
        EXPECT_EQ(Num("ini_key_exists", {"s", "k"}), 0) << value;
    }
    // Names that would read back as other sections or keys: a key "[admin]"
    // written as a line would open a section "admin" of its own.
    const char* names[][2] = {{"s", "k=v"}, {"s]", "k"},  {"s", "[admin]"}, {"s", "a]b"}, {"s", "a[b"},
                              {"[s", "k"},  {"s=t", "k"}, {"s\nt", "k"},    {"s", "k\r"}, {"s", "k\nv"},
                              {"s", " k"},  {"s", "k\t"}, {"s", ";k"},      {"s", "k#"}};
    for (const auto& name : names) {
        Num("ini_write_string", {name[0], name[1], "x"});
        EXPECT_EQ(Num("ini_key_exists", {name[0], name[1]}), 0) << name[0] << " " << name[1];
    }
    // A refused write must not leave an empty section behind either.
    EXPECT_EQ(Num("ini_section_exists", {"s"}), 0);
    EXPECT_EQ(Num("ini_section_exists", {"admin"}), 0);
    // An apostrophe alone is kept in double quotes, a double quote in
    // apostrophes.
    Num("ini_write_string", {"s", "a", "it's"});
    Num("ini_write_string", {"s", "b", "\"q\""});
    EXPECT_EQ(Text("ini_close", {}), "[s]\r\nb='\"q\"'\r\na=\"it's\"\r\n");
}

TEST_F(IniFunctionsTest, StringInisAreNeverWrittenAndTheFlushCommandWritesAtOnce)
{
    Num("ini_open_from_string", {"[x]\ny=1\n"});
    // The key exists, so its value is replaced rather than a second y being added.
    Num("ini_write_string", {"x", "y", "2"});
    EXPECT_EQ(Text("ini_close", {}), "[x]\r\ny=\"2\"\r\n");

    Num("ini_open", {"flush.ini"});
    Num("ini_write_string", {"a", "b", "c"});
    // These three words together are a command, not a value: the INI is written while it stays
    // open, and no section of that name is stored.
    Num("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/flush.ini"), "[a]\r\nb=\"c\"\r\n");
    EXPECT_EQ(Num("ini_section_exists", {"SYSTEM_COMMAND"}), 0);
    // A changed INI still open at shutdown is written.
    Num("ini_write_string", {"a", "b", "d"});
    // The change made after the flush has to be written as well, so a flush must not stop later
    // writes.
    IniFunctions_CloseOpen();
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/flush.ini"), "[a]\r\nb=\"d\"\r\n");
}

TEST_F(IniFunctionsTest, WithoutAnOpenIniTheBuiltinsReportAndKeepTheirResult)
{
    EXPECT_EQ(Text("ini_close", {}), "");
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* error;
    } cases[] = {
        {"ini_read_string", {"s", "k", "d"}, "Trying to read from undefined INI file"},
        {"ini_write_string", {"s", "k", "v"}, "Trying to read from undefined INI file"},
        {"ini_key_exists", {"s", "k"}, "Trying to read from undefined INI file"},
        {"ini_section_delete", {"s"}, "Trying to change undefined INI file"},
        {"ini_key_delete", {"s", "k"}, "Trying to change undefined INI file"},
    };
    // The string read gives 0 here rather than its default "d", because the result is left as it
    // was before the call.
    for (const auto& c : cases) {
        EXPECT_EQ(Num(c.name, c.args), 0) << c.name;
        EXPECT_EQ(errors.Take(), c.error) << c.name;
    }
    // Unlike the string read, the real read returns its default even with no INI open, and still
    // reports the error.
    EXPECT_EQ(Num("ini_read_real", {"s", "k", 4}), 4);
    EXPECT_EQ(errors.Take(), "Trying to read from undefined INI file");
}

TEST(IniFileWriteTest, ParsingEdgeCasesSurviveASave)
{
    IniFile* file = IniFile_InitEmpty();
    // The line before [s] is ignored and "empty" is dropped for want of a value, while "=v" is
    // kept under an empty name.
    IniFile_SetText(file, "junk=1\n[s]\nk =  spaced value   ; note\nq=' kept '\nempty=\n=v\n");
    EXPECT_STREQ(IniFile_ReadString(file, "s", "k", "-"), "spaced value");
    EXPECT_STREQ(IniFile_ReadString(file, "s", "q", "-"), " kept ");
    EXPECT_STREQ(IniFile_ReadString(file, "s", "empty", "-"), "-");
    EXPECT_STREQ(IniFile_ReadString(file, "s", "", "-"), "v");
    char* text = IniFile_Serialise(file);
    // Keys come out newest first, so the empty name leads. The value read in apostrophes is
    // written in double quotes, with its blanks intact.
    EXPECT_STREQ(text, "[s]\r\n=\"v\"\r\nq=\" kept \"\r\nk=\"spaced value\"\r\n");
    // The size leaves out the terminating zero.
    EXPECT_EQ(IniFile_GetTextSize(file), strlen(text));
    // The serialised text is a separate block that freeing the INI does not cover.
    MemFree(text);
    IniFile_Free(file);
}

}  // namespace
