// A skeleton read from a JSON text written by a test (with an atlas of one
// 32 x 32 page and the regions "a" and "b"), posed at an animation time
// with y pointing up as in the data.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SkeletonFixture.h"
#include "skeleton/SkVertexAttachment.h"

inline constexpr const char* kPoseAtlas =
    "pose.png\nsize: 32, 32\nformat: RGBA8888\nfilter: Nearest, Nearest\nrepeat: none\n"
    "a\n  rotate: false\n  xy: 0, 0\n  size: 16, 32\n  orig: 16, 32\n  offset: 0, 0\n  index: -1\n"
    "b\n  rotate: false\n  xy: 16, 0\n  size: 16, 32\n  orig: 16, 32\n  offset: 0, 0\n  index: -1\n";

struct PosedSkeleton {
    std::unique_ptr<SkAtlas, AtlasDeleter> atlas;
    std::unique_ptr<SkSkeletonData, DataDeleter> data;
    std::unique_ptr<SkSkeleton, SkeletonDeleter> skeleton;
    std::unique_ptr<SkAnimationStateData, StateDataDeleter> stateData;
    std::unique_ptr<SkAnimationState, StateDeleter> state;
    std::string error;
    std::vector<std::string> notApplied;

    explicit PosedSkeleton(const std::string& json)
    {
        SkBone_SetYDown(false);
        std::string atlasText = kPoseAtlas;
        atlas.reset(SkAtlas_Create(atlasText.data(), atlasText.size(), "", &error));
        SkJsonReader* reader = SkJsonReader_Create(atlas.get());
        data.reset(SkJsonReader_ReadSkeletonData(reader, json.data(), json.size()));
        error = reader->error;
        notApplied = reader->notApplied;
        SkJsonReader_Dispose(reader);
        if (!data)
            return;
        skeleton.reset(SkSkeleton_Create(data.get()));
        stateData.reset(SkAnimationStateData_Create(data.get()));
        state.reset(SkAnimationState_Create(stateData.get()));
        SkSkeleton_UpdateWorldTransform(skeleton.get());
    }

    // The animation applied at time t (from its start) and the world
    // transform updated.
    void PoseAt(const char* animation, float t)
    {
        SkSkeleton_SetToSetupPose(skeleton.get());
        SkAnimationState_SetAnimationByName(state.get(), 0, animation, false);
        SkAnimationState_Update(state.get(), t);
        SkAnimationState_Apply(state.get(), skeleton.get());
        SkSkeleton_UpdateWorldTransform(skeleton.get());
    }

    SkBone* Bone(const char* name) const { return SkSkeleton_FindBone(skeleton.get(), name); }
    SkSlot* Slot(const char* name) const { return SkSkeleton_FindSlot(skeleton.get(), name); }

    // The world x, y of vertex i of the slot's vertex attachment.
    std::pair<float, float> Vertex(const char* slot, int i) const
    {
        const SkSlot* s = Slot(slot);
        const auto* attachment = static_cast<const SkVertexAttachment*>(s->attachment);
        float out[2];
        SkVertexAttachment_ComputeWorldVertices(attachment, s, i * 2, 2, out, 0, 2);
        return {out[0], out[1]};
    }
};

// The bone's world angle in degrees and the position of its tip.
inline float WorldAngle(const SkBone* bone)
{
    return std::atan2(bone->c, bone->a) * 180 / float(M_PI);
}
inline float TipX(const SkBone* bone)
{
    return bone->worldX + bone->a * bone->data->length;
}
inline float TipY(const SkBone* bone)
{
    return bone->worldY + bone->c * bone->data->length;
}
