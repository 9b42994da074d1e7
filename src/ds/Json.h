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
//   "{ }", "[ ]", "/" escaped as "\/"). Every value is written by the
//   engine's one JSON walk (Json_FromValue, js/JSONText.h), which comes
//   back here for a value marked as a map or a list: plain values by its one
//   rule, an object of the object runtime as its enumerable own properties
//   (a cyclic one raises a TypeError), a structure nested deeper than
//   JSON_DEPTH_MAX (maps, lists, engine arrays and objects all count) a
//   TypeError too. A refused conversion makes no value.
// - Json_FromValue lives in js/JSONText.h, not here: JSON.stringify of the
//   object runtime writes through it, and js sits on a floor below ds, so
//   the walk reaches the structures through g_JsonServices.
//
// The structure tables are taken under "DsMutex" (re-entrant) while a
// structure is read or filled.
#pragma once

#include <cstdint>

#include "js/JsonServices.h"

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

// The JSON walk's case for the data structures (its services slot,
// js/JsonServices.h): a value with the map mark is written as the JSON
// object of the map, one with the list mark as the JSON array of the list,
// and a mark that names no structure as null. A member that is itself a
// structure is written here directly, any other through Json_FromValue.
JsonStructure Json_WriteStructure(JsonConversion* conversion, const ScriptValue* value, json_object** json);
