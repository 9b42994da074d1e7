// Sampling timelines at a time and posing the skeleton with the result.
#include "skeleton/SkTimeline.h"

#include <algorithm>
#include <cmath>

#include "skeleton/SkAngle.h"
#include "skeleton/SkSkeleton.h"
#include "skeleton/SkVertexAttachment.h"

// Poses a skeleton from keyed values at a given time. SkTimeline_Apply picks a helper by type; the
// helper finds the key through KeyAt, interpolates towards the next key where the values blend,
// and writes the result into the bone, slot, draw order or constraint. Setup blending starts from
// the setup data and so drops what an earlier call left, while Current blending starts from the
// pose as it stands. Timelines for the lowest track therefore have to be applied before those of
// the tracks above.
int SkTimeline_ValueCount(SkTimelineType type)
{
    // These counts are the stride into SkTimeline::values and the number of floats Sample writes,
    // so raising one also means checking the fixed buffers in ApplyBone, ApplyColor and
    // ApplyConstraint.
    switch (type) {
    case SkTimelineType::Rotate:
        return 1;
    case SkTimelineType::Translate:
    case SkTimelineType::Scale:
    case SkTimelineType::Shear:
        return 2;
    case SkTimelineType::Color:
        return 4;
    case SkTimelineType::TwoColor:
        return 7;
    case SkTimelineType::IkConstraint:
        return 5;
    case SkTimelineType::TransformConstraint:
        return 4;
    case SkTimelineType::PathPosition:
    case SkTimelineType::PathSpacing:
        return 1;
    case SkTimelineType::PathMix:
        return 2;
    // Attachment, draw order, event and deform timelines keep their keys in vectors of their own,
    // not in values.
    default:
        return 0;
    }
}

uint64_t SkTimeline_PropertyId(const SkTimeline* timeline)
{
    // Colour and two-colour key the same slot colour.
    SkTimelineType type = timeline->type == SkTimelineType::TwoColor ? SkTimelineType::Color : timeline->type;
    // Deforms of different attachments in one slot are different values.
    uint64_t attachment = timeline->attachment ? uint32_t(timeline->attachment->id) : 0;
    // The type takes the top 8 bits, the attachment id the next 32 and the index the low 24. A
    // Color timeline on slot 3 gives 0x0500000000000003, and so does a TwoColor one. The mask
    // keeps a larger index from spilling into the attachment bits.
    return (uint64_t(type) << 56) | (attachment << 24) | (uint32_t(timeline->index) & 0xFFFFFF);
}

namespace {

// The index of the last key at or before time (time is at or after the
// first key).
size_t KeyAt(const SkTimeline* t, float time)
{
    // upper_bound finds the first key later than time, and one step back is the key in force. With
    // keys at 0, 1, 1, 2 and time 1 it finds index 3 and returns 2, the last of the equal keys. A
    // time before the first key would wrap below zero, so callers test for that first.
    return size_t(std::upper_bound(t->times.begin(), t->times.end(), time) - t->times.begin()) - 1;
}

// The values at time, interpolated between keys along the curve, into out.
void Sample(const SkTimeline* t, float time, float* out)
{
    int n = SkTimeline_ValueCount(t->type);
    size_t k = KeyAt(t, time);
    const float* a = &t->values[k * n];
    // From the last key on its values hold, as there is no next key to read.
    if (k + 1 >= t->times.size()) {
        std::copy_n(a, n, out);
        return;
    }
    const float* b = &t->values[(k + 1) * n];
    float span = t->times[k + 1] - t->times[k];
    // Keys at 1 and 3 sampled at 1.5 give x = 0.25; if the curve maps that to 0.25 too, values 10
    // and 20 yield 12.5. The span test keeps two keys at one time from dividing by zero.
    float x = span > 0 ? (time - t->times[k]) / span : 1;
    float p = SkCurve_Percent(t->curves[k], x);
    for (int i = 0; i < n; i++)
        out[i] = a[i] + (b[i] - a[i]) * p;
}

void Mix(float* value, float setup, float target, float alpha, SkMixBlend blend)
{
    // With setup 10, current value 30, target 20 and alpha 0.5, Setup gives 15 and Current gives
    // 25. Under Current the result depends on what was applied before.
    float base = blend == SkMixBlend::Setup ? setup : *value;
    *value = base + (target - base) * alpha;
}

void MixColor(SkColor* value, const SkColor& setup, const float* target, float alpha, SkMixBlend blend, bool withAlpha)
{
    // The base is a copy, since the channels of value are overwritten one after another.
    SkColor base = blend == SkMixBlend::Setup ? setup : *value;
    value->r = base.r + (target[0] - base.r) * alpha;
    value->g = base.g + (target[1] - base.g) * alpha;
    value->b = base.b + (target[2] - base.b) * alpha;
    // Without withAlpha target needs only three floats, and target[3] must not be read: for the
    // dark colour it would lie past the end of the caller's array.
    if (withAlpha)
        value->a = base.a + (target[3] - base.a) * alpha;
}

void ApplyBone(const SkTimeline* t, SkBone* bone, float time, float alpha, SkMixBlend blend)
{
    const SkBoneData* d = bone->data;
    if (time < t->times.front()) {
        // Before the first key the setup pose holds on the lowest track.
        if (blend == SkMixBlend::Setup) {
            // Alpha plays no part here: the setup value is restored in full, which clears what an
            // earlier frame left behind.
            switch (t->type) {
            case SkTimelineType::Rotate:
                bone->rotation = d->rotation;
                break;
            case SkTimelineType::Translate:
                bone->x = d->x, bone->y = d->y;
                break;
            case SkTimelineType::Scale:
                bone->scaleX = d->scaleX, bone->scaleY = d->scaleY;
                break;
            default:
                bone->shearX = d->shearX, bone->shearY = d->shearY;
                break;
            }
        }
        return;
    }
    // Two floats cover the widest bone timeline; Rotate fills only the first.
    float v[2];
    Sample(t, time, v);
    switch (t->type) {
    // From a setup of 10, a key of 270 at alpha 0.5 gives 145. Under Current, a bone at 350 with a
    // keyed target of 10 turns 20 forwards rather than 340 back, so alpha 0.5 gives 360.
    case SkTimelineType::Rotate: {
        // From the setup the keyed angle is the turn itself (it may exceed a
        // half turn); from the current pose the shortest way round is taken.
        if (blend == SkMixBlend::Setup)
            bone->rotation = d->rotation + v[0] * alpha;
        else
            bone->rotation += SkAngle_TurnDegrees(d->rotation + v[0] - bone->rotation) * alpha;
        break;
    }
    case SkTimelineType::Translate:
        Mix(&bone->x, d->x, d->x + v[0], alpha, blend);
        Mix(&bone->y, d->y, d->y + v[1], alpha, blend);
        break;
    // The key multiplies the setup scale: setup 2 and key 1.5 make the target 3, and alpha 0.5
    // from the setup gives 2.5.
    case SkTimelineType::Scale:
        Mix(&bone->scaleX, d->scaleX, d->scaleX * v[0], alpha, blend);
        Mix(&bone->scaleY, d->scaleY, d->scaleY * v[1], alpha, blend);
        break;
    default:
        Mix(&bone->shearX, d->shearX, d->shearX + v[0], alpha, blend);
        Mix(&bone->shearY, d->shearY, d->shearY + v[1], alpha, blend);
        break;
    }
}

void ApplyColor(const SkTimeline* t, SkSlot* slot, float time, float alpha, SkMixBlend blend)
{
    const SkSlotData* d = slot->data;
    if (time < t->times.front()) {
        if (blend == SkMixBlend::Setup) {
            slot->color = d->color;
            // A plain Color timeline leaves the dark colour as it is.
            if (t->type == SkTimelineType::TwoColor)
                slot->darkColor = d->darkColor;
        }
        return;
    }
    // Sized for TwoColor: the light colour in v[0] to v[3], the dark red, green and blue from
    // v[4].
    float v[7];
    Sample(t, time, v);
    MixColor(&slot->color, d->color, v, alpha, blend, true);
    if (t->type == SkTimelineType::TwoColor)
        MixColor(&slot->darkColor, d->darkColor, v + 4, alpha, blend, false);
}

// Attachments switch at a key and cannot be blended, so there is no alpha: any weight shows the
// keyed attachment.
void ApplyAttachment(const SkTimeline* t, SkSkeleton* skeleton, float time, SkMixBlend blend)
{
    SkSlot* slot = skeleton->slots[t->index].get();
    std::string_view name;
    if (time < t->times.front()) {
        if (blend != SkMixBlend::Setup)
            return;
        name = slot->data->attachmentName;
    } else {
        name = t->attachmentNames[KeyAt(t, time)];
    }
    // Applying the same attachment again on each frame is harmless to the deform, because
    // SkSlot_SetAttachment returns early when nothing changes.
    SkSlot_SetAttachment(slot, name.empty() ? nullptr : SkSkeleton_GetAttachmentForSlotIndex(skeleton, t->index, name));
}

void ApplyDrawOrder(const SkTimeline* t, SkSkeleton* skeleton, float time, SkMixBlend blend)
{
    // Null stands for the setup order, as does an empty keyed order.
    const std::vector<int>* order = nullptr;
    if (time < t->times.front()) {
        if (blend != SkMixBlend::Setup)
            return;
    } else {
        order = &t->drawOrders[KeyAt(t, time)];
    }
    // An order of 2, 0, 1 puts slots[2] first, then slots[0] and slots[1]. A keyed order that is
    // not empty needs an entry for each place in drawOrder, as its size is not checked here.
    for (size_t i = 0; i < skeleton->drawOrder.size(); i++)
        skeleton->drawOrder[i] = skeleton->slots[order && !order->empty() ? (*order)[i] : i].get();
}

// Constraint values: from the data's (lowest track) or the current ones
// towards the keyed, by alpha; before the first key the data's hold.
void ApplyConstraint(const SkTimeline* t, SkSkeleton* skeleton, float time, float alpha, SkMixBlend blend)
{
    float v[5];
    bool before = time < t->times.front();
    if (before && blend != SkMixBlend::Setup)
        return;
    // Before the first key v stays unset here, and each case supplies the setup values itself.
    if (!before)
        Sample(t, time, v);
    size_t i = size_t(t->index);
    switch (t->type) {
    case SkTimelineType::IkConstraint: {
        SkIkConstraint* c = skeleton->ikConstraints[i].get();
        const SkIkConstraintData* d = c->data;
        // Only Setup blending gets here before the first key, so base and target are both the
        // setup value and Mix restores it whatever alpha is.
        if (before)
            v[0] = d->mix, v[1] = d->softness;
        Mix(&c->mix, d->mix, v[0], alpha, blend);
        Mix(&c->softness, d->softness, v[1], alpha, blend);
        if (before) {
            c->bendDirection = d->bendDirection, c->compress = d->compress, c->stretch = d->stretch;
        } else {
            // The held values are the last key's, not blended.
            const float* key = &t->values[KeyAt(t, time) * 5];
            // The flags take effect in full at any alpha. A key of 0 for the bend counts as
            // positive and gives 1.
            c->bendDirection = key[2] < 0 ? -1 : 1, c->compress = key[3] != 0, c->stretch = key[4] != 0;
        }
        break;
    }
    case SkTimelineType::TransformConstraint: {
        SkTransformConstraint* c = skeleton->transformConstraints[i].get();
        const SkTransformConstraintData* d = c->data;
        if (before)
            v[0] = d->rotateMix, v[1] = d->translateMix, v[2] = d->scaleMix, v[3] = d->shearMix;
        Mix(&c->rotateMix, d->rotateMix, v[0], alpha, blend);
        Mix(&c->translateMix, d->translateMix, v[1], alpha, blend);
        Mix(&c->scaleMix, d->scaleMix, v[2], alpha, blend);
        Mix(&c->shearMix, d->shearMix, v[3], alpha, blend);
        break;
    }
    case SkTimelineType::PathPosition: {
        SkPathConstraint* c = skeleton->pathConstraints[i].get();
        Mix(&c->position, c->data->position, before ? c->data->position : v[0], alpha, blend);
        break;
    }
    case SkTimelineType::PathSpacing: {
        SkPathConstraint* c = skeleton->pathConstraints[i].get();
        Mix(&c->spacing, c->data->spacing, before ? c->data->spacing : v[0], alpha, blend);
        break;
    }
    // PathMix is the type left over, with its two mixes in v[0] and v[1].
    default: {
        SkPathConstraint* c = skeleton->pathConstraints[i].get();
        const SkPathConstraintData* d = c->data;
        if (before)
            v[0] = d->rotateMix, v[1] = d->translateMix;
        Mix(&c->rotateMix, d->rotateMix, v[0], alpha, blend);
        Mix(&c->translateMix, d->translateMix, v[1], alpha, blend);
        break;
    }
    }
}

// The slot's deformed vertices, when it shows the keyed attachment (or a
// linked mesh inheriting its deforms). From the setup (lowest track, or no
// deform yet) the base is the undeformed vertices: the setup positions, or
// zero offsets for weighted ones.
void ApplyDeform(const SkTimeline* t, SkSkeleton* skeleton, float time, float alpha, SkMixBlend blend)
{
    SkSlot* slot = skeleton->slots[size_t(t->index)].get();
    // The attachment is read from the slot as it is now, so an attachment timeline for this slot
    // has to be applied before its deform timeline.
    const SkAttachment* shown = slot->attachment;
    if (!shown || (shown->type != SkAttachmentType::Mesh && shown->type != SkAttachmentType::BoundingBox &&
                   shown->type != SkAttachmentType::Clipping && shown->type != SkAttachmentType::Path))
        return;
    if (static_cast<const SkVertexAttachment*>(shown)->deformAttachment != t->attachment)
        return;
    const SkVertexAttachment* attachment = t->attachment;
    // The first key sets the vertex count for the whole timeline; each key must hold as many
    // floats, since the loops below index them all by it.
    size_t count = t->deforms.front().size();
    std::vector<float>& deform = slot->deform;
    // A slot whose deform was just emptied has nothing to mix from, and using it as the base would
    // read past its end.
    if (deform.size() != count)
        blend = SkMixBlend::Setup;
    if (time < t->times.front()) {
        // An empty deform means undeformed, so clearing it is the return to setup.
        if (blend == SkMixBlend::Setup)
            deform.clear();
        return;
    }
    bool weighted = !attachment->bones.empty();
    std::vector<float> base;
    if (blend == SkMixBlend::Setup)
        base = weighted ? std::vector<float>(count, 0.0f) : attachment->vertices;
    else
        base = deform;
    size_t k = KeyAt(t, time);
    const std::vector<float>& a = t->deforms[k];
    deform.resize(count);
    // The last key's vertices hold from here on, still weighted by alpha.
    if (k + 1 >= t->times.size()) {
        for (size_t i = 0; i < count; i++)
            deform[i] = base[i] + (a[i] - base[i]) * alpha;
        return;
    }
    const std::vector<float>& b = t->deforms[k + 1];
    float span = t->times[k + 1] - t->times[k];
    float p = SkCurve_Percent(t->curves[k], span > 0 ? (time - t->times[k]) / span : 1);
    for (size_t i = 0; i < count; i++) {
        // The keys are blended first, then alpha is applied: a = 4, b = 8 and p = 0.5 give 6, and
        // from a base of 2 alpha 0.25 gives 3.
        float keyed = a[i] + (b[i] - a[i]) * p;
        deform[i] = base[i] + (keyed - base[i]) * alpha;
    }
}

}  // namespace

void SkTimeline_Apply(const SkTimeline* t, SkSkeleton* skeleton, float time, float alpha, SkMixBlend blend)
{
    // The helpers read times.front() without a check, so a timeline with no keys has to stop here.
    if (t->times.empty())
        return;
    // The index is used unchecked in each case, so it must be valid for the list that the type
    // selects.
    switch (t->type) {
    case SkTimelineType::Rotate:
    case SkTimelineType::Translate:
    case SkTimelineType::Scale:
    case SkTimelineType::Shear:
        ApplyBone(t, skeleton->bones[t->index].get(), time, alpha, blend);
        break;
    case SkTimelineType::Color:
    case SkTimelineType::TwoColor:
        ApplyColor(t, skeleton->slots[t->index].get(), time, alpha, blend);
        break;
    case SkTimelineType::Attachment:
        ApplyAttachment(t, skeleton, time, blend);
        break;
    case SkTimelineType::DrawOrder:
        ApplyDrawOrder(t, skeleton, time, blend);
        break;
    case SkTimelineType::Event:
        break;  // events are fired by the animation state, not posed
    case SkTimelineType::IkConstraint:
    case SkTimelineType::TransformConstraint:
    case SkTimelineType::PathPosition:
    case SkTimelineType::PathSpacing:
    case SkTimelineType::PathMix:
        ApplyConstraint(t, skeleton, time, alpha, blend);
        break;
    case SkTimelineType::Deform:
        ApplyDeform(t, skeleton, time, alpha, blend);
        break;
    }
}
