// The text form of a game description, read into a GameDescription: one
// statement a line, blocks for objects, rooms, timelines, paths and code
// closed by `end`. The syntax, with a complete example, is in
// tools/README.md.
//
// Invariants: every error names the line it was found on ("line 12: ...");
// assembly inside a code block keeps the line numbers of the file, so the
// assembler's errors and the writer's name the file's lines too. Texts are
// copied into the description; nothing points into the source text.
#pragma once

#include "datafile/GameDescription.h"

// Reads the description into game (adding to what it holds). False with the
// first error; the game may then hold part of the description.
bool Desc_ParseText(const char* text, GameDescription* game, DescError* error);
// Reads the file and parses it.
bool Desc_ParseFile(const char* path, GameDescription* game, DescError* error);
