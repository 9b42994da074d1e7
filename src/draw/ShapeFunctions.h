// The drawing built-ins of shapes, user primitives, the draw state and
// colours: thin layers over the primitives (DrawPrimitives.h), the draw colour
// (render/DrawState.h), the colour conversions (Colour.h) and the blend and
// alpha-test states of the GPU state cache; and the switches only other
// drawing code reads. Each reads only the arguments its caller passed: with
// fewer than it takes it does nothing and leaves the result as preset.
// Main thread only.
#pragma once

// The switches these built-ins keep, read by vector sprite and skeleton
// drawing once those exist.
struct DrawSwitches {
    bool swfAntialias = false;
    float swfAntialiasLevel = 1.0f;
    bool skeletonBlendModes = false;
};
extern DrawSwitches g_DrawSwitches;

// Registers the shape, primitive, draw-state and colour built-ins.
void ShapeFunctions_Register();
