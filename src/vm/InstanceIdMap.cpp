// The instance-id table.
#include "vm/InstanceIdMap.h"

#include "vm/InstanceRecord.h"

HashTable<CInstanceBase> InstanceIdMap(512);

void InstanceIdMap_DeleteAll()
{
    // Each chain is detached before its instances are deleted, so an
    // instance's destructor may look the table up or remove itself.
    InstanceIdMap.Clear(HashClearMode::Delete);
}

CInstance* InstanceIdMap_Find(int32_t id)
{
    if (id < 0)
        return nullptr;
    // Only instances enter the instance-id table.
    return Object_AsSelf(static_cast<NBObjectBase*>(InstanceIdMap.Find(id)));
}
