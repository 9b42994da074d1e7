// Text layout: line splitting, alignment, measuring, the current font and
// the default font.
#include "draw/Text.h"

#include <cmath>

#include "data/Font.h"
#include "data/FontTable.h"
#include "console/Console.h"
#include "draw/TextDefaultFont.h"
#include "ds/Utf8.h"
#include "render/DrawState.h"
#include "render/EmbeddedTextureData.h"
#include "render/EmbeddedTextures.h"
#include "render/GPUTexture.h"
#include "render/TextureTable.h"
#include "render/RenderServices.h"
#include "vm/MemoryManager.h"
#include "vm/Pi.h"
#include "vm/TextConvert.h"

namespace {

// Lays out, measures and draws text in the current font. A drawing or measuring call takes the
// font from Text_DrawingFont, has Text_SplitLines decode the text and cut it into s_lines, then
// walks those lines; drawing passes each non-empty one to a font's one-line method. Font and
// alignment are state shared by these calls, and s_lines holds just the latest call's result, so
// nothing may lay out a second text while the first is being walked. The default font is created
// on first need and lives until Text_Shutdown.
int32_t s_font = -1;
// 0 starts a line at x, 1 centres it on x, 2 ends it at x.
int32_t s_halign = 0;
// 0 puts the first line at y, 1 centres the block of lines on y, 2 places the block above y.
int32_t s_valign = 0;
CFontVT* s_defaultFont = nullptr;
// The version-1 default font's texture, made from the built-in sheet.
int32_t s_debugFontTexture = -1;

// The lines of the call in progress, kept to be reused by the next.
TextLines s_lines;

const char16_t kM[] = u"M";

// Capacity counts UTF-16 units, not bytes, and only grows. Growing may move the buffer, which
// leaves older line pointers dangling, so this runs only after the line count was reset and before
// any line is added.
void EnsureBuffer(TextLines* lines, int32_t units)
{
    if (units <= lines->bufferCapacity)
        return;
    const size_t bytes = sizeof(char16_t) * static_cast<size_t>(units);
    if (MEM_REALLOC_PTR(lines->buffer, bytes) == nullptr)
        FatalOutOfMemory(bytes);
    lines->bufferCapacity = units;
}

// Stores a pointer into the text buffer, not a copy, so a line is valid only until the next split
// into the same TextLines. The array starts at 16 entries and doubles: 16, 32, 64.
void AddLine(TextLines* lines, char16_t* start)
{
    if (lines->count == lines->lineCapacity) {
        const int32_t capacity = lines->lineCapacity > 0 ? lines->lineCapacity * 2 : 16;
        const size_t bytes = sizeof(char16_t*) * static_cast<size_t>(capacity);
        if (MEM_REALLOC_PTR(lines->lines, bytes) == nullptr)
            FatalOutOfMemory(bytes);
        lines->lineCapacity = capacity;
    }
    lines->lines[lines->count++] = start;
}

// Lines end at a carriage return or a line feed; CR LF and LF CR are one
// break, two of the same kind are two.
void SplitAtBreaks(TextLines* lines, char16_t* text, int32_t length)
{
    int32_t start = 0;
    char16_t lastBreak = 0;
    // -2 rather than -1, so that a break at index 0 is not taken as following another one.
    int32_t lastBreakAt = -2;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c != 10 && c != 13)
            continue;
        // For "a", CR, LF, "b" the CR ends line "a" at index 1; the LF at index 2 follows directly
        // and differs, so it adds no line and "b" starts at 3. Two LFs do not pair, and the second
        // adds an empty line.
        const bool pairs = lastBreakAt == i - 1 && start == i && lastBreak != 0 && lastBreak != c;
        text[i] = 0;
        if (!pairs)
            AddLine(lines, text + start);
        // Cleared after a pair so that its second half cannot pair again: CR LF CR is one break
        // and then another.
        lastBreak = pairs ? 0 : c;
        lastBreakAt = i;
        start = i + 1;
    }
    // A break at the very end opens no further line: "a" with a line feed gives one line, and an
    // empty text gives none.
    if (start < length)
        AddLine(lines, text + start);
}

// Greedy word wrap: each pass measures from start, picks the place to break and continues one
// character after it. Only a line feed forces a break here; a carriage return is measured like
// other characters.
void SplitWrapped(TextLines* lines, CFontVT* font, char16_t* text, int32_t length, int32_t maxWidth)
{
    int32_t start = 0;
    while (start < length) {
        int32_t p = start;
        // Leading spaces stay in the line but are not measured.
        while (p < length && text[p] == u' ')
            ++p;
        const int32_t measured = p;
        // Characters are taken while the line with them stays below the
        // width; a line feed or the end stops the line.
        int32_t sum = 0;
        while (p < length && text[p] != 10) {
            const int32_t advance = font->GetGlyphAdvance(text[p]);
            // The line stays strictly below the width: with advances of 10 and a width of 100,
            // nine characters are taken, as the tenth would reach 100.
            if (sum + advance >= maxWidth)
                break;
            sum += advance;
            ++p;
        }
        int32_t breakAt;
        int32_t end;
        if (p < length && text[p] == 10) {
            breakAt = p;
            end = p;
        } else if (p == measured) {
            break;  // nothing fits (or only spaces are left): no more lines
        } else if (p >= length || text[p] == u' ') {
            breakAt = p;
            end = p;
        } else {
            // The width ran out inside a word, so go back to the last space after start and move
            // the whole word to the next line.
            int32_t space = p - 1;
            while (space > start && text[space] != u' ')
                --space;
            if (space > start) {
                breakAt = space;
                end = space;
                // Drops the run of spaces before the break, so that they do not count in the
                // line's width when it is aligned. If nothing but spaces came before, end reaches
                // start and no line is added.
                while (end > start && text[end - 1] == u' ')
                    --end;
            } else {
                // One word longer than the width overflows rather than being
                // cut.
                while (p < length && text[p] != u' ' && text[p] != 10)
                    ++p;
                breakAt = p;
                end = p;
            }
        }
        // A line feed right at start gives no line here, whereas SplitAtBreaks keeps empty lines.
        // When end equals length, the zero goes into the unit reserved for the terminator.
        if (end > start) {
            text[end] = 0;
            AddLine(lines, text + start);
        }
        // Steps over the space or line feed at the break. Further spaces after it become leading
        // spaces of the next line.
        start = breakAt + 1;
    }
}

int32_t SeparationFor(CFontVT* font, int32_t separation)
{
    return separation < 0 ? font->TextHeight(kM) : separation;
}

}  // namespace

// There is no destructor, so the owner must call this. Pointers and capacities are reset together,
// which lets the same object be filled again afterwards.
void TextLines::Free()
{
    MemFree(buffer);
    MemFree(lines);
    buffer = nullptr;
    lines = nullptr;
    bufferCapacity = 0;
    lineCapacity = 0;
    count = 0;
}

void Text_SplitLines(CFontVT* font, char* text, int32_t maxWidth, TextLines* lines)
{
    // Reset before the early return, so a null text or font yields no lines instead of those of
    // the previous call.
    lines->count = 0;
    if (text == nullptr || font == nullptr)
        return;
    if (maxWidth < 0)
        maxWidth = TEXT_NO_WRAP;
    // Must run before decoding, because the splitters look for break characters and not for "#".
    // It may write to the caller's text, and its count sizes the buffer: each decoded character
    // takes one unit, plus one for the terminator.
    const int32_t characters = ConvertHashNewlines(text);
    EnsureBuffer(lines, characters + 1);
    const char* cursor = text;
    int32_t length = 0;
    while (length < characters && *cursor != 0)
        lines->buffer[length++] = static_cast<char16_t>(UTF8_DecodeChar(&cursor));
    lines->buffer[length] = 0;
    if (maxWidth == TEXT_NO_WRAP)
        SplitAtBreaks(lines, lines->buffer, length);
    else
        SplitWrapped(lines, font, lines->buffer, length, maxWidth);
}

// Looks the font up on each call, so an id that no longer names a font falls back to the default
// while s_font keeps its value.
CFontVT* Text_DrawingFont()
{
    if (CFontVT* font = Font_Get(s_font))
        return font;
    Text_CreateDefaultFont();
    return s_defaultFont;
}

namespace {

// Each line of a text at its place: lines step down by the separation from
// the vertical alignment's start, each moved left by the horizontal
// alignment; empty lines draw nothing.
template <typename DrawLine>
void DrawLines(float x, float y, char* text, int32_t separation, int32_t maxWidth, DrawLine drawLine)
{
    CFontVT* font = Text_DrawingFont();
    Text_SplitLines(font, text, maxWidth, &s_lines);
    separation = SeparationFor(font, separation);
    const int32_t n = s_lines.count;
    // The block counts as n separations in whole pixels: 3 lines at 15 make 45, so centring moves
    // up by 22 and bottom alignment by 45.
    if (s_valign == 1)
        y -= static_cast<float>(n * separation / 2);
    else if (s_valign == 2)
        y -= static_cast<float>(n * separation);
    for (int32_t i = 0; i < n; ++i) {
        const char16_t* line = s_lines.lines[i];
        if (line[0] != 0) {
            int32_t offset = 0;
            if (s_halign == 1)
                offset = -(font->TextWidth(line) / 2);
            else if (s_halign == 2)
                offset = -font->TextWidth(line);
            drawLine(font, x + static_cast<float>(offset), y, line);
        }
        // Outside the test above, so an empty line still takes up its height.
        y += static_cast<float>(separation);
    }
}

}  // namespace

namespace {

// The debug overlay's "Text" bar brackets each text drawing.
class TextBar {
public:
    TextBar() { g_RenderServices.beginOverlayBar(0x00FFFF00u, "Text"); }
    ~TextBar() { g_RenderServices.endOverlayBar(); }
    TextBar(const TextBar&) = delete;
    TextBar& operator=(const TextBar&) = delete;
};

}  // namespace

void Text_Draw(float x, float y, char* text, int32_t separation, int32_t maxWidth)
{
    TextBar bar;
    // Only the low 24 bits are kept; opacity goes to the font separately as alpha.
    const uint32_t colour = Draw_GetColour() & 0xFFFFFF;
    const float alpha = Draw_GetAlpha();
    DrawLines(x, y, text, separation, maxWidth, [&](CFontVT* font, float lx, float ly, const char16_t* line) {
        font->DrawText(lx, ly, line, colour, alpha);
    });
}

// Colours and alpha come from the arguments, not the draw state. The font spreads the colours over
// the width of the line it is given, so they start afresh on each line.
void Text_DrawColour(float x, float y, char* text, int32_t separation, int32_t maxWidth, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha)
{
    TextBar bar;
    DrawLines(x, y, text, separation, maxWidth, [&](CFontVT* font, float lx, float ly, const char16_t* line) {
        font->DrawTextColour(lx, ly, line, c1, c2, c3, c4, alpha);
    });
}

namespace {

template <typename DrawLine>
void DrawTransformedLines(float x, float y, char* text, int32_t separation, int32_t maxWidth, float xscale,
                          float yscale, float angle, DrawLine drawLine)
{
    CFontVT* font = Text_DrawingFont();
    Text_SplitLines(font, text, maxWidth, &s_lines);
    separation = SeparationFor(font, separation);
    const double radians = angle * PI_DOUBLE / 180.0;
    const float s = static_cast<float>(std::sin(radians));
    const float c = static_cast<float>(std::cos(radians));
    // A line runs along (c, -s) and the next one lies along (s, c), at a right angle to it. At 90
    // degrees text runs up the screen and lines step to the right.
    const float stepX = s * yscale * static_cast<float>(separation);
    const float stepY = c * yscale * static_cast<float>(separation);
    const int32_t n = s_lines.count;
    // Aligned along the step direction, so the block turns about the given point. This is float
    // arithmetic: 3 lines at 15 centre by 22.5, where DrawLines uses 22.
    if (s_valign == 1) {
        x -= stepX * static_cast<float>(n) / 2.0f;
        y -= stepY * static_cast<float>(n) / 2.0f;
    } else if (s_valign == 2) {
        x -= stepX * static_cast<float>(n);
        y -= stepY * static_cast<float>(n);
    }
    // The font's transformed drawing uses just the scales it is passed, so its own scale has to be
    // multiplied in here.
    const float glyphScaleX = font->GetScaleX() * xscale;
    const float glyphScaleY = font->GetScaleY() * yscale;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t* line = s_lines.lines[i];
        if (line[0] != 0) {
            float offset = 0.0f;
            if (s_halign == 1)
                offset = -(static_cast<float>(font->TextWidth(line)) * xscale * 0.5f);
            else if (s_halign == 2)
                offset = -(static_cast<float>(font->TextWidth(line)) * xscale);
            // The alignment offset follows the rotated line: at 90 degrees an offset of -40 moves
            // the start 40 down, not left.
            drawLine(font, x + offset * c, y - offset * s, line, glyphScaleX, glyphScaleY);
        }
        x += stepX;
        y += stepY;
    }
}

}  // namespace

void Text_DrawTransformed(float x, float y, char* text, int32_t separation, int32_t maxWidth, float xscale,
                          float yscale, float angle)
{
    TextBar bar;
    const uint32_t colour = Draw_GetColour() & 0xFFFFFF;
    const float alpha = Draw_GetAlpha();
    DrawTransformedLines(x, y, text, separation, maxWidth, xscale, yscale, angle,
                         [&](CFontVT* font, float lx, float ly, const char16_t* line, float sx, float sy) {
                             font->DrawTextTransformed(lx, ly, line, sx, sy, angle, colour, alpha);
                         });
}

void Text_DrawTransformedColour(float x, float y, char* text, int32_t separation, int32_t maxWidth, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha)
{
    TextBar bar;
    DrawTransformedLines(x, y, text, separation, maxWidth, xscale, yscale, angle,
                         [&](CFontVT* font, float lx, float ly, const char16_t* line, float sx, float sy) {
                             font->DrawTextTransformedColour(lx, ly, line, sx, sy, angle, c1, c2, c3, c4, alpha);
                         });
}

// The separation has no effect on width and is ignored. The result can exceed maxWidth when a
// single long word overflows its line.
int32_t Text_StringWidth(char* text, int32_t, int32_t maxWidth)
{
    CFontVT* font = Text_DrawingFont();
    Text_SplitLines(font, text, maxWidth, &s_lines);
    int32_t widest = 0;
    for (int32_t i = 0; i < s_lines.count; ++i) {
        const int32_t width = font->TextWidth(s_lines.lines[i]);
        if (width > widest)
            widest = width;
    }
    return widest;
}

// The last line counts with its full height, the others with the separation: "M" of 20, separation
// 15 and 3 lines give 20 + 30 = 50. No lines give 0.
int32_t Text_StringHeight(char* text, int32_t separation, int32_t maxWidth)
{
    CFontVT* font = Text_DrawingFont();
    Text_SplitLines(font, text, maxWidth, &s_lines);
    if (s_lines.count == 0)
        return 0;
    const int32_t lineHeight = font->TextHeight(kM);
    return lineHeight + SeparationFor(font, separation) * (s_lines.count - 1);
}

// An id that is not valid selects the default font, and Text_GetFont then returns -1.
void Text_SetFont(int32_t font)
{
    if (Font_IsValid(font)) {
        s_font = font;
        return;
    }
    Text_CreateDefaultFont();
    s_font = -1;
}

int32_t Text_GetFont()
{
    return s_font;
}

void Text_SetHAlign(int32_t align)
{
    s_halign = align == 1 || align == 2 ? align : 0;
}

void Text_SetVAlign(int32_t align)
{
    s_valign = align == 1 || align == 2 ? align : 0;
}

int32_t Text_GetHAlign()
{
    return s_halign;
}

int32_t Text_GetVAlign()
{
    return s_valign;
}

// Keeps the default font and the line buffers, so text can be drawn straight afterwards.
void Text_ResetState()
{
    s_font = -1;
    s_halign = 0;
    s_valign = 0;
    Draw_SetColour(0xFF000000u);
    Draw_SetAlpha(1.0f);
}

void Text_Shutdown()
{
    delete s_defaultFont;
    // Nulling the pointer lets Text_CreateDefaultFont build a new font if text is used again.
    s_defaultFont = nullptr;
    // The texture itself goes with the texture table.
    s_debugFontTexture = -1;
    s_lines.Free();
    Text_ResetState();
}

// Does nothing once the font exists, so callers need not check first.
void Text_CreateDefaultFont()
{
    if (s_defaultFont != nullptr)
        return;
    s_defaultFont = new CFontVT();
    if (g_IsVersion2Runtime) {
        s_defaultFont->CreateDefaultFromRecord(TextDefaultFont_Record());
        return;
    }
    // The debug font's sheet built into the program, whose glyphs the
    // default font's table places.
    GPUTexture* sheet = EmbeddedTextures_Create(EMBEDDED_TEXTURE_DEBUG_FONT);
    // If the sheet cannot be created the id is -1, and the font is still built from the table, so
    // Text_DrawingFont has a font to return.
    s_debugFontTexture = sheet != nullptr ? Texture_AddGPUTexture(sheet, sheet->width, sheet->height) : -1;
    s_defaultFont->CreateDefaultFromTable(TextDefaultFont_Table(), TEXT_DEFAULT_TABLE_FIRST, TEXT_DEFAULT_TABLE_LAST,
                                          s_debugFontTexture);
}
