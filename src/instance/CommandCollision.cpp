// The collision and position queries (see CommandCollision.h).
#include "instance/CommandCollision.h"

#include <cmath>

#include "data/Objects.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "instance/BoundingBox.h"
#include "instance/CollisionTests.h"
#include "instance/CollisionTree.h"
#include "instance/Instance.h"
#include "instance/InstanceIterator.h"
#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"

namespace {

// The smallest target read as an instance id. Preparing a query, walking a target and matching a
// tree entry each split on it, so they have to use the same bound: 100003 is compared with m_id,
// while 7 is compared with object indices.
constexpr int32_t kFirstInstanceId = 100000;

// None lets the caller answer at once because the target has no instances, Tree means the tree is
// filled and up to date for a search, and Walk means the caller goes through the instance lists.
enum class QueryPath { None, Tree, Walk };

bool HasMaskOrSprite(const CInstance* instance)
{
    return BoundingBox_CollisionSprite(instance) != nullptr;
}

// Skips instances already flagged as being in the tree, which keeps it to one entry per instance.
// With needsSprite, an instance that has no collision sprite is left out.
void InsertLiveInstances(const SLinkedList<CInstance>& list, bool needsSprite)
{
    for (auto* node = list.Head(); node != nullptr; node = node->next) {
        CInstance* instance = node->item;
        if (Instance_IsLive(instance) && (instance->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) == 0 &&
            (!needsSprite || HasMaskOrSprite(instance)))
            CollisionTree_Insert(instance);
    }
}

// Whether the query searches the tree or walks the lists, filling the tree
// with the target's instances the first time it is asked about.
QueryPath CollisionQuery_Prepare(int32_t target)
{
    // An id names at most one instance, which the id map finds directly, so searching the tree
    // would gain nothing.
    if (target >= kFirstInstanceId || !CollisionTree_InUse())
        return QueryPath::Walk;
    if (target == COMMAND_TARGET_ALL) {
        // The fill for all runs once: the flag goes up here and stays up until a rebuild clears
        // it, so later queries go straight to the flush.
        if (!CollisionTree_AllObjects) {
            CollisionTree_AllObjects = true;
            // Objects in a collision pair or already queried are skipped, as their instances take
            // part in the tree anyway. The others are marked, and the list used is m_instances
            // rather than the one with descendants, since the loop comes to each descendant object
            // by its own index.
            for (int32_t index = 0; index < Object_Count(); ++index) {
                CObject* object = ObjectIndexMap_Find(index);
                if (object == nullptr ||
                    (object->m_flags & (GAME_OBJECT_FLAG_IN_COLLISION_PAIR | GAME_OBJECT_FLAG_QUERIED)) != 0)
                    continue;
                object->m_flags |= GAME_OBJECT_FLAG_QUERIED;
                InsertLiveInstances(object->m_instances, true);
            }
        }
        // Instances that moved since the last flush still have their old boxes in the tree;
        // searching without this would miss them at their new place.
        CollisionTree_FlushUpdates();
        return QueryPath::Tree;
    }
    // An empty object leaves here before it is marked as queried, so the first query made after it
    // gains instances still does the fill below.
    CObject* object = ObjectIndexMap_Find(target);
    if (object == nullptr || object->m_withInstances.Count() == 0)
        return QueryPath::None;
    InstanceTree* tree = CollisionTree_Get();
    // An object with fewer instances than the tree is deep is walked.
    if (tree != nullptr && object->m_withInstances.Count() < tree->Root()->level)
        return QueryPath::Walk;
    // The first question about an object marks it and inserts the instances of its descendants
    // too. Unlike the fill for all, this one takes instances without a sprite as well. Once
    // AllObjects is set, the fill is not needed.
    if ((object->m_flags & (GAME_OBJECT_FLAG_IN_COLLISION_PAIR | GAME_OBJECT_FLAG_QUERIED)) == 0 &&
        !CollisionTree_AllObjects) {
        object->MarkCollisionQueried();
        InsertLiveInstances(object->m_withInstances, false);
    }
    // The flush comes last so that the search sees both the instances just inserted and the queued
    // ones with current boxes.
    CollisionTree_FlushUpdates();
    return QueryPath::Tree;
}

// The target test of tree entries; a negative target other than all
// matches nothing, with a note on the console.
bool MatchesTarget(const CInstance* instance, int32_t target, const char* oddTargetNote)
{
    if (target == COMMAND_TARGET_ALL)
        return true;
    if (target >= kFirstInstanceId)
        return instance->m_id == target;
    if (target < 0) {
        DebugConsole->Output("%s\n", oddTargetNote);
        return false;
    }
    // The tree mixes instances of many objects, so each entry is checked here. A query for object
    // 4 also accepts an instance of object 9 when 4 is an ancestor of 9; the null test guards an
    // instance without an object.
    return instance->m_objectIndex == target ||
           (instance->m_object != nullptr && instance->m_object->HasAncestor(target));
}

// Calls visit for each instance of the target's lists (all: the active
// list; an id: that instance; an object: its with-descendants list) until
// it answers false.
template <typename Visit>
void WalkTarget(int32_t target, Visit visit)
{
    if (target == COMMAND_TARGET_ALL) {
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;) {
            // Read before the visit, so the walk can go on even if visit takes this instance off
            // the list.
            CInstance* next = instance->m_nextInRoom;
            if (!visit(instance))
                return;
            instance = next;
        }
    } else if (target >= kFirstInstanceId) {
        // With one instance at most, there is no walk to stop, so the answer of visit is not
        // needed.
        if (CInstance* instance = InstanceIdMap_Find(target))
            visit(instance);
    } else if (target >= 0) {
        if (CObject* object = ObjectIndexMap_Find(target)) {
            for (auto* node = object->m_withInstances.Head(); node != nullptr;) {
                auto* next = node->next;
                if (!visit(node->item))
                    return;
                node = next;
            }
        }
    }
}

// A hit: collected (and the search goes on) or remembered (and it stops).
bool Hit(CInstance* instance, CInstance** first, InstanceCollector* collector)
{
    // With a collector, first still gets the earliest hit, so the query's return value is non-null
    // whenever something was collected. For hits A, B and C the collector holds all three and the
    // query returns A; without a collector the search ends at A.
    if (collector != nullptr) {
        collector->push_back(instance);
        if (*first == nullptr)
            *first = instance;
        return true;
    }
    *first = instance;
    return false;
}

// The walk form of a shape query: live instances of the target, self left
// out with notMe, tested by shape.
template <typename Shape>
CInstance* WalkQuery(CInstance* self, int32_t target, bool notMe, InstanceCollector* collector, Shape shape)
{
    CInstance* first = nullptr;
    WalkTarget(target, [&](CInstance* instance) {
        // Answering true here means "no hit, go on". The cheap tests stand before shape, so the
        // shape test does not run for instances that are destroyed, deactivated or left out as
        // self.
        if (!Instance_IsLive(instance) || (notMe && instance == self) || !shape(instance))
            return true;
        return Hit(instance, &first, collector);
    });
    return first;
}

// A room coordinate as the tree's integers, held to the int range (not a
// number, which the queries leave out before, as 0).
int32_t TreeCoordinate(float v)
{
    // This has to come first: both range comparisons below are false for a value that is not a
    // number, and casting it to an integer is undefined.
    if (std::isnan(v))
        return 0;
    // The bound is 2 to the power 31, which a float holds exactly, while INT32_MAX has no exact
    // float. A coordinate of 3e9 becomes INT32_MAX instead of reaching the cast, where it would be
    // out of range.
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    // The cast drops the fraction, so 10.9 becomes 10.
    return static_cast<int32_t>(v);
}

// The corners may come in any order, as the tree needs the smaller values first: (50, 10) and (20,
// 40) give {20, 10, 50, 40}.
InstanceTree::Rect TreeBox(float x1, float y1, float x2, float y2)
{
    return {TreeCoordinate(std::fmin(x1, x2)), TreeCoordinate(std::fmin(y1, y2)), TreeCoordinate(std::fmax(x1, x2)),
            TreeCoordinate(std::fmax(y1, y2))};
}

// Puts the edges in order for the search even when the instance's box is turned round: a left of
// 30 with a right of 10 is searched as 10 to 30. The box has to be refreshed beforehand, since the
// fields are read as they stand.
InstanceTree::Rect CommandCollisionBoxOf(const CInstance* instance)
{
    return {
        std::min(instance->m_bboxLeft, instance->m_bboxRight), std::min(instance->m_bboxTop, instance->m_bboxBottom),
        std::max(instance->m_bboxLeft, instance->m_bboxRight), std::max(instance->m_bboxTop, instance->m_bboxBottom)};
}

// Runs the query with self standing at (x, y) for its duration; its box
// and position are put back afterwards.
template <typename Query>
auto WithSelfAt(CInstance* self, float x, float y, Query query)
{
    // Refreshed before the box is saved; otherwise a stale box would be saved, then put back below
    // and marked as current. self must not be null, which the callers check first.
    BoundingBox_Refresh(self);
    const float keptX = self->m_x, keptY = self->m_y;
    const int32_t kept[4] = {self->m_bboxLeft, self->m_bboxTop, self->m_bboxRight, self->m_bboxBottom};
    self->SetPosition(x, y);
    // The trial position needs its own box before the query runs, because the tree searches read
    // the box fields directly.
    BoundingBox_Refresh(self);
    // The result is held until self is back in place. A return inside the query's lambda ends just
    // the lambda, so the restoring below still happens.
    auto result = query();
    self->SetPosition(keptX, keptY);
    self->m_bboxLeft = kept[0];
    self->m_bboxTop = kept[1];
    self->m_bboxRight = kept[2];
    self->m_bboxBottom = kept[3];
    // The saved box belongs to the restored position, so it is marked as current and need not be
    // worked out again.
    self->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    return result;
}

}  // namespace

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  InstanceCollector* collector)
{
    // Points are tested by walking the target's lists even when the tree is in use, so this query
    // neither fills nor flushes the tree.
    return WalkQuery(self, target, notMe, collector,
                     [&](CInstance* instance) { return CollisionTests_Point(instance, x, y, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, InstanceCollector* collector)
{
    // Walks the lists like the point query; the ellipse test gets the corners exactly as the
    // caller gave them.
    return WalkQuery(self, target, notMe, collector,
                     [&](CInstance* instance) { return CollisionTests_Ellipse(instance, x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, InstanceCollector* collector)
{
    // Both paths share this test. The tree merely narrows the candidates by their boxes, and the
    // shape test, working on the unrounded floats, decides what is a hit.
    auto shape = [&](CInstance* instance) { return CollisionTests_Rectangle(instance, x1, y1, x2, y2, precise); };
    switch (CollisionQuery_Prepare(target)) {
    case QueryPath::None:
        return nullptr;
    case QueryPath::Walk:
        return WalkQuery(self, target, notMe, collector, shape);
    case QueryPath::Tree:
        break;
    }
    if (notMe && self != nullptr && target == self->m_id)
        return nullptr;
    CInstance* first = nullptr;
    // The search returns entries of any object whose box meets the rectangle, so liveness, target
    // and self are checked for each of them before the shape.
    CollisionTree_Get()->Search(TreeBox(x1, y1, x2, y2), [&](CInstance* instance) {
        if (!Instance_IsLive(instance) || !MatchesTarget(instance, target, "not sure if this should happen") ||
            (notMe && instance == self) || !shape(instance))
            return true;
        return Hit(instance, &first, collector);
    });
    return first;
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                                 bool notMe, InstanceCollector* collector)
{
    auto shape = [&](CInstance* instance) { return CollisionTests_Line(instance, x1, y1, x2, y2, precise); };
    switch (CollisionQuery_Prepare(target)) {
    case QueryPath::None:
        return nullptr;
    case QueryPath::Walk:
        return WalkQuery(self, target, notMe, collector, shape);
    case QueryPath::Tree:
        break;
    }
    CInstance* first = nullptr;
    // Unlike the rectangle query, the end points go to the tree as floats in the order given, with
    // no conversion to an integer box.
    CollisionTree_Get()->SearchLine(x1, y1, x2, y2, [&](CInstance* instance) {
        if (!Instance_IsLive(instance) || !MatchesTarget(instance, target, "not sure if this should happen") ||
            (notMe && instance == self) || !shape(instance))
            return true;
        return Hit(instance, &first, collector);
    });
    return first;
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, InstanceCollector* collector)
{
    if (self == nullptr)
        return nullptr;
    // Prepared before self is moved, so the fill and the flush work with self at its real
    // position.
    const QueryPath path = CollisionQuery_Prepare(target);
    if (path == QueryPath::None)
        return nullptr;
    return WithSelfAt(self, x, y, [&]() {
        if (path == QueryPath::Walk)
            return WalkQuery(self, target, true, collector,
                             [&](CInstance* instance) { return Collision_Instance(self, instance, true); });
        CInstance* first = nullptr;
        // The box is read after the move, so the search covers the trial place. self may have an
        // entry of its own in the tree, which is why it is ruled out below.
        CollisionTree_Get()->Search(CommandCollisionBoxOf(self), [&](CInstance* instance) {
            if (!Instance_IsLive(instance) || !MatchesTarget(instance, target, "Not sure if this should happen") ||
                instance == self || !Collision_Instance(self, instance, true))
                return true;
            return Hit(instance, &first, collector);
        });
        return first;
    });
}

// Takes the target before the coordinates, unlike Command_InstancePlace. With no collector the
// search stops at the first hit, and a null self meets nothing.
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y)
{
    return Command_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

CInstance* Command_InstancePosition(float x, float y, int32_t target, InstanceCollector* collector)
{
    // There is no calling instance here, so nothing is left out of the walk.
    return WalkQuery(nullptr, target, false, collector,
                     [&](CInstance* instance) { return CollisionTests_Point(instance, x, y, true); });
}

bool Command_PositionMeeting(float x, float y, int32_t target)
{
    // Nothing stands at a place that is not a number.
    if (std::isnan(x) || std::isnan(y))
        return false;
    // Covers None as well as Walk: a walk over a target without instances finds nothing and gives
    // false.
    if (CollisionQuery_Prepare(target) != QueryPath::Tree)
        return Command_InstancePosition(x, y, target, nullptr) != nullptr;
    // The tree form cuts the point to whole numbers for both the search and the shape test, so
    // (10.9, 20.2) is tested as (10, 20). The walk above passes the floats on unchanged.
    const int32_t px = TreeCoordinate(x), py = TreeCoordinate(y);
    bool found = false;
    CollisionTree_Get()->Search({px, py, px, py}, [&](CInstance* instance) {
        if (!Instance_IsLive(instance) || !MatchesTarget(instance, target, "not sure if this should happen") ||
            !CollisionTests_Point(instance, static_cast<float>(px), static_cast<float>(py), true))
            return true;
        found = true;
        return false;
    });
    return found;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target)
{
    // Without an instance to place, nothing can be touched, so the place counts as empty. A target
    // without instances gives the same answer below.
    if (self == nullptr)
        return true;
    const QueryPath path = CollisionQuery_Prepare(target);
    if (path == QueryPath::None)
        return true;
    return WithSelfAt(self, x, y, [&]() {
        bool met = false;
        if (path == QueryPath::Walk) {
            // Deactivated instances still in the active list count here: the
            // instance test only leaves out destroyed ones.
            WalkTarget(target, [&](CInstance* instance) {
                if (target >= kFirstInstanceId && !Instance_IsLive(instance))
                    return true;
                // Overwriting met on each visit loses nothing, because the walk stops as soon as
                // it becomes true.
                met = Collision_Instance(self, instance, true);
                return !met;
            });
            return !met;
        }
        // The search starts from self's box at the trial place, and one confirmed hit is enough to
        // end it.
        CollisionTree_Get()->Search(CommandCollisionBoxOf(self), [&](CInstance* instance) {
            if (!Instance_IsLive(instance) || !MatchesTarget(instance, target, "not sure if this should happen") ||
                instance->m_id == self->m_id || !Collision_Instance(self, instance, true))
                return true;
            met = true;
            return false;
        });
        return !met;
    });
}

bool Command_PlaceFree(CInstance* self, float x, float y)
{
    if (self == nullptr)
        return true;
    return WithSelfAt(self, x, y, [&]() {
        // Shared by the tree and the list form, so both apply the same rule: live, solid, not
        // self, and touching self at the trial place.
        auto solidHit = [&](CInstance* instance) {
            return Instance_IsLive(instance) && (instance->m_instanceFlags & INSTANCE_SOLID) != 0 &&
                   instance->m_id != self->m_id && Collision_Instance(self, instance, true);
        };
        bool met = false;
        InstanceTree* tree = CollisionTree_Get();
        // No target has to be prepared here: solid instances take part in the tree whatever their
        // object, so bringing the queued boxes up to date is enough.
        if (CollisionTree_InUse() && tree != nullptr) {
            CollisionTree_FlushUpdates();
            tree->Search(CommandCollisionBoxOf(self), [&](CInstance* instance) {
                met = solidHit(instance);
                return !met;
            });
        } else {
            WalkTarget(COMMAND_TARGET_ALL, [&](CInstance* instance) {
                met = solidHit(instance);
                return !met;
            });
        }
        return !met;
    });
}

double Command_DistanceToPoint(CInstance* self, double x, double y)
{
    // self is used without a null check, so the caller must pass an instance.
    BoundingBox_Refresh(self);
    // Each axis gives 0 while the point lies between the edges, otherwise the signed distance to
    // the nearer edge; squaring removes the sign. For a box from 10 to 20 on both axes, the point
    // (23, 6) gives 3 and -4, so the distance is 5.
    const double dx =
        x > self->m_bboxRight ? x - self->m_bboxRight : (x < self->m_bboxLeft ? x - self->m_bboxLeft : 0.0);
    const double dy =
        y > self->m_bboxBottom ? y - self->m_bboxBottom : (y < self->m_bboxTop ? y - self->m_bboxTop : 0.0);
    return std::sqrt(dx * dx + dy * dy);
}

double Command_DistanceToObject(CInstance* self, CInstance* other, int32_t target)
{
    // Also the upper limit of the answer: a larger distance does not replace it, so a very far
    // instance reads the same as none.
    float best = 1000000.0f;
    if (self == nullptr)
        return best;
    BoundingBox_Refresh(self);
    InstanceIterator_ForEach(target, self, other, [&](CInstance* instance) {
        if (instance == self || !Instance_IsLive(instance))
            return true;
        // The other box may be out of date too, and the gaps below read its fields directly.
        BoundingBox_Refresh(instance);
        // The gap per axis between the facing edges, 0 where the boxes
        // overlap on that axis.
        float dx = 0.0f, dy = 0.0f;
        if (instance->m_bboxLeft > self->m_bboxRight)
            dx = static_cast<float>(instance->m_bboxLeft - self->m_bboxRight);
        else if (self->m_bboxLeft > instance->m_bboxRight)
            dx = static_cast<float>(self->m_bboxLeft - instance->m_bboxRight);
        if (instance->m_bboxTop > self->m_bboxBottom)
            dy = static_cast<float>(instance->m_bboxTop - self->m_bboxBottom);
        else if (self->m_bboxTop > instance->m_bboxBottom)
            dy = static_cast<float>(self->m_bboxTop - instance->m_bboxBottom);
        // Boxes overlapping on both axes give 0. With self's right edge at 20 and the other's left
        // at 23, and self's bottom at 26 and the other's top at 30, the gaps 3 and 4 give 5.
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance < best)
            best = distance;
        // Goes on after every instance, as a nearer one may still follow.
        return true;
    });
    return best;
}
