// The joint table and the joints' value selectors (see PhysicsJoint.h).
#include "physics/PhysicsJoint.h"

#include <unordered_map>

#include "physics/PhysicsWorld.h"
#include "vm/Pi.h"

namespace {

// Pairs each Box2D joint with a record of its world, kind and spring settings, held by id in one
// table that owns the records. Creation makes the library joint, enters the record and then
// applies the spring. A record leaves through PhysicsJoint_Delete, which also destroys the library
// joint, or through PhysicsJoint_Forget, which leaves that joint to Box2D. The selector functions
// use the kind tag to choose the class to cast to. They take lengths in pixels and limits in
// degrees, while Box2D holds metres and radians.
std::unordered_map<int32_t, PhysicsJoint*>& PhysicsJointTable()
{
    // Built at the first call, so the table exists whichever code asks for it first.
    static std::unordered_map<int32_t, PhysicsJoint*> table;
    return table;
}
// The last id given out. It is raised before use, so the first joint gets 1 and 0 never names one.
// Emptying the table does not reset it.
int32_t s_physicsJointLastId = 0;

// The const_cast is needed because Box2D's body getters are not const, and
// PhysicsJoint_EnableMotor and PhysicsJoint_SetValue rely on this to make a sleeping pair respond
// to a motor change.
void WakeBodies(const b2Joint* joint)
{
    const_cast<b2Joint*>(joint)->GetBodyA()->SetAwake(true);
    const_cast<b2Joint*>(joint)->GetBodyB()->SetAwake(true);
}

// The inverse step of the joint's world for the reaction and motor values;
// 0 for a world that does not step.
float InverseStep(const PhysicsJoint* joint)
{
    const int32_t speed = joint->world->UpdateSpeed();
    // A speed of 0 or below gives 0 instead of a division by zero. Selectors 4, 5, 6, 9 and 13
    // then read 0.
    return speed > 0 ? 1.0f / static_cast<float>(speed) : 0.0f;
}

}  // namespace

// The result depends on the masses or inertias of the two bodies at the moment of the call, so it
// holds only for those. Pulley, gear, friction, rope, revolute and prismatic joints pass through
// unchanged.
void PhysicsJoint_ApplySpring(PhysicsJoint* record)
{
    b2Joint* joint = record->joint;
    b2Body* a = joint->GetBodyA();
    b2Body* b = joint->GetBodyB();
    float stiffness = 0.0f;
    float damping = 0.0f;
    switch (record->kind) {
    case PHYSICS_JOINT_DISTANCE: {
        auto* distance = static_cast<b2DistanceJoint*>(joint);
        const float length = distance->GetLength();
        // Box2D never lets the greatest length fall below the least, so the least is lowered
        // first. Shortening a rigid joint from 5 to 2 would otherwise leave its greatest length at
        // 5.
        distance->SetMinLength(0.0f);
        if (record->frequency > 0.0f) {
            b2LinearStiffness(stiffness, damping, record->frequency, record->dampingRatio, a, b);
            distance->SetMaxLength(b2_maxFloat);
        } else {
            // The greatest length goes before the least, because Box2D clamps the least to the
            // greatest. Going from 2 to 5 in the other order would hold the least length at 2.
            distance->SetMaxLength(length);
            distance->SetMinLength(length);
        }
        distance->SetStiffness(stiffness);
        distance->SetDamping(damping);
        break;
    }
    case PHYSICS_JOINT_WHEEL:
        b2LinearStiffness(stiffness, damping, record->frequency, record->dampingRatio, a, b);
        static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
        break;
    case PHYSICS_JOINT_WELD:
        // A weld's spring resists turning, so this helper works from the bodies' rotational
        // inertias where the other two kinds use their masses.
        b2AngularStiffness(stiffness, damping, record->frequency, record->dampingRatio, a, b);
        static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
        break;
    default:
        break;
    }
}

PhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& definition, PhysicsJointKind kind,
                                  float frequency, float dampingRatio)
{
    // Tested before anything is made: CreateJoint yields no joint in a locked world, and
    // PhysicsJoint_ApplySpring would then follow a null pointer. No id is used up by a refusal.
    if (world->World()->IsLocked())
        return nullptr;
    auto* record = new PhysicsJoint{
        world, world->World()->CreateJoint(&definition), ++s_physicsJointLastId, kind, frequency, dampingRatio};
    PhysicsJointTable()[record->id] = record;
    PhysicsJoint_ApplySpring(record);
    return record;
}

PhysicsJoint* PhysicsJoint_Get(int32_t id)
{
    auto found = PhysicsJointTable().find(id);
    return found != PhysicsJointTable().end() ? found->second : nullptr;
}

// A linear search, since the table is keyed by id and not by library joint. Null means the joint
// has no record.
PhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint)
{
    for (auto& [id, record] : PhysicsJointTable()) {
        if (record->joint == joint)
            return record;
    }
    return nullptr;
}

void PhysicsJoint_DeleteGearsOf(const b2Joint* joint)
{
    // Deleting a gear erases it from the table being walked, which ends the validity of the
    // iterator. The scan therefore stops after each deletion and starts again, until a full pass
    // finds no gear over the joint.
    for (bool found = true; found;) {
        found = false;
        for (auto& [id, record] : PhysicsJointTable()) {
            if (record->kind != PHYSICS_JOINT_GEAR)
                continue;
            auto* gear = static_cast<b2GearJoint*>(record->joint);
            if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) {
                // This calls back into PhysicsJoint_DeleteGearsOf for the gear itself. The
                // recursion stops there, because Box2D builds gears over revolute and prismatic
                // joints only.
                PhysicsJoint_Delete(record->world, id);
                found = true;
                break;
            }
        }
    }
}

bool PhysicsJoint_Delete(CPhysicsWorld*, int32_t id)
{
    auto found = PhysicsJointTable().find(id);
    if (found == PhysicsJointTable().end())
        return false;
    PhysicsJoint* record = found->second;
    // A gear over this joint would keep a dangling pointer: it goes first.
    PhysicsJoint_DeleteGearsOf(record->joint);
    // Erased by hand because Box2D reports to its destruction listener only the joints that go
    // with a body, not those destroyed through DestroyJoint. The record itself is freed last, as
    // the next step still reads its world and joint.
    PhysicsJointTable().erase(id);
    // A joint lives in the world that made it, whichever world asks.
    record->world->World()->DestroyJoint(record->joint);
    delete record;
    return true;
}

void PhysicsJoint_Forget(const b2Joint* joint)
{
    // A joint without a record is ignored. The library joint is neither destroyed nor read here,
    // only compared by address, so its owner can go on destroying it.
    if (PhysicsJoint* record = PhysicsJoint_FindByJoint(joint)) {
        PhysicsJointTable().erase(record->id);
        delete record;
    }
}

void PhysicsJoint_DeleteAll()
{
    // The loop leaves freed pointers in the table until the clear below, so nothing may look up a
    // joint in between.
    for (auto& [id, record] : PhysicsJointTable())
        delete record;
    PhysicsJointTable().clear();
}

// Kinds without a motor are left alone, and their bodies are not woken.
void PhysicsJoint_EnableMotor(PhysicsJoint* record, bool enable)
{
    b2Joint* joint = record->joint;
    switch (record->kind) {
    case PHYSICS_JOINT_REVOLUTE:
        WakeBodies(joint);
        static_cast<b2RevoluteJoint*>(joint)->EnableMotor(enable);
        break;
    case PHYSICS_JOINT_PRISMATIC:
        WakeBodies(joint);
        static_cast<b2PrismaticJoint*>(joint)->EnableMotor(enable);
        break;
    case PHYSICS_JOINT_WHEEL:
        WakeBodies(joint);
        static_cast<b2WheelJoint*>(joint)->EnableMotor(enable);
        break;
    default:
        break;
    }
}

double PhysicsJoint_GetValue(const PhysicsJoint* record, int32_t selector)
{
    const b2Joint* joint = record->joint;
    auto* any = const_cast<b2Joint*>(joint);
    const float scale = record->world->Scale();
    const PhysicsJointKind kind = record->kind;
    // These casts run only when called, after the kind has been tested. Casting up front would
    // treat a joint as a class it is not.
    const auto revolute = [&] { return static_cast<const b2RevoluteJoint*>(joint); };
    const auto prismatic = [&] { return static_cast<const b2PrismaticJoint*>(joint); };
    const auto wheel = [&] { return static_cast<const b2WheelJoint*>(joint); };
    switch (selector) {
    case 0:
        // The scale is metres per pixel, so dividing gives pixels: at 0.1, an anchor at 3.2 metres
        // reads as 32.
        return any->GetAnchorA().x / scale;
    case 1:
        return any->GetAnchorA().y / scale;
    case 2:
        return any->GetAnchorB().x / scale;
    case 3:
        return any->GetAnchorB().y / scale;
    case 4:
        return any->GetReactionForce(InverseStep(record)).x;
    case 5:
        return any->GetReactionForce(InverseStep(record)).y;
    case 6:
        return any->GetReactionTorque(InverseStep(record));
    case 7:
        if (kind == PHYSICS_JOINT_REVOLUTE)
            return revolute()->GetMotorSpeed();
        if (kind == PHYSICS_JOINT_PRISMATIC)
            return prismatic()->GetMotorSpeed();
        if (kind == PHYSICS_JOINT_WHEEL)
            return wheel()->GetMotorSpeed();
        return 0.0;
    case 8:
        // The angle is returned in radians, unlike the limits of selectors 19 and 20. For a weld
        // it is the reference angle fixed by its definition, not the bodies' present angle.
        if (kind == PHYSICS_JOINT_REVOLUTE)
            return revolute()->GetJointAngle();
        if (kind == PHYSICS_JOINT_WELD)
            return static_cast<const b2WeldJoint*>(joint)->GetReferenceAngle();
        return 0.0;
    case 9:
        if (kind == PHYSICS_JOINT_REVOLUTE)
            return revolute()->GetMotorTorque(InverseStep(record));
        if (kind == PHYSICS_JOINT_WHEEL)
            return wheel()->GetMotorTorque(InverseStep(record));
        return 0.0;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE)
            return revolute()->GetMaxMotorTorque();
        if (kind == PHYSICS_JOINT_WHEEL)
            return wheel()->GetMaxMotorTorque();
        return 0.0;
    case 11:
        if (kind == PHYSICS_JOINT_PRISMATIC)
            return prismatic()->GetJointTranslation() / scale;
        if (kind == PHYSICS_JOINT_WHEEL)
            return wheel()->GetJointTranslation() / scale;
        return 0.0;
    case 12:
        // Not divided by the scale, unlike the translation above: the speed stays in metres per
        // second.
        if (kind == PHYSICS_JOINT_PRISMATIC)
            return prismatic()->GetJointSpeed();
        if (kind == PHYSICS_JOINT_WHEEL)
            return wheel()->GetJointLinearSpeed();
        return 0.0;
    case 13:
        return kind == PHYSICS_JOINT_PRISMATIC ? prismatic()->GetMotorForce(InverseStep(record)) : 0.0;
    case 14:
        return kind == PHYSICS_JOINT_PRISMATIC ? prismatic()->GetMaxMotorForce() : 0.0;
    case 15:
        if (kind == PHYSICS_JOINT_DISTANCE)
            return static_cast<const b2DistanceJoint*>(joint)->GetLength() / scale;
        if (kind == PHYSICS_JOINT_PULLEY)
            return static_cast<const b2PulleyJoint*>(joint)->GetLengthA() / scale;
        return 0.0;
    case 16:
        return kind == PHYSICS_JOINT_PULLEY ? static_cast<const b2PulleyJoint*>(joint)->GetLengthB() / scale : 0.0;
    case 17:
    case 18:
        if (kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_WHEEL || kind == PHYSICS_JOINT_WELD)
            return selector == 17 ? record->dampingRatio : record->frequency;
        return 0.0;
    case 19:
        // Radians to degrees: a limit of -0.7854 reads as about -45.
        return kind == PHYSICS_JOINT_REVOLUTE ? revolute()->GetLowerLimit() * 180.0f / PI_FLOAT : 0.0;
    case 20:
        return kind == PHYSICS_JOINT_REVOLUTE ? revolute()->GetUpperLimit() * 180.0f / PI_FLOAT : 0.0;
    case 21:
        return kind == PHYSICS_JOINT_REVOLUTE && revolute()->IsLimitEnabled() ? 1.0 : 0.0;
    case 22:
        // Ropes and distance joints share a library class, so only the kind tag tells them apart.
        // A distance joint reads 0 here.
        return kind == PHYSICS_JOINT_ROPE ? static_cast<const b2DistanceJoint*>(joint)->GetMaxLength() / scale : 0.0;
    case 23:
        return kind == PHYSICS_JOINT_FRICTION ? static_cast<const b2FrictionJoint*>(joint)->GetMaxTorque() : 0.0;
    case 24:
        return kind == PHYSICS_JOINT_FRICTION ? static_cast<const b2FrictionJoint*>(joint)->GetMaxForce() : 0.0;
    default:
        return 0.0;
    }
}

void PhysicsJoint_SetValue(PhysicsJoint* record, int32_t selector, float value)
{
    b2Joint* joint = record->joint;
    const PhysicsJointKind kind = record->kind;
    const float scale = record->world->Scale();
    // Cast only where the kind says so.
    const auto revoluteOf = [joint] { return static_cast<b2RevoluteJoint*>(joint); };
    switch (selector) {
    case 7:
        if (kind != PHYSICS_JOINT_REVOLUTE && kind != PHYSICS_JOINT_PRISMATIC && kind != PHYSICS_JOINT_WHEEL)
            return;
        // Woken only after the kind test, so a selector that does not apply leaves sleeping bodies
        // asleep.
        WakeBodies(joint);
        if (kind == PHYSICS_JOINT_REVOLUTE)
            revoluteOf()->SetMotorSpeed(value);
        else if (kind == PHYSICS_JOINT_PRISMATIC)
            static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(value);
        else
            static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(value);
        return;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE)
            revoluteOf()->SetMaxMotorTorque(value);
        else if (kind == PHYSICS_JOINT_WHEEL)
            static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(value);
        return;
    case 14:
        if (kind == PHYSICS_JOINT_PRISMATIC)
            static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(value);
        return;
    case 15:
        // Written in pixels, as it is read.
        if (kind == PHYSICS_JOINT_DISTANCE) {
            // A rigid joint's least and greatest lengths must follow the new length, which the
            // spring call sees to. At scale 0.1, writing 50 with frequency 0 sets all three to 5
            // metres.
            static_cast<b2DistanceJoint*>(joint)->SetLength(value * scale);
            PhysicsJoint_ApplySpring(record);
        }
        return;
    case 17:
    case 18:
        if (kind != PHYSICS_JOINT_DISTANCE && kind != PHYSICS_JOINT_WHEEL && kind != PHYSICS_JOINT_WELD)
            return;
        (selector == 17 ? record->dampingRatio : record->frequency) = value;
        // Stiffness and damping both depend on the frequency, so the pair is worked out again
        // whichever field changed. Writing frequency 0 to a distance joint makes it rigid at its
        // current length.
        PhysicsJoint_ApplySpring(record);
        return;
    case 19:
    case 20: {
        if (kind != PHYSICS_JOINT_REVOLUTE)
            return;
        // One selector moves one end and keeps the other, so the order of writes matters. From -45
        // to 45, writing 60 as the lower limit is refused. To reach 60 to 90, write the upper
        // limit first.
        const float lower = selector == 19 ? value * PI_FLOAT / 180.0f : revoluteOf()->GetLowerLimit();
        const float upper = selector == 20 ? value * PI_FLOAT / 180.0f : revoluteOf()->GetUpperLimit();
        // Box2D asserts lower <= upper: a crossing pair is refused.
        if (lower <= upper)
            revoluteOf()->SetLimits(lower, upper);
        return;
    }
    case 21:
        if (kind == PHYSICS_JOINT_REVOLUTE)
            revoluteOf()->EnableLimit(value > 0.5f);
        return;
    case 22:
        if (kind == PHYSICS_JOINT_ROPE) {
            auto* rope = static_cast<b2DistanceJoint*>(joint);
            // The least length is not touched, so the bodies may still come closer than this.
            rope->SetLength(value * scale);
            rope->SetMaxLength(value * scale);
        }
        return;
    case 23:
        // A negative value or NaN fails the comparison and leaves the old maximum in place.
        if (kind == PHYSICS_JOINT_FRICTION && value >= 0.0f)
            static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(value);
        return;
    case 24:
        if (kind == PHYSICS_JOINT_FRICTION && value >= 0.0f)
            static_cast<b2FrictionJoint*>(joint)->SetMaxForce(value);
        return;
    // Selectors 0 to 6, 8, 9, 11 to 13 and 16 can be read but not written, and end here.
    default:
        return;
    }
}
