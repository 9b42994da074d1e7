// The font class: FONT records read from a block (null and out-of-order
// glyphs, the negated float size, the older layout), lookup with the U+25AF
// stand-in, and measuring with its per-character truncation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/GameDataBlock.h"
#include "data/Font.h"
#include "data/Header.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"

namespace {

// A block laid out word by word, with 16-bit glyph records, loaded as the
// data file for the test's lifetime.
class FontBlock {
public:
    // Appends the value low byte first and returns the offset it was written at, which later words
    // can then refer to.
    uint32_t Word(uint32_t value)
    {
        const uint32_t at = Size();
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return at;
    }
    uint32_t Float(float value)
    {
        uint32_t bits;
        // Copies the float's bits unchanged; a cast to an integer would convert the number
        // instead.
        memcpy(&bits, &value, 4);
        return Word(bits);
    }
    uint32_t Glyph16(uint16_t c, int16_t x, int16_t y, int16_t w, int16_t h, int16_t advance, int16_t offset)
    {
        const uint32_t at = Size();
        // Seven 16-bit fields, low byte first, make 14 bytes, and the two zeros after the loop
        // bring the record to 16. A field of -3 is 0xFFFD and goes out as FD FF.
        for (int16_t v : {static_cast<int16_t>(c), x, y, w, h, advance, offset}) {
            bytes.push_back(static_cast<uint8_t>(v));
            bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);  // keep records word-aligned
        return at;
    }
    // A string record; returns the offset of its text.
    uint32_t Text(const char* text)
    {
        Word(static_cast<uint32_t>(strlen(text)));
        // The offset is taken after the length word, because references to a string point at its
        // first character. "Test Sans" is 9 characters, 10 with its terminator, and is padded to
        // 12.
        const uint32_t at = Size();
        bytes.insert(bytes.end(), text, text + strlen(text) + 1);
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return at;
    }
    // Overwrites a word that is already in the block; the offset must leave room for four bytes.
    void Patch(uint32_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
    void Load()
    {
        // The loaded block points straight into the vector. Everything must be appended before
        // this call, since a later append may move the bytes and leave the pointer behind.
        DataFile.base = bytes.data();
        DataFile.size = Size();
    }
    // Sets the global block back to empty before the vector is freed, so nothing can read the old
    // bytes through it afterwards.
    ~FontBlock() { DataFile = LoadedBlock(); }

    std::vector<uint8_t> bytes;
};

// The glyph fields these tests vary. The writer sets the others itself: x, y and offset are 0, and
// the width equals the advance.
struct GlyphFields {
    uint16_t character;
    int16_t height;
    int16_t advance;
};

// A FONT record of the new layout (or the old one) with the given size word
// and glyphs; a null glyph is written as offset 0. Returns the record's
// offset.
uint32_t WriteFontRecord(FontBlock* block, bool newLayout, uint32_t sizeWord, const std::vector<GlyphFields>& glyphs,
                         const std::vector<bool>& nullGlyph = {})
{
    block->Word(0);  // padding: no record lies at offset 0
    const uint32_t fontName = block->Text("Test Sans");
    std::vector<uint32_t> glyphAt;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphFields& g = glyphs[i];
        // The list of null flags may be shorter than the glyph list, or empty; glyphs beyond its
        // end are ordinary ones.
        const bool isNull = i < nullGlyph.size() && nullGlyph[i];
        glyphAt.push_back(isNull ? 0 : block->Glyph16(g.character, 0, 0, g.advance, g.height, g.advance, 0));
    }
    const uint32_t record = block->Word(0);  // name (read by the table)
    block->Word(fontName);
    block->Word(sizeWord);
    block->Word(1);                         // bold
    block->Word(0);                         // italic
    // The word is 0x04050020. The antialias byte holds 4 while the font reports 3, so the file
    // stores this setting one higher.
    block->Word(32 | 5u << 16 | 4u << 24);  // first 32, charset 5, antialias 3
    block->Word(127);
    block->Word(0);  // no page entry
    block->Float(1.0f);
    block->Float(1.0f);
    if (newLayout)
        block->Word(static_cast<uint32_t>(-3));  // y offset
    // The count and the glyph offsets come last, so the final word of the block is the last
    // glyph's offset. The test of a glyph outside the file relies on that.
    block->Word(static_cast<uint32_t>(glyphAt.size()));
    for (uint32_t at : glyphAt)
        block->Word(at);
    return record;
}

// The header's version decides which record layout the loader expects, and it is a global. Each
// test sets it for itself, and the old value and an empty failure text come back afterwards.
class FontRecordTest : public testing::Test {
protected:
    void SetUp() override { savedVersion = Header.version; }
    void TearDown() override
    {
        Header.version = savedVersion;
        GameData_ClearFailure();
    }
    int32_t savedVersion = 0;
};

TEST_F(FontRecordTest, NewLayoutReadsNegatedFloatSizeRangeWordAndYOffset)
{
    Header.version = 17;
    FontBlock block;
    // The new layout marks a float size by its sign: -12.5 is stored as the bits 0xC1480000 and
    // must be reported as 12.5.
    float negated = -12.5f;
    uint32_t sizeWord;
    memcpy(&sizeWord, &negated, 4);
    const uint32_t record = WriteFontRecord(&block, true, sizeWord, {{'A', 9, 7}, {'B', 11, 8}});
    block.Load();
    // Declared after the block, so the font is destroyed first, while the bytes it was read from
    // still exist.
    CFontVT font;
    ASSERT_TRUE(font.LoadFromChunk(record)) << GameData_FailureText();
    EXPECT_FLOAT_EQ(font.GetSize(), 12.5f);
    EXPECT_STREQ(font.GetName(), "Test Sans");
    EXPECT_TRUE(font.GetBold());
    EXPECT_EQ(font.GetFirst(), 32);
    EXPECT_EQ(font.GetLast(), 127);
    EXPECT_EQ(font.GetCharset(), 5);
    EXPECT_EQ(font.GetAntialias(), 3);
    EXPECT_EQ(font.GetYOffset(), -3);
    // The line height is that of the tallest glyph, here 11 out of 9 and 11.
    EXPECT_EQ(font.GetLineHeight(), 11);
    EXPECT_EQ(font.GetGlyphAdvance(u'B'), 8);
}

TEST_F(FontRecordTest, OldLayoutTakesTheSizeAsAnInteger)
{
    Header.version = 16;
    FontBlock block;
    // The size word is the plain integer 14. The record has no y offset word either, so the glyph
    // count follows the two scales directly and the font must report an offset of 0.
    const uint32_t record = WriteFontRecord(&block, false, 14, {{'A', 9, 7}});
    block.Load();
    CFontVT font;
    ASSERT_TRUE(font.LoadFromChunk(record)) << GameData_FailureText();
    EXPECT_FLOAT_EQ(font.GetSize(), 14.0f);
    EXPECT_EQ(font.GetYOffset(), 0);
    EXPECT_EQ(font.GetGlyphCount(), 1);
    EXPECT_EQ(font.GetGlyphAdvance(u'A'), 7);
}

TEST_F(FontRecordTest, NullGlyphOffsetsAreLeftOutAndLookupsStillWork)
{
    Header.version = 17;
    FontBlock block;
    const uint32_t record = WriteFontRecord(&block, true, 12, {{'A', 9, 5}, {'B', 9, 6}, {'C', 9, 7}, {'D', 9, 8}},
                                            {false, true, false, true});
    block.Load();
    CFontVT font;
    ASSERT_TRUE(font.LoadFromChunk(record)) << GameData_FailureText();
    // Four offsets are listed and two of them are 0, so only A and C become glyphs.
    EXPECT_EQ(font.GetGlyphCount(), 2);
    // The range runs past D on purpose, so the search also has to cope with characters above the
    // last glyph.
    for (char16_t c = u'A'; c <= u'F'; ++c)
        (void)font.FindGlyph(c);  // never follows a null glyph
    EXPECT_EQ(font.GetGlyphAdvance(u'A'), 5);
    EXPECT_EQ(font.GetGlyphAdvance(u'C'), 7);
    EXPECT_EQ(font.GetGlyphAdvance(u'B'), 0);
}

TEST_F(FontRecordTest, GlyphsOutOfOrderAreSortedForTheBinarySearch)
{
    Header.version = 17;
    FontBlock block;
    // Each advance belongs to one letter, so a lookup that lands on the wrong glyph shows at once.
    // A binary search needs the order A, C, M, Z, which the loader has to establish.
    const uint32_t record = WriteFontRecord(&block, true, 12, {{'Z', 9, 1}, {'A', 9, 2}, {'M', 9, 3}, {'C', 9, 4}});
    block.Load();
    CFontVT font;
    ASSERT_TRUE(font.LoadFromChunk(record));
    EXPECT_EQ(font.GetGlyphAdvance(u'Z'), 1);
    EXPECT_EQ(font.GetGlyphAdvance(u'A'), 2);
    EXPECT_EQ(font.GetGlyphAdvance(u'M'), 3);
    EXPECT_EQ(font.GetGlyphAdvance(u'C'), 4);
}

TEST_F(FontRecordTest, GlyphOutsideTheFileFailsTheLoad)
{
    Header.version = 17;
    FontBlock block;
    const uint32_t record = WriteFontRecord(&block, true, 12, {{'A', 9, 5}, {'B', 9, 6}});
    // The last word is the offset of B's record, and it now points 64 bytes past the end. One bad
    // glyph must fail the whole font, unlike an offset of 0, which is skipped.
    block.Patch(block.Size() - 4, block.Size() + 64);
    block.Load();
    CFontVT font;
    EXPECT_FALSE(font.LoadFromChunk(record));
    EXPECT_NE(strstr(GameData_FailureText(), "FONT"), nullptr) << GameData_FailureText();
}

// A font over the table "debug" shape: characters first..last, each advance
// its width.
void MakeTableFont(CFontVT* font, char16_t first, const std::vector<uint8_t>& widths, uint8_t height = 10)
{
    // Each character takes four bytes, the last two being its width and height. The characters
    // themselves are implied by position: three widths from 'a' end at 'a' + 3 - 1 = 'c'.
    std::vector<uint8_t> table;
    for (uint8_t w : widths)
        table.insert(table.end(), {0, 0, w, height});
    font->CreateDefaultFromTable(table.data(), first, first + static_cast<int32_t>(widths.size()) - 1, -1);
}

TEST(FontMeasure, TextWidthTruncatesTheRunningWidthAfterEveryCharacter)
{
    CFontVT font;
    MakeTableFont(&font, u'a', {7, 7, 3});
    // Different scales for the two directions, so a width computed with the vertical one would
    // stand out: 'a' would measure 14 instead of 10.
    font.SetScale(1.5f, 2.0f);
    struct Case {
        const char16_t* text;
        int32_t width;
    } cases[] = {
        {u"a", 10},    // 10.5 -> 10
        {u"ab", 20},   // 10 + 10.5 = 20.5 -> 20, not 21
        {u"aba", 30},  // 20 + 10.5 -> 30
        {u"c", 4},     // 4.5 -> 4
        {u"cc", 8},    // 4 + 4.5 = 8.5 -> 8
        {u"", 0},     {nullptr, 0},
    };
    // The failing case is reported by the code of its first character, with -1 for the null text.
    for (const Case& c : cases)
        EXPECT_EQ(font.TextWidth(c.text), c.width) << (c.text != nullptr ? static_cast<int>(c.text[0]) : -1);
}

TEST(FontMeasure, TextHeightIsTheLineHeightTimesScaleWhateverTheText)
{
    CFontVT font;
    MakeTableFont(&font, u'a', {7, 7}, 9);
    font.SetScale(1.0f, 1.5f);
    // A line height of 9 times 1.5 is 13.5, cut to 13. Empty and null texts get the same height,
    // although their width is 0.
    EXPECT_EQ(font.TextHeight(u""), 13);
    EXPECT_EQ(font.TextHeight(nullptr), 13);
    EXPECT_EQ(font.TextHeight(u"aaaa"), 13);
}

TEST(FontLookup, MissingCharactersFallBackToTheWhiteRectangle)
{
    // U+25AB..U+25AF: the last is the stand-in, 9 wide.
    CFontVT withStandIn;
    // Five widths from U+25AB put the last, 9, on U+25AF, the character that stands in for missing
    // ones.
    MakeTableFont(&withStandIn, 0x25AB, {1, 2, 3, 4, 9});
    const Glyph* glyph = withStandIn.FindGlyph(u'x');
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->character, FONT_MISSING_GLYPH);
    EXPECT_EQ(withStandIn.GetGlyphAdvance(u'x'), 9);
    EXPECT_EQ(withStandIn.TextWidth(u"x\x25AB"), 10);

    CFontVT without;
    MakeTableFont(&without, u'a', {5, 6});
    EXPECT_EQ(without.FindGlyph(u'x'), nullptr);
    EXPECT_EQ(without.FindGlyph(FONT_MISSING_GLYPH), nullptr);
    EXPECT_EQ(without.GetGlyphAdvance(u'x'), 0);
    EXPECT_EQ(without.TextWidth(u"axb"), 11);
}

TEST(FontLookup, BinarySearchFindsEveryGlyphOfALargeTable)
{
    // The widths run from 1 to 200 and then start again, which keeps them within a byte. They
    // repeat, so the loop below checks the character found and not its width.
    std::vector<uint8_t> widths;
    for (int i = 0; i < 300; ++i)
        widths.push_back(static_cast<uint8_t>(i % 200 + 1));
    CFontVT font;
    MakeTableFont(&font, 0x100, widths);
    for (int i = 0; i < 300; ++i) {
        const Glyph* glyph = font.FindGlyph(static_cast<char16_t>(0x100 + i));
        ASSERT_NE(glyph, nullptr) << i;
        EXPECT_EQ(glyph->character, 0x100 + i);
    }
    // The characters just below and just above the table must not be answered with its first or
    // last glyph.
    EXPECT_EQ(font.FindGlyph(0xFF), nullptr);
    EXPECT_EQ(font.FindGlyph(0x100 + 300), nullptr);
}

}  // namespace

namespace {

// Sprite fonts over a run-time sprite of `frames` frames, 8 x 10 each.
class SpriteFontTest : public testing::Test {
protected:
    void SetUp() override
    {
        Sprite_Reset();
        // The sprite starts empty and gets three frames: one when it is created from the bitmap
        // and two that are added. The tests count on frames 0 to 2.
        sprite = Sprite_AddEmpty();
        CBitmap32 frame(8, 10, 0xFFFFFF);
        TBitmap* image = frame.ToBitmap();
        CSprite* s = Sprite_Get(sprite);
        s->CreateFromBitmap(image, false, false, false, false, 0, 0, true);
        s->AddFrameFromBitmap(image, false, false, true);
        s->AddFrameFromBitmap(image, false, false, true);
        // The bitmap made by ToBitmap belongs to this function and is freed once the last frame
        // has been added.
        delete image;
    }
    void TearDown() override { Sprite_FreeAll(); }
    int32_t sprite = -1;
};

TEST_F(SpriteFontTest, MappingWithoutASpaceGetsOneAsWideAsTheWidestGlyph)
{
    CFontVT font;
    font.CreateFromSprite(sprite, "ABC", false, 2);
    // Three mapped letters and the added space. Each advance is the frame's width of 8 plus the
    // separation of 2, so "A B" measures 3 x 10 = 30.
    EXPECT_EQ(font.GetGlyphCount(), 4);
    EXPECT_EQ(font.GetSpriteIndex(), sprite);
    EXPECT_EQ(font.GetGlyphAdvance(u' '), 10);
    // In a sprite font the glyph's width field holds a frame number: C is third in the mapping and
    // draws frame 2.
    EXPECT_EQ(font.FindGlyph(u'C')->width, 2);  // the frame it draws
    EXPECT_EQ(font.GetFirst(), 32);
    // For sprite fonts the last character is no real character code: 32 + 4 gives 36, although the
    // font holds C, which is 67.
    EXPECT_EQ(font.GetLast(), 32 + 4);  // first + glyph count
    EXPECT_EQ(font.TextWidth(u"A B"), 30);
    EXPECT_EQ(font.TextHeight(u"A"), 10);
}

TEST_F(SpriteFontTest, SpaceInTheMappingTakesTheFrameAtItsPlace)
{
    CFontVT font;
    // The mapping has its own space, so none is added and the space draws frame 1, its place in
    // the text. A separation of -1 makes the advance 8 - 1 = 7.
    font.CreateFromSprite(sprite, "A C", false, -1);
    EXPECT_EQ(font.GetGlyphCount(), 3);
    EXPECT_EQ(font.FindGlyph(u' ')->width, 1);
    EXPECT_EQ(font.GetGlyphAdvance(u' '), 7);
    EXPECT_EQ(font.GetFirst(), 32);
    EXPECT_EQ(font.GetLast(), 35);
}

TEST_F(SpriteFontTest, MappingLongerThanTheFramesStopsAtTheLastFrame)
{
    CFontVT font;
    // The literal is split because B, C, D and E are hex digits and would otherwise be read as
    // part of the \xA9 escape. The bytes C3 A9 are UTF-8 for one character, U+00E9, so the mapping
    // has five characters and not six.
    font.CreateFromSprite(sprite,
                          "\xC3\xA9"
                          "BCDE",
                          false, 0);  // U+00E9 first
    // The three frames go to U+00E9, B and C, and the added space makes four. D and E have no
    // frame left and are dropped.
    EXPECT_EQ(font.GetGlyphCount(), 4);
    EXPECT_NE(font.FindGlyph(0xE9), nullptr);
    EXPECT_EQ(font.FindGlyph(u'D'), nullptr);
    EXPECT_EQ(font.GetFirst(), 32);
}

TEST_F(SpriteFontTest, InvalidSpriteGivesAnEmptyFont)
{
    CFontVT font;
    // No sprite has this index. The font must stay empty and report -1 rather than keep the bad
    // index, and measuring with it gives 0.
    font.CreateFromSprite(sprite + 5, "ABC", true, 0);
    EXPECT_EQ(font.GetGlyphCount(), 0);
    EXPECT_EQ(font.GetSpriteIndex(), -1);
    EXPECT_EQ(font.TextWidth(u"ABC"), 0);
}

}  // namespace
