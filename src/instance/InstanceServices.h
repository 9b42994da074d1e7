// What the instances layer asks of the layers above it: the values behind
// the global built-in variables that those layers hold (the game timer, the
// save and program paths, the mouse and keyboard, the application surface
// and the back buffer), and the filled rectangle motion-planning grids are
// drawn with. The start-up driver fills the record once
// (platform/Services.h); an empty slot (a test's) reads as the variable's
// start value (0, the empty text) and ignores writes.
//
// Main thread only.
#pragma once

#include <cstdint>

struct InstanceServices {
    // The game timer's frames per second and its rate setter (room_speed in
    // the version-2 runtime).
    double (*gameSpeed)() = nullptr;
    void (*setGameSpeed)(double fps) = nullptr;
    const char* (*savePrefix)() = nullptr;
    const char* (*executablePath)() = nullptr;
    const char* (*tempDirectory)() = nullptr;
    // Mouse device 0 in room coordinates, its buttons, and the keyboard.
    double (*mouseX)() = nullptr;
    double (*mouseY)() = nullptr;
    int32_t (*mouseButton)() = nullptr;
    void (*setMouseButton)(int32_t button) = nullptr;
    int32_t (*mouseLastButton)() = nullptr;
    void (*setMouseLastButton)(int32_t button) = nullptr;
    int32_t (*keyboardKey)() = nullptr;
    void (*setKeyboardKey)(int32_t key) = nullptr;
    int32_t (*lastKey)() = nullptr;
    void (*setLastKey)(int32_t key) = nullptr;
    // The last character as a 16-bit code (0: none).
    uint16_t (*lastChar)() = nullptr;
    void (*setLastChar)(uint16_t code) = nullptr;
    const char* (*keyboardString)() = nullptr;
    void (*setKeyboardString)(const char* text) = nullptr;
    // The application surface's id (application_surface).
    int32_t (*applicationSurface)() = nullptr;
    // The back buffer's size (browser_width, browser_height).
    int32_t (*backBufferWidth)() = nullptr;
    int32_t (*backBufferHeight)() = nullptr;
    // A filled rectangle from (x1, y1) to (x2, y2), every corner in the
    // blue-green-red colour, at the draw alpha and depth. Empty: nothing
    // drawn.
    void (*fillRectangle)(float x1, float y1, float x2, float y2, uint32_t colour) = nullptr;
    // The view events' look at a camera: brought up to date when its view
    // changed, then its inverse view-projection matrix (row by row); false
    // for an id that names no camera.
    bool (*viewCamera)(int32_t camera, float inverseViewProjection[16]) = nullptr;
};
extern InstanceServices g_InstanceServices;
