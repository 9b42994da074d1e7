// CSkeletonSprite::FindSlot: the slots whose attachment holds a point (see
// SkeletonSprite.h).
#include "data/SkeletonSprite.h"

#include <memory>
#include <vector>

#include "data/DataServices.h"
#include "data/SkeletonInstance.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "skeleton/SkData.h"
#include "skeleton/SkSkeleton.h"
#include "vm/ScriptValue.h"

namespace {

// The edge cross product of the point against the edge a -> b.
float Edge(const float* a, const float* b, float px, float py)
{
    return (b[1] - a[1]) * (px - a[0]) - (b[0] - a[0]) * (py - a[1]);
}

bool InTriangle(const float* a, const float* b, const float* c, float px, float py)
{
    return Edge(a, b, px, py) < 0.0f && Edge(b, c, px, py) < 0.0f && Edge(c, a, px, py) < 0.0f;
}

bool SlotHolds(const SkSlot* slot, float px, float py, std::vector<float>* world)
{
    const SkAttachment* attachment = slot->attachment;
    switch (attachment->type) {
    case SkAttachmentType::Region: {
        world->resize(8);
        float* c = world->data();
        SkRegionAttachment_ComputeWorldVertices(static_cast<const SkRegionAttachment*>(attachment), slot->bone, c,
                                                0, 2);
        return Edge(c, c + 2, px, py) < 0.0f && Edge(c + 2, c + 4, px, py) < 0.0f &&
               Edge(c + 4, c + 6, px, py) < 0.0f && Edge(c + 6, c, px, py) < 0.0f;
    }
    case SkAttachmentType::BoundingBox: {
        const auto* box = static_cast<const SkBoundingBoxAttachment*>(attachment);
        const int floats = box->worldVerticesLength;
        if (floats < 6)
            return false;
        world->resize(static_cast<size_t>(floats));
        float* v = world->data();
        SkVertexAttachment_ComputeWorldVertices(box, slot, 0, floats, v, 0, 2);
        for (int k = 0; k < floats; k += 2) {
            const int next = (k + 2) % floats;
            if (!(Edge(v + k, v + next, px, py) > 0.0f))
                return false;
        }
        return true;
    }
    case SkAttachmentType::Mesh: {
        const auto* mesh = static_cast<const SkMeshAttachment*>(attachment);
        const int floats = mesh->worldVerticesLength;
        world->resize(static_cast<size_t>(floats > 0 ? floats : 1));
        float* v = world->data();
        SkVertexAttachment_ComputeWorldVertices(mesh, slot, 0, floats, v, 0, 2);
        for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
            const int a = mesh->triangles[t] * 2, b = mesh->triangles[t + 1] * 2, c = mesh->triangles[t + 2] * 2;
            if (c < floats && b < floats && a < floats && InTriangle(v + a, v + b, v + c, px, py))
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
    out->Clear();
    SkBone_SetYDown(true);
    std::unique_ptr<CSkeletonInstance> temporary;
    CSkeletonInstance* record = instance != nullptr ? g_DataServices.instanceSkeleton(instance) : nullptr;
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
    for (size_t i = order.size(); i-- > 0;) {
        const SkSlot* slot = order[i];
        if (slot->attachment == nullptr || !SlotHolds(slot, px, py, &world))
            continue;
        ScriptValue name;
        SetValueUndefined(&name);
        MakeStringValue(&name, slot->data->name.c_str());
        out->Add(&name);
        ReleaseValue(&name);
    }
}
