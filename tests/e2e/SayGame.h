// What the games share that print values through a script of their own,
// say(x), which prints "<" + x + ">" on the debug console (the brackets mark
// where a printed value starts and ends): small version-2 games whose one
// instance's create event does the work and says "done" at its end.
#pragma once

#include <string>
#include <vector>

// Says the value the lines before leave on the stack.
inline const char* const kSay = "    call.i say 1\n    popz.v\n";

// A game named name, with collection on or off. Its first code block holds
// an empty entry (with collection on, the entry that starts a block is the
// block's top-level code and runs at load), say (through the object
// runtime's addition with collection on, through string() without) and then
// scripts, the code entries of the scripts named, which follow say in order:
// script n is function id 100000 + n, say being script 0.
std::string SayGame_Game(const char* name, bool collected, const char* scripts,
                         const std::vector<const char*>& scriptNames, const std::string& create);
// Runs the game for two frames and ends it, expecting both frames and a clean
// end; what the consoles printed.
std::string SayGame_Run(const std::string& game);
// The values said in the output, in order, without their brackets.
std::vector<std::string> SayGame_Said(const std::string& output);
