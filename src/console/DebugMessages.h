// The messages a debugger reads with each status: what the game showed
// (kind 1: debug messages and events, errors and dialogs), how its run went
// (kind 2: room switches, restarts, saves and loads) and what its surfaces
// and textures did (kind 4). They are queued whether or not a debugger is
// connected, in the version-2 runtime only and only while the game allows
// its debugger; each text is cut to 511 characters, and a queue of 4096
// drops further messages, noting that it lost some.
//
// Part of the consoles' library, so every layer can post. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t DEBUG_MESSAGE_SHOWN = 1;
constexpr int32_t DEBUG_MESSAGE_RUN = 2;
constexpr int32_t DEBUG_MESSAGE_GRAPHICS = 4;

struct DebugMessage {
    int32_t kind;
    std::string text;
};

// Set at the game's start from its header's debugger switch.
void Debug_SetMessagesAllowed(bool allowed);
void Debug_PostMessage(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Every queued message, oldest first; the queue and its lost mark start
// afresh.
std::vector<DebugMessage> Debug_TakeMessages(bool* lost);
