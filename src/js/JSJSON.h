// The JSON object: parse and stringify over json-c, and the conversions
// between json-c values and the runtime's values.
//
// stringify writes through the engine's JSON encoder (Json_FromValue,
// js/JSONText.h), whose case for objects is JS_ObjectToJson: plain values
// are written, numbers read, and nesting bounded as the data structures'
// JSON does it. stringify refuses a cyclic structure with a TypeError.
#pragma once

#include "vm/ObjectBase.h"

struct JsonConversion;
struct json_object;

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
// not run), each written by Json_FromValue under the same conversion, or
// null with a TypeError raised for a cycle or a structure too deep.
json_object* JS_ObjectToJson(JsonConversion* conversion, const ScriptValue* value);
