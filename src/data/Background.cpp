// The background asset: loading its record, making it from colours, images
// and image files, copying, and drawing through its page entry or texture.
#include "data/Background.h"

#include <cstring>

#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/GameDataBlock.h"
#include "image/Image.h"
#include "data/TexturePages.h"
#include "console/Console.h"
#include "render/GPUTexture.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/Pi.h"

namespace {

// One degree in radians, about 0.01745: the draw methods take degrees, while the texture functions
// they call are handed radians, so 90 becomes about 1.5708.
constexpr float kDegreesToRadians = PI_FLOAT / 180.0f;

}  // namespace

CBackground::CBackground()
{
    Clear();
}

CBackground::~CBackground()
{
    Clear();
}

// Frees the page entry only when MakeOwnPageEntry allocated it. A borrowed entry points into the
// data file's memory or was taken from another background that borrowed it, so it must not reach
// MemFree; it stays in m_pageEntry, and only the flag is reset.
void CBackground::DropOwnPageEntry()
{
    if (m_ownsPageEntry && m_pageEntry != nullptr) {
        // Has to come before MemFree, while the entry's address still belongs to this entry and
        // cannot have been given to another allocation.
        TextureHandle_ForgetPage(m_pageEntry);
        MemFree(m_pageEntry);
        m_pageEntry = nullptr;
    }
    m_ownsPageEntry = false;
}

// Returns the background to its empty state: bitmap, texture and owned page entry are released,
// and borrowed pointers are merely forgotten. The loading and creating methods start here, so
// settings such as m_preload must be stored after the call or they are lost.
void CBackground::Clear()
{
    delete m_bitmap;
    m_bitmap = nullptr;
    DropOwnPageEntry();
    FreeTexture();
    m_width = 0;
    m_height = 0;
    m_transparent = false;
    m_smooth = false;
    m_preload = false;
    // DropOwnPageEntry leaves a borrowed entry in place, so the pointer is cleared here for that
    // case.
    m_pageEntry = nullptr;
    tileWidth = tileHeight = 0;
    borderX = borderY = 0;
    columns = 0;
    framesPerTile = 0;
    tileCount = 0;
    frameTime = 0;
    // The tile table lies inside the data file's memory and is not owned, so it is dropped without
    // being freed.
    tiles = nullptr;
}

// Reads one BGND record. The first 24 bytes are common to all records: flags at 4, 8 and 12, the
// page entry's offset at 16 and, at 20, a number that decides whether tile data follows. A false
// return can leave the fields read so far in place.
bool CBackground::LoadFromChunk(uint32_t record)
{
    Clear();
    DataReader reader("BGND");
    if (!reader.Range(record, 24, "background record"))
        return false;
    const uint32_t pageOffset = DataReader::RawU32(record + 16);
    // An offset of 0 means no page entry: the size stays 0 by 0 and m_pageEntry stays null, yet
    // the record still loads.
    if (pageOffset != 0) {
        if (!reader.Range(pageOffset, TEXTURE_PAGE_ENTRY_BYTES, "background page entry"))
            return false;
        if (pageOffset % 2 != 0) {
            GameData_Fail("BGND", "page entry at 0x%x is not on a 16-bit boundary", pageOffset);
            return false;
        }
        // The entry is used in place, not copied, so it stays valid only as long as the data
        // file's memory does. m_ownsPageEntry is false after Clear, which marks it as borrowed.
        m_pageEntry = reinterpret_cast<TexturePageEntry*>(DataFile.base + pageOffset);
        m_width = m_pageEntry->originalWidth;
        m_height = m_pageEntry->originalHeight;
    }
    m_transparent = DataReader::RawU32(record + 4) != 0;
    m_smooth = DataReader::RawU32(record + 8) != 0;
    m_preload = DataReader::RawU32(record + 12) != 0;
    if (!g_IsVersion2Runtime || DataReader::RawI32(record + 20) < 2)
        return true;
    // The earlier check covered only 24 bytes. The tile fields reach up to byte 64, where the tile
    // table begins, so the longer range is checked before any of them is read.
    if (!reader.Range(record, 64, "tileset record"))
        return false;
    tileWidth = DataReader::RawI32(record + 24);
    tileHeight = DataReader::RawI32(record + 28);
    borderX = DataReader::RawI32(record + 32);
    borderY = DataReader::RawI32(record + 36);
    columns = DataReader::RawI32(record + 40);
    framesPerTile = DataReader::RawI32(record + 44);
    tileCount = DataReader::RawI32(record + 48);
    // The 64-bit time is stored as two words, low word first: a low word of 1 and a high word of 2
    // give 0x200000001. Widening before the shift keeps the high half.
    frameTime = static_cast<int64_t>(static_cast<uint64_t>(DataReader::RawU32(record + 56)) |
                                     static_cast<uint64_t>(DataReader::RawU32(record + 60)) << 32);
    // Negative counts have to be refused before the casts below, which would turn them into huge
    // unsigned values.
    if (tileCount < 0 || framesPerTile < 0) {
        GameData_Fail("BGND", "record at 0x%x: negative tile count %d or frames per tile %d", record, tileCount,
                      framesPerTile);
        return false;
    }
    // Each tile has framesPerTile entries of 4 bytes, so 10 tiles of 3 frames need 120 bytes. Both
    // factors are below 2^31, so neither the product nor its multiple of 4 overflows 64 bits.
    const uint64_t entries = static_cast<uint64_t>(tileCount) * static_cast<uint64_t>(framesPerTile);
    if (!reader.Range(record + 64, entries * 4, "tile table"))
        return false;
    tiles = reinterpret_cast<const uint32_t*>(DataFile.base + record + 64);
    return true;
}

// Uploads m_bitmap as a new texture. FreeTexture also drops an owned page entry, so callers that
// want one must call MakeOwnPageEntry afterwards. Without a valid bitmap, no texture is made and
// m_texture stays -1.
void CBackground::RebuildTexture()
{
    FreeTexture();
    if (m_bitmap != nullptr && m_bitmap->IsValid()) {
        const Bitmap32Data data = m_bitmap->GetData();
        m_texture = Texture_CreateFromPixels(m_bitmap->GetWidth(), m_bitmap->GetHeight(), data.pixels,
                                             m_bitmap->GetWidth() * m_bitmap->GetHeight() * 4);
    }
    if (m_texture >= 0 && m_preload)
        Texture_Preload(m_texture);
}

void CBackground::RecreateTexture()
{
    // Has to be read first: RebuildTexture drops the owned entry and resets the flag on the way.
    const bool ownEntry = m_ownsPageEntry;
    RebuildTexture();
    // The texture went with the old entry; a new one names the new texture.
    if (ownEntry)
        MakeOwnPageEntry();
}

void CBackground::FreeTexture()
{
    if (m_texture >= 0)
        Texture_Free(m_texture);
    m_texture = -1;
    // An owned entry named that texture: another texture may take the id.
    DropOwnPageEntry();
}

// Builds a page entry that covers the whole bitmap, so that drawing takes the same path as for a
// data-file background. It stores the current m_texture, so it must run after RebuildTexture. A
// borrowed entry is kept, and the call then does nothing.
void CBackground::MakeOwnPageEntry()
{
    if (m_pageEntry != nullptr && !m_ownsPageEntry)
        return;
    DropOwnPageEntry();
    // Without a bitmap there is nothing for an entry to describe.
    if (m_bitmap == nullptr)
        return;
    // The block is zeroed, so the fields not set below are 0.
    auto* entry = static_cast<TexturePageEntry*>(MEM_ALLOC_CLEAR(sizeof(TexturePageEntry)));
    entry->width = static_cast<int16_t>(m_bitmap->GetWidth());
    entry->height = static_cast<int16_t>(m_bitmap->GetHeight());
    entry->cropWidth = entry->width;
    entry->cropHeight = entry->height;
    entry->originalWidth = entry->width;
    entry->originalHeight = entry->height;
    entry->texture = static_cast<int16_t>(m_texture);
    m_pageEntry = entry;
    m_ownsPageEntry = true;
}

// The bitmap comes first, then the texture made from its pixels, then the entry that names the
// texture; the other creating methods keep the same order.
void CBackground::CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload)
{
    Clear();
    m_preload = preload;
    m_width = width;
    m_height = height;
    m_bitmap = new CBitmap32(width, height, colour);
    RebuildTexture();
    MakeOwnPageEntry();
}

void CBackground::CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind,
                                 bool preload)
{
    Clear();
    m_preload = preload;
    m_width = width;
    m_height = height;
    m_bitmap = new CBitmap32();
    m_bitmap->InitGradient(width, height, colour1, colour2, kind);
    RebuildTexture();
    MakeOwnPageEntry();
}

// Converts the image into a bitmap of its own; the caller keeps ownership of the image. It must
// not depend on this background's present bitmap, which Clear deletes before the image is read.
void CBackground::CreateFromBitmap(const IBitmap* image, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_width = image->GetWidth();
    m_height = image->GetHeight();
    const int32_t largest = GPUTexture_GetMaxSize();
    TBitmap* replacement = nullptr;
    // An image too large for a texture is replaced by a block of one colour, with each side
    // limited separately: at a maximum of 4096, an image of 5000 by 100 becomes a block of 4096 by
    // 100.
    if (m_width > largest || m_height > largest) {
        DebugConsole->Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                             largest);
        if (m_width > largest)
            m_width = largest;
        if (m_height > largest)
            m_height = largest;
        CBitmap32 solid(m_width, m_height, 0xFF0000FF);
        replacement = solid.ToBitmap();
        image = replacement;
    }
    m_bitmap = new CBitmap32();
    if (keepAlpha)
        m_bitmap->ConvertWithAlpha(image, transparent, smooth);
    else
        m_bitmap->ConvertAny(image, transparent, smooth);
    // The conversion above reads the replacement through image, so it can only be deleted now. It
    // is null when the image fitted.
    delete replacement;
    RebuildTexture();
    MakeOwnPageEntry();
}

// Looks among the save files first and then in the bundle, so a saved file takes precedence over a
// bundled one of the same name. When nothing can be read or decoded, the background's former
// contents are gone too.
bool CBackground::LoadFromFile(const char* fileName, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    size_t size = 0;
    char* bytes = LoadSave_ReadSaveFile(fileName, &size);
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(fileName, &size);
    FreeTexture();
    bool loaded = false;
    // The decoders take the size as an int32_t, so a larger file is refused instead of having its
    // size cut by the cast.
    if (bytes != nullptr && size <= INT32_MAX)
        loaded = LoadFromData(fileName, reinterpret_cast<const uint8_t*>(bytes), static_cast<int32_t>(size),
                              transparent, smooth, preload, keepAlpha);
    MemFree(bytes);
    // A failure leaves nothing half made: no bitmap without its texture.
    if (!loaded)
        Clear();
    return loaded;
}

// Picks the decoder by the leading bytes, not by the file name's extension; name is used only in
// the message. Each size test comes before the bytes it guards. If the matching decoder fails, the
// other signatures cannot match, and the call ends in the message.
bool CBackground::LoadFromData(const char* name, const uint8_t* bytes, int32_t size, bool transparent, bool smooth,
                               bool preload, bool keepAlpha)
{
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF &&
        LoadJPEG(bytes, size, transparent, smooth, preload, keepAlpha))
        return true;
    if (size >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8' &&
        LoadGIF(bytes, size, transparent, smooth, preload, keepAlpha))
        return true;
    if (size >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G' &&
        LoadPNG(bytes, size, transparent, smooth, preload, keepAlpha))
        return true;
    DebugConsole->Output("Failed to decode background data in %s\n", name != nullptr ? name : "");
    return false;
}

namespace {

// Makes the background from decoded RGBA pixels through a one-image loader.
void CreateFromPixels(CBackground* background, const uint8_t* pixels, int32_t width, int32_t height, bool transparent,
                      bool smooth, bool preload, bool keepAlpha)
{
    BitmapLoader* loader = BitmapLoader_Create(pixels, width, height);
    TBitmap* image = loader != nullptr ? loader->CreateBitmap(0) : nullptr;
    if (image != nullptr)
        background->CreateFromBitmap(image, transparent, smooth, preload, keepAlpha);
    // CreateFromBitmap has converted the pixels into the background's own bitmap by now, so the
    // temporary image and its loader can go.
    delete image;
    delete loader;
}

// Makes the background from an image that the decoder turns into RGBA
// pixels (a block it allocates); false when it cannot.
bool CreateFromDecoded(CBackground* background, uint8_t* (*decode)(const void*, int32_t, int32_t*, int32_t*),
                       const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = decode(bytes, size, &width, &height);
    if (pixels == nullptr)
        return false;
    CreateFromPixels(background, pixels, width, height, transparent, smooth, preload, keepAlpha);
    // The decoded block belongs to this function and must outlive the conversion above.
    MemFree(pixels);
    return true;
}

}  // namespace

bool CBackground::LoadJPEG(const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload,
                           bool keepAlpha)
{
    return CreateFromDecoded(this, JPEG_Decode, bytes, size, transparent, smooth, preload, keepAlpha);
}

bool CBackground::LoadGIF(const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload,
                          bool keepAlpha)
{
    return CreateFromDecoded(this, GIF_Decode, bytes, size, transparent, smooth, preload, keepAlpha);
}

bool CBackground::LoadPNG(const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload,
                          bool keepAlpha)
{
    int32_t width = 0;
    int32_t height = 0;
    FreeDecodedPNG();  // a record left from before would be handed back
    // Unlike the JPEG and GIF pixels, these are released through FreeDecodedPNG, on success and on
    // failure, and not with MemFree.
    const uint8_t* pixels = DecodePNG(bytes, size, &width, &height, false);
    if (pixels == nullptr) {
        FreeDecodedPNG();
        return false;
    }
    CreateFromPixels(this, pixels, width, height, transparent, smooth, preload, keepAlpha);
    FreeDecodedPNG();
    return true;
}

void CBackground::Assign(const CBackground& source)
{
    // Clear below would otherwise wipe the source before it is copied.
    if (&source == this)
        return;
    Clear();
    m_width = source.m_width;
    m_height = source.m_height;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    // Only a borrowed entry may be shared. Sharing an owned one would have both backgrounds free
    // it, and it names the source's texture; the copy gets its own entry at the end.
    if (!source.m_ownsPageEntry)
        m_pageEntry = source.m_pageEntry;
    if (source.m_bitmap != nullptr) {
        m_bitmap = new CBitmap32();
        m_bitmap->Copy(*source.m_bitmap);
    }
    RebuildTexture();
    // A copy of a data-file background draws from the same page.
    if (source.m_pageEntry != nullptr && !source.m_ownsPageEntry)
        return;
    MakeOwnPageEntry();
}

// Turns a background drawn from a texture page into one with its own bitmap, texture and entry, so
// that its pixels can be changed. False, with nothing changed, when it already has a bitmap, has
// no page entry or the page cannot be read.
bool CBackground::CopyPixelsFromPage()
{
    if (m_bitmap != nullptr || m_pageEntry == nullptr)
        return false;
    int32_t scale = 1;
    CBitmap32* image = TexturePages_ReadEntryImage(m_pageEntry, &scale);
    if (image == nullptr)
        return false;
    m_bitmap = image;

    // MakeOwnPageEntry keeps any borrowed entry, so this one must be forgotten first, and only
    // after its image has been read.
    if (!m_ownsPageEntry)
        m_pageEntry = nullptr;
    RebuildTexture();
    MakeOwnPageEntry();
    // The copy keeps drawing at the size the page entry stood for.
    if (m_pageEntry != nullptr) {
        // The new entry took its sizes from the bitmap, which may be smaller than the drawn size
        // by scale: a 128 by 64 image with scale 2 keeps width 128 and height 64 but gets crop and
        // original sizes of 256 by 128.
        m_pageEntry->cropWidth = static_cast<int16_t>(m_pageEntry->cropWidth * scale);
        m_pageEntry->cropHeight = static_cast<int16_t>(m_pageEntry->cropHeight * scale);
        m_pageEntry->originalWidth = m_pageEntry->cropWidth;
        m_pageEntry->originalHeight = m_pageEntry->cropHeight;
    }
    return true;
}

void CBackground::SetAlphaFromBackground(const CBackground& source)
{
    // A background loaded from the data file has no bitmap until CopyPixelsFromPage gives it one,
    // so both sides need that step first.
    if (m_bitmap == nullptr || source.m_bitmap == nullptr) {
        DebugConsole->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    m_bitmap->SetAlphaFromBitmap(source.m_bitmap);
    // The alpha changed only in the bitmap; the texture has to be uploaded again to show it, which
    // drops the old entry, hence the new one.
    RebuildTexture();
    MakeOwnPageEntry();
}

// As in the other draw methods, the page entry goes first and the bare texture serves only when
// there is none.
void CBackground::Draw(float x, float y)
{
    if (m_pageEntry != nullptr)
        TexturePageEntry_Draw(m_pageEntry, x, y);
    else
        Texture_Draw(m_texture, x, y);
}

void CBackground::DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    const float radians = angle * kDegreesToRadians;
    if (m_pageEntry != nullptr)
        TexturePageEntry_DrawScaled(m_pageEntry, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
    else
        Texture_DrawScaled(m_texture, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha)
{
    // Besides skipping empty areas, this keeps the divisions below from dividing by zero. Negative
    // sizes draw nothing, so they cannot mirror the image.
    if (width <= 0 || height <= 0 || m_width <= 0 || m_height <= 0)
        return;
    // Turns the wanted size into a scale: a background 50 wide drawn 200 wide gets an xscale of 4.
    const float xscale = width / static_cast<float>(m_width);
    const float yscale = height / static_cast<float>(m_height);
    if (m_pageEntry != nullptr)
        TexturePageEntry_DrawScaled(m_pageEntry, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    else
        Texture_DrawScaled(m_texture, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
}

// Draws a rectangle of the background without rotation, so the angle passed on is 0.
void CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha)
{
    if (m_pageEntry != nullptr)
        TexturePageEntry_DrawPart(m_pageEntry, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    else
        Texture_DrawPart(m_texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

// The fullest form of DrawPart: it adds a rotation and takes four colours instead of one.
void CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                              float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                              float alpha)
{
    const float radians = angle * kDegreesToRadians;
    if (m_pageEntry != nullptr)
        TexturePageEntry_DrawGeneral(m_pageEntry, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3,
                                     c4, alpha);
    else
        Texture_DrawGeneral(m_texture, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3, c4, alpha);
}

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool tileHorizontally, bool tileVertically,
                            float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                            float alpha)
{
    if (m_pageEntry != nullptr)
        TexturePageEntry_DrawTiled(m_pageEntry, 0, 0, x, y, xscale, yscale, tileHorizontally, tileVertically,
                                   regionLeft, regionTop, regionWidth, regionHeight, colour, alpha);
    else
        Texture_DrawTiled(m_texture, 0, 0, x, y, xscale, yscale, tileHorizontally, tileVertically, regionLeft,
                          regionTop, regionWidth, regionHeight, colour, alpha);
}
