// What the instances layer asks of the layers above it: the filled
// rectangle motion-planning grids are drawn with, and the view events' look
// at a camera. The start-up driver fills the record once
// (platform/Services.h); a slot's stand-in (a test's) draws nothing and
// names no camera.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "vm/ServicesRecord.h"

struct InstanceServices {
    // A filled rectangle from (x1, y1) to (x2, y2), every corner in the
    // blue-green-red colour, at the draw alpha and depth. Stand-in:
    // nothing drawn.
    void (*fillRectangle)(float x1, float y1, float x2, float y2, uint32_t colour) = ServicesSlot_Nothing;
    // The view events' look at a camera: brought up to date when its view
    // changed, then its inverse view-projection matrix (row by row); false
    // for an id that names no camera.
    bool (*viewCamera)(int32_t camera, float inverseViewProjection[16]) = ServicesSlot_Nothing;
};
#define INSTANCE_SERVICES_SLOTS(X)                                                                                     \
    X(fillRectangle)                                                                                                   \
    X(viewCamera)
SERVICES_RECORD_LISTED(InstanceServices, INSTANCE_SERVICES_SLOTS)
extern InstanceServices g_InstanceServices;
