// What the physics layer asks of the drawing layer above it: the three
// primitives its debug drawing is made of, in the current draw colour and
// alpha. The start-up driver fills the record once (platform/Services.h); a
// test may put a recording sink in its place. Stand-ins: nothing drawn.
//
// Main thread only.
#pragma once

#include "vm/ServicesRecord.h"

struct PhysicsServices {
    void (*line)(float x1, float y1, float x2, float y2) = ServicesSlot_Nothing;
    void (*triangle)(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) = ServicesSlot_Nothing;
    void (*ellipse)(float x1, float y1, float x2, float y2, bool outline) = ServicesSlot_Nothing;
};
#define PHYSICS_SERVICES_SLOTS(X)                                                                                      \
    X(line)                                                                                                            \
    X(triangle)                                                                                                        \
    X(ellipse)
SERVICES_RECORD_LISTED(PhysicsServices, PHYSICS_SERVICES_SLOTS)
extern PhysicsServices g_PhysicsServices;
