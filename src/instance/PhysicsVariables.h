// The physics variables of an instance (ids 55 to 82) in their least form:
// until the physics world exists no instance has a body and no room a
// world, so every getter gives undefined and every setter is refused with
// the physics layer's report (the room's message first for the setters that
// need a world).
#pragma once

#include "instance/VariableConversions.h"

VAR_GETTER(PhyRotation);
VAR_SETTER(PhyRotation);
VAR_GETTER(PhyPositionX);
VAR_SETTER(PhyPositionX);
VAR_GETTER(PhyPositionY);
VAR_SETTER(PhyPositionY);
VAR_GETTER(PhyAngularVelocity);
VAR_SETTER(PhyAngularVelocity);
VAR_GETTER(PhyLinearVelocityX);
VAR_SETTER(PhyLinearVelocityX);
VAR_GETTER(PhyLinearVelocityY);
VAR_SETTER(PhyLinearVelocityY);
VAR_GETTER(PhySpeedX);
VAR_SETTER(PhySpeedX);
VAR_GETTER(PhySpeedY);
VAR_SETTER(PhySpeedY);
VAR_GETTER(PhyAngularDamping);
VAR_SETTER(PhyAngularDamping);
VAR_GETTER(PhyLinearDamping);
VAR_SETTER(PhyLinearDamping);
VAR_GETTER(PhyBullet);
VAR_SETTER(PhyBullet);
VAR_GETTER(PhyFixedRotation);
VAR_SETTER(PhyFixedRotation);
VAR_GETTER(PhyActive);
VAR_SETTER(PhyActive);
VAR_GETTER(PhyMass);
VAR_GETTER(PhyInertia);
VAR_GETTER(PhyComX);
VAR_GETTER(PhyComY);
VAR_GETTER(PhySpeed);
VAR_GETTER(PhyDynamic);
VAR_GETTER(PhyKinematic);
VAR_GETTER(PhySleeping);
VAR_GETTER(PhyPositionXPrevious);
VAR_GETTER(PhyPositionYPrevious);
VAR_GETTER(PhyCollisionPoints);
VAR_GETTER(PhyCollisionX);
VAR_GETTER(PhyCollisionY);
VAR_GETTER(PhyColNormalX);
VAR_GETTER(PhyColNormalY);
