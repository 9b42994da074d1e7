// Lets a test provoke run-time errors and read them back.
//
// A fatal report ends the game through the services' fatal end, which never
// returns in the program. While an ErrorGuard lives that end only requests
// the game's end and returns (FatalEndReturns), so the test goes on after an
// error, and the game counts as chained; Take() reads the error and clears
// the state the error left (the aborted flag above all, which would silence
// every later report), as the relaunch back from a chained game does.
#pragma once

#include <cstring>
#include <string>

#include "vm/GameEnd.h"
#include "vm/RoomState.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"
#include "vm/VmServices.h"

// A fatal end that lets the test go on: the game's end is requested and the
// error returns to its caller.
inline void FatalEndReturns(int)
{
    EndGame(0, nullptr);
}

class ErrorGuard {
public:
    ErrorGuard() : m_wasChained(ChainedGame), m_fatalEnd(g_VmServices.endProcess)
    {
        ChainedGame = true;
        g_VmServices.endProcess = FatalEndReturns;
        Clear();
    }
    ~ErrorGuard()
    {
        Clear();
        g_VmServices.endProcess = m_fatalEnd;
        ChainedGame = m_wasChained;
    }
    ErrorGuard(const ErrorGuard&) = delete;
    ErrorGuard& operator=(const ErrorGuard&) = delete;

    // Forgets every trace of earlier errors, so the next one is shown and kept.
    void Clear()
    {
        ErrorAborted = false;
        ErrorOccurred = false;
        ErrorCaptured = false;
        RuntimeError_SetLastString(nullptr);
        NewRoom = ROOM_NO_CHANGE;
        ExitCode = 0;
    }

    // True when an error has been shown since the last Clear.
    bool Occurred() const { return ErrorOccurred; }

    // The whole text of the last shown error.
    std::string Report() const { return RuntimeError_LastText(); }

    // The message inside the last report of an object event's context (the
    // context the tests run in unless they set another one): the text after
    // the context's blank lines, up to the source line, if any, and the
    // closing ruler.
    std::string Message() const
    {
        const std::string report = Report();
        const size_t start = report.find("\n\n\n");
        const size_t ruler = report.rfind("\n" + std::string(92, '#') + "\n");
        if (start == std::string::npos || ruler == std::string::npos || ruler < start + 3)
            return report;
        std::string message = report.substr(start + 3, ruler - start - 3);
        const size_t lastLine = message.rfind('\n');
        if (lastLine != std::string::npos) {
            const char* line = message.c_str() + lastLine + 1;
            if (strncmp(line, " at ", 4) == 0 || strncmp(line, "at ", 3) == 0)
                message.erase(lastLine);
        }
        return message;
    }

    // Message(), then Clear(): "" when no error was shown.
    std::string Take()
    {
        std::string message = Occurred() ? Message() : std::string();
        Clear();
        return message;
    }

private:
    bool m_wasChained;
    void (*m_fatalEnd)(int);
};
