// Reading a skeleton's animations: the timelines of bones, slots,
// constraints and deforms, the draw order and the event keys, each key's
// time never before the previous one's and every name it refers to found.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "skeleton/SkJsonPartsReader.h"
#include "skeleton/SkTimeline.h"

namespace sk_json {

// Reads a key's easing from a name, an array of four numbers, or a number with the rest in c2, c3
// and c4 beside it. A missing curve and "linear" leave the caller's SkCurve as it was constructed,
// so Keys hands in a fresh one for each key.
bool Reader::Curve(json_object* key, SkCurve* curve, const std::string& where)
{
    json_object* c = Get(key, "curve");
    if (!c)
        return true;
    if (json_object_is_type(c, json_type_string)) {
        if (std::strcmp(json_object_get_string(c), "stepped") == 0) {
            curve->type = SkCurveType::Stepped;
            return true;
        }
        if (std::strcmp(json_object_get_string(c), "linear") == 0)
            return true;
        return Fail(where + ": unknown curve '" + json_object_get_string(c) + "'");
    }
    float v[4];
    if (json_object_is_type(c, json_type_array)) {
        std::vector<float> values;
        if (!Floats(c, &values, where + " curve"))
            return false;
        if (values.size() != 4)
            return Fail(where + ": a curve has 4 values");
        std::copy_n(values.begin(), 4, v);
    } else if (IsNumber(c)) {
        // In the number form the other three values are optional: a lone 0.25 reads as 0.25, 0, 1,
        // 1.
        v[0] = float(json_object_get_double(c));
        if (!Number(key, "c2", 0, &v[1], where) || !Number(key, "c3", 1, &v[2], where) ||
            !Number(key, "c4", 1, &v[3], where))
            return false;
    } else {
        return Fail(where + ": bad curve");
    }
    // The number form narrows a double to float, which may come out infinite, and std::clamp would
    // let a NaN through into the curve.
    if (!std::isfinite(v[0]))
        return Fail(where + ": bad curve");
    curve->type = SkCurveType::Bezier;
    // The time axis must rise for the curve to be a function of time.
    curve->cx1 = std::clamp(v[0], 0.0f, 1.0f), curve->cy1 = v[1];
    // Only the time values are clamped. The y values may leave 0 to 1, which lets a curve
    // overshoot its end value.
    curve->cx2 = std::clamp(v[2], 0.0f, 1.0f), curve->cy2 = v[3];
    return true;
}

// The loop shared by the timeline readers: it checks each key, stores its time and curve, then
// lets fill add the values. fill must add the same amount for each key, or values and times no
// longer line up. A failure leaves t partly filled, and the callers then drop it. An empty array
// succeeds with no keys.
template <typename Fill>
bool Reader::Keys(json_object* keys, SkTimeline* t, const std::string& where, Fill fill)
{
    if (!json_object_is_type(keys, json_type_array))
        return Fail(where + ": keys are not an array");
    size_t n = json_object_array_length(keys);
    for (size_t i = 0; i < n; i++) {
        json_object* key = json_object_array_get_idx(keys, i);
        std::string at = where + " key " + std::to_string(i);
        if (!json_object_is_type(key, json_type_object))
            return Fail(at + ": not an object");
        float time;
        SkCurve curve;
        // A missing time counts as 0, which only works while no earlier key has a later time.
        if (!Number(key, "time", 0, &time, at) || !Curve(key, &curve, at))
            return false;
        // Equal times are accepted, so two keys may share a moment; only a step back or a negative
        // time fails.
        if (time < 0 || (!t->times.empty() && time < t->times.back()))
            return Fail(at + ": time out of order");
        // Stored before fill runs, because ReadEventKeys takes the event's time from the back of
        // this list.
        t->times.push_back(time);
        t->curves.push_back(curve);
        if (!fill(key, at))
            return false;
    }
    return true;
}

// Adds one timeline for each kind listed under each bone, in the order json-c walks the members. A
// missing section is fine, but an unknown bone or kind fails the read.
bool Reader::ReadBoneTimelines(SkAnimation* anim, json_object* bones, const std::string& where)
{
    if (!bones)
        return true;
    if (!json_object_is_type(bones, json_type_object))
        return Fail(where + ": bones not an object");
    float scale = owner->scale;
    json_object_object_foreach(bones, boneName, timelines)
    {
        const SkBoneData* bone = SkSkeletonData_FindBone(data, boneName);
        std::string at = where + " bone '" + boneName + "'";
        if (!bone)
            return Fail(at + ": bone not found");
        if (!json_object_is_type(timelines, json_type_object))
            return Fail(at + ": not an object");
        json_object_object_foreach(timelines, kind, keys)
        {
            auto t = std::make_unique<SkTimeline>();
            // The timeline refers to its bone by index, so the name is looked up just once, here.
            t->index = bone->index;
            std::string tw = at + " " + kind;
            bool ok;
            if (std::strcmp(kind, "rotate") == 0) {
                t->type = SkTimelineType::Rotate;
                ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                    float angle;
                    if (!Number(k, "angle", 0, &angle, w))
                        return false;
                    t->values.push_back(angle);
                    return true;
                });
            } else if (std::strcmp(kind, "translate") == 0 || std::strcmp(kind, "scale") == 0 ||
                       std::strcmp(kind, "shear") == 0) {
                // The three names differ in their second letter, and only "scale" has a c there.
                bool isScale = kind[1] == 'c';
                bool isTranslate = kind[0] == 't';
                t->type = isTranslate ? SkTimelineType::Translate
                          : isScale   ? SkTimelineType::Scale
                                      : SkTimelineType::Shear;
                // A missing axis must leave the pose unchanged: 1 for a scale, 0 for an offset or
                // a shear. Only translations are lengths and follow the loader's scale, so x of 10
                // at scale 0.5 is stored as 5.
                float fallback = isScale ? 1 : 0, factor = isTranslate ? scale : 1;
                ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                    float x, y;
                    if (!Number(k, "x", fallback, &x, w) || !Number(k, "y", fallback, &y, w))
                        return false;
                    // Two values for each key, x before y.
                    t->values.push_back(x * factor);
                    t->values.push_back(y * factor);
                    return true;
                });
            } else {
                return Fail(tw + ": unknown bone timeline");
            }
            if (!ok)
                return false;
            // The animation takes ownership only once all keys have been read, so a failed
            // timeline never gets into it.
            anim->timelines.push_back(std::move(t));
        }
    }
    return true;
}

// Works like ReadBoneTimelines, but the values differ by kind: attachment keys fill a list of
// names, while colour keys add a fixed number of floats to values.
bool Reader::ReadSlotTimelines(SkAnimation* anim, json_object* slots, const std::string& where)
{
    if (!slots)
        return true;
    if (!json_object_is_type(slots, json_type_object))
        return Fail(where + ": slots not an object");
    json_object_object_foreach(slots, slotName, timelines)
    {
        int slotIndex = SkSkeletonData_FindSlotIndex(data, slotName);
        std::string at = where + " slot '" + slotName + "'";
        // The lookup reports an unknown slot as a negative index, which must not get into a
        // timeline.
        if (slotIndex < 0)
            return Fail(at + ": slot not found");
        if (!json_object_is_type(timelines, json_type_object))
            return Fail(at + ": not an object");
        json_object_object_foreach(timelines, kind, keys)
        {
            auto t = std::make_unique<SkTimeline>();
            t->index = slotIndex;
            std::string tw = at + " " + kind;
            bool ok;
            if (std::strcmp(kind, "attachment") == 0) {
                t->type = SkTimelineType::Attachment;
                ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                    std::string name;
                    if (!String(k, "name", "", &name, w))
                        return false;
                    t->attachmentNames.push_back(name);
                    return true;
                });
            } else if (std::strcmp(kind, "color") == 0) {
                t->type = SkTimelineType::Color;
                ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                    SkColor c;
                    if (!Color(k, "color", true, &c, w))
                        return false;
                    // Four floats for each key, in the order r, g, b, a.
                    t->values.insert(t->values.end(), {c.r, c.g, c.b, c.a});
                    return true;
                });
            } else if (std::strcmp(kind, "twoColor") == 0) {
                t->type = SkTimelineType::TwoColor;
                ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                    SkColor light, dark{0, 0, 0, 1};
                    if (!Color(k, "light", true, &light, w) || !Color(k, "dark", false, &dark, w))
                        return false;
                    // Seven floats for each key: the dark colour's alpha is left out, so the
                    // stride is not 8.
                    t->values.insert(t->values.end(), {light.r, light.g, light.b, light.a, dark.r, dark.g, dark.b});
                    return true;
                });
            } else {
                return Fail(tw + ": unknown slot timeline");
            }
            if (!ok)
                return false;
            anim->timelines.push_back(std::move(t));
        }
    }
    return true;
}

// The walk shared by the ik, transform and path sections. findIndex turns a constraint's name into
// its index, with a negative result for an unknown name, and readKeys reads what is stored under
// it. readKeys reports its own failure, so false is just passed on.
template <typename FindIndex, typename ReadKeys>
bool Reader::ReadConstraintTimelines(json_object* section, const std::string& where, FindIndex findIndex,
                                     ReadKeys readKeys)
{
    if (!section)
        return true;
    if (!json_object_is_type(section, json_type_object))
        return Fail(where + ": not an object");
    json_object_object_foreach(section, name, keys)
    {
        int index = findIndex(data, name);
        std::string at = where + " '" + name + "'";
        if (index < 0)
            return Fail(at + ": constraint not found");
        if (!readKeys(index, keys, at))
            return false;
    }
    return true;
}

// Each ik constraint has its keys directly under its name and yields one timeline of five floats
// for each key: mix, softness, bend direction, compress and stretch.
bool Reader::ReadIkTimelines(SkAnimation* anim, json_object* section, const std::string& where)
{
    return ReadConstraintTimelines(
        section, where + " ik", SkSkeletonData_FindIkConstraintIndex,
        [&](int index, json_object* keys, const std::string& at) {
            auto t = std::make_unique<SkTimeline>();
            t->type = SkTimelineType::IkConstraint;
            t->index = index;
            bool ok = Keys(keys, t.get(), at, [&](json_object* k, const std::string& w) {
                float mix, softness;
                bool bendPositive, compress, stretch;
                if (!Number(k, "mix", 1, &mix, w) || !Number(k, "softness", 0, &softness, w) ||
                    !Bool(k, "bendPositive", true, &bendPositive, w) || !Bool(k, "compress", false, &compress, w) ||
                    !Bool(k, "stretch", false, &stretch, w))
                    return false;
                // Flags are stored as floats to share the one value list: the bend as 1 or -1, the
                // other two as 1 or 0. Softness is a distance that is weighed against bone
                // lengths, so it is scaled along with them.
                t->values.insert(t->values.end(), {mix, softness * owner->scale, bendPositive ? 1.0f : -1.0f,
                                                   compress ? 1.0f : 0.0f, stretch ? 1.0f : 0.0f});
                return true;
            });
            if (ok)
                anim->timelines.push_back(std::move(t));
            return ok;
        });
}

// One timeline for each constraint, with four floats for each key: the mixes of rotation,
// translation, scale and shear. A mix that is left out counts as 1, full effect, and not as the
// previous key's value.
bool Reader::ReadTransformTimelines(SkAnimation* anim, json_object* section, const std::string& where)
{
    return ReadConstraintTimelines(
        section, where + " transform", SkSkeletonData_FindTransformConstraintIndex,
        [&](int index, json_object* keys, const std::string& at) {
            auto t = std::make_unique<SkTimeline>();
            t->type = SkTimelineType::TransformConstraint;
            t->index = index;
            bool ok = Keys(keys, t.get(), at, [&](json_object* k, const std::string& w) {
                float v[4];
                if (!Number(k, "rotateMix", 1, &v[0], w) || !Number(k, "translateMix", 1, &v[1], w) ||
                    !Number(k, "scaleMix", 1, &v[2], w) || !Number(k, "shearMix", 1, &v[3], w))
                    return false;
                t->values.insert(t->values.end(), v, v + 4);
                return true;
            });
            if (ok)
                anim->timelines.push_back(std::move(t));
            return ok;
        });
}

// A path constraint has one more level than the other two: its name leads to an object of kinds,
// each with its own keys, so one constraint may add several timelines.
bool Reader::ReadPathTimelines(SkAnimation* anim, json_object* section, const std::string& where)
{
    return ReadConstraintTimelines(
        section, where + " path", SkSkeletonData_FindPathConstraintIndex,
        [&](int index, json_object* kinds, const std::string& at) {
            if (!json_object_is_type(kinds, json_type_object))
                return Fail(at + ": not an object");
            // The index was checked for being negative before this callback ran. The constraint's
            // modes are needed below to tell lengths from fractions.
            const SkPathConstraintData* d = data->pathConstraints[size_t(index)].get();
            json_object_object_foreach(kinds, kind, keys)
            {
                auto t = std::make_unique<SkTimeline>();
                t->index = index;
                std::string tw = at + " " + kind;
                bool ok;
                if (std::strcmp(kind, "position") == 0 || std::strcmp(kind, "spacing") == 0) {
                    bool position = kind[0] == 'p';
                    t->type = position ? SkTimelineType::PathPosition : SkTimelineType::PathSpacing;
                    // Only lengths follow the loader's scale: a position in Fixed mode, and a
                    // spacing in any mode but Percent. At scale 0.5 a Fixed position of 40 is
                    // stored as 20, while one in another mode stays 40.
                    float factor =
                        (position ? d->positionMode == SkPositionMode::Fixed : d->spacingMode != SkSpacingMode::Percent)
                            ? owner->scale
                            : 1;
                    ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                        float v;
                        // The value's member has the same name as the timeline, so kind serves as
                        // the key here too.
                        if (!Number(k, kind, 0, &v, w))
                            return false;
                        t->values.push_back(v * factor);
                        return true;
                    });
                } else if (std::strcmp(kind, "mix") == 0) {
                    t->type = SkTimelineType::PathMix;
                    ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                        float r, tr;
                        if (!Number(k, "rotateMix", 1, &r, w) || !Number(k, "translateMix", 1, &tr, w))
                            return false;
                        // Two floats for each key, rotation before translation.
                        t->values.insert(t->values.end(), {r, tr});
                        return true;
                    });
                } else {
                    return Fail(tw + ": unknown path timeline");
                }
                if (!ok)
                    return false;
                anim->timelines.push_back(std::move(t));
            }
            return true;
        });
}

// Walks skin, slot and attachment, and stores for each key a full array of vertex values, however
// few the document lists. The skin must already be loaded, because its attachment decides the
// array's size and meaning.
bool Reader::ReadDeformTimelines(SkAnimation* anim, json_object* section, const std::string& where)
{
    if (!section)
        return true;
    if (!json_object_is_type(section, json_type_object))
        return Fail(where + " deform: not an object");
    json_object_object_foreach(section, skinName, slots)
    {
        const SkSkin* skin = SkSkeletonData_FindSkin(data, skinName);
        std::string at = where + " deform skin '" + skinName + "'";
        if (!skin)
            return Fail(at + ": skin not found");
        if (!json_object_is_type(slots, json_type_object))
            return Fail(at + ": not an object");
        json_object_object_foreach(slots, slotName, attachments)
        {
            int slotIndex = SkSkeletonData_FindSlotIndex(data, slotName);
            std::string sw = at + " slot '" + slotName + "'";
            if (slotIndex < 0)
                return Fail(sw + ": slot not found");
            if (!json_object_is_type(attachments, json_type_object))
                return Fail(sw + ": not an object");
            json_object_object_foreach(attachments, attName, keys)
            {
                std::string aw = sw + " attachment '" + attName + "'";
                const SkAttachment* att = SkSkin_GetAttachment(skin, slotIndex, attName);
                // This check is what makes the cast below valid: regions and points are not vertex
                // attachments.
                if (!att || att->type == SkAttachmentType::Region || att->type == SkAttachmentType::Point)
                    return Fail(aw + ": no attachment with vertices");
                const auto* vertexAttachment = static_cast<const SkVertexAttachment*>(att);
                bool weighted = !vertexAttachment->bones.empty();
                // A weighted attachment keeps three floats for each entry, of which two can be
                // moved, so 12 floats make room for 8 values. An unweighted one has a value for
                // each float.
                size_t count = weighted ? vertexAttachment->vertices.size() / 3 * 2 : vertexAttachment->vertices.size();
                auto t = std::make_unique<SkTimeline>();
                t->type = SkTimelineType::Deform;
                t->index = slotIndex;
                // The slot's index alone does not tell which attachment the vertices belong to, so
                // the timeline keeps that as well.
                t->attachment = vertexAttachment;
                bool ok = Keys(keys, t.get(), aw, [&](json_object* k, const std::string& w) {
                    json_object* vertices;
                    int offset;
                    if (!Array(k, "vertices", &vertices, w) || !Int(k, "offset", 0, &offset, w))
                        return false;
                    // Values the key does not list stay 0, which means no offset from the
                    // attachment's own shape.
                    std::vector<float> deform(count, 0.0f);
                    if (vertices) {
                        std::vector<float> values;
                        if (!Floats(vertices, &values, w + " vertices"))
                            return false;
                        // The order of the tests matters: a negative offset is ruled out before
                        // the cast, and one beyond count before the subtraction, which would
                        // otherwise wrap round. With count 8 and offset 6, three values fail as
                        // only two fit.
                        if (offset < 0 || size_t(offset) > count || values.size() > count - size_t(offset))
                            return Fail(w + ": vertices beyond the attachment's");
                        for (size_t i = 0; i < values.size(); i++)
                            deform[size_t(offset) + i] = values[i] * owner->scale;
                    }
                    // Unweighted keys are stored as finished positions and weighted ones as
                    // offsets, so code that applies them must treat the two apart. A vertex at 10
                    // with an offset of 2 is stored as 12.
                    if (!weighted)
                        for (size_t i = 0; i < count; i++)
                            deform[i] += vertexAttachment->vertices[i];
                    t->deforms.push_back(std::move(deform));
                    return true;
                });
                if (!ok)
                    return false;
                // A deform without keys is dropped, whereas the other readers keep a timeline that
                // has none.
                if (!t->times.empty())
                    anim->timelines.push_back(std::move(t));
            }
        }
    }
    return true;
}

// Turns each key's list of moved slots into a complete order, where entry i is the index of the
// slot drawn at place i. All keys go into one timeline for the whole animation.
bool Reader::ReadDrawOrder(SkAnimation* anim, json_object* keys, const std::string& where)
{
    if (!keys)
        return true;
    auto t = std::make_unique<SkTimeline>();
    t->type = SkTimelineType::DrawOrder;
    size_t slotCount = data->slots.size();
    bool ok = Keys(keys, t.get(), where + " draw order", [&](json_object* k, const std::string& w) {
        json_object* offsets;
        if (!Array(k, "offsets", &offsets, w))
            return false;
        // Stays empty when the key has no offsets, so readers of drawOrders must expect an empty
        // list as well as one with an entry for each slot.
        std::vector<int> order;
        if (offsets) {
            // -1 marks a place as still free; slot indices are never negative.
            order.assign(slotCount, -1);
            std::vector<bool> moved(slotCount, false);
            for (size_t i = 0; i < json_object_array_length(offsets); i++) {
                json_object* o = json_object_array_get_idx(offsets, i);
                std::string slot;
                int offset;
                if (!String(o, "slot", "", &slot, w) || !Int(o, "offset", 0, &offset, w))
                    return false;
                int index = SkSkeletonData_FindSlotIndex(data, slot);
                if (index < 0)
                    return Fail(w + ": slot '" + slot + "' not found");
                // Added in 64 bits, since a large offset from the document could overflow an int
                // before the range check.
                int64_t place = int64_t(index) + offset;
                // Rejects a slot listed twice, a place outside the list and a place already taken.
                // The range is tested before order is indexed with it.
                if (moved[size_t(index)] || place < 0 || place >= int64_t(slotCount) || order[size_t(place)] != -1)
                    return Fail(w + ": bad offset for slot '" + slot + "'");
                order[size_t(place)] = index;
                moved[size_t(index)] = true;
            }
            // Slots that were not moved fill the free places in their original order. With four
            // slots and slot 0 moved by 2, the result is 1, 2, 0, 3.
            size_t next = 0;
            for (size_t s = 0; s < slotCount; s++) {
                if (moved[s])
                    continue;
                // This cannot run off the end: each listed slot took exactly one place, so there
                // are as many free places as slots left.
                while (order[next] != -1)
                    next++;
                order[next] = int(s);
            }
        }
        t->drawOrders.push_back(std::move(order));
        return true;
    });
    if (!ok)
        return false;
    anim->timelines.push_back(std::move(t));
    return true;
}

// Collects the animation's event keys in one timeline. A key must name a known event, and whatever
// it leaves out is taken from that event's data.
bool Reader::ReadEventKeys(SkAnimation* anim, json_object* keys, const std::string& where)
{
    if (!keys)
        return true;
    auto t = std::make_unique<SkTimeline>();
    t->type = SkTimelineType::Event;
    bool ok = Keys(keys, t.get(), where + " events", [&](json_object* k, const std::string& w) {
        std::string name;
        if (!String(k, "name", "", &name, w))
            return false;
        const SkEventData* ed = SkSkeletonData_FindEvent(data, name);
        if (!ed)
            return Fail(w + ": event '" + name + "' not found");
        SkEvent e;
        e.data = ed;
        // Keys has already stored this key's time, so the last entry is the one for this event.
        e.time = t->times.back();
        // The event's own values serve as fallbacks, so a key need list only what it changes. The
        // result is a complete event that needs no later merging.
        if (!Int(k, "int", ed->intValue, &e.intValue, w) || !Number(k, "float", ed->floatValue, &e.floatValue, w) ||
            !String(k, "string", ed->stringValue, &e.stringValue, w) ||
            !Number(k, "volume", ed->volume, &e.volume, w) || !Number(k, "balance", ed->balance, &e.balance, w))
            return false;
        t->events.push_back(std::move(e));
        return true;
    });
    if (!ok)
        return false;
    anim->timelines.push_back(std::move(t));
    return true;
}

// Builds each animation in full before adding it to the data. The first error ends the read, and
// animations finished before it stay in the data. Bones, slots, skins, constraints and events must
// be loaded beforehand, as the timeline readers look them up by name.
bool Reader::ReadAnimations(json_object* root)
{
    json_object* animations;
    if (!Object(root, "animations", &animations, "skeleton"))
        return false;
    if (!animations)
        return true;
    json_object_object_foreach(animations, name, a)
    {
        std::string where = std::string("animation '") + name + "'";
        if (!json_object_is_type(a, json_type_object))
            return Fail(where + ": not an object");
        auto anim = std::make_unique<SkAnimation>();
        anim->name = name;
        json_object* drawOrder = Get(a, "drawOrder");
        // Both spellings are accepted. If a document has both, drawOrder wins and the other is
        // ignored; path and paths below work the same way.
        if (!drawOrder)
            drawOrder = Get(a, "draworder");
        json_object* paths = Get(a, "path");
        if (!paths)
            paths = Get(a, "paths");
        // The chain stops at the first reader that fails. Its order is also the order of the
        // timelines in the animation, with draw order and events last.
        if (!ReadBoneTimelines(anim.get(), Get(a, "bones"), where) ||
            !ReadSlotTimelines(anim.get(), Get(a, "slots"), where) ||
            !ReadIkTimelines(anim.get(), Get(a, "ik"), where) ||
            !ReadTransformTimelines(anim.get(), Get(a, "transform"), where) ||
            !ReadPathTimelines(anim.get(), paths, where) || !ReadDeformTimelines(anim.get(), Get(a, "deform"), where) ||
            !ReadDrawOrder(anim.get(), drawOrder, where) || !ReadEventKeys(anim.get(), Get(a, "events"), where))
            return false;
        // An unknown section is reported through NotApplied and does not fail the read, unlike an
        // unknown timeline kind within a known section.
        json_object_object_foreach(a, section, ignored)
        {
            (void)ignored;
            // This list must match the names fetched above: a section that is read but not listed
            // here would still be reported as not applied.
            static const char* const kKnown[] = {"bones", "slots",  "ik",        "transform", "path",
                                                 "paths", "deform", "drawOrder", "draworder", "events"};
            if (std::none_of(std::begin(kKnown), std::end(kKnown),
                             [&](const char* k) { return std::strcmp(k, section) == 0; }))
                NotApplied(where + ": '" + section + "' keys");
        }
        for (const auto& t : anim->timelines) {
            // Keys made sure that times never fall, so the last one is the timeline's latest.
            // Timelines ending at 1 and 2.5 give a duration of 2.5. Those without keys are
            // skipped, since back() needs an entry.
            if (!t->times.empty())
                anim->duration = std::max(anim->duration, t->times.back());
            anim->propertyIds.push_back(SkTimeline_PropertyId(t.get()));
        }
        // After sorting, an id's position no longer matches its timeline's position in timelines,
        // so the two lists must not be walked side by side.
        std::sort(anim->propertyIds.begin(), anim->propertyIds.end());
        data->animations.push_back(std::move(anim));
    }
    return true;
}

}  // namespace sk_json
