// Streams and synchronised groups (see AudioStream.h).
#include "audio/AudioStream.h"

#include <vector>

#include "audio/Audio.h"
#include "audio/AudioGroup.h"
#include "audio/AudioOgg.h"
#include "audio/AudioVoice.h"
#include "console/Console.h"
#include "io/LoadSave.h"
#include "vm/RunnerState.h"
#include "vm/ScriptString.h"

namespace {

// Keeps the table of run-time streams, where an id is kAudioStreamBase plus the slot, and passes
// sync group calls to the Ogg layer. A stream goes in two steps: Audio_DestroyStream stops its
// voices and marks it, and Audio_FreeDestroyedStreams deletes it once no channel uses it. Slots
// are emptied and never shifted, so the ids of the other streams hold.
std::vector<CAudioSound*> s_streams;

}  // namespace

CAudioSound* Audio_StreamAt(int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(s_streams.size()))
        return nullptr;
    CAudioSound* stream = s_streams[static_cast<size_t>(slot)];
    return stream != nullptr && !stream->destroyed ? stream : nullptr;
}

int32_t Audio_CreateStream(const char* fileName)
{
    char path[2048];
    // The conditions do the work and the bodies stay empty: the first one that succeeds leaves its
    // result in path. A save file whose path cannot be built falls through to the game's folder.
    if (LoadSave_SaveFileExists(fileName) && LoadSave_SavePath(path, sizeof path, fileName)) {
    } else if (LoadSave_BundleFileExists(fileName) && LoadSave_BundlePath(path, sizeof path, fileName)) {
    } else {
        DebugConsole->Output("audio_create_stream : could not file file '%s'\n", fileName);
        return -1;
    }
    // The slot is taken only once the file is found, so a failed call leaves the table as it was.
    const size_t slot = Audio_TakeSlot(s_streams, 1);
    auto* stream = new CAudioSound();
    stream->fileName = VM_StrDup(path);
    stream->streamPath = VM_StrDup(path);
    stream->streamed = true;
    stream->compressed = true;
    stream->length = 0.0f;
    s_streams[slot] = stream;
    const int32_t id = kAudioStreamBase + static_cast<int32_t>(slot);
    DebugConsole->Output("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t id)
{
    if (id < kAudioStreamBase || id >= kAudioVoiceThreshold) {
        DebugConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    const size_t slot = static_cast<size_t>(id - kAudioStreamBase);
    if (slot >= s_streams.size() || s_streams[slot] == nullptr)
        return -1;
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) {
        CAudioVoice* voice = Audio_GetVoice(i);
        if (voice->active && voice->soundId == id)
            Audio_StopVoice(voice, true);
    }
    // From here Audio_StreamAt gives null for the slot, while the record stays in memory for a
    // channel that has yet to stop.
    s_streams[slot]->destroyed = true;
    return 1;
}

void Audio_FreeDestroyedStreams()
{
    // Counts down with the test before the decrement, so the unsigned index ends at slot 0 without
    // wrapping and an empty table runs no pass.
    for (size_t i = s_streams.size(); i-- > 0;) {
        CAudioSound* stream = s_streams[i];
        if (stream != nullptr && stream->destroyed && !g_OggAudio.IsSoundActive(stream)) {
            delete stream;
            s_streams[i] = nullptr;
        }
    }
}

void Audio_FreeStreams()
{
    // The channels are not asked here, so the Ogg layer must be done with the streams before this
    // runs. Empty slots are fine, as deleting null does nothing.
    for (CAudioSound* stream : s_streams)
        delete stream;
    s_streams.clear();
}

int32_t Audio_CreateSyncGroup(bool loop)
{
    const int32_t index = g_OggAudio.CreateSyncGroup(loop);
    Audio_CheckError("Audio_CreateSyncGroup");
    return index;
}

void Audio_DestroySyncGroup(int32_t group)
{
    g_OggAudio.DestroySyncGroup(group);
}

int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId)
{
    if (Audio_IsEngineOff())
        return -1;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->IsOgg()) {
        DebugConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!CAudioGroupManager::IsLoaded(sound->group)) {
        DebugConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
        return -1;
    }
    if (sound->oggData == nullptr)
        Ogg_ResolveStreamPath(sound);
    // The first -1 stands where Audio_StartVoice passes a voice's source, since a group member has
    // no voice. Looping is given as false because it was set for the group in
    // Audio_CreateSyncGroup.
    return g_OggAudio.PlaySound(-1, sound, false, 0.0f, 1, group);
}

void Audio_StartSyncGroup(int32_t group)
{
    g_OggAudio.PlaySyncGroup(group);
}

void Audio_StopSyncGroup(int32_t group)
{
    g_OggAudio.StopSyncGroup(group);
}

void Audio_PauseSyncGroup(int32_t group)
{
    g_OggAudio.PauseSyncGroup(group);
}

void Audio_ResumeSyncGroup(int32_t group)
{
    g_OggAudio.ResumeSyncGroup(group);
}

bool Audio_SyncGroupIsPlaying(int32_t group)
{
    return !Audio_IsEngineOff() && g_OggAudio.IsSyncGroupPlaying(group);
}

double Audio_SyncGroupGetTrackPos(int32_t group)
{
    return g_OggAudio.GetSyncGroupPosition(group);
}

void Audio_SetSyncGroupDebug(int32_t group)
{
    // The assignment replaces the whole flag set, so other overlay flags are cleared too.
    DebugOverlayFlags = group != -1 ? DEBUG_OVERLAY_SYNC_GROUP : 0;
    g_OggAudio.SetDebugSyncGroup(group);
}
