// Runs the real program in-process on a data file made by the writer: the
// process start, a pass's start-up, main-loop iterations one at a time and
// the pass's end, with a stepped clock in place of sleeping and the window
// off screen. What the consoles printed is read back from their log file.
//
// The clock: every read moves it on by kClockReadStep microseconds and a
// sleep moves it on by the time asked, so a frame wait ends where it was
// aimed (within one read step) without real time passing. The sleep margin
// is 0 unless the test's words set it, so frames are reached by sleeping.
//
// One GameRun at a time; each starts the process's life anew, and a test
// program runs many of them one after another, as a process that runs a
// second game does.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "datafile/GameDescription.h"

class GameRun {
public:
    static constexpr int64_t kClockReadStep = 50;

    GameRun();
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // Writes the game (in the writer's text form) as data.win in a folder of
    // its own, with options.ini beside it when given.
    void WriteGame(const char* description, const char* optionsIni = nullptr);
    // The same for a description a test has built or changed.
    void WriteGame(const GameDescription& game, const char* optionsIni = nullptr);
    // Parses a description in the text form, failing the test on an error.
    static void Parse(const char* description, GameDescription* game);
    // Starts the process and a pass on the written game with extra runner
    // words; the start-up runs up to the first room.
    void Start(const std::vector<std::string>& words = {});
    // Runs up to n main-loop iterations while the game runs; the number run.
    int Frames(int n);
    // Runs frames, letting real time pass between them for the threads of
    // requests, until the output holds the text; false when it never does.
    bool FramesUntilOutput(const std::string& text);
    // The written data file.
    const std::string& GamePath() const { return m_game; }
    // Ends the game as a closed window does, then the pass; when the pass
    // asked for a relaunch (another game, or the "-exit" file), starts the
    // next pass and answers true. Otherwise the process ends too.
    bool NextPass();
    // Ends the game as a closed window does, then the pass (and every pass a
    // relaunch asks for, without frames) and the process; returns the exit
    // code.
    int Finish();
    // The folder the game is written to.
    const std::string& Folder() const { return m_dir; }
    // Everything the consoles printed so far (start-up traces included).
    std::string Output();

    // The stepped clock and the sleeps asked for (milliseconds, in order).
    static int64_t Clock();
    // Moves the clock on, as a slow frame would.
    static void Advance(int64_t microseconds);
    static const std::vector<int64_t>& Sleeps();

private:
    std::string m_dir;
    std::string m_game;
    bool m_started = false;
    bool m_finished = false;
    int m_exitCode = 0;
    std::string m_log;
};

// The lines of text, in order.
std::vector<std::string> Lines(const std::string& text);
// True when every needle appears in the text in the given order, each
// after the previous one; the first missing one is written to missing.
bool InOrder(const std::string& text, const std::vector<std::string>& needles, std::string* missing);

// Code that prints ds_map_find_value(async_load, key) on the debug console.
std::string PrintAsyncLoadKey(const char* key);

// Small pieces of assembler text for test games.
namespace Asm {
// Prints the value on top of the stack on the debug console.
inline const char* const kPrint = "    call.i show_debug_message 1\n    popz.v\n";
// Pushes a whole number as a value.
std::string Number(int value);
// Pushes a text as a value (the text written as the assembler reads it).
std::string Text(const std::string& text);
// name(pushes...) with count arguments, the result kept in global.into (or
// dropped).
std::string Call(const std::string& name, const std::string& pushes, int count, const char* into = nullptr);
// Pushes global.name.
std::string Global(const char* name);
// name(numbers...), each pushed as a double, the result dropped.
std::string CallNumbers(const char* name, std::initializer_list<double> numbers);
}  // namespace Asm
