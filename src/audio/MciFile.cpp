// The music files of this platform's media command sender (see
// MciDevice.h). A file is decoded whole into a library buffer when opened,
// judged by its content: RIFF WAVE, Ogg Vorbis or MP3. Its verbs: play
// [from N] [repeat], pause, resume, stop, seek to start|end|N, setaudio
// volume to N (thousandths), set time format milliseconds, set seek
// exactly on|off, status mode|position|length|time format|ready, close.
// Positions are in milliseconds, the one time format of a file here.
//
// A stopped file keeps its position for the next play; a file that played
// to its end stands at its length, and plays again from its start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "audio/AudioMp3.h"
#include "audio/AudioOgg.h"
#include "audio/Mci.h"
#include "audio/MciDevice.h"
#include "audio/NBOpenAL.h"
#include "audio/SoundHardware.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"

namespace {

// One opened music file: its bytes while a WAVE buffer points into them, the
// library buffer and the source it plays on, and where it stands when not
// playing.
struct OpenFile {
    std::string alias;
    char* bytes = nullptr;
    uint32_t buffer = 0;
    uint32_t source = 0;
    int32_t rate = 0;
    int64_t frames = 0;
    int64_t stoppedAt = 0;
    // False while the source may run to its end by itself.
    bool heldStill = true;
};

std::vector<OpenFile> s_files;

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

// A library buffer of the file's samples: 0 with kMciErrorCannotPlay when it
// is none of the three formats, kMciErrorDamaged when its data does not
// decode whole. A WAVE buffer keeps pointing into bytes; the others own
// what they decoded.
uint32_t Decode(char* bytes, size_t size, int* error, bool* keepsBytes)
{
    *error = kMciErrorCannotPlay;
    *keepsBytes = false;
    if (size > INT32_MAX)
        return 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    uint32_t buffer = 0;
    if (size >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WAVE", 4) == 0) {
        buffer = NBOpenAL_CreateBufferFromWave(bytes, static_cast<int32_t>(size));
        *keepsBytes = true;
    } else if (size >= 4 && memcmp(bytes, "OggS", 4) == 0) {
        CAudioSound sound;
        sound.oggData = data;
        sound.oggSize = static_cast<int32_t>(size);
        buffer = DecompressOgg(&sound);
    } else if (AudioMp3_LooksLikeMpegAudio(data, size)) {
        buffer = AudioMp3_DecodeToBuffer(data, size);
        *error = kMciErrorDamaged;
    }
    return buffer;
}

void Measure(OpenFile& file)
{
    int32_t size = 0;
    int32_t channels = 0;
    int32_t bits = 0;
    alGetBufferi(file.buffer, AL_SIZE, &size);
    alGetBufferi(file.buffer, AL_CHANNELS, &channels);
    alGetBufferi(file.buffer, AL_BITS, &bits);
    alGetBufferi(file.buffer, AL_FREQUENCY, &file.rate);
    const int64_t frameBytes = static_cast<int64_t>(channels) * bits / 8;
    file.frames = frameBytes > 0 ? size / frameBytes : 0;
}

int32_t State(const OpenFile& file)
{
    int32_t state = AL_STOPPED;
    alGetSourcei(file.source, AL_SOURCE_STATE, &state);
    return state;
}

// Where the file stands, in frames.
int64_t MciFilePosition(const OpenFile& file)
{
    const int32_t state = State(file);
    if (state == AL_PLAYING || state == AL_PAUSED) {
        float offset = 0.0f;
        alGetSourcef(file.source, AL_SAMPLE_OFFSET, &offset);
        return static_cast<int64_t>(offset);
    }
    return file.heldStill ? file.stoppedAt : file.frames;
}

int64_t ToMs(const OpenFile& file, int64_t frames)
{
    return file.rate > 0 ? frames * 1000 / file.rate : 0;
}

// A position word in milliseconds ("start", "end" or a number) as frames;
// false when it is none or lies outside the file.
bool MciFileParsePosition(const OpenFile& file, const std::string& word, int64_t* frames)
{
    if (strcasecmp(word.c_str(), "start") == 0) {
        *frames = 0;
        return true;
    }
    if (strcasecmp(word.c_str(), "end") == 0) {
        *frames = file.frames;
        return true;
    }
    char* end = nullptr;
    const long long ms = strtoll(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || ms < 0)
        return false;
    // The last millisecond whose frame lies within the file, so that a
    // position of any size is refused before it is multiplied.
    const int64_t lastMs = file.rate > 0 ? ((file.frames + 1) * 1000 - 1) / file.rate : 0;
    if (ms > lastMs)
        return false;
    *frames = ms * file.rate / 1000;
    return true;
}

void HoldAt(OpenFile& file, int64_t frames)
{
    alSourceStop(file.source);
    file.stoppedAt = frames;
    file.heldStill = true;
}

int MciFilePlay(OpenFile& file, const MciWords& words)
{
    int64_t from = -1;
    bool repeat = false;
    for (size_t i = 2; i < words.size(); ++i) {
        if (Mci_WordIs(words, i, "repeat"))
            repeat = true;
        else if (Mci_WordIs(words, i, "from") && i + 1 < words.size() &&
                 MciFileParsePosition(file, words[i + 1], &from))
            ++i;
        else
            return kMciErrorOutOfRange;
    }
    alSourcei(file.source, AL_LOOPING, repeat ? 1 : 0);
    if (from < 0 && State(file) == AL_PAUSED) {
        alSourcePlay(file.source);
        return 0;
    }
    if (from < 0)
        from = MciFilePosition(file);
    if (from >= file.frames)
        from = 0;
    // Paused first, so that the play goes on from the offset set.
    alSourcePause(file.source);
    alSourcef(file.source, AL_SAMPLE_OFFSET, static_cast<float>(from));
    alSourcePlay(file.source);
    file.heldStill = false;
    return 0;
}

int MciFileStatus(const OpenFile& file, const MciWords& words, char* reply, size_t replySize)
{
    char text[32];
    if (Mci_WordIs(words, 2, "mode")) {
        const int32_t state = State(file);
        Mci_Reply(reply, replySize, state == AL_PLAYING ? "playing" : (state == AL_PAUSED ? "paused" : "stopped"));
    } else if (Mci_WordIs(words, 2, "position")) {
        snprintf(text, sizeof text, "%lld", static_cast<long long>(ToMs(file, MciFilePosition(file))));
        Mci_Reply(reply, replySize, text);
    } else if (Mci_WordIs(words, 2, "length")) {
        snprintf(text, sizeof text, "%lld", static_cast<long long>(ToMs(file, file.frames)));
        Mci_Reply(reply, replySize, text);
    } else if (Mci_WordIs(words, 2, "time") && Mci_WordIs(words, 3, "format")) {
        Mci_Reply(reply, replySize, "milliseconds");
    } else if (Mci_WordIs(words, 2, "ready")) {
        Mci_Reply(reply, replySize, "true");
    } else {
        return kMciErrorBadCommand;
    }
    return 0;
}

int MciFileSet(const MciWords& words)
{
    if (Mci_WordIs(words, 2, "time") && Mci_WordIs(words, 3, "format"))
        return Mci_WordIs(words, 4, "milliseconds") || Mci_WordIs(words, 4, "ms") ? 0 : kMciErrorBadCommand;
    if (Mci_WordIs(words, 2, "seek") && Mci_WordIs(words, 3, "exactly"))
        return Mci_WordIs(words, 4, "on") || Mci_WordIs(words, 4, "off") ? 0 : kMciErrorBadCommand;
    return kMciErrorBadCommand;
}

}  // namespace

int MciFile_Open(const MciWords& words)
{
    if (words.size() < 2)
        return kMciErrorBadCommand;
    std::string alias = words[1];
    for (size_t i = 2; i + 1 < words.size(); ++i)
        if (Mci_WordIs(words, i, "alias"))
            alias = words[i + 1];
    if (Find(alias) != nullptr)
        return kMciErrorCannotPlay;
    size_t size = 0;
    char* bytes = LoadSave_ReadSaveFile(words[1].c_str(), &size);
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(words[1].c_str(), &size);
    if (bytes == nullptr)
        return kMciErrorCannotPlay;
    // The legacy layer opens the output device for the first sound that may
    // play; a music file is one, whoever opens it (its own music or a
    // script's command).
    if (SoundHardware* hardware = Sound_Hardware())
        hardware->OpenDevice();
    if (alcGetCurrentContext() == nullptr) {
        MemFree(bytes);
        return kMciErrorCannotPlay;
    }
    OpenFile file;
    file.alias = alias;
    file.bytes = bytes;
    int error = 0;
    bool keepsBytes = false;
    file.buffer = Decode(bytes, size, &error, &keepsBytes);
    if (!keepsBytes) {
        MemFree(file.bytes);
        file.bytes = nullptr;
    }
    alGetError();
    if (file.buffer != 0) {
        Measure(file);
        alGenSources(1, &file.source);
        if (file.source != 0) {
            alSourcei(file.source, AL_SOURCE_UNSPATIALISED, 1);
            alSourcei(file.source, AL_BUFFER, static_cast<int32_t>(file.buffer));
        }
    }
    if (file.source == 0 || file.frames == 0) {
        Close(file);
        return error != 0 ? error : kMciErrorCannotPlay;
    }
    s_files.push_back(file);
    return 0;
}

int MciFile_Command(const MciWords& words, char* reply, size_t replySize)
{
    OpenFile* found = Find(words[1]);
    if (found == nullptr)
        return kMciErrorUnknownDevice;
    OpenFile& file = *found;
    const char* verb = words[0].c_str();
    if (strcasecmp(verb, "close") == 0) {
        Close(file);
        s_files.erase(s_files.begin() + (&file - s_files.data()));
    } else if (strcasecmp(verb, "play") == 0) {
        return MciFilePlay(file, words);
    } else if (strcasecmp(verb, "resume") == 0) {
        if (State(file) == AL_PAUSED)
            alSourcePlay(file.source);
    } else if (strcasecmp(verb, "pause") == 0) {
        if (State(file) == AL_PLAYING)
            alSourcePause(file.source);
    } else if (strcasecmp(verb, "stop") == 0) {
        HoldAt(file, MciFilePosition(file));
    } else if (strcasecmp(verb, "seek") == 0) {
        int64_t to = 0;
        if (!Mci_WordIs(words, 2, "to") || words.size() < 4 || !MciFileParsePosition(file, words[3], &to))
            return kMciErrorOutOfRange;
        HoldAt(file, to);
    } else if (strcasecmp(verb, "setaudio") == 0 && Mci_WordIs(words, 2, "volume") && Mci_WordIs(words, 3, "to") &&
               words.size() > 4) {
        const long volume = strtol(words[4].c_str(), nullptr, 10);
        alSourcef(file.source, AL_GAIN, static_cast<float>(volume < 0 ? 0 : volume) / 1000.0f);
    } else if (strcasecmp(verb, "status") == 0) {
        return MciFileStatus(file, words, reply, replySize);
    } else if (strcasecmp(verb, "set") == 0) {
        return MciFileSet(words);
    } else {
        return kMciErrorBadCommand;
    }
    return 0;
}

void MciFile_CloseAll()
{
    for (OpenFile& file : s_files)
        Close(file);
    s_files.clear();
}
