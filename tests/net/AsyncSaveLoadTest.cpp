// Asynchronous buffer saves and loads: where the files go, where loads find
// them, the group rules and their reports, and the group options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ConsoleTestSupport.h"
#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "ds/BuiltinCallSupport.h"
#include "io/SaveArea.h"
#include "net/AsyncSaveLoad.h"
#include "net/NetTestSupport.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Exercises asynchronous buffer saves and loads against a temporary directory holding a game
// bundle and a save area. A test queues requests through the built-ins, singly or between group
// begin and end, and gets a request id. Deliver then runs the event pass that does the file work
// and hands back the event that was raised. Errors and console text are captured by the fixture's
// members, so refusals can be compared word for word.
class AsyncSaveLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        Spy_Clear();
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/farvane-asyncXXXXXX";
        m_root = mkdtemp(pattern);
        m_bundle = m_root + "/bundle";
        fs::create_directories(m_bundle);
        fs::create_directories(m_root + "/save");
        // Saved before the directory changes, so TearDown can go back to it.
        m_cwd = fs::current_path();
        // Game files are read relative to the working directory.
        fs::current_path(m_bundle);
        SaveArea_SetRoot((m_root + "/save").c_str());
        SaveArea_SetBundle(m_bundle.c_str());
        SaveArea_SetWorkingDirectory(m_bundle.c_str());
        m_console = DebugConsole;
        // The global points at a member of the fixture from here on, so TearDown has to restore
        // the old console before the fixture is destroyed.
        DebugConsole = &console;
        AsyncSaveLoad_RegisterFunctions();
    }
    void TearDown() override
    {
        NetTest_Reset();
        BuiltinFunction_FreeAll();
        SaveArea_Clear();
        DebugConsole = m_console;
        // Leaves the bundle folder before the tree that contains it is removed.
        fs::current_path(m_cwd);
        fs::remove_all(m_root);
    }

    std::string SavePath(const std::string& name) const { return m_root + "/save/" + name; }
    void WriteFile(const std::string& path, const std::string& bytes) const
    {
        // An ofstream does not create folders, and names such as "g/here.bin" need one.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, so a missing save shows up as a text
    // mismatch.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A fixed buffer holding the text; its index.
    static int32_t BufferOf(const std::string& text)
    {
        // The size is exactly that of the text, with no terminator.
        const int32_t index = Buffer_Create(static_cast<int32_t>(text.size()), BUFFER_FIXED, 1);
        memcpy(Buffer_Get(index)->Data(), text.data(), text.size());
        return index;
    }
    // Runs the pass that does the request's work and delivers it.
    const Delivered* Deliver(int32_t id)
    {
        // The spy has to watch the id before the pass, since the event is raised during it. An
        // event that never came gives null, which is why the tests assert the pointer before using
        // it.
        SpyOn(id);
        Run_AsyncEvents();
        return DeliveredFor(id);
    }

    CaptureConsole console;
    ErrorGuard errors;
    std::string m_root;
    std::string m_bundle;

private:
    fs::path m_cwd;
    tagIConsole* m_console = nullptr;
};

TEST_F(AsyncSaveLoad, ASaveOutsideAGroupWritesIntoTheDefaultFolderAndRaisesOneEvent)
{
    const int32_t buffer = BufferOf("0123456789");
    // Offset 2 and size 5 select bytes 2 to 6 of "0123456789", hence "23456" in the file.
    const auto id = static_cast<int32_t>(CallBuiltin("buffer_save_async", {buffer, "slot.bin", 2, 5}).Real());
    ASSERT_GE(id, 0);
    // The bytes were taken at the call.
    memcpy(Buffer_Get(buffer)->Data(), "xxxxxxxxxx", 10);
    const Delivered* event = Deliver(id);
    ASSERT_NE(event, nullptr);
    // Comparing the whole map also rules out extra keys in the event.
    EXPECT_EQ(event->values,
              (std::map<std::string, std::string>{{"id", std::to_string(id)}, {"status", "1"}, {"error", "0"}}));
    EXPECT_EQ(ReadFile(SavePath("default/slot.bin")), "23456");
    EXPECT_EQ(Async_RequestListHead(), nullptr);
}

TEST_F(AsyncSaveLoad, AGroupSavesIntoItsFolderWithOneEventForAllItsFiles)
{
    const int32_t buffer = BufferOf("abc");
    CallBuiltin("buffer_async_group_begin", {"profile"});
    EXPECT_EQ(CallBuiltin("buffer_save_async", {buffer, "one.bin", 0, 3}).Real(), -1) << "the id comes at the end";
    // Offset 1 and size 2 take "bc" out of "abc".
    EXPECT_EQ(CallBuiltin("buffer_save_async", {buffer, "two.bin", 1, 2}).Real(), -1);
    const auto id = static_cast<int32_t>(CallBuiltin("buffer_async_group_end", {}).Real());
    ASSERT_GE(id, 0);
    const Delivered* event = Deliver(id);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->values.at("status"), "1");
    EXPECT_EQ(SpyDelivered().size(), 1u);
    EXPECT_EQ(ReadFile(SavePath("profile/one.bin")), "abc");
    EXPECT_EQ(ReadFile(SavePath("profile/two.bin")), "bc");
}

TEST_F(AsyncSaveLoad, ALoadFallsBackToTheNameAloneAndEnlargesAFixedBuffer)
{
    // The file lies directly in the save root and not in default/, where a save outside a group
    // would have put it. The load must therefore get past the default folder to find it.
    WriteFile(SavePath("data.bin"), "0123456789");
    const int32_t buffer = Buffer_Create(4, BUFFER_FIXED, 1);
    // A size of -1 asks for the whole file, here 10 bytes for a buffer created with 4.
    const auto id = static_cast<int32_t>(CallBuiltin("buffer_load_async", {buffer, "data.bin", 0, -1}).Real());
    const Delivered* event = Deliver(id);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->values.at("status"), "1");
    // Fatal, because the next line reads 10 bytes from the buffer.
    ASSERT_EQ(Buffer_Get(buffer)->Size(), 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer_Get(buffer)->Data()), 10), "0123456789");
}

TEST_F(AsyncSaveLoad, AFailedFileSetsStatusZeroAndTheOthersAreStillDone)
{
    WriteFile(SavePath("g/here.bin"), "here");
    const int32_t first = Buffer_Create(4, BUFFER_GROW, 1);
    const int32_t second = Buffer_Create(4, BUFFER_GROW, 1);
    CallBuiltin("buffer_async_group_begin", {"g"});
    // The missing file is queued first, so the test shows that a failure does not stop a file
    // queued after it.
    CallBuiltin("buffer_load_async", {first, "missing.bin", 0, -1});
    CallBuiltin("buffer_load_async", {second, "here.bin", 0, -1});
    const Delivered* event = Deliver(static_cast<int32_t>(CallBuiltin("buffer_async_group_end", {}).Real()));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->values.at("status"), "0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer_Get(second)->Data()), 4), "here");
}

TEST_F(AsyncSaveLoad, ALoadForADeletedBufferLeavesTheBufferThatTookItsIndexAlone)
{
    WriteFile(SavePath("data.bin"), "0123456789");
    const int32_t buffer = Buffer_Create(4, BUFFER_GROW, 1);
    const auto id = static_cast<int32_t>(CallBuiltin("buffer_load_async", {buffer, "data.bin", 0, -1}).Real());
    Buffer_Free(buffer);
    // The test means something only if the new buffer gets the freed index. A load that went by
    // index alone would then write into it, and its size would not stay 2.
    ASSERT_EQ(Buffer_Create(2, BUFFER_FIXED, 1), buffer);
    const Delivered* event = Deliver(id);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->values.at("status"), "0");
    EXPECT_EQ(Buffer_Get(buffer)->Size(), 2);
}

TEST_F(AsyncSaveLoad, ALoadGroupTakesItsFilesAllFromTheGameOrAllFromTheSaveArea)
{
    WriteFile(m_bundle + "/a.bin", "A");
    WriteFile(m_bundle + "/b.bin", "B");
    WriteFile(SavePath("c.bin"), "C");
    const int32_t buffer = Buffer_Create(1, BUFFER_GROW, 1);
    CallBuiltin("buffer_async_group_begin", {"bundled"});
    CallBuiltin("buffer_load_async", {buffer, "a.bin", 0, -1});
    CallBuiltin("buffer_load_async", {buffer, "b.bin", 0, -1});
    EXPECT_GE(CallBuiltin("buffer_async_group_end", {}).Real(), 0);
    // The files are checked in the reverse of the order they were queued. Both are found in the
    // bundle, so the counts agree and the group is accepted.
    EXPECT_THAT(console.text, HasSubstr("LOAD: checking file b.bin\nLOAD: checking file a.bin\n"
                                        "LOAD: numFiles 2, numBundleFiles 2\n"));
    // The first group's request has not been run yet; a closed group that is still pending does
    // not prevent a new one.
    CallBuiltin("buffer_async_group_begin", {"mixed"});
    CallBuiltin("buffer_load_async", {buffer, "a.bin", 0, -1});
    CallBuiltin("buffer_load_async", {buffer, "c.bin", 0, -1});
    // a.bin is in the bundle and c.bin is only in the save area, so the group is refused when it
    // ends and no id is given.
    EXPECT_EQ(CallBuiltin("buffer_async_group_end", {}).Real(), -1);
    EXPECT_EQ(errors.Take(), "Do not mix buffer loads from bundle and savedata in one group.");
}

TEST_F(AsyncSaveLoad, GroupMisuseIsReported)
{
    const int32_t buffer = BufferOf("x");
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::vector<Value>>> calls;
        const char* message;
    };
    // The calls of a row run in order and together must produce its message. Several rows need a
    // group that was opened properly first, such as the one that queues a save and then a load.
    const Case cases[] = {
        {"end without begin", {{"buffer_async_group_end", {}}}, "no matching buffer_group_begin"},
        {"empty group",
         {{"buffer_async_group_begin", {"g"}}, {"buffer_async_group_end", {}}},
         "no content in group to save"},
        {"two groups",
         {{"buffer_async_group_begin", {"g"}}, {"buffer_async_group_begin", {"h"}}},
         "only one buffer group at a time"},
        {"space",
         {{"buffer_async_group_begin", {"a b"}}},
         "Group name should not contain whitespace or slash characters."},
        {"slash",
         {{"buffer_async_group_begin", {"../up"}}},
         "Group name should not contain whitespace or slash characters."},
        {"mixed",
         {{"buffer_async_group_begin", {"g"}},
          {"buffer_save_async", {buffer, "s.bin", 0, 1}},
          {"buffer_load_async", {buffer, "l.bin", 0, 1}}},
         "mixing async save and loads in the same group"},
        {"no buffer", {{"buffer_save_async", {77, "s.bin", 0, 1}}}, "Illegal Buffer Index 77"},
    };
    for (const Case& c : cases) {
        for (const auto& [name, arguments] : c.calls)
            CallBuiltin(name, arguments);
        EXPECT_EQ(errors.Take(), c.message) << c.what;
        // Rows such as "two groups" leave a group open, and the next row's begin would then fail
        // with the wrong message.
        AsyncSaveLoad_Shutdown();
    }
}

TEST_F(AsyncSaveLoad, GroupOptionsAnswerAsTheirTableSays)
{
    struct Case {
        const char* option;
        Value value;
        double result;
    };
    // Option names are case-sensitive, so "Subtitle" is unknown. It answers 0 just as several
    // known options do, which leaves the console text as the way to tell them apart.
    const Case cases[] = {
        {"subtitle", "Saving", 1}, {"slottitle", "Slot", 1},      {"showdialog", 1, 1},
        {"savepadindex", 2, 0},    {"saveslotsize", 64, 0},       {"accountindex", 1, 0},
        {"temprloc", "tmp", 0},    {"vita_outofspace_msg", 1, 0}, {"Subtitle", "x", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallBuiltin("buffer_async_group_option", {c.option, c.value}).Real(), c.result) << c.option;
    EXPECT_THAT(console.text, HasSubstr("unknown option Subtitle passed to F_BUFFER_Async_Group_Option\n"));
    EXPECT_EQ(console.text.find("temprloc"), std::string::npos) << "a folder inside the save area is taken";
    // An empty name, an absolute path and a path that climbs out are all refused. The answer is 0
    // for a good folder too, so the console message is what shows the refusal.
    for (const char* outside : {"", "/tmp", "../elsewhere"}) {
        // Cleared on every turn, so a message from the previous path cannot satisfy the check.
        console.text.clear();
        EXPECT_EQ(CallBuiltin("buffer_async_group_option", {"temprloc", outside}).Real(), 0);
        EXPECT_THAT(console.text, HasSubstr("is not a folder in the save area")) << outside;
    }
}

}  // namespace
