// The highscore table: its ordering, the bytes of "hiscore.dat", files that
// are cut short or crafted, and when the table is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/SaveArea.h"
#include "platform/HighScore.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder as save area, bundle and working directory, so that
// "hiscore.dat" is written and read there alone. The tests change the table through HighScore_Add,
// pass it through HighScore_Save and HighScore_Load, and compare both the table and the raw bytes.
// A file is an 8-byte header, the tag and a size, then ten records of name length, name, padding
// to a multiple of four and score. The table is shared by the whole process, so SetUp initialises
// it and TearDown frees it.
class HighScoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's name over the X's, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/hiscore-XXXXXX";
        m_root = mkdtemp(pattern);
        SaveArea_SetRoot(m_root.c_str());
        SaveArea_SetBundle(m_root.c_str());
        SaveArea_SetWorkingDirectory(m_root.c_str());
        HighScore_Init();
    }
    void TearDown() override
    {
        HighScore_Free();
        SaveArea_Clear();
        fs::remove_all(m_root);
    }

    std::vector<uint8_t> FileBytes() const
    {
        std::ifstream in(m_root + "/hiscore.dat", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void WriteFile(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(m_root + "/hiscore.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<int32_t> Scores() const
    {
        std::vector<int32_t> scores;
        for (int place = 1; place <= HIGHSCORE_PLACES; ++place)
            scores.push_back(HighScore_GetValue(place));
        return scores;
    }

    std::string m_root;
};

// Appends the value lowest byte first, as the file stores it: 300 becomes 2C 01 00 00.
void PutU32(std::vector<uint8_t>* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

TEST_F(HighScoreTest, OrderTiesAndPlacesOutsideTheTable)
{
    HighScore_Clear();
    HighScore_Add("a", 50);
    HighScore_Add("b", 70);
    HighScore_Add("c", 60);
    HighScore_Add("d", 60);    // a tie goes below
    HighScore_Add("neg", -5);  // lower than every zero: nothing
    EXPECT_EQ(Scores(), (std::vector<int32_t>{70, 60, 60, 50, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(HighScore_GetName(2), "c");
    EXPECT_STREQ(HighScore_GetName(3), "d");
    EXPECT_STREQ(HighScore_GetName(5), "<nobody>");
    for (int place : {0, 11, -1}) {
        EXPECT_STREQ(HighScore_GetName(place), "");
        EXPECT_EQ(HighScore_GetValue(place), 0);
    }
    // Eleven adds push the first out of the last place.
    for (int i = 0; i < 11; ++i)
        HighScore_Add("x", 100 + i);
    // The adds score 100 to 110; the ten best run from 110 down to 101, so 100 is gone and 101 is
    // last.
    EXPECT_EQ(HighScore_GetValue(10), 101);
}

TEST_F(HighScoreTest, FileBytesAndRoundTrip)
{
    // An unnamed table is 8 + 10 * 8 bytes.
    HighScore_Free();
    HighScore_Add("", 0);  // nothing lower than 0: unchanged, not written
    HighScore_Save();
    EXPECT_FALSE(fs::exists(m_root + "/hiscore.dat"));
    HighScore_Add("", 1);
    HighScore_Save();
    std::vector<uint8_t> bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 88u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HISC");
    // The size field counts the whole file, header included. 88 fits its lowest byte, so one byte
    // is enough to check.
    EXPECT_EQ(bytes[4], 88);
    // An empty name takes only its 4-byte length at offset 8, which puts the first score at offset
    // 12.
    EXPECT_EQ(bytes[12], 1) << "the first score";

    HighScore_Init();
    HighScore_Add("Ann", 300);
    EXPECT_TRUE(HighScore_Changed());
    HighScore_Save();
    EXPECT_FALSE(HighScore_Changed());
    bytes = FileBytes();
    // "Ann": length 3, the name, one 0xF0, the score 300.
    const std::vector<uint8_t> first = {3, 0, 0, 0, 'A', 'n', 'n', 0xF0, 0x2C, 0x01, 0, 0};
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 20), first);
    // "<nobody>" is 8 bytes: no padding.
    EXPECT_EQ(bytes.size(), 8u + 12u + 9u * 16u);

    // Emptying the table first proves that the values checked below come from the file.
    HighScore_Clear();
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(1), "Ann");
    EXPECT_EQ(HighScore_GetValue(1), 300);
    EXPECT_STREQ(HighScore_GetName(2), "<nobody>");
    EXPECT_FALSE(HighScore_Changed());
    // Clearing does not make the table changed.
    HighScore_Clear();
    EXPECT_FALSE(HighScore_Changed());
}

TEST_F(HighScoreTest, CutOrCraftedFilesGiveAnEmptyTable)
{
    std::vector<uint8_t> good = {'H', 'I', 'S', 'C'};
    PutU32(&good, 0);
    for (int i = 0; i < HIGHSCORE_PLACES; ++i) {
        PutU32(&good, 1);
        good.insert(good.end(), {'Z', 0xF0, 0xF0, 0xF0});
        PutU32(&good, 10 - i);
    }
    // 8 + 10 * 12 = 128 bytes, which fits the low byte of the size field; PutU32 left the other
    // three at 0.
    good[4] = static_cast<uint8_t>(good.size());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    std::vector<uint8_t> cut = good;
    cut.resize(good.size() - 2);
    // The size field is corrected to 126, so the header still agrees with the file and the short
    // last record is the sole damage.
    cut[4] = static_cast<uint8_t>(cut.size());
    std::vector<uint8_t> longName = good;
    longName[8] = 0xFF;
    longName[9] = 0xFF;  // 65535 bytes, far past the end
    std::vector<uint8_t> pastEnd = good;
    // The last record starts at 8 + 12 * 9 = 116. A length of 200 is below the limit of 256, so
    // this case tests the file's end and not that limit.
    pastEnd[8 + 12 * 9] = 200;  // the last name runs past the file
    std::vector<uint8_t> sizeTooLarge = good;
    sizeTooLarge[4] = 255;
    std::vector<uint8_t> wrongTag = good;
    wrongTag[0] = 'X';
    const Case kCases[] = {
        {"whole", good, true},
        {"cut inside the last record", cut, false},
        {"name length above 256", longName, false},
        {"name past the end", pastEnd, false},
        {"size field past the file", sizeTooLarge, false},
        {"wrong tag", wrongTag, false},
        {"only the header", {'H', 'I', 'S', 'C', 8, 0, 0, 0}, false},
        {"three bytes", {'H', 'I', 'S'}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HighScore_Init();
        // A known entry before each load shows afterwards whether the load replaced the table,
        // emptied it or left it alone.
        HighScore_Add("keep", 99);
        WriteFile(c.bytes);
        HighScore_Load();
        EXPECT_FALSE(HighScore_Changed());
        // Three outcomes are told apart: the whole file loads, a file whose header holds but whose
        // records are damaged empties the table, and a bad tag, an oversized size field or a file
        // shorter than the header leaves "keep" in place.
        if (c.loads) {
            EXPECT_STREQ(HighScore_GetName(1), "Z");
            EXPECT_EQ(HighScore_GetValue(10), 1);
        } else if (c.bytes.size() >= 8 && c.bytes[0] == 'H' && c.bytes[4] <= c.bytes.size()) {
            // A readable header over damaged records: an empty table.
            EXPECT_STREQ(HighScore_GetName(1), "");
            EXPECT_EQ(HighScore_GetValue(1), 0);
        } else {
            // Not a table file at all: the table stays as it was.
            EXPECT_STREQ(HighScore_GetName(1), "keep");
        }
    }
}

}  // namespace
