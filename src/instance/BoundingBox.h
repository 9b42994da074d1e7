// The instance's bounding box in its least form: until sprites and masks
// exist no instance has a collision sprite, so its box is the one pixel at
// its position truncated to integers.
#pragma once

class CInstance;

// Recomputes the box and clears the out-of-date flag.
void Compute_BoundingBox(CInstance* instance);
// Recomputes the box when its flag says it is out of date.
void BoundingBox_Refresh(CInstance* instance);
