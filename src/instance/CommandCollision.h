// The collision and position queries behind the collision built-ins and the
// movement commands: which instance (or every instance) of a target touches
// a point, a rectangle, an ellipse, a line, or the calling instance placed
// elsewhere; whether a place is free of solid instances or of all
// instances; how far boxes are apart. Each query either searches the
// collision tree or walks the target's instance lists; the tree is filled
// lazily with the targets queries ask about.
//
// Targets: all (-3), an instance id (100000 and above), or an object index
// standing for the instances of the object and of its descendants; any
// other value matches nothing. Only live instances (neither destroyed nor
// deactivated) are found. Without a collector a query stops at its first
// hit and returns it; with one every hit is appended (walks in list order,
// tree searches in the tree's order).
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

using InstanceCollector = std::vector<CInstance*>;

// The target that stands for every instance.
constexpr int32_t COMMAND_TARGET_ALL = -3;

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  InstanceCollector* collector);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, InstanceCollector* collector);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, InstanceCollector* collector);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                                 bool notMe, InstanceCollector* collector);
// The instances self would touch standing at (x, y); self never counts.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, InstanceCollector* collector);
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
// The instances whose shape holds the point (precise).
CInstance* Command_InstancePosition(float x, float y, int32_t target, InstanceCollector* collector);
bool Command_PositionMeeting(float x, float y, int32_t target);
// No solid instance (place free) or no instance of the target (place empty)
// would touch self standing at (x, y).
bool Command_PlaceFree(CInstance* self, float x, float y);
bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
// The gap between the instance's box and a point, and the smallest gap
// between self's box and a live instance of the target (-1 and -2 name self
// and other); 1000000 when there is none.
double Command_DistanceToPoint(CInstance* self, double x, double y);
double Command_DistanceToObject(CInstance* self, CInstance* other, int32_t target);
