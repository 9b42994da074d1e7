// The INI reader: what the position-based parser makes of well-formed and
// malformed texts, the order of sections and keys, lookups and integer
// reads, and reading from a file.
#include "SaveAreaFolders.h"
#include "io/IniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

IniFile* FromText(const char* text)
{
    IniFile* file = IniFile_InitEmpty();
    IniFile_SetText(file, text);
    return file;
}

// The sections and keys as the lists hold them: "[name]k=v|k=v|" per
// section, newest first.
std::string Dump(const IniFile* file)
{
    std::string out;
    for (const IniSection* section = file->sections; section != nullptr; section = section->next) {
        out += "[" + std::string(section->name) + "]";
        for (const IniKey* key = section->keys; key != nullptr; key = key->next)
            out += std::string(key->key) + "=" + key->value + "|";
    }
    return out;
}

TEST(IniFileTest, ParsesTextsIntoSectionsAndKeys)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // Both lists are built newest first.
        {"[a]\r\nk=1\r\n[b]\r\nk=2\r\n", "[b]k=2|[a]k=1|"},
        {"[s]\nx=1\ny=2\n", "[s]y=2|x=1|"},
        // Blanks before the equals sign and after the value go; a comment
        // after the value is skipped.
        {"[s]\nk =  spaced value   ; note\n", "[s]k=spaced value|"},
        // Quoted values keep their blanks; the rest of the line after the
        // closing quote is not read.
        {"[s]\na=\"  q  \" trailing\nb='  r '\n", "[s]b=  r |a=  q  |"},
        // A quote that is never closed ends at the line end.
        {"[s]\na=\"open\nb=2\n", "[s]b=2|a=open|"},
        // A key whose value is missing or starts a comment is dropped.
        {"[s]\nempty=\nhash=#x\nsemi=;x\nk=1\n", "[s]k=1|"},
        // Text before the first section is ignored; no bracket, no sections.
        {"k=1\n[s]\nj=2\n", "[s]j=2|"},
        {"k=1\nj=2\n", ""},
        // A line without an equals sign swallows the next section header.
        {"[a]\nnoequals\n[b]\nk=1\n", "[a]noequals\n[b]\nk=1|"},
        // A line that begins with an equals sign has an empty name.
        {"[s]\n=v\n", "[s]=v|"},
        // Comments of both kinds, with CR LF and LF ends.
        {"; top\r\n[s] ; c\r\n# hash\r\nk=1\r\n", "[s]k=1|"},
        // A section header that is never closed ends the parse.
        {"[a]\nk=1\n[broken\nj=2\n", "[a]k=1|"},
        // The byte-order mark is skipped; names stay untrimmed.
        {"\xEF\xBB\xBF[ s ]\nk=1", "[ s ]k=1|"},
        // A value at the end of the text without a line end.
        {"[s]\nk=last", "[s]k=last|"},
        {"[s]\nk=", "[s]k=|"},
    };
    for (const Case& c : cases) {
        IniFile* file = FromText(c.text);
        EXPECT_EQ(Dump(file), c.expected) << c.text;
        EXPECT_EQ(file->text, nullptr);
        IniFile_Free(file);
    }
}

TEST(IniFileTest, LookupsFindTheLaterOfEqualNamesAndCompareCase)
{
    IniFile* file = FromText("[s]\nk=first\n[s]\nk=second\nk=third\nn= -42x\nf=2.9\n[t]\nk=other\n");
    EXPECT_STREQ(IniFile_ReadString(file, "s", "k", "none"), "third");
    EXPECT_STREQ(IniFile_ReadString(file, "t", "k", "none"), "other");
    EXPECT_STREQ(IniFile_ReadString(file, "S", "k", "none"), "none");
    EXPECT_STREQ(IniFile_ReadString(file, "s", "K", "none"), "none");
    EXPECT_STREQ(IniFile_ReadString(file, "missing", "k", "none"), "none");
    EXPECT_EQ(IniFile_FindKey(file, "s", nullptr), nullptr);
    EXPECT_EQ(IniFile_FindSection(file, nullptr), nullptr);

    struct Case {
        const char* key;
        int expected;
    };
    const Case ints[] = {{"n", -42}, {"f", 2}, {"k", 0}, {"missing", 17}};
    for (const Case& c : ints)
        EXPECT_EQ(IniFile_ReadInt(file, "s", c.key, 17), c.expected) << c.key;
    IniFile_Free(file);
}

TEST(IniFileTest, IntegersBeyondIntAreHeldAtItsLimits)
{
    IniFile* file = FromText("[s]\nbig=99999999999999999999\nsmall=-99999999999\n");
    EXPECT_EQ(IniFile_ReadInt(file, "s", "big", 0), INT32_MAX);
    EXPECT_EQ(IniFile_ReadInt(file, "s", "small", 0), INT32_MIN);
    IniFile_Free(file);
}

TEST(IniFileTest, ReadsFilesAndTreatsAMissingFileAsEmpty)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ini_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    SaveAreaFolders areas(dir.string());
    const std::string path = (dir / "options.ini").string();
    {
        std::ofstream out(path, std::ios::binary);
        // A zero byte inside the text is an ordinary character to the parser.
        out << std::string("[Windows]\r\nSleepMargin=4\r\nA=b\0c\r\n", 33);
    }
    IniFile* file = IniFile_Open(path.c_str(), true);
    EXPECT_STREQ(file->fileName, path.c_str());
    EXPECT_EQ(IniFile_ReadInt(file, "Windows", "SleepMargin", 0), 4);
    EXPECT_NE(IniFile_FindKey(file, "Windows", "A"), nullptr);
    IniFile_Free(file);

    IniFile* later = IniFile_Open(path.c_str(), false);
    EXPECT_EQ(IniFile_ReadInt(later, "Windows", "SleepMargin", 0), 4);
    IniFile_Free(later);

    IniFile* missing = IniFile_Open((dir / "none.ini").c_str(), true);
    EXPECT_EQ(missing->sections, nullptr);
    EXPECT_EQ(IniFile_ReadInt(missing, "Windows", "SleepMargin", 10), 10);
    EXPECT_FALSE(IniFile_Parse(missing));
    IniFile_Free(missing);
    IniFile_Free(nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
