// Object definitions as the variable code and with-blocks see them: an
// object's index, name and parent, its own instances and its
// with-descendants instances (its own and those of its descendants, in the
// order they were added), kept in the object table keyed by index.
//
// The instances layer fills the lists as instances are made and destroyed and
// adds the rest of an object (events, sprite, flags, physics).
//
// Invariants: ObjectIndexMap holds at most one object per index; an object's
// own list holds only instances whose m_objectIndex is the object's index.
#pragma once

#include <cstdint>

#include "vm/HashTable.h"
#include "vm/List.h"

class CInstance;

class CObject {
public:
    // An object with no instances, no parent and a copy of name (null: none).
    CObject(int32_t index, const char* name);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // True when index is the parent of this object or of one of its
    // ancestors (the object itself does not count).
    bool HasAncestor(int32_t index) const;

    int32_t m_index;
    char* m_name;
    int32_t m_parentIndex = -1;
    SLinkedList<CInstance> m_instances;
    SLinkedList<CInstance> m_withInstances;
};

// The objects keyed by index: 512 buckets.
extern HashTable<CObject> ObjectIndexMap;

// The object of an index, or null.
CObject* ObjectIndexMap_Find(int32_t index);
// The object's name, or "<undefined>" for an index without an object.
const char* Object_GetName(int32_t index);
