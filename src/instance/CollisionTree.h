// The collision tree and the collision pass. With the collision-tree option
// on (always in the version-2 runtime) the instances that take part in
// collisions live in one R-tree of their bounding boxes; instances that moved
// or changed are queued, and only queued instances query the tree. With the
// option off the pass walks the collision pair list and tests every instance
// of one object against every instance of the other.
//
// An instance takes part in the tree when it belongs to the running room
// (the room handed it to CollisionTree_AddInstance or the rebuild; the
// stand-in instances of cameras and layers never do), its object has
// collisions enabled and either every object is asked about
// (CollisionTree_AllObjects), its object is in a collision pair or was
// queried, or the instance is solid.
//
// Invariants: an instance flagged INSTANCE_IN_COLLISION_TREE has exactly one
// entry in the tree; it is on the update list and the candidate list at most
// once each; Instance_Delete takes it off all three.
// Main thread only.
#pragma once

#include <cstdint>

#include "instance/RTree.h"

class CInstance;

using InstanceTree = RTree<CInstance*, int32_t, float, 6, 2>;

// Whether the game uses the collision tree (the options' switch).
bool CollisionTree_InUse();
// The tree, made empty when there is none.
InstanceTree* CollisionTree_Get();
// Set once a query has put every object's instances into the tree; a
// rebuild clears it.
extern bool CollisionTree_AllObjects;

// A new empty tree; both lists emptied (room end, game end).
void CollisionTree_Reset();
// Deletes the tree (the purge after mass destruction; shutdown).
void CollisionTree_Delete();
// An instance entering the room: its box is recomputed into the tree.
void CollisionTree_AddInstance(CInstance* instance);
// An instance moved or changed: onto the update list when it takes part in
// the tree, and onto the candidate list when its object is in a pair.
void CollisionTree_QueueUpdate(CInstance* instance);
void CollisionTree_QueueCandidate(CInstance* instance);
// Moves the instance's entry from the previous box {left, top, right,
// bottom} to its current one (inserting it when it is not in the tree).
void CollisionTree_UpdateInstance(CInstance* instance, const int32_t previous[4]);
// Recomputes the boxes of the queued instances into the tree.
void CollisionTree_FlushUpdates();
// Puts a live instance into the tree with its current box (the queries'
// lazy fill); nothing when it is there already.
void CollisionTree_Insert(CInstance* instance);
// Takes the instance out of the tree and off both lists.
void CollisionTree_RemoveInstance(CInstance* instance);
// A new tree of the room's live instances that take part; with clearMarks
// the objects' queried marks are cleared first.
void CollisionTree_Rebuild(bool clearMarks);
// Whether the instance's object and flags make it take part in the tree.
bool CollisionTree_TakesPart(const CInstance* instance);

// The collision pass of the frame step: Collision events for every touching
// pair whose objects have one with each other, solid pairs put back.
void HandleCollision();
