// The graphics built-ins on Mesa through the registry, read back: a scaled
// and tinted sprite, the frame an instance's image index picks for the
// registered built-ins and the typed entries, wrapped text with its
// separation, the refusal of vector sprites, page-entry coordinates, and
// the surface built-ins (creation, freeing a target, pixels, saving as PNG,
// copying).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../render/RenderTestSupport.h"
#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/FontTable.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Header.h"
#include "image/Image.h"
#include "data/Path.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "draw/GraphicsDirect.h"
#include "draw/ImageDrawFunctions.h"
#include "draw/ShapeFunctions.h"
#include "draw/Surface.h"
#include "draw/SurfaceFunctions.h"
#include "draw/Text.h"
#include "draw/TextureQueryFunctions.h"
#include "ds/BuiltinCallSupport.h"
#include "instance/Instance.h"
#include "io/SaveArea.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GraphicsView.h"
#include "render/RenderServices.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/ErrorTestSupport.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/VmServices.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace graphics_drawing_test {

namespace {

// Pixels read back carry the alpha in the top byte, so a 24-bit script colour compares equal once
// 0xFF is put above it: script red 0x0000FF is kRed.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;  // 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;

// Each test runs inside a started frame on a screen cleared to kBlack, with blending off.
// Built-ins queue or draw through the registry, and At flushes what is queued and reads one pixel
// back. The typed entries are called directly and share the same draw state.
class GraphicsDrawingTest : public GpuTest {
protected:
    void SetUp() override
    {
        // The base class comes first because the frame, the clear and the resets below need its
        // device.
        GpuTest::SetUp();
        g_RenderServices.freeAllSurfaces = Surface_FreeAll;
        ASSERT_TRUE(Start_Frame());
        // Without blending a drawn pixel replaces what was there, alpha included, so the tests can
        // compare whole words exactly.
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        static const float kClear[4] = {0, 0, 0, 1};
        HostGpu_ClearRenderTarget(GR_D3D_Device, ScreenCopy(), kClear);
        Sprite_Reset();
        Font_Reset();
        Text_ResetState();
        // White at full alpha leaves the colours of sprites and glyphs as they are, so a test sees
        // a tint just where it asks for one.
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        Draw_StoreDepth(0.0f);
        // The visible region is the whole screen. The cull rectangle is marked dirty so that it is
        // worked out again from this region and not kept from an earlier test.
        Graphics_SetVisibleRegion(0, 0, kWidth, kHeight, 0);
        Graphics_MarkCullRectDirty();
        ShapeFunctions_Register();
        ImageDrawFunctions_Register();
        TextureQueryFunctions_Register();
        SurfaceFunctions_Register();
    }
    void TearDown() override
    {
        // Targets are popped before the surfaces are freed, because a surface that is still on the
        // stack counts as in use.
        while (Surface_GetStackDepth() > 0)
            Surface_ResetTarget();
        Surface_FreeAll();
        VertexBuilder_NewFrame();
        BuiltinFunction_FreeAll();
        Text_Shutdown();
        Font_FreeAll();
        Sprite_FreeAll();
        TextureHandle_ForgetAllPages();
        // The base class goes last, after everything that was made with its device has been
        // released.
        GpuTest::TearDown();
    }

    // A sprite in the table whose frames are filled with the colours
    // (24-bit script colours), each width x height, origin (0, 0).
    static int32_t AddSprite(const std::vector<uint32_t>& colours, int32_t width, int32_t height)
    {
        const int32_t index = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(index);
        // The first colour creates the sprite and the later ones append frames to it, so the frame
        // numbers follow the order of the list. Each bitmap made here is deleted here, once the
        // sprite has taken its pixels.
        for (size_t i = 0; i < colours.size(); ++i) {
            CBitmap32 frame(width, height, colours[i]);
            TBitmap* image = frame.ToBitmap();
            if (i == 0)
                sprite->CreateFromBitmap(image, false, false, false, true, 0, 0, true);
            else
                sprite->AddFrameFromBitmap(image, false, false, true);
            delete image;
        }
        return index;
    }
    static uint32_t At(int x, int y)
    {
        // Draws may still be waiting in the vertex builder, and reading without a flush would miss
        // them. The pixel comes from the screen copy, whatever target is set.
        VertexBuilder_Flush();
        return PixelAt(ScreenCopy(), x, y);
    }

    ErrorGuard errors;
};

TEST_F(GraphicsDrawingTest, DrawSpriteExtScalesAndTints)
{
    // The frame is white, so the tint alone decides the colour that comes out.
    const int32_t sprite = AddSprite({0xFFFFFF}, 8, 8);
    // Twice as wide, tinted blue.
    CallBuiltin("draw_sprite_ext", {Value(sprite), Value(0), Value(10), Value(10), Value(2), Value(1), Value(0),
                                    Value(0xFF0000), Value(1)});
    // Drawn at (10, 10) with scales 2 and 1, the 8 x 8 frame covers x 10 to 25 and y 10 to 17. The
    // first two samples are opposite corners of that area, the next two lie just outside it.
    EXPECT_EQ(At(10, 10), kBlue);
    EXPECT_EQ(At(25, 17), kBlue);
    EXPECT_EQ(At(27, 12), kBlack) << "beyond 16 pixels";
    EXPECT_EQ(At(12, 19), kBlack) << "beyond 8 pixels down";
    EXPECT_FALSE(errors.Occurred());
}

// draw_sprite rounds a negative frame's image index down, the typed entry
// truncates it: -0.5 is frame -1 (the last, wrapped) for one and 0 for the
// other.
TEST_F(GraphicsDrawingTest, NegativeFrameTakesTheInstanceImageIndex)
{
    const int32_t sprite = AddSprite({0x0000FF, 0x00FF00, 0xFF0000}, 4, 4);
    CInstance instance(100001, 0, 0);
    // The frames are red, green and blue. An index of 2.7 becomes 2 either way and shows blue. At
    // -0.5, rounding down gives -1, which wraps over three frames to frame 2, blue, while cutting
    // gives frame 0, red.
    const struct {
        float imageIndex;
        uint32_t registered;
        uint32_t direct;
    } cases[] = {{2.7f, kBlue, kBlue}, {1.0f, kGreen, kGreen}, {-0.5f, kBlue, kRed}};
    for (const auto& c : cases) {
        instance.m_imageIndex = c.imageIndex;
        // The three forms draw side by side at x 0, 10 and 20, so each can be sampled by itself.
        // Every round draws over the same places.
        CallBuiltin("draw_sprite", {Value(sprite), Value(-1), Value(0), Value(0)}, &instance);
        DrawSpriteDirect(&instance, sprite, -1, 10, 0);
        DrawSpriteExtDirect(&instance, sprite, -1, 20, 0, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(At(1, 1), c.registered) << c.imageIndex;
        EXPECT_EQ(At(11, 1), c.direct) << c.imageIndex;
        EXPECT_EQ(At(21, 1), c.direct) << c.imageIndex;
    }
    // draw_sprite_pos passes -1 on as it is.
    CallBuiltin("draw_sprite_pos",
                {Value(sprite), Value(-1), Value(30), Value(0), Value(34), Value(0), Value(34), Value(4), Value(30),
                 Value(4), Value(1)},
                &instance);
    // The instance still holds -0.5, so cutting its index would show red here. Frame -1 wraps to
    // the last one and shows blue.
    EXPECT_EQ(At(31, 1), kBlue);
}

TEST_F(GraphicsDrawingTest, DrawTextExtKeepsItsSeparationAndTheTypedEntriesSetTheState)
{
    const int32_t glyphs = AddSprite({0x0000FF}, 4, 8);
    // The font has one glyph: the sprite's single red frame, 4 x 8, stands for "A".
    const int32_t font = Font_AddSpriteExt(glyphs, "A", false, 0);
    CallBuiltin("draw_set_font", {Value(font)});
    EXPECT_EQ(CallBuiltin("draw_get_font", {}).Real(), font);
    // The separation is 20 and the width of -1 sets no limit for wrapping, so the break comes from
    // the newline. The first line covers y 5 to 12 and the second starts at 25, which leaves y 16
    // black.
    CallBuiltin("draw_text_ext", {Value(10), Value(5), Value("A\nA"), Value(20), Value(-1)});
    EXPECT_EQ(At(11, 6), kRed);
    EXPECT_EQ(At(11, 16), kBlack) << "between the lines";
    EXPECT_EQ(At(11, 26), kRed) << "the second line 20 pixels down";

    // What the typed entries set is read back through the registered getters, which shows that
    // both work on one state.
    DrawSetHAlignDirect(1);
    DrawSetVAlignDirect(2);
    EXPECT_EQ(CallBuiltin("draw_get_halign", {}).Real(), 1);
    EXPECT_EQ(CallBuiltin("draw_get_valign", {}).Real(), 2);
    DrawSetFontDirect(-1);
    EXPECT_EQ(CallBuiltin("draw_get_font", {}).Real(), -1);
}

TEST_F(GraphicsDrawingTest, PartAndGeneralFormsRefuseVectorSprites)
{
    // The sprite has no frames and its kind is set by hand, so the refusal has to come from the
    // check of the kind and not from a missing image.
    const int32_t sprite = Sprite_AddEmpty();
    Sprite_Get(sprite)->kind = SPRITE_VECTOR;
    CallBuiltin("draw_sprite_part",
                {Value(sprite), Value(0), Value(0), Value(0), Value(4), Value(4), Value(0), Value(0)});
    EXPECT_EQ(errors.Take(), "draw_sprite_part: not supported for vector sprites");
    Sprite_Get(sprite)->kind = SPRITE_SKELETON;
    // All sixteen arguments are filled with the sprite's index. The first one names the sprite,
    // and the refusal comes before the others matter.
    CallBuiltin("draw_sprite_general", std::vector<Value>(16, Value(sprite)));
    EXPECT_EQ(errors.Take(), "draw_sprite_general: not supported for skeleton based sprites");
    // The refusal also shows in the result: -1 in place of a texture handle.
    EXPECT_EQ(CallBuiltin("sprite_get_texture", {Value(sprite), Value(0)}).Real(), -1);
    EXPECT_EQ(errors.Take(), "sprite_get_texture: not supported for skeleton based sprites");
    CallBuiltin("draw_sprite_ext",
                {Value(sprite), Value(0), Value(0), Value(0), Value(1), Value(1), Value(0), Value(0xFFFFFF), Value(1)});
    EXPECT_FALSE(errors.Occurred()) << "the plain forms take any kind";
}

TEST_F(GraphicsDrawingTest, PageEntryCoordinatesOnTheirPage)
{
    std::vector<uint32_t> pixels(1024 * 512, 0);
    const int page = Texture_CreateFromPixels(1024, 512, pixels.data(), 1024 * 512 * 4);
    ASSERT_GE(page, 0);
    // On a 1024 x 512 page the left edge is 256 / 1024 = 0.25 and the top 128 / 512 = 0.25. The
    // right edge is (256 + 60) / 1024 and the bottom (128 + 30) / 512, both 0.30859375, so the 60
    // x 30 pair sets the far edges. The offsets 2 and 3 pass through. The shares use the 64 x 32
    // pair over 64 x 36, giving 1 and 32 / 36.
    TexturePageEntry entry = {256, 128, 64, 32, 2, 3, 60, 30, 64, 36, static_cast<int16_t>(page)};
    const Value uvs = CallBuiltin("texture_get_uvs", {Value(static_cast<double>(TextureHandle_ForPage(&entry)))});
    const double expected[8] = {0.25, 0.25, 0.30859375, 0.30859375, 2, 3, 1, 32.0 / 36.0};
    // The length is asserted before the loop reads eight elements.
    ASSERT_EQ(uvs.Length(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(uvs.At(i).real, expected[i]) << i;

    // A frame number wraps over the sprite's frames; a page entry is not a
    // texture id.
    const int32_t sprite = AddSprite({0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}, 4, 4);
    // Frame 5 of four wraps to frame 1. The handle comes back as a pointer, and texture_exists
    // answers 0 for it even though the sprite can be drawn.
    const Value handle = CallBuiltin("sprite_get_texture", {Value(sprite), Value(5)});
    EXPECT_EQ(handle.Kind(), KIND_PTR);
    EXPECT_EQ(CallBuiltin("texture_exists", {handle}).Real(), 0);
    EXPECT_EQ(CallBuiltin("sprite_get_uvs", {Value(sprite), Value(5)}).Length(), 8);
    Texture_Free(page);
}

TEST_F(GraphicsDrawingTest, SurfacesThroughTheirBuiltins)
{
    // One side of 0 is enough for a refusal, although the other is 100.
    CallBuiltin("surface_create", {Value(0), Value(100)});
    EXPECT_EQ(errors.Take(), "Can't create a surface with either a width or height of 0");
    const double id = CallBuiltin("surface_create", {Value(16), Value(8)}).Real();
    ASSERT_GE(id, 0);
    EXPECT_EQ(CallBuiltin("surface_get_width", {Value(id)}).Real(), 16);
    // A surface's handle is also a pointer, but it leads to a texture of its own, so
    // texture_exists answers 1, unlike for a sprite's page entry.
    const Value texture = CallBuiltin("surface_get_texture", {Value(id)});
    EXPECT_EQ(texture.Kind(), KIND_PTR);
    EXPECT_EQ(CallBuiltin("texture_exists", {texture}).Real(), 1);

    // From here until the reset the drawing goes to the surface. It is cleared to green and gets a
    // red square in its top left corner, which gives the later reads two known colours.
    EXPECT_EQ(CallBuiltin("surface_set_target", {Value(id)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("surface_get_target", {}).Real(), id);
    CallBuiltin("draw_clear", {Value(0x00FF00)});
    CallBuiltin("draw_set_colour", {Value(0x0000FF)});
    CallBuiltin("draw_rectangle", {Value(0), Value(0), Value(3), Value(3), Value(0)});
    // A surface in use stays.
    CallBuiltin("surface_free", {Value(id)});
    // The message is searched for inside the report and not compared with the whole of it.
    EXPECT_TRUE(errors.Report().find("Surface in use via surface_set_target(). It can not be freed until it has "
                                     "been removed from the surface stack.") != std::string::npos);
    errors.Clear();
    EXPECT_EQ(CallBuiltin("surface_exists", {Value(id)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("surface_reset_target", {}).Real(), 1);

    // The extended form returns the whole word with its alpha, the plain form just the 24 colour
    // bits, so the expected green is masked.
    EXPECT_EQ(CallBuiltin("surface_getpixel_ext", {Value(id), Value(1), Value(1)}).Real(), kRed);
    EXPECT_EQ(CallBuiltin("surface_getpixel", {Value(id), Value(10), Value(1)}).Real(), kGreen & 0xFFFFFFu);

    // Copying puts the source's pixels into the destination as they are.
    const double copy = CallBuiltin("surface_create", {Value(16), Value(8)}).Real();
    // A 4 x 4 block goes from (0, 0) in the source to (8, 0) in the copy, so the source's red
    // pixel at (1, 1) arrives at (9, 1).
    CallBuiltin("surface_copy_part",
                {Value(copy), Value(8), Value(0), Value(id), Value(0), Value(0), Value(4), Value(4)});
    EXPECT_EQ(CallBuiltin("surface_getpixel_ext", {Value(copy), Value(9), Value(1)}).Real(), kRed);
    // Copying leaves no target behind on the stack.
    EXPECT_EQ(Surface_GetStackDepth(), 0);

    // Drawn onto the screen at (20, 20).
    CallBuiltin("draw_surface", {Value(id), Value(20), Value(20)});
    // Screen x 21 is column 1 of the surface, inside the red square, and x 30 is column 10, where
    // the green of the clear remains.
    EXPECT_EQ(At(21, 21), kRed);
    EXPECT_EQ(At(30, 21), kGreen);

    // The surface is no longer a target, so the same call that was refused above now frees it, and
    // drawing from its old id is reported.
    CallBuiltin("surface_free", {Value(id)});
    EXPECT_EQ(CallBuiltin("surface_exists", {Value(id)}).Real(), 0);
    CallBuiltin("draw_surface_part", {Value(id), Value(0), Value(0), Value(4), Value(4), Value(0), Value(0)});
    EXPECT_EQ(errors.Take(), "Trying to use non-existing surface.");
}

TEST_F(GraphicsDrawingTest, SurfaceSaveWritesThePixelsAndSaysWhetherItDid)
{
    // mkdtemp writes the final name over the X characters, so the template has to be an array that
    // can be changed and not a pointer to a literal.
    char folder[] = "/tmp/gfxbuiltins-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    SaveArea_SetRoot(folder);
    const double id = CallBuiltin("surface_create", {Value(8), Value(4)}).Real();
    CallBuiltin("surface_set_target", {Value(id)});
    // Blue at half alpha; the 0.5 is stored as 127, the value the decoded file is checked for.
    CallBuiltin("draw_clear_alpha", {Value(0xFF0000), Value(0.5)});
    CallBuiltin("surface_reset_target", {});
    // The part starts at x 4 and asks for 8 columns of a surface 8 wide. Columns 4 to 7 exist and
    // the remaining four lie past the edge, yet the file keeps the full width of 8.
    EXPECT_EQ(
        CallBuiltin("surface_save_part", {Value(id), Value("part.png"), Value(4), Value(0), Value(8), Value(4)}).Real(),
        1);
    std::ifstream file(std::string(folder) + "/part.png", std::ios::binary);
    ASSERT_TRUE(file.good());
    // The parentheses around the first iterator keep the line from being read as the declaration
    // of a function.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = DecodePNG(bytes.data(), static_cast<int32_t>(bytes.size()), &width, &height, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 8) << "the size asked for";
    EXPECT_EQ(height, 4);
    // The decoded bytes run red, green, blue, alpha. Pixel 0 is the cleared blue; pixel 4, at byte
    // 4 * 4 = 16, is the first one past the surface.
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 4), (std::vector<uint8_t>{0, 0, 255, 127}));
    EXPECT_EQ(std::vector<uint8_t>(pixels + 16, pixels + 20), (std::vector<uint8_t>{0, 0, 0, 0}))
        << "transparent black past the surface";
    // The pixels belong to the decoder, so they are released after the last read of them.
    FreeDecodedPNG();
    // A name outside the save area is refused, and the result says so.
    EXPECT_EQ(CallBuiltin("surface_save", {Value(id), Value("../escape.png")}).Real(), 0);
    // The root is taken back before the folder is deleted, so that nothing later is saved into a
    // folder that is gone.
    SaveArea_SetRoot(nullptr);
    const std::string remove = std::string("rm -rf ") + folder;
    EXPECT_EQ(system(remove.c_str()), 0);
}

TEST_F(GraphicsDrawingTest, AlphaTestStateThroughTheDrawBuiltins)
{
    CallBuiltin("draw_set_alpha_test", {Value(1)});
    // The reference value is kept as a 32-bit word and returned without a sign, so -1 comes back
    // as 4294967295.
    CallBuiltin("draw_set_alpha_test_ref_value", {Value(-1)});
    EXPECT_EQ(CallBuiltin("draw_get_alpha_test", {}).Real(), 1);
    EXPECT_EQ(CallBuiltin("draw_get_alpha_test_ref_value", {}).Real(), 4294967295.0) << "unsigned";
}

// A path's strip reaches its last point; absolute draws ignore x and y.
TEST_F(GraphicsDrawingTest, DrawPathAtItsPointsOrMovedToStartThere)
{
    const int32_t index = Path_Add();
    CPath* path = Path_Get(index);
    ASSERT_NE(path, nullptr);
    // Left open, the path has one straight piece from (10.5, 10.5) to (40.5, 10.5). The halves put
    // its points on pixel centres.
    path->SetClosed(false);
    path->AddPoint(10.5f, 10.5f, 100);
    path->AddPoint(40.5f, 10.5f, 100);
    // The last argument makes the first draw absolute, so it stays on row 10. The second moves the
    // path's start to (5.5, 30.5) and runs along row 30 to about x 35. Row 20 between them stays
    // black.
    CallBuiltin("draw_path", {Value(index), Value(5.5), Value(30.5), Value(1)});
    CallBuiltin("draw_path", {Value(index), Value(5.5), Value(30.5), Value(0)});
    EXPECT_EQ(At(20, 10), 0xFFFFFFFFu);
    EXPECT_EQ(At(38, 10), 0xFFFFFFFFu) << "the strip reaches the end";
    EXPECT_EQ(At(20, 30), 0xFFFFFFFFu) << "moved to start at (5, 30)";
    EXPECT_EQ(At(20, 20), kBlack);
    // One path was added, so the next index names none.
    CallBuiltin("draw_path", {Value(index + 1), Value(0), Value(0), Value(0)});
    EXPECT_EQ(errors.Take(), "Trying to drawn non-existing path.");
    // The fixture does not name the paths in its TearDown, so this test clears its own.
    Path_Reset();
}

// A version-2 game's background index names a sprite, whose frame 0 is
// drawn; a version-1 game's names a background.
TEST_F(GraphicsDrawingTest, BackgroundIndexByRuntimeVersion)
{
    const int32_t sprite = AddSprite({0x0000FF, 0x00FF00}, 4, 4);
    const int32_t background = Background_AddEmpty();
    // The same index has to exist in both tables, otherwise the two calls below could not show
    // which table was searched.
    ASSERT_EQ(background, sprite) << "both index 0";
    CBitmap32 blue(4, 4, 0xFF0000);
    TBitmap* image = blue.ToBitmap();
    Background_Get(background)->CreateFromBitmap(image, false, false, true, true);
    delete image;
    // The flag is global, so it is on for this one call. The first draw goes to x 0 and the second
    // to x 10, which keeps the two results apart.
    g_IsVersion2Runtime = true;
    CallBuiltin("draw_background", {Value(0), Value(0), Value(0)});
    g_IsVersion2Runtime = false;
    CallBuiltin("draw_background", {Value(0), Value(10), Value(0)});
    EXPECT_EQ(At(1, 1), kRed) << "frame 0 of sprite 0";
    EXPECT_EQ(At(11, 1), kBlue) << "background 0";
    Background_FreeAll();
    EXPECT_FALSE(errors.Occurred());
}

// The triangle's outline is a real tested above 0, the rectangle's a truth
// above 0.5; a clear is opaque whatever the draw alpha.
TEST_F(GraphicsDrawingTest, OutlineFlagsAndAnOpaqueClear)
{
    CallBuiltin("draw_set_alpha", {Value(0.2)});
    CallBuiltin("draw_clear", {Value(0x0000FF)});
    // The draw alpha was 0.2, but the pixel reads back with 0xFF in its top byte.
    EXPECT_EQ(At(0, 0), kRed);
    // Full alpha and white are set for the shapes, so their pixels compare equal to 0xFFFFFFFF.
    CallBuiltin("draw_set_alpha", {Value(1)});
    CallBuiltin("draw_set_colour", {Value(0xFFFFFF)});
    // Both shapes get 0.3, which means an outline for the triangle and a filled area for the
    // rectangle. The triangle's long side runs along x + y = 40, so (12, 12) lies inside it and
    // keeps the red of the clear, while (52, 12) is the middle of the rectangle and is white.
    CallBuiltin("draw_triangle", {Value(4), Value(4), Value(36), Value(4), Value(4), Value(36), Value(0.3)});
    CallBuiltin("draw_rectangle", {Value(44), Value(4), Value(60), Value(20), Value(0.3)});
    EXPECT_EQ(At(12, 12), kRed) << "only the triangle's edges";
    EXPECT_EQ(At(4, 20), 0xFFFFFFFFu) << "its left edge";
    EXPECT_EQ(At(52, 12), 0xFFFFFFFFu) << "a filled rectangle";
}

}  // namespace

}  // namespace graphics_drawing_test
