// CSkeletonSprite's drawing (see SkeletonSprite.h): slots in draw order, each
// region or mesh attachment added to the vertex batch as textured
// triangles tinted by the skeleton, slot, attachment and caller colours,
// with per-slot blend modes when switched on, clipping, and the tint-black
// colour handed to the current shader.
#include "data/SkeletonSprite.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "data/SkeletonInstance.h"
#include "data/SpriteDraw.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/Shader.h"
#include "render/ShaderProgram.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "skeleton/SkAtlas.h"
#include "skeleton/SkBounds.h"
#include "skeleton/SkClipper.h"
#include "skeleton/SkMeshAttachment.h"
#include "skeleton/SkRegionAttachment.h"
#include "skeleton/SkSkeleton.h"

namespace {

// DrawSkeleton reads this once when it starts, so a change takes effect from the next skeleton
// drawn.
bool s_blendModes = false;

// Tint black: the shader last seen, its uniform (-1: none), whether the
// values must be sent, and the values last sent.
const ShaderProgram* s_tintShader = nullptr;
// Looked up again only when the current program changes; a negative value makes DrawSkeleton skip
// the tint step altogether.
int32_t s_tintUniform = -1;
// Set on a program change, because the new program has not been given the values in s_tintSent
// even if they compare equal. It stays set until a slot really sends them.
bool s_tintSendNeeded = false;
float s_tintSent[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Two triangles that share the diagonal from corner 0 to corner 2, indexing the four corners and
// their texture coordinates.
const uint16_t kRegionTriangles[6] = {0, 1, 2, 2, 3, 0};

// DrawSkeleton saves and restores by position in this array, so it must name the same states that
// SetSlotBlend writes.
constexpr int kBlendStates[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};

// The world-vertex buffer of (x, y) pairs, 128-byte aligned for the
// transform loops: replaced (nothing in it outlives a slot, so nothing is
// copied) by one of the next power of two pairs when a slot needs more;
// it only grows and is reused across slots and calls.
constexpr std::align_val_t kWorldAlignment{128};
// Memory from the aligned operator new[] has to be released by the matching aligned delete; the
// default deleter of unique_ptr would not match it.
struct AlignedDelete {
    void operator()(float* block) const { ::operator delete[](block, kWorldAlignment); }
};
std::unique_ptr<float[], AlignedDelete> s_world;
size_t s_worldPairs = 0;

// Returns room for at least the given number of floats. A mesh of 22 floats needs 11 pairs and
// gets a block of 16, while a region's 8 floats fit the minimum of 4 pairs. The contents are not
// kept between calls, and a later call that needs more frees the block, so a caller must finish
// with the pointer before asking again.
float* WorldVertices(size_t floats)
{
    const size_t need = (floats + 1) / 2;
    if (need > s_worldPairs) {
        size_t pairs = 4;
        while (pairs < need)
            pairs *= 2;
        // The new block is allocated before the old one is freed, and the size is updated last, so
        // an allocation that throws leaves the old block and its size in agreement.
        s_world.reset(static_cast<float*>(::operator new[](pairs * 2 * sizeof(float), kWorldAlignment)));
        s_worldPairs = pairs;
    }
    return s_world.get();
}

void SetSlotBlend(SkBlendMode mode)
{
    // Source and destination factors, for colour and alpha alike.
    int source = 5, destination = 6;  // source alpha, inverse source alpha
    // Normal, and any mode without a case, keeps the pair set above. Screen, for example, adds the
    // source to the destination times one minus the source: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75.
    switch (mode) {
    case SkBlendMode::Additive:
        source = 5;
        destination = 2;  // one
        break;
    case SkBlendMode::Multiply:
        source = 9;  // destination colour
        destination = 6;
        break;
    case SkBlendMode::Screen:
        source = 2;
        destination = 4;  // inverse source colour
        break;
    default:
        break;
    }
    GPUState_SetRenderState(RS_SRCBLEND, source);
    GPUState_SetRenderState(RS_DESTBLEND, destination);
    GPUState_SetRenderState(RS_SRCBLENDALPHA, source);
    GPUState_SetRenderState(RS_DESTBLENDALPHA, destination);
}

// Turns a 0..1 value into a byte by cutting, not rounding: 0.5 gives 127.5 and so 127. The mask
// keeps a value outside the range from spilling into the neighbouring channels when the four bytes
// are packed; it wraps rather than clamps, so 2.0 gives 510 and then 254.
uint32_t Channel(float value)
{
    return static_cast<uint32_t>(static_cast<int64_t>(value * 255.0f)) & 0xFFu;
}

// One vertex per triangle index, in batches the builder can hold.
void EmitTriangles(GPUTexture* texture, const float* vertices, const float* uvs, const uint16_t* triangles, int count,
                   uint32_t colour)
{
    // Rounded down to whole triangles so that none is split between two allocations: a maximum of
    // 1000 gives 999, and 2100 indices then go out as 999, 999 and 102. The loop advances by this
    // amount, so the builder must hold at least three vertices.
    const int limit = (VertexBuilder_MaxBatchVertices() / 3) * 3;
    const float z = Draw_GetDepth();
    for (int start = 0; start < count; start += limit) {
        const int n = count - start < limit ? count - start : limit;
        auto* out =
            static_cast<Vertex24*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, texture, VERTEX_FORMAT_TEXTURED, n));
        for (int i = 0; i < n; ++i) {
            // A vertex index becomes a float offset: index 3 reads floats 6 and 7. Positions and
            // texture coordinates are both tight pairs, so one offset serves both.
            const int k = triangles[start + i] * 2;
            out[i] = {uvs[k], uvs[k + 1], colour, vertices[k], vertices[k + 1], z};
        }
    }
}

// A bounds line in the draw colour, a line list of two vertices on the
// primitives' white texture at the draw depth: without a game shader the
// untextured line the shape primitives draw (a pixel down and right of the
// points, in the draw colour and alpha); with one, textured vertices (texture
// coordinates 0) where the points lie, so the shader gets the same vertex
// layout as the skeleton's own triangles.
void BoundsLine(float x1, float y1, float x2, float y2, bool direct)
{
    const uint32_t colour = Draw_GetColour();
    const float z = Draw_GetDepth();
    if (!direct) {
        constexpr float kShapeOffset = 1.0f;
        auto* out = static_cast<Vertex16*>(
            VertexBuilder_AllocVertices(PR_LINELIST, GPUTexture_GetWhiteFallback(), VERTEX_FORMAT_COLOUR, 2));
        out[0] = {x1 + kShapeOffset, y1 + kShapeOffset, z, colour};
        out[1] = {x2 + kShapeOffset, y2 + kShapeOffset, z, colour};
        return;
    }
    auto* out = static_cast<Vertex24*>(
        VertexBuilder_AllocVertices(PR_LINELIST, GPUTexture_GetWhiteFallback(), VERTEX_FORMAT_TEXTURED, 2));
    // The field order differs from the untextured vertex above: texture coordinates and colour
    // come before the position here, while there the colour comes last.
    out[0] = {0.0f, 0.0f, colour, x1, y1, z};
    out[1] = {0.0f, 0.0f, colour, x2, y2, z};
}

// The temporary record drawing uses when the instance has none of its own.
std::unique_ptr<CSkeletonInstance> TemporaryInstance(const CSkeletonSprite* sprite)
{
    // DrawInstance passes null and fills the record with CopyFrom; the other callers pass the
    // sprite to be drawn. Each caller checks m_skeleton before posing.
    return std::make_unique<CSkeletonInstance>(sprite);
}

}  // namespace

void SkeletonSprite_SetBlendModes(bool on)
{
    s_blendModes = on;
}

bool SkeletonSprite_GetBlendModes()
{
    return s_blendModes;
}

// Draws the skeleton as it is posed now, so UpdatePose must have run before. Each slot passes
// through the same steps: blend mode, colour, tint uniform, world vertices, optional clipping,
// then the batch. Clipping is the one state carried from slot to slot, which is why every way
// through the loop body has to deal with the clipper.
void CSkeletonSprite::DrawSkeleton(SkSkeleton* skeleton, uint32_t colour, float alpha)
{
    if (skeleton == nullptr)
        return;
    // Kept in a local so that the restore at the end is done exactly when the save was.
    const bool blendModes = s_blendModes;
    int32_t savedBlend[4] = {0, 0, 0, 0};
    if (blendModes) {
        for (int i = 0; i < 4; ++i)
            savedBlend[i] = GPUState_GetRenderState(kBlendStates[i]);
    }
    // Splits the caller's colour, red in the low byte, into 0..1 factors: 0x0000FF gives red 1,
    // green 0 and blue 0.
    const float red = static_cast<float>(colour & 0xFF) / 255.0f;
    const float green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float blue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const ShaderProgram* shader = Shader_CurrentProgram();
    if (shader != s_tintShader) {
        s_tintShader = shader;
        s_tintSendNeeded = true;
        s_tintUniform = shader != nullptr ? ShaderProgram_FindUniform(shader, "vt_SkeletonTintBlackColour") : -1;
    }

    // Later slots are drawn over earlier ones; FindSlot walks the same order backwards to find the
    // topmost first.
    for (SkSlot* slot : skeleton->drawOrder) {
        SkAttachment* attachment = slot->attachment;
        // An empty slot can still be the one at which a clipping range ends. Without this call the
        // clip would run on into the slots after it.
        if (attachment == nullptr) {
            if (m_clipper != nullptr)
                SkClipper_ClipEndSlot(m_clipper, slot);
            continue;
        }
        if (blendModes)
            SetSlotBlend(slot->data->blendMode);
        SkColor attachmentColour;
        if (attachment->type == SkAttachmentType::Region)
            attachmentColour = static_cast<SkRegionAttachment*>(attachment)->color;
        else if (attachment->type == SkAttachmentType::Mesh)
            attachmentColour = static_cast<SkMeshAttachment*>(attachment)->color;
        const SkColor& sk = skeleton->color;
        const SkColor& sl = slot->color;
        // Packs alpha in the top byte and red in the lowest, the caller's channel order. With all
        // skeleton, slot and attachment colours white, caller colour 0x0000FF and alpha 1 give
        // 0xFF0000FF.
        const uint32_t packed = Channel(sk.a * sl.a * attachmentColour.a * alpha) << 24 |
                                Channel(sk.b * sl.b * attachmentColour.b * blue) << 16 |
                                Channel(sk.g * sl.g * attachmentColour.g * green) << 8 |
                                Channel(sk.r * sl.r * attachmentColour.r * red);
        if (shader != nullptr && s_tintUniform >= 0) {
            // A slot without a dark colour sends black, so it does not inherit the dark colour of
            // the slot before it. The fourth value sent is the caller's alpha alone, without the
            // skeleton's or slot's.
            const SkColor dark = slot->hasDarkColor ? slot->darkColor : SkColor{0.0f, 0.0f, 0.0f, 1.0f};
            const float tint[4] = {dark.r * red, dark.g * green, dark.b * blue, alpha};
            // Vertices already in the batch belong to the old uniform values, so they are flushed
            // before the new ones are set. Since each change costs a flush, equal values are not
            // sent again: a run of slots without dark colours under one caller colour flushes here
            // at most once.
            if (s_tintSendNeeded || memcmp(tint, s_tintSent, sizeof tint) != 0) {
                VertexBuilder_Flush();
                Shader_SetUniformFArray(s_tintUniform, 4, tint);
                memcpy(s_tintSent, tint, sizeof tint);
                s_tintSendNeeded = false;
            }
        }

        const float* vertices = nullptr;
        const float* uvs = nullptr;
        const uint16_t* triangles = nullptr;
        int vertexFloats = 0;
        int triangleCount = 0;
        // Stays null when the attachment has no atlas region; the texture is then null as well and
        // the slot adds no triangles.
        const SkAtlasPage* page = nullptr;
        if (attachment->type == SkAttachmentType::Region) {
            auto* region = static_cast<SkRegionAttachment*>(attachment);
            // Four corners of two floats, written from offset 0 with a stride of 2.
            float* world = WorldVertices(8);
            SkRegionAttachment_ComputeWorldVertices(region, slot->bone, world, 0, 2);
            vertices = world;
            vertexFloats = 8;
            uvs = region->uvs;
            triangles = kRegionTriangles;
            triangleCount = 6;
            page = region->region != nullptr ? region->region->page : nullptr;
        } else if (attachment->type == SkAttachmentType::Mesh) {
            auto* mesh = static_cast<SkMeshAttachment*>(attachment);
            vertexFloats = mesh->worldVerticesLength;
            float* world = WorldVertices(static_cast<size_t>(vertexFloats));
            SkVertexAttachment_ComputeWorldVertices(mesh, slot, 0, vertexFloats, world, 0, 2);
            vertices = world;
            uvs = mesh->uvs.data();
            triangles = mesh->triangles.data();
            triangleCount = static_cast<int>(mesh->triangles.size());
            page = mesh->region != nullptr ? mesh->region->page : nullptr;
        } else if (attachment->type == SkAttachmentType::Clipping) {
            // A clipping attachment draws nothing itself. It opens a range that cuts the following
            // slots until ClipEndSlot meets its end slot or the loop is over, and the continue
            // keeps this slot from reaching the ClipEndSlot below.
            if (m_clipper == nullptr)
                m_clipper = SkClipper_Create();
            SkClipper_ClipStart(m_clipper, slot, static_cast<SkClippingAttachment*>(attachment));
            continue;
        }
        // Attachment types that set no geometry above have vertexFloats 0 and skip both this and
        // the drawing.
        if (m_clipper != nullptr && SkClipper_IsClipping(m_clipper) && vertexFloats > 0) {
            SkClipper_ClipTriangles(m_clipper, vertices, vertexFloats, triangles, triangleCount, uvs, 2);
            // Cutting creates new vertices, so positions, texture coordinates and indices must all
            // be replaced together. They point into the clipper's own arrays and are valid only
            // until it clips again, which is enough because EmitTriangles copies them at once. A
            // slot cut away entirely leaves the counts at 0 and draws nothing.
            vertices = m_clipper->clippedVertices.data();
            uvs = m_clipper->clippedUVs.data();
            triangles = m_clipper->clippedTriangles.data();
            vertexFloats = static_cast<int>(m_clipper->clippedVertices.size());
            triangleCount = static_cast<int>(m_clipper->clippedTriangles.size());
        }
        GPUTexture* texture = page != nullptr ? Texture_GetGPUTexture(page->texture) : nullptr;
        if (vertexFloats > 0 && triangleCount > 0 && texture != nullptr)
            EmitTriangles(texture, vertices, uvs, triangles, triangleCount, packed);
        // Comes after the drawing so that the end slot itself is still clipped.
        if (m_clipper != nullptr)
            SkClipper_ClipEndSlot(m_clipper, slot);
    }
    // Closes a range whose end slot was not met. The clipper is kept in the sprite, so an open
    // range would otherwise cut the next skeleton drawn.
    if (m_clipper != nullptr)
        SkClipper_ClipEnd(m_clipper);
    if (blendModes) {
        for (int i = 0; i < 4; ++i)
            GPUState_SetRenderState(kBlendStates[i], savedBlend[i]);
    }
}

// Draws the box as four lines round its corners, then each polygon as a closed outline. Null
// bounds draw nothing.
void CSkeletonSprite::DrawBounds(const SkBounds* bounds)
{
    if (bounds == nullptr)
        return;
    const bool direct = Shader_CurrentProgram() != nullptr;
    BoundsLine(bounds->minX, bounds->minY, bounds->minX, bounds->maxY, direct);
    BoundsLine(bounds->minX, bounds->maxY, bounds->maxX, bounds->maxY, direct);
    BoundsLine(bounds->maxX, bounds->maxY, bounds->maxX, bounds->minY, direct);
    BoundsLine(bounds->maxX, bounds->minY, bounds->minX, bounds->minY, direct);
    for (int p = 0; p < bounds->count; ++p) {
        const SkPolygon& polygon = bounds->polygons[static_cast<size_t>(p)];
        // The polygon's count is in floats, so 8 means 4 corners.
        const int n = polygon.count / 2;
        for (int k = 0; k < n; ++k) {
            // Wraps to the first corner to close the outline: with 4 corners, corner 3 joins
            // corner 0.
            const int next = (k + 1) % n;
            BoundsLine(polygon.vertices[static_cast<size_t>(2 * k)], polygon.vertices[static_cast<size_t>(2 * k + 1)],
                       polygon.vertices[static_cast<size_t>(2 * next)],
                       polygon.vertices[static_cast<size_t>(2 * next + 1)], direct);
        }
    }
}

void CSkeletonSprite::DrawCurrent(float frame, float x, float y, float xScale, float yScale, float angle,
                                  uint32_t colour, float alpha)
{
    CInstance* instance = DrawnInstance;
    CSkeletonInstance* own = instance != nullptr ? SkeletonInstance_Of(instance) : nullptr;
    // Only the instance's own skeleton of this sprite: a draw event that
    // draws another skeleton sprite draws that sprite's setup.
    if (own != nullptr && own->m_data == m_data) {
        SkBone_SetYDown(true);
        // An instance that owns a record without a skeleton draws nothing; it does not fall back
        // to the setup pose below.
        if (own->m_skeleton == nullptr)
            return;
        // Poses the instance's own record in place, so the new pose stays on it after the draw.
        own->UpdatePose(frame, x, y, xScale, yScale, angle, instance, nullptr);
        DrawSkeleton(own->m_skeleton, colour, alpha);
        if (own->m_drawCollision)
            DrawBounds(own->m_bounds);
        return;
    }
    // With no instance given, Draw works on a temporary record and leaves the instance's own
    // untouched.
    Draw(nullptr, nullptr, frame, x, y, xScale, yScale, angle, colour, alpha, nullptr);
}

// Uses the instance's own record when it belongs to this sprite's data, and then the animation and
// skin set here stay on that instance. Otherwise a temporary record is posed and thrown away after
// the draw.
void CSkeletonSprite::Draw(const char* animation, const char* skin, float frame, float x, float y, float xScale,
                           float yScale, float angle, uint32_t colour, float alpha, CInstance* instance)
{
    // This setting names no skeleton, so it is made again before posing in each drawing method
    // rather than relied on from an earlier call.
    SkBone_SetYDown(true);
    std::unique_ptr<CSkeletonInstance> temporary;
    CSkeletonInstance* record = instance != nullptr ? SkeletonInstance_Of(instance) : nullptr;
    // Animations, skins and slots belong to one skeleton data, so a record made for another sprite
    // cannot be posed here.
    if (record == nullptr || record->m_data != m_data) {
        temporary = TemporaryInstance(this);
        record = temporary.get();
    }
    if (record->m_skeleton == nullptr)
        return;
    if (animation != nullptr) {
        // A name already playing is not set again, so drawing every frame with the same arguments
        // leaves the record's animation state alone. The comparison needs GetAnimation to return a
        // string, never null.
        if (strcmp(animation, record->GetAnimation(0)) != 0)
            record->SetAnimation(animation);
    } else {
        record->SetAnimation(nullptr);
    }
    if (skin != nullptr) {
        if (strcmp(skin, record->GetSkin()) != 0)
            record->SetSkin(skin);
    } else {
        record->SetSkin(nullptr);
    }
    record->UpdatePose(frame, x, y, xScale, yScale, angle, nullptr, nullptr);
    DrawSkeleton(record->m_skeleton, colour, alpha);
}

void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float time, float x, float y, float xScale,
                               float yScale, float angle, uint32_t colour, float alpha)
{
    SkBone_SetYDown(true);
    std::unique_ptr<CSkeletonInstance> record = TemporaryInstance(this);
    if (record->m_skeleton == nullptr)
        return;
    record->SetAnimation(animation);
    record->SetSkin(skin);
    // Without animations the setup pose is drawn (frame 0).
    float frame = 0.0f;
    const SkAnimation* current = record->m_currentAnimation;
    // A zero duration would divide by zero below, so it keeps frame 0.
    if (current != nullptr && current->duration > 0.0f) {
        // Here g is the animation's length in frames, and the time is scaled to it and rounded by
        // adding a half and cutting. With a duration of 2 and a rate of 30, g is 60, and time 0.99
        // gives 0.495 * 60 + 0.5 = 30.2, so frame 30.
        const float g = current->duration * Skeleton_GameRate(true);
        frame = std::trunc(time / current->duration * g + 0.5f);
    }
    record->UpdatePose(frame, x, y, xScale, yScale, angle, nullptr, nullptr);
    DrawSkeleton(record->m_skeleton, colour, alpha);
}

// Poses a copy, so the source keeps its own animation, skin and pose. The drawn data comes from
// the source; this sprite lends only its clipper.
void CSkeletonSprite::DrawInstance(CSkeletonInstance* source, const char* animation, const char* skin, float frame,
                                   float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                                   float alpha)
{
    if (source == nullptr || source->m_skeleton == nullptr)
        return;
    SkBone_SetYDown(true);
    std::unique_ptr<CSkeletonInstance> copy = TemporaryInstance(nullptr);
    copy->CopyFrom(source);
    if (copy->m_skeleton == nullptr)
        return;
    copy->SetAnimation(animation);
    copy->SetSkin(skin);
    // Only whole frames are posed: 3.9 becomes 3.
    copy->UpdatePose(std::trunc(frame), x, y, xScale, yScale, angle, nullptr, nullptr);
    // Done after the skin and the pose, either of which could otherwise replace the source's
    // attachments. Slots are matched by name, and a slot empty in the source is emptied in the
    // copy with a null name.
    for (const auto& slot : source->m_skeleton->slots) {
        copy->SetAttachment(slot->data->name.c_str(),
                            slot->attachment != nullptr ? slot->attachment->name.c_str() : nullptr, true);
    }
    DrawSkeleton(copy->m_skeleton, colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xScale, float yScale,
                                    float angle, uint32_t, CSprite* sprite)
{
    SkBone_SetYDown(true);
    std::unique_ptr<CSkeletonInstance> record = TemporaryInstance(this);
    if (record->m_skeleton == nullptr)
        return;
    record->SetAnimation(animation);
    // The sprite is handed to UpdatePose, and only the bounds of the posed record are drawn, not
    // the skeleton.
    record->UpdatePose(frame, x, y, xScale, yScale, angle, nullptr, sprite);
    DrawBounds(record->m_bounds);
}
