// RegExp objects, exec, test and toString.
#include "js/JSRegExp.h"

#include <pcre.h>

#include <cstring>
#include <string>

#include "console/Console.h"
#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "js/JSRegExpPattern.h"
#include "vm/GC.h"
#include "vm/Results.h"
#include "vm/ScriptString.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

namespace {

// Creates RegExp objects and runs their exec, test and toString methods on top of JSRegExpPattern.
// The constructor compiles the pattern, then stores the source, the flags and lastIndex as
// ordinary members and hands the compiled form to the object. exec and test share Prepare, which
// checks the receiver, converts the text and picks the start offset; exec then writes lastIndex
// back, and so does RegExp_ExecAt, which the replace path calls with its own start. JS_InitRegExp
// has to run before the first construction, since the constructor takes the prototype from
// JS_Prototypes.
bool IsRegExpObject(const NBObjectBase* object)
{
    return object != nullptr && object->m_className != nullptr && strcmp(object->m_className, "RegExp") == 0;
}

// Reads the flag through JS_Get, like a property read. A bool's truth is held in real, so one
// comparison serves both kinds; a value of another kind counts as false.
bool FlagOf(NBObjectBase* object, const char* name)
{
    ScriptValue value;
    JS_Get(object, &value, name);
    bool set = false;
    if (value.Kind() == KIND_BOOL || value.Kind() == KIND_NUMBER)
        set = value.real > 0.5;
    ReleaseValue(&value);
    return set;
}

constexpr const char* kPatternFailure = "Could not convert pattern argument to a string in new RegExp";

// exec and test's common start: the pattern, the text and the first offset;
// null when this is not a RegExp object or the text does not convert.
const JSRegExpPattern* Prepare(NBObjectBase* self, int argCount, ScriptValue* args, std::string* text, int* start)
{
    // RegExp.prototype has the class name RegExp too but no compiled pattern, so the class test
    // alone would let it through.
    if (!IsRegExpObject(self) || JSRegExpPattern::Of(self) == nullptr) {
        JS_ThrowTypeError("NoMessage");
        return nullptr;
    }
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    if (JS_ToTextOrRaise(argCount >= 1 ? &args[0] : &undefined, text, kPatternFailure) != 0)
        return nullptr;
    *start = 0;
    // Without the global flag lastIndex is ignored and the search starts at 0. The number read
    // here is not checked against the text: it may be negative or past the end, and the callers
    // test the range before they search.
    if (FlagOf(self, "global")) {
        ScriptValue lastIndex;
        JS_Get(self, &lastIndex, "lastIndex");
        ScriptValue number;
        JS_ToInt32(&number, &lastIndex);
        *start = number.Kind() == KIND_NUMBER ? static_cast<int>(number.real) : 0;
        ReleaseValue(&lastIndex);
        ReleaseValue(&number);
    }
    return JSRegExpPattern::Of(self);
}

}  // namespace

void JS_RegExpPutLastIndex(NBObjectBase* regexp, double index, bool throwError)
{
    ScriptValue value;
    value.real = index;
    value.kind = KIND_NUMBER;
    JS_Put(regexp, &value, "lastIndex", throwError);
}

bool JS_IsRegExp(const ScriptValue* value)
{
    return value->Kind() == KIND_OBJECT && IsRegExpObject(value->obj);
}

void JS_RegExp_Construct(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string pattern;
    std::string flags;
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    const ScriptValue* patternValue = argCount >= 1 ? &args[0] : &undefined;
    const ScriptValue* flagsValue = argCount >= 2 ? &args[1] : &undefined;
    // A RegExp given as the pattern is rebuilt from its source text and flag members and compiled
    // anew, so the two objects share no compiled form.
    if (JS_IsRegExp(patternValue)) {
        if (flagsValue->Kind() != KIND_UNDEFINED) {
            JS_ThrowTypeError("flags is not undefined at RegExp construction");
            return;
        }
        NBObjectBase* source = patternValue->obj;
        ScriptValue text;
        JS_Get(source, &text, "source");
        const char* chars = StringValueText(&text);
        pattern.assign(chars != nullptr ? chars : "");
        ReleaseValue(&text);
        flags = std::string(FlagOf(source, "global") ? "g" : "") + (FlagOf(source, "ignoreCase") ? "i" : "") +
                (FlagOf(source, "multiline") ? "m" : "");
    } else {
        if (patternValue->Kind() != KIND_UNDEFINED && JS_ToTextOrRaise(patternValue, &pattern, kPatternFailure) != 0)
            return;
        if (flagsValue->Kind() != KIND_UNDEFINED &&
            JS_ToTextOrRaise(flagsValue, &flags, "Could not convert flags argument to a string in new RegExp") != 0)
            return;
    }
    bool global = false;
    bool ignoreCase = false;
    bool multiline = false;
    for (const char flag : flags) {
        // Each letter selects its own bool. An unknown letter gives null and a repeated one finds
        // its bool already set: in "gig" the first g and the i pass and the second g throws.
        bool* seen = flag == 'g' ? &global : flag == 'i' ? &ignoreCase : flag == 'm' ? &multiline : nullptr;
        if (seen == nullptr || *seen) {
            JS_ThrowSyntaxError("malformed flags in RegExp");
            return;
        }
        *seen = true;
    }
    std::string error;
    auto* compiled = JSRegExpPattern::Compile(pattern.c_str(), ignoreCase, multiline, &error);
    if (compiled == nullptr) {
        JS_ThrowSyntaxError(error.c_str());
        return;
    }
    // result is touched only from here on, after the last of the throws above, so a failed
    // construction leaves it as it was.
    ReleaseValue(result);
    NBObjectBase* regexp = JS_NewPlainObjectValue(result);
    regexp->m_className = "RegExp";
    JS_SetPrototype(regexp, JS_Prototypes.regexp);
    regexp->AddMemberString("source", pattern.c_str(), 0);
    regexp->AddMemberBool("global", global, 0);
    regexp->AddMemberBool("ignoreCase", ignoreCase, 0);
    regexp->AddMemberBool("multiline", multiline, 0);
    // lastIndex is the one member that stays writable, because exec and RegExp_ExecAt store the
    // search position there.
    regexp->AddMemberReal("lastIndex", 0, PROP_WRITABLE);
    compiled->AttachTo(regexp);
}

int RegExp_ExecAt(NBObjectBase* regexp, const char* text, int length, int* vector, int size, int start, int* count)
{
    *count = 0;
    const JSRegExpPattern* pattern = JSRegExpPattern::Of(regexp);
    // An offset outside the text never reaches PCRE; it counts as no match and so resets lastIndex
    // to 0.
    const int found = pattern != nullptr && start >= 0 && start <= length
                          ? pattern->Exec(text, length, start, vector, size)
                          : PCRE_ERROR_NOMATCH;
    if (found < 0) {
        JS_RegExpPutLastIndex(regexp, 0, false);
        return -1;
    }
    *count = found;
    JS_RegExpPutLastIndex(regexp, vector[1], true);
    return vector[1];
}

void JS_RegExpExec(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    int start = 0;
    const JSRegExpPattern* pattern = Prepare(self, argCount, args, &text, &start);
    if (pattern == nullptr)
        return;
    const int length = static_cast<int>(text.size());
    // PCRE keeps offsets in the first two thirds of the vector, here 66 ints or 33 pairs, and uses
    // the rest as working space. This is where the bound of 33 in the loop below comes from.
    int vector[100];
    const int found =
        start >= 0 && start <= length ? pattern->Exec(text.c_str(), length, start, vector, 100) : PCRE_ERROR_NOMATCH;
    if (found < 0) {
        JS_RegExpPutLastIndex(self, 0, false);
        ReleaseValue(result);
        result->bits = 0;
        result->flags = 0;
        result->kind = KIND_NULL;
        return;
    }
    JS_RegExpPutLastIndex(self, vector[1], true);
    const int captures = pattern->CaptureCount();
    ReleaseValue(result);
    NBObjectBase* array = JS_NewArrayObject(result, captures + 1);
    GC_PushRoot(array);
    array->AddMemberReal("index", vector[0], PROP_ATTRIBUTES);
    array->AddMemberString("input", text.c_str(), PROP_ATTRIBUTES);
    NBObjectBase* store = JS_ElementStoreOf(array);
    // found counts the substrings up to the last group that took part.
    for (int k = 0; k <= captures; ++k) {
        ScriptValue element;
        // For (a)|(b)|(c) on "b" both found and captures are 3: element 0 is "b", element 1 is the
        // empty text because its offsets are negative, element 2 is "b", and element 3 lies past
        // found and becomes undefined.
        if (k < found && k < 33 && vector[2 * k] >= 0) {
            MakeStringValue(&element, text.substr(static_cast<size_t>(vector[2 * k]),
                                                  static_cast<size_t>(vector[2 * k + 1] - vector[2 * k]))
                                          .c_str());
        } else if (k < found) {
            MakeStringValue(&element, "");
        } else {
            SetValueUndefined(&element);
        }
        JS_ElementStoreSet(store, static_cast<uint32_t>(k), &element);
        ReleaseValue(&element);
    }
    GC_PopRoot();
}

void JS_RegExpTest(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    int start = 0;
    const JSRegExpPattern* pattern = Prepare(self, argCount, args, &text, &start);
    if (pattern == nullptr)
        return;
    const int length = static_cast<int>(text.size());
    // Ten pairs are enough here, as only the sign of the result counts; with more groups than fit,
    // Exec still returns a positive count.
    int vector[30];
    Result_SetBool(result,
                   start >= 0 && start <= length && pattern->Exec(text.c_str(), length, start, vector, 30) >= 0);
}

void JS_RegExpToString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (!IsRegExpObject(self)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    ScriptValue source;
    JS_Get(self, &source, "source");
    const char* chars = StringValueText(&source);
    std::string text = std::string("/") + (chars != nullptr ? chars : "") + "/";
    ReleaseValue(&source);
    // The letters come in the fixed order g, i, m, whatever order they were given in: flags "mg"
    // print as "gm".
    text += std::string(FlagOf(self, "global") ? "g" : "") + (FlagOf(self, "ignoreCase") ? "i" : "") +
            (FlagOf(self, "multiline") ? "m" : "");
    SetStringValue(result, text.c_str());
}

void JS_InitRegExp()
{
    ScriptValue value;
    NBObjectBase* prototype = JS_NewPlainObjectValue(&value);
    GC_PushRoot(prototype);
    prototype->m_className = "RegExp";
    // Once in the record the prototype is reported to the collector by the root visitor, and the
    // constructor can link new objects to it.
    JS_Prototypes.regexp = prototype;
    const uint32_t flags = PROP_CONFIGURABLE | PROP_WRITABLE;
    JS_DefineMethod(prototype, "toString", JS_RegExpToString, 0, flags);
    JS_DefineMethod(prototype, "exec", JS_RegExpExec, 1, flags);
    JS_DefineMethod(prototype, "test", JS_RegExpTest, 1, flags);
    CScriptRef* constructor = JS_NewConstructor(JS_RegExp_Construct, JS_RegExp_Construct, 2, prototype, flags);
    GC_PushRoot(constructor);
    prototype->AddMemberObject("constructor", constructor, 0);
    GlobalObject->AddMemberObject("RegExp", constructor, 0);
    GC_PopRoot();
    GC_PopRoot();
}
