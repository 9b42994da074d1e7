// Fuzz target: the skeleton runtime's readers and everything posed from what
// they accept. The input is an atlas text, a NUL byte and a skeleton JSON
// text (without a NUL: the tiny test atlas and the whole input as JSON).
// Whatever loads is set to every animation on two tracks with mixes, stepped
// forwards and backwards, posed (constraints included) with the y axis both
// ways, and its bounds, clipping and points are run over every slot.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "skeleton/SkAnimationState.h"
#include "skeleton/SkAtlas.h"
#include "skeleton/SkBounds.h"
#include "skeleton/SkClipper.h"
#include "skeleton/SkJsonReader.h"
#include "skeleton/SkMeshAttachment.h"
#include "skeleton/SkPointAttachment.h"
#include "skeleton/SkRegionAttachment.h"
#include "skeleton/SkSkeleton.h"
#include "skeleton/TinySkeletonText.h"

namespace {

// Runs one pose through bounds, points and clipping. The world transform comes first because
// bounds and vertices are computed from the bones it places. Slots are taken in draw order, so a
// clip opened at one slot applies to the regions and meshes after it until it is ended.
void PoseAndClip(SkSkeleton* skeleton, SkBounds* bounds, SkClipper* clipper)
{
    SkSkeleton_UpdateWorldTransform(skeleton);
    SkBounds_Update(bounds, skeleton, true);
    SkBounds_ContainsPoint(bounds, 0, 0);
    SkBounds_IntersectsSegment(bounds, -100, -100, 100, 100);
    std::vector<float> world;
    for (SkSlot* slot : skeleton->drawOrder) {
        SkAttachment* attachment = slot->attachment;
        if (!attachment)
            continue;
        // The continue passes over the end-of-slot call below, so the slot that opens a clip does
        // not also try to end it.
        if (attachment->type == SkAttachmentType::Clipping) {
            SkClipper_ClipStart(clipper, slot, static_cast<SkClippingAttachment*>(attachment));
            continue;
        }
        if (attachment->type == SkAttachmentType::Point) {
            float x, y;
            SkPointAttachment_ComputeWorldPosition(static_cast<SkPointAttachment*>(attachment), slot->bone, &x, &y);
            SkPointAttachment_ComputeWorldRotation(static_cast<SkPointAttachment*>(attachment), slot->bone);
        } else if (attachment->type == SkAttachmentType::Region) {
            auto* region = static_cast<SkRegionAttachment*>(attachment);
            // Two triangles over the region's four corners. The corners are 8 floats, x and y in
            // turn, hence the stride of 2.
            static const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
            world.resize(8);
            SkRegionAttachment_ComputeWorldVertices(region, slot->bone, world.data(), 0, 2);
            if (SkClipper_IsClipping(clipper))
                SkClipper_ClipTriangles(clipper, world.data(), 8, quad, 6, region->uvs, 2);
        } else if (attachment->type == SkAttachmentType::Mesh) {
            auto* mesh = static_cast<SkMeshAttachment*>(attachment);
            // The length counts floats, not vertices: a mesh of 5 vertices needs 10. The buffer is
            // shared by all slots and must be sized before each write.
            world.resize(size_t(mesh->worldVerticesLength));
            SkVertexAttachment_ComputeWorldVertices(mesh, slot, 0, mesh->worldVerticesLength, world.data(), 0, 2);
            if (SkClipper_IsClipping(clipper))
                SkClipper_ClipTriangles(clipper, world.data(), mesh->worldVerticesLength, mesh->triangles.data(),
                                        int(mesh->triangles.size()), mesh->uvs.data(), 2);
        }
        SkClipper_ClipEndSlot(clipper, slot);
    }
    // Ends a clip still open after the last slot, so that it does not carry over into the next
    // pose.
    SkClipper_ClipEnd(clipper);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(data, 0, size);
    // Only the first NUL splits the input: the four bytes "a", NUL, "{}" give the atlas text "a"
    // and the JSON "{}". Later NULs stay in the JSON, which is passed on with its length.
    std::string atlasText = nul ? std::string(text, static_cast<const char*>(nul) - text) : std::string(kTinyAtlas);
    std::string json = nul ? std::string(static_cast<const char*>(nul) + 1, text + size) : std::string(text, size);

    std::string error;
    SkAtlas* atlas = SkAtlas_Create(atlasText.data(), atlasText.size(), "folder/", &error);
    if (!atlas) {
        if (error.empty())
            abort();  // a refusal always says why
        return 0;
    }
    SkJsonReader* reader = SkJsonReader_Create(atlas);
    SkSkeletonData* skeletonData = SkJsonReader_ReadSkeletonData(reader, json.data(), json.size());
    // Refused JSON is an ordinary outcome, but it must leave an error text. The run then goes
    // straight to disposing the reader and atlas.
    if (!skeletonData && reader->error.empty())
        abort();
    if (skeletonData) {
        SkSkeleton* skeleton = SkSkeleton_Create(skeletonData);
        SkAnimationStateData* stateData = SkAnimationStateData_Create(skeletonData);
        stateData->defaultMix = 0.2f;
        SkAnimationState* state = SkAnimationState_Create(stateData);
        SkBounds* bounds = SkBounds_Create();
        SkClipper* clipper = SkClipper_Create();
        // Every skin is tried in turn; the last one stays set for the animations below.
        for (const auto& skin : skeletonData->skins) {
            SkSkeleton_SetSkin(skeleton, skin.get());
            SkSkeleton_SetSlotsToSetupPose(skeleton);
        }
        // The running total goes 0, 0.1, 0.45, 0.25, 1.75, -1.25, so steps land inside and beyond
        // the 0.2 mix and end below zero.
        static const float kDeltas[] = {0, 0.1f, 0.35f, -0.2f, 1.5f, -3};
        for (const auto& animation : skeletonData->animations) {
            SkAnimationState_SetAnimation(state, 0, animation.get(), true);
            SkAnimationState_AddAnimation(state, 1, animation.get(), false, 0);
            for (float delta : kDeltas) {
                SkAnimationState_Update(state, delta);
                SkAnimationState_Apply(state, skeleton);
                // Set before posing, which is where world transforms are computed. The y axis
                // points down for the steps -0.2 and -3 only.
                SkBone_SetYDown(delta < 0);
                PoseAndClip(skeleton, bounds, clipper);
            }
        }
        // The setting belongs to no one skeleton, so it is put back for the next input.
        SkBone_SetYDown(false);
        SkClipper_Dispose(clipper);
        SkBounds_Dispose(bounds);
        // What was made from something goes before it: state before its data, skeleton before the
        // skeleton data, and the atlas last.
        SkAnimationState_Dispose(state);
        SkAnimationStateData_Dispose(stateData);
        SkSkeleton_Dispose(skeleton);
        SkSkeletonData_Dispose(skeletonData);
    }
    SkJsonReader_Dispose(reader);
    SkAtlas_Dispose(atlas);
    return 0;
}
