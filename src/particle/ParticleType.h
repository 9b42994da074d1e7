// Particle types: how a particle looks, moves, changes over its life and
// what it spawns. Types live in one process-wide table indexed by id from 0;
// a destroyed type leaves a null slot, and creation takes the lowest null
// slot or grows the table by one. Every operation checks its id first and
// does nothing for an invalid one. No setter checks its values: a reversed
// range yields its minimum, a shape outside 0..13 draws nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

struct CParticleType {
    int32_t sprite = -1;
    bool animate = true;
    bool stretch = false;
    bool randomStartFrame = false;
    int32_t shape = 0;
    float sizeMin = 1.0f, sizeMax = 1.0f;
    float sizeIncrement = 0.0f, sizeWiggle = 0.0f;
    float xScale = 1.0f, yScale = 1.0f;
    int32_t lifeMin = 100, lifeMax = 100;
    int32_t deathType = 0, deathCount = 0;
    int32_t stepType = 0, stepCount = 0;
    float speedMin = 0.0f, speedMax = 0.0f;
    float speedIncrement = 0.0f, speedWiggle = 0.0f;
    float directionMin = 0.0f, directionMax = 0.0f;
    float directionIncrement = 0.0f, directionWiggle = 0.0f;
    float gravityAmount = 0.0f;
    float gravityDirection = 270.0f;
    float orientationMin = 0.0f, orientationMax = 0.0f;
    float orientationIncrement = 0.0f, orientationWiggle = 0.0f;
    bool orientationRelative = false;
    // 0 one colour, 1 two over life, 2 three over life, 3 random RGB,
    // 4 random HSV, 5 random mix of colours 1 and 2.
    int32_t colourMode = 0;
    // Blue-green-red words; 4 to 6 serve modes 3 and 4 only.
    uint32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alpha[3] = {1.0f, 1.0f, 1.0f};
    bool additive = false;
};

int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t id);
bool ParticleType_Exists(int32_t id);
// The record of a valid id, else null.
CParticleType* ParticleType_Get(int32_t id);
// Every field back to its default but the additive flag and colour words
// 4 to 6.
void ParticleType_Clear(int32_t id);
void ParticleType_Shape(int32_t id, int32_t shape);
void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t id, float xScale, float yScale);
void ParticleType_Life(int32_t id, int32_t min, int32_t max);
void ParticleType_Step(int32_t id, int32_t count, int32_t type);
void ParticleType_Death(int32_t id, int32_t count, int32_t type);
void ParticleType_Speed(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t id, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int32_t id, float amount, float direction);
void ParticleType_Colour1(int32_t id, uint32_t colour);
void ParticleType_Colour2(int32_t id, uint32_t colour1, uint32_t colour2);
void ParticleType_Colour3(int32_t id, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void ParticleType_ColourMix(int32_t id, uint32_t colour1, uint32_t colour2);
void ParticleType_ColourRGB(int32_t id, int32_t redMin, int32_t redMax, int32_t greenMin, int32_t greenMax,
                            int32_t blueMin, int32_t blueMax);
void ParticleType_ColourHSV(int32_t id, int32_t hueMin, int32_t hueMax, int32_t saturationMin, int32_t saturationMax,
                            int32_t valueMin, int32_t valueMax);
void ParticleType_Alpha1(int32_t id, float alpha);
// Alpha 1, their mean, alpha 2.
void ParticleType_Alpha2(int32_t id, float alpha1, float alpha2);
void ParticleType_Alpha3(int32_t id, float alpha1, float alpha2, float alpha3);
void ParticleType_Blend(int32_t id, bool additive);
int32_t ParticleType_Count();
// Frees every type and the table; the effects' types are made again on
// their next use.
void ParticleType_DestroyAll();
