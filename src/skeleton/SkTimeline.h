// Timelines: the keyed values of an animation for one bone or slot (or the
// draw order, or the events), with the curve from each key to the next.
// Internal to the runtime: the JSON reader builds them, the animation state
// applies them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "skeleton/SkCurve.h"
#include "skeleton/SkSkeletonData.h"

struct SkSkeleton;
struct SkVertexAttachment;

enum class SkTimelineType : uint8_t {
    Rotate,
    Translate,
    Scale,
    Shear,
    Attachment,
    Color,
    TwoColor,
    DrawOrder,
    Event,
    IkConstraint,
    TransformConstraint,
    PathPosition,
    PathSpacing,
    PathMix,
    Deform
};

// Values of a key, by type: Rotate angle; Translate, Scale, Shear x y;
// Color r g b a; TwoColor r g b a r2 g2 b2; IkConstraint mix softness
// bendDirection compress stretch (the last three held, not blended);
// TransformConstraint rotate translate scale shear mixes; PathPosition;
// PathSpacing; PathMix rotate translate. Bone values are relative to the
// setup pose (added, scales multiplied); the others are absolute.
int SkTimeline_ValueCount(SkTimelineType type);

struct SkTimeline {
    SkTimelineType type;
    int index = 0;                             // the bone, slot or constraint keyed
    std::vector<float> times;                  // one per key, non-decreasing
    std::vector<float> values;                 // ValueCount per key
    std::vector<SkCurve> curves;               // one per key: to the next key
    std::vector<std::string> attachmentNames;  // Attachment: "" empties
    std::vector<std::vector<int>> drawOrders;  // DrawOrder: slot indexes, empty for the setup order
    std::vector<SkEvent> events;               // Event
    // Deform: the attachment whose deforms are keyed (its own and linked
    // meshes inheriting them), and per key its deformed vertices (as
    // SkSlot::deform holds them).
    const SkVertexAttachment* attachment = nullptr;
    std::vector<std::vector<float>> deforms;
};

// What a timeline keys, for telling whether two animations key the same.
uint64_t SkTimeline_PropertyId(const SkTimeline* timeline);

// How a timeline's value combines with the pose: from the setup value
// (lowest track) or from the current value (tracks above, mixing in).
enum class SkMixBlend { Setup, Current };

// Poses the skeleton at animation time `time` with weight alpha.
void SkTimeline_Apply(const SkTimeline* timeline, SkSkeleton* skeleton, float time, float alpha, SkMixBlend blend);
