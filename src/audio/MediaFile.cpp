// The music player (see MediaFile.h).
#include "audio/MediaFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/Mci.h"
#include "audio/SoundHardware.h"
#include "console/Console.h"
#include "io/SaveArea.h"

namespace {

constexpr size_t kTextBytes = 1024;

int s_alias = 0;
char s_errorText[kTextBytes] = {};

// Formats a command into a 1024-byte text; false when it does not fit.
bool Format(char (&command)[kTextBytes], const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Format(char (&command)[kTextBytes], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(command, sizeof command, format, args);
    va_end(args);
    return length >= 0 && static_cast<size_t>(length) < sizeof command;
}

// Sends the command with no reply; on an error, fetches its text and
// prints the step's line (which ends with the path, when given, and the
// error text).
void MediaFileSend(const char* command, const char* failure, const char* path)
{
    IMciSender* sender = Mci_Sender();
    const int error = sender->Send(command, nullptr, 0);
    if (error == 0)
        return;
    sender->ErrorString(error, s_errorText, sizeof s_errorText);
    if (path != nullptr)
        DebugConsole->Output(failure, path, s_errorText);
    else
        DebugConsole->Output(failure, s_errorText);
}

// Sends a formatted command; one that does not fit is not sent.
void SendAlias(const char* format, const char* failure, const char* path)
{
    char command[kTextBytes];
    if (Format(command, format, s_alias))
        MediaFileSend(command, failure, path);
}

const char* Mode()
{
    static char reply[kTextBytes];
    reply[0] = '\0';
    char command[kTextBytes];
    Format(command, "status MediaFile%d mode", s_alias);
    IMciSender* sender = Mci_Sender();
    const int error = sender->Send(command, reply, sizeof reply);
    if (error != 0) {
        reply[0] = '\0';
        sender->ErrorString(error, s_errorText, sizeof s_errorText);
        DebugConsole->Output("error getting mp3 status - %s\n", s_errorText);
    }
    return reply;
}

}  // namespace

void MediaFile_Play(const char* name, bool loop)
{
    if (name == nullptr)
        return;
    char path[kTextBytes];
    const bool rooted = name[0] == '\\' || name[0] == '/';
    const int length = snprintf(path, sizeof path, "%s%s", rooted ? "" : SaveArea_WorkingDirectory(), name);
    // The path stands between double quotes in the open command: a quote in
    // it would end the name early and let the rest be read as command words.
    if (strchr(name, '"') != nullptr) {
        DebugConsole->Output("error opening mp3 file %s - a file name may not hold a double quote\n", name);
        return;
    }
    char open[kTextBytes];
    if (length < 0 || static_cast<size_t>(length) >= sizeof path ||
        !Format(open, "open \"%s\" type mpegvideo alias MediaFile%d", path, s_alias + 1)) {
        DebugConsole->Output("error opening mp3 file %s - the name is too long\n", name);
        return;
    }
    ++s_alias;
    MediaFileSend(open, "error opening mp3 file %s - %s\n", path);
    SendAlias("set MediaFile%d time format milliseconds", "error opening set file time format for %s - %s\n", path);
    SendAlias("set MediaFile%d seek exactly on", "error opening set file seek exactly for %s - %s\n", path);
    SendAlias(loop ? "play MediaFile%d repeat" : "play MediaFile%d", "error playing file for %s - %s\n", path);
    MediaFile_SetVolume(SoundHardware::MusicVolume());
}

void MediaFile_SetVolume(float volume)
{
    if (s_alias == 0)
        return;
    const auto thousandths = static_cast<int>(volume * 1000.0f);
    char command[kTextBytes];
    Format(command, "setaudio MediaFile%d volume to %d", s_alias, thousandths);
    IMciSender* sender = Mci_Sender();
    if (const int error = sender->Send(command, nullptr, 0); error != 0) {
        sender->ErrorString(error, s_errorText, sizeof s_errorText);
        DebugConsole->Output("error setting mp3 volume to %g(%d) - %s\n", static_cast<double>(volume), thousandths,
                             s_errorText);
    }
}

bool MediaFile_IsPlaying()
{
    return strcmp(Mode(), "playing") == 0;
}

bool MediaFile_IsActive()
{
    const char* mode = Mode();
    return strcmp(mode, "playing") == 0 || strcmp(mode, "paused") == 0;
}

void MediaFile_Stop()
{
    if (s_alias == 0 || !MediaFile_IsActive())
        return;
    SendAlias("seek MediaFile%d to start", "error stopping mp3 file seeking - %s\n", nullptr);
    SendAlias("stop MediaFile%d", "error stopping mp3 - %s\n", nullptr);
    SendAlias("close MediaFile%d", "error closing mp3 - %s\n", nullptr);
    s_alias = 0;
}

void MediaFile_Shutdown()
{
    MediaFile_Stop();
}

void MediaFile_Poll() {}

int MediaFile_AliasNumber()
{
    return s_alias;
}
