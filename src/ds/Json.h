// JSON text to and from the data structures (json-c underneath): a JSON
// object is a ds_map, an array a ds_list, and back.
//
// Invariants:
// - Every structure a decode makes is new and registered in its table;
//   nested ones are owned by the structure that holds them (the nesting
//   marks of ds/DsValue.h), so destroying the outer map frees them.
// - Decoding never builds JSON text from the input: wrapping a bare value
//   is done with json-c's constructors, so no input text can change what is
//   parsed.
// - Nesting deeper than the tokener's 32 levels fails to parse; an integer
//   beyond 64 bits is read as the nearest double (js/JSONText.h).
// - Text form: json-c's spaced printing ("{ \"a\": 1, \"b\": [ 1, 2 ] }",
//   "{ }", "[ ]", "/" escaped as "\/"); plain values by the one rule of
//   js/JSONText.h, wherever they sit (in a map, a list, an engine array or
//   an object of the object runtime): int32 and int64 whole, reals
//   "2.000000" when that reads back, pointers null.
// - An object of the object runtime is written as the object runtime's JSON
//   of its enumerable own properties (JS_ObjectToJson); a cyclic one raises
//   its TypeError. A structure nested deeper than JSON_DEPTH_MAX (maps,
//   lists, engine arrays and objects all count) raises a TypeError too. A
//   refused conversion makes no value.
//
// The structure tables are taken under "DsMutex" (re-entrant).
#pragma once

#include <cstdint>

#include "vm/ScriptValue.h"

struct json_object;

// The JSON text of the map (a new memory-manager text), or null when the id
// names no map or the conversion was refused.
char* Json_EncodeMap(int32_t mapId);
// Parses the text as it is. With mapId below 0: a new map filled from the
// object, its id. Otherwise the members go into the map at mapId and the
// result is -1. -1 when the text is not a JSON object or the map is missing.
int32_t Json_DecodeToMap(const char* text, int32_t mapId);
// json_decode: a new map from any text (bare values and arrays become the
// map's "default" entry), or -1.
int32_t Json_Decode(const char* text);

// Conversions into json (the caller owns the JSON values made; json-c's
// null is a null pointer): false when the conversion was refused, a
// TypeError raised and nothing made. A map or list id that names none
// gives null. The object runtime's JSON reaches Json_FromValue through
// its services record (js/JSJSON.h), so stringify writes a map or a list an
// object holds as the map or the list.
bool Json_FromValue(const ScriptValue* value, json_object** json);
bool Json_FromMap(int32_t mapId, json_object** json);
bool Json_FromList(int32_t listId, json_object** json);
bool Json_FromArray(const ScriptValue* array, json_object** json);
// A plain value (null, boolean, number, string) into out, released first.
void Json_ToValue(json_object* value, ScriptValue* out);
// A new map filled from the object; its id.
int32_t Json_NewMap(json_object* object);
// Adds the object's members (null members skipped) to the map; an existing
// key keeps its value.
void Json_FillMap(json_object* object, int32_t mapId);
// Steps over white space from text by step (+1 or -1) at most count times.
const char* Json_SkipWhitespace(const char* text, int step, int64_t count);
