// Game shaders (see Shader.h).
#include "render/Shader.h"

#include <cstring>
#include <type_traits>

#include "console/Console.h"
#include "render/GraphicsView.h"
#include "render/LightSettings.h"
#include "render/ShaderProgram.h"
#include "render/VertexBuilder.h"
#include "vm/EventContext.h"
#include "vm/ScopedRestore.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ValueConvert.h"

namespace {

ShaderResource** s_shaders = nullptr;
int32_t s_count = 0;
// The shader that was last applied, which the uniform writers act on. s_wanted is the one asked
// for; the two differ between Shader_SetWanted and Shader_Apply, and s_changed says so.
ShaderResource* s_shaderCurrent = nullptr;
ShaderResource* s_wanted = nullptr;
bool s_changed = false;
int32_t s_baseTextureStage = 0;

// The order must match ShaderEngineUniform, because CreateProgram stores the index found for name
// u in engineUniforms[u] and WriteEngineUniforms reads it back by the enum.
const char* const kEngineUniformNames[SHADER_ENGINE_UNIFORMS] = {"vt_Matrices",        "vt_Lights_Direction",
                                                                 "vt_Lights_PosRange", "vt_Lights_Colour",
                                                                 "vt_AmbientColour",   "vt_LightingEnabled"};

// The resource owns a copy of the text, so literals and text from the data file can both be
// passed, and FreeResource can free it either way.
void SetError(ShaderResource* resource, const char* text, int32_t stage)
{
    MemFree(resource->errorText);
    resource->errorText = VM_StrDup(text);
    resource->errorStage = stage;
}

// Makes the resource's program; false, with its error text set, when it
// gets none. A malformed blob sets *badBlob.
bool CreateProgram(ShaderResource* resource, const ShaderEntry& entry, bool* badBlob)
{
    // The resource stays at -1 on each failing path, which is how ProgramOf later finds no program
    // for it.
    resource->program = -1;
    // With either blob absent there is nothing to build. An entry without its own error text
    // leaves errorText null, and Shader_Add then fills in a general one.
    if (entry.vertexBlob == nullptr || entry.pixelBlob == nullptr) {
        if (entry.errorText != nullptr)
            SetError(resource, entry.errorText, entry.errorStage);
        return false;
    }
    const int32_t result = ShaderProgram_New(entry.vertexBlob, entry.vertexAvailable, entry.pixelBlob,
                                             entry.pixelAvailable, entry.vertexSource, entry.pixelSource);
    if (result == SHADER_PROGRAM_VERTEX_FAILED) {
        SetError(resource, "Vertex shader not compatible with this device", 0);
        return false;
    }
    if (result == SHADER_PROGRAM_PIXEL_FAILED) {
        SetError(resource, "Pixel shader not compatible with this device", 1);
        return false;
    }
    if (result == SHADER_PROGRAM_LINK_FAILED) {
        // The stages' interfaces meet when the pixel stage is joined on.
        SetError(resource, "Vertex and pixel shaders do not link together", 1);
        return false;
    }
    // The three named failures leave a usable resource with an error text. Other negative results
    // mean that the blob itself could not be read, which makes Shader_Add refuse the entry.
    if (result < 0) {
        *badBlob = true;
        return false;
    }
    // The lookups by name are done once here, so each later apply works with stored indices. A
    // uniform the shader does not have must give an index the writers turn down, as the initial -1
    // does.
    resource->program = result;
    const ShaderProgram* program = ShaderProgram_Get(result);
    resource->baseTextureSampler = ShaderProgram_FindSampler(program, "vt_BaseTexture");
    for (int u = 0; u < SHADER_ENGINE_UNIFORMS; ++u)
        resource->engineUniforms[u] = ShaderProgram_FindUniform(program, kEngineUniformNames[u]);
    return true;
}

void FreeResource(ShaderResource* resource)
{
    MemFree(resource->errorText);
    MemFree(resource->attributes);
    MemFree(resource);
}

ShaderProgram* ProgramOf(const ShaderResource* resource)
{
    return resource != nullptr ? ShaderProgram_Get(resource->program) : nullptr;
}

// The current shader's program and the uniform, or null when a writer has
// nothing to write to.
ShaderProgram* Target(int32_t index)
{
    ShaderProgram* program = ProgramOf(s_shaderCurrent);
    // The index is checked against the current program, so one fetched from another shader is
    // accepted if it is small enough and then writes whatever uniform has that number here.
    if (index < 0 || program == nullptr || index >= program->uniformCount)
        return nullptr;
    return program;
}

template <typename T>
bool WriteFour(int32_t index, int32_t count, const double values[4])
{
    ShaderProgram* program = Target(index);
    if (program == nullptr)
        return false;
    // Counts outside 0 to 4 are clamped, which keeps the loop inside both four-element arrays.
    if (count < 0)
        count = 0;
    if (count > 4)
        count = 4;
    T data[4] = {};
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<T, float>)
            data[i] = static_cast<float>(values[i]);
        else
            data[i] = Trunc32(values[i]);
    }
    // The length covers only the values given: two floats pass 8 bytes. s_shaderCurrent cannot be
    // null here, since Target has already found its program.
    ShaderProgram_WriteUniform(program, index, data, sizeof(T) * static_cast<size_t>(count), s_shaderCurrent->type);
    return true;
}

template <typename T>
bool WriteArray(int32_t index, int32_t count, const T* values, size_t elementBytes)
{
    ShaderProgram* program = Target(index);
    if (program == nullptr)
        return false;
    // elementBytes is the size of one counted element, not of T: two matrices of 64 bytes each
    // give 128 bytes, although values points at floats. A negative count gives length 0.
    const size_t length = count > 0 ? elementBytes * static_cast<size_t>(count) : 0;
    ShaderProgram_WriteUniform(program, index, values, length, s_shaderCurrent->type);
    return true;
}

// Needs a current shader; Shader_Apply checks that first. If the shader has no program, each write
// below ends in Target and does nothing.
void WriteEngineUniforms()
{
    const int32_t* slots = s_shaderCurrent->engineUniforms;
    Shader_WriteMatrices();
    s_baseTextureStage = s_shaderCurrent->baseTextureSampler;
    // A game's shader gets the lights as the light built-ins keep them.
    const LightSettings& settings = g_LightSettings;
    float ambient[4], direction[32], posRange[32], colour[32];
    // The packed colour is split from its lowest byte up, each byte scaled to 0 to 1. An ambient
    // of 0x00FF8000 gives 0, about 0.502, 1 and 0.
    for (int i = 0; i < 4; ++i)
        ambient[i] = static_cast<float>(settings.ambient >> (8 * i) & 0xFF) / 255.0f;
    // The lights are flattened to four floats each, so component 3 of light 2 lands at 4 * 2 + 3 =
    // 11. Multiplying the colour by enabled turns a light with enabled 0 black, so the shader
    // needs no separate switch for it.
    for (int l = 0; l < 8; ++l) {
        const LightSetting& light = settings.lights[l];
        for (int i = 0; i < 4; ++i) {
            direction[4 * l + i] = light.direction[i];
            posRange[4 * l + i] = light.position[i];
            colour[4 * l + i] = light.colour[i] * light.enabled;
        }
    }
    // A game shader need not declare all of these; a slot of -1 makes its write return false, and
    // the result is ignored on purpose of that.
    Shader_SetUniformFArray(slots[SHADER_UNIFORM_AMBIENT], 4, ambient);
    Shader_SetUniformFArray(slots[SHADER_UNIFORM_LIGHTS_DIRECTION], 32, direction);
    Shader_SetUniformFArray(slots[SHADER_UNIFORM_LIGHTS_COLOUR], 32, colour);
    Shader_SetUniformFArray(slots[SHADER_UNIFORM_LIGHTS_POSRANGE], 32, posRange);
    const double lighting[4] = {settings.lighting ? 1.0 : 0.0, 0, 0, 0};
    Shader_SetUniformI(slots[SHADER_UNIFORM_LIGHTING_ENABLED], 1, lighting);
}

}  // namespace

bool Shader_Add(const ShaderEntry& entry, const char** why)
{
    // The block starts zeroed, which leaves errorText null. The index fields are then set to -1 by
    // hand, because 0 is a valid program, sampler and uniform index.
    ShaderResource* resource = static_cast<ShaderResource*>(MEM_ALLOC_CLEAR(sizeof(ShaderResource)));
    resource->name = entry.name;
    resource->type = entry.type;
    resource->program = -1;
    resource->baseTextureSampler = -1;
    for (int32_t& slot : resource->engineUniforms)
        slot = -1;
    resource->attributeCount = entry.attributeCount;
    // Only the pointer array belongs to the resource. The attribute strings, like the name, stay
    // in the loaded data file, so FreeResource frees the array but not the strings.
    if (entry.attributeCount > 0) {
        resource->attributes = static_cast<const char**>(MEM_ALLOC_CLEAR(sizeof(const char*) * entry.attributeCount));
        for (uint32_t i = 0; i < entry.attributeCount; ++i)
            resource->attributes[i] = entry.attributes[i];
    }
    bool badBlob = false;
    // A shader that failed to compile or link is still appended, so the shaders after it keep the
    // ids scripts expect. Only a malformed blob stops the add.
    if (!CreateProgram(resource, entry, &badBlob)) {
        if (badBlob) {
            *why = "a compiled blob is malformed";
            FreeResource(resource);
            return false;
        }
        // Ensures that each shader appended without a program has an error text, which
        // Shader_ReportError and shader_is_compiled depend on.
        if (resource->errorText == nullptr) {
            DebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                 entry.name != nullptr ? entry.name : "");
            SetError(resource, "Invalid shader", 0);
        }
    }
    MemReallocPtr(s_shaders, sizeof(ShaderResource*) * static_cast<size_t>(s_count + 1), __FILE__, __LINE__);
    resource->index = s_count;
    s_shaders[s_count++] = resource;
    return true;
}

void Shader_FreeAll()
{
    for (int32_t i = 0; i < s_count; ++i)
        FreeResource(s_shaders[i]);
    MemFree(s_shaders);
    s_shaders = nullptr;
    s_count = 0;
    // Both pointers refer to resources just freed, so they must be cleared with the table.
    s_shaderCurrent = s_wanted = nullptr;
    s_changed = false;
    s_baseTextureStage = 0;
}

int32_t Shader_Count()
{
    return s_count;
}

ShaderResource* Shader_Get(int32_t index)
{
    return index >= 0 && index < s_count ? s_shaders[index] : nullptr;
}

bool Shader_Exists(int32_t index)
{
    return Shader_Get(index) != nullptr;
}

int32_t Shader_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < s_count; ++i) {
        if (s_shaders[i]->name != nullptr && strcmp(s_shaders[i]->name, name) == 0)
            return i;
    }
    return -1;
}

void Shader_SetWanted(ShaderResource* resource)
{
    if (resource == s_wanted)
        return;
    s_wanted = resource;
    // Compared with the applied shader, not the previous wish: going from A to B and back to A
    // before an apply ends with false, and no work is done.
    s_changed = s_wanted != s_shaderCurrent;
}

ShaderResource* Shader_Wanted()
{
    return s_wanted;
}

void Shader_SetCurrent(int32_t index)
{
    ShaderResource* resource = nullptr;
    if (index != -1) {
        resource = Shader_Get(index);
        if (resource == nullptr) {
            ReportRuntimeError("Illegal shader handle", false);
            return;
        }
    }
    // Selecting the shader already in force leaves s_changed false, so it causes neither a flush
    // nor a repeat of its error report.
    Shader_SetWanted(resource);
    if (s_changed)
        Shader_Apply();
}

void Shader_Apply()
{
    // Vertices queued so far are flushed before the current shader is replaced, so that they are
    // not drawn with the new one.
    VertexBuilder_Flush();
    s_shaderCurrent = s_wanted;
    s_changed = false;
    Shader_ReportError(s_shaderCurrent);
    if (s_shaderCurrent == nullptr) {
        s_baseTextureStage = 0;
        return;
    }
    WriteEngineUniforms();
}

bool Shader_Changed()
{
    return s_changed;
}

ShaderProgram* Shader_CurrentProgram()
{
    return ProgramOf(s_shaderCurrent);
}

int32_t Shader_BaseTextureStage()
{
    return s_baseTextureStage;
}

void Shader_WriteMatrices()
{
    if (s_shaderCurrent == nullptr)
        return;
    // Matrix number kind starts at float 16 * kind, giving 80 floats that go up in a single write
    // as five elements.
    float matrices[5 * 16];
    for (int kind = 0; kind < 5; ++kind)
        memcpy(matrices + 16 * kind, Graphics_GetMatrix(kind).m, sizeof(float) * 16);
    Shader_SetUniformMatrixArray(s_shaderCurrent->engineUniforms[SHADER_UNIFORM_MATRICES], 5, matrices);
}

void Shader_ReportError(const ShaderResource* resource)
{
    if (resource == nullptr || resource->errorText == nullptr)
        return;
    // The event context names this shader while the error is reported, with the last field true
    // for the pixel stage, and returns to its former value when the scope ends. The event's index
    // and step are carried over.
    const ScopedRestore context(CurrentEventContext,
                                EventContext{EVENT_CONTEXT_SHADER, CurrentEventContext.index, CurrentEventContext.step,
                                             resource->name, resource->errorStage == 1});
    ReportRuntimeError(resource->errorText, false);
}

bool Shader_SetUniformFVec(int32_t index, int32_t count, const double values[4])
{
    return WriteFour<float>(index, count, values);
}

bool Shader_SetUniformI(int32_t index, int32_t count, const double values[4])
{
    return WriteFour<int32_t>(index, count, values);
}

bool Shader_SetUniformFArray(int32_t index, int32_t count, const float* values)
{
    return WriteArray(index, count, values, sizeof(float));
}

bool Shader_SetUniformIArray(int32_t index, int32_t count, const int32_t* values)
{
    return WriteArray(index, count, values, sizeof(int32_t));
}

bool Shader_SetUniformMatrixArray(int32_t index, int32_t count, const float* matrices)
{
    return WriteArray(index, count, matrices, 16 * sizeof(float));
}
