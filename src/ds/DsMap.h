// The map: keys and values in a fixed number of buckets, with an index by
// the full key hash.
//
// Invariants:
// - A map's bucket count is fixed when it is made (at least 1); its chains
//   never rehash. Iteration order is bucket by bucket, each chain in
//   insertion order. All the nodes stand in one list in that order, so a
//   step of an iteration is one link whatever the bucket count.
// - A map of at most kSmallMap entries keeps nothing else: a look-up walks
//   the list. A bigger one keeps an index by the full key hash: every node
//   is in its hash's group, which the index's slot names by its first node
//   and which runs through sameHash in list order, so a look-up finds the
//   node a walk of the list would.
// - A new node finds its place walking back from the end of the list, until
//   the map holds kWalkedPlacement entries; from then on it keeps the last
//   node of each bucket, where a new node of that bucket goes. So a map of
//   many maps of a few entries each (a chain nested one level at a time, a
//   decoded document) costs a few hundred bytes a map, not a bucket array
//   of pages, and what a map holds beyond its nodes grows with its entries
//   until they outweigh the buckets.
#pragma once

#include <cstdint>

#include "ds/DsNest.h"
#include "ds/DsValue.h"
#include "vm/ScriptValue.h"

struct GCGeneration;

struct CDS_MapEntry {
    ScriptValue key;
    ScriptValue value;
};

// A map's node: its place in the map's list and in its hash group, and the
// entry itself, in one 64-byte cell of the map's own node blocks.
struct CDS_MapNode {
    CDS_MapNode* previous;
    CDS_MapNode* next;
    // The next node of the map with the same hash, in list order (only
    // while the map keeps its index).
    CDS_MapNode* sameHash;
    uint32_t hash;
    CDS_MapEntry entry;
};

// A slot of a map's hash index: a hash group's first node and its hash
// (null head: a free slot).
struct CDS_MapIndexSlot {
    uint32_t hash;
    CDS_MapNode* head;
};

constexpr int32_t DS_MAP_DEFAULT_BUCKETS = 256;

// The key hash: the complemented CRC-32 of a number's 8 bytes, a string's
// text, a reference's 8-byte payload, other scalars as their real; 0 for
// undefined and unset.
uint32_t DsMap_HashKey(const ScriptValue* key);

class CDS_Map : public CDS_Nestable {
public:
    // bucketCount below 1 makes one bucket; a count that is not a power of
    // two is rounded up to one, so hash & mask always names a bucket.
    explicit CDS_Map(int32_t bucketCount = DS_MAP_DEFAULT_BUCKETS);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    CDS_MapEntry* Find(const ScriptValue* key) const;
    bool Exists(const ScriptValue* key) const { return Find(key) != nullptr; }
    bool Add(const ScriptValue* key, const ScriptValue* value);
    bool AddStringKey(const char* key, double real, const char* text);
    void Set(const ScriptValue* key, const ScriptValue* value, ScriptValue* out);
    bool Replace(const ScriptValue* key, const ScriptValue* value);
    void Delete(const ScriptValue* key);
    ScriptValue* FindFirst() const;
    ScriptValue* FindLast() const;
    ScriptValue* FindNext(const ScriptValue* key) const;
    ScriptValue* FindPrevious(const ScriptValue* key) const;
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // Destroys the owned children, then frees every entry.
    void Clear();
    // Frees the destination's entries (children untouched), then copies the
    // source's entries in iteration order.
    void Copy(const CDS_Map* source);
    void CollectObjects(GCGeneration* record) const;
    // Appends an entry without looking for an equal key.
    void Append(const ScriptValue* key, const ScriptValue* value);
    int32_t BucketCount() const { return m_mask + 1; }

    char* Write() const;
    bool Read(const char* text, bool legacy);

    // Iteration: the first node, and the node after a node.
    CDS_MapNode* FirstNode() const { return m_first; }
    CDS_MapNode* NextNode(const CDS_MapNode* node) const { return node->next; }

private:
    CDS_MapNode* FindNode(const ScriptValue* key) const;
    CDS_MapNode* FindNode(const ScriptValue* key, uint32_t hash) const;
    void AppendHashed(const ScriptValue* key, const ScriptValue* value, uint32_t hash);
    uint32_t BucketOf(const CDS_MapNode* node) const { return node->hash & static_cast<uint32_t>(m_mask); }
    // The node a new node of the bucket goes after (null: at the front).
    CDS_MapNode* PlaceInBucket(uint32_t bucket) const;
    void Link(CDS_MapNode* node, CDS_MapNode* after);
    void Unlink(CDS_MapNode* node);
    // Made as the map grows (nothing when there is no memory for them: the
    // walks stay right, only slower).
    void MakeIndex();
    void MakeBucketEnds();
    void FreeEntries();

    // The hash index: open addressing with linear probing, at most half
    // full, one slot per hash group holding the group's first node and its
    // hash, so a probe reads no node until the hash matches.
    CDS_MapNode* IndexFind(uint32_t hash) const;
    // False when the index could not grow to take a new group.
    bool IndexAdd(CDS_MapNode* node);
    void IndexRemove(CDS_MapNode* node);
    void IndexPlace(CDS_MapNode* head);
    bool IndexGrow();

    // Nodes come from blocks the map keeps (the first of one node, each
    // later one twice the last and one more, up to a limit: with its header
    // a block then fills a cell of the memory manager's pools, 128 to 512
    // bytes, until it outgrows them), a deleted node going onto a free list
    // for the next new key; a clear frees the blocks whole.
    struct NodeBlock;
    CDS_MapNode* NewNode();
    void FreeNode(CDS_MapNode* node);
    // Stores into an entry's key or value, noting a value that holds
    // storage or a mark.
    void StoreEntryValue(ScriptValue* slot, const ScriptValue* value)
    {
        if (ValueHoldsStorage(value) || (value->kind & DS_MARKS) != 0)
            m_mayRelease = true;
        DsValue_Store(slot, value);
    }

    // Up to this many entries a look-up walks the list: a walk of eight,
    // each node's hash compared before its key, is short, and an index (its
    // first table alone 16 slots of 16 bytes) would add half again to such
    // a map's eight nodes of 64 bytes.
    static constexpr int32_t kSmallMap = 8;
    // Below this many entries a new node walks back from the end of the list
    // to its place: 32 nodes of 64 bytes are the 2 KB the ends of the
    // default 256 buckets take, so before then the ends would outweigh the
    // nodes, and the walk passes at most 32.
    static constexpr int32_t kWalkedPlacement = 32;

    CDS_MapNode* m_first = nullptr;
    CDS_MapNode* m_last = nullptr;
    // The last node of each bucket (null while new nodes walk to their
    // place).
    CDS_MapNode** m_bucketLast = nullptr;
    int32_t m_mask;
    int32_t m_count = 0;
    NodeBlock* m_blocks = nullptr;
    CDS_MapNode* m_freeNodes = nullptr;
    int32_t m_blockUsed = 0;
    int32_t m_blockSize = 0;
    // False while no key or value can hold storage or a mark (then a clear
    // has nothing to release or destroy before freeing the blocks).
    bool m_mayRelease = false;
    CDS_MapIndexSlot* m_index = nullptr;
    int32_t m_indexMask = -1;
    int32_t m_indexShift = 32;
    int32_t m_indexGroups = 0;
};

// The builders other subsystems (and extensions) make and fill maps with,
// by id. They may run on any thread: they take DsMutex. A null key text
// reads as the empty text. (In DsMapTable.cpp.)
//
// count entries of {const char* key, double real, const char* text}: the
// value is the text when it is not null, else the real. The first of two
// equal keys wins. Returns the new map's id.
int32_t DsMap_CreateWithEntries(int32_t count, ...);
// Add a pair to the map of the id (false when the key was present or the
// id names no map).
bool DsMap_AddDouble(int32_t id, const char* key, double value);
bool DsMap_AddString(int32_t id, const char* key, const char* value);
// False when the key is null or the id names no map; otherwise true,
// whether or not the key was already present.
bool DsMap_TryAddReal(int32_t id, const char* key, double value);
