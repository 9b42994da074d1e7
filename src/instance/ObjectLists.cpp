// Per-event object lists, the collision pair list, objects' instance lists
// and the parent-cycle check.
#include "instance/ObjectLists.h"

#include <vector>

#include "data/Header.h"
#include "data/Objects.h"
#include "instance/CollisionTree.h"
#include "instance/Events.h"
#include "vm/GameObject.h"
#include "vm/MemoryManager.h"

namespace {

struct IndexArray {
    int32_t* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// Subtypes listed per type; 0 for the types without lists (collision,
// trigger, clean up).
constexpr int32_t kListedSubtypes[EV_TYPE_COUNT] = {1, 1, 13, 17, 0, 129, 129, 129, 78, 129, 129, 0, 0, 129, 1};

IndexArray s_lists[EV_TYPE_COUNT][OBJECT_LIST_SUBTYPES];
CollisionPair* s_objectListsPairs = nullptr;
int32_t s_pairCount = 0;
int32_t s_pairCapacity = 0;

// Arrays grow by 5 entries at a time.
void AppendIndex(IndexArray& array, int32_t index)
{
    if (array.count == array.capacity) {
        const int32_t capacity = array.capacity + 5;
        const size_t size = sizeof(int32_t) * static_cast<size_t>(capacity);
        if (MEM_REALLOC_PTR(array.items, size) == nullptr)
            FatalOutOfMemory(size);
        array.capacity = capacity;
    }
    array.items[array.count++] = index;
}

void AppendPair(const CollisionPair& pair)
{
    if (s_pairCount == s_pairCapacity) {
        const int32_t capacity = s_pairCapacity + 5;
        const size_t size = sizeof(CollisionPair) * static_cast<size_t>(capacity);
        if (MEM_REALLOC_PTR(s_objectListsPairs, size) == nullptr)
            FatalOutOfMemory(size);
        s_pairCapacity = capacity;
    }
    s_objectListsPairs[s_pairCount++] = pair;
}

bool HasPair(int32_t a, int32_t b)
{
    for (int32_t n = 0; n < s_pairCount; ++n) {
        if (s_objectListsPairs[n].a == a && s_objectListsPairs[n].b == b)
            return true;
    }
    return false;
}

// Every descendant of the other object answers with the event too, down to
// where a closer entry exists.
void ExtendToDescendants(CObject* object, const CObject* other, CObjectEvent* event, int32_t depth)
{
    if (depth > ObjectIndexMap.Count())
        return;
    RobinHoodCursor cursor;
    while (CObject** child = const_cast<CObject*>(other)->m_children.IterateNext(cursor, nullptr)) {
        if (object->HasEvent(EV_COLLISION, (*child)->m_index))
            continue;
        object->AddInheritedEvent(EV_COLLISION, (*child)->m_index, event);
        ExtendToDescendants(object, *child, event, depth + 1);
    }
}

// A collision event with an object also answers for the object's
// descendants, and an object has its parent's collision events (built after
// the parent's own).
void BuildEventLists(CObject* object, int32_t depth)
{
    if ((object->m_flags & GAME_OBJECT_FLAG_EVENTS_BUILT) != 0 || depth > ObjectIndexMap.Count())
        return;
    CObject* parent = object->m_parent;
    if (parent != nullptr && (parent->m_flags & GAME_OBJECT_FLAG_EVENTS_BUILT) == 0)
        BuildEventLists(parent, depth + 1);
    struct Named {
        CObject* other;
        CObjectEvent* event;
    };
    std::vector<Named> named;
    object->ForEachEvent([&named](int32_t type, int32_t subtype, const ObjectEventEntry& entry) {
        CObject* other = type == EV_COLLISION ? ObjectIndexMap_Find(subtype) : nullptr;
        if (other != nullptr && other->m_children.Count() > 0)
            named.push_back({other, entry.event});
    });
    for (const Named& entry : named)
        ExtendToDescendants(object, entry.other, entry.event, 0);
    if (parent != nullptr) {
        parent->ForEachEvent([object](int32_t type, int32_t subtype, const ObjectEventEntry& entry) {
            if (type == EV_COLLISION && ObjectIndexMap_Find(subtype) != nullptr)
                object->AddInheritedEvent(EV_COLLISION, subtype, entry.event);
        });
    }
    object->m_flags |= GAME_OBJECT_FLAG_EVENTS_BUILT;
}

}  // namespace

void ObjectLists_Free()
{
    for (auto& row : s_lists) {
        for (IndexArray& array : row) {
            MemFree(array.items);
            array = IndexArray();
        }
    }
    MemFree(s_objectListsPairs);
    s_objectListsPairs = nullptr;
    s_pairCount = 0;
    s_pairCapacity = 0;
}

void ObjectLists_Build()
{
    ObjectLists_Free();
    const int32_t objectCount = Object_Count();
    // Parents may have changed since the last build: extend every object's
    // collision events again (entries already there stay).
    for (int32_t index = 0; index < objectCount; ++index) {
        if (CObject* object = ObjectIndexMap_Find(index))
            object->m_flags &= ~GAME_OBJECT_FLAG_EVENTS_BUILT;
    }
    for (int32_t index = 0; index < objectCount; ++index) {
        if (CObject* object = ObjectIndexMap_Find(index))
            BuildEventLists(object, 0);
    }
    for (int32_t type = 0; type < EV_TYPE_COUNT; ++type) {
        for (int32_t subtype = 0; subtype < kListedSubtypes[type]; ++subtype) {
            for (int32_t index = 0; index < objectCount; ++index) {
                const CObject* object = ObjectIndexMap_Find(index);
                if (object != nullptr && object->HasEvent(type, subtype))
                    AppendIndex(s_lists[type][subtype], index);
            }
        }
    }
    // With the collision tree the pass needs only the objects' pair flags;
    // the list itself serves the pass without the tree and physics.
    bool anyPhysics = false;
    for (int32_t i = 0; i < objectCount; ++i) {
        const CObject* object = ObjectIndexMap_Find(i);
        anyPhysics = anyPhysics || (object != nullptr && object->m_physics.enabled);
    }
    const bool listPairs = (Header.gameOptionFlags & (1ull << 57)) != 0 || anyPhysics || !CollisionTree_InUse();
    for (int32_t i = 0; i < objectCount; ++i) {
        CObject* a = ObjectIndexMap_Find(i);
        if (a == nullptr)
            continue;
        for (int32_t j = 0; j < objectCount; ++j) {
            CObject* b = ObjectIndexMap_Find(j);
            if (b == nullptr || !a->HasEvent(EV_COLLISION, j))
                continue;
            a->m_flags |= GAME_OBJECT_FLAG_IN_COLLISION_PAIR;
            b->m_flags |= GAME_OBJECT_FLAG_IN_COLLISION_PAIR;
            const int32_t low = i < j ? i : j;
            const int32_t high = i < j ? j : i;
            if (listPairs && !HasPair(low, high))
                AppendPair({low, high, ObjectIndexMap_Find(low), ObjectIndexMap_Find(high), true});
        }
    }
}

const int32_t* ObjectLists_Get(int32_t type, int32_t subtype, int32_t* count)
{
    if (type < 0 || type >= EV_TYPE_COUNT || subtype < 0 || subtype >= OBJECT_LIST_SUBTYPES) {
        *count = 0;
        return nullptr;
    }
    *count = s_lists[type][subtype].count;
    return s_lists[type][subtype].items;
}

int32_t ObjectLists_CollisionPairCount()
{
    return s_pairCount;
}

const CollisionPair* ObjectLists_CollisionPair(int32_t n)
{
    return n >= 0 && n < s_pairCount ? &s_objectListsPairs[n] : nullptr;
}

void Object_AddInstance(CObject* object, CInstance* instance)
{
    if (!object->m_instances.Add(instance))
        FatalOutOfMemory(sizeof(SLinkedList<CInstance>::Node));
    // The parent links are acyclic (a loop is refused at load), but a bound
    // keeps a chain edited at run time from looping.
    int32_t steps = ObjectIndexMap.Count() + 1;
    for (CObject* walk = object; walk != nullptr && steps-- > 0; walk = walk->m_parent) {
        if (!walk->m_withInstances.Add(instance))
            FatalOutOfMemory(sizeof(SLinkedList<CInstance>::Node));
    }
}

void Object_RemoveInstance(CObject* object, CInstance* instance)
{
    object->m_instances.Remove(instance);
    int32_t steps = ObjectIndexMap.Count() + 1;
    for (CObject* walk = object; walk != nullptr && steps-- > 0; walk = walk->m_parent)
        walk->m_withInstances.Remove(instance);
}
