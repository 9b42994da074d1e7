// Consoles: every diagnostic text of the runtime is written through one of
// three console pointers. DebugConsole and ReleaseConsole print to standard
// output and, when "-debugoutput" / "-output" named a file, append to it;
// TraceConsole discards start-up traces unless the debug log is on, when it
// writes exactly as the debug stream does.
#pragma once

#include <cstdarg>

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    // Kept in the interface; every console is always ready.
    virtual bool IsReady(int a, int b);
    // printf-style; the caller supplies its own line ends.
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class TConsole : public tagIConsole {
public:
    constexpr explicit TConsole(bool debugStream) : m_debugStream(debugStream) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    bool IsDebugStream() const { return m_debugStream; }

private:
    bool m_debugStream;
};

class DummyConsole : public tagIConsole {
public:
    void Output(const char*, ...) override __attribute__((format(printf, 2, 3))) {}
};

extern tagIConsole* DebugConsole;
extern tagIConsole* ReleaseConsole;
extern tagIConsole* TraceConsole;

// Whether the game is one of the version-2 runtime, set when the game data
// file's header is read and cleared when it is freed: the one home of the
// fact, here at the bottom so that every layer reads it. Version-2 runtimes
// fold CR/LF pairs on standard output and cut texts at the console's buffer
// size.
extern bool g_IsVersion2Runtime;

// Log settings from the command line. A null name turns the log off.
// Turning the debug log on makes the trace console write as the debug stream
// does; turning it off makes the trace console discard again.
void Console_SetReleaseLog(const char* fileName);
void Console_SetDebugLog(const char* fileName);
