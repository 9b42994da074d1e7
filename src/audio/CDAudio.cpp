// The CD audio player and its built-ins (see CDAudio.h).
#include "audio/CDAudio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/Mci.h"
#include "vm/BuiltinApi.h"
#include "vm/ScriptValue.h"

namespace {

// Turns each player operation into text commands for the current media sender and reads numbers,
// modes or track times out of the text that comes back. The replies share one static buffer, so a
// result has to be parsed or compared before the next command goes out. Position and length
// queries depend on the device's time format, which is why they set it first and return to
// tracks:minutes:seconds:frames afterwards. The script handlers at the end only unpack arguments
// and pass on results, and the registration function binds them to their names.
constexpr size_t kReplyBytes = 20;

char s_reply[kReplyBytes];

// Sends a command; the reply is left in s_reply.
const char* Send(const char* command)
{
    // Cleared first so that a sender which writes nothing leaves an empty text, not the answer to
    // the previous command.
    s_reply[0] = '\0';
    Mci_Sender()->Send(command, s_reply, sizeof s_reply);
    return s_reply;
}

// The leading decimal integer of the reply (0 when there is none).
int Number(const char* reply)
{
    return static_cast<int>(strtol(reply, nullptr, 10));
}

// Asks for the mode once and compares that one reply with both names, b being optional. A second
// query would overwrite the buffer that mode points into.
bool ModeIs(const char* a, const char* b)
{
    const char* mode = Send("status cdaudio mode");
    return strcmp(mode, a) == 0 || (b != nullptr && strcmp(mode, b) == 0);
}

// The reply's two-digit field n of tracks:minutes:seconds:frames; a field
// missing from a short reply counts as 0.
int Field(const char* reply, size_t n)
{
    // Each field takes two digits and a colon, so field n starts at 3 * n. In "03:02:15:40", field
    // 1 starts at offset 3 and gives 2. This holds only while the format is
    // tracks:minutes:seconds:frames.
    const size_t at = 3 * n;
    const size_t length = strlen(reply);
    if (length <= at)
        return 0;
    const char digits[3] = {reply[at], length > at + 1 ? reply[at + 1] : '\0', '\0'};
    return Number(digits);
}

// "set cdaudio time format ms wait"-style switch, the query, and back to
// tracks:minutes:seconds:frames.
int QueryIn(const char* format, const char* query)
{
    Send(format);
    // The number is taken out here because the next Send overwrites the reply. The format is put
    // back even when there is no disc and the answer is 0.
    const int value = CDAudio_IsPresent() ? Number(Send(query)) : 0;
    Send("set cdaudio time format tmsf wait");
    return value;
}

}  // namespace

void CDAudio_Init()
{
    // The result of the close is ignored, so the open is sent whether or not the device was open
    // before.
    Send("close cdaudio");
    Send("open cdaudio");
}

bool CDAudio_IsPresent()
{
    Send("open cdaudio");
    // Anything but exactly "true", including the empty reply of a failed command, counts as no
    // disc.
    return strcmp(Send("status cdaudio media present"), "true") == 0;
}

int CDAudio_GetTrackCount()
{
    Send("open cdaudio");
    return CDAudio_IsPresent() ? Number(Send("status cdaudio number of tracks")) : 0;
}

bool CDAudio_IsPlaying()
{
    Send("open cdaudio");
    return CDAudio_IsPresent() && ModeIs("playing", nullptr);
}

bool CDAudio_IsPaused()
{
    Send("open cdaudio");
    // The presence check comes first, so without a disc this is false even if the device would
    // report "stopped".
    return CDAudio_IsPresent() && ModeIs("paused", "stopped");
}

int CDAudio_GetTrack()
{
    Send("open cdaudio");
    // Field 0 is the track only in this format; in milliseconds the same query would return one
    // plain number.
    Send("set cdaudio time format tmsf wait");
    return CDAudio_IsPresent() ? Field(Send("status cdaudio position"), 0) : 0;
}

int CDAudio_GetLength()
{
    Send("open cdaudio");
    return QueryIn("set cdaudio time format ms wait", "status cdaudio length wait");
}

int CDAudio_GetTrackLength(int track)
{
    Send("open cdaudio");
    // Without a disc the track count is 0, so every track number is refused here and no length
    // query is sent.
    if (track < 1 || track > CDAudio_GetTrackCount())
        return 0;
    char query[64];
    snprintf(query, sizeof query, "status cdaudio length track %d", track);
    return QueryIn("set cdaudio time format milliseconds wait", query);
}

int CDAudio_GetPosition()
{
    Send("open cdaudio");
    return QueryIn("set cdaudio time format milliseconds wait", "status cdaudio position");
}

int CDAudio_GetTrackPosition()
{
    Send("open cdaudio");
    Send("set cdaudio time format tmsf wait");
    if (!CDAudio_IsPresent())
        return 0;
    const char* reply = Send("status cdaudio position");
    // Fields 1 and 2 are minutes and seconds within the track, and the frames are dropped, so the
    // result is in whole seconds: "03:02:15:40" gives (2 * 60 + 15) * 1000 = 135000.
    return (Field(reply, 1) * 60 + Field(reply, 2)) * 1000;
}

void CDAudio_Play(int first, int last)
{
    if (!CDAudio_IsPresent())
        return;
    // In this format a bare number in the play command means a track, not a time.
    Send("set cdaudio time format tmsf wait");
    if (last < first)
        return;
    const int start = first < 1 ? 1 : first;
    char command[64];
    // The "to" position is where playing ends, so it names the track after the last one wanted:
    // tracks 2 to 4 of 10 become "from 2 to 5". After the disc's final track there is no such
    // number, so "to" is left out and the disc plays to its end.
    if (last >= CDAudio_GetTrackCount())
        snprintf(command, sizeof command, "play cdaudio from %d", start);
    else
        snprintf(command, sizeof command, "play cdaudio from %d to %d", start, last + 1);
    Send(command);
}

void CDAudio_Stop()
{
    if (CDAudio_IsPresent())
        Send("stop cdaudio");
}

void CDAudio_Pause()
{
    if (CDAudio_IsPresent())
        Send("pause cdaudio");
}

void CDAudio_Resume()
{
    // Without a "from" position, play carries on from where the disc stands.
    if (CDAudio_IsPresent())
        Send("play cdaudio");
}

void CDAudio_SetPosition(int milliseconds)
{
    if (!CDAudio_IsPresent())
        return;
    Send("set cdaudio time format milliseconds wait");
    char command[64];
    // A playing disc is restarted at the new position so that the sound goes on, while a paused or
    // stopped one is only moved. The IsPlaying query sends no format command, so the milliseconds
    // set above still apply.
    snprintf(command, sizeof command, CDAudio_IsPlaying() ? "play cdaudio from %d" : "seek cdaudio to %d",
             milliseconds);
    Send(command);
    Send("set cdaudio time format tmsf");
}

void CDAudio_SetTrackPosition(int milliseconds)
{
    if (!CDAudio_IsPresent())
        return;
    const int track = CDAudio_GetTrack();
    // Track 0 means the position could not be read, and then there is no track to build a target
    // from.
    if (track <= 0)
        return;
    char time[48];
    // Built as track:minutes:seconds, with the part below a second dropped: 135500 ms in track 3
    // becomes "3:2:15". It is held in a local buffer, so the commands sent below cannot overwrite
    // it.
    snprintf(time, sizeof time, "%d:%d:%d", track, milliseconds / 60000, milliseconds % 60000 / 1000);
    Send("set cdaudio time format tmsf wait");
    char command[80];
    snprintf(command, sizeof command, "%s%s", CDAudio_IsPlaying() ? "play cdaudio from " : "seek cdaudio to ", time);
    Send(command);
    Send("set cdaudio time format tmsf");
}

void CDAudio_OpenDoor()
{
    // No disc is required here or when closing, since the door must also work on an empty drive.
    Send("open cdaudio");
    Send("set cdaudio door open");
}

void CDAudio_CloseDoor()
{
    Send("open cdaudio");
    Send("set cdaudio door closed");
}

namespace {

using Args = ScriptValue*;

void F_CdInit(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    CDAudio_Init();
}

void F_CdPresent(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, CDAudio_IsPresent() ? 1.0 : 0.0);
}

void F_CdNumber(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, CDAudio_GetTrackCount());
}

void F_CdPlaying(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, CDAudio_IsPlaying() ? 1.0 : 0.0);
}

void F_CdPaused(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, CDAudio_IsPaused() ? 1.0 : 0.0);
}

void F_CdTrack(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, CDAudio_GetTrack());
}

void F_CdLength(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, CDAudio_GetLength());
}

void F_CdTrackLength(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Result_SetReal(result, CDAudio_GetTrackLength(GetArgInt32Or(argCount, args, 0, 0)));
}

void F_CdPosition(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, CDAudio_GetPosition());
}

void F_CdTrackPosition(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, CDAudio_GetTrackPosition());
}

void F_CdPlay(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // With fewer than two arguments nothing is read from args and the call does nothing. The
    // position setters check their single argument the same way.
    if (argCount >= 2)
        CDAudio_Play(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

void F_CdStop(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    CDAudio_Stop();
}

void F_CdPause(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    CDAudio_Pause();
}

void F_CdResume(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    CDAudio_Resume();
}

void F_CdSetPosition(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount >= 1)
        CDAudio_SetPosition(GetArgInt32(args, 0));
}

void F_CdSetTrackPosition(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount >= 1)
        CDAudio_SetTrackPosition(GetArgInt32(args, 0));
}

void F_CdOpenDoor(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    CDAudio_OpenDoor();
}

void F_CdCloseDoor(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    CDAudio_CloseDoor();
}

void F_MCICommand(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // A separate, larger buffer, so script replies are not cut to the short shared one. It starts
    // zeroed and the sender is told 255, which leaves the final byte as a terminator.
    char reply[256] = {};
    const char* command = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    // A non-zero result discards whatever was written, so a script gets an empty string for a
    // failed command as well as for a missing one.
    if (command != nullptr && Mci_Sender()->Send(command, reply, 255) != 0)
        reply[0] = '\0';
    SetStringValue(result, reply);
}

}  // namespace

void CDAudio_RegisterFunctions()
{
    // The first number in each row equals the count of arguments its handler reads, so the two
    // must be changed together.
    static const BuiltinRow kRows[] = {
        {"cd_init", F_CdInit, 0, 1},
        {"cd_present", F_CdPresent, 0, 1},
        {"cd_number", F_CdNumber, 0, 1},
        {"cd_playing", F_CdPlaying, 0, 1},
        {"cd_paused", F_CdPaused, 0, 1},
        {"cd_track", F_CdTrack, 0, 1},
        {"cd_length", F_CdLength, 0, 1},
        {"cd_track_length", F_CdTrackLength, 1, 1},
        {"cd_position", F_CdPosition, 0, 1},
        {"cd_track_position", F_CdTrackPosition, 0, 1},
        {"cd_play", F_CdPlay, 2, 1},
        {"cd_stop", F_CdStop, 0, 1},
        {"cd_pause", F_CdPause, 0, 1},
        {"cd_resume", F_CdResume, 0, 1},
        {"cd_set_position", F_CdSetPosition, 1, 1},
        {"cd_set_track_position", F_CdSetTrackPosition, 1, 1},
        {"cd_open_door", F_CdOpenDoor, 0, 1},
        {"cd_close_door", F_CdCloseDoor, 0, 1},
        {"MCI_command", F_MCICommand, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
