// The collision and position built-ins: which instance of a target touches
// a point, a rectangle, a circle, an ellipse, a line, a position or the
// calling instance placed elsewhere (the _list forms append every one to a
// ds_list, nearest first when ordered); whether a place is free or empty;
// whether the position is snapped; box distances. Each reads only the
// arguments its caller passed: with fewer than it needs it answers its
// preset result (noone, false or 0). Main thread only.
#pragma once

// Registers place_meeting, instance_place and collision_line_list, in this
// order, at the ids the game was built against.
void CollisionFunctions_Register();
// Registers the other collision and position built-ins, after every older
// id: place_free, place_empty, place_snapped, distance_to_point,
// distance_to_object, collision_point, collision_point_list,
// collision_rectangle, collision_rectangle_list, collision_circle,
// collision_circle_list, collision_ellipse, collision_ellipse_list,
// collision_line, instance_position, instance_position_list,
// instance_place_list, position_empty, position_meeting.
void CollisionFunctions_RegisterQueries();
