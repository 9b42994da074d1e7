// What the physics room tests share (see PhysicsGame.h).
#include "e2e/PhysicsGame.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "image/Image.h"
#include "vm/BuiltinFunction.h"
#include "vm/MemoryManager.h"
#include "vm/Results.h"
#include "vm/ScriptValue.h"
#include "vm/VMCalls.h"

std::string PhysicsGame_WriteFrame()
{
    std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    int32_t size = 0;
    uint8_t* png = PNG_Encode(pixels.data(), 16, 16, &size);
    char path[] = "/tmp/physics_room_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, png, static_cast<size_t>(size)), size);
        close(fd);
    }
    MemFree(png);
    return path;
}

double PhysicsGame_Call(const char* name, CInstance* self, std::vector<double> numbers, CInstance* other)
{
    int32_t index = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &index)) << name;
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
    const double answer = result.Kind() == KIND_NUMBER ? result.real : NAN;
    ReleaseValue(&result);
    return answer;
}
