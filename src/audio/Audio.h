// The audio engine's core: its switches, its id spaces, the sound records
// and their table, the source pool, start-up and shutdown, and the lookups
// the other audio modules and the built-ins use.
//
// Ids: sound assets 0 .. N - 1 (the order of the SOND chunk); voices 400001
// upward (every id at or above 400000 is a voice). The play-queue and
// stream ranges (200000 and 300000 upward) count as existing, as the
// built-ins expect, made or not; streams are AudioStream.h's.
//
// All engine state lives on the main thread. Every library call takes the
// library's own lock; the engine has none. With audio off ("-noaudio") the
// engine is never started and every operation answers its off result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One sound asset: its file name, gain and pitch (with the gain's fade), the
// encoded data bound from the AUDO chunk and the library buffer made from
// it.
class CAudioSound {
public:
    CAudioSound() = default;
    ~CAudioSound();
    CAudioSound(const CAudioSound&) = delete;
    CAudioSound& operator=(const CAudioSound&) = delete;

    // Sets the kind flags from the SOND kind word.
    void SetKind(int32_t kind);
    // Ogg sounds (streamed or compressed) play through the Ogg layer.
    bool IsOgg() const { return streamed || compressed; }

    char* fileName = nullptr;
    float gain = 1.0f;
    float pitch = 1.0f;
    // The AUDO entry: a u32 byte count and the bytes; null until bound.
    const uint8_t* encodedData = nullptr;
    int32_t audoIndex = 0;
    // The library buffer: 0 until prepared (or when the data cannot be
    // read), -1 for none.
    int32_t libraryBuffer = 0;
    float fadeStartGain = 0.0f;
    float fadeTargetGain = 0.0f;
    int64_t fadeStartTime = 0;
    // 0: no fade.
    int64_t fadeEndTime = 0;
    bool streamed = false;
    bool compressed = false;
    bool decompressOnLoad = false;
    // Seconds; -1 until first asked.
    float length = -1.0f;
    int32_t channels = 1;
    // Seconds; where new voices of the sound start.
    float startPosition = 0.0f;
    int32_t group = 0;
    // Ogg sounds: the Vorbis bytes inside the AUDO entry (compressed and
    // decompress-on-load sounds), the resolved path of a file-backed one, and
    // what the Ogg layer read of the stream.
    const uint8_t* oggData = nullptr;
    int32_t oggSize = 0;
    char* streamPath = nullptr;
    int32_t sampleRate = 0;
    int64_t totalSamples = 0;
    // Streams: destroyed, freed once no channel plays it.
    bool destroyed = false;
    // Buffer sounds: the binary buffer played from. Play queues: their
    // sample type (1 u8, 4 s16) and channel kind (0 mono, 1 stereo, 2 3D).
    int32_t bufferId = -1;
    int32_t sampleType = 0;
    int32_t channelKind = 0;
    bool isQueue = false;
};

constexpr int32_t kAudioVoiceThreshold = 400000;

// The engine's tables reuse their first empty slot, else grow by a few
// empty slots and take the first new one.
template <class T>
size_t Audio_TakeSlot(std::vector<T*>& table, size_t grow)
{
    size_t slot = 0;
    while (slot < table.size() && table[slot] != nullptr)
        ++slot;
    if (slot == table.size())
        table.resize(table.size() + grow, nullptr);
    return slot;
}

// "-noaudio": set before the game is loaded.
void Audio_SetAudioOff(bool off);
bool Audio_IsAudioOff();
// The data file's new-audio option; cleared by Audio_Init when audio is off.
void Audio_SetEngineInUse(bool inUse);
// "audio_system".
bool Audio_IsEngineActive();
// True when the engine's voices do nothing: audio is off or the engine is
// not in use.
bool Audio_IsEngineOff();

// Starts the engine on the current library context: the source pool, the
// listener and the library's distance model. Called after the output device
// is open.
void Audio_Init();
// Frees every sound, voice and source; emitters stay.
void Audio_Shutdown();
// Builds the pool of count library sources.
void Audio_CreateSources(int32_t count);
// Rebuilds the pool with another size (at least 2, rounded as
// "audio_channel_num" does: 2 gives 4, 3 and 5 give 6).
void Audio_SetChannelCount(int32_t count);
int32_t Audio_SourceCount();
// The library id of the source of a voice slot (0 when out of range).
uint32_t Audio_SourceId(int32_t index);

// Reads and clears the library's error; a non-zero one is printed with the
// label ("OpenAL error: %d (%s)\n"). Returns it.
int32_t Audio_CheckError(const char* label);

// The sound table: empties it and makes count empty slots; then each slot is
// filled by Audio_SetSound, which takes the record.
void Audio_ResetSounds(int32_t count);
void Audio_SetSound(int32_t index, CAudioSound* sound, const char* name);
// Whether the game has audio groups (an AGRP chunk with groups); without,
// every sound is in group 0.
bool Audio_HasGroups();
// Binds each sound of the group to its entry of an AUDO payload inside a
// file (the data file or a group's file; entry offsets count from the
// file's start). Every count, index and length is checked against the
// file; false with the error text for the first that does not fit.
bool Audio_WAVs(const uint8_t* file, uint32_t fileSize, uint32_t payload, uint32_t length, int32_t group, char* error,
                size_t errorSize);

// Makes the library buffers of the sounds of group 0 (after Audio_Init).
void Audio_PrepareSounds();
// Prepares one sound when it belongs to the group.
void Audio_PrepareSound(CAudioSound* sound, int32_t group);

// The record of an asset id, or null.
CAudioSound* Audio_GetSound(int32_t id);
bool Audio_Exists(int32_t id);
// The name of an asset (a voice id names its sound), else "<undefined>".
const char* Audio_GetName(int32_t id);
// The last asset of exactly that name, or -1.
int32_t Audio_FindSound(const char* name);
const char* Audio_GetSoundName(int32_t index);
int32_t Audio_GetSoundCount();
// 1 streamed, 0 any other sound, -1 no sound or audio off.
int32_t Audio_GetType(int32_t id);
// The debug overlay's flags word: the audio view alone when on, else 0.
void Audio_SetDebug(bool on);
