// The GPU state built-ins and the 3D group's registrar (see
// GpuStateFunctions.h).
#include "draw/GpuStateFunctions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/Console.h"
#include "console/DebugMessages.h"
#include "data/Header.h"
#include "ds/DsContainers.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GraphicsState.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

namespace {

// ---- Words of the cache

// A state word as scripts see it: a real-flagged word as its float, any
// other as an unsigned number.
double WordValue(int32_t word, bool real)
{
    // The unsigned cast keeps words with the top bit set positive: 0xFF000000 reads as 4278190080,
    // not as a negative number.
    return real ? static_cast<double>(GPUState_WordFloat(word)) : static_cast<double>(static_cast<uint32_t>(word));
}

// A script value as a state word: real-flagged states keep the float's
// bits, the others the value as a signed 32-bit integer.
int32_t ValueWord(const ScriptValue* values, int index, bool real)
{
    // The caller's flag must match the one used to read the state, or a float's bits would be
    // stored and read as an integer.
    return real ? GPUState_FloatWord(GetArgFloat(values, index)) : GetArgInt32(values, index);
}

bool StageValid(int32_t stage)
{
    // One comparison covers both ends, since a negative stage becomes a huge unsigned number.
    return static_cast<uint32_t>(stage) < GPU_SAMPLER_STAGES;
}

// ---- The name tables of the state map

struct RenderKey {
    // The exact key in the map; RestoreEntry compares it whole and case-sensitively.
    const char* key;
    int state;
    // True when the word holds a float's bits, as for the fog range.
    bool real;
};
// F_GpuGetState writes these keys and RestoreEntry reads them, so a saved map restores through the
// same table. Renaming a key makes maps that hold the old name lose that state without a report.
const RenderKey kRenderKeys[] = {
    {"blendenable", RS_ALPHABLENDENABLE, false},
    {"ztestenable", RS_ZTESTENABLE, false},
    {"zfunc", RS_ZFUNC, false},
    {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},
    {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},
    {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},
    {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},
    {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false},
    {"sepalphaenable", RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false},
    {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHAREF, false},
    {"alphatestfunc", RS_ALPHAFUNC, false},
};

struct SamplerKey {
    // The stage number is appended to form the key, as in "magfilter0".
    const char* prefix;
    int kind;
    bool real;
};
// No prefix here starts another, nor starts a render key, so the order of rows does not affect
// which one RestoreEntry picks. Keep that true when adding a row.
const SamplerKey kSamplerKeys[] = {
    {"magfilter", SS_MAGFILTER, false}, {"minfilter", SS_MINFILTER, false}, {"mipfilter", SS_MIPFILTER, false},
    {"addressu", SS_ADDRESSU, false},   {"addressv", SS_ADDRESSV, false},   {"mipmip", SS_MINMIP, true},
    {"maxmip", SS_MAXMIP, true},        {"mipbias", SS_MIPBIAS, true},      {"maxaniso", SS_MAXANISOTROPY, false},
    {"mipenable", SS_MIPENABLE, false},
};

// ---- Blend factors

void SetFactors(int32_t source, int32_t destination, int32_t sourceAlpha, int32_t destinationAlpha, bool separate)
{
    // All five words are written on every call, so no alpha factor or separate flag survives from
    // an earlier blend mode.
    GPUState_SetRenderState(RS_SRCBLEND, source);
    GPUState_SetRenderState(RS_DESTBLEND, destination);
    GPUState_SetRenderState(RS_SRCBLENDALPHA, sourceAlpha);
    GPUState_SetRenderState(RS_DESTBLENDALPHA, destinationAlpha);
    GPUState_SetRenderState(RS_SEPARATEALPHABLENDENABLE, separate ? 1 : 0);
}

// The mode's factors for colour and alpha alike, separate alpha blending off.
void SetBlendMode(int32_t mode)
{
    const BlendFactors factors = Graphics_BlendModeFactors(mode);
    // Giving alpha the same pair as colour is what lets F_GpuGetBlendMode recognise the mode
    // later.
    SetFactors(factors.source, factors.destination, factors.source, factors.destination, false);
}

// The values of a variadic setter: the arguments themselves, or with one
// argument the first row of the array it holds, which must have `need`
// values (at least `need` when `atLeast`). Null after reporting the
// matching text.
const ScriptValue* VariadicValues(int argCount, const ScriptValue* args, int32_t need, bool atLeast,
                                  const char* countText, const char* arrayText)
{
    // A lone argument can only mean an array, because the setters that call this need two or four
    // values.
    if (argCount == 1) {
        const ScriptValue& value = args[0];
        // Kind, pointer and row count are tested in this order before the row is touched, so a
        // number, a null array and an empty one all end in the array report.
        if (value.Kind() == KIND_ARRAY && value.arr != nullptr && value.arr->rowCount >= 1) {
            const ScriptArrayRow& row = value.arr->rows[0];
            if (atLeast ? row.length >= need : row.length == need)
                return row.values;
        }
        ReportRuntimeError(arrayText, false);
        return nullptr;
    }
    // Separate arguments must match exactly; atLeast loosens the rule for arrays only.
    if (argCount != need) {
        ReportRuntimeError(countText, false);
        return nullptr;
    }
    return args;
}

// ---- Render-state getters

enum class Read { Truth, Number };
// One row per getter, so a single template body serves them all; only the state, its reading and
// the error text differ.
struct RenderGetter {
    int state;
    // Truth turns a non-zero word into 1; Number returns the word unsigned.
    Read read;
    const char* countText;
};
// Rows are picked by position through the template argument in the registration table:
// F_GpuGetRender<4> reads the cull mode. Inserting or moving a row shifts the meaning of every
// later number.
const RenderGetter kRenderGetters[] = {
    {RS_ALPHABLENDENABLE, Read::Truth, "gpu_get_blendenable() - shouldn't take any arguments"},
    {RS_ZTESTENABLE, Read::Truth, "gpu_get_ztestenable() - shouldn't take any arguments"},
    {RS_ZFUNC, Read::Number, "gpu_get_zfunc() - shouldn't take any arguments"},
    {RS_ZWRITEENABLE, Read::Truth, "gpu_get_zwriteenable() - shouldn't take any arguments"},
    {RS_CULLMODE, Read::Number, "gpu_get_cullmode() - shouldn't take any arguments"},
    {RS_SRCBLEND, Read::Number, "gpu_get_blendmode_src() - shouldn't take any arguments"},
    {RS_DESTBLEND, Read::Number, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
    {RS_SRCBLENDALPHA, Read::Number, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
    {RS_DESTBLENDALPHA, Read::Number, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
    {RS_ALPHATESTENABLE, Read::Truth, "gpu_get_alphatestenable() - shouldn't take any arguments"},
    {RS_ALPHAREF, Read::Number, "gpu_get_alphatestref() - shouldn't take any arguments"},
    {RS_ALPHAFUNC, Read::Number, "gpu_get_alphatestfunc() - shouldn't take any arguments"},
};

// Each N makes a separate plain function, which gives the registration table an address per
// built-in without a hand-written body for each.
template <int N>
void F_GpuGetRender(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    const RenderGetter& getter = kRenderGetters[N];
    // Set before the count check, so a wrong call still answers 0.
    Result_SetReal(result, 0);
    if (argCount != 0) {
        ReportRuntimeError(getter.countText, false);
        return;
    }
    const int32_t word = GPUState_GetRenderState(getter.state);
    Result_SetReal(result, getter.read == Read::Truth ? (word != 0 ? 1.0 : 0.0) : WordValue(word, false));
}

// Answers an array of enable, colour, start and end, the order F_GpuSetFog takes, so the result
// can be passed straight back. The colour includes its top byte, which the setter masks off and
// fills again.
void F_GpuGetFog(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    const double values[4] = {
        GPUState_GetRenderState(RS_FOGENABLE) != 0 ? 1.0 : 0.0, WordValue(GPUState_GetRenderState(RS_FOGCOLOR), false),
        WordValue(GPUState_GetRenderState(RS_FOGSTART), true), WordValue(GPUState_GetRenderState(RS_FOGEND), true)};
    Result_SetNumberArray(result, values, 4);
}

// Only a mode whose alpha pair equals its colour pair has a name.
void F_GpuGetBlendMode(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // Also the answer for a state without a name, so -1 does not by itself mean a wrong call.
    Result_SetReal(result, -1);
    if (argCount != 0) {
        ReportRuntimeError("gpu_get_blendmode() - shouldn't take any arguments", false);
        return;
    }
    const int32_t source = GPUState_GetRenderState(RS_SRCBLEND);
    const int32_t destination = GPUState_GetRenderState(RS_DESTBLEND);
    // The alpha pair is compared rather than the separate flag, so factors set apart but equal
    // still count as a named mode.
    if (source != GPUState_GetRenderState(RS_SRCBLENDALPHA) ||
        destination != GPUState_GetRenderState(RS_DESTBLENDALPHA))
        return;
    int32_t mode = -1;
    // Compares raw factor words: 5 with 2 answers 1, and a pair not listed, such as 1 with 1,
    // leaves -1.
    if (source == 5 && destination == 6)
        mode = 0;
    else if (source == 5 && destination == 2)
        mode = 1;
    else if (source == 5 && destination == 4)
        mode = 2;
    else if (source == 1 && destination == 4)
        mode = 3;
    Result_SetReal(result, mode);
}

// Returns the colour pair alone, source first; a differing alpha pair shows only through
// F_GpuGetBlendModeExtSepAlpha.
void F_GpuGetBlendModeExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    Result_SetReal(result, -1);
    if (argCount != 0) {
        ReportRuntimeError("gpu_get_blendmode_ext() - shouldn't take any arguments", false);
        return;
    }
    const double values[2] = {WordValue(GPUState_GetRenderState(RS_SRCBLEND), false),
                              WordValue(GPUState_GetRenderState(RS_DESTBLEND), false)};
    Result_SetNumberArray(result, values, 2);
}

void F_GpuGetBlendModeExtSepAlpha(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    Result_SetReal(result, -1);
    if (argCount != 0) {
        ReportRuntimeError("gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments", false);
        return;
    }
    // The same order as F_GpuSetBlendModeExtSepAlpha takes, so the array can be handed back to it.
    const double values[4] = {WordValue(GPUState_GetRenderState(RS_SRCBLEND), false),
                              WordValue(GPUState_GetRenderState(RS_DESTBLEND), false),
                              WordValue(GPUState_GetRenderState(RS_SRCBLENDALPHA), false),
                              WordValue(GPUState_GetRenderState(RS_DESTBLENDALPHA), false)};
    Result_SetNumberArray(result, values, 4);
}

// Both spellings report with the same text.
void F_GpuGetColourWriteEnable(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    Result_SetReal(result, 0);
    if (argCount != 0) {
        ReportRuntimeError("gpu_get_colorwriteenable_r() - shouldn't take any arguments", false);
        return;
    }
    const int32_t mask = GPUState_GetRenderState(RS_COLORWRITEENABLE);
    double values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = (mask >> i) & 1;
    Result_SetNumberArray(result, values, 4);
}

// ---- Sampler-state getters

enum class SamplerRead { Linear, Wrap, Number, Real };
// One row serves two built-ins, the plain one and the one that takes a stage.
struct SamplerGetter {
    int kind;
    SamplerRead read;
    // The answer for a wrong argument count and, in the stage form, for a stage out of range.
    double preset;
    const char* countText;
    const char* extCountText;
};
// Positions are the template arguments of both sampler getters and match those of kSamplerSetters,
// so index 3 is the mip bias on either side. Extend both tables together.
const SamplerGetter kSamplerGetters[] = {
    {SS_MAGFILTER, SamplerRead::Linear, 0, "gpu_get_texfilter() - shouldn't take any arguments",
     "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {SS_ADDRESSU, SamplerRead::Wrap, 0, "gpu_get_texrepeat() - shouldn't take any arguments",
     "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {SS_MIPFILTER, SamplerRead::Number, -1, "gpu_get_texmipfilter() - shouldn't take any arguments",
     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {SS_MIPBIAS, SamplerRead::Real, -1, "gpu_get_texmipbias() - shouldn't take any parameters",
     "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {SS_MINMIP, SamplerRead::Real, -1, "gpu_get_texminmip() - shouldn't take any parameters",
     "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {SS_MAXMIP, SamplerRead::Real, -1, "gpu_get_texmaxmip() - shouldn't take any parameters",
     "gpu_get_texmaxmip_ext() - should take stage index"},
    {SS_MAXANISOTROPY, SamplerRead::Number, -1, "gpu_get_texmaxaniso() - shouldn't take any parameters",
     "gpu_get_texmaxaniso_ext() - should take stage index"},
    {SS_MIPENABLE, SamplerRead::Number, -1, "gpu_get_texmipenable() - shouldn't take any parameters",
     "gpu_get_texmipenable_ext() - should take stage index"},
};

// Turns a sampler word into its script value by the row's rule; the caller has already checked the
// stage.
void ReadSampler(ScriptValue* result, const SamplerGetter& getter, int32_t stage)
{
    const int32_t word = GPUState_GetSamplerState(stage, getter.kind);
    switch (getter.read) {
    case SamplerRead::Linear:
        // Only the word 1 counts as linear, the value WriteSampler stores for true; any other
        // filter word answers 0.
        Result_SetReal(result, word == 1 ? 1 : 0);
        break;
    case SamplerRead::Wrap:
        // The stored word is inverted: 0 means repeat, just as WriteSampler stores 0 for true.
        Result_SetReal(result, word == 0 ? 1 : 0);
        break;
    case SamplerRead::Number:
        Result_SetReal(result, WordValue(word, false));
        break;
    case SamplerRead::Real:
        Result_SetReal(result, WordValue(word, true));
        break;
    }
}

template <int N>
void F_GpuGetSampler(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    const SamplerGetter& getter = kSamplerGetters[N];
    Result_SetReal(result, getter.preset);
    if (argCount != 0) {
        ReportRuntimeError(getter.countText, false);
        return;
    }
    // Stage 0 speaks for all, as the plain setter writes every stage alike. After a stage form has
    // changed one of them, the others may differ from this answer.
    ReadSampler(result, getter, 0);
}

template <int N>
void F_GpuGetSamplerExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const SamplerGetter& getter = kSamplerGetters[N];
    Result_SetReal(result, getter.preset);
    if (argCount != 1) {
        ReportRuntimeError(getter.extCountText, false);
        return;
    }
    const int32_t stage = GetArgInt32(args, 0);
    // A stage out of range is not reported: the preset set above remains the answer.
    if (StageValid(stage))
        ReadSampler(result, getter, stage);
}

// ---- Render-state setters

// The text of the switches' count error; the byte between "true" and
// "alse" is a form feed, kept as the runtime has always written it.
#define SWITCH_COUNT_TEXT(name)                                                                                        \
    name "() - wrong number of parameters (takes a single true\x0c"                                                    \
         "alse parameter)"

// Int stores the number as given, Truth reduces it to 0 or 1 first.
enum class Write { Int, Truth };
struct RenderSetter {
    int state;
    Write write;
    const char* countText;
};
// Chosen by position like the getters, but in another order: index 2 is depth writing here and the
// depth function in kRenderGetters. Check both tables when wiring a new row.
const RenderSetter kRenderSetters[] = {
    {RS_ALPHABLENDENABLE, Write::Int, SWITCH_COUNT_TEXT("gpu_set_blendenable")},
    {RS_ZTESTENABLE, Write::Int, SWITCH_COUNT_TEXT("gpu_set_ztestenable")},
    {RS_ZWRITEENABLE, Write::Truth, SWITCH_COUNT_TEXT("gpu_set_zwriteenable")},
    {RS_ALPHATESTENABLE, Write::Truth, SWITCH_COUNT_TEXT("gpu_set_alphatestenable")},
    {RS_ZFUNC, Write::Int, "gpu_set_zfunc() - should be passed a single parameter"},
    {RS_CULLMODE, Write::Int, "gpu_set_cullmode() - should be passed a single parameter"},
    {RS_ALPHAREF, Write::Int, "gpu_set_alphatestref() - wrong number of arguments"},
    {RS_ALPHAFUNC, Write::Int, "gpu_set_alphatestfunc() - should be passed a single parameter"},
};

#undef SWITCH_COUNT_TEXT

template <int N>
void F_GpuSetRender(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const RenderSetter& setter = kRenderSetters[N];
    // The setters answer -1 whether or not they succeed, so scripts cannot read success from it.
    Result_SetReal(result, -1);
    if (argCount != 1) {
        ReportRuntimeError(setter.countText, false);
        return;
    }
    // Int rows pass their number on without a range check here, so a comparison or cull value
    // reaches the state as the script gave it.
    GPUState_SetRenderState(setter.state,
                            setter.write == Write::Truth ? (GetArgBool(args, 0) ? 1 : 0) : GetArgInt32(args, 0));
}

void F_GpuSetBlendMode(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount != 1) {
        ReportRuntimeError("gpu_set_blendmode() - should be passed a single parameter", false);
        return;
    }
    // Separate alpha blending ends here too, because SetBlendMode goes through SetFactors with the
    // flag off.
    SetBlendMode(GetArgInt32(args, 0));
}

void F_GpuSetBlendModeExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    const ScriptValue* values =
        VariadicValues(argCount, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                       "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (values == nullptr)
        return;
    const int32_t source = GetArgInt32(values, 0);
    const int32_t destination = GetArgInt32(values, 1);
    // The colour pair is repeated for alpha, so a pair such as 5 and 6 set here reads back as mode
    // 0.
    SetFactors(source, destination, source, destination, false);
}

void F_GpuSetBlendModeExtSepAlpha(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    const ScriptValue* values =
        VariadicValues(argCount, args, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                       "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (values == nullptr)
        return;
    // The only setter that turns separate alpha blending on; the next plain blend-mode call turns
    // it off again.
    SetFactors(GetArgInt32(values, 0), GetArgInt32(values, 1), GetArgInt32(values, 2), GetArgInt32(values, 3), true);
}

void F_GpuSetColourWriteEnable(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    const ScriptValue* values =
        VariadicValues(argCount, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                       "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (values == nullptr)
        return;
    // Packs four switches into one mask: 1, 0, 1, 1 gives 1 + 4 + 8 = 13. A non-zero value of any
    // size counts as on.
    int32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        mask |= GetArgInt32(values, i) != 0 ? 1 << i : 0;
    GPUState_SetRenderState(RS_COLORWRITEENABLE, mask);
}

// Switching fog off leaves its colour and range as they were.
void F_GpuSetFog(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    const ScriptValue* values =
        VariadicValues(argCount, args, 4, false,
                       "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                       "gpu_set_fog() - invalid array (must be 4 values)");
    if (values == nullptr)
        return;
    const int32_t enable = GetArgInt32(values, 0);
    // Stored before the early return, so switching fog off takes effect even though the other
    // values are skipped.
    GPUState_SetRenderState(RS_FOGENABLE, enable);
    if (enable == 0)
        return;
    // Drops whatever the script has in the top byte and makes it opaque: 0x0000FF is stored as
    // 0xFF0000FF.
    GPUState_SetRenderState(RS_FOGCOLOR, static_cast<int32_t>(0xFF000000u | (GetArgWord(values, 1) & 0xFFFFFFu)));
    // The range is stored as float bits, which the getter and the state map undo through the real
    // flag.
    GPUState_SetRenderState(RS_FOGSTART, GPUState_FloatWord(GetArgFloat(values, 2)));
    GPUState_SetRenderState(RS_FOGEND, GPUState_FloatWord(GetArgFloat(values, 3)));
}

// ---- Sampler-state setters

enum class SamplerWrite { Filter, Repeat, Int, Real, Anisotropy };
struct SamplerSetter {
    SamplerWrite write;
    // Read only for Real, Int and Anisotropy; the paired writes name their two states themselves.
    int kind;
    const char* countText;
    const char* extCountText;
};
// Positions are the template arguments of F_GpuSetSampler and F_GpuSetSamplerExt, and follow the
// order of kSamplerGetters.
const SamplerSetter kSamplerSetters[] = {
    {SamplerWrite::Filter, SS_MAGFILTER, "gpu_set_texfilter() - should be passed a single parameter",
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
    {SamplerWrite::Repeat, SS_ADDRESSU, "gpu_set_texrepeat() - should be passed a single parameter",
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
    {SamplerWrite::Int, SS_MIPFILTER, "gpu_set_texmipfilter() - should be passed a single parameter",
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"},
    {SamplerWrite::Real, SS_MIPBIAS, "gpu_set_texmipbias() - should be passed a single parameter",
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"},
    {SamplerWrite::Real, SS_MINMIP, "gpu_set_texminmip() - should be passed a single parameter",
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"},
    {SamplerWrite::Real, SS_MAXMIP, "gpu_set_texmaxmip() - should be passed a single parameter",
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"},
    {SamplerWrite::Anisotropy, SS_MAXANISOTROPY, "gpu_set_texmaxaniso() - should be passed a single parameter",
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
    {SamplerWrite::Int, SS_MIPENABLE, "gpu_set_texmipenable() - should be passed a single parameter",
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"},
};

// False, with the console line, for an anisotropy outside 1..16.
bool SamplerValueAllowed(const SamplerSetter& setter, const ScriptValue* value)
{
    // Only anisotropy has a range to keep; the other kinds pass without their value being read.
    if (setter.write != SamplerWrite::Anisotropy)
        return true;
    const int32_t anisotropy = GetArgInt32(value, 0);
    if (anisotropy >= 1 && anisotropy <= 16)
        return true;
    // A console line rather than a runtime error: the script runs on and the state stays
    // unchanged.
    DebugConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    return false;
}

// Stores one value for one stage. It checks nothing itself, so the caller must first have passed
// the value through SamplerValueAllowed and the stage through StageValid or a bounded loop.
void WriteSampler(const SamplerSetter& setter, int32_t stage, const ScriptValue* value)
{
    switch (setter.write) {
    case SamplerWrite::Filter: {
        // Magnification and minification change together, which is why the getter needs to read
        // only the first.
        const int32_t linear = GetArgBool(value, 0) ? 1 : 0;
        GPUState_SetSamplerState(stage, SS_MAGFILTER, linear);
        GPUState_SetSamplerState(stage, SS_MINFILTER, linear);
        break;
    }
    case SamplerWrite::Repeat: {
        // True stores 0 and false 1, on both axes, so a texture cannot be left repeating in one
        // direction by this call.
        const int32_t address = GetArgBool(value, 0) ? 0 : 1;
        GPUState_SetSamplerState(stage, SS_ADDRESSU, address);
        GPUState_SetSamplerState(stage, SS_ADDRESSV, address);
        break;
    }
    case SamplerWrite::Real:
        // Stored as float bits; writing the number itself would make the real-flagged getter
        // return a meaningless value.
        GPUState_SetSamplerState(stage, setter.kind, GPUState_FloatWord(GetArgFloat(value, 0)));
        break;
    case SamplerWrite::Int:
    case SamplerWrite::Anisotropy:
        GPUState_SetSamplerState(stage, setter.kind, GetArgInt32(value, 0));
        break;
    }
}

template <int N>
void F_GpuSetSampler(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const SamplerSetter& setter = kSamplerSetters[N];
    Result_SetReal(result, -1);
    if (argCount != 1) {
        ReportRuntimeError(setter.countText, false);
        return;
    }
    // Checked once before the loop, so a refused value leaves every stage as it was instead of
    // changing some of them.
    if (!SamplerValueAllowed(setter, &args[0]))
        return;
    for (int32_t stage = 0; stage < GPU_SAMPLER_STAGES; ++stage)
        WriteSampler(setter, stage, &args[0]);
}

// The value is checked before the stage.
template <int N>
void F_GpuSetSamplerExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Shares its rows with the plain setter; here the stage comes first and the value second,
    // hence args[1] below.
    const SamplerSetter& setter = kSamplerSetters[N];
    Result_SetReal(result, -1);
    if (argCount != 2) {
        ReportRuntimeError(setter.extCountText, false);
        return;
    }
    if (!SamplerValueAllowed(setter, &args[1]))
        return;
    const int32_t stage = GetArgInt32(args, 0);
    // A stage out of range is ignored without a report, as in the getter.
    if (StageValid(stage))
        WriteSampler(setter, stage, &args[1]);
}

// ---- The whole state as a map

void F_GpuGetState(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, -1);
    // Held from creating the map until it is filled, so code that takes the same lock cannot see
    // it half written.
    DsMutexGuard lock;
    const int32_t id = DsMap_CreateWithEntries(0);
    CDS_Map* map = DsMap_GetById(id);
    if (map == nullptr)
        return;
    // Each state goes in as a plain number by the row's real flag, the form ValueWord turns back
    // into a word.
    for (const RenderKey& row : kRenderKeys)
        map->AddStringKey(row.key, WordValue(GPUState_GetRenderState(row.state), row.real), nullptr);
    for (const SamplerKey& row : kSamplerKeys) {
        for (int32_t stage = 0; stage < GPU_SAMPLER_STAGES; ++stage) {
            char key[255];
            // Writes keys such as "mipbias3"; RestoreEntry splits them by skipping the prefix and
            // reading the number after it.
            snprintf(key, sizeof key, "%s%d", row.prefix, static_cast<int>(stage));
            map->AddStringKey(key, WordValue(GPUState_GetSamplerState(stage, row.kind), row.real), nullptr);
        }
    }
    // The id is handed out only now, and the map is then the script's to destroy.
    Result_SetReal(result, id);
}

// One map entry: the first render key that equals it, else the first
// sampler prefix that starts it, with the stage read from what follows as
// atoi reads it. Other keys are ignored.
void RestoreEntry(const char* key, const ScriptValue* value)
{
    for (const RenderKey& row : kRenderKeys) {
        // The whole key must match, so "fogstart2" is not taken for "fogstart".
        if (strcmp(key, row.key) == 0) {
            GPUState_SetRenderState(row.state, ValueWord(value, 0, row.real));
            return;
        }
    }
    for (const SamplerKey& row : kSamplerKeys) {
        const size_t length = strlen(row.prefix);
        if (strncmp(key, row.prefix, length) != 0)
            continue;
        // "mipbias3" gives stage 3. A bare "mipbias" gives 0, as atoi answers 0 without digits,
        // and so sets stage 0.
        const int32_t stage = atoi(key + length);
        if (StageValid(stage))
            GPUState_SetSamplerState(stage, row.kind, ValueWord(value, 0, row.real));
        // The prefix has claimed the key, so the search ends even if its stage was out of range.
        return;
    }
}

void F_GpuSetState(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount != 1) {
        ReportRuntimeError("gpu_set_state() - wrong number of arguments - should take ds_map", false);
        return;
    }
    // Covers the lookup and the whole walk, because the loop holds pointers into the map.
    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetById(GetArgInt32(args, 0));
    if (map == nullptr) {
        ReportRuntimeError("gpu_set_state() - ds_map index is invalid", false);
        return;
    }
    // Only states the map names are written, so a partial map changes just those and leaves the
    // rest alone. The walk's order has no effect on states named once.
    for (const ScriptValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
        // State keys are strings, so entries with other keys are passed over rather than reported.
        if (key->Kind() != KIND_STRING)
            continue;
        const CDS_MapEntry* entry = map->Find(key);
        const char* text = GetArgString(key, 0);
        if (entry != nullptr && text != nullptr)
            RestoreEntry(text, &entry->value);
    }
}

// ---- Stack, flushes and the old blend switch

void F_GpuPushState(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // Hands over to the state cache and leaves the script result untouched, as the pop does.
    GPUState_Push();
}
void F_GpuPopState(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    GPUState_Pop();
}
void F_DrawFlush(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // Submits the vertices collected so far, so later drawing starts a new batch.
    VertexBuilder_Flush();
    Result_SetReal(result, 0);
}
void F_DrawTextureFlush(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // The batch goes first, since geometry still waiting in it may use the textures flushed next.
    VertexBuilder_Flush();
    Texture_FlushAll(false);
    Debug_PostMessage(DEBUG_MESSAGE_GRAPHICS, "Flushed all textures");
    Result_SetReal(result, 0);
}
void F_DrawEnableAlphaBlend(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Without an argument nothing changes and nothing is reported, unlike the newer setters.
    if (argCount < 1)
        return;
    // Writes the same word as gpu_set_blendenable, so both switches act on one state.
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, GetArgInt32(args, 0));
}

// Two names for one function, registered only when the runtime is not version 2.
const BuiltinRow kGpuStateFunctionsVersion1Entries[] = {
    {"Nimbo_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1, 0},
    {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1, 0},
};

// Registered for both runtime versions, between the two version-specific steps.
const BuiltinRow kEveryGameEntries[] = {
    {"draw_texture_flush", F_DrawTextureFlush, 0, 0},
    {"draw_flush", F_DrawFlush, 0, 0},
};

// Ties each script name to a function and, through the number in angle brackets, to a row of the
// tables above. Setter and getter numbers differ for render states: the depth function is 4 to set
// but 2 to get. Names that differ only in spelling, such as texfilter and tex_filter, share one
// function and so one state and error text.
const BuiltinRow kGpuStateFunctionsVersion2Entries[] = {
    {"gpu_set_blendenable", F_GpuSetRender<0>, 1, 1},
    {"gpu_set_ztestenable", F_GpuSetRender<1>, 1, 1},
    {"gpu_set_zfunc", F_GpuSetRender<4>, 1, 1},
    {"gpu_set_zwriteenable", F_GpuSetRender<2>, 1, 1},
    {"gpu_set_fog", F_GpuSetFog, -1, 1},
    {"gpu_set_cullmode", F_GpuSetRender<5>, 1, 1},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1, 1},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1, 1},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1, 1},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1, 1},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1, 1},
    {"gpu_set_alphatestenable", F_GpuSetRender<3>, 1, 1},
    {"gpu_set_alphatestref", F_GpuSetRender<6>, 1, 1},
    {"gpu_set_alphatestfunc", F_GpuSetRender<7>, 1, 1},
    {"gpu_set_texfilter", F_GpuSetSampler<0>, 1, 1},
    {"gpu_set_texfilter_ext", F_GpuSetSamplerExt<0>, 2, 1},
    {"gpu_set_texrepeat", F_GpuSetSampler<1>, 1, 1},
    {"gpu_set_texrepeat_ext", F_GpuSetSamplerExt<1>, 2, 1},
    {"gpu_set_tex_filter", F_GpuSetSampler<0>, 1, 1},
    {"gpu_set_tex_filter_ext", F_GpuSetSamplerExt<0>, 2, 1},
    {"gpu_set_tex_repeat", F_GpuSetSampler<1>, 1, 1},
    {"gpu_set_tex_repeat_ext", F_GpuSetSamplerExt<1>, 2, 1},
    {"gpu_set_tex_mip_filter", F_GpuSetSampler<2>, 1, 1},
    {"gpu_set_tex_mip_filter_ext", F_GpuSetSamplerExt<2>, 2, 1},
    {"gpu_set_tex_mip_bias", F_GpuSetSampler<3>, 1, 1},
    {"gpu_set_tex_mip_bias_ext", F_GpuSetSamplerExt<3>, 2, 1},
    {"gpu_set_tex_min_mip", F_GpuSetSampler<4>, 1, 1},
    {"gpu_set_tex_min_mip_ext", F_GpuSetSamplerExt<4>, 2, 1},
    {"gpu_set_tex_max_mip", F_GpuSetSampler<5>, 1, 1},
    {"gpu_set_tex_max_mip_ext", F_GpuSetSamplerExt<5>, 2, 1},
    {"gpu_set_tex_max_aniso", F_GpuSetSampler<6>, 1, 1},
    {"gpu_set_tex_max_aniso_ext", F_GpuSetSamplerExt<6>, 2, 1},
    {"gpu_set_tex_mip_enable", F_GpuSetSampler<7>, 1, 1},
    {"gpu_set_tex_mip_enable_ext", F_GpuSetSamplerExt<7>, 2, 1},
    {"gpu_get_blendenable", F_GpuGetRender<0>, 0, 1},
    {"gpu_get_ztestenable", F_GpuGetRender<1>, 0, 1},
    {"gpu_get_zfunc", F_GpuGetRender<2>, 0, 1},
    {"gpu_get_zwriteenable", F_GpuGetRender<3>, 0, 1},
    {"gpu_get_fog", F_GpuGetFog, 0, 1},
    {"gpu_get_cullmode", F_GpuGetRender<4>, 0, 1},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0, 1},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0, 1},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0, 1},
    {"gpu_get_blendmode_src", F_GpuGetRender<5>, 0, 1},
    {"gpu_get_blendmode_dest", F_GpuGetRender<6>, 0, 1},
    {"gpu_get_blendmode_srcalpha", F_GpuGetRender<7>, 0, 1},
    {"gpu_get_blendmode_destalpha", F_GpuGetRender<8>, 0, 1},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0, 1},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0, 1},
    {"gpu_get_alphatestenable", F_GpuGetRender<9>, 0, 1},
    {"gpu_get_alphatestref", F_GpuGetRender<10>, 0, 1},
    {"gpu_get_alphatestfunc", F_GpuGetRender<11>, 0, 1},
    {"gpu_get_texfilter", F_GpuGetSampler<0>, 0, 1},
    {"gpu_get_texfilter_ext", F_GpuGetSamplerExt<0>, 1, 1},
    {"gpu_get_texrepeat", F_GpuGetSampler<1>, 0, 1},
    {"gpu_get_texrepeat_ext", F_GpuGetSamplerExt<1>, 1, 1},
    {"gpu_get_tex_filter", F_GpuGetSampler<0>, 0, 1},
    {"gpu_get_tex_filter_ext", F_GpuGetSamplerExt<0>, 1, 1},
    {"gpu_get_tex_repeat", F_GpuGetSampler<1>, 0, 1},
    {"gpu_get_tex_repeat_ext", F_GpuGetSamplerExt<1>, 1, 1},
    {"gpu_get_tex_mip_filter", F_GpuGetSampler<2>, 0, 1},
    {"gpu_get_tex_mip_filter_ext", F_GpuGetSamplerExt<2>, 1, 1},
    {"gpu_get_tex_mip_bias", F_GpuGetSampler<3>, 0, 1},
    {"gpu_get_tex_mip_bias_ext", F_GpuGetSamplerExt<3>, 1, 1},
    {"gpu_get_tex_min_mip", F_GpuGetSampler<4>, 0, 1},
    {"gpu_get_tex_min_mip_ext", F_GpuGetSamplerExt<4>, 1, 1},
    {"gpu_get_tex_max_mip", F_GpuGetSampler<5>, 0, 1},
    {"gpu_get_tex_max_mip_ext", F_GpuGetSamplerExt<5>, 1, 1},
    {"gpu_get_tex_max_aniso", F_GpuGetSampler<6>, 1, 1},
    {"gpu_get_tex_max_aniso_ext", F_GpuGetSamplerExt<6>, 2, 1},
    {"gpu_get_tex_mip_enable", F_GpuGetSampler<7>, 0, 1},
    {"gpu_get_tex_mip_enable_ext", F_GpuGetSamplerExt<7>, 1, 1},
    {"gpu_push_state", F_GpuPushState, 0, 1},
    {"gpu_pop_state", F_GpuPopState, 0, 1},
    {"gpu_get_state", F_GpuGetState, 0, 1},
    {"gpu_set_state", F_GpuSetState, 1, 1},
};

}  // namespace

// The version flag must be settled before this runs, because it decides which names scripts can
// call. Version 1 gets the old blend switch and the flushes; version 2 gets the flushes and the
// whole gpu_ group.
void D3D_RegisterFunctions()
{
    if (!g_IsVersion2Runtime)
        BuiltinFunction_RegisterRows(kGpuStateFunctionsVersion1Entries);
    BuiltinFunction_RegisterRows(kEveryGameEntries);
    if (!g_IsVersion2Runtime)
        return;
    // Besides registering names this changes the draw colour, to white, and only for version 2.
    Draw_SetColour(0xFFFFFFFFu);
    BuiltinFunction_RegisterRows(kGpuStateFunctionsVersion2Entries);
}
