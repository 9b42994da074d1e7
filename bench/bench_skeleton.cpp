// Posing a skeleton each frame: advancing and applying an animation state
// (rotation, translation and colour keys on every bone and slot, an event
// key, a mix between two animations), the world transform and the bounds;
// and clipping a mesh's triangles by a concave polygon.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "skeleton/SkAnimationState.h"
#include "skeleton/SkAtlas.h"
#include "skeleton/SkBounds.h"
#include "skeleton/SkClipper.h"
#include "skeleton/SkJsonReader.h"
#include "skeleton/SkSkeleton.h"

namespace {

constexpr int kBones = 32;

const char* kAtlas = "page.png\nsize: 64, 64\npart\n  xy: 0, 0\n  size: 16, 16\n";

// A chain of kBones bones, a region slot on each and a box on the root;
// "wave" and "sway" turn and move every bone and tint every slot. With
// constraints: a two-bone IK on bones 4 and 5 reaching bone 20, a transform
// constraint giving bone 10 bone 2's rotation, and the last 8 bones laid
// along a curved path shown by the root.
std::string ChainJson(bool constrained = false)
{
    std::string bones = R"({"name": "b0"})", slots, skin, wave, sway, tint;
    for (int i = 1; i < kBones; i++)
        bones +=
            ",{\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i - 1) + "\", \"x\": 8}";
    for (int i = 0; i < kBones; i++) {
        std::string n = std::to_string(i), comma = i ? "," : "";
        slots += comma + "{\"name\": \"s" + n + "\", \"bone\": \"b" + n + "\", \"attachment\": \"part\"}";
        skin += comma + "\"s" + n + "\": {\"part\": {\"width\": 16, \"height\": 16}}";
        wave +=
            comma + "\"b" + n +
            "\": {\"rotate\": [{\"time\": 0, \"angle\": 0, \"curve\": [0.25, 0, 0.75, 1]}, {\"time\": 0.5, \"angle\": 20}, {\"time\": 1, \"angle\": 0}]}";
        sway += comma + "\"b" + n + "\": {\"translate\": [{\"time\": 0, \"x\": 0}, {\"time\": 1, \"x\": 4}]}";
        tint += comma + "\"s" + n +
                "\": {\"color\": [{\"time\": 0, \"color\": \"ffffffff\"}, {\"time\": 1, \"color\": \"ff0000ff\"}]}";
    }
    slots += R"(,{"name": "hit", "bone": "b0", "attachment": "box"})";
    skin += R"(,"hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-8,-8, 8,-8, 8,8, -8,8]}})";
    std::string constraints;
    if (constrained) {
        slots += R"(,{"name": "rail", "bone": "b0", "attachment": "rail"})";
        skin += R"(,"rail": {"rail": {"type": "path", "vertexCount": 9, "lengths": [60, 120, 180],
                  "vertices": [-20,0, 0,0, 20,40, 40,40, 60,40, 80,0, 100,0, 120,0, 140,20]}})";
        std::string path;
        for (int i = kBones - 8; i < kBones; i++)
            path += (i > kBones - 8 ? ",\"b" : "\"b") + std::to_string(i) + "\"";
        constraints = R"(, "ik": [{"name": "reach", "bones": ["b4", "b5"], "target": "b20", "softness": 2}],
            "transform": [{"name": "copy", "order": 1, "bones": ["b10"], "target": "b2", "translateMix": 0, "scaleMix": 0, "shearMix": 0}],
            "path": [{"name": "ride", "order": 2, "bones": [)" +
                      path + R"(], "target": "rail", "position": 0.1}])";
    }
    return "{\"bones\": [" + bones + "], \"slots\": [" + slots + "]" + constraints +
           ", \"skins\": [{\"name\": \"default\", \"attachments\": {" + skin +
           "}}], \"events\": {\"tick\": {}}, \"animations\": {\"wave\": {\"bones\": {" + wave + "}, \"slots\": {" +
           tint + "}, \"events\": [{\"time\": 0.5, \"name\": \"tick\"}]}, \"sway\": {\"bones\": {" + sway + "}}}}";
}

void PoseFrames(benchmark::State& state, bool constrained)
{
    SkAtlas* atlas = SkAtlas_Create(kAtlas, std::strlen(kAtlas), "", nullptr);
    SkJsonReader* reader = SkJsonReader_Create(atlas);
    std::string json = ChainJson(constrained);
    SkSkeletonData* data = SkJsonReader_ReadSkeletonData(reader, json.data(), json.size());
    if (!data) {
        state.SkipWithError(reader->error.c_str());
        return;
    }
    SkSkeleton* skeleton = SkSkeleton_Create(data);
    SkAnimationStateData* stateData = SkAnimationStateData_Create(data);
    SkAnimationStateData_SetMixByName(stateData, "wave", "sway", 0.5f);
    SkAnimationStateData_SetMixByName(stateData, "sway", "wave", 0.5f);
    SkAnimationState* animation = SkAnimationState_Create(stateData);
    SkBounds* bounds = SkBounds_Create();
    SkAnimationState_SetAnimationByName(animation, 0, "wave", true);
    int frame = 0;
    for (auto _ : state) {
        // Switch every two seconds so a quarter of the frames mix.
        if (++frame % 120 == 0)
            SkAnimationState_SetAnimationByName(animation, 0, (frame / 120) % 2 ? "sway" : "wave", true);
        SkAnimationState_Update(animation, 1.0f / 60);
        SkAnimationState_Apply(animation, skeleton);
        SkSkeleton_UpdateWorldTransform(skeleton);
        SkBounds_Update(bounds, skeleton, true);
        benchmark::DoNotOptimize(bounds->maxX);
    }
    state.counters["bones"] = kBones;
    SkBounds_Dispose(bounds);
    SkAnimationState_Dispose(animation);
    SkAnimationStateData_Dispose(stateData);
    SkSkeleton_Dispose(skeleton);
    SkSkeletonData_Dispose(data);
    SkJsonReader_Dispose(reader);
    SkAtlas_Dispose(atlas);
}

void BM_PoseFrame(benchmark::State& state)
{
    PoseFrames(state, false);
}
BENCHMARK(BM_PoseFrame);

void BM_PoseFrameConstrained(benchmark::State& state)
{
    PoseFrames(state, true);
}
BENCHMARK(BM_PoseFrameConstrained);

void BM_ClipGrid(benchmark::State& state)
{
    // A 16 x 16 grid of quads (512 triangles) over a U-shaped polygon.
    const int n = 16;
    std::vector<float> vertices, uvs;
    std::vector<uint16_t> triangles;
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++) {
            vertices.insert(vertices.end(), {x * 2.0f, y * 2.0f});
            uvs.insert(uvs.end(), {x / float(n), y / float(n)});
        }
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            uint16_t a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1), d = uint16_t(c + 1);
            triangles.insert(triangles.end(), {a, b, d, d, c, a});
        }
    SkClippingAttachment clip;
    clip.vertices = {0, 0, 30, 0, 30, 30, 20, 30, 20, 10, 10, 10, 10, 30, 0, 30};
    clip.worldVerticesLength = 16;
    SkBoneData boneData;
    SkSkeletonData data;
    SkSkeleton skeleton;
    skeleton.data = &data;
    SkBone bone;
    bone.data = &boneData;
    bone.skeleton = &skeleton;
    SkSlot slot;
    slot.bone = &bone;
    SkClipper* clipper = SkClipper_Create();
    SkClipper_ClipStart(clipper, &slot, &clip);
    for (auto _ : state) {
        SkClipper_ClipTriangles(clipper, vertices.data(), int(vertices.size()), triangles.data(), int(triangles.size()),
                                uvs.data(), 2);
        benchmark::DoNotOptimize(clipper->clippedTriangles.data());
    }
    state.counters["triangles"] = double(triangles.size() / 3);
    SkClipper_Dispose(clipper);
}
BENCHMARK(BM_ClipGrid);

}  // namespace

BENCHMARK_MAIN();
