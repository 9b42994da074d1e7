// Fuzz target: the built-ins called with random argument lists in a running
// game, reloaded for each input. The input is a list of calls, each a
// built-in (its registry id in two bytes, or the byte 0xFF, a length byte
// and its name) and an argument count byte followed by the arguments (see
// ReadArgument). Every result is released; a frame runs after every eighth
// call and at the end, so that what the calls changed is stepped and drawn.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzGame.h"
#include "FuzzSupport.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

namespace {

// Numbers the conversions of built-ins trip on.
const double kSpecialNumbers[] = {0.0,       1.0,  -1.0,     0.5,          NAN,           INFINITY,
                                  -INFINITY, 1e10, -1e10,    2147483647.0, -2147483648.0, 4294967295.0,
                                  1e300,     -0.0, 100000.0, 1e-300,       9.3e18,        -9.3e18};

void Number(ScriptValue* slot, double d)
{
    slot->bits = 0;
    slot->flags = 0;
    slot->real = d;
    slot->kind = KIND_NUMBER;
}

// One argument: a kind byte, then its payload. 0 a double's bytes, 1 a
// number of the table above, 2 a text (length byte, bytes), 3 an int32,
// 4 an int64, 5 undefined, 6 a bool byte, 7 an array holding a number,
// anything else a small whole number (the byte itself).
void ReadArgument(FuzzReader* in, ScriptValue* slot)
{
    const uint8_t kind = in->Byte();
    switch (kind) {
    case 0:
        Number(slot, in->Take<double>());
        break;
    case 1:
        Number(slot, kSpecialNumbers[in->Byte() % (sizeof kSpecialNumbers / sizeof kSpecialNumbers[0])]);
        break;
    case 2:
        MakeStringValue(slot, in->Text().c_str());
        break;
    case 3:
        slot->bits = 0;
        slot->flags = 0;
        slot->i32 = in->Take<int32_t>();
        slot->kind = KIND_INT32;
        break;
    case 4:
        slot->flags = 0;
        slot->i64 = in->Take<int64_t>();
        slot->kind = KIND_INT64;
        break;
    case 5:
        slot->bits = 0;
        slot->flags = 0;
        slot->kind = KIND_UNDEFINED;
        break;
    case 6:
        Number(slot, in->Byte() & 1);
        slot->kind = KIND_BOOL;
        break;
    case 7: {
        slot->bits = 0;
        slot->flags = 0;
        slot->kind = KIND_UNDEFINED;
        ScriptValue element;
        Number(&element, in->Take<double>());
        SetIndexedValue(slot, &element, 0);
        break;
    }
    default:
        Number(slot, static_cast<double>(kind - 8));
        break;
    }
}

constexpr int kMostArguments = 16;
constexpr int kMostCalls = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    if (!FuzzGame_Begin()) {
        FuzzGame_End();
        return 0;
    }
    FuzzReader in{data, size};
    for (int call = 0; call < kMostCalls && in.Has(3); ++call) {
        int32_t id = -1;
        std::string name;
        if (in.data[in.at] == 0xFF) {
            ++in.at;
            name = in.Text();
            if (!BuiltinFunction_FindByName(name.c_str(), &id))
                id = -1;
        } else {
            id = in.Take<uint16_t>();
            if (BuiltinFunctionCount > 0)
                id %= BuiltinFunctionCount;
        }
        const int argCount = in.Byte() % (kMostArguments + 1);
        ScriptValue args[kMostArguments];
        for (int i = 0; i < argCount; ++i)
            ReadArgument(&in, &args[i]);
        ScriptValue result;
        result.bits = 0;
        result.flags = 0;
        result.kind = KIND_UNDEFINED;
        FuzzGame_Call(id, argCount, args, &result);
        ReleaseValue(&result);
        for (int i = 0; i < argCount; ++i)
            ReleaseValue(&args[i]);
        if (call % 8 == 7)
            FuzzGame_Frames(1);
    }
    FuzzGame_Frames(1);
    FuzzGame_End();
    return 0;
}
