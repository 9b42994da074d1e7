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
