// Reading skeleton data from its JSON text. Every name a record refers to
// (parent bone, slot bone, clipping end slot, animated bone or slot, event)
// must exist, every index (weighted vertex bones, triangle vertices, draw
// order slots) must fall within what it indexes, and every array length
// must match what the record says it holds; the first fault stops the read
// with its reason in the reader's error text.
#include "skeleton/SkJsonReader.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "skeleton/SkAtlas.h"
#include "skeleton/SkJsonPartsReader.h"
#include "skeleton/SkPointAttachment.h"
#include "skeleton/SkRegionAttachment.h"

namespace {

// Nesting deep enough for any skeleton; deeper texts are refused.
constexpr int kMaxDepth = 16;

}  // namespace

namespace sk_json {

// Without a "skeleton" object the data keeps the values it was constructed with. With one, a
// missing member gets the fallback given here, such as 30 for fps. The place and size are stored
// as written, without owner->scale.
bool Reader::ReadSkeletonInfo(json_object* root)
{
    json_object* info;
    if (!Object(root, "skeleton", &info, "skeleton"))
        return false;
    if (!info)
        return true;
    // The && chain stops at the first member of the wrong type, and Fail has already recorded the
    // reason by then, so the result can be returned as it is.
    return String(info, "hash", "", &data->hash, "skeleton") &&
           String(info, "images", "", &data->imagesPath, "skeleton") &&
           String(info, "audio", "", &data->audioPath, "skeleton") && Number(info, "x", 0, &data->x, "skeleton") &&
           Number(info, "y", 0, &data->y, "skeleton") && Number(info, "width", 0, &data->width, "skeleton") &&
           Number(info, "height", 0, &data->height, "skeleton") && Number(info, "fps", 30, &data->fps, "skeleton");
}

// Builds data->bones in text order. The position in that list becomes bone->index, and weighted
// vertices later refer to bones by the same position, so the list must not be sorted or thinned
// out here.
bool Reader::ReadBones(json_object* root)
{
    json_object* bones;
    if (!Array(root, "bones", &bones, "skeleton"))
        return false;
    // A missing array counts as zero bones and ends in the "no bones" failure below, while
    // ReadSlots accepts an empty list.
    size_t n = bones ? json_object_array_length(bones) : 0;
    float scale = owner->scale;
    for (size_t i = 0; i < n; i++) {
        json_object* b = json_object_array_get_idx(bones, i);
        // Faults are reported by list position until the name is known, then by name.
        std::string where = "bone " + std::to_string(i);
        auto bone = std::make_unique<SkBoneData>();
        bone->index = int(i);
        std::string parent, transform;
        if (!String(b, "name", "", &bone->name, where) || !String(b, "parent", "", &parent, where))
            return false;
        if (bone->name.empty())
            return Fail(where + ": no name");
        where = "bone '" + bone->name + "'";
        // The current bone is not in data->bones yet, so a hit here can only be an earlier bone.
        // For the same reason the parent lookup below cannot find the bone itself or a later one,
        // which rules out cycles in the hierarchy.
        if (SkSkeletonData_FindBone(data, bone->name))
            return Fail(where + ": name used twice");
        if (!parent.empty()) {
            // Parents come first, so a bone is posed after its parent.
            bone->parent = SkSkeletonData_FindBone(data, parent);
            if (!bone->parent)
                return Fail(where + ": parent bone '" + parent + "' not found");
        } else if (i > 0) {
            // An absent or empty "parent" marks a root. Refusing it after index 0 leaves exactly
            // one root, and that root is bone 0.
            return Fail(where + ": only the first bone may have no parent");
        }
        if (!Number(b, "length", 0, &bone->length, where) || !Number(b, "x", 0, &bone->x, where) ||
            !Number(b, "y", 0, &bone->y, where) || !Number(b, "rotation", 0, &bone->rotation, where) ||
            !Number(b, "scaleX", 1, &bone->scaleX, where) || !Number(b, "scaleY", 1, &bone->scaleY, where) ||
            !Number(b, "shearX", 0, &bone->shearX, where) || !Number(b, "shearY", 0, &bone->shearY, where) ||
            !String(b, "transform", "normal", &transform, where))
            return false;
        // Only lengths and positions take the scale; angles, scale factors and shear do not depend
        // on the unit. With a scale of 0.5, x = 40 becomes 20 while rotation = 90 stays 90.
        bone->length *= scale, bone->x *= scale, bone->y *= scale;
        static const struct {
            const char* name;
            SkTransformMode mode;
        } kModes[] = {
            {"normal", SkTransformMode::Normal},
            {"onlyTranslation", SkTransformMode::OnlyTranslation},
            {"noRotationOrReflection", SkTransformMode::NoRotationOrReflection},
            {"noScale", SkTransformMode::NoScale},
            {"noScaleOrReflection", SkTransformMode::NoScaleOrReflection},
        };
        // The match is exact and case-sensitive. An absent "transform" was read as "normal" and
        // finds the first entry, so reaching the end means the text holds a name outside the
        // table.
        auto mode =
            std::find_if(std::begin(kModes), std::end(kModes), [&](const auto& m) { return transform == m.name; });
        if (mode == std::end(kModes))
            return Fail(where + ": unknown transform '" + transform + "'");
        bone->transformMode = mode->mode;
        bool skinOnly;
        if (!Bool(b, "skin", false, &skinOnly, where))
            return false;
        // Not a failure: the bone is still added and posed, and the caller learns of the
        // difference from the reader's notApplied list.
        if (skinOnly)
            NotApplied(where + ": shown only with its skins (posed always)");
        // The bone joins the data only after its checks have passed. The list owns it by pointer,
        // so the raw parent pointers held by other bones stay valid when the vector grows.
        data->bones.push_back(std::move(bone));
    }
    if (data->bones.empty())
        return Fail("skeleton: no bones");
    return true;
}

// Needs ReadBones to have run, since each slot is tied to its bone by name here. A text without
// slots is accepted and leaves the list empty.
bool Reader::ReadSlots(json_object* root)
{
    json_object* slots;
    if (!Array(root, "slots", &slots, "skeleton"))
        return false;
    size_t n = slots ? json_object_array_length(slots) : 0;
    for (size_t i = 0; i < n; i++) {
        json_object* s = json_object_array_get_idx(slots, i);
        std::string where = "slot " + std::to_string(i);
        auto slot = std::make_unique<SkSlotData>();
        // The position in the text is the slot's index. Skins key their attachments by slot index,
        // so the two must stay in step.
        slot->index = int(i);
        std::string bone, blend;
        if (!String(s, "name", "", &slot->name, where))
            return false;
        if (slot->name.empty())
            return Fail(where + ": no name");
        where = "slot '" + slot->name + "'";
        if (SkSkeletonData_FindSlot(data, slot->name))
            return Fail(where + ": name used twice");
        if (!String(s, "bone", "", &bone, where) || !String(s, "attachment", "", &slot->attachmentName, where) ||
            !String(s, "blend", "normal", &blend, where) || !Color(s, "color", true, &slot->color, where))
            return false;
        // "bone" is required in effect: when absent it is looked up as an empty name, which
        // ReadBones gives to no bone, and the slot is refused.
        slot->boneData = SkSkeletonData_FindBone(data, bone);
        if (!slot->boneData)
            return Fail(where + ": bone '" + bone + "' not found");
        // The presence of the key, not the colour's value, turns the dark colour on, so a black
        // "000000" still counts. A JSON null is a null pointer in json-c and so counts as absent.
        if (Get(s, "dark")) {
            slot->hasDarkColor = true;
            if (!Color(s, "dark", false, &slot->darkColor, where))
                return false;
            // With withAlpha false, Color accepts six or eight digits but does not write the
            // alpha, so it is set here.
            slot->darkColor.a = 1;
        }
        static const struct {
            const char* name;
            SkBlendMode mode;
        } kBlends[] = {
            {"normal", SkBlendMode::Normal},
            {"additive", SkBlendMode::Additive},
            {"multiply", SkBlendMode::Multiply},
            {"screen", SkBlendMode::Screen},
        };
        auto mode =
            std::find_if(std::begin(kBlends), std::end(kBlends), [&](const auto& m) { return blend == m.name; });
        if (mode == std::end(kBlends))
            return Fail(where + ": unknown blend mode '" + blend + "'");
        slot->blendMode = mode->mode;
        data->slots.push_back(std::move(slot));
    }
    return true;
}

// Reads what the three constraint kinds share. The caller can pass only the list position in
// where, because the name is found here; it rebuilds where with the name afterwards. The bones are
// appended in text order, and ReadConstraints relies on that order for two-bone ik constraints.
bool Reader::ConstraintBones(json_object* c, const std::string& where, std::string* name, int* order,
                             std::vector<SkBoneData*>* bones)
{
    json_object* names;
    bool skinOnly;
    if (!String(c, "name", "", name, where) || !Int(c, "order", 0, order, where) || !Array(c, "bones", &names, where) ||
        !Bool(c, "skin", false, &skinOnly, where))
        return false;
    if (name->empty())
        return Fail(where + ": no name");
    // As with bones, the flag is noted and not obeyed: the constraint is stored like the others.
    if (skinOnly)
        NotApplied("constraint '" + *name + "': applied only with its skins (applied always)");
    size_t n = names ? json_object_array_length(names) : 0;
    // An absent list and an empty one are refused alike, so callers may count on at least one
    // bone.
    if (n == 0)
        return Fail(where + " '" + *name + "': no bones");
    for (size_t i = 0; i < n; i++) {
        json_object* v = json_object_array_get_idx(names, i);
        // The type is checked before the lookup because json_object_get_string would also turn a
        // number or an object into text, and the fault would then show up as a missing bone.
        if (!json_object_is_type(v, json_type_string))
            return Fail(where + " '" + *name + "': a bone name is not a text");
        SkBoneData* bone = SkSkeletonData_FindBone(data, json_object_get_string(v));
        if (!bone)
            return Fail(where + " '" + *name + "': bone '" + json_object_get_string(v) + "' not found");
        bones->push_back(bone);
    }
    return true;
}

// Null means failure, with the reason already recorded either by String or by the Fail below, so
// callers test only the pointer. Path constraints do not use this, because their target is a slot.
SkBoneData* Reader::TargetBone(json_object* c, const std::string& where)
{
    std::string target;
    if (!String(c, "target", "", &target, where))
        return nullptr;
    SkBoneData* bone = SkSkeletonData_FindBone(data, target);
    if (!bone)
        Fail(where + ": target bone '" + target + "' not found");
    return bone;
}

// Fills three separate lists, one per constraint kind. Each record keeps the "order" number from
// its text; nothing is sorted here. Bones and slots must already be read, because names are turned
// into pointers on the spot.
bool Reader::ReadConstraints(json_object* root)
{
    json_object *ik, *transform, *path;
    if (!Array(root, "ik", &ik, "skeleton") || !Array(root, "transform", &transform, "skeleton") ||
        !Array(root, "path", &path, "skeleton"))
        return false;
    float scale = owner->scale;
    // Array leaves a null pointer for an absent section, so the pointer is tested before its
    // length is asked for. The two loops below do the same.
    for (size_t i = 0; ik && i < json_object_array_length(ik); i++) {
        json_object* c = json_object_array_get_idx(ik, i);
        auto d = std::make_unique<SkIkConstraintData>();
        std::string where = "ik constraint " + std::to_string(i);
        if (!ConstraintBones(c, where, &d->name, &d->order, &d->bones))
            return false;
        where = "ik constraint '" + d->name + "'";
        bool bendPositive;
        // The target is assigned inside the condition so that a missing bone ends the chain before
        // the remaining members are read.
        if (!(d->target = TargetBone(c, where)) || !Number(c, "mix", 1, &d->mix, where) ||
            !Number(c, "softness", 0, &d->softness, where) || !Bool(c, "bendPositive", true, &bendPositive, where) ||
            !Bool(c, "compress", false, &d->compress, where) || !Bool(c, "stretch", false, &d->stretch, where) ||
            !Bool(c, "uniform", false, &d->uniform, where))
            return false;
        if (d->bones.size() > 2)
            return Fail(where + ": one or two bones");
        // The pair must be listed parent first. For bones ["upper", "lower"], the parent of
        // "lower" has to be "upper" itself; a grandchild or the reverse order is refused.
        if (d->bones.size() == 2 && d->bones[1]->parent != d->bones[0])
            return Fail(where + ": the second bone is not the first one's child");
        // The text's flag becomes a sign, 1 or -1; an absent flag gives 1.
        d->bendDirection = bendPositive ? 1 : -1;
        // Softness is treated as a distance and follows the skeleton's scale; mix is a proportion
        // and does not.
        d->softness *= scale;
        data->ikConstraints.push_back(std::move(d));
    }
    for (size_t i = 0; transform && i < json_object_array_length(transform); i++) {
        json_object* c = json_object_array_get_idx(transform, i);
        auto d = std::make_unique<SkTransformConstraintData>();
        std::string where = "transform constraint " + std::to_string(i);
        if (!ConstraintBones(c, where, &d->name, &d->order, &d->bones))
            return false;
        where = "transform constraint '" + d->name + "'";
        if (!(d->target = TargetBone(c, where)) || !Bool(c, "local", false, &d->local, where) ||
            !Bool(c, "relative", false, &d->relative, where) || !Number(c, "rotation", 0, &d->offsetRotation, where) ||
            !Number(c, "x", 0, &d->offsetX, where) || !Number(c, "y", 0, &d->offsetY, where) ||
            !Number(c, "scaleX", 0, &d->offsetScaleX, where) || !Number(c, "scaleY", 0, &d->offsetScaleY, where) ||
            !Number(c, "shearY", 0, &d->offsetShearY, where) || !Number(c, "rotateMix", 1, &d->rotateMix, where) ||
            !Number(c, "translateMix", 1, &d->translateMix, where) || !Number(c, "scaleMix", 1, &d->scaleMix, where) ||
            !Number(c, "shearMix", 1, &d->shearMix, where))
            return false;
        // Of the offsets only x and y are distances. Rotation, scale and shear offsets and the
        // four mixes stay as written.
        d->offsetX *= scale, d->offsetY *= scale;
        data->transformConstraints.push_back(std::move(d));
    }
    for (size_t i = 0; path && i < json_object_array_length(path); i++) {
        json_object* c = json_object_array_get_idx(path, i);
        auto d = std::make_unique<SkPathConstraintData>();
        std::string where = "path constraint " + std::to_string(i);
        if (!ConstraintBones(c, where, &d->name, &d->order, &d->bones))
            return false;
        where = "path constraint '" + d->name + "'";
        std::string target;
        // Choice returns a position in the list of names it was given, and uses the first name
        // when the key is absent. The conversions below depend on those positions, so a name added
        // or moved in a list must be matched there. For example, "fixed" is 1 in both positionMode
        // and spacingMode, but "percent" is 0 in the first and 2 in the second.
        int position, spacing, rotate;
        if (!String(c, "target", "", &target, where) ||
            !Choice(c, "positionMode", {"percent", "fixed"}, &position, where) ||
            !Choice(c, "spacingMode", {"length", "fixed", "percent"}, &spacing, where) ||
            !Choice(c, "rotateMode", {"tangent", "chain", "chainScale"}, &rotate, where) ||
            !Number(c, "rotation", 0, &d->offsetRotation, where) || !Number(c, "position", 0, &d->position, where) ||
            !Number(c, "spacing", 0, &d->spacing, where) || !Number(c, "rotateMix", 1, &d->rotateMix, where) ||
            !Number(c, "translateMix", 1, &d->translateMix, where))
            return false;
        // The target is a slot, not a bone as in the other two kinds, so TargetBone cannot serve
        // here.
        d->target = SkSkeletonData_FindSlot(data, target);
        if (!d->target)
            return Fail(where + ": target slot '" + target + "' not found");
        d->positionMode = position == 0 ? SkPositionMode::Percent : SkPositionMode::Fixed;
        d->spacingMode = spacing == 0   ? SkSpacingMode::Length
                         : spacing == 1 ? SkSpacingMode::Fixed
                                        : SkSpacingMode::Percent;
        d->rotateMode = rotate == 0   ? SkRotateMode::Tangent
                        : rotate == 1 ? SkRotateMode::Chain
                                      : SkRotateMode::ChainScale;
        // The mode decides the unit, so this has to follow the mode conversion. At scale 0.5 a
        // fixed position of 100 becomes 50, while a percent position of 0.25 is a fraction and
        // stays 0.25.
        if (d->positionMode == SkPositionMode::Fixed)
            d->position *= scale;
        // Length and fixed spacing are both distances; only percent spacing is left unscaled.
        if (d->spacingMode != SkSpacingMode::Percent)
            d->spacing *= scale;
        data->pathConstraints.push_back(std::move(d));
    }
    return true;
}

// Tells the plain form from the weighted one by the array's length alone. Plain vertices take 2
// numbers each. Weighted ones take at least 5 (a bone count of 1 and its 4 numbers), so the two
// cannot be confused: 4 vertices are 8 numbers when plain and 20 or more when weighted. In the
// plain form out->bones stays empty.
bool Reader::Vertices(json_object* a, int vertexCount, SkVertexAttachment* out, const std::string& where)
{
    json_object* array;
    if (!Array(a, "vertices", &array, where))
        return false;
    if (!array)
        return Fail(where + ": no vertices");
    std::vector<float> values;
    if (!Floats(array, &values, where + " vertices"))
        return false;
    // Two floats per vertex in either form, since a weighted vertex also ends up as one x, y pair
    // however many bones move it.
    out->worldVerticesLength = vertexCount * 2;
    float scale = owner->scale;
    if (values.size() == size_t(vertexCount) * 2) {
        out->vertices = std::move(values);
        for (float& v : out->vertices)
            v *= scale;
        return true;
    }
    // Splits the numbers into two lists: bones gets each vertex's count followed by its bone
    // indexes, vertices gets x, y, weight per bone. At scale 1, the vertex 2, 0, 10, 20, 0.25, 3,
    // 5, 6, 0.75 adds 2, 0, 3 to bones and 10, 20, 0.25, 5, 6, 0.75 to vertices, and moves i on by
    // 9.
    size_t i = 0;
    for (int v = 0; v < vertexCount; v++) {
        if (i >= values.size())
            return Fail(where + ": weighted vertices end early");
        float count = values[i++];
        // Checked while still a float, so a fraction or a huge value is refused before the cast to
        // int. The upper limit also bounds the loop below by the number of bones.
        if (count < 1 || count != std::floor(count) || count > float(data->bones.size()))
            return Fail(where + ": bad bone count in weighted vertex " + std::to_string(v));
        int n = int(count);
        out->bones.push_back(n);
        // i is at most values.size() here, so the unsigned subtraction cannot wrap. The check
        // covers the whole group of n bones, and the loop below can read without testing again.
        if (values.size() - i < size_t(n) * 4)
            return Fail(where + ": weighted vertices end early");
        for (int k = 0; k < n; k++, i += 4) {
            float bone = values[i];
            // The limit is the number of bones already read, which is why ReadBones must come
            // before skins.
            if (bone < 0 || bone != std::floor(bone) || bone >= float(data->bones.size()))
                return Fail(where + ": bone index out of range in weighted vertex " + std::to_string(v));
            out->bones.push_back(int(bone));
            out->vertices.push_back(values[i + 1] * scale);
            out->vertices.push_back(values[i + 2] * scale);
            // The weight is a share of the vertex, not a distance, so it is not scaled.
            out->vertices.push_back(values[i + 3]);
        }
    }
    // Numbers left over mean the record's vertex count and its array disagree, even though each
    // vertex read so far looked valid.
    if (i != values.size())
        return Fail(where + ": vertices longer than the vertex count says");
    return true;
}

// For bounding boxes and clipping polygons, which need at least three corners. An absent count
// reads as 0 and is refused by the same test. Meshes take their count from the uvs, and paths
// apply a stricter rule of their own.
bool Reader::VertexCount(json_object* a, int* count, const std::string& where)
{
    if (!Int(a, "vertexCount", 0, count, where))
        return false;
    if (*count < 3 || *count > kMaxVertices)
        return Fail(where + ": bad vertex count");
    return true;
}

// A reader without an atlas fails in the same way as a missing region. The result points to the
// atlas's own record and is not a copy; meshes keep the pointer, so nothing here may free it.
const SkAtlasRegion* Reader::Region(const std::string& path, const std::string& where)
{
    const SkAtlasRegion* region = owner->atlas ? SkAtlas_FindRegion(owner->atlas, path) : nullptr;
    if (!region)
        Fail(where + ": region '" + path + "' not found in the atlas");
    return region;
}

// The attachment's name doubles as its region path unless "path" is given, so the name must be
// settled by ReadAttachment first.
std::unique_ptr<SkAttachment> Reader::ReadRegion(json_object* a, const std::string& name, const std::string& where)
{
    auto att = std::make_unique<SkRegionAttachment>();
    float scale = owner->scale;
    if (!String(a, "path", name, &att->path, where) || !Number(a, "x", 0, &att->x, where) ||
        !Number(a, "y", 0, &att->y, where) || !Number(a, "scaleX", 1, &att->scaleX, where) ||
        !Number(a, "scaleY", 1, &att->scaleY, where) || !Number(a, "rotation", 0, &att->rotation, where) ||
        !Number(a, "width", 32, &att->width, where) || !Number(a, "height", 32, &att->height, where) ||
        !Color(a, "color", true, &att->color, where))
        return nullptr;
    att->x *= scale, att->y *= scale, att->width *= scale, att->height *= scale;
    const SkAtlasRegion* region = Region(att->path, where);
    if (!region)
        return nullptr;
    // The region is set and the offsets updated last, when place, size and rotation hold their
    // final, scaled values.
    SkRegionAttachment_SetRegion(att.get(), region);
    SkRegionAttachment_UpdateOffset(att.get());
    return att;
}

// The uv list fixes the vertex count, and the vertices, triangle indexes and hull are then checked
// against it, so the uvs have to be read first.
std::unique_ptr<SkAttachment> Reader::ReadMesh(json_object* a, const std::string& name, const std::string& where)
{
    auto att = std::make_unique<SkMeshAttachment>();
    json_object *uvs, *triangles;
    if (!String(a, "path", name, &att->path, where) || !Color(a, "color", true, &att->color, where) ||
        !Number(a, "width", 0, &att->width, where) || !Number(a, "height", 0, &att->height, where) ||
        !Array(a, "uvs", &uvs, where) || !Array(a, "triangles", &triangles, where))
        return nullptr;
    // Fail returns false, which is not a pointer; the comma records the reason and then returns
    // null. The same form is used wherever a reader returns an attachment.
    if (!uvs || !triangles)
        return Fail(where + ": a mesh needs uvs and triangles"), nullptr;
    if (!Floats(uvs, &att->regionUVs, where + " uvs"))
        return nullptr;
    if (att->regionUVs.size() % 2 != 0)
        return Fail(where + ": odd number of uvs"), nullptr;
    // One u, v pair per vertex: 8 uvs make 4 vertices.
    int vertexCount = int(att->regionUVs.size() / 2);
    if (vertexCount < 3 || vertexCount > kMaxVertices)
        return Fail(where + ": bad vertex count"), nullptr;
    if (!Vertices(a, vertexCount, att.get(), where))
        return nullptr;
    // Ids rise by one across the vertex attachments of a reading, starting at 1. Gaps cannot
    // matter, because a failure after this point ends the whole reading.
    att->id = nextVertexId++;
    std::vector<float> indexes;
    if (!Floats(triangles, &indexes, where + " triangles"))
        return nullptr;
    if (indexes.empty() || indexes.size() % 3 != 0)
        return Fail(where + ": triangle list not a multiple of 3"), nullptr;
    // Indexes arrive as floats, which hold whole numbers of this size exactly. Range and wholeness
    // are tested before the cast; with vertexCount at most 65535 the largest index is 65534, which
    // fits in uint16_t.
    for (float i : indexes) {
        if (i < 0 || i != std::floor(i) || i >= float(vertexCount))
            return Fail(where + ": triangle index out of range"), nullptr;
        att->triangles.push_back(uint16_t(i));
    }
    int hull;
    if (!Int(a, "hull", 0, &hull, where))
        return nullptr;
    if (hull < 0 || hull > vertexCount)
        return Fail(where + ": hull longer than the mesh"), nullptr;
    // The text counts hull vertices, the field counts their floats: a hull of 4 is stored as 8.
    att->hullLength = hull * 2;
    att->width *= owner->scale, att->height *= owner->scale;
    att->region = Region(att->path, where);
    if (!att->region)
        return nullptr;
    // Comes after both regionUVs and region are set, as the final uvs place the one within the
    // other.
    SkMeshAttachment_UpdateUVs(att.get());
    return att;
}

// The key is the attachment's name within its slot; "name" may replace it, and that name is then
// the default region path. A null result always comes with a recorded error, so
// ReadSkinAttachments needs no message of its own.
std::unique_ptr<SkAttachment> Reader::ReadAttachment(json_object* a, const std::string& key, const std::string& where)
{
    if (!json_object_is_type(a, json_type_object))
        return Fail(where + ": not an object"), nullptr;
    std::string name, type;
    if (!String(a, "name", key, &name, where) || !String(a, "type", "region", &type, where))
        return nullptr;
    std::unique_ptr<SkAttachment> att;
    if (type == "region") {
        att = ReadRegion(a, name, where);
    } else if (type == "mesh") {
        att = ReadMesh(a, name, where);
    } else if (type == "linkedmesh") {
        att = ReadLinkedMesh(a, name, where);
    } else if (type == "path") {
        att = ReadPath(a, where);
    } else if (type == "point") {
        auto point = std::make_unique<SkPointAttachment>();
        // When a member is faulty, att simply stays null and the error is already set, so there is
        // no else. The bounding box and clipping branches work the same way.
        if (Number(a, "x", 0, &point->x, where) && Number(a, "y", 0, &point->y, where) &&
            Number(a, "rotation", 0, &point->rotation, where) && Color(a, "color", true, &point->color, where)) {
            point->x *= owner->scale, point->y *= owner->scale;
            att = std::move(point);
        }
    } else if (type == "boundingbox") {
        auto box = std::make_unique<SkBoundingBoxAttachment>();
        int count;
        if (VertexCount(a, &count, where) && Vertices(a, count, box.get(), where) &&
            Color(a, "color", true, &box->color, where))
            att = std::move(box);
    } else if (type == "clipping") {
        auto clip = std::make_unique<SkClippingAttachment>();
        int count;
        std::string end;
        if (VertexCount(a, &count, where) && Vertices(a, count, clip.get(), where) &&
            Color(a, "color", true, &clip->color, where) && String(a, "end", "", &end, where)) {
            // "end" is optional, and null stands for no end slot. A name that is given must exist;
            // otherwise Fail records it and att stays null.
            clip->endSlot = end.empty() ? nullptr : SkSkeletonData_FindSlot(data, end);
            if (!end.empty() && !clip->endSlot)
                Fail(where + ": end slot '" + end + "' not found");
            else
                att = std::move(clip);
        }
    } else {
        Fail(where + ": unknown attachment type '" + type + "'");
    }
    // The name is set here for each kind. Bounding boxes and clipping polygons get their ids here
    // too, while meshes, linked meshes and paths have taken theirs in their own readers. The type
    // test also guards the cast, because regions and points are not given vertex ids.
    if (att) {
        att->name = name;
        if (att->type == SkAttachmentType::BoundingBox || att->type == SkAttachmentType::Clipping)
            static_cast<SkVertexAttachment*>(att.get())->id = nextVertexId++;
    }
    return att;
}

// Reads what belongs to the linked mesh itself (region, colour, size) and queues the rest for
// ResolveLinkedMeshes, because the parent may stand in a skin not read yet. Until then the mesh
// has no vertices, uvs or triangles.
std::unique_ptr<SkAttachment> Reader::ReadLinkedMesh(json_object* a, const std::string& name, const std::string& where)
{
    auto att = std::make_unique<SkMeshAttachment>();
    // The link holds a raw pointer while the skin will own the mesh. Moving the unique_ptr does
    // not move the object, so the pointer stays valid. currentSlot is noted because the parent is
    // looked up in the same slot.
    LinkedMesh link{att.get(), "", "", currentSlot, true, where};
    if (!String(a, "path", name, &att->path, where) || !Color(a, "color", true, &att->color, where) ||
        !Number(a, "width", 0, &att->width, where) || !Number(a, "height", 0, &att->height, where) ||
        !String(a, "parent", "", &link.parent, where) || !String(a, "skin", "", &link.skin, where) ||
        !Bool(a, "deform", true, &link.inheritDeform, where))
        return nullptr;
    if (link.parent.empty())
        return Fail(where + ": a linked mesh needs a parent"), nullptr;
    att->width *= owner->scale, att->height *= owner->scale;
    att->region = Region(att->path, where);
    if (!att->region)
        return nullptr;
    att->id = nextVertexId++;
    // Queued only after the last check, so the list holds no pointer to a mesh that was dropped on
    // the way out.
    linkedMeshes.push_back(std::move(link));
    return att;
}

// Copies geometry from parents to linked meshes. If C links to B, B links to A, and the list is C,
// B, then the first round skips C and fills B from A, and the second fills C from B. Copying in
// list order alone would give C an empty B.
bool Reader::ResolveLinkedMeshes()
{
    // A parent may itself be linked: resolve in rounds until none is left.
    std::vector<const SkMeshAttachment*> done;
    // A mesh is ready to copy from when it has been filled already or was never linked. Pointers
    // are compared, not names, since names may repeat across skins.
    auto resolved = [&](const SkMeshAttachment* m) {
        return std::find(done.begin(), done.end(), m) != done.end() ||
               std::none_of(linkedMeshes.begin(), linkedMeshes.end(), [&](const LinkedMesh& l) { return l.mesh == m; });
    };
    size_t left = linkedMeshes.size();
    // With no linked meshes the loop is skipped, so linkedMeshes.front() below is not reached on
    // an empty list.
    while (left > 0) {
        size_t before = left;
        for (const LinkedMesh& link : linkedMeshes) {
            if (std::find(done.begin(), done.end(), link.mesh) != done.end())
                continue;
            // An empty skin name means the default skin, which is null when the text has none; the
            // message then says "default".
            const SkSkin* skin = link.skin.empty() ? data->defaultSkin : SkSkeletonData_FindSkin(data, link.skin);
            if (!skin)
                return Fail(link.where + ": skin '" + (link.skin.empty() ? "default" : link.skin) + "' not found");
            const SkAttachment* parent = SkSkin_GetAttachment(skin, link.slotIndex, link.parent);
            // A linked mesh is stored with the mesh type as well, so it passes this test and may
            // act as a parent.
            if (!parent || parent->type != SkAttachmentType::Mesh)
                return Fail(link.where + ": parent mesh '" + link.parent + "' not found");
            const auto* p = static_cast<const SkMeshAttachment*>(parent);
            if (!resolved(p))
                continue;
            SkMeshAttachment* m = link.mesh;
            // Only geometry is taken over. The region, colour, width and height that
            // ReadLinkedMesh read stay the mesh's own.
            m->bones = p->bones;
            m->vertices = p->vertices;
            m->worldVerticesLength = p->worldVerticesLength;
            m->regionUVs = p->regionUVs;
            m->triangles = p->triangles;
            m->hullLength = p->hullLength;
            m->parentMesh = p;
            // With inheritance on, the parent's own deform source is passed down, so a chain of
            // inheriting meshes shares one source instead of pointing one step up. With it off,
            // the mesh is its own source.
            m->deformAttachment = link.inheritDeform ? p->deformAttachment : m;
            // The copied regionUVs are relative to a region, so the final uvs are worked out again
            // for this mesh's own region.
            SkMeshAttachment_UpdateUVs(m);
            done.push_back(m);
            left--;
        }
        // A round without progress means the remaining meshes wait on each other, or one waits on
        // itself. Without this test the loop would not end.
        if (left == before)
            return Fail(linkedMeshes.front().where + ": linked meshes name each other as parents");
    }
    return true;
}

std::unique_ptr<SkAttachment> Reader::ReadPath(json_object* a, const std::string& where)
{
    auto path = std::make_unique<SkPathAttachment>();
    int count;
    json_object* lengths;
    if (!Bool(a, "closed", false, &path->closed, where) ||
        !Bool(a, "constantSpeed", true, &path->constantSpeed, where) || !Int(a, "vertexCount", 0, &count, where) ||
        !Color(a, "color", true, &path->color, where) || !Array(a, "lengths", &lengths, where))
        return nullptr;
    // Each point takes three vertices. An open path needs two points, so 6 vertices; a closed one
    // may have a single point, so 3.
    if (count % 3 != 0 || count < (path->closed ? 3 : 6) || count > kMaxVertices)
        return Fail(where + ": bad vertex count"), nullptr;
    if (!Vertices(a, count, path.get(), where))
        return nullptr;
    if (!lengths)
        return Fail(where + ": a path needs its lengths"), nullptr;
    if (!Floats(lengths, &path->lengths, where + " lengths"))
        return nullptr;
    // A path of 6 vertices has 2 points and must list 2 lengths.
    if (path->lengths.size() != size_t(count / 3))
        return Fail(where + ": one length per point"), nullptr;
    // Lengths are distances along the path and must follow the same scale as the vertices read
    // above.
    for (float& length : path->lengths)
        length *= owner->scale;
    path->id = nextVertexId++;
    return path;
}

// Fills one skin from a slot-to-attachments object. An absent object is accepted and leaves the
// skin empty.
bool Reader::ReadSkinAttachments(SkSkin* skin, json_object* slots, const std::string& where)
{
    if (!slots)
        return true;
    if (!json_object_is_type(slots, json_type_object))
        return Fail(where + ": attachments not an object");
    json_object_object_foreach(slots, slotName, attachments)
    {
        int slotIndex = SkSkeletonData_FindSlotIndex(data, slotName);
        if (slotIndex < 0)
            return Fail(where + ": slot '" + slotName + "' not found");
        if (!json_object_is_type(attachments, json_type_object))
            return Fail(where + ": slot '" + slotName + "' not an object");
        // Set before the attachments are read, because ReadLinkedMesh takes its slot index from
        // here and not from a parameter.
        currentSlot = slotIndex;
        json_object_object_foreach(attachments, attName, a)
        {
            auto att = ReadAttachment(a, attName, where + " attachment '" + attName + "'");
            if (!att)
                return false;
            // The key is the name used in the skin, not the attachment's own "name", which may
            // differ. Linked meshes find their parent by this same pair of slot index and key.
            skin->attachments[{slotIndex, attName}] = std::move(att);
        }
    }
    return true;
}

// Both layouts of the skins section end here. The skin joins the data only once it is complete; on
// failure the unique_ptr frees it along with its attachments.
bool Reader::AddSkin(const std::string& name, json_object* slots)
{
    if (SkSkeletonData_FindSkin(data, name))
        return Fail("skin '" + name + "': name used twice");
    auto skin = std::make_unique<SkSkin>();
    skin->name = name;
    if (!ReadSkinAttachments(skin.get(), slots, "skin '" + name + "'"))
        return false;
    // Taken before the move below empties skin. The object itself stays where it is, so the
    // pointer remains valid.
    if (name == "default")
        data->defaultSkin = skin.get();
    data->skins.push_back(std::move(skin));
    return true;
}

bool Reader::ReadSkins(json_object* root)
{
    // Get is used in place of Array or Object because either type is allowed; the type is sorted
    // out below.
    json_object* skins = Get(root, "skins");
    if (!skins)
        return true;
    if (json_object_is_type(skins, json_type_object)) {
        json_object_object_foreach(skins, name, slots)
        {
            if (!AddSkin(name, slots))
                return false;
        }
        return true;
    }
    if (!json_object_is_type(skins, json_type_array))
        return Fail("skeleton: 'skins' is neither array nor object");
    for (size_t i = 0; i < json_object_array_length(skins); i++) {
        json_object* s = json_object_array_get_idx(skins, i);
        std::string name;
        // An element that is not an object needs no test of its own: Get finds nothing in it, the
        // name comes back empty, and the element is refused as unnamed.
        if (!String(s, "name", "", &name, "skin " + std::to_string(i)))
            return false;
        if (name.empty())
            return Fail("skin " + std::to_string(i) + ": no name");
        if (!AddSkin(name, Get(s, "attachments")))
            return false;
        // These lists are reported and otherwise ignored; they do not stop the skin from being
        // used.
        for (const char* key : {"bones", "ik", "transform", "path"})
            if (Get(s, key))
                NotApplied("skin '" + name + "': '" + key + "' (its bones and constraints are posed with every skin)");
    }
    return true;
}

// Stores each event's default values under its name. The section is an object keyed by name, so
// the name comes from the key and not from a member.
bool Reader::ReadEvents(json_object* root)
{
    json_object* events;
    if (!Object(root, "events", &events, "skeleton"))
        return false;
    if (!events)
        return true;
    json_object_object_foreach(events, name, e)
    {
        std::string where = std::string("event '") + name + "'";
        auto ev = std::make_unique<SkEventData>();
        ev->name = name;
        if (!json_object_is_type(e, json_type_object))
            return Fail(where + ": not an object");
        if (!Int(e, "int", 0, &ev->intValue, where) || !Number(e, "float", 0, &ev->floatValue, where) ||
            !String(e, "string", "", &ev->stringValue, where) || !String(e, "audio", "", &ev->audioPath, where) ||
            !Number(e, "volume", 1, &ev->volume, where) || !Number(e, "balance", 0, &ev->balance, where))
            return false;
        // The path and its volume and balance are still stored; the note tells the caller that the
        // sound will not be heard.
        if (!ev->audioPath.empty())
            NotApplied(where + ": its sound '" + ev->audioPath + "' is not played");
        data->events.push_back(std::move(ev));
    }
    return true;
}

// Unknown top-level sections are noted and skipped, so a text with extra parts still loads. Faults
// inside known sections stop the reading.
bool Reader::Read(json_object* root)
{
    if (!json_object_is_type(root, json_type_object))
        return Fail("skeleton: the text is not a JSON object");
    json_object_object_foreach(root, key, ignored)
    {
        (void)ignored;
        static const char* const kKnown[] = {"skeleton", "bones", "slots",  "ik",        "transform",
                                             "path",     "skins", "events", "animations"};
        if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return std::strcmp(k, key) == 0; }))
            NotApplied(std::string("'") + key + "'");
    }
    // The order carries the dependencies. Slots name bones, constraints name bones and slots, and
    // skins need slot indexes and the bone count. Linked meshes need the skins complete, and
    // animations come last because they refer to what was read before. The && stops at the first
    // part that fails.
    return ReadSkeletonInfo(root) && ReadBones(root) && ReadSlots(root) && ReadConstraints(root) && ReadSkins(root) &&
           ResolveLinkedMeshes() && ReadEvents(root) && ReadAnimations(root);
}

}  // namespace sk_json

using sk_json::Reader;

// The reader keeps the atlas pointer without copying the atlas, so the atlas must outlive the
// readings made with it. The caller releases the reader with SkJsonReader_Dispose.
SkJsonReader* SkJsonReader_Create(const SkAtlas* atlas)
{
    auto* reader = new SkJsonReader();
    reader->atlas = atlas;
    return reader;
}

void SkJsonReader_Dispose(SkJsonReader* reader)
{
    delete reader;
}

// Returns new data that the caller owns, or null with the reason in reader->error. Both error and
// notApplied are cleared first, so they describe the latest call only and a reader can be used
// again.
SkSkeletonData* SkJsonReader_ReadSkeletonData(SkJsonReader* reader, const char* json, size_t length)
{
    reader->error.clear();
    reader->notApplied.clear();
    if (!json || length == 0) {
        reader->error = "empty skeleton text";
        return nullptr;
    }
    // json_tokener_parse_ex takes its length as an int, so a longer text would be cut or turned
    // negative by the cast below.
    if (length > size_t(INT32_MAX)) {
        reader->error = "skeleton text too long";
        return nullptr;
    }
    json_tokener* tokener = json_tokener_new_ex(kMaxDepth);
    json_object* root = json_tokener_parse_ex(tokener, json, int(length));
    json_tokener_error status = json_tokener_get_error(tokener);
    // The status and the end position live in the tokener, so both are fetched before it is freed.
    size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (!root || status != json_tokener_success) {
        // json_tokener_continue means the parser was still waiting for input, so the text was cut
        // off and not malformed.
        reader->error = status == json_tokener_continue ? "skeleton text ends early"
                                                        : std::string("bad JSON: ") + json_tokener_error_desc(status);
        // root may be null here; json_object_put accepts that.
        json_object_put(root);
        return nullptr;
    }
    // The parser stops after the first complete value, so what follows has to be checked
    // separately. Trailing blanks and line ends pass; a second value or stray text is refused.
    for (; end < length; end++) {
        if (!std::strchr(" \t\r\n", json[end])) {
            reader->error = "bad JSON: text after the skeleton";
            json_object_put(root);
            return nullptr;
        }
    }
    // A fresh Reader per call keeps the ids, the queue of linked meshes and the first error from
    // leaking from one reading into the next.
    Reader r;
    r.owner = reader;
    r.data = new SkSkeletonData();
    bool ok = r.Read(root);
    // Released on success and failure alike, before the outcome is looked at.
    json_object_put(root);
    if (!ok) {
        reader->error = r.error;
        // A failed reading may have filled some of the lists already; the half-built data is
        // dropped and never reaches the caller.
        delete r.data;
        return nullptr;
    }
    return r.data;
}
