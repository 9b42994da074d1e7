// Object definitions and the object table.
#include "vm/GameObject.h"

#include "vm/ScriptString.h"

HashTable<CObject> ObjectIndexMap(512);

CObject::CObject(int32_t index, const char* name) : m_index(index), m_name(VM_StrDup(name)) {}

CObject::~CObject()
{
    MemFree(m_name);
}

void* CObject::operator new(size_t size)
{
    void* block = MEM_ALLOC(size);
    if (block == nullptr)
        FatalOutOfMemory(size);
    return block;
}

void CObject::operator delete(void* block)
{
    MemFree(block);
}

bool CObject::HasAncestor(int32_t index) const
{
    // A chain longer than the table can only be a loop of parents.
    int32_t steps = ObjectIndexMap.Count();
    for (const CObject* parent = ObjectIndexMap_Find(m_parentIndex); parent != nullptr && steps-- > 0;
         parent = ObjectIndexMap_Find(parent->m_parentIndex)) {
        if (parent->m_index == index)
            return true;
    }
    return false;
}

CObject* ObjectIndexMap_Find(int32_t index)
{
    if (index < 0)
        return nullptr;
    return ObjectIndexMap.Find(index);
}

const char* Object_GetName(int32_t index)
{
    const CObject* object = ObjectIndexMap_Find(index);
    return object != nullptr && object->m_name != nullptr ? object->m_name : "<undefined>";
}
