// The shader built-ins: selecting shaders, finding and setting their
// uniforms and samplers, binding textures to sampler stages and asking
// texel sizes. The uniform setters act on the current shader (Shader.h).
// Main thread only.
#pragma once

class CInstance;
struct ScriptValue;

void Shader_RegisterFunctions();

// shader_set and shader_reset, which the layer drawing calls for layer
// shaders.
void F_ShaderSet(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ShaderReset(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
