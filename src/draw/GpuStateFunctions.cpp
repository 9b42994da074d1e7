// The GPU state setters (see GpuStateFunctions.h), on the render states of
// the GPU state cache: 12 blending, 24 the colour write mask, 6 and 7 the
// source and destination factors, 34 and 35 the same for alpha, 33 separate
// alpha blending, 5 the alpha test.
#include "draw/GpuStateFunctions.h"

#include "render/GPUState.h"
#include "vm/BuiltinFunction.h"
#include "vm/Results.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

constexpr int kStateAlphaTest = 5;
constexpr int kStateSourceBlend = 6;
constexpr int kStateDestinationBlend = 7;
constexpr int kStateBlendEnable = 12;
constexpr int kStateColourWrite = 24;
constexpr int kStateSeparateAlpha = 33;
constexpr int kStateSourceBlendAlpha = 34;
constexpr int kStateDestinationBlendAlpha = 35;

#define BUILTIN(name) void name(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)

// The first row of an array argument when it holds at least `need` values;
// null otherwise.
const ScriptValue* ArrayRow(const ScriptValue* value, int32_t need)
{
    if (value->Kind() != KIND_ARRAY || value->arr == nullptr || value->arr->rowCount < 1)
        return nullptr;
    const ScriptArrayRow& row = value->arr->rows[0];
    return row.length >= need ? row.values : nullptr;
}

void SetFactors(int32_t source, int32_t destination)
{
    GPUState_SetRenderState(kStateSourceBlend, source);
    GPUState_SetRenderState(kStateDestinationBlend, destination);
    GPUState_SetRenderState(kStateSourceBlendAlpha, source);
    GPUState_SetRenderState(kStateDestinationBlendAlpha, destination);
    GPUState_SetRenderState(kStateSeparateAlpha, 0);
}

BUILTIN(F_GpuSetBlendEnable)
{
    Result_SetReal(result, -1);
    if (argCount != 1) {
        ReportRuntimeError("gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)",
                           false);
        return;
    }
    GPUState_SetRenderState(kStateBlendEnable, GetArgInt32(args, 0));
}

BUILTIN(F_GpuSetBlendMode)
{
    Result_SetReal(result, -1);
    if (argCount != 1) {
        ReportRuntimeError("gpu_set_blendmode() - should be passed a single parameter", false);
        return;
    }
    Graphics_SetBlendMode(GetArgInt32(args, 0));
}

BUILTIN(F_GpuSetBlendModeExt)
{
    Result_SetReal(result, -1);
    if (argCount == 1) {
        const ScriptValue* values = ArrayRow(&args[0], 2);
        if (values == nullptr) {
            ReportRuntimeError("gpu_set_blendmode_ext() - invalid array (must be 2 values)", false);
            return;
        }
        SetFactors(GetArgInt32(values, 0), GetArgInt32(values, 1));
        return;
    }
    if (argCount != 2) {
        ReportRuntimeError("gpu_set_blendmode_ext() - should be passed two parameters", false);
        return;
    }
    SetFactors(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

BUILTIN(F_GpuSetColourWriteEnable)
{
    Result_SetReal(result, -1);
    const ScriptValue* values = args;
    if (argCount == 1) {
        values = ArrayRow(&args[0], 4);
        if (values == nullptr || args[0].arr->rows[0].length != 4) {
            ReportRuntimeError("gpu_set_colourwriteenable() - invalid array (must be 4 values)", false);
            return;
        }
    } else if (argCount != 4) {
        ReportRuntimeError("gpu_set_colourwriteenable() - should be passed four parameters", false);
        return;
    }
    int32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        mask |= GetArgInt32(values, i) != 0 ? 1 << i : 0;
    GPUState_SetRenderState(kStateColourWrite, mask);
}

BUILTIN(F_GpuSetAlphaTestEnable)
{
    Result_SetReal(result, -1);
    if (argCount != 1) {
        ReportRuntimeError(
            "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)", false);
        return;
    }
    GPUState_SetRenderState(kStateAlphaTest, GetArgBool(args, 0) ? 1 : 0);
}

#undef BUILTIN

}  // namespace

void Function_GpuState_Init()
{
    BuiltinFunction_Register("gpu_set_blendenable", F_GpuSetBlendEnable, 1, 0);
    BuiltinFunction_Register("gpu_set_blendmode", F_GpuSetBlendMode, 1, 0);
    BuiltinFunction_Register("gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1, 0);
    BuiltinFunction_Register("gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1, 0);
    BuiltinFunction_Register("gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1, 0);
    BuiltinFunction_Register("gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1, 0);
}
