// List<T>: a growable array of pointers with a count (the step's pending
// instance lists); made with room for 32 items, doubling when full, and
// cleared by forgetting its items while keeping the block.
//
// SLinkedList<T>: a doubly linked list {head, tail, count} whose nodes
// {next, previous, item} come from the memory manager; items are appended at
// the tail, so walking from the head visits them in the order they were
// added.
//
// Neither owns its items except as SLinkedList::Clear is told to dispose of
// them.
#pragma once

#include "vm/MemoryManager.h"

template <typename T>
class List {
public:
    static constexpr int kInitialCapacity = 32;

    List()
    {
        m_items = static_cast<T**>(MEM_ALLOC_CLEAR(sizeof(T*) * kInitialCapacity));
        m_capacity = m_items != nullptr ? kInitialCapacity : 0;
    }
    ~List() { MemFree(m_items); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Appends the item, doubling the capacity when the list is full. False
    // (list unchanged) when the memory manager failed.
    bool Add(T* item)
    {
        if (m_count == m_capacity) {
            const int grown = m_capacity > 0 ? m_capacity * 2 : kInitialCapacity;
            T** items = static_cast<T**>(MEM_REALLOC(m_items, sizeof(T*) * static_cast<size_t>(grown)));
            if (items == nullptr)
                return false;
            m_items = items;
            m_capacity = grown;
        }
        m_items[m_count++] = item;
        return true;
    }

    // Forgets every item; the block is kept for reuse.
    void Clear() { m_count = 0; }

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    // Null for an index outside the count.
    T* Get(int index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }
    T** Items() { return m_items; }

private:
    T** m_items = nullptr;
    int m_capacity = 0;
    int m_count = 0;
};

// What SLinkedList::Clear does with each item.
enum class ListClearMode : int {
    Keep = 0,    // untouched
    Delete = 1,  // delete (through the virtual destructor)
    Free = 2,    // MemFree
};

template <typename T>
class SLinkedList {
public:
    struct Node {
        Node* next;
        Node* previous;
        T* item;
    };

    SLinkedList() = default;
    ~SLinkedList() { FreeNodes(nullptr); }
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    // Links a new node holding the item after the tail. False (list
    // unchanged) when the memory manager failed.
    bool Add(T* item)
    {
        Node* node = static_cast<Node*>(MEM_ALLOC_CLEAR(sizeof(Node)));
        if (node == nullptr)
            return false;
        node->item = item;
        node->previous = m_tail;
        if (m_tail != nullptr)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        ++m_count;
        return true;
    }

    // Frees every node, disposing of each item as the mode says. The mode is
    // fixed at compile time so that a list of a type only declared where it
    // is cleared (Keep) never compiles a delete of that type.
    template <ListClearMode mode>
    void Clear()
    {
        if constexpr (mode == ListClearMode::Keep)
            FreeNodes(nullptr);
        else if constexpr (mode == ListClearMode::Delete)
            FreeNodes([](T* item) { delete item; });
        else
            FreeNodes([](T* item) { MemFree(item); });
    }

    // Unlinks and frees the first node holding the item; false when no node
    // does.
    bool Remove(const T* item)
    {
        for (Node* node = m_head; node != nullptr; node = node->next) {
            if (node->item != item)
                continue;
            if (node->previous != nullptr)
                node->previous->next = node->next;
            else
                m_head = node->next;
            if (node->next != nullptr)
                node->next->previous = node->previous;
            else
                m_tail = node->previous;
            MemFree(node);
            --m_count;
            return true;
        }
        return false;
    }

    Node* Head() const { return m_head; }
    Node* Tail() const { return m_tail; }
    int Count() const { return m_count; }

private:
    // The list is empty before the first item is disposed of, so an item's
    // destructor never walks freed nodes.
    void FreeNodes(void (*dispose)(T* item))
    {
        Node* node = m_head;
        m_head = nullptr;
        m_tail = nullptr;
        m_count = 0;
        while (node != nullptr) {
            Node* next = node->next;
            T* item = node->item;
            MemFree(node);
            if (dispose != nullptr && item != nullptr)
                dispose(item);
            node = next;
        }
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};
