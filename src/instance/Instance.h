// A game instance: the instance record of the variable layer
// (vm/InstanceRecord.h) with its operations, and the building and deleting
// of instances (creation stamp, object, position and defaults, entry in the
// global object table, and the matching teardown).
#pragma once

#include <cstdint>

#include "vm/InstanceRecord.h"

class IBuffer;

class CInstance : public InstanceRecord {
public:
    using InstanceRecord::InstanceRecord;

    // AttachToObject leaves the current object's lists, takes the
    // object's mask, depth, solid, visible and persistent flags and sprite,
    // and joins its lists when asked.
    void AttachToObject(int32_t objectIndex, bool joinLists);
    // instance_change: queues the instance on the object-change list and
    // takes the new object's settings; events are not run here.
    void SetObjectIndex(int32_t objectIndex);
    // Applies a queued object change: leaves the previous object's lists,
    // joins the current one's and, unless deactivated, re-inserts the
    // instance in the room's active list by depth.
    void RelinkLists();
    // Becomes a copy of other (instance_copy and carrying instances between
    // rooms); joins the copied object's lists when asked.
    void CopyFrom(const CInstance* other, bool joinLists);
    void SetPosition(float x, float y);
    void SetSpriteIndex(int32_t index);
    void SetMaskIndex(int32_t index);
    void SetImageAngle(float angle);
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    // Both recompute the simple-draw flag.
    void SetImageAlpha(float alpha);
    void SetImageBlend(uint32_t colour);
    // Sets INSTANCE_SIMPLE_DRAW when the instance is drawn unscaled,
    // unrotated, untinted and opaque; for code that writes those fields
    // directly.
    void UpdateSimpleDraw();
    // Alarms 0 .. 11; other numbers read -1 and ignore writes.
    void SetAlarm(int32_t n, int32_t value);
    int32_t GetAlarm(int32_t n) const;
    // For a skeleton sprite the index (and the skeleton's last frame) is
    // first rescaled when the track-0 frame count changed since the last
    // read, so a change of animation keeps the animation's place.
    float GetImageIndex();
    // A skeleton sprite's count is its track-0 animation's frames (at least
    // 1).
    int32_t GetImageNumber() const;
    // The instance's skeleton state while its sprite is a skeleton sprite,
    // made from that sprite's skeleton on first use (and made anew when the
    // sprite changed); null for other sprites.
    CSkeletonInstance* GetSkeletonInstance();
    // Deletes the skeleton state (a new one is made on the next use).
    void FreeSkeletonInstance();
    void SetDeactivated(bool on);
    // The path and time line state, made on first use.
    InstancePathState* PathState();
    void SetPathIndex(int32_t index);
    // The two position setters clamp to 0 .. 1.
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    void SetPathSpeed(float speed);
    void SetPathScale(float scale);
    void SetPathOrientation(float orientation);
    void SetPathEndAction(int32_t action);
    void SetPathStartX(float x);
    void SetPathStartY(float y);
    // Motion: a changed hspeed or vspeed
    // recomputes speed and direction, a changed speed or any direction
    // recomputes hspeed and vspeed; recomputed values within 0.0001 of an
    // integer become that integer.
    void SetHSpeed(float value);
    void SetVSpeed(float value);
    void SetSpeed(float value);
    void SetDirection(float value);
    void ComputeSpeedDirection();
    void ComputeHVSpeed();
    // motion_add: the motion vector added to hspeed and vspeed.
    void AddMotion(float direction, float speed);
    // Friction brings speed towards 0 without passing it; gravity adds its
    // vector to hspeed and vspeed.
    void ApplyFrictionAndGravity();
    // Follows a path (a negative index ends the path): scale 1 and
    // orientation 0 for path_start; relative puts the path's first point on
    // the instance, otherwise the instance moves onto the path. A missing
    // path, one of no length or a negative scale leaves no path.
    void StartPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction);
    // One step along the path, with the end action at an end; true when an
    // end was reached this step with a non-zero path speed.
    bool AdvancePath();
    // The instance's record in a saved game (its box brought up to date
    // first), and back: the record read into this instance, which takes its
    // object (joining its lists when asked) and keeps its own layer and
    // collision-tree flags. False when the record is cut short or names an
    // object the game does not have.
    void SaveToBuffer(IBuffer* buffer);
    bool LoadFromBuffer(IBuffer* buffer, bool joinLists);
};
// The layers below reach an instance's fields through its record at the same
// address (Instance_Record): the class adds operations only.
static_assert(sizeof(CInstance) == sizeof(InstanceRecord));

// A new instance of an object at (x, y) with the id; joins the object's
// instance lists when asked. The caller puts it into a room and the
// instance-id table.
CInstance* Instance_Create(float x, float y, int32_t id, int32_t objectIndex, bool joinLists);
// Leaves the object's lists and the global object table, frees the path
// state and deletes the instance (null is ignored). The caller has already
// taken it out of the room and the instance-id table.
void Instance_Delete(CInstance* instance);
// True for an instance that is there and neither destroyed nor
// deactivated.
inline bool Instance_IsLive(const CInstance* instance)
{
    return instance != nullptr && instance->IsActive();
}

// Instances flagged destroyed since the last purge of the room's lists.
extern int32_t InstancesDestroyedSincePurge;
// Flags the instance destroyed and counts it; it stays in the lists, skipped
// by every pass, until the next purge deletes it.
void Instance_MarkDestroyed(CInstance* instance);
