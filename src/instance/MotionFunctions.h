// The motion built-ins of the calling instance: random free placement,
// snapping, heading towards a point, moving to or out of contact, bouncing,
// wrapping across the room, setting and adding motion, and starting and
// ending a path. Each reads only the arguments its caller passed and does
// nothing with fewer than it needs. Main thread only.
#pragma once

// Registers move_random, move_snap, move_towards_point, move_contact,
// move_contact_solid, move_contact_all, move_outside_solid,
// move_outside_all, move_bounce, move_bounce_solid (one routine with
// move_bounce), move_bounce_all, move_wrap, motion_set, motion_add,
// path_start and path_end, after every older id.
void MotionFunctions_Register();
