// The collision tests of one instance against a point, a rectangle, a line,
// an ellipse or another instance, in three stages: a rejection by the
// instance's integer bounding box, the rotated-box test when the collision
// sprite is of the rotated-rectangle kind, and the sprite's mask test when
// precise checking is asked and the sprite has precise masks. A destroyed
// instance, or one without a collision sprite with frames, collides with
// nothing. Coordinates are room coordinates; corners may come in any order.
#pragma once

#include <cstdint>

class CInstance;

bool CollisionTests_Point(CInstance* instance, float x, float y, bool precise);
bool CollisionTests_Rectangle(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool CollisionTests_Line(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool CollisionTests_Ellipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
// Whether two instances collide; an instance never collides with itself.
bool Collision_Instance(CInstance* a, CInstance* b, bool precise);
// Whether the integer point lies in the ellipse inscribed in the integer
// rectangle {left, top, right, bottom}.
bool PointInEllipse(const int32_t rectangle[4], int32_t px, int32_t py);
