// Sprites on the GPU, off screen on Mesa: run-time frames made from a
// filled bitmap and from a decoded PNG drawn and read back in the same
// colour, culled frames adding no vertex, the top-left placement of
// stretched drawing, the error line of a frame whose texture is gone, and
// skeleton sprites that draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/DataServices.h"
#include "data/Header.h"
#include "image/Image.h"
#include "data/ImageFixtures.h"
#include "data/Sprite.h"
#include "data/SpriteDraw.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "render/DrawState.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/LegacyTransform.h"
#include "render/RenderServices.h"
#include "render/RenderTestSupport.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/InstanceRecord.h"
#include "vm/MemoryManager.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace sprite_draw_test {

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;  // 0xAABBGGRR

// Sprites made by FromImage belong to the list and are deleted in TearDown. A sprite built on the
// stack, as several tests do, must not be put there, or it would be destroyed twice.
class SpriteGpuTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        StartOpaqueFrame();
        // The cull tests reckon distances from a view that runs from (0, 0) to (kWidth, kHeight).
        // The cull rectangle is marked dirty after the region is set, so that one worked out for
        // an earlier view is not used.
        Graphics_SetVisibleRegion(0, 0, kWidth, kHeight, 0);
        Graphics_MarkCullRectDirty();
    }
    void TearDown() override
    {
        // The vertex builder starts a new frame before the sprites go, so no quad left open by a
        // test waits on a sprite that is being deleted.
        VertexBuilder_NewFrame();
        for (CSprite* sprite : sprites)
            delete sprite;
        TextureHandle_ForgetAllPages();
        GpuTest::TearDown();
    }

    // A one-frame run-time sprite of the image, origin (0, 0).
    CSprite* FromImage(const IBitmap* image, bool raw)
    {
        CSprite* sprite = new CSprite();
        sprite->name = "spr_test";
        sprite->CreateFromBitmap(image, false, false, false, true, 0, 0, raw);
        sprites.push_back(sprite);
        return sprite;
    }

    // Counts the vertices queued since the last flush. A quad is 6 vertices, so tests compare a
    // count taken before with one taken after.
    static int OpenCount()
    {
        int count = 0;
        VertexBuilder_OpenVertices(&count);
        return count;
    }

    std::vector<CSprite*> sprites;
};

TEST_F(SpriteGpuTest, FilledRedAndDecodedRedPngAreBothRedOnScreen)
{
    CBitmap32 fill(8, 8, 0x0000FF);  // script colour red
    TBitmap* fillImage = fill.ToBitmap();
    CSprite* filled = FromImage(fillImage, true);
    delete fillImage;

    // The bytes run red, green, blue, alpha. Read as a little-endian word, 255, 0, 0, 255 is
    // 0xFF0000FF, the same value as kRed.
    Bytes red;
    for (int i = 0; i < 64; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    const Bytes file = MakeRgbaPng(8, 8, red);
    int32_t w = 0;
    int32_t h = 0;
    const uint8_t* pixels = DecodePNG(file.data(), static_cast<int32_t>(file.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    BitmapLoader* loader = BitmapLoader_Create(pixels, w, h);
    // This frees the decoder's record, so pixels must not be read after it. The rest of the test
    // works from the loader alone.
    FreeDecodedPNG();
    TBitmap* decodedImage = loader->CreateBitmap(0);
    CSprite* decoded = FromImage(decodedImage, true);
    delete decodedImage;
    delete loader;

    // The frames cover x 4 to 11 and x 20 to 27, both on rows 4 to 11. The probes at x 7 and 23
    // lie 3 pixels inside them, and x 16 falls in the gap, where the opaque black background
    // shows.
    filled->Draw(0, 4, 4);
    decoded->Draw(0, 20, 4);
    // Draws only queue quads, so the flush has to come before the screen is copied.
    VertexBuilder_Flush();
    EXPECT_EQ(PixelAt(ScreenCopy(), 7, 7), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 23, 7), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 16, 7), 0xFF000000u) << "between the two frames";
}

TEST_F(SpriteGpuTest, PngTexturePageDecodesThroughTheImageCodecs)
{
    Bytes red;
    for (int i = 0; i < 6 * 4; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    const Bytes file = MakeRgbaPng(6, 4, red);
    const int id = Texture_CreateFromBlob(file.data(), static_cast<int>(file.size()));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Texture_GetEntry(id)->width, 6);
    EXPECT_EQ(Texture_GetEntry(id)->height, 4);
    // The values are the region on the page (x, y, width, height), its offset in the image, the
    // crop size, the original size and the texture id. The entry is declared before the sprite
    // that points to it, so it is destroyed after it.
    TexturePageEntry entry = {0, 0, 6, 4, 0, 0, 6, 4, 6, 4, static_cast<int16_t>(id)};
    CSprite sprite;
    sprite.name = "spr_page";
    sprite.frameCount = 1;
    sprite.width = 6;
    sprite.height = 4;
    // The half-open reach of a 6 x 4 frame drawn from its corner: sqrt(52) is about 7.2, rounded
    // up to 8.
    sprite.cullRadius = 8;
    sprite.pageEntries = static_cast<TexturePageEntry**>(MEM_ALLOC(sizeof(TexturePageEntry*)));
    sprite.pageEntries[0] = &entry;
    sprite.Draw(0, 30, 20);
    VertexBuilder_Flush();
    // The frame covers x 30 to 35 and y 20 to 23, so the two probes are its opposite corners.
    EXPECT_EQ(PixelAt(ScreenCopy(), 30, 20), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 35, 23), kRed);
    EXPECT_EQ(DecodedPNG_Current(), nullptr) << "the decode record is freed after the upload";
    Texture_Free(id);
}

TEST_F(SpriteGpuTest, CulledFramesAddNoVertex)
{
    CBitmap32 fill(8, 8, 0xFFFFFF);
    TBitmap* image = fill.ToBitmap();
    CSprite* sprite = FromImage(image, true);
    delete image;
    ASSERT_EQ(sprite->cullRadius, 12);  // sqrt(128) rounded up
    const int before = OpenCount();
    // A frame is left out when its radius cannot reach the view: -13 + 12 is -1, still left of 0,
    // and kHeight + 13 - 12 is one row below the bottom. Doubling the x scale doubles the radius,
    // and -13 + 24 = 11 lies inside.
    sprite->Draw(0, -13, 10);  // 13 left of the view
    sprite->DrawExt(0, 10, kHeight + 13, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(OpenCount(), before);
    sprite->DrawExt(0, -13, 10, 2, 1, 0, 0xFFFFFF, 1);  // radius 24 reaches in
    EXPECT_EQ(OpenCount(), before + 6);
    // The mode is a global shared with the other tests, so it is put back to false before the test
    // goes on.
    Graphics_3DMode = true;
    sprite->DrawExt(0, -500, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(OpenCount(), before + 12) << "3D mode draws everything through DrawExt";
    sprite->Draw(0, -500, 10);
    Graphics_3DMode = false;
    EXPECT_EQ(OpenCount(), before + 12) << "Draw still culls in 3D mode";

    // An orthographic projection of the script's, and a perspective camera
    // of the version-2 runtime, draw what lies outside.
    auto drawnFarLeft = [&]() {
        // The flush empties the queue, so a count of 6 means that this one draw added its quad,
        // whatever was queued earlier.
        VertexBuilder_Flush();
        sprite->Draw(0, -500, 10);
        return OpenCount() == 6;
    };
    g_SpriteCullingOff = true;
    EXPECT_TRUE(drawnFarLeft());
    g_SpriteCullingOff = false;
    EXPECT_FALSE(drawnFarLeft());
    g_DataServices.perspectiveCameraActive = [] { return true; };
    EXPECT_FALSE(drawnFarLeft()) << "only in the version-2 runtime";
    g_IsVersion2Runtime = true;
    EXPECT_TRUE(drawnFarLeft());
    g_IsVersion2Runtime = false;
    // A default-constructed DataServices supplies the hook's initial value, so later tests do not
    // see the one that returns true.
    g_DataServices.perspectiveCameraActive = DataServices().perspectiveCameraActive;
}

TEST_F(SpriteGpuTest, StretchedFramePutsItsTopLeftAtThePositionWhateverTheOrigin)
{
    CBitmap32 fill(32, 32, 0xFFFFFF);
    TBitmap* image = fill.ToBitmap();
    CSprite* sprite = FromImage(image, true);
    delete image;
    sprite->xOrigin = 16;
    sprite->yOrigin = 16;
    const int before = OpenCount();
    sprite->DrawStretched(0, 5, 6, 0, 10, 0xFFFFFF, 1);
    EXPECT_EQ(OpenCount(), before) << "width 0 draws nothing";
    // The 32 x 32 frame shrinks to 16 x 8, scales of 0.5 and 0.25. Placed by its origin, its
    // corner would land at (5 - 8, 6 - 4) = (-3, 2); the test expects (5, 6).
    sprite->DrawStretched(0, 5, 6, 16, 8, 0xFFFFFF, 1);
    int count = 0;
    const Vertex24* v = static_cast<const Vertex24*>(VertexBuilder_OpenVertices(&count));
    ASSERT_EQ(count, before + 6);
    EXPECT_FLOAT_EQ(v[before].x, 5.0f);
    EXPECT_FLOAT_EQ(v[before].y, 6.0f);
    // Vertex 2 of the quad is the corner opposite vertex 0: 5 + 16 = 21 and 6 + 8 = 14.
    EXPECT_FLOAT_EQ(v[before + 2].x, 21.0f);
    EXPECT_FLOAT_EQ(v[before + 2].y, 14.0f);
}

TEST_F(SpriteGpuTest, FrameWithoutItsTextureWritesTheErrorLineAtEachDraw)
{
    CBitmap32 fill(4, 4, 0xFFFFFF);
    TBitmap* image = fill.ToBitmap();
    CSprite* sprite = FromImage(image, true);
    delete image;
    sprite->FreeTextures();
    ConsoleCapture capture;
    // The position (10, 10) is well inside the view, so culling cannot end the draw before the
    // lost texture is noticed.
    sprite->Draw(0, 10, 10);
    sprite->DrawExt(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(capture.console.text,
              "Error attempting to draw sprite spr_test\nError attempting to draw sprite spr_test\n");
}

TEST_F(SpriteGpuTest, FramesReadBackFromTheirPageWhateverTheCropScale)
{
    // A 4 x 4 page of distinct opaque pixels.
    std::vector<uint32_t> page(16);
    // The values run from 0 to 150 in steps of 10, so they fit the lowest byte and leave the alpha
    // at 255.
    for (uint32_t i = 0; i < 16; ++i)
        page[i] = 0xFF000000u | (i * 10);
    const int id = Texture_CreateFromPixels(4, 4, page.data(), 16 * 4);
    ASSERT_GE(id, 0);
    // Frame 0 is the page's 2 x 2 corner at (2, 1) placed at (1, 1) of a
    // 3 x 3 image; frame 1's crop width is below its width, a scale that
    // truncates to 0 and is read as 1.
    TexturePageEntry entries[2] = {{2, 1, 2, 2, 1, 1, 2, 2, 3, 3, static_cast<int16_t>(id)},
                                   {0, 0, 4, 4, 0, 0, 2, 4, 4, 4, static_cast<int16_t>(id)}};
    TexturePageEntry* list[2] = {&entries[0], &entries[1]};
    CSprite sprite;
    sprite.frameCount = 2;
    sprite.pageEntries = static_cast<TexturePageEntry**>(MEM_ALLOC(sizeof list));
    memcpy(sprite.pageEntries, list, sizeof list);
    ASSERT_TRUE(sprite.ReadImagesFromTexturePages());
    ASSERT_EQ(sprite.imageCount, 2);
    const CBitmap32* first = sprite.frameImages[0];
    ASSERT_EQ(first->GetWidth(), 3);
    const uint32_t* p = first->GetData().pixels;
    // The region starts at page index 1 * 4 + 2 = 6, so its rows are pixels 6, 7 and 10, 11.
    // Placed at (1, 1), they leave the first row and the first column of the 3 x 3 image at 0.
    EXPECT_EQ(std::vector<uint32_t>(p, p + 9),
              (std::vector<uint32_t>{0, 0, 0, 0, page[6], page[7], 0, page[10], page[11]}));
    const CBitmap32* second = sprite.frameImages[1];
    ASSERT_EQ(second->GetWidth(), 4);
    EXPECT_EQ(std::vector<uint32_t>(second->GetData().pixels, second->GetData().pixels + 16), page);
    Texture_Free(id);
}

TEST_F(SpriteGpuTest, FrameChoiceRoundsDownForRealFramesAndTruncatesInstanceIndices)
{
    std::vector<uint32_t> page(64 * 4, 0xFFFFFFFFu);
    const int id = Texture_CreateFromPixels(64, 4, page.data(), 64 * 4 * 4);
    ASSERT_GE(id, 0);
    // Three 4 x 4 frames side by side on the page, at x 0, 16 and 32.
    TexturePageEntry entries[3];
    TexturePageEntry* list[3];
    for (int i = 0; i < 3; ++i) {
        entries[i] = {static_cast<int16_t>(16 * i), 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(id)};
        list[i] = &entries[i];
    }
    CSprite sprite;
    sprite.name = "spr_frames";
    sprite.frameCount = 3;
    sprite.width = sprite.height = 4;
    sprite.cullRadius = 6;
    sprite.pageEntries = static_cast<TexturePageEntry**>(MEM_ALLOC(sizeof list));
    memcpy(sprite.pageEntries, list, sizeof list);
    // The u of the first vertex of the last quad tells its frame.
    auto frameDrawn = [&]() {
        // Turns u back into a page column and divides by the 16 columns between frames: frame 2
        // starts at u 32 / 64 = 0.5, and 0.5 * 64 / 16 = 2. The result is -1 when no quad is open.
        int count = 0;
        const Vertex24* v = static_cast<const Vertex24*>(VertexBuilder_OpenVertices(&count));
        return count >= 6 ? static_cast<int>(std::lround(v[count - 6].u * 64.0f / 16.0f)) : -1;
    };
    sprite.DrawExt(-0.5f, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(frameDrawn(), 2) << "floor(-0.5) is -1: the last frame";
    // 4.9 rounds down to 4, and 4 modulo the 3 frames is 1.
    sprite.DrawExt(4.9f, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(frameDrawn(), 1);
    InstanceRecord instance(100001, 0, 0);
    instance.m_x = 10;
    instance.m_y = 10;
    instance.m_imageIndex = -0.5f;
    sprite.DrawInstance(Record_Instance(&instance));
    EXPECT_EQ(frameDrawn(), 0) << "the instance's -0.5 truncates to frame 0";
    // 5 modulo 3 is 2, so a whole index past the end wraps in the simple draw too.
    instance.m_imageIndex = 5.0f;
    sprite.DrawInstanceSimple(Record_Instance(&instance));
    EXPECT_EQ(frameDrawn(), 2);
    Texture_Free(id);
}

TEST_F(SpriteGpuTest, DuplicateOfAPageSpriteTakesTexturesOfItsOwnAtFullSize)
{
    std::vector<uint32_t> page(8 * 4, 0xFF00FF00u);
    const int id = Texture_CreateFromPixels(8, 4, page.data(), 8 * 4 * 4);
    ASSERT_GE(id, 0);
    // Frame 0 is a 4 x 4 region of a half-scale page (crop 8 x 8); frame
    // 1's crop is narrower than its region, a scale that truncates to 0 and
    // is taken as 1.
    TexturePageEntry entries[2] = {{0, 0, 4, 4, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(id)},
                                   {4, 0, 4, 4, 0, 0, 2, 4, 4, 4, static_cast<int16_t>(id)}};
    const int32_t source = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Get(source);
    sprite->frameCount = 2;
    sprite->width = sprite->height = 8;
    sprite->pageEntries = static_cast<TexturePageEntry**>(MEM_ALLOC(2 * sizeof(TexturePageEntry*)));
    sprite->pageEntries[0] = &entries[0];
    sprite->pageEntries[1] = &entries[1];
    const int32_t copy = Sprite_Duplicate(source);
    ASSERT_GE(copy, 0);
    const CSprite* duplicate = Sprite_Get(copy);
    ASSERT_TRUE(duplicate->ownsEntries);
    ASSERT_EQ(duplicate->textureCount, 2);
    EXPECT_NE(duplicate->textureIds[0], id);
    EXPECT_EQ(duplicate->frameImages[0]->GetWidth(), 4) << "the half-scale frame's own image";
    // Frame 0 has a scale of 8 / 4 = 2: its own image is 4 wide and the crop is 4 * 2 = 8.
    EXPECT_EQ(duplicate->pageEntries[0]->cropWidth, 8) << "sized back up by the page's scale";
    EXPECT_EQ(duplicate->pageEntries[0]->originalHeight, 8);
    // Here 2 / 4 truncates to 0 and counts as 1, so the crop becomes the region's width of 4 and
    // not the 2 of the source entry.
    EXPECT_EQ(duplicate->pageEntries[1]->cropWidth, 4);
    EXPECT_EQ(duplicate->pageEntries[1]->originalWidth, 4);
    // TearDown deletes only the fixture's own list, so the table's sprites are freed here, while
    // the entries on the stack that the source points to still exist.
    Sprite_FreeAll();
    Texture_Free(id);
}

TEST_F(SpriteGpuTest, SkeletonSpriteStretchedOrTiledDrawsNothing)
{
    CSprite skeleton;
    skeleton.name = "spr_bones";
    skeleton.kind = SPRITE_SKELETON;
    // The count is the largest int32_t and no page entry is set, so there is no frame to fetch and
    // the draws have to stop on the sprite's kind.
    skeleton.frameCount = 2147483647;
    skeleton.width = 16;
    skeleton.height = 16;
    ConsoleCapture capture;
    const int before = OpenCount();
    skeleton.DrawStretched(0, 0, 0, 10, 10, 0xFFFFFF, 1);
    skeleton.DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, kWidth, kHeight, 0xFFFFFF, 1);
    skeleton.DrawPart(0, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1);
    EXPECT_EQ(OpenCount(), before);
    // Unlike a frame whose texture is gone, a skeleton sprite passed over here writes no error
    // line.
    EXPECT_EQ(capture.console.text, "");
}

}  // namespace

}  // namespace sprite_draw_test
