// Vector sprites in the running program: a vector sprite file carried into
// the data file by the writer, an instance drawing it with its clip item
// masking its child, draw_shape and collision_shape called from a draw
// event, a bitmap whose alpha plane is inflated from its compressed block
// filling a shape (a plane that holds more than its pixels refused without
// inflating it whole), and a data file whose vector record is damaged
// refused at load naming its chunk.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ZlibBomb.h"
#include "data/ImageFixtures.h"
#include "datafile/VectorBlob.h"
#include "e2e/GameRun.h"
#include "render/GraphicsReadback.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace vector_sprite_game_test {

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;  // 0xAABBGGRR
constexpr uint32_t kBlue = 0xFFFF0000u;

struct Rect {
    float points[8];
    uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    Rect(float l, float t, float r, float b) : points{l, t, r, t, r, b, l, b} {}
    VectorBlobSubshape Fill(uint32_t colour) const { return {colour, points, 4, triangles, 2}; }
};

// The bytes written to a new temporary ".nbs" file; its path.
std::string WriteBytesFile(const DescList<uint8_t>& bytes)
{
    char path[] = "/tmp/vector_sprite_XXXXXX.nbs";
    const int fd = mkstemps(path, 4);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, bytes.Data(), static_cast<size_t>(bytes.Count())), bytes.Count());
        close(fd);
    }
    return path;
}

std::string WriteBlobFile(const VectorBlob& b)
{
    DescList<uint8_t> bytes;
    b.Write(&bytes);
    return WriteBytesFile(bytes);
}

// A clip square 4..12 (clip depth 2) over a red 0..16 square, and a blue
// 4 x 4 square (shape 3) placed in no frame; written as a .nbs file. With
// damage, the red square's first triangle names a vertex it does not have.
std::string WriteVectorFile(bool damaged)
{
    VectorBlob b;
    const Rect clip(4, 4, 12, 12), child(0, 0, 16, 16), blue(0, 0, 4, 4);
    const VectorBlobSubshape clipFill = clip.Fill(0xFFFFFFFFu), childFill = child.Fill(kRed),
                             blueFill = blue.Fill(kBlue);
    b.AddShape(1, &clipFill, 1);
    b.AddShape(2, &childFill, 1);
    b.AddShape(3, &blueFill, 1);
    const VectorBlobPlacement frame[] = {{0, 1, 2, 0, 0}, {1, 2, 0, 0, 0}};
    b.AddFrame(frame, 2, 0, 0, 16, 16);
    if (!damaged)
        return WriteBlobFile(b);
    DescList<uint8_t> bytes;
    b.Write(&bytes);
    // The second shape's first triangle index: 12 words of header, the
    // first shape's 38 words, then 28 words of the second before it.
    bytes[4 * (3 + 38 + 32)] = 9;
    return WriteBytesFile(bytes);
}

// The zlib data of an alpha plane of planeBytes, the left half of each
// row of 8 opaque, the right half clear.
std::vector<uint8_t> PackedPlane(size_t planeBytes)
{
    std::vector<uint8_t> plane(planeBytes);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = i % 8 < 4 ? 255 : 0;
    uLongf packedSize = compressBound(plane.size());
    std::vector<uint8_t> packed(packedSize);
    EXPECT_EQ(compress(packed.data(), &packedSize, plane.data(), plane.size()), Z_OK);
    packed.resize(packedSize);
    return packed;
}

// An 8 x 8 bitmap of kind 2 (a flat grey JPEG, its alpha plane a compressed
// block) filling an 8 x 8 square. The block is the zlib data packed after
// its length, cut short by cut bytes; *length is that length.
std::string WriteAlphaBitmapFile(const std::vector<uint8_t>& packed, uint32_t cut, uint32_t* length)
{
    const Bytes jpeg = MakeGreyJpeg(8, 8, 200);
    *length = static_cast<uint32_t>(packed.size()) - cut;
    std::vector<uint8_t> block(4);
    memcpy(block.data(), length, 4);
    block.insert(block.end(), packed.begin(), packed.begin() + *length);

    VectorBlob b;
    const VectorBlobBitmap bitmap = {7,
                                     2,
                                     8,
                                     8,
                                     {jpeg.data(), block.data(), nullptr},
                                     {static_cast<uint32_t>(jpeg.size()), static_cast<uint32_t>(block.size()), 0}};
    b.AddBitmap(bitmap);
    const Rect square(0, 0, 8, 8);
    VectorBlobSubshape fill = square.Fill(0);
    fill.bitmapId = 7;
    const int32_t shape = b.AddShape(1, &fill, 1);
    const VectorBlobPlacement place = {shape, 1, 0, 0, 0};
    b.AddFrame(&place, 1, 0, 0, 8, 8);
    return WriteBlobFile(b);
}

// Pushes an int argument as a value.
std::string Arg(int32_t value)
{
    return "    push.i " + std::to_string(value) + "\n    conv.i.v\n";
}

std::string Game(const std::string& file)
{
    std::string game = "game name=\"Vectors\" width=64 height=48 v2=1\ncode\n.entry o_shapes_draw\n";
    // draw_shape(0, 3, depth 1, clip 0, 40, 30, 1, 1, 0, c_white, 0, 1),
    // arguments pushed last first.
    for (int32_t value : {1, 0, 0xFFFFFF, 0, 1, 1, 30, 40, 0, 1, 3, 0})
        game += Arg(value);
    game += "    call.i draw_shape 12\n    popz.v\n";
    // show_debug_message(collision_shape(0, 3, 40, 30, 1, 1, 0, px, py)) at
    // a point inside the blue square and one outside it.
    for (int32_t px : {42, 50}) {
        for (int32_t value : {32, px, 0, 1, 1, 30, 40, 3, 0})
            game += Arg(value);
        game += "    call.i collision_shape 9\n    call.i show_debug_message 1\n    popz.v\n";
    }
    game += "    exit.i\nend\n"
            "sprite spr_vector file=" +
            file +
            "\n"
            "object o_vector sprite=0\nend\n"
            "object o_shapes\n    event draw 0 code=o_shapes_draw\nend\n"
            "room rm width=64 height=48 speed=60 colour=0x000000 show_colour=1\n"
            "    instance o_vector x=10 y=10 image_speed=0\n"
            "    instance o_shapes x=0 y=0\n"
            "end\n";
    return game;
}

TEST(VectorSpriteGameTest, AVectorSpriteFromTheDataFileDrawsClippedAndItsShapesAnswerPoints)
{
    const std::string file = WriteVectorFile(false);
    GameRun run;
    run.WriteGame(Game(file).c_str());
    run.Start();
    ASSERT_EQ(run.Frames(1), 1);
    // The instance at (10, 10): red only inside the clip, 14..21. Fills
    // drawn in white lose a step of each byte (x 255 / 256), and alpha
    // blending one more.
    EXPECT_EQ(Graphics_GetPixel(17, 17) & 0x00FFFFFFu, 0x0000FDu);
    EXPECT_EQ(Graphics_GetPixel(11, 11) & 0x00FFFFFFu, 0u) << "masked by the clip";
    EXPECT_EQ(Graphics_GetPixel(24, 24) & 0x00FFFFFFu, 0u);
    // draw_shape's blue square at (40, 30).
    EXPECT_EQ(Graphics_GetPixel(41, 31) & 0x00FFFFFFu, 0xFD0000u);
    const std::string output = run.Output();
    EXPECT_NE(output.find("1\n0\n"), std::string::npos) << output;
    EXPECT_EQ(run.Finish(), 0);
    unlink(file.c_str());
}

TEST(VectorSpriteGameTest, ABitmapTakesTheAlphaOfItsInflatedPlane)
{
    // A plane that does not inflate, or not to a byte a pixel, leaves the
    // bitmap without a texture: the shape draws nothing, and the game runs
    // on. A plane of a gigabyte in a block of a megabyte is refused as soon
    // as it holds more than the 64 pixels need.
    const struct {
        const char* what;
        std::vector<uint8_t> packed;
        uint32_t cut;
        bool inflated, drawn;
    } cases[] = {
        {"a whole plane", PackedPlane(64), 0, true, true},
        {"a plane a byte short", PackedPlane(63), 0, true, false},
        {"a plane a byte long", PackedPlane(65), 0, false, false},
        {"a block that ends before its zlib data does", PackedPlane(64), 3, false, false},
        {"a plane of a gigabyte", ZlibBomb(1024), 0, false, false},
    };
    for (const auto& c : cases) {
        uint32_t length = 0;
        const std::string file = WriteAlphaBitmapFile(c.packed, c.cut, &length);
        GameRun run;
        run.WriteGame(("game name=\"Bitmaps\" width=32 height=32 v2=1\ncode\nend\n"
                       "sprite spr_bitmap file=" +
                       file +
                       "\n"
                       "object o_bitmap sprite=0\nend\n"
                       "room rm width=32 height=32 speed=60 colour=0x000000 show_colour=1\n"
                       "    instance o_bitmap x=10 y=10 image_speed=0\n"
                       "end\n")
                          .c_str());
        run.Start();
        ASSERT_EQ(run.Frames(1), 1) << c.what;
        // The square covers 10..18: the JPEG's grey 200 where the plane is
        // opaque, the black room where it is clear.
        EXPECT_EQ(Graphics_GetPixel(11, 13) & 0x00FFFFFFu, c.drawn ? 0xC8C8C8u : 0u) << c.what;
        EXPECT_EQ(Graphics_GetPixel(16, 13) & 0x00FFFFFFu, 0u) << c.what;
        const std::string output = run.Output();
        EXPECT_NE(output.find("ZDecompressStream " + std::to_string(length) + "\n"), std::string::npos)
            << c.what << output;
        EXPECT_EQ(output.find("Done ZDecompressStream\n") != std::string::npos, c.inflated) << c.what << output;
        EXPECT_EQ(run.Finish(), 0) << c.what;
        unlink(file.c_str());
    }
}

TEST(VectorSpriteGameTest, ADamagedVectorRecordFailsTheLoadNamingItsChunk)
{
    const std::string file = WriteVectorFile(true);
    GameRun run;
    run.WriteGame(Game(file).c_str());
    run.Start();
    EXPECT_EQ(run.Frames(2), 0);
    EXPECT_EQ(run.Finish(), 1);
    const std::string output = run.Output();
    EXPECT_NE(output.find("chunk SPRT: vector sprite spr_vector: triangle index 9 outside the 4 points"),
              std::string::npos)
        << output;
    unlink(file.c_str());
}

}  // namespace

}  // namespace vector_sprite_game_test
