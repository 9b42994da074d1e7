// Calls a registered built-in by name with number arguments, with no self or
// other, and gives its result as the built-in left it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "vm/BuiltinFunction.h"
#include "vm/ScriptValue.h"

inline ScriptValue Call(const char* name, std::vector<double> numbers)
{
    int32_t id = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
    std::vector<ScriptValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        args[i].real = numbers[i];
        args[i].flags = 0;
        args[i].kind = KIND_NUMBER;
    }
    ScriptValue result;
    result.real = 0;
    result.flags = 0;
    result.kind = KIND_NUMBER;
    if (id >= 0)
        BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result;
}

inline double Number(const char* name, std::vector<double> numbers)
{
    return Call(name, numbers).real;
}
