// The audio debug views as the overlay draws them: what text goes where and
// which boxes, through the overlay's primitives (recorded here).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioEngineSupport.h"
#include "audio/AudioDebug.h"
#include "audio/NBOpenALBuffer.h"
#include "audio/AudioOgg.h"
#include "audio/AudioServices.h"
#include "audio/AudioStream.h"

namespace {

// One recorded overlay call. The hooks in SetUp append an entry for each text or rectangle drawn,
// and the tests look entries up by position or by order. An empty text is what marks a rectangle,
// so a width left at 0 belongs to a text.
struct Drawn {
    float x, y;
    uint32_t colour;
    std::string text;  // empty for a rectangle
    float width = 0;
};

// The recording lambdas capture nothing and write here instead. Entries stay in call order, which
// the box and sync group tests rely on when they index them.
std::vector<Drawn> s_drawn;

class AudioDebugView : public AudioEngine {
protected:
    void SetUp() override
    {
        AudioEngine::SetUp();
        s_drawn.clear();
        g_AudioServices.overlayText = [](float x, float y, uint32_t, uint32_t colour, const char* text) {
            s_drawn.push_back({x, y, colour, text});
            return 0.0f;
        };
        g_AudioServices.overlayRect = [](float x, float y, float width, float, uint32_t colour) {
            s_drawn.push_back({x, y, colour, "", width});
        };
        // Every character 10 pixels wide.
        g_AudioServices.overlayTextWidth = [](const char*, int n) { return 10.0f * static_cast<float>(n); };
    }
    void TearDown() override
    {
        // The hooks go back to their defaults, so no later test draws into this recording.
        g_AudioServices = AudioServices();
        // The chosen group outlives a test; the sync group test expects nothing drawn until one is
        // chosen.
        Audio_SetSyncGroupDebug(-1);
        AudioEngine::TearDown();
    }
    // Finds the first text at exactly this position, or null. Boxes are skipped, so one sharing
    // the spot is not mistaken for a label. The pointer is good only until the next draw, which
    // may move the vector's storage.
    static const Drawn* At(float x, float y)
    {
        for (const Drawn& d : s_drawn)
            if (d.x == x && d.y == y && !d.text.empty())
                return &d;
        return nullptr;
    }
};

TEST_F(AudioDebugView, ListsTheSourcesThatPlayArePausedOrStopped)
{
    AddSounds({std::vector<int16_t>(48000, 100)});
    const int32_t first = Audio_PlaySimple(0, 1.0f, 0);
    const int32_t second = Audio_PlaySimple(0, 1.0f, 0);
    Audio_PauseSound(second);
    Audio_SetPitch(first, 2.0f);
    Mix<float>(480);
    Audio_DrawDebug();

    ASSERT_NE(At(10, 100), nullptr);
    EXPECT_EQ(At(10, 100)->text, "Audio Debug!");
    EXPECT_EQ(At(10, 114)->text, "Active Sources");
    // The first line: a = 30, b = 50, c = 80 pixels.
    const NBOpenALSource* source = SourceOf(first);
    ASSERT_NE(source, nullptr);
    // Running sums from 10: three steps of a to 100, a fourth to 130, b to 180, then 2c to 340.
    const float columns[] = {10, 40, 70, 100, 130, 180, 340};
    // Pitch 2 shows as 16.16 fixed point, 2 * 65536 = 131072. At that pitch the 480 mixed frames
    // consume 960 samples, which is 3c0 in hex.
    const std::string expected[] = {std::to_string(source->id), std::to_string(source->currentBuffer->id), "0", "0",
                                    std::to_string(2 * 65536), "snd0.wav  ", "000003c0"};
    for (size_t i = 0; i < 7; ++i) {
        const Drawn* cell = At(columns[i], 128);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->text, expected[i]) << i;
        EXPECT_EQ(cell->colour, 0xFFFFFFFFu) << i;
    }
    // The paused voice one line lower, in its colour; nothing queued, so no
    // boxes.
    ASSERT_NE(At(10, 142), nullptr);
    EXPECT_EQ(At(10, 142)->colour, 0xFF00FFFFu);
    for (const Drawn& d : s_drawn)
        EXPECT_FALSE(d.text.empty()) << "a box at " << d.x << "," << d.y;
    // Lines are 14 pixels apart, so a third source would start at 156.
    EXPECT_EQ(At(10, 156), nullptr);
}

TEST_F(AudioDebugView, QueuedBuffersAreBoxesWithTheirIdsAndAPositionMarker)
{
    std::vector<int16_t> samples(1000, 7);
    const uint32_t buffers[2] = {MakeBuffer(AL_FORMAT_MONO16, samples), MakeBuffer(AL_FORMAT_MONO16, samples)};
    uint32_t source = 0;
    alGenSources(1, &source);
    // Queued straight through the library, so the engine has no voice for this source.
    alSourceQueueBuffers(source, 2, buffers);
    alSourcePlay(source);
    // 250 of the first buffer's 1000 samples: a quarter of a 100 pixel box, which puts the marker
    // at 420 + 25 = 445.
    Mix<float>(250);
    Audio_DrawDebug();
    std::vector<Drawn> boxes;
    for (const Drawn& d : s_drawn)
        if (d.text.empty())
            boxes.push_back(d);
    // Two boxes 105 apart from 10 + 4a + b + 3c = 420, a marker a quarter in.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].x, 420);
    EXPECT_EQ(boxes[0].width, 100);
    EXPECT_EQ(boxes[1].x, 445);
    EXPECT_EQ(boxes[1].colour, 0xFFFF0000u);
    EXPECT_EQ(boxes[2].x, 525);
    EXPECT_EQ(At(460, 128)->text, std::to_string(buffers[0]));
    EXPECT_EQ(At(565, 128)->text, std::to_string(buffers[1]));
    EXPECT_EQ(At(40, 128)->text, "-1");  // no voice plays it
    EXPECT_EQ(At(100, 128)->text, "2");
    alSourceStop(source);
    alDeleteSources(1, &source);
}

TEST_F(AudioDebugView, TheSyncGroupViewShowsTheChosenGroup)
{
    Audio_DrawSyncDebug();
    EXPECT_TRUE(s_drawn.empty());
    // No group 3 exists, so only the count line is drawn.
    Audio_SetSyncGroupDebug(3);
    Audio_DrawSyncDebug();
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_EQ(s_drawn[0].text, "Audio Sync Count 0");

    const int32_t group = Audio_CreateSyncGroup(true);
    Audio_SetSyncGroupDebug(group);
    // The indices below count from this draw alone.
    s_drawn.clear();
    Audio_DrawSyncDebug();
    ASSERT_GE(s_drawn.size(), 2u);
    EXPECT_EQ(s_drawn[0].text, "Audio Sync Count 1 Debug " + std::to_string(group) + ", 0 channels, 0 fails");
    EXPECT_EQ(s_drawn[1].text, "0 buffers queued");
    EXPECT_EQ(s_drawn[1].y, 100 + 2 * kAudioDebugLineHeight);
    Audio_DestroySyncGroup(group);
}

} // namespace
