// The three console objects, the pointers all code writes through, and the
// log settings they read.
//
// This file sits below everything else (its own library) and uses only the C
// library: it cannot use the memory manager, which reports through it.
// Output keeps no state between calls (the text buffer is on the caller's
// stack and the log file is opened and closed within the call), so it is
// safe to call from any thread without a lock. The log settings are written
// once while the command line is parsed, before any other thread exists, and
// only read afterwards.
#include "console/Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Texts longer than this, less the terminator, are cut for the log file and
// for version-2 standard output.
constexpr size_t kConsoleBufferSize = 4096;

// Holds a console that is never destroyed: worker threads and exit handlers
// may still print while static objects are torn down, and a destroyed
// console would leave them calling through a bare interface.
template <typename T>
union Undying {
    template <typename... Args>
    constexpr explicit Undying(Args... args) : object(args...)
    {
    }
    ~Undying() {}
    T object;
};

constinit Undying<TConsole> s_debugConsole(true);
constinit Undying<TConsole> s_releaseConsole(false);
constinit Undying<DummyConsole> s_dummyConsole;
// What the trace pointer reaches once the debug log is on: a second
// debug-stream console, so trace lines follow the debug stream's steps.
constinit Undying<TConsole> s_traceConsole(true);

struct LogSetting {
    bool on = false;
    // A malloc copy of the command-line argument, kept for the life of the
    // process; only a later setting (start-up only) frees it.
    char* fileName = nullptr;
};

LogSetting s_releaseLog;
LogSetting s_debugLog;

void SetLog(LogSetting& log, const char* fileName)
{
    char* copy = fileName != nullptr ? strdup(fileName) : nullptr;
    free(log.fileName);
    log.fileName = copy;
    log.on = copy != nullptr;
}

void AppendToLog(const LogSetting& log, const char* text)
{
    if (!log.on || log.fileName == nullptr)
        return;
    FILE* file = fopen(log.fileName, "a+");
    if (file == nullptr)
        return;  // skipped for this call; the next call tries again
    fwrite(text, 1, strlen(text), file);
    fclose(file);
}

// Writes text to standard output with each CR LF and each LF CR pair folded
// into a single LF.
void WriteFolded(const char* text)
{
    char folded[kConsoleBufferSize];
    size_t out = 0;
    for (size_t i = 0; text[i] != '\0' && out < sizeof folded; ++i) {
        char c = text[i];
        char next = text[i + 1];
        if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r')) {
            folded[out++] = '\n';
            ++i;
        } else {
            folded[out++] = c;
        }
    }
    fwrite(folded, 1, out, stdout);
}

}  // namespace

tagIConsole* DebugConsole = &s_debugConsole.object;
tagIConsole* ReleaseConsole = &s_releaseConsole.object;
tagIConsole* TraceConsole = &s_dummyConsole.object;

bool g_IsVersion2Runtime = false;

bool tagIConsole::IsReady(int, int)
{
    return true;
}

void TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

void TConsole::OutputV(const char* format, va_list args)
{
    if (format == nullptr)
        return;

    const bool version2 = g_IsVersion2Runtime;
    if (!version2) {
        // The whole text, however long.
        va_list direct;
        va_copy(direct, args);
        vprintf(format, direct);
        va_end(direct);
    }

    char text[kConsoleBufferSize];
    text[0] = '\0';
    va_list bounded;
    va_copy(bounded, args);
    vsnprintf(text, sizeof text, format, bounded);
    va_end(bounded);
    text[sizeof text - 1] = '\0';

    AppendToLog(m_debugStream ? s_debugLog : s_releaseLog, text);

    if (version2)
        WriteFolded(text);
    fflush(stdout);
}

void Console_SetReleaseLog(const char* fileName)
{
    SetLog(s_releaseLog, fileName);
}

void Console_SetDebugLog(const char* fileName)
{
    SetLog(s_debugLog, fileName);
    TraceConsole = s_debugLog.on ? static_cast<tagIConsole*>(&s_traceConsole.object) : &s_dummyConsole.object;
}
