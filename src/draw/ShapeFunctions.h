// The drawing built-ins of shapes, user primitives, the draw state and
// colours: thin layers over the primitives (DrawPrimitives.h), the draw colour
// (render/DrawState.h), the colour conversions (Colour.h) and the blend and
// alpha-test states of the GPU state cache; and the switches only other
// drawing code reads. Each reads only the arguments its caller passed: with
// fewer than it takes it does nothing and leaves the result as preset.
// Main thread only.
#pragma once

// The switches these built-ins set are kept by the drawing that reads them:
// vector sprite anti-aliasing by vector drawing (data/VectorSprite.h), the
// skeleton blend-mode switch by skeleton drawing (data/SkeletonSprite.h).

// Registers the shape, primitive, draw-state and colour built-ins.
void ShapeFunctions_Register();
