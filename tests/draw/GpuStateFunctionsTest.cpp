// The GPU state setters the game calls: the render states each one writes,
// the one-array forms, and wrong argument counts reported with nothing
// changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Header.h"
#include "console/Console.h"
#include "draw/GpuStateFunctions.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "render/GPUState.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/Results.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

namespace {

// Calls the GPU state built-ins by name and checks the render and sampler states they leave in the
// state table, which needs no GPU device. Call wraps plain numbers as script values and passes
// them to CallWith, which runs the routine and releases the arguments; Array builds the
// one-argument form. State table, function table and version flag are global, so the fixture sets
// them up and puts them back around a test.
class GpuStateSetters : public ::testing::Test {
protected:
    void SetUp() override
    {
        GPUState_Reset();
        // Has to be set before registering, because registration picks the names by this flag.
        g_IsVersion2Runtime = true;
        D3D_RegisterFunctions();
    }
    void TearDown() override
    {
        BuiltinFunction_FreeAll();
        GPUState_Reset();
        g_IsVersion2Runtime = false;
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
        // Built-ins are found by name and then called by their index in the function table.
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        ScriptValue result;
        Result_SetUndefined(&result);
        BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        // The arguments are used up here: an array passed in is released, so the caller must not
        // use it again.
        for (ScriptValue& arg : args)
            ReleaseValue(&arg);
        // Only the number is handed back. A built-in that returns an array, such as gpu_get_fog,
        // has to be called directly so that its result can be released.
        return result.real;
    }
    // A one-row array of the numbers.
    static ScriptValue Array(const std::vector<double>& numbers)
    {
        // The value starts undefined and becomes an array with the first element written. The
        // caller owns it until CallWith releases it.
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
    // The flags are bits from red up to alpha: 1, 0, 1, 0 gives 1 + 4 = 5, and 0, 1, 1, 1 below
    // gives 2 + 4 + 8 = 14. State 24 holds the mask.
    EXPECT_EQ(Call("gpu_set_colorwriteenable", {1, 0, 1, 0}), -1);
    EXPECT_EQ(GPUState_GetRenderState(24), 5);
    std::vector<ScriptValue> args{Array({0, 1, 1, 1})};
    CallWith("gpu_set_colourwriteenable", args);
    EXPECT_EQ(GPUState_GetRenderState(24), 14);
    EXPECT_FALSE(errors.Occurred());

    std::vector<ScriptValue> three{Array({1, 1, 1})};
    // Both spellings of the name work, but the error text uses the "colour" spelling even when the
    // other one was called.
    CallWith("gpu_set_colorwriteenable", three);
    EXPECT_EQ(errors.Message(), "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    errors.Clear();
    Call("gpu_set_colorwriteenable", {1, 1});
    EXPECT_EQ(errors.Message(), "gpu_set_colourwriteenable() - should be passed four parameters");
    EXPECT_EQ(GPUState_GetRenderState(24), 14) << "a refused call changes nothing";
}

TEST_F(GpuStateSetters, BlendFactorsGoToColourAndAlphaAlike)
{
    // States 6 and 7 take the source and destination factors, 34 and 35 the same pair for alpha,
    // and 33, the separate alpha switch, is off.
    Call("gpu_set_blendmode_ext", {7, 8});
    for (auto [state, value] : {std::pair{6, 7}, {7, 8}, {34, 7}, {35, 8}, {33, 0}})
        EXPECT_EQ(GPUState_GetRenderState(state), value) << state;
    // The array may be longer than needed: the 9 is ignored. One that is too short is refused
    // further down.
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
    // Refused for its count although the first argument is valid, so state 12 keeps the 0 set
    // above.
    EXPECT_EQ(Call("gpu_set_blendenable", {1, 1}), -1);
    // The message's "\f" is a form feed, as the runtime has always printed it.
    EXPECT_EQ(errors.Message(),
              "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)");
    EXPECT_EQ(GPUState_GetRenderState(12), 0);
    errors.Clear();
    Call("gpu_set_alphatestenable", {});
    EXPECT_TRUE(errors.Occurred());
    EXPECT_EQ(GPUState_GetRenderState(5), 1);
}

TEST_F(GpuStateSetters, BlendModeGetterNamesOnlyMatchingPairs)
{
    // The getter works back from the stored factors to a mode. The pair 5, 6 is the normal mode's,
    // so it reads as 0 even when set through the separate alpha call; an alpha pair that differs,
    // or a pair no mode uses, gives -1.
    const struct {
        const char* setter;
        std::vector<double> args;
        double mode;
    } cases[] = {
        {"gpu_set_blendmode", {7}, 0},  // any other number is the normal mode
        {"gpu_set_blendmode", {1}, 1},
        {"gpu_set_blendmode", {2}, 2},
        {"gpu_set_blendmode", {3}, 3},
        {"gpu_set_blendmode_ext_sepalpha", {5, 6, 5, 6}, 0},  // separate alpha on, pairs equal
        {"gpu_set_blendmode_ext_sepalpha", {5, 6, 5, 2}, -1},
        {"gpu_set_blendmode_ext", {5, 1}, -1},
    };
    for (const auto& c : cases) {
        // The states carry over from one case to the next, so the order matters: the last case has
        // to switch off the separate alpha that the two before it switched on.
        Call(c.setter, c.args);
        EXPECT_EQ(Call("gpu_get_blendmode", {}), c.mode) << c.setter << " " << c.args.size();
    }
    EXPECT_EQ(GPUState_GetRenderState(33), 0) << "blendmode_ext switches separate alpha off";
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(GpuStateSetters, FogKeepsItsRangeWhileSwitchedOff)
{
    Call("gpu_set_fog", {1, 255, 10, 100});
    // Switching fog off changes only the switch. The new colour and range are dropped, and the
    // getter below still gives the first call's 255, 10 and 100.
    Call("gpu_set_fog", {0, 65280, 20, 200});
    std::vector<ScriptValue> none;
    int32_t id = -1;
    ASSERT_TRUE(BuiltinFunction_FindByName("gpu_get_fog", &id));
    ScriptValue fog;
    Result_SetUndefined(&fog);
    // Called directly and not through Call, because the result is an array that this test has to
    // release.
    BuiltinFunctions[id].routine(&fog, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(fog.Kind(), KIND_ARRAY);
    const ScriptArrayRow& row = fog.arr->rows[0];
    ASSERT_EQ(row.length, 4);
    EXPECT_EQ(row.values[0].real, 0);
    // 255 with alpha added is 0xFF0000FF, or 4278190335; read as a signed 32-bit number it would
    // be negative.
    EXPECT_EQ(row.values[1].real, 4278190335.0) << "colour with alpha 255, unsigned";
    EXPECT_EQ(row.values[2].real, 10);
    EXPECT_EQ(row.values[3].real, 100);
    ReleaseValue(&fog);
    std::vector<ScriptValue> three{Array({1, 0, 0})};
    CallWith("gpu_set_fog", three);
    EXPECT_EQ(errors.Message(), "gpu_set_fog() - invalid array (must be 4 values)");
}

TEST_F(GpuStateSetters, SamplerSettersAndTheirStages)
{
    // The setters without _ext write the same value to the 8 stages; those with _ext take a stage
    // first.
    Call("gpu_set_texfilter", {1});
    for (int stage = 0; stage < 8; ++stage)
        EXPECT_EQ(GPUState_GetSamplerState(stage, 1), 1) << stage;
    // Repeat off is stored as 1 in both the u and the v address, so the getter has to turn the
    // value round: 0 for stage 3, and 1 for the untouched stage 2.
    Call("gpu_set_tex_repeat_ext", {3, 0});
    EXPECT_EQ(GPUState_GetSamplerState(3, 2), 1) << "clamp";
    EXPECT_EQ(GPUState_GetSamplerState(3, 3), 1);
    EXPECT_EQ(Call("gpu_get_tex_repeat_ext", {3}), 0);
    EXPECT_EQ(Call("gpu_get_tex_repeat_ext", {2}), 1);
    Call("gpu_set_tex_mip_bias_ext", {2, -1.5});
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {2}), -1.5) << "a real kept as float bits";
    // What comes back for a bad stage depends on the getter: 0 for the filter, -1 for the mip
    // bias.
    EXPECT_EQ(Call("gpu_get_tex_filter_ext", {8}), 0) << "a stage outside 0..7: the preset";
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {-1}), -1);
    EXPECT_FALSE(errors.Occurred()) << "bad stages say nothing";

    Call("gpu_set_tex_max_aniso", {16});
    for (int stage = 0; stage < 8; ++stage)
        EXPECT_EQ(GPUState_GetSamplerState(stage, 8), 16) << stage;
    // The two values just outside the accepted range of 1 to 16; both leave the 16 in place.
    for (double refused : {0.0, 17.0})
        Call("gpu_set_tex_max_aniso", {refused});
    Call("gpu_set_tex_max_aniso_ext", {99, 0});  // the value is checked first
    EXPECT_EQ(GPUState_GetSamplerState(0, 8), 16);
    EXPECT_FALSE(errors.Occurred()) << "a console line, not an error";
    // Written straight to the state table, so that the getter meets a 2 where linear filtering has
    // a 1.
    GPUState_SetSamplerState(0, 0, 2);
    EXPECT_EQ(Call("gpu_get_texfilter", {}), 0) << "anisotropic is not linear";
}

TEST_F(GpuStateSetters, CountErrorsKeepThePresetAndTheirTexts)
{
    // The texts are compared exactly, and some name a different function from the one called:
    // gpu_get_tex_mip_bias reports itself as gpu_get_texmipbias. The last text is split after \x0c
    // because a hex escape runs on through hex digits and would swallow the "a" that follows.
    const struct {
        const char* name;
        std::vector<double> args;
        double preset;
        const char* text;
    } cases[] = {
        {"gpu_get_blendenable", {1}, 0, "gpu_get_blendenable() - shouldn't take any arguments"},
        {"gpu_get_blendmode", {1}, -1, "gpu_get_blendmode() - shouldn't take any arguments"},
        {"gpu_get_colourwriteenable", {1}, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_tex_mip_bias", {1}, -1, "gpu_get_texmipbias() - shouldn't take any parameters"},
        {"gpu_get_texfilter_ext",
         {},
         0,
         "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_tex_max_mip_ext", {1, 2}, -1, "gpu_get_texmaxmip_ext() - should take stage index"},
        {"gpu_set_zfunc", {}, -1, "gpu_set_zfunc() - should be passed a single parameter"},
        {"gpu_set_texfilter_ext",
         {1},
         -1,
         "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_state", {}, -1, "gpu_set_state() - wrong number of arguments - should take ds_map"},
        {"gpu_set_state", {12345}, -1, "gpu_set_state() - ds_map index is invalid"},
        {"gpu_set_zwriteenable",
         {1, 2},
         -1,
         "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\x0c"
         "alse parameter)"},
    };
    for (const auto& c : cases) {
        // The preset is returned even though the call fails, so a script still gets a number.
        EXPECT_EQ(Call(c.name, c.args), c.preset) << c.name;
        EXPECT_EQ(errors.Take(), c.text) << c.name;
    }
}

// The whole state into a map and back: every state comes back.
TEST_F(GpuStateSetters, StateMapRoundTrip)
{
    // Moves fog, separate blending, mip settings and the alpha reference away from the reset
    // state, with whole, fractional and negative values, so that a key lost or converted wrongly
    // shows up below.
    Call("gpu_set_fog", {1, 0x123456, 2.5, 300});
    Call("gpu_set_blendmode_ext_sepalpha", {2, 3, 4, 8});
    Call("gpu_set_tex_min_mip_ext", {7, 0.25});
    Call("gpu_set_tex_mip_enable_ext", {5, 2});
    Call("gpu_set_alphatestref", {-1});
    int32_t before[36];
    for (int state = 0; state < 36; ++state)
        before[state] = GPUState_GetRenderState(state);
    int32_t samplersBefore[8][10];
    for (int stage = 0; stage < 8; ++stage)
        for (int kind = 0; kind < 10; ++kind)
            samplersBefore[stage][kind] = GPUState_GetSamplerState(stage, kind);

    const double map = Call("gpu_get_state", {});
    ASSERT_GE(map, 0);
    CDS_Map* record = DsMap_GetById(static_cast<int32_t>(map));
    ASSERT_NE(record, nullptr);
    // 18 of the 36 render states, which are the ones not skipped in the loop below, plus 8 stages
    // x 10 sampler states: 18 + 80 = 98.
    EXPECT_EQ(record->Size(), 98);
    // Without this reset the comparison would pass even if gpu_set_state did nothing.
    GPUState_Reset();
    // The setters return -1 on success as well, so the result says nothing about failure; the
    // error check further down does.
    EXPECT_EQ(Call("gpu_set_state", {map}), -1);
    for (int state = 0; state < 36; ++state) {
        if (state == 0 || state == 2 || state == 3 || state == 14 || state == 16 || (state >= 19 && state <= 23) ||
            (state >= 25 && state <= 32))
            continue;  // not in the map
        EXPECT_EQ(GPUState_GetRenderState(state), before[state]) << "render state " << state;
    }
    for (int stage = 0; stage < 8; ++stage)
        for (int kind = 0; kind < 10; ++kind)
            EXPECT_EQ(GPUState_GetSamplerState(stage, kind), samplersBefore[stage][kind]) << stage << "/" << kind;
    EXPECT_FALSE(errors.Occurred());
    // gpu_get_state creates a new map that belongs to the caller, so it has to be destroyed here.
    Ds_MapDestroy(static_cast<int32_t>(map));

    // One key alone: the u address of stage 3.
    const int32_t one = static_cast<int32_t>(Ds_MapCreate());
    // The digit at the end of the key is the stage. Keys missing from the map leave their states
    // alone, and a key that names no state is ignored without an error.
    Ds_MapAddReal(one, "addressu3", 1);
    Ds_MapAddReal(one, "nonsense", 5);
    // Back to the reset values, so that the two zeros below show that neither stage 2 nor the v
    // address was touched.
    GPUState_Reset();
    Call("gpu_set_state", {static_cast<double>(one)});
    EXPECT_EQ(GPUState_GetSamplerState(3, 2), 1);
    EXPECT_EQ(GPUState_GetSamplerState(2, 2), 0);
    EXPECT_EQ(GPUState_GetSamplerState(3, 3), 0);
    Ds_MapDestroy(one);
}

TEST(GpuStateVocabulary, VersionOneAndVersionTwoGames)
{
    const char* v1Only[] = {"draw_enable_alphablend", "Nimbo_EnableAlphaBlend"};
    const char* v2Only[] = {"gpu_set_blendmode", "gpu_get_state", "gpu_get_tex_mip_enable_ext"};
    const char* both[] = {"draw_flush", "draw_texture_flush"};
    for (bool version2 : {false, true}) {
        g_IsVersion2Runtime = version2;
        // Registers afresh for each version. The table is emptied at the end of the round;
        // otherwise the first version's names would still be found in the second.
        D3D_RegisterFunctions();
        int32_t id = -1;
        for (const char* name : v1Only)
            EXPECT_EQ(BuiltinFunction_FindByName(name, &id), !version2) << name;
        for (const char* name : v2Only)
            EXPECT_EQ(BuiltinFunction_FindByName(name, &id), version2) << name;
        for (const char* name : both)
            EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        BuiltinFunction_FreeAll();
    }
    // This test has no fixture, so it puts the global flag back itself.
    g_IsVersion2Runtime = false;
}

}  // namespace
