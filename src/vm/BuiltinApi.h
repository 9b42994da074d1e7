// What a file of built-in functions includes: the routine type and the rows
// of the registry (BuiltinFunction.h), the result setters (Results.h), the
// value layer's argument getters (ValueConvert.h), and the few readers and
// the argument-count check that many groups share. A group keeps only the
// readers of its own kind (a sprite, a buffer, a layer) beside its routines.
//
// A built-in reads an argument only below the count its caller passed: the
// getters read args[index] unchecked, so the count is tested first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "vm/BuiltinFunction.h"
#include "vm/InstanceRecord.h"
#include "vm/Results.h"
#include "vm/RuntimeError.h"
#include "vm/ValueConvert.h"

// A text argument, "" where GetArgString gives none.
inline const char* GetArgText(const ScriptValue* args, int index)
{
    const char* text = GetArgString(args, index);
    return text != nullptr ? text : "";
}

// A text argument copied, for a built-in that reads another argument while
// it holds this one: a number's or an object's text lives in the scratch
// area, which a script run by a later argument's conversion rewinds.
inline std::string GetArgTextCopy(const ScriptValue* args, int index)
{
    return GetArgText(args, index);
}

// A 32-bit word (a colour, a mask, a tile's bits): the int32 argument's bits.
inline uint32_t GetArgWord(const ScriptValue* args, int index)
{
    return static_cast<uint32_t>(GetArgInt32(args, index));
}

// A number argument read as a real, then narrowed to a float (GetArgFloat
// reads with its own complaint). A real past the float range rounds to an
// infinity of its sign, as the hardware narrows; the test makes it defined.
inline float GetArgRealAsFloat(const ScriptValue* args, int index)
{
    const double number = GetArgReal(args, index);
    // 2^128 - 2^103: the half-way point above the largest float.
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;
    if (number >= kRoundsToInfinity)
        return std::numeric_limits<float>::infinity();
    if (number <= -kRoundsToInfinity)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(number);
}

// Arguments first to first + count - 1 as floats (GetArgFloat) into out,
// when the caller passed them all; otherwise false and nothing read.
inline bool GetArgFloats(int argCount, const ScriptValue* args, int first, int count, float* out)
{
    if (argCount < first + count)
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = GetArgFloat(args, first + i);
    return true;
}

// An argument the caller may leave out: its value when passed, else missing.
inline int32_t GetArgInt32Or(int argCount, const ScriptValue* args, int index, int32_t missing)
{
    return index < argCount ? GetArgInt32(args, index) : missing;
}

inline bool GetArgBoolOr(int argCount, const ScriptValue* args, int index, bool missing)
{
    return index < argCount ? GetArgBool(args, index) : missing;
}

// A flag argument: set when its int32 value is above 0.
inline bool GetArgFlag(const ScriptValue* args, int index)
{
    return GetArgInt32(args, index) > 0;
}

// The calling instance when the self is one and the caller passed at least
// `needed` arguments; null otherwise (the built-in then does nothing).
inline CInstance* BuiltinApi_Caller(CInstance* self, int argCount, int needed)
{
    return argCount >= needed ? Instance_FromSelf(self) : nullptr;
}

// Shows "name() - complaint" as an error message, not fatal: how the layer,
// tile map and camera groups word a complaint about their arguments.
inline void BuiltinApi_Complain(const char* name, const char* complaint)
{
    char text[160];
    snprintf(text, sizeof text, "%s() - %s", name, complaint);
    ShowErrorMessage(text, false);
}

// True when the caller passed at least `needed` arguments; otherwise
// "Illegal argument count" is reported (not fatal) and false returned.
inline bool BuiltinApi_ArgsEnough(int argCount, int needed)
{
    if (argCount >= needed)
        return true;
    ReportRuntimeError("Illegal argument count", false);
    return false;
}

// The same for a built-in that takes exactly `needed` arguments.
inline bool BuiltinApi_ArgsExactly(int argCount, int needed)
{
    if (argCount == needed)
        return true;
    ReportRuntimeError("Illegal argument count", false);
    return false;
}
