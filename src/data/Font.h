// The font asset: a table of glyphs sorted by UTF-16 code unit, looked up by
// binary search, measured and drawn one line at a time.
//
// A font comes from one of four sources, all held in the one record:
// - a FONT record of the data file: the glyph records stay in the loaded
//   block and the glyphs lie on a texture page;
// - a sprite: each glyph is a frame of the sprite;
// - a font file opened through FreeType: glyphs are rendered on demand into
//   the font's own glyph-cache texture (FreeTypeFont.h); the cell table's
//   presence marks such a font;
// - the built-in default fonts: a glyph table over a texture, or a glyph
//   sheet of the program's own.
//
// Invariants:
// - The glyph table holds glyphCount non-null pointers in ascending order of
//   character; lookups never allocate.
// - A character the font lacks is shown as U+25AF when the font has that
//   glyph, and is otherwise skipped.
// - Text is zero-terminated UTF-16 (char16_t).
//
// The drawing operations are defined with the text drawing (src/draw), which
// owns the drawing state they read. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/FreeTypeCache.h"

struct TexturePageEntry;

struct Glyph {
    uint16_t character;
    int16_t x, y;           // on the sheet; -1, -1: a FreeType glyph in no cell
    int16_t width, height;  // sprite fonts: frame index and sprite height
    int16_t advance;
    int16_t offset;
};
static_assert(sizeof(Glyph) == 14, "a glyph record is seven 16-bit fields");

// The character every missing one is drawn as (a white vertical rectangle).
constexpr char16_t FONT_MISSING_GLYPH = 0x25AF;

// The built-in default font's description: the fields of a FONT record, its
// glyph records and its glyph sheet as PNG bytes.
struct DefaultFontRecord {
    const char* recordName;
    const char* fontName;
    int32_t size;
    bool bold, italic;
    uint32_t rangeWord;
    int32_t last;
    float scaleX, scaleY;
    int32_t glyphCount;
    const Glyph* glyphs;
    const uint8_t* png;
    int32_t pngSize;
};

class CFontVT {
public:
    CFontVT();
    virtual ~CFontVT();
    CFontVT(const CFontVT&) = delete;
    CFontVT& operator=(const CFontVT&) = delete;

    // Back to the defaults, freeing everything the font owns.
    void Clear();

    // A FONT record at a file offset of the loaded block (format version 17
    // and later, else the older layout). False, with the load's failure
    // recorded, when the record or one of its glyphs lies outside the file.
    bool LoadFromChunk(uint32_t record);
    bool LoadFromChunkOld(uint32_t record);

    // A sprite font: mapping is UTF-8, one glyph per character and frame.
    void CreateFromSprite(int32_t sprite, const char* mapping, bool proportional, int32_t separation);
    // A FreeType font made from a file (FreeTypeFont.cpp).
    void CreateFromFile(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
    // A FreeType font of the runtime's own, from a font file at a full path
    // outside the game's areas: characters 32 to 255 wanted in its cache,
    // antialiased whatever the games' fonts are set to. Its cache texture
    // is made at once (a display must exist).
    void CreateFromPath(const char* path, float size);
    // The font "debug": 4 bytes (x, y, width, height) per character from
    // first to last, over a 256 x 128 texture.
    void CreateDefaultFromTable(const uint8_t* table, int32_t first, int32_t last, int32_t textureId);
    void CreateDefaultFromRecord(const DefaultFontRecord* record);

    // Renders a FreeType glyph into the cache when it is in no cell, and
    // stamps its cell with the frame counter.
    const Glyph* FindGlyph(char16_t c);
    int32_t GetGlyphAdvance(char16_t c);
    int32_t TextWidth(const char16_t* text);
    // The line height times scale y; the text is not read.
    int32_t TextHeight(const char16_t* text) const;

    // One line each (src/draw/TextFontDrawing.cpp).
    void DrawText(float x, float y, const char16_t* text, uint32_t colour, float alpha);
    void DrawTextColour(float x, float y, const char16_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
    void DrawTextTransformed(float x, float y, const char16_t* text, float xscale, float yscale, float angle,
                             uint32_t colour, float alpha);
    void DrawTextTransformedColour(float x, float y, const char16_t* text, float xscale, float yscale, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    // The texture the glyphs are drawn from: the page entry when the font
    // has one, else its own texture id (-1 for none).
    TexturePageEntry* GetPageEntry() const { return m_pageEntry; }
    int32_t GetOwnTexture() const { return m_ownTexture; }
    void InitTexture();
    void FreeTexture();

    const char* GetName() const { return m_name; }
    float GetSize() const { return m_size; }
    bool GetBold() const { return m_bold; }
    bool GetItalic() const { return m_italic; }
    int32_t GetFirst() const { return m_first; }
    int32_t GetLast() const { return m_last; }
    int32_t GetCharset() const { return m_charset; }
    int32_t GetAntialias() const { return m_antialias; }
    int32_t GetSpriteIndex() const { return m_spriteIndex; }
    int32_t GetLineHeight() const { return m_lineHeight; }
    int32_t GetYOffset() const { return m_yOffset; }
    int32_t GetGlyphCount() const { return m_glyphCount; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    void SetScale(float x, float y)
    {
        m_scaleX = x;
        m_scaleY = y;
    }
    bool IsFreeType() const { return m_cells != nullptr; }
    GlyphCache& Cache() { return m_cache; }
    // The cell a FreeType glyph was last given (null: none, or not a
    // FreeType font).
    GlyphCacheCell* CellOf(const Glyph* glyph) const;

private:
    bool LoadRecord(uint32_t record, bool newLayout);
    // Opens the font file's bytes (taken over; null: the file was not
    // found).
    void LoadFreeType(char* bytes, size_t size);
    Glyph* Lookup(char16_t c) const;
    int32_t IndexOf(const Glyph* glyph) const;

    char* m_name = nullptr;
    float m_size = 12.0f;
    int32_t m_yOffset = 0;
    bool m_bold = false;
    bool m_italic = false;
    int32_t m_charset = 0;
    int32_t m_antialias = 0;
    int32_t m_first = 32;
    int32_t m_last = 128;
    int32_t m_spriteIndex = -1;
    int32_t m_sheetWidth = 0;
    int32_t m_sheetHeight = 0;
    int32_t m_lineHeight = 0;
    int32_t m_coverageBytes = 0;
    uint8_t* m_coverage = nullptr;
    int32_t m_ownTexture = -1;
    TexturePageEntry* m_pageEntry = nullptr;
    TexturePageEntry* m_ownPageEntry = nullptr;  // the built-in fonts' own block
    int32_t m_glyphCount = 0;
    Glyph** m_glyphs = nullptr;
    // The sprite and built-in fonts' glyph records, in one block.
    Glyph* m_glyphBlock = nullptr;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_texelInset = 0.0f;
    uint8_t* m_fileBytes = nullptr;
    int32_t m_fileSize = 0;
    GlyphCache m_cache;
    GlyphCacheCell** m_cells = nullptr;

    friend struct FreeTypeLoader;
};
