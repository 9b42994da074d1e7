// The legacy sound assets: CSound records by index with their names, added,
// replaced and deleted at run time. The SOND and AUDO chunks are not read
// yet and there is no legacy player: a record holds the file's bytes, its
// kind and preload flag, and a slot number taken from a counter when it is
// made ready to play.
//
// Invariants: the name and record arrays have the same length, the count
// (empty entries included); an entry without a record has no name.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CSound {
public:
    CSound() { Clear(); }
    ~CSound() { Clear(); }
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Kind -1, no extension or bytes, preload on; a slot held is released.
    void Clear();
    // Clears, then reads the whole file (the save area first, then the
    // game's folder); false when neither has it. A preloaded sound makes
    // its slot at once.
    bool LoadFromFile(const char* path, int32_t kind, bool preload);
    // Makes the slot again: a sound with a file's bytes (or an MP3 kind
    // above 0, or music, kind 3) gets the next slot number; one with
    // nothing to play keeps -1.
    void CreateHandle();
    // Releases the slot; the handle becomes -1.
    void ReleaseHandle();

    int32_t kind = -1;
    bool preload = true;
    int32_t handle = -1;
    std::string extension;

private:
    char* m_bytes = nullptr;
    size_t m_size = 0;
};

// Empties the table (before the chunks are read).
void Sound_Reset();
// The record of an index, or null for an index out of range or an empty
// entry.
CSound* Sound_Get(int32_t index);
bool Sound_Exists(int32_t index);
// The name of a present sound, else "<undefined>".
const char* Sound_GetName(int32_t index);
// The first present sound of exactly that name (case counts), or -1.
int32_t Sound_Find(const char* name);
// The count, empty entries included.
int32_t Sound_Count();
// Appends an entry named by the whole path and loads the file into it; the
// new index, or -1 when the file is not found (the entry stays, holding a
// cleared record, and counts as existing).
int32_t Sound_Add(const char* path, int32_t kind, bool preload);
// A new record loaded from the file in place of the old; the name stays.
// False for an index out of range or a file that is not found.
bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload);
// Destroys a present record and its name; the count stays. False when the
// entry is empty or out of range.
bool Sound_Delete(int32_t index);
