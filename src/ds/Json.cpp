// JSON conversions (see Json.h).
#include "ds/Json.h"

#include <json-c/json.h>

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "js/JSJSON.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"
#include "vm/ValueConvert.h"

namespace {

// A real in its text form (see Json.h).
json_object* NewReal(double number)
{
    if (!std::isfinite(number))
        return json_object_new_double(number);
    char text[400];
    snprintf(text, sizeof text, "%lf", number);
    // A whole number below 10^15 always reads back from its six-decimal
    // text; other numbers are checked.
    const bool whole = number == std::trunc(number) && std::fabs(number) < 1e15;
    if (!whole && strtod(text, nullptr) != number) {
        for (int digits = 1; digits <= 17; ++digits) {
            snprintf(text, sizeof text, "%.*g", digits, number);
            if (strtod(text, nullptr) == number)
                break;
        }
    }
    return json_object_new_double_s(number, text);
}

json_object* ParseWhole(const char* text, size_t length)
{
    json_tokener* tokener = json_tokener_new();
    if (tokener == nullptr)
        return nullptr;
    json_object* parsed = json_tokener_parse_ex(tokener, text, static_cast<int>(length));
    if (json_tokener_get_error(tokener) != json_tokener_success) {
        json_object_put(parsed);
        parsed = nullptr;
    }
    json_tokener_free(tokener);
    return parsed;
}

// The map or list a value names through its mark; null when none.
CDS_Map* MarkedMap(const ScriptValue* value)
{
    int32_t id = -1;
    return (value->kind & DS_MARK_MAP) != 0 && DsNest_ValueId(value, &id) ? DsMap_GetById(id) : nullptr;
}

CDS_List* MarkedList(const ScriptValue* value)
{
    int32_t id = -1;
    return (value->kind & DS_MARK_LIST) != 0 && DsNest_ValueId(value, &id) ? DsList_GetById(id) : nullptr;
}

// Json_FromValue with "DsMutex" already held by the caller.
json_object* FromValueLocked(const ScriptValue* value);

json_object* FromMapRecord(const CDS_Map* map)
{
    json_object* object = json_object_new_object();
    for (CDS_MapNode* node = map->FirstNode(); node != nullptr; node = map->NextNode(node)) {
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
        if (name != nullptr)
            json_object_object_add(object, name, FromValueLocked(&node->entry.value));
    }
    return object;
}

json_object* FromListRecord(CDS_List* list)
{
    json_object* array = json_object_new_array();
    ScriptValue scratch;
    for (int32_t i = 0; i < list->Size(); ++i)
        json_object_array_add(array, FromValueLocked(list->PeekItem(i, &scratch)));
    return array;
}

// A new list filled from the array; its id.
int32_t NewList(json_object* array);

// The script value of a member or element: nested structures are made and
// marked, plain values converted.
void ToNestedValue(json_object* value, ScriptValue* out)
{
    switch (json_object_get_type(value)) {
    case json_type_object:
        ReleaseValue(out);
        out->real = Json_NewMap(value);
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
        Json_ToValue(value, out);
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

json_object* FromValueLocked(const ScriptValue* value)
{
    if ((value->kind & DS_MARK_MAP) != 0) {
        const CDS_Map* map = MarkedMap(value);
        return map != nullptr ? FromMapRecord(map) : nullptr;
    }
    if ((value->kind & DS_MARK_LIST) != 0) {
        CDS_List* list = MarkedList(value);
        return list != nullptr ? FromListRecord(list) : nullptr;
    }
    switch (value->Kind()) {
    case KIND_NUMBER:
        return NewReal(value->real);
    case KIND_STRING: {
        const char* text = StringValueText(value);
        return json_object_new_string(text != nullptr ? text : "");
    }
    case KIND_ARRAY:
        return Json_FromArray(value);
    case KIND_INT32:
        return json_object_new_int(value->i32);
    case KIND_INT64:
        return json_object_new_int64(value->i64);
    case KIND_BOOL:
        return json_object_new_boolean(ValueToBool(value));
    case KIND_OBJECT:
        return JS_ObjectToJson(value);
    // A pointer's address is never shown to a script (or written to a
    // file); undefined and every other kind are null.
    default:
        return nullptr;
    }
}

}  // namespace

json_object* Json_FromValue(const ScriptValue* value)
{
    DsMutexGuard lock;
    return FromValueLocked(value);
}

json_object* Json_FromMap(int32_t mapId)
{
    DsMutexGuard lock;
    const CDS_Map* map = DsMap_GetById(mapId);
    return map != nullptr ? FromMapRecord(map) : nullptr;
}

json_object* Json_FromList(int32_t listId)
{
    DsMutexGuard lock;
    CDS_List* list = DsList_GetById(listId);
    return list != nullptr ? FromListRecord(list) : nullptr;
}

json_object* Json_FromArray(const ScriptValue* array)
{
    json_object* result = json_object_new_array();
    const ScriptArray* record = array->arr;
    if (record == nullptr)
        return result;
    for (int32_t row = 0; row < record->rowCount; ++row) {
        const ScriptArrayRow& r = record->rows[row];
        for (int32_t i = 0; i < r.length; ++i)
            json_object_array_add(result, Json_FromValue(&r.values[i]));
    }
    return result;
}

void Json_ToValue(json_object* value, ScriptValue* out)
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
        // Read as 64 bits, so integers above 32 bits keep their value as
        // far as a double holds it.
        out->real = static_cast<double>(json_object_get_int64(value));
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

int32_t Json_NewMap(json_object* object)
{
    DsMutexGuard lock;
    // Buckets for the members it will hold (the default at most): a
    // document of many small objects makes many small maps.
    int32_t buckets = 8;
    const int members = json_object_object_length(object);
    while (buckets < members && buckets < DS_MAP_DEFAULT_BUCKETS)
        buckets <<= 1;
    const int32_t id = DsMap_Create(buckets);
    Json_FillMap(object, id);
    return id;
}

void Json_FillMap(json_object* object, int32_t mapId)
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

char* Json_EncodeMap(int32_t mapId)
{
    json_object* object = Json_FromMap(mapId);
    if (object == nullptr)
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
            result = Json_NewMap(parsed);
        else
            Json_FillMap(parsed, mapId);
    }
    json_object_put(parsed);
    return result;
}

const char* Json_SkipWhitespace(const char* text, int step, int64_t count)
{
    for (int64_t i = 0; i < count && isspace(static_cast<unsigned char>(*text)); ++i)
        text += step;
    return text;
}

int32_t Json_Decode(const char* text)
{
    if (text == nullptr)
        return -1;
    // strncmp stops at a short text's end where memcmp would read past it.
    if (strncmp(text, "\xEF\xBB\xBF", 3) == 0)
        text += 3;
    const int64_t length = static_cast<int64_t>(strlen(text));
    const char* first = Json_SkipWhitespace(text, 1, length);
    const char* last = length > 0 ? Json_SkipWhitespace(text + length - 1, -1, length) : text;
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
    const int32_t id = Json_NewMap(parsed);
    json_object_put(parsed);
    return id;
}
