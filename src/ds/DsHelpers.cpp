// Native helpers over the containers.
#include "ds/DsHelpers.h"

#include <cstdarg>

#include "ds/DsFunctions.h"
#include "ds/DsGrid.h"
#include "ds/DsList.h"
#include "ds/DsMap.h"
#include "ds/DsQueue.h"
#include "ds/DsTables.h"
#include "vm/Csv.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/Results.h"

namespace {

// Gives native code id-based access to maps, lists and queues, and turns CSV text into a grid.
// Most calls resolve the id through a lookup that reports a missing structure, build a temporary
// ScriptValue and hand it to the container. Where ownership must be recorded, the call goes
// through the script built-in instead, with arguments packed as a script would pass them. Map
// calls that touch a container directly hold DsMutex from lookup to use; list and queue calls take
// no lock here.
void MakeKey(ScriptValue* slot, const char* key)
{
    MakeStringValue(slot, key != nullptr ? key : "");
}

void MakeReal(ScriptValue* slot, double d)
{
    DsValue_SetZero(slot);
    slot->real = d;
}

// The map of the id, or null after the error report; the caller holds
// DsMutex.
CDS_Map* ValidMap(int32_t id)
{
    CDS_Map* map = DsMaps.Get(id);
    if (map == nullptr)
        ds_fn::NoStructure();
    return map;
}

CDS_List* ValidList(int32_t id)
{
    CDS_List* list = DsLists.Get(id);
    if (list == nullptr)
        ds_fn::NoStructure();
    return list;
}

// A negative id gives null silently, while any other id without a queue is also reported. Callers
// treat both as nothing to do.
CDS_Queue* Queue(int32_t id)
{
    if (id < 0)
        return nullptr;
    CDS_Queue* queue = DsQueues.Get(id);
    if (queue == nullptr)
        ds_fn::NoStructure();
    return queue;
}

// Appends a plain value to the list of the id (nothing for a bad id).
void AddToList(int32_t id, const ScriptValue* value)
{
    if (CDS_List* list = ValidList(id))
        list->Add(value);
}

}  // namespace

double Ds_MapCreate()
{
    return DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
}

void Ds_MapDestroy(int32_t id)
{
    DsMutexGuard lock;
    // This checks only the range, so the id of an already emptied slot still reaches
    // DsMap_Destroy.
    if (id < 0 || id >= DsMaps.count) {
        ds_fn::NoStructure();
        return;
    }
    DsMap_Destroy(id);
}

void Ds_MapClear(int32_t id)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsMaps.Get(id))
        map->Clear();
    else
        ds_fn::NoStructure();
}

void Ds_MapAddReal(int32_t id, const char* key, double value)
{
    DsMutexGuard lock;
    if (ValidMap(id) != nullptr)
        DsMap_AddDouble(id, key, value);
}

void Ds_MapAddInt(int32_t id, const char* key, int32_t value)
{
    Ds_MapAddReal(id, key, value);
}

// Keeps the value as a 64-bit integer rather than going through Ds_MapAddReal, since a double is
// exact only up to 2^53: 9007199254740993 would become 9007199254740992.
void Ds_MapAddInt64(int32_t id, const char* key, int64_t value)
{
    DsMutexGuard lock;
    CDS_Map* map = ValidMap(id);
    if (map == nullptr)
        return;
    ScriptValue k;
    ScriptValue v;
    MakeKey(&k, key);
    v.bits = 0;
    v.flags = 0;
    v.kind = KIND_INT64;
    v.i64 = value;
    map->Add(&k, &v);
    // Only the key can hold a string; the integer value has nothing to release.
    ReleaseValue(&k);
}

void Ds_MapAddString(int32_t id, const char* key, const char* value)
{
    DsMutexGuard lock;
    if (ValidMap(id) != nullptr)
        DsMap_AddString(id, key, value);
}

void Ds_MapAddList(int32_t id, const char* key, int32_t listId)
{
    ScriptValue args[3];
    MakeReal(&args[0], id);
    MakeKey(&args[1], key);
    MakeReal(&args[2], listId);
    ScriptValue result;
    F_ds_map_add_list(&result, nullptr, nullptr, 3, args);
    ReleaseValue(&result);
    ReleaseValue(&args[1]);
}

int32_t Ds_ListCreate()
{
    return DsList_Create();
}

void Ds_ListClear(int32_t id)
{
    if (CDS_List* list = ValidList(id))
        list->Clear();
}

void Ds_ListAddInt64(int32_t id, int64_t value)
{
    ScriptValue v;
    v.bits = 0;
    v.flags = 0;
    v.kind = KIND_INT64;
    v.i64 = value;
    AddToList(id, &v);
}

void Ds_ListAddReal(int32_t id, double value)
{
    ScriptValue v;
    MakeReal(&v, value);
    AddToList(id, &v);
}

// The id is stored as a plain real first and marked afterwards, because the built-in addresses the
// item by index.
void Ds_ListAddMap(int32_t id, int32_t mapId)
{
    CDS_List* list = ValidList(id);
    if (list == nullptr)
        return;
    ScriptValue v;
    MakeReal(&v, mapId);
    list->Add(&v);
    ScriptValue args[2];
    MakeReal(&args[0], id);
    // The new item is the last one: appending to a list of three gives size 4, so index 3 is
    // marked.
    MakeReal(&args[1], list->Size() - 1);
    ScriptValue result;
    F_ds_list_mark_as_map(&result, nullptr, nullptr, 2, args);
    ReleaseValue(&result);
}

int32_t Ds_QueueCreate()
{
    return DsQueue_Create();
}

// Entries are read by type, so callers must pass a real double and a real pointer for each: a
// count of 2 consumes four arguments, and an integer literal in either place is undefined
// behaviour.
void Ds_QueueEnqueue(int32_t id, int32_t count, ...)
{
    CDS_Queue* queue = Queue(id);
    if (queue == nullptr)
        return;
    va_list entries;
    va_start(entries, count);
    for (int32_t i = 0; i < count; ++i) {
        const double real = va_arg(entries, double);
        // Read even when the real is what gets queued, otherwise the next entry would start at the
        // wrong argument.
        void* pointer = va_arg(entries, void*);
        ScriptValue v;
        MakeReal(&v, real);
        if (pointer != nullptr) {
            v.kind = KIND_PTR;
            v.ptr = pointer;
        }
        queue->Enqueue(&v);
    }
    va_end(entries);
}

// An empty queue yields undefined, but a bad id leaves out untouched, so callers should initialise
// it.
void Ds_QueueDequeue(int32_t id, ScriptValue* out)
{
    CDS_Queue* queue = Queue(id);
    if (queue == nullptr)
        return;
    const ScriptValue* item = queue->Dequeue();
    if (item != nullptr)
        ds_fn::CopyOut(out, item, false);
    else
        Result_SetUndefined(out);
}

int32_t Ds_QueueSize(int32_t id)
{
    CDS_Queue* queue = Queue(id);
    return queue != nullptr ? queue->Size() : 0;
}

void Ds_QueueClear(int32_t id)
{
    if (CDS_Queue* queue = Queue(id))
        queue->Clear();
}

// ---------------------------------------------------------------------------
// CSV

namespace {

// Receives the parse: Begin makes the grid to size, then Cell fills it. Returning false from Begin
// signals that no grid could be made.
class GridFiller : public ICsvReceiver {
public:
    bool Begin(int32_t columns, int32_t rows) override
    {
        m_id = DsGrid_Create(columns, rows);
        m_grid = DsGrids.Get(m_id);
        return m_grid != nullptr;
    }
    void Cell(int32_t column, int32_t row, const char* text) override
    {
        // Cells outside the size given to Begin are dropped, and a null text leaves its cell as
        // the new grid had it.
        if (m_grid == nullptr || text == nullptr || !m_grid->Contains(column, row))
            return;
        ScriptValue v;
        MakeStringValue(&v, text);
        m_grid->SetCell(column, row, &v);
        ReleaseValue(&v);
    }
    int32_t Id() const { return m_grid != nullptr ? m_id : -1; }

private:
    int32_t m_id = -1;
    CDS_Grid* m_grid = nullptr;
};

}  // namespace

int32_t LoadCSV(const char* name)
{
    size_t size = 0;
    char* text = LoadSave_ReadSaveFile(name, &size);
    if (text == nullptr)
        text = LoadSave_ReadBundleFile(name, &size);
    if (text == nullptr)
        return -1;
    GridFiller filler;
    const bool read = CSV_Read(text, size, &filler);
    MemFree(text);
    const int32_t id = filler.Id();
    // A read that fails after Begin leaves a partly filled grid in the table, so both the object
    // and its slot are given up before returning -1.
    if (!read && id >= 0) {
        delete DsGrids.slots[id];
        DsGrids.Free(id);
        return -1;
    }
    return read ? id : -1;
}
