// Vertex buffers copied into binary buffers through the buffer built-ins
// (whole buffers, vertex ranges cut to what the vertex buffer holds, copies
// into existing buffers with their grow rule) and binary buffers made into
// vertex buffers (whole, or a range that runs on from byte 0 of a wrap
// buffer), with every misuse refused with its complaint.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "buffer/Buffer.h"
#include "buffer/BufferFunctions.h"
#include "buffer/BufferTable.h"
#include "ds/BuiltinCallSupport.h"
#include "render/BufferVertexFunctions.h"
#include "render/VertexBuffer.h"
#include "render/VertexBufferFunctions.h"
#include "render/VertexFormat.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/MemoryManager.h"

namespace {

using ::testing::HasSubstr;

// Runs the built-ins by name, as a script would, and compares the raw bytes that end up in the two
// kinds of buffer. Vertices makes input whose floats can be predicted, Call passes numbers in and
// gets a number back, and Floats reads a binary buffer out again. Complaints gather in errors,
// where a test takes them to match a text or to prove there were none. The built-ins and the
// buffer tables are global, so SetUp registers the functions and TearDown empties the tables. A
// final test checks the byte swapping on a plain array, without the fixture.
class BufferVertexTest : public GpuTest {
protected:
    void SetUp() override
    {
        // The GPU base is ready before the functions are registered, and the tests can look up a
        // built-in by name once this has run.
        GpuTest::SetUp();
        VertexFormat_RegisterFunctions();
        VertexBuffer_RegisterFunctions();
        BufferFunctions_Register();
        BufferVertexFunctions_Register();
        VertexBuffer_RegisterFromBuffer();
    }
    void TearDown() override
    {
        // Freed in full because tests rely on unused indices: a leftover buffer at 5, 7 or 99
        // would turn an expected refusal into a success. The GPU base goes last, after the vertex
        // buffers.
        Buffer_FreeAll();
        VertexBuffer_FreeAll();
        BuiltinFunction_FreeAll();
        GpuTest::TearDown();
    }
    static double Call(const char* name, const std::vector<double>& numbers)
    {
        // Built-ins called just for their effect go through here too, and their result is ignored.
        return CallBuiltin(name, std::vector<Value>(numbers.begin(), numbers.end())).Real();
    }
    // A position-only format (8 bytes a vertex) and a vertex buffer of count
    // vertices at (i, 10 + i).
    double Vertices(int count)
    {
        CallBuiltin("vertex_format_begin", {});
        CallBuiltin("vertex_format_add_position", {});
        // A new format is made per call, and m_format keeps the latest one. For a count of 3 the
        // floats are 0, 10, 1, 11, 2, 12, which is 24 bytes.
        m_format = CallBuiltin("vertex_format_end", {}).Real();
        const double buffer = Call("vertex_create_buffer", {});
        Call("vertex_begin", {buffer, m_format});
        for (int i = 0; i < count; ++i)
            Call("vertex_position", {buffer, static_cast<double>(i), 10.0 + i});
        Call("vertex_end", {buffer});
        return buffer;
    }
    // An unknown index gives an empty list, so a failed creation shows as a mismatch rather than a
    // crash. Bytes beyond the last whole float are left out, and memcpy avoids assumptions about
    // the alignment of the storage.
    static std::vector<float> Floats(double index)
    {
        const Buffer_Standard* buffer = Buffer_Get(static_cast<int32_t>(index));
        if (buffer == nullptr)
            return {};
        std::vector<float> floats(static_cast<size_t>(buffer->Size()) / 4);
        memcpy(floats.data(), buffer->Data(), 4 * floats.size());
        return floats;
    }

    // Stays -1, no valid format, until Vertices has run, so a case table that uses it must be
    // built after that call.
    double m_format = -1;
    // Being a member, it is in place before SetUp and still there during TearDown.
    ErrorGuard errors;
};

TEST_F(BufferVertexTest, ABufferHoldsTheVerticesBytes)
{
    const double vertices = Vertices(3);
    // The last two arguments are the kind of buffer and its alignment.
    const double whole = Call("buffer_create_from_vertex_buffer", {vertices, BUFFER_FIXED, 4});
    EXPECT_EQ(Floats(whole), (std::vector<float>{0, 10, 1, 11, 2, 12}));
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(whole))->Alignment(), 4);
    // Start vertex 1 of 3 leaves two, so the count of 99 becomes 2 and 16 bytes are copied.
    const double part = Call("buffer_create_from_vertex_buffer_ext", {vertices, BUFFER_GROW, 1, 1, 99});
    EXPECT_EQ(Floats(part), (std::vector<float>{1, 11, 2, 12})) << "the count is cut to the vertices left";
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(part))->Kind(), BUFFER_GROW);
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(BufferVertexTest, CopiesGoIntoExistingBuffers)
{
    const double vertices = Vertices(3);
    const double fixed = Call("buffer_create", {12, BUFFER_FIXED, 1});
    // After the source come start vertex, count, target and byte offset. Two vertices are 16
    // bytes, but past offset 4 a buffer of 12 has room for 8, so one vertex arrives and the first
    // float keeps its 0.
    Call("buffer_copy_from_vertex_buffer", {vertices, 1, 2, fixed, 4});
    EXPECT_EQ(Floats(fixed), (std::vector<float>{0, 1, 11})) << "cut at the fixed buffer's end";
    const double grow = Call("buffer_create", {4, BUFFER_GROW, 1});
    // The grow buffer begins with 4 bytes and must reach 4 + 24 = 28, seven floats.
    Call("buffer_copy_from_vertex_buffer", {vertices, 0, 3, grow, 4});
    EXPECT_EQ(Floats(grow), (std::vector<float>{0, 0, 10, 1, 11, 2, 12})) << "a grow buffer takes them all";
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(BufferVertexTest, MisuseIsRefusedWithoutEndingTheGame)
{
    const double vertices = Vertices(2);
    const double empty = Call("vertex_create_buffer", {});
    // The frozen buffer is filled first, so that being frozen is the reason for the refusal and
    // not being empty.
    const double frozen = Vertices(3);
    Call("vertex_freeze", {frozen});
    // This is the one binary buffer made before the cases, which is why the count of active
    // buffers must still be 1 after them.
    const double target = Call("buffer_create", {64, BUFFER_FIXED, 1});
    // A row has one bad argument and otherwise valid ones, so its complaint can be tied to that
    // argument. With two vertices the valid starts are 0 and 1: 2 is refused although it is just
    // one past the end. A start too high is an error, while a count too high is merely cut.
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"buffer_create_from_vertex_buffer",
         {99, 0, 1},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer",
         {frozen, 0, 1},
         "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer."},
        {"buffer_create_from_vertex_buffer",
         {empty, 0, 1},
         "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer",
         {vertices, 0, 0},
         "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext",
         {vertices, 0, 2000, 0, 1},
         "buffer_create_from_vertex_buffer_ext: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext",
         {vertices, 0, 1, 0, 0},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext",
         {vertices, 0, 1, 2, 1},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_create_from_vertex_buffer_ext",
         {vertices, 0, 1, -1, 1},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer",
         {-1, 0, 1, target, 0},
         "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
        {"buffer_copy_from_vertex_buffer",
         {frozen, 0, 1, target, 0},
         "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer."},
        {"buffer_copy_from_vertex_buffer",
         {empty, 0, 1, target, 0},
         "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."},
        {"buffer_copy_from_vertex_buffer",
         {vertices, 5, 1, target, 0},
         "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer",
         {vertices, 0, 1, 7, 0},
         "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
    };
    for (const auto& c : cases) {
        const double result = Call(c.name, c.args);
        // The first 13 characters spell buffer_create, which separates the functions that return
        // an index from the copying one; -1 stands for no buffer.
        if (strncmp(c.name, "buffer_create", 13) == 0) {
            EXPECT_EQ(result, -1) << c.message;
        }
        EXPECT_THAT(errors.Take(), HasSubstr(c.message));
        // Checked per case: the complaint must leave the game able to run on.
        EXPECT_FALSE(ErrorAborted);
    }
    EXPECT_EQ(Buffer_CountActive(), 1) << "no buffer was made";
    // An unknown kind is the table's fatal complaint, and no buffer either.
    EXPECT_EQ(Call("buffer_create_from_vertex_buffer", {vertices, 9, 1}), -1);
    EXPECT_THAT(errors.Take(), HasSubstr("Unknown buffer type"));
    EXPECT_EQ(Buffer_CountActive(), 1);
}

TEST_F(BufferVertexTest, BinaryBuffersBecomeVertexBuffers)
{
    const double vertices = Vertices(3);
    const double bytes = Call("buffer_create_from_vertex_buffer", {vertices, BUFFER_FIXED, 1});
    const double whole = Call("vertex_create_buffer_from_buffer", {bytes, m_format});
    // A negative index would make the pointers below unusable, so the test stops here.
    ASSERT_GE(whole, 0);
    const VertexBuffer* made = VertexBuffer_Get(static_cast<int32_t>(whole));
    const VertexBuffer* original = VertexBuffer_Get(static_cast<int32_t>(vertices));
    EXPECT_EQ(Call("vertex_get_number", {whole}), 3);
    EXPECT_EQ(made->capacity, 256u) << "at least the smallest vertex buffer";
    // Three vertices of 8 bytes. The check is an ASSERT because the comparison after it reads 24
    // bytes from the storage.
    ASSERT_EQ(made->writePosition, 24u);
    EXPECT_EQ(std::vector<uint8_t>(made->storage, made->storage + 24),
              std::vector<uint8_t>(original->storage, original->storage + 24));
    EXPECT_EQ(made->contentsFormat, static_cast<int64_t>(m_format));

    // Two vertices from the third of a wrap buffer: the third, then the first.
    const double ring = Call("buffer_create_from_vertex_buffer", {vertices, BUFFER_WRAP, 1});
    // The start is in bytes and the count in vertices. Byte 16 is the third vertex; the second one
    // asked for would begin at 24, the end of the ring, and so comes from byte 0.
    const double part = Call("vertex_create_buffer_from_buffer_ext", {ring, m_format, 16, 2});
    made = VertexBuffer_Get(static_cast<int32_t>(part));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->vertexCount, 2);
    EXPECT_EQ(made->capacity, 16u) << "exactly the vertices' bytes";
    float xy[4];
    memcpy(xy, made->storage, 16);
    EXPECT_EQ(std::vector<float>(xy, xy + 4), (std::vector<float>{2, 12, 0, 10}));
    // From a fixed buffer the vertices past its end are zeros.
    const double past = Call("vertex_create_buffer_from_buffer_ext", {bytes, m_format, 16, 2});
    // The range is the same as for the ring, but bytes 24 to 31 lie outside the fixed buffer, so
    // the second vertex is 0, 0 instead of 0, 10.
    memcpy(xy, VertexBuffer_Get(static_cast<int32_t>(past))->storage, 16);
    EXPECT_EQ(std::vector<float>(xy, xy + 4), (std::vector<float>{2, 12, 0, 0}));
    EXPECT_EQ(errors.Take(), "");

    // A copy submits like the vertex buffer it came from.
    EXPECT_EQ(Call("vertex_get_buffer_size", {whole}), 256);
}

TEST_F(BufferVertexTest, BinaryBufferMisuseIsFatal)
{
    // Called for its side effect of setting m_format.
    Vertices(1);
    const double bytes = Call("buffer_create", {16, BUFFER_FIXED, 1});
    // The texts are matched letter for letter, so a change of wording in a built-in has to be
    // repeated here. A count of 1e9 fits an int by itself, but at 8 bytes a vertex it means
    // 8,000,000,000 bytes, beyond what 32 bits can hold.
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"vertex_create_buffer_from_buffer", {bytes}, "vertex_create_buffer_from_buffer: Illegal argument count"},
        {"vertex_create_buffer_from_buffer",
         {5, m_format},
         "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {"vertex_create_buffer_from_buffer",
         {bytes, 12345},
         "vertex_create_buffer_from_buffer: specified vertex format doesn't exist"},
        {"vertex_create_buffer_from_buffer_ext",
         {bytes, m_format, 0},
         "vertex_create_buffer_from_buffer_ext: Illegal argument count"},
        {"vertex_create_buffer_from_buffer_ext",
         {bytes, -1, 0, 1},
         "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist"},
        {"vertex_create_buffer_from_buffer_ext",
         {bytes, m_format, 0, -5},
         "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"},
        {"vertex_create_buffer_from_buffer_ext",
         {bytes, m_format, 0, 1e9},
         "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"},
    };
    for (const auto& c : cases) {
        // Although the complaint is fatal to a game, the call returns here with -1 and the loop
        // goes on to the next case.
        EXPECT_EQ(Call(c.name, c.args), -1) << c.message;
        EXPECT_THAT(errors.Take(), HasSubstr(c.message));
    }
}

// The byte swap a big-endian host runs after every copy, checked here on
// bytes: a 2-float position and a colour (12 bytes a vertex), each 4-byte
// word reversed, the count cut to the buffer and addresses wrapping.
TEST(VertexFormatSwapBytes, ReversesEachWordOfTheVerticesThatFit)
{
    VertexFormat format{};
    format.AddElement(VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION, 1);
    format.AddElement(VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR, 2);
    // A size of -1 sets no limit. For the cut row, 28 - 4 = 24 bytes hold two vertices of 12, so 5
    // becomes 2 and words 1 to 6 are swapped. For the wrapping row, byte 16 is word 4; after word
    // 6 the buffer ends and the last three words are 0, 1 and 2.
    struct Case {
        const char* what;
        int32_t count, start, size;
        bool wrap;
        std::vector<int> swappedWords;  // word w covers bytes 4w .. 4w+3
    } const kCases[] = {
        {"whole vertices", 2, 0, -1, false, {0, 1, 2, 3, 4, 5}},
        {"from an offset", 1, 4, -1, false, {1, 2, 3}},
        {"cut to the buffer", 5, 4, 28, false, {1, 2, 3, 4, 5, 6}},
        {"wrapping", 2, 16, 28, true, {4, 5, 6, 0, 1, 2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(28);
        // A byte holds its own position, so the result shows where it came from: word 1 starts as
        // 4, 5, 6, 7 and reads 7, 6, 5, 4 once swapped.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i);
        format.SwapBytes(bytes.data(), c.count, c.start, c.size, c.wrap);
        for (int w = 0; w < 7; ++w) {
            // Words not listed are checked as well, which catches a swap that runs too far: in the
            // first row word 6 must stay as it was.
            const bool swapped = std::find(c.swappedWords.begin(), c.swappedWords.end(), w) != c.swappedWords.end();
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(bytes[4 * w + b], swapped ? 4 * w + 3 - b : 4 * w + b) << "word " << w;
        }
    }
    // The element array that AddElement builds belongs to this local format, so it is given back
    // by hand.
    MemFree(format.elements);
}

}  // namespace
