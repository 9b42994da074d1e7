// The background asset: an image drawn whole, in part, stretched or tiled,
// and the tileset fields the tilemaps read.
//
// A background of the data file points into the loaded file (its page entry
// and tile table) and owns nothing but a texture it may be given later. One
// made at run time (a colour, a gradient, an image or an image file) owns a
// CPU bitmap, a texture made from it and a page entry of its own naming that
// texture.
//
// Invariants:
// - An owned page entry always names the background's current texture: when
//   the texture goes, so does the owned entry (a later texture that takes the
//   same id is never drawn through it).
// - Creating, loading or assigning starts from Clear: nothing of the old
//   image survives.
// Main thread only.
#pragma once

#include <cstdint>

class CBitmap32;
class IBitmap;
struct TexturePageEntry;

class CBackground {
public:
    CBackground();
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    void Clear();
    // A BGND record at a file offset of the loaded block. False, with the
    // load's failure recorded, when the record, its page entry or its tile
    // table lies outside the file.
    bool LoadFromChunk(uint32_t record);

    void CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload);
    void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind, bool preload);
    // The caller keeps and deletes the image.
    void CreateFromBitmap(const IBitmap* image, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // False when the file cannot be read or decoded; the background is then
    // empty.
    bool LoadFromFile(const char* fileName, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadFromData(const char* name, const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload,
                      bool keepAlpha);
    bool LoadJPEG(const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadGIF(const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadPNG(const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);

    void Assign(const CBackground& source);
    // A bitmap of the page entry's pixels (a copy made by Assign from a
    // background of the data file then has an image of its own); false when
    // it already has a bitmap or the page has no pixels to read.
    bool CopyPixelsFromPage();
    void SetAlphaFromBackground(const CBackground& source);
    void MakeOwnPageEntry();
    void RecreateTexture();
    void FreeTexture();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool GetSmooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }
    // What the background draws from: its page entry when it has one, else
    // its texture id (-1 for none).
    TexturePageEntry* GetPageEntry() const { return m_pageEntry; }
    int32_t GetTexture() const { return m_texture; }
    bool OwnsPageEntry() const { return m_ownsPageEntry; }
    const CBitmap32* GetBitmap() const { return m_bitmap; }

    // Tileset fields.
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    int64_t frameTime = 0;  // microseconds per animation frame
    // tileCount x framesPerTile entries in the loaded file, or null.
    const uint32_t* tiles = nullptr;

    // Angles in degrees; colours 24-bit; alpha 0..1.
    void Draw(float x, float y);
    void DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    void DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawTiled(float x, float y, float xscale, float yscale, bool tileHorizontally, bool tileVertically,
                   float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                   float alpha);

private:
    void DropOwnPageEntry();
    void RebuildTexture();

    int32_t m_width = 0, m_height = 0;
    bool m_transparent = false, m_smooth = false, m_preload = false;
    int32_t m_texture = -1;
    CBitmap32* m_bitmap = nullptr;
    TexturePageEntry* m_pageEntry = nullptr;
    bool m_ownsPageEntry = false;
};
