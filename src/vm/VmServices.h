// What the virtual machine asks of the layers above it, in one record: the
// window's message pump, the code-error dialog and the input it clears, the
// names of events, rooms and time lines for error reports, the game-end
// command of the instances layer, and the reports of failed allocations and
// of a stack overflow. The start-up driver fills the record once
// (platform/Services.h) and reports a slot left at its stand-in there; until
// then (and in a test that leaves a slot alone) the stand-in holds, as each
// slot says (vm/ServicesRecord.h).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "vm/ServicesRecord.h"

struct ScriptValue;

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

// The stand-ins with a fallback of their own: "<Unknown Event>" and
// "<undefined>" names, and the game end the pending room change makes.
const char* VmServices_UnknownEvent(int kind, int subtype);
const char* VmServices_Undefined(int index);
void VmServices_PendingGameEnd();
[[noreturn]] void VmServices_ExitAtOnce(int code);
// The stand-in of findExtension: no name is an extension function's.
int VmServices_NoExtension(const char* name);
// The stand-in of runningRoomSpeed: a room's default speed, 30.
int32_t VmServices_DefaultRoomSpeed();

struct VmServices {
    // Pumps the window messages until the queue is empty. Stand-in: nothing.
    void (*processMessages)() = ServicesSlot_Nothing;
    // Shows the formatted code-error text; whether Ignore is offered; true
    // for Abort. Stand-in: no dialog (Ignore).
    bool (*errorDialog)(const char* dialogText, bool allowIgnore) = ServicesSlot_Nothing;
    // Clears the keyboard and mouse state after every shown error, so a key
    // held when the error came does not run on. Stand-in: nothing.
    void (*clearInput)() = ServicesSlot_Nothing;
    // Readable names for a report's context. Stand-in: "<Unknown Event>" for
    // events, "<undefined>" for the rest.
    const char* (*eventName)(int kind, int subtype) = VmServices_UnknownEvent;
    const char* (*roomName)(int index) = VmServices_Undefined;
    const char* (*timelineName)(int index) = VmServices_Undefined;
    // The game-end command: runs the game's end code once and requests the
    // end. Stand-in: the pending room change becomes the game end.
    void (*endGame)() = VmServices_PendingGameEnd;
    // Ends the game after a fatal error, from wherever the error came, and
    // never returns to the code that failed: that code is dropped, the game
    // ends as a normal end does without running more of its code (what it
    // has open, its text files and its INI file, is written) and the pass
    // shuts down; then a game started by another goes back to it (further
    // passes run from here) and the process exits, with code when no other
    // pass ran. Stand-in: the process exits at once.
    void (*endProcess)(int code) = VmServices_ExitAtOnce;
    // The running room's speed in frames per second, what the legacy
    // runtime paces sounds' fades and skeleton animations by. Stand-in (and
    // while no room runs): a room's default speed, 30.
    int32_t (*runningRoomSpeed)() = VmServices_DefaultRoomSpeed;
    // A failed allocation's report ("Memory allocation failed: ...", fatal
    // flag). Stand-in: not reported (the allocation returns null).
    void (*allocationFailed)(const char* text, int fatal) = ServicesSlot_Nothing;
    // Shown before the process ends for want of memory. Stand-in: nothing.
    void (*outOfMemoryNotice)() = ServicesSlot_Nothing;
    // Shows a stack overflow's code name before the process ends. Stand-in:
    // nothing.
    void (*stackOverflowNotice)(const char* name) = ServicesSlot_Nothing;
    // Fills the counts of the resources the layers above own. Stand-in: the
    // counts the caller knows itself and 0 for the rest.
    void (*resourceCounts)(ResourceCounts* counts) = ServicesSlot_Nothing;
    // An instance with a physics body is being deleted: the physics layer
    // releases and frees the body. Stand-in: nothing (no body can exist).
    void (*releasePhysicsBody)(CInstance* instance) = ServicesSlot_Nothing;
    // The extension function of a name (its index, or -1), for the built-in
    // registry's name lookup. Stand-in: none.
    int (*findExtension)(const char* name) = VmServices_NoExtension;
    // Runs extension function index with the arguments into result (zeroed
    // by the caller); false when no extension has that index. Stand-in:
    // nothing runs and the result stays the number 0.
    bool (*callExtension)(int32_t index, int32_t argCount, ScriptValue* args,
                          ScriptValue* result) = ServicesSlot_Nothing;
};
#define VM_SERVICES_SLOTS(X)                                                                                           \
    X(processMessages)                                                                                                 \
    X(errorDialog)                                                                                                     \
    X(clearInput)                                                                                                      \
    X(eventName)                                                                                                       \
    X(roomName)                                                                                                        \
    X(timelineName)                                                                                                    \
    X(endGame)                                                                                                         \
    X(endProcess)                                                                                                      \
    X(runningRoomSpeed)                                                                                                \
    X(allocationFailed)                                                                                                \
    X(outOfMemoryNotice)                                                                                               \
    X(stackOverflowNotice)                                                                                             \
    X(resourceCounts)                                                                                                  \
    X(releasePhysicsBody)                                                                                              \
    X(findExtension)                                                                                                   \
    X(callExtension)
SERVICES_RECORD_LISTED(VmServices, VM_SERVICES_SLOTS)
extern VmServices g_VmServices;
