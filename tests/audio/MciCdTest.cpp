// The CD audio device of this platform's media command sender, on a fake
// drive: the table of contents in each time format, play ranges read
// digitally and mixed by the library (offline, block by block, the sender
// polled between blocks as each frame does), pause, resume, stop, seek, the
// end of a play, the tray, unreadable sectors, and no drive at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "FakeCdDrive.h"
#include "audio/CDAudio.h"
#include "audio/Mci.h"

namespace {

// Track 1: 2:00 (9000 sectors), track 2: 3:30:15, track 3: 0.4 s.
const std::vector<int32_t> kDisc = {9000, 15765, 30};

// The drive is built with the fixture, so it is installed before SetUp runs and is still installed
// in TearDown. Tests drive the sender either by raw command text through Ask or by the CDAudio_
// operations, and only Play moves time on: nothing advances between two calls unless blocks are
// mixed.
class MciCd : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // With one channel each mixed float is one frame, so Mix<float>(4800) is 0.1 s at 48 kHz
        // and its samples compare directly with TrackLevel.
        UseDevice(AL_FORMAT_MONO_FLOAT32);
        drive.Insert(kDisc);
    }
    void TearDown() override
    {
        // The sender is shared by the whole process, so it is reset here, while the fake drive and
        // the audio test's context still exist; otherwise a play or time format could reach the
        // next test.
        Mci_LinuxSender_Reset();
        AudioTest::TearDown();
    }
    // Sends one command and checks its error code, 0 unless the test expects another, then returns
    // the reply text.
    std::string Ask(const char* command, int expected = 0)
    {
        // Filled beforehand so that a reply the sender cleared ("") differs from one it never
        // wrote ("x").
        char reply[64] = "x";
        EXPECT_EQ(Mci_LinuxSender()->Send(command, reply, sizeof reply), expected) << command;
        return reply;
    }
    // Mixes seconds of output in 0.1 s blocks, polling between them; the
    // loudest sample.
    float Play(double seconds)
    {
        float loudest = 0.0f;
        // The half rounds to the nearest block, so a product just under a whole number does not
        // lose one: 1.2 s is 12 blocks.
        for (int block = 0; block < static_cast<int>(seconds * 10 + 0.5); ++block) {
            for (float sample : Mix<float>(4800))
                loudest = std::max(loudest, std::fabs(sample));
            // Polling after each block lets the sender follow the play as it runs; without it the
            // end of a play or a failed read would not be noticed in time.
            Mci_LinuxSender_Poll();
        }
        // A result of 0 proves the whole stretch silent. A track's level proves that no
        // higher-numbered track sounded, but a quieter track or a gap would not show.
        return loudest;
    }
    // The level of a track's samples after conversion to float: track 2 is 2000 / 32768, about
    // 0.061. Neighbouring tracks differ by about 0.03, far more than the 1e-4 the tests allow.
    static float TrackLevel(int track) { return static_cast<float>(track * 1000) / 32768.0f; }

    FakeCdDrive drive;
};

TEST_F(MciCd, TheTableOfContentsAnswersInEachTimeFormat)
{
    struct Case {
        const char* format;
        const char* query;
        const char* reply;
    };
    // A second is 75 sectors. Lengths are plain: 15765 sectors are 210 s and 15 frames, or 210200
    // ms. Positions in msf and ms add the 150 frames before sector 0: track 2 at sector 9000
    // becomes 9150 frames, 02:02:00. In tmsf a position is a track and the offset within it, so a
    // track's own start is all zeros.
    for (const Case& c : {
             Case{"tmsf", "status cdaudio number of tracks", "3"},
             Case{"tmsf", "status cdaudio length", "05:30:45"},  // 24795 sectors
             Case{"tmsf", "status cdaudio length track 2", "03:30:15"},
             Case{"tmsf", "status cdaudio position track 2", "02:00:00:00"},
             Case{"tmsf", "status cdaudio position", "01:00:00:00"},
             Case{"msf", "status cdaudio position track 2", "02:02:00"},  // addresses start at 00:02:00
             Case{"msf", "status cdaudio start position", "00:02:00"},
             Case{"ms", "status cdaudio length track 2", "210200"},
             Case{"milliseconds", "status cdaudio position track 3", "332200"},
             Case{"ms", "status cdaudio time format", "milliseconds"},
             Case{"tmsf", "status cdaudio type track 1", "audio"},
             Case{"tmsf", "status cdaudio media present", "true"},
             Case{"tmsf", "status cdaudio mode", "stopped"},
         }) {
        Ask((std::string("set cdaudio time format ") + c.format + " wait").c_str());
        EXPECT_EQ(Ask(c.query), c.reply) << c.format << ": " << c.query;
    }
    Ask("status cdaudio length track 4", kMciErrorOutOfRange);
    Ask("set cdaudio time format frames", kMciErrorBadCommand);
    // The player's own operations over them.
    EXPECT_TRUE(CDAudio_IsPresent());
    // The loop left the format at tmsf, yet these lengths and positions come back in milliseconds:
    // the player's operations do not depend on the format last set by a command.
    EXPECT_EQ(CDAudio_GetTrackCount(), 3);
    EXPECT_EQ(CDAudio_GetTrackLength(2), 210200);
    EXPECT_EQ(CDAudio_GetLength(), 330600);
    EXPECT_EQ(CDAudio_GetTrack(), 1);
    EXPECT_EQ(CDAudio_GetPosition(), 2000);
    // Questions about the disc are answered from its table alone, without reading a sector.
    EXPECT_TRUE(drive.reads.empty());
}

TEST_F(MciCd, ATrackPlaysFromTheDiscThroughTheLibraryAndPausesWhereItIs)
{
    CDAudio_Play(2, 2);  // "play cdaudio from 2 to 3"
    EXPECT_TRUE(CDAudio_IsPlaying());
    // The first sectors are read by the play command itself, before any block is mixed or polled,
    // and they start at track 2's first sector.
    ASSERT_FALSE(drive.reads.empty());
    EXPECT_EQ(drive.reads.front().first, 9000);
    EXPECT_NEAR(Play(1.2), TrackLevel(2), 1e-4f);
    EXPECT_EQ(CDAudio_GetTrack(), 2);
    // 1.2 s played: whole seconds in tmsf, milliseconds from 00:02:00.
    EXPECT_EQ(CDAudio_GetTrackPosition(), 1000);
    const int position = CDAudio_GetPosition();
    // Lead-in of 2 s, track 1's 120 s and the 1.2 s played; the 30 ms allowed is a little over two
    // sectors of 13.3 ms.
    EXPECT_NEAR(position, 2000 + 120000 + 1200, 30);

    CDAudio_Pause();
    EXPECT_TRUE(CDAudio_IsPaused());
    EXPECT_EQ(Play(0.5), 0.0f);
    // Exact, since the silent blocks mixed during the pause must not move the position.
    EXPECT_EQ(CDAudio_GetPosition(), position);
    CDAudio_Resume();
    EXPECT_TRUE(CDAudio_IsPlaying());
    EXPECT_NEAR(Play(0.3), TrackLevel(2), 1e-4f);
    EXPECT_GT(CDAudio_GetPosition(), position + 250);

    CDAudio_Stop();
    EXPECT_EQ(Ask("status cdaudio mode"), "stopped");
    EXPECT_EQ(Play(0.2), 0.0f);
    // Played again with no start: on from where it stopped.
    const int stopped = CDAudio_GetPosition();
    Ask("play cdaudio");
    // A sector lasts 13.3 ms, so 14 allows for a restart on a sector boundary.
    EXPECT_NEAR(CDAudio_GetPosition(), stopped, 14);
    CDAudio_Stop();
}

TEST_F(MciCd, APlayEndsAtItsLastSectorAndStandsThere)
{
    Ask("set cdaudio time format tmsf");
    // With no end given the play runs to the lead-out. Track 3 lasts 0.4 s, so the 1 s mixed below
    // goes well past it.
    Ask("play cdaudio from 3");
    EXPECT_EQ(Ask("status cdaudio mode"), "playing");
    EXPECT_NEAR(Play(1.0), TrackLevel(3), 1e-4f);
    EXPECT_EQ(Ask("status cdaudio mode"), "stopped");
    // No track starts at the lead-out, so it is told as the last track plus its full 30 sectors.
    EXPECT_EQ(Ask("status cdaudio position"), "03:00:00:30");
    // Tracks 1 and 2 end where the next begins: nothing of track 3 sounds.
    Ask("play cdaudio from 1:1:59:70 to 2");
    // The start is sector 119 * 75 + 70 = 8995, five before track 2. The end is exclusive: one
    // sector of track 2 would double the peak.
    EXPECT_NEAR(Play(0.5), TrackLevel(1), 1e-4f);
    EXPECT_EQ(Ask("status cdaudio position"), "02:00:00:00");
}

TEST_F(MciCd, SeeksAndBadPositions)
{
    struct Case {
        const char* format;
        const char* seek;
        int error;
        const char* position;  // in tmsf
    };
    // The rows run in order on one sender: a refused seek leaves the position alone, so its row
    // expects the place the row before it reached. Fields left out at the end count as 0, and
    // 122000 ms is 9150 frames, less 150 sector 9000, the start of track 2.
    for (const Case& c : {
             Case{"tmsf", "seek cdaudio to 2:1:0", 0, "02:01:00:00"},
             Case{"tmsf", "seek cdaudio to 2:2:5", 0, "02:02:05:00"},  // cd_set_track_position's form
             Case{"msf", "seek cdaudio to 0:2:0", 0, "01:00:00:00"},
             Case{"ms", "seek cdaudio to 0", 0, "01:00:00:00"},  // before the first track: its start
             Case{"ms", "seek cdaudio to 122000", 0, "02:00:00:00"},
             Case{"tmsf", "seek cdaudio to end", 0, "03:00:00:30"},
             Case{"tmsf", "seek cdaudio to 7", kMciErrorOutOfRange, "03:00:00:30"},
             Case{"ms", "seek cdaudio to 999999999", kMciErrorOutOfRange, "03:00:00:30"},
             Case{"tmsf", "seek cdaudio to 1:x", kMciErrorOutOfRange, "03:00:00:30"},
             Case{"tmsf", "seek cdaudio to start", 0, "01:00:00:00"},
         }) {
        Ask((std::string("set cdaudio time format ") + c.format).c_str());
        Ask(c.seek, c.error);
        // The seek is read in the row's format, but the outcome is always asked in tmsf so that
        // the rows compare alike.
        Ask("set cdaudio time format tmsf");
        EXPECT_EQ(Ask("status cdaudio position"), c.position) << c.seek;
    }
    Ask("set cdaudio time format tmsf");
    // An end before the start is refused and no play begins.
    Ask("play cdaudio from 2 to 1", kMciErrorOutOfRange);
    EXPECT_EQ(Ask("status cdaudio mode"), "stopped");
}

// Each field is held to the disc before any sum is made of the fields, so a
// number of any length is refused; the last address the disc holds (the
// lead-out, 24795 + 150 frames) is still reached in every format.
TEST_F(MciCd, PositionsPastTheDiscAreRefusedHoweverLongTheirNumbers)
{
    struct Case {
        const char* format;
        const char* position;
        bool held;
    };
    // Milliseconds round down to frames: 332613 * 75 / 1000 is 24945, the lead-out, while 332614
    // gives 24946, one too far. Seconds and frames may exceed 59 and 74, so 0:332:45 is also
    // 24945. The long numbers sit at or beyond the 64-bit limit, where multiplying or adding first
    // would overflow and could wrap back onto the disc.
    for (const Case& c : {
             Case{"ms", "332613", true},
             Case{"ms", "332614", false},
             Case{"ms", "99999999999999999", false},
             Case{"ms", "9223372036854775807", false},
             Case{"ms", "99999999999999999999999", false},
             Case{"msf", "5:32:45", true},
             Case{"msf", "0:0:24945", true},
             Case{"msf", "0:332:45", true},
             Case{"msf", "0:0:24946", false},
             Case{"msf", "5:32:46", false},
             Case{"msf", "99999999999999999", false},
             Case{"msf", "99999999999999999:0:0", false},
             Case{"msf", "0:9223372036854775807:0", false},
             Case{"msf", "0:0:9223372036854775807", false},
             Case{"tmsf", "3:0:0:30", true},
             Case{"tmsf", "1:0:0:24795", true},
             Case{"tmsf", "1:5:30:45", true},
             Case{"tmsf", "1:0:0:24796", false},
             Case{"tmsf", "3:0:0:31", false},
             Case{"tmsf", "1:99999999999999999", false},
             Case{"tmsf", "1:0:9223372036854775807", false},
             Case{"tmsf", "1:0:0:99999999999999999", false},
             Case{"tmsf", "9223372036854775807:0:0:0", false},
         }) {
        Ask("set cdaudio time format tmsf");
        // Starting from track 1 makes a refused seek visible: the position must still be
        // 01:00:00:00, not the lead-out.
        Ask("seek cdaudio to start");
        Ask((std::string("set cdaudio time format ") + c.format).c_str());
        const int error = c.held ? 0 : kMciErrorOutOfRange;
        Ask((std::string("seek cdaudio to ") + c.position).c_str(), error);
        Ask("set cdaudio time format tmsf");
        EXPECT_EQ(Ask("status cdaudio position"), c.held ? "03:00:00:30" : "01:00:00:00")
            << c.format << ": " << c.position;
        if (c.held)
            continue;
        // A refused position must fail in a play too, both as its start and as its end, and leave
        // the device stopped.
        Ask((std::string("set cdaudio time format ") + c.format).c_str());
        Ask((std::string("play cdaudio from ") + c.position).c_str(), error);
        Ask((std::string("play cdaudio from start to ") + c.position).c_str(), error);
        EXPECT_EQ(Ask("status cdaudio mode"), "stopped") << c.format << ": " << c.position;
    }
    // Neither the seeks nor the refused plays got as far as reading audio.
    EXPECT_TRUE(drive.reads.empty());
}

TEST_F(MciCd, AnUnreadableSectorEndsThePlayThere)
{
    // The fake fails a read as a whole if it runs past sector 9040, so the readable sectors 9030
    // to 9039 are lost with it and the play ends at 9030.
    drive.unreadableFrom = 9000 + 40;
    CDAudio_Play(2, 3);
    EXPECT_NEAR(Play(1.0), TrackLevel(2), 1e-4f);
    // A read failing midway raises no error: what was already read is heard, then the device
    // simply stops.
    EXPECT_FALSE(CDAudio_IsPlaying());
    Ask("set cdaudio time format msf");
    EXPECT_EQ(Ask("status cdaudio position"), "02:02:30");  // 9030 + 150: the last whole buffer read
    // Now even the first read fails, and that one is reported by the play command itself.
    drive.unreadableFrom = 0;
    Ask("play cdaudio from 1", kMciErrorReadFailed);
}

TEST_F(MciCd, TheDoorAndTheDisc)
{
    CDAudio_Play(1, 1);
    CDAudio_OpenDoor();
    EXPECT_TRUE(drive.trayOpen);
    EXPECT_EQ(Ask("status cdaudio mode"), "open");
    EXPECT_FALSE(CDAudio_IsPresent());
    EXPECT_FALSE(CDAudio_IsPlaying());
    EXPECT_EQ(CDAudio_GetTrackCount(), 0);
    EXPECT_EQ(Play(0.2), 0.0f);
    // Opening the door ended the play; while it stays open a new play is refused for want of a
    // disc.
    Ask("play cdaudio", kMciErrorNoMedia);
    CDAudio_CloseDoor();
    EXPECT_FALSE(drive.trayOpen);
    EXPECT_TRUE(CDAudio_IsPresent());
    // Another disc went in: its own table is read.
    drive.Insert({750});
    // Opening and closing the door is what makes the sender take up the new table: 750 sectors are
    // 10 s.
    CDAudio_OpenDoor();
    CDAudio_CloseDoor();
    EXPECT_EQ(CDAudio_GetTrackCount(), 1);
    EXPECT_EQ(CDAudio_GetTrackLength(1), 10000);
    // An empty drive is a drive without a disc.
    drive.Insert({});
    // Here the change is noticed through a new start of the player instead of the door.
    CDAudio_Init();
    EXPECT_FALSE(CDAudio_IsPresent());
    EXPECT_EQ(Ask("status cdaudio mode"), "not ready");
    Ask("status cdaudio number of tracks", kMciErrorNoMedia);
}

TEST_F(MciCd, WithoutADriveEveryCommandAnswersNothing)
{
    drive.present = false;
    // Each command succeeds with error 0 and an empty reply, so a machine without a drive looks
    // like one without a disc rather than a failure.
    for (const char* command : {"open cdaudio", "status cdaudio media present", "status cdaudio mode",
                                "status cdaudio number of tracks", "play cdaudio from 1", "set cdaudio door open"})
        EXPECT_EQ(Ask(command), "") << command;
    EXPECT_FALSE(CDAudio_IsPresent());
    EXPECT_EQ(CDAudio_GetTrackCount(), 0);
    EXPECT_TRUE(drive.reads.empty());
}

TEST(HostCdToc, ATableOfContentsFromADriveIsCheckedBeforeUse)
{
    const auto toc = [](std::vector<CdTrack> tracks, int32_t leadout) {
        CdToc made;
        made.tracks = std::move(tracks);
        made.leadoutLba = leadout;
        return made;
    };
    struct Case {
        CdToc toc;
        bool valid;
        const char* what;
    };
    // Numbers may start above 1 but must rise by one, starts must be at or after sector 0 and
    // strictly rising, and the lead-out must lie past the last start.
    for (const Case& c : {
             Case{toc({{1, 0, true}, {2, 100, true}}, 200), true, "two tracks"},
             Case{toc({{3, 150, true}}, 151), true, "one track numbered from 3"},
             Case{toc({}, 100), false, "no track"},
             Case{toc({{1, 0, true}, {2, 0, true}}, 200), false, "a track of no length"},
             Case{toc({{1, 100, true}, {2, 50, true}}, 200), false, "starts out of order"},
             Case{toc({{1, 0, true}, {3, 100, true}}, 200), false, "a number skipped"},
             Case{toc({{0, 0, true}}, 200), false, "track 0"},
             Case{toc({{1, -5, true}}, 200), false, "before the disc"},
             Case{toc({{1, 0, true}, {2, 100, true}}, 100), false, "the lead-out on the last track"},
         })
        EXPECT_EQ(HostCd_TocIsValid(c.toc), c.valid) << c.what;
    // A hundred tracks, sound in order and lead-out, fail only for going past 99, the most a CD
    // can hold; dropping the last makes the same table valid.
    std::vector<CdTrack> many;
    for (int32_t i = 0; i < 100; ++i)
        many.push_back({i + 1, i * 10, true});
    EXPECT_FALSE(HostCd_TocIsValid(toc(many, 2000)));
    many.pop_back();
    EXPECT_TRUE(HostCd_TocIsValid(toc(many, 2000)));
}

}  // namespace
