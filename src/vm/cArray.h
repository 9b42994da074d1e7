// Growable arrays of the asset and name tables, all with storage from the
// memory manager:
// - cARRAY_CLASS<T>: {length, table of T*}; the array owns the objects its
//   slots point to and deletes them when they leave the array;
// - cARRAY_CLASS_NO_DELETE<T>: the same layout, owning nothing;
// - cARRAY_STRUCTURE<T>: {length, table of T records};
// - cARRAY_MEMORY<T>: {length, table of T*} whose blocks are either the
//   memory manager's own blocks (freed with the array) or pointers into the
//   loaded game data (left alone); MemIsManaged tells them apart from the
//   manager's own records, never by reading the memory in front of a block;
// - cARRAY_POINTER_LIST<T>: {capacity, count, grow step, items}, a list whose
//   Add fills the lowest empty slot first; it does not own its items.
//
// Invariants: slots at and beyond the length (capacity for the list) are not
// part of the array; slots that enter the array by growth read null (zero for
// records), even though the manager's realloc never shrinks a block and so
// would otherwise bring back what a shrunk array held.
#pragma once

#include <cstring>
#include <type_traits>

#include "vm/MemoryManager.h"

namespace cArray_Detail {

// Resizes a table of `oldLength` elements of `elementSize` bytes to
// `newLength` (> 0) and zeroes the elements that were not in the table before.
// Null when the memory manager failed (the table is then unchanged).
inline void* Resize(void* table, int oldLength, int newLength, size_t elementSize)
{
    void* grown = MEM_REALLOC(table, elementSize * static_cast<size_t>(newLength));
    if (grown != nullptr && newLength > oldLength) {
        std::memset(static_cast<char*>(grown) + elementSize * static_cast<size_t>(oldLength), 0,
                    elementSize * static_cast<size_t>(newLength - oldLength));
    }
    return grown;
}

}  // namespace cArray_Detail

namespace cArray_Detail {

template <typename T>
void DeleteElement(T* element)
{
    delete element;
}

template <typename T>
void KeepElement(T*)
{
}

template <typename T>
void FreeManagedElement(T* element)
{
    if (MemIsManaged(element))
        MemFree(element);
}

// {length, table of T*}: the layout the three pointer arrays share. What
// becomes of an element that leaves the array (the length shrinks below it,
// or Clear) is the Drop routine's; its slot is cleared first, so a destructor
// that looks at the array finds no stale pointer.
template <typename T, void (*Drop)(T*)>
class PointerArray {
public:
    PointerArray() = default;
    ~PointerArray()
    {
        SetLength(0);
        MemFree(m_table);
    }
    PointerArray(const PointerArray&) = delete;
    PointerArray& operator=(const PointerArray&) = delete;

    // At 0 the table is freed too. False (array unchanged) for a negative
    // length or when the memory manager fails.
    bool SetLength(int n)
    {
        if (n == m_length)
            return true;
        if (n < 0)
            return false;
        if (n < m_length)
            DropFrom(n);
        if (n == 0) {
            MemFree(m_table);
            m_table = nullptr;
            m_length = 0;
            return true;
        }
        T** grown = static_cast<T**>(Resize(m_table, m_length, n, sizeof(T*)));
        if (grown == nullptr)
            return false;
        m_table = grown;
        m_length = n;
        return true;
    }

    // Drops every element and sets the length to 0; the table is kept for
    // reuse.
    void Clear()
    {
        DropFrom(0);
        m_length = 0;
    }

    int Length() const { return m_length; }
    // Null for an index outside the array.
    T* Get(int index) const { return index >= 0 && index < m_length ? m_table[index] : nullptr; }
    // Stores without dropping what the slot held; false outside the array.
    bool Set(int index, T* item)
    {
        if (index < 0 || index >= m_length)
            return false;
        m_table[index] = item;
        return true;
    }
    T** Table() { return m_table; }

private:
    void DropFrom(int first)
    {
        for (int i = first; i < m_length; ++i) {
            T* element = m_table[i];
            m_table[i] = nullptr;
            Drop(element);
        }
    }

    int m_length = 0;
    T** m_table = nullptr;
};

}  // namespace cArray_Detail

// Owns the objects its slots point to.
template <typename T>
using cARRAY_CLASS = cArray_Detail::PointerArray<T, cArray_Detail::DeleteElement<T>>;
// Owns nothing.
template <typename T>
using cARRAY_CLASS_NO_DELETE = cArray_Detail::PointerArray<T, cArray_Detail::KeepElement<T>>;
// Frees the memory manager's own blocks and leaves pointers into other memory
// (the loaded game data) alone.
template <typename T>
using cARRAY_MEMORY = cArray_Detail::PointerArray<T, cArray_Detail::FreeManagedElement<T>>;

template <typename T>
class cARRAY_STRUCTURE {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved as plain bytes");

public:
    cARRAY_STRUCTURE() = default;
    ~cARRAY_STRUCTURE() { Free(); }
    cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
    cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;

    // New records read zero; 0 frees the table. False (array unchanged) for
    // a negative length or when the memory manager fails.
    bool SetLength(int n)
    {
        if (n == m_length)
            return true;
        if (n < 0)
            return false;
        if (n == 0) {
            Free();
            return true;
        }
        T* grown = static_cast<T*>(cArray_Detail::Resize(m_table, m_length, n, sizeof(T)));
        if (grown == nullptr)
            return false;
        m_table = grown;
        m_length = n;
        return true;
    }

    void Free()
    {
        MemFree(m_table);
        m_table = nullptr;
        m_length = 0;
    }

    int Length() const { return m_length; }
    // The record at the index, or null outside the array.
    T* Get(int index) { return index >= 0 && index < m_length ? &m_table[index] : nullptr; }
    T* Table() { return m_table; }

private:
    int m_length = 0;
    T* m_table = nullptr;
};

template <typename T>
class cARRAY_POINTER_LIST {
public:
    // Items are allocated for `capacity` slots, all null.
    cARRAY_POINTER_LIST(int capacity, int growStep) : m_growStep(growStep) { SetCapacity(capacity); }
    ~cARRAY_POINTER_LIST() { SetCapacity(0); }
    cARRAY_POINTER_LIST(const cARRAY_POINTER_LIST&) = delete;
    cARRAY_POINTER_LIST& operator=(const cARRAY_POINTER_LIST&) = delete;

    // Puts the item into the lowest null slot below the count, else at the
    // count, growing by the grow step when full. Returns the slot, or -1 when
    // the list is full and cannot grow (grow step 0, or the memory manager
    // failed).
    int Add(T* item)
    {
        for (int i = 0; i < m_count; ++i) {
            if (m_items[i] == nullptr) {
                m_items[i] = item;
                return i;
            }
        }
        if (m_count == m_capacity && (m_growStep <= 0 || !SetCapacity(m_capacity + m_growStep)))
            return -1;
        m_items[m_count] = item;
        return m_count++;
    }

    // Sets the capacity; new slots read null and the count is cut to fit. 0
    // frees the items block (not the items) and zeroes the count. False (list
    // unchanged) for a negative capacity or when the memory manager fails.
    bool SetCapacity(int n)
    {
        if (n == m_capacity)
            return true;
        if (n < 0)
            return false;
        if (n == 0) {
            MemFree(m_items);
            m_items = nullptr;
            m_capacity = 0;
            m_count = 0;
            return true;
        }
        T** grown = static_cast<T**>(cArray_Detail::Resize(m_items, m_capacity, n, sizeof(T*)));
        if (grown == nullptr)
            return false;
        m_items = grown;
        m_capacity = n;
        if (m_count > n)
            m_count = n;
        return true;
    }

    int Capacity() const { return m_capacity; }
    int Count() const { return m_count; }
    int GrowStep() const { return m_growStep; }
    // Null for an index outside the capacity.
    T* Get(int index) const { return index >= 0 && index < m_capacity ? m_items[index] : nullptr; }
    // Stores into a slot below the capacity; the count grows to cover it.
    // False outside the capacity.
    bool Set(int index, T* item)
    {
        if (index < 0 || index >= m_capacity)
            return false;
        m_items[index] = item;
        if (m_count < index + 1)
            m_count = index + 1;
        return true;
    }

private:
    int m_capacity = 0;
    int m_count = 0;
    int m_growStep;
    T** m_items = nullptr;
};
