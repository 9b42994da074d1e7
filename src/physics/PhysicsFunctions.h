// The physics built-ins: world, fixture definitions, bodies and joints.
#pragma once

// Registers the group, in its order of ids.
void InitPhysicsFunctions();
