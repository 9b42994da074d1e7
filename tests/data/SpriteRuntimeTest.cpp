// Run-time sprites: frames built from images (background removal, textures
// and owned page entries, boxes and default masks), added frames, merges,
// alpha transfer with its refusals, frame lookups, and the sprite table's
// appended, assigned, duplicated and deleted entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "vm/ErrorTestSupport.h"
#include "vm/MemoryManager.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace sprite_runtime_test {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlue = 0xFFFF0000u;  // bytes red 0, green 0, blue 255

// A 32-bit image of the pixels (0xAABBGGRR words).
TBitmap* Image(int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
{
    // The caller owns the result and deletes it. The pixels run row by row from the top, and the
    // vector must hold at least w * h words, since the copy below does not check its length.
    TBitmap* image = TBitmap::Create();
    image->SetWidth(w);
    image->SetHeight(h);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = nullptr;
        // Row addresses are asked for one at a time, so the image's own row order and padding
        // don't matter here: each copy covers exactly w pixels of 4 bytes.
        image->GetScanLine(y, &row, nullptr);
        memcpy(row, pixels.data() + y * w, static_cast<size_t>(w) * 4);
    }
    return image;
}

// A run-time sprite of one w x h frame of one colour.
void MakeFlat(CSprite* sprite, int32_t w, int32_t h, uint32_t pixel)
{
    // Background removal stays off (the third argument): a picture of one colour would match its
    // own bottom-left pixel and come out with nothing solid.
    TBitmap* image = Image(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, pixel));
    sprite->CreateFromBitmap(image, true, false, false, true, 0, 0, true);
    // The image is deleted straight after the call, so everything the tests read later has to come
    // from the sprite's own storage.
    delete image;
}

class SpriteRuntimeTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The sprite table outlives a single test, and the table test expects its first entry at
        // index 0, so the table is emptied after each one. Sprites that are locals of a test body
        // are already gone by now.
        Sprite_FreeAll();
        TextureHandle_ForgetAllPages();
    }
};

TEST_F(SpriteRuntimeTest, FrameFromAnImageGetsTextureEntryBoxAndMasks)
{
    // Bottom-left white is the background: only the blue pixel stays.
    TBitmap* image = Image(3, 2, {kWhite, kBlue, kWhite, kWhite, kWhite, kWhite});
    // Seen as rows, the picture is white, blue, white above three whites, so the blue pixel sits
    // at x = 1, y = 0.
    CSprite sprite;
    sprite.CreateFromBitmap(image, true, true, false, true, 1, 1, true);
    delete image;
    EXPECT_EQ(sprite.frameCount, 1);
    EXPECT_EQ(sprite.width, 3);
    ASSERT_EQ(sprite.textureCount, 1);
    // These three are asserted, not just expected, because the lines below index textureIds and
    // pageEntries and read through the entry.
    ASSERT_GE(sprite.textureIds[0], 0);
    ASSERT_TRUE(sprite.ownsEntries);
    const TexturePageEntry* entry = sprite.pageEntries[0];
    EXPECT_EQ(entry->width, 3);
    EXPECT_EQ(entry->originalHeight, 2);
    EXPECT_EQ(entry->texture, sprite.textureIds[0]);
    // The box is inclusive at both ends: a single solid pixel at (1, 0) gives left = right = 1 and
    // top = bottom = 0.
    EXPECT_EQ((std::vector<int32_t>{sprite.bboxLeft, sprite.bboxTop, sprite.bboxRight, sprite.bboxBottom}),
              (std::vector<int32_t>{1, 0, 1, 0}));
    ASSERT_TRUE(sprite.masksReady);
    // One byte a pixel, row by row, 3 x 2 = 6 bytes; (1, 0) is byte 0 * 3 + 1 = 1.
    EXPECT_EQ(std::vector<uint8_t>(sprite.masks[0].bytes, sprite.masks[0].bytes + 6),
              (std::vector<uint8_t>{0, 1, 0, 0, 0, 0}));
    // With the origin at (1, 1) the farthest corner is (3, 0) or (3, 2), 2 across and 1 down:
    // sqrt(5) = 2.24, rounded up to 3.
    EXPECT_EQ(sprite.cullRadius, 3);

    const TextureRef ref = TextureHandle_Resolve(sprite.GetTexturePageEntry(0));
    EXPECT_EQ(ref.kind, TEXTURE_HANDLE_PAGE);
    EXPECT_EQ(ref.entry, entry);
    int32_t* bounds = sprite.GetFrameBounds(0);
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{0, 0, 3, 2}));
    MemFree(bounds);
    // Frame 1 doesn't exist. Bounds don't wrap round to frame 0 but come back as zeros, still in a
    // block that the caller has to free.
    bounds = sprite.GetFrameBounds(1);
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    MemFree(bounds);
    // The returned image belongs to the caller; a frame number past the end gives null instead of
    // wrapping.
    TBitmap* back = sprite.GetFrameImage(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWidth(), 3);
    delete back;
    EXPECT_EQ(sprite.GetFrameImage(1), nullptr);
}

TEST_F(SpriteRuntimeTest, FrameLookupWrapsNegativeFrames)
{
    CSprite sprite;
    MakeFlat(&sprite, 2, 2, kBlue);
    for (int i = 0; i < 3; ++i) {
        // The colours differ only in red (0, 1, 2) and don't affect the result, as the lookups
        // below compare entry addresses.
        TBitmap* image = Image(2, 2, std::vector<uint32_t>(4, 0xFF000000u | static_cast<uint32_t>(i)));
        sprite.AddFrameFromBitmap(image, false, false, true);
        delete image;
    }
    ASSERT_EQ(sprite.frameCount, 4);
    // With 4 frames, -1 wraps to 3 and 5 wraps to 5 - 4 = 1.
    EXPECT_EQ(TextureHandle_Resolve(sprite.GetTexturePageEntry(-1)).entry, sprite.pageEntries[3]);
    EXPECT_EQ(TextureHandle_Resolve(sprite.GetTexturePageEntry(5)).entry, sprite.pageEntries[1]);
}

TEST_F(SpriteRuntimeTest, AddedFrameTakesTheSpritesSize)
{
    CSprite sprite;
    MakeFlat(&sprite, 4, 4, kBlue);
    // The image is smaller than the sprite in both directions; the stored frame must still be 4 x
    // 4, and the entry and texture counts grow along with the frames.
    TBitmap* image = Image(2, 1, {kWhite, kBlue});
    sprite.AddFrameFromBitmap(image, false, false, true);
    delete image;
    ASSERT_EQ(sprite.frameCount, 2);
    ASSERT_EQ(sprite.imageCount, 2);
    EXPECT_EQ(sprite.frameImages[1]->GetWidth(), 4);
    EXPECT_EQ(sprite.frameImages[1]->GetHeight(), 4);
    EXPECT_EQ(sprite.ownedEntryCount, 2);
    EXPECT_EQ(sprite.textureCount, 2);
}

TEST_F(SpriteRuntimeTest, MergeAppendsResizedCopies)
{
    CSprite target;
    // The target ends up with 1 + 2 = 3 blue frames and the source with 1 + 1 = 2 white ones, so
    // the merge must give 5.
    MakeFlat(&target, 32, 32, kBlue);
    for (int i = 0; i < 2; ++i) {
        TBitmap* image = Image(32, 32, std::vector<uint32_t>(32 * 32, kBlue));
        target.AddFrameFromBitmap(image, false, false, true);
        delete image;
    }
    CSprite source;
    MakeFlat(&source, 16, 16, kWhite);
    TBitmap* image = Image(16, 16, std::vector<uint32_t>(16 * 16, kWhite));
    source.AddFrameFromBitmap(image, false, false, true);
    delete image;
    target.Merge(source);
    EXPECT_EQ(target.frameCount, 5);
    EXPECT_EQ(target.width, 32);
    EXPECT_EQ(target.frameImages[4]->GetWidth(), 32);
    // Frame 4 is the source's second frame. White here shows that it came from the source, and a
    // flat picture keeps its colour whatever way it is resized.
    EXPECT_EQ(target.frameImages[4]->GetData().pixels[0], kWhite);
    EXPECT_EQ(target.textureCount, 5);
}

TEST_F(SpriteRuntimeTest, MergeAndAlphaTransferRefuseSpritesWithoutTheirOwnFrames)
{
    CSprite run;
    MakeFlat(&run, 2, 2, kWhite);
    // This sprite gets a frame count and a page entry but no frame images of its own, as a sprite
    // read from the data file would. The pointer array comes from the memory manager, while the
    // entry it points to is a local of the test.
    TexturePageEntry fileEntry = {};
    TexturePageEntry* entries[1] = {&fileEntry};
    CSprite fromFile;
    fromFile.frameCount = 1;
    fromFile.pageEntries = static_cast<TexturePageEntry**>(MEM_ALLOC(sizeof entries));
    memcpy(fromFile.pageEntries, entries, sizeof entries);
    const struct {
        const char* name;
        bool merge;
        bool fileIsTarget;
        const char* message;
    } cases[] = {
        {"merge into", true, true, "sprite_merge() requires the destination sprite to have been duplicated"},
        {"merge from", true, false, "sprite_merge() requires the source sprite to have been duplicated"},
        {"alpha into", false, true,
         "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"},
        {"alpha from", false, false,
         "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorGuard errors;
        // Each case pairs the run-time sprite with the file sprite, and fileIsTarget decides which
        // side must be refused.
        CSprite& target = c.fileIsTarget ? fromFile : run;
        CSprite& source = c.fileIsTarget ? run : fromFile;
        // Taken before the call to show that a refusal leaves the target's frames as they were.
        // The same two sprites serve all four cases, so a change would carry over into the next
        // one.
        const int32_t frames = target.frameCount;
        if (c.merge)
            target.Merge(source);
        else
            target.SetAlphaFromSprite(source);
        EXPECT_NE(errors.Report().find(c.message), std::string::npos) << errors.Report();
        EXPECT_EQ(target.frameCount, frames);
    }
}

TEST_F(SpriteRuntimeTest, AlphaFromAnotherSpritesBrightness)
{
    CSprite target;
    MakeFlat(&target, 2, 1, kWhite);
    CSprite source;
    // A dark grey and a white pixel, both opaque: the brightness 0x30 becomes the first pixel's
    // alpha and 0xFF the second's, while the target's white colour bits stay.
    TBitmap* image = Image(2, 1, {0xFF303030u, 0xFFFFFFFFu});
    source.CreateFromBitmap(image, true, false, false, true, 0, 0, true);
    delete image;
    target.SetAlphaFromSprite(source);
    EXPECT_EQ(target.frameImages[0]->GetData().pixels[0], 0x30FFFFFFu);
    EXPECT_EQ(target.frameImages[0]->GetData().pixels[1], kWhite);
}

TEST_F(SpriteRuntimeTest, TableAppendsAssignsDuplicatesAndDeletes)
{
    const int32_t first = Sprite_AddEmpty();
    EXPECT_EQ(first, 0);
    // The default name is made from the slot index, and the table and the sprite itself must agree
    // on it.
    EXPECT_STREQ(Sprite_GetName(first), "__newsprite0");
    EXPECT_EQ(Sprite_Get(first)->index, 0);
    EXPECT_STREQ(Sprite_Get(first)->name, "__newsprite0");
    MakeFlat(Sprite_Get(first), 2, 2, kBlue);

    const int32_t second = Sprite_AddEmpty();
    // Deleting empties slot 1 but doesn't remove it, so the index can serve below first as an
    // empty source, then as an empty target.
    ASSERT_TRUE(Sprite_Delete(second));
    EXPECT_FALSE(Sprite_IsValid(second));
    // The target comes first and the source second.
    EXPECT_FALSE(Sprite_Assign(first, second)) << "an empty source";
    EXPECT_TRUE(Sprite_Assign(second, first)) << "an empty target slot gets a sprite";
    ASSERT_TRUE(Sprite_IsValid(second));
    EXPECT_EQ(Sprite_Get(second)->frameCount, 1);
    // An assigned sprite gets a texture of its own, so the two slots don't share one id.
    EXPECT_NE(Sprite_Get(second)->textureIds[0], Sprite_Get(first)->textureIds[0]);

    const int32_t copy = Sprite_Duplicate(first);
    // Slots 0 and 1 are both in use again, so the copy is appended as 2 and named after that
    // index, not after its source.
    EXPECT_EQ(copy, 2);
    EXPECT_STREQ(Sprite_GetName(copy), "__newsprite2");
    ASSERT_EQ(Sprite_Get(copy)->imageCount, 1);
    EXPECT_NE(Sprite_Get(copy)->textureIds[0], Sprite_Get(first)->textureIds[0]);
    // No slot 7 exists, so nothing is added and the count below stays at 3.
    EXPECT_EQ(Sprite_Duplicate(7), -1);
    EXPECT_EQ(Sprite_Count(), 3);
    EXPECT_EQ(Sprite_FindByName("__newsprite2"), 2);
}

}  // namespace

}  // namespace sprite_runtime_test
