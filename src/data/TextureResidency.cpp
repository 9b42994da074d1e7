// Texture residency as the prefetch and flush built-ins of sprites and
// backgrounds share it: emptying the draw batch, and the walk of a *_multi
// row's array of indices.
//
// Invariants:
// - The batch is drawn before any texture is flushed, never after: vertices
//   queued earlier in the frame may still sample the texture.
// - A *_multi walk touches nothing unless its argument is a one-row array;
//   then each number entry is handed on once, in array order, and an entry
//   of another kind is reported and passed over without ending the walk.
#include "data/TextureResidency.h"

#include "console/Console.h"
#include "render/GPUTexture.h"
#include "render/VertexBuilder.h"
#include "vm/Results.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

void TextureResidency_FlushBatch()
{
    VertexBuilder_Flush();
}

void TextureResidency_Multi(ScriptValue* result, int argCount, ScriptValue* args, const char* name, bool flush,
                            void (*visit)(int32_t index, const char* name, TextureAction action))
{
    Result_SetReal(result, -1.0);
    if (argCount < 1)
        return;
    if (args[0].Kind() != KIND_ARRAY) {
        DebugConsole->Output("%s: parameter should be array of sprite indices\n", name);
        return;
    }
    const ScriptArray* array = args[0].arr;
    if (array == nullptr || array->rowCount != 1) {
        DebugConsole->Output("%s: array parameter invalid\n", name);
        return;
    }
    if (flush)
        TextureResidency_FlushBatch();
    const TextureAction action = flush ? GPUTexture_Flush : GPUTexture_Prefetch;
    const ScriptArrayRow& row = array->rows[0];
    for (int32_t i = 0; i < row.length; ++i) {
        const ScriptValue& entry = row.values[i];
        if (entry.Kind() != KIND_NUMBER) {
            DebugConsole->Output("%s: array entry %d has wrong type\n", name, i);
            continue;
        }
        visit(ValueToInt32(&entry), name, action);
    }
    Result_SetReal(result, 0.0);
}
