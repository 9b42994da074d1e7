// The particle shapes' textures: each slot holds the built-in image of its
// shape (checked where the shapes differ: the centre, a point on a ring, a
// corner), the last slot the opaque white image, and without the program's
// table only the white one exists.
#include <gtest/gtest.h>

#include <cstring>

#include "particle/ParticleShapes.h"
#include "render/EmbeddedTextureData.h"
#include "render/EmbeddedTextures.h"
#include "render/GPUTexture.h"

namespace {

// Checks the textures that Particle_CreateShapeTextures puts into the slots by reading single
// texels from their image data. SetUp registers the embedded image table that creation reads.
// TearDown frees the textures before withdrawing the table, because the shapes' blobs point into
// it. Alpha gives the tests one texel's opacity, or -1 for a slot without an image, which lies
// below the ranges tested.
class ParticleShapesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EmbeddedTextures_Set(EmbeddedTextureData_Table(), EmbeddedTextureData_Size()));
    }
    void TearDown() override
    {
        Particle_FreeShapeTextures();
        EmbeddedTextures_Set(nullptr, 0);
    }

    // The alpha (0 to 255) of a texel of a slot's "RAW " image.
    static int Alpha(int32_t slot, int x, int y)
    {
        const GPUTexture* texture = Particle_GetShapeTexture(slot);
        if (texture == nullptr || texture->blob == nullptr)
            return -1;
        uint32_t pixel = 0;
        // Texels follow a 16-byte header, 64 to a row and 4 bytes each: x 40, y 32 is at 16 + (32
        // x 64 + 40) x 4 = 8368. memcpy reads one whatever the blob's alignment.
        memcpy(&pixel, static_cast<const uint8_t*>(texture->blob) + 16 + (y * 64 + x) * 4, 4);
        EXPECT_EQ(pixel & 0xFFFFFFu, 0xFFFFFFu) << "shapes are white";
        return static_cast<int>(pixel >> 24);
    }
};

TEST_F(ParticleShapesTest, EachSlotHoldsItsShape)
{
    Particle_CreateShapeTextures();
    struct Case {
        const char* shape;
        int32_t slot;
        int x, y;
        int least, most;  // the alpha lies in least..most
    };
    // Soft edges get a range, while a texel that should be full or empty must be exactly 255 or 0.
    // Slots 9 to 11 have no case here.
    const Case cases[] = {
        {"pixel: the centre texel", 0, 32, 32, 255, 255},
        {"pixel: a neighbour", 0, 33, 32, 100, 160},
        {"pixel: far out", 0, 40, 32, 0, 0},
        {"disk: inside", 1, 31, 31, 255, 255},
        {"disk: the corner", 1, 0, 0, 0, 0},
        {"square: inside its edge", 2, 4, 59, 255, 255},
        {"square: outside", 2, 1, 1, 0, 0},
        {"line: on the bar", 3, 20, 31, 255, 255},
        {"line: above it", 3, 20, 20, 0, 0},
        {"star: its upper point", 4, 31, 10, 150, 220},
        {"star: between two points", 4, 8, 20, 0, 0},
        {"circle: on the ring", 5, 31 + 26, 31, 150, 210},
        {"circle: its middle", 5, 31, 31, 0, 0},
        {"ring: the bright rim", 6, 31 + 25, 31, 220, 235},
        {"ring: its middle", 6, 31, 31, 0, 0},
        {"sphere: the centre", 7, 31, 31, 220, 235},
        {"flare: the core", 8, 32, 32, 255, 255},
        {"flare: the halo", 8, 2, 2, 8, 12},
        {"smoke: the centre", 12, 31, 31, 150, 205},
        {"snow: the core", 13, 31, 31, 255, 255},
        {"snow: the upper arm", 13, 31, 10, 200, 255},
    };
    for (const Case& c : cases) {
        const int alpha = Alpha(c.slot, c.x, c.y);
        EXPECT_GE(alpha, c.least) << c.shape;
        EXPECT_LE(alpha, c.most) << c.shape;
    }
    for (int32_t slot = 0; slot < PARTICLE_SHAPE_COUNT; ++slot) {
        const GPUTexture* texture = Particle_GetShapeTexture(slot);
        ASSERT_NE(texture, nullptr) << slot;
        EXPECT_TRUE(EmbeddedTextures_Contains(texture->blob)) << "slot " << slot << " reads the program's image";
    }
    // Steps of 9 and 7 both end on 63, so the 8 x 10 texels sampled include the borders and all
    // four corners.
    for (int y = 0; y < 64; y += 9) {
        for (int x = 0; x < 64; x += 7)
            ASSERT_EQ(Alpha(PARTICLE_WHITE_SLOT, x, y), 255);
    }
    EXPECT_EQ(Particle_GetShapeTexture(PARTICLE_SHAPE_TEXTURE_SLOTS), nullptr);
    EXPECT_EQ(Particle_GetShapeTexture(-1), nullptr);
}

TEST_F(ParticleShapesTest, WithoutTheProgramsImagesOnlyTheWhiteTextureIsMade)
{
    // Undoes SetUp's registration before anything is made. The white texture must still appear, so
    // it cannot depend on the table.
    EmbeddedTextures_Set(nullptr, 0);
    Particle_CreateShapeTextures();
    for (int32_t slot = 0; slot < PARTICLE_SHAPE_COUNT; ++slot)
        EXPECT_EQ(Particle_GetShapeTexture(slot), nullptr) << slot;
    EXPECT_NE(Particle_GetShapeTexture(PARTICLE_WHITE_SLOT), nullptr);
}

TEST_F(ParticleShapesTest, MakingThemAgainReplacesTheTexturesOfTheLastStart)
{
    Particle_CreateShapeTextures();
    // No free comes in between, so the second call meets filled slots. A single free afterwards
    // must still empty them all.
    Particle_CreateShapeTextures();
    for (int32_t slot = 0; slot < PARTICLE_SHAPE_TEXTURE_SLOTS; ++slot)
        EXPECT_NE(Particle_GetShapeTexture(slot), nullptr) << slot;
    Particle_FreeShapeTextures();
    for (int32_t slot = 0; slot < PARTICLE_SHAPE_TEXTURE_SLOTS; ++slot)
        EXPECT_EQ(Particle_GetShapeTexture(slot), nullptr) << slot;
}

}  // namespace
