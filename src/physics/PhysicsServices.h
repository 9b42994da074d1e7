// What the physics layer asks of the drawing layer above it: the three
// primitives its debug drawing is made of, in the current draw colour and
// alpha. The start-up driver fills the record once (platform/Services.h); a
// test may put a recording sink in its place. An empty slot draws nothing.
//
// Main thread only.
#pragma once

struct PhysicsServices {
    void (*line)(float x1, float y1, float x2, float y2) = nullptr;
    void (*triangle)(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) = nullptr;
    void (*ellipse)(float x1, float y1, float x2, float y2, bool outline) = nullptr;
};
extern PhysicsServices g_PhysicsServices;
