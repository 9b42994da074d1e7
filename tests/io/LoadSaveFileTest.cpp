/*
 * Checks the buffered file layer against two temporary folders and against memory-only files. An
 * open copies a file's bytes into memory, reads, writes and seeks work on that copy, and the close
 * writes it back to the save area. Close therefore reports success or failure, and the disk is
 * compared before and after it. The memory tests need no folders and look straight at the data and
 * size fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "io/FileAreas.h"
#include "io/LoadSaveFile.h"

namespace {

// Takes the length from size, so zero bytes in the data are kept and the read position does not
// matter.
std::string Contents(const LoadSaveFile* file)
{
    return std::string(reinterpret_cast<const char*>(file->data), static_cast<size_t>(file->size));
}

TEST(LoadSaveFileTest, ModesReadTheSaveAreaFirstAndWriteOnlyThere)
{
    FileAreas areas;
    FileAreas::Write(areas.Game() + "/both.txt", "game");
    FileAreas::Write(areas.Save() + "/both.txt", "save");
    FileAreas::Write(areas.Game() + "/shipped.txt", "old");

    LoadSaveFile* both = LoadSaveFile_Open("both.txt", "r");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(Contents(both), "save");
    EXPECT_EQ(both->path, nullptr);
    EXPECT_TRUE(LoadSaveFile_Close(both));

    EXPECT_EQ(LoadSaveFile_Open("missing.txt", "rb"), nullptr);

    // Appending to a shipped file writes the save area's copy; the game's
    // own file is never changed.
    LoadSaveFile* shipped = LoadSaveFile_Open("shipped.txt", "a");
    ASSERT_NE(shipped, nullptr);
    // Append mode starts behind the three bytes of "old", so the next write extends them.
    EXPECT_EQ(LoadSaveFile_Tell(shipped), 3);
    LoadSaveFile_Write("new", 1, 3, shipped);
    EXPECT_TRUE(LoadSaveFile_Close(shipped));
    EXPECT_EQ(FileAreas::Read(areas.Game() + "/shipped.txt"), "old");
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/shipped.txt"), "oldnew");

    // "w" starts empty; the old file stays until the close.
    LoadSaveFile* rewrite = LoadSaveFile_Open("both.txt", "w");
    ASSERT_NE(rewrite, nullptr);
    EXPECT_EQ(LoadSaveFile_Size(rewrite), 0);
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/both.txt"), "save");
    LoadSaveFile_Close(rewrite);
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/both.txt"), "");

    // A name outside both areas opens nothing for reading and cannot be
    // written back.
    EXPECT_EQ(LoadSaveFile_Open("/etc/hostname", "r"), nullptr);
    LoadSaveFile* outside = LoadSaveFile_Open("/tmp/outside_of_areas.txt", "w");
    ASSERT_NE(outside, nullptr);
    EXPECT_FALSE(LoadSaveFile_Close(outside));
}

TEST(LoadSaveFileTest, TextModeSkipsTheByteOrderMarkAndBinaryModeSeesIt)
{
    FileAreas areas;
    FileAreas::Write(areas.Save() + "/bom.txt", "\xEF\xBB\xBF");
    LoadSaveFile* text = LoadSaveFile_Open("bom.txt", "rt");
    // The file is nothing but the three mark bytes, so skipping them leaves text mode at the end
    // at once.
    EXPECT_TRUE(LoadSaveFile_EOF(text));
    LoadSaveFile_Close(text);
    LoadSaveFile* binary = LoadSaveFile_Open("bom.txt", "rb");
    EXPECT_EQ(LoadSaveFile_GetChar(binary), 0xEF);
    LoadSaveFile_Close(binary);
}

TEST(LoadSaveFileTest, LineEndsSeeksAndTheEnd)
{
    LoadSaveFile* file = LoadSaveFile_OpenMemory("", 0);
    LoadSaveFile_WriteText(file, "a\nb\r\n");
    LoadSaveFile_WriteText(file, "\n");
    EXPECT_EQ(Contents(file), "a\r\nb\r\n\r\n");
    // The data is 8 bytes long, and origin 2 counts back from the end: 8 - 3 = 5.
    EXPECT_EQ(LoadSaveFile_Seek(file, 3, 2), 5);
    EXPECT_EQ(LoadSaveFile_Seek(file, -100, 1), 0);
    // Origin 7 is not a known one, so the position stays at 0.
    EXPECT_EQ(LoadSaveFile_Seek(file, 4, 7), 0);
    LoadSaveFile_Seek(file, 0, 2);
    EXPECT_EQ(LoadSaveFile_GetChar(file), 255);
    EXPECT_EQ(LoadSaveFile_GetChar(file), 255);
    // Reads at the end still advance the position: 8 plus two failed reads is 10. The write below
    // then lands at index 10 and leaves 8 and 9 as the gap.
    EXPECT_EQ(LoadSaveFile_Tell(file), 10);
    EXPECT_TRUE(LoadSaveFile_EOF(file));
    // Writing past the end fills the gap with zero bytes.
    LoadSaveFile_Write("z", 1, 1, file);
    EXPECT_EQ(LoadSaveFile_Size(file), 11);
    EXPECT_EQ(file->data[9], 0);
    LoadSaveFile_Close(file);
}

TEST(LoadSaveFileTest, ReadRealStopsAtTheEndOfTheFile)
{
    const struct {
        const char* bytes;
        size_t length;
        double number;
        size_t used;
    } cases[] = {
        {"  1.5 x", 7, 1.5, 5},
        {"12", 2, 12, 2},
        // The byte after the data is not part of the number.
        {"3e", 1, 3, 1},
        {"abc", 3, 0, 0},
        {" \n", 2, 0, 2},
    };
    for (const auto& c : cases) {
        LoadSaveFile* file = LoadSaveFile_OpenMemory(c.bytes, c.length);
        // Starts at -1 so that an expected 0 proves the call stored a number.
        double number = -1;
        EXPECT_EQ(LoadSaveFile_ReadReal(file, &number), c.used) << c.bytes;
        EXPECT_EQ(number, c.number) << c.bytes;
        LoadSaveFile_Close(file);
    }
}

}  // namespace
