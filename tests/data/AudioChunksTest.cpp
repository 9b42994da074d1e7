// The sound chunks: sounds read from SOND and bound to their AUDO entries by
// the audio engine when the options choose it, by the legacy layer
// otherwise, and damaged records failing the load with a message naming the
// chunk.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "LoadTestSupport.h"
#include "WaveFixture.h"
#include "audio/Audio.h"
#include "audio/AudioGroup.h"
#include "audio/Sound.h"
#include "data/Options.h"
#include "datafile/DescriptionText.h"

namespace {

// Builds small games with the same two sounds, writes them as data files and loads them through
// either of the two sound readers. Describe must run first, as it produces the file; the damage
// tests then overwrite one word of that file before Load reads it. The wave file that both sounds
// name is written by SetUp, so it exists before any description mentions it. The engine flag, the
// options and the sound lists are global and are put back in TearDown.
class AudioChunksTest : public LoadTest {
public:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side from sharing one wave file.
        m_wave = testing::TempDir() + "audio-chunks-" + std::to_string(getpid()) + ".wav";
        WriteWave(m_wave, {100, -200, 300, -400});
    }
    void TearDown() override
    {
        std::remove(m_wave.c_str());
        LoadTest::TearDown();
        Audio_SetEngineInUse(false);
        // The options of the last file loaded stay: the next test starts
        // from a game without the engine.
        RunnerOptions.UseNewAudio = false;
        Sound_Reset();
    }

    // Writes a game in which snd_beep is sound 0 and snd_music sound 1; the tests rely on that
    // order. Non-empty group bytes go in unparsed as an AGRP chunk. A failed ASSERT here leaves
    // only this method, so the calling test still goes on to Load.
    void Describe(bool newAudio, const std::vector<uint8_t>& groups = {})
    {
        const std::string text = std::string(newAudio ? "options new_audio=1\n" : "") + "sound snd_beep file=\"" +
                                 m_wave +
                                 "\" volume=0.5 kind=101\n"
                                 "sound snd_music file=\"" +
                                 m_wave +
                                 "\" kind=100 group=3\n"
                                 "room rm_a\nend\n";
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseText(text.c_str(), &game, &error)) << error.text;
        if (!groups.empty())
            Desc_AddRawChunk(&game, "AGRP", groups.data(), static_cast<int32_t>(groups.size()), "AUDO");
        Write(game);
    }

    std::string m_wave;
};

TEST_F(AudioChunksTest, SoundsAreReadAndBoundWhenTheEngineIsChosen)
{
    Describe(true);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    EXPECT_TRUE(Audio_IsEngineActive());
    // The count is asserted, not just expected, because the lines below use sounds 0 and 1 through
    // their pointers.
    ASSERT_EQ(Audio_GetSoundCount(), 2);
    EXPECT_EQ(Audio_FindSound("snd_music"), 1);
    const CAudioSound* beep = Audio_GetSound(0);
    EXPECT_EQ(beep->gain, 0.5f);
    EXPECT_STREQ(beep->fileName, m_wave.c_str());
    EXPECT_FALSE(beep->IsOgg());
    // The entry: its byte count, then the WAVE image.
    ASSERT_NE(beep->encodedData, nullptr);
    uint32_t size;
    // Copied out byte by byte, since the data is a byte pointer with no promised alignment.
    memcpy(&size, beep->encodedData, 4);
    // A WAVE header of 44 bytes and four samples of two bytes each: 52.
    EXPECT_EQ(size, 44u + 8u);
    EXPECT_EQ(memcmp(beep->encodedData + 4, "RIFF", 4), 0);
    const CAudioSound* music = Audio_GetSound(1);
    // The description's kind=100 comes back as a streamed sound, and as type 1 below.
    EXPECT_TRUE(music->streamed);
    EXPECT_EQ(music->group, 0);  // no audio groups: every sound is in group 0
    EXPECT_EQ(Audio_GetType(1), 1);
}

TEST_F(AudioChunksTest, WithAudioGroupsOnlyGroupZeroIsBoundFromTheDataFile)
{
    // Two groups without names: the music's group 3 keeps its data elsewhere.
    const std::vector<uint8_t> groups = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Describe(true, groups);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    EXPECT_TRUE(Audio_HasGroups());
    EXPECT_STREQ(CAudioGroupManager::GetName(1), "<undefined>");
    EXPECT_NE(Audio_GetSound(0)->encodedData, nullptr);
    // The group number is kept as written, 3, although the chunk lists only two groups.
    EXPECT_EQ(Audio_GetSound(1)->group, 3);
    EXPECT_EQ(Audio_GetSound(1)->encodedData, nullptr);
    // TearDown does not clear the groups, so they are destroyed here, or the next test would start
    // with them.
    CAudioGroupManager::Destroy();
}

TEST_F(AudioChunksTest, WithoutTheEngineTheLegacyLayerReadsThem)
{
    Describe(false);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    EXPECT_FALSE(Audio_IsEngineActive());
    // The engine's own list stays empty: a sound goes to one layer or the other, not to both.
    EXPECT_EQ(Audio_GetSoundCount(), 0);
    ASSERT_EQ(Sound_Count(), 2);
    EXPECT_EQ(Sound_Find("snd_music"), 1);
    const CSound* beep = Sound_Get(0);
    EXPECT_EQ(beep->kind, 101);
    EXPECT_EQ(beep->volume, 0.5);
    EXPECT_EQ(beep->fileName, m_wave);
    EXPECT_FALSE(beep->preload);
    EXPECT_EQ(beep->handle, -1);  // made at the first use
    // The sample data: its byte count, then the WAVE image.
    ASSERT_NE(beep->sampleData, nullptr);
    EXPECT_EQ(memcmp(beep->sampleData + 4, "RIFF", 4), 0);
    // The second sound points to the second AUDO entry, counted from 0.
    EXPECT_EQ(Sound_Get(1)->sampleIndex, 1);
}

// One way to damage a good file and the failure it must cause. The name also becomes the test's
// name, and the message needs to be only a part of the failure text.
struct AudioDamage {
    const char* name;
    // Runs after the file is written and before it is loaded. Lambdas without captures convert to
    // this plain pointer, so they get the test as an argument to reach its word helpers.
    void (*apply)(AudioChunksTest* test);
    const char* message;
    // Read by the legacy layer's readers (the engine's otherwise).
    bool legacy = false;
};

// Both chunks begin with a count, followed by the file offsets of their items. So the word at SOND
// + 4 leads to the record of sound 0, whose name is at +0, its extension at +8 and its entry index
// at +32; the word at AUDO + 4 leads to entry 0, which starts with its length. Writing 7 at +32 in
// a file of two entries gives "entry 7 of 2".
const AudioDamage kAudioDamages[] = {
    {"sound record past the end", [](AudioChunksTest* t) { t->SetWord(t->PayloadAt("SOND") + 4, 0xFFFFFF00); },
     "chunk SOND: sound record"},
    {"sound count past the chunk", [](AudioChunksTest* t) { t->SetWord(t->PayloadAt("SOND"), 1000); }, "chunk SOND"},
    {"sound name outside the file",
     [](AudioChunksTest* t) { t->SetWord(t->Word(t->PayloadAt("SOND") + 4), 0x7FFFFFF0); }, "chunk SOND: sound name"},
    {"entry index past the list", [](AudioChunksTest* t) { t->SetWord(t->Word(t->PayloadAt("SOND") + 4) + 32, 7); },
     "chunk AUDO: sound 0 (snd_beep): entry 7 of 2"},
    {"entry length past the end", [](AudioChunksTest* t) { t->SetWord(t->Word(t->PayloadAt("AUDO") + 4), 0x7FFFFFF0); },
     "chunk AUDO: sound 0 (snd_beep): entry at"},
    {"entry offset past the end", [](AudioChunksTest* t) { t->SetWord(t->PayloadAt("AUDO") + 8, 0xFFFFFFF0); },
     "chunk AUDO: sound 1 (snd_music): entry at 0xfffffff0 runs past the end of the file"},
    {"legacy sound record past the end", [](AudioChunksTest* t) { t->SetWord(t->PayloadAt("SOND") + 4, 0xFFFFFF00); },
     "chunk SOND: sound record", true},
    {"legacy extension outside the file",
     [](AudioChunksTest* t) { t->SetWord(t->Word(t->PayloadAt("SOND") + 4) + 8, 0x7FFFFFF0); },
     "chunk SOND: sound extension", true},
    {"legacy sample index past the list",
     [](AudioChunksTest* t) { t->SetWord(t->Word(t->PayloadAt("SOND") + 4) + 32, 7); },
     "chunk AUDO: sound 0 (snd_beep): entry 7 of 2", true},
    {"legacy sample length past the end",
     [](AudioChunksTest* t) { t->SetWord(t->Word(t->PayloadAt("AUDO") + 4), 0x7FFFFFF0); }, "chunk AUDO: sample data",
     true},
    {"legacy sample block past the end", [](AudioChunksTest* t) { t->SetWord(t->PayloadAt("AUDO") + 8, 0xFFFFFFF0); },
     "chunk AUDO: sample block", true},
};

class AudioDamageTest : public AudioChunksTest, public testing::WithParamInterface<AudioDamage> {};

TEST_P(AudioDamageTest, FailsNamingTheChunk)
{
    // The legacy flag is turned round, because Describe asks whether the engine is wanted.
    Describe(!GetParam().legacy);
    GetParam().apply(this);
    // Whatever Load prints is kept out of the test's output; the failure text is fetched
    // separately. The capture ends before the checks, so their own messages still show.
    testing::internal::CaptureStdout();
    const bool loaded = Load();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    EXPECT_NE(std::string(GameData_FailureText()).find(GetParam().message), std::string::npos)
        << "failure: " << GameData_FailureText();
}

INSTANTIATE_TEST_SUITE_P(Files, AudioDamageTest, testing::ValuesIn(kAudioDamages),
                         [](const testing::TestParamInfo<AudioDamage>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
