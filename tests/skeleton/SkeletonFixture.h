// The tiny skeleton of TinySkeletonText.h loaded and posed, with an
// animation state, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skeleton/SkAnimationState.h"
#include "skeleton/SkAtlas.h"
#include "skeleton/SkJsonReader.h"
#include "skeleton/SkSkeleton.h"
#include "TinySkeletonText.h"

// The deleters let unique_ptr release objects that come from C-style create functions, and
// TinySkeleton uses them to own a whole chain: atlas, data, skeleton, state data and state. Each
// object is created from the one it depends on, so the chain is built front to back and torn down
// back to front. Tests pass in their own animations, change the pose through Bone and Slot, and
// move time with Step.
struct AtlasDeleter {
    void operator()(SkAtlas* a) const { SkAtlas_Dispose(a); }
};
struct DataDeleter {
    void operator()(SkSkeletonData* d) const { SkSkeletonData_Dispose(d); }
};
struct SkeletonDeleter {
    void operator()(SkSkeleton* s) const { SkSkeleton_Dispose(s); }
};
struct StateDataDeleter {
    void operator()(SkAnimationStateData* d) const { SkAnimationStateData_Dispose(d); }
};
struct StateDeleter {
    void operator()(SkAnimationState* s) const { SkAnimationState_Dispose(s); }
};

// The tiny skeleton loaded, posed in its setup pose, with an animation state.
struct TinySkeleton {
    // Members are destroyed in reverse order of declaration, so the state goes first and the atlas
    // last. Reordering them would free objects others still point to.
    std::unique_ptr<SkAtlas, AtlasDeleter> atlas;
    std::unique_ptr<SkSkeletonData, DataDeleter> data;
    std::unique_ptr<SkSkeleton, SkeletonDeleter> skeleton;
    std::unique_ptr<SkAnimationStateData, StateDataDeleter> stateData;
    std::unique_ptr<SkAnimationState, StateDeleter> state;

    // If the read fails, the failure is recorded and skeleton, stateData and state stay null.
    explicit TinySkeleton(const std::string& animations = "{}")
    {
        std::string atlasText = kTinyAtlas, error;
        atlas.reset(SkAtlas_Create(atlasText.data(), atlasText.size(), "", &error));
        EXPECT_NE(atlas, nullptr) << error;
        SkJsonReader* reader = SkJsonReader_Create(atlas.get());
        std::string json = TinySkeletonJson(animations);
        data.reset(SkJsonReader_ReadSkeletonData(reader, json.data(), json.size()));
        EXPECT_NE(data, nullptr) << reader->error;
        // The reader is needed only during the read, but its error text must be used before this
        // call.
        SkJsonReader_Dispose(reader);
        if (!data)
            return;
        skeleton.reset(SkSkeleton_Create(data.get()));
        SkSkeleton_UpdateWorldTransform(skeleton.get());
        stateData.reset(SkAnimationStateData_Create(data.get()));
        state.reset(SkAnimationState_Create(stateData.get()));
    }

    SkBone* Bone(const char* name) const { return SkSkeleton_FindBone(skeleton.get(), name); }
    SkSlot* Slot(const char* name) const { return SkSkeleton_FindSlot(skeleton.get(), name); }

    // Advances the state by delta, applies it and updates the world transform.
    void Step(float delta)
    {
        // The order matters: time moves first, then the keys at that time write the local pose,
        // and the world transform is computed from that pose.
        SkAnimationState_Update(state.get(), delta);
        SkAnimationState_Apply(state.get(), skeleton.get());
        SkSkeleton_UpdateWorldTransform(skeleton.get());
    }
};
