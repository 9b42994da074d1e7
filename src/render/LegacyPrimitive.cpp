// The legacy 3D primitives and shapes (see LegacyPrimitive.h).
#include "render/LegacyPrimitive.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "render/DrawState.h"
#include "render/GPUTexture.h"
#include "render/GraphicsRecorder.h"
#include "render/GraphicsState.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/RuntimeError.h"

namespace {

// The single primitive being collected. Vertices gather here between D3DPrim_Begin and
// D3DPrim_End, so two primitives cannot be open at once; the shapes use the same storage.
struct D3DPrimitive {
    int kind = 0;
    // -1 stands for no texture.
    int textureId = -1;
    // Set only for a texture page entry; when null, texture coordinates are stored as given.
    const TexturePageEntry* entry = nullptr;
    // Divisors for mapping into the page, kept at 1 or more so that the division in Add is
    // defined.
    float pageWidth = 1.0f, pageHeight = 1.0f;
    Vertex36 vertices[D3DPRIM_MAX_VERTICES];
    int count = 0;
    // The count at which Add sends what it has; it must not exceed the size of the array.
    int limit = D3DPRIM_MAX_VERTICES;
};

D3DPrimitive s_prim;

// Bit 0 clear marks the vertex as using the draw colour, which is how GraphicsRecorder_Recolour
// finds it: 0xFFFFFFFF becomes 0xFFFFFFFE.
uint32_t DrawColour()
{
    return Draw_GetColour() & ~1u;
}

// Bit 0 is set, so a recorded vertex with its own colour cannot match the remembered draw colour
// and survives recolouring. Colour 0x0000FE with alpha 0.5 gives 127 for alpha, hence 0x7F0000FF.
uint32_t ExplicitColour(uint32_t colour, float alpha)
{
    float a = alpha;
    // Written as a negated test so that a NaN also becomes 0.
    if (!(a > 0.0f))
        a = 0.0f;
    if (a > 1.0f)
        a = 1.0f;
    return static_cast<uint32_t>(a * 255.0f) << 24 | ((colour | 1u) & 0xFFFFFFu);
}

// Sends a full primitive and restarts it with the vertices its next part needs, so a long strip or
// fan continues without a gap. It relies on D3DPrim_End leaving the array and count in place.
void FlushIfFull()
{
    D3DPrim_End();
    Vertex36* v = s_prim.vertices;
    const int sent = s_prim.count;
    switch (s_prim.kind) {
    case 3: // line strip: go on from the last point
        v[0] = v[sent - 1];
        s_prim.count = 1;
        break;
    case 5: { // triangle strip: go on from the last edge, facing kept
        // Copied out first, because the writes to the front of the array could overlap the tail
        // for a very short strip.
        const Vertex36 secondLast = v[sent - 2];
        const Vertex36 last = v[sent - 1];
        v[0] = secondLast;
        // After an odd count the next triangle would have been an odd one, which winds the other
        // way. Doubling the first vertex adds one empty triangle and restores that parity: 5 sent
        // vertices continue as v3, v3, v4.
        if (sent % 2 != 0) {
            v[1] = secondLast;
            v[2] = last;
            s_prim.count = 3;
        } else {
            v[1] = last;
            s_prim.count = 2;
        }
        break;
    }
    // v[0] still holds the centre, so only the last rim point has to be moved.
    case 6: // fan: the centre and the last rim point
        v[1] = v[sent - 1];
        s_prim.count = 2;
        break;
    // Points and lists share nothing between elements and restart empty. An unknown kind also
    // lands here: its vertices are dropped, but the array does not overrun.
    default:
        s_prim.count = 0;
        break;
    }
}

void Add(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v)
{
    // Tested before storing, so there is room for the vertex written below.
    if (s_prim.count >= s_prim.limit)
        FlushIfFull();
    if (s_prim.entry != nullptr) {
        // Turns coordinates within the image into coordinates on its page. For a 64 wide crop at x
        // 128 on a 256 wide page, u 0.5 gives (32 + 128) / 256 = 0.625.
        u = (u * s_prim.entry->cropWidth + s_prim.entry->x) / s_prim.pageWidth;
        v = (v * s_prim.entry->cropHeight + s_prim.entry->y) / s_prim.pageHeight;
    }
    s_prim.vertices[s_prim.count++] = {x, y, z, nx, ny, nz, colour, u, v};
}

// The shapes' vertices: the draw colour, texture coordinates mapped as the
// vertex calls map them.
void Put(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Add(x, y, z, nx, ny, nz, DrawColour(), u, v);
}

// Shapes draw alone and with texture repeat on.
class ShapeScope {
public:
    ShapeScope() : m_repeat(Graphics_GetTextureRepeat())
    {
        // Draws what was collected earlier under the old repeat setting before repeat is switched
        // on.
        VertexBuilder_Flush();
        Graphics_SetTextureRepeat(true);
    }
    ~ShapeScope()
    {
        // The shape must leave the batch while repeat is still on; restoring the setting first
        // would draw it with the wrong one.
        VertexBuilder_Flush();
        Graphics_SetTextureRepeat(m_repeat);
    }
    // A copy would run the destructor twice and restore the setting at the wrong time.
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;

private:
    bool m_repeat;
};

// The circle of s steps: s + 1 points, the last equal to the first.
struct Circle {
    // Room for the largest circle, 128 steps, plus the closing point.
    float cosine[129], sine[129];
    int steps;
};
Circle MakeCircle(int steps)
{
    Circle c;
    // Fewer than 3 steps enclose no area, and more than 128 would overrun the arrays.
    c.steps = steps < 3 ? 3 : steps > 128 ? 128 : steps;
    for (int k = 0; k <= c.steps; ++k) {
        const double a = k * 2.0 * 3.1415927 / c.steps;
        c.cosine[k] = static_cast<float>(std::cos(a));
        c.sine[k] = static_cast<float>(std::sin(a));
    }
    return c;
}

// Walks the rim backwards, so the fan faces down along its normal (0, 0, -1), opposite to the
// cylinder's top. It opens its own primitive, so the caller must have ended the previous one.
void BottomFan(const Circle& c, int64_t texture, float cx, float cy, float z, float rx, float ry)
{
    D3DPrim_Begin(6, texture);
    Put(cx, cy, z, 0, 0, -1, 0, 0);
    for (int k = c.steps; k >= 0; --k)
        Put(cx + rx * c.cosine[k], cy + ry * c.sine[k], z, 0, 0, -1, 0, 0);
    D3DPrim_End();
}

} // namespace

void D3DPrim_Begin(int kind, int64_t texture)
{
    // This is where old vertices are discarded; a primitive begun but not ended is lost.
    s_prim.count = 0;
    s_prim.kind = kind;
    s_prim.textureId = -1;
    s_prim.entry = nullptr;
    const TextureRef ref = TextureHandle_Resolve(texture);
    if (ref.kind == TEXTURE_HANDLE_ID) {
        s_prim.textureId = ref.id;
    } else if (ref.kind == TEXTURE_HANDLE_PAGE) {
        s_prim.entry = ref.entry;
        s_prim.textureId = ref.id;
        const GPUTexture* page = Texture_GetGPUTexture(ref.id);
        // A missing page or a size of 0 gives 1, which avoids dividing by zero in Add.
        s_prim.pageWidth = page != nullptr && page->width > 0 ? static_cast<float>(page->width) : 1.0f;
        s_prim.pageHeight = page != nullptr && page->height > 0 ? static_cast<float>(page->height) : 1.0f;
    } else if (ref.kind == TEXTURE_HANDLE_INVALID) {
        char message[160];
        snprintf(message, sizeof message,
                 "Texture %lld is neither a texture nor a texture page entry: drawn without a texture",
                 static_cast<long long>(texture));
        // The primitive continues after the report with texture -1, so the shape still appears.
        ReportRuntimeError(message, false);
    }
    // A triangle list restarts empty after a flush, so its limit has to fall between two
    // triangles; kind 4 therefore stops one vertex before the array is full.
    s_prim.limit = kind == 4 ? D3DPRIM_MAX_VERTICES - 1 : D3DPRIM_MAX_VERTICES;
}

// The calls without a normal or texture coordinates store zeros for them. With a texture page
// entry, (0, 0) still maps to the corner of its crop rather than that of the page.
void D3DPrim_Vertex(float x, float y, float z)
{
    Add(x, y, z, 0, 0, 0, DrawColour(), 0, 0);
}

void D3DPrim_VertexColour(float x, float y, float z, uint32_t colour, float alpha)
{
    Add(x, y, z, 0, 0, 0, ExplicitColour(colour, alpha), 0, 0);
}

void D3DPrim_VertexNormal(float x, float y, float z, float nx, float ny, float nz)
{
    Add(x, y, z, nx, ny, nz, DrawColour(), 0, 0);
}

void D3DPrim_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha)
{
    Add(x, y, z, nx, ny, nz, ExplicitColour(colour, alpha), 0, 0);
}

void D3DPrim_VertexTexture(float x, float y, float z, float u, float v)
{
    Add(x, y, z, 0, 0, 0, DrawColour(), u, v);
}

void D3DPrim_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha)
{
    Add(x, y, z, 0, 0, 0, ExplicitColour(colour, alpha), u, v);
}

void D3DPrim_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Add(x, y, z, nx, ny, nz, DrawColour(), u, v);
}

void D3DPrim_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                       uint32_t colour, float alpha)
{
    Add(x, y, z, nx, ny, nz, ExplicitColour(colour, alpha), u, v);
}

// Sends the collected vertices but does not clear them, since FlushIfFull reads the tail
// afterwards. An unknown kind or an empty primitive sends nothing.
void D3DPrim_End()
{
    if (s_prim.kind < 1 || s_prim.kind > 6 || s_prim.count == 0)
        return;
    // A model being recorded takes the primitive instead of the batch.
    if (GraphicsRecorder* recorder = GraphicsRecorder_Current()) {
        // Only the vertices are handed over, with texture coordinates already mapped to the page.
        // The texture itself comes from the recorder when the recording is drawn.
        GraphicsRecorder_AddPrimitive(recorder, s_prim.kind, s_prim.count, s_prim.vertices);
        return;
    }
    // The stride of 36 must stay equal to sizeof(Vertex36), which sizes the copy below.
    void* out = VertexBuilder_AllocVertices(s_prim.kind, Texture_GetGPUTexture(s_prim.textureId), 36, s_prim.count);
    memcpy(out, s_prim.vertices, sizeof(Vertex36) * static_cast<size_t>(s_prim.count));
}

void D3DShape_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v)
{
    ShapeScope scope;
    D3DPrim_Begin(4, texture);
    struct Face {
        // One normal for all four corners, so each side is shaded flat.
        float n[3];
        float p[4][3];
        bool top; // the z = z2 face swaps the coordinates of b and d
    };
    const Face faces[6] = {
        {{0, 0, -1}, {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}, false},
        {{0, 0, 1}, {{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}}, true},
        {{0, 1, 0}, {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}, false},
        {{1, 0, 0}, {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}, false},
        {{0, -1, 0}, {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}, false},
        {{-1, 0, 0}, {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}, false},
    };
    for (const Face& f : faces) {
        // The corners b and d trade places on the z2 face because it is listed in the other
        // direction. On both z faces u then follows x and v follows y.
        const float uv[4][2] = {{0, 0}, {f.top ? h : 0, f.top ? 0 : v}, {h, v}, {f.top ? 0 : h, f.top ? v : 0}};
        // Two triangles sharing the diagonal from corner 0 to corner 2; six faces make 36
        // vertices.
        static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
        for (int i : kOrder)
            Put(f.p[i][0], f.p[i][1], f.p[i][2], f.n[0], f.n[1], f.n[2], uv[i][0], uv[i][1]);
    }
    D3DPrim_End();
}

void D3DShape_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                       int closed, int steps)
{
    ShapeScope scope;
    const Circle c = MakeCircle(steps);
    // The box given by the two corners sets the centre and two separate radii, so an oblong box
    // gives an elliptical cylinder.
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    // Only the value 1 closes the ends; any other number leaves the tube open.
    if (closed == 1) {
        D3DPrim_Begin(6, texture);
        Put(cx, cy, z2, 0, 0, 1, 0, v);
        for (int k = 0; k <= c.steps; ++k)
            Put(cx + rx * c.cosine[k], cy + ry * c.sine[k], z2, 0, 0, 1, 0, v);
        D3DPrim_End();
    }
    D3DPrim_Begin(5, texture);
    for (int k = 0; k <= c.steps; ++k) {
        const float px = cx + rx * c.cosine[k], py = cy + ry * c.sine[k];
        // The texture goes around h times: with h 2 and 8 steps, u reaches 1 at k = 4 and 2 at the
        // closing point. That point has to be separate from the first, because its u differs.
        const float u = k * h / c.steps;
        Put(px, py, z2, c.cosine[k], c.sine[k], 0, u, v);
        Put(px, py, z1, c.cosine[k], c.sine[k], 0, u, 0);
    }
    D3DPrim_End();
    // Comes after the side has been ended, as both use the same primitive storage.
    if (closed == 1)
        BottomFan(c, texture, cx, cy, z1, rx, ry);
}

void D3DShape_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                   int closed, int steps)
{
    ShapeScope scope;
    const Circle c = MakeCircle(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    D3DPrim_Begin(5, texture);
    for (int k = 0; k <= c.steps; ++k) {
        const float u = k * h / c.steps;
        // The tip is repeated at each step with its own u, so the texture is not pinched to one
        // column. Of the two strip triangles per step, the one with the tip twice is empty.
        Put(cx, cy, z2, 0, 0, 1, u, v);
        Put(cx + rx * c.cosine[k], cy + ry * c.sine[k], z1, c.cosine[k], c.sine[k], 0, u, 0);
    }
    D3DPrim_End();
    if (closed == 1)
        BottomFan(c, texture, cx, cy, z1, rx, ry);
}

void D3DShape_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                        int steps)
{
    ShapeScope scope;
    const Circle c = MakeCircle(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
    // Half as many bands as steps, rounded up: 24 steps give 12 bands and 5 give 3.
    const int bands = (c.steps + 1) / 2;
    for (int j = 0; j < bands; ++j) {
        // The angle runs from the z2 pole down to the z1 pole. A band's lower ring uses the same
        // formula as the next band's upper ring, so they meet without a crack.
        const double a0 = j * 3.1415927 / bands;
        const double a1 = (j + 1) * 3.1415927 / bands;
        const float s0 = static_cast<float>(std::sin(a0)), c0 = static_cast<float>(std::cos(a0));
        const float s1 = static_cast<float>(std::sin(a1)), c1 = static_cast<float>(std::cos(a1));
        // Each band is a strip of its own, so no triangles join one band to the next.
        D3DPrim_Begin(5, texture);
        for (int k = 0; k <= c.steps; ++k) {
            const float u = k * h / c.steps;
            // At j = 0 the sine is 0 and this ring shrinks to the pole at z2.
            Put(cx + rx * s0 * c.cosine[k], cy + ry * s0 * c.sine[k], cz + rz * c0, c.cosine[k] * s0,
                c.sine[k] * s0, c0, u, j * v / bands);
            Put(cx + rx * s1 * c.cosine[k], cy + ry * s1 * c.sine[k], cz + rz * c1, c.cosine[k] * s1,
                c.sine[k] * s1, c1, u, (j + 1) * v / bands);
        }
        D3DPrim_End();
    }
}

void D3DShape_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v)
{
    // Length of the slope in the xz plane. At 0 there is no direction to take a normal from, so
    // the function returns before ShapeScope flushes anything.
    const float m = std::sqrt((z2 - z1) * (z2 - z1) + (x2 - x1) * (x2 - x1));
    if (m == 0.0f)
        return;
    ShapeScope scope;
    // Perpendicular to the slope and of length 1: a run of 3 in x and 4 in z gives m 5 and the
    // normal (-0.8, 0, 0.6).
    const float nx = -(z2 - z1) / m, nz = (x2 - x1) / m;
    D3DPrim_Begin(6, texture);
    Put(x1, y1, z1, nx, 0, nz, 0, 0);
    Put(x1, y2, z1, nx, 0, nz, 0, v);
    Put(x2, y2, z2, nx, 0, nz, h, v);
    Put(x2, y1, z2, nx, 0, nz, h, 0);
    D3DPrim_End();
}

void D3DShape_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v)
{
    // Length of the wall's base line in the xy plane; with both ends on one point nothing is
    // drawn, whatever the height.
    const float m = std::sqrt((y2 - y1) * (y2 - y1) + (x2 - x1) * (x2 - x1));
    if (m == 0.0f)
        return;
    ShapeScope scope;
    // The base line turned by a quarter: 3 in x and 4 in y give the normal (0.8, -0.6, 0).
    const float nx = (y2 - y1) / m, ny = -(x2 - x1) / m;
    // Four corners in order around the edge make a fan of two triangles, with u along the base and
    // v from z1 to z2.
    D3DPrim_Begin(6, texture);
    Put(x1, y1, z1, nx, ny, 0, 0, 0);
    Put(x2, y2, z1, nx, ny, 0, h, 0);
    Put(x2, y2, z2, nx, ny, 0, h, v);
    Put(x1, y1, z2, nx, ny, 0, 0, v);
    D3DPrim_End();
}
