// The JSON object.
#include "js/JSJSON.h"

#include <json-c/json.h>

#include <cstdio>
#include <string>
#include <utility>

#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSException.h"
#include "js/JSONText.h"
#include "js/JSObject.h"
#include "js/JSPropertyIterator.h"
#include "vm/GC.h"
#include "vm/ScriptString.h"
#include "vm/Variables.h"

// Converts between script values and json-c trees for JSON.parse and JSON.stringify. Parsing turns
// its argument into text and the text into a tree; JS_ValueFromJson then picks a conversion by
// node type, and the object and array builders call it again for their members. Stringifying hands
// a JsonConversion along, whose list of open objects exposes cycles. A finished tree is released
// with json_object_put after its use.
json_object* JS_ObjectToJson(JsonConversion* conversion, const ScriptValue* value)
{
    NBObjectBase* object = value->obj;
    if (object == nullptr)
        return json_object_new_object();
    // The list holds only the objects now being converted, so sharing is allowed and a cycle is
    // not: {a: x, b: x} passes, while an x that contains itself throws.
    for (NBObjectBase* open : conversion->converting) {
        if (open == object) {
            JS_ThrowTypeError("JSON.stringify cannot convert a cyclic structure");
            return nullptr;
        }
    }
    // Entered after the cycle test and before the push, so both early returns leave the list as it
    // was.
    if (!JSONText_Enter(conversion))
        return nullptr;
    conversion->converting.push_back(object);
    JsonHeld json(json_object_new_object());
    JSPropertyIterator names(object);
    ScriptValue name;
    bool ok = true;
    while (ok && names.Next(&name)) {
        const char* key = StringValueText(&name);
        ScriptValue property;
        JS_GetProperty(object, &property, key != nullptr ? key : "");
        json_object* member = nullptr;
        ok = Json_FromValue(conversion, &property, &member);
        // json_object_object_add takes over the member's reference, so it is not released here. A
        // null member is stored as JSON null.
        if (ok)
            json_object_object_add(json.get(), key != nullptr ? key : "", member);
        ReleaseValue(&name);
    }
    // Runs after a failed member too, so the list again holds only the enclosing objects.
    conversion->converting.pop_back();
    json_object* made = nullptr;
    JSONText_Finish(conversion, ok, std::move(json), &made);
    return made;
}

void JS_ValueFromJson(json_object* json, ScriptValue* result)
{
    ReleaseValue(result);
    // json-c represents JSON null by a null pointer, for which this call returns json_type_null;
    // the result is then undefined.
    switch (json_object_get_type(json)) {
    case json_type_object:
        JS_ObjectFromJson(json, result);
        return;
    case json_type_array:
        JS_ArrayFromJson(json, result);
        return;
    case json_type_boolean:
        // Booleans become numbers: true gives 1 and false gives 0.
        result->real = json_object_get_boolean(json) ? 1.0 : 0.0;
        result->flags = 0;
        result->kind = KIND_NUMBER;
        return;
    case json_type_double:
    case json_type_int:
        // Integers are read as doubles, so those beyond 2^53 may be rounded: 9007199254740993
        // becomes 9007199254740992.
        result->real = json_object_get_double(json);
        result->flags = 0;
        result->kind = KIND_NUMBER;
        return;
    case json_type_string:
        MakeStringValue(result, json_object_get_string(json));
        result->flags = 0;
        return;
    case json_type_null:
    default:
        SetValueUndefined(result);
        return;
    }
}

void JS_ObjectFromJson(json_object* json, ScriptValue* result)
{
    NBObjectBase* object = JS_NewPlainObjectValue(result);
    // Converting the members allocates, so the unfinished object is rooted until the last one is
    // in.
    GC_PushRoot(object);
    json_object_object_foreach(json, key, member)
    {
        ScriptValue converted;
        JS_ValueFromJson(member, &converted);
        // The property's attributes travel in the value's flags, so they are set before the
        // definition.
        converted.flags = PROP_ATTRIBUTES;
        JS_DefineOwnProperty(object, key, &converted, false);
        ReleaseValue(&converted);
    }
    GC_PopRoot();
}

void JS_ArrayFromJson(json_object* json, ScriptValue* result)
{
    const size_t length = json_object_array_length(json);
    NBObjectBase* array = JS_NewArrayObject(result, static_cast<int32_t>(length));
    GC_PushRoot(array);
    NBObjectBase* store = JS_ElementStoreOf(array);
    for (size_t i = 0; i < length; ++i) {
        ScriptValue element;
        JS_ValueFromJson(json_object_array_get_idx(json, i), &element);
        JS_ElementStoreSet(store, static_cast<uint32_t>(i), &element);
        ReleaseValue(&element);
    }
    GC_PopRoot();
}

void JS_JSONParse(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    ScriptValue converted;
    const int status = JS_ToString(&converted, argCount >= 1 ? &args[0] : &undefined);
    if (status != 0) {
        ReleaseValue(&converted);
        // Only status 1 needs an error of its own; status 2 means that an exception is already
        // unwinding.
        if (status == 1)
            JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* chars = StringValueText(&converted);
    // Copied before the release, since chars points into the converted value.
    const std::string text = chars != nullptr ? chars : "";
    ReleaseValue(&converted);
    // The terminating zero goes in too: it ends a number at the end of the
    // text, which the tokener would otherwise wait to see continued.
    json_tokener_error error = json_tokener_success;
    size_t offset = 0;
    json_object* tree = JSONText_Parse(text.c_str(), text.size() + 1, &error, &offset);
    // Tested before the error code, so a parse that stops inside the text reports its position.
    // The error below is left for input that was consumed to its end.
    if (offset < text.size()) {
        json_object_put(tree);
        char message[128];
        snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                 static_cast<int>(offset));
        JS_ThrowSyntaxError(message);
        return;
    }
    if (error != json_tokener_success) {
        json_object_put(tree);
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    JS_ValueFromJson(tree, result);
    json_object_put(tree);
}

void JS_JSONStringify(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    json_object* tree = nullptr;
    JsonConversion conversion;
    if (!Json_FromValue(&conversion, argCount >= 1 ? &args[0] : &undefined, &tree))
        return;
    // The text belongs to the tree, so the tree is released only after the result is set.
    SetStringValue(result, json_object_to_json_string(tree));
    json_object_put(tree);
}

void JS_InitJSON()
{
    ScriptValue value;
    NBObjectBase* json = JS_NewPlainObjectValue(&value);
    // Keeps the object alive until the global object refers to it.
    GC_PushRoot(json);
    json->m_className = "JSON";
    JS_DefineMethod(json, "parse", JS_JSONParse, 0, PROP_CONFIGURABLE | PROP_WRITABLE);
    JS_DefineMethod(json, "stringify", JS_JSONStringify, 0, PROP_CONFIGURABLE | PROP_WRITABLE);
    GlobalObject->AddMemberObject("JSON", json, 0);
    GC_PopRoot();
}
