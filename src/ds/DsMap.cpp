// The map's operations. Its text form lives in DsStream.cpp, its ids in
// DsMapTable.cpp, locking in DsMutex.cpp.
#include "ds/DsMap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "ds/DsTables.h"
#include "vm/Crc32.h"
#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/ValueCompare.h"

// Keeps a map's entries in nodes cut from blocks and joined in one doubly linked list, ordered by
// bucket and, within a bucket, by insertion. An insert hashes its key once, takes a node, enters
// it in the index if there is one, then links it behind the last node of its bucket or of a lower
// one. Look-ups compare hashes before keys, walking the list until an index of equal-hash groups
// exists. Index and bucket ends are built from the list as the map grows; when either cannot be
// built, the list is walked instead.
uint32_t DsMap_HashKey(const ScriptValue* key)
{
    double real;
    switch (key->Kind()) {
    case KIND_NUMBER:
        return CRC32_Update(&key->real, 8);
    case KIND_STRING: {
        if (key->str == nullptr || key->str->Text() == nullptr)
            return CRC32_Update(nullptr, 0);
        return CRC32_Update(key->str->Text(), static_cast<int32_t>(strlen(key->str->Text())));
    }
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_VEC3:
    case KIND_OBJECT:
    case KIND_VEC4:
    case KIND_VEC44:
    case KIND_ACCESSOR:
        // These kinds hash the 8 bytes held in the value itself; nothing they may refer to is
        // read.
        return CRC32_Update(&key->bits, 8);
    case KIND_UNDEFINED:
    case KIND_UNSET:
        return 0;
    // Integers are widened to double, so int32 5, int64 5 and real 5.0 hash the same 8 bytes and a
    // look-up by one reaches an entry stored under another. Large int64 values that round to one
    // double merely share a hash; OrderValues still compares the keys.
    case KIND_INT32:
        real = key->i32;
        break;
    case KIND_INT64:
        real = static_cast<double>(key->i64);
        break;
    case KIND_BOOL:
        real = key->real;
        break;
    default:
        real = 0.0;
        break;
    }
    return CRC32_Update(&real, 8);
}

static_assert(sizeof(CDS_MapNode) == 64, "a map node fills one 64-byte cell");

// A block of nodes: this header, then `size` nodes. Every node of an older
// block was handed out; the newest hands out its first m_blockUsed. A node
// given back points its `previous` at itself.
struct CDS_Map::NodeBlock {
    NodeBlock* older;
    int64_t size;
};

namespace {

constexpr int32_t kFirstNodeBlock = 1;
// With the growth rule in NewNode, blocks hold 1, 3, 7, 15 and so on up to 2047 * 2 + 1 = 4095
// nodes, and stay at that size from then on.
constexpr int32_t kLargestNodeBlock = 4095;
// The index grows before its groups would fill more than one slot in this
// many: probes stay short and a free slot always ends them.
constexpr int32_t kIndexSlotsPerGroup = 2;

CDS_MapNode* BlockNodes(void* block)
{
    return reinterpret_cast<CDS_MapNode*>(static_cast<char*>(block) + 16);
}

// Link sets `previous` to another node or to null, so a node on the list never passes this test.
// The block walks in FreeEntries and CollectObjects depend on that.
bool NodeIsFree(const CDS_MapNode* node)
{
    return node->previous == node;
}

}  // namespace

// Reuses a returned node before cutting a new one, and returns null when no block can be had. The
// node comes back uninitialised: a reused one still reads as free until Link sets its `previous`,
// so the caller must either link it or give it back through FreeNode.
CDS_MapNode* CDS_Map::NewNode()
{
    static_assert(sizeof(NodeBlock) == 16, "nodes start 16 bytes into a block");
    if (CDS_MapNode* node = m_freeNodes) {
        m_freeNodes = node->next;
        return node;
    }
    if (m_blocks == nullptr || m_blockUsed == m_blockSize) {
        const int32_t size = m_blocks == nullptr ? kFirstNodeBlock : std::min(m_blockSize * 2 + 1, kLargestNodeBlock);
        auto* block = static_cast<NodeBlock*>(MEM_ALLOC(16 + static_cast<size_t>(size) * sizeof(CDS_MapNode)));
        if (block == nullptr)
            return nullptr;
        block->older = m_blocks;
        block->size = size;
        m_blocks = block;
        m_blockSize = size;
        m_blockUsed = 0;
    }
    return &BlockNodes(m_blocks)[m_blockUsed++];
}

void CDS_Map::FreeNode(CDS_MapNode* node)
{
    node->previous = node;
    node->next = m_freeNodes;
    m_freeNodes = node;
}

CDS_Map::CDS_Map(int32_t bucketCount)
{
    // A power of two of at least 1, so hash & mask always names a bucket.
    int32_t n = 1;
    // Rounds up: 10 gives 16 buckets and mask 15, while 0 or a negative count leaves one bucket
    // and mask 0. The count stops at 1 << 24.
    while (n < bucketCount && n < (1 << 24))
        n <<= 1;
    m_mask = n - 1;
}

CDS_Map::~CDS_Map()
{
    // Clear still writes to the bucket ends and the index, so both arrays are freed after it.
    Clear();
    DsNest_Detach(this);
    MemFree(m_bucketLast);
    MemFree(m_index);
}

namespace {

// The index's home slot of a hash: Fibonacci hashing spreads hashes whose
// low bits agree over the whole table.
uint32_t IndexSlot(uint32_t hash, int32_t shift)
{
    // The top bits of the product pick the slot. With 16 slots the shift is 28, so hash 1 lands in
    // slot 9 and hash 2 in slot 3. A shift of 32 would be undefined for a 32-bit value, hence the
    // separate case.
    return shift >= 32 ? 0 : (hash * 0x9E3779B1u) >> shift;
}

}  // namespace

// Returns the first node of the group with this hash, or null. The probe ends only at a match or
// an empty slot, so the table must never fill up; IndexAdd sees to that.
CDS_MapNode* CDS_Map::IndexFind(uint32_t hash) const
{
    if (m_index == nullptr)
        return nullptr;
    const uint32_t mask = static_cast<uint32_t>(m_indexMask);
    for (uint32_t slot = IndexSlot(hash, m_indexShift);; slot = (slot + 1) & mask) {
        const CDS_MapIndexSlot& entry = m_index[slot];
        if (entry.head == nullptr || entry.hash == hash)
            return entry.head;
    }
}

// Puts a group's first node in the first free slot from its home.
void CDS_Map::IndexPlace(CDS_MapNode* head)
{
    const uint32_t mask = static_cast<uint32_t>(m_indexMask);
    uint32_t slot = IndexSlot(head->hash, m_indexShift);
    while (m_index[slot].head != nullptr)
        slot = (slot + 1) & mask;
    m_index[slot] = {head->hash, head};
}

// Doubles the table, starting at 16 slots, since a mask of -1 means a capacity of 0. On failure
// the old table stays in use unchanged.
bool CDS_Map::IndexGrow()
{
    const int32_t oldCapacity = m_indexMask + 1;
    if (oldCapacity >= (1 << 30))
        return false;
    const int32_t capacity = oldCapacity > 0 ? oldCapacity * 2 : 16;
    auto* grown =
        static_cast<CDS_MapIndexSlot*>(MEM_ALLOC_CLEAR(static_cast<size_t>(capacity) * sizeof(CDS_MapIndexSlot)));
    if (grown == nullptr)
        return false;
    CDS_MapIndexSlot* old = m_index;
    // The new table, mask and shift must all be in place before the loop, because IndexPlace reads
    // them. Only group heads move; the rest of each group hangs on its head through `sameHash`.
    m_index = grown;
    m_indexMask = capacity - 1;
    m_indexShift = 32 - std::countr_zero(static_cast<uint32_t>(capacity));
    for (int32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].head != nullptr)
            IndexPlace(old[i].head);
    }
    MemFree(old);
    return true;
}

// A node whose hash is already present goes to the tail of its group and takes no slot, so groups
// stay in insertion order. With 16 slots the ninth group triggers growth, as 9 * 2 > 16. If growth
// fails, groups are still accepted until 15 slots are taken; the sixteenth is refused to keep one
// slot empty. A refusal leaves the table as it was.
bool CDS_Map::IndexAdd(CDS_MapNode* node)
{
    node->sameHash = nullptr;
    if (CDS_MapNode* last = IndexFind(node->hash)) {
        while (last->sameHash != nullptr)
            last = last->sameHash;
        last->sameHash = node;
        return true;
    }
    // A table that cannot grow takes groups while it has two free.
    if ((m_indexGroups + 1) * kIndexSlotsPerGroup > m_indexMask + 1 && !IndexGrow() &&
        m_indexGroups + 2 > m_indexMask + 1)
        return false;
    IndexPlace(node);
    ++m_indexGroups;
    return true;
}

// Needs the node's `hash` and `sameHash` intact. A node inside a group is unhooked from the chain,
// a head with followers hands its slot to the next one, and only the last node of a group empties
// a slot.
void CDS_Map::IndexRemove(CDS_MapNode* node)
{
    if (m_index == nullptr)
        return;
    const uint32_t mask = static_cast<uint32_t>(m_indexMask);
    uint32_t slot = IndexSlot(node->hash, m_indexShift);
    while (m_index[slot].head != nullptr && m_index[slot].hash != node->hash)
        slot = (slot + 1) & mask;
    CDS_MapNode* head = m_index[slot].head;
    if (head == nullptr)
        return;
    if (head != node) {
        while (head->sameHash != nullptr && head->sameHash != node)
            head = head->sameHash;
        if (head->sameHash == node)
            head->sameHash = node->sameHash;
        return;
    }
    if (node->sameHash != nullptr) {
        m_index[slot].head = node->sameHash;
        return;
    }
    // The group goes: later slots of the probe run move back into the hole
    // when their home allows, so no look-up stops early at it.
    --m_indexGroups;
    uint32_t hole = slot;
    for (uint32_t next = (hole + 1) & mask; m_index[next].head != nullptr; next = (next + 1) & mask) {
        const uint32_t home = IndexSlot(m_index[next].hash, m_indexShift);
        // An entry may move only if its home is not past the hole, measured around the wrap. With
        // 16 slots and the hole at 3, an entry in slot 5 moves if its home is 3 (2 >= 2) but stays
        // if its home is 5 (0 >= 2 fails), as a probe starting at 5 would miss it in slot 3.
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            m_index[hole] = m_index[next];
            hole = next;
        }
    }
    m_index[hole] = {0, nullptr};
}

// Both paths return the earliest inserted match, because nodes of one hash stand in insertion
// order in the list and in their group. DsEpsilon matters only between keys whose hashes are
// equal, since other nodes are never compared.
CDS_MapNode* CDS_Map::FindNode(const ScriptValue* key, uint32_t hash) const
{
    if (m_index == nullptr) {
        for (CDS_MapNode* node = m_first; node != nullptr; node = node->next) {
            if (node->hash == hash && OrderValues(&node->entry.key, key, DsEpsilon) == 0)
                return node;
        }
        return nullptr;
    }
    for (CDS_MapNode* node = IndexFind(hash); node != nullptr; node = node->sameHash) {
        if (OrderValues(&node->entry.key, key, DsEpsilon) == 0)
            return node;
    }
    return nullptr;
}

CDS_MapNode* CDS_Map::FindNode(const ScriptValue* key) const
{
    return FindNode(key, DsMap_HashKey(key));
}

CDS_MapEntry* CDS_Map::Find(const ScriptValue* key) const
{
    CDS_MapNode* node = FindNode(key);
    return node == nullptr ? nullptr : &node->entry;
}

// Adds without looking for an equal key, so the map can hold the key twice; Find then returns the
// older entry.
void CDS_Map::Append(const ScriptValue* key, const ScriptValue* value)
{
    AppendHashed(key, value, DsMap_HashKey(key));
}

// Finds the node a new one must follow: the last whose bucket is not above the given one, or null
// for the front of the list. With nodes in buckets 1, 3 and 7, a new node for bucket 3 or 5
// follows the one in 3.
CDS_MapNode* CDS_Map::PlaceInBucket(uint32_t bucket) const
{
    if (m_bucketLast == nullptr) {
        // At most kWalkedPlacement nodes to pass, unless the ends could not
        // be made.
        CDS_MapNode* after = m_last;
        while (after != nullptr && BucketOf(after) > bucket)
            after = after->previous;
        return after;
    }
    // The counter is signed and wider than the bucket number so that it can drop below 0 and end
    // the loop.
    for (int64_t b = bucket; b >= 0; --b) {
        if (m_bucketLast[b] != nullptr)
            return m_bucketLast[b];
    }
    return nullptr;
}

// `after` must come from PlaceInBucket. The new node is then the last of its bucket, which is why
// it can become the bucket's end without a check.
void CDS_Map::Link(CDS_MapNode* node, CDS_MapNode* after)
{
    node->previous = after;
    node->next = after != nullptr ? after->next : m_first;
    if (node->next != nullptr)
        node->next->previous = node;
    else
        m_last = node;
    if (after != nullptr)
        after->next = node;
    else
        m_first = node;
    if (m_bucketLast != nullptr)
        m_bucketLast[BucketOf(node)] = node;
}

void CDS_Map::MakeIndex()
{
    // Each group's nodes join the index in list order, as later nodes do.
    for (CDS_MapNode* node = m_first; node != nullptr; node = node->next) {
        if (!IndexAdd(node)) {
            // A half-filled index would hide entries from FindNode, so it is dropped whole and the
            // fields return to the state IndexGrow takes as empty. The next append tries again.
            MemFree(m_index);
            m_index = nullptr;
            m_indexMask = -1;
            m_indexShift = 32;
            m_indexGroups = 0;
            return;
        }
    }
}

void CDS_Map::MakeBucketEnds()
{
    m_bucketLast = static_cast<CDS_MapNode**>(MEM_ALLOC_CLEAR(static_cast<size_t>(m_mask + 1) * sizeof(CDS_MapNode*)));
    if (m_bucketLast == nullptr)
        return;
    // Later nodes overwrite earlier ones, which leaves each bucket with its last node and empty
    // buckets with null.
    for (CDS_MapNode* node = m_first; node != nullptr; node = node->next)
        m_bucketLast[BucketOf(node)] = node;
}

// Expects `hash` to be the key's own hash and leaves the search for duplicates to the caller.
// Index and bucket ends are made before the node is taken, as they are filled from the list. If no
// node or index slot can be had, the entry is not added and the list stays unchanged.
void CDS_Map::AppendHashed(const ScriptValue* key, const ScriptValue* value, uint32_t hash)
{
    if (m_index == nullptr && m_count >= kSmallMap)
        MakeIndex();
    if (m_bucketLast == nullptr && m_count >= kWalkedPlacement)
        MakeBucketEnds();
    CDS_MapNode* node = NewNode();
    if (node == nullptr)
        return;
    node->hash = hash;
    if (m_index != nullptr && !IndexAdd(node)) {
        FreeNode(node);
        return;
    }
    // The node holds whatever the allocation or an earlier entry left in it, so both values get a
    // defined state before the stores.
    DsValue_SetZero(&node->entry.key);
    DsValue_SetZero(&node->entry.value);
    StoreEntryValue(&node->entry.key, key);
    StoreEntryValue(&node->entry.value, value);
    Link(node, PlaceInBucket(hash & static_cast<uint32_t>(m_mask)));
    ++m_count;
}

bool CDS_Map::Add(const ScriptValue* key, const ScriptValue* value)
{
    const uint32_t hash = DsMap_HashKey(key);
    if (FindNode(key, hash) != nullptr)
        return false;
    AppendHashed(key, value, hash);
    return true;
}

// A non-null `text` becomes the value and `real` is ignored; a null `key` is taken as the empty
// string. The two temporaries are released whether or not the key was new.
bool CDS_Map::AddStringKey(const char* key, double real, const char* text)
{
    ScriptValue k;
    MakeStringValue(&k, key != nullptr ? key : "");
    ScriptValue v;
    if (text != nullptr) {
        MakeStringValue(&v, text);
    } else {
        DsValue_SetZero(&v);
        v.real = real;
    }
    const bool added = Add(&k, &v);
    ReleaseValue(&k);
    ReleaseValue(&v);
    return added;
}

// `out` may be null. It receives the previous value of an existing key, or the new value when the
// key is added.
void CDS_Map::Set(const ScriptValue* key, const ScriptValue* value, ScriptValue* out)
{
    const uint32_t hash = DsMap_HashKey(key);
    CDS_MapNode* node = FindNode(key, hash);
    if (node == nullptr) {
        if (out != nullptr)
            DsValue_Store(out, value);
        AppendHashed(key, value, hash);
        return;
    }
    // The old value must be copied out before the stores below overwrite it. The stored key is
    // replaced too, unlike in Replace; both keys have the same hash, so the node keeps its place
    // in list and index.
    if (out != nullptr)
        DsValue_Store(out, &node->entry.value);
    StoreEntryValue(&node->entry.key, key);
    StoreEntryValue(&node->entry.value, value);
}

bool CDS_Map::Replace(const ScriptValue* key, const ScriptValue* value)
{
    const uint32_t hash = DsMap_HashKey(key);
    CDS_MapNode* node = FindNode(key, hash);
    if (node == nullptr) {
        AppendHashed(key, value, hash);
        return false;
    }
    StoreEntryValue(&node->entry.value, value);
    return true;
}

// Takes the node out of index, bucket ends and list but keeps its memory and values for the caller
// to release.
void CDS_Map::Unlink(CDS_MapNode* node)
{
    IndexRemove(node);
    if (m_bucketLast != nullptr && m_bucketLast[BucketOf(node)] == node) {
        CDS_MapNode* before = node->previous;
        // Buckets are contiguous in the list, so the node before is the bucket's new end if it
        // shares the bucket; otherwise the bucket is now empty.
        m_bucketLast[BucketOf(node)] = before != nullptr && BucketOf(before) == BucketOf(node) ? before : nullptr;
    }
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        m_first = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    else
        m_last = node->previous;
    --m_count;
}

// `key` is not read after the look-up, so it may point at the entry's own key, as returned by
// FindFirst. FreeNode comes last because it overwrites the links that Unlink reads.
void CDS_Map::Delete(const ScriptValue* key)
{
    CDS_MapNode* node = FindNode(key);
    if (node == nullptr)
        return;
    Unlink(node);
    ReleaseValue(&node->entry.key);
    ReleaseValue(&node->entry.value);
    FreeNode(node);
}

ScriptValue* CDS_Map::FindFirst() const
{
    return m_first == nullptr ? nullptr : &m_first->entry.key;
}

ScriptValue* CDS_Map::FindLast() const
{
    return m_last == nullptr ? nullptr : &m_last->entry.key;
}

// Null means either that the key is absent or that it belongs to the last entry.
ScriptValue* CDS_Map::FindNext(const ScriptValue* key) const
{
    CDS_MapNode* node = FindNode(key);
    if (node == nullptr)
        return nullptr;
    node = node->next;
    return node == nullptr ? nullptr : &node->entry.key;
}

ScriptValue* CDS_Map::FindPrevious(const ScriptValue* key) const
{
    CDS_MapNode* node = FindNode(key);
    if (node == nullptr)
        return nullptr;
    node = node->previous;
    return node == nullptr ? nullptr : &node->entry.key;
}

// Releases the values, frees all blocks and leaves an empty map that can be filled again. The
// bucket ends and the index keep their size and are only zeroed.
void CDS_Map::FreeEntries()
{
    // The blocks are walked in memory order, not chain by chain: a chain's
    // nodes lie anywhere in them.
    for (NodeBlock* block = m_blocks; block != nullptr;) {
        NodeBlock* older = block->older;
        if (m_mayRelease) {
            // Nodes past m_blockUsed in the newest block were never written and must not be read.
            const int64_t used = block == m_blocks ? m_blockUsed : block->size;
            CDS_MapNode* nodes = BlockNodes(block);
            for (int64_t i = 0; i < used; ++i) {
                if (!NodeIsFree(&nodes[i])) {
                    ReleaseValue(&nodes[i].entry.key);
                    ReleaseValue(&nodes[i].entry.value);
                }
            }
        }
        MemFree(block);
        block = older;
    }
    m_blocks = nullptr;
    m_freeNodes = nullptr;
    m_blockUsed = 0;
    m_blockSize = 0;
    m_mayRelease = false;
    m_first = nullptr;
    m_last = nullptr;
    // Without entries every bucket is empty already.
    if (m_bucketLast != nullptr && m_count != 0)
        memset(static_cast<void*>(m_bucketLast), 0, static_cast<size_t>(m_mask + 1) * sizeof(CDS_MapNode*));
    m_count = 0;
    if (m_index != nullptr)
        memset(static_cast<void*>(m_index), 0, static_cast<size_t>(m_indexMask + 1) * sizeof(CDS_MapIndexSlot));
    m_indexGroups = 0;
}

void CDS_Map::Clear()
{
    // Runs while the entries are still intact, since DsNest_DestroyMarked is handed the marked
    // values themselves. FreeEntries resets the flag, so a second Clear skips the walk.
    if (m_mayRelease) {
        DsMutexGuard lock;
        for (CDS_MapNode* node = FirstNode(); node != nullptr; node = NextNode(node)) {
            if ((node->entry.value.kind & DS_MARKS) != 0)
                DsNest_DestroyMarked(this, &node->entry.value);
        }
    }
    FreeEntries();
}

// A null source leaves the map empty. Copying onto itself has to stop early, because FreeEntries
// would destroy the entries about to be read. Nodes are placed by this map's own mask, so the
// order can differ from the source's when the bucket counts differ.
void CDS_Map::Copy(const CDS_Map* source)
{
    if (source == this)
        return;
    FreeEntries();
    if (source == nullptr)
        return;
    for (CDS_MapNode* node = source->FirstNode(); node != nullptr; node = source->NextNode(node))
        Append(&node->entry.key, &node->entry.value);
}

void CDS_Map::CollectObjects(GCGeneration* record) const
{
    // The nodes in memory order, as the collector needs no order: a walk of
    // the chains would read every bucket of a map with few entries.
    for (NodeBlock* block = m_blocks; block != nullptr; block = block->older) {
        const int64_t used = block == m_blocks ? m_blockUsed : block->size;
        CDS_MapNode* nodes = BlockNodes(block);
        for (int64_t i = 0; i < used; ++i) {
            // Returned nodes still hold the bytes of values already released, so the collector
            // must not see them.
            if (!NodeIsFree(&nodes[i])) {
                GC_PushValueObject(&nodes[i].entry.key, record);
                GC_PushValueObject(&nodes[i].entry.value, record);
            }
        }
    }
}
