// The "cdaudio" device of this platform's media command sender (see
// MciDevice.h), over the host's CD drive (host/HostCdrom.h).
//
// Verbs: open, close, play [from P] [to P], pause, resume, stop, seek to
// P|start|end, set time format milliseconds|ms|msf|tmsf, set door
// open|closed, and status media present|ready|mode|number of tracks|
// length [track N]|position [track N]|current track|time format|type track
// N|start position. Positions P are read and answered in the time format in
// force: milliseconds and minutes:seconds:frames (msf) count from the
// disc's address 00:02:00 as the disc's own addresses do (a sector is one
// frame, 75 a second, and the first sector's address is 150 frames);
// tracks:minutes:seconds:frames (tmsf) count within a track, fields missing
// from the right being 0. Lengths are milliseconds, or minutes:seconds:
// frames in both other formats.
//
// The audio is read digitally: a few buffers of sectors are read ahead and
// queued on a library source of the device's own, and MciCd_Poll refills
// them each frame. A sector that cannot be read ends the play there. With
// no drive every command answers "" and succeeds, as a drive with no disc
// would not.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "audio/Mci.h"
#include "audio/MciDevice.h"
#include "audio/NBOpenAL.h"
#include "audio/SoundHardware.h"
#include "host/HostCdrom.h"

namespace {

constexpr int kBuffers = 4;
constexpr int32_t kSectorsPerBuffer = 15;  // 0.2 s; four of them read 0.8 s ahead
constexpr int32_t kAddressOffset = 150;    // the address of sector 0, in frames
constexpr int32_t kCdRate = 44100;

enum class TimeFormat { Milliseconds, Msf, Tmsf };
enum class Mode { Stopped, Playing, Paused };

struct Queued {
    int index;
    int32_t sectors;
};

struct CdDevice {
    TimeFormat format = TimeFormat::Msf;
    bool hasToc = false;
    CdToc toc;
    Mode mode = Mode::Stopped;
    int32_t position = 0;  // where the disc stands while stopped
    int32_t playEnd = 0;   // the sector after the last one to play
    int32_t readLba = 0;   // the next sector to read
    int32_t headLba = 0;   // the first sector of the buffer the source is on
    uint32_t source = 0;
    uint32_t buffers[kBuffers] = {};
    std::vector<uint8_t> samples[kBuffers];
    std::deque<Queued> queue;
};

CdDevice s_cd;

int32_t FirstLba()
{
    return s_cd.toc.tracks.front().startLba;
}

int32_t TrackEnd(size_t at)
{
    return at + 1 < s_cd.toc.tracks.size() ? s_cd.toc.tracks[at + 1].startLba : s_cd.toc.leadoutLba;
}

// The index of the track holding the sector (the last one for the lead-out).
size_t TrackAt(int32_t lba)
{
    size_t at = 0;
    while (at + 1 < s_cd.toc.tracks.size() && s_cd.toc.tracks[at + 1].startLba <= lba)
        ++at;
    return at;
}

// The track of the number, or null.
const CdTrack* Track(long number)
{
    for (const CdTrack& track : s_cd.toc.tracks)
        if (track.number == number)
            return &track;
    return nullptr;
}

void StopSource()
{
    if (s_cd.source == 0)
        return;
    alSourceStop(s_cd.source);
    uint32_t ids[kBuffers];
    alSourceUnqueueBuffers(s_cd.source, static_cast<int32_t>(s_cd.queue.size()), ids);
    s_cd.queue.clear();
}

bool MakeSource()
{
    if (s_cd.source != 0)
        return true;
    // The legacy layer opens the output device for the first sound that may
    // play; a disc is one.
    if (SoundHardware* hardware = Sound_Hardware())
        hardware->OpenDevice();
    if (alcGetCurrentContext() == nullptr)
        return false;
    alGetError();
    alGenSources(1, &s_cd.source);
    alGenBuffers(kBuffers, s_cd.buffers);
    if (alGetError() != AL_NO_ERROR || s_cd.source == 0) {
        alDeleteBuffers(kBuffers, s_cd.buffers);
        alDeleteSources(1, &s_cd.source);
        s_cd.source = 0;
        return false;
    }
    alSourcei(s_cd.source, AL_SOURCE_UNSPATIALISED, 1);
    for (std::vector<uint8_t>& samples : s_cd.samples)
        samples.resize(static_cast<size_t>(kSectorsPerBuffer) * kCdSectorBytes);
    return true;
}

// Reads sectors into every free buffer and queues them; a read that fails
// ends the play where it stands.
void Fill()
{
    for (int index = 0; index < kBuffers && s_cd.readLba < s_cd.playEnd; ++index) {
        const bool queued =
            std::any_of(s_cd.queue.begin(), s_cd.queue.end(), [index](const Queued& q) { return q.index == index; });
        if (queued)
            continue;
        const int32_t count = std::min(kSectorsPerBuffer, s_cd.playEnd - s_cd.readLba);
        if (!HostCd_Drive()->ReadAudio(s_cd.readLba, count, s_cd.samples[index].data())) {
            s_cd.playEnd = s_cd.readLba;
            return;
        }
        alBufferData(s_cd.buffers[index], AL_FORMAT_STEREO16, s_cd.samples[index].data(), count * kCdSectorBytes,
                     kCdRate);
        alSourceQueueBuffers(s_cd.source, 1, &s_cd.buffers[index]);
        s_cd.queue.push_back({index, count});
        s_cd.readLba += count;
    }
}

// Drops the buffers played, reads on, and notices the end of the play.
void Advance()
{
    if (s_cd.mode == Mode::Stopped)
        return;
    int32_t processed = 0;
    alGetSourcei(s_cd.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !s_cd.queue.empty(); --processed) {
        uint32_t id = 0;
        alSourceUnqueueBuffers(s_cd.source, 1, &id);
        s_cd.headLba += s_cd.queue.front().sectors;
        s_cd.queue.pop_front();
    }
    if (s_cd.mode == Mode::Paused)
        return;
    Fill();
    if (s_cd.queue.empty()) {
        s_cd.mode = Mode::Stopped;
        s_cd.position = s_cd.headLba;
        return;
    }
    int32_t state = AL_STOPPED;
    alGetSourcei(s_cd.source, AL_SOURCE_STATE, &state);
    // A source that ran dry before its refill goes on with it.
    if (state != AL_PLAYING)
        alSourcePlay(s_cd.source);
}

int32_t Position()
{
    if (s_cd.mode == Mode::Stopped)
        return s_cd.position;
    Advance();
    if (s_cd.mode == Mode::Stopped)
        return s_cd.position;
    int32_t offset = 0;
    alGetSourcei(s_cd.source, AL_SAMPLE_OFFSET, &offset);
    return std::min(s_cd.headLba + offset / kCdFramesPerSector, s_cd.playEnd);
}

void Stop()
{
    const int32_t at = Position();
    StopSource();
    s_cd.mode = Mode::Stopped;
    s_cd.position = at;
}

// The drive's state, the table of contents read once a disc is in, and a
// disc gone ending its play.
CdDriveState Refresh()
{
    const CdDriveState state = HostCd_Drive()->State();
    if (state != CdDriveState::Ready) {
        if (s_cd.mode != Mode::Stopped)
            StopSource();
        s_cd.mode = Mode::Stopped;
        s_cd.hasToc = false;
    } else if (!s_cd.hasToc) {
        s_cd.hasToc = HostCd_Drive()->ReadToc(&s_cd.toc);
        s_cd.position = s_cd.hasToc ? FirstLba() : 0;
    }
    return state;
}

void Msf(char* text, size_t size, int64_t frames)
{
    snprintf(text, size, "%02lld:%02lld:%02lld", static_cast<long long>(frames / (60 * kCdSectorsPerSecond)),
             static_cast<long long>(frames / kCdSectorsPerSecond % 60),
             static_cast<long long>(frames % kCdSectorsPerSecond));
}

void FormatPosition(char* text, size_t size, int32_t lba)
{
    const int64_t address = static_cast<int64_t>(lba) + kAddressOffset;
    if (s_cd.format == TimeFormat::Milliseconds) {
        snprintf(text, size, "%lld", static_cast<long long>(address * 1000 / kCdSectorsPerSecond));
    } else if (s_cd.format == TimeFormat::Msf) {
        Msf(text, size, address);
    } else {
        const size_t at = TrackAt(lba);
        char within[16];
        Msf(within, sizeof within, lba - s_cd.toc.tracks[at].startLba);
        snprintf(text, size, "%02d:%s", s_cd.toc.tracks[at].number, within);
    }
}

void FormatLength(char* text, size_t size, int32_t sectors)
{
    if (s_cd.format == TimeFormat::Milliseconds)
        snprintf(text, size, "%lld", static_cast<long long>(sectors) * 1000 / kCdSectorsPerSecond);
    else
        Msf(text, size, sectors);
}

// Up to four numbers separated by ':'; false for anything else.
bool Fields(const std::string& word, long fields[4], int* count)
{
    *count = 0;
    const char* p = word.c_str();
    while (*count < 4) {
        if (*p < '0' || *p > '9')
            return false;
        char* end = nullptr;
        fields[(*count)++] = strtol(p, &end, 10);
        if (*end == '\0')
            return true;
        if (*end != ':')
            return false;
        p = end + 1;
    }
    return false;
}

// A position word in the time format in force, as a sector; false when it
// is none or lies past the disc's end. A position before the first track
// is its start.
bool ParsePosition(const std::string& word, int32_t* lba)
{
    if (strcasecmp(word.c_str(), "start") == 0 || strcasecmp(word.c_str(), "end") == 0) {
        *lba = strcasecmp(word.c_str(), "start") == 0 ? FirstLba() : s_cd.toc.leadoutLba;
        return true;
    }
    long f[4] = {};
    int count = 0;
    if (!Fields(word, f, &count))
        return false;
    // A field that alone reaches past the disc's last address is refused
    // before the sums, which then stay far from overflowing.
    const int64_t reach = static_cast<int64_t>(s_cd.toc.leadoutLba) + kAddressOffset;
    const auto fits = [reach](long field, int64_t framesEach) { return field <= reach / framesEach; };
    constexpr int64_t kMinute = 60 * kCdSectorsPerSecond;
    int64_t at = 0;
    if (s_cd.format == TimeFormat::Milliseconds) {
        if (count != 1 || f[0] > (reach + 1) * 1000 / kCdSectorsPerSecond)
            return false;
        at = static_cast<int64_t>(f[0]) * kCdSectorsPerSecond / 1000 - kAddressOffset;
    } else if (s_cd.format == TimeFormat::Msf) {
        if (count > 3 || !fits(f[0], kMinute) || !fits(f[1], kCdSectorsPerSecond) || !fits(f[2], 1))
            return false;
        at = (static_cast<int64_t>(f[0]) * 60 + f[1]) * kCdSectorsPerSecond + f[2] - kAddressOffset;
    } else {
        const CdTrack* track = Track(f[0]);
        if (track == nullptr || !fits(f[1], kMinute) || !fits(f[2], kCdSectorsPerSecond) || !fits(f[3], 1))
            return false;
        at = track->startLba + (static_cast<int64_t>(f[1]) * 60 + f[2]) * kCdSectorsPerSecond + f[3];
    }
    if (at > s_cd.toc.leadoutLba)
        return false;
    *lba = static_cast<int32_t>(std::max<int64_t>(at, FirstLba()));
    return true;
}

int Play(const MciWords& words)
{
    int32_t from = -1;
    int32_t to = s_cd.toc.leadoutLba;
    // A bare play goes on from a pause.
    if (words.size() == 2 && s_cd.mode == Mode::Paused) {
        s_cd.mode = Mode::Playing;
        alSourcePlay(s_cd.source);
        return 0;
    }
    for (size_t i = 2; i < words.size(); i += 2) {
        int32_t* target = Mci_WordIs(words, i, "from") ? &from : (Mci_WordIs(words, i, "to") ? &to : nullptr);
        if (target == nullptr || i + 1 >= words.size() || !ParsePosition(words[i + 1], target))
            return kMciErrorOutOfRange;
    }
    if (from < 0)
        from = Position();
    if (from > to)
        return kMciErrorOutOfRange;
    if (!MakeSource())
        return kMciErrorCannotPlay;
    StopSource();
    s_cd.readLba = s_cd.headLba = from;
    s_cd.playEnd = to;
    s_cd.mode = Mode::Playing;
    Fill();
    if (s_cd.queue.empty()) {
        s_cd.mode = Mode::Stopped;
        s_cd.position = from;
        return from < to ? kMciErrorReadFailed : 0;
    }
    alSourcePlay(s_cd.source);
    return 0;
}

int Status(const MciWords& words, CdDriveState state, char* reply, size_t replySize)
{
    char text[32];
    const bool present = state == CdDriveState::Ready && s_cd.hasToc;
    if ((Mci_WordIs(words, 2, "media") && Mci_WordIs(words, 3, "present")) || Mci_WordIs(words, 2, "ready")) {
        Mci_Reply(reply, replySize, present ? "true" : "false");
        return 0;
    }
    if (Mci_WordIs(words, 2, "time") && Mci_WordIs(words, 3, "format")) {
        const char* names[] = {"milliseconds", "msf", "tmsf"};
        Mci_Reply(reply, replySize, names[static_cast<int>(s_cd.format)]);
        return 0;
    }
    if (Mci_WordIs(words, 2, "mode")) {
        const char* mode = state == CdDriveState::TrayOpen ? "open" : "not ready";
        if (present)
            mode = s_cd.mode == Mode::Playing ? "playing" : (s_cd.mode == Mode::Paused ? "paused" : "stopped");
        Mci_Reply(reply, replySize, mode);
        return 0;
    }
    if (!present)
        return kMciErrorNoMedia;
    // "... track N" names a track.
    const CdTrack* track = nullptr;
    const bool ofTrack = Mci_WordIs(words, words.size() - 2, "track");
    if (ofTrack && (track = Track(strtol(words.back().c_str(), nullptr, 10))) == nullptr)
        return kMciErrorOutOfRange;
    const size_t at = track != nullptr ? static_cast<size_t>(track - s_cd.toc.tracks.data()) : 0;
    if (Mci_WordIs(words, 2, "number") && Mci_WordIs(words, 3, "of") && Mci_WordIs(words, 4, "tracks")) {
        snprintf(text, sizeof text, "%zu", s_cd.toc.tracks.size());
    } else if (Mci_WordIs(words, 2, "length")) {
        FormatLength(text, sizeof text,
                     track != nullptr ? TrackEnd(at) - track->startLba : s_cd.toc.leadoutLba - FirstLba());
    } else if (Mci_WordIs(words, 2, "position")) {
        FormatPosition(text, sizeof text, track != nullptr ? track->startLba : Position());
    } else if (Mci_WordIs(words, 2, "start") && Mci_WordIs(words, 3, "position")) {
        FormatPosition(text, sizeof text, FirstLba());
    } else if (Mci_WordIs(words, 2, "current") && Mci_WordIs(words, 3, "track")) {
        snprintf(text, sizeof text, "%d", s_cd.toc.tracks[TrackAt(Position())].number);
    } else if (Mci_WordIs(words, 2, "type") && track != nullptr) {
        snprintf(text, sizeof text, "%s", track->audio ? "audio" : "other");
    } else {
        return kMciErrorBadCommand;
    }
    Mci_Reply(reply, replySize, text);
    return 0;
}

int Set(const MciWords& words)
{
    if (Mci_WordIs(words, 2, "time") && Mci_WordIs(words, 3, "format") && words.size() == 5) {
        if (Mci_WordIs(words, 4, "milliseconds") || Mci_WordIs(words, 4, "ms"))
            s_cd.format = TimeFormat::Milliseconds;
        else if (Mci_WordIs(words, 4, "msf"))
            s_cd.format = TimeFormat::Msf;
        else if (Mci_WordIs(words, 4, "tmsf"))
            s_cd.format = TimeFormat::Tmsf;
        else
            return kMciErrorBadCommand;
        return 0;
    }
    if (Mci_WordIs(words, 2, "door") && words.size() == 4) {
        if (Mci_WordIs(words, 3, "open")) {
            Stop();
            s_cd.hasToc = false;
            return HostCd_Drive()->OpenTray() ? 0 : kMciErrorBadCommand;
        }
        if (Mci_WordIs(words, 3, "closed"))
            return HostCd_Drive()->CloseTray() ? 0 : kMciErrorBadCommand;
    }
    return kMciErrorBadCommand;
}

// The commands that need a disc.
int DiscCommand(const MciWords& words)
{
    const char* verb = words[0].c_str();
    if (strcasecmp(verb, "play") == 0)
        return Play(words);
    if (strcasecmp(verb, "stop") == 0) {
        Stop();
    } else if (strcasecmp(verb, "pause") == 0) {
        if (s_cd.mode == Mode::Playing) {
            alSourcePause(s_cd.source);
            s_cd.mode = Mode::Paused;
        }
    } else if (strcasecmp(verb, "resume") == 0) {
        if (s_cd.mode == Mode::Paused) {
            alSourcePlay(s_cd.source);
            s_cd.mode = Mode::Playing;
        }
    } else if (strcasecmp(verb, "seek") == 0) {
        int32_t to = 0;
        if (!Mci_WordIs(words, 2, "to") || words.size() != 4 || !ParsePosition(words[3], &to))
            return kMciErrorOutOfRange;
        Stop();
        s_cd.position = to;
    } else {
        return kMciErrorBadCommand;
    }
    return 0;
}

}  // namespace

int MciCd_Command(const MciWords& words, char* reply, size_t replySize)
{
    ICdDrive* drive = HostCd_Drive();
    // No drive: nothing answers, as this platform always did.
    if (!drive->Open())
        return 0;
    const char* verb = words[0].c_str();
    if (strcasecmp(verb, "close") == 0) {
        MciCd_Reset();
        return 0;
    }
    const CdDriveState state = Refresh();
    if (strcasecmp(verb, "open") == 0)
        return 0;
    if (strcasecmp(verb, "status") == 0)
        return Status(words, state, reply, replySize);
    if (strcasecmp(verb, "set") == 0)
        return Set(words);
    if (state != CdDriveState::Ready || !s_cd.hasToc)
        return kMciErrorNoMedia;
    return DiscCommand(words);
}

void MciCd_Poll()
{
    if (s_cd.mode == Mode::Playing)
        Advance();
}

void MciCd_Reset()
{
    StopSource();
    if (s_cd.source != 0) {
        alDeleteSources(1, &s_cd.source);
        alDeleteBuffers(kBuffers, s_cd.buffers);
    }
    s_cd = CdDevice{};
    HostCd_Drive()->Close();
}
