// The game the fuzz targets run (see FuzzGame.h).
#include "FuzzGame.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datafile/DataFileWriter.h"
#include "datafile/DescriptionText.h"
#include "io/SaveArea.h"
#include "platform/ProcessEntry.h"
#include "platform/Runner.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/InstanceRecord.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"
#include "vm/Timing.h"

namespace {

namespace fs = std::filesystem;

// A version-2 game, as the project's own is (its collision queries go
// through the collision tree): two objects with an instance each (a solid
// one with a precise sprite) and one without, a parent link, a second room
// and a script, so that the instance, collision, motion and room built-ins
// have something to act on.
std::string Description()
{
    const std::string art = std::string(FARVANE_SOURCE_DIR) + "/content/sprites";
    return R"(
game name="Fuzz" project="Fuzz" v2=1 width=320 height=240 id=7
code
.entry scr_two args=1
    push.i.i 2
    conv.i.v
    ret.v
.entry o_wall_step
    exit.i
end
script scr_two code=scr_two
sprite spr_ship file=")" +
           art + R"(/s11_projectile.png" frames=1 origin_x=2 origin_y=2 precise=1
object o_base
end
object o_ship sprite=0 parent=o_base
end
object o_wall sprite=0 solid=1
    event step code=o_wall_step
end
room rm_first width=320 height=240 speed=30
    instance o_ship x=32 y=64
    instance o_wall x=34 y=64
end
room rm_second width=64 height=64
end
)";
}

std::string s_folder;
std::string s_game;
std::string s_save;
bool s_processStarted = false;
int64_t s_clock = 0;

int64_t ReadClock()
{
    s_clock += 50;
    return s_clock;
}

void SteppedSleep(int64_t milliseconds)
{
    s_clock += milliseconds * 1000;
}

void EndProcess()
{
    Runner_ProcessEnd();
    fs::remove_all(s_folder);
}

bool StartProcess()
{
    std::string pattern = (fs::temp_directory_path() / "fuzz-game-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    s_folder = pattern;
    s_game = s_folder + "/data.win";
    s_save = s_folder + "/save";
    GameDescription game;
    DescError error;
    if (!Desc_ParseText(Description().c_str(), &game, &error) || !DataFile_WriteFile(&game, s_game.c_str(), &error)) {
        fprintf(stderr, "fuzz game: %s\n", error.text);
        abort();
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("GALLIUM_DRIVER", "softpipe", 1);
    setenv("XDG_DATA_HOME", s_save.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Timing_SetSource(ReadClock);
    Timing_SetSleepRoutine(SteppedSleep);
    const std::string log = s_folder + "/console.log";
    const char* words[] = {"farvane",  "-game",        s_game.c_str(), "-sleepmargin", "0",
                           "-noaudio", "-debugoutput", log.c_str(),    "-output",      log.c_str()};
    Runner_ProcessStart(static_cast<int>(sizeof words / sizeof words[0]), words);
    s_processStarted = true;
    // Registered after the process's own exit handlers, so it runs first.
    atexit(EndProcess);
    return true;
}

// Built-ins that end or restart the game or the process, wait, or hand the
// process to something else: an input that calls them tests nothing more.
bool LeftOut(const char* name)
{
    static const char* const kLeftOut[] = {
        "game_end",
        "game_restart",
        "sleep",
        "get_integer",
        "get_string",
        "show_message",
        "show_question",
        "show_error",
        "url_open",
        "url_open_ext",
        "url_open_full",
        "execute_program",
        "execute_shell",
        "game_load",
        "game_load_buffer",
        "splash_show_video",
        "external_call",
        "external_define",
        "event_perform_timeline",
        "room_goto",
        "room_goto_next",
        "room_goto_previous",
        "room_restart",
        "get_open_filename",
        "get_save_filename",
        "message_box",
        "Nimbo_OpenURL",
        "Nimbo_OpenURL_ext",
        "Nimbo_OpenURL_full",
        "nbg_player_run",
    };
    for (const char* left : kLeftOut) {
        if (strcmp(name, left) == 0)
            return true;
    }
    return false;
}

}  // namespace

bool FuzzGame_Begin()
{
    if (!s_processStarted && !StartProcess())
        return false;
    ErrorAborted = false;
    ErrorOccurred = false;
    Runner_PassStart();
    // The area's folder, as a player's machine has it after the first save.
    std::error_code error;
    if (SaveArea_Root()[0] != '\0')
        fs::create_directories(SaveArea_Root(), error);
    // A fatal error ends the game, not the process: its end is requested and
    // the error returns.
    ChainedGame = true;
    g_VmServices.endProcess = FatalEndReturns;
    return FuzzGame_Frames(1) == 1;
}

int FuzzGame_Frames(int n)
{
    int run = 0;
    while (run < n && GameRunning) {
        Runner_PassIterate();
        ++run;
    }
    return run;
}

namespace {

bool CallRoutine(int32_t id, int argCount, ScriptValue* args, ScriptValue* result)
{
    if (id < 0 || id >= BuiltinFunctionCount || BuiltinFunctions[id].routine == nullptr || !GameRunning || ErrorAborted)
        return false;
    CInstance* self = RoomActiveInstances.first;
    BuiltinFunctions[id].routine(result, self, self, argCount, args);
    return true;
}

}  // namespace

bool FuzzGame_Call(int32_t id, int argCount, ScriptValue* args, ScriptValue* result)
{
    if (id < 0 || id >= BuiltinFunctionCount || BuiltinFunctions[id].name == nullptr ||
        LeftOut(BuiltinFunctions[id].name))
        return false;
    return CallRoutine(id, argCount, args, result);
}

bool FuzzGame_CallByName(const char* name, int argCount, ScriptValue* args, ScriptValue* result)
{
    int32_t id = -1;
    return BuiltinFunction_FindByName(name, &id) && CallRoutine(id, argCount, args, result);
}

void FuzzGame_End()
{
    GameRunning = false;
    Runner_PassEnd();
    while (RestartRequested) {
        Runner_PassStart();
        Runner_PassEnd();
    }
}

const char* FuzzGame_SaveFolder()
{
    return SaveArea_Root();
}
