// Vector sprite records: the blob reader, the bitmap and gradient textures
// and the masks (see VectorSprite.h).
#include "data/VectorSprite.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "data/GameDataBlock.h"
#include "data/Sprite.h"
#include "console/Console.h"
#include "image/Image.h"
#include "io/CStream.h"
#include "render/TextureTable.h"
#include "vm/MemoryManager.h"

namespace {

// Bitmaps and masks larger than this on a side are refused: no exported
// sprite comes near it, and it keeps width x height x 4 inside 32 bits.
constexpr int32_t kVectorSpriteMaxSide = 16384;
// Coordinates (vertices, bounds) beyond this many pixels from the origin are
// refused: the bounds become the sprite's int size, box and origin
// arithmetic, and no drawing comes near them.
constexpr float kMaxCoordinate = 16777216.0f;
// Colour transforms are 8.8 fixed-point multipliers and additions of 16
// bits; within them the channel arithmetic stays inside an int.
constexpr int32_t kMaxColourTerm = 32767;

// A bounded little-endian reader over the blob. A read past the end yields
// 0 and marks the blob bad with what was being read; every later check
// sees the mark.
class BlobCursor {
public:
    // The cursor borrows the blob without copying it, so a pointer returned by Bytes is good just
    // as long as the caller keeps the blob in memory.
    BlobCursor(const uint8_t* bytes, uint32_t size) : m_bytes(bytes), m_size(size) {}

    // The error text doubles as the mark: Fail appends a byte position to each message, so a
    // failed cursor has a non-empty string.
    bool Bad() const { return m_error[0] != '\0'; }
    // The subtraction cannot wrap, because the reads below move m_pos forward only after checking
    // that it stays within m_size. The 64-bit argument lets callers pass a sum too large for 32
    // bits.
    bool Fits(uint64_t bytes) const { return !Bad() && bytes <= m_size - m_pos; }
    const char* Error() const { return m_error; }
    uint32_t Position() const { return m_pos; }

    // Keeps the first failure and ignores later ones, since those usually follow from the zeros a
    // bad cursor hands out. It returns false in both cases, so a bool reader can end with "return
    // in->Fail(...)". The format attribute counts the hidden this pointer as argument 1, hence 2
    // and 3.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (Bad())
            return false;
        va_list args;
        va_start(args, format);
        char what[160];
        vsnprintf(what, sizeof what, format, args);
        va_end(args);
        // The position is where the cursor stands now. A value refused after it was read is
        // therefore reported at the byte just past it, while a read past the end is reported at
        // its own start.
        snprintf(m_error, sizeof m_error, "%s at byte %u", what, m_pos);
        return false;
    }
    int32_t Word(const char* what)
    {
        if (Bad() || m_size - m_pos < 4) {
            Fail("%s runs past the end", what);
            return 0;
        }
        uint32_t v;
        // Copying the bytes avoids an unaligned load, as the blob need not start on a word
        // boundary. The bytes are taken in the machine's own order, which matches the blob on a
        // little-endian machine.
        memcpy(&v, m_bytes + m_pos, 4);
        m_pos += 4;
        return static_cast<int32_t>(v);
    }
    float Real(const char* what)
    {
        const int32_t bits = Word(what);
        float v;
        memcpy(&v, &bits, 4);
        return v;
    }
    // A real times scale, refused unless within ±kMaxCoordinate (NaN too).
    float Coordinate(const char* what, float scale = 1.0f)
    {
        // The limit is applied after scaling: with a scale of 0.05, a stored 2000 becomes 100 and
        // it is the 100 that is tested. The test below is written as a negated "<=" because a
        // comparison with NaN is false, so NaN is refused as well.
        const float v = Real(what) * scale;
        if (!Bad() && !(std::fabs(v) <= kMaxCoordinate))
            Fail("%s %g is out of range", what, static_cast<double>(v));
        return v;
    }
    // A real refused unless finite.
    float Finite(const char* what)
    {
        const float v = Real(what);
        if (!Bad() && !std::isfinite(v))
            Fail("%s %g is not a number", what, static_cast<double>(v));
        return v;
    }
    // A word refused unless within [low, high].
    int32_t Ranged(const char* what, int32_t low, int32_t high)
    {
        const int32_t v = Word(what);
        if (!Bad() && (v < low || v > high))
            Fail("%s %d is outside %d to %d", what, v, low, high);
        return v;
    }
    // A count whose elements take `bytes` bytes each in the blob: negative
    // counts and counts the rest of the blob cannot hold are refused.
    int32_t Count(const char* what, uint32_t bytes)
    {
        // Callers pass the smallest size an element can have, so this is an upper bound that keeps
        // a corrupt count from causing a huge resize, not proof that the elements are complete. A
        // refused count comes back as 0, which makes the caller's resize and loop do nothing.
        const int32_t n = Word(what);
        if (Bad())
            return 0;
        if (n < 0 || static_cast<uint64_t>(n) * bytes > m_size - m_pos) {
            Fail("%s %d does not fit the blob", what, n);
            return 0;
        }
        return n;
    }
    // count bytes, the run then padded to a whole word; null when they do
    // not fit.
    const uint8_t* Bytes(uint64_t count, const char* what)
    {
        // Rounds up to a multiple of four: 5 bytes take 8, and 8 stay 8. The padding must be
        // present in the blob too. A count of 0 succeeds and returns the current position without
        // moving, so null means failure here and not an empty run.
        const uint64_t padded = (count + 3) & ~uint64_t{3};
        if (Bad() || padded > m_size - m_pos) {
            Fail("%s of %llu bytes runs past the end", what, static_cast<unsigned long long>(count));
            return nullptr;
        }
        const uint8_t* at = m_bytes + m_pos;
        m_pos += static_cast<uint32_t>(padded);
        return at;
    }
    void Skip(int32_t words, const char* what)
    {
        for (int32_t i = 0; i < words; ++i)
            Word(what);
    }

private:
    const uint8_t* m_bytes;
    uint32_t m_size;
    uint32_t m_pos = 0;
    char m_error[224] = {};
};

// Six reals a, c, tx, b, d, ty into a row-vector matrix, and three more
// that are skipped.
Matrix ReadMatrix(BlobCursor* in)
{
    // Starting from the identity leaves the entries the blob does not carry at their neutral
    // values. With a row vector the result is x' = x * m[0] + y * m[4] + m[12] and y' = x * m[1] +
    // y * m[5] + m[13], which is why the reads jump between rows.
    Matrix m = Matrix_Identity();
    m.m[0] = in->Finite("matrix");
    m.m[4] = in->Finite("matrix");
    m.m[12] = in->Finite("matrix");
    m.m[1] = in->Finite("matrix");
    m.m[5] = in->Finite("matrix");
    m.m[13] = in->Finite("matrix");
    in->Skip(3, "matrix");
    return m;
}

// The caller must have checked that count is not negative and that the points fit, since the
// resize comes before the first read. ReadSubshape does both through its word total.
void ReadPoints(BlobCursor* in, int32_t count, std::vector<VectorPoint>* out)
{
    out->resize(static_cast<size_t>(count));
    for (auto& p : *out) {
        p.x = in->Coordinate("vertex");
        p.y = in->Coordinate("vertex");
    }
}

// count × per index words, each keeping its low 16 bits, each below limit.
void ReadIndices(BlobCursor* in, int32_t count, int32_t per, int32_t limit, std::vector<uint16_t>* out,
                 const char* what)
{
    out->resize(static_cast<size_t>(count) * static_cast<size_t>(per));
    for (auto& index : *out) {
        index = static_cast<uint16_t>(in->Word(what));
        // The index is compared after it has been cut to 16 bits, so what is stored is what was
        // tested. With a limit of 0 the first index is refused. Entries after a refused one keep
        // the 0 from the resize, and the marked cursor makes the caller drop the shape.
        if (index >= limit) {
            in->Fail("%s index %d outside the %d points", what, index, limit);
            return;
        }
    }
}

// Returns false only when the cursor is bad. A kind outside the three known ones is not an error:
// it has no further words, and *out stays null so that the style numbers of the group do not
// shift.
bool ReadFillStyle(BlobCursor* in, int32_t version, VectorFillStyle** out)
{
    const int32_t kind = in->Word("fill style");
    if (kind < VECTOR_FILL_SOLID || kind > VECTOR_FILL_BITMAP)
        return !in->Bad();
    // The style is stored in *out before its fields are read. If a later read fails, the shape
    // already owns it and frees it in its destructor.
    auto* style = new VectorFillStyle();
    *out = style;
    style->kind = kind;
    if (kind == VECTOR_FILL_SOLID) {
        style->colour = static_cast<uint32_t>(in->Word("solid fill"));
    } else if (kind == VECTOR_FILL_GRADIENT) {
        style->gradientType = in->Word("gradient");
        // From version 8 on a gradient carries a page entry word. Older blobs have no such word,
        // so reading it there would shift everything after it.
        style->pageEntryIndex = version >= 8 ? in->Word("gradient") : -1;
        style->fillMatrix = ReadMatrix(in);
        // A stop is two words, ratio then colour, hence 8 bytes. Both lists grow together, so the
        // same position in each describes one stop.
        const int32_t stops = in->Count("gradient stop count", 8);
        for (int32_t i = 0; i < stops; ++i) {
            style->stopRatios.push_back(in->Ranged("gradient stop ratio", 0, 255));
            style->stopColours.push_back(static_cast<uint32_t>(in->Word("gradient stop")));
        }
    } else {
        style->bitmapFillMode = in->Word("bitmap fill");
        style->bitmapId = in->Word("bitmap fill");
        style->fillMatrix = ReadMatrix(in);
    }
    return !in->Bad();
}

// The order of the blob is fixed: three header words, the counts, then the arrays in the order of
// those counts. Arrays that are not kept must still be skipped by their exact length, or the next
// array would be read from the wrong place.
bool ReadSubshape(BlobCursor* in, int32_t version, int32_t styleCount, VectorSubshape* s)
{
    in->Word("subshape");
    s->fillStyleIndex = in->Word("subshape");
    in->Word("subshape");
    // Counts that an older version does not store stay 0, so the code below can treat the nine
    // arrays alike: five counts before version 5, seven from 5, nine from 6.
    int32_t counts[9] = {};
    for (int32_t i = 0; i < 5; ++i)
        counts[i] = in->Word("subshape counts");
    if (version >= 5) {
        counts[5] = in->Word("subshape counts");
        counts[6] = in->Word("subshape counts");
    }
    if (version >= 6) {
        counts[7] = in->Word("subshape counts");
        counts[8] = in->Word("subshape counts");
    }
    if (in->Bad())
        return false;
    // Only the upper bound is checked, because a negative index is a valid value meaning that the
    // subshape is not filled.
    if (s->fillStyleIndex >= styleCount)
        return in->Fail("fill style %d of a group with %d", s->fillStyleIndex, styleCount);
    // Words taken by one element of the array with the same position in counts: 2 for a point or a
    // fringe edge, 3 for a triangle. This table must agree with the reads and skips below.
    static const uint32_t kWords[9] = {2, 2, 3, 2, 3, 2, 2, 2, 2};
    uint64_t words = 0;
    for (int32_t i = 0; i < 9; ++i) {
        if (counts[i] < 0)
            return in->Fail("subshape count %d is negative", counts[i]);
        words += static_cast<uint64_t>(counts[i]) * kWords[i];
    }
    // This one check guards the resizes and the skips below. A blob has a 32-bit size, so the
    // total that passes is under 2^30 words and the int products such as counts[1] * 2 cannot
    // overflow. For example, 4 vertices and 2 triangles alone need 4 * 2 + 2 * 3 = 14 words, or 56
    // bytes.
    if (!in->Fits(words * 4))
        return in->Fail("subshape arrays of %llu words do not fit", static_cast<unsigned long long>(words));
    const int32_t vertexCount = counts[0];
    ReadPoints(in, vertexCount, &s->vertices);
    in->Skip(counts[1] * 2, "subshape");
    ReadIndices(in, counts[2], 3, vertexCount, &s->triangles, "triangle");
    in->Skip(counts[3] * 2 + counts[4] * 3, "subshape");
    // A fringe edge joins two vertices and their two fringe points.
    const int32_t fringeLimit = counts[6] < vertexCount ? counts[6] : vertexCount;
    // The edges come before the fringe points in the blob, so they are checked against the counts
    // and not the filled arrays. With 10 vertices and 8 fringe points an edge index must be below
    // 8, since it is used in both arrays.
    ReadIndices(in, counts[5], 2, fringeLimit, &s->fringeEdges, "fringe edge");
    ReadPoints(in, counts[6], &s->fringeOffsets);
    in->Skip(counts[7] * 2 + counts[8] * 2, "subshape");
    return !in->Bad();
}

bool ReadShape(BlobCursor* in, int32_t version, VectorShape* shape)
{
    in->Skip(4, "shape");
    // A group takes at least its three count words, hence 12 bytes. The fills, lines and subshapes
    // below are likewise bounded by one word apiece.
    const int32_t groups = in->Count("style group count", 12);
    shape->groups.resize(static_cast<size_t>(groups));
    for (auto& group : shape->groups) {
        const int32_t fills = in->Count("fill style count", 4);
        const int32_t lines = in->Count("line colour count", 4);
        const int32_t subshapes = in->Count("subshape count", 4);
        // The slots are null before any style is read, so a shape given up halfway can still be
        // destroyed: its destructor skips the empty ones.
        group.fillStyles.assign(static_cast<size_t>(fills), nullptr);
        for (auto& style : group.fillStyles) {
            if (!ReadFillStyle(in, version, &style))
                return false;
        }
        for (int32_t i = 0; i < lines; ++i)
            group.lineColours.push_back(static_cast<uint32_t>(in->Word("line colour")));
        group.subshapes.resize(static_cast<size_t>(subshapes));
        for (auto& s : group.subshapes) {
            if (!ReadSubshape(in, version, fills, &s))
                return false;
        }
    }
    return !in->Bad();
}

void ReadPlacedItem(BlobCursor* in, int32_t itemCount, VectorPlacedItem* p)
{
    p->visible = in->Word("placed item") != 0;
    p->itemIndex = in->Word("placed item");
    p->depth = in->Word("placed item");
    p->clipDepth = in->Word("placed item");
    // The blob stores channels 2, 1, 0, 3, so the first value read goes to slot 2 and the third to
    // slot 0. Channel 3 keeps its place.
    static const int32_t kChannel[4] = {2, 1, 0, 3};
    for (int32_t c : kChannel)
        p->multipliers[c] = in->Ranged("colour multiplier", -kMaxColourTerm, kMaxColourTerm);
    for (int32_t c : kChannel)
        p->adds[c] = in->Ranged("colour addition", -kMaxColourTerm, kMaxColourTerm);
    p->fringeAdds[0] = 0;
    for (int32_t c = 1; c < 4; ++c)
        p->fringeAdds[c] = p->adds[c];
    in->Skip(4, "placed item");
    p->matrix = ReadMatrix(in);
    if (!in->Bad() && (p->itemIndex < 0 || p->itemIndex >= itemCount))
        in->Fail("placed item names item %d of %d", p->itemIndex, itemCount);
}

// The blob's palette index b as its 4 palette bytes 2, 1, 0, 3.
void SwapToPixel(const uint8_t* source, uint8_t* pixel)
{
    pixel[0] = source[2];
    pixel[1] = source[1];
    pixel[2] = source[0];
    pixel[3] = source[3];
}

// The alpha plane of a kind-2 bitmap (a length-prefixed zlib block) laid
// over the decoded pixels, one byte a pixel in row order; false when it
// does not inflate to exactly one byte for each of the count pixels (a
// plane that holds more is not inflated past them).
bool ApplyAlphaPlane(const uint8_t* block, uint32_t size, uint8_t* pixels, uint32_t count)
{
    // The stream borrows the block, which lies inside the caller's blob, so it must not own or
    // free it. The cast only satisfies the parameter type of Attach.
    CStream packed;
    packed.SetNotOwner(true);
    packed.Attach(const_cast<uint8_t*>(block), size);
    CStream* alpha = ZDecompressStream(&packed, count);
    const bool whole = alpha != nullptr && static_cast<uint32_t>(alpha->GetSize()) == count;
    if (whole) {
        const uint8_t* plane = alpha->GetBuffer();
        // Byte 3 of a pixel is its alpha, so plane byte i goes to offset i * 4 + 3: the third
        // pixel (i = 2) is changed at byte 11. The size test above keeps plane[i] within the
        // buffer.
        for (uint32_t i = 0; i < count; ++i)
            pixels[i * 4 + 3] = plane[i];
    }
    CStream::Delete(alpha);
    return whole;
}

}  // namespace

// The shape owns its fill styles and their gradient textures. The id starts at -1 and stays
// negative when no texture was made, so the test avoids freeing one that does not exist.
VectorShape::~VectorShape()
{
    for (auto& group : groups) {
        for (VectorFillStyle* style : group.fillStyles) {
            if (style != nullptr && style->textureId >= 0)
                Texture_Free(style->textureId);
            delete style;
        }
    }
}

VectorBitmap::~VectorBitmap()
{
    if (textureId >= 0)
        Texture_Free(textureId);
}

// Finds the first stop, from the second on, that the ratio does not exceed, and blends it with the
// stop before it. A ratio below the first stop takes the first colour, and one above the last
// takes the last. A single stop thus gives one colour throughout.
uint32_t VectorGradient_ColourAt(const VectorFillStyle* gradient, int32_t ratio)
{
    if (gradient == nullptr || gradient->stopRatios.empty())
        return 0;
    ratio = ratio < 0 ? 0 : (ratio > 255 ? 255 : ratio);
    const auto& ratios = gradient->stopRatios;
    const auto& colours = gradient->stopColours;
    if (ratio < ratios[0])
        return colours[0];
    for (size_t i = 1; i < ratios.size(); ++i) {
        if (ratio > ratios[i])
            continue;
        const int32_t span = ratios[i] - ratios[i - 1];
        // t is the weight of the later stop in 256ths. With stops at 0 and 255 and a ratio of 128,
        // t is 128 * 256 / 255 = 128, so a channel going from 0 to 255 gives 255 * 128 / 256 =
        // 127. Two stops at the same ratio would divide by zero, so t becomes 0 and the earlier
        // colour is used.
        const int32_t t = span != 0 ? (ratio - ratios[i - 1]) * 256 / span : 0;
        uint32_t out = 0;
        for (int32_t shift = 0; shift < 32; shift += 8) {
            const int32_t ci = static_cast<int32_t>((colours[i] >> shift) & 0xFF);
            const int32_t cp = static_cast<int32_t>((colours[i - 1] >> shift) & 0xFF);
            const int32_t c = (ci * t) / 256 + (cp * (256 - t)) / 256;
            out |= static_cast<uint32_t>(c & 0xFF) << shift;
        }
        return out;
    }
    return colours.back();
}

// Bakes the gradient into a texture: a strip of 256 x 1 with one texel per ratio for type 0, a 64
// x 64 disc for type 1. Another type leaves the style without a texture and is not an error.
void CSprite::CreateGradientTexture(VectorFillStyle* gradient)
{
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    if (gradient->gradientType == 0) {
        w = 256;
        h = 1;
        for (int32_t i = 0; i < 256; ++i)
            pixels.push_back(VectorGradient_ColourAt(gradient, i));
    } else if (gradient->gradientType == 1) {
        w = h = 64;
        for (int32_t i = 0; i < 64; ++i) {
            for (int32_t j = 0; j < 64; ++j) {
                // The distance is measured from texel (31, 31), and 31 texels away is ratio 255.
                // The far corner (63, 63) is about 45.25 away, giving 372, which
                // VectorGradient_ColourAt clamps to 255, so the corners take the outermost colour.
                const float d = std::sqrt(static_cast<float>((j - 31) * (j - 31) + (i - 31) * (i - 31)));
                pixels.push_back(VectorGradient_ColourAt(gradient, static_cast<int32_t>(d / 31.0f * 255.0f)));
            }
        }
    } else {
        return;
    }
    gradient->textureId = Texture_CreateFromPixels(w, h, pixels.data(), w * h * 4);
    if (gradient->textureId >= 0)
        gradient->texture = Texture_GetGPUTexture(gradient->textureId);
}

// Decodes one bitmap by kind and uploads it. Kinds 0 to 4 are compressed and get their size from
// the decoder; kinds 5 to 9 are raw and rely on the width and height already in the bitmap. A
// false result means no pixels were obtained, and LoadSWF decides whether that is fatal.
bool CSprite::DecodeVectorBitmap(VectorBitmap* bitmap, int32_t kind, const uint8_t* blocks[3], const uint32_t sizes[3],
                                 const uint8_t* tables, uint32_t tableLength)
{
    int32_t w = 0, h = 0;
    uint8_t* pixels = nullptr;
    // PNG pixels are kept apart from the others because they are released by FreeDecodedPNG and
    // not by MemFree.
    const uint8_t* png = nullptr;
    const auto size1 = static_cast<int32_t>(sizes[0]);
    switch (kind) {
    case 0:
        if (tableLength > 0) {
            // The shared tables are put in front of the bitmap's own data so that the decoder sees
            // one continuous stream. Without shared tables, kind 0 is decoded like kind 1.
            std::vector<uint8_t> stream(tables, tables + tableLength);
            stream.insert(stream.end(), blocks[0], blocks[0] + sizes[0]);
            pixels = JPEG_Decode(stream.data(), static_cast<int32_t>(stream.size()), &w, &h);
            break;
        }
        [[fallthrough]];
    case 1:
    case 2:
        pixels = JPEG_Decode(blocks[0], size1, &w, &h);
        if (kind == 2 && pixels != nullptr &&
            !ApplyAlphaPlane(blocks[1], sizes[1], pixels, static_cast<uint32_t>(w) * static_cast<uint32_t>(h))) {
            // The pixels must be freed here because this return skips the cleanup at the end. The
            // bitmap stays without a texture.
            MemFree(pixels);
            return false;
        }
        break;
    case 3:
        png = DecodePNG(blocks[0], size1, &w, &h, false);
        break;
    case 4:
        pixels = GIF_Decode(blocks[0], size1, &w, &h);
        break;
    case 5:
    case 8:
    case 6:
    case 7:
    case 9: {
        w = bitmap->width;
        h = bitmap->height;
        if (w <= 0 || h <= 0 || w > kVectorSpriteMaxSide || h > kVectorSpriteMaxSide)
            return false;
        const uint32_t count = static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
        if (kind == 5 || kind == 8) {
            // Palette rows are padded to four bytes: a width of 5 takes 8, so 3 rows need 24
            // bytes. The side limit above keeps this product and count * 4 within 32 bits.
            const uint32_t row = (static_cast<uint32_t>(w) + 3) & ~3u;
            // A palette entry is 4 bytes. The indices are all checked before the pixel buffer is
            // allocated, so refusing a bad one has nothing to free, and the copy loop can read the
            // palette without further tests.
            const uint32_t entries = sizes[2] / 4;
            if (sizes[0] < row * static_cast<uint32_t>(h))
                return false;
            // Every index must name an entry of the palette.
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    if (blocks[0][static_cast<uint32_t>(y) * row + static_cast<uint32_t>(x)] >= entries)
                        return false;
                }
            }
            pixels = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(count) * 4));
            if (pixels == nullptr)
                FatalOutOfMemory(static_cast<size_t>(count) * 4);
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    const uint8_t index = blocks[0][static_cast<uint32_t>(y) * row + static_cast<uint32_t>(x)];
                    SwapToPixel(blocks[2] + 4 * index, pixels + (static_cast<size_t>(y) * w + x) * 4);
                }
            }
        } else {
            if (sizes[0] / 4 < count)
                return false;
            pixels = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(count) * 4));
            if (pixels == nullptr)
                FatalOutOfMemory(static_cast<size_t>(count) * 4);
            for (uint32_t i = 0; i < count; ++i)
                SwapToPixel(blocks[0] + 4 * i, pixels + 4 * i);
        }
        break;
    }
    // An unknown kind counts as success, so the sprite still loads with a bitmap that has no
    // texture.
    default:
        return true;
    }
    const uint8_t* result = png != nullptr ? png : pixels;
    bool made = false;
    if (result != nullptr) {
        bitmap->textureId = Texture_CreateFromPixels(w, h, result, w * h * 4);
        if (bitmap->textureId >= 0)
            bitmap->texture = Texture_GetGPUTexture(bitmap->textureId);
        // The decoder's size replaces the one from the blob, so drawing sees the real size of the
        // pixels. When decoding fails, the blob's values are left in place.
        bitmap->width = w;
        bitmap->height = h;
        made = true;
    }
    // The decoded PNG can be released only after the upload above, which still reads from it.
    if (kind == 3)
        FreeDecodedPNG();
    MemFree(pixels);
    return made;
}

// Expands the masks to one byte a pixel, 0 or 1. The size comes from width and height, so the
// caller must set those first. Null arguments leave the existing masks alone; otherwise the old
// ones are dropped, and a sprite that is not precise ends up with none but is still marked ready.
void CSprite::DecodeRunLengthMasks(const uint32_t* counts, const uint8_t* const* blocks, int32_t count)
{
    if (counts == nullptr || blocks == nullptr)
        return;
    FreeMasks();
    if (precise && count != 0) {
        const uint32_t size = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
        masks = static_cast<SpriteMask*>(MEM_ALLOC_CLEAR(sizeof(SpriteMask) * static_cast<size_t>(count)));
        if (masks == nullptr)
            FatalOutOfMemory(sizeof(SpriteMask) * static_cast<size_t>(count));
        maskCount = count;
        for (int32_t i = 0; i < count; ++i) {
            masks[i].byteCount = static_cast<int32_t>(size);
            // A sprite with no area still gets a one-byte buffer, so a null pointer here means
            // that memory ran out. The cleared buffer also gives pixels not covered by a run the
            // value 0.
            masks[i].bytes = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size > 0 ? size : 1));
            if (masks[i].bytes == nullptr)
                FatalOutOfMemory(size);
            uint32_t at = 0;
            for (uint32_t b = 0; b < counts[i] && at < size; ++b) {
                // The low seven bits hold the run length less one, and the top bit holds the
                // value: 0x85 is six pixels of 1, 0x03 four pixels of 0. The run is cut to the
                // space left, so the write stays inside the buffer whatever the runs add up to.
                uint32_t run = (blocks[i][b] & 0x7Fu) + 1;
                run = run < size - at ? run : size - at;
                memset(masks[i].bytes + at, blocks[i][b] >> 7, run);
                at += run;
            }
        }
    }
    masksReady = true;
}

// Deleting an item also frees its textures through the virtual destructor. The fields are reset so
// that a second call, or a later load, finds nothing to free.
void CSprite::FreeVectorData()
{
    for (int32_t i = 0; i < vectorItemCount; ++i)
        delete vectorItems[i];
    delete[] vectorItems;
    vectorItems = nullptr;
    vectorItemCount = 0;
    delete vectorTimeline;
    vectorTimeline = nullptr;
}

// Ids are not checked for duplicates, so the first item with the id wins, and null means there is
// none. An id is not a position: placed items refer to vectorItems by index.
VectorItem* CSprite::FindVectorItem(int32_t id) const
{
    for (int32_t i = 0; i < vectorItemCount; ++i) {
        if (vectorItems[i]->id == id)
            return vectorItems[i];
    }
    return nullptr;
}

// Reads the whole blob into locals and changes the sprite only once every check has passed, so a
// refused blob leaves the earlier vector data in place. The blob is needed only during the call,
// since the masks are expanded before it returns.
bool CSprite::LoadSWF(const uint8_t* blob, uint32_t size, int32_t xOriginArg, int32_t yOriginArg)
{
    if (blob == nullptr)
        return false;
    BlobCursor in(blob, size);
    std::vector<VectorItem*> items;
    auto* timeline = new VectorTimeline();
    std::vector<uint32_t> maskCounts;
    std::vector<const uint8_t*> maskBlocks;
    int32_t maskWidth = 0, maskHeight = 0;

    // Ends a failed load: it frees what has been read so far, including textures already created,
    // and reports the first error of the cursor. It must not be used once the items and timeline
    // have been handed to the sprite.
    auto refuse = [&]() {
        for (VectorItem* item : items)
            delete item;
        delete timeline;
        if (vectorFromDataFile)
            GameData_Fail("SPRT", "vector sprite %s: %s", name != nullptr ? name : "", in.Error());
        else
            DebugConsole->Output("Vector sprite %s: %s\n", name != nullptr ? name : "", in.Error());
        return false;
    };

    // 1. Header and the shared JPEG tables.
    const int32_t head = in.Word("header");
    int32_t version = 4;
    uint32_t tableLength = static_cast<uint32_t>(head);
    if (head < 0) {
        version = in.Word("format version");
        tableLength = static_cast<uint32_t>(head) & 0x7FFFFFFFu;
    }
    const uint8_t* tables = in.Bytes(tableLength, "JPEG tables");
    if (tables == nullptr)
        return refuse();

    // 2. Items.
    const int32_t itemCount = in.Count("item count", 8);
    for (int32_t i = 0; i < itemCount && !in.Bad(); ++i) {
        const int32_t type = in.Word("item");
        const int32_t id = in.Word("item");
        if (type == VECTOR_ITEM_SHAPE) {
            auto* shape = new VectorShape();
            // An item joins the list before its contents are read, so refuse can free it. Each
            // pass adds exactly one item, which keeps list positions equal to the blob's item
            // numbers.
            items.push_back(shape);
            shape->type = type;
            shape->id = id;
            if (!ReadShape(&in, version, shape))
                return refuse();
            for (auto& group : shape->groups) {
                for (VectorFillStyle* style : group.fillStyles) {
                    if (style == nullptr)
                        continue;
                    if (style->kind == VECTOR_FILL_GRADIENT) {
                        CreateGradientTexture(style);
                    } else if (style->kind == VECTOR_FILL_BITMAP) {
                        // Only items before this shape are searched, as later ones have not been
                        // read. If none has the id, bitmapItemIndex keeps its -1.
                        for (int32_t k = 0; k < i; ++k) {
                            if (items[static_cast<size_t>(k)]->id == style->bitmapId) {
                                style->bitmapItemIndex = k;
                                break;
                            }
                        }
                    }
                }
            }
        } else if (type == VECTOR_ITEM_BITMAP) {
            auto* bitmap = new VectorBitmap();
            items.push_back(bitmap);
            bitmap->type = type;
            bitmap->id = id;
            const int32_t kind = in.Word("bitmap");
            bitmap->width = in.Word("bitmap");
            bitmap->height = in.Word("bitmap");
            // From version 8 on the bitmap has a page entry in place of pixel data, so there are
            // no block sizes or blocks to read.
            if (version >= 8) {
                bitmap->pageEntryIndex = in.Word("bitmap");
                continue;
            }
            uint32_t sizes[3];
            for (uint32_t& s : sizes)
                s = static_cast<uint32_t>(in.Word("bitmap block size"));
            // The sum is made in 64 bits, since three 32-bit sizes could wrap to a small number
            // and pass the check. The three blocks form one run that is padded once at its end.
            const uint64_t total = uint64_t{sizes[0]} + sizes[1] + sizes[2];
            const uint8_t* data = in.Bytes(total, "bitmap blocks");
            if (data == nullptr)
                return refuse();
            const uint8_t* blocks[3] = {data, data + sizes[0], data + sizes[0] + sizes[1]};
            // Raw kinds that contradict their sizes refuse the whole blob. A compressed bitmap
            // that fails to decode is tolerated and stays in the list without a texture.
            if (!DecodeVectorBitmap(bitmap, kind, blocks, sizes, tables, tableLength) && kind >= 5 && kind <= 9) {
                in.Fail("bitmap %d (kind %d, %d x %d) does not agree with its blocks", id, kind, bitmap->width,
                        bitmap->height);
                return refuse();
            }
        } else {
            // An item of another type has just its type and id. It is kept as a placeholder so
            // that the item numbers used by the frames still match.
            auto* other = new VectorItem();
            items.push_back(other);
            other->id = id;
        }
    }
    if (in.Bad())
        return refuse();

    // 3, 4. Timeline and frames.
    in.Word("timeline");
    // A frame takes at least 20 bytes: its item count and four bounds.
    const int32_t frames = in.Count("frame count", 20);
    timeline->left = in.Coordinate("timeline bound", VECTOR_TWIP);
    timeline->right = in.Coordinate("timeline bound", VECTOR_TWIP);
    timeline->top = in.Coordinate("timeline bound", VECTOR_TWIP);
    timeline->bottom = in.Coordinate("timeline bound", VECTOR_TWIP);
    // The count and size of the masks stand before the frames, but the mask data comes after them,
    // so the count is checked against the rest of the blob once the frames are read.
    const int32_t maskTotal = in.Word("mask count");
    maskWidth = in.Word("mask size");
    maskHeight = in.Word("mask size");
    // Without masks the timeline's right and bottom are the sprite's size.
    if (maskTotal == 0 && !(timeline->right >= 0.0f && timeline->bottom >= 0.0f))
        in.Fail("a sprite of %g x %g", static_cast<double>(timeline->right), static_cast<double>(timeline->bottom));
    if (in.Bad())
        return refuse();
    timeline->frames.resize(static_cast<size_t>(frames));
    for (auto& frame : timeline->frames) {
        // A placed item is exactly 25 words, or 100 bytes: 4 for placement, 8 for the colour
        // transform, 4 skipped and 9 for the matrix.
        const int32_t placed = in.Count("placed item count", 100);
        frame.left = in.Coordinate("frame bound", VECTOR_TWIP);
        frame.right = in.Coordinate("frame bound", VECTOR_TWIP);
        frame.top = in.Coordinate("frame bound", VECTOR_TWIP);
        frame.bottom = in.Coordinate("frame bound", VECTOR_TWIP);
        frame.items.resize(static_cast<size_t>(placed));
        for (auto& p : frame.items)
            ReadPlacedItem(&in, itemCount, &p);
        if (in.Bad())
            return refuse();
    }

    // 5. Masks.
    if (maskTotal < 0 || static_cast<uint64_t>(maskTotal) * 4 > size - in.Position()) {
        in.Fail("mask count %d does not fit the blob", maskTotal);
        return refuse();
    }
    if (maskTotal > 0 &&
        (maskWidth <= 0 || maskHeight <= 0 || maskWidth > kVectorSpriteMaxSide || maskHeight > kVectorSpriteMaxSide)) {
        in.Fail("masks of %d x %d", maskWidth, maskHeight);
        return refuse();
    }
    for (int32_t i = 0; i < maskTotal; ++i) {
        const int32_t bytes = in.Word("mask");
        // A negative length is turned into a count no blob can hold, so Bytes refuses it in the
        // usual way. Half the maximum leaves room for the rounding, which would wrap to a small
        // number near the full maximum.
        const uint8_t* block = in.Bytes(bytes < 0 ? UINT64_MAX / 2 : static_cast<uint64_t>(bytes), "mask");
        if (block == nullptr)
            return refuse();
        // Adds up the run lengths as DecodeRunLengthMasks will read them: bytes 0x85 and 0x03
        // cover 6 + 4 = 10 pixels. Covering fewer pixels than the mask has is accepted, and the
        // rest become 0.
        uint64_t pixels = 0;
        for (int32_t b = 0; b < bytes; ++b)
            pixels += (block[b] & 0x7Fu) + 1;
        if (pixels > static_cast<uint64_t>(maskWidth) * static_cast<uint64_t>(maskHeight)) {
            in.Fail("mask %d runs over %llu pixels of %d x %d", i, static_cast<unsigned long long>(pixels), maskWidth,
                    maskHeight);
            return refuse();
        }
        maskCounts.push_back(static_cast<uint32_t>(bytes));
        maskBlocks.push_back(block);
    }

    if (in.Bad())
        return refuse();
    // The blob holds together: it replaces whatever vector data was there.
    FreeVectorData();
    vectorItemCount = static_cast<int32_t>(items.size());
    // From here the sprite owns the items and then the timeline. The array has at least one slot
    // even when there are no items, so the pointer is not null after a load.
    vectorItems = new VectorItem*[items.size() > 0 ? items.size() : 1];
    for (size_t i = 0; i < items.size(); ++i)
        vectorItems[i] = items[i];
    items.clear();
    vectorTimeline = timeline;
    if (maskTotal == 0) {
        // The fraction is dropped: a right bound of 2005 twips is 100.25 pixels and gives a width
        // of 100.
        width = static_cast<int32_t>(timeline->right);
        height = static_cast<int32_t>(timeline->bottom);
        if (!vectorFromDataFile)
            precise = false;
    } else {
        // The size must be set before the masks are expanded, because it decides how large their
        // buffers are.
        width = maskWidth;
        height = maskHeight;
        if (!vectorFromDataFile)
            precise = true;
        DecodeRunLengthMasks(maskCounts.data(), maskBlocks.data(), maskTotal);
    }
    // A sprite from the data file keeps its own settings for these fields. One loaded by other
    // means gets defaults here, and above it was made precise exactly when the blob has masks.
    if (!vectorFromDataFile) {
        bboxMode = 0;
        preload = true;
    }
    // A data file sprite that is not precise keeps its own box and origin, and the two origin
    // arguments are then ignored.
    if (!vectorFromDataFile || precise) {
        bboxLeft = static_cast<int32_t>(timeline->left);
        bboxTop = static_cast<int32_t>(timeline->top);
        bboxRight = static_cast<int32_t>(timeline->right);
        bboxBottom = static_cast<int32_t>(timeline->bottom);
        xOrigin = xOriginArg;
        yOrigin = yOriginArg;
    }
    frameCount = frames;
    transparent = true;
    float radius = 0.0f;
    // In doubles: an origin a script gives may lie anywhere in the int range.
    const double xs[2] = {static_cast<double>(xOrigin) - bboxLeft, static_cast<double>(xOrigin) - bboxRight};
    const double ys[2] = {static_cast<double>(yOrigin) - bboxTop, static_cast<double>(yOrigin) - bboxBottom};
    // The cull radius is the distance from the origin to the farthest corner of the box. With the
    // origin at (0, 0) and a box of 30 by 40 from there, it is 50.
    for (double dx : xs) {
        for (double dy : ys)
            radius = std::fmax(radius, static_cast<float>(std::sqrt(dx * dx + dy * dy)));
    }
    // 2147483520 is the largest float below 2^31. Converting a larger one to int32_t would be
    // undefined, so from that value on the radius becomes INT32_MAX.
    cullRadius = radius < 2147483520.0f ? static_cast<int32_t>(radius) : INT32_MAX;
    return true;
}
