// Surfaces' pixels copied into binary buffers and back on Mesa: four bytes
// a pixel, rows with the skipped bytes between them, copies that would pass
// the buffer's end refused, and a missing surface or buffer reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../render/RenderTestSupport.h"
#include "buffer/Buffer.h"
#include "buffer/BufferFunctions.h"
#include "buffer/BufferTable.h"
#include "draw/BufferSurfaceFunctions.h"
#include "draw/Surface.h"
#include "ds/BuiltinCallSupport.h"
#include "render/GPUTexturePixels.h"
#include "render/RenderServices.h"
#include "render/TextureTable.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/MemoryManager.h"

namespace {

using ::testing::HasSubstr;

// Copies 2 x 2 surfaces into binary buffers and back through the script built-ins, then compares
// the bytes and pixels. The fixture starts a frame and registers both sets of built-ins, which the
// tests then call by name. Source colours are written straight to a surface's texture and results
// are read straight from it, so the built-ins under test are not used to check themselves. Errors
// raised on the way are collected and matched by their text.
class BufferSurfaceTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        g_RenderServices.freeAllSurfaces = Surface_FreeAll;
        ASSERT_TRUE(Start_Frame());
        BufferFunctions_Register();
        BufferSurfaceFunctions_Register();
    }
    void TearDown() override
    {
        // Buffers, built-ins and surfaces live in global tables, so they are released here;
        // surfaces hold GPU textures and go before the base fixture is torn down.
        Buffer_FreeAll();
        BuiltinFunction_FreeAll();
        Surface_FreeAll();
        GpuTest::TearDown();
    }
    static double Call(const char* name, const std::vector<double>& numbers)
    {
        return CallBuiltin(name, std::vector<Value>(numbers.begin(), numbers.end())).Real();
    }
    static std::vector<uint32_t> Pixels(int32_t surface)
    {
        // The block returned has to be released with MemFree, so its four pixels are copied out
        // first. The 2 x 2 size is fixed here.
        uint32_t* pixels = GPUTexture_ReadPixels(Texture_GetGPUTexture(Surface_GetTexture(surface)), 0, 0, 2, 2);
        std::vector<uint32_t> out(pixels, pixels + 4);
        MemFree(pixels);
        return out;
    }
    ErrorGuard errors;
};

TEST_F(BufferSurfaceTest, PixelsGoIntoTheBufferAndBack)
{
    const int32_t surface = Surface_Create(2, 2, -1);
    ASSERT_GE(surface, 0);
    const uint32_t colours[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu};
    GPUTexture_WritePixels(colours, Texture_GetGPUTexture(Surface_GetTexture(surface)), 0, 0, 2, 2);

    // Rows 8 bytes apart with 4 skipped between them, from offset 2.
    const double buffer = Call("buffer_create", {22, BUFFER_FIXED, 1});
    // A row is 2 x 4 = 8 bytes and the skip puts the next one 12 bytes on: bytes 2 to 9, then 14
    // to 21. That fits 22 exactly, because no skip is counted after the last row.
    Call("buffer_get_surface", {buffer, static_cast<double>(surface), 0, 2, 4});
    const Buffer_Standard* bytes = Buffer_Get(0);
    uint32_t first, third;
    memcpy(&first, bytes->Data() + 2, 4);
    memcpy(&third, bytes->Data() + 14, 4);
    EXPECT_EQ(first, colours[0]);
    EXPECT_EQ(third, colours[2]) << "the second row after the skipped bytes";
    // From offset 3 the span would end at 23, one byte too far. Had it been copied, the first
    // colour would now stand at byte 3.
    Call("buffer_get_surface", {buffer, static_cast<double>(surface), 0, 3, 4});
    uint32_t unchanged;
    memcpy(&unchanged, bytes->Data() + 3, 4);
    EXPECT_NE(unchanged, colours[0]) << "a span past the end copies nothing";

    const double flat = Call("buffer_create", {16, BUFFER_FIXED, 1});
    Call("buffer_get_surface", {flat, static_cast<double>(surface), 0, 0, 0});
    const int32_t copy = Surface_Create(2, 2, -1);
    Call("buffer_set_surface", {flat, static_cast<double>(copy), 0, 0, 0});
    EXPECT_EQ(Pixels(copy), std::vector<uint32_t>(colours, colours + 4));
    // 1 + 16 = 17 bytes are needed and the buffer has 16. Pixels shifted by one byte would no
    // longer equal the colours.
    Call("buffer_set_surface", {flat, static_cast<double>(copy), 0, 1, 0});
    EXPECT_EQ(Pixels(copy), std::vector<uint32_t>(colours, colours + 4)) << "one byte short: nothing written";
    // Both refused copies were silent: running past the end raises no error, unlike a missing
    // surface or buffer below.
    EXPECT_EQ(errors.Take(), "");

    Call("buffer_get_surface", {flat, 99, 0, 0, 0});
    EXPECT_THAT(errors.Take(), HasSubstr("surface does not exist 99"));
    Call("buffer_set_surface", {5, static_cast<double>(copy), 0, 0, 0});
    EXPECT_THAT(errors.Take(), HasSubstr("Illegal Buffer Index 5"));
}

}  // namespace
