// GPU textures: sizing and edge padding, blobs, box-filtered mips, the
// texture stages and the render-target stack, multisampled targets and the
// embedded table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../vm/ErrorTestSupport.h"
#include "RenderTestSupport.h"
#include "render/EmbeddedTextureData.h"
#include "render/EmbeddedTextures.h"
#include "render/RenderTarget.h"

namespace {

// Builds textures from raw pixels, blobs, empty targets and the embedded table, then checks both
// the CPU-side description and what reaches the GPU. A texture starts without its device part, the
// d3d pointer; prefetching, ensuring, or setting it as a render target creates that part, so the
// tests assert on the pointer before they read texels or flags. The stage, render-target stack,
// multisampling level and embedded table are shared state outside the texture, and the tests that
// change them mostly put them back before they end.
class GPUTextureTest : public GpuTest {};

// Lays out a blob as four 32-bit words (a fixed first word, width, height, format) followed by the
// pixel bytes. The byte count is not checked against width and height, which lets a test build a
// blob that promises more pixels than it carries.
std::vector<uint8_t> RawBlob(uint32_t width, uint32_t height, uint32_t format, const void* pixels, size_t bytes)
{
    std::vector<uint8_t> blob(16 + bytes);
    const uint32_t header[4] = {0x20574152u, width, height, format};
    memcpy(blob.data(), header, 16);
    memcpy(blob.data() + 16, pixels, bytes);
    return blob;
}

TEST_F(GPUTextureTest, ImageFromPixelsIsPaddedToPowersOfTwoWithItsEdgeRepeated)
{
    std::vector<uint32_t> image(300 * 200);
    for (int y = 0; y < 200; ++y) {
        // Each texel holds its own coordinates, y in the high half and x in the low half, so a
        // match below proves which source pixel was copied. The last one, at (299, 199), is 199 <<
        // 16 | 299.
        for (int x = 0; x < 300; ++x)
            image[static_cast<size_t>(y) * 300 + x] = static_cast<uint32_t>(y << 16 | x);
    }
    GPUTextureInfo info{};
    GPUTexture* texture = GPUTexture_CreateFromRGBA(image.data(), 300, 200, &info);
    EXPECT_EQ(info.width, 512);
    EXPECT_EQ(info.height, 256);
    EXPECT_EQ(info.bits, 32);
    EXPECT_EQ(info.format, 6);
    // The padded copy has a row stride of 512, not 300, so column 300 of row 10 is the first
    // padding texel beside source column 299.
    const uint32_t* p = texture->pixels;
    EXPECT_EQ(p[10 * 512 + 300], p[10 * 512 + 299]) << "column 300 repeats the right edge";
    EXPECT_EQ(p[200 * 512 + 17], p[199 * 512 + 17]) << "row 200 repeats the bottom edge";
    EXPECT_EQ(p[200 * 512 + 300], image.back()) << "and the corner the last pixel";
    GPUTexture_Prefetch(texture);
    ASSERT_NE(texture->d3d, nullptr);
    // The same padding must survive the upload: texel (300, 0) lies outside the image and reads as
    // the last pixel of row 0, image[299].
    EXPECT_EQ(PixelAt(texture->d3d->texture, 299, 199), image.back());
    EXPECT_EQ(PixelAt(texture->d3d->texture, 300, 0), image[299]);
    GPUTexture_Free(texture);
}

TEST_F(GPUTextureTest, FeatureLevelFollowsTheGLLimits)
{
    const struct {
        int major, maxTexture;
        HostGpuFeatureLevel level;
    } table[] = {
        {4, 16384, HOSTGPU_LEVEL_11_0}, {3, 16384, HOSTGPU_LEVEL_10_0}, {4, 8192, HOSTGPU_LEVEL_10_0},
        {3, 4096, HOSTGPU_LEVEL_9_3},   {3, 2048, HOSTGPU_LEVEL_9_1},
    };
    for (const auto& row : table)
        EXPECT_EQ(HostGpu_FeatureLevelFor(row.major, row.maxTexture), row.level) << row.major << " " << row.maxTexture;
    EXPECT_EQ(GPUTexture_GetMaxSize(), 16384) << "llvmpipe's context stands for level 11_0";
    EXPECT_EQ(GPUTexture_RoundUpPow2(3000), 4096);
    EXPECT_EQ(GPUTexture_RoundUpPow2(1), 1);
    // The next power of two would be 131072, so this result comes from the cap and not from the
    // rounding.
    EXPECT_EQ(GPUTexture_RoundUpPow2(100000), 16384) << "capped at the maximum";
}

TEST_F(GPUTextureTest, BlobsAreReadByTheirFirstWordAndBoundedByTheirSize)
{
    const uint16_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};  // red, green, blue, white
    // Blob format 1 takes two bytes a pixel, so this blob is 16 + 8 = 24 bytes long. It comes out
    // as texture format 11, a different numbering from the one in the blob header.
    std::vector<uint8_t> raw = RawBlob(2, 2, 1, rgb565, sizeof rgb565);
    GPUTextureInfo info{};
    GPUTexture* texture = GPUTexture_CreateFromBlob(raw.data(), static_cast<int>(raw.size()), &info);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(info.format, 11);
    EXPECT_EQ(info.bits, 16);
    GPUTexture_Prefetch(texture);
    ASSERT_NE(texture->d3d, nullptr);
    const std::vector<uint32_t> pixels = ReadBack(texture->d3d->texture, 0, 0, 2, 2);
    // Texels read back with red in the lowest byte and alpha in the highest, so 565 red, 0xF800,
    // becomes 0xFF0000FF: its five bits widen to a full 255 and the missing alpha is filled in as
    // opaque.
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}));
    GPUTexture_Free(texture);

    const uint32_t rgba = 0x11223344u;
    // Format 0 takes four bytes a pixel, so 2x2 needs 16 bytes after the header and this blob has
    // 4. Without the size check the upload would read past the end of the vector.
    std::vector<uint8_t> short32 = RawBlob(2, 2, 0, &rgba, 4);
    EXPECT_EQ(GPUTexture_CreateFromBlob(short32.data(), static_cast<int>(short32.size()), nullptr), nullptr)
        << "four pixels promised, one given";
    // At 20 bytes this is longer than a header, so it is the first word that gets it refused and
    // not its length.
    const uint8_t junk[20] = {'J', 'U', 'N', 'K'};
    EXPECT_EQ(GPUTexture_CreateFromBlob(junk, sizeof junk, nullptr), nullptr);
    EXPECT_EQ(GPUTexture_CreateFromBlob(raw.data(), 12, nullptr), nullptr) << "a header cut short";
}

TEST_F(GPUTextureTest, BoxFilterAveragesTheSquareOrThePairItCovers)
{
    // 4x4 with one channel per row to tell the sources apart.
    const uint32_t square[16] = {
        0x00000000, 0x00000004, 0x00000010, 0x00000011,  //
        0x00000008, 0x0000000C, 0x00000020, 0x00000021,  //
        0x10000000, 0x10000000, 0x000000FF, 0x000000FF,  //
        0x30000000, 0x30000001, 0x000000FF, 0x000000FE,  //
    };
    uint32_t level1[4];
    GPUTexture_BoxFilter(square, 4, 4, level1);
    // The top left square holds 0, 4, 8 and 12 in the low byte: 24 / 4 = 6. The square to its
    // right sums to 16 + 17 + 32 + 33 = 98, and 98 / 4 = 24.5 is cut to 24, or 0x18.
    EXPECT_EQ(level1[0], 0x00000006u);
    EXPECT_EQ(level1[1], 0x00000018u);
    EXPECT_EQ(level1[2], 0x20000000u) << "the 1 of (0 + 0 + 0 + 1) / 4 rounds down";
    // 255 * 3 + 254 = 1019, and 1019 / 4 is cut to 254. The sum does not fit in a byte, so the
    // filter must add with more room than a channel has, or it would spill into the next channel.
    EXPECT_EQ(level1[3], 0x000000FEu);
    uint32_t level2[1];
    GPUTexture_BoxFilter(level1, 2, 2, level2);
    // The low bytes of level 1 give (6 + 24 + 0 + 254) / 4 = 71, or 0x47, and the high bytes 0x20
    // / 4 = 8. Each level is made from the rounded one above it.
    EXPECT_EQ(level2[0], 0x08000047u);

    // With a height of 1 there is no second row to read, so two neighbours are averaged instead of
    // four: 0x10 and 0x11 give 33 / 2 = 16. The pair of 0xFF high bytes checks that their sum is
    // not lost off the top of the word.
    const uint32_t row[8] = {0x0, 0x2, 0x10, 0x11, 0xFF000000, 0xFF000000, 0x01, 0x02};
    uint32_t half[4];
    GPUTexture_BoxFilter(row, 8, 1, half);
    EXPECT_EQ(half[0], 0x1u);
    EXPECT_EQ(half[1], 0x10u);
    EXPECT_EQ(half[2], 0xFF000000u);
    EXPECT_EQ(half[3], 0x1u);
}

TEST_F(GPUTextureTest, MipsOfAFourByFourTextureAreMadeOnlyWhenAsked)
{
    std::vector<uint32_t> image(16, 0xFF808080u);
    GPUTexture* texture = GPUTexture_Create(4, 4, 0, GPUTEX_CREATE_MIPS, 6);
    GPUTexture_SetPixels(texture, 4, 4, image.data());
    const struct {
        int use;
        // A full chain for 4x4 is 4, 2 and 1, hence three levels. The rows run in order on one
        // texture, so the final 0 checks that a texture which already has mips goes back to a
        // single level.
        int levels;
    } table[] = {{0, 1}, {1, 3}, {2, 3}, {-1, 3}, {0, 1}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.use);
        GPUTexture_Ensure(texture, true, row.use);
        ASSERT_NE(texture->d3d, nullptr);
        EXPECT_EQ(texture->d3d->mipLevels, row.levels);
        EXPECT_EQ((texture->d3d->flags & GPUD3D_HAS_MIPS) != 0, row.levels > 1);
    }
    GPUTexture_Free(texture);
}

TEST_F(GPUTextureTest, ATextureWiderThanTheLimitIsRefusedWithAMessage)
{
    ConsoleCapture capture;
    // Creating the texture succeeds at twice the maximum width; the limit is applied when the
    // device part is made, in the ensure call below.
    GPUTexture* texture = GPUTexture_Create(32768, 1, 0, GPUTEX_CREATE_TARGET, 6);
    ASSERT_NE(texture, nullptr);
    GPUTexture_Ensure(texture, false, 0);
    EXPECT_EQ(texture->d3d, nullptr) << "nothing is made";
    // The message box; with no display to show it on, the console alone.
    EXPECT_EQ(capture.console.text, "Attempting to create a texture of size 32768 x 1 in SetupD3DTexture, this is "
                                    "bigger than the maximum allowable dimension (16384)\n");
    GPUTexture_Free(texture);
}

TEST_F(GPUTextureTest, TheRenderTargetStackHasEightLevels)
{
    EXPECT_EQ(RenderTarget_GetLevel(), 0);
    // Level 0 is in use from the start, so seven pushes fill the eight levels and the next push
    // must fail without changing the level or the current target.
    for (int level = 1; level < 8; ++level)
        ASSERT_TRUE(RenderTarget_Push());
    GPUTexture* target = RenderTarget_Get(0);
    EXPECT_FALSE(RenderTarget_Push());
    EXPECT_EQ(RenderTarget_GetLevel(), 7);
    EXPECT_EQ(RenderTarget_Get(0), target);
    EXPECT_FALSE(RenderTarget_Set(4, nullptr));
    // This pops once more than was pushed; the extra pop at level 0 has to leave the level at 0.
    for (int level = 0; level < 8; ++level)
        RenderTarget_Pop();
    EXPECT_EQ(RenderTarget_GetLevel(), 0);
}

TEST_F(GPUTextureTest, ACurrentTargetIsNeitherFreedNorBound)
{
    // Slot 0 also makes the texture the depth target.
    const struct {
        int slot;
        const char* line;
    } table[] = {
        {0, "Trying to set texture that is also bound as depth buffer - bailing...\n"},
        {1, "Trying to set texture that is also bound as surface - bailing...\n"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.slot);
        ErrorGuard errors;
        GPUTexture* surface = GPUTexture_Create(8, 8, 0, GPUTEX_CREATE_TARGET, 6);
        ASSERT_TRUE(RenderTarget_Push());
        ASSERT_TRUE(RenderTarget_Set(row.slot, surface));
        {
            // The capture ends with this block, before the surface is freed, so its text holds the
            // bind's message alone. The comparison is with the whole text, which means slot 0
            // reports the depth buffer and not the surface as well.
            ConsoleCapture capture;
            GPUTexture_Bind(2, surface);
            EXPECT_EQ(capture.console.text, row.line);
            EXPECT_EQ(GPUTexture_GetStage(2), nullptr);
        }
        // Freeing a current target is reported through the error system and leaves the surface
        // intact, so the pointer stays valid for the checks and the second free below.
        GPUTexture_Free(surface);
        EXPECT_TRUE(errors.Occurred());
        EXPECT_NE(
            errors.Report().find("Cannot free this surface - call surface_reset_target before calling surface_free"),
            std::string::npos);
        EXPECT_EQ(RenderTarget_Get(row.slot), surface) << "still alive and still the target";
        RenderTarget_Pop();
        // Once popped, the surface is an ordinary texture again: it binds, and freeing it clears
        // the stage that held it, which also leaves stage 2 empty for the next row.
        GPUTexture_Bind(2, surface);
        EXPECT_EQ(GPUTexture_GetStage(2), surface);
        GPUTexture_Free(surface);
        EXPECT_EQ(GPUTexture_GetStage(2), nullptr);
    }
}

TEST_F(GPUTextureTest, MultisampledTargetResolvesWhenItIsBound)
{
    // The level is set before the surface becomes a target, as that is when its multisampled
    // buffer is made.
    Display_SetAALevel(4);
    if (Display_GetAALevel() != 4)
        GTEST_FAIL() << "4x multisampling is missing (mask " << Display_GetAAMask() << ")";
    GPUTexture* surface = GPUTexture_Create(8, 8, 0, GPUTEX_CREATE_TARGET, 6);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, surface));
    ASSERT_NE(surface->d3d, nullptr);
    EXPECT_NE(surface->d3d->flags & GPUD3D_MULTISAMPLED, 0u);
    EXPECT_NE(surface->d3d->flags & GPUD3D_RESOLVE_PENDING, 0u);
    const float green[4] = {0, 1, 0, 1};
    // The clear goes to the multisampled buffer; the plain texture that shaders sample gets the
    // colour when the pending resolve is carried out.
    HostGpu_ClearRenderTarget(GR_D3D_Device, surface->d3d->multisampled, green);
    // A surface that is still the current target would be refused by the bind, so it has to be
    // popped before the resolve can happen.
    RenderTarget_Pop();
    GPUTexture_Bind(1, surface);
    EXPECT_EQ(surface->d3d->flags & GPUD3D_RESOLVE_PENDING, 0u);
    EXPECT_EQ(PixelAt(surface->d3d->texture, 7, 7), 0xFF00FF00u);
    GPUTexture_Free(surface);
    Display_SetAALevel(0);
}

TEST_F(GPUTextureTest, EmbeddedTableEntriesStayInsideTheTable)
{
    const uint32_t pixel = 0xFF112233u;
    const std::vector<uint8_t> blob = RawBlob(1, 1, 0, &pixel, 4);
    std::vector<uint8_t> table(4 + 8 * 2);
    // Count, then a size and an offset for each entry. The header is 4 + 8 * 2 = 20 bytes, so
    // entry 0 is the 20-byte blob at offset 20; entry 1 claims 4 bytes at offset 0, which is
    // within bounds and so passes the table check.
    const int32_t header[5] = {2, static_cast<int32_t>(blob.size()), static_cast<int32_t>(table.size()), 4, 0};
    memcpy(table.data(), header, sizeof header);
    table.insert(table.end(), blob.begin(), blob.end());
    ASSERT_TRUE(EmbeddedTextures_Set(table.data(), static_cast<int>(table.size())));
    GPUTexture* texture = EmbeddedTextures_Create(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 1);
    EXPECT_TRUE(EmbeddedTextures_Contains(texture->blob));
    EXPECT_EQ(EmbeddedTextures_Create(1), nullptr) << "entry 1 is the header itself: not a blob";
    EXPECT_EQ(EmbeddedTextures_Create(2), nullptr);
    EXPECT_EQ(EmbeddedTextures_Create(-1), nullptr);
    GPUTexture_Free(texture);

    int32_t past[3] = {1, 64, 0};
    EXPECT_FALSE(EmbeddedTextures_Set(reinterpret_cast<const uint8_t*>(past), sizeof past))
        << "a blob that runs past the table";
    // A thousand entries would need 4 + 8 * 1000 = 8004 bytes of header, and the table is 4 bytes
    // long.
    int32_t many[1] = {1000};
    EXPECT_FALSE(EmbeddedTextures_Set(reinterpret_cast<const uint8_t*>(many), sizeof many));
}

TEST_F(GPUTextureTest, TheProgramsTableHoldsItsEighteenImages)
{
    ASSERT_TRUE(EmbeddedTextures_Set(EmbeddedTextureData_Table(), EmbeddedTextureData_Size()));
    struct Case {
        int index;
        int width, height;
        bool png;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 15; ++i)
        cases.push_back({i, 64, 64, false});
    cases.push_back({EMBEDDED_TEXTURE_DEBUG_FONT, 256, 128, false});
    cases.push_back({EMBEDDED_TEXTURE_GLOW, 1024, 1024, true});
    cases.push_back({EMBEDDED_TEXTURE_BACKDROP, 1920, 1080, true});
    const uint8_t* table = EmbeddedTextureData_Table();
    int32_t count = 0;
    memcpy(&count, table, 4);
    EXPECT_EQ(count, EMBEDDED_TEXTURE_COUNT);
    for (const Case& c : cases) {
        int32_t entry[2] = {};
        // The entries start after the 4-byte count, at 8 bytes apiece: the size first, then the
        // offset from the start of the table.
        memcpy(entry, table + 4 + 8 * c.index, sizeof entry);
        const uint8_t* blob = table + entry[1];
        if (c.png) {
            // The PNG signature, then the header chunk's big-endian size.
            ASSERT_EQ(memcmp(blob, "\x89PNG", 4), 0) << c.index;
            // The signature takes 8 bytes and the chunk's length and type 4 each, so the width
            // starts at byte 16 and the height at byte 20. The PNG images are checked by header
            // alone and not made into textures here.
            EXPECT_EQ(blob[16] << 24 | blob[17] << 16 | blob[18] << 8 | blob[19], c.width) << c.index;
            EXPECT_EQ(blob[20] << 24 | blob[21] << 16 | blob[22] << 8 | blob[23], c.height) << c.index;
            continue;
        }
        // The other images are raw blobs of four bytes a pixel behind a 16-byte header: 64x64
        // gives 16 + 16384 = 16400.
        EXPECT_EQ(entry[0], 16 + c.width * c.height * 4) << c.index;
        GPUTexture* texture = EmbeddedTextures_Create(c.index);
        ASSERT_NE(texture, nullptr) << c.index;
        EXPECT_EQ(texture->width, c.width) << c.index;
        EXPECT_EQ(texture->height, c.height) << c.index;
        EXPECT_EQ(texture->format, 6) << c.index;
        GPUTexture_Free(texture);
    }
    EmbeddedTextures_Set(nullptr, 0);
}

}  // namespace
