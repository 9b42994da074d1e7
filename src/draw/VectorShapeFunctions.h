// The built-ins that draw or test one shape item of a vector sprite:
// draw_shape, draw_shape_string and collision_shape. Each reads only the
// arguments its caller passed; a missing sprite is reported ("Trying to draw
// non-existing sprite.") and nothing more happens.
// Main thread only.
#pragma once

// Registers draw_shape, draw_shape_string and collision_shape, in this
// order.
void VectorShapeFunctions_Register();
