// Chain work of HashTable: nodes and buckets from the memory manager.
#include "vm/HashTable.h"

// Keeps key and value pairs in doubly linked chains, one per bucket, with the low bits of the key
// choosing the chain. Insert, Find and Remove all compute the bucket the same way, so the mask
// must not change once nodes exist. When the bucket array could not be allocated the table stays
// empty and every operation returns early.
HashTableCore::HashTableCore(int bucketCount) : m_buckets(nullptr), m_mask(0), m_count(0)
{
    int buckets = 1;
    // Doubles up to the next power of two, so 100 gives 128, and stops at 2^24 however many are
    // asked for.
    while (buckets < bucketCount && buckets < (1 << 24))
        buckets *= 2;
    m_buckets = static_cast<HashBucket*>(MEM_ALLOC_CLEAR(sizeof(HashBucket) * static_cast<size_t>(buckets)));
    if (m_buckets != nullptr)
        m_mask = buckets - 1;
}

HashTableCore::~HashTableCore()
{
    // The nodes are reachable only through the buckets, so they go first.
    Clear(nullptr);
    MemFree(m_buckets);
}

bool HashTableCore::Insert(int32_t key, void* value)
{
    if (m_buckets == nullptr)
        return false;
    HashNode* node = static_cast<HashNode*>(MEM_ALLOC_CLEAR(sizeof(HashNode)));
    if (node == nullptr)
        return false;
    node->key = key;
    node->value = value;
    // The mask also keeps negative keys in range: with 8 buckets, key -1 lands in bucket 7.
    HashBucket& bucket = m_buckets[key & m_mask];
    node->previous = bucket.last;
    if (bucket.last != nullptr)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    ++m_count;
    return true;
}

void* HashTableCore::Find(int32_t key) const
{
    if (m_buckets == nullptr)
        return nullptr;
    for (const HashNode* node = m_buckets[key & m_mask].first; node != nullptr; node = node->next) {
        if (node->key == key)
            return node->value;
    }
    return nullptr;
}

bool HashTableCore::Remove(int32_t key)
{
    if (m_buckets == nullptr)
        return false;
    HashBucket& bucket = m_buckets[key & m_mask];
    for (HashNode* node = bucket.first; node != nullptr; node = node->next) {
        if (node->key != key)
            continue;
        // A missing neighbour means the node is an end of the chain, so the bucket's own pointer
        // is moved instead.
        if (node->previous != nullptr)
            node->previous->next = node->next;
        else
            bucket.first = node->next;
        if (node->next != nullptr)
            node->next->previous = node->previous;
        else
            bucket.last = node->previous;
        MemFree(node);
        --m_count;
        return true;
    }
    return false;
}

void HashTableCore::Clear(void (*dispose)(void* value))
{
    if (m_buckets == nullptr)
        return;
    for (int b = m_mask; b >= 0; --b) {
        // Detach the chain first: a value's destructor may look the table up.
        HashNode* node = m_buckets[b].first;
        m_buckets[b].first = nullptr;
        m_buckets[b].last = nullptr;
        while (node != nullptr) {
            // Both fields are read before the node is freed, and dispose runs last, when the node
            // is gone and already uncounted.
            HashNode* next = node->next;
            void* value = node->value;
            MemFree(node);
            --m_count;
            if (dispose != nullptr && value != nullptr)
                dispose(value);
            node = next;
        }
    }
}
