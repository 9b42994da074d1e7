// The list: its two blocks (numbers, then values), growth, assignment past
// the end, finds, sorting, shuffling, clearing and copying.
//
// Invariants:
// - A list grows without clearing and keeps where its written slots end:
//   the slots past that mark read as real 0 and are zeroed only when an
//   assignment past the end brings them into the list.
// - A list's slots past its count hold nothing to release (no string,
//   array, pointer or mark): what leaves the list is released as it goes.
#pragma once

#include <cstdint>

#include "ds/DsNest.h"
#include "ds/DsValue.h"
#include "vm/ScriptValue.h"

struct GCGeneration;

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
