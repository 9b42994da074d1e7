// HashTable: chained hash table from 32-bit integer keys to object pointers,
// used for the id tables (instances, vertex formats, surfaces, physics
// fixtures and joints).
//
// Invariants: the bucket count is a power of two and mask = bucket count - 1;
// a key lives in bucket (key & mask); each bucket is a doubly linked chain of
// nodes {previous, next, key, value} from the memory manager, new nodes at the
// tail, so among equal keys the oldest is found first; count is the number of
// nodes. Duplicate keys are not checked for. The table never owns its values
// except as Clear is told to dispose of them.
//
// HashTableCore does the chain work on untyped values; HashTable<T> gives it
// the value type, which Clear needs to dispose of values.
#pragma once

#include <cstdint>

#include "vm/MemoryManager.h"

struct HashNode {
    HashNode* previous;
    HashNode* next;
    int32_t key;
    void* value;
};

struct HashBucket {
    HashNode* first;
    HashNode* last;
};

// What HashTable::Clear does with each value.
enum class HashClearMode : int {
    Keep = 0,            // untouched
    Delete = 1,          // delete (through the virtual destructor)
    Free = 2,            // MemFree
    DestroyAndFree = 3,  // destructor without delete, then MemFree
};

class HashTableCore {
public:
    // The bucket array is allocated and cleared at once; the bucket count is
    // rounded up to a power of two (at least 1).
    explicit HashTableCore(int bucketCount);
    // Frees the nodes and the buckets; the values are not touched.
    ~HashTableCore();
    HashTableCore(const HashTableCore&) = delete;
    HashTableCore& operator=(const HashTableCore&) = delete;

    // Links a new node at the tail of the key's bucket. False when the memory
    // manager could not supply the node (or the buckets).
    bool Insert(int32_t key, void* value);
    // The value of the first node with the key, or null.
    void* Find(int32_t key) const;
    // Unlinks and frees the first node with the key; false when absent.
    bool Remove(int32_t key);
    // Frees every node, from the last bucket to the first, handing each value
    // to `dispose` when it is not null.
    void Clear(void (*dispose)(void* value));

    int Count() const { return m_count; }
    int Mask() const { return m_mask; }
    int BucketCount() const { return m_buckets != nullptr ? m_mask + 1 : 0; }
    const HashBucket& Bucket(int index) const { return m_buckets[index]; }

private:
    HashBucket* m_buckets;
    int m_mask;
    int m_count;
};

template <typename T>
class HashTable : private HashTableCore {
public:
    explicit HashTable(int bucketCount) : HashTableCore(bucketCount) {}

    bool Insert(int32_t key, T* value) { return HashTableCore::Insert(key, value); }
    T* Find(int32_t key) const { return static_cast<T*>(HashTableCore::Find(key)); }
    using HashTableCore::Remove;

    void Clear(HashClearMode mode)
    {
        switch (mode) {
        case HashClearMode::Keep:
            HashTableCore::Clear(nullptr);
            break;
        case HashClearMode::Delete:
            HashTableCore::Clear([](void* value) { delete static_cast<T*>(value); });
            break;
        case HashClearMode::Free:
            HashTableCore::Clear([](void* value) { MemFree(value); });
            break;
        case HashClearMode::DestroyAndFree:
            HashTableCore::Clear([](void* value) {
                static_cast<T*>(value)->~T();
                MemFree(value);
            });
            break;
        }
    }

    using HashTableCore::BucketCount;
    using HashTableCore::Bucket;
    using HashTableCore::Count;
    using HashTableCore::Mask;

    // The value of a node reached through Bucket().
    static T* ValueOf(const HashNode* node) { return static_cast<T*>(node->value); }
};
