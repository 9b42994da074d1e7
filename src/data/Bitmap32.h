// CBitmap32: the engine's own 32-bit image on the CPU, the frames of sprites
// made at run time and the image of backgrounds made at run time. Pixels are
// width x height, rows top to bottom, packed, each the bytes red, green,
// blue, alpha: the decoders' order, which conversions copy without
// reordering. Colours given as script colours (blue-green-red numbers, red in
// the low byte) are written in that same byte order, so a filled red and a
// decoded red are the same bytes.
//
// A bitmap is valid when it holds pixels; conversions from images they do
// not handle leave it not valid, 0 x 0 without pixels.
// Main thread only.
#pragma once

#include <cstdint>

class IBitmap;
class TBitmap;

struct Bitmap32Data {
    int32_t byteSize;
    uint32_t* pixels;
};

class CBitmap32 {
public:
    // Not valid, 0 x 0.
    CBitmap32() = default;
    // width x height (each at least 1), every pixel the colour, opaque.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    // A gradient from colour 1 to colour 2: 0 horizontal, 1 vertical,
    // 2 rectangle, 3 ellipse, 4 horizontal from both sides, 5 vertical from
    // both sides; any other kind stays black.
    void InitGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind);
    // From a 24- or 32-bit image, opaque.
    void ConvertOpaque(const IBitmap* image, bool removeBackground, bool smooth);
    // From a 32-bit image, alpha kept.
    void ConvertWithAlpha(const IBitmap* image, bool removeBackground, bool smooth);
    // From an image of any format the bitmaps hold, opaque.
    void ConvertAny(const IBitmap* image, bool removeBackground, bool smooth);
    void Convert(const IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha);
    void Copy(const CBitmap32& other);
    void CopyRect(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height);
    void Assign(const CBitmap32& other);

    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    Bitmap32Data GetData() const { return {m_byteSize, m_pixels}; }
    // {left, top, right, bottom} of the pixels with alpha above 0, in a new
    // block the caller frees (MemFree); all 0 for an empty bitmap,
    // {width - 1, height - 1, 0, 0} when no pixel has alpha.
    int32_t* GetOpaqueBounds() const;
    // A new 32-bit TBitmap of the pixels, or null when not valid.
    TBitmap* ToBitmap() const;

    // Pixels of the bottom-left pixel's colour become transparent, then
    // transparent edges take their neighbours' colours.
    void RemoveBackground();
    void BleedTransparentEdges();
    // Every pixel loses 32 of its alpha for each transparent pixel beside it
    // while its alpha stays at least 32.
    void SmoothEdges();
    // Alpha := min(alpha, mean of the other's colour bytes) where both have
    // pixels.
    void SetAlphaFromBitmap(const CBitmap32* other);
    // Nearest-pixel resize.
    void Resize(int32_t width, int32_t height);

private:
    void Reset();
    void Allocate(int32_t width, int32_t height, bool clear);

    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_byteSize = 0;
    uint32_t* m_pixels = nullptr;
};
