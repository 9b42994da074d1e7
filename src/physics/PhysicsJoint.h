// Joints between two instances' bodies, kept in a program-wide table under
// ids that start at 1 and are never reused; scripts read and change them
// through numbered selectors.
//
// Box2D 2.4 has no rope joint and describes springs by stiffness and damping
// rather than frequency and damping ratio. A rope is a distance joint with
// lengths 0 to its maximum under its own kind tag; the frequency and damping
// ratio of distance, wheel and weld joints are kept in the record, turned
// into stiffness and damping with Box2D's helpers, and read back from the
// record. A distance joint with frequency 0 is rigid (its least and greatest
// lengths are its length); with a spring it may stretch from 0 to
// b2_maxFloat and the spring pulls it towards its length.
//
// Main thread only.
#pragma once

#include <cstdint>

#include <box2d/box2d.h>

class CPhysicsWorld;

// The kinds, numbered as the selectors know them.
enum PhysicsJointKind : int32_t {
    PHYSICS_JOINT_REVOLUTE = 1,
    PHYSICS_JOINT_PRISMATIC = 2,
    PHYSICS_JOINT_DISTANCE = 3,
    PHYSICS_JOINT_PULLEY = 4,
    PHYSICS_JOINT_GEAR = 6,
    PHYSICS_JOINT_WHEEL = 7,
    PHYSICS_JOINT_WELD = 8,
    PHYSICS_JOINT_FRICTION = 9,
    PHYSICS_JOINT_ROPE = 10,
};

struct PhysicsJoint {
    CPhysicsWorld* world;
    b2Joint* joint;
    int32_t id;
    PhysicsJointKind kind;
    // Distance, wheel and weld joints' spring, as the scripts gave it.
    float frequency;
    float dampingRatio;
};

// Creates the library joint and enters its record; null when the world is
// locked (inside a step).
PhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& definition, PhysicsJointKind kind,
                                  float frequency = 0.0f, float dampingRatio = 0.0f);
PhysicsJoint* PhysicsJoint_Get(int32_t id);
PhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// Removes the record and destroys its library joint in the world; false for
// an unknown id.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);
// Deletes every gear joint built over the joint (Box2D leaves a gear's
// pointers to its joints dangling when they go first).
void PhysicsJoint_DeleteGearsOf(const b2Joint* joint);
// Removes the record of a library joint that Box2D destroys itself (with its
// body or its world).
void PhysicsJoint_Forget(const b2Joint* joint);
// Gives the library joint the record's frequency and damping ratio as
// stiffness and damping (a distance joint's lengths with them).
void PhysicsJoint_ApplySpring(PhysicsJoint* joint);
void PhysicsJoint_EnableMotor(PhysicsJoint* joint, bool enable);
// Selectors 0 to 24 (phy_joint_*); 0 for one that does not apply.
double PhysicsJoint_GetValue(const PhysicsJoint* joint, int32_t selector);
void PhysicsJoint_SetValue(PhysicsJoint* joint, int32_t selector, float value);
// Empties the table (program end); the library joints are their worlds'.
void PhysicsJoint_DeleteAll();
