// The audio debug views as the overlay lays them out over the engine's
// state: what text goes where and which boxes, with the debug font's widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/AudioEngineSupport.h"
#include "audio/AudioStream.h"
#include "audio/NBOpenALBuffer.h"
#include "overlay/AudioDebugView.h"
#include "overlay/DebugOverlay.h"

namespace {

// Checks the item lists that AudioDebugView_Sources and AudioDebugView_SyncGroup return, where an
// item is a text or a box at a position. The fixture builds on AudioEngine for sounds, sources and
// mixing; At finds a text by its position and Boxes picks out the items without text. The source
// tests play something, mix a known number of frames and compare the items with positions summed
// from the column widths a, b and c.
class AudioDebugView : public AudioEngine {
protected:
    void TearDown() override
    {
        // The chosen group is global state; -1 shows none, which the sync group test relies on
        // when it starts.
        Audio_SetSyncGroupDebug(-1);
        AudioEngine::TearDown();
    }
    static const AudioDebugItem* At(const std::vector<AudioDebugItem>& items, float x, float y)
    {
        // Positions are compared exactly, so the expected ones must come out as the same floats as
        // the view's own sums.
        for (const AudioDebugItem& item : items)
            if (item.x == x && item.y == y && !item.text.empty())
                return &item;
        return nullptr;
    }
    static std::vector<AudioDebugItem> Boxes(const std::vector<AudioDebugItem>& items)
    {
        std::vector<AudioDebugItem> boxes;
        for (const AudioDebugItem& item : items)
            if (item.text.empty())
                boxes.push_back(item);
        return boxes;
    }
    // The column widths: "MMM", "MMMMM" and "MMMMMMMM" in the debug font.
    const float a = DebugOverlay_TextWidth("MMM", 3);
    const float b = DebugOverlay_TextWidth("MMMMM", 5);
    const float c = DebugOverlay_TextWidth("MMMMMMMM", 8);
};

TEST_F(AudioDebugView, ListsTheSourcesThatPlayArePausedOrStopped)
{
    ASSERT_GT(a, 0.0f);
    AddSounds({std::vector<int16_t>(48000, 100)});
    const int32_t first = Audio_PlaySimple(0, 1.0f, 0);
    const int32_t second = Audio_PlaySimple(0, 1.0f, 0);
    Audio_PauseSound(second);
    Audio_SetPitch(first, 2.0f);
    // At pitch 2, mixing 480 frames moves the first voice on by 960 samples, the 000003c0 expected
    // in the last column. Of 48000 samples that leaves plenty to play.
    Mix<float>(480);
    const std::vector<AudioDebugItem> items = AudioDebugView_Sources();

    ASSERT_NE(At(items, 10, 100), nullptr);
    EXPECT_EQ(At(items, 10, 100)->text, "Audio Debug!");
    EXPECT_EQ(At(items, 10, 114)->text, "Active Sources");
    const NBOpenALSource* source = SourceOf(first);
    ASSERT_NE(source, nullptr);
    const float columns[] = {10, 10 + a, 10 + 2 * a, 10 + 3 * a, 10 + 4 * a, 10 + 4 * a + b, 10 + 4 * a + b + 2 * c};
    // The pitch cell is fixed point with 65536 for 1.0, so a pitch of 2.0 reads 131072.
    const std::string expected[] = {std::to_string(source->id),
                                    std::to_string(source->currentBuffer->id),
                                    "0",
                                    "0",
                                    std::to_string(2 * 65536),
                                    "snd0.wav  ",
                                    "000003c0"};
    for (size_t i = 0; i < 7; ++i) {
        const AudioDebugItem* cell = At(items, columns[i], 128);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->text, expected[i]) << i;
        EXPECT_EQ(cell->colour, 0xFFFFFFFFu) << i;
    }
    // The paused voice one line lower, in its colour; nothing queued, so no
    // boxes.
    ASSERT_NE(At(items, 10, 142), nullptr);
    EXPECT_EQ(At(items, 10, 142)->colour, 0xFF00FFFFu);
    EXPECT_TRUE(Boxes(items).empty());
    // Rows are 14 apart: the two voices take 128 and 142, so a text at 156 would mean a third
    // source.
    EXPECT_EQ(At(items, 10, 156), nullptr);
}

TEST_F(AudioDebugView, QueuedBuffersAreBoxesWithTheirIdsAndAPositionMarker)
{
    std::vector<int16_t> samples(1000, 7);
    const uint32_t buffers[2] = {MakeBuffer(AL_FORMAT_MONO16, samples), MakeBuffer(AL_FORMAT_MONO16, samples)};
    uint32_t source = 0;
    alGenSources(1, &source);
    alSourceQueueBuffers(source, 2, buffers);
    alSourcePlay(source);
    // 250 of the first buffer's 1000 samples are played, so the marker lies 0.25 x 100 = 25 into
    // its box.
    Mix<float>(250);
    const std::vector<AudioDebugItem> items = AudioDebugView_Sources();
    const std::vector<AudioDebugItem> boxes = Boxes(items);
    // Two boxes 105 apart from 10 + 4a + b + 3c, a marker a quarter in.
    const float left = 10 + 4 * a + b + 3 * c;
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].x, left);
    EXPECT_EQ(boxes[0].width, 100);
    EXPECT_EQ(boxes[1].x, left + 25);
    EXPECT_EQ(boxes[1].width, 1);
    EXPECT_EQ(boxes[1].colour, 0xFFFF0000u);
    EXPECT_EQ(boxes[2].x, left + 105);
    // An id is written 40 into its box, so the second one is at 105 + 40 = 145.
    ASSERT_NE(At(items, left + 40, 128), nullptr);
    EXPECT_EQ(At(items, left + 40, 128)->text, std::to_string(buffers[0]));
    EXPECT_EQ(At(items, left + 145, 128)->text, std::to_string(buffers[1]));
    EXPECT_EQ(At(items, 10 + a, 128)->text, "-1");  // no voice plays it
    EXPECT_EQ(At(items, 10 + 3 * a, 128)->text, "2");
    // The test made this source itself, not through a voice, so it has to stop and delete it too.
    alSourceStop(source);
    alDeleteSources(1, &source);
}

TEST_F(AudioDebugView, TheSyncGroupViewShowsTheChosenGroup)
{
    EXPECT_TRUE(AudioDebugView_SyncGroup().empty());
    Audio_SetSyncGroupDebug(3);
    std::vector<AudioDebugItem> items = AudioDebugView_SyncGroup();
    // No group 3 exists, so just the line with the count appears, without details or an error.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "Audio Sync Count 0");

    const int32_t group = Audio_CreateSyncGroup(true);
    Audio_SetSyncGroupDebug(group);
    items = AudioDebugView_SyncGroup();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Audio Sync Count 1 Debug " + std::to_string(group) + ", 0 channels, 0 fails");
    EXPECT_EQ(items[1].text, "0 buffers queued");
    EXPECT_EQ(items[1].y, 100 + 2 * kAudioDebugLineHeight);
    Audio_DestroySyncGroup(group);
}

}  // namespace
