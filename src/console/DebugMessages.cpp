// The debugger's message queue (see DebugMessages.h).
#include "console/DebugMessages.h"

#include <cstdarg>
#include <cstdio>

#include "console/Console.h"

namespace {

constexpr size_t kMaxMessages = 4096;
constexpr size_t kTextSize = 512;

std::vector<DebugMessage> s_messages;
bool s_lost = false;
bool s_allowed = false;

}  // namespace

// Either setting empties the queue and its lost mark, so messages queued before the call never
// reach a later reader.
void Debug_SetMessagesAllowed(bool allowed)
{
    s_allowed = allowed;
    s_messages.clear();
    s_lost = false;
}

void Debug_PostMessage(int32_t kind, const char* format, ...)
{
    if (!s_allowed || !g_IsVersion2Runtime)
        return;
    // A full queue keeps its 4096 older messages and drops the new one before formatting it.
    if (s_messages.size() >= kMaxMessages) {
        s_lost = true;
        return;
    }
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    s_messages.push_back({kind, text});
}

std::vector<DebugMessage> Debug_TakeMessages(bool* lost)
{
    *lost = s_lost;
    s_lost = false;
    std::vector<DebugMessage> taken;
    // Swapping moves the texts out uncopied and leaves the queue empty.
    taken.swap(s_messages);
    return taken;
}
