// The engine's one random generator: WELL512a over 16 words of state, seeded
// by a linear congruential walk. Every random built-in, the data-structure
// shuffles and the particle code draw from it, so a game that seeds it sees
// the same sequence on every run.
//
// Invariants: the state index stays in 0..15; the generator starts out in the
// state Random_SetSeed(0) gives, before any code runs. Not locked: the main
// thread owns it.
#pragma once

#include <cstdint>

// The generator as a process starts it: seed 0 and the current tempering.
// Each game run starts from here.
void Random_Start();

// Fills the state from the seed, remembers the seed and returns it.
int32_t Random_SetSeed(int32_t seed);
// The seed last given to Random_SetSeed (0 at start).
int32_t Random_GetSeed();
// The next 32-bit output.
uint32_t Random_Next();
// Random_Next modulo |n|, taken in unsigned arithmetic, so the result lies in
// [0, |n|) for every n other than 0 (INT32_MIN included). n = 0 still draws
// once and gives 0.
int32_t Random_Below(int32_t n);
// Random_Next × 2^-32 × x: a real in [0, x) for a positive x.
double Random_Real(double x);
// True selects the older tempering mask, which changes every later output.
void Random_UseOldVersion(bool useOld);
