// The id table of maps: ids, making, destroying, counting, and the builders
// that make and fill a map from native code.
#include "ds/DsMap.h"
#include "ds/DsTables.h"

#include <cstdarg>

int32_t DsMap_AllocId()
{
    DsMutexGuard lock;
    return DsMaps.AllocId();
}

CDS_Map* DsMap_GetById(int32_t id)
{
    DsMutexGuard lock;
    return DsMaps.Get(id);
}

int32_t DsMap_Create(int32_t bucketCount)
{
    CDS_Map* map = new CDS_Map(bucketCount);
    DsMutexGuard lock;
    return DsMaps.Store(map);
}

void DsMap_Destroy(int32_t id)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMaps.Get(id);
    if (map == nullptr)
        return;
    DsMaps.Free(id);
    delete map;
}

int32_t DsMap_LiveCount()
{
    DsMutexGuard lock;
    return DsMaps.LiveCount();
}

namespace {

// Adds key and value (both released here) to the map of the id, under
// DsMutex: false when the key was present or the id names no map.
bool AddPair(int32_t id, ScriptValue* key, ScriptValue* value)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMaps.Get(id);
    const bool added = map != nullptr && map->Add(key, value);
    ReleaseValue(key);
    ReleaseValue(value);
    return added;
}

}  // namespace

int32_t DsMap_CreateWithEntries(int32_t count, ...)
{
    // Filled before it is reachable, so only the id step needs the lock.
    auto* map = new CDS_Map(DS_MAP_DEFAULT_BUCKETS);
    va_list entries;
    va_start(entries, count);
    for (int32_t i = 0; i < count; ++i) {
        const char* key = va_arg(entries, const char*);
        const double real = va_arg(entries, double);
        const char* text = va_arg(entries, const char*);
        map->AddStringKey(key, real, text);
    }
    va_end(entries);
    DsMutexGuard lock;
    const int32_t id = DsMap_AllocId();
    if (id < 0) {
        delete map;
        return -1;
    }
    DsMaps.slots[id] = map;
    return id;
}

bool DsMap_AddDouble(int32_t id, const char* key, double value)
{
    ScriptValue k;
    ScriptValue v;
    MakeStringValue(&k, key != nullptr ? key : "");
    DsValue_SetZero(&v);
    v.real = value;
    return AddPair(id, &k, &v);
}

bool DsMap_AddString(int32_t id, const char* key, const char* value)
{
    ScriptValue k;
    ScriptValue v;
    MakeStringValue(&k, key != nullptr ? key : "");
    MakeStringValue(&v, value != nullptr ? value : "");
    return AddPair(id, &k, &v);
}

bool DsMap_TryAddReal(int32_t id, const char* key, double value)
{
    if (key == nullptr)
        return false;
    DsMutexGuard lock;
    CDS_Map* map = DsMaps.Get(id);
    if (map == nullptr)
        return false;
    map->AddStringKey(key, value, nullptr);
    return true;
}
