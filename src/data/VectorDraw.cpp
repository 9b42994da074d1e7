// Vector sprite drawing: frames item by item with clip items masking the
// items above them through the stencil buffer, one shape item at a time for
// draw_shape (with its own clip queue between a begin and an end call), the
// point test of collision_shape, and tiled frames. Subshapes go to the
// vertex batch as triangle lists, with an anti-alias fringe that fades the
// edge to transparent when that is switched on.
//
// Main thread only: the scratch arrays and the clip queue are module state.
#include <cmath>
#include <vector>

#include "data/Sprite.h"
#include "data/VectorSprite.h"
#include "console/Console.h"
#include "ds/MathFunctions.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/GraphicsView.h"
#include "render/RenderTarget.h"
#include "render/Shader.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"

namespace {

// Turns the shapes of vector sprites into coloured or textured triangles and hands them to the
// vertex batch. A frame draw or a shape draw builds a matrix from twips to the world and a set of
// tint values, and both end in the same shape routine, which picks a texture per subshape and
// emits its vertices. Clipping counts in the stencil buffer: a clip shape is drawn once to raise
// the count and again, with the same matrix, to lower it. Render states are saved before such a
// pass and put back after it, so callers keep their own settings.
constexpr int32_t kMaxPoints = 65536;
// Stencil comparison and operation values of the render-state cache.
constexpr int32_t kStencilAlways = 8, kStencilEqual = 3;
constexpr int32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;
constexpr int32_t kAddressWrap = 0, kAddressClamp = 1;

bool s_antiAlias = false;
// Scales the fringe width, from 0 to 1. At 0 the outer edge of the fringe falls on the shape's
// edge.
float s_antiAliasLevel = 1.0f;

// Scratch space for the world positions of one subshape, overwritten by the next. Vertex indices
// are read as uint16_t, so 65536 entries cover the whole index range.
std::vector<VectorPoint>& Transformed()
{
    static std::vector<VectorPoint> points(kMaxPoints);
    return points;
}
std::vector<VectorPoint>& FringePoints()
{
    static std::vector<VectorPoint> points(kMaxPoints);
    return points;
}

// Treats the point as a row vector with z 0, so the translation sits in elements 12 and 13. In a
// product the left matrix therefore applies first. There is no division by w.
VectorPoint Apply(const Matrix& m, float x, float y)
{
    return {x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]};
}

// Needed after tinting, where added colour can push a component past a byte: 198 plus 100 gives
// 298 and is cut to 255, while a negative sum becomes 0.
uint8_t Clamp255(int32_t v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// A script colour (0xBBGGRR) with an alpha of 0..1 as its four bytes.
void ColourBytes(uint32_t colour, float alpha, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(colour & 0xFF);
    out[1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
    out[2] = static_cast<uint8_t>((colour >> 16) & 0xFF);
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    // The cast cuts off the fraction: an alpha of 0.5 is 127.5 and becomes 127.
    out[3] = static_cast<uint8_t>(a * 255.0f);
}

// Puts component 0 in the lowest byte and alpha in the highest: 255, 128, 0, 255 gives 0xFF0080FF.
uint32_t Pack(const int32_t c[4])
{
    return static_cast<uint32_t>(Clamp255(c[0])) | static_cast<uint32_t>(Clamp255(c[1])) << 8 |
           static_cast<uint32_t>(Clamp255(c[2])) << 16 | static_cast<uint32_t>(Clamp255(c[3])) << 24;
}

// The render states a stencil pass changes, as they were before it.
struct SavedStates {
    // Save has to run before Restore, and also before StencilReader, which takes the caller's
    // colour and depth write settings from here.
    int32_t zWrite, colourWrite, stencilEnable, stencilPass, stencilFunc, stencilRef;
    void Save()
    {
        zWrite = GPUState_GetRenderState(RS_ZWRITEENABLE);
        colourWrite = GPUState_GetRenderState(RS_COLORWRITEENABLE);
        stencilEnable = GPUState_GetRenderState(RS_STENCILENABLE);
        stencilPass = GPUState_GetRenderState(RS_STENCILPASS);
        stencilFunc = GPUState_GetRenderState(RS_STENCILFUNC);
        stencilRef = GPUState_GetRenderState(RS_STENCILREF);
    }
    void Restore() const
    {
        GPUState_SetRenderState(RS_ZWRITEENABLE, zWrite);
        GPUState_SetRenderState(RS_COLORWRITEENABLE, colourWrite);
        GPUState_SetRenderState(RS_STENCILENABLE, stencilEnable);
        GPUState_SetRenderState(RS_STENCILPASS, stencilPass);
        GPUState_SetRenderState(RS_STENCILFUNC, stencilFunc);
        GPUState_SetRenderState(RS_STENCILREF, stencilRef);
    }
};

// A clip shape that writes the stencil (op increment) or undoes it
// (decrement) without touching colour or depth.
void StencilWriter(int32_t operation)
{
    // The test passes whatever the count is, so the shape changes the count over its whole area.
    // Colour and depth writes go off because the clip itself must stay invisible.
    GPUState_SetRenderState(RS_STENCILENABLE, 1);
    GPUState_SetRenderState(RS_STENCILFUNC, kStencilAlways);
    GPUState_SetRenderState(RS_STENCILPASS, operation);
    GPUState_SetRenderState(RS_COLORWRITEENABLE, 0);
    GPUState_SetRenderState(RS_ZWRITEENABLE, 0);
}

// Drawing under the open clips: only where all of them were drawn.
void StencilReader(int32_t openClips, const SavedStates& saved)
{
    // A pixel's count is the number of open clips covering it. With two open, a pixel inside both
    // holds 2 and passes, and one inside a single clip holds 1 and fails. Keeping the value on a
    // pass stops ordinary items from disturbing the count. The stencil test stays enabled from the
    // writer that ran before.
    GPUState_SetRenderState(RS_STENCILREF, openClips);
    GPUState_SetRenderState(RS_STENCILFUNC, kStencilEqual);
    GPUState_SetRenderState(RS_STENCILPASS, kStencilKeep);
    GPUState_SetRenderState(RS_COLORWRITEENABLE, saved.colourWrite);
    GPUState_SetRenderState(RS_ZWRITEENABLE, saved.zWrite);
}

// Holds the address modes of sampler 0 for a scope. Gradient and bitmap fills change them per
// subshape, and the destructor puts them back on whichever path the draw leaves.
struct SamplerSave {
    int32_t u, v;
    SamplerSave() : u(GPUState_GetSamplerState(0, SS_ADDRESSU)), v(GPUState_GetSamplerState(0, SS_ADDRESSV)) {}
    ~SamplerSave()
    {
        GPUState_SetSamplerState(0, SS_ADDRESSU, u);
        GPUState_SetSamplerState(0, SS_ADDRESSV, v);
    }
};

// Scales twips to pixels first, then turns about the origin, then moves to x, y. With the move
// before the turn, the position itself would swing around the origin.
Matrix PlacementMatrix(float x, float y, float xScale, float yScale, float angle)
{
    return Matrix_Multiply(
        Matrix_Multiply(Matrix_Scaling(VECTOR_TWIP * xScale, VECTOR_TWIP * yScale, 1.0f), Matrix_RotationZ(angle)),
        Matrix_Translation(x, y, 0.0f));
}

// Maps gradient space to texture space: -16384 becomes 0, 0 becomes 0.5 and 16384 becomes 1.
Matrix GradientMatrix()
{
    Matrix g = Matrix_Identity();
    g.m[0] = g.m[5] = 1.0f / 32768.0f;
    g.m[12] = g.m[13] = 0.5f;
    return g;
}

// The fringe width in twips that makes one pixel of the render target,
// times the anti-alias level.
float AntiAliasScale(const Matrix& m)
{
    // The world, view and projection matrices are read at each call, so the width follows the
    // current view.
    const Matrix wvp =
        Matrix_Multiply(Matrix_Multiply(Graphics_GetMatrix(MATRIX_WORLD), Graphics_GetMatrix(MATRIX_VIEW)),
                        Graphics_GetMatrix(MATRIX_PROJECTION));
    const Matrix full = Matrix_Multiply(m, wvp);
    // Without a render target the screen copy gives the size, and without either the size counts
    // as 1 by 1.
    const GPUTexture* target = RenderTarget_Get(0) != nullptr ? RenderTarget_Get(0) : GPUTexture_GetScreenCopy();
    const float tw = target != nullptr ? static_cast<float>(target->width) : 1.0f;
    const float th = target != nullptr ? static_cast<float>(target->height) : 1.0f;
    // The same depth that Emit writes into the vertices, as under a perspective projection the
    // size on screen depends on it.
    const float z = Draw_GetDepth();
    auto project = [&](float x, float y, float* px, float* py) {
        const float* f = full.m;
        const float cx = x * f[0] + y * f[4] + z * f[8] + f[12];
        const float cy = x * f[1] + y * f[5] + z * f[9] + f[13];
        float w = x * f[3] + y * f[7] + z * f[11] + f[15];
        // Stands in for a zero w, so the division below is defined.
        w = w != 0.0f ? w : 1.0f;
        *px = cx / w * tw;
        *py = cy / w * th;
    };
    float ox, oy, ux, uy, vx, vy;
    // Projects the origin and one unit step along x and y; the distances between the results show
    // how large a unit of the shape is on the target.
    project(0, 0, &ox, &oy);
    project(1, 0, &ux, &uy);
    project(0, 1, &vx, &vy);
    const float lu = std::hypot(ux - ox, uy - oy);
    const float lv = std::hypot(vx - ox, vy - oy);
    // Projected coordinates run from -1 to 1, a span of 2, so a length times the target size is
    // twice the pixels. The longer of the two steps decides, which keeps the fringe from growing
    // too wide on the more stretched axis.
    const float half = (lu > lv ? lu : lv) * 0.5f;
    // If a unit covers 0.05 pixel, the length is 0.1, half is 0.05 and the width is 20 units at
    // level 1, or 10 at level 0.5. A shape squashed to nothing uses a width of 1 times the level.
    return (half > 0.0f ? 1.0f / half : 1.0f) * s_antiAliasLevel;
}

// What a shape is drawn with besides its own records.
struct ShapeColours {
    // The colour and fringe bytes tint the fill, then the multipliers scale the result in 256ths,
    // then the adds are added. The last three are wider than a byte because sums are clamped
    // later, in Pack.
    uint8_t colour[4];
    uint8_t fringe[4];
    int32_t multipliers[4];
    int32_t adds[4];
    int32_t fringeAdds[4];
};

// When use is set, solid fills carry this texture, and their vertices all share the one coordinate
// u, v.
struct SpriteTexture {
    bool use = false;
    GPUTexture* texture = nullptr;
    float u = 0, v = 0;
};

// A vertex before batching. It has no depth, since Emit gives the whole shape the current one.
struct VertexOut {
    float x, y, u, v;
    uint32_t colour;
};

// A clip shape of draw_shape waiting for its depth to pass.
struct QueuedClip {
    // Keeps what is needed to draw the clip a second time over the same pixels, whatever the later
    // calls pass. The item is looked up again by id, and the sprite is not owned, so it must
    // outlive its entry in the queue.
    int32_t id, clipDepth, depth;
    Matrix matrix;
    ShapeColours colours;
    SpriteTexture texture;
    CSprite* sprite;
};
std::vector<QueuedClip> s_clips;
// Filled by the begin call, read whenever a clip is opened or closed, and restored by the end
// call.
SavedStates s_beginStates;

}  // namespace

void VectorDraw_SetAntiAlias(bool on)
{
    s_antiAlias = on;
}

void VectorDraw_SetAntiAliasLevel(float level)
{
    s_antiAliasLevel = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
}

float VectorDraw_AntiAliasLevel()
{
    return s_antiAliasLevel;
}

namespace {

// The sprite's first page entry's texture while a script shader is in use:
// the shader then samples the sprite's own page.
SpriteTexture SpriteTextureFor(const CSprite& sprite)
{
    SpriteTexture t;
    if (Shader_CurrentProgram() == nullptr || sprite.pageEntries == nullptr || sprite.vectorEntryCount < 1 ||
        sprite.pageEntries[0] == nullptr)
        return t;
    const TexturePageEntry* entry = sprite.pageEntries[0];
    if (!Texture_Exists(entry->texture))
        return t;
    t.texture = Texture_GetGPUTexture(entry->texture);
    if (t.texture == nullptr || t.texture->width <= 0 || t.texture->height <= 0)
        return t;
    // Set last, so the early returns above leave the result marked as unused even if the texture
    // is already filled in.
    t.use = true;
    // Top left corner of the entry in texture coordinates: x 256 on a page 1024 wide gives 0.25.
    t.u = static_cast<float>(entry->x) / static_cast<float>(t.texture->width);
    t.v = static_cast<float>(entry->y) / static_cast<float>(t.texture->height);
    return t;
}

// The page entry at index of a vector sprite's list, with its texture; null
// when either is missing.
const TexturePageEntry* VectorEntry(const CSprite& sprite, int32_t index, GPUTexture** texture)
{
    // Callers must go by the returned entry and not by the texture, which may have been written
    // even when the result is null.
    if (index < 0 || index >= sprite.vectorEntryCount || sprite.pageEntries == nullptr ||
        sprite.pageEntries[index] == nullptr || !Texture_Exists(sprite.pageEntries[index]->texture))
        return nullptr;
    *texture = Texture_GetGPUTexture(sprite.pageEntries[index]->texture);
    return *texture != nullptr && (*texture)->width > 0 && (*texture)->height > 0 ? sprite.pageEntries[index] : nullptr;
}

// The texture and texture matrix of a gradient or bitmap fill; false when
// the fill has nothing to draw with.
bool FillTexture(const CSprite& sprite, const VectorFillStyle& fill, GPUTexture** texture, Matrix* t, int32_t* address)
{
    *address = kAddressClamp;
    // Gradients keep the clamp mode set above, so the end colours continue past the gradient's
    // range.
    if (fill.kind == VECTOR_FILL_GRADIENT) {
        const Matrix base = Matrix_Multiply(fill.fillMatrix, GradientMatrix());
        // A negative index means the gradient has a texture of its own, where 0 to 1 spans the
        // whole width and the base matrix is enough.
        if (fill.pageEntryIndex < 0) {
            *texture = fill.texture;
            *t = base;
            return *texture != nullptr;
        }
        const TexturePageEntry* e = VectorEntry(sprite, fill.pageEntryIndex, texture);
        if (e == nullptr)
            return false;
        // On a shared page 0 to 1 is squeezed into the entry, less one texel so that neighbours
        // are not reached. An entry 256 wide at x 512 on a page of 1024 maps 0 to 512/1024 and 1
        // to 767/1024.
        const float w = static_cast<float>((*texture)->width), h = static_cast<float>((*texture)->height);
        *t = Matrix_Multiply(Matrix_Multiply(base, Matrix_Scaling((e->width - 1) / w, (e->height - 1) / h, 1.0f)),
                             Matrix_Translation(e->x / w, e->y / h, 0.0f));
        return true;
    }
    // A bitmap fill names another item of the same sprite. The index and the item's type are
    // checked before the cast below.
    if (fill.bitmapItemIndex < 0 || fill.bitmapItemIndex >= sprite.vectorItemCount)
        return false;
    const VectorItem* item = sprite.vectorItems[fill.bitmapItemIndex];
    if (item->type != VECTOR_ITEM_BITMAP)
        return false;
    const auto* bitmap = static_cast<const VectorBitmap*>(item);
    *address = fill.bitmapFillMode == 0 || fill.bitmapFillMode == 2 ? kAddressWrap : kAddressClamp;
    if (bitmap->pageEntryIndex < 0) {
        // The fill matrix yields bitmap pixels, so dividing by the texture size gives coordinates
        // from 0 to 1. The size check prevents a division by zero.
        if (bitmap->texture == nullptr || bitmap->texture->width <= 0 || bitmap->texture->height <= 0)
            return false;
        *texture = bitmap->texture;
        *t = Matrix_Multiply(fill.fillMatrix, Matrix_Scaling(1.0f / static_cast<float>(bitmap->texture->width),
                                                             1.0f / static_cast<float>(bitmap->texture->height), 1.0f));
        return true;
    }
    const TexturePageEntry* e = VectorEntry(sprite, bitmap->pageEntryIndex, texture);
    if (e == nullptr || e->width <= 0 || e->height <= 0 || e->originalWidth <= 0 || e->originalHeight <= 0)
        return false;
    // The entry may be stored smaller than the original, so its offset is first expressed in
    // original pixels and then scaled down with the rest. For an original width of 200 stored as
    // 100 at x 50, pixel 200 becomes (200 + 100) * 0.5, which is texel 150, the entry's right end.
    const float w = static_cast<float>((*texture)->width), h = static_cast<float>((*texture)->height);
    const float uw = static_cast<float>(e->originalWidth), uh = static_cast<float>(e->originalHeight);
    *t = Matrix_Multiply(
        Matrix_Multiply(fill.fillMatrix, Matrix_Translation(e->x * uw / e->width, e->y * uh / e->height, 0.0f)),
        Matrix_Scaling(e->width / uw / w, e->height / uh / h, 1.0f));
    return true;
}

// Emits count vertices (a whole number of triangles) in requests no larger
// than the batch allows.
void Emit(const std::vector<VertexOut>& vertices, GPUTexture* texture, bool textured)
{
    // Rounded down to a multiple of 3 so that no triangle is split between requests. With a batch
    // of 1000 the limit is 999, and 2400 vertices go out as 999, 999 and 402. The batch has to
    // hold at least three vertices, or the loop would not advance.
    const int32_t limit = (VertexBuilder_MaxBatchVertices() / 3) * 3;
    const float z = Draw_GetDepth();
    for (size_t start = 0; start < vertices.size(); start += static_cast<size_t>(limit)) {
        const int32_t n = static_cast<int32_t>(
            vertices.size() - start < static_cast<size_t>(limit) ? vertices.size() - start : limit);
        // The two vertex formats order their members differently: texture coordinates and colour
        // come before the position in one, and the colour comes last in the other.
        if (textured) {
            auto* v = static_cast<Vertex24*>(
                VertexBuilder_AllocVertices(PR_TRIANGLELIST, texture, VERTEX_FORMAT_TEXTURED, n));
            for (int32_t i = 0; i < n; ++i) {
                const VertexOut& o = vertices[start + static_cast<size_t>(i)];
                v[i] = {o.u, o.v, o.colour, o.x, o.y, z};
            }
        } else {
            auto* v =
                static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, nullptr, VERTEX_FORMAT_COLOUR, n));
            for (int32_t i = 0; i < n; ++i) {
                const VertexOut& o = vertices[start + static_cast<size_t>(i)];
                v[i] = {o.x, o.y, z, o.colour};
            }
        }
    }
}

// One shape item through the matrix m (twips to the world): every filled
// subshape's fringe, then its triangles.
void DrawVectorShape(const CSprite& sprite, const VectorItem* item, const Matrix& m, float aaScale, bool aa,
                     const SpriteTexture& spriteTexture, const ShapeColours& c)
{
    // Also covers an id lookup that found nothing and items of other types, such as bitmaps, which
    // draw nothing by themselves.
    if (item == nullptr || item->type != VECTOR_ITEM_SHAPE)
        return;
    const auto* shape = static_cast<const VectorShape*>(item);
    std::vector<VectorPoint>& points = Transformed();
    std::vector<VectorPoint>& fringe = FringePoints();
    std::vector<VertexOut> out;
    for (const VectorStyleGroup& group : shape->groups) {
        for (const VectorSubshape& s : group.subshapes) {
            if (s.fillStyleIndex < 0 || s.TriangleCount() < 1)
                continue;
            // Guards the fixed scratch array. The subshape is skipped as a whole and the rest of
            // the shape is still drawn.
            if (s.vertices.size() > static_cast<size_t>(kMaxPoints)) {
                DebugConsole->Output("SWF subshape has too many verts!!");
                continue;
            }
            for (size_t i = 0; i < s.vertices.size(); ++i)
                points[i] = Apply(m, s.vertices[i].x, s.vertices[i].y);
            const bool withFringe = aa && !s.fringeOffsets.empty() && s.FringeEdgeCount() > 0;
            if (withFringe) {
                if (s.fringeOffsets.size() > static_cast<size_t>(kMaxPoints)) {
                    DebugConsole->Output("SWF subshape has too many aa verts!!");
                    continue;
                }
                for (size_t i = 0; i < s.fringeOffsets.size() && i < s.vertices.size(); ++i) {
                    const VectorPoint& o = s.fringeOffsets[i];
                    // An offset is a direction, so it goes through the scale and rotation part of
                    // the matrix without the translation, then gets the fringe width.
                    fringe[i] = {points[i].x + aaScale * (o.x * m.m[0] + o.y * m.m[4]),
                                 points[i].y + aaScale * (o.x * m.m[1] + o.y * m.m[5])};
                }
            }
            const VectorFillStyle* fill = group.fillStyles[static_cast<size_t>(s.fillStyleIndex)];
            if (fill == nullptr)
                continue;
            int32_t f[4], e[4];
            for (int32_t k = 0; k < 4; ++k) {
                if (fill->kind == VECTOR_FILL_SOLID) {
                    // A fill byte of 200 with a tint of 255 gives 200 * 255 / 256 = 199, and a
                    // multiplier of 255 makes that 198. Dividing by 256 means that a multiplier of
                    // 256, not 255, leaves a value unchanged.
                    const int32_t solid = static_cast<int32_t>((fill->colour >> (8 * k)) & 0xFF);
                    const int32_t fv = solid * c.colour[k] / 256;
                    const int32_t ev = solid * c.fringe[k] / 256;
                    f[k] = c.adds[k] + c.multipliers[k] * fv / 256;
                    e[k] = c.fringeAdds[k] + c.multipliers[k] * ev / 256;
                } else {
                    // Gradients and bitmaps get their colour from the texture, so the vertex
                    // colour holds the tint alone.
                    f[k] = c.adds[k] + c.multipliers[k] * c.colour[k] / 256;
                    e[k] = c.fringeAdds[k] + c.multipliers[k] * c.fringe[k] / 256;
                }
            }
            const uint32_t fillColour = Pack(f), fringeColour = Pack(e);
            GPUTexture* texture = spriteTexture.use ? spriteTexture.texture : nullptr;
            Matrix t = Matrix_Identity();
            bool textured = spriteTexture.use;
            // A gradient or bitmap replaces the sprite's page texture chosen above. If it has
            // nothing to draw with, the subshape is left out, fringe included.
            if (fill->kind != VECTOR_FILL_SOLID) {
                int32_t address = kAddressClamp;
                if (!FillTexture(sprite, *fill, &texture, &t, &address))
                    continue;
                GPUState_SetSamplerState(0, SS_ADDRESSU, address);
                GPUState_SetSamplerState(0, SS_ADDRESSV, address);
                textured = true;
            }
            // Takes the point twice: p is where it lands in the world, and sx, sy is its place in
            // the shape's own space. Fill coordinates come from the latter, so the fill moves,
            // turns and scales with the shape.
            auto vertex = [&](const VectorPoint& p, float sx, float sy, uint32_t colour) {
                VertexOut o{p.x, p.y, spriteTexture.u, spriteTexture.v, colour};
                if (fill->kind != VECTOR_FILL_SOLID) {
                    const VectorPoint uv = Apply(t, sx, sy);
                    o.u = uv.x;
                    o.v = uv.y;
                }
                out.push_back(o);
            };
            // The buffer is emptied per subshape because each one may need a different texture and
            // is emitted by itself.
            out.clear();
            if (withFringe) {
                for (int32_t i = 0; i < s.FringeEdgeCount(); ++i) {
                    const uint16_t a = s.fringeEdges[2 * static_cast<size_t>(i)];
                    const uint16_t b = s.fringeEdges[2 * static_cast<size_t>(i) + 1];
                    const VectorPoint& va = s.vertices[a];
                    const VectorPoint& vb = s.vertices[b];
                    // The outer points are also worked out in the shape's own space with the same
                    // width, so a textured fill runs on into the fringe without a jump.
                    const VectorPoint fa = {va.x + aaScale * s.fringeOffsets[a].x,
                                            va.y + aaScale * s.fringeOffsets[a].y};
                    const VectorPoint fb = {vb.x + aaScale * s.fringeOffsets[b].x,
                                            vb.y + aaScale * s.fringeOffsets[b].y};
                    // An edge becomes a strip of two triangles, six vertices in all: a, b, outer a
                    // and outer a, b, outer b. The colour runs from the fill on the edge to the
                    // fringe colour outside.
                    vertex(points[a], va.x, va.y, fillColour);
                    vertex(points[b], vb.x, vb.y, fillColour);
                    vertex(fringe[a], fa.x, fa.y, fringeColour);
                    vertex(fringe[a], fa.x, fa.y, fringeColour);
                    vertex(points[b], vb.x, vb.y, fillColour);
                    vertex(fringe[b], fb.x, fb.y, fringeColour);
                }
            }
            for (uint16_t index : s.triangles)
                vertex(points[index], s.vertices[index].x, s.vertices[index].y, fillColour);
            Emit(out, texture, textured);
        }
    }
}

// A placed item of a frame through the frame's matrix.
void DrawVectorItem(const CSprite& sprite, const VectorPlacedItem& placed, const Matrix& frameMatrix,
                    const uint8_t colour[4], const uint8_t fringe[4], bool aa)
{
    // The item's own placement applies first, then that of the frame.
    const Matrix m = Matrix_Multiply(placed.matrix, frameMatrix);
    const float aaScale = aa ? AntiAliasScale(m) : 1.0f;
    if (!placed.visible)
        return;
    ShapeColours c;
    for (int32_t k = 0; k < 4; ++k) {
        c.colour[k] = colour[k];
        c.fringe[k] = fringe[k];
        c.multipliers[k] = placed.multipliers[k];
        c.adds[k] = placed.adds[k];
        c.fringeAdds[k] = placed.fringeAdds[k];
    }
    DrawVectorShape(sprite, sprite.vectorItems[placed.itemIndex], m, aaScale, aa, SpriteTextureFor(sprite), c);
}

}  // namespace

void CSprite::DrawVectorFrame(int32_t n, float xo, float yo, float x, float y, float xScale, float yScale, float angle,
                              uint32_t colour, float alpha)
{
    if (vectorItems == nullptr || vectorTimeline == nullptr || vectorTimeline->frames.empty())
        return;
    SavedStates saved;
    saved.Save();
    SamplerSave samplers;
    // Wraps n into the frame list, which the check above has shown to hold at least one frame.
    const VectorFrame& frame =
        vectorTimeline
            ->frames[static_cast<size_t>(Sprite_WrapFrame(n, static_cast<int32_t>(vectorTimeline->frames.size())))];
    uint8_t colourBytes[4], fringeBytes[4];
    ColourBytes(colour, alpha, colourBytes);
    for (int32_t k = 0; k < 3; ++k)
        fringeBytes[k] = colourBytes[k];
    // The fringe keeps the colour and has alpha 0, so the edge fades out without changing hue.
    fringeBytes[3] = 0;
    // The origin is moved in twips before scaling and rotation, which makes it the pivot. With xo
    // 16 and an xScale of 2, the shape's zero point lands 32 pixels left of x.
    const Matrix frameMatrix = Matrix_Multiply(Matrix_Translation(-xo / VECTOR_TWIP, -yo / VECTOR_TWIP, 0.0f),
                                               PlacementMatrix(x, y, xScale, yScale, angle));
    // Points into the frame's item list, which stays unchanged during the loop. Its size is the
    // count the stencil test compares with.
    std::vector<const VectorPlacedItem*> open;
    for (const VectorPlacedItem& item : frame.items) {
        // Clips whose range ends below this item are undone first.
        for (size_t i = 0; i < open.size();) {
            // A clip with clipDepth 5 covers items up to depth 5 and is closed by the first item
            // at 6 or above. After an erase the next clip slides into place i, so i must not
            // advance.
            if (open[i]->clipDepth >= item.depth) {
                ++i;
                continue;
            }
            StencilWriter(kStencilDecrement);
            DrawVectorItem(*this, *open[i], frameMatrix, colourBytes, fringeBytes, false);
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            StencilReader(static_cast<int32_t>(open.size()), saved);
        }
        const bool clip = item.clipDepth > 0;
        if (clip) {
            // The clip joins the list before it is drawn, so the reader set up after it already
            // expects the raised count. The writer comes after the closing loop, which may have
            // left reader states behind.
            open.push_back(&item);
            StencilWriter(kStencilIncrement);
        }
        // With no clip open there is nothing to compare with, so the test goes off.
        if (open.empty())
            GPUState_SetRenderState(RS_STENCILENABLE, 0);
        // Clips are drawn without a fringe, because the stencil ignores alpha and would count the
        // fringe as covered. Undoing them also leaves it out, so both passes touch the same
        // pixels.
        DrawVectorItem(*this, item, frameMatrix, colourBytes, fringeBytes, s_antiAlias && !clip);
        if (clip)
            StencilReader(static_cast<int32_t>(open.size()), saved);
    }
    // Clips still open after the last item are undone before the states return, so their counts do
    // not mask later drawing.
    for (const VectorPlacedItem* item : open) {
        StencilWriter(kStencilDecrement);
        DrawVectorItem(*this, *item, frameMatrix, colourBytes, fringeBytes, false);
    }
    saved.Restore();
}

void CSprite::DrawVectorTiled(int32_t n, float x, float y, float xScale, float yScale, bool tileHorizontally,
                              bool tileVertically, float regionLeft, float regionTop, float regionWidth,
                              float regionHeight, uint32_t colour, float alpha)
{
    // A scale this small would ask for more tiles than any target holds.
    if (std::fabs(xScale) < 0.0001f || std::fabs(yScale) < 0.0001f)
        return;
    // Tile size in pixels, positive for mirrored sprites as well.
    const float tw = std::fabs(xScale) * static_cast<float>(width);
    const float th = std::fabs(yScale) * static_cast<float>(height);
    if (tw <= 0.0f || th <= 0.0f)
        return;
    // Distance from a tile's left edge to its drawing position. For width 100 and origin 30 it is
    // 30 at scale 1, and -30 + 100 = 70 at scale -1, where the sprite extends to the other side.
    const float ox = static_cast<float>(xOrigin) * xScale + (xScale < 0 ? tw : 0.0f);
    const float oy = static_cast<float>(yOrigin) * yScale + (yScale < 0 ? th : 0.0f);
    if (!tileHorizontally)
        regionLeft = 0;
    if (!tileVertically)
        regionTop = 0;
    // Finds the drawing position of the first tile, whose edge lies on the region's start or less
    // than one tile before it. For p 250, region 0, o 30 and size 100, s is 220, wraps to 20 and
    // becomes -80, so the result is -50.
    auto start = [](float p, float region, float o, float size) {
        float s = p - region - o;
        s = (s / size - std::floor(s / size)) * size;
        if (s > 0)
            s -= size;
        return o + region + s;
    };
    const float sx = start(x, regionLeft, ox, tw);
    const float sy = start(y, regionTop, oy, th);
    // The extra column makes up for the part of the first tile before the region. A region 320
    // wide with tiles of 100 takes 4 + 1 = 5, which from -80 reaches 420.
    const int32_t columns = tileHorizontally ? static_cast<int32_t>(std::ceil(regionWidth / tw)) + 1 : 1;
    const int32_t rows = tileVertically ? static_cast<int32_t>(std::ceil(regionHeight / th)) + 1 : 1;
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j)
            DrawVectorFrame(n, static_cast<float>(xOrigin), static_cast<float>(yOrigin), sx + j * tw, sy + i * th,
                            xScale, yScale, 0.0f, colour, alpha);
    }
}

void CSprite::DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xScale, float yScale,
                        float angle, uint32_t colour1, uint32_t colour2, float alpha)
{
    // This comes before the begin and end handling, so those calls have an effect only through a
    // sprite that has vector data.
    if (vectorItems == nullptr || vectorTimeline == nullptr)
        return;
    if (id == VECTOR_SHAPE_BEGIN) {
        s_beginStates.Save();
        return;
    }
    if (id == VECTOR_SHAPE_END) {
        // Queued clips may belong to other sprites than this one, so each is drawn through the
        // sprite it was queued with. The states are restored last, as undoing the clips changes
        // them.
        for (const QueuedClip& clip : s_clips) {
            StencilWriter(kStencilDecrement);
            DrawVectorShape(*clip.sprite, clip.sprite->FindVectorItem(clip.id), clip.matrix, 1.0f, false, clip.texture,
                            clip.colours);
        }
        s_clips.clear();
        s_beginStates.Restore();
        return;
    }
    // An id no item has draws nothing (and changes no state).
    const VectorItem* item = FindVectorItem(id);
    if (item == nullptr)
        return;
    SamplerSave samplers;
    const Matrix m = PlacementMatrix(x, y, xScale, yScale, angle);
    const SpriteTexture texture = SpriteTextureFor(*this);
    ShapeColours c;
    uint8_t second[4];
    ColourBytes(colour1, alpha, c.colour);
    ColourBytes(colour2, alpha, second);
    // Colour 1 tints the fill and colour 2 is added on top: a fill byte of 200 with 255 in colour
    // 1 and 50 in colour 2 gives 198 + 50 = 248.
    for (int32_t k = 0; k < 4; ++k) {
        c.fringe[k] = k < 3 ? c.colour[k] : 0;
        c.multipliers[k] = 255;
        c.adds[k] = second[k];
        // The fringe fades to nothing whatever colour 2 adds.
        c.fringeAdds[k] = k < 3 ? second[k] : 0;
    }
    // Closes clips by the same depth rule as a frame does. A closed clip does not come back, so
    // calls should arrive in ascending depth for clipping to hold.
    for (size_t i = 0; i < s_clips.size();) {
        if (s_clips[i].clipDepth >= depth) {
            ++i;
            continue;
        }
        // A reference into the queue, valid until the erase below, so the drawing has to come
        // first.
        const QueuedClip& clip = s_clips[i];
        StencilWriter(kStencilDecrement);
        DrawVectorShape(*clip.sprite, clip.sprite->FindVectorItem(clip.id), clip.matrix, 1.0f, false, clip.texture,
                        clip.colours);
        s_clips.erase(s_clips.begin() + static_cast<std::ptrdiff_t>(i));
        // Uses the states kept by the begin call, which must have run before clips are used;
        // otherwise colour and depth writes would not be the caller's.
        StencilReader(static_cast<int32_t>(s_clips.size()), s_beginStates);
    }
    const bool clip = clipDepth >= 1;
    if (clip) {
        // Stores the matrix and colours of this call, because the clip is drawn again later from
        // another call or from the end call.
        s_clips.push_back(QueuedClip{id, clipDepth, depth, m, c, texture, this});
        StencilWriter(kStencilIncrement);
    }
    if (s_clips.empty())
        GPUState_SetRenderState(RS_STENCILENABLE, 0);
    const bool aa = s_antiAlias && !clip;
    DrawVectorShape(*this, item, m, aa ? AntiAliasScale(m) : 1.0f, aa, texture, c);
    if (clip)
        StencilReader(static_cast<int32_t>(s_clips.size()), s_beginStates);
}

// Moves the shape's points to the world and tests px, py against its filled triangles, stopping at
// the first hit. Clips and the fringe play no part and no render state changes, but the scratch
// array shared with drawing is overwritten.
bool CSprite::CollisionShapePoint(int32_t id, float x, float y, float xScale, float yScale, float angle, float px,
                                  float py) const
{
    const VectorItem* item = FindVectorItem(id);
    if (item == nullptr || item->type != VECTOR_ITEM_SHAPE)
        return false;
    const Matrix m = PlacementMatrix(x, y, xScale, yScale, angle);
    std::vector<VectorPoint>& points = Transformed();
    for (const VectorStyleGroup& group : static_cast<const VectorShape*>(item)->groups) {
        for (const VectorSubshape& s : group.subshapes) {
            if (s.fillStyleIndex < 0 || s.TriangleCount() < 1)
                continue;
            // Looks at no more points than the scratch array holds. An oversized subshape is still
            // tested, with triangles that reach past the limit passed over below.
            const size_t count = s.vertices.size() < static_cast<size_t>(kMaxPoints) ? s.vertices.size() : kMaxPoints;
            for (size_t i = 0; i < count; ++i)
                points[i] = Apply(m, s.vertices[i].x, s.vertices[i].y);
            for (size_t t = 0; t + 2 < s.triangles.size(); t += 3) {
                const uint16_t a = s.triangles[t], b = s.triangles[t + 1], c = s.triangles[t + 2];
                if (a >= count || b >= count || c >= count)
                    continue;
                if (PointInTriangle(px, py, points[a].x, points[a].y, points[b].x, points[b].y, points[c].x,
                                    points[c].y))
                    return true;
            }
        }
    }
    return false;
}
