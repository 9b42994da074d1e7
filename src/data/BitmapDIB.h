// Device-independent bitmaps: TBitmap, an image in the memory layout of a
// BMP file (a "DIB block": the file without its "BM" signature) of 1 to 32
// bits per pixel behind the interface IBitmap, and BitmapLoader, which holds
// one decoded 32-bit image and hands out TBitmap copies of it.
//
// DIB block: {u32 file size, 2 x u16 reserved, u32 pixel data offset, u32
// info size (40), i32 width, i32 height, u16 planes (1), u16 bits per pixel,
// u32 compression, u32 image size, 2 x i32 resolution, 2 x u32 colour
// counts}, 52 bytes, then the pixels at 52, top row first, rows packed to
// the format's stride. Every block is of this kind: a BMP file is converted
// as it is read, so a copied block always finds its pixels at its own pixel
// data offset.
//
// Pixel formats: 1 = 1 bit, 2 = 4 bits, 3 = 8 bits, 4 = 15 bits, 5 = 16 bits,
// 6 = 24 bits, 7 = 32 bits. 32-bit pixels are the bytes red, green, blue,
// alpha, as the decoders give them.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t DIB_HEADER_SIZE = 52;

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual bool LoadFromStream(const uint8_t* data, size_t size) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetPixelFormat(int32_t format) = 0;
    virtual int32_t GetPixelFormat() const = 0;
    // The address of a row and the stride; makes a cleared block first when
    // the bitmap has none. Returns the first row's address.
    virtual uint8_t* GetScanLine(int32_t row, uint8_t** address, int32_t* stride) = 0;
    virtual void ReleaseScanLine(int32_t token) = 0;
    virtual void Assign(const IBitmap* other) = 0;
    virtual void FreePixels() = 0;
    virtual int32_t GetState() const = 0;
    // Adopts a block built in memory (pixels at its pixel data offset).
    virtual void AttachPixels(uint8_t* block, int32_t size) = 0;
};

class TBitmap final : public IBitmap {
public:
    // No block, format 7, 0 x 0.
    static TBitmap* Create();
    ~TBitmap() override;

    // Reads a BMP file image (uncompressed 1, 4, 8, 24 or 32 bits per pixel,
    // either row order); the result is always a 32-bit top-down block. False,
    // with no block, for anything else or a file cut short.
    bool LoadFromStream(const uint8_t* data, size_t size) override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetPixelFormat(int32_t format) override;
    int32_t GetPixelFormat() const override { return m_format; }
    uint8_t* GetScanLine(int32_t row, uint8_t** address, int32_t* stride) override;
    void ReleaseScanLine(int32_t) override {}
    void Assign(const IBitmap* other) override;
    void FreePixels() override;
    int32_t GetState() const override { return 0; }
    void AttachPixels(uint8_t* block, int32_t size) override;

    int32_t GetStride() const { return m_stride; }
    // Starts at -1; every change of size, format or pixels counts one.
    int32_t GetChangeCount() const { return m_changes; }

private:
    TBitmap() = default;
    void UpdateStride();
    // A block made for one size or format does not serve another: changing
    // either drops the pixels, and the next scan line makes a fresh block.
    void DropBlock();
    // Reads width, height, format and the pixels' place from the block's
    // header.
    void ParseHeader();

    uint8_t* m_block = nullptr;
    uint8_t* m_pixels = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_format = 7;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changes = -1;
};

// The format of a BMP's bits per pixel: 1 -> 1, 4 -> 2, 8 -> 3, 15 -> 4,
// 16 -> 5, 24 -> 6, anything else -> 7.
int32_t BitCountToPixelFormat(int32_t bits);
// A cleared block of a built-in-memory bitmap: header filled, pixels at 52.
uint8_t* BitmapDIB_MakeBlock(int32_t width, int32_t height, int32_t bits, int32_t stride, int32_t* blockSize);

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsMultiFrame() const = 0;
    virtual int32_t GetCount() const = 0;
    virtual TBitmap* CreateBitmap(int32_t index) const = 0;
};

class BitmapLoader final : public IBitmapLoader {
public:
    ~BitmapLoader() override;
    bool IsMultiFrame() const override { return false; }
    int32_t GetCount() const override { return m_count; }
    // A new TBitmap holding a copy of the image, or null past the count.
    TBitmap* CreateBitmap(int32_t index) const override;

private:
    friend BitmapLoader* BitmapLoader_Create(const uint8_t* pixels, int32_t width, int32_t height);
    BitmapLoader() = default;
    uint8_t* m_block = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_count = 0;
};

// A loader of one width x height 32-bit image, copied from the pixels.
BitmapLoader* BitmapLoader_Create(const uint8_t* pixels, int32_t width, int32_t height);
