// Start-up of the standard objects and the resource object, while the data
// file loads with collection on.
#pragma once

#include <cstdint>

// Builds the standard objects once, in their fixed order, on the global
// instance (which must exist): the prototypes afresh (a game started again
// in the same process gets new ones), Function, the global object's members
// with the built-ins object, Array and the rest. Function.prototype, the
// global object and the built-ins object end with Object.prototype as their
// prototype.
void JS_InitGlobalObjects();

// Receives one asset's name and index.
using JSAssetSink = void (*)(void* context, const char* name, int32_t index);
// Visits every existing asset in the order the resource object takes them.
using JSAssetWalk = void (*)(JSAssetSink sink, void* context);
// A new plain object with one member per asset that the walk visits (its
// name, the index as a number, flags 1; a later asset of the same name
// replaces the earlier index), set as the global object's "resource".
void JS_CreateResourceObject(JSAssetWalk walk);
