// Sprites in the running program: a sprite cut from a PNG strip by the
// writer, its texture page decoded at first use, and each instance drawn
// with the frame of its image index at its position less the origin.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/Image.h"
#include "e2e/GameRun.h"
#include "render/Display.h"
#include "vm/MemoryManager.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;    // 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;

// A strip of two 8 x 8 frames, red then green, as a PNG file; its path.
std::string WriteStrip()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            pixels.insert(pixels.end(), {static_cast<uint8_t>(x < 8 ? 255 : 0), static_cast<uint8_t>(x < 8 ? 0 : 255), 0, 255});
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
                       "sprite spr_blocks file=" + strip + " frames=2 width=8 height=8 origin_x=4 origin_y=4\n"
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

}  // namespace
