// The JSON built-ins of the file group: json_encode (a ds_map's JSON text,
// "" for an index that names no map) and json_decode (a new ds_map from a
// text, see ds/Json.h).
#pragma once

void JsonFunctions_Register();
