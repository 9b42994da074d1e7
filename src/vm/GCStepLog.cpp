// The collector's per-step log (see the header). The file is opened by the
// first tick that finds the variable set and stays open for the process:
// line-buffered, so that a game killed at a limit leaves its last steps.
#include "vm/GCStepLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "vm/GCState.h"

namespace {

struct StepLog {
    bool opened = false;
    std::FILE* file = nullptr;
    int64_t methods = 0;
    int64_t methodMicroseconds = 0;
    int64_t bodiesWall = 0;  // the run's bodies' wall time so far
};

StepLog Log;

std::FILE* LogFile()
{
    if (!Log.opened) {
        Log.opened = true;
        if (const char* path = std::getenv("FARVANE_GC_STEP_LOG"); path != nullptr && path[0] != '\0') {
            Log.file = std::fopen(path, "w");
            if (Log.file != nullptr)
                std::setvbuf(Log.file, nullptr, _IOLBF, 0);
        }
    }
    return Log.file;
}

}  // namespace

GCStepLogTick::GCStepLogTick() : m_start(LogFile() != nullptr ? GCTick_ThreadCpu() : 0)
{
    if (Log.file == nullptr)
        return;
    Log.methods = 0;
    Log.methodMicroseconds = 0;
}

GCStepLogTick::~GCStepLogTick()
{
    if (Log.file == nullptr)
        return;
    const int64_t end = GCTick_ThreadCpu();
    const int64_t spent = end - m_start;
    std::fprintf(Log.file, "%lld %lld %lld %lld\n", static_cast<long long>(spent - Log.methodMicroseconds),
                 static_cast<long long>(Log.methods), static_cast<long long>(Log.methodMicroseconds),
                 static_cast<long long>(end));
}

GCStepLogMethod::GCStepLogMethod() : m_start(Log.file != nullptr ? GCTick_Now() : 0) {}

GCStepLogMethod::~GCStepLogMethod()
{
    if (Log.file == nullptr)
        return;
    ++Log.methods;
    Log.bodiesWall += GCTick_Now() - m_start;
}

GCStepLogMethods::GCStepLogMethods()
    : m_cpuStart(LogFile() != nullptr ? GCTick_ThreadCpu() : 0), m_wallStart(Log.file != nullptr ? GCTick_Now() : 0)
{
    Log.bodiesWall = 0;
}

GCStepLogMethods::~GCStepLogMethods()
{
    if (Log.file == nullptr)
        return;
    const auto cpu = static_cast<double>(GCTick_ThreadCpu() - m_cpuStart);
    const auto wall = static_cast<double>(GCTick_Now() - m_wallStart);
    if (wall > 0)
        Log.methodMicroseconds += static_cast<int64_t>(std::min(cpu, cpu * static_cast<double>(Log.bodiesWall) / wall));
}
