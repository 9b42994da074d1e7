// The value-stack writes that are not inline: putting a value made in a
// local, or a counted copy, onto the stack, and the size of an entry class.
#include "vm/Stack.h"

#include <new>

#include "vm/Code.h"
#include "vm/ScriptArray.h"

int32_t Stack_EntrySize(uint8_t entryClass)
{
    return entryClass == STACK_ENTRY_WITH ? VM_WITH_RECORD_SIZE : Bytecode_EntrySize(entryClass);
}

void Stack_PutValue(uint8_t* p, ScriptValue* local)
{
    if (local->Kind() == KIND_ARRAY && local->arr != nullptr && local->arr->owner == local)
        local->arr->owner = nullptr;
    Stack_WriteValue(p, local);
}

void Stack_PutCopy(uint8_t* p, const ScriptValue* source)
{
    alignas(ScriptValue) unsigned char storage[sizeof(ScriptValue)];
    auto* copy = new (storage) ScriptValue(*source);
    if (copy->Kind() == KIND_ARRAY && copy->arr != nullptr && copy->arr->owner == source)
        copy->arr->owner = nullptr;
    Stack_WriteValue(p, copy);
}
