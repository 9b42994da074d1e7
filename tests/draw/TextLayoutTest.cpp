// Text layout with a fake font whose glyphs are all one pixel wide: line
// breaks in both orders, word wrapping, the legacy "#" rule, measuring, the
// font lookup and the alignment setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/Font.h"
#include "data/FontTable.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "draw/Text.h"

namespace {

// Characters 32..255, each 1 wide and 10 high ('M' too).
class FakeFont {
public:
    FakeFont()
    {
        std::vector<uint8_t> table;
        for (int c = 32; c <= 255; ++c)
            table.insert(table.end(), {0, 0, 1, 10});
        font.CreateDefaultFromTable(table.data(), 32, 255, -1);
    }
    CFontVT font;
};

std::string Narrow(const char16_t* line)
{
    std::string out;
    for (; *line != 0; ++line)
        out += *line < 128 ? static_cast<char>(*line) : '?';
    return out;
}

std::vector<std::string> Split(CFontVT* font, const char* text, int32_t width)
{
    std::string copy = text;
    TextLines lines;
    Text_SplitLines(font, copy.data(), width, &lines);
    std::vector<std::string> out;
    for (int32_t i = 0; i < lines.count; ++i)
        out.push_back(Narrow(lines.lines[i]));
    lines.Free();
    return out;
}

class TextLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        savedVersion2 = g_IsVersion2Runtime;
        g_IsVersion2Runtime = true;
    }
    void TearDown() override
    {
        g_IsVersion2Runtime = savedVersion2;
        Text_Shutdown();
        Font_FreeAll();
        Sprite_FreeAll();
    }
    FakeFont fake;
    bool savedVersion2 = false;
};

struct SplitCase {
    const char* text;
    int32_t width;
    std::vector<std::string> lines;
};

TEST_F(TextLayoutTest, LinesEndAtBreaksAndAtWrapsAsTheWidthAllows)
{
    const SplitCase cases[] = {
        // No wrapping: CR LF and LF CR are one break, two alike are two.
        {"a\r\nb", -1, {"a", "b"}},
        {"a\n\rb", -1, {"a", "b"}},
        {"a\n\nb", -1, {"a", "", "b"}},
        {"a\r\rb", -1, {"a", "", "b"}},
        {"a\n", -1, {"a"}},
        {"\na", -1, {"", "a"}},
        {"", -1, {}},
        {"one line", TEXT_NO_WRAP, {"one line"}},
        // Wrapping.
        {"hello world foo", 5, {"hello", "world", "foo"}},
        {"abcdefghij", 4, {"abcdefghij"}},
        {"ab  cd", 3, {"ab", " cd"}},
        {"hello world", 0, {}},
        {"ab cd\nef", 10, {"ab cd", "ef"}},
        {"aa bb cc", 6, {"aa bb", "cc"}},
        {"   ", 3, {}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(Split(&fake.font, c.text, c.width), c.lines) << '"' << c.text << "\" at " << c.width;
}

TEST_F(TextLayoutTest, HashIsALineBreakOnlyInVersionOneGames)
{
    g_IsVersion2Runtime = false;
    EXPECT_EQ(Split(&fake.font, "a#b", -1), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Split(&fake.font, "a\\#b", -1), (std::vector<std::string>{"a#b"}));
    g_IsVersion2Runtime = true;
    EXPECT_EQ(Split(&fake.font, "a#b", -1), (std::vector<std::string>{"a#b"}));
    EXPECT_EQ(Split(&fake.font, "a\\#b", -1), (std::vector<std::string>{"a\\#b"}));
}

TEST_F(TextLayoutTest, Utf8CharactersBecomeOneUnitEach)
{
    std::string text = "x\xC3\xA9\xE2\x96\xAFy";  // x, U+00E9, U+25AF, y
    TextLines lines;
    Text_SplitLines(&fake.font, text.data(), -1, &lines);
    ASSERT_EQ(lines.count, 1);
    const char16_t expected[] = {u'x', 0xE9, 0x25AF, u'y', 0};
    EXPECT_EQ(std::u16string(lines.lines[0]), std::u16string(expected));
    lines.Free();
}

// A sprite of `frames` frames of width x height.
int32_t MakeSprite(int32_t frames, int32_t width, int32_t height)
{
    const int32_t index = Sprite_AddEmpty();
    CBitmap32 frame(width, height, 0xFFFFFF);
    TBitmap* image = frame.ToBitmap();
    CSprite* sprite = Sprite_Get(index);
    sprite->CreateFromBitmap(image, false, false, false, false, 0, 0, true);
    for (int32_t i = 1; i < frames; ++i)
        sprite->AddFrameFromBitmap(image, false, false, true);
    delete image;
    return index;
}

TEST_F(TextLayoutTest, MeasuringUsesTheCurrentFontOfTheTableAndItsLines)
{
    // Lower-case letters one pixel wide and ten high, and the space the
    // font adds as wide as they are.
    Sprite_Reset();
    Font_Reset();
    const int32_t font = Font_AddSpriteExt(MakeSprite(26, 1, 10), "abcdefghijklmnopqrstuvwxyz", false, 0);
    Text_SetFont(font);
    EXPECT_EQ(Text_GetFont(), font);
    EXPECT_EQ(Text_DrawingFont(), Font_Get(font));
    std::string text = "abc\nlonger line\nx";
    EXPECT_EQ(Text_StringWidth(text.data(), 0, -1), 11);  // the widest line only
    text = "ab\ncd";
    EXPECT_EQ(Text_StringHeight(text.data(), 20, -1), 10 + 20);  // "M" plus one separation
    text = "ab\ncd";
    EXPECT_EQ(Text_StringHeight(text.data(), -1, -1), 20);  // separation: the height of "M"
    text = "hello world foo";
    EXPECT_EQ(Text_StringHeight(text.data(), 12, 5), 10 + 2 * 12);
    text = "";
    EXPECT_EQ(Text_StringHeight(text.data(), 12, -1), 0);
    EXPECT_EQ(Text_StringWidth(text.data(), 0, -1), 0);

    // An index that names no font falls back to the built-in default font.
    Text_SetFont(font + 1);
    EXPECT_EQ(Text_GetFont(), -1);
    CFontVT* fallback = Text_DrawingFont();
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback, Font_Get(font));
    EXPECT_GT(fallback->GetGlyphAdvance(u'W'), 0);
    text = "WW";
    EXPECT_EQ(Text_StringWidth(text.data(), 0, -1), 2 * fallback->GetGlyphAdvance(u'W'));
}

TEST_F(TextLayoutTest, AlignmentsKeepOneAndTwoAndMakeAnythingElseZero)
{
    const int32_t cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : cases) {
        Text_SetHAlign(c[0]);
        Text_SetVAlign(c[0]);
        EXPECT_EQ(Text_GetHAlign(), c[1]) << c[0];
        EXPECT_EQ(Text_GetVAlign(), c[1]) << c[0];
    }
    Text_ResetState();
    EXPECT_EQ(Text_GetHAlign(), 0);
    EXPECT_EQ(Text_GetFont(), -1);
}

}  // namespace
