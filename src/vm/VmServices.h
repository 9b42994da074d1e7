// What the virtual machine asks of the layers above it, in one record: the
// window's message pump, the code-error dialog and the input it clears, the
// names of events, rooms and time lines for error reports, the game-end
// command of the instances layer, and the reports of failed allocations and
// of a stack overflow. The start-up driver fills the record once
// (platform/Services.h) and reports an empty slot there; until then (and in a
// test that leaves a slot empty) the caller's default holds, as each slot
// says.
//
// Main thread only.
#pragma once

#include <cstdint>

// The live resources of the layers above the data structures, for the
// "ResourceCounts" debug report. Kinds this runtime does not make yet stay 0.
class CInstance;

struct ResourceCounts {
    int32_t mpGrids = 0;
    int32_t instances = 0;
    int32_t sprites = 0;
    int32_t surfaces = 0;
    int32_t paths = 0;
    int32_t buffers = 0;
    int32_t fonts = 0;
    int32_t rooms = 0;
    int32_t timelines = 0;
    int32_t audioEmitters = 0;
    int32_t particleSystems = 0;
    int32_t particleTypes = 0;
    int32_t particleEmitters = 0;
};

struct VmServices {
    // Pumps the window messages until the queue is empty. Empty: nothing.
    void (*processMessages)() = nullptr;
    // Shows the formatted code-error text; whether Ignore is offered; true
    // for Abort. Empty: no dialog (Ignore).
    bool (*errorDialog)(const char* dialogText, bool allowIgnore) = nullptr;
    // Clears the keyboard and mouse state after every shown error, so a key
    // held when the error came does not run on. Empty: nothing.
    void (*clearInput)() = nullptr;
    // Readable names for a report's context. Empty: "<Unknown Event>" for
    // events, "<undefined>" for the rest.
    const char* (*eventName)(int kind, int subtype) = nullptr;
    const char* (*roomName)(int index) = nullptr;
    const char* (*timelineName)(int index) = nullptr;
    // The game-end command: runs the game's end code once and requests the
    // end. Empty: the pending room change becomes the game end.
    void (*endGame)() = nullptr;
    // A failed allocation's report ("Memory allocation failed: ...", fatal
    // flag). Empty: not reported (the allocation returns null).
    void (*allocationFailed)(const char* text, int fatal) = nullptr;
    // Shown before the process ends for want of memory. Empty: nothing.
    void (*outOfMemoryNotice)() = nullptr;
    // Shows a stack overflow's code name before the process ends. Empty:
    // nothing.
    void (*stackOverflowNotice)(const char* name) = nullptr;
    // Fills the counts of the resources the layers above own. Empty: the
    // counts the caller knows itself and 0 for the rest.
    void (*resourceCounts)(ResourceCounts* counts) = nullptr;
    // An instance with a physics body is being deleted: the physics layer
    // releases and frees the body. Empty: nothing (no body can exist).
    void (*releasePhysicsBody)(CInstance* instance) = nullptr;
};
extern VmServices g_VmServices;
