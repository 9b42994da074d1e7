// RobinHoodMap: open-addressing hash map with Robin Hood displacement.
//
// Invariants between the functions below:
// - the capacity is a power of two and mask = capacity - 1;
// - a stored hash is the key's hash masked to 31 bits and never 0, since 0
//   marks an empty entry (a key whose masked hash is 0 is stored under
//   kRobinHoodZeroHash instead);
// - an entry's displacement, (index - (hash & mask)) & mask, is how far it sits
//   behind its home slot; along any run of occupied entries a later entry is
//   never displaced by more than one slot beyond its predecessor, so a lookup
//   stops at the first resident that is displaced less than the probe distance;
// - the count stays at most grow threshold + 1, where the threshold is the
//   capacity times 0.6 computed in single precision and truncated (8 -> 4,
//   16 -> 9, 32 -> 19), so the map is never full of entries and every probe
//   loop ends.
//
// Three kinds of key, chosen by a key policy:
// - integer ids (member and variable ids, object indices), matched by hash and
//   key;
// - pointers (the collector's object sets), matched by hash and key;
// - texts (name maps): Insert matches by hash and the same pointer, FindIndex
//   by the hash alone, FindKey by the hash and then byte-wise text equality.
//
// The storage comes from the memory manager. Entry values and keys are copied
// as plain bytes, so both must be trivially copyable.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "vm/Hash.h"
#include "vm/MemoryManager.h"

// The stored hash of a key whose masked hash is 0. Any non-zero value does:
// the keys of both integer and pointer maps are compared as well, so the key
// that really hashes to this value stays distinct.
inline constexpr uint32_t kRobinHoodZeroHash = 0x7FFFFFFFu;

// Key policies. Each gives the full hash of a key, whether two keys are the
// same key for Insert, and whether FindIndex may answer on the hash alone.
template <typename K>
struct RobinHoodIntKey {
    static_assert(std::is_integral_v<K> && sizeof(K) <= 4, "integer keys are 32-bit ids");
    static uint32_t Hash(K key) { return IntKeyHash(static_cast<int32_t>(key)); }
    static bool SameKey(K a, K b) { return a == b; }
    static constexpr bool kFindByHashOnly = false;
    static constexpr bool kTextKey = false;
};

template <typename K>
struct RobinHoodPointerKey {
    static_assert(std::is_pointer_v<K>, "pointer keys");
    static uint32_t Hash(K key) { return PointerKeyHash(key); }
    static bool SameKey(K a, K b) { return a == b; }
    static constexpr bool kFindByHashOnly = false;
    static constexpr bool kTextKey = false;
};

// Text keys are zero-terminated texts that the map does not copy: the caller
// keeps every key text alive while it is in the map.
template <typename K>
struct RobinHoodTextKey {
    static_assert(std::is_same_v<K, const char*> || std::is_same_v<K, char*>, "text keys");
    static uint32_t Hash(K key) { return StringHash(key); }
    static bool SameKey(K a, K b) { return a == b; }
    static constexpr bool kFindByHashOnly = true;
    static constexpr bool kTextKey = true;
};

// The policy a map gets unless it names one: integers are ids, `const char*`
// is a text, any other pointer is an object pointer. A map of `char*` keys
// names its policy.
template <typename K>
using RobinHoodDefaultKey =
    std::conditional_t<std::is_integral_v<K>, RobinHoodIntKey<K>,
                       std::conditional_t<std::is_same_v<K, const char*>, RobinHoodTextKey<K>, RobinHoodPointerKey<K>>>;

// A walk through the map with a count of the entries seen so far.
struct RobinHoodCursor {
    int slot = 0;
    int visited = 0;
};

template <typename K, typename V, typename KeyPolicy = RobinHoodDefaultKey<K>>
class RobinHoodMap {
    static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                  "entries are moved as plain bytes");

public:
    struct Entry {
        V value;
        K key;
        uint32_t hash;  // 0: empty
    };

    // Capacity is rounded up to a power of two (at least 1).
    explicit RobinHoodMap(int capacity) : m_capacity(capacity) { Init(); }
    ~RobinHoodMap() { MemFree(m_entries); }
    RobinHoodMap(const RobinHoodMap&) = delete;
    RobinHoodMap& operator=(const RobinHoodMap&) = delete;

    // Makes the map empty with the current capacity, giving back any entries
    // it held. When the memory manager fails, the map is left empty with no
    // storage and the next Insert tries again.
    void Init()
    {
        MemFree(m_entries);
        m_entries = nullptr;
        int capacity = 1;
        while (capacity < m_capacity && capacity < kMaxCapacity)
            capacity *= 2;
        m_count = 0;
        m_entries = static_cast<Entry*>(MEM_ALLOC_CLEAR(sizeof(Entry) * static_cast<size_t>(capacity)));
        if (m_entries == nullptr) {
            m_capacity = 0;
            m_mask = 0;
            m_growThreshold = -1;
            return;
        }
        m_capacity = capacity;
        m_mask = capacity - 1;
        m_growThreshold = GrowThresholdFor(capacity);
    }

    // Adds the key or replaces the value of the key already held. False only
    // when the map is full and could not grow; the map is then unchanged.
    bool Insert(K key, V value)
    {
        if (m_count > m_growThreshold) {
            if (!Grow() && (m_entries == nullptr || m_count >= m_capacity))
                return false;
        }
        ++m_count;
        Place(HashOf(key), key, value);
        return true;
    }

    // Index of the key's entry, or -1.
    int FindIndex(K key) const
    {
        return Probe(HashOf(key),
                     [&](const Entry& e) { return KeyPolicy::kFindByHashOnly || KeyPolicy::SameKey(e.key, key); });
    }

    // Text maps: index of the entry whose text equals `text` byte for byte,
    // or -1. Entries with the same hash but another text are skipped.
    int FindKey(const char* text) const requires KeyPolicy::kTextKey
    {
        return Probe(HashOf(text), [&](const Entry& e) { return StringsEqual(e.key, text); });
    }

    // Doubles the capacity and places every entry again in slot order. False
    // when the memory manager fails; the map is then unchanged.
    bool Grow()
    {
        if (m_capacity >= kMaxCapacity)
            return false;
        return Resize(m_capacity > 0 ? m_capacity * 2 : 1);
    }

    // Makes the map empty keeping its storage, so that a map filled and
    // emptied again and again does not allocate anew.
    void Clear()
    {
        if (m_entries != nullptr)
            memset(static_cast<void*>(m_entries), 0, sizeof(Entry) * static_cast<size_t>(m_capacity));
        m_count = 0;
    }

    // Removes the entry at `index` by shifting the rest of its run back one
    // slot, so that no marker of a removed entry is left behind. An index
    // outside the map or of an empty entry is ignored.
    void EraseAt(int index)
    {
        if (index < 0 || index >= m_capacity || m_entries[index].hash == 0)
            return;
        const uint32_t mask = static_cast<uint32_t>(m_mask);
        uint32_t i = static_cast<uint32_t>(index);
        for (;;) {
            const uint32_t j = (i + 1) & mask;
            const Entry& next = m_entries[j];
            if (next.hash == 0 || ((j - next.hash) & mask) == 0)
                break;
            m_entries[i] = next;
            i = j;
        }
        m_entries[i].hash = 0;
        --m_count;
    }

    // The next entry in use at or after `position`, which moves past it; null
    // at the end. `outKey` may be null.
    V* Next(int& position, K* outKey)
    {
        const int i = NextUsed(position);
        if (i < 0) {
            position = m_capacity;
            return nullptr;
        }
        position = i + 1;
        if (outKey != nullptr)
            *outKey = m_entries[i].key;
        return &m_entries[i].value;
    }

    // Like Next, counting the entries seen; ends once `count` entries were
    // visited.
    V* IterateNext(RobinHoodCursor& cursor, K* outKey)
    {
        if (cursor.visited >= m_count)
            return nullptr;
        V* value = Next(cursor.slot, outKey);
        if (value != nullptr)
            ++cursor.visited;
        return value;
    }

    // Like Next, but the entry is also emptied and counted out. Only for
    // taking a whole map apart: the entries left behind no longer form valid
    // runs, so the map must be walked to its end (or Init) before any other
    // use. The returned value stays readable until the next Insert or Init.
    V* IterateNextForFree(int& position, K* outKey)
    {
        // Past the last entry in use the rest are empty: reading them costs
        // the cache misses of a larger map for nothing.
        if (m_count == 0) {
            position = m_capacity;
            return nullptr;
        }
        V* value = Next(position, outKey);
        if (value != nullptr) {
            m_entries[position - 1].hash = 0;
            --m_count;
        }
        return value;
    }

    // The n-th entry in use in slot order (counted from 0), or null.
    V* GetNthEntry(int n, K* outKey)
    {
        if (n < 0 || n >= m_count)
            return nullptr;
        for (int i = 0; i < m_capacity; ++i) {
            if (m_entries[i].hash == 0)
                continue;
            if (n-- == 0) {
                if (outKey != nullptr)
                    *outKey = m_entries[i].key;
                return &m_entries[i].value;
            }
        }
        return nullptr;
    }

    int Capacity() const { return m_capacity; }
    int Count() const { return m_count; }
    int Mask() const { return m_mask; }
    int GrowThreshold() const { return m_growThreshold; }
    Entry* Entries() { return m_entries; }
    const Entry* Entries() const { return m_entries; }

    // The hash the map stores for a key.
    static uint32_t HashOf(K key)
    {
        const uint32_t hash = KeyPolicy::Hash(key) & 0x7FFFFFFFu;
        return hash != 0 ? hash : kRobinHoodZeroHash;
    }

    static int GrowThresholdFor(int capacity) { return static_cast<int>(static_cast<float>(capacity) * 0.6f); }

private:
    // Places every entry again in slot order into new storage of
    // `newCapacity` entries (a power of two with room for them all).
    bool Resize(int newCapacity)
    {
        Entry* fresh = static_cast<Entry*>(MEM_ALLOC_CLEAR(sizeof(Entry) * static_cast<size_t>(newCapacity)));
        if (fresh == nullptr)
            return false;
        Entry* old = m_entries;
        const int oldCapacity = m_capacity;
        const int count = m_count;
        m_entries = fresh;
        m_capacity = newCapacity;
        m_mask = newCapacity - 1;
        m_growThreshold = GrowThresholdFor(newCapacity);
        for (int i = 0; i < oldCapacity; ++i) {
            if (old[i].hash != 0)
                Place(old[i].hash, old[i].key, old[i].value);
        }
        m_count = count;
        MemFree(old);
        return true;
    }

    // Walks the probe sequence of `hash` and returns the index of the first
    // entry with that hash that `matches` accepts; stops (-1) at an empty
    // entry or at a resident placed closer to its home than the probe.
    template <typename Match>
    int Probe(uint32_t hash, Match matches) const
    {
        if (m_count == 0)
            return -1;
        const uint32_t mask = static_cast<uint32_t>(m_mask);
        uint32_t i = hash & mask;
        for (uint32_t d = 0;; ++d) {
            const Entry& e = m_entries[i];
            if (e.hash == 0)
                return -1;
            if (e.hash == hash && matches(e))
                return static_cast<int>(i);
            if (((i - e.hash) & mask) < d)
                return -1;
            i = (i + 1) & mask;
        }
    }

    // Entry arrays stay well inside the memory manager's 32-bit sizes.
    static constexpr int kMaxCapacity = 1 << 26;

    // Robin Hood placement of an item whose count is already taken.
    void Place(uint32_t hash, K key, V value)
    {
        const uint32_t mask = static_cast<uint32_t>(m_mask);
        uint32_t i = hash & mask;
        uint32_t d = 0;
        for (;;) {
            Entry& e = m_entries[i];
            if (e.hash == 0) {
                e.value = value;
                e.key = key;
                e.hash = hash;
                return;
            }
            const uint32_t resident = (i - e.hash) & mask;
            if (resident < d) {
                // The resident is closer to home than the item: the item takes
                // its place and the resident travels on.
                const Entry carried = e;
                e.value = value;
                e.key = key;
                e.hash = hash;
                value = carried.value;
                key = carried.key;
                hash = carried.hash;
                d = resident + 1;
            } else if (resident == d && e.hash == hash && KeyPolicy::SameKey(e.key, key)) {
                e.value = value;
                e.key = key;
                --m_count;
                return;
            } else {
                ++d;
            }
            i = (i + 1) & mask;
        }
    }

    int NextUsed(int position) const
    {
        for (int i = position < 0 ? 0 : position; i < m_capacity; ++i) {
            if (m_entries[i].hash != 0)
                return i;
        }
        return -1;
    }

    int m_capacity;
    int m_count = 0;
    int m_mask = 0;
    int m_growThreshold = 0;
    Entry* m_entries = nullptr;
};
