// A game's large opaque rectangle between translucent ones, through the whole
// program: the rectangle is drawn on its own with blending off, and the frame
// shows what blending gives: the translucent rectangle before it blended
// under it, the one after blended over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "e2e/GameRun.h"
#include "render/GraphicsReadback.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace opaque_fill_game_test {

namespace {

using Asm::CallNumbers;

TEST(OpaqueFillGameTest, ALargeOpaqueRectangleAmongTranslucentOnesShowsTheBlendedFrame)
{
    const std::string draw = CallNumbers("draw_set_colour", {0xFFFFFF}) + CallNumbers("draw_set_alpha", {0.5}) +
                             CallNumbers("draw_rectangle", {0, 0, 20, 20, 0}) +
                             CallNumbers("draw_set_colour", {0x0000FF}) + CallNumbers("draw_set_alpha", {1}) +
                             CallNumbers("draw_rectangle", {10, 0, 127, 95, 0}) +
                             CallNumbers("draw_set_colour", {0xFF0000}) + CallNumbers("draw_set_alpha", {0.5}) +
                             CallNumbers("draw_rectangle", {60, 40, 80, 60, 0});
    const std::string game = "game name=\"OpaqueFill\" width=128 height=96\ncode\n.entry ev_draw\n" + draw +
                             "    exit.i\nend\nobject o_painter\n    event draw 0 code=ev_draw\nend\n"
                             "room rm width=128 height=96 speed=60 colour=0x000000 show_colour=1\n"
                             "    instance o_painter x=0 y=0\nend\n";
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    ASSERT_EQ(run.Frames(2), 2);
    const struct {
        int x, y;
        uint32_t colour;  // 0xAABBGGRR, each channel within one step
        const char* why;
    } kPixels[] = {
        {5, 5, 0xFF808080u, "half white over black"},
        {15, 5, 0xFF0000FFu, "the opaque red over it"},
        {100, 80, 0xFF0000FFu, "red"},
        {70, 50, 0xFF800080u, "half blue over the red"},
    };
    for (const auto& p : kPixels) {
        const uint32_t got = Graphics_GetPixel(p.x, p.y);
        for (int shift = 0; shift < 24; shift += 8) {
            const int have = static_cast<int>(got >> shift & 0xFF);
            const int want = static_cast<int>(p.colour >> shift & 0xFF);
            EXPECT_LE(std::abs(have - want), 1) << p.why << std::hex << " " << got;
        }
    }
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace opaque_fill_game_test
