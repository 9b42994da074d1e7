// The physics variables (see PhysicsVariables.h).
#include "physics/PhysicsVariables.h"

#include <cmath>

#include "instance/Instance.h"
#include "instance/VariableConversions.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "vm/GameObject.h"
#include "vm/Pi.h"
#include "vm/RuntimeError.h"
#include "vm/Variables.h"

namespace {

// Reads multiply Box2D's radians by this factor, so an angle of pi / 2 comes out as 90. The
// writers of rotation and angular velocity don't use it: they pass the script's number to the
// physics object unchanged.
constexpr double kDegreesPerRadian = 180.0 / PI_FLOAT;

// Null covers two cases, an instance with no physics object and an object that has no body, so
// callers need just one test.
b2Body* BodyOf(CInstance* self)
{
    const CPhysicsObject* object = PhysicsObject_Of(Instance_FromSelf(self));
    return object != nullptr ? object->body : nullptr;
}

// The scale of the current room's world; 1 without one, so reads of a body
// carried out of its room stay finite.
float Scale()
{
    // The scale comes from the current world, not from the world the body belongs to. Readers
    // divide by it and writers multiply: at a scale of 0.1 a body at x = 5 reads as 50, and
    // writing 50 puts it back at 5.
    const CPhysicsWorld* world = Physics_CurrentWorld();
    return world != nullptr ? world->Scale() : 1.0f;
}

// Converts between per-second velocities and the per-step values of the phy_speed variables. The
// fallback of 1 keeps the readers from dividing by zero when no frame rate is set.
double StepsPerSecond()
{
    const int32_t fps = Physics_FramesPerSecond();
    return fps > 0 ? fps : 1;
}

// The refusal of a write to an instance without a body.
bool RefuseWithoutBody(CInstance* self)
{
    // The instance can be null here, in which case the name is looked up with index -1.
    const CInstance* instance = Instance_FromSelf(self);
    ReportError("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                Object_GetName(instance != nullptr ? instance->m_objectIndex : -1));
    return false;
}

// The refusal of a write that needs the room's physics world.
bool RefuseWithoutWorld()
{
    ReportError("Can not set any physics properties as physics has not been in this room.");
    return false;
}

// Reads one number of the body; undefined without a body.
template <double (*Read)(CInstance*, b2Body*)>
bool Get(CInstance* self, int32_t, ScriptValue* out)
{
    // The body is checked before Read runs, so the readers below use their body pointer without a
    // test of their own. A missing body still returns true: the read succeeds with undefined,
    // whereas a refused write returns false.
    b2Body* body = BodyOf(self);
    if (body == nullptr)
        Var_ReturnUndefined(out);
    else
        Var_ReturnNumber(out, Read(Instance_FromSelf(self), body));
    return true;
}

// Writes through the wrapper: needs a body, and a world when asked.
template <void (*Write)(CPhysicsObject*, float), bool NeedsWorld>
bool Set(CInstance* self, int32_t, const ScriptValue* value)
{
    // NeedsWorld is set for the writers that multiply by Scale(). Without a world Scale() falls
    // back to 1, and the value would reach the body unscaled. This test comes first, so with both
    // world and body missing the world error is the one reported.
    if (NeedsWorld && Physics_CurrentWorld() == nullptr)
        return RefuseWithoutWorld();
    CPhysicsObject* object = PhysicsObject_Of(Instance_FromSelf(self));
    if (object == nullptr || object->body == nullptr)
        return RefuseWithoutBody(self);
    // The number is converted only after both checks, and narrowed to float because Box2D works in
    // floats.
    Write(object, static_cast<float>(Var_Number(value)));
    return true;
}

// clang-format off
double PositionX(CInstance*, b2Body* body) { return body->GetPosition().x / Scale(); }
double PositionY(CInstance*, b2Body* body) { return body->GetPosition().y / Scale(); }
// The previous position is kept in Box2D units like the current one, so it needs the same division
// to be comparable with phy_position_x.
double PreviousX(CInstance* instance, b2Body*) { return instance->m_physicsObject->previousX / Scale(); }
double PreviousY(CInstance* instance, b2Body*) { return instance->m_physicsObject->previousY / Scale(); }
double Rotation(CInstance*, b2Body* body) { return body->GetAngle() * kDegreesPerRadian; }
double AngularVelocity(CInstance*, b2Body* body) { return body->GetAngularVelocity() * kDegreesPerRadian; }
double VelocityX(CInstance*, b2Body* body) { return body->GetLinearVelocity().x / Scale(); }
double VelocityY(CInstance*, b2Body* body) { return body->GetLinearVelocity().y / Scale(); }
// Per step rather than per second: a velocity of 12 at a scale of 0.1 and 60 steps a second gives
// 12 / 0.1 / 60 = 2.
double SpeedX(CInstance*, b2Body* body) { return body->GetLinearVelocity().x / Scale() / StepsPerSecond(); }
double SpeedY(CInstance*, b2Body* body) { return body->GetLinearVelocity().y / Scale() / StepsPerSecond(); }
// The length can be taken before scaling because both axes share one scale; a velocity of (3, 4)
// has length 5. The result is never negative, unlike the two components.
double Speed(CInstance*, b2Body* body) { return body->GetLinearVelocity().Length() / Scale() / StepsPerSecond(); }
double LinearDamping(CInstance*, b2Body* body) { return body->GetLinearDamping(); }
double AngularDamping(CInstance*, b2Body* body) { return body->GetAngularDamping(); }
double Bullet(CInstance*, b2Body* body) { return body->IsBullet() ? 1.0 : 0.0; }
double FixedRotation(CInstance*, b2Body* body) { return body->IsFixedRotation() ? 1.0 : 0.0; }
double Active(CInstance*, b2Body* body) { return body->IsEnabled() ? 1.0 : 0.0; }
double Mass(CInstance*, b2Body* body) { return body->GetMass(); }
double Inertia(CInstance*, b2Body* body)
{
    const b2Vec2 centre = body->GetLocalCenter();
    return body->GetInertia() + body->GetMass() * b2Dot(centre, centre);
}
// The world centre already includes the body's position and rotation, so it differs from
// phy_position_x when the mass is not centred on the body's origin.
double CentreX(CInstance*, b2Body* body) { return body->GetWorldCenter().x / Scale(); }
double CentreY(CInstance*, b2Body* body) { return body->GetWorldCenter().y / Scale(); }
// A static body reads 0 both here and in phy_kinematic.
double Dynamic(CInstance*, b2Body* body) { return body->GetType() == b2_dynamicBody ? 1.0 : 0.0; }
double Kinematic(CInstance*, b2Body* body) { return body->GetType() == b2_kinematicBody ? 1.0 : 0.0; }
double Sleeping(CInstance*, b2Body* body) { return body->IsAwake() ? 0.0 : 1.0; }
// clang-format on

double CollisionPoints(CInstance* instance, b2Body*)
{
    // Without a world the count is 0, which agrees with GetContact finding no entry.
    const CPhysicsWorld* world = Physics_CurrentWorld();
    return world != nullptr ? world->GetCollisionPointCount(instance) : 0.0;
}

// phy_collision_x and _y, phy_col_normal_x and _y: one entry per point of
// the current contact, read by array index; 0 where there is none.
template <bool Normal, int Axis>
bool GetContact(CInstance* self, int32_t index, ScriptValue* out)
{
    CInstance* instance = Instance_FromSelf(self);
    // No body gives undefined, while a body without a matching contact point gives 0, so scripts
    // can tell the two apart.
    if (BodyOf(self) == nullptr) {
        Var_ReturnUndefined(out);
        return true;
    }
    const CPhysicsWorld* world = Physics_CurrentWorld();
    float x = 0.0f;
    float y = 0.0f;
    // A negative index reads entry 0. The null test must stay first, since it guards both calls.
    // The results are returned as the world gives them, with no division by Scale() here.
    const bool found = world != nullptr && (Normal ? world->GetCollisionNormal(instance, index < 0 ? 0 : index, &x, &y)
                                                   : world->GetCollisionPoint(instance, index < 0 ? 0 : index, &x, &y));
    Var_ReturnNumber(out, found ? (Axis == 0 ? x : y) : 0.0);
    return true;
}

void WritePositionX(CPhysicsObject* object, float value)
{
    // Position is set as a pair, so the other axis is read back from the body. It is already in
    // Box2D units and must not be scaled again.
    object->SetPosition(value * Scale(), object->body->GetPosition().y);
}
void WritePositionY(CPhysicsObject* object, float value)
{
    object->SetPosition(object->body->GetPosition().x, value * Scale());
}
void WriteRotation(CPhysicsObject* object, float value)
{
    object->SetAngle(value);
}
void WriteAngularVelocity(CPhysicsObject* object, float value)
{
    object->SetAngularVelocity(value);
}
void WriteVelocityX(CPhysicsObject* object, float value)
{
    // The y velocity is passed through unscaled, so writing one component leaves the other as it
    // was.
    object->SetLinearVelocity(value * Scale(), object->body->GetLinearVelocity().y);
}
void WriteVelocityY(CPhysicsObject* object, float value)
{
    object->SetLinearVelocity(object->body->GetLinearVelocity().x, value * Scale());
}
void WriteSpeedX(CPhysicsObject* object, float value)
{
    // The inverse of SpeedX: writing 2 at a scale of 0.1 and 60 steps a second sets 2 * 0.1 * 60 =
    // 12, which reads back as 2.
    object->SetLinearVelocity(value * Scale() * static_cast<float>(StepsPerSecond()),
                              object->body->GetLinearVelocity().y);
}
void WriteSpeedY(CPhysicsObject* object, float value)
{
    object->SetLinearVelocity(object->body->GetLinearVelocity().x,
                              value * Scale() * static_cast<float>(StepsPerSecond()));
}
// clang-format off
void WriteAngularDamping(CPhysicsObject* object, float value) { object->body->SetAngularDamping(value); }
void WriteLinearDamping(CPhysicsObject* object, float value) { object->body->SetLinearDamping(value); }
// Flags are true above 0.5, so 1 sets the flag while 0.5 and negative numbers clear it.
void WriteBullet(CPhysicsObject* object, float value) { object->body->SetBullet(value > 0.5f); }
// When this flag changes, Box2D zeroes the body's angular velocity and recomputes its mass data
// from the fixtures.
void WriteFixedRotation(CPhysicsObject* object, float value) { object->body->SetFixedRotation(value > 0.5f); }
// clang-format on
void WriteActive(CPhysicsObject* object, float value)
{
    // Box2D asserts a world that is not stepping.
    if (!object->body->GetWorld()->IsLocked())
        object->body->SetEnabled(value > 0.5f);
}

// Each row pairs a script name with its getter and setter, the reader or writer being a template
// argument so that every entry is a plain function pointer. A null setter marks a variable with no
// write path. A new writer that calls Scale() needs true as its second Set argument.
const BuiltinVariableRow kPhysicsVariables[] = {
    {"phy_rotation", Get<Rotation>, Set<WriteRotation, false>},
    {"phy_position_x", Get<PositionX>, Set<WritePositionX, true>},
    {"phy_position_y", Get<PositionY>, Set<WritePositionY, true>},
    {"phy_angular_velocity", Get<AngularVelocity>, Set<WriteAngularVelocity, false>},
    {"phy_linear_velocity_x", Get<VelocityX>, Set<WriteVelocityX, true>},
    {"phy_linear_velocity_y", Get<VelocityY>, Set<WriteVelocityY, true>},
    {"phy_speed_x", Get<SpeedX>, Set<WriteSpeedX, true>},
    {"phy_speed_y", Get<SpeedY>, Set<WriteSpeedY, true>},
    {"phy_angular_damping", Get<AngularDamping>, Set<WriteAngularDamping, false>},
    {"phy_linear_damping", Get<LinearDamping>, Set<WriteLinearDamping, false>},
    {"phy_bullet", Get<Bullet>, Set<WriteBullet, false>},
    {"phy_fixed_rotation", Get<FixedRotation>, Set<WriteFixedRotation, false>},
    {"phy_active", Get<Active>, Set<WriteActive, false>},
    {"phy_mass", Get<Mass>, nullptr},
    {"phy_inertia", Get<Inertia>, nullptr},
    {"phy_com_x", Get<CentreX>, nullptr},
    {"phy_com_y", Get<CentreY>, nullptr},
    {"phy_speed", Get<Speed>, nullptr},
    {"phy_dynamic", Get<Dynamic>, nullptr},
    {"phy_kinematic", Get<Kinematic>, nullptr},
    {"phy_sleeping", Get<Sleeping>, nullptr},
    {"phy_position_xprevious", Get<PreviousX>, nullptr},
    {"phy_position_yprevious", Get<PreviousY>, nullptr},
    {"phy_collision_points", Get<CollisionPoints>, nullptr},
    {"phy_collision_x", GetContact<false, 0>, nullptr},
    {"phy_collision_y", GetContact<false, 1>, nullptr},
    {"phy_col_normal_x", GetContact<true, 0>, nullptr},
    {"phy_col_normal_y", GetContact<true, 1>, nullptr},
};

}  // namespace

void PhysicsVariables_Register()
{
    BuiltinVariable_RegisterRows(kPhysicsVariables);
}
