// Textured quads of texture ids and texture page entries (see
// TextureTable.h). Every quad goes to the vertex batch in the 24-byte
// format; texture coordinates are pixel positions on the GPU texture times
// the entry's texel size.
#include <cmath>
#include <cstdint>

#include "console/Console.h"
#include "render/ColourPacking.h"
#include "render/DrawState.h"
#include "render/GPUTexture.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "render/TextureInk.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"

namespace {

// Corner order of a quad here: top-left, top-right, bottom-right,
// bottom-left.
struct Quad {
    // One index names the same corner in both arrays. EmitQuad relies on the order to pair each
    // corner with its texture coordinates and colour.
    float x[4], y[4];
};

// The corners of (L, T)-(R, B) relative to (x, y), turned by the angle
// unless it is below the threshold.
Quad Place(float x, float y, float left, float top, float right, float bottom, float angle, float threshold)
{
    const float dx[4] = {left, right, right, left};
    const float dy[4] = {top, top, bottom, bottom};
    Quad q;
    // Small angles skip the rotation, so the corners are plain sums without rounding from sine and
    // cosine. The caller picks the threshold.
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i) {
            q.x[i] = x + dx[i];
            q.y[i] = y + dy[i];
        }
        return q;
    }
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    for (int i = 0; i < 4; ++i) {
        // The angle is in radians and the turn is about (x, y). A quarter turn has c = 0 and s =
        // 1, so the offset (10, 0) becomes (0, -10): with y growing downwards, a positive angle
        // turns counter-clockwise.
        q.x[i] = x + c * dx[i] + s * dy[i];
        q.y[i] = y - s * dx[i] + c * dy[i];
    }
    return q;
}

// tv is the vertical texture coordinate. The depth is read from the draw state for each vertex, so
// callers do not pass it.
void Put(Vertex24* v, float x, float y, float u, float tv, uint32_t colour)
{
    *v = {u, tv, colour, x, y, Draw_GetDepth()};
}

// Six vertices: top-left, top-right, bottom-right, bottom-right,
// bottom-left, top-left.
void EmitQuad(GPUTexture* texture, const Quad& q, float u0, float v0, float u1, float v1, const uint32_t colour[4])
{
    // The vertices are written straight into the block the vertex builder hands out, so all six
    // must be filled.
    Vertex24* v =
        static_cast<Vertex24*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, texture, VERTEX_FORMAT_TEXTURED, 6));
    Put(&v[0], q.x[0], q.y[0], u0, v0, colour[0]);
    Put(&v[1], q.x[1], q.y[1], u1, v0, colour[1]);
    Put(&v[2], q.x[2], q.y[2], u1, v1, colour[2]);
    // The two triangles share the diagonal from top-left to bottom-right, so its ends are copied
    // and not worked out again.
    v[3] = v[2];
    Put(&v[4], q.x[3], q.y[3], u0, v1, colour[3]);
    v[5] = v[0];
}

// A tile's six vertices in the vertex builder's block: bottom-left,
// top-left, top-right, top-right, bottom-right, bottom-left.
void PutTile(Vertex24* v, float left, float top, float right, float bottom, float u0, float v0, float u1, float v1,
             const uint32_t colour[4])
{
    // The colours are taken in this function's own order: bottom-left, top-left, top-right,
    // bottom-right. EmitQuad starts at the top-left, so the two do not agree on which corner
    // colour[0] belongs to.
    Put(&v[0], left, bottom, u0, v1, colour[0]);
    Put(&v[1], left, top, u0, v0, colour[1]);
    Put(&v[2], right, top, u1, v0, colour[2]);
    v[3] = v[2];
    Put(&v[4], right, bottom, u1, v1, colour[3]);
    v[5] = v[0];
}

// Alpha x 255 clamped to 0..255 and rounded to the nearest whole number.
uint32_t RoundedAlpha(float alpha)
{
    float a = alpha * 255.0f;
    // Written as a negated test so that a NaN alpha becomes 0 as well, before the conversion to a
    // whole number.
    if (!(a > 0.0f))
        a = 0.0f;
    if (a > 255.0f)
        a = 255.0f;
    // An alpha of 0.5 gives 127.5, which lround takes up to 128.
    return static_cast<uint32_t>(std::lround(a));
}

// Gives all four corners the same colour and alpha, for the callers that do not go through
// Colour_QuadColours.
void FourColours(uint32_t colour, float alpha, uint32_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = Colour_WithAlpha(colour, alpha);
}

// One null result covers a missing page entry and a texture id without an entry, so callers need a
// single test.
TextureEntry* PageTexture(const TexturePageEntry* entry)
{
    return entry != nullptr ? Texture_GetEntry(entry->texture) : nullptr;
}

// The part rectangle of a page entry (in untrimmed-image pixels) cut to its
// cropped image: where it starts in the crop, its size, and how far the
// drawing point moves for what was cut away on the left and top. False when
// nothing of it is left.
struct CroppedPart {
    // The start and size are unscaled image pixels, while x and y are the moved drawing point in
    // the caller's coordinates.
    float cropLeft, cropTop, width, height, x, y;
};
// The left and top cuts move the drawing point, and the right and bottom cuts just shorten the
// part. Sizes stay unscaled, so callers still apply xScale and yScale.
bool CropPart(const TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
              float xScale, float yScale, float angle, CroppedPart* out)
{
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    float cropLeft, cropTop;
    // The part begins in the trimmed border. With xOffset 10, left 4 and width 20, d is 6: the
    // crop is read from 0, 14 pixels remain, and at angle 0 with xScale 2 the drawing point moves
    // 12 to the right.
    if (entry->xOffset > left) {
        const float d = entry->xOffset - left;
        cropLeft = 0.0f;
        width -= d;
        // The shift follows the direction that Place gives the part's x axis, so a turned part
        // stays in line. trunc keeps the shift to whole pixels.
        x += static_cast<float>(std::trunc(d * c * xScale));
        y -= static_cast<float>(std::trunc(d * s * yScale));
    } else {
        // The part begins inside the crop: left 15 with xOffset 10 starts at crop pixel 5, and the
        // drawing point stays.
        cropLeft = left - entry->xOffset;
    }
    if (entry->yOffset > top) {
        const float d = entry->yOffset - top;
        cropTop = 0.0f;
        height -= d;
        // A cut at the top moves the point along the turned y axis, which is (s, c) in Place.
        x += static_cast<float>(std::trunc(d * s * xScale));
        y += static_cast<float>(std::trunc(d * c * yScale));
    } else {
        cropTop = top - entry->yOffset;
    }
    // Must follow the left cut, which sets cropLeft and width. Starting at 5 with width 40 in a
    // crop 30 wide leaves 25.
    if (cropLeft + width > entry->cropWidth)
        width = entry->cropWidth - cropLeft;
    if (cropTop + height > entry->cropHeight)
        height = entry->cropHeight - cropTop;
    // A part wholly outside the crop has a width or height of zero or less by now. The negated
    // tests also drop NaN.
    if (!(width > 0.0f) || !(height > 0.0f))
        return false;
    *out = {cropLeft, cropTop, width, height, x, y};
    return true;
}

// A page entry's crop of 0 is drawn, and kept, as 1.
void FixEmptyCrop(TexturePageEntry* entry)
{
    // Changes the shared page entry itself, so later drawing by other functions sees the size 1
    // too.
    if (entry->cropWidth == 0)
        entry->cropWidth = 1;
    if (entry->cropHeight == 0)
        entry->cropHeight = 1;
}

// Tiles of a tiled page entry beyond this many are refused: the count
// comes from a scale as small as 0.0001 and would otherwise run for hours.
constexpr double kMaxTiles = 4194304.0;

}  // namespace

bool Texture_Draw(int id, float x, float y)
{
    TextureEntry* entry = Texture_GetEntry(id);
    if (entry == nullptr)
        return false;
    uint32_t colours[4];
    // White leaves the texture's colours as they are, so the current draw alpha is the one thing
    // applied.
    Colour_QuadColours(0xFFFFFF, Draw_GetAlpha(), colours);
    const Quad q = Place(x, y, 0.0f, 0.0f, entry->width, entry->height, 0.0f, 1.0f);
    // The image may fill just part of the GPU texture: 48 pixels at a texel width of 1/64 end at
    // 0.75, not 1.
    EmitQuad(entry->texture, q, 0.0f, 0.0f, entry->width * entry->texelWidth, entry->height * entry->texelHeight,
             colours);
    return true;
}

// The origin is given in image pixels and lands on (x, y), which is also the point the quad turns
// about.
bool Texture_DrawScaled(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
                        uint32_t colour, float alpha)
{
    TextureEntry* entry = Texture_GetEntry(id);
    if (entry == nullptr)
        return false;
    // An entry without a size is treated as 8 by 8. The texel size of 1/8 makes the coordinates
    // run from 0 to 1, and the values stay in the entry for later calls.
    if (entry->width == 0 || entry->height == 0) {
        entry->width = entry->height = 8;
        entry->texelWidth = entry->texelHeight = 0.125f;
    }
    // With an origin of 16 and a scale of 2, the left edge lies 32 to the left of x.
    const float left = -xOrigin * xScale;
    const float top = -yOrigin * yScale;
    const Quad q = Place(x, y, left, top, left + entry->width * xScale, top + entry->height * yScale, angle, 0.001f);
    uint32_t colours[4];
    FourColours(colour, alpha, colours);
    EmitQuad(entry->texture, q, 0.0f, 0.0f, entry->width * entry->texelWidth, entry->height * entry->texelHeight,
             colours);
    return true;
}

// The part's top-left corner stands on (x, y) and is the turning point. The rectangle is not cut
// to the image, so the caller's left, top, width and height decide which texels are read.
bool Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, float angle, uint32_t colour, float alpha)
{
    TextureEntry* entry = Texture_GetEntry(id);
    if (entry == nullptr)
        return false;
    const Quad q = Place(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, 0.001f);
    uint32_t colours[4];
    FourColours(colour, alpha, colours);
    EmitQuad(entry->texture, q, left * entry->texelWidth, top * entry->texelHeight, (left + width) * entry->texelWidth,
             (top + height) * entry->texelHeight, colours);
    return true;
}

bool Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    TextureEntry* entry = Texture_GetEntry(id);
    if (entry == nullptr)
        return false;
    // The threshold is a tenth of the one in Texture_DrawPart, so an angle of 0.0005 is turned
    // here and not there.
    const Quad q = Place(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, 0.0001f);
    // One alpha serves all four corners. Any top byte in c1 to c4 is masked off before it is
    // merged in.
    const uint32_t a = Colour_WithAlpha(0, alpha);
    const uint32_t colours[4] = {(c1 & 0xFFFFFFu) | a, (c2 & 0xFFFFFFu) | a, (c3 & 0xFFFFFFu) | a,
                                 (c4 & 0xFFFFFFu) | a};
    EmitQuad(entry->texture, q, left * entry->texelWidth, top * entry->texelHeight, (left + width) * entry->texelWidth,
             (top + height) * entry->texelHeight, colours);
    return true;
}

bool Texture_DrawTiled(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                       bool tileHorizontally, bool tileVertically, float regionX, float regionY, float regionWidth,
                       float regionHeight, uint32_t colour, float alpha)
{
    TextureEntry* entry = Texture_GetEntry(id);
    if (entry == nullptr)
        return false;
    // Tiles advance by whole pixels: a width of 33 at scale 0.5 is 16.5 and steps by 16. The quads
    // below keep the full 16.5, so neighbours overlap slightly.
    const int64_t w = static_cast<int64_t>(std::trunc(entry->width * xScale));
    const int64_t h = static_cast<int64_t>(std::trunc(entry->height * yScale));
    // A step of zero would keep the loops below from ending. Nothing to draw still counts as
    // success.
    if (w <= 0 || h <= 0)
        return true;
    // The first column and row: rounded, and with tiling moved back into
    // (-w, 0] and then forward to the tile that reaches the region.
    auto First = [](float position, int64_t size, bool tile, float regionStart) {
        int64_t start = std::llround(position);
        if (tile) {
            // The remainder takes the sign of start, so positive ones are moved back a tile.
            // Position 70 with size 32 gives 6, then -26; position -70 gives -6 and stays.
            int64_t r = start % size;
            if (r > 0)
                r -= size;
            start = r;
            // Skips tiles that end before the region. From -26 with size 32 and a region starting
            // at 100, it stops at 70, whose tile ends at 102.
            while (regionStart > static_cast<float>(start + size))
                start += size;
        }
        return start;
    };
    const int64_t firstX = First(x, w, tileHorizontally, regionX);
    const int64_t firstY = First(y, h, tileVertically, regionY);
    const uint32_t c = (colour & 0xFFFFFFu) | RoundedAlpha(alpha) << 24;
    const float u1 = entry->width * entry->texelWidth;
    const float v1 = entry->height * entry->texelHeight;
    // Without tiling the first position is still tested, so a copy that starts at or past the
    // region's end is not drawn.
    for (int64_t column = firstX; static_cast<float>(column) < regionX + regionWidth; column += w) {
        for (int64_t row = firstY; static_cast<float>(row) < regionY + regionHeight; row += h) {
            const float x0 = static_cast<float>(column) - xOrigin * xScale;
            const float y0 = static_cast<float>(row) - yOrigin * yScale;
            const float x1 = x0 + entry->width * xScale;
            const float y1 = y0 + entry->height * yScale;
            // A fan of four needs its corners in ring order, starting at the top-left.
            Vertex24* v = static_cast<Vertex24*>(
                VertexBuilder_AllocVertices(PR_TRIANGLEFAN, entry->texture, VERTEX_FORMAT_TEXTURED, 4));
            Put(&v[0], x0, y0, 0.0f, 0.0f, c);
            Put(&v[1], x1, y0, u1, 0.0f, c);
            Put(&v[2], x1, y1, u1, v1, c);
            Put(&v[3], x0, y1, 0.0f, v1, c);
            if (!tileVertically)
                break;
        }
        if (!tileHorizontally)
            break;
    }
    return true;
}

// Takes finished texture coordinates and colours with their alpha already in place, and does no
// lookup or scaling. The points must come in the order of Quad.
bool Texture_DrawQuad(GPUTexture* texture, const float p1[2], const float p2[2], const float p3[2], const float p4[2],
                      float leftU, float topV, float rightU, float bottomV, uint32_t c1, uint32_t c2, uint32_t c3,
                      uint32_t c4)
{
    const Quad q = {{p1[0], p2[0], p3[0], p4[0]}, {p1[1], p2[1], p3[1], p4[1]}};
    const uint32_t colours[4] = {c1, c2, c3, c4};
    EmitQuad(texture, q, leftU, topV, rightU, bottomV, colours);
    return true;
}

// Goes through the scaled path so that the trimmed border's offset and the empty-crop rule apply
// here too.
bool TexturePageEntry_Draw(TexturePageEntry* entry, float x, float y)
{
    return TexturePageEntry_DrawScaled(entry, 0.0f, 0.0f, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, Draw_GetAlpha());
}

bool TexturePageEntry_DrawScaled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                                 float yScale, float angle, uint32_t colour, float alpha)
{
    TextureEntry* page = PageTexture(entry);
    if (page == nullptr)
        return false;
    // Must come before the crop size is read for the quad below, or an empty crop would give a
    // quad without area.
    FixEmptyCrop(entry);
    // The crop stands xOffset into the untrimmed image. With xOffset 4, an origin of 10 and a
    // scale of 2, the left edge is 12 to the left of x.
    const float left = (entry->xOffset - xOrigin) * xScale;
    const float top = (entry->yOffset - yOrigin) * yScale;
    const Quad q =
        Place(x, y, left, top, left + entry->cropWidth * xScale, top + entry->cropHeight * yScale, angle, 0.001f);
    uint32_t colours[4];
    Colour_QuadColours(colour, alpha, colours);
    // The quad is sized by the crop and the coordinates by the area on the page, so an image
    // stored at another size is stretched to its crop size.
    EmitQuad(page->texture, q, entry->x * page->texelWidth, entry->y * page->texelHeight,
             (entry->x + entry->width) * page->texelWidth, (entry->y + entry->height) * page->texelHeight, colours);
    return true;
}

bool TexturePageEntry_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    TextureEntry* page = PageTexture(entry);
    if (page == nullptr)
        return false;
    CroppedPart part;
    // A part lying wholly in the trimmed border has nothing to show, which is success. False is
    // kept for a missing entry or texture.
    if (!CropPart(entry, left, top, width, height, x, y, xScale, yScale, angle, &part))
        return true;
    // Converts crop pixels to page pixels. A crop 64 wide stored 32 wide on the page gives 0.5, so
    // crop pixel 10 is read from page pixel 5.
    const float xRatio = entry->cropWidth != 0 ? static_cast<float>(entry->width) / entry->cropWidth : 1.0f;
    const float yRatio = entry->cropHeight != 0 ? static_cast<float>(entry->height) / entry->cropHeight : 1.0f;
    const float u0 = (entry->x + part.cropLeft * xRatio) * page->texelWidth;
    const float v0 = (entry->y + part.cropTop * yRatio) * page->texelHeight;
    const float u1 = u0 + part.width * xRatio * page->texelWidth;
    const float v1 = v0 + part.height * yRatio * page->texelHeight;
    const Quad q = Place(part.x, part.y, 0.0f, 0.0f, part.width * xScale, part.height * yScale, angle, 0.001f);
    uint32_t c[4];
    Colour_QuadColours(colour, alpha, c);
    // This emitter's own order: top-left, top-right, bottom-left, then
    // top-right, bottom-right, bottom-left.
    Vertex24* v =
        static_cast<Vertex24*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, page->texture, VERTEX_FORMAT_TEXTURED, 6));
    Put(&v[0], q.x[0], q.y[0], u0, v0, c[0]);
    Put(&v[1], q.x[1], q.y[1], u1, v0, c[1]);
    // q and c keep the order of Quad, so the bottom-left corner is index 3 here and the
    // bottom-right, further down, is index 2.
    Put(&v[2], q.x[3], q.y[3], u0, v1, c[3]);
    v[3] = v[1];
    Put(&v[4], q.x[2], q.y[2], u1, v1, c[2]);
    v[5] = v[2];
    return true;
}

bool TexturePageEntry_DrawGeneral(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                                  float y, float xScale, float yScale, float angle, uint32_t c1, uint32_t c2,
                                  uint32_t c3, uint32_t c4, float alpha)
{
    TextureEntry* page = PageTexture(entry);
    if (page == nullptr)
        return false;
    CroppedPart part;
    if (!CropPart(entry, left, top, width, height, x, y, xScale, yScale, angle, &part))
        return true;
    const uint32_t a = RoundedAlpha(alpha) << 24;
    uint32_t colours[4] = {(c1 & 0xFFFFFFu) | a, (c2 & 0xFFFFFFu) | a, (c3 & 0xFFFFFFu) | a, (c4 & 0xFFFFFFu) | a};
    // Replaces bits 0 and 16 of each colour with a code for its corner, leaving the other bits
    // alone. 0xFFFFFFFF at the bottom-left first becomes 0xFFFEFFFE and then takes 0x10001, the
    // code at index 3.
    if (Draw_GetCornerIds()) {
        static constexpr uint32_t kCodes[4] = {0, 1, 0x10000, 0x10001};
        for (int i = 0; i < 4; ++i)
            colours[i] = (colours[i] & ~0x10001u) | kCodes[i];
    }
    const Quad q = Place(part.x, part.y, 0.0f, 0.0f, part.width * xScale, part.height * yScale, angle, 0.0001f);
    const float p[4][2] = {{q.x[0], q.y[0]}, {q.x[1], q.y[1]}, {q.x[2], q.y[2]}, {q.x[3], q.y[3]}};
    const float u0 = (entry->x + part.cropLeft) * page->texelWidth;
    const float v0 = (entry->y + part.cropTop) * page->texelHeight;
    return Texture_DrawQuad(page->texture, p[0], p[1], p[2], p[3], u0, v0, u0 + part.width * page->texelWidth,
                            v0 + part.height * page->texelHeight, colours[0], colours[1], colours[2], colours[3]);
}

// The caller's four points are used as they are, without the crop offset, and the entry's whole
// page area is stretched over them.
bool TexturePageEntry_DrawPos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                              float x4, float y4, uint32_t colour, float alpha)
{
    TextureEntry* page = PageTexture(entry);
    if (page == nullptr)
        return false;
    const Quad q = {{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    uint32_t colours[4];
    Colour_QuadColours(colour, alpha, colours);
    EmitQuad(page->texture, q, entry->x * page->texelWidth, entry->y * page->texelHeight,
             (entry->x + entry->width) * page->texelWidth, (entry->y + entry->height) * page->texelHeight, colours);
    return true;
}

namespace {

// Both the size of the array on the stack and the limit handed to TextureInk_Rects, so the two
// must stay the same.
constexpr int kMaxInkedParts = 256;

// Where the tiles of a tiled page entry stand: tile n in column
// n % columns and row n / columns from the first, a pitch apart, each moved
// by the entry's scaled offset. Whole tiles and inked parts take their
// places from here, so that a part's outer edges are the whole tile's.
struct TileGrid {
    float firstX, firstY, pitchX, pitchY, offsetX, offsetY;
    // Must be at least 1, since Left and Top divide by it.
    int columns;
    // Each place is worked out from the tile's number and not added up, so rounding does not build
    // up along a row. With three columns, tile 5 is in column 2 of row 1.
    float Left(int n) const { return firstX + static_cast<float>(n % columns) * pitchX + offsetX; }
    float Top(int n) const { return firstY + static_cast<float>(n / columns) * pitchY + offsetY; }
};

// Tiles drawn as only their inked parts (TextureInk.h), when the state
// makes the clear texels left out change nothing, the tile is one colour
// and its texels cover whole pixels without an edge on a pixel centre;
// false, drawing nothing, when the tiles must be drawn whole.
bool DrawInkedTiles(const TexturePageEntry* entry, const TextureEntry* page, const TileGrid& grid, int tileCount,
                    float xScale, float yScale, const uint32_t c[4])
{
    // Equal crop and page sizes make one page texel exactly one scale step. The corner colours
    // must match because each part gets all four, so a gradient would start afresh in every part.
    if (entry->cropWidth != entry->width || entry->cropHeight != entry->height || c[1] != c[0] || c[2] != c[0] ||
        c[3] != c[0] || !TextureInk_ClearIsInvisible(page->texture))
        return false;
    // Every tile stands a whole number of texels from the first.
    if (!TextureInk_TexelsMissPixelCentres(grid.firstX + grid.offsetX, grid.firstY + grid.offsetY, xScale, yScale))
        return false;
    TextureInkRect parts[kMaxInkedParts];
    const int count =
        TextureInk_Rects(page->texture, entry->x, entry->y, entry->width, entry->height, parts, kMaxInkedParts);
    // A negative count sends the caller to whole tiles. Zero is different: the tile has no ink, so
    // drawing nothing is the finished result.
    if (count < 0)
        return false;
    for (int done = 0; done < tileCount && count > 0; ++done) {
        const float left = grid.Left(done);
        const float top = grid.Top(done);
        // One request per tile, of at most 256 * 6 = 1536 vertices.
        Vertex24* v = static_cast<Vertex24*>(
            VertexBuilder_AllocVertices(PR_TRIANGLELIST, page->texture, VERTEX_FORMAT_TEXTURED, count * 6));
        for (int i = 0; i < count; ++i, v += 6) {
            const TextureInkRect& part = parts[i];
            // Part rectangles are in page pixels, so the entry's place is taken off first. With
            // entry->x 100, part.left 108 and a scale of 2, the edge is 16 right of the tile's
            // left.
            const float x0 = left + static_cast<float>(part.left - entry->x) * xScale;
            const float y0 = top + static_cast<float>(part.top - entry->y) * yScale;
            const float x1 = left + static_cast<float>(part.right - entry->x) * xScale;
            const float y1 = top + static_cast<float>(part.bottom - entry->y) * yScale;
            const float u0 = static_cast<float>(part.left) * page->texelWidth;
            const float v0 = static_cast<float>(part.top) * page->texelHeight;
            const float u1 = static_cast<float>(part.right) * page->texelWidth;
            const float v1 = static_cast<float>(part.bottom) * page->texelHeight;
            PutTile(v, x0, y0, x1, y1, u0, v0, u1, v1, c);
        }
    }
    return true;
}

}  // namespace

// The unnamed parameters, the origin and the region, are ignored. Tiles cover the visible region
// instead, apart from the cases that fall back to a single copy.
bool TexturePageEntry_DrawTiled(TexturePageEntry* entry, float, float, float x, float y, float xScale, float yScale,
                                bool tileHorizontally, bool tileVertically, float, float, float, float, uint32_t colour,
                                float alpha)
{
    // Also turns away negative scales, so the pitches worked out below cannot be negative through
    // the scale.
    if (entry == nullptr || xScale < 0.0001f || yScale < 0.0001f)
        return false;
    TextureEntry* page = PageTexture(entry);
    if (page == nullptr)
        return false;
    // A perspective camera sees no edge to tile to: one copy.
    const Matrix projection = Graphics_GetMatrix(MATRIX_PROJECTION);
    // These entries make w depend on the position, which an orthographic projection does not do,
    // so one that is not zero means perspective.
    const bool perspective = projection.m[3] != 0.0f || projection.m[7] != 0.0f || projection.m[11] != 0.0f;
    if ((!tileHorizontally && !tileVertically) || (g_IsVersion2Runtime && perspective))
        return TexturePageEntry_DrawScaled(entry, 0.0f, 0.0f, x, y, xScale, yScale, 0.0f, colour, alpha);
    const IntRect visible = Graphics_GetVisibleRegion();
    // The pitch is the untrimmed size, so the trimmed border stays as a gap between the drawn
    // crops.
    const float pitchX = entry->originalWidth * xScale;
    const float pitchY = entry->originalHeight * yScale;
    // Zero pitch would be a divisor in the tile count and in fmod below.
    if (!(pitchX > 0.0f) || !(pitchY > 0.0f))
        return true;
    double columns = 1.0;
    float firstX = x;
    if (tileHorizontally) {
        // Enough columns to cover the view from a start up to two pitches before it. A view 100
        // wide with pitch 32 gives 131 / 32 + 2, about 6.09, so 6 columns.
        columns = std::trunc((visible.right - visible.left + pitchX - 1.0f) / pitchX + 2.0f);
        // fmod keeps the sign of its first argument, so one more pitch is taken off to start left
        // of the view. With the view at 0 and pitch 32, x 70 starts at -26 and x -70 at -38.
        firstX = std::fmod(x - visible.left, pitchX) + visible.left - pitchX;
    }
    double rows = 1.0;
    float firstY = y;
    if (tileVertically) {
        rows = std::trunc((visible.bottom - visible.top + pitchY - 1.0f) / pitchY + 2.0f);
        firstY = std::fmod(y - visible.top, pitchY) + visible.top - pitchY;
    }
    // Drops an inverted view, whose count can fall below 1, and NaN.
    if (!(columns >= 1.0) || !(rows >= 1.0))
        return true;
    // Compared as doubles before the conversion to int, so the casts and the product below cannot
    // overflow. A refusal still returns true.
    if (columns * rows > kMaxTiles) {
        DebugConsole->Output("Tiled drawing of %.0f x %.0f tiles refused\n", columns, rows);
        return true;
    }
    const int columnCount = static_cast<int>(columns);
    const int tileCount = columnCount * static_cast<int>(rows);
    uint32_t c[4];
    Colour_QuadColours(colour, alpha, c);
    const TileGrid grid = {firstX,     firstY, pitchX, pitchY, entry->xOffset * xScale, entry->yOffset * yScale,
                           columnCount};
    // A false result means that nothing was drawn, so the whole tiles below do not cover inked
    // ones a second time.
    if (DrawInkedTiles(entry, page, grid, tileCount, xScale, yScale, c))
        return true;
    const float u0 = entry->x * page->texelWidth;
    const float v0 = entry->y * page->texelHeight;
    const float u1 = (entry->x + entry->width) * page->texelWidth;
    const float v1 = (entry->y + entry->height) * page->texelHeight;
    const float width = entry->cropWidth * xScale;
    const float height = entry->cropHeight * yScale;
    // Whole batches of tiles, one request each.
    const int tilesPerBatch = VertexBuilder_MaxBatchVertices() / 6;
    for (int done = 0; done < tileCount;) {
        // The last batch takes what is left: 25 tiles at 10 to a batch go as 10, 10 and 5.
        const int tiles = tileCount - done < tilesPerBatch ? tileCount - done : tilesPerBatch;
        Vertex24* v = static_cast<Vertex24*>(
            VertexBuilder_AllocVertices(PR_TRIANGLELIST, page->texture, VERTEX_FORMAT_TEXTURED, tiles * 6));
        // done runs on across batches, because the grid finds a tile's place from its number in
        // the whole set.
        for (int t = 0; t < tiles; ++t, ++done, v += 6) {
            const float left = grid.Left(done);
            const float top = grid.Top(done);
            const float right = left + width;
            const float bottom = top + height;
            PutTile(v, left, top, right, bottom, u0, v0, u1, v1, c);
        }
    }
    return true;
}
