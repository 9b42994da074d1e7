// The legacy sound layer on the library's fake device: samples played on
// four sources in turn, fades counted in frames, music by file name through
// the media command link (a fake sender), the sound assets' slots and the
// sound_* built-ins through the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "ConsoleTestSupport.h"
#include "FakeMciSender.h"
#include "WaveFixture.h"
#include "audio/Audio.h"
#include "audio/AudioFunctions.h"
#include "audio/CDAudio.h"
#include "audio/SoundPlayFunctions.h"
#include "audio/MediaFile.h"
#include "audio/NBOpenALSource.h"
#include "audio/Sound.h"
#include "audio/SoundHardware.h"
#include "audio/SoundSlot.h"
#include "console/Console.h"
#include "ds/BuiltinCallSupport.h"
#include "vm/ErrorTestSupport.h"
#include "vm/Timing.h"

namespace {

using Commands = std::vector<std::string>;

// The hardware started as at game preparation (its own device and context
// opened, SDL's dummy driver), then the fake device's context made current
// so the test mixes by hand; a version-2 game at 60 frames a second.
class LegacySound : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        previousDebug = DebugConsole;
        previousRelease = ReleaseConsole;
        DebugConsole = &debug;
        ReleaseConsole = &release;
        Audio_SetAudioOff(false);
        Audio_SetEngineInUse(false);
        g_IsVersion2Runtime = true;
        GameTimer.SetFPS(60);
        Sound_InitSystem();
        Sound_Hardware()->OpenDevice();
        alcMakeContextCurrent(context);
        sender.Take();
    }
    void TearDown() override
    {
        // The music volume lives as long as the process: back to its start.
        SoundHardware* hardware = Sound_Hardware();
        hardware->SetMusicVolume(1.0f, 0);
        hardware->Tick();
        Sound_Quit();
        Sound_FreeAll();
        alcMakeContextCurrent(context);
        GameTimer.SetFPS(0);
        g_IsVersion2Runtime = false;
        Audio_SetAudioOff(false);
        DebugConsole = previousDebug;
        ReleaseConsole = previousRelease;
        unsetenv("SDL_AUDIODRIVER");
        AudioTest::TearDown();
    }

    // A sample slot of a WAVE image in a block {u32 size, image}, as the
    // data file holds it.
    const uint8_t* Block(const std::vector<int16_t>& samples)
    {
        const std::vector<uint8_t> wave = MakeWave(samples);
        std::vector<uint8_t> block(4);
        const auto size = static_cast<uint32_t>(wave.size());
        memcpy(block.data(), &size, 4);
        block.insert(block.end(), wave.begin(), wave.end());
        blocks.push_back(std::move(block));
        return blocks.back().data();
    }
    int32_t SampleSlot() { return Sound_CreateSlotFromData(Block(std::vector<int16_t>(4800, 1000)), 0); }
    NBOpenALSource* Source(uint32_t id) { return NBOpenAL_FindSource(context, id); }
    // Ticks until the sample's fade is done; how many it took.
    int Ticks(const SoundSample* sample)
    {
        int ticks = 0;
        while (sample->fadeStepsLeft > 0 && ticks < 10000) {
            SoundTick();
            ++ticks;
        }
        return ticks;
    }

    std::vector<std::vector<uint8_t>> blocks;
    FakeMciSender sender;
    CaptureConsole debug;
    CaptureConsole release;
    tagIConsole* previousDebug = nullptr;
    tagIConsole* previousRelease = nullptr;
};

TEST_F(LegacySound, FourPlaysSoundTogetherAndTheFifthRestartsTheFirst)
{
    const int32_t slot = SampleSlot();
    SoundSample* sample = Sound_SlotSample(slot);
    ASSERT_NE(sample, nullptr);
    for (int i = 0; i < 4; ++i) {
        Sound_Play("beep.wav", slot, false);
        Mix<float>(100);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Source(sample->sources[i])->state, AL_PLAYING) << i;
    EXPECT_EQ(Source(sample->sources[0])->playPosition, 400u);
    EXPECT_EQ(Source(sample->sources[3])->playPosition, 100u);
    Sound_Play("beep.wav", slot, false);
    EXPECT_EQ(Source(sample->sources[0])->playPosition, 0u);
    EXPECT_EQ(Source(sample->sources[1])->playPosition, 300u);
    EXPECT_EQ(sample->nextSource, 1);
    EXPECT_TRUE(Sound_IsPlaying("beep.wav", slot));
    Sound_Stop("beep.wav", slot);
    EXPECT_FALSE(Sound_IsPlaying("beep.wav", slot));
}

TEST_F(LegacySound, FadesTakeWholeFramesOfTheGameSpeed)
{
    const int32_t slot = SampleSlot();
    SoundSample* sample = Sound_SlotSample(slot);
    Sound_Play("beep.wav", slot, true);
    struct Case {
        double volume;
        int32_t time;
        int ticks;
        float gain;
    };
    // 60 frames a second: 16 ms a frame. Samples stay between 0 and 1.
    for (const Case& c :
         {Case{0.0, 1000, 62, 0.0f}, Case{0.5, 10, 1, 0.5f}, Case{0.25, 0, 1, 0.25f}, Case{2.0, 160, 10, 1.0f}}) {
        const float before = sample->gain;
        Sound_SetVolume(slot, c.volume, c.time);
        EXPECT_EQ(sample->gain, before) << "a fade starts at the next tick";
        EXPECT_EQ(Ticks(sample), c.ticks) << c.time;
        // Steps of a float add up to the target within its rounding.
        EXPECT_NEAR(sample->gain, c.gain, 1e-5) << c.volume;
        EXPECT_NEAR(Source(sample->sources[0])->gain, c.gain, 1e-5) << c.volume;
    }
    // Sources not playing keep their gain until their next play.
    EXPECT_FLOAT_EQ(Source(sample->sources[1])->gain, 1.0f);
    // The room's speed counts without the game timer.
    g_IsVersion2Runtime = false;
    Sound_SetVolume(slot, 0.0, 1000);
    EXPECT_EQ(Ticks(sample), 1000 / (1000 / 30));
}

TEST_F(LegacySound, MusicPlaysByNameThroughTheMusicPlayer)
{
    const int32_t music = Sound_CreateSlot(3);
    EXPECT_EQ(Sound_SlotSample(music), nullptr);
    Sound_Play("theme.mp3", music, true);
    Commands sent = sender.Take();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_NE(sent[0].find("theme.mp3\" type mpegvideo alias MediaFile"), std::string::npos) << sent[0];
    EXPECT_EQ(sent[3].substr(0, 5), "play ");
    EXPECT_EQ(std::string(SoundHardware::MusicName()), "theme.mp3");
    // A music fade is not limited: 2.0 reaches the player as 2000.
    Sound_SetVolume(music, 2.0, 0);
    SoundTick();
    sent = sender.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(" volume to 2000"), std::string::npos) << sent[0];

    // A MIDI name plays the MP3 file of the same name.
    Sound_Play("intro.mid", music, false);
    EXPECT_EQ(std::string(SoundHardware::MusicName()), "intro.mp3");
    Sound_Play("outro.midi", music, false);
    EXPECT_EQ(std::string(SoundHardware::MusicName()), "outro.mp3");

    // After stopping everything the current music is asked about all the
    // same: the player has nothing open and says no.
    Sound_StopAll();
    sender.Take();
    EXPECT_FALSE(Sound_IsPlaying("outro.midi", music));
    sent = sender.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 7), "status ");
}

TEST_F(LegacySound, OnlyLowerCaseEndingsAreMusic)
{
    const int32_t slot = SampleSlot();
    Sound_Play("Song.MP3", slot, false);
    EXPECT_TRUE(sender.Take().empty());
    EXPECT_TRUE(Sound_IsPlaying("Song.MP3", slot));
}

TEST_F(LegacySound, WithAudioOffNothingPlaysOrTicks)
{
    const int32_t slot = SampleSlot();
    SoundSample* sample = Sound_SlotSample(slot);
    Sound_SetVolume(slot, 0.0, 100);
    const int32_t steps = sample->fadeStepsLeft;
    Audio_SetAudioOff(true);
    SoundTick();
    EXPECT_EQ(sample->fadeStepsLeft, steps);
    Sound_Play("beep.wav", slot, false);
    Sound_Play("a.mp3", slot, false);
    EXPECT_FALSE(Sound_IsPlaying("beep.wav", slot));
    EXPECT_TRUE(sender.Take().empty());
    Audio_SetAudioOff(false);
}

TEST_F(LegacySound, AnUnreadableSampleLeavesItsSlotSilent)
{
    const uint8_t* block = Block({});
    std::vector<uint8_t> broken(block, block + 20);
    const uint32_t size = 16;
    memcpy(broken.data(), &size, 4);
    const int32_t slot = Sound_CreateSlotFromData(broken.data(), 0);
    EXPECT_EQ(Sound_SlotSample(slot), nullptr);
    EXPECT_EQ(debug.text, "error on loading sfx\n");
    Sound_Play("x.wav", slot, false);
    EXPECT_FALSE(Sound_IsPlaying("x.wav", slot));
    // Slots out of the table are ignored.
    Sound_Play("x.wav", 99, false);
    Sound_SetVolume(-1, 0.5, 0);
    EXPECT_FALSE(Sound_IsPlaying("x.wav", 99));
}

// The sound_* built-ins over assets of the table.
class LegacySoundFunctions : public LegacySound {
protected:
    void SetUp() override
    {
        LegacySound::SetUp();
        SoundPlayFunctions_Register();
        CDAudio_RegisterFunctions();
        AudioFunctions_Register();
        Sound_ResetCount(3);
        // 0: a sample inside the data file; 1: MP3 music of kind 1; 2: music
        // of kind 3.
        AddAsset(0, "snd_beep", 0, "", "beep.wav", Block(std::vector<int16_t>(4800, 1000)));
        AddAsset(1, "snd_song", 1, ".mp3", "song.mp3", nullptr);
        AddAsset(2, "snd_theme", 3, ".mid", "theme.mid", nullptr);
    }
    void TearDown() override
    {
        BuiltinFunction_FreeAll();
        LegacySound::TearDown();
    }
    void AddAsset(int32_t index, const char* name, int32_t kind, const char* extension, const char* file,
                  const uint8_t* data)
    {
        auto* sound = new CSound();
        sound->LoadFromChunk(kind, extension, file, 0, 1.0, 0.0, false, index);
        sound->sampleData = data;
        Sound_Set(index, sound, name);
    }
    ErrorGuard errors;
};

TEST_F(LegacySoundFunctions, SoundPlayLoadsTheSampleOnFirstUseAndPlaysIt)
{
    EXPECT_EQ(Sound_Get(0)->handle, -1);
    CallBuiltin("sound_play", {0});
    const int32_t slot = Sound_Get(0)->handle;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(CallBuiltin("sound_isplaying", {0}).Real(), 1.0);
    CallBuiltin("sound_stop", {0});
    EXPECT_EQ(CallBuiltin("sound_isplaying", {0}).Real(), 0.0);
    // The stored volume is applied again by each play.
    CallBuiltin("sound_volume", {0, 0.5});
    SoundTick();
    EXPECT_FLOAT_EQ(Sound_SlotSample(slot)->gain, 0.5f);
    CallBuiltin("sound_fade", {0, 0.0, 1000});
    CallBuiltin("sound_play", {0});
    SoundTick();
    EXPECT_FLOAT_EQ(Sound_SlotSample(slot)->gain, 0.5f);
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(LegacySoundFunctions, MusicAssetsGetMusicSlotsWithoutSamples)
{
    CallBuiltin("sound_loop", {1});
    EXPECT_GE(Sound_Get(1)->handle, 0);
    EXPECT_EQ(Sound_SlotSample(Sound_Get(1)->handle), nullptr);
    EXPECT_EQ(std::string(SoundHardware::MusicName()), "song.mp3");
    CallBuiltin("sound_play", {2});
    EXPECT_EQ(std::string(SoundHardware::MusicName()), "theme.mp3");
    sender.replies["status MediaFile" + std::to_string(MediaFile_AliasNumber()) + " mode"] = "playing";
    EXPECT_EQ(CallBuiltin("sound_isplaying", {2}).Real(), 1.0);
    CallBuiltin("sound_stop", {2});
    EXPECT_EQ(sender.sent.back().substr(0, 6), "close ");
}

TEST_F(LegacySoundFunctions, MissingSoundsAreReportedExceptByTheTest)
{
    Sound_Delete(0);
    const char* const missing = "Sound does not exist.";
    for (const char* name : {"sound_play", "sound_loop", "sound_stop", "sound_pan", "sound_effect_set"}) {
        CallBuiltin(name, {0, 1});
        EXPECT_EQ(errors.Take(), missing) << name;
    }
    EXPECT_EQ(CallBuiltin("sound_isplaying", {0}).Real(), 0.0);
    EXPECT_EQ(errors.Take(), "");
    EXPECT_STREQ(Sound_GetName(0), "<undefined>");
    EXPECT_EQ(Sound_Count(), 3);
}

TEST_F(LegacySoundFunctions, NoEffectBuiltInsStillLoadTheSample)
{
    CallBuiltin("sound_pan", {0, -1});
    EXPECT_GE(Sound_Get(0)->handle, 0);
    EXPECT_NE(Sound_SlotSample(Sound_Get(0)->handle), nullptr);
    CallBuiltin("sound_global_volume", {0.5});
    EXPECT_FLOAT_EQ(Sound_Hardware()->masterVolume, 0.5f);
}

TEST_F(LegacySoundFunctions, WithTheEngineInUseTheyReturnAtOnce)
{
    Audio_SetEngineInUse(true);
    Sound_ResetCount(0);
    CallBuiltin("sound_play", {0});
    EXPECT_EQ(errors.Take(), "");
    // This one does not look at the engine: the empty table has no sound 0.
    CallBuiltin("sound_3d_set_sound_cone", {0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(errors.Take(), "Sound does not exist.");
    Audio_SetEngineInUse(false);
}

}  // namespace
