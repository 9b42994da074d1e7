// The collision tree and the collision pass (see CollisionTree.h).
#include "instance/CollisionTree.h"

#include <vector>

#include "data/Objects.h"
#include "data/Options.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/BoundingBox.h"
#include "instance/CollisionTests.h"
#include "instance/Events.h"
#include "instance/FramePasses.h"
#include "instance/Instance.h"
#include "instance/ObjectLists.h"
#include "vm/GameObject.h"
#include "vm/RoomState.h"

// Finds the instances that touch in a step and runs their collision events, by one of two ways
// chosen by an option. With the tree, changed instances wait in one queue for their boxes to be
// recomputed and in another to be asked what they overlap. The pass empties the first into the
// tree, searches for each candidate, and runs events only after all pairs are gathered. Without
// it, the pass walks the list of object pairs and compares their instances. Both ways end in the
// same handling of solids and events, and a flag on each instance records whether the tree holds
// it.
bool CollisionTree_AllObjects = false;

namespace {

// Nodes come from the pool in blocks of this many.
constexpr int kBlockSize = 1024;

// Null until something needs it. The pass and the removal test for null and do not create a tree.
InstanceTree* s_tree = nullptr;

// One of the two queues, linked through a link of the instance record; the
// front is where queued instances go.
struct Queue {
    // Naming the link by a member pointer lets one set of functions serve both queues, and an
    // instance can wait in both at once. The links live in the instance, so it must be unlinked
    // before it is freed.
    CollisionQueueLink InstanceRecord::*link;
    CInstance* head = nullptr;
};
Queue s_updates{&CInstance::m_updateLink};
Queue s_candidates{&CInstance::m_candidateLink};

// The pass number each queried instance is stamped with, so a later
// candidate does not pair with it again in the same pass.
int32_t s_passNumber = 0;

// Plain pointers, gathered during the search and used after it in the same pass.
struct Pair {
    CInstance* queried;
    CInstance* found;
};
// Reused from pass to pass.
std::vector<Pair> s_pairs;
// Candidates for the next pass, kept apart until the current queue has been drained.
std::vector<CInstance*> s_holding;

void Unlink(Queue& queue, CInstance* instance)
{
    CollisionQueueLink& link = instance->*queue.link;
    // Makes unlinking harmless for an instance that is not queued, which PushFront and the removal
    // rely on.
    if (!link.queued)
        return;
    if (link.previous != nullptr)
        (link.previous->*queue.link).next = link.next;
    else
        queue.head = link.next;
    if (link.next != nullptr)
        (link.next->*queue.link).previous = link.previous;
    link = CollisionQueueLink();
}

void PushFront(Queue& queue, CInstance* instance)
{
    // Taking it out first keeps an instance from being queued twice; queueing again only moves it
    // to the front.
    Unlink(queue, instance);
    CollisionQueueLink& link = instance->*queue.link;
    link.queued = true;
    link.previous = nullptr;
    link.next = queue.head;
    if (queue.head != nullptr)
        (queue.head->*queue.link).previous = instance;
    queue.head = instance;
}

void Empty(Queue& queue)
{
    while (queue.head != nullptr)
        Unlink(queue, queue.head);
}

// The tree needs ordered edges, whichever way round a box comes: {10, 0, 4, 8} becomes {4, 0, 10,
// 8}.
InstanceTree::Rect Normalised(const int32_t box[4])
{
    return {box[0] < box[2] ? box[0] : box[2], box[1] < box[3] ? box[1] : box[3], box[0] < box[2] ? box[2] : box[0],
            box[1] < box[3] ? box[3] : box[1]};
}

InstanceTree::Rect BoxOf(const CInstance* instance)
{
    const int32_t box[4] = {instance->m_bboxLeft, instance->m_bboxTop, instance->m_bboxRight, instance->m_bboxBottom};
    return Normalised(box);
}

InstanceTree& Tree()
{
    if (s_tree == nullptr)
        s_tree = new InstanceTree(kBlockSize);
    return *s_tree;
}

bool InPairOrQueried(const CObject* object)
{
    return (object->m_flags & (GAME_OBJECT_FLAG_IN_COLLISION_PAIR | GAME_OBJECT_FLAG_QUERIED)) != 0;
}

// A handler on either side is enough, since PerformCollision offers the event to both.
bool HasCollisionEvent(const CObject* a, const CObject* b)
{
    return a->GetEventAny(EV_COLLISION, b->m_index) != nullptr || b->GetEventAny(EV_COLLISION, a->m_index) != nullptr;
}

bool IsSolid(const CInstance* instance)
{
    return (instance->m_instanceFlags & INSTANCE_SOLID) != 0;
}

// Both instances go back to where they were at the start of the step.
void PutBack(CInstance* a, CInstance* b)
{
    for (CInstance* instance : {a, b}) {
        // The path position goes back along with the place; otherwise the instance would stand
        // still while its path ran on.
        instance->SetPosition(instance->m_xPrevious, instance->m_yPrevious);
        if (InstancePathState* state = instance->m_pathState)
            state->pathPosition = state->pathPositionPrevious;
    }
}

// Steps 3 to 5 of a colliding pair: solid instances put back, the events of
// both sides, then, when one is solid now, a second try at the move.
void PerformCollision(CInstance* q, CInstance* f)
{
    if (IsSolid(q) || IsSolid(f))
        PutBack(q, f);
    // Each side runs its event with the other instance as other, and the event's number is that
    // instance's object index.
    PerformInstanceEvent(q, f, EV_COLLISION, f->m_objectIndex);
    PerformInstanceEvent(f, q, EV_COLLISION, q->m_objectIndex);
    // Solidity is read again because the events may have changed it.
    if (!IsSolid(q) && !IsSolid(f))
        return;
    for (CInstance* instance : {q, f}) {
        instance->AdvancePath();
        // The speed is added to where the path step left the instance, so both movements count. An
        // instance put back to x = 100 whose event turned hspeed from 4 to -4 is tried at 96.
        instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
    }
    // If the second try still collides, both return to their previous places; the events do not
    // run again.
    if (Collision_Instance(q, f, true))
        PutBack(q, f);
}

void PerformPair(CInstance* q, CInstance* f)
{
    // Tested afresh for each pair, because the events of earlier pairs may have moved, destroyed
    // or deactivated either instance since the search.
    if (!Collision_Instance(q, f, true) || (q->m_instanceFlags & INSTANCE_DEACTIVATED) != 0 ||
        (f->m_instanceFlags & INSTANCE_DEACTIVATED) != 0)
        return;
    // Found again next step from f's side, so a touching pair keeps
    // getting its events.
    CollisionTree_QueueCandidate(f);
    PerformCollision(q, f);
}

void HandleTreeCollisions()
{
    s_pairs.clear();
    if (s_tree != nullptr) {
        // Must come before any search, or the candidates would be compared with outdated boxes.
        CollisionTree_FlushUpdates();
        while (CInstance* q = s_candidates.head) {
            // Unlinked before the checks, so a skipped instance also leaves the queue and the loop
            // ends.
            Unlink(s_candidates, q);
            if (!q->IsActive() || q->m_object == nullptr)
                continue;
            s_tree->Search(BoxOf(q), [q](CInstance* f) {
                // The stamp drops instances already queried in this pass: if q was asked and found
                // f, f's own search skips q, and the pair is handled once.
                if (f != q && f->m_collisionPassStamp != s_passNumber && f->m_object != nullptr &&
                    HasCollisionEvent(q->m_object, f->m_object))
                    s_pairs.push_back({q, f});
                // The answer true keeps the search going to the next overlap.
                return true;
            });
            const CSprite* sprite = Sprite_Get(q->m_maskIndex >= 0 ? q->m_maskIndex : q->m_spriteIndex);
            // Collected and not queued at once, since pushing it back here would keep the loop
            // from ending.
            if ((q->m_instanceFlags & INSTANCE_PRECISE) != 0 && sprite != nullptr && sprite->frameCount > 1)
                s_holding.push_back(q);
            q->m_collisionPassStamp = s_passNumber;
        }
    }
    // Moves on before any event runs, so stamps from this pass no longer match in the next one.
    ++s_passNumber;
    // Has work to do only when there was no tree; otherwise the loop above has drained the queue.
    // It must precede the pushes below, which it would undo.
    Empty(s_candidates);
    // Precise animated instances are asked again next step even when they
    // stand still: their mask changes with their frame.
    for (CInstance* instance : s_holding)
        PushFront(s_candidates, instance);
    s_holding.clear();
    // Events run only now, when no search is under way, so they can change the tree and the queues
    // freely.
    for (size_t n = 0; n < s_pairs.size(); ++n)
        PerformPair(s_pairs[n].queried, s_pairs[n].found);
    s_pairs.clear();
}

bool Visits(const CInstance* instance, uint64_t stamp)
{
    // Leaves out instances created by the events of the running pair. With stamp 40, an instance
    // stamped 40 is visited and one stamped 41 is not.
    return instance->IsActive() && instance->m_creationStamp <= stamp;
}

void HandlePairListCollisions()
{
    for (int32_t n = 0; n < ObjectLists_CollisionPairCount(); ++n) {
        const CollisionPair* pair = ObjectLists_CollisionPair(n);
        if (!pair->enabled || pair->objectA == nullptr || pair->objectB == nullptr ||
            pair->objectA->m_instances.Count() == 0)
            continue;
        // A fresh stamp for each object pair, so instances made while one pair ran can take part
        // in the next.
        const uint64_t stamp = EventCounter++;
        for (auto* c = pair->objectA->m_instances.Head(); c != nullptr; c = c->next) {
            for (auto* r = pair->objectB->m_instances.Head(); r != nullptr; r = r->next) {
                CInstance* first = c->item;
                CInstance* second = r->item;
                if (Visits(first, stamp) && Visits(second, stamp) && Collision_Instance(first, second, true))
                    PerformCollision(first, second);
            }
        }
    }
}

}  // namespace

bool CollisionTree_InUse()
{
    return RunnerOptions.UseCollisionTree;
}

InstanceTree* CollisionTree_Get()
{
    return &Tree();
}

bool CollisionTree_TakesPart(const CInstance* instance)
{
    const CObject* object = instance->m_object;
    if (!instance->m_inCollisionWorld || object == nullptr || (object->m_flags & GAME_OBJECT_FLAG_COLLISIONS) == 0)
        return false;
    // Comes after the object's own collision flag, so even a solid instance stays out when its
    // object has collisions switched off.
    return CollisionTree_AllObjects || InPairOrQueried(object) || IsSolid(instance);
}

void CollisionTree_Delete()
{
    delete s_tree;
    s_tree = nullptr;
    // Both room lists are walked, because a flag left set would make a new tree believe it already
    // holds the instance.
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom)
        instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    for (CInstance* instance = RoomDeactivatedInstances.first; instance != nullptr; instance = instance->m_nextInRoom)
        instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
}

void CollisionTree_Reset()
{
    CollisionTree_Delete();
    s_tree = new InstanceTree(kBlockSize);
    // Emptied link by link and not by clearing the head, since each instance keeps its own queued
    // mark.
    Empty(s_updates);
    Empty(s_candidates);
    CollisionTree_AllObjects = false;
}

void CollisionTree_AddInstance(CInstance* instance)
{
    // Set even when no tree is in use, so that a later check by CollisionTree_TakesPart can
    // succeed.
    instance->m_inCollisionWorld = true;
    if (!CollisionTree_InUse())
        return;
    Tree();
    Compute_BoundingBox(instance, true);
}

void CollisionTree_UpdateInstance(CInstance* instance, const int32_t previous[4])
{
    if (!CollisionTree_InUse() || !instance->IsActive() || !CollisionTree_TakesPart(instance))
        return;
    InstanceTree& tree = Tree();
    const InstanceTree::Rect before = Normalised(previous);
    const InstanceTree::Rect now = BoxOf(instance);
    const bool inTree = (instance->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) != 0;
    // An unchanged box needs no work, but only if the tree holds the instance; a new one must
    // still be inserted.
    if (inTree && before.minX == now.minX && before.minY == now.minY && before.maxX == now.maxX &&
        before.maxY == now.maxY)
        return;
    // The old entry is removed by the rectangle it was filed under, so previous must be the box
    // from before the change.
    if (inTree)
        tree.RemoveRect(before, instance, true);
    tree.InsertRect(now, instance);
    instance->m_instanceFlags |= INSTANCE_IN_COLLISION_TREE;
}

void CollisionTree_QueueUpdate(CInstance* instance)
{
    if (!CollisionTree_InUse() || instance->m_object == nullptr)
        return;
    // Other instances get no box update from here; the candidate call below applies its own,
    // narrower condition.
    if (InPairOrQueried(instance->m_object) || IsSolid(instance))
        PushFront(s_updates, instance);
    CollisionTree_QueueCandidate(instance);
}

void CollisionTree_QueueCandidate(CInstance* instance)
{
    if (!CollisionTree_InUse() || instance->m_object == nullptr ||
        (instance->m_object->m_flags & GAME_OBJECT_FLAG_IN_COLLISION_PAIR) == 0)
        return;
    PushFront(s_candidates, instance);
}

void CollisionTree_FlushUpdates()
{
    while (CInstance* instance = s_updates.head) {
        // Taken off before its box is computed, so an instance queued again meanwhile is not lost.
        // Inactive ones are dropped.
        Unlink(s_updates, instance);
        if (instance->IsActive())
            Compute_BoundingBox(instance, true);
    }
}

void CollisionTree_Insert(CInstance* instance)
{
    if ((instance->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) != 0)
        return;
    BoundingBox_Refresh(instance);
    Tree().InsertRect(BoxOf(instance), instance);
    instance->m_instanceFlags |= INSTANCE_IN_COLLISION_TREE;
    instance->m_inCollisionWorld = true;
}

void CollisionTree_RemoveInstance(CInstance* instance)
{
    // Removed by its current box, so this must run before the box fields change.
    if (s_tree != nullptr && (instance->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) != 0)
        s_tree->RemoveRect(BoxOf(instance), instance, true);
    instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    instance->m_inCollisionWorld = false;
    // Both queues must let go of the instance, or their neighbours would keep pointing at it.
    Unlink(s_updates, instance);
    Unlink(s_candidates, instance);
}

void CollisionTree_Rebuild(bool clearMarks)
{
    CollisionTree_Delete();
    s_tree = new InstanceTree(kBlockSize);
    CollisionTree_AllObjects = false;
    // Without clearMarks the objects marked as queried keep taking part in the new tree.
    if (clearMarks) {
        for (int32_t index = 0; index < Object_Count(); ++index) {
            if (CObject* object = ObjectIndexMap_Find(index))
                object->m_flags &= ~GAME_OBJECT_FLAG_QUERIED;
        }
    }
    for (CInstance* instance = RoomDeactivatedInstances.first; instance != nullptr; instance = instance->m_nextInRoom)
        instance->m_inCollisionWorld = true;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        instance->m_inCollisionWorld = true;
        // The dirty flag makes the box count as outdated, and the tree flag cleared by the
        // deletion above makes the update insert the instance even if its box comes out the same.
        instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        CollisionTree_QueueUpdate(instance);
        if (!instance->IsActive() || instance->m_object == nullptr ||
            (instance->m_object->m_flags & GAME_OBJECT_FLAG_COLLISIONS) == 0)
            continue;
        Compute_BoundingBox(instance, true);
    }
}

void HandleCollision()
{
    if (CollisionTree_InUse())
        HandleTreeCollisions();
    else
        HandlePairListCollisions();
}
