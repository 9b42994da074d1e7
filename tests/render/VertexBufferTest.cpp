// Vertex buffers through their built-ins: elements placed by the format
// whatever the order of writing, misuse refused, storage growth and sizes,
// frozen and unfrozen buffers drawing the same pixels (also after a lost
// device), large strips and fans split so that all of them still draws,
// and the release-mode routines, which never write outside a buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "ds/BuiltinCallSupport.h"
#include "render/VertexBuffer.h"
#include "render/VertexBufferFunctions.h"
#include "render/VertexBuilder.h"
#include "render/VertexFormat.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"

namespace {

// The cleared background, with full alpha, as it reads back from the screen.
constexpr uint32_t kBufferBlack = 0xFF000000u;

// Runs the buffer built-ins by name as a script would, inside an open frame. Blending is off so
// colours read back unchanged, and culling is off so triangles of either winding draw, which the
// mixed shapes, strips and fans below rely on.
class VertexBufferTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        VertexFormat_RegisterFunctions();
        VertexBuffer_RegisterFunctions();
        ASSERT_TRUE(Start_Frame());
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        GPUState_SetRenderState(RS_CULLMODE, 0);
        ClearScreen();
    }
    void TearDown() override
    {
        // A batch still waiting is dropped before the buffers and built-ins go. The mode is then
        // put back to the checking routines, because the last test switches it and it outlives the
        // fixture.
        VertexBuilder_NewFrame();
        SetReleaseMode(true);
        VertexBuffer_FreeAll();
        BuiltinFunction_FreeAll();
        GpuTest::TearDown();
    }

    // A format from the add built-ins named, in order.
    static double Format(const std::vector<const char*>& adds)
    {
        // Begin and end are called here, so no other format may be open. The id comes back as a
        // double, the way scripts hold it.
        CallBuiltin("vertex_format_begin", {});
        for (const char* add : adds)
            CallBuiltin(add, {});
        return CallBuiltin("vertex_format_end", {}).Real();
    }
    static double Call(const char* name, const std::vector<double>& numbers)
    {
        return CallBuiltin(name, std::vector<Value>(numbers.begin(), numbers.end())).Real();
    }
    static std::vector<uint8_t> Bytes(double buffer)
    {
        // Copies only what has been written, up to writePosition, not the whole capacity. An id
        // without a buffer gives an empty vector, and a copy taken earlier is unaffected by later
        // writes.
        const VertexBuffer* b = VertexBuffer_Get(static_cast<int32_t>(buffer));
        return b != nullptr ? std::vector<uint8_t>(b->storage, b->storage + b->writePosition) : std::vector<uint8_t>{};
    }
    // A buffer of position-and-colour triangles (pixel coordinates).
    double Triangles(double format, const std::vector<std::vector<double>>& vertices, uint32_t colour)
    {
        // Runs the full order a buffer needs: create, begin with a format, whole vertices, end.
        // The colour carries no alpha of its own; the 1 passed beside it makes it opaque.
        const double buffer = Call("vertex_create_buffer", {});
        Call("vertex_begin", {buffer, format});
        for (const auto& v : vertices) {
            Call("vertex_position", {buffer, v[0], v[1]});
            Call("vertex_colour", {buffer, static_cast<double>(colour), 1});
        }
        Call("vertex_end", {buffer});
        return buffer;
    }
    // Reads the current screen, so vertices still waiting in the batch must be flushed first.
    static std::vector<uint32_t> Screen() { return ReadBack(ScreenCopy(), 0, 0, kWidth, kHeight); }

    ErrorGuard errors;
};

TEST_F(VertexBufferTest, ElementsLandAtTheirOffsetsInAnyOrder)
{
    const double format =
        Format({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    // Both buffers get the same values, one in format order and one with the texture coordinates
    // first. Equal bytes show that the format, not the call order, decides where a value goes.
    const double natural = Call("vertex_create_buffer", {});
    const double shuffled = Call("vertex_create_buffer", {});
    Call("vertex_begin", {natural, format});
    Call("vertex_begin", {shuffled, format});
    for (int i = 0; i < 3; ++i) {
        Call("vertex_position", {natural, 1.0 + i, 2});
        Call("vertex_colour", {natural, 0x0000FF, 0.5});
        Call("vertex_texcoord", {natural, 0.25, 0.75});
        Call("vertex_texcoord", {shuffled, 0.25, 0.75});
        Call("vertex_position", {shuffled, 1.0 + i, 2});
        Call("vertex_colour", {shuffled, 0x0000FF, 0.5});
    }
    Call("vertex_end", {natural});
    Call("vertex_end", {shuffled});
    EXPECT_FALSE(errors.Occurred());
    EXPECT_EQ(Call("vertex_get_number", {natural}), 3);
    const std::vector<uint8_t> bytes = Bytes(natural);
    // Position 8, colour 4 and texture coordinates 8 make 20 bytes a vertex, 60 for three.
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(Bytes(shuffled), bytes);
    float x;
    uint32_t colour;
    // The third vertex starts at 2 * 20 = 40 and its colour follows the 8 bytes of position, at
    // 48. Alpha 0.5 becomes 0.5 * 255 = 127.5, cut down to 0x7F.
    memcpy(&x, bytes.data() + 40, 4);
    memcpy(&colour, bytes.data() + 48, 4);
    EXPECT_EQ(x, 3.0f) << "the third vertex's x";
    EXPECT_EQ(colour, 0x7F0000FFu) << "alpha 0.5 rides in the top byte";

    // Two float2 elements fill in format order.
    const double twoFloats =
        Format({"vertex_format_add_position", "vertex_format_add_texcoord", "vertex_format_add_texcoord"});
    const double second = Call("vertex_create_buffer", {});
    Call("vertex_begin", {second, twoFloats});
    // A call that names only a type goes to the next element of that type not yet written:
    // position first, then the two texture coordinates.
    Call("vertex_float2", {second, 1, 2});
    Call("vertex_float2", {second, 3, 4});
    Call("vertex_float2", {second, 5, 6});
    Call("vertex_end", {second});
    std::vector<float> floats(6);
    // The vector returned by Bytes lives until the end of this statement, long enough for the copy
    // of 24 bytes.
    memcpy(floats.data(), Bytes(second).data(), 24);
    EXPECT_EQ(floats, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(VertexBufferTest, MisuseIsRefusedAndChangesNothing)
{
    const double format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    const double buffer = Call("vertex_create_buffer", {});
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    };
    // At this point the buffer exists but has no format, and no buffer has the ids 99, 50 or -1.
    // The whole message is compared, so changed wording fails too.
    const Case beforeBegin[] = {
        {"vertex_position", {buffer, 1, 2}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_begin", {buffer, 12345}, "Illegal vertex format specified"},
        {"vertex_begin", {99, format}, "Illegal vertex buffer specified"},
        {"vertex_submit", {buffer, 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
        {"vertex_get_number", {50}, "vertex_get_number: specified vertex buffer doesn't exists"},
        {"vertex_delete_buffer", {50}, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_get_buffer_size", {-1}, "Vertex Buffer index is out of range"},
    };
    for (const auto& c : beforeBegin) {
        Call(c.name, c.args);
        EXPECT_EQ(errors.Take(), c.message) << c.name;
    }
    // With a vertex half written.
    Call("vertex_begin", {buffer, format});
    // Only the position is written, leaving the colour open. Every row below depends on that
    // state, so each refused call must leave it exactly as it is.
    Call("vertex_position", {buffer, 1, 2});
    const Case halfWritten[] = {
        {"vertex_position", {buffer, 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position", {77, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_normal", {buffer, 0, 0, 1}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"vertex_position",
         {buffer, 3, 4},
         "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
        {"vertex_end", {buffer}, "Must finish writing vertex before end."},
        {"vertex_freeze", {buffer}, "vertex_freeze: must end the vertex builder first"},
    };
    for (const auto& c : halfWritten) {
        Call(c.name, c.args);
        EXPECT_EQ(errors.Take(), c.message) << c.name;
    }
    EXPECT_EQ(Call("vertex_get_number", {buffer}), 0) << "the half-written vertex does not count";

    // A finished, frozen buffer takes no writes and no fans.
    Call("vertex_colour", {buffer, 255, 1});
    // The colour just written completes the one vertex, so end is now accepted. It would fail if a
    // refused call had disturbed the half-written vertex.
    Call("vertex_end", {buffer});
    Call("vertex_freeze", {buffer});
    EXPECT_FALSE(errors.Occurred());
    // Freezing is final here: the buffer can't be frozen again, begun again or written to.
    // Primitive 6, the fan, is refused for it although an unfrozen buffer accepts it.
    const Case frozen[] = {
        {"vertex_submit", {buffer, 6, -1}, "vertex_submit: Primitive type error."},
        {"vertex_freeze", {buffer}, "vertex_freeze: Illegal vertex buffer specified."},
        {"vertex_begin", {buffer, format}, "Illegal vertex buffer specified"},
        {"vertex_position", {buffer, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
    };
    for (const auto& c : frozen) {
        Call(c.name, c.args);
        EXPECT_EQ(errors.Take(), c.message) << c.name;
    }
}

TEST_F(VertexBufferTest, StorageGrowsAndReportsItsCapacity)
{
    // Below the smallest buffer, nothing included, gives the smallest.
    for (double size : {10.0, 0.0, 0.5, 255.0})
        EXPECT_EQ(Call("vertex_get_buffer_size", {Call("vertex_create_buffer_ext", {size})}), 256) << size;
    {
        // A negative size once asked for 4 GB.
        ErrorGuard errors;
        // Each is a different trap: -0.5 would become 0 if cut to an integer first, NaN fails
        // every ordinary comparison, and the two large ones are beyond what a buffer may hold. The
        // local guard takes these errors, keeping them out of the fixture's.
        for (double size : {-1.0, -0.5, 4294967295.0, 2e9, std::nan("")}) {
            EXPECT_EQ(Call("vertex_create_buffer_ext", {size}), -1) << size;
            EXPECT_EQ(errors.Take(), "vertex_create_buffer_ext: could not create vertex buffer") << size;
        }
    }
    // A request for 20 gives 256 bytes, room for 21 vertices of 12 bytes, so writing 100 has to
    // grow the storage several times.
    const double buffer = Call("vertex_create_buffer_ext", {20});
    const double format = Format({"vertex_format_add_position", "vertex_format_add_colour"});  // 12 bytes
    Call("vertex_begin", {buffer, format});
    for (int i = 0; i < 100; ++i) {
        Call("vertex_position", {buffer, static_cast<double>(i), 0});
        Call("vertex_argb", {buffer, 0xFFFFFFFF});
    }
    Call("vertex_end", {buffer});
    EXPECT_EQ(Call("vertex_get_number", {buffer}), 100);
    // By the growth rule noted below, 256 goes to 256 + 128 + 12 = 396, then 606, 921 and 1393,
    // which holds the 1200 bytes and stays under 2400.
    const double capacity = Call("vertex_get_buffer_size", {buffer});
    EXPECT_GE(capacity, 1200) << "the capacity, not the bytes written";
    EXPECT_LT(capacity, 2400) << "grown by half plus a vertex at a time";
    // Ids: the first free slot is taken again.
    Call("vertex_delete_buffer", {0});
    // Unlike format ids, buffer ids are reused, so an id kept after its buffer was deleted can
    // come to name a different one.
    EXPECT_EQ(Call("vertex_create_buffer", {}), 0);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(VertexBufferTest, FrozenAndUnfrozenBuffersDrawTheSamePixels)
{
    const double format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    // Two triangles joined along the edge from (40, 4) to (4, 30). Pixel (10, 10) lies inside the
    // first and (62, 2) outside both.
    const std::vector<std::vector<double>> shape = {{4, 4}, {40, 4}, {4, 30}, {40, 4}, {60, 44}, {4, 30}};
    const double plain = Triangles(format, shape, 0x00FF00);
    const double frozen = Triangles(format, shape, 0x00FF00);
    Call("vertex_freeze", {frozen});
    EXPECT_EQ(Bytes(frozen), Bytes(plain)) << "a frozen buffer keeps its bytes";

    // An unfrozen buffer is added to the shared batch, so it needs the flush before the screen can
    // be read.
    Call("vertex_submit", {plain, 4, -1});
    VertexBuilder_Flush();
    const std::vector<uint32_t> expected = Screen();
    EXPECT_EQ(PixelAt(ScreenCopy(), 10, 10), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(ScreenCopy(), 62, 2), kBufferBlack);

    ClearScreen();
    const uint64_t draws = VertexBuilder_GetStats().draws;
    Call("vertex_submit", {frozen, 4, -1});
    // The count rises without a flush, because a frozen buffer is drawn at once by the submit
    // itself.
    EXPECT_EQ(VertexBuilder_GetStats().draws, draws + 1) << "one draw from the GPU copy";
    EXPECT_EQ(Screen(), expected);

    // The device goes; the frozen buffer is made again from its bytes.
    HostGpu_InjectFault(HOSTGPU_FAULT_PRESENT_REMOVED);
    // Ending the frame meets the injected fault, and the next Start_Frame must succeed again. The
    // states and the clear are repeated so that the picture is compared under the same conditions
    // as before.
    ASSERT_TRUE(End_Frame(true));
    ASSERT_TRUE(Start_Frame());
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    GPUState_SetRenderState(RS_CULLMODE, 0);
    ClearScreen();
    Call("vertex_submit", {frozen, 4, -1});
    VertexBuilder_Flush();
    EXPECT_EQ(Screen(), expected);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(VertexBufferTest, LargeStripsAndFansAreSplitAndDrawWhole)
{
    const double format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    // A strip of 20000 vertices zig-zagging over the whole width.
    const double strip = Call("vertex_create_buffer", {});
    Call("vertex_begin", {strip, format});
    for (int i = 0; i < 20000; ++i) {
        // x runs from -1 to 65 and y alternates between -1 and 49, past every edge of the 64 by 48
        // screen, so the whole strip together covers every pixel.
        Call("vertex_position", {strip, -1.0 + 66.0 * i / 19999, i % 2 == 0 ? -1.0 : 49.0});
        Call("vertex_argb", {strip, 0xFFFF0000});
    }
    Call("vertex_end", {strip});
    const uint64_t requests = VertexBuilder_GetStats().requests;
    Call("vertex_submit", {strip, 5, -1});
    VertexBuilder_Flush();
    // 20000 vertices exceed the 16384 of one batch. Each later piece has to repeat the last two
    // vertices of the one before it, or the triangles across the cut would be missing.
    EXPECT_GT(VertexBuilder_GetStats().requests, requests + 1) << "sent in pieces";
    for (int x : {1, 20, 31, 32, 33, 50, 62})
        for (int y : {2, 24, 45})
            EXPECT_EQ(PixelAt(ScreenCopy(), x, y), 0xFFFF0000u) << x << ", " << y;

    // A fan of 20000 vertices around the middle.
    ClearScreen();
    const double fan = Call("vertex_create_buffer", {});
    Call("vertex_begin", {fan, format});
    Call("vertex_position", {fan, 32, 24});
    Call("vertex_argb", {fan, 0xFF00FF00});
    for (int i = 0; i < 19999; ++i) {
        // The last rim vertex, i = 19998, reaches a full turn and closes the circle. The radius of
        // 40 equals the distance from the middle to a corner, as 32 and 24 are the sides of a 40
        // triangle, so all the sampled pixels lie inside. Every piece of a split fan needs the
        // centre again.
        const double angle = 2 * M_PI * i / 19998;
        Call("vertex_position", {fan, 32 + 40 * std::cos(angle), 24 + 40 * std::sin(angle)});
        Call("vertex_argb", {fan, 0xFF00FF00});
    }
    Call("vertex_end", {fan});
    Call("vertex_submit", {fan, 6, -1});
    VertexBuilder_Flush();
    for (int x : {1, 16, 32, 48, 62})
        for (int y : {1, 12, 24, 36, 46})
            EXPECT_EQ(PixelAt(ScreenCopy(), x, y), 0xFF00FF00u) << x << ", " << y;

    // Lists go in whole triangles: 16383 + 3617 vertices of 36 bytes.
    const double wide = Format({"vertex_format_add_position_3d", "vertex_format_add_normal", "vertex_format_add_colour",
                                "vertex_format_add_texcoord"});
    const double list = Call("vertex_create_buffer", {});
    Call("vertex_begin", {list, wide});
    for (int i = 0; i < 20000; ++i) {
        Call("vertex_position_3d", {list, 0, 0, 0});
        Call("vertex_normal", {list, 0, 0, 1});
        Call("vertex_argb", {list, 0xFFFFFFFF});
        Call("vertex_texcoord", {list, 0, 0});
    }
    Call("vertex_end", {list});
    const VertexBuilderStats before = VertexBuilder_GetStats();
    Call("vertex_submit", {list, 4, -1});
    // The counts are read before the flush, since requests and vertices are counted as they are
    // handed over. 16383 is 5461 whole triangles; cutting at 16384 would split one. The two
    // vertices left over at the end are still sent, so the total stays 20000.
    const VertexBuilderStats after = VertexBuilder_GetStats();
    EXPECT_EQ(after.requests - before.requests, 2u);
    EXPECT_EQ(after.vertices - before.vertices, 20000u);
    VertexBuilder_Flush();
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(VertexBufferTest, ReleaseModeWritesInCallOrderAndStaysInsideBuffers)
{
    const double format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    const double checked = Triangles(format, {{1, 2}, {3, 4}, {5, 6}}, 0xFF);
    // The reference buffer was built with the checking routines, so this comes after it. Passing
    // false is what selects the release routines.
    SetReleaseMode(false);
    const double fast = Call("vertex_create_buffer_ext", {10});
    Call("vertex_begin", {fast, format});
    // Gives the points (1, 2), (3, 4) and (5, 6) of the reference. Values are stored in the order
    // of the calls, so position must come before colour as in the format.
    for (double p : {1, 3, 5}) {
        Call("vertex_position", {fast, p, p + 1});
        Call("vertex_colour", {fast, 0xFF, 1});
    }
    Call("vertex_end", {fast});
    EXPECT_EQ(Bytes(fast), Bytes(checked));
    EXPECT_EQ(Call("vertex_get_number", {fast}), 3);
    // What the validating routines refuse does nothing here, and nothing
    // is written outside a buffer.
    Call("vertex_position", {fast, 1, 2});  // after vertex_end
    // Ids 40, -3, 41 and 42 name no buffer. Each call must return quietly, without an error
    // message, and the byte comparison below shows that the finished buffer was not touched.
    Call("vertex_position", {40, 1, 2});    // no such buffer
    Call("vertex_float4", {-3, 1, 2, 3, 4});
    Call("vertex_submit", {fast, 9, -1});
    Call("vertex_submit", {41, 4, -1});
    Call("vertex_freeze", {42});
    EXPECT_EQ(Bytes(fast), Bytes(checked));
    // A proper submit still works after all the ignored calls, so none of them left the buffer
    // unusable.
    Call("vertex_submit", {fast, 4, -1});
    VertexBuilder_Flush();
    EXPECT_FALSE(errors.Occurred());
}

}  // namespace
