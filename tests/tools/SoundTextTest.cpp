// The description's sounds: the SOND records and the AUDO entries they name,
// and the statements that cannot make a sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "WaveFixture.h"
#include "datafile/DataFileWriter.h"
#include "datafile/DescriptionText.h"
#include "datafile/GameDescription.h"

namespace {

class SoundText : public ::testing::Test {
protected:
    void SetUp() override
    {
        wave = testing::TempDir() + "sound-text-" + std::to_string(getpid()) + ".wav";
        WriteWave(wave, {1, 2, 3});
        text = testing::TempDir() + "sound-text-" + std::to_string(getpid()) + ".txt";
        std::ofstream(text) << "not a wave";
    }
    void TearDown() override
    {
        std::remove(wave.c_str());
        std::remove(text.c_str());
    }
    std::string wave;
    std::string text;
};

uint32_t Word(const DataFileImage& image, uint32_t at)
{
    uint32_t word;
    memcpy(&word, image.bytes + at, 4);
    return word;
}

TEST_F(SoundText, SoundsAreWrittenAsRecordsAndEntries)
{
    const std::string description = "options new_audio=1\nsound snd_a file=\"" + wave +
                                     "\" volume=0.25 kind=101 group=2\nsound snd_b file=\"" + wave + "\"\n";
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText(description.c_str(), &game, &error)) << error.text;
    DataFileImage image;
    ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
    uint32_t sond = 0, audo = 0, strg = 0;
    for (int32_t i = 0; i < image.chunkCount; ++i) {
        const std::string tag = image.chunks[i].tag;
        const auto offset = static_cast<uint32_t>(image.chunks[i].offset);
        if (tag == "SOND")
            sond = offset;
        else if (tag == "AUDO")
            audo = offset;
        else if (tag == "STRG")
            strg = offset;
    }
    ASSERT_NE(sond, 0u);
    ASSERT_NE(audo, 0u);
    EXPECT_LT(sond, strg);
    EXPECT_GT(audo, strg);
    EXPECT_EQ(Word(image, sond + 8), 2u);
    const uint32_t first = Word(image, sond + 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.bytes + Word(image, first)), "snd_a");
    EXPECT_EQ(Word(image, first + 4), 101u);
    float volume;
    memcpy(&volume, image.bytes + first + 20, 4);
    EXPECT_EQ(volume, 0.25f);
    EXPECT_EQ(Word(image, first + 28), 2u);
    EXPECT_EQ(Word(image, Word(image, sond + 16) + 32), 1u);  // the second sound's entry
    // Each entry: the WAVE file's size and bytes, on a 4-byte boundary.
    EXPECT_EQ(Word(image, audo + 8), 2u);
    const uint32_t entry = Word(image, audo + 16);
    EXPECT_EQ(entry % 4, 0u);
    EXPECT_EQ(Word(image, entry), 44u + 6u);
    EXPECT_EQ(memcmp(image.bytes + entry + 4, "RIFF", 4), 0);
}

TEST_F(SoundText, StatementsThatMakeNoSoundSayWhy)
{
    const std::string cases[][2] = {
        {"sound snd_a\n", "line 1: sound needs file=PATH"},
        {"sound snd_a file=\"" + text + "\"\n", "is not a WAVE file"},
        {"sound snd_a file=/no/such/file.wav\n", "sound snd_a: cannot open '/no/such/file.wav'"},
        {"sound snd_a file=\"" + wave + "\"\nsound snd_a file=\"" + wave + "\"\n",
         "line 2: sound 'snd_a' is named twice (first on line 1)"},
    };
    for (const auto& c : cases) {
        GameDescription game;
        DescError error;
        EXPECT_FALSE(Desc_ParseText(c[0].c_str(), &game, &error)) << c[0];
        EXPECT_NE(std::string(error.text).find(c[1]), std::string::npos) << error.text;
    }
}

} // namespace
