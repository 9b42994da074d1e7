// In-memory file handles: the whole file is read into memory when it opens,
// every read, write and seek works on that copy, and a handle that may write
// puts its bytes into the save area when it closes. Nothing reaches the disk
// before the close.
//
// Opening for reading looks in the save area first and then in the game's
// folder (io/LoadSave.h); writing goes to the save area only, so a file read
// from the game's folder and written back lands in the save area and the
// game's own copy is never changed.
//
// Invariants:
// - 0 <= size <= capacity; the bytes of the file are data[0 .. size). The
//   position may lie past the size (a seek does not clamp); reads there
//   take nothing and writes there fill the gap with zero bytes.
// - path is set exactly when the handle may write.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct LoadSaveFile {
    uint8_t* data;
    int64_t size;
    int64_t capacity;
    int64_t position;
    bool textMode;
    // The name given at opening, kept when the handle may write.
    char* path;
};

// The mode is read letter by letter: "r" read, "w" write (starts empty), "a"
// append (reads, then starts at the end), "+" makes any mode writable, "t"
// text (a leading UTF-8 byte-order mark is passed over when reading). Null
// only for a reading mode whose file is in neither area (or a refused name).
LoadSaveFile* LoadSaveFile_Open(const char* name, const char* mode);
// A read-only handle over a copy of the bytes; never written anywhere.
LoadSaveFile* LoadSaveFile_OpenMemory(const void* bytes, size_t count);
// Writes the bytes back when the handle may write, then frees it; false when
// that write failed. Null does nothing.
bool LoadSaveFile_Close(LoadSaveFile* file);

// Items of size bytes moved, as fread and fwrite count them (a short read
// takes the whole items that are left).
size_t LoadSaveFile_Read(void* destination, size_t size, size_t count, LoadSaveFile* file);
size_t LoadSaveFile_Write(const void* source, size_t size, size_t count, LoadSaveFile* file);
// The byte at the position, advancing one; at or past the end 255 (the end
// mark the text readers see), and the position still moves on.
int LoadSaveFile_GetChar(LoadSaveFile* file);
// Writes the text with each line feed that no carriage return precedes made
// CR LF; the bytes written.
size_t LoadSaveFile_WriteText(LoadSaveFile* file, const char* text);
// Skips white space, then reads a decimal number (never past the end);
// the characters consumed, 0 with *number 0 when no number starts there.
size_t LoadSaveFile_ReadReal(LoadSaveFile* file, double* number);
// Origin 0 from the start, 1 from the position, 2 back from the end (offset
// 0 is the end); the position never goes below 0. Any other origin leaves
// the position. The new position.
int64_t LoadSaveFile_Seek(LoadSaveFile* file, int64_t offset, int origin);
int64_t LoadSaveFile_Tell(const LoadSaveFile* file);
int64_t LoadSaveFile_Size(const LoadSaveFile* file);
bool LoadSaveFile_EOF(const LoadSaveFile* file);
// At the end, or on a carriage return or line feed (not moving).
bool LoadSaveFile_EOLN(const LoadSaveFile* file);
