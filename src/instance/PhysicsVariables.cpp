// The physics variables in their least form (see PhysicsVariables.h).
#include "instance/PhysicsVariables.h"

#include "vm/GameObject.h"
#include "vm/Instance.h"
#include "vm/RuntimeError.h"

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
