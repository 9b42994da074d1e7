// The file group's built-ins for text and binary files and the older
// single-file set: the two tables of open files (indices 1 to 31 in each;
// index 0 of the text table is the single file of the older set), every
// file an in-memory handle (io/LoadSaveFile.h) read from the save area, else
// the game's folder, and written to the save area when it closes.
//
// Main thread only.
#pragma once

// Registers file_bin_*, file_text_* and the older file_* set, in their
// order of ids.
void FileFunctions_Register();
// Closes every open file, binary, text and the older set's alike, so what
// was written reaches the save area (the shutdown sequence calls it), and
// clears both tables.
void File_CloseAll();
