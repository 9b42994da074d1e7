// Nested ownership between lists and maps: which container may own which,
// adopting, destroying owned children, and forgetting links when one dies.
#include "ds/DsNest.h"

#include "ds/DsList.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"

namespace {

template <typename T>
void ForgetOwner(DsIdTable<T>& table, const CDS_Nestable* dying)
{
    for (int32_t i = 0; i < table.count; ++i)
        if (table.slots[i] != nullptr && table.slots[i]->m_owner == dying)
            table.slots[i]->m_owner = nullptr;
}

}  // namespace

CDS_Nestable* DsNest_Child(uint32_t mark, int32_t id)
{
    if (mark == DS_MARK_MAP)
        return DsMap_GetById(id);
    if (mark == DS_MARK_LIST)
        return DsLists.Get(id);
    return nullptr;
}

bool DsNest_CanOwn(const CDS_Nestable* holder, const CDS_Nestable* child)
{
    if (child == nullptr)
        return false;
    // Ownership is a forest: walking up from the holder ends at a root.
    for (const CDS_Nestable* up = holder; up != nullptr; up = up->m_owner)
        if (up == child)
            return false;
    return true;
}

void DsNest_Adopt(CDS_Nestable* holder, CDS_Nestable* child)
{
    if (child->m_owner == holder)
        return;
    if (child->m_owner != nullptr)
        --child->m_owner->m_childCount;
    child->m_owner = holder;
    ++holder->m_childCount;
}

bool DsNest_ValueId(const ScriptValue* value, int32_t* id)
{
    double real;
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        real = value->real;
        break;
    case KIND_INT32:
        real = value->i32;
        break;
    case KIND_INT64:
        real = static_cast<double>(value->i64);
        break;
    default:
        return false;
    }
    if (!(real >= 0.0 && real < 2147483648.0))
        return false;
    *id = static_cast<int32_t>(real);
    return true;
}

void DsNest_DestroyMarked(const CDS_Nestable* holder, const ScriptValue* value)
{
    const uint32_t marks = value->kind & DS_MARKS;
    if (marks == 0)
        return;
    int32_t id;
    if (!DsNest_ValueId(value, &id))
        return;
    if ((marks & DS_MARK_MAP) != 0) {
        CDS_Map* map = DsMaps.Get(id);
        if (map != nullptr && map->m_owner == holder)
            DsMap_Destroy(id);
    }
    if ((marks & DS_MARK_LIST) != 0) {
        CDS_List* list = DsLists.Get(id);
        if (list != nullptr && list->m_owner == holder)
            DsList_Destroy(id);
    }
}

void DsNest_Detach(CDS_Nestable* dying)
{
    DsMutexGuard lock;
    if (dying->m_owner != nullptr) {
        --dying->m_owner->m_childCount;
        dying->m_owner = nullptr;
    }
    if (dying->m_childCount > 0) {
        ForgetOwner(DsLists, dying);
        ForgetOwner(DsMaps, dying);
        dying->m_childCount = 0;
    }
}
