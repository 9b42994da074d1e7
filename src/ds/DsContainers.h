// The six container kinds scripts hold by id: lists, stacks, queues,
// priority queues, maps and grids. Every slot is a ScriptValue held by copy
// (strings and arrays shared by reference count), except in a list that has
// held only bare numbers, which keeps them as doubles (CDS_List).
//
// Invariants:
// - Storage grows through the memory manager, whose new bytes are zero, so
//   storage never written reads as real 0. A list instead grows without
//   clearing and keeps where its written slots end: the slots past that
//   mark read as real 0 and are zeroed only when an assignment past the end
//   brings them into the list.
// - A list's slots past its count hold nothing to release (no string,
//   array, pointer or mark): what leaves the list is released as it goes.
// - Bits 30 and 31 of a value's kind word mark it as the id of a list or a
//   map that the holding list or map owns. A mark alone decides nothing: a
//   child is destroyed by a clear only while the child names the clearing
//   container as its owner (CDS_Nestable). So a copy of a marked value, in a
//   copied container or anywhere else, owns nothing, and a child destroyed
//   and its id reused is never destroyed through a stale mark.
// - Ownership forms a forest: marking refuses a child that is the holder
//   itself or one of the holder's owners (DsNest_CanOwn).
// - A map's bucket count is fixed when it is made (at least 1); its chains
//   never rehash. Iteration order is bucket by bucket, each chain in
//   insertion order. Look-ups go through an index by the full key hash
//   instead of the chains: every node is in its hash's group, which the
//   index's slot names by its first node and which runs through sameHash in
//   chain order, so a look-up finds the node a walk of the chain would.
#pragma once

#include <cmath>
#include <cstdint>

#include "vm/ScriptValue.h"

struct GCGeneration;

constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARKS = DS_MARK_LIST | DS_MARK_MAP;

// The tolerance with which the containers compare numbers (1e-8 at start;
// ds_set_precision sets it). The game's own comparisons use Math_Epsilon.
extern double DsEpsilon;

// Releases the slot and stores a copy of the value, kind word whole. A value
// that owns nothing and names no object, going into a slot that owns
// nothing, is copied as plain bytes: nothing to count, release or record.
inline void DsValue_Store(ScriptValue* slot, const ScriptValue* value)
{
    if (!ValueHoldsStorage(slot) && !ValueHoldsStorage(value) && value->Kind() != KIND_OBJECT) {
        slot->bits = value->bits;
        slot->flags = value->flags & ~FLAG_OWNS_POINTER;
        slot->kind = value->kind;
        return;
    }
    *slot = *value;
}
// Makes the slot real 0 without releasing it.
inline void DsValue_SetZero(ScriptValue* slot)
{
    slot->bits = 0;
    slot->flags = 0;
    slot->kind = KIND_NUMBER;
}
// DsValue_Equal for values other than two numbers.
bool DsValue_EqualMixed(const ScriptValue* a, const ScriptValue* b);
// True when the two values compare equal (CompareValues) with DsEpsilon. Two
// plain numbers, the common case of finds, are decided here as the
// comparison decides them: within the epsilon, so a NaN equals nothing.
inline bool DsValue_Equal(const ScriptValue* a, const ScriptValue* b)
{
    if (a->Kind() == KIND_NUMBER && b->Kind() == KIND_NUMBER)
        return std::fabs(a->real - b->real) <= DsEpsilon;
    return DsValue_EqualMixed(a, b);
}

// A container that can be the nested child of a list or map, and own such
// children. m_owner is null or a live container: destroying a container
// clears the owner of every child that names it.
class CDS_Nestable {
public:
    CDS_Nestable* m_owner = nullptr;
    int32_t m_childCount = 0;
};

// A list keeps its items in one of two blocks. While every item it has held
// is a bare number (kind exactly KIND_NUMBER, flags 0 once the owning flag
// is dropped) they are plain doubles in m_numbers, half the bytes of a
// value; the first other value, and anything that needs an item as a value
// in place (GetItem, a mark, a sort, a clear of items), moves them for good
// into the block of values m_items ("boxing"). Both blocks grow alike, so a
// list's capacity, its count and its never-written slots are the same in
// either form.
class CDS_List : public CDS_Nestable {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // A value a list of numbers keeps as its double.
    static bool IsBareNumber(const ScriptValue* value)
    {
        return value->kind == KIND_NUMBER && (value->flags & ~FLAG_OWNS_POINTER) == 0;
    }

    // The common case (room left, a bare number into numbers or a plain
    // value into values) stays inline.
    void Add(const ScriptValue* value)
    {
        if (m_count < m_numberLimit && IsBareNumber(value)) {
            m_numbers[m_count] = value->real;
            ++m_count;
            return;
        }
        if (m_count < m_capacity && m_boxed) {
            if ((value->kind & DS_MARKS) == 0 && !ValueHoldsStorage(value) && value->kind != KIND_OBJECT) {
                ScriptValue* slot = &m_items[m_count];
                slot->bits = value->bits;
                slot->flags = value->flags & ~FLAG_OWNS_POINTER;
                slot->kind = value->kind;
                ++m_count;
                return;
            }
        }
        AddSlow(value);
    }
    void Insert(int32_t index, const ScriptValue* value);
    // Extends the list to index + 1 items when needed; out (when given)
    // receives a copy of the old item first. A negative index is reported.
    void Set(int32_t index, const ScriptValue* value, ScriptValue* out);
    void Replace(int32_t index, const ScriptValue* value);
    void Delete(int32_t index);
    // The item in place (the list is boxed first), or null.
    ScriptValue* GetItem(int32_t index);
    // The item to read, or null: in place, or a bare number made in scratch
    // (valid until scratch changes). Never boxes the list.
    const ScriptValue* PeekItem(int32_t index, ScriptValue* scratch) const;
    // Sets an ownership mark on an item (index checked by the caller).
    void MarkItem(int32_t index, uint32_t mark)
    {
        Box();
        m_items[index].kind |= mark;
        m_mayRelease = true;
    }
    int32_t FindIndex(const ScriptValue* value) const;
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // The order of an insertion sort over CompareValues: each item, from the
    // second on, moves towards the front past every item that compares
    // greater (ascending) or that does not (descending). So equal items keep
    // their order ascending and are reversed descending, and items the
    // comparison does not order (a NaN, a text that reads as no number
    // beside numbers) stay where the moves leave them.
    void Sort(bool ascending);
    void Shuffle();
    // Destroys the owned children, then leaves every item undefined.
    void Clear();
    void Copy(const CDS_List* source);
    void CollectObjects(GCGeneration* record) const;

    char* Write() const;
    bool Read(const char* text, bool legacy);
    // Moves the items into the block of values (nothing when there already).
    void Box();
    bool IsBoxed() const { return m_boxed; }

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    // Slots from WrittenEnd() to the capacity were never written since the
    // block was made: they read as real 0 whatever the block holds there.
    // The items are written slots, so an append leaves m_written alone.
    int32_t m_written = 0;
    int32_t WrittenEnd() const { return m_written > m_count ? m_written : m_count; }
    ScriptValue* m_items = nullptr;  // the block while boxed
    double* m_numbers = nullptr;     // the block until then
    // The capacity while the items are numbers, 0 once boxed: one test
    // tells an append of a number that it has room in m_numbers.
    int32_t m_numberLimit = 0;

private:
    // Stores into an item of the boxed list, noting a value that holds
    // storage or a mark.
    void StoreItem(int32_t index, const ScriptValue* value)
    {
        if (ValueHoldsStorage(value) || (value->kind & DS_MARKS) != 0)
            m_mayRelease = true;
        DsValue_Store(&m_items[index], value);
    }
    void AddSlow(const ScriptValue* value);
    void Reserve(int32_t capacity);
    // Grows the block geometrically to hold at least `count` items.
    void Grow(int32_t count);
    // Makes the never-written slots up to `end` real 0.
    void ZeroUpTo(int32_t end);
    // Destroys the owned children and releases the items, slots untouched.
    void ReleaseItems();

    bool m_boxed = false;
    // False while no item can hold storage or a mark (then releasing the
    // items has nothing to do): set by every store of such a value and by a
    // mark, cleared when a clear leaves every item undefined.
    bool m_mayRelease = false;
};

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const ScriptValue* value);
    // The former top item, valid until the next push; null when empty.
    ScriptValue* Pop();
    ScriptValue* Top();
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear();
    void Copy(const CDS_Stack* source);
    void CollectObjects(GCGeneration* record) const;

    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    ScriptValue* m_items = nullptr;
};

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const ScriptValue* value);
    // The dequeued slot (valid until the next enqueue) or null.
    ScriptValue* Dequeue();
    ScriptValue* Head();
    ScriptValue* Tail();
    int32_t Size() const { return m_tail - m_head; }
    bool Empty() const { return m_tail == m_head; }
    void Clear();
    void Copy(const CDS_Queue* source);
    void CollectObjects(GCGeneration* record) const;

    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    ScriptValue* m_items = nullptr;
};

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const ScriptValue* value, const ScriptValue* priority);
    void ChangePriority(const ScriptValue* value, const ScriptValue* priority);
    void DeleteValue(const ScriptValue* value);
    // out becomes real 0, then (when not empty) a copy of the best value,
    // whose pair is removed.
    void DeleteMax(ScriptValue* out);
    void DeleteMin(ScriptValue* out);
    // Among equal priorities the pair added first (lowest index) wins.
    ScriptValue* FindMax();
    ScriptValue* FindMin();
    ScriptValue* FindPriority(const ScriptValue* value);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear();
    void Copy(const CDS_Priority* source);
    void CollectObjects(GCGeneration* record) const;

    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    ScriptValue* m_values = nullptr;
    ScriptValue* m_priorities = nullptr;

private:
    int32_t FindBest(bool max) const;
    int32_t FindValue(const ScriptValue* value) const;
    void RemoveAt(int32_t index);
};

struct CDS_MapEntry {
    ScriptValue key;
    ScriptValue value;
};

// A map's node: its place in its bucket's chain and in its hash group, and
// the entry itself, in one 64-byte cell of the map's own node blocks.
struct CDS_MapNode {
    CDS_MapNode* previous;
    CDS_MapNode* next;
    // The next node of the map with the same hash, in chain order.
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

struct CDS_MapBucket {
    CDS_MapNode* first;
    CDS_MapNode* last;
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
    CDS_MapNode* FirstNode() const;
    CDS_MapNode* NextNode(const CDS_MapNode* node) const;

private:
    CDS_MapNode* FindNode(const ScriptValue* key) const;
    CDS_MapNode* FindNode(const ScriptValue* key, uint32_t hash) const;
    void AppendHashed(const ScriptValue* key, const ScriptValue* value, uint32_t hash);
    CDS_MapNode* LastNode() const;
    CDS_MapNode* PreviousNode(const CDS_MapNode* node) const;
    void Unlink(CDS_MapNode* node);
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

    // Nodes come from blocks the map keeps (each a few times bigger than the
    // last, up to a limit), a deleted node going onto a free list for the
    // next new key; a clear frees the blocks whole.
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

    CDS_MapBucket* m_buckets;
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

// Grid cell operations.
enum DsGridOp : int32_t { DS_GRID_SET = 1, DS_GRID_ADD = 2, DS_GRID_MULTIPLY = 3 };

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // False (nothing changed) for a negative size or one whose cell count
    // does not fit 32 bits.
    bool Allocate(int32_t width, int32_t height);
    bool Resize(int32_t width, int32_t height);
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    ScriptValue* Cell(int32_t x, int32_t y) { return &m_cells[x + y * m_width]; }
    const ScriptValue* Cell(int32_t x, int32_t y) const { return &m_cells[x + y * m_width]; }
    // No bounds check: callers test Contains first.
    void SetCell(int32_t x, int32_t y, const ScriptValue* value);
    void Clear(const ScriptValue* value);
    void Copy(const CDS_Grid* source);
    void AddCell(int32_t id, int32_t op, int32_t x, int32_t y, const ScriptValue* value);
    static void ApplyCellOp(int32_t op, ScriptValue* cell, const ScriptValue* value);
    void ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value);
    void ApplyDisk(int32_t op, double cx, double cy, double r, const ScriptValue* value);
    void ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t dx, int32_t dy);
    void GetMax(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMean(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetSum(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMax(ScriptValue* out, double cx, double cy, double r) const;
    void GetDiskMin(ScriptValue* out, double cx, double cy, double r) const;
    void GetDiskMean(ScriptValue* out, double cx, double cy, double r) const;
    void GetDiskSum(ScriptValue* out, double cx, double cy, double r) const;
    // which: 0 exists (1 or 0), 1 the x, 2 the y of the first equal cell (-1).
    void ValueSearch(ScriptValue* out, int which, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const ScriptValue* value) const;
    void ValueDiskSearch(ScriptValue* out, int which, double cx, double cy, double r,
                         const ScriptValue* value) const;
    void Shuffle();
    void SortByColumn(int32_t column, int32_t direction);
    void CollectObjects(GCGeneration* record) const;

    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

private:
    ScriptValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
