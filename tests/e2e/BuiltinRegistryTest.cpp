// The whole registry of built-in functions after the real start-up, record
// by record: compiled game code calls built-ins by their registry index, so
// every name must keep its place, its argument count, its flag and the
// records it shares a routine with. The lists are pinned in
// BuiltinRegistry-v1.txt and BuiltinRegistry-v2.txt beside this file, one
// record a line: "index name argCount flag", then "=name" of the first
// record with the same routine when there is an earlier one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <stdlib.h>

#include "e2e/GameRun.h"
#include "vm/BuiltinFunction.h"

namespace {

namespace fs = std::filesystem;

const char* const kVersion1Game = R"(
game name="Registry" width=320 height=200
object o_thing
end
room rm_one width=320 height=200 speed=30
end
)";

const char* const kVersion2Game = R"(
game name="Registry" width=320 height=200 v2=1
object o_thing
end
room rm_one width=320 height=200 speed=30
end
)";

std::string RegistryListing()
{
    std::map<BuiltinRoutine, int32_t> first;
    std::ostringstream out;
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i) {
        const BuiltinFunction& record = BuiltinFunctions[i];
        out << i << ' ' << record.name << ' ' << record.argCount << ' ' << static_cast<int>(record.flag);
        auto [place, added] = first.emplace(record.routine, i);
        if (!added)
            out << " =" << BuiltinFunctions[place->second].name;
        out << '\n';
    }
    return out.str();
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line where the two listings differ, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    std::vector<std::string> want = Lines(expected);
    std::vector<std::string> got = Lines(actual);
    for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
        std::string a = i < want.size() ? want[i] : "(end)";
        std::string b = i < got.size() ? got[i] : "(end)";
        if (a != b)
            return "line " + std::to_string(i + 1) + ": pinned \"" + a + "\", registered \"" + b + "\"";
    }
    return "none";
}

void ExpectPinnedRegistry(const char* game, const char* listName)
{
    GameRun run;
    run.WriteGame(game);
    run.Start();
    const std::string actual = RegistryListing();
    const fs::path pinned = fs::path(__FILE__).parent_path() / listName;
    const std::string expected = ReadFile(pinned);
    if (actual != expected) {
        // The registered listing, to compare with the pinned one whole, in a
        // folder of this process's own: runs side by side write apart.
        std::string folder = (fs::temp_directory_path() / "registry-XXXXXX").string();
        const fs::path written = fs::path(mkdtemp(folder.data()) != nullptr ? folder : "") / listName;
        std::ofstream(written, std::ios::binary) << actual;
        ADD_FAILURE() << "the registry differs from " << pinned << " (registered listing in " << written
                      << "); first difference at " << FirstDifference(expected, actual);
    }
    EXPECT_EQ(run.Finish(), 0);
}

TEST(BuiltinRegistryTest, AVersion1GameRegistersThePinnedListInOrder)
{
    ExpectPinnedRegistry(kVersion1Game, "BuiltinRegistry-v1.txt");
}

TEST(BuiltinRegistryTest, AVersion2GameRegistersThePinnedListInOrder)
{
    ExpectPinnedRegistry(kVersion2Game, "BuiltinRegistry-v2.txt");
}

}  // namespace
