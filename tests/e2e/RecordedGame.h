// What whole-program tests of events share: a built-in "record" that keeps
// the texts a game passes it, the code entry that calls it, and a 16 x 16
// opaque sprite frame in a temporary PNG file.
#pragma once

#include <string>
#include <vector>

// The texts recorded so far (a test clears them).
std::vector<std::string>& RecordedGame_Texts();
// Registers "record" (one argument); call before the game starts.
void RecordedGame_Register();
// The assembler text of a code entry that records the text.
std::string RecordedGame_Entry(const char* entry, const char* text);
// Writes the frame; its path (the caller unlinks it).
std::string RecordedGame_WriteFrame();
