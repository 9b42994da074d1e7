// The links the layer code keeps: the two-way lists (a room's layers, a
// layer's elements) and the id maps from a key to its element.
#pragma once

#include <cstdint>

#include "vm/RobinHoodMap.h"

struct LayerElement;

// Links node into list after `after` (null: at the front).
template <typename List, typename Node>
void LayerLinks_InsertAfter(List& list, Node* after, Node* node)
{
    node->prev = after;
    node->next = after != nullptr ? after->next : list.first;
    if (node->next != nullptr)
        node->next->prev = node;
    else
        list.last = node;
    if (after != nullptr)
        after->next = node;
    else
        list.first = node;
    ++list.count;
}

// Takes node out of list and clears its links.
template <typename List, typename Node>
void LayerLinks_Unlink(List& list, Node* node)
{
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        list.first = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        list.last = node->prev;
    node->next = node->prev = nullptr;
    --list.count;
}

// The element under key, or null.
inline LayerElement* LayerLinks_Find(RobinHoodMap<int32_t, LayerElement*>& map, int32_t key)
{
    const int index = map.FindIndex(key);
    return index >= 0 ? map.Entries()[index].value : nullptr;
}

// Removes the entry of the key when it holds this element (a newer element
// under the same key stays).
inline void LayerLinks_Forget(RobinHoodMap<int32_t, LayerElement*>& map, int32_t key, const LayerElement* element)
{
    const int index = map.FindIndex(key);
    if (index >= 0 && map.Entries()[index].value == element)
        map.EraseAt(index);
}
