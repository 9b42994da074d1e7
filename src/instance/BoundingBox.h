// The instance's bounding box. The box comes from the instance's collision
// sprite (its mask when that names a sprite, else its sprite), placed at its
// position, scaled and rotated; without one it is the one pixel at the
// position truncated to integers. An instance of a skeleton sprite (without
// a mask) takes the box of its skeleton's bounding-box attachments when the
// skeleton has any, which also marks it precise: its skeleton answers the
// precise tests. Boxes are recomputed lazily: a change marks them out of
// date (INSTANCE_BBOX_DIRTY) and the first question after it recomputes;
// a skeleton's box, which moves with its animation, is taken anew before
// every test.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;

// The sprite an instance collides as: its mask's, else its sprite's; null
// when neither names a sprite.
CSprite* BoundingBox_CollisionSprite(const CInstance* instance);
// Edges and the positions handed to mask tests: to the nearest integer
// (halves to even), or truncated toward zero when the game uses the
// collision tree without its box-rounding option.
int32_t BoundingBox_Round(double value);
// The skeleton's box for the instance's frame, position, scales and angle
// (the instance is the drawn instance meanwhile, so its animation events
// reach it); false, nothing changed, without skeleton state or bounding
// boxes.
bool BoundingBox_FromSkeleton(CInstance* instance);
// Recomputes the box and the precise flag (the collision sprite has precise
// masks), clears the out-of-date flag and, when asked, moves the instance's
// entry in the collision tree from its previous box to the new one.
void Compute_BoundingBox(CInstance* instance, bool updateTree);
// Recomputes the box (without touching the tree) when it is out of date.
void BoundingBox_Refresh(CInstance* instance);
