// The script chunk and Script_Prepare.
#include "data/Scripts.h"

#include <cstdio>

#include "data/CodeChunks.h"
#include "data/GameDataBlock.h"
#include "vm/Code.h"
#include "vm/GC.h"
#include "vm/InstanceRecord.h"
#include "vm/RuntimeError.h"
#include "vm/Script.h"
#include "vm/ScriptValue.h"
#include "vm/Variables.h"

// Fills the virtual machine's script table from the chunk and later makes its entries runnable.
// SCPT_Load stores each script with its code index, or with source text when no bytecode is
// present, so the code chunks must be known before it runs. Script_Prepare then walks the same
// table to compile, and needs the global object for the initialisation code it executes.
bool SCPT_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("SCPT");
    uint32_t count = 0;
    uint32_t offsets = 0;
    if (!reader.ChunkList(payload, length, &count, &offsets))
        return false;
    Script_SetSlotCount(0);
    Script_SetSlotCount(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataReader::RawU32(offsets + 4 * i);
        // Only the slot stays empty: i still advances, so later scripts keep their chunk index.
        if (record == 0)
            continue;
        char what[48];
        snprintf(what, sizeof what, "script %u", i);
        const char* name = nullptr;
        // The range check comes first because both words of the record, 8 bytes, are read straight
        // from the file afterwards.
        if (!reader.Range(record, 8, what) || !reader.Text(DataReader::RawU32(record), &name, what))
            return false;
        // Without any code the second word is the script's source text.
        const char* text = nullptr;
        if (!Code_HasAnyCode() && !reader.Text(DataReader::RawU32(record + 4), &text, what))
            return false;
        auto* script = new CScript("");
        script->LoadFromChunk(name, DataReader::RawI32(record + 4), text);
        Script_Put(static_cast<int32_t>(i), script, name);
    }
    return true;
}

// Compiling stops at the first script that fails, before any game code has run.
bool Script_Prepare()
{
    for (int32_t i = 0; i < Script_Count(); ++i) {
        CScript* script = Script_Get(i);
        if (script == nullptr || script->Compile())
            continue;
        char message[1024];
        snprintf(message, sizeof message, "COMPILATION ERROR in Script: %s\n%s", Script_GetName(i),
                 Script_LastCompileError());
        ShowErrorMessage(message, true);
        return false;
    }
    // The global initialisation code runs with the global object as self
    // and other: what it sets on self are globals.
    CInstance* global = Object_AsSelf(GlobalObject);
    for (int32_t i = 0; i < CodeChunks.globalInitCount; ++i) {
        CCode code(CodeChunks.globalInit[i], 0);
        ScriptValue result;
        // The result starts as undefined and is released after each run, so nothing a piece of
        // code returns is kept.
        SetValueUndefined(&result);
        Code_ExecuteOrReport(global, global, &code, &result, 0);
        ReleaseValue(&result);
    }
    if (GC_Enabled()) {
        for (int32_t i = 0; i < Script_Count(); ++i) {
            const CScript* script = Script_Get(i);
            if (script == nullptr || script->code == nullptr || script->code->startOffset != 0)
                continue;
            ScriptValue result;
            SetValueUndefined(&result);
            Script_Execute(i, global, global, &result, nullptr);
            ReleaseValue(&result);
        }
    }
    return true;
}
