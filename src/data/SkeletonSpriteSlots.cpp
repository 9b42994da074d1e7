// CSkeletonSprite::FindSlot: the slots whose attachment holds a point (see
// SkeletonSprite.h).
#include "data/SkeletonSprite.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "data/SkeletonInstance.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "skeleton/SkMeshAttachment.h"
#include "skeleton/SkRegionAttachment.h"
#include "skeleton/SkSkeleton.h"
#include "vm/ScriptValue.h"

namespace {

// The edge cross product of the point against the edge a -> b.
float Edge(const float* a, const float* b, float px, float py)
{
    // The sign tells the side and 0 means on the line. For the edge (0,0) to (10,0), the point
    // (5,3) gives -30 and (5,-3) gives 30.
    return (b[1] - a[1]) * (px - a[0]) - (b[0] - a[0]) * (py - a[1]);
}

// Whether the point lies inside the convex polygon of count vertices (x, y
// pairs; indices name them when given): strictly on one side of every edge.
// Either side counts, so a mirrored skeleton (whose polygons wind the other
// way) is hit where it is drawn.
bool InConvex(const float* v, const uint16_t* indices, int count, float px, float py)
{
    // Zero until the first edge fixes the side that all the others must match.
    int sign = 0;
    for (int k = 0; k < count; ++k) {
        const int a = indices != nullptr ? indices[k] : k;
        const int b = indices != nullptr ? indices[(k + 1) % count] : (k + 1) % count;
        const float e = Edge(v + 2 * a, v + 2 * b, px, py);
        const int side = e < 0.0f ? -1 : e > 0.0f ? 1 : 0;
        // A point exactly on an edge's line is a miss, and so is any point when two neighbouring
        // vertices coincide, as that edge gives 0.
        if (side == 0 || (sign != 0 && side != sign))
            return false;
        sign = side;
    }
    // An empty polygon runs through no edges and would otherwise count as a hit.
    return count >= 3;
}

// The slot must have an attachment; FindSlot checks that first. The world buffer is scratch space
// shared between slots and resized for each attachment.
bool SlotHolds(const SkSlot* slot, float px, float py, std::vector<float>* world)
{
    const SkAttachment* attachment = slot->attachment;
    switch (attachment->type) {
    case SkAttachmentType::Region: {
        world->resize(8);
        SkRegionAttachment_ComputeWorldVertices(static_cast<const SkRegionAttachment*>(attachment), slot->bone,
                                                world->data(), 0, 2);
        return InConvex(world->data(), nullptr, 4, px, py);
    }
    case SkAttachmentType::BoundingBox: {
        const auto* box = static_cast<const SkBoundingBoxAttachment*>(attachment);
        const int floats = box->worldVerticesLength;
        // Fewer than 6 floats are fewer than three corners and enclose nothing.
        if (floats < 6)
            return false;
        world->resize(static_cast<size_t>(floats));
        SkVertexAttachment_ComputeWorldVertices(box, slot, 0, floats, world->data(), 0, 2);
        return InConvex(world->data(), nullptr, floats / 2, px, py);
    }
    case SkAttachmentType::Mesh: {
        const auto* mesh = static_cast<const SkMeshAttachment*>(attachment);
        const int floats = mesh->worldVerticesLength;
        // At least one element, so that data() is a real pointer even for a mesh without vertices.
        world->resize(static_cast<size_t>(floats > 0 ? floats : 1));
        SkVertexAttachment_ComputeWorldVertices(mesh, slot, 0, floats, world->data(), 0, 2);
        for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
            const uint16_t* triangle = &mesh->triangles[t];
            // The highest float a triangle reads is 2 * index + 1. With 8 floats, index 3 reads up
            // to float 7 and passes, while index 4 would read float 9, so that triangle is
            // skipped.
            if (2 * std::max({triangle[0], triangle[1], triangle[2]}) + 1 < floats &&
                InConvex(world->data(), triangle, 3, px, py))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

}  // namespace

void CSkeletonSprite::FindSlot(CInstance* instance, const char* animation, const char* skin, float frame, float x,
                               float y, float xScale, float yScale, float angle, float px, float py, int32_t list)
{
    CDS_List* out = DsLists.Get(list);
    if (out == nullptr)
        return;
    // Emptied before anything can fail, so a skeleton that cannot be posed leaves an empty list
    // and not old results.
    out->Clear();
    SkBone_SetYDown(true);
    std::unique_ptr<CSkeletonInstance> temporary;
    CSkeletonInstance* record = instance != nullptr ? SkeletonInstance_Of(instance) : nullptr;
    // On the instance's own record a null animation or skin keeps what it has now, and a given one
    // stays set after the call. A temporary record gets both as passed, null included.
    if (record != nullptr && record->m_data == m_data) {
        if (animation != nullptr)
            record->SetAnimation(animation);
        if (skin != nullptr)
            record->SetSkin(skin);
    } else {
        temporary = std::make_unique<CSkeletonInstance>(this);
        record = temporary.get();
        record->SetAnimation(animation);
        record->SetSkin(skin);
    }
    if (record->m_skeleton == nullptr)
        return;
    record->UpdatePose(frame, x, y, xScale, yScale, angle, instance, nullptr);
    std::vector<float> world;
    const std::vector<SkSlot*>& order = record->m_skeleton->drawOrder;
    // Counts down without the unsigned index passing below zero: three slots are visited as 2, 1,
    // 0, and an empty order not at all.
    for (size_t i = order.size(); i-- > 0;) {
        const SkSlot* slot = order[i];
        if (slot->attachment == nullptr || !SlotHolds(slot, px, py, &world))
            continue;
        ScriptValue name;
        SetValueUndefined(&name);
        MakeStringValue(&name, slot->data->name.c_str());
        out->Add(&name);
        // The value lives for one turn only, so this relies on the list keeping its own hold on
        // the string after Add.
        ReleaseValue(&name);
    }
}
