// Sprites without a GPU: SPRT records of both layouts and their damaged
// forms, the culling radius, packed masks, mask building and the collision
// tests, the culling rule, and the sprite table's run-time entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/Bitmap32.h"
#include "data/GameDataBlock.h"
#include "data/Header.h"
#include "data/LoadTestSupport.h"
#include "data/Sprite.h"
#include "data/SpriteDraw.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "render/TextureTable.h"
#include "vm/MemoryManager.h"

namespace {

// A block holding texts, page entries and a SPRT chunk, loaded as the data
// file for the test.
class SprtTest : public testing::Test {
protected:
    void TearDown() override
    {
        Sprite_Reset();
        g_IsVersion2Runtime = false;
        DataFile = LoadedBlock();
        GameData_ClearFailure();
    }

    // Lays out: a name text, four page entries, then the SPRT chunk payload
    // {count, offsets} followed by the records (each given as words, where
    // the word kEntry + n stands for page entry n's offset and kEntry + 8 + n
    // for one byte past it).
    static constexpr uint32_t kEntry = 0xE0000000u;
    bool LoadRecords(const std::vector<std::vector<uint32_t>>& records)
    {
        FileBytes bytes;
        bytes.Word(0);  // offset 0 means "none"
        const uint32_t nameAt = static_cast<uint32_t>(bytes.Size()) + 4;
        bytes.Text("spr_ship");
        for (int n = 0; n < 4; ++n) {
            m_entries.push_back(static_cast<uint32_t>(bytes.Size()));
            // 22 bytes of entry (x = n) plus 2 of padding.
            bytes.Word(static_cast<uint32_t>(n)).Word(0).Word(0).Word(0).Word(0).Word(0);
        }
        m_payload = static_cast<uint32_t>(bytes.Size());
        bytes.Word(static_cast<uint32_t>(records.size()));
        uint32_t at = m_payload + 4 + 4 * static_cast<uint32_t>(records.size());
        for (const auto& record : records) {
            bytes.Word(record.empty() ? 0 : at);
            at += 4 * static_cast<uint32_t>(record.size());
        }
        for (const auto& record : records) {
            for (size_t i = 0; i < record.size(); ++i) {
                uint32_t word = record[i];
                if (i == 0)
                    word = nameAt;
                else if ((word & 0xFFFFFFF0u) == kEntry)
                    word = m_entries[(word - kEntry) & 3] + ((word - kEntry) >= 8 ? 1 : 0);
                bytes.Word(word);
            }
        }
        m_file = bytes.Take();
        DataFile.base = m_file.data();
        DataFile.size = static_cast<uint32_t>(m_file.size());
        return SPRT_Load(m_payload, static_cast<uint32_t>(m_file.size()) - m_payload);
    }

    // The fixed part: name, 16 x 8, box {1, 2, 3, 4} (left, right, bottom,
    // top order in the file), flags, mode 2, collision kind, origin (5, 6).
    static std::vector<uint32_t> Head(int32_t collision, int32_t frames)
    {
        return {
            0, 16, 8, 1, 3, 4, 2, 1, 0, 1, 2, static_cast<uint32_t>(collision), 5, 6, static_cast<uint32_t>(frames)};
    }

    const TexturePageEntry* Entry(int n) const
    {
        return reinterpret_cast<const TexturePageEntry*>(m_file.data() + m_entries[static_cast<size_t>(n)]);
    }

    std::vector<uint8_t> m_file;
    std::vector<uint32_t> m_entries;
    uint32_t m_payload = 0;
};

TEST_F(SprtTest, OldLayoutReadsFrameEntriesThenPackedMasks)
{
    std::vector<uint32_t> record = Head(1, 3);
    // Frames at 60, 64, 68; one packed mask at 72 (16 x 8: 2 bytes a row).
    record.insert(record.end(), {kEntry + 2, 0, kEntry + 1, 1});
    record.insert(record.end(), {0xFF0000FFu, 0, 0, 0});
    ASSERT_TRUE(LoadRecords({record, {}}));
    EXPECT_EQ(Sprite_SlotCount(), 2);
    EXPECT_EQ(Sprite_Count(), 1);
    EXPECT_FALSE(Sprite_IsValid(1));
    CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->name, "spr_ship");
    EXPECT_EQ(Sprite_FindByName("spr_ship"), 0);
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_EQ(sprite->kind, SPRITE_BITMAP);
    EXPECT_EQ(sprite->frameCount, 3);
    EXPECT_EQ(sprite->pageEntries[0], Entry(2));
    EXPECT_EQ(sprite->pageEntries[1], nullptr);
    EXPECT_EQ(sprite->pageEntries[2], Entry(1));
    EXPECT_EQ(sprite->packedMaskCount, 1);
    EXPECT_FALSE(sprite->separateMasks);
    EXPECT_EQ((std::vector<int32_t>{sprite->bboxLeft, sprite->bboxTop, sprite->bboxRight, sprite->bboxBottom}),
              (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(sprite->precise);
    EXPECT_FALSE(sprite->rotatedBox);
    EXPECT_FALSE(sprite->smooth);
    // The packed mask unpacks on first use, top bit first.
    sprite->UnpackMasks();
    ASSERT_TRUE(sprite->masksReady);
    ASSERT_EQ(sprite->maskCount, 1);
    const uint8_t* mask = sprite->masks[0].bytes;
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + 16),
              (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(mask + 16, mask + 32),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(SprtTest, ExtendedLayoutOfTheVersionTwoRuntimeTakesSpeedAndFrameCount)
{
    g_IsVersion2Runtime = true;
    std::vector<uint32_t> record = Head(2, -1);
    float speed = 12.5f;
    uint32_t speedBits;
    memcpy(&speedBits, &speed, 4);
    // Unread word, kind 0, speed, speed type 1, frame count 2, two frames,
    // two masks (one per frame: separate).
    record.insert(record.end(), {99, 0, speedBits, 1, 2, kEntry + 0, kEntry + 3, 2});
    record.insert(record.end(), {0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(LoadRecords({record}));
    CSprite* sprite = Sprite_Get(0);
    EXPECT_EQ(sprite->speed, 12.5f);
    EXPECT_EQ(sprite->speedType, 1);
    EXPECT_EQ(sprite->frameCount, 2);
    EXPECT_EQ(sprite->pageEntries[1], Entry(3));
    EXPECT_TRUE(sprite->separateMasks);
    EXPECT_TRUE(sprite->rotatedBox);
    EXPECT_FALSE(sprite->precise);
}

TEST_F(SprtTest, DamagedRecordsFailTheLoadNamingTheChunk)
{
    const struct {
        const char* name;
        std::vector<uint32_t> tail;  // after the head with 1 frame
        int32_t frames;
    } cases[] = {
        {"frame entry outside the file", {0x7FFFFFF0u, 0}, 1},
        {"frame entry not on a 2-byte boundary", {kEntry + 8 + 1, 0}, 1},
        {"frame list cut off", {}, 1},
        {"masks cut off", {kEntry + 0, 5, 0}, 1},
        {"negative frame count", {0}, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> record = Head(1, c.frames);
        record.insert(record.end(), c.tail.begin(), c.tail.end());
        GameData_ClearFailure();
        EXPECT_FALSE(LoadRecords({record}));
        EXPECT_NE(std::string(GameData_FailureText()).find("SPRT"), std::string::npos) << GameData_FailureText();
        Sprite_Reset();
        m_entries.clear();
    }
}

TEST(SpriteTest, CullingRadiusIsTheFarthestCornerRoundedUp)
{
    EXPECT_EQ(Sprite_CullRadius(32, 32, 16, 16), 23);  // sqrt(512) = 22.63
    EXPECT_EQ(Sprite_CullRadius(16, 16, 0, 0), 23);
    EXPECT_EQ(Sprite_CullRadius(3, 4, 0, 0), 5);
    EXPECT_EQ(Sprite_CullRadius(1, 1, 0, 0), 2);  // sqrt(2) rounds up
}

TEST(SpriteTest, CullingRadiusOfAFarOriginIsHeldToTheIntRange)
{
    // Origins from a file can be anywhere in 32 bits.
    EXPECT_EQ(Sprite_CullRadius(16, 16, INT32_MAX, INT32_MAX), INT32_MAX);
    EXPECT_EQ(Sprite_CullRadius(16, 16, INT32_MIN, INT32_MIN), INT32_MAX);
    EXPECT_EQ(Sprite_CullRadius(INT32_MAX, 0, INT32_MIN, 0), INT32_MAX);
    EXPECT_EQ(Sprite_CullRadius(16, 16, 30000, 40000), 50000);
}

TEST(SpriteTest, FramesWrapBothWays)
{
    EXPECT_EQ(Sprite_WrapFrame(-1, 4), 3);
    EXPECT_EQ(Sprite_WrapFrame(9, 4), 1);
    EXPECT_EQ(Sprite_WrapFrame(-8, 4), 0);
}

TEST(SpriteTest, ClearLeavesAOnePixelPreciseBitmapSprite)
{
    CSprite sprite;
    sprite.width = 30;
    sprite.precise = false;
    sprite.kind = SPRITE_SKELETON;
    sprite.speed = 5.0f;
    sprite.Clear();
    EXPECT_EQ(sprite.width, 1);
    EXPECT_EQ(sprite.height, 1);
    EXPECT_TRUE(sprite.precise);
    EXPECT_EQ(sprite.kind, SPRITE_BITMAP);
    EXPECT_EQ(sprite.speed, 5.0f);
}

// A 16 x 16 sprite, origin (8, 8), whose one packed mask is solid exactly in
// the given columns.
struct MaskedSprite {
    explicit MaskedSprite(std::vector<int> solidColumns)
    {
        packed.assign(2 * 16, 0);
        for (int y = 0; y < 16; ++y) {
            for (int column : solidColumns)
                packed[static_cast<size_t>(y) * 2 + column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
        }
        sprite.width = 16;
        sprite.height = 16;
        sprite.xOrigin = 8;
        sprite.yOrigin = 8;
        sprite.frameCount = 1;
        sprite.packedMasks = packed.data();
        sprite.packedMaskCount = 1;
    }
    std::vector<uint8_t> packed;
    CSprite sprite;
};

std::vector<int> AllBut(int column)
{
    std::vector<int> columns;
    for (int c = 0; c < 16; ++c) {
        if (c != column)
            columns.push_back(c);
    }
    return columns;
}

TEST(CollisionTest, TouchingSpritesCollideOnlyThroughTheTouchingColumns)
{
    // At (100, 100) and (115, 100) the boxes {92..107} and {107..122} share
    // world column 107: column 15 of the first sprite, column 0 of the second.
    const struct {
        const char* name;
        std::vector<int> first, second;
        bool collide;
    } cases[] = {
        {"both touching columns solid", {15}, {0}, true},
        {"first's column 15 empty", AllBut(15), AllBut(-1), false},
        {"second's column 0 empty", AllBut(-1), AllBut(0), false},
        {"only other columns solid", {0, 1, 2, 14}, {1, 15}, false},
    };
    const int32_t box1[4] = {92, 92, 107, 107};
    const int32_t box2[4] = {107, 92, 122, 107};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaskedSprite a(c.first);
        MaskedSprite b(c.second);
        EXPECT_EQ(a.sprite.PreciseCollision(0, box1, 100, 100, 1, 1, 0, &b.sprite, 0, box2, 115, 100, 1, 1, 0),
                  c.collide);
    }
}

TEST(CollisionTest, MirroredSpriteIsTakenOnePixelFurtherLeft)
{
    // Sprite A solid only in column 0, mirrored (x scale -1) at x = 100:
    // world column X maps to trunc((X - 99) * -1 + 8), column 0 at X = 107.
    MaskedSprite a({0});
    MaskedSprite b(AllBut(-1));
    const int32_t box[4] = {90, 92, 110, 107};
    const int32_t column107[4] = {107, 92, 107, 107};
    const int32_t column108[4] = {108, 92, 108, 107};
    EXPECT_TRUE(a.sprite.PreciseCollision(0, box, 100, 100, -1, 1, 0, &b.sprite, 0, column107, 107, 100, 1, 1, 0));
    EXPECT_FALSE(a.sprite.PreciseCollision(0, box, 100, 100, -1, 1, 0, &b.sprite, 0, column108, 108, 100, 1, 1, 0));
}

TEST(CollisionTest, ScaledUnrotatedMappingTruncatesTowardZero)
{
    // x scale 2 at x = 84, x origin 0: world column 83 maps to
    // trunc((83 - 84) * 0.5) = trunc(-0.5) = 0, so a point half a frame
    // pixel left of the frame still reads column 0.
    MaskedSprite a({0});
    MaskedSprite b(AllBut(-1));
    const int32_t wide[4] = {0, 0, 200, 200};
    const int32_t column83[4] = {83, 100, 83, 100};
    const int32_t column82[4] = {82, 100, 82, 100};
    a.sprite.xOrigin = 0;
    EXPECT_TRUE(a.sprite.PreciseCollision(0, wide, 84, 100, 2, 1, 0, &b.sprite, 0, column83, 83, 100, 1, 1, 0));
    EXPECT_FALSE(a.sprite.PreciseCollision(0, wide, 84, 100, 2, 1, 0, &b.sprite, 0, column82, 82, 100, 1, 1, 0))
        << "-1.0 truncates to -1: outside the frame";
}

TEST(CollisionTest, ShapeTests)
{
    MaskedSprite a({3});
    const int32_t box[4] = {92, 92, 107, 107};
    // A point at column 3 of the frame (world x 95).
    EXPECT_TRUE(a.sprite.CollisionPoint(0, box, 100, 100, 1, 1, 0, 95, 100));
    EXPECT_FALSE(a.sprite.CollisionPoint(0, box, 100, 100, 1, 1, 0, 96, 100));
    const int32_t rectangleOn[4] = {95, 0, 200, 200};
    const int32_t rectangleOff[4] = {96, 0, 200, 200};
    EXPECT_TRUE(a.sprite.CollisionRectangle(0, box, 100, 100, 1, 1, 0, rectangleOn));
    EXPECT_FALSE(a.sprite.CollisionRectangle(0, box, 100, 100, 1, 1, 0, rectangleOff));
    EXPECT_TRUE(a.sprite.CollisionLine(0, box, 100, 100, 1, 1, 0, 80, 90, 120, 110));
    EXPECT_FALSE(a.sprite.CollisionLine(0, box, 100, 100, 1, 1, 0, 97, 90, 120, 110));
    // An ellipse 1 pixel wide has radius 0 and holds no point.
    const int32_t thin[4] = {95, 90, 96, 110};
    EXPECT_FALSE(a.sprite.CollisionEllipse(0, box, 100, 100, 1, 1, 0, thin));
    const int32_t round[4] = {85, 90, 105, 110};
    EXPECT_TRUE(a.sprite.CollisionEllipse(0, box, 100, 100, 1, 1, 0, round));

    // A sprite without masks answers the point test yes anywhere.
    CSprite plain;
    plain.frameCount = 1;
    EXPECT_TRUE(plain.CollisionPoint(0, box, 0, 0, 1, 1, 0, 5000, -5000));
}

// A run-time sprite of frames with the given alphas per pixel (w x h).
void SetFrames(CSprite* sprite, int32_t w, int32_t h, const std::vector<std::vector<uint8_t>>& alphas)
{
    sprite->width = w;
    sprite->height = h;
    sprite->frameCount = static_cast<int32_t>(alphas.size());
    sprite->imageCount = sprite->frameCount;
    sprite->frameImages = static_cast<CBitmap32**>(MEM_ALLOC_CLEAR(sizeof(CBitmap32*) * alphas.size()));
    for (size_t i = 0; i < alphas.size(); ++i) {
        CBitmap32* image = new CBitmap32(w, h, 0xFFFFFF);
        uint32_t* pixels = image->GetData().pixels;
        for (size_t p = 0; p < alphas[i].size(); ++p)
            pixels[p] = (pixels[p] & 0xFFFFFF) | static_cast<uint32_t>(alphas[i][p]) << 24;
        sprite->frameImages[i] = image;
    }
}

std::vector<uint8_t> MaskOf(const CSprite& sprite, int i)
{
    return std::vector<uint8_t>(sprite.masks[i].bytes, sprite.masks[i].bytes + sprite.masks[i].byteCount);
}

TEST(CollisionMaskTest, SharedMasksUniteEachFrameWithTheFirst)
{
    CSprite sprite;
    SetFrames(&sprite, 2, 2, {{255, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 9}});
    const int32_t unused[4] = {0, 0, 0, 0};
    sprite.ComputeCollisionMasks(false, 0, unused, 0, 0);
    ASSERT_EQ(sprite.maskCount, 3);
    EXPECT_EQ(MaskOf(sprite, 0), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(MaskOf(sprite, 2), (std::vector<uint8_t>{1, 0, 0, 1}));
    EXPECT_EQ((std::vector<int32_t>{sprite.bboxLeft, sprite.bboxTop, sprite.bboxRight, sprite.bboxBottom}),
              (std::vector<int32_t>{0, 0, 1, 1}));
    // A tolerance of 10 leaves the faint pixel out of frame 2's shape.
    sprite.ComputeCollisionMasks(true, 0, unused, 0, 10u << 24);
    EXPECT_EQ(MaskOf(sprite, 2), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(CollisionMaskTest, ManualBoxIsClampedAndShapesFillIt)
{
    CSprite sprite;
    SetFrames(&sprite, 32, 32, {std::vector<uint8_t>(32 * 32, 255)});
    const int32_t rectangle[4] = {-5, 3, 100, 7};
    sprite.ComputeCollisionMasks(true, 2, rectangle, 1, 0);
    EXPECT_EQ((std::vector<int32_t>{sprite.bboxLeft, sprite.bboxTop, sprite.bboxRight, sprite.bboxBottom}),
              (std::vector<int32_t>{0, 3, 31, 7}));
    const std::vector<uint8_t> mask = MaskOf(sprite, 0);
    EXPECT_EQ(mask[2 * 32 + 5], 0);
    EXPECT_EQ(mask[3 * 32 + 0], 1);
    EXPECT_EQ(mask[7 * 32 + 31], 1);
    EXPECT_EQ(mask[8 * 32 + 31], 0);

    // Ellipse over {0, 0, 9, 9}: centre 4, radius 4.5.
    const int32_t box[4] = {0, 0, 9, 9};
    sprite.ComputeCollisionMasks(true, 2, box, 2, 0);
    const std::vector<uint8_t> ellipse = MaskOf(sprite, 0);
    EXPECT_EQ(ellipse[4 * 32 + 9], 0);  // ((9 - 4) / 4.5)^2 = 1.23
    EXPECT_EQ(ellipse[4 * 32 + 8], 1);  // 0.79
}

TEST(CollisionMaskTest, BoundingBoxModes)
{
    CSprite sprite;
    SetFrames(&sprite, 4, 4, {{0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0}});
    sprite.bboxMode = 1;
    sprite.SetBoundingBoxMode(0);
    EXPECT_EQ((std::vector<int32_t>{sprite.bboxLeft, sprite.bboxTop, sprite.bboxRight, sprite.bboxBottom}),
              (std::vector<int32_t>{1, 1, 2, 2}));
    sprite.SetBoundingBoxMode(3);
    EXPECT_EQ(sprite.bboxMode, 0);
    sprite.SetBoundingBoxMode(1);
    EXPECT_EQ(sprite.bboxRight, 3);
    const int32_t manual[4] = {1, 1, 1, 1};
    sprite.SetBoundingBox(manual);
    EXPECT_EQ(sprite.bboxRight, 3) << "only a manual box is stored";
    sprite.SetBoundingBoxMode(2);
    sprite.SetBoundingBox(manual);
    EXPECT_EQ(sprite.bboxRight, 1);
}

TEST(SpriteDrawTest, CullingRadiusScalesWithTheLargerScale)
{
    // Radius 20, a frame 25 left of the cull rectangle: DrawExt with x scale
    // 2 tests radius 40 and draws it; Draw tests 20 and culls it.
    const int left = 100, top = 0, right = 300, bottom = 200;
    EXPECT_TRUE(Sprite_WithinCull(left - 25.0f, 100.0f, 40.0f, left, top, right, bottom));
    EXPECT_FALSE(Sprite_WithinCull(left - 25.0f, 100.0f, 20.0f, left, top, right, bottom));
    EXPECT_TRUE(Sprite_WithinCull(right + 20.0f, bottom + 20.0f, 20.0f, left, top, right, bottom));
    EXPECT_FALSE(Sprite_WithinCull(150.0f, top - 20.5f, 20.0f, left, top, right, bottom));
}

}  // namespace
