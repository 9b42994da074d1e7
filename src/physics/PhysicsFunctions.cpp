// The physics built-ins (see PhysicsFunctions.h): the scripts' access to the
// current room's world, fixture definitions, bodies, joints and particles. Pixels are
// turned into metres with the current room's world scale; misuse is a
// run-time error that does not abort. A call with fewer arguments than a
// built-in reads does nothing beyond setting its failure result.
#include "physics/PhysicsFunctions.h"

#include <cstdio>

#include "data/RoomTable.h"

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "instance/InstanceIterator.h"
#include "physics/PhysicsFixture.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "vm/BuiltinApi.h"
#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"
#include "vm/Pi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

void Report(const char* text)
{
    // The false lets the script carry on after the message. Control comes back to the built-in, so
    // the caller still has to return by itself.
    ReportRuntimeError(text, false);
}

// The current room's world, or null after the world message.
CPhysicsWorld* World()
{
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr)
        Report("The current room does not have a physics world representation");
    return world;
}

// The room check, then the world check.
CPhysicsWorld* RoomWorld()
{
    // Tested first so that a missing room gets its own message and only that one; World() would
    // speak of a missing world instead.
    if (Run_Room == nullptr) {
        Report("No room is available to create a physics world for");
        return nullptr;
    }
    return World();
}

// The id is read from argument 0, so a built-in using this must take the fixture first and must
// have checked its argument count. Null comes back after the message, and the caller only has to
// return.
CPhysicsFixture* Fixture(const ScriptValue* args)
{
    CPhysicsFixture* fixture = PhysicsFixture_Get(GetArgInt32(args, 0));
    if (fixture == nullptr)
        Report("The physics fixture does not exist");
    return fixture;
}

// The calling instance's body, or null after the body message.
CPhysicsObject* Body(CInstance* self)
{
    CPhysicsObject* object = PhysicsObject_Of(Instance_FromSelf(self));
    // An instance without a physics object and an object without a body get the same message.
    // Callers can therefore use object->body without testing it again.
    if (object == nullptr || object->body == nullptr) {
        Report("The instance does not have an associated physics representation");
        return nullptr;
    }
    return object;
}

// Every live, active instance of a target.
template <typename Visit>
void ForEachTarget(int32_t target, CInstance* self, CInstance* other, Visit visit)
{
    // The visitor answers true whatever happens, so the walk covers all targets.
    // F_PhysicsTestOverlap does its own walk because it wants to stop at the first hit.
    InstanceIterator_ForEach(target, self, other, [&](CInstance* instance) {
        if (instance->IsActive())
            visit(instance);
        return true;
    });
}

// ---- World

void F_PhysicsWorldCreate(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    if (Run_Room == nullptr) {
        Report("No room is available to create a physics world for");
        return;
    }
    RoomSettings* room = Room_Settings(Run_Room);
    const float scale = GetArgFloat(args, 0);
    // Box2D's units: a scale that is not positive would turn every length
    // into 0 or infinity.
    if (!(scale > 0.0f)) {
        Report("physics_world_create: the pixel to metre scale must be greater than 0");
        return;
    }
    // The speed of a new world comes from the runtime, not from the script.
    // physics_world_update_speed can change it later, but calling physics_world_create again sets
    // it back to this value.
    const int32_t speed = Physics_FramesPerSecond();
    // A second call in the same room keeps the existing world, with whatever it contains, and only
    // renews its scale and speed.
    if (room->physicsWorld != nullptr) {
        room->physicsWorld->SetScale(scale);
        room->physicsWorld->SetUpdateSpeed(speed);
        return;
    }
    room->physicsWorld = new CPhysicsWorld(scale, speed);
}

// Unlike the lengths of fixture shapes, the two components are handed over as the script gave
// them, with no multiplication by the scale here.
void F_PhysicsWorldGravity(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    if (CPhysicsWorld* world = RoomWorld())
        world->SetGravity(GetArgFloat(args, 0), GetArgFloat(args, 1));
}

// Goes through RoomWorld, so a call with no room reports the missing room and not the missing
// world.
void F_PhysicsWorldUpdateSpeed(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    if (CPhysicsWorld* world = RoomWorld())
        world->SetUpdateSpeed(GetArgInt32(args, 0));
}

void F_PhysicsWorldUpdateIterations(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    if (CPhysicsWorld* world = RoomWorld()) {
        // Box2D's solver counts down its iterations: a negative count would
        // run for ever.
        const int32_t iterations = GetArgInt32(args, 0);
        // So -5 is passed on as 0 and 10 as 10. There is no upper limit here, and a large count
        // costs time in each step.
        world->SetIterations(iterations > 0 ? iterations : 0);
    }
}

void F_PhysicsWorldDrawDebug(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    if (CPhysicsWorld* world = World())
        world->DrawDebug(GetArgUInt32(args, 0));
}

void F_PhysicsPauseEnable(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Looks the world up directly instead of through World(), because the message here is headed
    // by the built-in's name.
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) {
        Report("physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    world->SetPaused(GetArgBool(args, 0));
}

// ---- Fixture definitions

void F_PhysicsFixtureCreate(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // The script receives only the number. The definition stays in the table until
    // physics_fixture_delete or PhysicsFixture_DeleteAll removes it, even when the script has
    // forgotten the id.
    Result_SetReal(result, PhysicsFixture_Create()->id);
}

// A fixture setter reading count arguments after the fixture.
template <int Count, void (*Apply)(CPhysicsFixture*, const ScriptValue*)>
void F_FixtureSet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Count leaves out the fixture itself: a setter with Count 1 needs two arguments, the id and
    // the value. The check comes before any argument is read, so the small setters below can read
    // theirs without testing.
    if (argCount < 1 + Count)
        return;
    if (CPhysicsFixture* fixture = Fixture(args))
        Apply(fixture, args);
}

// The same for shapes in pixels: they need the world's scale.
template <int Count, void (*Apply)(CPhysicsFixture*, const ScriptValue*, float)>
void F_FixtureShape(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1 + Count)
        return;
    // The fixture is checked before the world, so when both are missing the script sees only the
    // fixture message.
    CPhysicsFixture* fixture = Fixture(args);
    if (fixture == nullptr)
        return;
    // The conversion happens now, with the scale of this moment: at 0.1 metres per pixel a length
    // of 32 becomes 3.2. The definition stores the metres and not the scale they came from.
    if (CPhysicsWorld* world = World())
        Apply(fixture, args, world->Scale());
}

// clang-format off
void SetKinematic(CPhysicsFixture* f, const ScriptValue*) { f->kinematic = true; }
// Index 1 is the first value in all these setters, since index 0 is the fixture that the template
// has already looked up.
void SetAwake(CPhysicsFixture* f, const ScriptValue* a) { f->awake = GetArgBool(a, 1); }
// Box2D takes a fixture's mass from its density times its area, so the starting density of 0 adds
// no mass to a body.
void SetDensity(CPhysicsFixture* f, const ScriptValue* a) { f->definition.density = GetArgFloat(a, 1); }
void SetRestitution(CPhysicsFixture* f, const ScriptValue* a) { f->definition.restitution = GetArgFloat(a, 1); }
void SetFriction(CPhysicsFixture* f, const ScriptValue* a)
{
    // Box2D combines two touching fixtures by the square root of the product of their frictions,
    // and one negative value would make that not a number. So -0.5 is stored as 0, while 0.4
    // stays. F_BodySet keeps the same rule for fixtures already bound.
    const float friction = GetArgFloat(a, 1);
    f->definition.friction = friction < 0.0f ? 0.0f : friction;
}
void SetGroup(CPhysicsFixture* f, const ScriptValue* a)
{
    // Box2D's group index has 16 bits, so larger arguments are cut down: 65537 arrives as 1. In
    // Box2D two fixtures sharing a positive group collide, two sharing a negative one do not, and
    // 0 leaves the decision to the category and mask bits.
    f->definition.filter.groupIndex = static_cast<int16>(GetArgInt32(a, 1));
}
// A Box2D sensor notices overlaps but does not push other bodies away.
void SetSensor(CPhysicsFixture* f, const ScriptValue* a) { f->definition.isSensor = GetArgBool(a, 1); }
// Damping belongs to a body in Box2D, not to a fixture. That is why it is kept beside the
// b2FixtureDef instead of inside it, like the awake and kinematic settings.
void SetLinearDamping(CPhysicsFixture* f, const ScriptValue* a) { f->linearDamping = GetArgFloat(a, 1); }
void SetAngularDamping(CPhysicsFixture* f, const ScriptValue* a) { f->angularDamping = GetArgFloat(a, 1); }
// Starts an empty polygon and drops whatever shape the definition had. The points follow through
// physics_fixture_add_point, and it is there that pixels are converted, so no scale is needed
// here.
void SetPolygon(CPhysicsFixture* f, const ScriptValue*) { f->SetPolygonShape(); }
// Argument 1 chooses between a closed loop and an open chain. It matters at binding, where
// ApplyPoints asks for 3 points for a loop and 2 for an open chain.
void SetChain(CPhysicsFixture* f, const ScriptValue* a) { f->SetChainShape(GetArgBool(a, 1)); }

void SetCircle(CPhysicsFixture* f, const ScriptValue* a, float scale) { f->SetCircleShape(GetArgFloat(a, 1) * scale); }
// clang-format on
void SetBox(CPhysicsFixture* f, const ScriptValue* a, float scale)
{
    // These are half sizes, as b2PolygonShape::SetAsBox takes them: 16 and 16 pixels make a box 32
    // pixels wide and high.
    f->SetBoxShape(GetArgFloat(a, 1) * scale, GetArgFloat(a, 2) * scale);
}
void SetEdge(CPhysicsFixture* f, const ScriptValue* a, float scale)
{
    f->SetEdgeShape(GetArgFloat(a, 1) * scale, GetArgFloat(a, 2) * scale, GetArgFloat(a, 3) * scale,
                    GetArgFloat(a, 4) * scale);
}
// A polygon or chain must have been started on the fixture before this is called; any other kind
// of shape refuses the point. A chain takes as many points as the script adds.
void AddPoint(CPhysicsFixture* f, const ScriptValue* a, float scale)
{
    // One message stands for all refusals: the wrong kind of shape, a ninth polygon point, or a
    // wrong order. In the last case CPhysicsFixture::AddPoint has already reported the fixture's
    // id by itself, so two messages appear.
    if (!f->AddPoint(GetArgFloat(a, 1) * scale, GetArgFloat(a, 2) * scale))
        Report("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

// Serves both bind built-ins. The result is -1 from the start, so each early return below already
// leaves the failure value behind.
void Bind(ScriptValue* result, CInstance* self, int argCount, ScriptValue* args, bool withOffset)
{
    Result_SetReal(result, -1.0);
    // Two arguments are the fixture and the target; the extended form adds the x and y offset
    // after them.
    if (argCount < (withOffset ? 4 : 2))
        return;
    CPhysicsFixture* fixture = Fixture(args);
    if (fixture == nullptr)
        return;
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) {
        Report("Cannot bind a fixture if no physics world exists for the current room");
        return;
    }
    // The offset is passed to the world as given, without the multiplication by the scale that the
    // shape setters do. Without an offset both parts are 0.
    const float x = withOffset ? GetArgFloat(args, 2) : 0.0f;
    const float y = withOffset ? GetArgFloat(args, 3) : 0.0f;
    // -2 names the calling instance as well: it stands for both.
    ForEachTarget(GetArgInt32(args, 1), self, self, [&](CInstance* instance) {
        // Each target overwrites the result, so with several instances the script gets the value
        // of the last one visited. When no active instance matches, the -1 from the start remains.
        Result_SetReal(result, world->CreateFixtureForInstance(fixture, instance, x, y));
    });
}

void F_PhysicsFixtureBind(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Bind(result, self, argCount, args, false);
}

void F_PhysicsFixtureBindExt(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Bind(result, self, argCount, args, true);
}

void F_PhysicsFixtureDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // An id that is not in the table is ignored without a message, because the answer of
    // PhysicsFixture_Delete is not looked at. Deleting the same fixture twice is therefore
    // harmless to the script.
    if (argCount >= 1)
        PhysicsFixture_Delete(GetArgInt32(args, 0));
}

// ---- Bodies

// A body operation reading Count arguments, with the world check after the
// body check when asked.
template <int Count, bool NeedsWorld, void (*Apply)(CPhysicsObject*, const ScriptValue*, float)>
void F_BodyDo(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    // Count is the full number of arguments here, unlike in F_FixtureSet, because the body comes
    // from the calling instance and not from an argument.
    if (argCount < Count)
        return;
    CPhysicsObject* object = Body(self);
    if (object == nullptr)
        return;
    // An operation registered without NeedsWorld gets a scale of 1, so it must not take pixels. Of
    // the rows in the table, only physics_apply_torque is registered that way.
    float scale = 1.0f;
    if (NeedsWorld) {
        CPhysicsWorld* world = World();
        if (world == nullptr)
            return;
        scale = world->Scale();
    }
    Apply(object, args, scale);
}

// The first two arguments are a position and are turned into metres; the last two are passed on
// unchanged. At a scale of 0.1, the arguments 100, 50, 200, 0 arrive as 10, 5, 200, 0.
void ApplyForce(CPhysicsObject* o, const ScriptValue* a, float s)
{
    o->ApplyForce(GetArgFloat(a, 0) * s, GetArgFloat(a, 1) * s, GetArgFloat(a, 2), GetArgFloat(a, 3));
}
// Divides its arguments as ApplyForce does: only the first two get the scale.
void ApplyImpulse(CPhysicsObject* o, const ScriptValue* a, float s)
{
    o->ApplyImpulse(GetArgFloat(a, 0) * s, GetArgFloat(a, 1) * s, GetArgFloat(a, 2), GetArgFloat(a, 3));
}
// The local forms scale the same two arguments as the others. What is measured along the body's
// own axes is worked out in CPhysicsObject, not here.
void ApplyLocalForce(CPhysicsObject* o, const ScriptValue* a, float s)
{
    o->ApplyLocalForce(GetArgFloat(a, 0) * s, GetArgFloat(a, 1) * s, GetArgFloat(a, 2), GetArgFloat(a, 3));
}
void ApplyLocalImpulse(CPhysicsObject* o, const ScriptValue* a, float s)
{
    o->ApplyLocalImpulse(GetArgFloat(a, 0) * s, GetArgFloat(a, 1) * s, GetArgFloat(a, 2), GetArgFloat(a, 3));
}
// Nothing here is a length, so the scale is ignored. The table still registers it with the world
// check, so in a room without a world the script gets the message and nothing is applied.
void ApplyAngularImpulse(CPhysicsObject* o, const ScriptValue* a, float)
{
    o->ApplyAngularImpulse(GetArgFloat(a, 0));
}
// A body is all this needs: the table registers it without the world check, in contrast to the
// angular impulse.
void ApplyTorque(CPhysicsObject* o, const ScriptValue* a, float)
{
    o->ApplyTorque(GetArgFloat(a, 0));
}
// Arguments 1 and 2 are the centre and are converted to metres, while the mass in argument 0 and
// the inertia in argument 3 are used as given.
void MassProperties(CPhysicsObject* o, const ScriptValue* a, float s)
{
    // Box2D takes the inertia about the body's origin and subtracts mass times squared distance to
    // get the one about the centre, which it asserts to be positive. With a mass of 2 and a centre
    // 3 metres away, the inertia must be above 18.
    if (!o->MassProperties(GetArgFloat(a, 0), GetArgFloat(a, 1) * s, GetArgFloat(a, 2) * s, GetArgFloat(a, 3)))
        Report("physics_mass_properties: the mass must not be negative and the inertia must exceed the mass times "
               "the squared distance of the centre");
}

void F_PhysicsDrawDebug(ScriptValue*, CInstance* self, CInstance*, int, ScriptValue*)
{
    CPhysicsWorld* world = World();
    if (world == nullptr)
        return;
    // An instance without a physics object draws nothing and causes no message, since this does
    // not go through Body(). The drawing goes from metres back to pixels, hence the inverse of the
    // scale: 0.1 gives a factor of 10.
    if (const CPhysicsObject* object = PhysicsObject_Of(Instance_FromSelf(self)))
        object->DrawDebug(1.0f / world->Scale());
}

void F_PhysicsTestOverlap(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    // The answer is 0 unless an overlap is found, so missing arguments, a missing body and a
    // missing world all read as no overlap.
    Result_SetReal(result, 0.0);
    if (argCount < 4 || Body(self) == nullptr)
        return;
    CPhysicsWorld* world = World();
    if (world == nullptr)
        return;
    CInstance* instance = Instance_FromSelf(self);
    // The position to test is given by the arguments and not taken from where the instance stands
    // now, so a script can ask about a place before moving there.
    const float x = GetArgFloat(args, 0) * world->Scale();
    const float y = GetArgFloat(args, 1) * world->Scale();
    // Degrees become radians as Box2D wants them: 90 turns into about 1.571. The sign is kept as
    // the script gave it.
    const float angle = GetArgFloat(args, 2) * PI_FLOAT / 180.0f;
    bool found = false;
    InstanceIterator_ForEach(GetArgInt32(args, 3), self, other, [&](CInstance* target) {
        // Activity is tested first, so an inactive target is passed over without an overlap test.
        if (target->IsActive() && world->TestOverlap(instance, target, x, y, angle))
            found = true;
        // Returning false ends the walk: one hit settles the answer and the remaining targets need
        // no test.
        return !found;
    });
    Result_SetReal(result, found ? 1.0 : 0.0);
}

void F_PhysicsRemoveFixture(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    // Stays -1 when no matching instance has a physics object, which lets a script tell that case
    // from the 0 of a fixture that was not removed.
    Result_SetReal(result, -1.0);
    if (argCount < 2)
        return;
    if (Physics_CurrentWorld() == nullptr) {
        Report("Cannot bind a fixture if no physics world exists for the current room");
        return;
    }
    // Read once before the walk: the same binding number is tried on every target.
    const int32_t binding = GetArgInt32(args, 1);
    ForEachTarget(GetArgInt32(args, 0), self, other, [&](CInstance* instance) {
        // Instances without a physics object are skipped and leave the result alone. Among the
        // others the last one visited decides, so 0 can follow an earlier successful removal.
        if (CPhysicsObject* object = PhysicsObject_Of(instance))
            Result_SetReal(result, object->RemoveFixture(binding) ? 1.0 : 0.0);
    });
}

// The member function is a template argument, so the table can name one getter per row and each
// becomes a plain function of the built-in signature.
template <float (CPhysicsObject::*Read)(int32_t) const>
void F_BodyGet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    // Returned when the argument is missing or the calling instance has no body; in the second
    // case Body() has also reported it.
    Result_SetReal(result, -1.0);
    if (argCount < 1)
        return;
    if (const CPhysicsObject* object = Body(self))
        Result_SetReal(result, (object->*Read)(GetArgInt32(args, 0)));
}

// NotNegative is true only for friction in the table; density and restitution are written as
// given. This changes fixtures on the body itself, whereas the physics_fixture_set built-ins
// change a definition.
template <void (CPhysicsObject::*Write)(int32_t, float), bool NotNegative>
void F_BodySet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1.0);
    if (argCount < 2)
        return;
    CPhysicsObject* object = Body(self);
    if (object == nullptr)
        return;
    float value = GetArgFloat(args, 1);
    if (NotNegative && value < 0.0f)
        value = 0.0f;
    (object->*Write)(GetArgInt32(args, 0), value);
    // Says that the write was attempted. Write returns nothing, so a binding number the body does
    // not know cannot be told apart here.
    Result_SetReal(result, 0.0);
}

// ---- Joints

// The instance an argument names for a joint: -1 self, -2 other, an object's
// first instance (descendants included), or the instance of an id.
CInstance* JointInstance(const ScriptValue* args, int index, CInstance* self, CInstance* other)
{
    const int32_t value = GetArgInt32(args, index);
    if (value == -1)
        return Instance_FromSelf(self);
    if (value == -2)
        return Instance_FromSelf(other);
    // Numbers from 100000 up are looked up as instance ids and smaller ones as object indexes, so
    // 100000 is an instance and 99999 an object.
    if (value >= 100000)
        return InstanceIdMap_Find(value);
    const CObject* object = ObjectIndexMap_Find(value);
    if (object == nullptr)
        return nullptr;
    // The list may be empty when an object exists but has no instances; that gives null, which
    // JointBodies reports as an instance it cannot find.
    const auto* node = object->m_withInstances.Head();
    return node != nullptr ? node->item : nullptr;
}

// Resolves both instances, checks their bodies and the world; null after
// the message. name is the creator's own text for a missing body.
CPhysicsWorld* JointBodies(const char* name, CInstance* self, CInstance* other, const ScriptValue* args,
                           CPhysicsObject** a, CPhysicsObject** b)
{
    CInstance* instances[2];
    // Arguments 0 and 1 are the two instances in each joint creator. The loop ends at the first
    // one it cannot resolve, so the message shows that argument's number and the second is not
    // tried.
    for (int n = 0; n < 2; ++n) {
        instances[n] = JointInstance(args, n, self, other);
        if (instances[n] == nullptr) {
            char text[256];
            snprintf(text, sizeof text, "Unable to find instance: %d", GetArgInt32(args, n));
            Report(text);
            return nullptr;
        }
    }
    *a = PhysicsObject_Of(instances[0]);
    *b = PhysicsObject_Of(instances[1]);
    // Fetched before the body test so that the test can choose its message: when bodies and world
    // are both missing, the world is what gets reported.
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (*a == nullptr || *b == nullptr || (*a)->body == nullptr || (*b)->body == nullptr) {
        if (world == nullptr) {
            Report("The current room does not have a physics world representation");
        } else {
            char text[256];
            snprintf(text, sizeof text, "%s: An instance does not have an associated physics representation", name);
            Report(text);
        }
        return nullptr;
    }
    // Both bodies exist here but the room has no world. The two outputs are already filled in at
    // this point, so a caller must go by the returned world and not by them.
    if (world == nullptr)
        Report("The current room does not have a physics world representation");
    return world;
}

// The common frame of the joint creators: the failure result, the argument
// count, the two bodies and the world, then the creator.
template <int Count, typename Create>
void JointCreate(const char* name, ScriptValue* result, CInstance* self, CInstance* other, int argCount,
                 ScriptValue* args, Create create)
{
    // Set ahead of all checks, so each return below leaves -1 for the script.
    Result_SetReal(result, -1.0);
    if (argCount < Count)
        return;
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
    // A null world can mean that a and b are null as well. The test below must therefore look at
    // the world first, before it reaches through a->body.
    CPhysicsWorld* world = JointBodies(name, self, other, args, &a, &b);
    // Bodies of another room's world cannot be joined in this one.
    if (world == nullptr || a->body->GetWorld() != world->World() || b->body->GetWorld() != world->World())
        return;
    // Whatever the creator returns becomes the script's result, including a failure value of its
    // own.
    Result_SetReal(result, create(world, a, b));
}

void F_PhysicsJointDistanceCreate(ScriptValue* result, CInstance* self, CInstance* other, int argCount,
                                  ScriptValue* args)
{
    // Arguments 0 and 1 have been used up by JointBodies, so the creators start reading at index
    // 2. Count covers them too: 7 means two instances and five further values.
    JointCreate<7>("physics_joint_distance_create", result, self, other, argCount, args,
                   [&](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b) {
                       // The coordinates are passed as the script wrote them; no scale is applied
                       // on this side of the call, and the same is true of the other joint
                       // creators.
                       return w->CreateDistanceJoint(a, b, GetArgFloat(args, 2), GetArgFloat(args, 3),
                                                     GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgBool(args, 6));
                   });
}

void F_PhysicsJointRopeCreate(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    JointCreate<8>("physics_rope_distance_create", result, self, other, argCount, args,
                   [&](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b) {
                       return w->CreateRopeJoint(a, b, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                                                 GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgBool(args, 7));
                   });
}

void F_PhysicsJointRevoluteCreate(ScriptValue* result, CInstance* self, CInstance* other, int argCount,
                                  ScriptValue* args)
{
    JointCreate<11>("physics_joint_revolute_create", result, self, other, argCount, args,
                    [&](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b) {
                        // Arguments 4 and 5 are angles and go from degrees to radians: -45 becomes
                        // about -0.785. The remaining numbers, arguments 7 and 8 among them, are
                        // handed over unconverted.
                        return w->CreateRevoluteJoint(
                            a, b, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4) * PI_FLOAT / 180.0f,
                            GetArgFloat(args, 5) * PI_FLOAT / 180.0f, GetArgBool(args, 6), GetArgFloat(args, 7),
                            GetArgFloat(args, 8), GetArgBool(args, 9), GetArgBool(args, 10));
                    });
}

void F_PhysicsJointPrismaticCreate(ScriptValue* result, CInstance* self, CInstance* other, int argCount,
                                   ScriptValue* args)
{
    JointCreate<13>("physics_joint_prismatic_create", result, self, other, argCount, args,
                    [&](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b) {
                        // No value is converted from degrees here, unlike in the revolute creator:
                        // the numbers go through exactly as given. The three switches sit at 8, 11
                        // and 12, between and after the numbers, so the index order must be kept.
                        return w->CreatePrismaticJoint(
                            a, b, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                            GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7), GetArgBool(args, 8),
                            GetArgFloat(args, 9), GetArgFloat(args, 10), GetArgBool(args, 11), GetArgBool(args, 12));
                    });
}

void F_PhysicsJointPulleyCreate(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    JointCreate<12>("physics_joint_pulley_create", result, self, other, argCount, args,
                    [&](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b) {
                        // Nine numbers and then one switch, in the order the script gives them.
                        // With so many floats side by side, a swapped index would still compile.
                        return w->CreatePulleyJoint(a, b, GetArgFloat(args, 2), GetArgFloat(args, 3),
                                                    GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6),
                                                    GetArgFloat(args, 7), GetArgFloat(args, 8), GetArgFloat(args, 9),
                                                    GetArgFloat(args, 10), GetArgBool(args, 11));
                    });
}

void F_PhysicsJointWheelCreate(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    JointCreate<12>("physics_joint_wheel_create", result, self, other, argCount, args,
                    [&](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b) {
                        // The switches are arguments 6 and 11; everything else from 2 on is read
                        // as a float.
                        return w->CreateWheelJoint(a, b, GetArgFloat(args, 2), GetArgFloat(args, 3),
                                                   GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgBool(args, 6),
                                                   GetArgFloat(args, 7), GetArgFloat(args, 8), GetArgFloat(args, 9),
                                                   GetArgFloat(args, 10), GetArgBool(args, 11));
                    });
}

void F_PhysicsJointGearCreate(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    // Set here although JointCreate does it again, because the returns below come before
    // JointCreate is reached. The argument count is checked early for the same reason: arguments 2
    // and 3 are read first.
    Result_SetReal(result, -1.0);
    if (argCount < 5)
        return;
    // A gear connects two joints that exist already, so their ids are resolved before the bodies.
    // With a bad joint id and a bad instance, the script hears about the joint only.
    PhysicsJoint* joint1 = PhysicsJoint_Get(GetArgInt32(args, 2));
    PhysicsJoint* joint2 = PhysicsJoint_Get(GetArgInt32(args, 3));
    if (joint1 == nullptr || joint2 == nullptr) {
        Report("A joint does not exist");
        return;
    }
    JointCreate<5>("physics_joint_gear_create", result, self, other, argCount, args,
                   [&](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b) {
                       // PhysicsJoint_Get goes by id alone, so a joint may belong to another
                       // room's world. It is refused with -1 and no message, as JointCreate does
                       // for bodies of another world.
                       if (joint1->world != w || joint2->world != w)
                           return -1;
                       // Both returns of this lambda must have the same type, as its return type
                       // is deduced. A change of the type CreateGearJoint returns would need the
                       // -1 above to change with it.
                       return w->CreateGearJoint(a, b, joint1, joint2, GetArgFloat(args, 4));
                   });
}

void F_PhysicsJointWeldCreate(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    JointCreate<8>("physics_joint_weld_create", result, self, other, argCount, args,
                   [&](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b) {
                       // Five numbers and one switch follow the two instances, which makes the
                       // Count of 8.
                       return w->CreateWeldJoint(a, b, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                                                 GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgBool(args, 7));
                   });
}

void F_PhysicsJointFrictionCreate(ScriptValue* result, CInstance* self, CInstance* other, int argCount,
                                  ScriptValue* args)
{
    JointCreate<7>("physics_joint_friction_create", result, self, other, argCount, args,
                   [&](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b) {
                       // Four numbers and one switch follow the two instances, which makes the
                       // Count of 7.
                       return w->CreateFrictionJoint(a, b, GetArgFloat(args, 2), GetArgFloat(args, 3),
                                                     GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgBool(args, 6));
                   });
}

// The joint is argument 0 for the three built-ins that use this, and they check the argument count
// beforehand. No world is asked for, so a joint can be read or set by its id alone.
PhysicsJoint* Joint(const ScriptValue* args)
{
    PhysicsJoint* joint = PhysicsJoint_Get(GetArgInt32(args, 0));
    if (joint == nullptr)
        Report("A joint does not exist");
    return joint;
}

void F_PhysicsJointEnableMotor(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    if (PhysicsJoint* joint = Joint(args))
        PhysicsJoint_EnableMotor(joint, GetArgBool(args, 1));
}

void F_PhysicsJointGetValue(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    if (const PhysicsJoint* joint = Joint(args))
        Result_SetReal(result, PhysicsJoint_GetValue(joint, GetArgInt32(args, 1)));
}

void F_PhysicsJointSetValue(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    if (PhysicsJoint* joint = Joint(args))
        PhysicsJoint_SetValue(joint, GetArgInt32(args, 1), GetArgFloat(args, 2));
}

void F_PhysicsJointDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The id goes straight to the world and not through Joint(), so nothing here reports an
    // unknown joint; a room without a world is reported.
    if (CPhysicsWorld* world = World())
        world->DeleteJoint(GetArgInt32(args, 0));
}

// ---- Particles

// The current room's world for a particle built-in, or null after the
// message headed by the built-in's name.
CPhysicsWorld* ParticleWorld(const char* name)
{
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) {
        char text[256];
        // The text is cut at 255 characters if a name should ever be that long, since snprintf
        // stays within the buffer.
        snprintf(text, sizeof text, "%s The current room does not have a physics world representation", name);
        Report(text);
    }
    return world;
}

// A particle built-in: the failure result -1 when it answers, the argument
// count, the world, then the work.
template <typename Work>
void Particle(const char* name, int needed, int argCount, ScriptValue* result, Work work)
{
    // Built-ins that give no answer pass null, and their result is left untouched. The others
    // start from -1, which remains if the arguments are too few or there is no world.
    if (result != nullptr)
        Result_SetReal(result, -1.0);
    // The argument count comes before the world, so a call with too few arguments is silent even
    // in a room without a world.
    if (argCount < needed)
        return;
    // The work runs before this returns, which is why the callers' lambdas can capture their
    // arguments by reference.
    if (CPhysicsWorld* world = ParticleWorld(name))
        work(world);
}

void F_ParticleCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_create()", 8, argCount, result, [&](CPhysicsWorld* w) {
        // Arguments 0 and 5 are read as unsigned so that all 32 bits can be used. The floats are
        // passed without applying the scale here.
        Result_SetReal(result, w->CreateParticle(GetArgUInt32(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2),
                                                 GetArgFloat(args, 3), GetArgFloat(args, 4), GetArgUInt32(args, 5),
                                                 GetArgFloat(args, 6), GetArgInt32(args, 7)));
    });
}

void F_ParticleDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The lambda does nothing to the result and null is passed for it, so the script gets no word
    // on whether the particle existed.
    Particle("physics_particle_delete()", 1, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->DeleteParticle(GetArgInt32(args, 0)); });
}

void F_ParticleDeleteCircle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_delete_region_circle()", 3, argCount, nullptr, [&](CPhysicsWorld* w) {
        // The circle is passed on in the script's own numbers; this file does not multiply them by
        // the scale. The box and polygon forms do the same.
        w->DeleteParticlesInCircle(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2));
    });
}

void F_ParticleDeleteBox(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_delete_region_box()", 4, argCount, nullptr, [&](CPhysicsWorld* w) {
        w->DeleteParticlesInBox(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3));
    });
}

void F_ParticleSetFlags(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_set_flags()", 2, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->SetParticleFlags(GetArgInt32(args, 0), GetArgUInt32(args, 1)); });
}

void F_ParticleSetCategoryFlags(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_set_category_flags()", 2, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->SetCategoryParticleFlags(GetArgInt32(args, 0), GetArgUInt32(args, 1)); });
}

void F_ParticleDraw(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particles_draw()", 4, argCount, nullptr, [&](CPhysicsWorld* w) {
        w->DrawParticles(GetArgUInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
    });
}

void F_ParticleDrawExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particles_draw()", 9, argCount, nullptr, [&](CPhysicsWorld* w) {
        // The first four arguments match those of F_ParticleDraw in order and type; the other five
        // are extra to this form.
        w->DrawParticlesExt(GetArgUInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
                            GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgUInt32(args, 7),
                            GetArgFloat(args, 8));
    });
}

void F_ParticleCount(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // A count of 0 means a world without particles, while -1 means that there is no world. No
    // arguments are needed, so the count check cannot fail.
    Particle("physics_particle_count()", 0, argCount, result,
             [&](CPhysicsWorld* w) { Result_SetReal(result, w->Particles().Count()); });
}

// Opens a group on the world. Nothing is returned to the script, so the world has to hold the
// unfinished group between the calls: begin, then a shape, then points if the shape is a polygon,
// then end.
void F_ParticleGroupBegin(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_group_begin()", 12, argCount, nullptr, [&](CPhysicsWorld* w) {
        w->BeginParticleGroup(GetArgUInt32(args, 0), GetArgUInt32(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                              GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7),
                              GetArgUInt32(args, 8), GetArgFloat(args, 9), GetArgFloat(args, 10),
                              GetArgInt32(args, 11));
    });
}

void F_ParticleGroupCircle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The size is the only argument, since the group's other settings came with
    // physics_particle_group_begin.
    Particle("physics_particle_group_circle()", 1, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->SetGroupCircleShape(GetArgFloat(args, 0)); });
}

void F_ParticleGroupBox(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_group_box()", 2, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->SetGroupBoxShape(GetArgFloat(args, 0), GetArgFloat(args, 1)); });
}

void F_ParticleGroupPolygon(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // Takes no points itself; they are added one at a time by physics_particle_group_add_point
    // after this.
    Particle("physics_particle_group_polygon()", 0, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->SetGroupPolygonShape(); });
}

void F_ParticleGroupAddPoint(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Unlike physics_fixture_add_point, this reports no refusal: the call returns nothing that
    // could be checked.
    Particle("physics_particle_group_add_point()", 2, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->AddGroupPoint(GetArgFloat(args, 0), GetArgFloat(args, 1)); });
}

void F_ParticleGroupEnd(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // This closes the sequence, and its value is the first answer the script gets about the group.
    // The other group built-ins take a group number as their argument.
    Particle("physics_particle_group_end()", 0, argCount, result,
             [&](CPhysicsWorld* w) { Result_SetReal(result, w->EndParticleGroup()); });
}

void F_ParticleGroupJoin(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Both group numbers go to the world unchecked by this function, and the first argument stays
    // first.
    Particle("physics_particle_group_join()", 2, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->JoinParticleGroups(GetArgInt32(args, 0), GetArgInt32(args, 1)); });
}

void F_ParticleGroupDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_group_delete()", 1, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->DeleteParticleGroup(GetArgInt32(args, 0)); });
}

void F_ParticleSetGroupFlags(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_set_group_flags()", 2, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->SetGroupFlags(GetArgInt32(args, 0), GetArgUInt32(args, 1)); });
}

void F_ParticleGetMaxCount(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // Reads the limit stored by physics_particle_set_max_count, not the number of particles that
    // exist; physics_particle_count gives that.
    Particle("physics_particle_max_count()", 0, argCount, result,
             [&](CPhysicsWorld* w) { Result_SetReal(result, w->Particles().maxCount); });
}

void F_ParticleGetRadius(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // The system keeps its radius in metres, so it is divided by the scale to undo what
    // F_ParticleSetRadius did: 0.5 metres at a scale of 0.1 is 5 pixels.
    Particle("physics_particle_radius()", 0, argCount, result,
             [&](CPhysicsWorld* w) { Result_SetReal(result, w->Particles().radius / w->Scale()); });
}

void F_ParticleGetDensity(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // Density is returned as stored. Only the radius among these system settings is a length and
    // needs converting.
    Particle("physics_particle_density()", 0, argCount, result,
             [&](CPhysicsWorld* w) { Result_SetReal(result, w->Particles().density); });
}

void F_ParticleGetDamping(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    Particle("physics_particle_damping()", 0, argCount, result,
             [&](CPhysicsWorld* w) { Result_SetReal(result, w->Particles().damping); });
}

void F_ParticleGetGravityScale(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    Particle("physics_particle_gravity_scale()", 0, argCount, result,
             [&](CPhysicsWorld* w) { Result_SetReal(result, w->Particles().gravityScale); });
}

void F_ParticleSetMaxCount(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // A negative limit is stored as 0, so -5 and 0 have the same effect.
    Particle("physics_particle_set_max_count()", 1, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->Particles().maxCount = GetArgInt32(args, 0) > 0 ? GetArgInt32(args, 0) : 0; });
}

// A radius, density or damping that is not positive would divide by zero
// or push particles into each other: such values are kept out.
void F_ParticleSetRadius(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_set_radius()", 1, argCount, nullptr, [&](CPhysicsWorld* w) {
        // The product is tested and not the argument alone, so a radius so small that scaling
        // turns it into 0 is refused as well. A refused value leaves the old radius in place
        // without a message.
        if (GetArgFloat(args, 0) * w->Scale() > 0.0f)
            w->Particles().radius = GetArgFloat(args, 0) * w->Scale();
    });
}

void F_ParticleSetDensity(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_set_density()", 1, argCount, nullptr, [&](CPhysicsWorld* w) {
        // Zero, negative values and not-a-number all fail the comparison, and the density stays
        // what it was.
        if (GetArgFloat(args, 0) > 0.0f)
            w->Particles().density = GetArgFloat(args, 0);
    });
}

void F_ParticleSetDamping(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_set_damping()", 1, argCount, nullptr, [&](CPhysicsWorld* w) {
        // Zero is accepted here, in contrast to the radius and the density, and turns damping off.
        // Only negative values and not-a-number are ignored.
        if (GetArgFloat(args, 0) >= 0.0f)
            w->Particles().damping = GetArgFloat(args, 0);
    });
}

void F_ParticleSetGravityScale(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Any value is taken: 0 switches gravity off for the particles and a negative one turns it
    // round.
    Particle("physics_particle_set_gravity_scale()", 1, argCount, nullptr,
             [&](CPhysicsWorld* w) { w->Particles().gravityScale = GetArgFloat(args, 0); });
}

// A group query: 0 for an unknown group.
template <double (*Read)(CPhysicsWorld*, const PhysicsParticleGroup*)>
void F_GroupQuery(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args, const char* name)
{
    // The name is an extra parameter, so this template does not fit the built-in signature and
    // cannot go into the table. Each query therefore has a Read function for the value and a small
    // wrapper that supplies the name.
    Particle(name, 1, argCount, result, [&](CPhysicsWorld* w) {
        const PhysicsParticleGroup* group = w->ParticleGroup(GetArgInt32(args, 0));
        // An unknown group gives 0 without a message, while a missing argument or world leaves the
        // -1 set by Particle. A 0 can thus also be a true reading, for example an angle of 0.
        Result_SetReal(result, group != nullptr ? Read(w, group) : 0.0);
    });
}

double F_GroupCountRead(CPhysicsWorld*, const PhysicsParticleGroup* g)
{
    return g->count;
}

void F_GroupCount(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupCountRead>(result, self, other, argCount, args, "physics_particle_group_count()");
}

double F_GroupMassRead(CPhysicsWorld* w, const PhysicsParticleGroup* g)
{
    // The mass is worked out by the particle system from the group; only the unconverted number is
    // passed on.
    return w->Particles().GroupMass(g);
}

void F_GroupMass(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupMassRead>(result, self, other, argCount, args, "physics_particle_group_get_mass()");
}

double F_GroupInertiaRead(CPhysicsWorld* w, const PhysicsParticleGroup* g)
{
    // Like the mass, the inertia stays in physics units; it is not turned into pixels.
    return w->Particles().GroupInertia(g);
}

void F_GroupInertia(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupInertiaRead>(result, self, other, argCount, args, "physics_particle_group_get_inertia()");
}

double F_GroupCentreXRead(CPhysicsWorld* w, const PhysicsParticleGroup* g)
{
    // Positions are held in metres and scripts think in pixels, so the value is divided by the
    // scale: 3 metres at 0.1 is 30 pixels.
    return w->Particles().GroupCentre(g).x / w->Scale();
}

void F_GroupCentreX(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupCentreXRead>(result, self, other, argCount, args, "physics_particle_group_get_centre_x()");
}

double F_GroupCentreYRead(CPhysicsWorld* w, const PhysicsParticleGroup* g)
{
    return w->Particles().GroupCentre(g).y / w->Scale();
}

void F_GroupCentreY(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupCentreYRead>(result, self, other, argCount, args, "physics_particle_group_get_centre_y()");
}

double F_GroupVelXRead(CPhysicsWorld* w, const PhysicsParticleGroup* g)
{
    // Metres per second become pixels per second by the same division as for positions, since only
    // the length part of the unit changes.
    return w->Particles().GroupVelocity(g).x / w->Scale();
}

void F_GroupVelX(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupVelXRead>(result, self, other, argCount, args, "physics_particle_group_get_vel_x()");
}

double F_GroupVelYRead(CPhysicsWorld* w, const PhysicsParticleGroup* g)
{
    return w->Particles().GroupVelocity(g).y / w->Scale();
}

void F_GroupVelY(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupVelYRead>(result, self, other, argCount, args, "physics_particle_group_get_vel_y()");
}

double F_GroupAngVelRead(CPhysicsWorld* w, const PhysicsParticleGroup* g)
{
    // Radians per second become degrees per second: pi turns into 180. No scale is involved, as an
    // angle has no length.
    return w->Particles().GroupAngularVelocity(g) * 180.0f / PI_FLOAT;
}

void F_GroupAngVel(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupAngVelRead>(result, self, other, argCount, args, "physics_particle_group_get_ang_vel()");
}

double F_GroupXRead(CPhysicsWorld* w, const PhysicsParticleGroup* g)
{
    // This is the position stored in the group itself, whereas the centre built-ins ask the
    // particle system for a centre. The two need not agree.
    return g->position.x / w->Scale();
}

void F_GroupX(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupXRead>(result, self, other, argCount, args, "physics_particle_group_get_x()");
}

double F_GroupYRead(CPhysicsWorld* w, const PhysicsParticleGroup* g)
{
    return g->position.y / w->Scale();
}

void F_GroupY(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupYRead>(result, self, other, argCount, args, "physics_particle_group_get_y()");
}

double F_GroupAngleRead(CPhysicsWorld*, const PhysicsParticleGroup* g)
{
    // Converted to degrees but not wrapped into a range here, so a stored angle of 3 pi would read
    // as 540.
    return g->angle * 180.0f / PI_FLOAT;
}

void F_GroupAngle(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupAngleRead>(result, self, other, argCount, args, "physics_particle_group_get_angle()");
}

double F_GroupFlagsRead(CPhysicsWorld*, const PhysicsParticleGroup* g)
{
    // A double holds each 32-bit whole number exactly, so no flag is lost on the way to the
    // script.
    return g->groupFlags;
}

void F_GroupFlags(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_GroupQuery<F_GroupFlagsRead>(result, self, other, argCount, args, "physics_particle_get_group_flags()");
}

// The buffer of a data built-in, or null after "Illegal Buffer Index".
Buffer_Standard* DataBuffer(int32_t index)
{
    Buffer_Standard* buffer = Buffer_Get(index);
    if (buffer == nullptr)
        Report("Illegal Buffer Index");
    return buffer;
}

void F_ParticleGetData(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_data()", 2, argCount, result, [&](CPhysicsWorld* w) {
        // The range is half open: from 0 up to but not including Count(), which takes in all
        // particles. With no particles it is empty.
        if (Buffer_Standard* buffer = DataBuffer(GetArgInt32(args, 0)))
            w->WriteParticleData(buffer, GetArgUInt32(args, 1), 0, w->Particles().Count());
    });
}

void F_ParticleGetDataParticle(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_get_data_particle()", 3, argCount, result, [&](CPhysicsWorld* w) {
        // A range of one particle: index 7 gives 7 to 8, with the end left out. The particle comes
        // first in the arguments, so the buffer is at 1 here and not at 0 as in F_ParticleGetData.
        if (Buffer_Standard* buffer = DataBuffer(GetArgInt32(args, 1)))
            w->WriteParticleData(buffer, GetArgUInt32(args, 2), GetArgInt32(args, 0), GetArgInt32(args, 0) + 1);
    });
}

void F_ParticleGroupGetData(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_group_get_data()", 3, argCount, result, [&](CPhysicsWorld* w) {
        // Both lookups are made before either is tested, so a bad buffer is reported even when the
        // group is unknown too. An unknown group by itself writes nothing and says nothing.
        Buffer_Standard* buffer = DataBuffer(GetArgInt32(args, 1));
        const PhysicsParticleGroup* group = w->ParticleGroup(GetArgInt32(args, 0));
        if (buffer != nullptr && group != nullptr)
            w->WriteParticleData(buffer, GetArgUInt32(args, 2), group->first, group->first + group->count);
    });
}

void F_ParticleDeleteRegionPoly(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Particle("physics_particle_delete_region_poly()", 1, argCount, nullptr, [&](CPhysicsWorld* w) {
        // The polygon's corners come in a script list, so the one argument is a list id. An
        // unknown list is reported and nothing is deleted.
        CDS_List* list = DsList_GetById(GetArgInt32(args, 0));
        if (list == nullptr) {
            Report("Data structure with index does not exist.");
            return;
        }
        // x0, y0, x1, y1 ...: an odd last number is ignored, and only the
        // first 8 points count.
        float points[2 * b2_maxPolygonVertices];
        // Counts points, not numbers. A list of 7 numbers gives 3 points and one of 20 gives 8,
        // where Box2D's limit is 8. Without this limit the fixed array above would overflow.
        const int32_t count = std::min(list->Size() / 2, static_cast<int32_t>(b2_maxPolygonVertices));
        // Working space handed to PeekItem, made once and used again for each number in the loop.
        ScriptValue scratch;
        for (int32_t i = 0; i < 2 * count; ++i)
            points[i] = static_cast<float>(ValueToReal(list->PeekItem(i, &scratch)));
        // count is the number of points, and the array holds twice as many floats. Fewer than 3
        // points are also passed on; what becomes of them is decided by the world.
        w->DeleteParticlesInPolygon(points, count);
    });
}

}  // namespace

// Makes the functions above reachable from scripts; they are in an unnamed namespace, so this
// table is the way to them from outside.
void PhysicsFunctions_Register()
{
    // Static storage keeps the rows in existence after this returns. The names here are the ones
    // scripts call, while the names in messages are separate strings, so renaming a built-in means
    // changing both. The argument checks inside the functions do not read this table.
    static const BuiltinRow kRows[] = {
        {"physics_world_create", F_PhysicsWorldCreate, 1, 1},
        {"physics_world_gravity", F_PhysicsWorldGravity, 2, 1},
        {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1, 1},
        {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1, 1},
        {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1, 1},
        {"physics_pause_enable", F_PhysicsPauseEnable, 1, 1},
        {"physics_fixture_create", F_PhysicsFixtureCreate, 0, 1},
        {"physics_fixture_set_kinematic", F_FixtureSet<0, SetKinematic>, 1, 1},
        {"physics_fixture_set_awake", F_FixtureSet<1, SetAwake>, 2, 1},
        {"physics_fixture_set_density", F_FixtureSet<1, SetDensity>, 2, 1},
        {"physics_fixture_set_restitution", F_FixtureSet<1, SetRestitution>, 2, 1},
        {"physics_fixture_set_friction", F_FixtureSet<1, SetFriction>, 2, 1},
        {"physics_fixture_set_collision_group", F_FixtureSet<1, SetGroup>, 2, 1},
        {"physics_fixture_set_sensor", F_FixtureSet<1, SetSensor>, 2, 1},
        {"physics_fixture_set_linear_damping", F_FixtureSet<1, SetLinearDamping>, 2, 1},
        {"physics_fixture_set_angular_damping", F_FixtureSet<1, SetAngularDamping>, 2, 1},
        {"physics_fixture_set_circle_shape", F_FixtureShape<1, SetCircle>, 2, 1},
        {"physics_fixture_set_box_shape", F_FixtureShape<2, SetBox>, 3, 1},
        {"physics_fixture_set_edge_shape", F_FixtureShape<4, SetEdge>, 5, 1},
        {"physics_fixture_set_polygon_shape", F_FixtureSet<0, SetPolygon>, 1, 1},
        {"physics_fixture_set_chain_shape", F_FixtureSet<1, SetChain>, 2, 1},
        {"physics_fixture_add_point", F_FixtureShape<2, AddPoint>, 3, 1},
        {"physics_fixture_bind", F_PhysicsFixtureBind, 2, 1},
        {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4, 1},
        {"physics_fixture_delete", F_PhysicsFixtureDelete, 1, 1},
        {"physics_apply_force", F_BodyDo<4, true, ApplyForce>, 4, 1},
        {"physics_apply_impulse", F_BodyDo<4, true, ApplyImpulse>, 4, 1},
        {"physics_apply_angular_impulse", F_BodyDo<1, true, ApplyAngularImpulse>, 1, 1},
        {"physics_apply_local_force", F_BodyDo<4, true, ApplyLocalForce>, 4, 1},
        {"physics_apply_local_impulse", F_BodyDo<4, true, ApplyLocalImpulse>, 4, 1},
        {"physics_apply_torque", F_BodyDo<1, false, ApplyTorque>, 1, 1},
        {"physics_mass_properties", F_BodyDo<4, true, MassProperties>, 4, 1},
        {"physics_draw_debug", F_PhysicsDrawDebug, 0, 1},
        {"physics_test_overlap", F_PhysicsTestOverlap, 4, 1},
        {"physics_remove_fixture", F_PhysicsRemoveFixture, 2, 1},
        {"physics_get_friction", F_BodyGet<&CPhysicsObject::GetFriction>, 1, 1},
        {"physics_get_density", F_BodyGet<&CPhysicsObject::GetDensity>, 1, 1},
        {"physics_get_restitution", F_BodyGet<&CPhysicsObject::GetRestitution>, 1, 1},
        {"physics_set_friction", F_BodySet<&CPhysicsObject::SetFriction, true>, 2, 1},
        {"physics_set_density", F_BodySet<&CPhysicsObject::SetDensity, false>, 2, 1},
        {"physics_set_restitution", F_BodySet<&CPhysicsObject::SetRestitution, false>, 2, 1},
        {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7, 1},
        {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8, 1},
        {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11, 1},
        {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13, 1},
        {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12, 1},
        {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12, 1},
        {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5, 1},
        {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8, 1},
        {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7, 0},
        {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2, 1},
        {"physics_joint_get_value", F_PhysicsJointGetValue, 2, 1},
        {"physics_joint_set_value", F_PhysicsJointSetValue, 3, 1},
        {"physics_joint_delete", F_PhysicsJointDelete, 1, 1},
        {"physics_particle_create", F_ParticleCreate, 8, 1},
        {"physics_particle_delete", F_ParticleDelete, 1, 1},
        {"physics_particle_delete_region_circle", F_ParticleDeleteCircle, 3, 0},
        {"physics_particle_delete_region_box", F_ParticleDeleteBox, 4, 0},
        {"physics_particle_delete_region_poly", F_ParticleDeleteRegionPoly, 1, 0},
        {"physics_particle_set_flags", F_ParticleSetFlags, 2, 0},
        {"physics_particle_set_category_flags", F_ParticleSetCategoryFlags, 2, 0},
        {"physics_particle_draw", F_ParticleDraw, 4, 1},
        {"physics_particle_draw_ext", F_ParticleDrawExt, 9, 1},
        {"physics_particle_count", F_ParticleCount, 0, 1},
        {"physics_particle_get_data", F_ParticleGetData, 2, 1},
        {"physics_particle_get_data_particle", F_ParticleGetDataParticle, 2, 1},
        {"physics_particle_group_begin", F_ParticleGroupBegin, 12, 1},
        {"physics_particle_group_circle", F_ParticleGroupCircle, 2, 1},
        {"physics_particle_group_box", F_ParticleGroupBox, 3, 1},
        {"physics_particle_group_polygon", F_ParticleGroupPolygon, 1, 1},
        {"physics_particle_group_add_point", F_ParticleGroupAddPoint, 3, 1},
        {"physics_particle_group_end", F_ParticleGroupEnd, 0, 1},
        {"physics_particle_group_join", F_ParticleGroupJoin, 2, 1},
        {"physics_particle_group_delete", F_ParticleGroupDelete, 1, 1},
        {"physics_particle_group_count", F_GroupCount, 1, 1},
        {"physics_particle_group_get_data", F_ParticleGroupGetData, 3, 1},
        {"physics_particle_group_get_mass", F_GroupMass, 1, 0},
        {"physics_particle_group_get_inertia", F_GroupInertia, 1, 0},
        {"physics_particle_group_get_centre_x", F_GroupCentreX, 1, 0},
        {"physics_particle_group_get_centre_y", F_GroupCentreY, 1, 0},
        {"physics_particle_group_get_vel_x", F_GroupVelX, 1, 0},
        {"physics_particle_group_get_vel_y", F_GroupVelY, 1, 0},
        {"physics_particle_group_get_ang_vel", F_GroupAngVel, 1, 0},
        {"physics_particle_group_get_x", F_GroupX, 1, 0},
        {"physics_particle_group_get_y", F_GroupY, 1, 0},
        {"physics_particle_group_get_angle", F_GroupAngle, 1, 0},
        {"physics_particle_set_group_flags", F_ParticleSetGroupFlags, 2, 0},
        {"physics_particle_get_group_flags", F_GroupFlags, 1, 0},
        {"physics_particle_get_max_count", F_ParticleGetMaxCount, 0, 0},
        {"physics_particle_get_radius", F_ParticleGetRadius, 0, 0},
        {"physics_particle_get_density", F_ParticleGetDensity, 0, 0},
        {"physics_particle_get_damping", F_ParticleGetDamping, 0, 0},
        {"physics_particle_get_gravity_scale", F_ParticleGetGravityScale, 0, 0},
        {"physics_particle_set_max_count", F_ParticleSetMaxCount, 1, 0},
        {"physics_particle_set_radius", F_ParticleSetRadius, 1, 0},
        {"physics_particle_set_density", F_ParticleSetDensity, 1, 0},
        {"physics_particle_set_damping", F_ParticleSetDamping, 1, 0},
        {"physics_particle_set_gravity_scale", F_ParticleSetGravityScale, 1, 0},
    };
    // The rows go in without a separate count, so a new built-in needs only its own row above.
    BuiltinFunction_RegisterRows(kRows);
}
