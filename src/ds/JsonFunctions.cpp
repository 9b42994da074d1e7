// JSON built-ins (see JsonFunctions.h).
#include "ds/JsonFunctions.h"

#include <cstdio>

#include "ds/Json.h"
#include "vm/BuiltinApi.h"

namespace {

void F_JsonEncode(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The text from Json_EncodeMap is a new block, and it is handed over to the result here, so
    // this function frees nothing.
    Result_TakeText(result, Json_EncodeMap(GetArgInt32(args, 0)));
}

void F_JsonDecode(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    if (args[0].Kind() == KIND_STRING) {
        Result_SetReal(result, Json_Decode(GetArgString(args, 0)));
        return;
    }
    // A number becomes the text of the "default" entry, two decimals.
    char text[400];
    // The longest finite double prints as a sign, 309 digits, a point and two decimals, 313
    // characters, so 400 bytes are enough. 2.5 becomes "2.50".
    snprintf(text, sizeof text, "%.2f", GetArgReal(args, 0));
    Result_SetReal(result, Json_Decode(text));
}

}  // namespace

void JsonFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"json_encode", F_JsonEncode, 1, 0},
        {"json_decode", F_JsonDecode, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
