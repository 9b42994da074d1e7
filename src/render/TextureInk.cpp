// Where a texture holds anything visible (see TextureInk.h).
#include "render/TextureInk.h"

#include <algorithm>
#include <cmath>

#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/GraphicsView.h"
#include "render/Shader.h"
#include "vm/MemoryManager.h"

namespace {

// The device's number for point sampling.
constexpr int32_t kPointFilter = 0;

// How near (in pixels) a texel edge may come to a pixel centre: far above
// the error of a single-precision position, far below a pixel.
constexpr double kEdgeMargin = 1.0 / 64.0;

// Along one axis: texels of `size` pixels from `start` (pixels of the
// target): a whole number of pixels wide, and the start's fraction off a
// half, so no edge k * size + start meets a centre n + 0.5.
bool AxisMissesCentres(double start, double size)
{
    const double whole = std::round(size);
    if (!(whole >= 1.0) || std::fabs(size - whole) > 1e-4)
        return false;
    const double fraction = start - std::floor(start);
    return std::fabs(fraction - 0.5) > kEdgeMargin;
}

int Cells(int texels)
{
    return (texels + TEXTURE_INK_CELL - 1) / TEXTURE_INK_CELL;
}

}  // namespace

uint8_t* TextureInk_Map(const uint8_t* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return nullptr;
    const int columns = Cells(width);
    const int rows = Cells(height);
    auto* map = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(static_cast<size_t>(columns) * static_cast<size_t>(rows)));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            if (row[static_cast<size_t>(x) * 4 + 3] == 0)
                continue;
            // The texel and its ring of neighbours.
            const int cx0 = std::max(x - 1, 0) / TEXTURE_INK_CELL;
            const int cx1 = std::min(x + 1, width - 1) / TEXTURE_INK_CELL;
            const int cy0 = std::max(y - 1, 0) / TEXTURE_INK_CELL;
            const int cy1 = std::min(y + 1, height - 1) / TEXTURE_INK_CELL;
            for (int cy = cy0; cy <= cy1; ++cy) {
                for (int cx = cx0; cx <= cx1; ++cx)
                    map[static_cast<size_t>(cy) * columns + cx] = 1;
            }
        }
    }
    return map;
}

void TextureInk_Attach(GPUTextureD3D* d3d, const uint8_t* pixels, int width, int height)
{
    if (d3d == nullptr)
        return;
    TextureInk_Drop(d3d);
    d3d->ink = TextureInk_Map(pixels, width, height);
    if (d3d->ink != nullptr) {
        d3d->inkColumns = Cells(width);
        d3d->inkRows = Cells(height);
        const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
        bool opaque = true;
        for (size_t i = 0; i < texels && opaque; ++i)
            opaque = pixels[i * 4 + 3] == 255;
        d3d->opaque = opaque;
    }
}

void TextureInk_Drop(GPUTextureD3D* d3d)
{
    if (d3d == nullptr)
        return;
    MemFree(d3d->ink);
    d3d->ink = nullptr;
    d3d->inkColumns = d3d->inkRows = 0;
    d3d->opaque = false;
}

bool TextureInk_ClearIsInvisible(const GPUTexture* texture)
{
    if (texture == nullptr || Shader_CurrentProgram() != nullptr)
        return false;
    const int32_t source = GPUState_GetRenderState(RS_SRCBLEND);
    const int32_t destination = GPUState_GetRenderState(RS_DESTBLEND);
    const int32_t destinationAlpha = GPUState_GetRenderState(RS_DESTBLENDALPHA);
    const bool blend = GPUState_GetRenderState(RS_ALPHABLENDENABLE) != 0 &&
                       (source == BLEND_SRC_ALPHA || source == BLEND_ZERO) &&
                       (destination == BLEND_INV_SRC_ALPHA || destination == BLEND_ONE) &&
                       (destinationAlpha == BLEND_INV_SRC_ALPHA || destinationAlpha == BLEND_ONE);
    const bool depthWritten =
        GPUState_GetRenderState(RS_ZTESTENABLE) != 0 && GPUState_GetRenderState(RS_ZWRITEENABLE) != 0;
    const bool point = GPUState_GetSamplerState(0, SS_MAGFILTER) == kPointFilter &&
                       GPUState_GetSamplerState(0, SS_MINFILTER) == kPointFilter;
    const int32_t mips = GPUState_GetSamplerState(0, SS_MIPENABLE);
    const bool oneLevel = mips == 0 || (mips == 2 && (texture->flags & GPUTEX_MARKED_FOR_MIPS) == 0);
    return blend && !depthWritten && GPUState_GetRenderState(RS_STENCILENABLE) == 0 && point && oneLevel;
}

bool TextureInk_TexelsMissPixelCentres(float x, float y, float xScale, float yScale)
{
    // Row vectors times the matrix: x' = x m0 + y m4 + z m8 + m12 over
    // w = x m3 + y m7 + z m11 + m15. Only a scale and a shift per axis
    // (no rotation, no perspective) keeps texels pixel-aligned rectangles.
    const Matrix wvp = Graphics_GetMatrix(MATRIX_WVP);
    const float* m = wvp.m;
    if (m[1] != 0.0f || m[4] != 0.0f || m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f)
        return false;
    // Clip space to pixels: half the viewport per unit; its whole-pixel
    // origin and which way y runs move no fraction off a half.
    const ViewRect viewport = Graphics_GetD3DViewport();
    const double z = Draw_GetDepth();
    const double halfWidth = viewport.width * 0.5;
    const double halfHeight = viewport.height * 0.5;
    const double left = (x * static_cast<double>(m[0]) + z * m[8] + m[12] + 1.0) * halfWidth;
    const double top = (y * static_cast<double>(m[5]) + z * m[9] + m[13] + 1.0) * halfHeight;
    return AxisMissesCentres(left, std::fabs(xScale * m[0] * halfWidth)) &&
           AxisMissesCentres(top, std::fabs(yScale * m[5] * halfHeight));
}

int TextureInk_Rects(const GPUTexture* texture, int x, int y, int width, int height, TextureInkRect* out, int capacity)
{
    const GPUTextureD3D* d3d = texture != nullptr ? texture->d3d : nullptr;
    if (d3d == nullptr || d3d->ink == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        x + width > d3d->inkColumns * TEXTURE_INK_CELL || y + height > d3d->inkRows * TEXTURE_INK_CELL)
        return -1;
    int count = 0;
    int previousRow = 0;  // the first rectangle that ends on the current row's top
    const int right = x + width;
    const int bottom = y + height;
    for (int cy = y / TEXTURE_INK_CELL; cy * TEXTURE_INK_CELL < bottom; ++cy) {
        const int top = std::max(y, cy * TEXTURE_INK_CELL);
        const int rowBottom = std::min(bottom, (cy + 1) * TEXTURE_INK_CELL);
        const uint8_t* cells = d3d->ink + static_cast<size_t>(cy) * d3d->inkColumns;
        const int rowStart = count;
        for (int cx = x / TEXTURE_INK_CELL; cx * TEXTURE_INK_CELL < right;) {
            if (cells[cx] == 0) {
                ++cx;
                continue;
            }
            const int left = std::max(x, cx * TEXTURE_INK_CELL);
            while (cx * TEXTURE_INK_CELL < right && cells[cx] != 0)
                ++cx;
            const int runRight = std::min(right, cx * TEXTURE_INK_CELL);
            bool joined = false;
            for (int r = previousRow; r < rowStart && !joined; ++r) {
                if (out[r].left == left && out[r].right == runRight && out[r].bottom == top) {
                    out[r].bottom = rowBottom;
                    joined = true;
                }
            }
            if (joined)
                continue;
            if (count == capacity)
                return -1;
            out[count++] = {left, top, runRight, rowBottom};
        }
        // Rectangles of earlier rows that did not grow here are closed.
        int open = rowStart;
        for (int r = previousRow; r < rowStart; ++r) {
            if (out[r].bottom == rowBottom)
                open = std::min(open, r);
        }
        previousRow = open;
    }
    return count;
}
