// Reading skeleton data from its JSON text. Every name a record refers to
// (parent bone, slot bone, clipping end slot, animated bone or slot, event)
// must exist, every index (weighted vertex bones, triangle vertices, draw
// order slots) must fall within what it indexes, and every array length
// must match what the record says it holds; the first fault stops the read
// with its reason in the reader's error text.
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "skeleton/SkAtlas.h"
#include "skeleton/SkData.h"
#include "skeleton/SkTimeline.h"

namespace {

// Nesting deep enough for any skeleton; deeper texts are refused.
constexpr int kMaxDepth = 16;
constexpr int kMaxVertices = 65535;  // triangle indexes are 16-bit

struct Reader {
    SkJsonReader* owner = nullptr;
    SkSkeletonData* data = nullptr;
    std::string error;

    bool Fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }

    static json_object* Get(json_object* obj, const char* key) {
        json_object* value = nullptr;
        if (!json_object_is_type(obj, json_type_object) || !json_object_object_get_ex(obj, key, &value)) return nullptr;
        return value;
    }

    static bool IsNumber(json_object* v) {
        return json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int);
    }

    bool Number(json_object* obj, const char* key, float fallback, float* out, const std::string& where) {
        json_object* v = Get(obj, key);
        if (!v) {
            *out = fallback;
            return true;
        }
        double d = json_object_get_double(v);
        if (!IsNumber(v) || !std::isfinite(d) || std::fabs(d) > 3.0e38)
            return Fail(where + ": '" + key + "' is not a number");
        *out = float(d);
        return true;
    }

    bool Int(json_object* obj, const char* key, int fallback, int* out, const std::string& where) {
        json_object* v = Get(obj, key);
        if (!v) {
            *out = fallback;
            return true;
        }
        if (!json_object_is_type(v, json_type_int)) return Fail(where + ": '" + key + "' is not an integer");
        int64_t i = json_object_get_int64(v);
        if (i < INT32_MIN || i > INT32_MAX) return Fail(where + ": '" + key + "' is out of range");
        *out = int(i);
        return true;
    }

    bool String(json_object* obj, const char* key, const std::string& fallback, std::string* out, const std::string& where) {
        json_object* v = Get(obj, key);
        if (!v || json_object_is_type(v, json_type_null)) {
            *out = fallback;
            return true;
        }
        if (!json_object_is_type(v, json_type_string)) return Fail(where + ": '" + key + "' is not a text");
        *out = std::string(json_object_get_string(v), size_t(json_object_get_string_len(v)));
        return true;
    }

    // An array member (absent: null and true).
    bool Array(json_object* obj, const char* key, json_object** out, const std::string& where) {
        *out = Get(obj, key);
        if (*out && !json_object_is_type(*out, json_type_array)) return Fail(where + ": '" + key + "' is not an array");
        return true;
    }

    bool Object(json_object* obj, const char* key, json_object** out, const std::string& where) {
        *out = Get(obj, key);
        if (*out && !json_object_is_type(*out, json_type_object)) return Fail(where + ": '" + key + "' is not an object");
        return true;
    }

    // "rrggbbaa" (alpha optional when withAlpha is false).
    bool Color(json_object* obj, const char* key, bool withAlpha, SkColor* out, const std::string& where) {
        std::string text;
        if (!String(obj, key, "", &text, where)) return false;
        if (text.empty()) return true;
        if (text.size() != (withAlpha ? 8u : 6u) && text.size() != 8u) return Fail(where + ": bad colour '" + text + "'");
        float channels[4];
        for (size_t i = 0; i < text.size() / 2; i++) {
            char pair[3] = {text[i * 2], text[i * 2 + 1], 0};
            char* end = nullptr;
            long v = std::strtol(pair, &end, 16);
            if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return Fail(where + ": bad colour '" + text + "'");
            channels[i] = float(v) / 255.0f;
        }
        out->r = channels[0], out->g = channels[1], out->b = channels[2];
        if (withAlpha) out->a = channels[3];
        return true;
    }

    // Numbers of an array into floats.
    bool Floats(json_object* array, std::vector<float>* out, const std::string& where) {
        size_t n = json_object_array_length(array);
        out->resize(n);
        for (size_t i = 0; i < n; i++) {
            json_object* v = json_object_array_get_idx(array, i);
            double d = json_object_get_double(v);
            if (!IsNumber(v) || !std::isfinite(d) || std::fabs(d) > 3.0e38) return Fail(where + ": element " + std::to_string(i) + " is not a number");
            (*out)[i] = float(d);
        }
        return true;
    }

    // --- skeleton, bones, slots

    bool ReadSkeletonInfo(json_object* root) {
        json_object* info;
        if (!Object(root, "skeleton", &info, "skeleton")) return false;
        if (!info) return true;
        return String(info, "hash", "", &data->hash, "skeleton") && String(info, "images", "", &data->imagesPath, "skeleton") &&
               String(info, "audio", "", &data->audioPath, "skeleton") && Number(info, "x", 0, &data->x, "skeleton") &&
               Number(info, "y", 0, &data->y, "skeleton") && Number(info, "width", 0, &data->width, "skeleton") &&
               Number(info, "height", 0, &data->height, "skeleton") && Number(info, "fps", 30, &data->fps, "skeleton");
    }

    bool ReadBones(json_object* root) {
        json_object* bones;
        if (!Array(root, "bones", &bones, "skeleton")) return false;
        size_t n = bones ? json_object_array_length(bones) : 0;
        float scale = owner->scale;
        for (size_t i = 0; i < n; i++) {
            json_object* b = json_object_array_get_idx(bones, i);
            std::string where = "bone " + std::to_string(i);
            auto bone = std::make_unique<SkBoneData>();
            bone->index = int(i);
            std::string parent, transform;
            if (!String(b, "name", "", &bone->name, where) || !String(b, "parent", "", &parent, where)) return false;
            if (bone->name.empty()) return Fail(where + ": no name");
            where = "bone '" + bone->name + "'";
            if (SkSkeletonData_FindBone(data, bone->name)) return Fail(where + ": name used twice");
            if (!parent.empty()) {
                // Parents come first, so a bone is posed after its parent.
                bone->parent = SkSkeletonData_FindBone(data, parent);
                if (!bone->parent) return Fail(where + ": parent bone '" + parent + "' not found");
            } else if (i > 0) {
                return Fail(where + ": only the first bone may have no parent");
            }
            if (!Number(b, "length", 0, &bone->length, where) || !Number(b, "x", 0, &bone->x, where) ||
                !Number(b, "y", 0, &bone->y, where) || !Number(b, "rotation", 0, &bone->rotation, where) ||
                !Number(b, "scaleX", 1, &bone->scaleX, where) || !Number(b, "scaleY", 1, &bone->scaleY, where) ||
                !Number(b, "shearX", 0, &bone->shearX, where) || !Number(b, "shearY", 0, &bone->shearY, where) ||
                !String(b, "transform", "normal", &transform, where))
                return false;
            bone->length *= scale, bone->x *= scale, bone->y *= scale;
            static const struct { const char* name; SkTransformMode mode; } kModes[] = {
                {"normal", SkTransformMode::Normal},
                {"onlyTranslation", SkTransformMode::OnlyTranslation},
                {"noRotationOrReflection", SkTransformMode::NoRotationOrReflection},
                {"noScale", SkTransformMode::NoScale},
                {"noScaleOrReflection", SkTransformMode::NoScaleOrReflection},
            };
            auto mode = std::find_if(std::begin(kModes), std::end(kModes), [&](const auto& m) { return transform == m.name; });
            if (mode == std::end(kModes)) return Fail(where + ": unknown transform '" + transform + "'");
            bone->transformMode = mode->mode;
            data->bones.push_back(std::move(bone));
        }
        if (data->bones.empty()) return Fail("skeleton: no bones");
        return true;
    }

    bool ReadSlots(json_object* root) {
        json_object* slots;
        if (!Array(root, "slots", &slots, "skeleton")) return false;
        size_t n = slots ? json_object_array_length(slots) : 0;
        for (size_t i = 0; i < n; i++) {
            json_object* s = json_object_array_get_idx(slots, i);
            std::string where = "slot " + std::to_string(i);
            auto slot = std::make_unique<SkSlotData>();
            slot->index = int(i);
            std::string bone, blend;
            if (!String(s, "name", "", &slot->name, where)) return false;
            if (slot->name.empty()) return Fail(where + ": no name");
            where = "slot '" + slot->name + "'";
            if (SkSkeletonData_FindSlot(data, slot->name)) return Fail(where + ": name used twice");
            if (!String(s, "bone", "", &bone, where) || !String(s, "attachment", "", &slot->attachmentName, where) ||
                !String(s, "blend", "normal", &blend, where) || !Color(s, "color", true, &slot->color, where))
                return false;
            slot->boneData = SkSkeletonData_FindBone(data, bone);
            if (!slot->boneData) return Fail(where + ": bone '" + bone + "' not found");
            if (Get(s, "dark")) {
                slot->hasDarkColor = true;
                if (!Color(s, "dark", false, &slot->darkColor, where)) return false;
                slot->darkColor.a = 1;
            }
            static const struct { const char* name; SkBlendMode mode; } kBlends[] = {
                {"normal", SkBlendMode::Normal},
                {"additive", SkBlendMode::Additive},
                {"multiply", SkBlendMode::Multiply},
                {"screen", SkBlendMode::Screen},
            };
            auto mode = std::find_if(std::begin(kBlends), std::end(kBlends), [&](const auto& m) { return blend == m.name; });
            if (mode == std::end(kBlends)) return Fail(where + ": unknown blend mode '" + blend + "'");
            slot->blendMode = mode->mode;
            data->slots.push_back(std::move(slot));
        }
        return true;
    }

    // --- attachments

    // Vertices of vertexCount vertices: x, y pairs, or weighted (per vertex
    // a bone count, then bone index, x, y, weight per bone).
    bool Vertices(json_object* a, int vertexCount, SkVertexAttachment* out, const std::string& where) {
        json_object* array;
        if (!Array(a, "vertices", &array, where)) return false;
        if (!array) return Fail(where + ": no vertices");
        std::vector<float> values;
        if (!Floats(array, &values, where + " vertices")) return false;
        out->worldVerticesLength = vertexCount * 2;
        float scale = owner->scale;
        if (values.size() == size_t(vertexCount) * 2) {
            out->vertices = std::move(values);
            for (float& v : out->vertices) v *= scale;
            return true;
        }
        size_t i = 0;
        for (int v = 0; v < vertexCount; v++) {
            if (i >= values.size()) return Fail(where + ": weighted vertices end early");
            float count = values[i++];
            if (count < 1 || count != std::floor(count) || count > float(data->bones.size()))
                return Fail(where + ": bad bone count in weighted vertex " + std::to_string(v));
            int n = int(count);
            out->bones.push_back(n);
            if (values.size() - i < size_t(n) * 4) return Fail(where + ": weighted vertices end early");
            for (int k = 0; k < n; k++, i += 4) {
                float bone = values[i];
                if (bone < 0 || bone != std::floor(bone) || bone >= float(data->bones.size()))
                    return Fail(where + ": bone index out of range in weighted vertex " + std::to_string(v));
                out->bones.push_back(int(bone));
                out->vertices.push_back(values[i + 1] * scale);
                out->vertices.push_back(values[i + 2] * scale);
                out->vertices.push_back(values[i + 3]);
            }
        }
        if (i != values.size()) return Fail(where + ": vertices longer than the vertex count says");
        return true;
    }

    bool VertexCount(json_object* a, int* count, const std::string& where) {
        if (!Int(a, "vertexCount", 0, count, where)) return false;
        if (*count < 3 || *count > kMaxVertices) return Fail(where + ": bad vertex count");
        return true;
    }

    const SkAtlasRegion* Region(const std::string& path, const std::string& where) {
        const SkAtlasRegion* region = owner->atlas ? SkAtlas_FindRegion(owner->atlas, path) : nullptr;
        if (!region) Fail(where + ": region '" + path + "' not found in the atlas");
        return region;
    }

    std::unique_ptr<SkAttachment> ReadRegion(json_object* a, const std::string& name, const std::string& where) {
        auto att = std::make_unique<SkRegionAttachment>();
        float scale = owner->scale;
        if (!String(a, "path", name, &att->path, where) || !Number(a, "x", 0, &att->x, where) || !Number(a, "y", 0, &att->y, where) ||
            !Number(a, "scaleX", 1, &att->scaleX, where) || !Number(a, "scaleY", 1, &att->scaleY, where) ||
            !Number(a, "rotation", 0, &att->rotation, where) || !Number(a, "width", 32, &att->width, where) ||
            !Number(a, "height", 32, &att->height, where) || !Color(a, "color", true, &att->color, where))
            return nullptr;
        att->x *= scale, att->y *= scale, att->width *= scale, att->height *= scale;
        const SkAtlasRegion* region = Region(att->path, where);
        if (!region) return nullptr;
        SkRegionAttachment_SetRegion(att.get(), region);
        SkRegionAttachment_UpdateOffset(att.get());
        return att;
    }

    std::unique_ptr<SkAttachment> ReadMesh(json_object* a, const std::string& name, const std::string& where) {
        auto att = std::make_unique<SkMeshAttachment>();
        json_object *uvs, *triangles;
        if (!String(a, "path", name, &att->path, where) || !Color(a, "color", true, &att->color, where) ||
            !Number(a, "width", 0, &att->width, where) || !Number(a, "height", 0, &att->height, where) ||
            !Array(a, "uvs", &uvs, where) || !Array(a, "triangles", &triangles, where))
            return nullptr;
        if (!uvs || !triangles) return Fail(where + ": a mesh needs uvs and triangles"), nullptr;
        if (!Floats(uvs, &att->regionUVs, where + " uvs")) return nullptr;
        if (att->regionUVs.size() % 2 != 0) return Fail(where + ": odd number of uvs"), nullptr;
        int vertexCount = int(att->regionUVs.size() / 2);
        if (vertexCount < 3 || vertexCount > kMaxVertices) return Fail(where + ": bad vertex count"), nullptr;
        if (!Vertices(a, vertexCount, att.get(), where)) return nullptr;
        std::vector<float> indexes;
        if (!Floats(triangles, &indexes, where + " triangles")) return nullptr;
        if (indexes.empty() || indexes.size() % 3 != 0) return Fail(where + ": triangle list not a multiple of 3"), nullptr;
        for (float i : indexes) {
            if (i < 0 || i != std::floor(i) || i >= float(vertexCount)) return Fail(where + ": triangle index out of range"), nullptr;
            att->triangles.push_back(uint16_t(i));
        }
        int hull;
        if (!Int(a, "hull", 0, &hull, where)) return nullptr;
        if (hull < 0 || hull > vertexCount) return Fail(where + ": hull longer than the mesh"), nullptr;
        att->hullLength = hull * 2;
        att->width *= owner->scale, att->height *= owner->scale;
        att->region = Region(att->path, where);
        if (!att->region) return nullptr;
        SkMeshAttachment_UpdateUVs(att.get());
        return att;
    }

    std::unique_ptr<SkAttachment> ReadAttachment(json_object* a, const std::string& key, const std::string& where) {
        if (!json_object_is_type(a, json_type_object)) return Fail(where + ": not an object"), nullptr;
        std::string name, type;
        if (!String(a, "name", key, &name, where) || !String(a, "type", "region", &type, where)) return nullptr;
        std::unique_ptr<SkAttachment> att;
        if (type == "region") {
            att = ReadRegion(a, name, where);
        } else if (type == "mesh") {
            att = ReadMesh(a, name, where);
        } else if (type == "boundingbox") {
            auto box = std::make_unique<SkBoundingBoxAttachment>();
            int count;
            if (VertexCount(a, &count, where) && Vertices(a, count, box.get(), where) && Color(a, "color", true, &box->color, where))
                att = std::move(box);
        } else if (type == "clipping") {
            auto clip = std::make_unique<SkClippingAttachment>();
            int count;
            std::string end;
            if (VertexCount(a, &count, where) && Vertices(a, count, clip.get(), where) && Color(a, "color", true, &clip->color, where) &&
                String(a, "end", "", &end, where)) {
                clip->endSlot = end.empty() ? nullptr : SkSkeletonData_FindSlot(data, end);
                if (!end.empty() && !clip->endSlot) Fail(where + ": end slot '" + end + "' not found");
                else att = std::move(clip);
            }
        } else {
            Fail(where + ": unknown attachment type '" + type + "'");
        }
        if (att) att->name = name;
        return att;
    }

    // slotName -> { attachmentName -> attachment }
    bool ReadSkinAttachments(SkSkin* skin, json_object* slots, const std::string& where) {
        if (!slots) return true;
        if (!json_object_is_type(slots, json_type_object)) return Fail(where + ": attachments not an object");
        json_object_object_foreach(slots, slotName, attachments) {
            int slotIndex = SkSkeletonData_FindSlotIndex(data, slotName);
            if (slotIndex < 0) return Fail(where + ": slot '" + slotName + "' not found");
            if (!json_object_is_type(attachments, json_type_object)) return Fail(where + ": slot '" + slotName + "' not an object");
            json_object_object_foreach(attachments, attName, a) {
                auto att = ReadAttachment(a, attName, where + " attachment '" + attName + "'");
                if (!att) return false;
                skin->attachments[{slotIndex, attName}] = std::move(att);
            }
        }
        return true;
    }

    bool AddSkin(const std::string& name, json_object* slots) {
        if (SkSkeletonData_FindSkin(data, name)) return Fail("skin '" + name + "': name used twice");
        auto skin = std::make_unique<SkSkin>();
        skin->name = name;
        if (!ReadSkinAttachments(skin.get(), slots, "skin '" + name + "'")) return false;
        if (name == "default") data->defaultSkin = skin.get();
        data->skins.push_back(std::move(skin));
        return true;
    }

    // Skins as an array of {name, attachments} or an object of name ->
    // attachments.
    bool ReadSkins(json_object* root) {
        json_object* skins = Get(root, "skins");
        if (!skins) return true;
        if (json_object_is_type(skins, json_type_object)) {
            json_object_object_foreach(skins, name, slots) {
                if (!AddSkin(name, slots)) return false;
            }
            return true;
        }
        if (!json_object_is_type(skins, json_type_array)) return Fail("skeleton: 'skins' is neither array nor object");
        for (size_t i = 0; i < json_object_array_length(skins); i++) {
            json_object* s = json_object_array_get_idx(skins, i);
            std::string name;
            if (!String(s, "name", "", &name, "skin " + std::to_string(i))) return false;
            if (name.empty()) return Fail("skin " + std::to_string(i) + ": no name");
            if (!AddSkin(name, Get(s, "attachments"))) return false;
        }
        return true;
    }

    // --- events

    bool ReadEvents(json_object* root) {
        json_object* events;
        if (!Object(root, "events", &events, "skeleton")) return false;
        if (!events) return true;
        json_object_object_foreach(events, name, e) {
            std::string where = std::string("event '") + name + "'";
            auto ev = std::make_unique<SkEventData>();
            ev->name = name;
            if (!json_object_is_type(e, json_type_object)) return Fail(where + ": not an object");
            if (!Int(e, "int", 0, &ev->intValue, where) || !Number(e, "float", 0, &ev->floatValue, where) ||
                !String(e, "string", "", &ev->stringValue, where) || !String(e, "audio", "", &ev->audioPath, where) ||
                !Number(e, "volume", 1, &ev->volume, where) || !Number(e, "balance", 0, &ev->balance, where))
                return false;
            data->events.push_back(std::move(ev));
        }
        return true;
    }

    // --- animations

    bool Curve(json_object* key, SkCurve* curve, const std::string& where) {
        json_object* c = Get(key, "curve");
        if (!c) return true;
        if (json_object_is_type(c, json_type_string)) {
            if (std::strcmp(json_object_get_string(c), "stepped") == 0) {
                curve->type = SkCurveType::Stepped;
                return true;
            }
            if (std::strcmp(json_object_get_string(c), "linear") == 0) return true;
            return Fail(where + ": unknown curve '" + json_object_get_string(c) + "'");
        }
        float v[4];
        if (json_object_is_type(c, json_type_array)) {
            std::vector<float> values;
            if (!Floats(c, &values, where + " curve")) return false;
            if (values.size() != 4) return Fail(where + ": a curve has 4 values");
            std::copy_n(values.begin(), 4, v);
        } else if (IsNumber(c)) {
            v[0] = float(json_object_get_double(c));
            if (!Number(key, "c2", 0, &v[1], where) || !Number(key, "c3", 1, &v[2], where) || !Number(key, "c4", 1, &v[3], where)) return false;
        } else {
            return Fail(where + ": bad curve");
        }
        if (!std::isfinite(v[0])) return Fail(where + ": bad curve");
        curve->type = SkCurveType::Bezier;
        // The time axis must rise for the curve to be a function of time.
        curve->cx1 = std::clamp(v[0], 0.0f, 1.0f), curve->cy1 = v[1];
        curve->cx2 = std::clamp(v[2], 0.0f, 1.0f), curve->cy2 = v[3];
        return true;
    }

    // Reads the keys of an array into a timeline: times (non-decreasing),
    // curves, and per key what fill reads.
    template <typename Fill>
    bool Keys(json_object* keys, SkTimeline* t, const std::string& where, Fill fill) {
        if (!json_object_is_type(keys, json_type_array)) return Fail(where + ": keys are not an array");
        size_t n = json_object_array_length(keys);
        for (size_t i = 0; i < n; i++) {
            json_object* key = json_object_array_get_idx(keys, i);
            std::string at = where + " key " + std::to_string(i);
            if (!json_object_is_type(key, json_type_object)) return Fail(at + ": not an object");
            float time;
            SkCurve curve;
            if (!Number(key, "time", 0, &time, at) || !Curve(key, &curve, at)) return false;
            if (time < 0 || (!t->times.empty() && time < t->times.back())) return Fail(at + ": time out of order");
            t->times.push_back(time);
            t->curves.push_back(curve);
            if (!fill(key, at)) return false;
        }
        return true;
    }

    bool ReadBoneTimelines(SkAnimation* anim, json_object* bones, const std::string& where) {
        if (!bones) return true;
        if (!json_object_is_type(bones, json_type_object)) return Fail(where + ": bones not an object");
        float scale = owner->scale;
        json_object_object_foreach(bones, boneName, timelines) {
            const SkBoneData* bone = SkSkeletonData_FindBone(data, boneName);
            std::string at = where + " bone '" + boneName + "'";
            if (!bone) return Fail(at + ": bone not found");
            if (!json_object_is_type(timelines, json_type_object)) return Fail(at + ": not an object");
            json_object_object_foreach(timelines, kind, keys) {
                auto t = std::make_unique<SkTimeline>();
                t->index = bone->index;
                std::string tw = at + " " + kind;
                bool ok;
                if (std::strcmp(kind, "rotate") == 0) {
                    t->type = SkTimelineType::Rotate;
                    ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                        float angle;
                        if (!Number(k, "angle", 0, &angle, w)) return false;
                        t->values.push_back(angle);
                        return true;
                    });
                } else if (std::strcmp(kind, "translate") == 0 || std::strcmp(kind, "scale") == 0 || std::strcmp(kind, "shear") == 0) {
                    bool isScale = kind[1] == 'c';
                    bool isTranslate = kind[0] == 't';
                    t->type = isTranslate ? SkTimelineType::Translate : isScale ? SkTimelineType::Scale : SkTimelineType::Shear;
                    float fallback = isScale ? 1 : 0, factor = isTranslate ? scale : 1;
                    ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                        float x, y;
                        if (!Number(k, "x", fallback, &x, w) || !Number(k, "y", fallback, &y, w)) return false;
                        t->values.push_back(x * factor);
                        t->values.push_back(y * factor);
                        return true;
                    });
                } else {
                    return Fail(tw + ": unknown bone timeline");
                }
                if (!ok) return false;
                anim->timelines.push_back(std::move(t));
            }
        }
        return true;
    }

    bool ReadSlotTimelines(SkAnimation* anim, json_object* slots, const std::string& where) {
        if (!slots) return true;
        if (!json_object_is_type(slots, json_type_object)) return Fail(where + ": slots not an object");
        json_object_object_foreach(slots, slotName, timelines) {
            int slotIndex = SkSkeletonData_FindSlotIndex(data, slotName);
            std::string at = where + " slot '" + slotName + "'";
            if (slotIndex < 0) return Fail(at + ": slot not found");
            if (!json_object_is_type(timelines, json_type_object)) return Fail(at + ": not an object");
            json_object_object_foreach(timelines, kind, keys) {
                auto t = std::make_unique<SkTimeline>();
                t->index = slotIndex;
                std::string tw = at + " " + kind;
                bool ok;
                if (std::strcmp(kind, "attachment") == 0) {
                    t->type = SkTimelineType::Attachment;
                    ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                        std::string name;
                        if (!String(k, "name", "", &name, w)) return false;
                        t->attachmentNames.push_back(name);
                        return true;
                    });
                } else if (std::strcmp(kind, "color") == 0) {
                    t->type = SkTimelineType::Color;
                    ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                        SkColor c;
                        if (!Color(k, "color", true, &c, w)) return false;
                        t->values.insert(t->values.end(), {c.r, c.g, c.b, c.a});
                        return true;
                    });
                } else if (std::strcmp(kind, "twoColor") == 0) {
                    t->type = SkTimelineType::TwoColor;
                    ok = Keys(keys, t.get(), tw, [&](json_object* k, const std::string& w) {
                        SkColor light, dark{0, 0, 0, 1};
                        if (!Color(k, "light", true, &light, w) || !Color(k, "dark", false, &dark, w)) return false;
                        t->values.insert(t->values.end(), {light.r, light.g, light.b, light.a, dark.r, dark.g, dark.b});
                        return true;
                    });
                } else {
                    return Fail(tw + ": unknown slot timeline");
                }
                if (!ok) return false;
                anim->timelines.push_back(std::move(t));
            }
        }
        return true;
    }

    // Each key moves some slots by an offset from their setup place; the
    // others keep their setup order in the places left.
    bool ReadDrawOrder(SkAnimation* anim, json_object* keys, const std::string& where) {
        if (!keys) return true;
        auto t = std::make_unique<SkTimeline>();
        t->type = SkTimelineType::DrawOrder;
        size_t slotCount = data->slots.size();
        bool ok = Keys(keys, t.get(), where + " draw order", [&](json_object* k, const std::string& w) {
            json_object* offsets;
            if (!Array(k, "offsets", &offsets, w)) return false;
            std::vector<int> order;
            if (offsets) {
                order.assign(slotCount, -1);
                std::vector<bool> moved(slotCount, false);
                for (size_t i = 0; i < json_object_array_length(offsets); i++) {
                    json_object* o = json_object_array_get_idx(offsets, i);
                    std::string slot;
                    int offset;
                    if (!String(o, "slot", "", &slot, w) || !Int(o, "offset", 0, &offset, w)) return false;
                    int index = SkSkeletonData_FindSlotIndex(data, slot);
                    if (index < 0) return Fail(w + ": slot '" + slot + "' not found");
                    int64_t place = int64_t(index) + offset;
                    if (moved[size_t(index)] || place < 0 || place >= int64_t(slotCount) || order[size_t(place)] != -1)
                        return Fail(w + ": bad offset for slot '" + slot + "'");
                    order[size_t(place)] = index;
                    moved[size_t(index)] = true;
                }
                size_t next = 0;
                for (size_t s = 0; s < slotCount; s++) {
                    if (moved[s]) continue;
                    while (order[next] != -1) next++;
                    order[next] = int(s);
                }
            }
            t->drawOrders.push_back(std::move(order));
            return true;
        });
        if (!ok) return false;
        anim->timelines.push_back(std::move(t));
        return true;
    }

    bool ReadEventKeys(SkAnimation* anim, json_object* keys, const std::string& where) {
        if (!keys) return true;
        auto t = std::make_unique<SkTimeline>();
        t->type = SkTimelineType::Event;
        bool ok = Keys(keys, t.get(), where + " events", [&](json_object* k, const std::string& w) {
            std::string name;
            if (!String(k, "name", "", &name, w)) return false;
            const SkEventData* ed = SkSkeletonData_FindEvent(data, name);
            if (!ed) return Fail(w + ": event '" + name + "' not found");
            SkEvent e;
            e.data = ed;
            e.time = t->times.back();
            if (!Int(k, "int", ed->intValue, &e.intValue, w) || !Number(k, "float", ed->floatValue, &e.floatValue, w) ||
                !String(k, "string", ed->stringValue, &e.stringValue, w) || !Number(k, "volume", ed->volume, &e.volume, w) ||
                !Number(k, "balance", ed->balance, &e.balance, w))
                return false;
            t->events.push_back(std::move(e));
            return true;
        });
        if (!ok) return false;
        anim->timelines.push_back(std::move(t));
        return true;
    }

    bool ReadAnimations(json_object* root) {
        json_object* animations;
        if (!Object(root, "animations", &animations, "skeleton")) return false;
        if (!animations) return true;
        json_object_object_foreach(animations, name, a) {
            std::string where = std::string("animation '") + name + "'";
            if (!json_object_is_type(a, json_type_object)) return Fail(where + ": not an object");
            auto anim = std::make_unique<SkAnimation>();
            anim->name = name;
            json_object* drawOrder = Get(a, "drawOrder");
            if (!drawOrder) drawOrder = Get(a, "draworder");
            if (!ReadBoneTimelines(anim.get(), Get(a, "bones"), where) || !ReadSlotTimelines(anim.get(), Get(a, "slots"), where) ||
                !ReadDrawOrder(anim.get(), drawOrder, where) || !ReadEventKeys(anim.get(), Get(a, "events"), where))
                return false;
            for (const auto& t : anim->timelines) {
                if (!t->times.empty()) anim->duration = std::max(anim->duration, t->times.back());
                anim->propertyIds.push_back(SkTimeline_PropertyId(t.get()));
            }
            std::sort(anim->propertyIds.begin(), anim->propertyIds.end());
            data->animations.push_back(std::move(anim));
        }
        return true;
    }

    bool Read(json_object* root) {
        if (!json_object_is_type(root, json_type_object)) return Fail("skeleton: the text is not a JSON object");
        return ReadSkeletonInfo(root) && ReadBones(root) && ReadSlots(root) && ReadSkins(root) && ReadEvents(root) && ReadAnimations(root);
    }
};

}  // namespace

SkJsonReader* SkJsonReader_Create(const SkAtlas* atlas) {
    auto* reader = new SkJsonReader();
    reader->atlas = atlas;
    return reader;
}

void SkJsonReader_Dispose(SkJsonReader* reader) { delete reader; }

SkSkeletonData* SkJsonReader_ReadSkeletonData(SkJsonReader* reader, const char* json, size_t length) {
    reader->error.clear();
    if (!json || length == 0) {
        reader->error = "empty skeleton text";
        return nullptr;
    }
    if (length > size_t(INT32_MAX)) {
        reader->error = "skeleton text too long";
        return nullptr;
    }
    json_tokener* tokener = json_tokener_new_ex(kMaxDepth);
    json_object* root = json_tokener_parse_ex(tokener, json, int(length));
    json_tokener_error status = json_tokener_get_error(tokener);
    size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (!root || status != json_tokener_success) {
        reader->error = status == json_tokener_continue ? "skeleton text ends early" : std::string("bad JSON: ") + json_tokener_error_desc(status);
        json_object_put(root);
        return nullptr;
    }
    for (; end < length; end++) {
        if (!std::strchr(" \t\r\n", json[end])) {
            reader->error = "bad JSON: text after the skeleton";
            json_object_put(root);
            return nullptr;
        }
    }
    Reader r;
    r.owner = reader;
    r.data = new SkSkeletonData();
    bool ok = r.Read(root);
    json_object_put(root);
    if (!ok) {
        reader->error = r.error;
        delete r.data;
        return nullptr;
    }
    return r.data;
}
