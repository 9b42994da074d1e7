// Layers of version-2 rooms: the layer record, a room's depth-sorted list of
// layers and its layer-id map, layer ids, lookups by id, name and depth, the
// room the layer built-ins act on, creation, depth changes, destruction, and
// the placement of instances on layers.
//
// Invariants:
// - A room's list is sorted by ascending depth; equal depths keep their
//   order of insertion. Every listed layer is in the layer-id map.
// - Layer ids of run-time layers are above every id read from a room asset
//   and above every id given before in the pass: both counters only grow.
// - An instance with the on-a-layer flag has exactly one instance element,
//   on the layer its layer id names; a dynamic layer left empty by removing
//   an instance or an element is destroyed.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "room/LayerElement.h"

class CInstance;
class CRoom;

struct LayerElementList {
    LayerElement* first = nullptr;
    LayerElement* last = nullptr;
    int32_t count = 0;
};

struct RoomLayer {
    int32_t id = -1;
    int32_t depth = 0;
    float x = 0.0f;
    float y = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    bool visible = true;
    bool destroying = false;
    // Made for an instance depth (not by the room asset or layer_create).
    bool dynamic = false;
    // The name, owned when ownsName is set (else text of the data file).
    const char* name = nullptr;
    bool ownsName = false;
    int32_t beginScript = -1;
    int32_t endScript = -1;
    int32_t shader = -1;
    LayerElementList elements;
    RoomLayer* next = nullptr;
    RoomLayer* prev = nullptr;
};

// The layer state of a pass: Layer_Start puts it back when a pass starts. A
// game restart keeps it, so ids given before the restart are never given
// again.
struct LayerSystemState {
    int32_t highestAssetLayerId = 0;
    int32_t lastCreatedLayerId = 0;
    // The id the next element takes.
    int32_t nextElementId = 0;
    int32_t targetRoom = -1;
    // Self and other of layer scripts; made on the first layer script.
    CInstance* scriptInstance = nullptr;
    bool forceDrawDepth = false;
    float forcedDrawDepth = 0.0f;
};
extern LayerSystemState g_LayerSystem;

// A layer record from the layer pool, in its free state; and its return.
RoomLayer* Layer_NewLayer();
void Layer_ReleaseLayer(RoomLayer* layer);
// The id for a layer made at run time.
int32_t Layer_NextCreatedId();
// A pass's start, before the data file's rooms are read: no layer or element
// id given out yet, no target room, no forced drawing depth, the default
// tilemap mask.
void Layer_Start();
// Makes the layer-script instance when there is none.
void Layer_EnsureScriptInstance();
void Layer_DeleteScriptInstance();

RoomLayer* Layer_CreateDynamicLayer(CRoom* room, int32_t depth);
RoomLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
void Layer_InsertByDepth(CRoom* room, RoomLayer* layer);
// Appends a layer to the end of the list (its depth must not be below the
// last one's) and maps its id.
void Layer_Append(CRoom* room, RoomLayer* layer);
// Unlinks a layer from the list and the layer-id map.
void Layer_Unlink(CRoom* room, RoomLayer* layer);
RoomLayer* Layer_FindById(CRoom* room, int32_t id);
RoomLayer* Layer_FindByName(CRoom* room, const char* name);
RoomLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);
void Layer_SetDepth(CRoom* room, RoomLayer* layer, int32_t depth, bool mergeDynamic);
void Layer_DestroyLayer(CRoom* room, int32_t id, bool unused);
void Layer_RemoveAll(CRoom* room);
CRoom* Layer_GetTargetRoom();

void Layer_AddInstance(CRoom* room, CInstance* instance);
void Layer_AddInstanceToLayer(CRoom* room, RoomLayer* layer, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceFromLayer(CRoom* room, RoomLayer* layer, CInstance* instance);
void Layer_RemoveInstanceIdFromLayer(CRoom* room, RoomLayer* layer, int32_t instanceId);
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);
void Layer_ReorderInstance(CRoom* room, CInstance* instance);
