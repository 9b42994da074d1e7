// sk_json::Reader, the reader of a skeleton JSON text's parts (the state of
// one reading and the routine for each part), shared by the files that read
// them: the skeleton, its bones, slots, constraints, skins and events
// (SkJsonReader.cpp) and its animations (SkJsonAnimations.cpp). Internal to
// the runtime; SkJsonReader.h is the reader's interface.
#pragma once

#include <json-c/json.h>

#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "skeleton/SkJsonReader.h"
#include "skeleton/SkMeshAttachment.h"
#include "skeleton/SkSkeletonData.h"

struct SkTimeline;
struct SkCurve;

namespace sk_json {

constexpr int kMaxVertices = 65535;  // triangle indexes are 16-bit

struct Reader {
    SkJsonReader* owner = nullptr;
    SkSkeletonData* data = nullptr;
    std::string error;
    int nextVertexId = 1;
    // Linked meshes wait for every skin to be read before they find their
    // parent.
    struct LinkedMesh {
        SkMeshAttachment* mesh;
        std::string skin, parent;
        int slotIndex;
        bool inheritDeform;
        std::string where;
    };
    std::vector<LinkedMesh> linkedMeshes;
    int currentSlot = -1;  // the slot whose skin attachments are being read

    void NotApplied(const std::string& what) { owner->notApplied.push_back(what); }

    bool Bool(json_object* obj, const char* key, bool fallback, bool* out, const std::string& where)
    {
        json_object* v = Get(obj, key);
        if (!v) {
            *out = fallback;
            return true;
        }
        if (!json_object_is_type(v, json_type_boolean))
            return Fail(where + ": '" + key + "' is not true or false");
        *out = json_object_get_boolean(v);
        return true;
    }

    // A text naming one of the choices; its index.
    bool Choice(json_object* obj, const char* key, std::initializer_list<const char*> names, int* out,
                const std::string& where)
    {
        std::string text;
        if (!String(obj, key, *names.begin(), &text, where))
            return false;
        int i = 0;
        for (const char* name : names) {
            if (text == name) {
                *out = i;
                return true;
            }
            i++;
        }
        return Fail(where + ": unknown " + key + " '" + text + "'");
    }

    bool Fail(const std::string& what)
    {
        if (error.empty())
            error = what;
        return false;
    }

    static json_object* Get(json_object* obj, const char* key)
    {
        json_object* value = nullptr;
        if (!json_object_is_type(obj, json_type_object) || !json_object_object_get_ex(obj, key, &value))
            return nullptr;
        return value;
    }

    static bool IsNumber(json_object* v)
    {
        return json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int);
    }

    bool Number(json_object* obj, const char* key, float fallback, float* out, const std::string& where)
    {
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

    bool Int(json_object* obj, const char* key, int fallback, int* out, const std::string& where)
    {
        json_object* v = Get(obj, key);
        if (!v) {
            *out = fallback;
            return true;
        }
        if (!json_object_is_type(v, json_type_int))
            return Fail(where + ": '" + key + "' is not an integer");
        int64_t i = json_object_get_int64(v);
        if (i < INT32_MIN || i > INT32_MAX)
            return Fail(where + ": '" + key + "' is out of range");
        *out = int(i);
        return true;
    }

    bool String(json_object* obj, const char* key, const std::string& fallback, std::string* out,
                const std::string& where)
    {
        json_object* v = Get(obj, key);
        if (!v || json_object_is_type(v, json_type_null)) {
            *out = fallback;
            return true;
        }
        if (!json_object_is_type(v, json_type_string))
            return Fail(where + ": '" + key + "' is not a text");
        *out = std::string(json_object_get_string(v), size_t(json_object_get_string_len(v)));
        return true;
    }

    // An array member (absent: null and true).
    bool Array(json_object* obj, const char* key, json_object** out, const std::string& where)
    {
        *out = Get(obj, key);
        if (*out && !json_object_is_type(*out, json_type_array))
            return Fail(where + ": '" + key + "' is not an array");
        return true;
    }

    bool Object(json_object* obj, const char* key, json_object** out, const std::string& where)
    {
        *out = Get(obj, key);
        if (*out && !json_object_is_type(*out, json_type_object))
            return Fail(where + ": '" + key + "' is not an object");
        return true;
    }

    // "rrggbbaa" (alpha optional when withAlpha is false).
    bool Color(json_object* obj, const char* key, bool withAlpha, SkColor* out, const std::string& where)
    {
        std::string text;
        if (!String(obj, key, "", &text, where))
            return false;
        if (text.empty())
            return true;
        if (text.size() != (withAlpha ? 8u : 6u) && text.size() != 8u)
            return Fail(where + ": bad colour '" + text + "'");
        float channels[4];
        for (size_t i = 0; i < text.size() / 2; i++) {
            char pair[3] = {text[i * 2], text[i * 2 + 1], 0};
            char* end = nullptr;
            long v = std::strtol(pair, &end, 16);
            if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0])))
                return Fail(where + ": bad colour '" + text + "'");
            channels[i] = float(v) / 255.0f;
        }
        out->r = channels[0], out->g = channels[1], out->b = channels[2];
        if (withAlpha)
            out->a = channels[3];
        return true;
    }

    // Numbers of an array into floats.
    bool Floats(json_object* array, std::vector<float>* out, const std::string& where)
    {
        size_t n = json_object_array_length(array);
        out->resize(n);
        for (size_t i = 0; i < n; i++) {
            json_object* v = json_object_array_get_idx(array, i);
            double d = json_object_get_double(v);
            if (!IsNumber(v) || !std::isfinite(d) || std::fabs(d) > 3.0e38)
                return Fail(where + ": element " + std::to_string(i) + " is not a number");
            (*out)[i] = float(d);
        }
        return true;
    }

    // --- skeleton, bones, slots
    bool ReadSkeletonInfo(json_object* root);
    bool ReadBones(json_object* root);
    bool ReadSlots(json_object* root);

    // --- constraints
    // The common part: name, order, the bones moved; the skin flag.
    bool ConstraintBones(json_object* c, const std::string& where, std::string* name, int* order,
                         std::vector<SkBoneData*>* bones);
    SkBoneData* TargetBone(json_object* c, const std::string& where);
    bool ReadConstraints(json_object* root);

    // --- attachments
    // Vertices of vertexCount vertices: x, y pairs, or weighted (per vertex
    // a bone count, then bone index, x, y, weight per bone).
    bool Vertices(json_object* a, int vertexCount, SkVertexAttachment* out, const std::string& where);
    bool VertexCount(json_object* a, int* count, const std::string& where);
    const SkAtlasRegion* Region(const std::string& path, const std::string& where);
    std::unique_ptr<SkAttachment> ReadRegion(json_object* a, const std::string& name, const std::string& where);
    std::unique_ptr<SkAttachment> ReadMesh(json_object* a, const std::string& name, const std::string& where);
    std::unique_ptr<SkAttachment> ReadAttachment(json_object* a, const std::string& key, const std::string& where);
    // A mesh showing its own region with another mesh's geometry; the
    // geometry is taken once every skin is read.
    std::unique_ptr<SkAttachment> ReadLinkedMesh(json_object* a, const std::string& name, const std::string& where);
    bool ResolveLinkedMeshes();
    // A path: per point its in handle, the point and its out handle.
    std::unique_ptr<SkAttachment> ReadPath(json_object* a, const std::string& where);
    // slotName -> { attachmentName -> attachment }
    bool ReadSkinAttachments(SkSkin* skin, json_object* slots, const std::string& where);
    bool AddSkin(const std::string& name, json_object* slots);
    // Skins as an array of {name, attachments} or an object of name ->
    // attachments.
    bool ReadSkins(json_object* root);

    // --- events
    bool ReadEvents(json_object* root);

    // The whole text: every part in the order they depend on each other.
    bool Read(json_object* root);

    // --- animations
    bool Curve(json_object* key, SkCurve* curve, const std::string& where);
    // Reads the keys of an array into a timeline: times (non-decreasing),
    // curves, and per key what fill reads.
    template <typename Fill>
    bool Keys(json_object* keys, SkTimeline* t, const std::string& where, Fill fill);
    bool ReadBoneTimelines(SkAnimation* anim, json_object* bones, const std::string& where);
    bool ReadSlotTimelines(SkAnimation* anim, json_object* slots, const std::string& where);
    // Keys of named constraints: kinds of timelines per constraint name.
    template <typename FindIndex, typename ReadKeys>
    bool ReadConstraintTimelines(json_object* section, const std::string& where, FindIndex findIndex,
                                 ReadKeys readKeys);
    bool ReadIkTimelines(SkAnimation* anim, json_object* section, const std::string& where);
    bool ReadTransformTimelines(SkAnimation* anim, json_object* section, const std::string& where);
    bool ReadPathTimelines(SkAnimation* anim, json_object* section, const std::string& where);
    // skin -> slot -> attachment -> keys of deformed vertices: per key the
    // changed values from "offset" on (absent: none changed).
    bool ReadDeformTimelines(SkAnimation* anim, json_object* section, const std::string& where);
    // Each key moves some slots by an offset from their setup place; the
    // others keep their setup order in the places left.
    bool ReadDrawOrder(SkAnimation* anim, json_object* keys, const std::string& where);
    bool ReadEventKeys(SkAnimation* anim, json_object* keys, const std::string& where);
    bool ReadAnimations(json_object* root);
};

}  // namespace sk_json
