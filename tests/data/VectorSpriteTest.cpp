// Vector sprites: blobs written by the data-file writer's blob builder read
// back (frames, bounds, masks, precise), damaged blobs refused whole (every
// cut-off length, indices past their arrays, palettes and pixel blocks
// smaller than their bitmaps, mask runs past their masks), gradient colours,
// collision_shape's point tests, and frames drawn on Mesa and read back:
// fills, an outline, a child clipped by the stencil and the clip undone at
// its depth, draw_shape's clip queue, and the refusals of drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "datafile/VectorBlob.h"
#include "data/GameDataBlock.h"
#include "data/Sprite.h"
#include "data/VectorSprite.h"
#include "console/Console.h"
#include "render/DrawState.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/RenderTestSupport.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace vector_sprite_test {

namespace {

using Blob = std::vector<uint8_t>;

constexpr uint32_t kRed = 0xFF0000FFu;  // 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
// A fill drawn in white: each byte c becomes c x 255 / 256, so 255 is 254.
constexpr uint32_t kRedDrawn = 0xFE0000FEu;
constexpr uint32_t kGreenDrawn = 0xFE00FE00u;
constexpr uint32_t kBlueDrawn = 0xFEFE0000u;

// Two triangles covering the rectangle.
struct Rect {
    float points[8];
    uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    Rect(float l, float t, float r, float b) : points{l, t, r, t, r, b, l, b} {}
    VectorBlobSubshape Fill(uint32_t colour) const { return {colour, points, 4, triangles, 2}; }
};

Blob Bytes(const VectorBlob& builder)
{
    DescList<uint8_t> out;
    builder.Write(&out);
    return Blob(out.Data(), out.Data() + out.Count());
}

// A shape of one red rectangle 0..w x 0..h placed once at (0, 0) in a
// frame of the bounds, into the builder.
void AddOneRectangle(VectorBlob* b, int32_t id, float w, float h, float frameWidth, float frameHeight)
{
    const Rect r(0, 0, w, h);
    const VectorBlobSubshape fill = r.Fill(kRed);
    b->AddShape(id, &fill, 1);
    const VectorBlobPlacement place = {0, 1, 0, 0, 0};
    b->AddFrame(&place, 1, 0, 0, frameWidth, frameHeight);
}

// One shape (id 10) of one red 20 x 10 rectangle.
Blob OneShape()
{
    VectorBlob b;
    AddOneRectangle(&b, 10, 20, 10, 20, 10);
    return Bytes(b);
}

void SetWord(Blob* blob, size_t word, uint32_t value)
{
    memcpy(blob->data() + 4 * word, &value, 4);
}

// A hand-made blob of format version 4 holding one bitmap item and no frames.
Blob BitmapBlob(int32_t kind, int32_t width, int32_t height, const Blob& block1, const Blob& block3)
{
    std::vector<uint32_t> words = {0,
                                   1,
                                   2,
                                   7,
                                   static_cast<uint32_t>(kind),
                                   static_cast<uint32_t>(width),
                                   static_cast<uint32_t>(height),
                                   static_cast<uint32_t>(block1.size()),
                                   0,
                                   static_cast<uint32_t>(block3.size())};
    Blob blob(reinterpret_cast<const uint8_t*>(words.data()),
              reinterpret_cast<const uint8_t*>(words.data()) + 4 * words.size());
    blob.insert(blob.end(), block1.begin(), block1.end());
    blob.insert(blob.end(), block3.begin(), block3.end());
    while (blob.size() % 4 != 0)
        blob.push_back(0);
    const uint32_t timeline[9] = {};
    blob.insert(blob.end(), reinterpret_cast<const uint8_t*>(timeline),
                reinterpret_cast<const uint8_t*>(timeline) + 36);
    return blob;
}

bool Load(CSprite* sprite, const Blob& blob, int32_t xo = 0, int32_t yo = 0)
{
    const bool loaded = sprite->LoadSWF(blob.data(), static_cast<uint32_t>(blob.size()), xo, yo);
    if (loaded)
        sprite->kind = SPRITE_VECTOR;
    return loaded;
}

TEST(VectorSpriteData, BuiltBlobReadsBackWithItsFramesBoundsAndPreciseFlag)
{
    CaptureConsole console;
    tagIConsole* previous = DebugConsole;
    DebugConsole = &console;
    CSprite sprite;
    ASSERT_TRUE(Load(&sprite, OneShape(), 5, 3));
    DebugConsole = previous;
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(sprite.frameCount, 1);
    EXPECT_EQ(sprite.width, 20) << "without masks the size is the timeline's right and bottom";
    EXPECT_EQ(sprite.height, 10);
    EXPECT_FALSE(sprite.precise);
    EXPECT_EQ(sprite.bboxRight, 20);
    EXPECT_EQ(sprite.bboxBottom, 10);
    EXPECT_EQ(sprite.xOrigin, 5);
    EXPECT_EQ(sprite.cullRadius, 16) << "sqrt(15^2 + 7^2) truncated";
    ASSERT_EQ(sprite.vectorItemCount, 1);
    EXPECT_EQ(sprite.FindVectorItem(10), sprite.vectorItems[0]);
    EXPECT_EQ(sprite.FindVectorItem(11), nullptr);
    int32_t* box = sprite.GetFrameBounds(0);
    EXPECT_EQ(box[2], 20);
    EXPECT_EQ(box[3], 10);
    MemFree(box);

    // With masks the size is the masks' and precise is set.
    VectorBlob masked;
    AddOneRectangle(&masked, 1, 4, 2, 4, 2);
    const uint8_t pixels[8] = {1, 1, 0, 0, 0, 1, 1, 1};
    masked.AddMask(pixels, 4, 2);
    CSprite precise;
    ASSERT_TRUE(Load(&precise, Bytes(masked)));
    EXPECT_TRUE(precise.precise);
    ASSERT_EQ(precise.maskCount, 1);
    EXPECT_EQ(std::vector<uint8_t>(precise.masks[0].bytes, precise.masks[0].bytes + 8),
              std::vector<uint8_t>(pixels, pixels + 8));
}

TEST(VectorSpriteData, DamagedBlobsAreRefusedWholeAndTheSpriteKeepsWhatItHad)
{
    const Blob good = OneShape();
    // Word positions in OneShape's blob: 16 the subshape's fill style index,
    // 18 its vertex count, 20 its triangle count, 27 its first vertex's x,
    // 35 its first triangle index, 42 the frame count, 44 the timeline's
    // right (twips), 51 the frame's left, 56 the placed item's item index,
    // 59 and 63 its first colour multiplier and addition, 71 its matrix.
    const auto real = [](float f) {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        return bits;
    };
    const struct {
        size_t word;
        uint32_t value;
        const char* what;
    } cases[] = {
        {16, 1, "fill style"},
        {18, 0xFFFFFFFFu, "negative"},
        {20, 0x7FFFFFFFu, "do not fit"},
        {35, 4, "triangle index"},
        {42, 1000000, "frame count"},
        {56, 1, "placed item names item 1 of 1"},
        {2, 0x40000000u, "item count"},
        // Numbers the sprite's int fields and the drawing's arithmetic take.
        {27, real(NAN), "vertex nan is out of range"},
        {27, real(-1e30f), "vertex -1e+30 is out of range"},
        {44, real(-4.294967296e10f), "timeline bound -2.14748e+09 is out of range"},
        {44, real(-20.0f), "a sprite of -1 x 10"},
        {51, real(INFINITY), "frame bound inf is out of range"},
        {59, 0x7FFFFFFFu, "colour multiplier 2147483647 is outside -32767 to 32767"},
        {63, 0x80000000u, "colour addition -2147483648 is outside"},
        {71, real(NAN), "matrix nan is not a number"},
    };
    for (const auto& test : cases) {
        Blob bad = good;
        SetWord(&bad, test.word, test.value);
        CaptureConsole console;
        tagIConsole* previous = DebugConsole;
        DebugConsole = &console;
        CSprite sprite;
        sprite.name = "spr_bad";
        ASSERT_TRUE(Load(&sprite, OneShape()));
        EXPECT_FALSE(Load(&sprite, bad)) << test.what;
        DebugConsole = previous;
        EXPECT_NE(console.text.find("Vector sprite spr_bad: "), std::string::npos) << console.text;
        EXPECT_NE(console.text.find(test.what), std::string::npos) << console.text;
        EXPECT_EQ(sprite.vectorItemCount, 1) << "the sprite keeps its earlier data";
        EXPECT_EQ(sprite.frameCount, 1);
    }
    // Every cut-off length fails without reading past the end.
    CaptureConsole console;
    tagIConsole* previous = DebugConsole;
    DebugConsole = &console;
    for (size_t size = 0; size < good.size(); ++size) {
        Blob cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        CSprite sprite;
        EXPECT_FALSE(sprite.LoadSWF(cut.data(), static_cast<uint32_t>(cut.size()), 0, 0)) << size;
    }
    CSprite none;
    EXPECT_FALSE(none.LoadSWF(nullptr, 0, 0, 0));
    DebugConsole = previous;

    // A data-file sprite's refusal is the load's failure, naming the chunk.
    GameData_ClearFailure();
    CSprite fromFile;
    fromFile.name = "spr_chunk";
    fromFile.vectorFromDataFile = true;
    Blob bad = good;
    SetWord(&bad, 35, 9);
    EXPECT_FALSE(fromFile.LoadSWF(bad.data(), static_cast<uint32_t>(bad.size()), 0, 0));
    EXPECT_NE(std::string(GameData_FailureText()).find("SPRT"), std::string::npos) << GameData_FailureText();
    EXPECT_NE(std::string(GameData_FailureText()).find("spr_chunk"), std::string::npos);
    GameData_ClearFailure();
}

TEST(VectorSpriteData, AnOriginAnywhereInTheIntRangeGivesACullRadius)
{
    CSprite sprite;
    ASSERT_TRUE(Load(&sprite, OneShape(), INT32_MIN, INT32_MAX));
    EXPECT_EQ(sprite.cullRadius, INT32_MAX);
}

TEST(VectorSpriteData, MaskRunsPastTheMaskAreRefused)
{
    VectorBlob b;
    const uint8_t pixels[4] = {1, 1, 1, 1};
    b.AddMask(pixels, 2, 2);
    Blob blob = Bytes(b);
    // The only run byte (4 solid pixels: 0x83) made 5 pixels long.
    ASSERT_EQ(blob[blob.size() - 4], 0x83);
    blob[blob.size() - 4] = 0x84;
    CaptureConsole console;
    tagIConsole* previous = DebugConsole;
    DebugConsole = &console;
    CSprite sprite;
    EXPECT_FALSE(sprite.LoadSWF(blob.data(), static_cast<uint32_t>(blob.size()), 0, 0));
    DebugConsole = previous;
    EXPECT_NE(console.text.find("mask 0 runs over 5 pixels of 2 x 2"), std::string::npos) << console.text;
}

TEST(VectorSpriteData, GradientColoursBlendTheirStops)
{
    VectorFillStyle gradient;
    gradient.stopRatios = {0, 255};
    gradient.stopColours = {0xFF000000u, 0xFFFFFFFFu};
    const struct {
        int32_t ratio;
        uint32_t colour;
    } cases[] = {{128, 0xFE7F7F7Fu}, {0, 0xFF000000u}, {-5, 0xFF000000u}, {255, 0xFFFFFFFFu}, {999, 0xFFFFFFFFu}};
    for (const auto& test : cases)
        EXPECT_EQ(VectorGradient_ColourAt(&gradient, test.ratio), test.colour) << test.ratio;
    VectorFillStyle late;
    late.stopRatios = {100, 100};
    late.stopColours = {0x11111111u, 0x22222222u};
    EXPECT_EQ(VectorGradient_ColourAt(&late, 50), 0x11111111u) << "below the first stop";
    EXPECT_EQ(VectorGradient_ColourAt(&late, 100), 0x11111111u) << "equal ratios blend with t = 0";
    EXPECT_EQ(VectorGradient_ColourAt(nullptr, 10), 0u);
    EXPECT_EQ(VectorGradient_ColourAt(&(const VectorFillStyle&)VectorFillStyle(), 10), 0u);
}

TEST(VectorSpriteData, CollisionShapeTestsPointsAgainstTheShapesTriangles)
{
    CSprite sprite;
    ASSERT_TRUE(Load(&sprite, OneShape()));
    const struct {
        int32_t id;
        float x, y, xs, ys, angle, px, py;
        bool hit;
    } cases[] = {
        {10, 0, 0, 1, 1, 0, 5, 5, true},       {10, 0, 0, 1, 1, 0, 25, 5, false}, {10, 100, 50, 1, 1, 0, 115, 55, true},
        {10, 100, 50, 1, 1, 0, 95, 55, false}, {10, 0, 0, 2, 1, 0, 35, 5, true},  // scaled to 40 wide
        {10, 0, 0, 1, 1, 90, 5, -15, true},                                       // turned up the y-down screen
        {10, 0, 0, 1, 1, 90, 15, 5, false},    {11, 0, 0, 1, 1, 0, 5, 5, false},  // no such shape
    };
    for (const auto& test : cases)
        EXPECT_EQ(sprite.CollisionShapePoint(test.id, test.x, test.y, test.xs, test.ys, test.angle, test.px, test.py),
                  test.hit)
            << test.id << " at " << test.px << ", " << test.py << " angle " << test.angle;
    CSprite empty;
    EXPECT_FALSE(empty.CollisionShapePoint(10, 0, 0, 1, 1, 0, 5, 5));
}

class VectorSpriteGpuTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        StartOpaqueFrame();
        Graphics_SetVisibleRegion(0, 0, kWidth, kHeight, 0);
        Graphics_MarkCullRectDirty();
        VectorDraw_SetAntiAlias(false);
    }
    void TearDown() override
    {
        VertexBuilder_NewFrame();
        VectorDraw_SetAntiAlias(false);
        VectorDraw_SetAntiAliasLevel(1.0f);
        GpuTest::TearDown();
    }
    static uint32_t At(int x, int y)
    {
        VertexBuilder_Flush();
        return PixelAt(ScreenCopy(), x, y);
    }
};

// Frame 0: a white clip square (10..30 x 10..30, clip depth 3) at depth 1,
// a red child 0..40 x 0..40 at depth 2, then a blue item 0..8 x 0..8 at
// depth 5 after the clip closed; a green outline, a frame of four thin
// rectangles around 34..44 x 2..12, at depth 6. Frame 1: only the outline.
Blob ClippedScene()
{
    VectorBlob b;
    const Rect clip(10, 10, 30, 30), child(0, 0, 40, 40), late(0, 0, 8, 8);
    const VectorBlobSubshape clipFill = clip.Fill(kWhite), childFill = child.Fill(kRed), lateFill = late.Fill(kBlue);
    const Rect top(34, 2, 44, 3), bottom(34, 11, 44, 12), left(34, 2, 35, 12), right(43, 2, 44, 12);
    const VectorBlobSubshape outline[4] = {top.Fill(kGreen), bottom.Fill(kGreen), left.Fill(kGreen),
                                           right.Fill(kGreen)};
    const int32_t clipItem = b.AddShape(1, &clipFill, 1);
    const int32_t childItem = b.AddShape(2, &childFill, 1);
    const int32_t lateItem = b.AddShape(3, &lateFill, 1);
    const int32_t outlineItem = b.AddShape(4, outline, 4);
    const VectorBlobPlacement frame0[] = {
        {clipItem, 1, 3, 0, 0}, {childItem, 2, 0, 0, 0}, {lateItem, 5, 0, 0, 0}, {outlineItem, 6, 0, 0, 0}};
    b.AddFrame(frame0, 4, 0, 0, 44, 40);
    const VectorBlobPlacement frame1[] = {{outlineItem, 1, 0, 0, 0}};
    b.AddFrame(frame1, 1, 0, 0, 44, 40);
    return Bytes(b);
}

TEST_F(VectorSpriteGpuTest, ClipItemsMaskTheirChildrenThroughTheStencilUntilTheirDepth)
{
    CSprite sprite;
    sprite.name = "spr_vector";
    ASSERT_TRUE(Load(&sprite, ClippedScene()));
    sprite.DrawExt(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    EXPECT_EQ(At(20, 20), kRedDrawn) << "the child inside the clip";
    EXPECT_EQ(At(5, 20), kBlack) << "the child outside the clip is masked";
    EXPECT_EQ(At(35, 35), kBlack);
    EXPECT_EQ(At(4, 4), kBlueDrawn) << "after the clip's depth drawing is unmasked";
    EXPECT_EQ(At(34, 5), kGreenDrawn) << "the outline";
    EXPECT_EQ(At(39, 7), kBlack) << "inside the outline";
    EXPECT_EQ(GPUState_GetRenderState(RS_STENCILENABLE), 0) << "the states are restored";
    EXPECT_EQ(GPUState_GetRenderState(RS_COLORWRITEENABLE), 0xF);

    // Frame -1 is the last frame; the colour multiplies the fills.
    ClearScreen();
    sprite.DrawExt(-1, 0, 0, 1, 1, 0, 0x0000FF, 1.0f);
    EXPECT_EQ(At(20, 20), kBlack) << "frame 1 has no child";
    EXPECT_EQ(At(34, 5) & 0x00FFFFFFu, 0u) << "green times red is black";
    ClearScreen();
    sprite.DrawExt(-1, 0, 0, 1, 1, 0, 0x00FF00, 0.5f);
    EXPECT_EQ(At(34, 5), 0x7E00FE00u) << "green kept, alpha 127 x 255 / 256";
}

TEST_F(VectorSpriteGpuTest, DrawShapeQueuesClipsBetweenBeginAndEnd)
{
    CSprite sprite;
    ASSERT_TRUE(Load(&sprite, ClippedScene()));
    sprite.DrawShape(VECTOR_SHAPE_BEGIN, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    sprite.DrawShape(1, 1, 3, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);           // clip
    sprite.DrawShape(2, 2, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);           // red child
    sprite.DrawShape(99, 2, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);          // no such shape: skipped
    sprite.DrawShape(3, 5, 0, 50, 30, 1, 1, 0, 0x000000, 0xFF0000, 1);  // blue added to black
    sprite.DrawShape(VECTOR_SHAPE_END, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_EQ(At(20, 20) & 0x00FFFFFFu, 0x0000FDu) << "the child inside the clip (multiplier 255)";
    EXPECT_EQ(At(5, 5), kBlack) << "masked outside";
    EXPECT_EQ(At(54, 34), kBlue) << "unclipped past the clip's depth, colour 2 added to black";
    EXPECT_EQ(GPUState_GetRenderState(RS_STENCILENABLE), 0);
}

TEST_F(VectorSpriteGpuTest, TiledDrawingRefusesScalesTooSmallToTile)
{
    VectorBlob b;
    AddOneRectangle(&b, 1, 4, 4, 8, 8);
    CSprite sprite;
    ASSERT_TRUE(Load(&sprite, Bytes(b)));
    int before = 0;
    VertexBuilder_OpenVertices(&before);
    sprite.DrawTiled(0, 0, 0, 0.00005f, 1, true, true, 0, 0, kWidth, kHeight, 0xFFFFFF, 1);
    sprite.DrawTiled(0, 0, 0, 1, -0.00001f, true, true, 0, 0, kWidth, kHeight, 0xFFFFFF, 1);
    int after = 0;
    VertexBuilder_OpenVertices(&after);
    EXPECT_EQ(after, before) << "no tile drawn";
    sprite.DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, kWidth, kHeight, 0xFFFFFF, 1);
    EXPECT_EQ(At(2, 2), kRedDrawn);
    EXPECT_EQ(At(10, 42), kRedDrawn) << "tiles every 8 pixels";
    EXPECT_EQ(At(6, 6), kBlack);
}

TEST_F(VectorSpriteGpuTest, FringesFadeTheEdgeOnlyWithAntiAliasingOn)
{
    // A red square 10..20 whose four edges carry a fringe pushed out by
    // two pixels (unit offsets are about a pixel).
    const Rect r(10, 10, 20, 20);
    const uint16_t edges[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    const float offsets[8] = {-2, -2, 2, -2, 2, 2, -2, 2};
    VectorBlobSubshape fill = r.Fill(kRed);
    fill.fringeEdges = edges;
    fill.fringeEdgeCount = 4;
    fill.fringeOffsets = offsets;
    VectorBlob b;
    b.AddShape(1, &fill, 1);
    const VectorBlobPlacement place = {0, 1, 0, 0, 0};
    b.AddFrame(&place, 1, 0, 0, 30, 30);
    CSprite sprite;
    ASSERT_TRUE(Load(&sprite, Bytes(b)));
    sprite.DrawExt(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    EXPECT_EQ(At(15, 15), kRedDrawn);
    EXPECT_EQ(At(9, 15), kBlack) << "no fringe with anti-aliasing off";

    ClearScreen();
    VectorDraw_SetAntiAlias(true);
    sprite.DrawExt(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    const uint32_t edge = At(9, 15);
    EXPECT_GT(edge & 0xFF, 0x40u) << "the fringe keeps the fill's colour";
    EXPECT_LT(edge >> 24, 0xFEu) << "and fades its alpha outward";
    EXPECT_EQ(At(5, 15), kBlack) << "past the fringe";

    // Level 0 makes the fringe vanish.
    ClearScreen();
    VectorDraw_SetAntiAliasLevel(0.0f);
    sprite.DrawExt(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    EXPECT_EQ(At(9, 15), kBlack);
}

TEST_F(VectorSpriteGpuTest, InlineBitmapsAreCheckedAgainstTheirSize)
{
    CaptureConsole console;
    tagIConsole* previous = DebugConsole;
    DebugConsole = &console;
    // Kind 5: 2 x 2 palette indices, rows padded to 4 bytes; two entries.
    const Blob palette = {10, 20, 30, 255, 40, 50, 60, 255};
    CSprite good;
    ASSERT_TRUE(Load(&good, BitmapBlob(5, 2, 2, {0, 1, 0, 0, 1, 0, 0, 0}, palette)));
    const auto* bitmap = static_cast<const VectorBitmap*>(good.vectorItems[0]);
    ASSERT_GE(bitmap->textureId, 0);
    EXPECT_EQ(bitmap->width, 2);
    const struct {
        int32_t kind;
        Blob block1, block3;
        const char* what;
    } cases[] = {
        {5, {0, 2, 0, 0, 1, 0, 0, 0}, palette, "an index past the palette"},
        {5, {0, 1, 0, 0}, palette, "rows missing"},
        {6, Blob(12, 0xFF), {}, "12 bytes for 4 pixels"},
        {9, Blob(4, 0xFF), {}, "4 bytes for 4 pixels"},
    };
    for (const auto& test : cases) {
        CSprite sprite;
        console.text.clear();
        EXPECT_FALSE(Load(&sprite, BitmapBlob(test.kind, 2, 2, test.block1, test.block3))) << test.what;
        EXPECT_NE(console.text.find("does not agree with its blocks"), std::string::npos) << console.text;
    }
    CSprite raw;
    ASSERT_TRUE(Load(&raw, BitmapBlob(6, 2, 2, Blob(16, 0x80), {})));
    // A JPEG that does not decode leaves the bitmap without a texture.
    CSprite broken;
    ASSERT_TRUE(Load(&broken, BitmapBlob(1, 2, 2, Blob(8, 0x55), {})));
    EXPECT_EQ(static_cast<const VectorBitmap*>(broken.vectorItems[0])->textureId, -1);
    DebugConsole = previous;
}

}  // namespace

}  // namespace vector_sprite_test
