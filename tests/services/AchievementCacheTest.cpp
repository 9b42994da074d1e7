// The achievement cache's file round trip, its limits and delivery step,
// and the one-step pause signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "io/FileWhitelist.h"
#include "io/SaveArea.h"
#include "services/AchievementCache.h"
#include "services/PauseEvent.h"
#include "services/ServicesTick.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Builds one record as the cache file stores it: the kind in four bytes, lowest first, the name
// with its ending zero, then four raw value bytes. There is no length field, so a record takes 9
// bytes plus the name; "hiscore" makes 16.
void AppendRecord(Bytes* out, uint32_t kind, const std::string& name, const uint8_t value[4])
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(static_cast<uint8_t>(kind >> shift));
    out->insert(out->end(), name.begin(), name.end());
    out->push_back(0);
    out->insert(out->end(), value, value + 4);
}

const uint8_t kScore[4] = {0xD2, 0x04, 0x00, 0x00};  // 1234
const uint8_t kHalf[4] = {0x00, 0x00, 0x00, 0x3F};   // 0.5f

// Gives each test its own save and game directories and starts it with an empty cache, no pending
// pause and a captured console.
class AchievementCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/achievementcache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The temporary directory may be reached through a symbolic link, so the resolved path is
        // used for all the roots.
        m_top = fs::canonical(pattern).string();
        m_save = m_top + "/save/";
        fs::create_directories(m_save);
        fs::create_directories(m_top + "/game");
        SaveArea_SetRoot(m_save.c_str());
        SaveArea_SetBundle((m_top + "/game/").c_str());
        SaveArea_SetWorkingDirectory((m_top + "/game/").c_str());
        AchievementCache_Reset();
        PauseEvent_Reset();
        m_console = DebugConsole;
        DebugConsole = &m_capture;
    }

    // The console is put back before anything else, as m_capture goes away with the fixture. The
    // directory is removed after the cache and the save area have let go of it.
    void TearDown() override
    {
        DebugConsole = m_console;
        AchievementCache_Reset();
        PauseEvent_Reset();
        SaveArea_Clear();
        FileWhitelist_Free(&SaveWhitelist);
        FileWhitelist_Free(&BundleWhitelist);
        fs::remove_all(m_top);
    }

    std::string CachePath() const { return m_save + "playerachievementcache.dat"; }

    void WriteCache(const Bytes& bytes) const
    {
        std::ofstream(CachePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A file that does not exist reads as no bytes.
    Bytes ReadCache() const
    {
        std::ifstream in(CachePath(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string m_top;
    std::string m_save;
    CaptureConsole m_capture;
    tagIConsole* m_console = nullptr;
};

TEST_F(AchievementCacheTest, AScoreAndAPostLoadInFileOrderAndAreWrittenBackByteForByte)
{
    Bytes file;
    AppendRecord(&file, 1, "hiscore", kScore);
    AppendRecord(&file, 2, "first_win", kHalf);
    AppendRecord(&file, 3, "", kHalf);  // an empty name takes 9 bytes
    WriteCache(file);
    AchievementCache_Load();
    ASSERT_EQ(AchievementCache_Count(), 3);
    const AchievementCacheEntry* head = AchievementCache_Head();
    EXPECT_EQ(head->kind, 1);
    EXPECT_STREQ(head->name, "hiscore");
    int32_t score = 0;
    memcpy(&score, head->value, 4);
    EXPECT_EQ(score, 1234);
    EXPECT_STREQ(head->next->name, "first_win");
    EXPECT_EQ(head->next->next->kind, 3);
    // With the file gone, the bytes compared below can only have been written from the queue by
    // the shutdown, which also empties the queue.
    fs::remove(CachePath());
    Services_Shutdown();
    EXPECT_EQ(ReadCache(), file);
    EXPECT_EQ(AchievementCache_Count(), 0);
}

TEST_F(AchievementCacheTest, ATruncatedLastRecordIsNotLoadedAndTheOnesBeforeItAre)
{
    Bytes whole;
    AppendRecord(&whole, 1, "kept", kScore);
    const size_t firstLength = whole.size();
    AppendRecord(&whole, 2, "cut", kHalf);
    // The first record is 13 bytes and the second 12. The cuts at 24, 15 and 19 end inside the
    // second record's value, its kind and its name, the last before the ending zero.
    for (size_t cut : {whole.size() - 1, firstLength + 2, firstLength + 6}) {
        SCOPED_TRACE(cut);
        AchievementCache_Reset();
        WriteCache(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        AchievementCache_Load();
        ASSERT_EQ(AchievementCache_Count(), 1);
        EXPECT_STREQ(AchievementCache_Head()->name, "kept");
    }
}

TEST_F(AchievementCacheTest, AnEmptyQueueLeavesNoOldFileToBringPostsBack)
{
    Bytes file;
    AppendRecord(&file, 1, "hiscore", kScore);
    WriteCache(file);
    AchievementCache_Load();
    ASSERT_EQ(AchievementCache_Count(), 1);
    // Deleting the last entry removes the file at once, and the shutdown must not create it again.
    AchievementCache_Delete(AchievementCache_Head());
    EXPECT_FALSE(fs::exists(CachePath()));
    Services_Shutdown();
    EXPECT_FALSE(fs::exists(CachePath()));
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_Count(), 0);
}

TEST_F(AchievementCacheTest, TheQueueHoldsAtMost2049Entries)
{
    for (int i = 0; i < 2049; ++i)
        ASSERT_TRUE(AchievementCache_Add(1, "s", kScore)) << i;
    EXPECT_FALSE(AchievementCache_Add(1, "s", kScore));
    EXPECT_EQ(AchievementCache_Count(), 2049);
    // Each add brings the file up to date without a shutdown. A record with a one-letter name
    // takes 10 bytes, and the refused entry is not among them.
    EXPECT_EQ(ReadCache().size(), 2049u * 10u);
}

TEST_F(AchievementCacheTest, DeliveryWaitsForALoggedInPlayerAndDropsUnknownKinds)
{
    // The unknown kind is queued first, so the delivery step has to deal with it before it can
    // reach the score.
    ASSERT_TRUE(AchievementCache_Add(7, "odd", kScore));
    ASSERT_TRUE(AchievementCache_Add(1, "hiscore", kScore));
    // Nobody is logged in, so even the unknown kind stays in the queue.
    Services_Tick();
    EXPECT_EQ(AchievementCache_DeliveryState(), ACHIEVEMENT_DELIVERY_IDLE);
    EXPECT_EQ(AchievementCache_Count(), 2);

    Achievement_SetLoggedIn(true);
    Services_Tick();
    // The unknown kind is deleted (and the file follows), then 600 steps
    // of waiting and one more back to idle.
    EXPECT_EQ(AchievementCache_Count(), 1);
    EXPECT_EQ(ReadCache().size(), 9u + 7u);
    EXPECT_EQ(AchievementCache_DeliveryState(), ACHIEVEMENT_DELIVERY_WAITING);
    for (int i = 0; i < 600; ++i)
        Services_Tick();
    EXPECT_EQ(AchievementCache_DeliveryState(), ACHIEVEMENT_DELIVERY_WAITING);
    Services_Tick();
    EXPECT_EQ(AchievementCache_DeliveryState(), ACHIEVEMENT_DELIVERY_IDLE);
    Services_Tick();
    EXPECT_EQ(AchievementCache_DeliveryState(), ACHIEVEMENT_DELIVERY_IN_FLIGHT);
    // Starting a delivery does not take the entry out of the queue.
    EXPECT_EQ(AchievementCache_Count(), 1);
}

TEST_F(AchievementCacheTest, ADeactivationPausesExactlyTheNextStep)
{
    PauseEvent_Register();
    PauseEvent_Register();  // twice within one step: still one paused step
    // Registering only asks for the pause: the first tick switches it on and the second switches
    // it off.
    EXPECT_FALSE(PauseEvent_IsPaused());
    Services_Tick();
    EXPECT_TRUE(PauseEvent_IsPaused());
    Services_Tick();
    EXPECT_FALSE(PauseEvent_IsPaused());
    Services_Tick();
    EXPECT_FALSE(PauseEvent_IsPaused());
    // Each message appears once although the event was registered twice, and the last tick prints
    // nothing.
    EXPECT_EQ(m_capture.text, "Pause event has been registered for this frame\n"
                              "Pause event has been unregistered\n");
}

}  // namespace
