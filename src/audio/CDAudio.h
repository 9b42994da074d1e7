// The CD audio player: the "cdaudio" device driven through the media
// command link (Mci.h), and the cd_* built-ins and MCI_command. Nearly every
// operation opens the device first; without a disc the queries answer 0 or
// false and the commands do nothing. Replies are read into 20-byte texts
// (longer ones are cut), errors are not reported, and the time format is
// left as tracks:minutes:seconds:frames after every operation that changes
// it.
//
// On this platform the device is the machine's CD drive, its audio read
// digitally and played through the audio library (Mci.h); a machine without
// a drive has no disc.
//
// Main thread only.
#pragma once

// "close cdaudio", "open cdaudio".
void CDAudio_Init();
bool CDAudio_IsPresent();
int CDAudio_GetTrackCount();
bool CDAudio_IsPlaying();
// Paused or stopped.
bool CDAudio_IsPaused();
int CDAudio_GetTrack();
// Milliseconds.
int CDAudio_GetLength();
int CDAudio_GetTrackLength(int track);
int CDAudio_GetPosition();
// Milliseconds into the current track.
int CDAudio_GetTrackPosition();
// Plays the tracks first to last (to the end of the disc when last is the
// last track or beyond); nothing when last < first.
void CDAudio_Play(int first, int last);
void CDAudio_Stop();
void CDAudio_Pause();
void CDAudio_Resume();
void CDAudio_SetPosition(int milliseconds);
void CDAudio_SetTrackPosition(int milliseconds);
void CDAudio_OpenDoor();
void CDAudio_CloseDoor();

// The cd_* built-ins, then MCI_command.
void CDAudio_RegisterFunctions();
