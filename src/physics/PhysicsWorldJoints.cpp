// The joint creators of the physics world (see PhysicsWorld.h and
// PhysicsJoint.h): anchors in pixels turned into metres, every other value
// passed as given; values Box2D would assert on are refused first.
#include "physics/PhysicsWorld.h"

#include <cmath>

#include "physics/PhysicsJoint.h"
#include "physics/PhysicsObject.h"
#include "vm/Pi.h"

namespace {

// Builds a Box2D joint definition between the bodies of two physics objects, hands it to
// PhysicsJoint_Create and returns the id of the new joint, or -1 when there is none. A creator
// that has values to refuse tests them before anything else, so a refused call leaves both bodies
// as they were. It then wakes both bodies, since a sleeping body would not react to the new
// constraint until something else woke it, and fills in the definition. Both objects and their
// bodies are dereferenced without a test, so callers must pass valid ones.
void Wake(CPhysicsObject* a, CPhysicsObject* b)
{
    a->body->SetAwake(true);
    b->body->SetAwake(true);
}

// Turns a failed creation, seen as a null joint, into the -1 that the creators also return for
// refused values.
int32_t IdOf(const PhysicsJoint* joint)
{
    return joint != nullptr ? joint->id : -1;
}

// A unit axis, or false for one of no length.
bool Axis(float x, float y, b2Vec2* axis)
{
    // Pythagorean length, so (3, 4) gives 5 and the axis (0.6, 0.8).
    const float length = std::sqrt(x * x + y * y);
    // The negated comparison also turns away a NaN length, which a plain "length <= b2_epsilon"
    // would let through to the division.
    if (!(length > b2_epsilon))
        return false;
    *axis = b2Vec2(x / length, y / length);
    // The output is written only on success; after false the caller's vector must not be read.
    return true;
}

}  // namespace

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                           bool collide)
{
    Wake(a, b);
    b2DistanceJointDef def;
    // Initialize takes world anchors and uses their present distance as the joint's length. With a
    // scale of 0.1, anchors at x 100 and 300 on one row are held 20 metres apart.
    def.Initialize(a->body, b->body, b2Vec2(x1 * m_scale, y1 * m_scale), b2Vec2(x2 * m_scale, y2 * m_scale));
    def.collideConnected = collide;
    return IdOf(PhysicsJoint_Create(this, def, PHYSICS_JOINT_DISTANCE));
}

int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                       float maxLength, bool collide)
{
    Wake(a, b);
    b2DistanceJointDef def;
    // The fields are filled by hand because Initialize would fix the length to the present
    // distance between the anchors, while a rope takes its length from maxLength.
    def.bodyA = a->body;
    def.bodyB = b->body;
    // The definition stores anchors in each body's own frame, so the world points are converted
    // with the bodies' present position and rotation.
    def.localAnchorA = a->body->GetLocalPoint(b2Vec2(x1 * m_scale, y1 * m_scale));
    def.localAnchorB = b->body->GetLocalPoint(b2Vec2(x2 * m_scale, y2 * m_scale));
    // Slack from nothing up to the maximum: a rope.
    def.length = maxLength * m_scale;
    def.minLength = 0.0f;
    def.maxLength = maxLength * m_scale;
    def.collideConnected = collide;
    PhysicsJoint* joint = PhysicsJoint_Create(this, def, PHYSICS_JOINT_ROPE);
    return IdOf(joint);
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower,
                                           float upper, bool limit, float maxTorque, float speed, bool motor,
                                           bool collide)
{
    Wake(a, b);
    b2RevoluteJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * m_scale, y * m_scale));
    // Box2D asserts lower <= upper once the limit is set.
    def.lowerAngle = std::fmin(lower, upper);
    def.upperAngle = std::fmax(lower, upper);
    // The ordered bounds are stored whether or not the limit is switched on.
    def.enableLimit = limit;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return IdOf(PhysicsJoint_Create(this, def, PHYSICS_JOINT_REVOLUTE));
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                            float axisY, float lower, float upper, bool limit, float maxForce,
                                            float speed, bool motor, bool collide)
{
    b2Vec2 axis;
    if (!Axis(axisX, axisY, &axis))
        return -1;
    // Reached only with a usable axis; waking earlier would disturb the bodies even for a refused
    // joint.
    Wake(a, b);
    b2PrismaticJointDef def;
    // The axis is a pure direction, already of length one, so unlike the anchor it is not scaled.
    def.Initialize(a->body, b->body, b2Vec2(x * m_scale, y * m_scale), axis);
    // Translations are distances and are scaled, unlike the angles of a revolute joint. With a
    // scale of 0.1, a lower of 50 and an upper of -50 become the range -5 to 5.
    def.lowerTranslation = std::fmin(lower, upper) * m_scale;
    def.upperTranslation = std::fmax(lower, upper) * m_scale;
    def.enableLimit = limit;
    def.maxMotorForce = maxForce;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return IdOf(PhysicsJoint_Create(this, def, PHYSICS_JOINT_PRISMATIC));
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1,
                                         float groundX2, float groundY2, float localX1, float localY1, float localX2,
                                         float localY2, float ratio, bool collide)
{
    // Box2D asserts a ratio above its epsilon.
    if (!(ratio > b2_epsilon))
        return -1;
    Wake(a, b);
    b2PulleyJointDef def;
    // Initialize wants world anchors, so the body-local points go through GetWorldPoint first. It
    // takes the two rope lengths from the present distance between each anchor and its ground
    // point.
    def.Initialize(a->body, b->body, b2Vec2(groundX1 * m_scale, groundY1 * m_scale),
                   b2Vec2(groundX2 * m_scale, groundY2 * m_scale), a->body->GetWorldPoint(b2Vec2(localX1, localY1)),
                   b->body->GetWorldPoint(b2Vec2(localX2, localY2)), ratio);
    def.collideConnected = collide;
    return IdOf(PhysicsJoint_Create(this, def, PHYSICS_JOINT_PULLEY));
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, PhysicsJoint* joint1, PhysicsJoint* joint2,
                                       float ratio)
{
    // Box2D gears can couple only revolute and prismatic joints. Both pointers are read here, so
    // neither may be null.
    const auto geared = [](const PhysicsJoint* joint) {
        return joint->kind == PHYSICS_JOINT_REVOLUTE || joint->kind == PHYSICS_JOINT_PRISMATIC;
    };
    if (!geared(joint1) || !geared(joint2))
        return -1;
    Wake(a, b);
    b2GearJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    // The gear keeps pointers to the two Box2D joints, so it has to be destroyed before either of
    // them.
    def.joint1 = joint1->joint;
    def.joint2 = joint2->joint;
    def.ratio = ratio;
    def.collideConnected = false;
    return IdOf(PhysicsJoint_Create(this, def, PHYSICS_JOINT_GEAR));
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                                       float frequency, float dampingRatio, bool collide)
{
    Wake(a, b);
    b2WeldJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * m_scale, y * m_scale));
    // Must follow Initialize, which sets the reference angle from the bodies' present rotations.
    // Degrees become radians with the sense of rotation reversed: 90 gives about -1.571.
    def.referenceAngle = referenceAngle * -PI_FLOAT / 180.0f;
    def.collideConnected = collide;
    // Frequency and damping ratio travel beside the definition, not in it, as for the wheel joint.
    return IdOf(PhysicsJoint_Create(this, def, PHYSICS_JOINT_WELD, frequency, dampingRatio));
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, bool motor, float maxTorque, float speed, float frequency,
                                        float dampingRatio, bool collide)
{
    b2Vec2 axis;
    if (!Axis(axisX, axisY, &axis))
        return -1;
    Wake(a, b);
    b2WheelJointDef def;
    // As with the prismatic joint, the axis is a unit direction in world space and only the anchor
    // is scaled.
    def.Initialize(a->body, b->body, b2Vec2(x * m_scale, y * m_scale), axis);
    def.enableMotor = motor;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    def.collideConnected = collide;
    return IdOf(PhysicsJoint_Create(this, def, PHYSICS_JOINT_WHEEL, frequency, dampingRatio));
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                           float maxTorque, bool collide)
{
    // Box2D asserts both maxima are not negative.
    if (!(maxForce >= 0.0f) || !(maxTorque >= 0.0f))
        return -1;
    // Zero maxima get this far and are valid; negative and NaN values have been refused.
    Wake(a, b);
    b2FrictionJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * m_scale, y * m_scale));
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return IdOf(PhysicsJoint_Create(this, def, PHYSICS_JOINT_FRICTION));
}

bool CPhysicsWorld::DeleteJoint(int32_t id)
{
    // The id is one returned by a creator above; the answer is passed on unchanged.
    return PhysicsJoint_Delete(this, id);
}
