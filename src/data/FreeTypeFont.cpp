// Fonts made from font files: the file opened through FreeType, a glyph
// record for every character of its Unicode map up to U+FFFF, and the glyph
// cache the glyphs are rendered into when first looked up.
//
// Metrics are FreeType's 26.6 fixed point; RoundUp gives whole pixels,
// rounding up.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "data/Font.h"
#include "data/FreeTypeCache.h"
#include "console/Console.h"
#include "render/GPUTexture.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// Also the fallback when the setting is below 1 or the device reports no largest texture side.
constexpr int32_t kDefaultDynamicSize = 1024;
// Alpha is the top byte, so a pixel is finished by setting coverage shifted left by 24 into this
// value; the colour stays white at every coverage.
constexpr uint32_t kClearPixel = 0x00FFFFFFu;  // white, alpha 0
constexpr FT_ULong kLastCharacter = 0xFFFF;

bool s_antialias = true;
int32_t s_dynamicTextureSize = kDefaultDynamicSize;
FT_Library s_library = nullptr;

// There are 64 units to a pixel: 64 gives 1, 65 gives 2 and 0 gives 0.
int32_t RoundUp(FT_Pos value)
{
    return static_cast<int32_t>((value + 63) >> 6);
}

FT_Library Library()
{
    // A failed start leaves the pointer null, so the next call tries again and callers must accept
    // null.
    if (s_library == nullptr && FT_Init_FreeType(&s_library) != 0)
        s_library = nullptr;
    return s_library;
}

// The coverage (0-255) of pixel c of a rendered row; -1 for a pixel mode
// that is not copied.
int32_t Coverage(const FT_Bitmap& bitmap, const uint8_t* row, uint32_t c)
{
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        // Eight pixels share a byte, leftmost in the highest bit: pixel 10 is bit 5 of byte 1.
        return (row[c >> 3] >> (7 - (c & 7)) & 1) != 0 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
        return row[c];
    case FT_PIXEL_MODE_GRAY2:
        // Four pixels share a byte; the factor 85 stretches 0 to 3 over 0 to 255.
        return (row[c >> 2] >> (6 - 2 * (c & 3)) & 3) * 85;
    case FT_PIXEL_MODE_GRAY4:
        // Two pixels share a byte, the left one in the high half; 15 times 17 is 255.
        return (row[c >> 1] >> (4 - 4 * (c & 1)) & 15) * 17;
    default:
        return -1;
    }
}

}  // namespace

void FreeType_SetAntialias(bool on)
{
    s_antialias = on;
}

bool FreeType_GetAntialias()
{
    return s_antialias;
}

void FreeType_SetDynamicTextureSize(int32_t size)
{
    s_dynamicTextureSize = size;
}

int32_t FreeType_GetDynamicTextureSize()
{
    return s_dynamicTextureSize;
}

// For example, a setting of 1000 on a device that allows it becomes 512. With cells of 400 pixels
// and 96 wanted, 512 x 512 holds 655 cells, above 4 x 96 = 384, so the side is halved to 256,
// which holds 163, and the loop stops.
int32_t FreeType_CacheSide(int64_t cellArea, int32_t wanted)
{
    // The setter takes any number: make it a positive power of two no larger
    // than the device allows before halving it.
    int64_t side = s_dynamicTextureSize >= 1 ? s_dynamicTextureSize : kDefaultDynamicSize;
    const int64_t largest = GPUTexture_GetMaxSize() > 0 ? GPUTexture_GetMaxSize() : kDefaultDynamicSize;
    side = std::min(side, largest);
    int64_t power = 1;
    while (power * 2 <= side)
        power *= 2;
    side = power;
    // Keeps the division below from dividing by zero.
    const int64_t area = cellArea > 0 ? cellArea : 1;
    while (side * side / area > 4 * static_cast<int64_t>(wanted))
        side >>= 1;
    return static_cast<int32_t>(side);
}

void FreeType_DoneFace(FT_FaceRec_* face)
{
    if (face != nullptr)
        FT_Done_Face(face);
}

// FreeType destroys the faces of a library together with it, so fonts must have released theirs
// before this runs. The null lets Library() start a new one later.
void FreeType_Shutdown()
{
    if (s_library != nullptr)
        FT_Done_FreeType(s_library);
    s_library = nullptr;
}

// The cache writes whole 32-bit pixels, so Init and Insert touch a texture's memory only when this
// gives 4.
int32_t GPUTexture_BytesPerPixel(const GPUTexture* texture)
{
    switch (texture->format) {
    case 6:
    case 7:
    case 8:
    case 10:
        return 4;
    case 9:
    case 11:
        return 2;
    default:
        return 1;
    }
}

void CFontVT::CreateFromFile(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    Clear();
    m_name = VM_StrDup(fileName);
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    m_charset = 0;
    // The range only sizes the cache; LoadFreeType makes records for characters outside it too.
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_antialias = s_antialias ? 3 : 0;
    size_t length = 0;
    // The save area comes first, so a file there takes the place of one with the same name in the
    // bundle.
    char* bytes = LoadSave_ReadSaveFile(m_name, &length);
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(m_name, &length);
    LoadFreeType(bytes, length);
    // LoadFreeType sets the texture id only when it gets as far as making the cache.
    if (m_ownTexture < 0)
        InitTexture();
}

void CFontVT::CreateFromPath(const char* path, float size)
{
    Clear();
    m_name = VM_StrDup(path);
    m_size = size;
    m_first = 32;
    m_last = 255;
    m_antialias = 3;
    size_t length = 0;
    char* bytes = LoadSave_ReadFile(path, &length);
    LoadFreeType(bytes, length);
}

void CFontVT::LoadFreeType(char* bytes, size_t size)
{
    // The buffer belongs to this function from the start, so it is freed on refusal. A size above
    // INT32_MAX would not fit m_fileSize.
    if (bytes == nullptr || size > INT32_MAX) {
        MemFree(bytes);
        DebugConsole->Output("FreeType :: unable to find font file %s\n", m_name != nullptr ? m_name : "");
        return;
    }
    // FT_New_Memory_Face does not copy the bytes, so the font must hold them for as long as the
    // face lives.
    m_fileBytes = reinterpret_cast<uint8_t*>(bytes);
    m_fileSize = static_cast<int32_t>(size);

    FT_Library library = Library();
    FT_Face face = nullptr;
    FT_Error error = library != nullptr ? FT_New_Memory_Face(library, m_fileBytes, m_fileSize, 0, &face)
                                        : FT_Err_Cannot_Open_Resource;
    if (error != 0) {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error, m_name);
        return;
    }
    // The size is in points as 26.6 fixed point at 96 dots per inch: size 12 is passed as 768 and
    // gives 16 pixels.
    error = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(m_size * 64.0f), 96, 96);
    if (error != 0) {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error, error);
        // The face is not yet stored in the cache, so each failure up to that point must release
        // it here.
        FT_Done_Face(face);
        return;
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error != 0) {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", error,
                             error);
        FT_Done_Face(face);
        return;
    }
    m_cache.face = face;

    // Texts reach a font as 16-bit units, so a character beyond U+FFFF is
    // never asked for. Cut to 16 bits it would stand for another character:
    // one the font lacks would look up a glyph that renders as that
    // character, and one the font has would get two records, of which a
    // lookup finds either and the cache may place neither. The map walks
    // upwards, so the characters kept come first.
    int32_t characters = 0;
    // FreeType sets the index to 0 when the map is empty or at its end, and that ends both walks.
    FT_UInt index = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0 && code <= kLastCharacter;
         code = FT_Get_Next_Char(face, code, &index))
        ++characters;
    const int32_t count = characters + 1;
    m_glyphs = static_cast<Glyph**>(MEM_ALLOC_CLEAR(sizeof(Glyph*) * static_cast<size_t>(count)));

    // Glyph 0, a space at (0, 0), never goes into the cache.
    Glyph* space = static_cast<Glyph*>(MEM_ALLOC_CLEAR(sizeof(Glyph)));
    space->character = 32;
    // If the space cannot be loaded, its advance stays 0 from the cleared allocation.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
        space->advance = static_cast<int16_t>(RoundUp(face->glyph->metrics.horiAdvance));
    m_glyphs[0] = space;
    m_glyphCount = 1;

    const FT_Pos ascender = face->size->metrics.ascender;
    // The second walk takes the same order as the counting one, so stopping at count keeps exactly
    // the characters counted, and the table cannot overflow.
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0 && m_glyphCount < count;
         code = FT_Get_Next_Char(face, code, &index)) {
        Glyph* glyph = static_cast<Glyph*>(MEM_ALLOC_CLEAR(sizeof(Glyph)));
        glyph->character = static_cast<uint16_t>(code);
        glyph->x = -1;
        glyph->y = -1;
        // A glyph that fails to load keeps its record with zero metrics.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
            const FT_Glyph_Metrics& metrics = face->glyph->metrics;
            glyph->width = static_cast<int16_t>(RoundUp(metrics.width));
            // The height runs from the ascender line down to the glyph's bottom, not just over its
            // ink. With an ascender of 14 pixels, a bearing of 10 and ink 13 high, it is 17;
            // Insert places the bitmap by the same rule.
            glyph->height = static_cast<int16_t>(RoundUp(ascender + metrics.height - metrics.horiBearingY));
            glyph->advance = static_cast<int16_t>(RoundUp(metrics.horiAdvance));
            glyph->offset = static_cast<int16_t>(RoundUp(metrics.horiBearingX));
        }
        m_glyphs[m_glyphCount++] = glyph;
    }
    // The binary search needs ascending order. Being stable, the sort keeps the added space ahead
    // of the font's own record for character 32.
    std::stable_sort(m_glyphs, m_glyphs + m_glyphCount,
                     [](const Glyph* a, const Glyph* b) { return a->character < b->character; });
    m_lineHeight = RoundUp(face->size->metrics.height);

    // 64-bit: a very large size must not overflow the area.
    const int64_t cellArea = (static_cast<int64_t>(RoundUp(face->size->metrics.max_advance)) + 4) *
                             (static_cast<int64_t>(RoundUp(face->size->metrics.height)) + 4);
    // Characters 32 to 255 give a span of 223 and so up to 224 cells. An equal or reversed range
    // asks for room for the whole table instead.
    int32_t span = m_last - m_first;
    if (span <= 0)
        span = m_glyphCount;
    const int32_t wanted = std::min(m_glyphCount, span + 1);
    const int32_t side = FreeType_CacheSide(cellArea, wanted);
    m_cache.Init(side, side, face, wanted);
    // Runs parallel to m_glyphs and starts out all null. IsFreeType tests this pointer, so a font
    // whose file failed to load does not count as a FreeType font.
    m_cells =
        static_cast<GlyphCacheCell**>(MEM_ALLOC_CLEAR(sizeof(GlyphCacheCell*) * static_cast<size_t>(m_glyphCount)));
    m_ownTexture = m_cache.textureId;
    m_texelInset = 0.0f;
}

void GlyphCache::Init(int32_t width, int32_t height, FT_FaceRec_* fontFace, int32_t wanted)
{
    face = fontFace;
    gapX = 2;
    gapY = 2;
    cellWidth = RoundUp(face->size->metrics.max_advance);
    cellHeight = RoundUp(face->size->metrics.height);
    textureWidth = width;
    textureHeight = height;
    // The margins take 4 pixels and each cell its gap: a height of 256 with cells 18 high gives
    // 252 / 20 = 12 rows.
    const int32_t rows = (height - 4) / (cellHeight + 2);
    const int32_t columns = (width - 4) / (cellWidth + 2);
    // One cell is made even when none fits, so Insert has something to take; the inner max keeps
    // the upper bound from falling below the lower one.
    cellCount = std::clamp(rows * columns, 1, std::max(wanted, 1));

    textureId = Texture_CreateRenderTarget(width, height, false, false, 4);
    const TextureEntry* entry = Texture_GetEntry(textureId);
    texture = entry != nullptr ? entry->texture : nullptr;
    if (texture != nullptr && texture->pixels != nullptr && GPUTexture_BytesPerPixel(texture) == 4) {
        const size_t pixels = static_cast<size_t>(texture->width) * static_cast<size_t>(texture->height);
        std::fill(texture->pixels, texture->pixels + pixels, kClearPixel);
    }

    const int32_t gpuWidth = texture != nullptr ? texture->width : width;
    int32_t x = 2;
    int32_t y = 2;
    for (int32_t i = 0; i < cellCount; ++i) {
        auto* cell = new GlyphCacheCell();
        cell->x = x;
        cell->y = y;
        // Cells are appended at the tail while Insert takes from the tail, so the cell made last
        // is filled first.
        cell->previous = tail;
        if (tail != nullptr)
            tail->next = cell;
        else
            head = cell;
        tail = cell;
        x += cellWidth + 2;
        // Here x is already the next cell's left edge; a new row starts when that cell would cross
        // the right border.
        if (x > gpuWidth - cellWidth) {
            y += cellHeight + 2;
            x = 2;
        }
    }
}

GlyphCacheCell* GlyphCache::Insert(Glyph* glyph, int32_t frame, bool antialiased)
{
    GlyphCacheCell* cell = tail;
    if (cell == nullptr)
        return nullptr;
    // With a single cell, head and tail are the same and the list must stay as it is. Otherwise
    // the tail moves to the front, and its predecessor must become the new tail before the links
    // are overwritten.
    if (cell != head) {
        tail = cell->previous;
        tail->next = nullptr;
        cell->previous = nullptr;
        cell->next = head;
        head->previous = cell;
        head = cell;
    }
    if (cell->glyph != nullptr) {
        // Quads of this frame may still sample the old image.
        if (cell->frameStamp == frame)
            VertexBuilder_Flush();
        // The evicted glyph is marked as being in no cell, so its next lookup renders it again.
        cell->glyph->x = -1;
        cell->glyph->y = -1;
    }
    cell->glyph = glyph;
    // The position is set even if no pixels can be written below. The frame stamp is not renewed
    // here; that is left to the lookup.
    glyph->x = static_cast<int16_t>(cell->x);
    glyph->y = static_cast<int16_t>(cell->y);
    if (texture == nullptr || texture->pixels == nullptr || GPUTexture_BytesPerPixel(texture) != 4)
        return cell;

    // Everything written stays inside the cell and the texture.
    const int32_t right = std::min(cell->x + cellWidth, texture->width);
    const int32_t bottom = std::min(cell->y + cellHeight, texture->height);
    // The whole cell is cleared first, since a smaller glyph would leave parts of the previous one
    // visible.
    for (int32_t y = cell->y; y < bottom; ++y)
        std::fill(texture->pixels + static_cast<size_t>(y) * texture->width + cell->x,
                  texture->pixels + static_cast<size_t>(y) * texture->width + right, kClearPixel);

    // If loading or rendering fails, the cell stays blank but still belongs to the glyph.
    if (face != nullptr && FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->character), FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // The rows to skip from the ascender line to the glyph's top: 14 minus a bearing of 10
        // gives 4. A glyph rising above the ascender would give a negative number and write above
        // its cell, hence the lower bound of 0.
        const int32_t drop = std::max(RoundUp(face->size->metrics.ascender - face->glyph->metrics.horiBearingY), 0);
        const uint32_t pitch = static_cast<uint32_t>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
        for (uint32_t r = 0; r < bitmap.rows; ++r) {
            const int64_t ty = static_cast<int64_t>(cell->y) + drop + r;
            if (ty >= bottom)
                break;
            // A negative pitch stores the rows bottom first.
            const uint32_t stored = bitmap.pitch < 0 ? bitmap.rows - 1 - r : r;
            const uint8_t* row = bitmap.buffer + static_cast<size_t>(stored) * pitch;
            uint32_t* out = texture->pixels + static_cast<size_t>(ty) * texture->width;
            for (uint32_t c = 0; c < bitmap.width && cell->x + static_cast<int64_t>(c) < right; ++c) {
                const int32_t coverage = Coverage(bitmap, row, c);
                if (coverage < 0)
                    break;
                // Coverage becomes alpha: 128 gives 0x80FFFFFF.
                out[cell->x + c] = kClearPixel | static_cast<uint32_t>(coverage) << 24;
            }
        }
    }
    // Covers the full cell and not just the bitmap, because the clearing changed all of it.
    GPUTexture_UpdateRect(texture, cell->x, cell->y, cellWidth, cellHeight);
    return cell;
}

void GlyphCache::FreeCells()
{
    texture = nullptr;
    textureId = -1;
    for (GlyphCacheCell* cell = head; cell != nullptr;) {
        // Read before the delete, since the cell's memory is gone afterwards.
        GlyphCacheCell* next = cell->next;
        delete cell;
        cell = next;
    }
    head = nullptr;
    tail = nullptr;
}
