// The engine's JSON: its one walk and the rules it writes and reads values
// by (see JSONText.h).
#include "js/JSONText.h"

#include <json-c/json.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "js/JSException.h"
#include "js/JSJSON.h"
#include "js/JsonServices.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"
#include "vm/ValueConvert.h"

JsonServices g_JsonServices;

namespace {

json_object* NewReal(double number)
{
    // json-c writes these as NaN, Infinity and -Infinity.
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

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A character the tokener takes into a number once one has begun.
bool IsNumberChar(char c)
{
    return IsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// True when an integer beyond the 64-bit range can stand in the text: a run
// of 19 digits or more. Most texts hold none and are parsed as they are.
bool HasLongDigitRun(const char* text, size_t length)
{
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        run = IsDigit(text[i]) ? run + 1 : 0;
        if (run >= 19)
            return true;
    }
    return false;
}

// An integer token ("-" and digits, or digits) that the tokener would
// clamp: below INT64_MIN, or above UINT64_MAX.
bool IsClampedInteger(const char* token, size_t length)
{
    const size_t digits = token[0] == '-' ? 1 : 0;
    if (length <= digits)
        return false;
    for (size_t i = digits; i < length; ++i)
        if (!IsDigit(token[i]))
            return false;
    if (digits == 1) {
        int64_t value = 0;
        return std::from_chars(token, token + length, value).ec == std::errc::result_out_of_range;
    }
    uint64_t value = 0;
    return std::from_chars(token, token + length, value).ec == std::errc::result_out_of_range;
}

// The offsets just past each integer token the tokener would clamp, found
// as the tokener reads the text: strings (in double or single quotes, with
// backslash escapes) and comments (/* */ and //) hold no tokens.
std::vector<size_t> ClampedIntegerEnds(const char* text, size_t length)
{
    std::vector<size_t> ends;
    size_t i = 0;
    while (i < length) {
        const char c = text[i];
        const char next = i + 1 < length ? text[i + 1] : '\0';
        if (c == '"' || c == '\'') {
            for (++i; i < length && text[i] != c; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
        } else if (c == '/' && next == '*') {
            for (i += 2; i < length && !(text[i] == '*' && i + 1 < length && text[i + 1] == '/'); ++i) {
            }
            i += 2;
        } else if (c == '/' && next == '/') {
            while (i < length && text[i] != '\n')
                ++i;
        } else if (c == '-' || IsDigit(c)) {
            const size_t start = i;
            for (++i; i < length && IsNumberChar(text[i]); ++i) {
            }
            if (IsClampedInteger(text + start, i - start))
                ends.push_back(i);
        } else {
            ++i;
        }
    }
    return ends;
}

// The JSON value of a plain value (null for the kinds written as null).
json_object* FromScalar(const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
        return NewReal(value->real);
    case KIND_STRING: {
        const char* text = StringValueText(value);
        return json_object_new_string(text != nullptr ? text : "");
    }
    case KIND_INT32:
        return json_object_new_int(value->i32);
    case KIND_INT64:
        return json_object_new_int64(value->i64);
    case KIND_BOOL:
        return json_object_new_boolean(ValueToBool(value));
    default:
        return nullptr;
    }
}

// The engine array's cells row after row, as one JSON array (a
// two-dimensional array is flattened).
bool FromArray(JsonConversion* conversion, const ScriptValue* value, json_object** json)
{
    if (!JSONText_Enter(conversion))
        return false;
    JsonHeld array(json_object_new_array());
    const ScriptArray* record = value->arr;
    bool ok = true;
    for (int32_t row = 0; ok && record != nullptr && row < record->rowCount; ++row) {
        const ScriptArrayRow& cells = record->rows[row];
        for (int32_t column = 0; ok && column < cells.length; ++column) {
            json_object* element = nullptr;
            if ((ok = Json_FromValue(conversion, &cells.values[column], &element)))
                json_object_array_add(array.get(), element);
        }
    }
    return JSONText_Finish(conversion, ok, std::move(array), json);
}

}  // namespace

bool Json_FromValue(JsonConversion* conversion, const ScriptValue* value, json_object** json)
{
    *json = nullptr;
    switch (g_JsonServices.writeStructure(conversion, value, json)) {
    case JsonStructure::Written:
        return true;
    case JsonStructure::Refused:
        return false;
    case JsonStructure::None:
        break;
    }
    switch (value->Kind()) {
    case KIND_ARRAY:
        return FromArray(conversion, value, json);
    case KIND_OBJECT:
        *json = JS_ObjectToJson(conversion, value);
        return *json != nullptr;
    default:
        *json = FromScalar(value);
        return true;
    }
}

bool JSONText_Enter(JsonConversion* conversion)
{
    if (conversion->depth >= JSON_DEPTH_MAX) {
        JSONText_ThrowTooDeep();
        return false;
    }
    ++conversion->depth;
    return true;
}

void JSONText_Leave(JsonConversion* conversion)
{
    --conversion->depth;
}

bool JSONText_Finish(JsonConversion* conversion, bool ok, JsonHeld made, json_object** json)
{
    JSONText_Leave(conversion);
    if (!ok)
        return false;
    *json = made.release();
    return true;
}

void JSONText_ThrowTooDeep()
{
    JS_ThrowTypeError("JSON cannot hold a structure nested this deep");
}

json_object* JSONText_Parse(const char* text, size_t length, json_tokener_error* error, size_t* end)
{
    // Each such integer gets ".0" after it, which makes the tokener read it
    // as a double (the nearest one, through strtod) and changes nothing
    // else.
    std::vector<size_t> ends;
    if (HasLongDigitRun(text, length))
        ends = ClampedIntegerEnds(text, length);
    std::string widened;
    if (!ends.empty()) {
        size_t from = 0;
        for (size_t at : ends) {
            widened.append(text + from, at - from);
            widened += ".0";
            from = at;
        }
        widened.append(text + from, length - from);
    }
    const char* parsed = ends.empty() ? text : widened.data();
    const size_t parsedLength = ends.empty() ? length : widened.size();
    json_tokener* tokener = json_tokener_new_ex(JSON_READ_DEPTH_MAX);
    if (tokener == nullptr) {
        *error = json_tokener_error_parse_eof;
        *end = 0;
        return nullptr;
    }
    json_object* tree = json_tokener_parse_ex(tokener, parsed, static_cast<int>(parsedLength));
    *error = json_tokener_get_error(tokener);
    size_t reached = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    // The offset back in the text as given: less the ".0" inserted before
    // it, and one reached inside an insertion stands at its token's end.
    size_t inserted = 0;
    for (size_t at : ends) {
        if (reached <= at + inserted)
            break;
        if (reached < at + inserted + 2) {
            reached = at + inserted;
            break;
        }
        inserted += 2;
    }
    *end = reached - inserted;
    return tree;
}
