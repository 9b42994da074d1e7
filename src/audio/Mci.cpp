// The media command link and this platform's sender (see Mci.h): commands
// are split into words and go to the device their second word names.
#include "audio/Mci.h"

#include <cstdio>
#include <cstring>

#include "audio/MciDevice.h"

namespace {

// Carries out media commands by splitting the text into words and handing them to the CD code or
// the file code, whose result code goes back to the caller. The error texts are a separate lookup
// by that code. Callers reach a sender through Mci_Sender, which prefers an installed one and
// otherwise gives the static instance here. Reset and poll go straight to the device code,
// whichever sender is installed.
class LinuxSender final : public IMciSender {
public:
    int Send(const char* command, char* reply, size_t replySize) override
    {
        // Emptied before any check, so the early error return also leaves a valid empty text.
        Mci_Reply(reply, replySize, "");
        const MciWords words = Mci_Words(command != nullptr ? command : "");
        if (words.size() < 2)
            return kMciErrorBadCommand;
        // Tested before "open" so that "open cdaudio" reaches the CD code and is not taken for a
        // file name.
        if (strcasecmp(words[1].c_str(), "cdaudio") == 0)
            return MciCd_Command(words, reply, replySize);
        if (strcasecmp(words[0].c_str(), "open") == 0)
            return MciFile_Open(words);
        return MciFile_Command(words, reply, replySize);
    }

    void ErrorString(int error, char* text, size_t size) override
    {
        // Stays in place for any code without a case below.
        const char* message = "The specified command failed.";
        switch (error) {
        case kMciErrorUnknownDevice:
            message = "The specified device is not open or is not recognized.";
            break;
        case kMciErrorCannotPlay:
            message = "The file cannot be played here: it is missing or not a WAVE, Ogg Vorbis or MP3 file.";
            break;
        case kMciErrorDamaged:
            message = "The file's audio data is damaged or cut short.";
            break;
        case kMciErrorBadCommand:
            message = "The command is not recognized.";
            break;
        case kMciErrorNoMedia:
            message = "There is no disc in the drive.";
            break;
        case kMciErrorOutOfRange:
            message = "The position is outside the media.";
            break;
        case kMciErrorReadFailed:
            message = "The drive could not read the disc.";
            break;
        default:
            break;
        }
        if (size > 0)
            snprintf(text, size, "%s", message);
    }
};

LinuxSender s_linuxSender;
// Null means that the built-in sender is in use.
IMciSender* s_sender = nullptr;

}  // namespace

// Splits at spaces, except that a word starting with a quote runs to the closing quote, or to the
// end if there is none. For example, open "my song.mp3" wait gives two words: open and my
// song.mp3.
MciWords Mci_Words(const char* command)
{
    MciWords words;
    const char* p = command;
    while (*p != '\0') {
        while (*p == ' ')
            ++p;
        if (*p == '\0')
            break;
        std::string word;
        if (*p == '"') {
            const char* end = strchr(p + 1, '"');
            const char* stop = end != nullptr ? end : p + strlen(p);
            word.assign(p + 1, stop);
            p = end != nullptr ? end + 1 : stop;
        } else {
            const char* end = strchr(p, ' ');
            const char* stop = end != nullptr ? end : p + strlen(p);
            word.assign(p, stop);
            p = stop;
        }
        words.push_back(word);
    }
    // Every command has finished when it answers, so these ask nothing.
    while (!words.empty() &&
           (strcasecmp(words.back().c_str(), "wait") == 0 || strcasecmp(words.back().c_str(), "notify") == 0))
        words.pop_back();
    return words;
}

bool Mci_WordIs(const MciWords& words, size_t at, const char* word)
{
    return words.size() > at && strcasecmp(words[at].c_str(), word) == 0;
}

void Mci_Reply(char* reply, size_t replySize, const char* text)
{
    // Text that is too long is cut to fit and still terminated, and a null or zero-sized buffer is
    // left alone.
    if (reply != nullptr && replySize > 0)
        snprintf(reply, replySize, "%s", text);
}

// Passing null brings the built-in sender back. The pointer is only stored and never deleted here,
// so the sender must outlive its use.
void Mci_SetSender(IMciSender* sender)
{
    s_sender = sender;
}

IMciSender* Mci_Sender()
{
    return s_sender != nullptr ? s_sender : &s_linuxSender;
}

IMciSender* Mci_LinuxSender()
{
    return &s_linuxSender;
}

void Mci_LinuxSender_Reset()
{
    MciFile_CloseAll();
    MciCd_Reset();
}

void Mci_LinuxSender_Poll()
{
    MciCd_Poll();
}
