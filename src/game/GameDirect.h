// The typed entries of the runtime that the game's routines call directly,
// skipping the registry: input, draw state and instance queries.
#pragma once

#include "instance/InstanceFunctions.h"
#include "platform/IO.h"
#include "render/DrawState.h"
