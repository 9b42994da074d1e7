// The instance-id table.
#include "vm/InstanceIdMap.h"

HashTable<CInstanceBase> InstanceIdMap(512);

void InstanceIdMap_DeleteAll()
{
    // Each chain is detached before its instances are deleted, so an
    // instance's destructor may look the table up or remove itself.
    InstanceIdMap.Clear(HashClearMode::Delete);
}
