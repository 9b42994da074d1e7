// Fuzz target: the object runtime's text functions, on the runtime set up
// once for the process as a game's start-up sets it up. The input's first
// byte is a radix and flag byte, then a text; up to its first zero byte the
// text is also a regular expression's pattern, after it the subject the
// pattern runs over. Each input goes through:
// - JSON.parse, and JSON.stringify of what it made: the text stringify
//   writes, parsed and stringified again, gives a text that is then fixed
//   (an object's members come out in its member map's order, which for the
//   numbered members of an array written as an object need not be the
//   elements' order the first text had);
// - new RegExp over the pattern with the flags of the first byte, then
//   exec, test and the String methods match, replace, search and split,
//   and the subject's indexOf and lastIndexOf of the pattern's text;
// - number text: the double of the first eight text bytes written as text
//   (which reads back as the same double) and through
//   Number.prototype.toString with the first byte as its radix (0xFF: the
//   number itself; a radix outside 2 to 36 throws), and parseFloat and
//   parseInt of the text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSInstall.h"
#include "js/JSInternalFunctions.h"
#include "js/JSNumberText.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "js/JSRegExp.h"
#include "js/JSStartup.h"
#include "vm/ErrorTestSupport.h"
#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/RoomState.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"
#include "vm/VMCalls.h"
#include "vm/VMInterpreter.h"
#include "vm/Variables.h"

namespace {

void StartRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // A fatal error requests the game's end and returns.
    ChainedGame = true;
    g_VmServices.endProcess = FatalEndReturns;
    Variables_CreateGlobal(32);
    VM_InstanceVariableCount = 16;
    JS_InstallServices();
    JS_RegisterInternalFunctions();
    JS_CreatePrototypes();
    JS_InitGlobalObjects();
}

ScriptValue Undefined()
{
    ScriptValue value;
    SetValueUndefined(&value);
    return value;
}

ScriptValue TextValue(const std::string& text)
{
    ScriptValue value;
    MakeStringValue(&value, text.c_str());
    return value;
}

ScriptValue NumberValue(double d)
{
    ScriptValue value = Undefined();
    value.real = d;
    value.kind = KIND_NUMBER;
    return value;
}

// A thrown exception is the script's business: it is dropped after each
// call, as a catch would. With no handler it is a fatal error, which ends
// the game (counted as started by another, as the tests do) and is then
// forgotten too.
void ClearException()
{
    ErrorAborted = false;
    ErrorOccurred = false;
    ErrorCaptured = false;
    RuntimeError_SetLastString(nullptr);
    NewRoom = ROOM_NO_CHANGE;
    ExitCode = 0;
    ReleaseValue(&PendingException.value);
    PendingException = PendingExceptionState{};
    PendingException.value = Undefined();
    JS_CurrentException = JSExceptionState{};
}

// The method of the object called with the arguments (released); its
// result, undefined when there is no such method.
ScriptValue Call(NBObjectBase* object, const char* name, std::vector<ScriptValue> args)
{
    ScriptValue result = Undefined();
    ScriptValue method;
    JS_Get(object, &method, name);
    if (JS_IsCallable(&method))
        JS_CallFunctionObject(object, &result, static_cast<CScriptRef*>(method.obj), static_cast<int>(args.size()),
                              args.data());
    ReleaseValue(&method);
    for (ScriptValue& arg : args)
        ReleaseValue(&arg);
    ClearException();
    return result;
}

// The text of a string value, "" for any other.
std::string TextOf(const ScriptValue& value)
{
    if (value.Kind() != KIND_STRING)
        return "";
    const char* text = StringValueText(&value);
    return text != nullptr ? text : "";
}

NBObjectBase* GlobalMember(const char* name)
{
    ScriptValue value;
    JS_Get(GlobalObject, &value, name);
    NBObjectBase* object = value.Kind() == KIND_OBJECT ? value.obj : nullptr;
    ReleaseValue(&value);
    return object;
}

// JSON.stringify of JSON.parse of the text, "" when either gave no text.
std::string Restringify(NBObjectBase* json, const std::string& text)
{
    ScriptValue parsed = Call(json, "parse", {TextValue(text)});
    if (parsed.Kind() == KIND_OBJECT)
        GC_PushRoot(parsed.obj);
    ScriptValue written = Call(json, "stringify", {parsed});
    if (parsed.Kind() == KIND_OBJECT)
        GC_PopRoot();
    std::string result = TextOf(written);
    ReleaseValue(&written);
    return result;
}

void JsonRoundTrip(const std::string& text)
{
    NBObjectBase* json = GlobalMember("JSON");
    if (json == nullptr)
        abort();
    const std::string once = Restringify(json, text);
    if (once.empty())
        return;
    const std::string twice = Restringify(json, once);
    const std::string thrice = Restringify(json, twice);
    if (thrice != twice) {
        fprintf(stderr, "JSON text %s stringified again as %s\n", twice.c_str(), thrice.c_str());
        abort();
    }
}

void RegExpRuns(uint8_t flagBits, const std::string& pattern, const std::string& subject)
{
    std::string flags;
    if ((flagBits & 1) != 0)
        flags += 'g';
    if ((flagBits & 2) != 0)
        flags += 'i';
    if ((flagBits & 4) != 0)
        flags += 'm';
    std::vector<ScriptValue> args = {TextValue(pattern), TextValue(flags)};
    ScriptValue regexp = Undefined();
    JS_RegExp_Construct(&regexp, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (ScriptValue& arg : args)
        ReleaseValue(&arg);
    ClearException();
    if (regexp.Kind() != KIND_OBJECT)
        return;
    GC_PushRoot(regexp.obj);
    ScriptValue results[] = {Call(regexp.obj, "exec", {TextValue(subject)}),
                             Call(regexp.obj, "test", {TextValue(subject)}), Call(regexp.obj, "toString", {})};
    for (ScriptValue& result : results)
        ReleaseValue(&result);
    ScriptValue subjectValue = TextValue(subject);
    ScriptValue wrapper = Undefined();
    if (F_JS_ToObject(&wrapper, &subjectValue) == 0 && wrapper.Kind() == KIND_OBJECT) {
        GC_PushRoot(wrapper.obj);
        // Objects are the collector's: a copy of the value holds nothing.
        const auto same = [&regexp] { return regexp; };
        ScriptValue methods[] = {Call(wrapper.obj, "match", {same()}),
                                 Call(wrapper.obj, "replace", {same(), TextValue("[$&|$1|$`|$'|$$]")}),
                                 Call(wrapper.obj, "search", {same()}),
                                 Call(wrapper.obj, "split", {same()}),
                                 Call(wrapper.obj, "indexOf", {TextValue(pattern)}),
                                 Call(wrapper.obj, "lastIndexOf", {TextValue(pattern)})};
        for (ScriptValue& result : methods)
            ReleaseValue(&result);
        GC_PopRoot();
    }
    ReleaseValue(&wrapper);
    ReleaseValue(&subjectValue);
    GC_PopRoot();
    ReleaseValue(&regexp);
}

void NumberText(uint8_t radix, const std::string& text)
{
    double number = 0.0;
    memcpy(&number, text.data(), text.size() < sizeof number ? text.size() : sizeof number);
    char written[64];
    if (JS_FormatNumber(written, &number, sizeof written) == nullptr) {
        fprintf(stderr, "no text for %.17g\n", number);
        abort();
    }
    if (std::isfinite(number) && strtod(written, nullptr) != number) {
        fprintf(stderr, "%.17g written as %s\n", number, written);
        abort();
    }
    ScriptValue value = NumberValue(number);
    ScriptValue wrapper = Undefined();
    if (F_JS_ToObject(&wrapper, &value) == 0 && wrapper.Kind() == KIND_OBJECT) {
        GC_PushRoot(wrapper.obj);
        // The byte 0xFF gives the number itself as the radix (any double).
        ScriptValue inRadix = Call(wrapper.obj, "toString", {NumberValue(radix == 0xFF ? number : radix)});
        ReleaseValue(&inRadix);
        GC_PopRoot();
    }
    ReleaseValue(&wrapper);
    ScriptValue args[2] = {TextValue(text), NumberValue(radix)};
    ScriptValue parsed = Undefined();
    F_JS_ParseFloat(&parsed, nullptr, nullptr, 1, args);
    ReleaseValue(&parsed);
    F_JS_ParseInt(&parsed, nullptr, nullptr, 2, args);
    ReleaseValue(&parsed);
    for (ScriptValue& arg : args)
        ReleaseValue(&arg);
    ClearException();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    StartRuntime();
    if (size < 1)
        return 0;
    const uint8_t head = data[0];
    // Texts are zero-terminated in the runtime: what follows a zero is the
    // subject of the pattern before it.
    const std::string whole(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t zero = whole.find('\0');
    const std::string text = whole.substr(0, zero);
    const std::string subject = zero != std::string::npos ? whole.substr(zero + 1) : std::string();
    JsonRoundTrip(text);
    NumberText(head, whole);
    RegExpRuns(head, text, subject.c_str());
    // The objects the input made are garbage now.
    GC_MarkRoots(nullptr);
    return 0;
}
