// The font asset: construction from its sources, lookup and measuring. The
// FreeType source is in FreeTypeFont.cpp, the drawing in the text drawing.
#include "data/Font.h"

#include <algorithm>
#include <cstring>

#include "data/GameDataBlock.h"
#include "data/Header.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "data/TexturePages.h"
#include "ds/Utf8.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// Bytes that must lie inside the file at a glyph's offset before LoadRecord points a Glyph at
// them.
constexpr uint32_t kGlyphBytes = 14;

// A page entry of our own: eleven 16-bit fields, the whole of a texture.
TexturePageEntry* NewWholePageEntry(int32_t width, int32_t height, int32_t textureId)
{
    // The block is cleared, so the fields not set below, such as the x offset, stay 0. Ownership
    // passes to the caller, which keeps the entry in m_ownPageEntry for Clear to free.
    auto* entry = static_cast<TexturePageEntry*>(MEM_ALLOC_CLEAR(sizeof(TexturePageEntry)));
    entry->width = static_cast<int16_t>(width);
    entry->height = static_cast<int16_t>(height);
    entry->cropWidth = static_cast<int16_t>(width);
    entry->cropHeight = static_cast<int16_t>(height);
    entry->originalWidth = static_cast<int16_t>(width);
    entry->originalHeight = static_cast<int16_t>(height);
    entry->texture = static_cast<int16_t>(textureId);
    return entry;
}

// This is the order that Lookup and IndexOf search by. Used with a stable sort, it leaves glyphs
// of the same character in the order they were given.
bool ByCharacter(const Glyph* a, const Glyph* b)
{
    return a->character < b->character;
}

}  // namespace

CFontVT::CFontVT()
{
    // Clear frees what the members hold before it resets them, so pointers must already be null
    // and texture numbers negative when the constructor body runs.
    Clear();
}

CFontVT::~CFontVT()
{
    Clear();
    // Clear only detaches the cells from their glyphs and keeps the list for reuse; the cells
    // themselves are freed here.
    m_cache.FreeCells();
}

// Returns the font to its empty state with default values. Each way of building a font in these
// methods starts with it, so a field that a source does not set keeps the default given here. What
// is freed depends on who owns it: glyphs and page entries inside the data file are merely
// forgotten.
void CFontVT::Clear()
{
    MemFree(m_name);
    m_name = nullptr;
    MemFree(m_fileBytes);
    m_fileBytes = nullptr;
    m_fileSize = 0;
    m_scaleX = 1.0f;
    m_scaleY = 1.0f;
    m_size = 12.0f;
    m_yOffset = 0;
    m_bold = false;
    m_italic = false;
    m_charset = 0;
    m_antialias = 0;
    m_first = 32;
    m_last = 128;
    m_texelInset = 0.0f;
    m_spriteIndex = -1;
    // A face marks a font whose glyphs were allocated singly. In the other fonts the pointers lead
    // into m_glyphBlock or the data file, and freeing them one by one would corrupt memory. This
    // must run while m_glyphs and m_glyphCount are still valid.
    if (m_cache.face != nullptr) {
        FreeType_DoneFace(m_cache.face);
        m_cache.face = nullptr;
        // A FreeType font's glyphs are its own, one by one.
        for (int32_t i = 0; i < m_glyphCount; ++i) {
            MemFree(m_glyphs[i]);
            m_glyphs[i] = nullptr;
        }
    }
    // Every cell forgets its glyph: the glyphs are gone.
    for (GlyphCacheCell* cell = m_cache.head; cell != nullptr; cell = cell->next)
        cell->glyph = nullptr;
    MemFree(m_glyphs);
    m_glyphs = nullptr;
    // This frees the array of pointers to cells, not the cells, which belong to the cache's list.
    MemFree(m_cells);
    m_cells = nullptr;
    MemFree(m_glyphBlock);
    m_glyphBlock = nullptr;
    m_glyphCount = 0;
    if (m_ownPageEntry != nullptr) {
        // The texture handles must drop the entry while its address is still valid, before the
        // memory is released.
        TextureHandle_ForgetPage(m_ownPageEntry);
        MemFree(m_ownPageEntry);
        m_ownPageEntry = nullptr;
    }
    m_pageEntry = nullptr;
    m_sheetWidth = 0;
    m_sheetHeight = 0;
    if (m_ownTexture >= 0) {
        Texture_Free(m_ownTexture);
        m_ownTexture = -1;
    }
    // The cache's texture was the own texture.
    m_cache.texture = nullptr;
    m_cache.textureId = -1;
    MemFree(m_coverage);
    m_coverage = nullptr;
    m_coverageBytes = 0;
    m_lineHeight = 0;
}

bool CFontVT::LoadFromChunk(uint32_t record)
{
    return LoadRecord(record, Header.version >= 17);
}

bool CFontVT::LoadFromChunkOld(uint32_t record)
{
    return LoadRecord(record, false);
}

bool CFontVT::LoadRecord(uint32_t record, bool newLayout)
{
    Clear();
    DataReader reader("FONT");
    // Index of the word holding the glyph list. The newer layout has one more word before it, the
    // vertical offset at byte 40, which moves the list from byte 40 to byte 44.
    const uint32_t countWord = newLayout ? 11 : 10;
    uint32_t count = 0;
    uint32_t offsets = 0;
    const char* fontName = nullptr;
    uint32_t pageOffset = 0;
    // The range covers the fixed words up to and including the list's count, so the raw reads
    // further down need no checks of their own.
    if (!reader.Range(record, 4 * (countWord + 1), "font record") ||
        !reader.U32(record + 28, &pageOffset, "font record") ||
        !reader.Text(DataReader::RawU32(record + 4), &fontName, "font name") ||
        !reader.List(record + 4 * countWord, &count, &offsets, "glyph list"))
        return false;
    if (pageOffset != 0) {
        if (!reader.Range(pageOffset, TEXTURE_PAGE_ENTRY_BYTES, "font page entry"))
            return false;
        if (pageOffset % 2 != 0) {
            GameData_Fail("FONT", "page entry at 0x%x is not on a 16-bit boundary", pageOffset);
            return false;
        }
        // The entry stays in the data file and is not copied to m_ownPageEntry, so Clear does not
        // free it.
        m_pageEntry = reinterpret_cast<TexturePageEntry*>(DataFile.base + pageOffset);
        m_sheetWidth = m_pageEntry->width;
        m_sheetHeight = m_pageEntry->height;
    }

    const uint32_t sizeWord = DataReader::RawU32(record + 8);
    // In the newer layout a set sign bit means the word is a float stored negated: 0xC1400000 is
    // -12.0 and gives size 12. Otherwise the word is an integer, so 12 also gives 12.0.
    if (newLayout && (sizeWord & 0x80000000u) != 0)
        m_size = -DataReader::RawF32(record + 8);
    else
        m_size = static_cast<float>(static_cast<int32_t>(sizeWord));
    m_yOffset = newLayout ? DataReader::RawI32(record + 40) : 0;
    m_bold = DataReader::RawU32(record + 12) != 0;
    m_italic = DataReader::RawU32(record + 16) != 0;
    // One word packs three values: the first character in the low 16 bits, the charset in the next
    // 8, and the antialias level plus one in the top 8. 0x04010020 gives first 32, charset 1 and
    // antialias 3. A zero charset or antialias byte leaves the default from Clear.
    const uint32_t range = DataReader::RawU32(record + 20);
    if (((range >> 16) & 0xFF) != 0)
        m_charset = static_cast<int32_t>((range >> 16) & 0xFF);
    if ((range >> 24) != 0)
        m_antialias = static_cast<int32_t>(range >> 24) - 1;
    m_first = static_cast<int32_t>(range & 0xFFFF);
    m_last = DataReader::RawI32(record + 24);
    m_scaleX = DataReader::RawF32(record + 32);
    m_scaleY = DataReader::RawF32(record + 36);
    m_name = VM_StrDup(fontName);

    // A glyph offset of 0 names no glyph: it is left out, so that lookups
    // and drawing never meet a null glyph.
    m_glyphs = static_cast<Glyph**>(MEM_ALLOC_CLEAR(sizeof(Glyph*) * (count > 0 ? count : 1)));
    bool sorted = true;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = DataReader::RawU32(offsets + 4 * i);
        if (at == 0)
            continue;
        if (!reader.Range(at, kGlyphBytes, "glyph"))
            return false;
        if (at % 2 != 0) {
            GameData_Fail("FONT", "glyph %u at 0x%x is not on a 16-bit boundary", i, at);
            return false;
        }
        Glyph* glyph = reinterpret_cast<Glyph*>(DataFile.base + at);
        // Compares with the last glyph kept, not with list position i - 1, because skipped zero
        // offsets leave no entry in m_glyphs.
        if (m_glyphCount > 0 && glyph->character < m_glyphs[m_glyphCount - 1]->character)
            sorted = false;
        m_glyphs[m_glyphCount++] = glyph;
        m_lineHeight = std::max<int32_t>(m_lineHeight, glyph->height);
    }
    // The binary search needs ascending characters.
    if (!sorted)
        std::stable_sort(m_glyphs, m_glyphs + m_glyphCount, ByCharacter);
    return true;
}

// Makes one glyph per character of the mapping, the n-th character drawn by the n-th frame. Only
// the metrics are worked out here; no page entry is set, and m_spriteIndex names the source of the
// pictures.
void CFontVT::CreateFromSprite(int32_t sprite, const char* mapping, bool proportional, int32_t separation)
{
    Clear();
    CSprite* source = Sprite_Get(sprite);
    if (source == nullptr)
        return;
    m_spriteIndex = sprite;
    const int32_t characters = UTF8_Length(mapping);
    bool hasSpace = false;
    const char* cursor = mapping != nullptr ? mapping : "";
    // The decode stands on the left of the || so that it runs for every character and moves the
    // cursor on, even after a space was found.
    for (int32_t i = 0; i < characters; ++i)
        hasSpace = UTF8_DecodeChar(&cursor) == 32 || hasSpace;
    // Characters beyond the last frame are dropped. With the mapping "ABC" and two frames, A and B
    // are kept, and the appended space makes the count 3.
    int32_t count = std::min(characters, std::max(source->frameCount, 0));
    const int32_t mapped = count;
    if (!hasSpace)
        ++count;
    if (count == 0)
        return;  // a sprite without frames whose mapping has a space
    m_glyphBlock = static_cast<Glyph*>(MEM_ALLOC_CLEAR(sizeof(Glyph) * static_cast<size_t>(count)));
    m_glyphs = static_cast<Glyph**>(MEM_ALLOC_CLEAR(sizeof(Glyph*) * static_cast<size_t>(count)));
    cursor = mapping != nullptr ? mapping : "";
    // This start value stays only when no character other than a space is met.
    int32_t widest = -999;
    for (int32_t j = 0; j < count; ++j) {
        const uint16_t character = j < mapped ? UTF8_DecodeChar(&cursor) : 32;
        int32_t left = 0;
        int32_t right = source->width;
        if (j < source->frameCount && proportional) {
            // The page entry already holds the frame's cropped extent. Vector sprites and frames
            // without an entry have their bounds computed instead, in a block that must be freed
            // here.
            if (source->pageEntries != nullptr && source->kind != SPRITE_VECTOR && source->pageEntries[j] != nullptr) {
                left = source->pageEntries[j]->xOffset;
                right = left + source->pageEntries[j]->cropWidth;
            } else {
                int32_t* bounds = source->GetFrameBounds(j);
                left = bounds[0];
                right = bounds[2];
                MemFree(bounds);
            }
        }
        Glyph& glyph = m_glyphBlock[j];
        glyph.character = character;
        // For a sprite font the width field carries the frame number, not a width. It has to be
        // stored in the glyph, since the sort below separates a glyph's position from its frame.
        glyph.width = static_cast<int16_t>(j);
        glyph.height = static_cast<int16_t>(source->height);
        // A frame cropped to x offset 3 and width 10, with separation 2, advances 2 + 13 - 3 = 12.
        // Its offset of -3 takes back the empty columns on the left.
        glyph.advance = static_cast<int16_t>(separation + right - left);
        glyph.offset = static_cast<int16_t>(-left);
        if (character != 32)
            widest = std::max<int32_t>(widest, glyph.advance);
        m_glyphs[j] = &glyph;
    }
    // An appended space is as wide as the widest glyph; with no other glyph,
    // as wide as the sprite.
    if (!hasSpace)
        m_glyphBlock[count - 1].advance = static_cast<int16_t>(widest != -999 ? widest : separation + source->width);
    m_glyphCount = count;
    // Only the pointers are sorted. The block keeps mapping order, which is why the appended space
    // could be reached as its last element just before.
    std::stable_sort(m_glyphs, m_glyphs + m_glyphCount, ByCharacter);
    m_first = m_glyphs[0]->character;
    m_last = m_first + m_glyphCount;
    m_lineHeight = source->height;
}

void CFontVT::CreateDefaultFromTable(const uint8_t* table, int32_t first, int32_t last, int32_t textureId)
{
    Clear();
    m_name = VM_StrDup("debug");
    m_size = 10.0f;
    m_antialias = 3;
    m_texelInset = 0.5f;
    m_first = first;
    m_last = last;
    // The range is inclusive: 32 to 127 makes 96 glyphs. A reversed range makes none, and the
    // allocations still ask for one element.
    const int32_t count = last >= first ? last - first + 1 : 0;
    m_glyphBlock = static_cast<Glyph*>(MEM_ALLOC_CLEAR(sizeof(Glyph) * (count > 0 ? count : 1)));
    m_glyphs = static_cast<Glyph**>(MEM_ALLOC_CLEAR(sizeof(Glyph*) * (count > 0 ? count : 1)));
    for (int32_t i = 0; i < count; ++i) {
        // Four bytes per character: x, y, width and height on the sheet. The table begins with the
        // cell of the first character, not of character 0.
        const uint8_t* cell = table + 4 * i;
        Glyph& glyph = m_glyphBlock[i];
        glyph.character = static_cast<uint16_t>(first + i);
        glyph.x = cell[0];
        glyph.y = cell[1];
        glyph.width = cell[2];
        glyph.height = cell[3];
        glyph.advance = cell[2];
        glyph.offset = 0;
        m_glyphs[i] = &glyph;
        m_lineHeight = std::max<int32_t>(m_lineHeight, glyph.height);
    }
    m_glyphCount = count;
    // The texture number goes into the page entry but not into m_ownTexture, so Clear leaves the
    // caller's texture alone.
    m_ownPageEntry = NewWholePageEntry(256, 128, textureId);
    m_pageEntry = m_ownPageEntry;
    m_sheetWidth = 256;
    m_sheetHeight = 128;
}

void CFontVT::CreateDefaultFromRecord(const DefaultFontRecord* record)
{
    Clear();
    if (record == nullptr)
        return;
    m_name = VM_StrDup(record->fontName);
    m_size = static_cast<float>(record->size);
    m_bold = record->bold;
    m_italic = record->italic;
    const uint32_t range = record->rangeWord;
    if (((range >> 16) & 0xFF) != 0)
        m_charset = static_cast<int32_t>((range >> 16) & 0xFF);
    if ((range >> 24) != 0)
        m_antialias = static_cast<int32_t>(range >> 24) - 1;
    m_first = static_cast<int32_t>(range & 0xFFFF);
    m_last = record->last;
    m_scaleX = record->scaleX;
    m_scaleY = record->scaleY;
    const int32_t count = record->glyphCount > 0 ? record->glyphCount : 0;
    m_glyphBlock = static_cast<Glyph*>(MEM_ALLOC_CLEAR(sizeof(Glyph) * (count > 0 ? count : 1)));
    m_glyphs = static_cast<Glyph**>(MEM_ALLOC_CLEAR(sizeof(Glyph*) * (count > 0 ? count : 1)));
    // The glyphs are copied into a block this font owns, so Clear can free them without touching
    // the record.
    if (count > 0)
        memcpy(m_glyphBlock, record->glyphs, sizeof(Glyph) * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        m_glyphs[i] = &m_glyphBlock[i];
        m_lineHeight = std::max<int32_t>(m_lineHeight, m_glyphBlock[i].height);
    }
    m_glyphCount = count;
    std::stable_sort(m_glyphs, m_glyphs + m_glyphCount, ByCharacter);
    const int32_t texture = Texture_CreateFromBlob(record->png, record->pngSize);
    const TextureEntry* entry = Texture_GetEntry(texture);
    // Without a texture entry the font keeps its glyphs and can still measure text, but has no
    // page entry and a sheet of 0 by 0.
    if (entry == nullptr)
        return;
    m_ownPageEntry = NewWholePageEntry(entry->width, entry->height, texture);
    m_pageEntry = m_ownPageEntry;
    m_sheetWidth = entry->width;
    m_sheetHeight = entry->height;
}

Glyph* CFontVT::Lookup(char16_t c) const
{
    int32_t low = 0;
    int32_t high = m_glyphCount - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        Glyph* glyph = m_glyphs[middle];
        if (glyph->character == c)
            return glyph;
        if (c < glyph->character)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

// Takes the same steps as Lookup, so a glyph that Lookup returned is met at the same position even
// when several glyphs share its character. The comparison is by address: a glyph of another font
// gives -1.
int32_t CFontVT::IndexOf(const Glyph* glyph) const
{
    int32_t low = 0;
    int32_t high = m_glyphCount - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        if (m_glyphs[middle] == glyph)
            return middle;
        if (glyph->character < m_glyphs[middle]->character)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

// Besides looking up, this brings the glyph into the cache when the font has one. Measuring text
// goes through here too, so it can fill the cache before anything is drawn.
const Glyph* CFontVT::FindGlyph(char16_t c)
{
    Glyph* glyph = Lookup(c);
    // The test on c avoids a second search for the substitute itself when that is what was
    // missing.
    if (glyph == nullptr && c != FONT_MISSING_GLYPH)
        glyph = Lookup(FONT_MISSING_GLYPH);
    if (glyph == nullptr || m_cells == nullptr)
        return glyph;
    const int32_t index = IndexOf(glyph);
    if (index < 0)
        return glyph;
    // A position of -1, -1 means the glyph has no place on the cache's texture yet. The cell that
    // Insert answers is stored under the glyph's index, where CellOf finds it; the null test below
    // covers an index without a cell.
    if (glyph->x == -1 && glyph->y == -1)
        m_cells[index] = m_cache.Insert(glyph, FrameCounter, m_antialias != 0);
    if (m_cells[index] != nullptr)
        m_cells[index]->frameStamp = FrameCounter;
    return glyph;
}

GlyphCacheCell* CFontVT::CellOf(const Glyph* glyph) const
{
    if (m_cells == nullptr || glyph == nullptr)
        return nullptr;
    const int32_t index = IndexOf(glyph);
    return index >= 0 ? m_cells[index] : nullptr;
}

// The advance is unscaled, while TextWidth applies the horizontal scale itself.
int32_t CFontVT::GetGlyphAdvance(char16_t c)
{
    const Glyph* glyph = FindGlyph(c);
    return glyph != nullptr ? glyph->advance : 0;
}

int32_t CFontVT::TextWidth(const char16_t* text)
{
    if (text == nullptr)
        return 0;
    int32_t width = 0;
    for (; *text != 0; ++text) {
        const Glyph* glyph = FindGlyph(*text);
        // The sum is cut to a whole number after every glyph, so fractions never add up. Two
        // advances of 7 at scale 1.5 give 10, then 20, not 21. Code that must agree with this
        // width has to round the same way.
        if (glyph != nullptr)
            width = static_cast<int32_t>(static_cast<float>(width) + static_cast<float>(glyph->advance) * m_scaleX);
    }
    return width;
}

int32_t CFontVT::TextHeight(const char16_t*) const
{
    // The text is ignored and the answer is the height of one line, cut to a whole number: 15 at
    // scale 1.5 gives 22.
    return static_cast<int32_t>(static_cast<float>(m_lineHeight) * m_scaleY);
}

void CFontVT::InitTexture()
{
    // A font made from a file draws from its glyph cache's texture.
    if (m_cells != nullptr)
        return;
    FreeTexture();
    if (m_spriteIndex >= 0 || m_name == nullptr || m_name[0] == 0)
        return;
    // The coverage map must cover the whole sheet; a font whose map is
    // shorter (every font of the data file) gets no texture from it.
    const int64_t needed = static_cast<int64_t>(m_sheetWidth) * m_sheetHeight;
    if (m_sheetWidth < 0 || m_sheetHeight < 0 || needed > m_coverageBytes)
        return;
    m_ownTexture = Texture_CreateFromAlphaMap(m_sheetWidth, m_sheetHeight, m_coverage);
}

void CFontVT::FreeTexture()
{
    if (m_ownTexture >= 0)
        Texture_Free(m_ownTexture);
    // The glyph cache wrote into that texture: it has nowhere to render now.
    if (m_cache.textureId == m_ownTexture) {
        m_cache.texture = nullptr;
        m_cache.textureId = -1;
    }
    m_ownTexture = -1;
}
