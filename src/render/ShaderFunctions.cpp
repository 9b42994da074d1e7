// The shader built-ins (see ShaderFunctions.h).
#include "render/ShaderFunctions.h"

#include <cstdint>
#include <vector>

#include "console/Console.h"
#include "render/GPUTexture.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "render/Shader.h"
#include "render/ShaderProgram.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

// The shader of args[0]; null after "Illegal shader handle".
ShaderResource* ShaderArgument(const ScriptValue* args, int argCount)
{
    ShaderResource* resource = argCount >= 1 ? Shader_Get(GetArgInt32(args, 0)) : nullptr;
    if (resource == nullptr)
        ReportRuntimeError("Illegal shader handle", false);
    return resource;
}

// The values land in the shader the next draw uses.
void PrepareUniformWrite()
{
    // Vertices already queued must be drawn with the old uniform values, so they go out first. A
    // shader that is wanted but not yet applied is then applied, because the writers act on the
    // current shader.
    VertexBuilder_Flush();
    if (Shader_Changed())
        Shader_Apply();
}

// The GPU texture a texture value names; null for none or anything that
// names no texture.
GPUTexture* TextureArgument(const ScriptValue* args, int index)
{
    const TextureRef ref = TextureHandle_Resolve(GetArgPtrOrInt(args, index));
    // Handles of other kinds carry no id that could be looked up in the texture table, so they
    // count as no texture.
    if (ref.kind != TEXTURE_HANDLE_ID && ref.kind != TEXTURE_HANDLE_PAGE)
        return nullptr;
    return Texture_GetGPUTexture(ref.id);
}

// The first row of the array argument; null after the matching complaint.
const ScriptArrayRow* ArrayArgument(const ScriptValue* args, int argCount)
{
    // The argument count is tested before args[1] is touched. Callers just return on null, since
    // the error has been reported by then.
    const ScriptValue* value = argCount >= 2 ? &args[1] : nullptr;
    if (value == nullptr || value->Kind() != KIND_ARRAY || value->arr == nullptr) {
        ReportRuntimeError("Illegal argument type", false);
        return nullptr;
    }
    // Only row 0 is used, so further rows of a two-dimensional array are ignored.
    if (value->arr->rowCount < 1 || value->arr->rows[0].length < 1) {
        ReportRuntimeError("Illegal array count", false);
        return nullptr;
    }
    return &value->arr->rows[0];
}

void F_ShaderGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Unlike the functions that go through ShaderArgument, this one reports the bad index itself
    // and leaves the result untouched.
    const int32_t index = GetArgInt32(args, 0);
    const ShaderResource* resource = Shader_Get(index);
    if (resource == nullptr) {
        ReportError("Illegal shader index %d", index);
        return;
    }
    SetStringValue(result, resource->name != nullptr ? resource->name : "");
}

void F_ShaderCurrent(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // Answers with the wanted shader, so a script sees its latest choice even before that has been
    // applied.
    const ShaderResource* wanted = Shader_Wanted();
    Result_SetReal(result, wanted != nullptr ? wanted->index : -1);
}

void F_ShaderGetUniform(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Set first, so that each early return below leaves -1, which the uniform writers accept and
    // ignore.
    Result_SetReal(result, -1);
    const ShaderResource* resource = ShaderArgument(args, argCount);
    if (resource == nullptr || argCount < 2)
        return;
    // The index is looked up in the program of the shader named, not the current one. It is only
    // meaningful for writes made while that same shader is selected.
    Result_SetReal(result, ShaderProgram_FindUniform(ShaderProgram_Get(resource->program), GetArgString(args, 1)));
}

void F_ShaderGetSamplerIndex(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // As with uniforms, -1 stands unless the lookup is reached. The result is a stage number that
    // a script can hand to texture_set_stage.
    Result_SetReal(result, -1);
    const ShaderResource* resource = ShaderArgument(args, argCount);
    if (resource == nullptr || argCount < 2)
        return;
    Result_SetReal(result, ShaderProgram_FindSampler(ShaderProgram_Get(resource->program), GetArgString(args, 1)));
}

// Up to four values after the uniform; more are cut off and reported.
template <bool Integers>
void F_ShaderSetUniformVec(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    PrepareUniformWrite();
    // The first argument is the uniform, so six arguments mean five values, of which the first
    // four are kept and a message is printed.
    int32_t count = argCount - 1;
    if (count > 4) {
        ReleaseConsole->Output("%s: %d values given, a uniform takes at most 4; the rest are ignored\n",
                               Integers ? "shader_set_uniform_i" : "shader_set_uniform_f", count);
        count = 4;
    }
    // Values travel as doubles for both variants; the integer one is converted later, in
    // WriteFour. Entries without an argument stay 0.
    double values[4] = {};
    for (int32_t i = 0; i < count; ++i)
        values[i] = GetArgReal(args, i + 1);
    const int32_t uniform = GetArgInt32(args, 0);
    if (Integers)
        Shader_SetUniformI(uniform, count, values);
    else
        Shader_SetUniformFVec(uniform, count, values);
}

void F_ShaderSetUniformFArray(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const ScriptArrayRow* row = ArrayArgument(args, argCount);
    if (row == nullptr)
        return;
    // Done only after the array has been accepted, so a bad argument causes no flush or shader
    // change.
    PrepareUniformWrite();
    // The vector has four zeros beyond the row, but the count passed below is the row's own
    // length, so three values write three floats.
    std::vector<float> values(static_cast<size_t>(row->length) + 4, 0.0f);
    for (int32_t i = 0; i < row->length; ++i)
        values[static_cast<size_t>(i)] = static_cast<float>(ValueToReal(&row->values[i]));
    Shader_SetUniformFArray(GetArgInt32(args, 0), row->length, values.data());
}

void F_ShaderSetUniformIArray(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const ScriptArrayRow* row = ArrayArgument(args, argCount);
    if (row == nullptr)
        return;
    PrepareUniformWrite();
    std::vector<int32_t> values(static_cast<size_t>(row->length));
    // The row's elements are read as though they were an argument list, so they convert to
    // integers by the same rules as direct arguments.
    for (int32_t i = 0; i < row->length; ++i)
        values[static_cast<size_t>(i)] = GetArgInt32(row->values, i);
    Shader_SetUniformIArray(GetArgInt32(args, 0), row->length, values.data());
}

void F_ShaderSetUniformMatrix(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    PrepareUniformWrite();
    // The script passes no matrix: the current world matrix is what gets written, so a script sets
    // that first and then calls this.
    const Matrix world = Graphics_GetMatrix(MATRIX_WORLD);
    Shader_SetUniformMatrixArray(GetArgInt32(args, 0), 1, world.m);
}

void F_ShaderSetUniformMatrixArray(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const ScriptArrayRow* row = ArrayArgument(args, argCount);
    if (row == nullptr)
        return;
    // Sixteen numbers make one matrix and a remainder is dropped: 40 elements give two matrices
    // and the last 8 are ignored. Fewer than 16 is an error.
    const int32_t matrices = row->length / 16;
    if (matrices < 1) {
        ReportRuntimeError("Illegal array count", false);
        return;
    }
    PrepareUniformWrite();
    std::vector<float> values(static_cast<size_t>(matrices) * 16);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(ValueToReal(&row->values[i]));
    Shader_SetUniformMatrixArray(GetArgInt32(args, 0), matrices, values.data());
}

void F_ShaderIsCompiled(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    const ShaderResource* resource = ShaderArgument(args, argCount);
    // The absence of an error text is the test. It agrees with having a program, because
    // Shader_Add gives a text to each shader it appends without one.
    if (resource != nullptr)
        Result_SetReal(result, resource->errorText == nullptr ? 1 : 0);
}

void F_ShadersAreSupported(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, 1);
}

void F_TextureSetStage(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // Queued vertices were meant for the texture bound before, so they are drawn before the stage
    // changes. A value that names no texture passes null to the bind.
    VertexBuilder_Flush();
    GPUTexture_Bind(GetArgInt32(args, 0), TextureArgument(args, 1));
}

template <bool Width>
void F_TextureGetTexelSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const GPUTexture* texture = argCount >= 1 ? TextureArgument(args, 0) : nullptr;
    // The size of one texel in texture coordinates: a width of 256 gives 0.00390625. No texture,
    // or a size of 0, gives 1 and so avoids a division by zero.
    const int32_t size = texture == nullptr ? 0 : Width ? texture->width : texture->height;
    Result_SetReal(result, size > 0 ? 1.0 / size : 1.0);
}

// The boolean template arguments choose the variant: true is the integer writer and the texel
// width, false the float writer and the texel height. Rows with -1 go to F_ShaderSetUniformVec,
// which works out its number of values from argCount.
const BuiltinRow kEntries[] = {
    {"shader_set", F_ShaderSet, 1, 0},
    {"shader_get_name", F_ShaderGetName, 1, 0},
    {"shader_reset", F_ShaderReset, 1, 0},
    {"shader_current", F_ShaderCurrent, 0, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2, 0},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, 0},
    {"shader_set_uniform_i", F_ShaderSetUniformVec<true>, -1, 0},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2, 0},
    {"shader_set_uniform_f", F_ShaderSetUniformVec<false>, -1, 0},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2, 0},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, 0},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, 0},
    {"shader_is_compiled", F_ShaderIsCompiled, 1, 0},
    {"shaders_are_supported", F_ShadersAreSupported, 0, 0},
    {"texture_set_stage", F_TextureSetStage, 2, 0},
    {"texture_get_texel_width", F_TextureGetTexelSize<true>, 1, 0},
    {"texture_get_texel_height", F_TextureGetTexelSize<false>, 1, 0},
};

}  // namespace

void F_ShaderSet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // No flush is needed here, because Shader_Apply flushes when the selection really changes.
    Shader_SetCurrent(GetArgInt32(args, 0));
}

void F_ShaderReset(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // Flushes even when no shader is selected. The apply that follows runs only if a shader was in
    // force, and it returns the base-texture stage to 0.
    VertexBuilder_Flush();
    Shader_SetWanted(nullptr);
    if (Shader_Changed())
        Shader_Apply();
}

void Shader_RegisterFunctions()
{
    BuiltinFunction_RegisterRows(kEntries);
}
