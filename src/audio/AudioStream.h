// Streams (Ogg Vorbis files on disk made into sounds at run time, ids
// 300000 + slot) and the engine's front end of the Ogg layer's synchronised
// groups.
//
// A destroyed stream keeps its slot (its id names nothing) until the Ogg
// layer's update frees its record, once no channel plays it; the next stream
// may then take the slot. Main thread only.
#pragma once

#include <cstdint>

class CAudioSound;

constexpr int32_t kAudioStreamBase = 300000;

// The stream of a slot unless destroyed, else null.
CAudioSound* Audio_StreamAt(int32_t slot);
// A stream of the file (the save area first, then the game's folder); its
// id, or -1 with a message when neither has it.
int32_t Audio_CreateStream(const char* fileName);
// Stops its voices and marks it destroyed: 1, or -1 for an id that names no
// stream.
int32_t Audio_DestroyStream(int32_t id);
// Frees destroyed streams that no channel plays any more (the Ogg layer's
// update).
void Audio_FreeDestroyedStreams();
// Frees every stream (shutdown).
void Audio_FreeStreams();

int32_t Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int32_t group);
// The sound's index within the group, or -1 when the engine refuses it.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
void Audio_StartSyncGroup(int32_t group);
void Audio_StopSyncGroup(int32_t group);
void Audio_PauseSyncGroup(int32_t group);
void Audio_ResumeSyncGroup(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
// Seconds since the group started, -1 for a group that does not exist.
double Audio_SyncGroupGetTrackPos(int32_t group);
// Chooses the group the debug view shows (-1 none).
void Audio_SetSyncGroupDebug(int32_t group);
