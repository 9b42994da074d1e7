// The vertex batch: which requests share a draw, fans drawn as lists, the
// 24-byte layout on screen, the ring of dynamic buffers; and vertex formats built by the script built-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../vm/ErrorTestSupport.h"
#include "RenderTestSupport.h"
#include "render/DrawState.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "render/VertexFormat.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScriptValue.h"

namespace {

// Colours hold alpha in the top byte, then blue, green and red in the lowest, so red is 0xFF0000FF
// and not 0xFFFF0000.
constexpr uint32_t kBatchBlack = 0xFF000000u;
constexpr uint32_t kBatchRed = 0xFF0000FFu;
constexpr uint32_t kBatchGreen = 0xFF00FF00u;
constexpr uint32_t kBatchBlue = 0xFFFF0000u;

// Gives each test an open frame and a black screen with blending off, so a drawn pixel reads back
// as exactly the colour that was written. Textures made through MakeTexture are recorded in a list
// and freed while the base fixture is still up.
class VertexBatchTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        ASSERT_TRUE(Start_Frame());
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        ClearScreen();
    }
    void TearDown() override
    {
        for (int id : textures)
            Texture_Free(id);
        GpuTest::TearDown();
    }
    // The pixels are one value per texel, so the vector must hold width * height entries; the last
    // argument is that size in bytes. The id is kept for TearDown, so tests don't free it
    // themselves.
    int MakeTexture(int width, int height, const std::vector<uint32_t>& pixels)
    {
        const int id = Texture_CreateFromPixels(width, height, pixels.data(), width * height * 4);
        textures.push_back(id);
        return id;
    }
    // The counter runs on across tests, so callers take it before and after and compare the
    // difference.
    static uint64_t Draws() { return VertexBuilder_GetStats().draws; }
    std::vector<int> textures;
};

// Writes two triangles that share the diagonal from v[0] to v[2]. Only a triangle list shows a
// proper rectangle; the ring test passes a strip kind just to put some bytes through the buffers.
// Nothing is drawn until a flush.
void Rectangle16(int kind, float x0, float y0, float x1, float y1, uint32_t colour)
{
    Vertex16* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(kind, nullptr, VERTEX_FORMAT_COLOUR, 6));
    v[0] = {x0, y0, 0, colour};
    v[1] = {x1, y0, 0, colour};
    v[2] = {x1, y1, 0, colour};
    v[3] = v[2];
    v[4] = {x0, y1, 0, colour};
    v[5] = v[0];
}

TEST_F(VertexBatchTest, TexturedVertexIsReadAsUVColourThenPosition)
{
    // Left half red, right half blue.
    const int id = MakeTexture(2, 1, {kBatchRed, kBatchBlue});
    GPUTexture* texture = Texture_GetGPUTexture(id);
    // The entry gives the size of one texel in texture coordinates, so u from one to two texels
    // picks the blue half and skips the red one.
    const TextureEntry* entry = Texture_GetEntry(id);
    ASSERT_NE(entry, nullptr);
    // The right texel only, drawn over (8, 8)-(24, 24) in white.
    const float u0 = 1 * entry->texelWidth, u1 = 2 * entry->texelWidth, v1 = entry->texelHeight;
    // Six 4-byte fields make the 24 bytes: u, v, colour, x, y, z. Reading position first would put
    // the rectangle somewhere else and sample the wrong texels.
    Vertex24* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, texture, 24, 6));
    v[0] = {u0, 0, 0xFFFFFFFFu, 8, 8, 0};
    v[1] = {u1, 0, 0xFFFFFFFFu, 24, 8, 0};
    v[2] = {u1, v1, 0xFFFFFFFFu, 24, 24, 0};
    v[3] = v[2];
    v[4] = {u0, v1, 0xFFFFFFFFu, 8, 24, 0};
    v[5] = v[0];
    VertexBuilder_Flush();
    // The rectangle covers pixels 8 to 23. Pixel 24 has its centre at 24.5 and pixel 7 at 7.5,
    // both outside, so the last two checks catch a shift of one pixel either way.
    EXPECT_EQ(PixelAt(ScreenCopy(), 8, 8), kBatchBlue);
    EXPECT_EQ(PixelAt(ScreenCopy(), 23, 23), kBatchBlue);
    EXPECT_EQ(PixelAt(ScreenCopy(), 24, 24), kBatchBlack);
    EXPECT_EQ(PixelAt(ScreenCopy(), 7, 8), kBatchBlack);
}

// One pair of requests and the draws it should cost: 1 when the second joins the first, 2 when it
// has to start a new batch.
struct MergeCase {
    const char* name;
    // Runs between the two requests and may be null. It is handed the other texture's id, though
    // the lambdas below only change a state.
    void (*between)(int otherTexture);
    int secondKind;
    // Doubles as the bytes per vertex, because the plain formats used here are numbered by their
    // size: 24 is 24 bytes, 36 is 36 bytes.
    uint32_t secondFormat;
    bool secondOtherTexture;
    uint64_t draws;
};

TEST_F(VertexBatchTest, OnlyListsOfOneTextureFormatAndStateShareADraw)
{
    const int a = MakeTexture(1, 1, {kBatchRed});
    const int b = MakeTexture(1, 1, {kBatchGreen});
    const MergeCase cases[] = {
        {"same texture, kind and format", nullptr, PR_TRIANGLELIST, 24, false, 1},
        {"another texture", nullptr, PR_TRIANGLELIST, 24, true, 2},
        {"another format", nullptr, PR_TRIANGLELIST, 36, false, 2},
        {"another kind", nullptr, PR_LINELIST, 24, false, 2},
        {"a render state changed", [](int) { GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1); }, PR_TRIANGLELIST, 24,
         false, 2},
        {"a sampler state changed", [](int) { GPUState_SetSamplerState(0, SS_ADDRESSU, 1); }, PR_TRIANGLELIST, 24,
         false, 2},
        {"a state set to what it was", [](int) { GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0); }, PR_TRIANGLELIST,
         24, false, 1},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows may have left these states changed. They are reset and the batch flushed
        // before the count is read, so neither the reset nor leftover vertices count against this
        // case.
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        GPUState_SetSamplerState(0, SS_ADDRESSU, 0);
        VertexBuilder_Flush();
        const uint64_t before = Draws();
        // Three vertices of 24 bytes are 72. The zeroed triangles have no area, as only the draw
        // count matters here.
        memset(VertexBuilder_AllocVertices(PR_TRIANGLELIST, Texture_GetGPUTexture(a), 24, 3), 0, 72);
        // Waiting vertices belong to the states they were added under, so a real change has to
        // draw them first. Setting a state to the value it already has must not split the batch.
        if (c.between != nullptr)
            c.between(b);
        const int stride = static_cast<int>(c.secondFormat);
        memset(VertexBuilder_AllocVertices(c.secondKind, Texture_GetGPUTexture(c.secondOtherTexture ? b : a),
                                           c.secondFormat, 3),
               0, static_cast<size_t>(stride) * 3);
        VertexBuilder_Flush();
        EXPECT_EQ(Draws() - before, c.draws);
    }
    // A batch holds at most 16384 vertices.
    const uint64_t beforeLong = Draws();
    // Two requests make 12000 vertices. The third would make 18000, past the limit, so the batch
    // is drawn and the third starts a new one.
    for (int i = 0; i < 3; ++i)
        memset(VertexBuilder_AllocVertices(PR_TRIANGLELIST, nullptr, 16, 6000), 0, 6000 * 16);
    VertexBuilder_Flush();
    EXPECT_EQ(Draws() - beforeLong, 2u) << "12000 vertices, then 6000";
    // Strips and fans draw alone even when everything matches.
    for (int kind : {PR_LINESTRIP, PR_TRIANGLESTRIP, PR_TRIANGLEFAN}) {
        // In a strip or fan, each vertex builds on those before it, so two of them laid end to end
        // would grow stray lines or triangles in between. Hence two requests always cost two draws
        // for these kinds.
        const uint64_t before = Draws();
        for (int i = 0; i < 2; ++i)
            memset(VertexBuilder_AllocVertices(kind, nullptr, 16, 3), 0, 48);
        VertexBuilder_Flush();
        EXPECT_EQ(Draws() - before, 2u) << "kind " << kind;
    }
}

TEST_F(VertexBatchTest, FanOfFiveDrawsItsThreeTrianglesAndShortFansNothing)
{
    // A fan around (32, 24): right, down, left, up; the fan (0,1,2),
    // (0,2,3), (0,3,4) covers the lower half and the upper-left quarter, not
    // the upper-right.
    Vertex16* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLEFAN, nullptr, 16, 5));
    // Vertex 0 is the centre and y points down, so (32, 46) lies below it. Five vertices give 5 -
    // 2 = 3 triangles.
    v[0] = {32, 24, 0, kBatchGreen};
    v[1] = {62, 24, 0, kBatchGreen};
    v[2] = {32, 46, 0, kBatchGreen};
    v[3] = {2, 24, 0, kBatchGreen};
    v[4] = {32, 2, 0, kBatchGreen};
    VertexBuilder_Flush();
    EXPECT_EQ(PixelAt(ScreenCopy(), 40, 30), kBatchGreen) << "triangle 0,1,2";
    EXPECT_EQ(PixelAt(ScreenCopy(), 24, 30), kBatchGreen) << "triangle 0,2,3";
    EXPECT_EQ(PixelAt(ScreenCopy(), 24, 18), kBatchGreen) << "triangle 0,3,4";
    // A fan doesn't close itself: the gap between the last rim vertex and the first stays black
    // unless the first is repeated.
    EXPECT_EQ(PixelAt(ScreenCopy(), 40, 18), kBatchBlack) << "no triangle 0,4,1";
    // One or two vertices make no triangle. The request must also leave the draw counter alone,
    // unlike the unknown format at the end of this suite.
    for (int count : {1, 2}) {
        const uint64_t before = Draws();
        Vertex16* s = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLEFAN, nullptr, 16, count));
        for (int i = 0; i < count; ++i)
            s[i] = {10.0f * i, 0, 0, kBatchRed};
        VertexBuilder_Flush();
        EXPECT_EQ(Draws(), before) << count << " vertices";
    }
}

TEST_F(VertexBatchTest, BatchesFillTheRingFrontToBackAndLargeOnesGetTheirOwnBuffer)
{
    VertexBuilder_NewFrame();
    // Buffers may already exist from earlier work, so the checks below compare with this count
    // instead of expecting a fixed number.
    const int before = VertexBuilder_GetStats().buffers;
    // Many small batches in one frame share one buffer of at least 0x90000
    // bytes.
    for (int i = 0; i < 100; ++i) {
        // Each batch is 6 * 16 = 96 bytes, so the hundred need 9600 in total, far below 0x90000 =
        // 589824. Flushing every time makes them separate batches that must sit one after another
        // in the buffer.
        Rectangle16(PR_TRIANGLESTRIP, 0, 0, 1, 1, kBatchRed);
        VertexBuilder_Flush();
    }
    const int afterSmall = VertexBuilder_GetStats().buffers;
    EXPECT_LE(afterSmall - before, 1);
    // A batch larger than 0x90000 bytes: a new buffer.
    const int big = VertexBuilder_DynamicBufferBytes() / 16 + 16;
    // The count is chosen to pass the current buffer size by 16 vertices, or 256 bytes. At 0x90000
    // bytes that is 36864 + 16 = 36880 vertices, which no ordinary buffer can take.
    memset(VertexBuilder_AllocVertices(PR_POINTLIST, nullptr, 16, big), 0, static_cast<size_t>(big) * 16);
    VertexBuilder_Flush();
    EXPECT_EQ(VertexBuilder_GetStats().buffers, afterSmall + 1);
    // In later frames the ring is reused: no new buffer for the same work.
    for (int frame = 0; frame < 3; ++frame) {
        // The large batch now comes before the small ones, the reverse of the first frame, and the
        // buffers already made must still be enough for all three frames.
        VertexBuilder_NewFrame();
        memset(VertexBuilder_AllocVertices(PR_POINTLIST, nullptr, 16, big), 0, static_cast<size_t>(big) * 16);
        VertexBuilder_Flush();
        for (int i = 0; i < 100; ++i) {
            Rectangle16(PR_TRIANGLESTRIP, 0, 0, 1, 1, kBatchRed);
            VertexBuilder_Flush();
        }
    }
    EXPECT_EQ(VertexBuilder_GetStats().buffers, afterSmall + 1);
}

TEST_F(VertexBatchTest, NewFrameDropsAnOpenBatchUndrawn)
{
    const uint64_t before = Draws();
    // The rectangle covers the whole 64 by 48 screen, so any late draw would colour the pixel
    // checked below. The flush after the new frame must find nothing waiting.
    Rectangle16(PR_TRIANGLELIST, 0, 0, 64, 48, kBatchRed);
    VertexBuilder_NewFrame();
    VertexBuilder_Flush();
    EXPECT_EQ(Draws(), before);
    EXPECT_EQ(PixelAt(ScreenCopy(), 5, 5), kBatchBlack);
}

// ---- Vertex formats

class VertexFormatTest : public testing::Test {
protected:
    // Formats are kept in a shared table, so each test clears what it built, including a format
    // that was begun but never deleted.
    void TearDown() override { VertexFormat_FreeAll(); }
};

// A list of elements and the layout expected from it. Offsets are in bytes, one for each element
// in the order added.
struct FormatCase {
    const char* name;
    std::vector<std::pair<int, int>> elements;  // type, usage
    int stride;
    // One bit for each usage present, 1 << usage: usages 1, 2 and 4 give 2 + 4 + 16 = 22.
    uint32_t usageMask;
    std::vector<int> offsets;
};

TEST_F(VertexFormatTest, ElementsPackInOrderWithoutAlignment)
{
    // The sizes follow from the rows: type 1 takes 4 bytes, 2 takes 8, 3 takes 12, 4 takes 16, and
    // 5 and 6 take 4 each. The lit row adds up to 12 + 12 + 4 + 8 = 36, and in the last row the
    // 16-byte element starts at 8 without padding.
    const FormatCase cases[] = {
        {"2D textured", {{2, 1}, {5, 2}, {2, 4}}, 20, 22, {0, 8, 12}},
        {"3D lit", {{3, 1}, {3, 3}, {5, 2}, {2, 4}}, 36, 30, {0, 12, 24, 28}},
        {"odd sizes", {{1, 1}, {6, 4}, {4, 8}}, 24, (1u << 1) | (1u << 4) | (1u << 8), {0, 4, 8}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(VertexFormat_Begin());
        for (const auto& [type, usage] : c.elements)
            ASSERT_TRUE(VertexFormat_Add(type, usage));
        const VertexFormat* format = VertexFormat_Find(VertexFormat_End());
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->stride, c.stride);
        EXPECT_EQ(format->usageMask, c.usageMask);
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(format->elements[i].offset, c.offsets[i]);
            // This bit goes by position, while usageMask goes by usage. Two elements of the same
            // usage share a usage bit but can still be told apart here.
            EXPECT_EQ(format->elements[i].bit, 1u << i);
        }
    }
}

TEST_F(VertexFormatTest, IdsCountUpAndAreNeverReused)
{
    ASSERT_TRUE(VertexFormat_Begin());
    EXPECT_FALSE(VertexFormat_Begin()) << "one format at a time";
    const uint32_t first = VertexFormat_End();
    ASSERT_TRUE(VertexFormat_Begin());
    const uint32_t second = VertexFormat_End();
    EXPECT_EQ(second, first + 1);
    // The top byte of 1 keeps built formats apart from the plain ones, which are small numbers
    // such as 16, 24 and 36.
    EXPECT_EQ(first & 0xFF000000u, 0x1000000u);
    VertexFormat_Delete(first);
    EXPECT_EQ(VertexFormat_Find(first), nullptr);
    ASSERT_TRUE(VertexFormat_Begin());
    // The id follows the second one even though the first was freed. A script holding a deleted id
    // therefore finds nothing rather than somebody else's format.
    EXPECT_EQ(VertexFormat_End(), second + 1);
    // Zero can stand for failure because every built id has the top byte set.
    EXPECT_EQ(VertexFormat_End(), 0u) << "nothing being built";
}

TEST_F(VertexFormatTest, SecondElementOfAUsageGetsTheNextSemanticIndex)
{
    ASSERT_TRUE(VertexFormat_Begin());
    // The index counts per usage and ignores the type: two elements of usage 4 get 0 and 1
    // although their types differ, and usage 1 starts again at 0.
    VertexFormat_Add(2, 4);
    VertexFormat_Add(6, 4);
    VertexFormat_Add(2, 1);
    const VertexFormat* format = VertexFormat_Find(VertexFormat_End());
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->inputElements[0].semanticIndex, 0);
    EXPECT_EQ(format->inputElements[1].semanticIndex, 1);
    EXPECT_EQ(format->inputElements[2].semanticIndex, 0);
}

TEST_F(VertexFormatTest, ThirtyThirdElementIsRefused)
{
    ASSERT_TRUE(VertexFormat_Begin());
    // Each element's bit is 1u << position, so 32 elements use up a 32-bit value. The refused one
    // must leave the format as it was, still able to be ended with 32 elements.
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(VertexFormat_Add(1, 4)) << i;
    EXPECT_FALSE(VertexFormat_Add(1, 4));
    EXPECT_EQ(VertexFormat_Find(VertexFormat_End())->elementCount, 32);
}

// Calls a vertex_format_* built-in through the registry.
double CallFormatBuiltin(const char* name, std::vector<double> arguments = {})
{
    int32_t id = -1;
    // A failed EXPECT doesn't leave the function, so the test on id below is what stops a missing
    // name from indexing the table with -1.
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
    if (id < 0)
        return -999;
    std::vector<ScriptValue> args(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        args[i].real = arguments[i];
        args[i].flags = 0;
        args[i].kind = KIND_NUMBER;
    }
    ScriptValue result;
    // The result is preset to -999, so a routine that writes no result can be told from one that
    // returns -1 or an id.
    result.real = -999;
    result.flags = 0;
    result.kind = KIND_NUMBER;
    BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result.real;
}

TEST_F(VertexFormatTest, BuiltinsReportMisuseAndChangeNothing)
{
    VertexFormat_RegisterFunctions();
    ErrorGuard errors;
    const struct {
        const char* name;
        std::vector<double> arguments;
        const char* message;
    } misuse[] = {
        {"vertex_format_begin", {1}, "vertex_format_begin(): Illegal argument count"},
        {"vertex_format_end", {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
        {"vertex_format_add_position", {}, "vertex_format_add_position(): haven't started a new format."},
        {"vertex_format_add_color", {}, "vertex_format_add_colour(): haven't started a new format."},
    };
    // Order matters: the first row must not open a format, or the rows after it would succeed
    // instead of reporting. Taking the message each time also clears it, so every row is judged by
    // its own error.
    for (const auto& c : misuse) {
        CallFormatBuiltin(c.name, c.arguments);
        EXPECT_NE(errors.Take().find(c.message), std::string::npos) << c.name;
    }
    EXPECT_FALSE(VertexFormat_Building()) << "the begin with an argument started nothing";
    EXPECT_EQ(CallFormatBuiltin("vertex_format_begin"), -1);
    // The second begin is refused but the first format stays open, and the calls that follow add
    // their elements to it.
    CallFormatBuiltin("vertex_format_begin");
    EXPECT_NE(errors.Take().find("still creating another one"), std::string::npos);
    // Type 7 and usage 15 are refused without adding anything, which the stride checked at the end
    // confirms.
    CallFormatBuiltin("vertex_format_add_custom", {7, 1});
    EXPECT_NE(errors.Take().find("illegal types"), std::string::npos);
    CallFormatBuiltin("vertex_format_add_custom", {1, 15});
    EXPECT_NE(errors.Take().find("illegal usage"), std::string::npos);
    CallFormatBuiltin("vertex_format_add_position_3d");
    // Because this usage is stored as texture coordinates, the real texture coordinate added next
    // is the second of its usage and gets semantic index 1.
    CallFormatBuiltin("vertex_format_add_custom", {6, 5});  // blend weights read as texture coordinates
    EXPECT_EQ(CallFormatBuiltin("vertex_format_add_texcoord"), -999) << "the result is left as the caller set it";
    const double id = CallFormatBuiltin("vertex_format_end");
    EXPECT_FALSE(errors.Occurred());
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(id));
    ASSERT_NE(format, nullptr);
    // Position 12, the custom element 4 and texture coordinates 8 make 24. A refused element that
    // had slipped in would make it larger.
    EXPECT_EQ(format->stride, 12 + 4 + 8);
    EXPECT_EQ(format->elements[1].usage, VERTEX_USAGE_TEXCOORD);
    EXPECT_EQ(format->inputElements[2].semanticIndex, 1);
    CallFormatBuiltin("vertex_format_delete", {id});
    EXPECT_EQ(VertexFormat_Find(static_cast<uint32_t>(id)), nullptr);
    BuiltinFunction_FreeAll();
}

TEST_F(VertexBatchTest, CustomFormatDrawsWithThePairItsElementsFeed)
{
    // position 2D, colour, texture coordinates: the textured pair.
    ASSERT_TRUE(VertexFormat_Begin());
    VertexFormat_Add(2, 1);
    VertexFormat_Add(5, 2);
    VertexFormat_Add(2, 4);
    const uint32_t id = VertexFormat_End();
    const int texture = MakeTexture(1, 1, {kBatchBlue});
    // Must match the elements above byte for byte: 8 + 4 + 8 = 20, with no padding since every
    // field is 4 bytes.
    struct V {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    V* v = static_cast<V*>(VertexBuilder_AllocVertices(PR_TRIANGLESTRIP, Texture_GetGPUTexture(texture), id, 4));
    // As a strip, the corners top left, top right, bottom left, bottom right give triangles
    // (0,1,2) and (1,2,3), a full 16 by 16 square. All coordinates are 0, as the texture has a
    // single texel.
    v[0] = {0, 0, 0xFFFFFFFFu, 0, 0};
    v[1] = {16, 0, 0xFFFFFFFFu, 0, 0};
    v[2] = {0, 16, 0xFFFFFFFFu, 0, 0};
    v[3] = {16, 16, 0xFFFFFFFFu, 0, 0};
    VertexBuilder_Flush();
    EXPECT_EQ(PixelAt(ScreenCopy(), 8, 8), kBatchBlue);
    // This fixture doesn't free formats itself, so it is done here, after the flush that still
    // needs the format.
    VertexFormat_FreeAll();
}

TEST_F(VertexBatchTest, UnknownCustomFormatIsReportedAndDrawsNothing)
{
    ConsoleCapture capture;
    const uint64_t before = Draws();
    // The id has the form of a built format but none was made under it. With no known vertex size,
    // the test touches just three bytes, one for each vertex.
    memset(VertexBuilder_AllocVertices(PR_TRIANGLELIST, nullptr, 0x1000777u, 3), 0, 3);
    VertexBuilder_Flush();
    EXPECT_NE(capture.console.text.find("Invalid vertex format: 0x1000777"), std::string::npos);
    EXPECT_NE(capture.console.text.find("Draw failed due to invalid input layout"), std::string::npos);
    EXPECT_EQ(Draws() - before, 1u) << "counted, though nothing reached the screen";
    EXPECT_EQ(PixelAt(ScreenCopy(), 5, 5), kBatchBlack);
}

}  // namespace
