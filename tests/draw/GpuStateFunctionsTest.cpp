// The GPU state setters the game calls: the render states each one writes,
// the one-array forms, and wrong argument counts reported with nothing
// changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/GpuStateFunctions.h"
#include "render/GPUState.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/Results.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

namespace {

class GpuStateSetters : public ::testing::Test {
protected:
    void SetUp() override
    {
        GPUState_Reset();
        Function_GpuState_Init();
    }
    void TearDown() override
    {
        BuiltinFunction_FreeAll();
        GPUState_Reset();
    }

    // Calls the built-in with numbers; the result's number.
    static double Call(const char* name, const std::vector<double>& numbers)
    {
        std::vector<ScriptValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            Result_SetReal(&args[i], numbers[i]);
        return CallWith(name, args);
    }
    static double CallWith(const char* name, std::vector<ScriptValue>& args)
    {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        ScriptValue result;
        Result_SetUndefined(&result);
        BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (ScriptValue& arg : args)
            ReleaseValue(&arg);
        return result.real;
    }
    // A one-row array of the numbers.
    static ScriptValue Array(const std::vector<double>& numbers)
    {
        ScriptValue array;
        SetValueUndefined(&array);
        for (size_t i = 0; i < numbers.size(); ++i)
            Result_SetReal(GetArrayElementForWrite(&array, static_cast<int32_t>(i)), numbers[i]);
        return array;
    }

    ErrorGuard errors;
};

TEST_F(GpuStateSetters, ColourWriteMaskFromFourFlagsOrOneArray)
{
    EXPECT_EQ(Call("gpu_set_colorwriteenable", {1, 0, 1, 0}), -1);
    EXPECT_EQ(GPUState_GetRenderState(24), 5);
    std::vector<ScriptValue> args{Array({0, 1, 1, 1})};
    CallWith("gpu_set_colourwriteenable", args);
    EXPECT_EQ(GPUState_GetRenderState(24), 14);
    EXPECT_FALSE(errors.Occurred());

    std::vector<ScriptValue> three{Array({1, 1, 1})};
    CallWith("gpu_set_colorwriteenable", three);
    EXPECT_EQ(errors.Message(), "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    errors.Clear();
    Call("gpu_set_colorwriteenable", {1, 1});
    EXPECT_EQ(errors.Message(), "gpu_set_colourwriteenable() - should be passed four parameters");
    EXPECT_EQ(GPUState_GetRenderState(24), 14) << "a refused call changes nothing";
}

TEST_F(GpuStateSetters, BlendFactorsGoToColourAndAlphaAlike)
{
    Call("gpu_set_blendmode_ext", {7, 8});
    for (auto [state, value] : {std::pair{6, 7}, {7, 8}, {34, 7}, {35, 8}, {33, 0}})
        EXPECT_EQ(GPUState_GetRenderState(state), value) << state;
    std::vector<ScriptValue> args{Array({2, 3, 9})};
    CallWith("gpu_set_blendmode_ext", args);
    EXPECT_EQ(GPUState_GetRenderState(6), 2) << "the first two values of the array";
    EXPECT_EQ(GPUState_GetRenderState(7), 3);
    EXPECT_FALSE(errors.Occurred());
    std::vector<ScriptValue> one{Array({5})};
    CallWith("gpu_set_blendmode_ext", one);
    EXPECT_EQ(errors.Message(), "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    EXPECT_EQ(GPUState_GetRenderState(6), 2);
}

TEST_F(GpuStateSetters, SwitchesTakeExactlyOneArgument)
{
    Call("gpu_set_blendenable", {0});
    EXPECT_EQ(GPUState_GetRenderState(12), 0);
    Call("gpu_set_alphatestenable", {1});
    EXPECT_EQ(GPUState_GetRenderState(5), 1);
    EXPECT_EQ(Call("gpu_set_blendenable", {1, 1}), -1);
    // The message's "\f" is a form feed, as the runtime has always printed it.
    EXPECT_EQ(errors.Message(), "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)");
    EXPECT_EQ(GPUState_GetRenderState(12), 0);
    errors.Clear();
    Call("gpu_set_alphatestenable", {});
    EXPECT_TRUE(errors.Occurred());
    EXPECT_EQ(GPUState_GetRenderState(5), 1);
}

}  // namespace
