// What the sprite and background prefetch/flush built-ins share: emptying
// the draw batch and walking the array the *_multi rows take.
#pragma once

#include <cstdint>

struct GPUTexture;
struct ScriptValue;

using TextureAction = void (*)(GPUTexture*);

// Draws what is queued, since queued vertices may still sample a texture
// about to be flushed.
void TextureResidency_FlushBatch();

// The body of a *_multi row: answers -1 unless args[0] is a one-row array;
// otherwise flushes the batch first when asked, hands every number entry to
// visit (a wrongly typed entry gets a console line and is passed over) and
// answers 0.
void TextureResidency_Multi(ScriptValue* result, int argCount, ScriptValue* args, const char* name, bool flush,
                            void (*visit)(int32_t index, const char* name, TextureAction action));
