// Fuzz target: the game data file, loaded from memory through the header
// pass, the chunk readers (the rooms and their layers read by the room
// layer, as the program reads them) and the preparation steps (no window),
// once with the bytecode the file holds and once bound to compiled routines,
// as a game of either kind loads it. Every code entry the file holds then
// goes through the checks that run before bytecode runs. The game's own code
// is not run: a file's code may loop for ever, as a game may.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "audio/SoundHardware.h"
#include "data/CodeChunks.h"
#include "data/Constants.h"
#include "data/GameDataBlock.h"
#include "data/GameDataFile.h"
#include "data/Header.h"
#include "room/RoomDataServices.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/RunnerState.h"
#include "vm/ScriptValue.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

void Answer(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    ReleaseValue(result);
    result->kind = KIND_NUMBER;
    result->flags = 0;
    result->real = 42.0;
}

void NoRoutine(CInstance*, CInstance*) {}

// Compiled routines for the first code entries, as a game built with them
// binds its code entries by index.
void FillCompiled(CompiledCodeInterface* record)
{
    static CompiledCodeEntry table[33];
    for (int i = 0; i < 32; ++i)
        table[i] = {"gml_Object_fuzz", NoRoutine, nullptr};
    table[32] = {nullptr, nullptr, nullptr};
    static CompiledVariableName variables[] = {{"score", -1}, {nullptr, 0}};
    static CompiledBuiltinName builtins[] = {{"answer", -1}, {nullptr, 0}};
    record->globalCount = 4;
    record->instanceCount = 4;
    record->codeEntryCount = 32;
    record->variableNames = variables;
    record->builtinNames = builtins;
    record->scriptTable = table;
}

void CheckEveryCodeEntry()
{
    for (int32_t i = 0; i < CodeChunks.entryCount; ++i) {
        const CodeEntryInfo& entry = CodeChunks.entries[i];
        auto* buffer =
            new VMBuffer(entry.bytecode, entry.length, entry.localCount, entry.argWord, entry.startOffset, true);
        VMBuffer_Prepare(buffer, entry.name);
        delete buffer;
    }
}

void Load(const uint8_t* data, size_t size, bool compiled)
{
    BuiltinFunction_Register("answer", Answer, 1, 0);
    MemFree(CompiledInterface);
    CompiledInterface = static_cast<CompiledCodeInterface*>(MEM_ALLOC_CLEAR(sizeof(CompiledCodeInterface)));
    if (compiled)
        FillCompiled(CompiledInterface);
    HasCompiledGameCode = Code_HasCompiledCode();
    // The loader patches the file in place.
    std::vector<uint8_t> file(data, data + size);
    const auto length = static_cast<uint32_t>(size);
    if (ScanChunks(file.data(), length) && ProcessChunks(file.data(), length)) {
        CodeChunks.globalInitCount = 0;
        if (PrepareGame())
            CheckEveryCodeEntry();
    }
    // A file that chose the audio engine started it at preparation; it ends
    // before the file it plays from, as at the program's end.
    Sound_Quit();
    FreeGameData();
    if (CodeListCount != 0) {
        fprintf(stderr, "%d code objects outlived the load\n", CodeListCount);
        abort();
    }
    Constants_FreeAll();
    BuiltinFunction_FreeAll();
    Variables_FreeGlobal();
    VarId_FreeTables();
    BuiltinVariables_Clear();
    GameData_ClearFailure();
    NBObjectBase::ReleaseFreeList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    FillRoomDataServices();
    // No sound card: files that start the audio engine mix on the null
    // device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (size > UINT32_MAX)
        return 0;
    Load(data, size, false);
    Load(data, size, true);
    return 0;
}
