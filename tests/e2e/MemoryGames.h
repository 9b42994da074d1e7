// What the tests that run a game from a template file and read the process's
// memory while it runs share: whether a sanitizer is built in (its games are
// smaller), a field of /proc/self/status, the template with its
// placeholders filled, and the collector games' step line read back.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Sanitized.h"

namespace memory_games {

using ::kSanitized;

inline constexpr long kMB = 1024;  // in the kB of /proc

// A field of /proc/self/status in kB.
inline long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

// The template tests/e2e/`file` with its placeholders filled.
inline std::string GameText(const char* file, const std::vector<std::pair<const char*, long>>& fills)
{
    std::ifstream in(std::string(FARVANE_E2E_DIR "/") + file);
    std::stringstream text;
    text << in.rdbuf();
    std::string game = text.str();
    for (const auto& [placeholder, value] : fills) {
        for (size_t at = game.find(placeholder); at != std::string::npos; at = game.find(placeholder))
            game.replace(at, strlen(placeholder), std::to_string(value));
    }
    return game;
}

// The numbers of the collector games' line "step S made M disposed D calls C".
inline bool StepLine(const std::string& output, int step, long* made, long* disposed, long* calls)
{
    const std::string head = "step " + std::to_string(step) + " made ";
    const size_t at = output.find(head);
    if (at == std::string::npos)
        return false;
    return sscanf(output.c_str() + at + head.size(), "%ld disposed %ld calls %ld", made, disposed, calls) == 3;
}

}  // namespace memory_games
