// What the asynchronous and HTTP tests share: the passes run until a
// condition holds, and the maps of results read back as text.
#pragma once

#include <functional>
#include <map>
#include <string>

// Runs the asynchronous pass (sleeping a millisecond between passes) until
// done() holds; false when it has not after a minute.
bool PumpUntil(const std::function<bool()>& done);

// A map's entries, each value as text (numbers as %g); empty for an id
// naming no map.
std::map<std::string, std::string> MapText(int32_t mapId);

// Ends what a test left: every request ended and deleted, every container
// and buffer freed.
void NetTest_Reset();
