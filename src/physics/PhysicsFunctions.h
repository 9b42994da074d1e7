// The physics built-ins: world, fixture definitions, bodies, joints and
// particles.
#pragma once

// Registers the group, in its order of ids.
void PhysicsFunctions_Register();
