// Sprites and backgrounds made from a surface's pixels on Mesa through the
// resource built-ins, and the sprite residency rows moving a frame's
// texture in and out of video memory.
#include <gtest/gtest.h>

#include <vector>

#include "../render/RenderTestSupport.h"
#include "data/Background.h"
#include "data/BackgroundFunctions.h"
#include "data/BackgroundTable.h"
#include "data/Bitmap32.h"
#include "data/DataServices.h"
#include "data/ImageGrab.h"
#include "data/Sprite.h"
#include "data/SpriteFunctions.h"
#include "data/SpriteTable.h"
#include "draw/DrawPrimitives.h"
#include "draw/Surface.h"
#include "ds/BuiltinCallSupport.h"
#include "render/GPUTexture.h"
#include "render/GPUTexturePixels.h"
#include "render/RenderServices.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"

namespace {

// Fills small surfaces with one colour, has the built-ins turn them into sprites and backgrounds,
// and compares the stored images pixel by pixel. The data code reads surfaces through a function
// pointer in g_DataServices, which the setup points at the surface reader and the teardown puts
// back. Everything made on the device is freed before the base class tears down.
class ResourceGrabTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        g_RenderServices.freeAllSurfaces = Surface_FreeAll;
        ASSERT_TRUE(Start_Frame());
        g_DataServices.readSurfaceRect = Surface_GrabRect;
        SpriteFunctions_Register(true);
        BackgroundFunctions_Register();
    }
    void TearDown() override
    {
        // A freshly built DataServices supplies the default pointer, so later tests do not keep
        // this hook.
        g_DataServices.readSurfaceRect = DataServices().readSurfaceRect;
        Sprite_FreeAll();
        Background_FreeAll();
        TextureHandle_ForgetAllPages();
        BuiltinFunction_FreeAll();
        Surface_FreeAll();
        VertexBuilder_NewFrame();
        GpuTest::TearDown();
    }
    // A new surface cleared to the colour (0xAABBGGRR).
    static int32_t FilledSurface(int32_t width, int32_t height, uint32_t colour)
    {
        // The surface is the target only while it is cleared, so later drawing goes where it went
        // before. The checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        const int32_t id = Surface_Create(width, height, -1);
        EXPECT_TRUE(Surface_SetTarget(0, id));
        Draw_Clear(colour);
        EXPECT_TRUE(Surface_ResetTarget());
        return id;
    }
    static std::vector<uint32_t> Pixels(const CBitmap32* image)
    {
        // A missing image gives an empty list, so the comparison fails instead of reading through
        // null.
        if (image == nullptr || !image->IsValid())
            return {};
        const uint32_t* pixels = image->GetData().pixels;
        return std::vector<uint32_t>(pixels, pixels + image->GetWidth() * image->GetHeight());
    }
    static double Real(const char* name, std::vector<Value> args) { return CallBuiltin(name, args).Real(); }
};

TEST_F(ResourceGrabTest, SpritesAndBackgroundsTakeTheSurfacesPixels)
{
    const uint32_t red = 0xFF0000FFu, blue = 0xFFFF0000u;
    const int32_t redSurface = FilledSurface(4, 2, red);
    const int32_t blueSurface = FilledSurface(4, 2, blue);
    const int32_t sprite =
        static_cast<int32_t>(Real("sprite_create_from_surface", {redSurface, 0, 0, 4, 2, 0, 0, 1, 1}));
    ASSERT_TRUE(Sprite_IsValid(sprite));
    // The pointer is kept across sprite_add_from_surface below, which adds the second frame to
    // this same record.
    const CSprite* record = Sprite_Get(sprite);
    EXPECT_EQ(record->width, 4);
    EXPECT_EQ(record->xOrigin, 1);
    ASSERT_EQ(record->imageCount, 1);
    EXPECT_EQ(Pixels(record->frameImages[0]), std::vector<uint32_t>(8, red));

    CallBuiltin("sprite_add_from_surface", {sprite, blueSurface, 0, 0, 4, 2, 0, 0});
    ASSERT_EQ(record->imageCount, 2);
    EXPECT_EQ(Real("sprite_get_number", {sprite}), 2);
    EXPECT_EQ(Pixels(record->frameImages[1]), std::vector<uint32_t>(8, blue));

    const int32_t background =
        static_cast<int32_t>(Real("background_create_from_surface", {blueSurface, 1, 0, 2, 2, 0, 0}));
    // The rectangle starts at x 1 and is 2 by 2, so the image holds 4 of the surface's 8 pixels.
    EXPECT_EQ(Real("background_get_width", {background}), 2);
    EXPECT_EQ(Real("background_get_preload", {background}), 1);
    EXPECT_EQ(Pixels(Background_Get(background)->GetBitmap()), std::vector<uint32_t>(4, blue));

    // A surface that does not exist still gives a new, empty sprite.
    const int32_t empty =
        static_cast<int32_t>(Real("sprite_create_from_surface", {blueSurface + 50, 0, 0, 4, 2, 0, 0, 0, 0}));
    // The failed grab still uses up the next sprite number.
    EXPECT_EQ(empty, sprite + 1);
    EXPECT_EQ(Real("sprite_get_number", {empty}), 0);
    // Nor does a rectangle larger than any image: it is not read at all.
    const int32_t huge =
        static_cast<int32_t>(Real("sprite_create_from_surface", {blueSurface, 0, 0, 100000, 100000, 0, 0, 0, 0}));
    EXPECT_EQ(Real("sprite_get_number", {huge}), 0);
}

TEST_F(ResourceGrabTest, PrefetchAndFlushMoveTheFramesTextures)
{
    const int32_t surface = FilledSurface(2, 2, 0xFF00FF00u);
    const int32_t sprite = static_cast<int32_t>(Real("sprite_create_from_surface", {surface, 0, 0, 2, 2, 0, 0, 0, 0}));
    ASSERT_EQ(Sprite_Get(sprite)->textureCount, 1);
    // The same texture record is watched through both calls: prefetch sets its unpacked flag and
    // flush clears it, while the pointer stays valid.
    GPUTexture* texture = Texture_GetGPUTexture(Sprite_Get(sprite)->textureIds[0]);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Real("sprite_prefetch", {sprite}), 0);
    EXPECT_NE(texture->flags & GPUTEX_UNPACKED, 0u);
    EXPECT_EQ(Real("sprite_flush", {sprite}), 0);
    EXPECT_EQ(texture->flags & GPUTEX_UNPACKED, 0u);
}

}  // namespace
