// Particle systems: the live particles of any types, with their emitters, a
// depth, an offset, a draw order and the two automatic flags. Systems live
// in one process-wide table indexed by id from 0, as types do (a destroyed
// system leaves a null slot; creation takes the lowest null slot or grows
// the table by one). Particles refer to their type by id only, so a
// destroyed type leaves its particles typeless: they age and die but
// neither move, draw nor spawn.
//
// In layer games (the version-2 runtime) every system is also a layer
// element of the current room (ParticleSystemLayer.cpp); in legacy games the
// room drawing interleaves systems with instances by depth.
//
// Particle creation draws random numbers in a fixed order, so a game that
// seeds the generator sees the same particles every run.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct CParticle {
    bool alive = true;
    int32_t type = 0;
    int32_t age = 0;
    int32_t life = 0;
    float x = 0.0f, y = 0.0f;
    float xPrevious = 0.0f, yPrevious = 0.0f;
    float speed = 0.0f;
    float direction = 0.0f;
    float angle = 0.0f;
    uint32_t colour = 0;
    float alpha = 1.0f;
    float size = 0.0f;
    int32_t startFrame = 0;
    // 0..99999: fixes the phase of the particle's wiggles.
    int32_t seed = 0;
};

struct CParticleEmitter {
    bool exists = false;
    int32_t streamCount = 0;
    float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f;
    // 0 linear, 1 gaussian, 2 inverse gaussian.
    int32_t distribution = 0;
    // 0 rectangle, 1 ellipse, 2 diamond, 3 line.
    int32_t shape = 0;
    int32_t streamType = 0;
};

struct CParticleSystem {
    // Oldest first; grown 100 slots at a time, a burst reserving at once.
    std::vector<CParticle> particles;
    // Indexed by emitter id; a destroyed emitter keeps its slot.
    std::vector<CParticleEmitter> emitters;
    bool oldestFirst = true;
    float depth = 0.0f;
    float x = 0.0f, y = 0.0f;
    bool automaticUpdate = true;
    bool automaticDraw = true;
    int32_t layerElementId = -1;
    int32_t layerId = -1;
    bool endsWithRoom = false;
};

// A new system; -1 when its placement in a layer game fails. Layer -1
// places it at depth 0; a persistent system outlives the room's end.
int32_t ParticleSystem_Create(int32_t layerId, bool persistent);
void ParticleSystem_Destroy(int32_t id);
bool ParticleSystem_Exists(int32_t id);
CParticleSystem* ParticleSystem_Get(int32_t id);
// Frees the particles and emitters and resets the settings; in layer games
// the system also leaves its layer until it is placed again.
void ParticleSystem_Clear(int32_t id);
void ParticleSystem_DrawOrder(int32_t id, bool oldestFirst);
// Sets the depth and asks for re-placement before the next drawing.
void ParticleSystem_Depth(int32_t id, float depth);
void ParticleSystem_Position(int32_t id, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t id, bool automatic);
void ParticleSystem_AutomaticDraw(int32_t id, bool automatic);
void ParticleSystem_ClearParticles(int32_t id);
int32_t ParticleSystem_CountParticles(int32_t id);
// Count particles of the type at (x, y); reports an invalid system or type
// on the debug console.
void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t count);
// The same, then every new particle takes the colour.
void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, uint32_t colour, int32_t count);
int32_t ParticleSystem_Count();
void ParticleSystem_DestroyAll();
// The system's layer id; -1 for an invalid id.
int32_t ParticleSystem_GetLayer(int32_t id);
// The highest id the table has room for (its slot count).
int32_t ParticleSystem_SlotCount();
