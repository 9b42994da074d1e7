// The instance-id table: instance id -> instance, a chained hash table of 512
// buckets made at start-up. Instances are known here by their root interface;
// the table does not own them until InstanceIdMap_DeleteAll deletes them at
// shutdown.
#pragma once

#include "vm/HashTable.h"
#include "vm/ObjectBase.h"

class CInstance;

extern HashTable<CInstanceBase> InstanceIdMap;

// The instance of the id; null for a negative id or an id the table does
// not hold.
CInstance* InstanceIdMap_Find(int32_t id);

// Deletes every instance of the table through its virtual destructor and
// empties the table.
void InstanceIdMap_DeleteAll();
