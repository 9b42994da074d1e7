// Audio groups (see AudioGroup.h).
#include "audio/AudioGroup.h"

#include <cstdio>
#include <cstring>

#include "audio/Audio.h"
#include "audio/AudioServices.h"
#include "audio/AudioVoice.h"
#include "ds/DsMap.h"
#include "audio/NBOpenAL.h"
#include "console/Console.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// Moves numbered groups of sounds through unloaded, loading, loaded and unloading, so that a game
// can bring sound data in and out while it runs. Load checks and keeps the file's bytes and starts
// a thread; that thread prepares the sounds and then clears the running flag, which Update polls
// to finish the load. Unload only asks the voices to stop, and Update frees the data once they
// have. A group's place in s_groups is its index. AssignSounds must run before Load, which refuses
// a group that counts no sounds.
std::vector<CAudioGroup*> s_groups;

const char* const kStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

CAudioGroup* Group(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_groups.size()))
        return nullptr;
    return s_groups[static_cast<size_t>(index)];
}

// The state must stay within 0 to 3, since it also picks the name to print.
void SetState(CAudioGroup* group, int32_t state)
{
    group->state = state;
    DebugConsole->Output("Audio group %d -> %s\n", group->index, kStateNames[state]);
}

int LoadThread(void* argument)
{
    auto* group = static_cast<CAudioGroup*>(argument);
    Audio_PrepareGroup(group->index);
    // Cleared after the work, because Update marks the group loaded and joins the thread once it
    // reads false.
    group->running = false;
    return 0;
}

// Copying the four bytes works at any offset, aligned or not.
uint32_t Word(const char* data, uint32_t at)
{
    uint32_t word;
    memcpy(&word, data + at, 4);
    return word;
}

}  // namespace

void CAudioGroupManager::Create(int32_t count)
{
    Destroy();
    for (int32_t i = 0; i < count; ++i) {
        auto* group = new CAudioGroup();
        group->index = i;
        s_groups.push_back(group);
    }
}

void CAudioGroupManager::SetName(int32_t index, const char* name)
{
    if (CAudioGroup* group = Group(index)) {
        MemFree(group->name);
        group->name = VM_StrDup(name);
    }
}

int32_t CAudioGroupManager::Count()
{
    return static_cast<int32_t>(s_groups.size());
}

// Two passes: first the totals, then the lists, each filled up to its total. Sounds in groups 0, 1
// and 1 give group 1 a soundCount of 2, which Load and the progress percentage rely on.
void CAudioGroupManager::AssignSounds()
{
    if (s_groups.empty())
        return;
    for (int32_t i = 0; i < Audio_GetSoundCount(); ++i)
        if (const CAudioSound* sound = Audio_GetSound(i))
            if (CAudioGroup* group = Group(sound->group))
                ++group->soundCount;
    for (int32_t i = 0; i < Audio_GetSoundCount(); ++i) {
        CAudioSound* sound = Audio_GetSound(i);
        CAudioGroup* group = sound != nullptr ? Group(sound->group) : nullptr;
        if (group != nullptr && group->listed < group->soundCount) {
            group->sounds.push_back(sound);
            ++group->listed;
        }
    }
}

// False for group 0, for a group without sounds and for one not in state 0, so a second call
// during a load does nothing. True means only that loading has begun; IsLoaded turns true after
// Update has set state 2.
bool CAudioGroupManager::Load(int32_t index)
{
    CAudioGroup* group = index == 0 ? nullptr : Group(index);
    if (group == nullptr || group->soundCount == 0 || group->state != 0)
        return false;
    char fileName[128];
    snprintf(fileName, sizeof fileName, "audiogroup%d.dat", index);
    size_t size = 0;
    char* data = LoadSave_ReadBundleFile(fileName, &size);
    if (data == nullptr) {
        DebugConsole->Output("Failed to load %s\n", fileName);
        return false;
    }
    // FORM, its length, then the one chunk AUDO, which must lie in the file.
    char error[256];
    // The head takes 16 bytes, so a file of 1016 bytes may claim 1 to 1000 bytes of data. The size
    // is tested first, which keeps the reads at 8 and 12 inside the file and size - 16 from
    // wrapping.
    const bool headed =
        size >= 16 && memcmp(data + 8, "AUDO", 4) == 0 && Word(data, 12) != 0 && Word(data, 12) <= size - 16;
    if (!headed || !Audio_WAVs(reinterpret_cast<const uint8_t*>(data), static_cast<uint32_t>(size), 16, Word(data, 12),
                               index, error, sizeof error)) {
        DebugConsole->Output("Format error loading %s\n", fileName);
        MemFree(data);
        return false;
    }
    group->fileData = data;
    SetState(group, 1);
    group->prepared = 0;
    group->progress = 0;
    // Set before the thread exists: set afterwards, it could overwrite the thread's own false and
    // leave the group loading for good.
    group->running = true;
    group->threadStarted = HostThread_Create(LoadThread, group, 1, &group->thread) == 0;
    // With no thread to clear the flag, the group would otherwise stay in state 1.
    if (!group->threadStarted)
        group->running = false;
    return true;
}

// Only state 2 is accepted, so a group still loading cannot be unloaded. The data stays in place
// here, as a stopped voice may remain active for a while.
bool CAudioGroupManager::Unload(int32_t index)
{
    CAudioGroup* group = index == 0 ? nullptr : Group(index);
    if (group == nullptr || group->state != 2)
        return false;
    SetState(group, 3);
    Audio_GroupStopAll(index);
    return true;
}

bool CAudioGroupManager::IsLoaded(int32_t index)
{
    if (index == 0)
        return true;
    const CAudioGroup* group = Group(index);
    return group != nullptr && group->state == 2;
}

// A group being unloaded reports 0, and so does one whose load thread could not start.
int32_t CAudioGroupManager::GetLoadProgress(int32_t index)
{
    if (index == 0)
        return 100;
    CAudioGroup* group = Group(index);
    if (group == nullptr)
        return 0;
    if (group->state == 2)
        return 100;
    if (group->state != 1 || !group->threadStarted)
        return 0;
    MutexGuard guard(group->lock);
    return group->progress;
}

const char* CAudioGroupManager::GetName(int32_t index)
{
    const CAudioGroup* group = Group(index);
    return group != nullptr && group->name != nullptr ? group->name : "<undefined>";
}

int32_t CAudioGroupManager::GetState(int32_t index)
{
    const CAudioGroup* group = Group(index);
    return group != nullptr ? group->state : 0;
}

void CAudioGroupManager::Update()
{
    // Starts at 1 because group 0 is never loaded or unloaded.
    for (size_t i = 1; i < s_groups.size(); ++i) {
        CAudioGroup* group = s_groups[i];
        if (group->state == 3 && Audio_GroupIsIdle(group->index)) {
            // No active voice uses these sounds any more, so their buffers can go. The data
            // pointers are reset before the file's block is freed, and -1 marks a sound without a
            // buffer.
            for (CAudioSound* sound : group->sounds) {
                if (sound->libraryBuffer > 0) {
                    const auto id = static_cast<uint32_t>(sound->libraryBuffer);
                    alDeleteBuffers(1, &id);
                }
                sound->libraryBuffer = -1;
                sound->encodedData = nullptr;
                sound->oggData = nullptr;
                sound->oggSize = 0;
            }
            MemFree(group->fileData);
            group->fileData = nullptr;
            SetState(group, 0);
        } else if (group->state == 1 && !group->running) {
            SetState(group, 2);
            // A thread that cleared the flag has only its return left, so this join hardly holds
            // up the frame.
            HostThread_Join(&group->thread);
            group->threadStarted = false;
            g_AudioServices.postEvent(DsMap_CreateWithEntries(2, "type", 0.0, "audiogroup_load", "group_id",
                                                              static_cast<double>(group->index), nullptr),
                                      kAudioEventGroupLoaded);
        }
    }
}

void CAudioGroupManager::Destroy()
{
    for (CAudioGroup* group : s_groups) {
        // A load still running uses the group and its sounds: it ends first.
        HostThread_Join(&group->thread);
        MemFree(group->fileData);
        MemFree(group->name);
        delete group;
    }
    s_groups.clear();
}

void Audio_GroupSetGain(int32_t group, float gain, int32_t time)
{
    for (int32_t i = 0; i < Audio_GetSoundCount(); ++i)
        if (const CAudioSound* sound = Audio_GetSound(i); sound != nullptr && sound->group == group)
            Audio_SetGain(i, gain, time);
}

void Audio_GroupStopAll(int32_t group)
{
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) {
        CAudioVoice* voice = Audio_GetVoice(i);
        const CAudioSound* sound = Audio_GetSound(voice->soundId);
        if (voice->active && sound != nullptr && sound->group == group)
            Audio_StopVoice(voice, false);
    }
}

bool Audio_GroupIsIdle(int32_t group)
{
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) {
        const CAudioVoice* voice = Audio_GetVoice(i);
        const CAudioSound* sound = Audio_GetSound(voice->soundId);
        if (voice->active && sound != nullptr && sound->group == group)
            return false;
    }
    return true;
}

void Audio_PrepareGroup(int32_t index)
{
    CAudioGroup* group = Group(index);
    for (int32_t i = 0; i < Audio_GetSoundCount(); ++i) {
        CAudioSound* sound = Audio_GetSound(i);
        if (sound == nullptr || sound->group != index)
            continue;
        // Done outside the lock, so that GetLoadProgress waits only for the short count below and
        // not for a whole sound.
        Audio_PrepareSound(sound, index);
        MutexGuard guard(group->lock);
        ++group->prepared;
        // Three sounds give 33, 66 and then 100.
        group->progress = group->soundCount > 0 ? group->prepared * 100 / group->soundCount : 100;
    }
}
