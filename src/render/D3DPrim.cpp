// The legacy 3D primitives (see D3DPrim.h).
#include "render/D3DPrim.h"

#include <cstdio>
#include <cstring>

#include "render/DrawState.h"
#include "render/GPUTexture.h"
#include "render/GraphicsRecorder.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/RuntimeError.h"

namespace {

// The one primitive under construction, shared by all calls here. D3DPrim_Begin resets it, the
// vertex calls append through Add, and D3DPrim_End sends it. Primitives therefore cannot be
// nested.
struct D3DPrimitive {
    int kind = 0;
    int textureId = -1;
    // Set just for page entries; Add remaps texture coordinates when it is not null.
    const TexturePageEntry* entry = nullptr;
    float pageWidth = 1.0f, pageHeight = 1.0f;
    Vertex36 vertices[D3DPRIM_MAX_VERTICES];
    int count = 0;
    int limit = D3DPRIM_MAX_VERTICES;
};

D3DPrimitive s_prim;

// Clears the lowest bit of red, which marks the vertex as taking the draw colour: 0xFFFFFFFF
// becomes 0xFFFFFFFE. The other bits stay as they are.
uint32_t DrawColour()
{
    return Draw_GetColour() & ~1u;
}

// Sets the lowest bit of red, the opposite mark to DrawColour's, and packs the clamped alpha on
// top; not a number counts as 0. Colour 0 with alpha 0.5 gives 0x7F000001.
uint32_t ExplicitColour(uint32_t colour, float alpha)
{
    float a = alpha;
    if (!(a > 0.0f))
        a = 0.0f;
    if (a > 1.0f)
        a = 1.0f;
    return static_cast<uint32_t>(a * 255.0f) << 24 | ((colour | 1u) & 0xFFFFFFu);
}

// Sends the full buffer, then puts back at its front the vertices that the next ones still connect
// to, so the caller can go on adding as if nothing had happened.
void FlushIfFull()
{
    // D3DPrim_End leaves the count and the vertices in place, and the code below reads both.
    D3DPrim_End();
    Vertex36* v = s_prim.vertices;
    const int sent = s_prim.count;
    switch (s_prim.kind) {
    case 3:  // line strip: go on from the last point
        v[0] = v[sent - 1];
        s_prim.count = 1;
        break;
    case 5: {  // triangle strip: go on from the last edge, facing kept
        const Vertex36 secondLast = v[sent - 2];
        const Vertex36 last = v[sent - 1];
        v[0] = secondLast;
        // A strip's facing alternates with the vertex index. After an even count, such as the full
        // 1000, the last two points restart the strip with the same parity. After an odd count the
        // doubled first point adds an empty triangle that shifts the parity by one.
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
    // The centre is still in v[0], so just the rim point has to be copied.
    case 6:  // fan: the centre and the last rim point
        v[1] = v[sent - 1];
        s_prim.count = 2;
        break;
    // Lists share no vertices between elements: 1000 holds whole points and lines, 999 whole
    // triangles. Unknown kinds also start over here, which keeps the array from overflowing.
    default:
        s_prim.count = 0;
        break;
    }
}

void Add(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v)
{
    if (s_prim.count >= s_prim.limit)
        FlushIfFull();
    // Maps 0..1 onto the entry's area of the page. With a 1024 wide page, x = 256 and cropWidth
    // 128, u = 0.5 becomes (64 + 256) / 1024 = 0.3125.
    if (s_prim.entry != nullptr) {
        u = (u * s_prim.entry->cropWidth + s_prim.entry->x) / s_prim.pageWidth;
        v = (v * s_prim.entry->cropHeight + s_prim.entry->y) / s_prim.pageHeight;
    }
    s_prim.vertices[s_prim.count++] = {x, y, z, nx, ny, nz, colour, u, v};
}

}  // namespace

void D3DPrim_Begin(int kind, int64_t texture)
{
    // Vertices of an earlier primitive that was not ended are dropped here, not sent.
    s_prim.count = 0;
    s_prim.kind = kind;
    s_prim.textureId = -1;
    s_prim.entry = nullptr;
    const TextureRef ref = TextureHandle_Resolve(texture);
    // With a plain texture id the entry stays null, so coordinates pass through unchanged.
    if (ref.kind == TEXTURE_HANDLE_ID) {
        s_prim.textureId = ref.id;
    } else if (ref.kind == TEXTURE_HANDLE_PAGE) {
        s_prim.entry = ref.entry;
        s_prim.textureId = ref.id;
        const GPUTexture* page = Texture_GetGPUTexture(ref.id);
        // A size of 1 stands in when the page has no texture or no size, so that Add does not
        // divide by zero.
        s_prim.pageWidth = page != nullptr && page->width > 0 ? static_cast<float>(page->width) : 1.0f;
        s_prim.pageHeight = page != nullptr && page->height > 0 ? static_cast<float>(page->height) : 1.0f;
    } else if (ref.kind == TEXTURE_HANDLE_INVALID) {
        char message[160];
        snprintf(message, sizeof message,
                 "Texture %lld is neither a texture nor a texture page entry: drawn without a texture",
                 static_cast<long long>(texture));
        ReportRuntimeError(message, false);
    }
    // A triangle list stops at 999, a multiple of 3, so that a full buffer does not split a
    // triangle.
    s_prim.limit = kind == 4 ? D3DPRIM_MAX_VERTICES - 1 : D3DPRIM_MAX_VERTICES;
}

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

void D3DPrim_End()
{
    // Vertices of a kind outside 1..6 are collected but dropped here, and an empty primitive
    // allocates nothing.
    if (s_prim.kind < 1 || s_prim.kind > 6 || s_prim.count == 0)
        return;
    // A model being recorded takes the primitive instead of the batch.
    if (GraphicsRecorder* recorder = GraphicsRecorder_Current()) {
        GraphicsRecorder_AddPrimitive(recorder, s_prim.kind, s_prim.count, s_prim.vertices);
        return;
    }
    void* out = VertexBuilder_AllocVertices(s_prim.kind, Texture_GetGPUTexture(s_prim.textureId), 36, s_prim.count);
    // The allocation above asks for a stride of 36 bytes, so Vertex36 has to stay exactly that
    // size for this copy to line up.
    memcpy(out, s_prim.vertices, sizeof(Vertex36) * static_cast<size_t>(s_prim.count));
}
