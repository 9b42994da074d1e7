// Moving an instance towards a goal past obstacles, or writing the route it
// would take into a path: linear steps (straight at the goal, stopping at
// the first obstacle) and potential steps (the goal's direction first, then
// directions ever further from it, within the turn an instance may make in
// one step).
//
// A place is free for the moving instance by the target and flag: with
// target all (-3), flag true asks that no instance at all would touch it
// there and flag false that no solid instance would; with an object or an
// instance id, that none of the target's instances would.
//
// A move turns the instance towards the point it moves to, then moves it.
// The path variants restore the instance's position and motion before they
// answer. Main thread only.
#pragma once

#include <cstdint>

class CInstance;

// One step of at most stepSize towards (x, y); true when the step reaches
// the goal (or the instance stands on it), whether or not the goal was free
// to move onto.
bool MP_LinearStep(CInstance* instance, float x, float y, float stepSize, int32_t target, bool flag);
// The route of linear steps into the path (straight, open, each point at
// speed 100); false, the route written so far kept, when a step cannot
// move; false without a path or with a step size not above 0.
bool MP_LinearPath(CInstance* instance, int32_t path, float x, float y, float stepSize, int32_t target, bool flag);

// The potential steps' settings: the largest turn of one step, the step
// between the directions tried, the look-ahead in steps (each raised to at
// least 1) and whether a blocked instance turns on the spot.
void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
// One potential step of stepSize; true when the goal is reached.
bool MP_PotentialStep(CInstance* instance, float x, float y, float stepSize, int32_t target, bool flag);
// The route of potential steps into the path; false when it grows longer
// than factor × the straight distance or stops growing for more than 100
// steps; false without a path, with a factor below 1 or a step size not
// above 0.
bool MP_PotentialPath(CInstance* instance, int32_t path, float x, float y, float stepSize, float factor, int32_t target,
                      bool flag);
// Back to the settings a game starts with: 30 degrees, 10 degrees, 3 steps,
// turning on the spot.
void MP_ResetPotentialSettings();
