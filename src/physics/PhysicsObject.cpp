// Instances' bodies and the binding of fixtures (see PhysicsObject.h and
// PhysicsWorld.h).
#include "physics/PhysicsObject.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "data/SpriteTable.h"
#include "instance/Instance.h"
#include "physics/PhysicsFixture.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsWorld.h"
#include "vm/GameObject.h"
#include "vm/Pi.h"
#include "vm/RuntimeError.h"

namespace {

// The current room's world when the body lives in it, else null.
CPhysicsWorld* WorldOfBody(const CPhysicsObject* object)
{
    // Null has several causes: no body, no current world, or a body living in another world.
    // PhysicsObject_ReleaseInstance tests the body again to tell them apart.
    CPhysicsWorld* current = Physics_CurrentWorld();
    if (object->body != nullptr && current != nullptr && object->body->GetWorld() == current->World())
        return current;
    return nullptr;
}

}  // namespace

// The previous position starts as the body's own, so a first reading shows no movement. The body
// must exist already. Its fixtures are not bound here: the caller passes each to AddFixture.
CPhysicsObject::CPhysicsObject(b2Body* libraryBody, int32_t slot, float x, float y)
    : body(libraryBody), offsetX(x), offsetY(y), previousX(libraryBody->GetPosition().x),
      previousY(libraryBody->GetPosition().y), categorySlot(slot)
{
}

// Needed by the setters below because Box2D's SetTransform, and a velocity of zero, do not wake a
// sleeping body.
void CPhysicsObject::Wake()
{
    body->SetAwake(true);
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    // The id is used up even when the fixture turns out not to be the body's. Such an id is still
    // returned, but Binding gives null for it.
    const int32_t binding = m_nextBinding++;
    for (b2Fixture* own = body->GetFixtureList(); own != nullptr; own = own->GetNext()) {
        if (own == fixture) {
            m_bindings[binding] = fixture;
            break;
        }
    }
    return binding;
}

b2Fixture* CPhysicsObject::Binding(int32_t binding) const
{
    auto found = m_bindings.find(binding);
    return found != m_bindings.end() ? found->second : nullptr;
}

bool CPhysicsObject::RemoveFixture(int32_t binding)
{
    b2Fixture* fixture = Binding(binding);
    // While the world is locked the binding stays, so the same id can be removed after the step.
    if (fixture == nullptr || body->GetWorld()->IsLocked())
        return false;
    // Has to come before DestroyFixture, while the pointer still names a live fixture.
    if (CPhysicsWorld* world = Physics_CurrentWorld())
        world->ForgetFixtureContacts(fixture);
    // Box2D works out the body's mass again from the fixtures that remain, so values set through
    // MassProperties are lost.
    body->DestroyFixture(fixture);
    m_bindings.erase(binding);
    return true;
}

float CPhysicsObject::GetDensity(int32_t binding) const
{
    const b2Fixture* fixture = Binding(binding);
    return fixture != nullptr ? fixture->GetDensity() : 0.0f;
}

float CPhysicsObject::GetFriction(int32_t binding) const
{
    const b2Fixture* fixture = Binding(binding);
    return fixture != nullptr ? fixture->GetFriction() : 0.0f;
}

float CPhysicsObject::GetRestitution(int32_t binding) const
{
    const b2Fixture* fixture = Binding(binding);
    return fixture != nullptr ? fixture->GetRestitution() : 0.0f;
}

// The negated comparison turns away NaN along with negative densities.
void CPhysicsObject::SetDensity(int32_t binding, float density)
{
    b2Fixture* fixture = Binding(binding);
    // Box2D asserts a density that is not negative.
    if (fixture == nullptr || !(density >= 0.0f))
        return;
    fixture->SetDensity(density);
    // A fixture's new density does not reach the body's mass until this call. It also replaces any
    // mass set through MassProperties.
    body->ResetMassData();
}

// Box2D keeps a mixed friction in each contact, so fixtures already touching go on with the old
// value until that contact is made anew.
void CPhysicsObject::SetFriction(int32_t binding, float friction)
{
    if (b2Fixture* fixture = Binding(binding))
        fixture->SetFriction(friction);
}

void CPhysicsObject::SetRestitution(int32_t binding, float restitution)
{
    if (b2Fixture* fixture = Binding(binding))
        fixture->SetRestitution(restitution);
}

bool CPhysicsObject::MassProperties(float mass, float centreX, float centreY, float inertia)
{
    b2MassData data;
    data.mass = mass;
    data.center = b2Vec2(centreX, centreY);
    data.I = inertia;
    // Box2D asserts a positive inertia about the centre of mass when one is
    // given to a body that may turn.
    if (!std::isfinite(mass) || !std::isfinite(inertia) || mass < 0.0f)
        return false;
    if (inertia > 0.0f && !body->IsFixedRotation() && body->GetType() == b2_dynamicBody) {
        // Box2D gives a dynamic body of mass 0 a mass of 1, so the test must use the same figure.
        const float effective = mass > 0.0f ? mass : 1.0f;
        // The inertia is about the body's origin, and Box2D subtracts mass times squared distance
        // to the centre. With mass 2 and centre (1, 0), an inertia of 2 leaves 0 and is refused,
        // while 3 leaves 1 and passes.
        if (!(inertia - effective * b2Dot(data.center, data.center) > 0.0f))
            return false;
    }
    body->SetMassData(&data);
    return true;
}

// The point is in world coordinates. A force that does not pass through the centre of mass also
// turns the body.
void CPhysicsObject::ApplyForce(float x, float y, float forceX, float forceY)
{
    if (body->GetType() == b2_dynamicBody)
        body->ApplyForce(b2Vec2(forceX, forceY), b2Vec2(x, y), true);
}

// An impulse changes the velocity at once, where a force acts through the next step.
void CPhysicsObject::ApplyImpulse(float x, float y, float impulseX, float impulseY)
{
    if (body->GetType() == b2_dynamicBody)
        body->ApplyLinearImpulse(b2Vec2(impulseX, impulseY), b2Vec2(x, y), true);
}

void CPhysicsObject::ApplyLocalForce(float x, float y, float forceX, float forceY)
{
    // The point is turned and moved with the body, the force only turned. For a body at (10, 5)
    // turned by 90 degrees, local point (1, 0) becomes (10, 6) and force (2, 0) becomes (0, 2).
    const b2Vec2 point = body->GetWorldPoint(b2Vec2(x, y));
    const b2Vec2 force = body->GetWorldVector(b2Vec2(forceX, forceY));
    ApplyForce(point.x, point.y, force.x, force.y);
}

void CPhysicsObject::ApplyLocalImpulse(float x, float y, float impulseX, float impulseY)
{
    const b2Vec2 point = body->GetWorldPoint(b2Vec2(x, y));
    const b2Vec2 impulse = body->GetWorldVector(b2Vec2(impulseX, impulseY));
    ApplyImpulse(point.x, point.y, impulse.x, impulse.y);
}

void CPhysicsObject::ApplyTorque(float torque)
{
    if (body->GetType() == b2_dynamicBody)
        body->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse)
{
    if (body->GetType() == b2_dynamicBody)
        body->ApplyAngularImpulse(impulse, true);
}

// The body is placed at once, without sweeping through what lies between. The previous position is
// left as it was.
void CPhysicsObject::SetPosition(float x, float y)
{
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    Wake();
}

// The sign is kept here, whereas CreateFixtureForInstance negates the image angle. Callers must
// pass degrees in the body's own direction.
void CPhysicsObject::SetAngle(float degrees)
{
    body->SetTransform(body->GetPosition(), degrees * PI_FLOAT / 180.0f);
    Wake();
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    // A static body cannot turn and, unlike in SetLinearVelocity, is not made kinematic for it.
    if (body->GetType() != b2_staticBody)
        body->SetAngularVelocity(degreesPerSecond * PI_FLOAT / 180.0f);
    Wake();
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    // A static body ignores velocities, so a moving one must change type before the velocity is
    // set. A zero velocity leaves it static, and a later zero does not turn a kinematic body back.
    if (body->GetType() == b2_staticBody && (vx != 0.0f || vy != 0.0f))
        body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody)
        body->SetLinearVelocity(b2Vec2(vx, vy));
    Wake();
}

void CPhysicsObject::Release(CPhysicsWorld* world)
{
    if (world != nullptr && body != nullptr) {
        // Ids are gathered first because deleting a joint frees the edge being walked. Deleting
        // one joint may also take a gear whose id is in the list. Its own turn then finds no
        // record and does nothing.
        std::vector<int32_t> ids;
        for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next) {
            if (const PhysicsJoint* joint = PhysicsJoint_FindByJoint(edge->joint))
                ids.push_back(joint->id);
        }
        for (int32_t id : ids)
            PhysicsJoint_Delete(world, id);
        world->DestroyBody(this);
    }
    // The fixtures go with their body, so bindings kept past this point would name freed memory.
    m_bindings.clear();
}

// ---- Instances

CPhysicsObject* PhysicsObject_Of(const CInstance* instance)
{
    return instance != nullptr ? instance->m_physicsObject : nullptr;
}

void PhysicsObject_ReleaseInstance(CInstance* instance)
{
    CPhysicsObject* object = PhysicsObject_Of(instance);
    if (object == nullptr)
        return;
    CPhysicsWorld* world = WorldOfBody(object);
    if (world != nullptr) {
        object->Release(world);
    } else if (object->body != nullptr) {
        // A body of another room's world (a persistent instance carried
        // along): that world still owns it; its user data is cleared so the
        // world forgets the instance.
        for (b2JointEdge* edge = object->body->GetJointList(); edge != nullptr; edge = edge->next)
            PhysicsJoint_Forget(edge->joint);
        // Box2D destroys the attached joints together with the body, so their records had to go
        // first. The loop could walk the edges directly because forgetting a record does not
        // change the body's joint list.
        object->body->GetWorld()->DestroyBody(object->body);
    }
    delete object;
    instance->m_physicsObject = nullptr;
}

void PhysicsObject_Recreate(CInstance* instance)
{
    CPhysicsWorld* world = Physics_CurrentWorld();
    // An instance that stops here keeps the body it has.
    if (world == nullptr || (instance->m_instanceFlags & INSTANCE_DESTROYED) != 0)
        return;
    if (CPhysicsObject* object = PhysicsObject_Of(instance)) {
        world->DestroyBody(object);
        delete object;
        instance->m_physicsObject = nullptr;
    }
    // Reads the object from the instance, which must already be the new one. If that object has no
    // physics, the instance is left without a body.
    PhysicsObject_CreateForInstance(instance, world);
}

void PhysicsObject_CreateForInstance(CInstance* instance, CPhysicsWorld* world)
{
    const CObject* object = instance->m_object;
    if (world == nullptr || object == nullptr || !object->m_physics.enabled ||
        Sprite_Get(instance->m_spriteIndex) == nullptr)
        return;
    const ObjectPhysics& settings = object->m_physics;
    const char* name = object->m_name != nullptr ? object->m_name : "";
    const float scale = world->Scale();
    // A temporary definition in the fixture table. Every way out from here on must delete it by
    // its id.
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    char text[512];
    if (settings.shape == 0) {
        // Points are counted in pairs of floats. A circle stores its centre in the first pair and
        // its radius at index 2, so it needs at least two pairs.
        if (settings.pointCount < 2 || settings.points == nullptr) {
            snprintf(text, sizeof text, "Corrupt shape data for %s\n", name);
            ReportRuntimeError(text, false);
            PhysicsFixture_Delete(fixture->id);
            return;
        }
        float circleScale = instance->m_imageXScale;
        // A circle cannot be stretched to an ellipse. Scales of 2 and 1.5 are reported and the
        // circle is built at scale 1, as are 1 and -1.
        if (std::fabs(instance->m_imageXScale - instance->m_imageYScale) > 0.0001f) {
            snprintf(text, sizeof text,
                     "Image scale for physics object using circle collision should not vary across axes: %s\n", name);
            ReportRuntimeError(text, false);
            circleScale = 1.0f;
        }
        fixture->SetCircleShape(settings.points[2] * scale * circleScale);
        // Kept in pixels, as the world scale is applied when the body is placed. The offset is the
        // negated centre, so the body's origin falls on the circle's centre: centre (16, 16) gives
        // (-16, -16).
        offsetX = -settings.points[0] * circleScale;
        offsetY = -settings.points[1] * circleScale;
    } else {
        fixture->SetPolygonShape();
        // Mirroring on one axis reverses the winding of the outline, so the points are taken
        // backwards to restore it: of four, index 3 comes first. Mirroring on both axes is a half
        // turn and keeps the order.
        const bool reversed = instance->m_imageXScale * instance->m_imageYScale < 0.0f;
        // Straight into the collected points: the object's outline need not
        // be in the order a script's points are checked for.
        std::vector<b2Vec2> points;
        for (int32_t i = 0; i < settings.pointCount && settings.points != nullptr; ++i) {
            const int32_t n = reversed ? settings.pointCount - 1 - i : i;
            points.emplace_back(settings.points[2 * n] * scale * instance->m_imageXScale,
                                settings.points[2 * n + 1] * scale * instance->m_imageYScale);
        }
        for (const b2Vec2& point : points)
            fixture->AddPointUnchecked(point.x, point.y);
    }
    fixture->linearDamping = settings.linearDamping;
    fixture->angularDamping = settings.angularDamping;
    fixture->definition.isSensor = settings.sensor;
    // Box2D's group index is 16 bits wide, so only settings from -32768 to 32767 keep their value.
    fixture->definition.filter.groupIndex = static_cast<int16>(settings.group);
    fixture->definition.density = settings.density;
    fixture->definition.restitution = settings.restitution;
    fixture->definition.friction = settings.friction;
    fixture->awake = settings.awake;
    // Matters only when the density is not above 0, since a positive density makes the body
    // dynamic.
    fixture->kinematic = settings.kinematic;
    world->CreateFixtureForInstance(fixture, instance, offsetX, offsetY);
    // Box2D copies the shape into the fixture it makes, so the definition can go whether or not a
    // body was made.
    PhysicsFixture_Delete(fixture->id);
}

// ---- Binding, on the world

int32_t CPhysicsWorld::CreateFixtureForInstance(CPhysicsFixture* fixture, CInstance* instance, float offsetX,
                                                float offsetY)
{
    const char* name = Object_GetName(instance->m_objectIndex);
    // Bodies cannot be made or changed inside a step (a listener's call).
    if (m_world->IsLocked() || !fixture->ApplyPoints(name))
        return -1;
    const b2Shape* shape = fixture->Shape();
    if (shape == nullptr) {
        char text[512];
        snprintf(text, sizeof text, "No fixture shape data present for %s\n", name);
        ShowErrorMessage(text, true);
        return -1;
    }
    const int32_t slot = GetCollisionCategory(instance->m_objectIndex);
    // A negative slot gives no category and no mask bits, and also keeps the array from being
    // indexed below 0.
    const uint32_t categoryBits = slot >= 0 ? m_categories[slot].categoryBits : 0;
    const uint32_t maskBits = slot >= 0 ? m_categories[slot].maskBits : 0;
    // Changed as a copy, so the caller's definition keeps its own density and can be bound again.
    b2FixtureDef definition = fixture->definition;
    definition.shape = shape;
    // Box2D asserts a density that is not negative.
    if (!(definition.density >= 0.0f))
        definition.density = 0.0f;
    // Density decides first: 0.5 is dynamic even with the kinematic flag set. With 0, the flag
    // chooses between kinematic and static.
    const b2BodyType type = fixture->definition.density > 0.0f ? b2_dynamicBody
                            : fixture->kinematic               ? b2_kinematicBody
                                                               : b2_staticBody;

    if (CPhysicsObject* object = instance->m_physicsObject) {
        // The first fixture settles the body's type. Later ones change it only if all fixtures
        // have been removed in between. Damping, the awake flag and the offset are not read on
        // this path.
        if (object->body->GetFixtureList() == nullptr)
            object->body->SetType(type);
        b2Fixture* made = object->body->CreateFixture(&definition);
        PhysicsFilter_Set(made, categoryBits, maskBits);
        return object->AddFixture(made);
    }

    // Negated because image angles and body angles run in opposite directions: 90 degrees becomes
    // minus half pi.
    const float angle = instance->m_imageAngle * -PI_FLOAT / 180.0f;
    float rx = 0.0f;
    float ry = 0.0f;
    if (offsetX != 0.0f || offsetY != 0.0f) {
        // Turns the offset with the instance. Offset (-16, 0) at image angle 90 gives (0, 16), so
        // the body is placed 16 pixels above the instance.
        rx = offsetX * std::cos(angle) - offsetY * std::sin(angle);
        ry = offsetX * std::sin(angle) + offsetY * std::cos(angle);
    }
    b2BodyDef bodyDef;
    bodyDef.type = type;
    bodyDef.angle = angle;
    bodyDef.position = b2Vec2((instance->m_x - rx) * m_scale, (instance->m_y - ry) * m_scale);
    bodyDef.linearDamping = fixture->linearDamping;
    bodyDef.angularDamping = fixture->angularDamping;
    bodyDef.awake = fixture->awake;
    // Leads from the body back to its instance, so the body must be destroyed before the instance
    // is freed.
    bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Body* body = m_world->CreateBody(&bodyDef);
    b2Fixture* made = body->CreateFixture(&definition);
    PhysicsFilter_Set(made, categoryBits, maskBits);
    auto* object = new CPhysicsObject(body, slot, offsetX, offsetY);
    // The instance now holds the only owning pointer to the wrapper, which
    // PhysicsObject_ReleaseInstance or PhysicsObject_Recreate frees.
    instance->m_physicsObject = object;
    // For a new wrapper this is binding 0.
    const int32_t binding = object->AddFixture(made);
    RefreshFilters();
    return binding;
}
