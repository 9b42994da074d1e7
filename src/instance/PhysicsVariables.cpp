// The physics variables in their least form (see PhysicsVariables.h).
#include "instance/PhysicsVariables.h"

#include "vm/GameObject.h"
#include "vm/Instance.h"
#include "vm/RuntimeError.h"
#include "vm/Variables.h"

namespace {

// The refusal of a write to an instance without a body.
bool RefuseWithoutBody(CInstance* self)
{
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

}  // namespace

#define PHYSICS_GETTER(Name)        \
    VAR_GETTER(Name)                \
    {                               \
        Var_ReturnUndefined(out);   \
        return true;                \
    }
#define BODY_SETTER(Name)                   \
    VAR_SETTER(Name)                        \
    {                                       \
        return RefuseWithoutBody(self);     \
    }
#define WORLD_SETTER(Name)              \
    VAR_SETTER(Name)                    \
    {                                   \
        return RefuseWithoutWorld();    \
    }

PHYSICS_GETTER(PhyRotation)
BODY_SETTER(PhyRotation)
PHYSICS_GETTER(PhyPositionX)
WORLD_SETTER(PhyPositionX)
PHYSICS_GETTER(PhyPositionY)
WORLD_SETTER(PhyPositionY)
PHYSICS_GETTER(PhyAngularVelocity)
BODY_SETTER(PhyAngularVelocity)
PHYSICS_GETTER(PhyLinearVelocityX)
WORLD_SETTER(PhyLinearVelocityX)
PHYSICS_GETTER(PhyLinearVelocityY)
WORLD_SETTER(PhyLinearVelocityY)
PHYSICS_GETTER(PhySpeedX)
WORLD_SETTER(PhySpeedX)
PHYSICS_GETTER(PhySpeedY)
WORLD_SETTER(PhySpeedY)
PHYSICS_GETTER(PhyAngularDamping)
BODY_SETTER(PhyAngularDamping)
PHYSICS_GETTER(PhyLinearDamping)
BODY_SETTER(PhyLinearDamping)
PHYSICS_GETTER(PhyBullet)
BODY_SETTER(PhyBullet)
PHYSICS_GETTER(PhyFixedRotation)
BODY_SETTER(PhyFixedRotation)
PHYSICS_GETTER(PhyActive)
BODY_SETTER(PhyActive)
PHYSICS_GETTER(PhyMass)
PHYSICS_GETTER(PhyInertia)
PHYSICS_GETTER(PhyComX)
PHYSICS_GETTER(PhyComY)
PHYSICS_GETTER(PhySpeed)
PHYSICS_GETTER(PhyDynamic)
PHYSICS_GETTER(PhyKinematic)
PHYSICS_GETTER(PhySleeping)
PHYSICS_GETTER(PhyPositionXPrevious)
PHYSICS_GETTER(PhyPositionYPrevious)
PHYSICS_GETTER(PhyCollisionPoints)
PHYSICS_GETTER(PhyCollisionX)
PHYSICS_GETTER(PhyCollisionY)
PHYSICS_GETTER(PhyColNormalX)
PHYSICS_GETTER(PhyColNormalY)

namespace {

const BuiltinVariableRow kPhysicsVariables[] = {
    {"phy_rotation", VarGet_PhyRotation, VarSet_PhyRotation},
    {"phy_position_x", VarGet_PhyPositionX, VarSet_PhyPositionX},
    {"phy_position_y", VarGet_PhyPositionY, VarSet_PhyPositionY},
    {"phy_angular_velocity", VarGet_PhyAngularVelocity, VarSet_PhyAngularVelocity},
    {"phy_linear_velocity_x", VarGet_PhyLinearVelocityX, VarSet_PhyLinearVelocityX},
    {"phy_linear_velocity_y", VarGet_PhyLinearVelocityY, VarSet_PhyLinearVelocityY},
    {"phy_speed_x", VarGet_PhySpeedX, VarSet_PhySpeedX},
    {"phy_speed_y", VarGet_PhySpeedY, VarSet_PhySpeedY},
    {"phy_angular_damping", VarGet_PhyAngularDamping, VarSet_PhyAngularDamping},
    {"phy_linear_damping", VarGet_PhyLinearDamping, VarSet_PhyLinearDamping},
    {"phy_bullet", VarGet_PhyBullet, VarSet_PhyBullet},
    {"phy_fixed_rotation", VarGet_PhyFixedRotation, VarSet_PhyFixedRotation},
    {"phy_active", VarGet_PhyActive, VarSet_PhyActive},
    {"phy_mass", VarGet_PhyMass, nullptr},
    {"phy_inertia", VarGet_PhyInertia, nullptr},
    {"phy_com_x", VarGet_PhyComX, nullptr},
    {"phy_com_y", VarGet_PhyComY, nullptr},
    {"phy_speed", VarGet_PhySpeed, nullptr},
    {"phy_dynamic", VarGet_PhyDynamic, nullptr},
    {"phy_kinematic", VarGet_PhyKinematic, nullptr},
    {"phy_sleeping", VarGet_PhySleeping, nullptr},
    {"phy_position_xprevious", VarGet_PhyPositionXPrevious, nullptr},
    {"phy_position_yprevious", VarGet_PhyPositionYPrevious, nullptr},
    {"phy_collision_points", VarGet_PhyCollisionPoints, nullptr},
    {"phy_collision_x", VarGet_PhyCollisionX, nullptr},
    {"phy_collision_y", VarGet_PhyCollisionY, nullptr},
    {"phy_col_normal_x", VarGet_PhyColNormalX, nullptr},
    {"phy_col_normal_y", VarGet_PhyColNormalY, nullptr},
};

}  // namespace

void PhysicsVariables_Register()
{
    BuiltinVariable_RegisterRows(kPhysicsVariables);
}
