// A tiny skeleton made by the tests: an atlas of one 64 x 64 page with two
// regions, and a skeleton of a root, an arm (x 10, length 20) and a hand at
// the arm's end; slots for a region, a clipping polygon (a U shape), a
// weighted mesh and a bounding box. Tests give it their own animations.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skeleton/SkAnimationState.h"
#include "skeleton/SkAtlas.h"
#include "skeleton/SkData.h"
#include "skeleton/SkSkeleton.h"

inline constexpr const char* kTinyAtlas = R"(
tiny.png
size: 64, 64
format: RGBA8888
filter: Linear, Linear
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 32, 16
  orig: 32, 16
  offset: 0, 0
  index: -1
arm
  rotate: true
  xy: 32, 0
  size: 16, 8
  orig: 16, 8
  offset: 0, 0
  index: -1
)";

inline constexpr const char* kTinySkeletonHead = R"({
  "skeleton": { "width": 64, "height": 64, "fps": 30 },
  "bones": [
    { "name": "root" },
    { "name": "arm", "parent": "root", "x": 10, "length": 20 },
    { "name": "hand", "parent": "arm", "x": 20 }
  ],
  "slots": [
    { "name": "body", "bone": "root", "attachment": "body" },
    { "name": "clip", "bone": "root", "attachment": "clip" },
    { "name": "arm", "bone": "arm", "attachment": "arm", "color": "ff8040c0", "dark": "102030", "blend": "additive" },
    { "name": "hitbox", "bone": "root", "attachment": "box" }
  ],
  "skins": [
    { "name": "default", "attachments": {
      "body": {
        "body": { "width": 32, "height": 16 },
        "body2": { "path": "body", "width": 64, "height": 32 }
      },
      "clip": {
        "clip": { "type": "clipping", "end": "arm", "vertexCount": 8,
                  "vertices": [0,0, 30,0, 30,30, 20,30, 20,10, 10,10, 10,30, 0,30] }
      },
      "arm": {
        "arm": { "type": "mesh", "hull": 4,
                 "uvs": [0,1, 1,1, 1,0, 0,0],
                 "triangles": [0,1,2, 2,3,0],
                 "vertices": [1, 1, 0,-4,1,  2, 1,16,-4,0.5, 2,-4,-4,0.5,  2, 1,16,4,0.5, 2,-4,4,0.5,  1, 1, 0,4,1] }
      },
      "hitbox": {
        "box": { "type": "boundingbox", "vertexCount": 4, "vertices": [-10,-10, 10,-10, 10,10, -10,10] }
      }
    } },
    { "name": "alt", "attachments": { "body": { "body": { "width": 16, "height": 8 } } } }
  ],
  "events": {
    "step": { "int": 3, "float": 1.5, "string": "hi" },
    "silent": {}
  },
  "animations": )";

// The tiny skeleton's JSON text with the given "animations" object.
inline std::string TinySkeletonJson(const std::string& animations = "{}") {
    return std::string(kTinySkeletonHead) + animations + "\n}\n";
}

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
    std::unique_ptr<SkAtlas, AtlasDeleter> atlas;
    std::unique_ptr<SkSkeletonData, DataDeleter> data;
    std::unique_ptr<SkSkeleton, SkeletonDeleter> skeleton;
    std::unique_ptr<SkAnimationStateData, StateDataDeleter> stateData;
    std::unique_ptr<SkAnimationState, StateDeleter> state;

    explicit TinySkeleton(const std::string& animations = "{}") {
        std::string atlasText = kTinyAtlas, error;
        atlas.reset(SkAtlas_Create(atlasText.data(), atlasText.size(), "", &error));
        EXPECT_NE(atlas, nullptr) << error;
        SkJsonReader* reader = SkJsonReader_Create(atlas.get());
        std::string json = TinySkeletonJson(animations);
        data.reset(SkJsonReader_ReadSkeletonData(reader, json.data(), json.size()));
        EXPECT_NE(data, nullptr) << reader->error;
        SkJsonReader_Dispose(reader);
        if (!data) return;
        skeleton.reset(SkSkeleton_Create(data.get()));
        SkSkeleton_UpdateWorldTransform(skeleton.get());
        stateData.reset(SkAnimationStateData_Create(data.get()));
        state.reset(SkAnimationState_Create(stateData.get()));
    }

    SkBone* Bone(const char* name) const { return SkSkeleton_FindBone(skeleton.get(), name); }
    SkSlot* Slot(const char* name) const { return SkSkeleton_FindSlot(skeleton.get(), name); }

    // Advances the state by delta, applies it and updates the world transform.
    void Step(float delta) {
        SkAnimationState_Update(state.get(), delta);
        SkAnimationState_Apply(state.get(), skeleton.get());
        SkSkeleton_UpdateWorldTransform(skeleton.get());
    }
};
