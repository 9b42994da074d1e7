// The physics variables of an instance (ids 55 to 82) in their least form:
// until the physics world exists no instance has a body and no room a
// world, so every getter gives undefined and every setter is refused with
// the physics layer's report (the room's message first for the setters that
// need a world).
#pragma once

#include "instance/VariableConversions.h"

// Registers the phy_ variables, in their order of ids.
void PhysicsVariables_Register();
