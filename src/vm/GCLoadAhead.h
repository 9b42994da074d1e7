// Loads ahead of the collector's walks over unreachable objects: the search
// for dispose methods and the free on the main thread, the collector
// thread's clearing of a batch, the marking's pops, the promotion's walk.
// Those objects lie anywhere in memory, and each was a cache miss, then its
// member map and the map's entries more, waited for one after another: most
// of the search's and the free's time in games that drop hundreds of
// thousands of objects.
#pragma once

#include <cstdint>

#include "vm/ObjectBase.h"

// How many items ahead of a walk its objects are loaded.
inline constexpr int32_t kGCLoadAhead = 16;

// Inlined where they are used: on their own, made of loads and prefetches
// alone, the compiler takes them for functions without effects and drops
// their calls.
[[gnu::always_inline]] inline void GCLoad_Object(const NBObjectBase* object)
{
    __builtin_prefetch(object);
    __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
}

// Loads the object kGCLoadAhead items on of a walk standing at item `at` of
// `count` (`objectAt` gives an item's object, or null).
template <typename ObjectAt>
[[gnu::always_inline]] inline void GCLoad_ObjectAhead(int32_t at, int32_t count, ObjectAt objectAt)
{
    if (at + kGCLoadAhead < count) {
        if (const NBObjectBase* object = objectAt(at + kGCLoadAhead))
            GCLoad_Object(object);
    }
}

// Loads, for a walk standing at item `at` of `list` (`objectAt` gives an
// item's object, or null), the object kGCLoadAhead items on, the member map of
// the one half as far on and the map's entries a quarter as far on: each
// level reads what the one before brought in a few items earlier. (The
// members' slots an eighth as far on as well: a tenth less of the sweep's
// time beside a 200,000-node graph, but 4 % more of a small heap's ticks.)
template <typename List, typename ObjectAt>
[[gnu::always_inline]] inline void GCLoad_Ahead(const List& list, int32_t at, ObjectAt objectAt)
{
    constexpr int32_t kAhead = kGCLoadAhead;
    GCLoad_ObjectAhead(at, list.count, [&](int32_t i) { return objectAt(list[i]); });
    if (at + kAhead / 2 < list.count) {
        const NBObjectBase* object = objectAt(list[at + kAhead / 2]);
        if (object != nullptr && object->m_memberMap != nullptr)
            __builtin_prefetch(object->m_memberMap);
    }
    if (at + kAhead / 4 < list.count) {
        const NBObjectBase* object = objectAt(list[at + kAhead / 4]);
        if (object != nullptr && object->m_memberMap != nullptr)
            __builtin_prefetch(object->m_memberMap->Entries());
    }
}
