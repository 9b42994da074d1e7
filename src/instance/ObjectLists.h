// The per-event object lists that the frame passes walk, the collision pair
// list and the instance lists of objects.
//
// Invariants: a per-event list names, in ascending index order, every object
// whose event table (own or inherited) has that event; the lists are rebuilt
// at game start and after a parent change. An object's own instance list
// holds the instances whose object it is; its with-descendants list holds
// those of the object and of every descendant.
#pragma once

#include <cstdint>

class CInstance;
class CObject;

constexpr int32_t OBJECT_LIST_SUBTYPES = 256;

struct CollisionPair {
    int32_t a;
    int32_t b;
    CObject* objectA;
    CObject* objectB;
    bool enabled;
};

// Builds the per-event object lists and the collision pair list.
void ObjectLists_Build();
void ObjectLists_Free();
// The objects with event (type, subtype), in ascending index order; count 0
// (and null) for a type or subtype without a list.
const int32_t* ObjectLists_Get(int32_t type, int32_t subtype, int32_t* count);
int32_t ObjectLists_CollisionPairCount();
const CollisionPair* ObjectLists_CollisionPair(int32_t n);

// Adds the instance to its object's own list and to the with-descendants list
// of the object and of every ancestor; RemoveInstance takes it off them.
void Object_AddInstance(CObject* object, CInstance* instance);
void Object_RemoveInstance(CObject* object, CInstance* instance);
