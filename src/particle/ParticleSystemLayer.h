// Particle systems as layer elements of layer games: each system has at
// most one element (a particle-system element naming it) in the current
// room, made when the system is created, moved after a depth change or to
// another layer, taken away at room end and given again at room start.
// Legacy games place nothing: the calls do nothing there.
//
// Main thread only.
#pragma once

#include <cstdint>

struct CParticleSystem;
struct LayerParticleElement;

// The element of a system about to be made: on the layer of that id in the
// room the layer functions act on, or at depth 0 of the current room for
// layer -1 (or when they act on another room); null when the layer is not
// there or adding fails.
LayerParticleElement* ParticleSystem_PlaceNew(int32_t layerId);
// Binds a new system to the element PlaceNew gave.
void ParticleSystem_AdoptElement(int32_t id, LayerParticleElement* element, int32_t layerId, bool persistent);
// Takes the system's element out of the current room (an emptied dynamic
// layer goes too); its element id becomes -1.
void ParticleSystem_RemoveElement(CParticleSystem& system);
// Puts the system on the re-placement list (once).
void ParticleSystem_AskRelayer(int32_t id);
// The re-placement pass: every system on the list gets a new element at its
// depth; the list is emptied. The frame step runs it after each update
// sub-step.
void ParticleSystem_ProcessRelayer();
void ParticleSystem_ResetLayerElement(int32_t id);
// Moves the system onto the layer (layer games).
void ParticleSystem_Layer(int32_t id, int32_t layerId);
// Room start: every system without an element gets one.
void ParticleSystem_AddAllToLayers();
// Room end: elements leave the ending room; systems that end with the room
// are destroyed.
void ParticleSystem_RoomEnd();
