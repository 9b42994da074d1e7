// A game made with the datafile command uses the service built-ins through
// the real start-up and frame step: an address opened (through a recording
// program starter, so no browser starts), the store activated and answering
// "not available" as the next step's IAP event, cloud request ids, and the
// pause signal after the window loses the focus.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datafile/DataFileWriter.h"
#include "e2e/GameRun.h"
#include "e2e/WindowEvents.h"
#include "draw/RenderFrame.h"
#include "host/HostUrl.h"
#include "io/LoadSave.h"
#include "io/SaveArea.h"
#include "platform/Window.h"
#include "vm/BuiltinFunction.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace services_game_test {

namespace {

using Asm::Number;
using Asm::Text;

std::vector<std::vector<std::string>> Spawned;

bool RecordSpawn(const char* const* argv)
{
    std::vector<std::string> words;
    for (const char* const* word = argv; *word != nullptr; ++word)
        words.emplace_back(*word);
    Spawned.push_back(words);
    return true;
}

// show_debug_message(name(args...)) for built-ins of text and number
// arguments, pushed last first.
std::string Print(const std::string& call, int argCount, const std::vector<std::string>& pushes)
{
    std::string code;
    for (auto it = pushes.rbegin(); it != pushes.rend(); ++it)
        code += *it;
    code += "    call.i " + call + " " + std::to_string(argCount) +
            "\n"
            "    call.i show_debug_message 1\n"
            "    popz.v\n";
    return code;
}

std::string Label(const std::string& text)
{
    return Print("string", 1, {Text(text)});
}

std::string Game()
{
    return "game name=\"Services\" width=64 height=48\n"
           "builtin iap_data\n"
           "code\n"
           ".entry o_svc_create\n" +
           Label("url") + Print("url_open", 1, {Text("http://x/;rm -rf ~")}) +
           Print("url_open_ext", 2, {Text("https://example.org/a b"), Text("_blank")}) +
           Print("url_open", 1, {Text("file:///etc/passwd")}) + Label("cloud") +
           // Two requests in a row take two ids (the counter is the
           // process's, so only their difference is known here).
           Text("desc") + Text("data") +
           "    call.i cloud_string_save 2\n"
           "    call.i cloud_synchronise 0\n"
           "    sub.v.v\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n" +
           Label("store") + Print("iap_status", 0, {}) +
           // A catalogue of one product: list 0 holding map 0 {"id": "gold"}
           // (the first list and map of the run).
           "    call.i ds_list_create 0\n"
           "    popz.v\n"
           "    call.i ds_map_create 0\n"
           "    popz.v\n" +
           Text("gold") + Text("id") + Number(0) +
           "    call.i ds_map_add 3\n"
           "    popz.v\n" +
           Number(0) + Number(0) +
           "    call.i ds_list_add 2\n"
           "    popz.v\n" +
           Number(0) +
           "    call.i iap_activate 1\n"
           "    popz.v\n" +
           Print("iap_status", 0, {}) +
           "    exit.i\n"
           ".entry o_svc_iap\n" +
           Label("iap event") + Print("ds_map_find_value", 2, {"    push.v self.iap_data\n", Text("type")}) +
           Print("ds_map_find_value", 2, {"    push.v self.iap_data\n", Text("status")}) + Print("iap_status", 0, {}) +
           Print("iap_acquire", 2, {Text("gold"), Text("payload")}) +
           Print("iap_acquire", 2, {Text("silver"), Text("payload")}) +
           "    exit.i\n"
           ".entry o_svc_step\n" +
           Print("os_is_paused", 0, {}) +
           "    exit.i\n"
           "end\n"
           "object o_svc\n"
           "    event create code=o_svc_create\n"
           "    event other 66 code=o_svc_iap\n"
           "    event step 0 code=o_svc_step\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_svc x=0 y=0\n"
           "end\n";
}

// The recording starter for one test, the real one back afterwards.
struct SpawnerGuard {
    SpawnerGuard() { HostUrl_SetSpawner(RecordSpawn); }
    ~SpawnerGuard() { HostUrl_SetSpawner(nullptr); }
};

void PushFocusLost()
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId();
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

TEST(ServicesGameTest, UrlsStoreCloudAndPauseWorkThroughTheRealStep)
{
    Spawned.clear();
    SpawnerGuard spawner;
    GameRun run;
    run.WriteGame(Game().c_str());
    run.Start();
    run.Frames(1);
    std::string output = run.Output();
    std::string missing;
    // One opener per accepted address, each address its one argument; the
    // file address is refused before any program starts.
    EXPECT_TRUE(InOrder(output,
                        {"url\n0\n0\n", "file URI protocol not support.", "cloud\n-1\n", "store\n-2\n0\n",
                         "iap event\n0\n-1\n-1\n", "BILLING: Request ignored; Store is not available", "0\n",
                         "BILLING(R): Error, product silver does not exist", "-1\n"},
                        &missing))
        << missing << "\n"
        << output;
    ASSERT_EQ(Spawned.size(), 2u);
    EXPECT_EQ(Spawned[0], (std::vector<std::string>{"xdg-open", "http://x/;rm -rf ~"}));
    EXPECT_EQ(Spawned[1], (std::vector<std::string>{"xdg-open", "https://example.org/a b"}));

    // The step after a focus loss, and only that step, is paused.
    const size_t before = run.Output().size();
    PushFocusLost();
    run.Frames(3);
    std::string steps = run.Output().substr(before);
    EXPECT_TRUE(InOrder(
        steps,
        {"Pause event has been registered for this frame", "1\n", "Pause event has been unregistered", "0\n", "0\n"},
        &missing))
        << missing << "\n"
        << steps;
    // The refused file address was a run-time error, which sets the code.
    EXPECT_EQ(run.Finish(), 1);
}

}  // namespace

namespace {

const char* const kSwitchesGame = R"(
game name="Switches" width=64 height=48
code
.entry o_sw_create
    call.i application_surface_is_enabled 0
    call.i show_debug_message 1
    popz.v
    push.i.i 0
    conv.i.v
    call.i application_surface_enable 1
    popz.v
    call.i application_surface_is_enabled 0
    call.i show_debug_message 1
    popz.v
    push.i.i 0
    conv.i.v
    call.i application_surface_draw_enable 1
    popz.v
    push.i.i 1
    conv.i.v
    call.i vtl_release_mode 1
    popz.v
    push.i.i 65
    conv.i.v
    push.i.i 10
    conv.i.v
    push.i.i 10
    conv.i.v
    push.i.i 0
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i virtual_key_add 5
    call.i show_debug_message 1
    popz.v
    push.i.i 0
    conv.i.v
    call.i virtual_key_show 1
    popz.v
    push.s "udid"
    conv.s.v
    call.i os_get_info 0
    call.i ds_map_find_value 2
    call.i string_length 1
    call.i show_debug_message 1
    popz.v
    push.s "video_adapter_vendorid"
    conv.s.v
    call.i os_get_info 0
    call.i ds_map_exists 2
    call.i show_debug_message 1
    popz.v
    exit.i
end
object o_sw
    event create code=o_sw_create
end
room rm_main width=64 height=48 speed=30
    instance o_sw x=0 y=0
end
)";

BuiltinRoutine RoutineOf(const char* name)
{
    int32_t id = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
    const char* found = nullptr;
    BuiltinRoutine routine = nullptr;
    int32_t argCount = 0;
    int32_t flag = 0;
    BuiltinFunction_GetInfo(id, &found, &routine, &argCount, &flag);
    return routine;
}

TEST(ServicesGameTest, SurfaceSwitchesReleaseModeVirtualKeysAndTheDeviceId)
{
    GameRun run;
    run.WriteGame(kSwitchesGame);
    run.Start();
    run.Frames(1);
    std::string output = run.Output();
    std::string missing;
    // The device id is 40 hex digits of a keyed hash (or "NOT SUPPORTED"
    // without a machine id: 13 characters).
    EXPECT_TRUE(InOrder(output, {"1\n0\n1\n", "Illegal virtual key handle"}, &missing)) << missing << "\n" << output;
    EXPECT_TRUE(output.find("\n40\n1\n") != std::string::npos || output.find("\n13\n1\n") != std::string::npos)
        << output;  // then the adapter's keys are in the same map
    EXPECT_FALSE(g_AppSurfaceState.enabled);
    EXPECT_FALSE(g_AppSurfaceState.drawEnabled);
    // Release mode installed the unchecked routines: checks put the others
    // back.
    BuiltinRoutine fastGrid = RoutineOf("ds_grid_get");
    BuiltinRoutine fastVertex = RoutineOf("vertex_position");
    SetReleaseMode(true);
    EXPECT_NE(RoutineOf("ds_grid_get"), fastGrid);
    EXPECT_NE(RoutineOf("vertex_position"), fastVertex);
    run.Finish();
}

}  // namespace

namespace {

// While the game is on its first pass (nbg_player_restarted() is 0),
// nbg_player_run(0, 0, saves, file): the game file run with the save folder
// saves. Ends with the label done.
std::string RunOnFirstPass(const char* saves, const char* file)
{
    return "    call.i nbg_player_restarted 0\n"
           "    push.i.i 0\n"
           "    conv.i.v\n"
           "    set.v.v eq\n"
           "    bf done\n" +
           Number(0) + Number(0) + Text(saves) + Text(file) +
           "    call.i nbg_player_run 4\n"
           "    popz.v\n"
           "done:\n";
}

// Each step of the first pass asks for the game file to run with the save
// folder saves.
std::string RunnerGame(const char* name, const char* saves, const char* file)
{
    return std::string("game name=\"") + name +
           "\" width=64 height=48\n"
           "code\n"
           ".entry o_run_step\n" +
           RunOnFirstPass(saves, file) +
           "    exit.i\n"
           "end\n"
           "object o_run\n"
           "    event step 0 code=o_run_step\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_run x=0 y=0\n"
           "end\n";
}

// Writes a game in the text form beside the run's own as file.
void WriteBeside(const GameRun& run, const std::string& description, const char* file)
{
    GameDescription game;
    GameRun::Parse(description.c_str(), &game);
    DescError error;
    ASSERT_TRUE(DataFile_WriteFile(&game, (run.Folder() + "/" + file).c_str(), &error)) << error.text;
}

TEST(ServicesGameTest, AGameShippedBesideThisOneRunsAndComesBack)
{
    GameRun run;
    run.WriteGame(RunnerGame("Runner", "other saves", "other.win").c_str());
    std::filesystem::copy_file(run.GamePath(), run.Folder() + "/other.win");
    run.Start();
    run.Frames(2);
    EXPECT_NE(run.Output().find("Launching game from nbg_player_run.."), std::string::npos) << run.Output();
    ASSERT_TRUE(run.NextPass());
    EXPECT_NE(run.Output().find("-game \"" + run.Folder() + "/other.win\" -exit \"" + run.GamePath() + "\""),
              std::string::npos)
        << run.Output();
    run.Finish();
}

// Opens the text file named by the text on the stack, shows its first
// string on the debug console and closes it (in local.f).
std::string ShowFirstLine()
{
    return "    call.i file_text_open_read 1\n"
           "    pop.v.v local.f\n"
           "    push.l.v local.f\n"
           "    call.i file_text_read_string 1\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n"
           "    push.l.v local.f\n"
           "    call.i file_text_close 1\n"
           "    popz.v\n";
}

// Writes the text pushed before it as a string into the text file in
// local.f and closes the file.
const char* const kWriteAndClose = "    push.l.v local.f\n"
                                   "    call.i file_text_write_string 2\n"
                                   "    popz.v\n"
                                   "    push.l.v local.f\n"
                                   "    call.i file_text_close 1\n"
                                   "    popz.v\n";

// The launching game: on its first pass it runs child.win with the save
// folder "child saves"; when it is back it reads what the child left in its
// save folder.
std::string ParentGame()
{
    return "game name=\"Parent\" width=64 height=48\n"
           "code\n"
           ".entry o_parent_create locals=1\n"
           "    call.i nbg_player_restarted 0\n"
           "    push.i.i 0\n"
           "    conv.i.v\n"
           "    set.v.v eq\n"
           "    bt first\n" +
           Text("from_child.txt") + ShowFirstLine() +
           "first:\n"
           "    exit.i\n"
           ".entry o_parent_step\n" +
           RunOnFirstPass("child saves", "child.win") +
           "    exit.i\n"
           "end\n"
           "object o_parent\n"
           "    event create code=o_parent_create\n"
           "    event step 0 code=o_parent_step\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_parent x=0 y=0\n"
           "end\n";
}

// The launched game writes into its parent's save folder (one level above
// its own) and reads the file back from there.
std::string ChildGame()
{
    const std::string path = "    push.v self.game_save_id\n"
                             "    push.s \"../from_child.txt\"\n"
                             "    conv.s.v\n"
                             "    add.v.v\n";
    return "game name=\"Child\" width=64 height=48\n"
           "builtin game_save_id\n"
           "code\n"
           ".entry o_child_create locals=1\n" +
           path +
           "    call.i file_text_open_write 1\n"
           "    pop.v.v local.f\n" +
           Text("left by the child") + kWriteAndClose + path + ShowFirstLine() +
           "    exit.i\n"
           "end\n"
           "object o_child\n"
           "    event create code=o_child_create\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_child x=0 y=0\n"
           "end\n";
}

TEST(ServicesGameTest, ALaunchedGameWritesAndReadsInItsParentsSaveFolder)
{
    GameRun run;
    run.WriteGame(ParentGame().c_str());
    ASSERT_NO_FATAL_FAILURE(WriteBeside(run, ChildGame(), "child.win"));
    run.Start();
    const std::string parentSave = SaveArea_Root();
    ASSERT_FALSE(parentSave.empty());
    EXPECT_STREQ(SaveArea_ParentSaveFolder(), "");
    run.Frames(2);
    ASSERT_TRUE(run.NextPass());
    EXPECT_EQ(SaveArea_Root(), parentSave + "child saves/");
    EXPECT_EQ(SaveArea_ParentSaveFolder(), parentSave);
    EXPECT_NE(run.Output().find("\nleft by the child\n"), std::string::npos) << run.Output();
    EXPECT_TRUE(std::filesystem::exists(parentSave + "from_child.txt"));
    EXPECT_EQ(run.Output().find("not allowing save"), std::string::npos) << run.Output();
    // Back in the launching game, which has no parent, the file is its own.
    const size_t before = run.Output().size();
    ASSERT_TRUE(run.NextPass());
    EXPECT_EQ(SaveArea_Root(), parentSave);
    EXPECT_STREQ(SaveArea_ParentSaveFolder(), "");
    EXPECT_NE(run.Output().find("\nleft by the child\n", before), std::string::npos) << run.Output();
    run.Finish();
    std::filesystem::remove(parentSave + "from_child.txt");
}

// file_text_open_write(game_save_id + "../" + name): a file in the
// launcher's save folder, one level above the launched game's own.
std::string OpenInLauncherFolder(const std::string& name)
{
    return "    push.v self.game_save_id\n" + Text("../" + name) + "    add.v.v\n    call.i file_text_open_write 1\n";
}

// self.again is 0 on the launched game's first start, when "restarted.txt"
// is not yet in its save folder.
const char* const kFirstStart = "    push.v self.again\n"
                                "    push.i.i 0\n"
                                "    conv.i.v\n"
                                "    set.v.v eq\n";

// The launched game: on its first start it marks its own save folder,
// writes a file into its launcher's save folder and restarts; started
// again, it asks to write there once more and prints the handle it gets.
std::string RestartingGame()
{
    return "game name=\"Restarting\" width=64 height=48\n"
           "builtin game_save_id\n"
           "code\n"
           ".entry o_restarting_create locals=1\n" +
           Text("restarted.txt") + "    call.i file_exists 1\n    pop.v.v self.again\n" + kFirstStart +
           "    bf again\n" + Text("restarted.txt") +
           "    call.i file_text_open_write 1\n"
           "    call.i file_text_close 1\n"
           "    popz.v\n" +
           OpenInLauncherFolder("before_restart.txt") + "    pop.v.v local.f\n" + Text("before") + kWriteAndClose +
           "    exit.i\n"
           "again:\n" +
           OpenInLauncherFolder("after_restart.txt") +
           "    call.i show_debug_message 1\n"
           "    popz.v\n"
           "    exit.i\n"
           ".entry o_restarting_step\n" +
           kFirstStart +
           "    bf done\n"
           "    call.i game_restart 0\n"
           "    popz.v\n"
           "done:\n"
           "    exit.i\n"
           "end\n"
           "object o_restarting\n"
           "    event create code=o_restarting_create\n"
           "    event step 0 code=o_restarting_step\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_restarting x=0 y=0\n"
           "end\n";
}

TEST(ServicesGameTest, ALaunchedGameThatRestartsItselfNoLongerWritesInItsLaunchersFolder)
{
    GameRun run;
    run.WriteGame(RunnerGame("Launcher", "child saves", "restarting.win").c_str());
    ASSERT_NO_FATAL_FAILURE(WriteBeside(run, RestartingGame(), "restarting.win"));
    run.Start();
    const std::string launcherSave = SaveArea_Root();
    ASSERT_FALSE(launcherSave.empty());
    run.Frames(2);
    ASSERT_TRUE(run.NextPass());
    EXPECT_EQ(SaveArea_ParentSaveFolder(), launcherSave);
    EXPECT_TRUE(std::filesystem::exists(launcherSave + "before_restart.txt"));
    // The first step restarts the game, whose second start is refused the
    // launcher's folder; its own stays its save folder.
    run.Frames(3);
    EXPECT_STREQ(SaveArea_ParentSaveFolder(), "");
    EXPECT_EQ(SaveArea_Root(), launcherSave + "child saves/");
    std::string missing;
    EXPECT_TRUE(InOrder(run.Output(),
                        {"Error! not allowing save with filename '" + launcherSave + "after_restart.txt'.", "\n-1\n"},
                        &missing))
        << missing << "\n"
        << run.Output();
    EXPECT_TRUE(run.NextPass());
    EXPECT_EQ(SaveArea_Root(), launcherSave);
    run.Finish();
    EXPECT_FALSE(std::filesystem::exists(launcherSave + "after_restart.txt"));
    std::filesystem::remove(launcherSave + "before_restart.txt");
    std::filesystem::remove_all(launcherSave + "child saves");
}

TEST(ServicesGameTest, AGameFileInTheSaveAreaIsNotRun)
{
    GameRun run;
    run.WriteGame(RunnerGame("Runner", "other saves", "saved.win").c_str());
    run.Start();
    char path[4096];
    ASSERT_TRUE(LoadSave_SavePath(path, sizeof path, "saved.win"));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(run.GamePath(), path, std::filesystem::copy_options::overwrite_existing);
    run.Frames(2);
    EXPECT_NE(run.Output().find("saved.win is not a game file shipped with this game"), std::string::npos)
        << run.Output();
    EXPECT_EQ(run.Output().find("Launching game"), std::string::npos);
    EXPECT_FALSE(run.NextPass());
    std::filesystem::remove(path);
}

}  // namespace

}  // namespace services_game_test
