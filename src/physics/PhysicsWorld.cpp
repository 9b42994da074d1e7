// The physics world and its step (see PhysicsWorld.h).
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "data/RoomTable.h"
#include "console/Console.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/FramePasses.h"
#include "instance/Instance.h"
#include "instance/ObjectLists.h"
#include "physics/PhysicsDebugRender.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsObject.h"
#include "vm/GameObject.h"
#include "vm/Pi.h"
#include "vm/RuntimeError.h"
#include "vm/Timing.h"
#include "vm/Profiler.h"

namespace {

// Both the first capacity of the contact stack and the step by which it grows: 10, 20, 30 entries.
// The hash index over the stack has its own size and doubles instead.
constexpr int32_t kContactGrowth = 10;

// The body's user data word holds the instance's address. It can give null, so callers test the
// result before using it.
CInstance* InstanceOfBody(const b2Body* body)
{
    return body != nullptr ? reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

// Pair records naming the object, each with a partner other than -1; the
// partners go to partners when given.
int32_t CollisionPartners(int32_t objectIndex, int32_t* partners)
{
    // Callers run this twice: once with null to learn the size of the array, then again to fill
    // it. An object paired with itself counts once, with itself as the partner; a partner named by
    // two records counts twice.
    int32_t count = 0;
    for (int32_t n = 0; n < ObjectLists_CollisionPairCount(); ++n) {
        const CollisionPair* pair = ObjectLists_CollisionPair(n);
        int32_t partner = -1;
        if (pair->a == objectIndex)
            partner = pair->b;
        else if (pair->b == objectIndex)
            partner = pair->a;
        if (partner == -1)
            continue;
        if (partners != nullptr)
            partners[count] = partner;
        ++count;
    }
    return count;
}

}  // namespace

// ---- The 32-bit filter

void PhysicsFilter_Set(b2Fixture* fixture, uint32_t categoryBits, uint32_t maskBits)
{
    // Category 0x2 with mask 0x5 is stored as 0x0000000200000005. The packing needs a user data
    // word of 64 bits, and nothing else may be kept in that word.
    fixture->GetUserData().pointer = (static_cast<uintptr_t>(categoryBits) << 32) | maskBits;
    // Contacts already made are checked again in the next step.
    fixture->Refilter();
}

uint32_t PhysicsFilter_Category(const b2Fixture* fixture)
{
    return static_cast<uint32_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer >> 32);
}

uint32_t PhysicsFilter_Mask(const b2Fixture* fixture)
{
    return static_cast<uint32_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer & 0xFFFFFFFFu);
}

// A shared non-zero group settles the matter before the masks: positive makes the pair collide,
// negative keeps it apart. Otherwise both sides must agree: category 1 with mask 2 against
// category 2 with mask 0 does not collide, because the second mask refuses the first category.
bool CPhysicsContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const int16 groupA = fixtureA->GetFilterData().groupIndex;
    const int16 groupB = fixtureB->GetFilterData().groupIndex;
    if (groupA == groupB && groupA != 0)
        return groupA > 0;
    return (PhysicsFilter_Mask(fixtureA) & PhysicsFilter_Category(fixtureB)) != 0 &&
           (PhysicsFilter_Mask(fixtureB) & PhysicsFilter_Category(fixtureA)) != 0;
}

// ---- The listener

void CRunnerContactListener::BeginContact(b2Contact* contact)
{
    // Box2D does not solve sensor contacts, so PostSolve never reports them and they have to be
    // taken here, once per touch. Solid pairs are left to PostSolve, or their first touch would be
    // recorded twice. A sensor's manifold has no points, so the point queries find none in its
    // event.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        m_world->PushContact(contact);
}

// Runs for each solve of a touching pair, so several sub-steps in a frame add several manifolds to
// the same entry. A pair whose bodies both sleep is not solved and gathers nothing.
void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    m_world->PushContact(contact);
}

// ---- Life

CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed)
{
    Init(scale, updateSpeed, 10, b2Vec2(0.0f, 10.0f));
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld* source)
{
    // Only these four settings carry over. Collision categories, particles and the paused state
    // start afresh, so objects must take their category slots again in the new world.
    Init(source->m_scale, source->m_updateSpeed, source->m_iterations, source->m_world->GetGravity());
}

void CPhysicsWorld::Init(float scale, int32_t updateSpeed, int32_t iterations, b2Vec2 gravity)
{
    m_contacts = new PhysicsContact[kContactGrowth]();
    m_contactCapacity = kContactGrowth;
    // Must stay a power of two, because probing wraps with size - 1 as a bit mask. At 32 places
    // the index takes 16 pairs before it doubles.
    m_contactIndexSize = 32;
    m_contactIndex = new int32_t[m_contactIndexSize]();
    m_iterations = iterations;
    m_updateSpeed = updateSpeed;
    m_scale = scale;
    m_world = new b2World(gravity);
    m_listener = new CRunnerContactListener(this);
    m_world->SetContactListener(m_listener);
    m_world->SetContactFilter(&m_filter);
    m_debugRender = new CPhysicsDebugRender(this);
    m_world->SetDebugDraw(m_debugRender);
}

CPhysicsWorld::~CPhysicsWorld()
{
    // The world lets go of the listener before it is freed, so no later call can reach a dead
    // object. The wrappers and joint records below must go while the world still lives, since its
    // body and joint lists are what the loops walk.
    m_world->SetContactListener(nullptr);
    delete m_listener;
    // Every body's instance loses its wrapper, whichever room holds it now,
    // so that no wrapper outlives its body.
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = InstanceOfBody(body);
        if (instance == nullptr || instance->m_physicsObject == nullptr)
            continue;
        delete instance->m_physicsObject;
        instance->m_physicsObject = nullptr;
    }
    // The library frees the joints themselves together with the world; only the engine's records
    // of them need dropping here.
    for (b2Joint* joint = m_world->GetJointList(); joint != nullptr; joint = joint->GetNext())
        PhysicsJoint_Forget(joint);
    delete m_world;
    delete m_debugRender;
    delete[] m_contacts;
    delete[] m_contactIndex;
}

// ---- Settings

void CPhysicsWorld::SetGravity(float x, float y)
{
    m_world->SetGravity(b2Vec2(x, y));
    // With no gravity a sleeping body has nothing new to react to and may sleep on.
    if (x == 0.0f && y == 0.0f)
        return;
    // Box2D does not apply gravity to sleeping bodies, so a resting body would stay put under the
    // new gravity until something touched it. Static and kinematic bodies ignore gravity and are
    // passed over.
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (body->GetType() == b2_dynamicBody && !body->IsAwake())
            body->SetAwake(true);
    }
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object)
{
    // A null wrapper or one without a body is accepted, and the body pointer is cleared at the
    // end, so a second call does nothing.
    if (object != nullptr && object->body != nullptr) {
        // Gears over the body's joints go first; deleting one may change the
        // body's own joint list, so the joints are collected before.
        std::vector<const b2Joint*> joints;
        for (b2JointEdge* edge = object->body->GetJointList(); edge != nullptr; edge = edge->next)
            joints.push_back(edge->joint);
        for (const b2Joint* joint : joints)
            PhysicsJoint_DeleteGearsOf(joint);
        // The list is read anew because the gear deletions above may have changed it. The records
        // must be dropped before the library's DestroyBody, which destroys all joints attached to
        // the body.
        for (b2JointEdge* edge = object->body->GetJointList(); edge != nullptr; edge = edge->next)
            PhysicsJoint_Forget(edge->joint);
        // A collision event may destroy a body while gathered contacts still point at its
        // fixtures. Clearing them first keeps DispatchContacts and the contact queries off freed
        // memory.
        for (b2Fixture* fixture = object->body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            ForgetFixtureContacts(fixture);
        m_world->DestroyBody(object->body);
        object->body = nullptr;
    }
}

// ---- Collision categories

int32_t CPhysicsWorld::GetCollisionCategory(int32_t objectIndex)
{
    // An object without collision partners takes no slot, which saves the 32 there are for objects
    // that need one.
    const int32_t total = CollisionPartners(objectIndex, nullptr);
    if (total == 0)
        return -1;
    int32_t* partners = new int32_t[total];
    CollisionPartners(objectIndex, partners);
    // The slot may belong to an ancestor, so that a family of objects with equally many partners
    // shares one category.
    const int32_t owner = ResolveCategoryOwner(objectIndex, total);
    const int32_t slot = AssignCollisionCategory(owner);
    if (slot >= 0) {
        // Links both ways, as the filter needs both masks to agree. If A holds bit 1 and its
        // partner B now takes bit 2, B's mask gains 1 and A's gains 2. A partner without a slot
        // yet is skipped and linked when it takes its own. Fixtures already bound keep their old
        // bits until RefreshFilters.
        for (int32_t p = 0; p < total; ++p) {
            for (CollisionCategorySlot& other : m_categories) {
                if (other.objectIndex != partners[p])
                    continue;
                m_categories[slot].maskBits |= other.categoryBits;
                other.maskBits |= m_categories[slot].categoryBits;
            }
        }
    }
    delete[] partners;
    return slot;
}

// Climbs the parents for as long as the next one has exactly partnerCount partners. With counts of
// 3 for the child, 3 for its parent and 1 for the grandparent, the parent is the owner. Only the
// counts are compared, not which partners they are.
int32_t CPhysicsWorld::ResolveCategoryOwner(int32_t objectIndex, int32_t partnerCount) const
{
    int32_t current = objectIndex;
    for (;;) {
        const CObject* object = ObjectIndexMap_Find(current);
        if (object == nullptr || object->m_parent == nullptr)
            return current;
        const int32_t parent = object->m_parentIndex;
        if (CollisionPartners(parent, nullptr) != partnerCount)
            return current;
        current = parent;
    }
}

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t objectIndex)
{
    // All slots are searched for the object before a free one is taken, so it keeps one slot
    // however often it asks.
    for (int32_t slot = 0; slot < PHYSICS_CATEGORY_SLOTS; ++slot) {
        if (m_categories[slot].objectIndex == objectIndex)
            return slot;
    }
    for (int32_t slot = 0; slot < PHYSICS_CATEGORY_SLOTS; ++slot) {
        if (m_categories[slot].objectIndex == -1) {
            // Slot 5 gets bit 32, slot 31 the top bit, which is why the shift is unsigned. The
            // empty mask collides with nothing until GetCollisionCategory links the partners.
            m_categories[slot] = {objectIndex, 1u << slot, 0u};
            return slot;
        }
    }
    char text[512];
    snprintf(text, sizeof text,
             "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
             "overheads where possible.",
             Object_GetName(objectIndex));
    ReportRuntimeError(text, false);
    return -1;
}

// Masks grow as later objects take their slots, which leaves fixtures bound earlier with outdated
// bits. This brings them up to date.
void CPhysicsWorld::RefreshFilters()
{
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        const CInstance* instance = InstanceOfBody(body);
        const CPhysicsObject* object = PhysicsObject_Of(instance);
        if (object == nullptr || object->categorySlot < 0)
            continue;
        const CollisionCategorySlot& slot = m_categories[object->categorySlot];
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
            // Setting a filter makes the library check the fixture's contacts again, so fixtures
            // whose bits have not changed are left alone.
            if (PhysicsFilter_Category(fixture) != slot.categoryBits || PhysicsFilter_Mask(fixture) != slot.maskBits)
                PhysicsFilter_Set(fixture, slot.categoryBits, slot.maskBits);
        }
    }
}

// ---- Contacts

namespace {

// The addresses are put in order first, so (a, b) and (b, a) hash alike, as FindContact accepts a
// pair either way round. Aligned addresses have zero low bits and a product keeps them zero; the
// shift folds higher bits down into the part the index mask uses.
uint32_t PairHash(const b2Fixture* a, const b2Fixture* b)
{
    uint64_t x = reinterpret_cast<uintptr_t>(a);
    uint64_t y = reinterpret_cast<uintptr_t>(b);
    if (x > y)
        std::swap(x, y);
    uint64_t h = x * 0x9E3779B97F4A7C15ull ^ y * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return static_cast<uint32_t>(h);
}

}  // namespace

// Linear probing from the pair's hash. On a miss slot receives the free place where the pair
// belongs; on a hit it is not written. The loop ends because PushContact keeps the index at most
// half full, so a free place is always met.
int32_t CPhysicsWorld::FindContact(const b2Fixture* a, const b2Fixture* b, uint32_t* slot) const
{
    const uint32_t mask = m_contactIndexSize - 1;
    for (uint32_t i = PairHash(a, b) & mask;; i = (i + 1) & mask) {
        const int32_t held = m_contactIndex[i];
        if (held == 0) {
            *slot = i;
            return -1;
        }
        const PhysicsContact& entry = m_contacts[held - 1];
        if ((entry.fixtureA == a && entry.fixtureB == b) || (entry.fixtureA == b && entry.fixtureB == a))
            return held - 1;
    }
}

// Every entry is placed again, since a wider mask moves its home place. No pair comparison is
// needed, as the stack holds each pair once. Places found by FindContact before this call are no
// longer valid.
void CPhysicsWorld::GrowContactIndex()
{
    delete[] m_contactIndex;
    m_contactIndexSize *= 2;
    m_contactIndex = new int32_t[m_contactIndexSize]();
    const uint32_t mask = m_contactIndexSize - 1;
    for (int32_t n = 0; n < m_contactCount; ++n) {
        uint32_t i = PairHash(m_contacts[n].fixtureA, m_contacts[n].fixtureB) & mask;
        while (m_contactIndex[i] != 0)
            i = (i + 1) & mask;
        m_contactIndex[i] = n + 1;
    }
}

void CPhysicsWorld::PushContact(b2Contact* contact)
{
    b2WorldManifold world;
    // World points are worked out now, while the bodies stand where this report was made; later
    // sub-steps move them before the events run.
    contact->GetWorldManifold(&world);
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    uint32_t slot = 0;
    const int32_t found = FindContact(a, b, &slot);
    PhysicsContact* entry = found >= 0 ? &m_contacts[found] : nullptr;
    // A ninth report of one pair in a frame is dropped with a warning; the eight kept still bring
    // their event.
    if (entry != nullptr && entry->manifoldCount >= PHYSICS_MAX_MANIFOLDS) {
        DebugConsole->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    if (entry == nullptr) {
        // Growing moves the whole stack, so pointers to entries do not survive it. The entry is
        // therefore taken only afterwards.
        if (m_contactCount == m_contactCapacity) {
            auto* grown = new PhysicsContact[m_contactCapacity + kContactGrowth]();
            std::memcpy(static_cast<void*>(grown), m_contacts, sizeof(PhysicsContact) * m_contactCount);
            delete[] m_contacts;
            m_contacts = grown;
            m_contactCapacity += kContactGrowth;
        }
        // Places are reused from frame to frame without being cleared, so the manifold count has
        // to be reset here.
        entry = &m_contacts[m_contactCount++];
        entry->manifoldCount = 0;
        entry->fixtureA = a;
        entry->fixtureB = b;
        // The count has already been raised, so it equals this entry's index plus one, the form
        // the index stores; 0 stays free to mean empty.
        m_contactIndex[slot] = m_contactCount;
        // The 17th pair in an index of 32 gives 34 > 32 and doubles it to 64.
        if (static_cast<uint32_t>(m_contactCount) * 2 > m_contactIndexSize)
            GrowContactIndex();
    }
    const int32_t place = entry->manifoldCount++;
    // Copied by value, because the library rewrites or frees the contact in later sub-steps.
    entry->manifolds[place] = *contact->GetManifold();
    float* points = entry->worldPoints[place];
    points[0] = world.normal.x;
    points[1] = world.normal.y;
    points[2] = world.points[0].x;
    points[3] = world.points[0].y;
    points[4] = world.points[1].x;
    points[5] = world.points[1].y;
}

// Fixtures are nulled rather than entries removed: removal would shift the stack under
// DispatchContacts, which may be in the middle of an entry when an event leads here.
void CPhysicsWorld::ForgetFixtureContacts(const b2Fixture* fixture)
{
    for (int32_t n = 0; n < m_contactCount; ++n) {
        if (m_contacts[n].fixtureA == fixture)
            m_contacts[n].fixtureA = nullptr;
        if (m_contacts[n].fixtureB == fixture)
            m_contacts[n].fixtureB = nullptr;
    }
}

void CPhysicsWorld::DispatchContacts()
{
    while (m_contactCount > 0) {
        // The entry stays on the stack while its events run, so ForgetFixtureContacts can still
        // reach it and the check between the two events sees the result.
        PhysicsContact* entry = &m_contacts[m_contactCount - 1];
        if (entry->fixtureA != nullptr && entry->fixtureB != nullptr) {
            CInstance* a = InstanceOfBody(entry->fixtureA->GetBody());
            CInstance* b = InstanceOfBody(entry->fixtureB->GetBody());
            // The contact queries answer from this pointer, so they find something only while
            // these events run.
            m_currentContact = entry;
            const auto live = [](const CInstance* instance) {
                return instance != nullptr && (instance->m_instanceFlags & INSTANCE_DESTROYED) == 0;
            };
            if (live(a) && live(b)) {
                // Each side gets the event with the other as its partner, and the partner's object
                // index selects which collision event is performed.
                PerformInstanceEvent(a, b, EV_COLLISION, b->m_objectIndex);
                // The first event may have destroyed either instance or
                // removed the fixtures (the entry then holds nulls).
                if (live(a) && live(b) && entry->fixtureA != nullptr && entry->fixtureB != nullptr)
                    PerformInstanceEvent(b, a, EV_COLLISION, a->m_objectIndex);
            }
            m_currentContact = nullptr;
        }
        // An event may have gathered nothing new (no step runs here), so the
        // top is still this entry.
        --m_contactCount;
    }
    // The index is emptied in one go once the stack is empty. Until then it still names entries
    // already taken off, which does no harm as nothing looks pairs up during the events.
    std::fill(m_contactIndex, m_contactIndex + m_contactIndexSize, 0);
}

const PhysicsContact* CPhysicsWorld::CurrentContactOf(const CInstance* instance) const
{
    const PhysicsContact* contact = m_currentContact;
    if (contact == nullptr || instance == nullptr)
        return nullptr;
    // An instance outside the pair being handled gets null, so its queries find no points even
    // though a collision event is running.
    for (const b2Fixture* fixture : {contact->fixtureA, contact->fixtureB}) {
        if (fixture != nullptr && InstanceOfBody(fixture->GetBody()) == instance)
            return contact;
    }
    return nullptr;
}

// Points are numbered through all manifolds of the contact in a row. With manifolds of 2, 1 and 2
// points, index 3 passes the first two (before = 3) and gives manifold 2, within 0. A negative
// index or one past the end gives -1 and leaves within alone.
int32_t CPhysicsWorld::ManifoldOfPoint(const PhysicsContact* contact, int32_t index, int32_t* within) const
{
    if (index < 0)
        return -1;
    int32_t before = 0;
    for (int32_t m = 0; m < contact->manifoldCount; ++m) {
        const int32_t points = contact->manifolds[m].pointCount;
        if (before + points > index) {
            *within = index - before;
            return m;
        }
        before += points;
    }
    return -1;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const
{
    const PhysicsContact* contact = CurrentContactOf(instance);
    if (contact == nullptr)
        return 0;
    int32_t total = 0;
    for (int32_t m = 0; m < contact->manifoldCount; ++m)
        total += contact->manifolds[m].pointCount;
    return total;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t index, float* x, float* y) const
{
    // Points are stored in metres and given back in pixels: at scale 0.1, 3.5 metres become 35.
    // The point within a manifold picks columns 2 and 3 or columns 4 and 5 of its row.
    const PhysicsContact* contact = CurrentContactOf(instance);
    int32_t within = 0;
    const int32_t m = contact != nullptr ? ManifoldOfPoint(contact, index, &within) : -1;
    if (m < 0)
        return false;
    // Only the first two points of a report are kept.
    if (within > 1)
        within = 1;
    *x = contact->worldPoints[m][2 + 2 * within] / m_scale;
    *y = contact->worldPoints[m][3 + 2 * within] / m_scale;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t index, float* x, float* y) const
{
    // All points of one manifold share its normal. It is a direction, so the scale does not apply,
    // and it is not turned round for the instance that asks.
    const PhysicsContact* contact = CurrentContactOf(instance);
    int32_t within = 0;
    const int32_t m = contact != nullptr ? ManifoldOfPoint(contact, index, &within) : -1;
    if (m < 0)
        return false;
    *x = contact->worldPoints[m][0];
    *y = contact->worldPoints[m][1];
    return true;
}

bool CPhysicsWorld::TestOverlap(const CInstance* instance, const CInstance* other, float x, float y, float angle) const
{
    const CPhysicsObject* mine = PhysicsObject_Of(instance);
    const CPhysicsObject* theirs = PhysicsObject_Of(other);
    if (mine == nullptr || theirs == nullptr || mine->body == nullptr || theirs->body == nullptr)
        return false;
    // The body itself is not moved; only this transform stands in for its place, so a test
    // disturbs no contacts.
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& where = theirs->body->GetTransform();
    for (const b2Fixture* a = mine->body->GetFixtureList(); a != nullptr; a = a->GetNext()) {
        for (const b2Fixture* b = theirs->body->GetFixtureList(); b != nullptr; b = b->GetNext()) {
            if (b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, placed, where))
                return true;
        }
    }
    return false;
}

// ---- The frame

void CPhysicsWorld::PathPass()
{
    // An instance with a creation stamp above this number still moves along its path, but gets no
    // end-of-path event in this pass.
    const uint64_t stamp = EventCounter++;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;) {
        // Read before the event, which may change the list around this instance.
        CInstance* next = instance->m_nextInRoom;
        if (instance->IsActive() && instance->m_pathState != nullptr) {
            if (instance->AdvancePath() && instance->m_creationStamp <= stamp)
                PerformInstanceEvent(instance, instance, EV_OTHER, EV_END_OF_PATH);
            // Fetched after the event, which may have taken the body away. A dynamic body is left
            // to the solver; static and kinematic ones are carried along the path, from pixels to
            // metres.
            CPhysicsObject* object = instance->m_physicsObject;
            if (object != nullptr && object->body != nullptr && object->body->GetType() != b2_dynamicBody)
                object->SetPosition(instance->m_x * m_scale, instance->m_y * m_scale);
        }
        instance = next;
    }
}

void CPhysicsWorld::PreStepPass()
{
    for (b2Body* body = m_world->GetBodyList(); body != nullptr;) {
        // Taken first, because releasing a destroyed instance may remove this body from the list.
        b2Body* next = body->GetNext();
        CInstance* instance = InstanceOfBody(body);
        if (instance != nullptr && instance->m_physicsObject != nullptr) {
            if ((instance->m_instanceFlags & INSTANCE_DESTROYED) != 0) {
                PhysicsObject_ReleaseInstance(instance);
            } else {
                // Kept in metres and once per frame, before the first sub-step, so the distance
                // from here to the new position covers the whole frame.
                instance->m_physicsObject->previousX = body->GetPosition().x;
                instance->m_physicsObject->previousY = body->GetPosition().y;
            }
        }
        body = next;
    }
}

void CPhysicsWorld::WriteBackPass()
{
    const float k = 1.0f / m_scale;
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = InstanceOfBody(body);
        const CPhysicsObject* object = PhysicsObject_Of(instance);
        if (object == nullptr)
            continue;
        const float a = body->GetAngle();
        float rx = 0.0f;
        float ry = 0.0f;
        // The offset is in pixels and turns with the body: (10, 0) at a quarter turn becomes (0,
        // 10). Without an offset the sine and cosine are spared.
        if (object->offsetX != 0.0f || object->offsetY != 0.0f) {
            const float c = std::cos(a);
            const float s = std::sin(a);
            rx = object->offsetX * c - object->offsetY * s;
            ry = object->offsetX * s + object->offsetY * c;
        }
        // Position goes from metres to pixels, so 3.5 at scale 0.1 is 35. The angle goes from
        // radians to degrees with its sign reversed: a quarter turn of the body is -90 for the
        // instance.
        const b2Vec2& p = body->GetPosition();
        // Both mark the box dirty and queue the collision tree when they
        // change anything.
        instance->SetImageAngle(a * -180.0f / PI_FLOAT);
        instance->SetPosition(p.x * k + rx, p.y * k + ry);
    }
}

void CPhysicsWorld::Update(int32_t framesPerSecond, bool somePath)
{
    ProfilePhaseScope mark(PHASE_PHYSICS_WORLD_UPDATE);
    if (framesPerSecond <= 0)
        return;
    // Comes before the pause check, so instances go on along their paths while the world is
    // paused.
    if (somePath)
        PathPass();
    if (m_paused)
        return;
    PreStepPass();
    // Speed 60 at 30 frames gives two steps of 1/60 second. Speed 90 at 60 frames gives 1.5: one
    // step of 1/90 and a half step of 1/180, together the frame's 1/60.
    float dt = 1.0f / static_cast<float>(m_updateSpeed);
    float remaining = static_cast<float>(m_updateSpeed) / static_cast<float>(framesPerSecond);
    // A frame runs at most kMostSubSteps library steps, each then longer, so
    // that the frame still covers its 1/F seconds: an update speed of a
    // billion would otherwise take seconds a frame.
    if (remaining > static_cast<float>(kMostSubSteps)) {
        // Said once for each update speed; SetUpdateSpeed clears the flag.
        if (!m_stepsCutSaid) {
            DebugConsole->Output("physics: update speed %d at %d frames per second would run %.0f steps a frame; "
                                 "%d are run\n",
                                 m_updateSpeed, framesPerSecond, static_cast<double>(remaining), kMostSubSteps);
            m_stepsCutSaid = true;
        }
        remaining = static_cast<float>(kMostSubSteps);
        // Speed 12000 at 60 frames asks for 200 steps; 100 steps of 1/6000 second are run, which
        // is still 1/60.
        dt = 1.0f / (static_cast<float>(framesPerSecond) * static_cast<float>(kMostSubSteps));
    }
    for (; remaining > 0.0f; remaining -= 1.0f) {
        const float step = remaining > 1.0f ? dt : remaining * dt;
        // The one iteration setting serves as both the velocity and the position iterations of the
        // solver.
        m_world->Step(step, m_iterations, m_iterations);
        m_particles.Step(step, m_world);
    }
    m_world->ClearForces();
    // Instances are brought up to date before the events, so collision code sees them where the
    // step left them. Events wait until here because Box2D locks its world during a step, and they
    // may create or destroy bodies.
    WriteBackPass();
    DispatchContacts();
}

// The engine's bits are mapped one by one, not passed through: 5 draws shapes and centres of mass.
// Bits 16 and 32 select nothing here.
void CPhysicsWorld::DrawDebug(uint32_t flags)
{
    uint32 library = 0;
    if ((flags & 1) != 0)
        library |= b2Draw::e_shapeBit;
    if ((flags & 2) != 0)
        library |= b2Draw::e_jointBit;
    if ((flags & 4) != 0)
        library |= b2Draw::e_centerOfMassBit;
    if ((flags & 8) != 0)
        library |= b2Draw::e_aabbBit;
    if ((flags & 64) != 0)
        library |= b2Draw::e_pairBit;
    m_debugRender->SetFlags(library);
    m_world->DebugDraw();
    m_debugRender->SetFlags(0);
    // The particles are drawn with the shapes.
    if ((library & b2Draw::e_shapeBit) != 0)
        m_debugRender->DrawParticles(m_particles);
}

CPhysicsWorld* Physics_CurrentWorld()
{
    return Run_Room != nullptr ? Room_Settings(Run_Room)->physicsWorld : nullptr;
}

int32_t Physics_FramesPerSecond()
{
    // The cast drops any fraction, so a rate below 1 becomes 0, and with 0 Update does nothing.
    if (g_IsVersion2Runtime)
        return static_cast<int32_t>(GameTimer.GetFPS());
    return Run_Room != nullptr ? Room_Settings(Run_Room)->speed : 0;
}

void PhysicsWorldUpdate(int32_t framesPerSecond, bool somePath)
{
    if (CPhysicsWorld* world = Physics_CurrentWorld())
        world->Update(framesPerSecond, somePath);
}
