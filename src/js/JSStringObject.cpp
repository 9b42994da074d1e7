// String objects, the String constructor and the UTF-16 conversions.
#include "js/JSStringObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSGlobalFunctions.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "js/UTF8Decode.h"
#include "vm/GC.h"
#include "vm/Results.h"
#include "vm/ScriptString.h"
#include "vm/Variables.h"

namespace {

// Name of the member in which a String object keeps its UTF-16 copy, beside the UTF-8 text under
// JS_PRIMITIVE_VALUE. JS_String_Construct writes it and UnitsOf reads it.
constexpr const char* kUTF16 = "[[PrimitiveValue_UTF16]]";

// First half of a surrogate pair; it carries the upper ten bits of a code point above 0xFFFF.
bool IsHigh(uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Second half of a surrogate pair, with the lower ten bits.
bool IsLow(uint16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The pointer is borrowed: the object's member owns the units. Null comes back when the member is
// missing or holds something other than a pointer, and callers must check for it.
const C_UTF16String* UnitsOf(NBObjectBase* object)
{
    const ScriptValue* held = object->FindMemberByName(kUTF16);
    return held != nullptr && held->Kind() == KIND_PTR ? static_cast<const C_UTF16String*>(held->pointee) : nullptr;
}

}  // namespace

void JS_AppendUTF8(std::string* text, uint32_t c)
{
    // The ranges follow how many bits fit: 7 in one byte, 11 in two, 16 in three and the rest in
    // four. The lead byte takes the top bits and each following byte takes six: 0xE9 becomes C3
    // A9, and 0x20AC becomes E2 82 AC.
    if (c < 0x80) {
        text->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        text->push_back(static_cast<char>(0xC0 | (c >> 6)));
        text->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        text->push_back(static_cast<char>(0xE0 | (c >> 12)));
        text->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        text->push_back(static_cast<char>(0xF0 | (c >> 18)));
        text->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void JS_UTF16UnitsToString(const uint16_t* units, ScriptValue* result, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t unit = units[i];
        // A high surrogate in the last place does not enter this branch and is written below as
        // three bytes. That is how a request for a single unit can return one half of a pair.
        if (IsHigh(unit) && i + 1 < count) {
            const uint16_t next = units[i + 1];
            if (IsLow(next)) {
                // Each half gives ten bits above the base 0x10000: D83D and DE00 give 0x10000 +
                // 0xF400 + 0x200, which is 0x1F600.
                JS_AppendUTF8(&text, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
                // The low half has been used up, so it is stepped over in addition to the loop's
                // own step.
                ++i;
            }
            // A high surrogate before anything else is dropped.
            continue;
        }
        JS_AppendUTF8(&text, unit);
    }
    SetStringValue(result, text.c_str());
}

void JS_UTF16RangeToString(const C_UTF16String* units, ScriptValue* result, int32_t first, int32_t count)
{
    // A null copy, a negative or too large start and an empty count all give the empty text, so
    // callers may pass a computed count of 0.
    if (units == nullptr || first < 0 || count <= 0 || first >= units->Length()) {
        SetStringValue(result, "");
        return;
    }
    // The count is compared with what is left, not added to first, so a huge count cannot
    // overflow. With 5 units, first 3 and count 10, 2 units remain.
    if (count > units->Length() - first)
        count = units->Length() - first;
    JS_UTF16UnitsToString(units->Units() + first, result, count);
}

uint16_t JS_UTF16UnitAt(const ScriptValue* value, int64_t index)
{
    const char* text = StringValueText(value);
    if (text == nullptr || index < 0)
        return 0;
    // This is the UTF-16 position of the next code point to be decoded. The UTF-8 text has no
    // index, so each call walks from its start and costs more for later positions.
    int64_t count = 0;
    while (*text != '\0') {
        const uint32_t c = UTF8_DecodeCodePoint(&text);
        if (c == 0)
            break;
        // Code points above 0xFFFF fill two positions, and either half can be asked for: for
        // 0x1F600 at the start, index 0 gives D83D and index 1 gives DE00.
        if (c > 0xFFFF) {
            const uint32_t v = c - 0x10000;
            if (count == index)
                return static_cast<uint16_t>(0xD800 + (v >> 10));
            if (count + 1 == index)
                return static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
            count += 2;
        } else {
            if (count == index)
                return static_cast<uint16_t>(c);
            ++count;
        }
    }
    return 0;
}

int64_t JS_SplitMatch(const char* text, int64_t q, const char* separator)
{
    const size_t length = strlen(separator);
    const size_t textLength = strlen(text);
    // The bounds test comes before memcmp so that no byte past the text is compared, and a
    // negative q is refused before the cast to an unsigned type.
    if (q < 0 || static_cast<size_t>(q) + length > textLength)
        return -1;
    // On a match the position after the separator is returned: "," at 1 in "a,b" gives 2. An empty
    // separator matches with its end equal to q, which JS_StringSplit has to allow for.
    return memcmp(text + q, separator, length) == 0 ? q + static_cast<int64_t>(length) : -1;
}

int JS_StringThisText(NBObjectBase* self, std::string* text)
{
    if (self == nullptr)
        return 1;
    // JS_ToText takes a value and not an object, so this is wrapped in a temporary object value.
    ScriptValue thisValue;
    thisValue.obj = self;
    thisValue.kind = KIND_OBJECT;
    return JS_ToText(&thisValue, text);
}

int32_t JS_StringIntegerArgument(const ScriptValue* value)
{
    const double integer = JS_ToInteger(value);
    // The test is written as a negation so that NaN fails it too. Converting a double outside the
    // range to int32_t would be undefined, so the check must come before the cast.
    if (!(integer >= -2147483648.0 && integer <= 2147483647.0))
        return INT32_MIN;
    return static_cast<int32_t>(integer);
}

void JS_String_Construct(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    ScriptValue text;
    if (argCount >= 1) {
        // The argument is converted before the result slot is touched. Status 1 raises the
        // TypeError here; any other failure just releases the local and returns.
        const int status = JS_ToString(&text, &args[0]);
        if (status == 1)
            JS_ThrowTypeError("Could not convert argument to a string in new String");
        if (status != 0) {
            ReleaseValue(&text);
            return;
        }
    } else {
        MakeStringValue(&text, "");
    }
    ReleaseValue(result);
    NBObjectBase* object = JS_NewPlainObjectValue(result);
    // The root stays in place until the last member is added, and the pop at the end pairs with
    // it.
    GC_PushRoot(object);
    object->m_className = "String";
    JS_SetPrototype(object, JS_Prototypes.string);
    // Own-property reads go through this hook, which fills in the characters of the index members
    // made below.
    object->m_getOwnProperty = JS_String_GetOwnProperty;
    text.flags = 0;
    object->AddMemberValue(JS_PRIMITIVE_VALUE, &text, 0);
    const char* chars = StringValueText(&text);
    auto* units = new C_UTF16String(chars != nullptr ? chars : "");
    // The object takes ownership of the units here. They are still read below, which holds as long
    // as the object and this member stay alive.
    object->AddMemberPtr(kUTF16, static_cast<IScriptPointee*>(units), FLAG_OWNS_POINTER);
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    char name[16];
    // One member is made per UTF-16 unit, so a code point above 0xFFFF gets two. They start as
    // undefined and serve as places for JS_String_GetOwnProperty to store each one-unit text on
    // its first read.
    for (int32_t i = 0; i < units->Length(); ++i) {
        snprintf(name, sizeof name, "%d", i);
        object->AddMemberValue(name, &undefined, PROP_ATTRIBUTES);
    }
    // The length counts UTF-16 units, in step with the index members, and not bytes of the text.
    object->AddMemberReal("length", units->Length(), 0);
    ReleaseValue(&text);
    GC_PopRoot();
}

void JS_StringCall(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    // A call without a value gives the empty text and does not go through the conversion.
    if (argCount < 1 || args[0].Kind() == KIND_UNSET) {
        SetStringValue(result, "");
        return;
    }
    ScriptValue text;
    const int status = JS_ToString(&text, &args[0]);
    // The result is replaced only on success. Status 1 raises a TypeError, other failures leave
    // the slot alone, and the local is released in each of these cases.
    if (status == 0) {
        ReleaseValue(result);
        *result = text;
    } else if (status == 1) {
        JS_ThrowTypeError("NoMessage");
    }
    ReleaseValue(&text);
}

void JS_String_GetOwnProperty(NBObjectBase* object, ScriptValue* result, const char* name)
{
    JS_DefaultGetOwnProperty(object, result, name);
    // A member with a real value ends the read here, including an index member filled earlier.
    // Undefined goes on, because that is what an index member holds before its first read.
    if (result->Kind() != KIND_UNSET && result->Kind() != KIND_UNDEFINED)
        return;
    // From here unset means that the name is no index, while undefined is the answer for an index
    // without a character.
    SetValueUnset(result);
    ScriptValue nameValue;
    MakeStringValue(&nameValue, name);
    const double integer = JS_ToInteger(&nameValue);
    ReleaseValue(&nameValue);
    // NaN and values beyond 32 bits are refused before the cast below.
    if (!(std::fabs(integer) <= 2147483647.0))
        return;
    char canonical[16];
    // The name must read the same after conversion to a number and back: "1" passes, while "01"
    // and "1.5" do not. The sign is dropped, so "-1" is compared with "1" and fails, which keeps
    // the index below from being negative.
    snprintf(canonical, sizeof canonical, "%d", static_cast<int32_t>(std::fabs(integer)));
    if (strcmp(canonical, name) != 0)
        return;
    const C_UTF16String* units = UnitsOf(object);
    const int32_t index = static_cast<int32_t>(integer);
    if (units == nullptr || index >= units->Length()) {
        SetValueUndefined(result);
        return;
    }
    // The result is borrowed, as every own-property read is: the one-unit
    // text lives on as a member of the object's own cache would, so it is
    // kept in the index member the constructor made.
    ScriptValue character;
    JS_UTF16UnitsToString(units->Units() + index, &character, 1);
    ScriptValue* member = object->FindMemberByName(name);
    if (member == nullptr) {
        ReleaseValue(&character);
        SetValueUndefined(result);
        return;
    }
    // The new text replaces the placeholder, so the next read of this name is answered by the
    // default lookup at the top.
    ReleaseValue(member);
    *member = character;
    ReleaseValue(&character);
    // The flags are set before the copy below so that the result carries them as well.
    member->flags = PROP_ENUMERABLE;
    // A bytewise copy makes the result share the member's content without a reference of its own.
    // It must not be released as an owned value, and it is good only while the member keeps its
    // text.
    memcpy(static_cast<void*>(result), static_cast<const void*>(member), sizeof(ScriptValue));
}

void JS_StringValueOf(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    // Other methods convert this to text, but here it must be an object whose class name is
    // "String". The null tests come first because strcmp needs a real text.
    if (self == nullptr || self->m_className == nullptr || strcmp(self->m_className, "String") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    const ScriptValue* held = self->FindMemberByName(JS_PRIMITIVE_VALUE);
    const char* text = held != nullptr ? StringValueText(held) : nullptr;
    SetStringValue(result, text != nullptr ? text : "");
}

namespace {

// The unit at the first argument's position in this's text; false with a
// TypeError raised when this does not convert.
bool UnitArgument(NBObjectBase* self, int argCount, ScriptValue* args, uint16_t* unit)
{
    std::string text;
    if (JS_StringThisText(self, &text) != 0) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    // JS_UTF16UnitAt reads from a string value, so the text is wrapped in one and released after
    // the read.
    ScriptValue value;
    MakeStringValue(&value, text.c_str());
    *unit = JS_UTF16UnitAt(&value, argCount >= 1 ? JS_StringIntegerArgument(&args[0]) : 0);
    ReleaseValue(&value);
    return true;
}

}  // namespace

void JS_StringCharAt(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    uint16_t unit = 0;
    if (!UnitArgument(self, argCount, args, &unit))
        return;
    // Unit 0 means that the position is outside the text. No unit within it can be 0, since the
    // text ends at its first zero.
    if (unit == 0)
        SetStringValue(result, "");
    else
        JS_UTF16UnitsToString(&unit, result, 1);
}

void JS_StringCharCodeAt(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    uint16_t unit = 0;
    if (UnitArgument(self, argCount, args, &unit))
        Result_SetReal(result, unit);
}

void JS_StringFromCharCode(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    // All units are collected before the conversion so that a pair given as two arguments is
    // joined: 0xD83D and 0xDE00 become one code point.
    std::basic_string<uint16_t> units;
    for (int i = 0; i < argCount; ++i) {
        ScriptValue number;
        const int status = JS_ToNumber(&number, &args[i]);
        // The number is read before the value is released; a conversion that gave no number counts
        // as 0.
        const double n = number.Kind() == KIND_NUMBER ? number.real : 0.0;
        ReleaseValue(&number);
        if (status == 2)
            return;
        const double whole = std::isfinite(n) ? std::trunc(n) : 0.0;
        // fmod brings the value into the range of the cast, and the mask then wraps negatives:
        // 65601 gives 65 and -1 gives 65535. NaN and infinities were already turned into 0.
        units.push_back(static_cast<uint16_t>(static_cast<int64_t>(std::fmod(whole, 65536.0)) & 0xFFFF));
    }
    JS_UTF16UnitsToString(units.data(), result, static_cast<int32_t>(units.size()));
}

void JS_InitString()
{
    ScriptValue value;
    NBObjectBase* prototype = JS_NewPlainObjectValue(&value);
    GC_PushRoot(prototype);
    prototype->m_className = "[[String]]";
    // JS_String_Construct takes the prototype of each new String object from this slot.
    JS_Prototypes.string = prototype;
    prototype->AddMemberReal("length", 0, 0);
    prototype->AddMemberString(JS_PRIMITIVE_VALUE, "", 0);
    const JSMethodRow kMethods[] = {
        {"toString", JS_StringValueOf, 0},
        {"valueOf", JS_StringValueOf, 0},
        {"charAt", JS_StringCharAt, 1},
        {"charCodeAt", JS_StringCharCodeAt, 1},
        {"concat", JS_StringConcat, 1},
        {"indexOf", JS_StringIndexOf, 1},
        {"lastIndexOf", JS_StringLastIndexOf, 1},
        {"localeCompare", JS_StringLocaleCompare, 1},
        {"match", JS_StringMatch, 1},
        {"replace", JS_StringReplace, 2},
        {"search", JS_StringSearch, 1},
        {"slice", JS_StringSlice, 2},
        {"split", JS_StringSplit, 2},
        {"substring", JS_StringSubstring, 2},
        {"toLowerCase", JS_StringToLowerCase, 0},
        {"toLocaleLowerCase", JS_Unimplemented, 0},
        {"toUpperCase", JS_StringToUpperCase, 0},
        {"toLocaleUpperCase", JS_Unimplemented, 0},
        {"trim", JS_StringTrim, 0},
    };
    JS_DefineMethods(prototype, kMethods, PROP_CONFIGURABLE | PROP_WRITABLE);
    // The constructor carries two routines: JS_StringCall converts a value when String is called
    // as a function, and JS_String_Construct builds an object for new.
    CScriptRef* constructor = JS_NewConstructor(JS_StringCall, JS_String_Construct, 1, prototype, 0);
    // The constructor needs its own root until the prototype and the global object refer to it;
    // the two pops at the end undo both roots.
    GC_PushRoot(constructor);
    JS_DefineMethod(constructor, "fromCharCode", JS_StringFromCharCode, 1, 0);
    prototype->AddMemberObject("constructor", constructor, 0);
    GlobalObject->AddMemberObject("String", constructor, 0);
    GC_PopRoot();
    GC_PopRoot();
}
