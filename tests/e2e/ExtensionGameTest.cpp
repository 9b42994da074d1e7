// Extensions and external calls through the real program: a game whose data
// file declares extension packages of our own test library (copied beside
// the data file) runs their initialisation functions at game start, calls
// their functions of every call shape from its scripts and runs their
// finalisation functions at game end; scripts define and call the same
// library's functions through the external call built-ins.
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datafile/ExtensionChunk.h"
#include "e2e/GameRun.h"
#include "vm/BuiltinFunction.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace extension_game_test {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kCdecl = 12;
constexpr int32_t kString = 1;
constexpr int32_t kNumber = 2;

// Prints the value on top of the stack.
const char* const kPrint = "    call.i show_debug_message 1\n    popz.v\n";

std::string PushNumber(int value)
{
    return "    push.i.i " + std::to_string(value) + "\n    conv.i.v\n";
}

std::string PushText(const char* text)
{
    return std::string("    push.s \"") + text + "\"\n    conv.s.v\n";
}

// Calls with the arguments pushed last-first and prints the result behind
// a label.
std::string PrintCall(const char* label, const char* function, const std::string& pushes, int count)
{
    return PushText(label) + kPrint + pushes + "    call.i " + function + " " + std::to_string(count) + "\n" + kPrint;
}

// The game's one object runs the create code; with HTTP-kind code, that
// asynchronous event too.
std::string Game(const std::string& createCode, const std::string& asyncCode = "")
{
    const std::string async = asyncCode.empty() ? "" : ".entry o_ext_async\n" + asyncCode + "    exit.i\n";
    return "game name=\"Extensions\" width=64 height=48\n"
           "builtin async_load\n"
           "code\n"
           ".entry o_ext_create\n" +
           createCode + "    exit.i\n" + async +
           "end\n"
           "object o_ext\n"
           "    event create code=o_ext_create\n" +
           (asyncCode.empty() ? "" : "    event other 62 code=o_ext_async\n") +
           "end\n"
           "room rm_one width=64 height=48 speed=30\n"
           "    instance o_ext x=0 y=0\n"
           "end\n";
}

// The package of the test library, and the maker's package that names the
// same initialisation and finalisation functions and must never run them.
void AddPackages(GameDescription* game)
{
    static const int32_t kMix[] = {kNumber, kString, kNumber, kString};
    static const int32_t kJoin[] = {kString, kNumber};
    static const int32_t kSixteen[16] = {kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber,
                                         kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber};
    Desc_AddExtensionPackage(game, "Fixture");
    Desc_AddExtensionFile(game, "fixture.dll", "fixture_init", "fixture_final");
    Desc_AddExtensionFunction(game, "ext_seven", "fixture_seven", 1, kCdecl, kNumber, 0, nullptr);
    Desc_AddExtensionFunction(game, "ext_sub", "fixture_sub", 2, kCdecl, kNumber, 2, kSixteen);
    Desc_AddExtensionFunction(game, "ext_mix", "fixture_mix", 3, kCdecl, kNumber, 4, kMix);
    Desc_AddExtensionFunction(game, "ext_join", "fixture_join", 4, kCdecl, kString, 2, kJoin);
    Desc_AddExtensionFunction(game, "ext_weigh16", "fixture_weigh16", 5, 11, kNumber, 16, kSixteen);
    Desc_AddExtensionFunction(game, "fixture_init", "fixture_init", 6, kCdecl, kNumber, 0, nullptr);
    Desc_AddExtensionFunction(game, "fixture_final", "fixture_final", 7, kCdecl, kNumber, 0, nullptr);
    Desc_AddExtensionFunction(game, "ext_nulltext", "fixture_null_text", 8, kCdecl, kString, 0, nullptr);
    Desc_AddExtensionPackage(game, "NimboGames");
    Desc_AddExtensionFile(game, "fixture.dll", "fixture_init", "fixture_final");
    Desc_AddExtensionFunction(game, "ext_maker", "fixture_seven", 9, kCdecl, kNumber, 0, nullptr);
    Desc_AddExtensionFunction(game, "fixture_init", "fixture_init", 10, kCdecl, kNumber, 0, nullptr);
    Desc_AddExtensionFunction(game, "fixture_final", "fixture_final", 11, kCdecl, kNumber, 0, nullptr);
}

// The test library under the name a Windows game gives it, "fixture.dll",
// looked for as "fixture.so".
void CopyLibrary(const fs::path& folder)
{
    fs::copy_file(FARVANE_EXTENSION_FIXTURE, folder / "fixture.so", fs::copy_options::overwrite_existing);
}

// Writes the game with the test library's packages and the library beside
// it; the library's path.
fs::path WriteWithPackages(GameRun* run, const std::string& description)
{
    GameDescription game;
    GameRun::Parse(description.c_str(), &game);
    AddPackages(&game);
    run->WriteGame(game);
    CopyLibrary(run->Folder());
    return fs::path(run->Folder()) / "fixture.so";
}

// A counter of the copy the program loaded (it stays loaded after the run).
int Runs(const fs::path& library, const char* counter)
{
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return -1;
    auto read = reinterpret_cast<int (*)()>(dlsym(handle, counter));
    const int runs = read != nullptr ? read() : -1;
    dlclose(handle);
    return runs;
}

std::string ExtensionCalls()
{
    std::string sixteen;
    for (int i = 16; i >= 1; --i)
        sixteen += PushNumber(i);
    return PrintCall("seven", "ext_seven", "", 0) + PrintCall("sub", "ext_sub", PushNumber(4) + PushNumber(10), 2) +
           PrintCall("mix", "ext_mix", PushText("abcd") + PushNumber(3) + PushText("xy") + PushNumber(1), 4) +
           PrintCall("join", "ext_join", PushNumber(5) + PushText("left"), 2) +
           PrintCall("weigh", "ext_weigh16", sixteen, 16) + PrintCall("maker", "ext_maker", "", 0) +
           PrintCall("extra", "ext_sub", PushNumber(1) + PushNumber(2) + PushNumber(3), 3) +
           PrintCall("nulltext", "ext_nulltext", "", 0);
}

TEST(ExtensionGameTest, InitCallsOfEveryShapeAndFinalRunThroughTheProgram)
{
    GameRun run;
    const fs::path library = WriteWithPackages(&run, Game(ExtensionCalls()));
    run.Start();
    EXPECT_EQ(Runs(library, "fixture_init_runs"), 1);
    EXPECT_EQ(Runs(library, "fixture_final_runs"), 0);
    std::string missing;
    // 1..16 weighed 1..16: the sum of the squares, 1496.
    EXPECT_TRUE(InOrder(run.Output(),
                        {"seven\n7\n", "sub\n6\n", "mix\n4321\n", "join\nleft:5\n", "weigh\n1496\n", "maker\n0\n",
                         "extra\n0\n", "nulltext\n\n"},
                        &missing))
        << missing << "\n"
        << run.Output();
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(Runs(library, "fixture_init_runs"), 1);
    EXPECT_EQ(Runs(library, "fixture_final_runs"), 1);
}

TEST(ExtensionGameTest, WithExtCallsReturnZeroAndNoLibraryFunctionRuns)
{
    GameRun run;
    const fs::path library =
        WriteWithPackages(&run, Game(PrintCall("sub", "ext_sub", PushNumber(4) + PushNumber(10), 2)));
    run.Start({"-ext"});
    std::string missing;
    EXPECT_TRUE(InOrder(run.Output(), {"sub\n0\n"}, &missing)) << run.Output();
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(Runs(library, "fixture_init_runs"), 0);
    EXPECT_EQ(Runs(library, "fixture_final_runs"), 0);
}

// An initialisation name that is a script's too runs the script, not the
// package's function of that name.
TEST(ExtensionGameTest, AScriptOfTheInitialisationNameRunsInsteadOfTheFunction)
{
    const std::string description = "game name=\"Extensions\" width=64 height=48\n"
                                    "code\n"
                                    ".entry fixture_init\n" +
                                    PushText("the script ran") + kPrint +
                                    "    exit.i\n"
                                    "end\n"
                                    "script fixture_init code=fixture_init\n"
                                    "room rm_one width=64 height=48 speed=30\n"
                                    "end\n";
    GameRun run;
    const fs::path library = WriteWithPackages(&run, description);
    run.Start();
    EXPECT_NE(run.Output().find("the script ran"), std::string::npos) << run.Output();
    EXPECT_EQ(Runs(library, "fixture_init_runs"), 0);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(Runs(library, "fixture_final_runs"), 1);
}

// A restart is a game end and a game start: every finalisation function
// runs, then every initialisation function again.
TEST(ExtensionGameTest, ARestartRunsTheFinalThenTheInitFunctionsAgain)
{
    // The first start restarts the game once: the room's instance sees the
    // library's count of initialisations.
    const std::string code = PrintCall("inits", "ext_init_count", "", 0) + "    call.i ext_init_count 0\n"
                                                                           "    push.i.i 2\n"
                                                                           "    conv.i.v\n"
                                                                           "    set.v.v lt\n"
                                                                           "    bf done\n"
                                                                           "    call.i game_restart 0\n"
                                                                           "    popz.v\n"
                                                                           "done:\n";
    GameDescription game;
    GameRun::Parse(Game(code).c_str(), &game);
    AddPackages(&game);
    Desc_AddExtensionPackage(&game, "Counter");
    Desc_AddExtensionFile(&game, "fixture.dll", nullptr, nullptr);
    Desc_AddExtensionFunction(&game, "ext_init_count", "fixture_init_count", 20, kCdecl, kNumber, 0, nullptr);
    GameRun run;
    run.WriteGame(game);
    const fs::path library = fs::path(run.Folder()) / "fixture.so";
    CopyLibrary(run.Folder());
    run.Start();
    run.Frames(3);
    std::string missing;
    EXPECT_TRUE(InOrder(run.Output(), {"inits\n1\n", "inits\n2\n"}, &missing)) << run.Output();
    EXPECT_EQ(Runs(library, "fixture_init_runs"), 2);
    EXPECT_EQ(Runs(library, "fixture_final_runs"), 1);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(Runs(library, "fixture_final_runs"), 2);
}

TEST(ExtensionGameTest, AMissingInitialisationFunctionStopsTheGameStart)
{
    GameDescription game;
    GameRun::Parse(Game(PrintCall("started", "ext_seven", "", 0)).c_str(), &game);
    Desc_AddExtensionPackage(&game, "Fixture");
    Desc_AddExtensionFile(&game, "fixture.dll", "no_such_init", nullptr);
    Desc_AddExtensionFunction(&game, "ext_seven", "fixture_seven", 1, kCdecl, kNumber, 0, nullptr);
    GameRun run;
    run.WriteGame(game);
    CopyLibrary(run.Folder());
    run.Start();
    run.Frames(1);
    const std::string output = run.Output();
    EXPECT_NE(output.find("Could not locate initialization function no_such_init"), std::string::npos) << output;
    EXPECT_EQ(output.find("started"), std::string::npos) << output;
    run.Finish();
}

// Libraries only in the save area, where downloads and unzipped files land,
// are never loaded, neither by the data file's name nor by a script's
// absolute path or a name that climbs out of the game's folder.
TEST(ExtensionGameTest, LibrariesOutsideTheGamesFolderAreRefused)
{
    const fs::path xdg = fs::temp_directory_path() / ("e2e-saves-" + std::to_string(getpid()));
    const fs::path save = xdg / "Unnamed game";
    fs::create_directories(save);
    CopyLibrary(save);
    const char* previous = getenv("XDG_DATA_HOME");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);

    const std::string absolute = (save / "fixture.so").string();
    const std::string define = [](const std::string& path) {
        // external_define(path, "fixture_seven", dll_cdecl, ty_real, 0)
        return PrintCall(
            path.c_str(), "external_define",
            PushNumber(0) + PushNumber(0) + PushNumber(0) + PushText("fixture_seven") + PushText(path.c_str()), 5);
    }(absolute);
    const std::string climb = PrintCall(
        "climb", "external_define",
        PushNumber(0) + PushNumber(0) + PushNumber(0) + PushText("fixture_seven") + PushText("../fixture.so"), 5);
    GameDescription game;
    GameRun::Parse(Game(PrintCall("seven", "ext_seven", "", 0) + define + climb).c_str(), &game);
    Desc_AddExtensionPackage(&game, "Fixture");
    Desc_AddExtensionFile(&game, "fixture.dll", nullptr, nullptr);
    Desc_AddExtensionFunction(&game, "ext_seven", "fixture_seven", 1, kCdecl, kNumber, 0, nullptr);
    GameRun run;
    run.WriteGame(game);
    run.Start();
    std::string missing;
    EXPECT_TRUE(InOrder(run.Output(),
                        {"library fixture.dll not found", "seven\n0\n",
                         absolute + "\nDLL: library " + absolute + " refused", "Error defining an external function.",
                         "\n-1\n", "climb\nDLL: library ../fixture.so refused", "\n-1\n"},
                        &missing))
        << missing << "\n"
        << run.Output();
    // The refused definitions were reported as errors.
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_EQ(Runs(save / "fixture.so", "fixture_init_runs"), -1);
    if (previous != nullptr)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    fs::remove_all(xdg);
}

// external_define(dll, name, dll_cdecl, restype, argcount, kinds...)
std::string Define(const char* label, const char* name, int resultKind, const std::vector<int>& kinds)
{
    std::string pushes;
    for (auto kind = kinds.rbegin(); kind != kinds.rend(); ++kind)
        pushes += PushNumber(*kind);
    pushes += PushNumber(static_cast<int>(kinds.size())) + PushNumber(resultKind) + PushNumber(0) + PushText(name) +
              PushText("fixture.dll");
    // The id is kept in a global for the calls.
    return PushText(label) + kPrint + pushes + "    call.i external_define " + std::to_string(kinds.size() + 5) +
           "\n    pop.v.v global." + label + "\n    push.v global." + label + "\n" + kPrint;
}

std::string CallId(const char* label, const char* idName, const std::string& pushes, int count,
                   const char* form = "external_call")
{
    return PushText(label) + kPrint + pushes + "    push.v global." + idName + "\n    call.i " + form + " " +
           std::to_string(count + 1) + "\n" + kPrint;
}

TEST(ExtensionGameTest, ScriptsDefineCallAndFreeExternalFunctions)
{
    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += PushNumber(1);
    std::string five;
    for (int i = 5; i >= 1; --i)
        five += PushNumber(i);
    const std::string code =
        Define("sub", "fixture_sub", 0, {0, 0}) + CallId("sub_call", "sub", PushNumber(4) + PushNumber(10), 2) +
        CallId("sub_wrong", "sub", PushNumber(4), 1) + Define("join", "fixture_join", 1, {1, 0}) +
        CallId("join_call", "join", PushNumber(2) + PushText("right"), 2, "external_call2") +
        Define("weigh", "fixture_weigh5", 0, {0, 0, 0, 0, 0}) + CallId("weigh_call", "weigh", five, 5) +
        CallId("seventeen", "weigh", seventeen, 17) + Define("bad_count", "fixture_sub", 0, {0, 0, 0, 0, 1}) +
        Define("missing", "no_such_function", 0, {}) + PrintCall("negative", "external_call", PushNumber(-1), 1) +
        // external_define2("fixture.dll", "fixture_join", ty_string, ty_real, ty_string)
        PushText("define2") + kPrint + PushNumber(1) + PushNumber(0) + PushNumber(1) + PushText("fixture_join") +
        PushText("fixture.dll") + "    call.i external_define2 5\n    pop.v.v global.join2\n" +
        CallId("join2_call", "join2", PushNumber(3) + PushText("two"), 2) +
        // The map the library makes through the callbacks it was handed.
        Define("callbacks", "fixture_RegisterCallbacks", 0, {0, 0, 0, 0}) +
        Define("make_map", "fixture_make_map", 0, {1}) + PushText("made") +
        "    push.v global.make_map\n    call.i external_call 2\n    pop.v.v global.map\n" + PushText("map") + kPrint +
        "    push.v global.map\n    call.i ds_map_size 1\n" + kPrint + PushText("tag") +
        "    push.v global.map\n    call.i ds_map_find_value 2\n" + kPrint + PushText("name") +
        "    push.v global.map\n    call.i ds_map_find_value 2\n" + kPrint + PushText("free") + kPrint +
        PushText("fixture.dll") + "    call.i external_free 1\n    popz.v\n" +
        CallId("sub_freed", "sub", PushNumber(4) + PushNumber(10), 2) + Define("sub_again", "fixture_sub", 0, {0, 0}) +
        CallId("sub_again_call", "sub_again", PushNumber(4) + PushNumber(10), 2);
    GameRun run;
    run.WriteGame(Game(code).c_str());
    CopyLibrary(run.Folder());
    run.Start();
    std::string missing;
    EXPECT_TRUE(InOrder(run.Output(),
                        {"sub\n0\n",
                         "sub_call\n6\n",
                         "sub_wrong\n0\n",
                         "join\n1\n",
                         "join_call\nright:2\n",
                         "weigh\n2\n",
                         "weigh_call\n55\n",
                         "seventeen\n0\n",
                         "bad_count\n",
                         "DLL functions with more than 4 arguments cannot have string arguments",
                         "\n-1\n",
                         "missing\n",
                         "Error defining an external function.",
                         "\n-1\n",
                         "negative\n-1\n",
                         "join2_call\ntwo:3\n",
                         "map\n4\nfixture\nmade\n",
                         "free",
                         "sub_freed\n0\n",
                         "sub_again_call\n6\n"},
                        &missing))
        << missing << "\n"
        << run.Output();
    run.Finish();
}

TEST(ExtensionGameTest, ANativeFunctionFillsABufferThroughItsAddress)
{
    // b = buffer_create(4, buffer_fixed, 1); fill(buffer_get_address(b), 4);
    // then each byte read back with buffer_peek(b, i, buffer_u8).
    std::string peeks;
    for (int i = 0; i < 4; ++i)
        peeks += PushNumber(1) + PushNumber(i) + "    push.v global.b\n    call.i buffer_peek 3\n" + kPrint;
    const std::string code =
        PushNumber(1) + PushNumber(0) + PushNumber(4) + "    call.i buffer_create 3\n    pop.v.v global.b\n" +
        Define("fill", "fixture_fill", 0, {1, 0}) +
        CallId("fill_call", "fill", PushNumber(4) + "    push.v global.b\n    call.i buffer_get_address 1\n", 2) +
        PushText("bytes") + kPrint + peeks;
    GameRun run;
    run.WriteGame(Game(code).c_str());
    CopyLibrary(run.Folder());
    run.Start();
    std::string missing;
    EXPECT_TRUE(InOrder(run.Output(), {"fill\n", "fill_call\n4\n", "bytes\n10\n20\n30\n40\n"}, &missing))
        << missing << "\n"
        << run.Output();
    run.Finish();
}

// A library posts events through its callbacks: a map id that names no map
// posts nothing, a map's id posts its event with the map in async_load.
TEST(ExtensionGameTest, EventsPostedThroughTheCallbacksNameRealMaps)
{
    const std::string code =
        Define("callbacks", "fixture_RegisterCallbacks", 0, {0, 0, 0, 0}) +
        Define("make_map", "fixture_make_map", 0, {1}) + Define("post", "fixture_post", 0, {0, 0}) + PushText("made") +
        "    push.v global.make_map\n    call.i external_call 2\n    pop.v.v global.map\n" +
        CallId("post_none", "post", PushNumber(62) + PushNumber(4242), 2) + PushNumber(62) + "    push.v global.map\n" +
        "    push.v global.post\n    call.i external_call 3\n    popz.v\n";
    const std::string async = PushText("async") + kPrint + PushText("tag") +
                              "    push.v self.async_load\n    call.i ds_map_find_value 2\n" + kPrint;
    GameRun run;
    run.WriteGame(Game(code, async).c_str());
    CopyLibrary(run.Folder());
    run.Start();
    run.Frames(3);
    const std::string output = run.Output();
    std::string missing;
    EXPECT_TRUE(InOrder(output, {"post_none\n0\n", "async\nfixture\n"}, &missing)) << output;
    EXPECT_EQ(output.find("async\nfixture"), output.rfind("async\nfixture")) << "one event only\n" << output;
    run.Finish();
}

TEST(ExtensionGameTest, TheStoresModeLeavesTheExternalCallsOut)
{
    GameRun run;
    run.WriteGame(Game("").c_str());
    run.Start({"-steam"});
    int32_t id = -1;
    EXPECT_FALSE(BuiltinFunction_FindByName("external_define", &id));
    EXPECT_FALSE(BuiltinFunction_FindByName("external_call", &id));
    EXPECT_TRUE(BuiltinFunction_FindByName("push_local_notification", &id));
    run.Finish();
}

}  // namespace

}  // namespace extension_game_test
