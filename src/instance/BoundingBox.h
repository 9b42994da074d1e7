// The instance's bounding box and its point test. The box comes from the
// instance's collision sprite (its mask when that names a sprite, else its
// sprite), placed at its position, scaled and rotated; without one it is
// the one pixel at the position truncated to integers.
#pragma once

class CInstance;

// Recomputes the box, the precise flag (the collision sprite has precise
// masks) and clears the out-of-date flag.
void Compute_BoundingBox(CInstance* instance);
// Recomputes the box when its flag says it is out of date.
void BoundingBox_Refresh(CInstance* instance);
// Whether the point lies in the instance's box (edges from left to right + 1
// and top to bottom + 1, exclusive) and, when precise is asked of a sprite
// with precise masks, on a set pixel of its mask. A destroyed instance, or
// one without a collision sprite with frames, contains no point.
bool Instance_CollisionPoint(CInstance* instance, float x, float y, bool precise);
