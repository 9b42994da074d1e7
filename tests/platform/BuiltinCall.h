// Calls a registered built-in by name with numbers, as compiled code
// would, for the platform's tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "vm/BuiltinFunction.h"
#include "vm/ScriptValue.h"

// The result's number; the result starts as -99, so a built-in that sets
// none answers -99. count < 0 passes the arguments' own count.
inline double CallBuiltin(const char* name, std::initializer_list<double> args, int count = -1)
{
    int32_t id = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
    if (id < 0)
        return -99;
    ScriptValue values[8];
    int n = 0;
    for (double arg : args) {
        if (n == 8)
            break;
        values[n].kind = KIND_NUMBER;
        values[n].flags = 0;
        values[n].real = arg;
        ++n;
    }
    ScriptValue result;
    result.kind = KIND_NUMBER;
    result.flags = 0;
    result.real = -99;
    BuiltinFunctions[id].routine(&result, nullptr, nullptr, count < 0 ? n : count, values);
    return result.real;
}
