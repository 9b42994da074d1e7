// JSON conversions (see Json.h).
#include "ds/Json.h"

#include <json-c/json.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "js/JSONText.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/ValueConvert.h"

namespace {

json_object* ParseWhole(const char* text, size_t length)
{
    json_tokener_error error = json_tokener_success;
    size_t end = 0;
    json_object* parsed = JSONText_Parse(text, length, &error, &end);
    if (error != json_tokener_success) {
        json_object_put(parsed);
        parsed = nullptr;
    }
    return parsed;
}

// A member or element: a structure written here, any other value by the
// engine's encoder.
bool FromMember(JsonConversion* conversion, const ScriptValue* value, json_object** json)
{
    switch (Json_WriteStructure(conversion, value, json)) {
    case JsonStructure::Written:
        return true;
    case JsonStructure::Refused:
        return false;
    case JsonStructure::None:
        break;
    }
    return Json_FromValue(conversion, value, json);
}

// The JSON object of the map: one member per entry, in the map's order.
// Null for an id that names no map; false when a member was refused, and
// then nothing is made.
bool FromMap(JsonConversion* conversion, int32_t mapId, json_object** json)
{
    DsMutexGuard lock;
    *json = nullptr;
    const CDS_Map* map = DsMap_GetById(mapId);
    if (map == nullptr)
        return true;
    if (!JSONText_Enter(conversion))
        return false;
    JsonHeld object(json_object_new_object());
    bool ok = true;
    for (CDS_MapNode* node = map->FirstNode(); ok && node != nullptr; node = map->NextNode(node)) {
        const ScriptValue& key = node->entry.key;
        char number[32];
        const char* name = nullptr;
        if (key.Kind() == KIND_STRING) {
            name = StringValueText(&key);
        } else if (key.Kind() == KIND_NUMBER || key.Kind() == KIND_INT32 || key.Kind() == KIND_INT64) {
            snprintf(number, sizeof number, "%" PRId64, ValueToInt64(&key));
            name = number;
        }
        // Keys of other kinds (and strings without text) have no name.
        json_object* member = nullptr;
        if (name != nullptr && (ok = FromMember(conversion, &node->entry.value, &member)))
            json_object_object_add(object.get(), name, member);
    }
    return JSONText_Finish(conversion, ok, std::move(object), json);
}

// The JSON array of the list's values in list order, as FromMap.
bool FromList(JsonConversion* conversion, int32_t listId, json_object** json)
{
    DsMutexGuard lock;
    *json = nullptr;
    CDS_List* list = DsLists.Get(listId);
    if (list == nullptr)
        return true;
    if (!JSONText_Enter(conversion))
        return false;
    JsonHeld array(json_object_new_array());
    bool ok = true;
    ScriptValue scratch;
    for (int32_t i = 0; ok && i < list->Size(); ++i) {
        json_object* element = nullptr;
        if ((ok = FromMember(conversion, list->PeekItem(i, &scratch), &element)))
            json_object_array_add(array.get(), element);
    }
    return JSONText_Finish(conversion, ok, std::move(array), json);
}

// A plain value (null, boolean, number, string) into out, released first.
void ToValue(json_object* value, ScriptValue* out)
{
    ReleaseValue(out);
    out->flags = 0;
    switch (json_object_get_type(value)) {
    case json_type_boolean:
        out->real = json_object_get_boolean(value) ? 1 : 0;
        out->kind = KIND_NUMBER;
        break;
    case json_type_double:
        out->real = json_object_get_double(value);
        out->kind = KIND_NUMBER;
        break;
    case json_type_int:
        // The whole integer, signed or above INT64_MAX, as far as a double
        // holds it.
        out->real = json_object_get_double(value);
        out->kind = KIND_NUMBER;
        break;
    case json_type_string:
        MakeStringValue(out, json_object_get_string(value));
        break;
    default:
        SetValueUndefined(out);
        break;
    }
}

// A new map filled from the object; its id.
int32_t NewMap(json_object* object);
// A new list filled from the array; its id.
int32_t NewList(json_object* array);

// The script value of a member or element: nested structures are made and
// marked, plain values converted.
void ToNestedValue(json_object* value, ScriptValue* out)
{
    switch (json_object_get_type(value)) {
    case json_type_object:
        ReleaseValue(out);
        out->real = NewMap(value);
        out->flags = 0;
        out->kind = KIND_NUMBER | DS_MARK_MAP;
        break;
    case json_type_array:
        ReleaseValue(out);
        out->real = NewList(value);
        out->flags = 0;
        out->kind = KIND_NUMBER | DS_MARK_LIST;
        break;
    default:
        ToValue(value, out);
        break;
    }
}

// Makes the holder own the structure a freshly made marked value names.
void Adopt(CDS_Nestable* holder, const ScriptValue* value)
{
    const uint32_t mark = value->kind & DS_MARKS;
    if (mark == 0)
        return;
    int32_t id = -1;
    if (DsNest_ValueId(value, &id))
        if (CDS_Nestable* child = DsNest_Child(mark, id))
            DsNest_Adopt(holder, child);
}

int32_t NewList(json_object* array)
{
    DsMutexGuard lock;
    const int32_t id = DsList_Create();
    CDS_List* list = DsList_GetById(id);
    const size_t count = json_object_array_length(array);
    for (size_t i = 0; i < count; ++i) {
        json_object* element = json_object_array_get_idx(array, i);
        ScriptValue value;
        value.real = 0;
        value.flags = 0;
        value.kind = KIND_NUMBER;
        // A null element becomes the real 0.
        if (element != nullptr)
            ToNestedValue(element, &value);
        list->Add(&value);
        Adopt(list, &value);
        ReleaseValue(&value);
    }
    return id;
}

// Adds the object's members (null members skipped) to the map; an existing
// key keeps its value.
void FillMap(json_object* object, int32_t mapId)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetById(mapId);
    if (map == nullptr)
        return;
    json_object_object_foreach(object, name, member)
    {
        if (member == nullptr)
            continue;
        ScriptValue key;
        MakeStringValue(&key, name);
        ScriptValue value;
        value.real = 0;
        value.flags = 0;
        value.kind = KIND_NUMBER;
        ToNestedValue(member, &value);
        if (map->Add(&key, &value))
            Adopt(map, &value);
        else if ((value.kind & DS_MARK_MAP) != 0)
            DsMap_Destroy(static_cast<int32_t>(value.real));
        else if ((value.kind & DS_MARK_LIST) != 0)
            DsList_Destroy(static_cast<int32_t>(value.real));
        ReleaseValue(&key);
        ReleaseValue(&value);
    }
}

int32_t NewMap(json_object* object)
{
    DsMutexGuard lock;
    // A map as ds_map_create makes it, so that it iterates as the map that
    // was encoded did (a small one costs no bucket array).
    const int32_t id = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    FillMap(object, id);
    return id;
}

// Steps over white space from text by step (+1 or -1) at most count times.
const char* SkipWhitespace(const char* text, int step, int64_t count)
{
    for (int64_t i = 0; i < count && isspace(static_cast<unsigned char>(*text)); ++i)
        text += step;
    return text;
}

}  // namespace

char* Json_EncodeMap(int32_t mapId)
{
    JsonConversion conversion;
    json_object* object = nullptr;
    if (!FromMap(&conversion, mapId, &object) || object == nullptr)
        return nullptr;
    char* text = VM_StrDup(json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED));
    json_object_put(object);
    return text;
}

int32_t Json_DecodeToMap(const char* text, int32_t mapId)
{
    if (text == nullptr)
        return -1;
    json_object* parsed = ParseWhole(text, strlen(text));
    int32_t result = -1;
    if (json_object_get_type(parsed) == json_type_object) {
        if (mapId < 0)
            result = NewMap(parsed);
        else
            FillMap(parsed, mapId);
    }
    json_object_put(parsed);
    return result;
}

int32_t Json_Decode(const char* text)
{
    if (text == nullptr)
        return -1;
    // strncmp stops at a short text's end where memcmp would read past it.
    if (strncmp(text, "\xEF\xBB\xBF", 3) == 0)
        text += 3;
    const int64_t length = static_cast<int64_t>(strlen(text));
    const char* first = SkipWhitespace(text, 1, length);
    const char* last = length > 0 ? SkipWhitespace(text + length - 1, -1, length) : text;
    const bool some = length > 0 && first <= last;
    json_object* parsed = nullptr;
    if (some && *first == '{' && *last == '}') {
        parsed = ParseWhole(text, static_cast<size_t>(length));
        if (json_object_get_type(parsed) != json_type_object) {
            json_object_put(parsed);
            parsed = nullptr;
        }
    } else if (some && *first == '[' && *last == ']') {
        json_object* array = ParseWhole(text, static_cast<size_t>(length));
        if (json_object_get_type(array) == json_type_array) {
            parsed = json_object_new_object();
            json_object_object_add(parsed, "default", array);
        } else {
            json_object_put(array);
        }
    }
    // Anything else, and a text that did not parse, is the string of the
    // "default" entry.
    if (parsed == nullptr) {
        parsed = json_object_new_object();
        json_object_object_add(parsed, "default", json_object_new_string(text));
    }
    const int32_t id = NewMap(parsed);
    json_object_put(parsed);
    return id;
}

JsonStructure Json_WriteStructure(JsonConversion* conversion, const ScriptValue* value, json_object** json)
{
    if ((value->kind & DS_MARKS) == 0)
        return JsonStructure::None;
    DsMutexGuard lock;
    *json = nullptr;
    int32_t id = -1;
    // A mark that names no structure is null.
    bool ok = true;
    if (DsNest_ValueId(value, &id))
        ok = (value->kind & DS_MARK_MAP) != 0 ? FromMap(conversion, id, json) : FromList(conversion, id, json);
    return ok ? JsonStructure::Written : JsonStructure::Refused;
}
