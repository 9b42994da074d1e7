// The movement commands: moving an instance step by step up to or out of
// contact, bouncing it off what it meets, heading it towards a point,
// snapping it to a grid and wrapping it across the room's edges. "Free"
// means: against all instances, no instance at all would touch it there
// (place empty); otherwise no solid instance would (place free).
// Directions are degrees, counter-clockwise, y growing downwards.
#pragma once

#include <cstdint>

class CInstance;

// Unit steps in the direction while the next place is free; nothing when
// the instance is not free where it stands. maximum <= 0 means 1000 steps.
void Command_MoveContact(CInstance* instance, float direction, float maximum, bool againstAll);
// Unit steps in the direction until the instance is free; nothing when it
// is free already. The last step is taken even when still in collision.
void Command_MoveOutside(CInstance* instance, float direction, float maximum, bool againstAll);
// Reverses or reflects the motion at what the instance would meet next;
// precise probes directions 10 degrees apart.
void Command_MoveBounce(CInstance* instance, bool precise, bool againstAll);
void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed);
// Up to attempts random places in the room (the box kept inside it when the
// instance has a sprite or mask), each snapped down to the positive snaps;
// the first free one is taken.
void Command_MoveRandom(CInstance* instance, int32_t hsnap, int32_t vsnap, int attempts);
// Rounds the position to multiples of the positive snaps.
void Command_MoveSnap(CInstance* instance, float hsnap, float vsnap);
// The wrap action: across the room's edges by the direction of motion,
// offset by the sprite's scaled size.
void Command_WrapBySpeed(CInstance* instance, bool horizontal, bool vertical);
