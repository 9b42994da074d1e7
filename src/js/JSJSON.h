// The JSON object: parse and stringify over json-c, and the conversions
// between json-c values and the runtime's values.
//
// Plain values are written, numbers read, and nesting bounded as the data
// structures' JSON does it (js/JSONText.h). stringify refuses a cyclic
// structure with a TypeError.
#pragma once

#include "vm/ObjectBase.h"
#include "vm/ServicesRecord.h"

struct json_object;

// The object runtime's own JSON of a value: plain values by the one rule of
// js/JSONText.h, engine arrays flattened, objects through JS_ObjectToJson;
// false when refused (a TypeError raised). A value marked as a data
// structure reads as its number here: only the layer above knows them.
bool JS_ValueToJson(const ScriptValue* value, json_object** json);

// What the JSON object asks of the data structures above it: the engine's
// JSON encoder (ds/Json.h, Json_FromValue), through which stringify and an
// object's members convert every value, so that a map or a list held in an
// object is written as the map or the list. The start-up driver fills the
// record once (platform/Services.h). Stand-in: JS_ValueToJson.
struct JsonServices {
    bool (*fromValue)(const ScriptValue* value, json_object** json) = JS_ValueToJson;
};
#define JSON_SERVICES_SLOTS(X) X(fromValue)
SERVICES_RECORD_LISTED(JsonServices, JSON_SERVICES_SLOTS)
extern JsonServices g_JsonServices;

// Builds the JSON object and defines "JSON" on the global object.
void JS_InitJSON();

void JS_JSONParse(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_JSONStringify(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);

// The runtime value of a JSON value: objects and arrays as new objects and
// arrays, null (also a null tree) undefined, booleans the numbers 1 and 0.
void JS_ValueFromJson(json_object* json, ScriptValue* result);
void JS_ObjectFromJson(json_object* json, ScriptValue* result);
void JS_ArrayFromJson(json_object* json, ScriptValue* result);
// A new json-c object of the object's enumerable own properties (getters
// not run), or null with a TypeError raised for a cycle or a structure too
// deep.
json_object* JS_ObjectToJson(const ScriptValue* value);
