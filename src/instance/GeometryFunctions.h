// Point and rectangle geometry tests in single precision: a point in a
// rectangle, a circle or a triangle, and how a rectangle lies against a
// rectangle, a circle or a triangle (0 apart, 1 wholly inside, 2
// overlapping). Pure functions of their arguments.
#pragma once

// Whether (px, py) lies in the triangle: its edges from corner 1 count as
// inside, the far edge from corner 2 to corner 3 as outside. A triangle
// without area holds no point.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);

// Registers point_in_rectangle, point_in_triangle, point_in_circle,
// rectangle_in_rectangle, rectangle_in_triangle and rectangle_in_circle, in
// this order, after every older id.
void GeometryFunctions_Register();
