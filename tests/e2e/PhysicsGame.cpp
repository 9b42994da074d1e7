// What the physics room tests share (see PhysicsGame.h).
#include "e2e/PhysicsGame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vm/BuiltinFunction.h"
#include "vm/Results.h"
#include "vm/ScriptValue.h"
#include "vm/VMCalls.h"

// Wraps plain doubles as script values, runs the named built-in through the VM and reduces its
// result to a double; an unknown name fails the test but still returns NaN.
double PhysicsGame_Call(const char* name, CInstance* self, std::vector<double> numbers, CInstance* other)
{
    int32_t index = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &index)) << name;
    // Sized once up front, since the pointers collected below would dangle if this vector
    // reallocated.
    std::vector<ScriptValue> values(numbers.size());
    std::vector<ScriptValue*> pointers;
    for (size_t i = 0; i < numbers.size(); ++i) {
        SetValueUndefined(&values[i]);
        Result_SetReal(&values[i], numbers[i]);
        pointers.push_back(&values[i]);
    }
    ScriptValue result;
    SetValueUndefined(&result);
    if (index >= 0)
        VM_CallBuiltin(self, other != nullptr ? other : self, &result, static_cast<int32_t>(numbers.size()), index,
                       pointers.data());
    // Read before the release below; NaN equals nothing, so an EXPECT_EQ on a non-number answer
    // fails.
    const double answer = result.Kind() == KIND_NUMBER ? result.real : NAN;
    ReleaseValue(&result);
    return answer;
}
