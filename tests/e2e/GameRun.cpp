// The in-process run of the program (see GameRun.h).
#include "e2e/GameRun.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "datafile/DataFileWriter.h"
#include "datafile/DescriptionText.h"
#include "platform/ProcessEntry.h"
#include "platform/Runner.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "vm/Timing.h"

namespace {

namespace fs = std::filesystem;

// Microseconds. The clock and the sleep list are shared by the whole process because the timing
// hooks are plain functions; each new GameRun resets both.
int64_t s_clock = 0;
std::vector<int64_t> s_sleeps;

// Moves on before it answers, so the first read of a run gives 50 and a loop that polls the clock
// for a deadline gets there.
int64_t ReadClock()
{
    s_clock += GameRun::kClockReadStep;
    return s_clock;
}

// Takes milliseconds while the clock counts microseconds: a sleep of 16 is recorded as 16 and
// moves the clock on by 16000.
void SteppedSleep(int64_t milliseconds)
{
    s_sleeps.push_back(milliseconds);
    s_clock += milliseconds * 1000;
}

}  // namespace

GameRun::GameRun()
{
    // mkdtemp fills in the X's in place. If it fails, m_dir stays empty and the destructor has no
    // folder to remove.
    std::string pattern = (fs::temp_directory_path() / "e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        m_dir = pattern;
    // The window lives off screen, whatever display the test machine has.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Mesa's software renderer, so frames read back alike on every machine;
    // it rasterises on the drawing thread itself, leaving the other cores to
    // the test processes that run beside this one.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LP_NUM_THREADS", "0", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    s_clock = 0;
    s_sleeps.clear();
    Timing_SetSource(ReadClock);
    Timing_SetSleepRoutine(SteppedSleep);
}

// The order matters: the game is ended while the stepped clock is still installed, and the folder
// with its data file and log goes last.
GameRun::~GameRun()
{
    if (m_started && !m_finished)
        Finish();
    Timing_SetSource(nullptr);
    Timing_SetSleepRoutine(nullptr);
    if (!m_dir.empty())
        fs::remove_all(m_dir);
}

// The result goes through a pointer because ASSERT_TRUE can only be used in a function that
// returns void.
void GameRun::Parse(const char* description, GameDescription* game)
{
    DescError error;
    ASSERT_TRUE(Desc_ParseText(description, game, &error)) << error.text;
}

void GameRun::WriteGame(const char* description, const char* optionsIni)
{
    GameDescription game;
    Parse(description, &game);
    WriteGame(game, optionsIni);
}

// Must run before Start, which passes m_game on the command line.
void GameRun::WriteGame(const GameDescription& game, const char* optionsIni)
{
    DescError error;
    m_game = m_dir + "/data.win";
    ASSERT_TRUE(DataFile_WriteFile(&game, m_game.c_str(), &error)) << error.text;
    if (optionsIni != nullptr)
        std::ofstream(m_dir + "/options.ini", std::ios::binary) << optionsIni;
}

void GameRun::Start(const std::vector<std::string>& words)
{
    // Both logs go to one file: each output opens, appends and closes it, so
    // the lines keep their order.
    m_log = m_dir + "/console.log";
    std::vector<std::string> all = {"farvane",      "-game", m_game,    "-sleepmargin", "0",
                                    "-debugoutput", m_log,   "-output", m_log};
    // A test's words come after the defaults. The pointers are taken only once the list is
    // complete, since growing it could move the strings they point into.
    all.insert(all.end(), words.begin(), words.end());
    std::vector<const char*> pointers;
    for (const std::string& word : all)
        pointers.push_back(word.c_str());
    m_started = true;
    Runner_ProcessStart(static_cast<int>(pointers.size()), pointers.data());
    Runner_PassStart();
}

bool GameRun::FramesUntilOutput(const std::string& text)
{
    // The threads of requests may be left behind for a long while on a
    // loaded machine: the wait ends only after both many frames and two
    // minutes, which only a thread that never runs reaches.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int i = 0; i < 20000 || std::chrono::steady_clock::now() < deadline; ++i) {
        // Looks before running a frame, so text that is already there costs no step. Once the game
        // has ended Frames(1) runs nothing, but the log is still polled. The check after the loop
        // covers what the last frame printed.
        if (Output().find(text) != std::string::npos)
            return true;
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Output().find(text) != std::string::npos;
}

// A result below n means the game ended on the way; the frame in which it ended is counted.
int GameRun::Frames(int n)
{
    int run = 0;
    while (run < n && GameRunning) {
        Runner_PassIterate();
        ++run;
    }
    return run;
}

// After it has answered false the process has ended, and further calls answer false without
// touching it.
bool GameRun::NextPass()
{
    if (m_finished)
        return false;
    // As when the window is closed: the running game ends with the pass.
    GameRunning = false;
    Runner_PassEnd();
    if (RestartRequested) {
        Runner_PassStart();
        return true;
    }
    m_finished = true;
    m_exitCode = Runner_ProcessEnd();
    return false;
}

int GameRun::Finish()
{
    // The process must end only once, so a repeated call, or one after NextPass has ended the
    // process, gets the stored exit code.
    if (m_finished)
        return m_exitCode;
    m_finished = true;
    GameRunning = false;
    Runner_PassEnd();
    // Each relaunched pass is started and ended at once, until one ends without asking for
    // another.
    while (RestartRequested) {
        Runner_PassStart();
        Runner_PassEnd();
    }
    m_exitCode = Runner_ProcessEnd();
    return m_exitCode;
}

// Reads the whole log anew on each call, so it includes the latest lines; before Start there is no
// log and the text is empty.
std::string GameRun::Output()
{
    std::ifstream in(m_log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int64_t GameRun::Clock()
{
    return s_clock;
}

// Unlike a sleep, this leaves no entry in Sleeps.
void GameRun::Advance(int64_t microseconds)
{
    s_clock += microseconds;
}

const std::vector<int64_t>& GameRun::Sleeps()
{
    return s_sleeps;
}

// A final newline adds no empty line, so "a\nb\n" gives two lines, while empty lines in between
// are kept.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each search begins past the end of the previous match, so matches cannot overlap: "aa" twice is
// not found in "aaa". On success missing is left as it was.
bool InOrder(const std::string& text, const std::vector<std::string>& needles, std::string* missing)
{
    size_t at = 0;
    for (const std::string& needle : needles) {
        const size_t found = text.find(needle, at);
        if (found == std::string::npos) {
            *missing = needle;
            return false;
        }
        at = found + needle.size();
    }
    return true;
}

// Arguments are pushed last first, so the key goes on the stack before the map.
std::string PrintAsyncLoadKey(const char* key)
{
    return std::string("    push.s \"") + key +
           "\"\n"
           "    conv.s.v\n"
           "    push.v self.async_load\n"
           "    call.i ds_map_find_value 2\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n";
}

namespace Asm {

std::string Number(int value)
{
    return "    push.i.i " + std::to_string(value) + "\n    conv.i.v\n";
}

std::string Text(const std::string& text)
{
    return "    push.s \"" + text + "\"\n    conv.s.v\n";
}

// The pushes must leave exactly count values, the last argument first. One of the two pops always
// follows, so the result does not stay on the stack.
std::string Call(const std::string& name, const std::string& pushes, int count, const char* into)
{
    return pushes + "    call.i " + name + " " + std::to_string(count) + "\n" +
           (into != nullptr ? std::string("    pop.v.v global.") + into + "\n" : std::string("    popz.v\n"));
}

std::string Global(const char* name)
{
    return std::string("    push.v global.") + name + "\n";
}

std::string CallNumbers(const char* name, std::initializer_list<double> numbers)
{
    std::string pushes;
    // Walks backwards to push the last argument first: {1, 2} pushes 2, then 1.
    for (auto it = std::rbegin(numbers); it != std::rend(numbers); ++it) {
        char number[64];
        // Seventeen significant digits are enough for a double to be read back unchanged.
        snprintf(number, sizeof number, "%.17g", *it);
        pushes += std::string("    push.d ") + number + "\n    conv.d.v\n";
    }
    return Call(name, pushes, static_cast<int>(numbers.size()));
}

}  // namespace Asm
