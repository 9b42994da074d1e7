// What the engine's JSON encoder (Json_FromValue, js/JSONText.h) asks of the
// data structures above it: a value that names a ds_map or a ds_list is
// written as the map or the list, wherever it sits (in an object, an engine
// array, another structure). The start-up driver fills the record once
// (platform/Services.h).
#pragma once

#include "vm/ServicesRecord.h"

struct JsonConversion;
struct ScriptValue;
struct json_object;

// What writing a value as a data structure came to.
enum class JsonStructure {
    None,     // the value names no data structure: the encoder writes it
    Written,  // written into *json (null for a mark that names no structure)
    Refused,  // a member was refused, a TypeError raised; nothing made
};

struct JsonServices {
    // When the value carries a ds_map or ds_list mark: writes the structure,
    // its members through Json_FromValue under the same conversion. Stand-in:
    // no value names a structure.
    JsonStructure (*writeStructure)(JsonConversion* conversion, const ScriptValue* value,
                                    json_object** json) = ServicesSlot_Nothing;
};
#define JSON_SERVICES_SLOTS(X) X(writeStructure)
SERVICES_RECORD_LISTED(JsonServices, JSON_SERVICES_SLOTS)
extern JsonServices g_JsonServices;
