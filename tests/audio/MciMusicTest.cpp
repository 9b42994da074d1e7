// Music files on this platform's media command sender, MP3 above all:
// tests/audio/fixtures/tone440.mp3 is one second of a 440 Hz sine (peak
// 12000) at 44.1 kHz mono, made once with
//   lua5.4 tests/audio/fixtures/tone.lua tone440.raw 1 44100 440
//   lame -r -s 44.1 --bitwidth 16 --signed --little-endian -m m -b 64
//        --noreplaygain tone440.raw tone440.mp3
// (lame writes an info frame holding the exact length). The library mixes
// offline, block by block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "ConsoleTestSupport.h"
#include "SaveAreaFolders.h"
#include "audio/AudioMp3.h"
#include "audio/MediaFile.h"
#include "audio/Mci.h"
#include "io/SaveArea.h"

namespace {

// Reads the whole MP3 into memory. A missing fixture yields an empty vector, not an error, so it
// first shows as a failed open or size check in the test that wanted it.
std::vector<uint8_t> Fixture()
{
    std::ifstream in(std::string(AUDIO_FIXTURES) + "/tone440.mp3", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MciMusic : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // Play counts one sample as one frame, which holds only for mono output. With more
        // channels the same number of samples would cover less time and the position checks would
        // fail.
        UseDevice(AL_FORMAT_MONO_FLOAT32);
        // mkdtemp rewrites the X's of folder in place, so the array must be writable, and paths
        // can be built from it only after this call.
        ASSERT_NE(mkdtemp(folder), nullptr);
        folders = std::make_unique<SaveAreaFolders>(folder);
        // The capturing console is a member and dies with the fixture, so the pointer it replaces
        // is kept for TearDown to put back.
        previousDebug = DebugConsole;
        DebugConsole = &debug;
    }
    void TearDown() override
    {
        // Playback ends and the sender lets go of its files while the folder and the audio library
        // still exist. The base class tears down last for the same reason.
        MediaFile_Stop();
        Mci_LinuxSender_Reset();
        DebugConsole = previousDebug;
        folders.reset();
        for (const std::string& name : written)
            remove((std::string(folder) + "/" + name).c_str());
        // rmdir removes only an empty folder, so each file in written has to be deleted first.
        rmdir(folder);
        AudioTest::TearDown();
    }
    // The temporary stream closes at the end of its statement, so the file is complete on disk
    // before anything opens it. The name is recorded for TearDown to delete.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        written.push_back(name);
    }
    std::string Ask(const std::string& command, int expected = 0)
    {
        // The reply starts as "x" so that a sender that leaves it alone cannot pass for one that
        // answered with empty text.
        char reply[64] = "x";
        EXPECT_EQ(Mci_LinuxSender()->Send(command.c_str(), reply, sizeof reply), expected) << command;
        return reply;
    }
    // stoi throws on text that does not start with a number, so a missing answer such as the "x"
    // from Ask fails the test.
    int Number(const std::string& command) { return std::stoi(Ask(command)); }
    // The loudest sample of seconds of output.
    float Play(double seconds)
    {
        float loudest = 0.0f;
        // The device runs at 48000 frames a second: Play(0.5) mixes 24000 samples and moves a
        // playing file on by 500 ms.
        for (float sample : Mix<float>(static_cast<int32_t>(seconds * 48000)))
            loudest = std::max(loudest, std::fabs(sample));
        return loudest;
    }

    char folder[32] = "/tmp/mci-music-XXXXXX";
    std::unique_ptr<SaveAreaFolders> folders;
    std::vector<std::string> written;
    CaptureConsole debug;
    tagIConsole* previousDebug = nullptr;
};

TEST_F(MciMusic, AnMp3FileSeeksLoopsPausesAndAnswersItsStatus)
{
    // Judged by its content, whatever its name says.
    Write("theme.dat", Fixture());
    Ask("open \"" + std::string(folder) + "/theme.dat\" type mpegvideo alias m");
    Ask("set m time format milliseconds");
    EXPECT_EQ(Number("status m length"), 1000);
    EXPECT_EQ(Ask("status m mode"), "stopped");
    EXPECT_EQ(Ask("status m time format"), "milliseconds");

    Ask("play m");
    const float loudest = Play(0.5);
    // A peak of 12000 on the 16-bit scale is about 0.366. The margin leaves room for what lossy
    // coding and resampling from 44.1 kHz do to it.
    EXPECT_NEAR(loudest, 12000.0f / 32768.0f, 0.03f);
    EXPECT_NEAR(Number("status m position"), 500, 1);
    Ask("pause m");
    EXPECT_EQ(Ask("status m mode"), "paused");
    EXPECT_EQ(Play(0.2), 0.0f);
    EXPECT_NEAR(Number("status m position"), 500, 1);
    Ask("resume m");
    // Half a second is left and 0.6 are mixed, so the file runs out 0.1 seconds before the mix
    // does.
    Play(0.6);
    // Played to its end: stopped, standing at its length.
    EXPECT_EQ(Ask("status m mode"), "stopped");
    EXPECT_EQ(Number("status m position"), 1000);

    Ask("seek m to 750");
    EXPECT_EQ(Number("status m position"), 750);
    Ask("play m");
    Play(0.1);
    EXPECT_NEAR(Number("status m position"), 850, 1);
    // Stop leaves the position at 850; only the seek below takes it back to 0.
    Ask("stop m");
    EXPECT_NEAR(Number("status m position"), 850, 1);
    Ask("seek m to start");
    EXPECT_EQ(Number("status m position"), 0);
    Ask("seek m to 1001", kMciErrorOutOfRange);
    // Repeating starts over from the beginning of the file, not from 900: 900 + 1500 = 2400 ms,
    // which leaves 400 after two wraps. A loop back to 900 could never show 400.
    Ask("play m from 900 repeat");
    Play(1.5);
    EXPECT_EQ(Ask("status m mode"), "playing");
    EXPECT_NEAR(Number("status m position"), 400, 1);
    Ask("setaudio m volume to 500");
    Play(0.1);  // the gain ramps down over the first block
    // 500 out of 1000 is half gain, compared with the peak measured earlier and not with the
    // theoretical one. The block with the ramp is left out because its start is still louder.
    EXPECT_NEAR(Play(0.1), loudest / 2, 0.02f);
    Ask("close m");
    Ask("status m mode", kMciErrorUnknownDevice);
}

// A position is held to the file's length before it becomes frames, so a
// number of any length is refused and leaves the file where it stood.
TEST_F(MciMusic, PositionsPastTheFileAreRefusedHoweverLongTheirNumbers)
{
    Write("theme.mp3", Fixture());
    Ask("open \"" + std::string(folder) + "/theme.mp3\" type mpegvideo alias m");
    // The table below is built on a length of exactly 1000, so another length ends the test here.
    ASSERT_EQ(Number("status m length"), 1000);
    struct Case {
        const char* position;
        bool held;
    };
    // 1000 and end both name the last allowed position, and 1001 is the first refused.
    // 99999999999999999 fits in 64 bits but would overflow them once multiplied by 44100,
    // 9223372036854775807 is the largest signed 64-bit number, and the last entry fits no 64-bit
    // type.
    for (const Case& c : {
             Case{"1000", true},
             Case{"end", true},
             Case{"1001", false},
             Case{"21474837", false},
             Case{"99999999999999999", false},
             Case{"9223372036854775807", false},
             Case{"99999999999999999999999", false},
         }) {
        // Starting each case from 250 tells a refused seek, which stays at 250, from an accepted
        // one, which lands on 1000.
        Ask("seek m to 250");
        const int error = c.held ? 0 : kMciErrorOutOfRange;
        Ask(std::string("seek m to ") + c.position, error);
        EXPECT_EQ(Number("status m position"), c.held ? 1000 : 250) << c.position;
        if (c.held)
            continue;
        // A refused start position must refuse the whole command, with and without repeat: playing
        // from 250 instead would show in the mode.
        Ask(std::string("play m from ") + c.position, error);
        Ask(std::string("play m from ") + c.position + " repeat", error);
        EXPECT_EQ(Ask("status m mode"), "stopped") << c.position;
        EXPECT_EQ(Number("status m position"), 250) << c.position;
    }
}

TEST_F(MciMusic, DamagedMp3DataEndsWithThePlayersErrorLine)
{
    const std::vector<uint8_t> whole = Fixture();
    ASSERT_GT(whole.size(), 4000u);
    std::vector<uint8_t> damaged = whole;
    // Only 300 bytes inside the file change. Its size and its beginning stay intact, so the damage
    // can be found only by decoding.
    std::fill(damaged.begin() + 4000, damaged.begin() + 4300, 0x55);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const char* kDamaged = "The file's audio data is damaged or cut short.";
    const char* kNotMusic = "The file cannot be played here: it is missing or not a WAVE, Ogg Vorbis or MP3 file.";
    // Data that begins like an MP3 frame or an ID3 tag is taken for MP3 and reported as damaged,
    // even with no audio in it. Plain text matches none of the formats and gets the other message.
    for (const Case& c : {
             Case{"half.mp3", std::vector<uint8_t>(whole.begin(), whole.begin() + 4000), kDamaged},
             Case{"header.mp3", std::vector<uint8_t>(whole.begin(), whole.begin() + 300), kDamaged},
             Case{"overwritten.mp3", damaged, kDamaged},
             Case{"frame.mp3", {0xFF, 0xFB, 0x90, 0x00, 0, 0, 0, 0}, kDamaged},
             Case{"id3.mp3", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, kDamaged},
             Case{"text.mp3", {'h', 'e', 'l', 'l', 'o'}, kNotMusic},
         }) {
        Write(c.name, c.bytes);
        // Without clearing, the line of an earlier case would stay in the text and clutter this
        // one's failure message.
        debug.text.clear();
        MediaFile_Play(c.name, false);
        const std::string path = std::string(folder) + "/" + c.name;
        EXPECT_NE(debug.text.find("error opening mp3 file " + path + " - " + c.error + "\n"), std::string::npos)
            << c.name << ": " << debug.text;
        EXPECT_FALSE(MediaFile_IsPlaying()) << c.name;
    }
    // No data gives 0, the id that stands for no buffer.
    EXPECT_EQ(AudioMp3_DecodeToBuffer(nullptr, 0), 0u);
}

}  // namespace
