/*
 * Calls the file builtins by name and compares their results with the bytes found on disk. Each
 * test gets a fresh save folder and game folder, so a check can tell which of the two a builtin
 * read or wrote. Two sets of builtins pass around an index returned by the open call, while a
 * third works on one current file and takes no index. Written data is expected on disk only after
 * a close, and the error guard holds the message of the last misuse until a test takes it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ds/BuiltinCallSupport.h"
#include "io/FileAreas.h"
#include "io/FileFunctions.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"

namespace {

// Registers the builtins before each test and frees them afterwards. The folders and the error
// guard are members, so they exist before SetUp runs and outlive TearDown.
class FileFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { FileFunctions_Register(); }
    void TearDown() override
    {
        // Closing writes out files a test left open, so it has to happen while the save folder
        // still exists, before the areas member is destroyed.
        File_CloseAll();
        BuiltinFunction_FreeAll();
    }
    static double Num(const char* name, const std::vector<Value>& args) { return CallBuiltin(name, args).Real(); }
    static std::string Text(const char* name, const std::vector<Value>& args) { return CallBuiltin(name, args).Text(); }

    FileAreas areas;
    ErrorGuard errors;
};

TEST_F(FileFunctionsTest, TextFilesRoundTripThroughTheSaveArea)
{
    const double out = Num("file_text_open_write", {"notes/log.txt"});
    ASSERT_GE(out, 1);
    Num("file_text_write_string", {out, "abc"});
    Num("file_text_writeln", {out});
    Num("file_text_write_real", {out, 1.5});
    // The line feed inside the string lands on disk as CR LF. The blank between 1.5 and "two" in
    // the expected text is in neither argument; it comes with the written number.
    Num("file_text_write_string", {out, "two\nlines"});
    // Nothing reaches the disk before the close.
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/notes/log.txt"), "<none>");
    Num("file_text_close", {out});
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/notes/log.txt"), "abc\r\n1.5 two\r\nlines");

    const double in = Num("file_text_open_read", {"notes/log.txt"});
    ASSERT_GE(in, 1);
    // Reading a string stops in front of the line end, so eoln is 1 and readln then returns just
    // the "\r\n". After 1.5 is read, readln hands back the rest of that line with its blank and
    // line end. The last line has no end, so "lines" comes back bare and eof turns to 1.
    EXPECT_EQ(Text("file_text_read_string", {in}), "abc");
    EXPECT_EQ(Num("file_text_eoln", {in}), 1);
    EXPECT_EQ(Text("file_text_readln", {in}), "\r\n");
    EXPECT_EQ(Num("file_text_read_real", {in}), 1.5);
    EXPECT_EQ(Text("file_text_readln", {in}), " two\r\n");
    EXPECT_EQ(Num("file_text_eof", {in}), 0);
    EXPECT_EQ(Text("file_text_readln", {in}), "lines");
    EXPECT_EQ(Num("file_text_eof", {in}), 1);
    EXPECT_EQ(Text("file_text_readln", {in}), "");
    Num("file_text_close", {in});
    EXPECT_EQ(errors.Take(), "");

    // Writing to a reading file and reading a closed one are errors.
    EXPECT_EQ(Num("file_text_open_read", {"nowhere.txt"}), -1);
    // The index was given up by the close above, and the failed open did not take it again, so
    // this read finds no file.
    Num("file_text_readln", {in});
    EXPECT_EQ(errors.Take(), "File is not opened for reading.");
    const double from = Num("file_text_open_from_string", {"x"});
    Num("file_text_write_string", {from, "y"});
    EXPECT_EQ(errors.Take(), "File not opened for writing.");
    // Closing a free index is accepted; one outside 1 to 31 is not.
    Num("file_text_close", {30});
    EXPECT_EQ(errors.Take(), "");
    Num("file_text_close", {32});
    EXPECT_EQ(errors.Take(), "Trying to close text file that has not been opened.");
}

TEST_F(FileFunctionsTest, AppendStartsFromTheShippedFileAndLeavesItAlone)
{
    FileAreas::Write(areas.Game() + "/scores.txt", "10\r\n");
    // The save area has no scores.txt yet, so the starting "10" can come only from the game
    // folder. The close then writes old and new text together into the save area.
    const double file = Num("file_text_open_append", {"scores.txt"});
    Num("file_text_write_string", {file, "20"});
    Num("file_text_close", {file});
    EXPECT_EQ(FileAreas::Read(areas.Game() + "/scores.txt"), "10\r\n");
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/scores.txt"), "10\r\n20");
    // file_exists sees both areas.
    EXPECT_EQ(Num("file_text_open_read", {"scores.txt"}), 1);
}

TEST_F(FileFunctionsTest, TheThirtySecondOpenFileIsRefused)
{
    // Text and binary files have separate tables of 31: the binary round starts again at 1
    // although 31 text files are still open. TearDown closes them all.
    for (const char* open : {"file_text_open_write", "file_bin_open"}) {
        for (int i = 1; i <= 31; ++i)
            EXPECT_EQ(Num(open, {"f" + std::to_string(i), 1}), i) << open;
        EXPECT_EQ(Num(open, {"f32", 1}), -1) << open;
        EXPECT_EQ(errors.Take(), "Cannot open another file (maximum exceeded).") << open;
    }
}

TEST_F(FileFunctionsTest, BinaryFilesReadWriteAndRewrite)
{
    FileAreas::Write(areas.Game() + "/data.bin", std::string("\x01\x02", 2));
    // Writing a shipped file starts empty and lands in the save area.
    const double out = Num("file_bin_open", {"data.bin", 1});
    // Only the low byte is kept: 0x1FF is stored as 0xFF and reads back as 255 below.
    Num("file_bin_write_byte", {out, 0x1FF});
    Num("file_bin_write_byte", {out, 7});
    EXPECT_EQ(Num("file_bin_size", {out}), 2);
    Num("file_bin_close", {out});
    EXPECT_EQ(FileAreas::Read(areas.Game() + "/data.bin"), std::string("\x01\x02", 2));
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/data.bin"), std::string("\xFF\x07", 2));

    // Mode 0 opens for reading. A write to such a file is dropped without an error and does not
    // move the position, as the next read still gives the first byte.
    const double in = Num("file_bin_open", {"data.bin", 0});
    Num("file_bin_write_byte", {in, 9});
    EXPECT_EQ(errors.Take(), "");
    EXPECT_EQ(Num("file_bin_read_byte", {in}), 255);
    // A seek before the start stops at 0. Seeking to 2, the size of this file, is accepted, but a
    // read there gives 0 and an error.
    Num("file_bin_seek", {in, -5});
    EXPECT_EQ(Num("file_bin_position", {in}), 0);
    Num("file_bin_seek", {in, 2});
    EXPECT_EQ(Num("file_bin_read_byte", {in}), 0);
    EXPECT_EQ(errors.Take(), "Error reading byte.");

    // Mode 2 keeps the contents and allows writing, so changing the byte at 1 turns FF 07 into FF
    // 08. Mode 1 would have started empty.
    const double both = Num("file_bin_open", {"data.bin", 2});
    Num("file_bin_seek", {both, 1});
    Num("file_bin_write_byte", {both, 8});
    Num("file_bin_close", {both});
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/data.bin"), std::string("\xFF\x08", 2));
    // Rewrite empties the file even though this index was opened for reading, so the bytes just
    // saved through the other index are gone after the close.
    Num("file_bin_rewrite", {in});
    Num("file_bin_close", {in});
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/data.bin"), "");

    Num("file_bin_position", {in});
    EXPECT_EQ(errors.Take(), "File is not opened.");
    // Closing a free binary index is an error, unlike closing a free text index between 1 and 31.
    Num("file_bin_close", {in});
    EXPECT_EQ(errors.Take(), "Trying to close unopened file.");
    // A name outside both areas opens nothing.
    EXPECT_EQ(Num("file_bin_open", {"/etc/hostname", 0}), -1);
}

TEST_F(FileFunctionsTest, FilesStillOpenAtShutdownAreWritten)
{
    const double text = Num("file_text_open_write", {"text.txt"});
    Num("file_text_write_string", {text, "kept"});
    const double binary = Num("file_bin_open", {"bin.dat", 1});
    Num("file_bin_write_byte", {binary, 65});
    Num("file_open_write", {"single.txt"});
    Num("file_write_string", {"one"});
    // One file of each set is open here and none has been closed by its own builtin. TearDown
    // calls this a second time, so it must also cope with nothing being open.
    File_CloseAll();
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/text.txt"), "kept");
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/bin.dat"), "A");
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/single.txt"), "one");
}

TEST_F(FileFunctionsTest, TheSingleFileSetGoesThroughTheAreas)
{
    Num("file_open_write", {"single.txt"});
    Num("file_write_string", {"first"});
    Num("file_writeln", {});
    // The single file pads a number to ten characters with four decimals, so 2.5 becomes four
    // blanks and "2.5000". The indexed text files write 1.5 in its short form.
    Num("file_write_real", {2.5});
    Num("file_close", {});
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/single.txt"), "first\r\n    2.5000");

    Num("file_open_append", {"single.txt"});
    Num("file_writeln", {});
    Num("file_write_string", {"last"});
    Num("file_close", {});

    Num("file_open_read", {"single.txt"});
    EXPECT_EQ(Text("file_read_string", {}), "first");
    // The number is found despite the blanks in front of it. The line end after it then comes back
    // as "\n" alone, where the indexed readln returns "\r\n".
    EXPECT_EQ(Num("file_read_real", {}), 2.5);
    EXPECT_EQ(Text("file_readln", {}), "\n");
    EXPECT_EQ(Text("file_readln", {}), "last");
    EXPECT_EQ(Num("file_eof", {}), 1);
    Num("file_close", {});
    EXPECT_EQ(errors.Take(), "");

    // A missing name leaves the file closed without a word; the next read
    // is the error.
    Num("file_open_read", {"missing.txt"});
    EXPECT_EQ(errors.Take(), "");
    Num("file_read_string", {});
    EXPECT_EQ(errors.Take(), "File not opened for reading.");
    // A name outside the areas is refused, not written where it points.
    Num("file_open_write", {"/tmp/farvane_not_here.txt"});
    EXPECT_EQ(errors.Take(), "Error opening file for writing.");
    // The refused open leaves no current file, so this write reports its own error instead of
    // going to an earlier file.
    Num("file_write_string", {"x"});
    EXPECT_EQ(errors.Take(), "File not opened for writing.");
    EXPECT_EQ(FileAreas::Read("/tmp/farvane_not_here.txt"), "<none>");
}

}  // namespace
