// The audio engine through the whole program: a game whose data file
// carries a WAVE sound starts the engine at preparation, plays the sound on
// the host's device (SDL's disk driver, so the mixed output is a file the
// test reads back) and ticks it every frame; with "-noaudio" nothing starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "WaveFixture.h"
#include "audio/FakeCdDrive.h"
#include "audio/CDAudio.h"
#include "audio/MediaFile.h"
#include "audio/Audio.h"
#include "audio/AudioVoice.h"
#include "audio/NBOpenAL.h"
#include "audio/NBOpenALContext.h"
#include "audio/Sound.h"
#include "audio/SoundSlot.h"
#include "e2e/GameRun.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace audio_game_test {

namespace {

// SDL's disk driver writes the mixed output to a file while it lives,
// quickly (1 ms a block) unless asked to keep the pace of real time.
struct DiskDriver {
    explicit DiskDriver(const std::string& file, bool realTime = false)
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        if (!realTime)
            setenv("SDL_DISKAUDIODELAY", "1", 1);
    }
    ~DiskDriver()
    {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }
    DiskDriver(const DiskDriver&) = delete;
    DiskDriver& operator=(const DiskDriver&) = delete;
};

// How long a sound may take to be played (or a group to load), in real time:
// far beyond what a second of sound takes on the most loaded machine, so that
// only a dead device (or a decoder or loader that never runs) reaches it.
constexpr auto kDeadDevice = std::chrono::minutes(2);

// Runs frames, each after the device has mixed one more block, until done()
// answers true; false when it still answers false after kDeadDevice. Each
// frame runs with the audio library's lock held, so the device waits while a
// frame runs and mixes while none does: what a frame sees of a playing sound
// moves on by the blocks mixed between frames (one, or a few when the device
// outpaces the test's turn), however slow the frames or the machine are.
// No count of blocks bounds the wait: a stream's decoder runs on a thread of
// its own, which a loaded machine may leave behind the device for many
// blocks; the voice waits for it, and done() follows the voice.
template <typename Done>
bool FramesInStepWithTheDevice(GameRun& run, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + kDeadDevice;
    while (!done()) {
        int64_t mixed = 0;
        {
            NBOpenALLock hold;
            mixed = LastMixTime.load();
            run.Frames(1);
        }
        // The device runs on its own thread: its next block comes when the
        // host's thread gets to it.
        while (LastMixTime.load() == mixed) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (std::chrono::steady_clock::now() > deadline)
            return done();
    }
    return true;
}

std::string SoundGame(const std::string& wave)
{
    return "game name=\"Sound\" width=320 height=200\n"
           "options new_audio=1\n"
           "sound snd_beep file=\"" +
           wave +
           "\"\n"
           "room rm_one width=320 height=200 speed=30\n"
           "end\n";
}

std::vector<int16_t> Ramp()
{
    std::vector<int16_t> samples(4800);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(i) * 5 - 12000);
    return samples;
}

// The mixed output (stereo 32-bit floats) holds the samples once, whole,
// after silence: a sound at the listener is spread evenly over the two
// speakers.
void ExpectPlayedOnce(const std::string& mix, const std::vector<int16_t>& samples)
{
    FILE* file = fopen(mix.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<float> left;
    float frame[2];
    while (fread(frame, sizeof frame, 1, file) == 1) {
        EXPECT_EQ(frame[0], frame[1]);
        left.push_back(frame[0]);
    }
    fclose(file);
    const float share = 1.0f / std::sqrt(2.0f);
    size_t start = 0;
    while (start < left.size() && left[start] == 0.0f)
        ++start;
    ASSERT_GE(left.size(), start + samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(left[start + i], samples[i] / 32768.0f * share) << i;
    EXPECT_EQ(left[start + samples.size()], 0.0f);
}

TEST(AudioGameTest, AWaveSoundOfTheDataFilePlaysThroughTheDevice)
{
    GameRun run;
    const std::string wave = run.Folder() + "/beep.wav";
    const std::vector<int16_t> samples = Ramp();
    WriteWave(wave, samples);
    run.WriteGame(SoundGame(wave).c_str());
    const std::string mix = run.Folder() + "/mix.raw";
    std::optional<DiskDriver> disk(mix);
    run.Start();
    EXPECT_EQ(run.Frames(2), 2);
    EXPECT_TRUE(Audio_IsEngineActive());
    EXPECT_EQ(Audio_FindSound("snd_beep"), 0);
    const int32_t voice = Audio_PlaySimple(0, 1.0f, 0);
    ASSERT_GT(voice, kAudioVoiceThreshold);
    // The device plays on its own thread; frames tick on beside it.
    EXPECT_TRUE(FramesInStepWithTheDevice(run, [&] { return !Audio_IsPlaying(voice); }));
    EXPECT_EQ(run.Finish(), 0);
    disk.reset();

    ExpectPlayedOnce(mix, samples);
}

// A game whose create event plays an Ogg sound (compressed, decoded while it
// plays) with audio_play_sound and prints what the built-ins answer, and
// whose system event prints the audio system's status.
std::string OggGame(const std::string& ogg)
{
    const auto print = [](const std::string& call) { return call + "    call.i show_debug_message 1\n    popz.v\n"; };
    const auto key = [](const char* name) {
        return std::string("    push.s \"") + name +
               "\"\n    conv.s.v\n    push.v self.async_load\n"
               "    call.i ds_map_find_value 2\n    call.i show_debug_message 1\n    popz.v\n";
    };
    return "game name=\"Ogg\" width=64 height=48\n"
           "options new_audio=1\n"
           "builtin async_load\n"
           "sound snd_tone file=\"" +
           ogg +
           "\" kind=102\n"
           "code\n"
           ".entry o_player_create\n" +
           print("    push.i.i 0\n    conv.i.v\n    push.i.i 1\n    conv.i.v\n    push.i.i 0\n    conv.i.v\n"
                 "    call.i audio_play_sound 3\n") +
           print("    push.i.i 0\n    conv.i.v\n    call.i audio_sound_length 1\n") +
           "    exit.i\n"
           ".entry o_player_system\n" +
           key("event_type") + key("status") +
           "    exit.i\n"
           "end\n"
           "object o_player\n"
           "    event create code=o_player_create\n"
           "    event other 75 code=o_player_system\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_player x=0 y=0\n"
           "end\n";
}

TEST(AudioGameTest, AScriptPlaysAnOggSoundThroughTheDevice)
{
    GameRun run;
    run.WriteGame(OggGame(std::string(OGG_FIXTURES) + "/tone1s.ogg").c_str());
    const std::string mix = run.Folder() + "/mix.raw";
    std::optional<DiskDriver> disk(mix);
    run.Start();
    run.Frames(1);
    const std::string output = run.Output();
    // A voice id (400001 upward), then the sound's length in seconds.
    EXPECT_TRUE(std::regex_search(output, std::regex("\n4[0-9]{5}\n1\n"))) << output;
    EXPECT_NE(output.find("audio_system_status\navailable\n"), std::string::npos) << output;
    // The stream (a second) plays on while frames tick.
    EXPECT_TRUE(FramesInStepWithTheDevice(run, [] { return !Audio_IsPlaying(0); }));
    EXPECT_EQ(run.Finish(), 0);
    disk.reset();

    FILE* file = fopen(mix.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    float frame[2];
    float loudest = 0.0f;
    size_t frames = 0;
    size_t sounding = 0;
    while (fread(frame, sizeof frame, 1, file) == 1) {
        loudest = std::max(loudest, frame[0]);
        ++frames;
        sounding += frame[0] != 0.0f ? 1 : 0;
    }
    fclose(file);
    // The tone's peak, shared over two speakers.
    EXPECT_GT(loudest, 0.2f);
    EXPECT_GT(frames, 48000u);
    // Its second at the device's 48 kHz once, whole, however often its
    // decoder fell behind (a buffer of the stream is some 17,800 frames).
    EXPECT_NEAR(static_cast<double>(sounding), 48000.0, 480.0);
}

// A game whose music group (an Ogg sound decoded when loaded) lives in its
// own file: the create event loads it, the asynchronous event says so, and
// the sound then plays.
std::string GroupGame(const std::string& ogg)
{
    const auto print = [](const std::string& call) { return call + "    call.i show_debug_message 1\n    popz.v\n"; };
    const auto key = [](const char* name) {
        return std::string("    push.s \"") + name +
               "\"\n    conv.s.v\n    push.v self.async_load\n"
               "    call.i ds_map_find_value 2\n    call.i show_debug_message 1\n    popz.v\n";
    };
    const std::string play =
        "    push.i.i 0\n    conv.i.v\n    push.i.i 1\n    conv.i.v\n    push.i.i 0\n    conv.i.v\n"
        "    call.i audio_play_sound 3\n";
    return "game name=\"Groups\" width=64 height=48\n"
           "options new_audio=1\n"
           "builtin async_load\n"
           "audio_group audiogroup_default\n"
           "audio_group music\n"
           "sound snd_music file=\"" +
           ogg +
           "\" kind=103 group=1\n"
           "code\n"
           ".entry o_loader_create\n" +
           print(play) + print("    push.i.i 1\n    conv.i.v\n    call.i audio_group_load 1\n") +
           "    exit.i\n"
           ".entry o_loader_loaded\n" +
           key("type") + key("group_id") +
           print("    push.i.i 1\n    conv.i.v\n    call.i audio_group_load_progress 1\n") + print(play) +
           "    exit.i\n"
           "end\n"
           "object o_loader\n"
           "    event create code=o_loader_create\n"
           "    event other 72 code=o_loader_loaded\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_loader x=0 y=0\n"
           "end\n";
}

TEST(AudioGameTest, AnAudioGroupLoadsFromItsFileAndSaysSo)
{
    GameRun run;
    run.WriteGame(GroupGame(std::string(OGG_FIXTURES) + "/tone1s.ogg").c_str());
    run.Start();
    // The group loads on a thread of its own, however long a loaded machine
    // leaves it waiting.
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + kDeadDevice;
    while (std::chrono::steady_clock::now() < deadline) {
        run.Frames(1);
        output = run.Output();
        if (output.find("audiogroup_load\n") != std::string::npos)
            break;
        usleep(1000);
    }
    // Not loaded: the first play is refused; loading starts.
    EXPECT_NE(output.find("snd_music: Audio Group 1 is not loaded\n-1\n"), std::string::npos) << output;
    // The loading thread may print its decoding line before the call's result.
    EXPECT_TRUE(std::regex_search(output, std::regex("Audio group 1 -> Loading...\n(Decoding ogg [^\n]*\n)?1\n")))
        << output;
    // One event, with the group, then the sound plays.
    EXPECT_TRUE(std::regex_search(output, std::regex("audiogroup_load\n1\n100\n4[0-9]{5}\n"))) << output;
    run.Frames(3);
    output = run.Output();
    EXPECT_EQ(output.find("audiogroup_load"), output.rfind("audiogroup_load"));
    EXPECT_EQ(run.Finish(), 0);
}

TEST(AudioGameTest, NoAudioStartsNothing)
{
    GameRun run;
    const std::string wave = run.Folder() + "/beep.wav";
    WriteWave(wave, Ramp());
    run.WriteGame(SoundGame(wave).c_str());
    run.Start({"-noaudio"});
    EXPECT_EQ(run.Frames(2), 2);
    EXPECT_FALSE(Audio_IsEngineActive());
    EXPECT_EQ(Audio_PlaySimple(0, 1.0f, 0), -1);
    EXPECT_FALSE(Audio_Exists(0));
    EXPECT_EQ(Audio_GetType(0), -1);
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_EQ(Audio_GetSoundLength(0), -1.0f);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.Output().find("Falling back"), std::string::npos);
}

// A game whose first room's create event plays its sound at a point off to
// one side (x = 100, no falloff), before the engine has ticked once.
std::string SideGame(const std::string& wave)
{
    std::string play;
    for (const char* arg : {"1", "0", "1", "1000", "100", "0", "0", "100"})  // priority down to x
        play += std::string("    push.i.i ") + arg + "\n    conv.i.v\n";
    return "game name=\"Side\" width=64 height=48\n"
           "options new_audio=1\n"
           "sound snd_beep file=\"" +
           wave +
           "\"\n"
           "code\n"
           ".entry o_player_create\n" +
           play +
           "    push.i.i 0\n    conv.i.v\n    call.i audio_play_sound_at 9\n    popz.v\n"
           "    exit.i\n"
           "end\n"
           "object o_player\n"
           "    event create code=o_player_create\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_player x=0 y=0\n"
           "end\n";
}

TEST(AudioGameTest, ASoundPlayedAtAPointBeforeTheFirstTickIsHeardOnItsSideFromTheStart)
{
    GameRun run;
    const std::string wave = run.Folder() + "/beep.wav";
    WriteWave(wave, std::vector<int16_t>(9600, 12000));
    run.WriteGame(SideGame(wave).c_str());
    const std::string mix = run.Folder() + "/mix.raw";
    std::optional<DiskDriver> disk(mix);
    run.Start();
    EXPECT_EQ(run.Frames(2), 2);
    EXPECT_TRUE(FramesInStepWithTheDevice(run, [] { return !Audio_IsPlaying(0); }));
    EXPECT_EQ(run.Finish(), 0);
    disk.reset();

    // The listener looks along +z with +y up, so +x is on its left: every
    // frame of the sound is louder there, the first ones too.
    FILE* file = fopen(mix.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    float frame[2];
    size_t heard = 0;
    size_t wrongSide = 0;
    while (fread(frame, sizeof frame, 1, file) == 1) {
        if (frame[0] == 0.0f && frame[1] == 0.0f)
            continue;
        ++heard;
        wrongSide += std::fabs(frame[1]) >= std::fabs(frame[0]) ? 1 : 0;
    }
    fclose(file);
    EXPECT_GT(heard, 9000u);
    EXPECT_EQ(wrongSide, 0u);
}

// Reads the mixed output: every sample of both channels.
std::vector<float> ReadMix(const std::string& mix)
{
    std::vector<float> samples;
    FILE* file = fopen(mix.c_str(), "rb");
    if (file == nullptr)
        return samples;
    float frame[2];
    while (fread(frame, sizeof frame, 1, file) == 1)
        samples.insert(samples.end(), frame, frame + 2);
    fclose(file);
    return samples;
}

// A game that plays a queue of pieces it makes itself: 200 frames of 16-bit
// mono at the device's 48 kHz, the first at level 1000, the next at 2000 and
// so on. The create event queues two and plays the queue; each piece's
// playback event prints "piece played" and queues the next, up to eight.
// Two pieces are shorter than one block of the device, so every refill
// comes after the queue ran dry.
const char* kQueueGame = R"(game name="Queue" width=64 height=48
options new_audio=1
code
.entry queue_piece
    push.i.i 2
    conv.i.v
    push.i.i 0
    conv.i.v
    push.i.i 400
    conv.i.v
    call.i buffer_create 3
    pop.v.v self.piece
    push.i.i 400
    conv.i.v
    push.v self.pieces
    push.i.i 1
    conv.i.v
    add.v.v
    push.i.i 1000
    conv.i.v
    mul.v.v
    push.i.i 4
    conv.i.v
    push.i.i 0
    conv.i.v
    push.v self.piece
    call.i buffer_fill 5
    popz.v
    push.i.i 400
    conv.i.v
    push.i.i 0
    conv.i.v
    push.v self.piece
    push.v self.queue
    call.i audio_queue_sound 4
    popz.v
    push.v self.pieces
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v self.pieces
    exit.i
.entry o_player_create
    push.i.i 0
    conv.i.v
    pop.v.v self.pieces
    push.i.i 0
    conv.i.v
    push.i 48000
    conv.i.v
    push.i.i 4
    conv.i.v
    call.i audio_create_play_queue 3
    pop.v.v self.queue
    call.i queue_piece 0
    popz.v
    call.i queue_piece 0
    popz.v
    push.i.i 0
    conv.i.v
    push.i.i 1
    conv.i.v
    push.v self.queue
    call.i audio_play_sound 3
    popz.v
    exit.i
.entry o_player_played
    push.s "piece played"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.v self.pieces
    push.i.i 8
    conv.i.v
    set.v.v lt
    bf played
    call.i queue_piece 0
    popz.v
played:
    exit.i
end
script queue_piece code=queue_piece
object o_player
    event create code=o_player_create
    event other 74 code=o_player_played
end
room rm_main width=64 height=48 speed=30
    instance o_player x=0 y=0
end
)";

TEST(AudioGameTest, AQueueRefilledFromItsPlaybackEventPlaysEveryPieceThoughItRanDry)
{
    GameRun run;
    run.WriteGame(kQueueGame);
    const std::string mix = run.Folder() + "/mix.raw";
    std::optional<DiskDriver> disk(mix);
    run.Start();
    const auto played = [&] {
        const std::string output = run.Output();
        size_t count = 0;
        for (size_t at = output.find("piece played\n"); at != std::string::npos;
             at = output.find("piece played\n", at + 1))
            ++count;
        return count;
    };
    EXPECT_TRUE(FramesInStepWithTheDevice(run, [&] { return played() == 8; })) << run.Output();
    EXPECT_EQ(run.Finish(), 0);
    disk.reset();

    // Each piece once, whole and in order, on both speakers alike; nothing
    // else sounds.
    const std::vector<float> samples = ReadMix(mix);
    const float share = 1.0f / std::sqrt(2.0f);
    std::vector<size_t> frames(8, 0);
    std::vector<size_t> first(8, 0);
    std::vector<size_t> last(8, 0);
    for (size_t i = 0; i < samples.size(); i += 2) {
        ASSERT_EQ(samples[i], samples[i + 1]) << i;
        if (samples[i] == 0.0f)
            continue;
        const long piece = std::lround(samples[i] / share * 32768.0f / 1000.0f) - 1;
        ASSERT_TRUE(piece >= 0 && piece < 8) << samples[i];
        ASSERT_NEAR(samples[i], static_cast<float>((piece + 1) * 1000) / 32768.0f * share, 1e-6f);
        if (frames[piece]++ == 0)
            first[piece] = i;
        last[piece] = i;
    }
    for (size_t piece = 0; piece < 8; ++piece) {
        EXPECT_EQ(frames[piece], 200u) << "piece " << piece;
        if (piece > 0)
            EXPECT_GT(first[piece], last[piece - 1]) << "piece " << piece;
    }
}

std::string Print(const std::string& call)
{
    return call + "    call.i show_debug_message 1\n    popz.v\n";
}

// The mixed output holds the one second of tests/audio/fixtures/tone440.mp3
// (a 440 Hz tone, peak 12000) on both speakers.
void ExpectTheToneOnce(const std::string& mix)
{
    const std::vector<float> samples = ReadMix(mix);
    size_t loud = 0;
    size_t rises = 0;
    float loudest = 0.0f;
    for (size_t i = 2; i < samples.size(); i += 2) {
        loudest = std::max(loudest, samples[i]);
        loud += std::fabs(samples[i]) > 0.05f ? 1 : 0;
        rises += samples[i - 2] < 0.0f && samples[i] >= 0.0f ? 1 : 0;
        ASSERT_EQ(samples[i], samples[i + 1]) << i;
    }
    EXPECT_GT(loudest, 0.2f);
    EXPECT_NEAR(static_cast<double>(rises), 440.0, 5.0);
    EXPECT_GT(loud, 30000u);
}

// A game without the engine whose create event adds "music.mp3" as music
// (kind 1), plays it through the legacy layer and asks whether it plays.
const char* kMusicGame = R"(game name="Music" width=64 height=48
code
.entry o_player_create
    push.i.i 1
    conv.i.v
    push.i.i 1
    conv.i.v
    push.s "music.mp3"
    conv.s.v
    call.i sound_add 3
    call.i show_debug_message 1
    popz.v
    push.i.i 0
    conv.i.v
    call.i sound_play 1
    popz.v
    push.i.i 0
    conv.i.v
    call.i sound_isplaying 1
    call.i show_debug_message 1
    popz.v
    exit.i
end
object o_player
    event create code=o_player_create
end
room rm_main width=64 height=48 speed=30
    instance o_player x=0 y=0
end
)";

TEST(AudioGameTest, ALegacyGamePlaysItsMp3MusicThroughTheDevice)
{
    GameRun run;
    std::filesystem::copy_file(std::string(AUDIO_FIXTURES) + "/tone440.mp3", run.Folder() + "/music.mp3");
    run.WriteGame(kMusicGame);
    const std::string mix = run.Folder() + "/mix.raw";
    std::optional<DiskDriver> disk(mix);
    run.Start();
    run.Frames(1);
    // The sound's index, then "playing".
    EXPECT_NE(run.Output().find("\n0\n1\n"), std::string::npos) << run.Output();
    EXPECT_EQ(run.Output().find("error opening mp3"), std::string::npos) << run.Output();
    EXPECT_EQ(MediaFile_AliasNumber(), 1);
    // A second of music.
    EXPECT_TRUE(FramesInStepWithTheDevice(run, [] { return !MediaFile_IsPlaying(); }));
    EXPECT_EQ(run.Finish(), 0);
    disk.reset();

    ExpectTheToneOnce(mix);
}

// A game without the engine and without a sound of its own: its create
// event opens "music.mp3" with a media command and asks it to play from a
// position no file holds (refused: it stays stopped); its step event plays
// it on the third frame, past the slow first ones, and prints the music's
// mode and position every frame.
std::string CommandMusicGame()
{
    const auto command = [](const std::string& text) {
        return "    push.s \"" + text + "\"\n    conv.s.v\n    call.i MCI_command 1\n";
    };
    const auto status = [&](const char* what) { return Print(command(std::string("status bgm ") + what)); };
    return "game name=\"Commands\" width=64 height=48\ncode\n.entry o_player_create\n" +
           command("open music.mp3 type mpegvideo alias bgm") + "    popz.v\n" +
           command("play bgm from 9223372036854775807") + "    popz.v\n" + status("mode") +
           "    push.i.i 0\n    conv.i.v\n    pop.v.v self.ticks\n"
           "    exit.i\n.entry o_player_step\n"
           "    push.v self.ticks\n    push.i.i 1\n    conv.i.v\n    add.v.v\n    pop.v.v self.ticks\n"
           "    push.v self.ticks\n    push.i.i 3\n    conv.i.v\n    set.v.v eq\n    bf report\n" +
           command("play bgm") +
           "    popz.v\n"
           "report:\n" +
           Print("    push.s \"bgm\"\n    conv.s.v\n") + status("mode") + status("position") +
           "    exit.i\nend\n"
           "object o_player\n    event create code=o_player_create\n    event step code=o_player_step\nend\n"
           "room rm_main width=64 height=48 speed=30\n    instance o_player x=0 y=0\nend\n";
}

TEST(AudioGameTest, MusicOpenedByACommandPlaysInAGameOnTheLegacyLayer)
{
    GameRun run;
    std::filesystem::copy_file(std::string(AUDIO_FIXTURES) + "/tone440.mp3", run.Folder() + "/music.mp3");
    run.WriteGame(CommandMusicGame().c_str());
    const std::string mix = run.Folder() + "/mix.raw";
    // At the pace of real time: a block every 21 ms leaves the test's turn
    // time to come between any two blocks, so each frame sees the music
    // move on by one block.
    std::optional<DiskDriver> disk(std::in_place, mix, true);
    run.Start();
    EXPECT_FALSE(Audio_IsEngineActive());
    EXPECT_EQ(Sound_Count(), 0);
    // Played to its end (a second: 48000 samples), it stands stopped at its
    // length.
    EXPECT_TRUE(FramesInStepWithTheDevice(run, [&] {
        return run.Output().find("bgm\nstopped\n1000\n") != std::string::npos;
    })) << run.Output();
    EXPECT_EQ(run.Finish(), 0);
    disk.reset();

    const std::string output = run.Output();
    // The refused play left it stopped, until the third frame played it.
    EXPECT_NE(output.find("\nbgm\nstopped\n0\nbgm\nstopped\n0\nbgm\nplaying\n"), std::string::npos) << output;
    // Each frame's report: playing, at a position that only moves on, from
    // the start to near the end.
    const std::regex report("bgm\n(playing|stopped)\n([0-9]+)\n");
    std::vector<int> positions;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), report); it != std::sregex_iterator(); ++it)
        if ((*it)[1] == "playing")
            positions.push_back(std::stoi((*it)[2]));
    ASSERT_GT(positions.size(), 2u) << output;
    EXPECT_LT(positions.front(), 100);
    EXPECT_GT(positions.back(), 800);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));

    ExpectTheToneOnce(mix);
}

// A game whose create event asks the CD player about the disc and plays its
// second track, which ends the disc.
std::string CdGame()
{
    const auto call = [](const char* name, int args) {
        return std::string("    call.i ") + name + " " + std::to_string(args) + "\n";
    };
    return "game name=\"Disc\" width=64 height=48\ncode\n.entry o_player_create\n" + Print(call("cd_present", 0)) +
           Print(call("cd_number", 0)) + Print("    push.i.i 2\n    conv.i.v\n" + call("cd_track_length", 1)) +
           "    push.i.i 2\n    conv.i.v\n    push.i.i 2\n    conv.i.v\n" + call("cd_play", 2) + "    popz.v\n" +
           Print(call("cd_playing", 0)) + Print(call("cd_track", 0)) +
           "    exit.i\nend\n"
           "object o_player\n    event create code=o_player_create\nend\n"
           "room rm_main width=64 height=48 speed=30\n    instance o_player x=0 y=0\nend\n";
}

TEST(AudioGameTest, AGamePlaysATrackOfTheDiscInTheDrive)
{
    FakeCdDrive drive;
    drive.Insert({750, 30});  // 10 s, then 0.4 s
    GameRun run;
    run.WriteGame(CdGame().c_str());
    const std::string mix = run.Folder() + "/mix.raw";
    std::optional<DiskDriver> disk(mix);
    run.Start();
    run.Frames(1);
    // Present, two tracks, the second 400 ms long, playing track 2.
    EXPECT_NE(run.Output().find("\n1\n2\n400\n1\n2\n"), std::string::npos) << run.Output();
    // Track 2 is 0.4 s long.
    EXPECT_TRUE(FramesInStepWithTheDevice(run, [] { return !CDAudio_IsPlaying(); }));
    EXPECT_EQ(CDAudio_GetTrack(), 2);
    EXPECT_EQ(run.Finish(), 0);
    disk.reset();
    ASSERT_FALSE(drive.reads.empty());
    EXPECT_EQ(drive.reads.front().first, 750);

    // Track 2's samples (2000 on each channel) for 0.4 s, nothing of track 1.
    const std::vector<float> samples = ReadMix(mix);
    size_t heard = 0;
    for (float sample : samples) {
        if (sample == 0.0f)
            continue;
        ++heard;
        ASSERT_NEAR(sample, 2000.0f / 32768.0f, 1e-4f);
    }
    EXPECT_GT(heard, 2 * 16000u);
    EXPECT_LT(heard, 2 * 24000u);
}

}  // namespace

// A game that leaves the audio engine off plays its WAVE sound through the
// legacy layer: the create event's sound_play makes the sound's slot and
// plays it on the device, sound_isplaying says so, and the mixed output
// holds the sound's samples. The sound is the data file's, or one the
// create event adds from the file "added.wav" beside the game.
std::string LegacyGame(const std::string& wave, bool added)
{
    std::string game = "game name=\"Legacy\" width=64 height=48\n";
    if (!added)
        game += "sound snd_beep file=\"" + wave + "\"\n";
    game += "code\n.entry o_player_create\n";
    if (added) {
        game += "    push.i.i 1\n    conv.i.v\n    push.i.i 0\n    conv.i.v\n"
                "    push.s \"added.wav\"\n    conv.s.v\n    call.i sound_add 3\n    popz.v\n";
    }
    return game + "    push.i.i 0\n    conv.i.v\n    call.i sound_play 1\n    popz.v\n"
                  "    push.i.i 0\n    conv.i.v\n    call.i sound_isplaying 1\n"
                  "    call.i show_debug_message 1\n    popz.v\n"
                  "    exit.i\n"
                  "end\n"
                  "object o_player\n"
                  "    event create code=o_player_create\n"
                  "end\n"
                  "room rm_main width=64 height=48 speed=30\n"
                  "    instance o_player x=0 y=0\n"
                  "end\n";
}

TEST(AudioGameTest, AGameWithoutTheEnginePlaysItsSoundThroughTheLegacyLayer)
{
    for (bool added : {false, true}) {
        SCOPED_TRACE(added ? "added from a file" : "from the data file");
        GameRun run;
        const std::string wave = run.Folder() + (added ? "/added.wav" : "/beep.wav");
        const std::vector<int16_t> samples = Ramp();
        WriteWave(wave, samples);
        run.WriteGame(LegacyGame(wave, added).c_str());
        const std::string mix = run.Folder() + "/mix.raw";
        // In real time: a device that mixes as fast as it can plays the
        // tenth of a second whole within a few milliseconds, which a loaded
        // machine may let pass between the create event's sound_play and
        // its sound_isplaying.
        std::optional<DiskDriver> disk(std::in_place, mix, true);
        run.Start();
        EXPECT_EQ(run.Frames(1), 1);
        EXPECT_FALSE(Audio_IsEngineActive());
        ASSERT_EQ(Sound_Count(), 1);
        const CSound* sound = Sound_Get(0);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->kind, 0);
        ASSERT_GE(sound->handle, 0);
        EXPECT_NE(run.Output().find("\n1\n"), std::string::npos) << run.Output();
        EXPECT_TRUE(
            FramesInStepWithTheDevice(run, [&] { return !Sound_IsPlaying(sound->fileName.c_str(), sound->handle); }));
        EXPECT_EQ(run.Finish(), 0);
        disk.reset();

        ExpectPlayedOnce(mix, samples);
    }
}

}  // namespace audio_game_test
