// Run-time error reporting: the message text, the console line and the last
// error.
#include "vm/RuntimeError.h"

#include <cstdarg>
#include <cstdio>

#include "debug/Console.h"

namespace {

constexpr int kMessageSize = 1024;

char g_lastText[kMessageSize];
int g_errorCount = 0;

}  // namespace

void ReportError(const char* format, ...)
{
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    snprintf(g_lastText, sizeof(g_lastText), "%s", message);
    ++g_errorCount;
    ReleaseConsole->Output("ERROR!!! :: %s\n", message);
}

const char* Error_LastText()
{
    return g_lastText;
}

int Error_Count()
{
    return g_errorCount;
}
