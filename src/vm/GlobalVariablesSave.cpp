// The globals' part of a saved game: the global slots' values and the
// variables' flag bytes.
#include "vm/Variables.h"

#include "vm/BuiltinFunction.h"
#include "vm/GC.h"
#include "vm/IBuffer.h"
#include "vm/ObjectBase.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/ValueSerialise.h"
#include "vm/VarId.h"
#include "vm/cArray.h"

namespace {

// Reads one s32 of a saved game; false when the buffer had none.
bool ReadSavedInt32(IBuffer* buffer, int32_t* out, bool* truth)
{
    ScriptValue read;
    const bool ok = buffer->Read(BUFFER_S32, &read) == 0;
    if (ok) {
        *out = GetArgInt32(&read, 0);
        if (truth != nullptr)
            *truth = GetArgBool(&read, 0);
    }
    ReleaseValue(&read);
    return ok;
}

int32_t GlobalSlotCount()
{
    return GlobalObject != nullptr && GlobalObject->m_slotCount > 0 ? GlobalObject->m_slotCount : 0;
}

// Reads the saved values into the global slots; false when one is missing.
bool LoadGlobalSlots(IBuffer* buffer, int32_t count)
{
    bool ok = true;
    GC_PushRoot(GlobalObject);
    for (int32_t i = 0; i < count && ok; ++i) {
        ScriptValue* slot = GlobalObject->SlotRef(i);
        ReleaseValue(slot);
        ok = ReadValueFromBuffer(slot, buffer);
    }
    GC_PopRoot();
    return ok;
}

// Reads the saved flag bytes: their count, at most the table's own size,
// then each as a truth value. A count of 0 leaves no table.
bool LoadFlags(IBuffer* buffer)
{
    int32_t count = 0;
    if (!ReadSavedInt32(buffer, &count, nullptr) || count < 0 || count > VARIABLE_FLAG_COUNT)
        return false;
    VariableFlags_Table().Free();
    if (count == 0)
        return true;
    if (!VariableFlags_Table().SetLength(count))
        FatalOutOfMemory(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t word = 0;
        bool truth = false;
        if (!ReadSavedInt32(buffer, &word, &truth))
            return false;
        *VariableFlags_Table().Get(i) = truth ? 1 : 0;
    }
    return true;
}

}  // namespace

void GlobalVariables_Save(IBuffer* buffer)
{
    const int32_t count = GlobalSlotCount();
    WriteBufferInt32(buffer, count);
    for (int32_t i = 0; i < count; ++i)
        WriteValueToBuffer(GlobalObject->SlotRef(i), buffer);
    const int32_t flagCount = VariableFlags_Table().Length();
    WriteBufferInt32(buffer, flagCount);
    for (int32_t i = 0; i < flagCount; ++i)
        WriteBufferInt32(buffer, *VariableFlags_Table().Get(i));
}

bool GlobalVariables_Check(IBuffer* buffer)
{
    int32_t count = 0;
    if (!ReadSavedInt32(buffer, &count, nullptr) || count != GlobalSlotCount())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue value;
        const bool read = ReadValueFromBuffer(&value, buffer);
        ReleaseValue(&value);
        if (!read)
            return false;
    }
    int32_t flagCount = 0;
    if (!ReadSavedInt32(buffer, &flagCount, nullptr) || flagCount < 0 || flagCount > VARIABLE_FLAG_COUNT)
        return false;
    for (int32_t i = 0; i < flagCount; ++i) {
        int32_t word = 0;
        if (!ReadSavedInt32(buffer, &word, nullptr))
            return false;
    }
    return true;
}

bool GlobalVariables_Load(IBuffer* buffer)
{
    // A save of another game (or another build of it) has another number of
    // globals: nothing of it is read, so no value lands past the slots.
    int32_t count = 0;
    if (!ReadSavedInt32(buffer, &count, nullptr) || count != GlobalSlotCount() || !LoadGlobalSlots(buffer, count) ||
        !LoadFlags(buffer)) {
        ReportError("Save game format has changed");
        return false;
    }
    return true;
}
