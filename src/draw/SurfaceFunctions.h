// The surface built-ins: creating, freeing and resizing surfaces, their
// sizes and textures, the target slots and stack, the depth switch for new
// surfaces, reading a pixel, saving a surface or part of it as a PNG file
// in the save area, and copying one surface into another. Each reads only
// the arguments its caller passed: with fewer than it takes it does nothing
// and leaves the result as preset.
// Main thread only.
#pragma once

// Registers the surface built-ins.
void SurfaceFunctions_Register();
