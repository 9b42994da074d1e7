// Rotated-box geometry: an instance as the oriented rectangle of its
// collision sprite's box, turned and scaled like the instance, and the
// separating-axis tests of such a quad against another quad, a rectangle,
// an ellipse, a line and a point. Projections are taken in double
// precision and kept as floats; touching projections count as apart, so
// shapes that only share an edge do not collide.
#pragma once

class CInstance;

// Four corners in cyclic order.
struct Quad {
    double x[4];
    double y[4];
};

// The quad of a rectangle with corners (x1, y1), (x2, y1), (x2, y2), (x1, y2).
Quad RotatedBox_QuadFromRectangle(float x1, float y1, float x2, float y2);
bool RotatedBox_QuadsOverlap(const Quad& a, const Quad& b);
// The ellipse inscribed in the box (x1, y1)-(x2, y2).
bool RotatedBox_QuadEllipse(const Quad& quad, float x1, float y1, float x2, float y2);
bool RotatedBox_QuadLine(const Quad& quad, float x1, float y1, float x2, float y2);
// Strictly inside on both axes.
bool RotatedBox_QuadPoint(const Quad& quad, float x, float y);

// The instance's quad from its collision sprite (mask, else sprite); the
// caller has made sure the sprite exists.
Quad RotatedBox_InstanceQuad(const CInstance* instance);
bool RotatedBox_Instances(const CInstance* a, const CInstance* b);
bool RotatedBox_Rectangle(const CInstance* instance, float x1, float y1, float x2, float y2);
bool RotatedBox_Ellipse(const CInstance* instance, float x1, float y1, float x2, float y2);
bool RotatedBox_Line(const CInstance* instance, float x1, float y1, float x2, float y2);
bool RotatedBox_Point(const CInstance* instance, float x, float y);
