// What the physics room tests share: calls of built-ins by name as an
// instance makes them.
#pragma once

#include <string>
#include <vector>

class CInstance;

// Calls a built-in by name with number arguments, self as given and other
// the same unless given; the number it answers, NaN for any other value.
double PhysicsGame_Call(const char* name, CInstance* self, std::vector<double> numbers, CInstance* other = nullptr);
