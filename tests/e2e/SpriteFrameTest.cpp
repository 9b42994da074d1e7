// Sprites in the running program: a sprite cut from a PNG strip by the
// writer, its texture page decoded at first use, and each instance drawn
// with the frame of its image index at its position less the origin.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "image/Image.h"
#include "e2e/GameRun.h"
#include "instance/Instance.h"
#include "render/Display.h"
#include "render/GraphicsReadback.h"
#include "vm/RoomState.h"
#include "vm/MemoryManager.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace sprite_frame_test {

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;  // 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;

// A strip of two 8 x 8 frames, red then green, as a PNG file; its path.
std::string WriteStrip()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            pixels.insert(pixels.end(),
                          {static_cast<uint8_t>(x < 8 ? 255 : 0), static_cast<uint8_t>(x < 8 ? 0 : 255), 0, 255});
    }
    int32_t size = 0;
    uint8_t* png = PNG_Encode(pixels.data(), 16, 8, &size);
    char path[] = "/tmp/sprite_frame_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, png, static_cast<size_t>(size)), size);
        close(fd);
    }
    MemFree(png);
    return path;
}

TEST(SpriteFrameTest, InstancesShowTheirFramesAtTheirPositionsLessTheOrigin)
{
    const std::string strip = WriteStrip();
    std::string game = "game name=\"Sprites\" width=64 height=48\n"
                       "sprite spr_blocks file=" +
                       strip +
                       " frames=2 width=8 height=8 origin_x=4 origin_y=4\n"
                       "object o_block sprite=0\nend\n"
                       "room rm width=64 height=48 speed=60 colour=0x000000 show_colour=1\n"
                       "    instance o_block x=10 y=10 image_speed=0\n"
                       "    instance o_block x=40 y=20 image_index=1 image_speed=0\n"
                       "end\n";
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    ASSERT_EQ(run.Frames(1), 1);
    // The first block covers 6..13, the second 36..43 by 16..23; neither
    // animates.
    EXPECT_EQ(Graphics_GetPixel(6, 6), kRed);
    EXPECT_EQ(Graphics_GetPixel(13, 13), kRed);
    EXPECT_EQ(Graphics_GetPixel(14, 13), kBlack);
    EXPECT_EQ(Graphics_GetPixel(5, 6), kBlack);
    EXPECT_EQ(Graphics_GetPixel(36, 16), kGreen);
    EXPECT_EQ(Graphics_GetPixel(43, 23), kGreen);
    EXPECT_EQ(Graphics_GetPixel(44, 23), kBlack);
    EXPECT_EQ(run.Finish(), 0);
    unlink(strip.c_str());
}

TEST(SpriteFrameTest, AVersionTwoSpriteAnimatesByItsSpeedType)
{
    // At 60 frames a second: 30 frames a second is half a frame per step;
    // 0.75 frames per game frame is 0.75 per step; both times the
    // instance's image speed.
    const std::string strip = WriteStrip();
    std::string game = "game name=\"Speeds\" width=64 height=48 v2=1 fps=60\n"
                       "sprite spr_seconds file=" +
                       strip +
                       " frames=2 width=8 height=8 extended=1 speed=30 speed_type=0\n"
                       "sprite spr_frames file=" +
                       strip +
                       " frames=2 width=8 height=8 extended=1 speed=0.75 speed_type=1\n"
                       "object o_seconds sprite=0\nend\n"
                       "object o_frames sprite=1\nend\n"
                       "room rm width=64 height=48 speed=60\n"
                       "    instance o_seconds x=10 y=10\n"
                       "    instance o_seconds x=10 y=30 image_speed=2\n"
                       "    instance o_frames x=40 y=10\n"
                       "end\n";
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    ASSERT_EQ(run.Frames(1), 1);
    std::vector<std::pair<int32_t, float>> seen;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom)
        seen.emplace_back(instance->m_spriteIndex, instance->m_imageIndex);
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0].second, 0.5f);   // spr_seconds, image speed 1
    EXPECT_FLOAT_EQ(seen[1].second, 1.0f);   // spr_seconds, image speed 2
    EXPECT_FLOAT_EQ(seen[2].second, 0.75f);  // spr_frames
    ASSERT_EQ(run.Frames(2), 2);
    // Past the last frame the index wraps: 1.0, then 2.0 wraps to 0.0, then 1.0.
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        if (instance->m_spriteIndex == 0 && instance->m_imageSpeed == 2.0f) {
            EXPECT_FLOAT_EQ(instance->m_imageIndex, 1.0f);
        }
    }
    EXPECT_EQ(run.Finish(), 0);
    unlink(strip.c_str());
}

}  // namespace

}  // namespace sprite_frame_test
