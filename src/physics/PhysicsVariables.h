// The physics variables of an instance (ids 55 to 82): its body's place,
// motion, mass and flags in the engine's units (pixels, degrees, seconds or
// steps), and the contact queries of the collision event being performed.
// Reading without a body gives undefined; writing without a body, or a
// position or velocity without the current room's world, is refused with a
// report.
#pragma once

// Registers the phy_ variables, in their order of ids.
void PhysicsVariables_Register();
