// The screen and display built-ins on an off-screen window with the
// renderer started: screen_save writes the frame as the screen copy holds
// it (opaque), screen_save_part clips to the window, both and the pixel
// readers take the frame's pixels the window shows when a smaller back
// buffer is stretched over it, a display mode change
// the display refuses frees no surface, the timing method and sleep margin,
// and the graphics group registering each of its names once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "image/Image.h"
#include "draw/DrawPrimitives.h"
#include "draw/Surface.h"
#include "ds/BuiltinCallSupport.h"
#include "io/SaveArea.h"
#include "platform/DisplayWindowFunctions.h"
#include "platform/Builtins.h"
#include "platform/ProcessEntry.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "platform/WindowOps.h"
#include "render/Display.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GraphicsView.h"
#include "render/GraphicsReadback.h"
#include "render/RenderServices.h"
#include "render/VertexBuilder.h"
#include "vm/ErrorTestSupport.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/VmServices.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace graphics_screen_test {

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

class GraphicsScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const char* words[] = {"runner"};
        Process_Init(1, words);
        WindowSettings settings;
        settings.caption = "Screen";
        ASSERT_TRUE(Window_Create(kWidth, kHeight, settings));
        Display_SetScreenCopySize(kWidth, kHeight);
        ASSERT_TRUE(GR_D3D_Init(MainWindow.handle, kWidth, kHeight, 0));
        g_RenderServices.freeAllSurfaces = Surface_FreeAll;
        ASSERT_TRUE(Start_Frame());
        Builtins_RegisterGroup("Graphic..");
        ASSERT_NE(mkdtemp(m_folder), nullptr);
        SaveArea_SetRoot(m_folder);
    }
    void TearDown() override
    {
        SaveArea_SetRoot(nullptr);
        const std::string remove = std::string("rm -rf ") + m_folder;
        EXPECT_EQ(system(remove.c_str()), 0);
        BuiltinFunction_FreeAll();
        Surface_FreeAll();
        VertexBuilder_NewFrame();
        Graphics_Shutdown();
        WindowOps_Reset();
        Window_Destroy();
        Window_StopVideo();
        Process_Shutdown();
    }

    // The PNG file's pixels (RGBA bytes), its size in the outputs.
    std::vector<uint8_t> ReadPng(const char* name, int32_t* width, int32_t* height) const
    {
        std::ifstream file(std::string(m_folder) + "/" + name, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const uint8_t* pixels = DecodePNG(bytes.data(), static_cast<int32_t>(bytes.size()), width, height, false);
        if (pixels == nullptr)
            return {};
        std::vector<uint8_t> copy(pixels, pixels + static_cast<size_t>(*width) * *height * 4);
        FreeDecodedPNG();
        return copy;
    }

    char m_folder[32] = "/tmp/gfxscreen-XXXXXX";
    ErrorGuard errors;
};

TEST_F(GraphicsScreenTest, ScreenSaveWritesTheFrameAsReadBackOpaque)
{
    Draw_SetAlpha(1.0f);
    Draw_ClearAlpha(0x000080, 0.25f);  // a see-through clear: the file is opaque all the same
    Draw_SetColour(0x00FF00);
    Draw_Rectangle(10, 10, 20, 20, false);
    VertexBuilder_Flush();

    EXPECT_EQ(CallBuiltin("screen_save", {Value("shot.png")}).Real(), 1);
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<uint8_t> saved = ReadPng("shot.png", &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    int32_t readWidth = 0;
    int32_t readHeight = 0;
    uint32_t* frame = Graphics_GrabScreenRect(0, 0, kWidth, kHeight, &readWidth, &readHeight);
    ASSERT_NE(frame, nullptr);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const uint32_t expected = frame[i] | 0xFF000000u;
        const uint32_t got = saved[i * 4] | saved[i * 4 + 1] << 8 | saved[i * 4 + 2] << 16 |
                             static_cast<uint32_t>(saved[i * 4 + 3]) << 24;
        ASSERT_EQ(got, expected) << "pixel " << i % kWidth << ", " << i / kWidth;
    }
    MemFree(frame);
    EXPECT_EQ(saved[(15 * kWidth + 15) * 4 + 1], 255) << "the rectangle is green";
    // Without a room a position is a window position.
    EXPECT_EQ(CallBuiltin("draw_getpixel_ext", {Value(15), Value(15)}).Real(), 0xFF00FF00u);
    EXPECT_EQ(CallBuiltin("draw_getpixel", {Value(15), Value(15)}).Real(), 0x00FF00u);

    // A part reaching left of the window is cut at x 0.
    EXPECT_EQ(CallBuiltin("screen_save_part", {Value("part.png"), Value(-10), Value(5), Value(30), Value(100)}).Real(),
              1);
    const std::vector<uint8_t> part = ReadPng("part.png", &width, &height);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, kHeight - 5);
    EXPECT_FALSE(part.empty());
    // Nothing left after clipping: no file, and the result says so.
    EXPECT_EQ(CallBuiltin("screen_save_part", {Value("none.png"), Value(100), Value(0), Value(10), Value(10)}).Real(),
              0);
    EXPECT_EQ(CallBuiltin("screen_save", {Value("../out.png")}).Real(), 0) << "a refused name is a failure";
    CallBuiltin("screen_save", {Value("")});
    EXPECT_EQ(errors.Take(), "Trying to save screen to empty image file name.");
}

// A back buffer smaller than the window is shown stretched over it: the
// screen built-ins read the frame's pixels that the window shows, never the
// screen copy beyond the back buffer.
TEST_F(GraphicsScreenTest, ReadsOfAStretchedBackBufferTakeThePixelsShown)
{
    Draw_SetAlpha(1.0f);
    Draw_Clear(0x0000FF);  // red, left over beyond the back buffer
    Graphics_SetBackbufferSize(kWidth / 2, kHeight / 2);
    Draw_SetColour(0xFF0000);
    Draw_Rectangle(0, 0, kWidth / 2 - 1, kHeight / 2 - 1, false);
    Draw_SetColour(0x00FF00);
    Draw_Rectangle(kWidth / 4, kHeight / 4, kWidth / 2 - 1, kHeight / 2 - 1, false);
    VertexBuilder_Flush();
    // The GUI pass leaves the visible region at the GUI's size, the window's.
    Graphics_SetVisibleRect({0, 0, kWidth, kHeight});

    EXPECT_EQ(CallBuiltin("screen_save", {Value("shot.png")}).Real(), 1);
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<uint8_t> saved = ReadPng("shot.png", &width, &height);
    ASSERT_EQ(width, kWidth / 2) << "the back buffer's pixels";
    ASSERT_EQ(height, kHeight / 2);
    for (int i = 0; i < width * height; ++i) {
        const bool green = i % width >= kWidth / 4 && i / width >= kHeight / 4;
        ASSERT_EQ(saved[i * 4], 0) << "no red at " << i % width << ", " << i / width;
        ASSERT_EQ(saved[i * 4 + 1], green ? 255 : 0) << i % width << ", " << i / width;
        ASSERT_EQ(saved[i * 4 + 2], green ? 0 : 255) << i % width << ", " << i / width;
    }
    // The window's bottom-right quarter shows the green block.
    EXPECT_EQ(CallBuiltin("screen_save_part",
                          {Value("part.png"), Value(kWidth / 2), Value(kHeight / 2), Value(kWidth), Value(kHeight)})
                  .Real(),
              1);
    const std::vector<uint8_t> part = ReadPng("part.png", &width, &height);
    EXPECT_EQ(width, kWidth / 4);
    EXPECT_EQ(height, kHeight / 4);
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(part[1], 255);
    EXPECT_EQ(CallBuiltin("draw_getpixel", {Value(kWidth - 2), Value(kHeight - 2)}).Real(), 0x00FF00u);
    EXPECT_EQ(CallBuiltin("draw_getpixel", {Value(2), Value(kHeight - 2)}).Real(), 0xFF0000u);
}

// A mode change the display refuses must not cost the game its surfaces.
TEST_F(GraphicsScreenTest, RefusedDisplayChangeKeepsEverySurface)
{
    const int32_t surface = Surface_Create(8, 8, -1);
    ASSERT_GE(surface, 0);
    EXPECT_EQ(CallBuiltin("display_set_size", {Value(1), Value(3)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("display_set_frequency", {Value(12345)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("display_set_all", {Value(3), Value(1), Value(0), Value(0)}).Real(), 0);
    EXPECT_TRUE(Surface_Exists(surface));
    EXPECT_EQ(CallBuiltin("display_test_all", {Value(3), Value(1), Value(0), Value(0)}).Real(), 0);
}

TEST_F(GraphicsScreenTest, TimingMethodSleepMarginAndTheDeferredReset)
{
    const int margin = SleepMargin;
    CallBuiltin("display_set_sleep_margin", {Value(0)});
    EXPECT_EQ(CallBuiltin("display_get_sleep_margin", std::vector<Value>{}).Real(), 0);
    CallBuiltin("display_set_sleep_margin", {Value(-1)});
    EXPECT_EQ(CallBuiltin("display_get_sleep_margin", std::vector<Value>{}).Real(), 4294967295.0);
    SleepMargin = margin;

    const struct {
        int method;
        double reads;
    } cases[] = {{1, 1}, {0, 0}, {5, 0}, {1, 1}, {5, 1}};
    for (const auto& c : cases) {
        CallBuiltin("display_set_timing_method", {Value(c.method)});
        EXPECT_EQ(CallBuiltin("display_get_timing_method", std::vector<Value>{}).Real(), c.reads) << c.method;
    }

    DisplayResetCountdown = 0;
    CallBuiltin("display_reset", {Value(0), Value(1)});
    EXPECT_EQ(DisplayResetCountdown, 1) << "the reset waits for the next frame";
    EXPECT_TRUE(Display_GetVSync());
    DisplayResetCountdown = 0;
    Display_SetVSync(false);

    CallBuiltin("window_set_showborder", {Value(1)});
    EXPECT_EQ(CallBuiltin("window_get_showborder", std::vector<Value>{}).Real(), 0);
    EXPECT_EQ(CallBuiltin("display_get_orientation", std::vector<Value>{}).Real(), 0);
    const Value rects = CallBuiltin("window_get_visible_rects", {Value(0), Value(0), Value(10), Value(10)});
    EXPECT_EQ(rects.Kind(), KIND_ARRAY);
    EXPECT_EQ(rects.Length() % 8, 0);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(GraphicsScreenTest, TheGroupRegistersEachNameOnce)
{
    std::set<std::string> names;
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i)
        EXPECT_TRUE(names.insert(BuiltinFunctions[i].name).second) << BuiltinFunctions[i].name << " twice";
    // The names the game's code resolves at load.
    for (const char* name : {"draw_set_colour", "draw_text", "draw_text_ext", "string_width", "draw_roundrect",
                             "draw_line_width", "draw_sprite_tiled_ext", "surface_resize", "display_get_width",
                             "display_get_height", "window_set_size", "window_center", "screen_save"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

}  // namespace

}  // namespace graphics_screen_test
