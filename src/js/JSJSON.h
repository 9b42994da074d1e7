// The JSON object: parse and stringify over json-c, and the conversions
// between json-c values and the runtime's values.
//
// Numbers are written in the runtime's shortest round-trip text (json-c's
// own printing would write 0.1 as 0.10000000000000001); NaN and the
// infinities, which JSON cannot hold, are written as null. stringify refuses
// a cyclic structure, and one nested deeper than JS_JSON_DEPTH_MAX, with a
// TypeError.
#pragma once

#include "vm/ObjectBase.h"

struct json_object;

constexpr int JS_JSON_DEPTH_MAX = 1000;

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
