// The media command link and this platform's sender (see Mci.h).
//
// The sender understands the commands the players send: open (a quoted
// path, "type ...", "alias NAME"), set, play [repeat], pause, resume,
// setaudio NAME volume to N (thousandths), status NAME mode, seek NAME to
// start, stop and close. Words are separated by spaces; a quoted word keeps
// its spaces.
#include "audio/Mci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "audio/AudioOgg.h"
#include "audio/NBOpenAL.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"

namespace {

// One opened music file: its bytes (a WAVE buffer points into them), the
// library buffer and the source it plays on.
struct OpenFile {
    std::string alias;
    char* bytes = nullptr;
    uint32_t buffer = 0;
    uint32_t source = 0;
};

std::vector<OpenFile> s_files;

std::vector<std::string> Words(const char* command)
{
    std::vector<std::string> words;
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
    return words;
}

OpenFile* Find(const std::string& alias)
{
    for (OpenFile& file : s_files)
        if (strcasecmp(file.alias.c_str(), alias.c_str()) == 0)
            return &file;
    return nullptr;
}

void Close(OpenFile& file)
{
    if (file.source != 0) {
        alSourceStop(file.source);
        alSourcei(file.source, AL_BUFFER, 0);
        alDeleteSources(1, &file.source);
    }
    if (file.buffer != 0)
        alDeleteBuffers(1, &file.buffer);
    MemFree(file.bytes);
    file = OpenFile{};
}

// A library buffer of the file's samples; 0 when it is neither WAVE nor Ogg
// Vorbis or cannot be decoded. A WAVE buffer keeps pointing into bytes.
uint32_t Decode(char* bytes, size_t size)
{
    if (size > INT32_MAX)
        return 0;
    if (size >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WAVE", 4) == 0)
        return NBOpenAL_CreateBufferFromWave(bytes, static_cast<int32_t>(size));
    if (size >= 4 && memcmp(bytes, "OggS", 4) == 0) {
        CAudioSound sound;
        sound.oggData = reinterpret_cast<const uint8_t*>(bytes);
        sound.oggSize = static_cast<int32_t>(size);
        return DecompressOgg(&sound);
    }
    return 0;
}

int Open(const std::vector<std::string>& words)
{
    if (words.size() < 2)
        return kMciErrorBadCommand;
    std::string alias = words[1];
    for (size_t i = 2; i + 1 < words.size(); ++i)
        if (strcasecmp(words[i].c_str(), "alias") == 0)
            alias = words[i + 1];
    if (Find(alias) != nullptr || alcGetCurrentContext() == nullptr)
        return kMciErrorCannotPlay;
    size_t size = 0;
    char* bytes = LoadSave_ReadSaveFile(words[1].c_str(), &size);
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(words[1].c_str(), &size);
    if (bytes == nullptr)
        return kMciErrorCannotPlay;
    OpenFile file;
    file.alias = alias;
    file.bytes = bytes;
    file.buffer = Decode(bytes, size);
    alGetError();
    if (file.buffer != 0) {
        alGenSources(1, &file.source);
        if (file.source != 0) {
            alSourcei(file.source, AL_SOURCE_UNSPATIALISED, 1);
            alSourcei(file.source, AL_BUFFER, static_cast<int32_t>(file.buffer));
        }
    }
    if (file.source == 0) {
        Close(file);
        return kMciErrorCannotPlay;
    }
    s_files.push_back(file);
    return 0;
}

void Reply(char* reply, size_t replySize, const char* text)
{
    if (reply != nullptr && replySize > 0)
        snprintf(reply, replySize, "%s", text);
}

const char* Mode(const OpenFile& file)
{
    int32_t state = AL_STOPPED;
    alGetSourcei(file.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING ? "playing" : (state == AL_PAUSED ? "paused" : "stopped");
}

// Commands on an open file; an error for a verb that is not one of them.
int FileCommand(const std::vector<std::string>& words, OpenFile& file, char* reply, size_t replySize)
{
    const char* verb = words[0].c_str();
    const auto has = [&words](size_t at, const char* word) {
        return words.size() > at && strcasecmp(words[at].c_str(), word) == 0;
    };
    if (strcasecmp(verb, "close") == 0) {
        Close(file);
        s_files.erase(s_files.begin() + (&file - s_files.data()));
    } else if (strcasecmp(verb, "play") == 0) {
        alSourcei(file.source, AL_LOOPING, has(2, "repeat") ? 1 : 0);
        alSourcePlay(file.source);
    } else if (strcasecmp(verb, "resume") == 0) {
        alSourcePlay(file.source);
    } else if (strcasecmp(verb, "pause") == 0) {
        alSourcePause(file.source);
    } else if (strcasecmp(verb, "stop") == 0 || strcasecmp(verb, "seek") == 0) {
        alSourceStop(file.source);
    } else if (strcasecmp(verb, "setaudio") == 0 && has(2, "volume") && has(3, "to") && words.size() > 4) {
        const long volume = strtol(words[4].c_str(), nullptr, 10);
        alSourcef(file.source, AL_GAIN, static_cast<float>(volume < 0 ? 0 : volume) / 1000.0f);
    } else if (strcasecmp(verb, "status") == 0 && has(2, "mode")) {
        Reply(reply, replySize, Mode(file));
    } else if (strcasecmp(verb, "set") != 0) {
        return kMciErrorBadCommand;
    }
    return 0;
}

class LinuxSender final : public IMciSender {
public:
    int Send(const char* command, char* reply, size_t replySize) override
    {
        Reply(reply, replySize, "");
        const std::vector<std::string> words = Words(command != nullptr ? command : "");
        if (words.size() < 2)
            return kMciErrorBadCommand;
        // No CD drive: the device answers nothing, so no disc is present.
        if (strcasecmp(words[1].c_str(), "cdaudio") == 0)
            return 0;
        if (strcasecmp(words[0].c_str(), "open") == 0)
            return Open(words);
        OpenFile* file = Find(words[1]);
        if (file == nullptr)
            return kMciErrorUnknownDevice;
        return FileCommand(words, *file, reply, replySize);
    }

    void ErrorString(int error, char* text, size_t size) override
    {
        const char* message = "The specified command failed.";
        if (error == kMciErrorUnknownDevice)
            message = "The specified device is not open or is not recognized.";
        else if (error == kMciErrorCannotPlay)
            message = "The file cannot be played here: it is missing or not a WAVE or Ogg Vorbis file.";
        else if (error == kMciErrorBadCommand)
            message = "The command is not recognized.";
        if (size > 0)
            snprintf(text, size, "%s", message);
    }
};

LinuxSender s_linuxSender;
IMciSender* s_sender = nullptr;

} // namespace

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
    for (OpenFile& file : s_files)
        Close(file);
    s_files.clear();
}
