// The description's sounds: the SOND records and the AUDO entries they name,
// and the statements that cannot make a sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "WaveFixture.h"
#include "datafile/DataFileWriter.h"
#include "datafile/DescriptionText.h"
#include "datafile/GameDescription.h"

namespace {

// Builds sounds from small files and follows them from the SOND record to the AUDO entry that
// holds their bytes. SetUp writes a wave file, a plain text and a file that merely begins like an
// Ogg stream; the process id in their names keeps test processes that run at the same time apart.
// The tests put these paths into descriptions, then check the image, the refusals, or the separate
// file that an audio group gets.
class SoundText : public ::testing::Test {
protected:
    void SetUp() override
    {
        wave = testing::TempDir() + "sound-text-" + std::to_string(getpid()) + ".wav";
        WriteWave(wave, {1, 2, 3});
        text = testing::TempDir() + "sound-text-" + std::to_string(getpid()) + ".txt";
        std::ofstream(text) << "not a wave";
        ogg = testing::TempDir() + "sound-text-" + std::to_string(getpid()) + ".ogg";
        std::ofstream(ogg, std::ios::binary) << "OggS and what follows";
    }
    void TearDown() override
    {
        std::remove(wave.c_str());
        std::remove(text.c_str());
        std::remove(ogg.c_str());
    }
    std::string wave;
    std::string text;
    std::string ogg;
};

// Does no bounds check, so the offset must leave four bytes inside the image; the tests pass
// offsets taken from the chunk list and from the image's own pointers.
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
    // Zero stands for "not found", which the assertions after the loop rely on.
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
    // The order of the chunks is part of the format under test: records before the strings, audio
    // data after them.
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
    // Both sounds name the same wave file, yet each gets an entry of its own, so the second one's
    // index is 1.
    EXPECT_EQ(Word(image, Word(image, sond + 16) + 32), 1u);  // the second sound's entry
    // Each entry: the WAVE file's size and bytes, on a 4-byte boundary.
    EXPECT_EQ(Word(image, audo + 8), 2u);
    // The pointers start at 12, so the second entry's is at 12 + 4 = 16. It is the one worth
    // checking for alignment, because it follows data whose 50 bytes are not a multiple of 4.
    const uint32_t entry = Word(image, audo + 16);
    EXPECT_EQ(entry % 4, 0u);
    // The size is the 44 header bytes plus three samples of two bytes each.
    EXPECT_EQ(Word(image, entry), 44u + 6u);
    EXPECT_EQ(memcmp(image.bytes + entry + 4, "RIFF", 4), 0);
}

TEST_F(SoundText, StatementsThatMakeNoSoundSayWhy)
{
    // Each pair holds a description and a part of its message. Only a part is compared, since the
    // full text may contain a path that changes with each run. The kind decides which format is
    // demanded: 102 turns the wave away, and 101 turns the Ogg file away.
    const std::string cases[][2] = {
        {"sound snd_a\n", "line 1: sound needs file=PATH"},
        {"sound snd_a file=\"" + text + "\"\n", "is not a WAVE file"},
        {"sound snd_a file=/no/such/file.wav\n", "sound snd_a: cannot open '/no/such/file.wav'"},
        {"sound snd_a file=\"" + wave + "\" kind=102\n", "is not an Ogg file"},
        {"sound snd_a file=\"" + ogg + "\" kind=101\n", "is not a WAVE file"},
        {"audio_group a\naudio_group a\n", "audio_group a is declared twice"},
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

// The fixture's file has only the OggS marker followed by plain words, so passing here shows that
// parsing accepts a file without decoding its audio.
TEST_F(SoundText, OggKindsTakeOggFiles)
{
    for (int kind : {1, 100, 102, 103}) {
        GameDescription game;
        DescError error;
        const std::string description = "sound snd_a file=\"" + ogg + "\" kind=" + std::to_string(kind) + "\n";
        EXPECT_TRUE(Desc_ParseText(description.c_str(), &game, &error)) << kind << ": " << error.text;
    }
}

// Group 0's sounds stay in the data file; each later group's go to a file
// of its own beside it, whose AUDO entries count from that file's start.
TEST_F(SoundText, AudioGroupsGetTheirOwnFiles)
{
    // The group files are written beside the data file under fixed names, so this test needs a
    // folder of its own.
    const std::string folder = testing::TempDir() + "sound-groups-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    // A group's number is its place among the declarations: audiogroup_default is 0 and music is
    // 1, which is what group=1 refers to.
    const std::string description = "options new_audio=1\naudio_group audiogroup_default\naudio_group music\n"
                                    "sound snd_a file=\"" +
                                    wave + "\"\nsound snd_b file=\"" + wave + "\" group=1\n";
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText(description.c_str(), &game, &error)) << error.text;
    const std::string path = folder + "/data.win";
    ASSERT_TRUE(DataFile_WriteFile(&game, path.c_str(), &error)) << error.text;
    DataFileImage image;
    // The image is built a second time in memory to read the main file's chunks; the group's file
    // is read back from disk below.
    ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
    const DataFileChunkInfo* agrp = DataFile_FindChunk(&image, "AGRP");
    const DataFileChunkInfo* audo = DataFile_FindChunk(&image, "AUDO");
    ASSERT_NE(agrp, nullptr);
    ASSERT_NE(audo, nullptr);
    const auto at = static_cast<uint32_t>(agrp->offset);
    EXPECT_EQ(Word(image, at + 8), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.bytes + Word(image, Word(image, at + 16))), "music");
    // The data file holds snd_a's entry only.
    EXPECT_NE(Word(image, audo->offset + 12), 0u);
    // The entry of snd_b stays in the list as 0, so a sound keeps the same index in the main file
    // and in its group's file.
    EXPECT_EQ(Word(image, audo->offset + 16), 0u);

    std::ifstream in(folder + "/audiogroup1.dat", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Seven words are read: tag and length of FORM, tag and length of AUDO, the count and two
    // pointers, 28 bytes in all.
    ASSERT_GE(file.size(), 28u);
    uint32_t words[7];
    memcpy(words, file.data(), sizeof words);
    EXPECT_EQ(file.substr(0, 4), "FORM");
    // A length leaves out its own 8-byte header, so FORM counts the file minus 8 and AUDO, nested
    // inside it, the file minus 16.
    EXPECT_EQ(words[1], file.size() - 8);
    EXPECT_EQ(file.substr(8, 4), "AUDO");
    EXPECT_EQ(words[3], file.size() - 16);
    EXPECT_EQ(words[4], 2u);
    // Here the roles are reversed: the slot of snd_a is 0 and only that of snd_b has data.
    EXPECT_EQ(words[5], 0u);
    // The entry's size word and the 4-byte tag after it must lie inside the file before the tag is
    // read.
    ASSERT_LT(words[6] + 8, file.size());
    EXPECT_EQ(file.substr(words[6] + 4, 4), "RIFF");
    std::filesystem::remove_all(folder);

    // One declared group makes 0 the only valid number. Parsing still accepts group=3, and the
    // writer is the one that refuses it.
    GameDescription undeclared;
    ASSERT_TRUE(
        Desc_ParseText(("audio_group only\nsound snd_c file=\"" + wave + "\" group=3\n").c_str(), &undeclared, &error));
    EXPECT_FALSE(DataFile_Write(&undeclared, &image, &error));
    EXPECT_NE(std::string(error.text).find("sound snd_c: audio group 3 is not declared"), std::string::npos)
        << error.text;
}

}  // namespace
