// The legacy sound assets: CSound records by index with their names, read
// from the data file's SOND and AUDO chunks (data/SoundChunks.h) when the
// options choose the legacy layer, added, replaced and deleted at run time,
// and made into slots of the legacy layer (SoundSlot.h) when first needed.
//
// Invariants: the name and record arrays have the same length, the count
// (empty entries included); an entry without a record has no name.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CStream;

class CSound {
public:
    CSound() { Clear(); }
    ~CSound() { Clear(); }
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Kind -1, no extension, file name or bytes, effects 0, volume 1, pan
    // 0, preload on; a slot held is released. The sample data stays.
    void Clear();
    // Clears, then takes the fields of a SOND entry.
    bool LoadFromChunk(int32_t newKind, const char* newExtension, const char* newFileName, int32_t newEffects,
                       double newVolume, double newPan, bool newPreload, int32_t newSampleIndex);
    // Clears, then reads the whole file (the save area first, then the
    // game's folder); false when neither has it. A preloaded sound makes
    // its slot at once.
    bool LoadFromFile(const char* path, int32_t kind, bool preload);
    // Makes the slot: music (a kind above 0 with an ".mp3" extension, or
    // kind 3) gets a music slot; a sample kind (0 to 2) with a file's bytes
    // or sample data gets a sample slot, its volume applied; anything else
    // keeps -1.
    void CreateHandle();
    // The slot, made first when none is held.
    int32_t GetHandle();
    // Releases the slot; the handle becomes -1.
    void ReleaseHandle();
    // Makes the slot of a preloaded sound.
    void Prepare();

    int32_t kind = -1;
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t handle = -1;
    std::string extension;
    // Without folders: the name the legacy layer plays and stops it by.
    std::string fileName;
    // A length-prefixed block {u32 size, a WAVE image} inside the data file,
    // or null; and its index in the AUDO chunk.
    const uint8_t* sampleData = nullptr;
    int32_t sampleIndex = 0;

private:
    // The whole file of a sound added from one (owned), else null.
    CStream* m_stream = nullptr;
};

// Empties the table (before the chunks are read).
void Sound_Reset();
// Empties the table and makes count empty entries (the SOND chunk's).
void Sound_ResetCount(int32_t count);
// Puts the record in the entry of an index made by Sound_ResetCount,
// named; the record and the name of an older entry there go.
void Sound_Set(int32_t index, CSound* sound, const char* name);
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
// Makes the slots of the preloaded sounds (game preparation).
bool Sound_Prepare();
// Destroys every record (shutdown).
void Sound_FreeAll();
