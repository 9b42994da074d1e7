// Point and rectangle geometry tests in single precision: a point in a
// rectangle, a circle or a triangle, and how a rectangle lies against a
// rectangle, a circle or a triangle (0 apart, 1 wholly inside, 2
// overlapping). Pure functions of their arguments.
#pragma once

// PointInTriangle lives with the maths below the data layer, whose vector
// shapes test points against their triangles too.
#include "ds/MathFunctions.h"

// Registers point_in_rectangle, point_in_triangle, point_in_circle,
// rectangle_in_rectangle, rectangle_in_triangle and rectangle_in_circle, in
// this order, after every older id.
void GeometryFunctions_Register();
