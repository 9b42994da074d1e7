// The audio engine's core (see Audio.h).
#include "audio/Audio.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/AudioBufferSound.h"
#include "audio/AudioEmitter.h"
#include "audio/AudioGroup.h"
#include "audio/AudioOgg.h"
#include "audio/AudioRecorder.h"
#include "audio/AudioStream.h"
#include "audio/AudioVoice.h"
#include "audio/NBOpenAL.h"
#include "console/Console.h"
#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"
#include "vm/ScriptString.h"

namespace {

// Keeps the tables behind the audio engine: a pool of OpenAL sources, the loaded sounds with their
// names, and the two flags that decide whether the engine runs. Audio_Init builds the pool. Sounds
// arrive through Audio_ResetSounds and then Audio_SetSound, Audio_WAVs points them at their
// encoded bytes, and Audio_PrepareSounds turns those bytes into library buffers or Ogg data, so
// these calls depend on that order. Lookups then sort an id by its range into sound, buffer sound,
// queue, stream or voice. Audio_Shutdown takes it all down again.
constexpr int32_t kStartSources = 128;

bool s_audioOff = false;
bool s_engineInUse = false;
// The configured pool size, not the number of live ids: it reads 128 before Audio_CreateSources
// has run, while s_sourceIds is still empty.
int32_t s_sourceCount = kStartSources;
std::vector<uint32_t> s_sourceIds;
std::vector<CAudioSound*> s_sounds;
// Parallel to s_sounds, with the same size and index. The strings come from VM_StrDup, so they go
// back through MemFree, not delete.
std::vector<char*> s_names;

void FreeSounds()
{
    for (CAudioSound* sound : s_sounds)
        delete sound;
    for (char* name : s_names)
        MemFree(name);
    s_sounds.clear();
    s_names.clear();
}

// Detaches every source's buffer and deletes the pool.
void DeleteSources()
{
    if (s_sourceIds.empty())
        return;
    // OpenAL refuses to delete a buffer that a source still holds, so detaching here lets the
    // sounds delete their buffers afterwards.
    for (uint32_t id : s_sourceIds)
        alSourcei(id, AL_BUFFER, 0);
    alDeleteSources(static_cast<int32_t>(s_sourceIds.size()), s_sourceIds.data());
    s_sourceIds.clear();
}

}  // namespace

// Frees the two paths and the library buffer. encodedData and oggData are left alone because they
// point into the loaded file, which the sound does not own.
CAudioSound::~CAudioSound()
{
    MemFree(fileName);
    MemFree(streamPath);
    if (libraryBuffer > 0) {
        const auto id = static_cast<uint32_t>(libraryBuffer);
        alDeleteBuffers(1, &id);
    }
}

void CAudioSound::SetKind(int32_t kind)
{
    // Kinds 1 to 100 are streamed and therefore also compressed, 102 is compressed but played from
    // memory, and 103 is decoded at load. Kind 101 sets none of the three, which sends the sound
    // down the wave path in Audio_PrepareSound.
    streamed = (kind >= 1 && kind <= 100);
    compressed = streamed || kind == 102;
    decompressOnLoad = kind == 103;
}

void Audio_SetAudioOff(bool off)
{
    s_audioOff = off;
}

bool Audio_IsAudioOff()
{
    return s_audioOff;
}

void Audio_SetEngineInUse(bool inUse)
{
    s_engineInUse = inUse;
}

bool Audio_IsEngineActive()
{
    return s_engineInUse;
}

bool Audio_IsEngineOff()
{
    return Audio_IsAudioOff() || !Audio_IsEngineActive();
}

// Reading the error also clears it in OpenAL, so a second call reports only what went wrong since
// the first.
int32_t Audio_CheckError(const char* label)
{
    const int32_t error = alGetError();
    if (error != AL_NO_ERROR) {
        if (label != nullptr)
            DebugConsole->Output("OpenAL error: %d (%s)\n", error, label);
        else
            DebugConsole->Output("OpenAL error: %d\n", error);
    }
    return error;
}

void Audio_Init()
{
    if (s_audioOff) {
        // Clearing this flag also turns Audio_SetChannelCount and Audio_Shutdown into no-ops,
        // since they test it and not s_audioOff.
        s_engineInUse = false;
        return;
    }
    if (!s_engineInUse)
        return;
    Audio_ResetListener();
    // The library's own listener faces the other way until told: a sound
    // played before the first tick would be heard on the wrong side.
    Audio_PushListener();
    Audio_CreateSources(Audio_VoiceLimit() + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    Audio_CheckError("Audio_Init");
}

void Audio_CreateSources(int32_t count)
{
    s_sourceCount = count;
    Audio_SetVoiceLimit(count - 1);
    s_sourceIds.assign(static_cast<size_t>(count), 0);
    alGenSources(count, s_sourceIds.data());
    const int32_t error = alGetError();
    if (error != AL_NO_ERROR)
        DebugConsole->Output("Error creating audio sources %d\n", error);
    Audio_SetVoiceLimit(count);
    Audio_CheckError("Audio_CreateSources");
    g_OggAudio.Init(4, count);
}

void Audio_SetChannelCount(int32_t count)
{
    if (!s_engineInUse)
        return;
    count = count < 2 ? 2 : count;
    count += count % 4;
    // Compares the adjusted count, so a repeated request for 6, which becomes 6 + 2 = 8, finds the
    // pool already at 8 and interrupts nothing.
    if (count == s_sourceCount)
        return;
    DebugConsole->Output("Audio setting channel count to %d\n", count);
    // Playback and the Ogg side stop before their sources go. Audio_CreateSources then starts the
    // Ogg side again with the new count.
    Audio_StopAll(true);
    g_OggAudio.Shutdown();
    DeleteSources();
    Audio_DeleteVoices();
    Audio_CreateSources(count);
}

int32_t Audio_SourceCount()
{
    return s_sourceCount;
}

uint32_t Audio_SourceId(int32_t index)
{
    // Tests the live ids rather than s_sourceCount, so 0 comes back for every index while no pool
    // exists.
    if (index < 0 || index >= static_cast<int32_t>(s_sourceIds.size()))
        return 0;
    return s_sourceIds[static_cast<size_t>(index)];
}

void Audio_Shutdown()
{
    if (!s_engineInUse)
        return;
    Audio_StopAllRecorders();
    Audio_StopAll(true);
    g_OggAudio.Shutdown();
    CAudioGroupManager::Destroy();
    Audio_ClearEmitterVoices();
    // Must precede FreeSounds: the sources let go of their buffers here, and the sound destructors
    // delete those buffers next.
    DeleteSources();
    FreeSounds();
    Audio_FreeStreams();
    Audio_FreeBufferSounds();
    Audio_DeleteVoices();
    // A later start builds the pool of its start size again.
    s_sourceCount = kStartSources;
    // Audio_Init asks for the voice limit plus one, so 127 here leads back to 128 sources.
    Audio_SetVoiceLimit(kStartSources - 1);
}

void Audio_ResetSounds(int32_t count)
{
    FreeSounds();
    s_sounds.assign(static_cast<size_t>(count), nullptr);
    s_names.assign(static_cast<size_t>(count), nullptr);
}

// Takes ownership of sound, even when the index is out of range, where it is deleted at once.
// Audio_ResetSounds must have sized the table first.
void Audio_SetSound(int32_t index, CAudioSound* sound, const char* name)
{
    if (index < 0 || index >= static_cast<int32_t>(s_sounds.size())) {
        delete sound;
        return;
    }
    const auto at = static_cast<size_t>(index);
    // The old sound and name are freed before the new ones are stored, so neither argument may be
    // what this slot already holds.
    delete s_sounds[at];
    MemFree(s_names[at]);
    s_sounds[at] = sound;
    s_names[at] = VM_StrDup(name);
}

bool Audio_HasGroups()
{
    return CAudioGroupManager::Count() > 0;
}

bool Audio_WAVs(const uint8_t* file, uint32_t fileSize, uint32_t payload, uint32_t length, int32_t group, char* error,
                size_t errorSize)
{
    TraceConsole->Output("Audio_WAVs()\n");
    // Copies the four bytes because an offset in the file need not be aligned for a direct 32-bit
    // read.
    const auto word = [file](uint64_t at) {
        uint32_t value;
        memcpy(&value, file + at, 4);
        return value;
    };
    // Summed in 64 bits so that a large offset cannot wrap: 0xFFFFFFF0 + 0x20 would be 0x10 in 32
    // bits and pass the test.
    const uint64_t end = static_cast<uint64_t>(payload) + length;
    // The order matters: the count is read only once its four bytes are known to lie inside the
    // file. A list of 3 entries needs 4 + 4 * 3 = 16 bytes.
    if (length < 4 || end > fileSize || 4 + 4 * static_cast<uint64_t>(word(payload)) > length) {
        snprintf(error, errorSize, "entry list at 0x%x does not fit its %u bytes", payload, length);
        return false;
    }
    const uint32_t count = word(payload);
    for (int32_t i = 0; i < static_cast<int32_t>(s_sounds.size()); ++i) {
        CAudioSound* sound = s_sounds[static_cast<size_t>(i)];
        if (sound == nullptr)
            continue;
        if (!Audio_HasGroups())
            sound->group = 0;
        if (sound->group != group)
            continue;
        if (sound->audoIndex < 0 || static_cast<uint32_t>(sound->audoIndex) >= count) {
            snprintf(error, errorSize, "sound %d (%s): entry %d of %u", i, Audio_GetSoundName(i), sound->audoIndex,
                     count);
            return false;
        }
        // An entry is an offset from the start of the file, not of the payload, and 0 means there
        // is no data.
        const uint32_t entry = word(payload + 4 + 4 * static_cast<uint64_t>(sound->audoIndex));
        sound->encodedData = nullptr;
        if (entry == 0)
            continue;
        // First the 4-byte length must fit, then the bytes it announces. A failure here leaves the
        // sounds handled earlier with their new pointers.
        if (static_cast<uint64_t>(entry) + 4 > fileSize || static_cast<uint64_t>(entry) + 4 + word(entry) > fileSize) {
            snprintf(error, errorSize, "sound %d (%s): entry at 0x%x runs past the end of the file", i,
                     Audio_GetSoundName(i), entry);
            return false;
        }
        // Points at the length prefix inside the caller's file, so that memory must outlive the
        // sound's use of it.
        sound->encodedData = file + entry;
    }
    return true;
}

void Audio_PrepareSounds()
{
    if (s_audioOff || !s_engineInUse)
        return;
    // Comes before the loop because Audio_PrepareSound compares each sound's group; only group 0
    // is prepared here.
    CAudioGroupManager::AssignSounds();
    for (CAudioSound* sound : s_sounds)
        if (sound != nullptr)
            Audio_PrepareSound(sound, 0);
}

void Audio_PrepareSound(CAudioSound* sound, int32_t group)
{
    if (s_audioOff || sound->encodedData == nullptr)
        return;
    if (!Audio_HasGroups())
        sound->group = 0;
    else if (sound->group != group)
        return;
    uint32_t size;
    memcpy(&size, sound->encodedData, 4);
    // Skips the 4-byte length that Audio_WAVs has already checked against the file.
    auto* bytes = const_cast<uint8_t*>(sound->encodedData + 4);
    if (sound->streamed) {
        // Played from its file, found again at the first play.
        MemFree(sound->streamPath);
        sound->streamPath = nullptr;
        return;
    }
    if (sound->decompressOnLoad || sound->compressed) {
        // No copy is made. A kind 103 sound gets these fields too, and also a library buffer if
        // decoding yields one.
        sound->oggData = bytes;
        sound->oggSize = static_cast<int32_t>(size);
        if (sound->decompressOnLoad)
            if (const uint32_t buffer = DecompressOgg(sound))
                sound->libraryBuffer = static_cast<int32_t>(buffer);
        return;
    }
    const uint32_t buffer = NBOpenAL_CreateBufferFromWave(bytes, static_cast<int32_t>(size));
    if (alGetError() == AL_NO_ERROR && buffer != 0)
        sound->libraryBuffer = static_cast<int32_t>(buffer);
}

CAudioSound* Audio_GetSound(int32_t id)
{
    if (id >= 0 && id < static_cast<int32_t>(s_sounds.size()))
        return s_sounds[static_cast<size_t>(id)];
    if (id >= kAudioBufferSoundBase && id < kAudioQueueBase)
        return Audio_BufferSoundAt(id - kAudioBufferSoundBase);
    if (id >= kAudioQueueBase && id < kAudioStreamBase)
        return Audio_PlayQueueAt(id - kAudioQueueBase);
    if (id >= kAudioStreamBase && id < kAudioVoiceThreshold)
        return Audio_StreamAt(id - kAudioStreamBase);
    return nullptr;
}

bool Audio_Exists(int32_t id)
{
    if (s_audioOff)
        return false;
    // Tested first because voice ids also lie above kAudioQueueBase and would otherwise count as
    // existing without being looked up.
    if (id >= kAudioVoiceThreshold)
        return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    if (id >= kAudioQueueBase)
        return true;
    return id >= 0 && id < static_cast<int32_t>(s_sounds.size()) && s_sounds[static_cast<size_t>(id)] != nullptr;
}

const char* Audio_GetName(int32_t id)
{
    if (!s_engineInUse)
        return "<undefined>";
    if (id >= kAudioVoiceThreshold) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        // A voice is named after its sound; -1 for an unknown voice fails the range test below and
        // ends in "<undefined>".
        id = voice != nullptr ? voice->soundId : -1;
    }
    if (id >= 0 && id < static_cast<int32_t>(s_names.size()) && s_names[static_cast<size_t>(id)] != nullptr)
        return s_names[static_cast<size_t>(id)];
    return "<undefined>";
}

int32_t Audio_FindSound(const char* name)
{
    if (name == nullptr)
        return -1;
    // The search does not stop at a match, so the highest index wins when names repeat.
    int32_t found = -1;
    for (size_t i = 0; i < s_names.size(); ++i)
        if (s_names[i] != nullptr && strcmp(s_names[i], name) == 0)
            found = static_cast<int32_t>(i);
    return found;
}

// Returns nullptr for an empty slot as well as a bad index, unlike Audio_GetName with its
// "<undefined>".
const char* Audio_GetSoundName(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_names.size()))
        return nullptr;
    return s_names[static_cast<size_t>(index)];
}

int32_t Audio_GetSoundCount()
{
    return static_cast<int32_t>(s_sounds.size());
}

int32_t Audio_GetType(int32_t id)
{
    if (s_audioOff)
        return -1;
    const CAudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr)
        return -1;
    return sound->streamed ? 1 : 0;
}

void Audio_SetDebug(bool on)
{
    DebugOverlayFlags = on ? DEBUG_OVERLAY_AUDIO : 0;
}
