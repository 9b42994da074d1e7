// The storage frame of a game instance and the running room's active and
// deactivated instance lists, which the variable code and with-blocks walk.
//
// An InstanceRecord is an object of kind 1 whose slot array holds its
// instance variables (member slot n is user variable 100000 + n), plus the
// fields of a game instance: position, motion, image, bounding box, alarms,
// path and time line state, depth, flags and links. CInstance
// (instance/Instance.h) derives from it and adds the operations (attaching
// to an object, copying, the setters that keep the derived state in step),
// which need sprites, paths and the collision tree; this layer and the
// asset layer read and link the fields through the record.
//
// Invariants:
// - An instance is active when neither INSTANCE_DESTROYED nor
//   INSTANCE_DEACTIVATED is set in m_instanceFlags.
// - An instance is in at most one of the room's two lists, linked through
//   m_nextInRoom and m_prevInRoom; RoomInstanceList keeps first, last and
//   count in step.
// - Its destructor takes an instance off every pending list of the step
//   (PendingInstanceList.h).
// - m_withLink is used only by the with list (With.h), which is empty between
//   instructions.
// - CInstance adds no field and has InstanceRecord as its only base, so an
//   instance and its record share one address (Instance_Record).
//
// Self and other of a run may be any object (a with over an object value, a
// method's bound self), so the interpreter stores objects in CInstance*
// fields. Instance_Object and Object_AsSelf convert without a checked cast;
// Instance_FromSelf gives the CInstance only when the object is one.
#pragma once

#include <cstdint>

#include "vm/InstancePathState.h"
#include "vm/List.h"
#include "vm/ObjectBase.h"

class CCode;
class CInstance;
class CPhysicsObject;
class CSkeletonInstance;
class IBuffer;
class CObject;
struct WithList;

// Instance flag bits.
constexpr uint32_t INSTANCE_DESTROYED = 0x0001;
constexpr uint32_t INSTANCE_DEACTIVATED = 0x0002;
// The Pre Create and Create events have run.
constexpr uint32_t INSTANCE_CREATED = 0x0004;
constexpr uint32_t INSTANCE_BBOX_DIRTY = 0x0008;
constexpr uint32_t INSTANCE_VISIBLE = 0x0010;
constexpr uint32_t INSTANCE_SOLID = 0x0020;
constexpr uint32_t INSTANCE_PERSISTENT = 0x0040;
constexpr uint32_t INSTANCE_BEING_DESTROYED = 0x0080;
// A persistent instance taken over into the room being started: the room
// start runs no creation events or code for it and clears the bit.
constexpr uint32_t INSTANCE_CARRIED = 0x0100;
constexpr uint32_t INSTANCE_PRECISE = 0x0200;
constexpr uint32_t INSTANCE_ON_LAYER = 0x0400;
constexpr uint32_t INSTANCE_TIMELINE_RUNNING = 0x0800;
constexpr uint32_t INSTANCE_TIMELINE_LOOP = 0x1000;
constexpr uint32_t INSTANCE_OUTSIDE_ROOM = 0x2000;
// Scales 1 and 1, angle 0, blend 0xFFFFFF, alpha 1.
constexpr uint32_t INSTANCE_SIMPLE_DRAW = 0x4000;
constexpr uint32_t INSTANCE_IN_COLLISION_TREE = 0x8000;

constexpr int32_t INSTANCE_ALARM_COUNT = 12;

// The instance's link in one of the collision tree's two queues (the
// instances layer keeps the queues).
struct CollisionQueueLink {
    CInstance* next = nullptr;
    CInstance* previous = nullptr;
    bool queued = false;
};

// The instance's link in the with list.
struct WithListLink {
    CInstance* next = nullptr;
    CInstance* previous = nullptr;
    WithList* list = nullptr;
};

class InstanceRecord : public NBObjectBase {
public:
    // An active instance with slotCount unset instance-variable slots. It
    // enters no table: the caller adds it to the instance-id table, its
    // object's lists and the room.
    InstanceRecord(int32_t id, int32_t objectIndex, int32_t slotCount);
    ~InstanceRecord() override;

    bool IsActive() const { return (m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) == 0; }

    // The event counter when the instance was built: a frame pass skips
    // instances built after it started.
    uint64_t m_creationStamp = 0;
    CObject* m_object = nullptr;
    uint32_t m_instanceFlags = 0;
    int32_t m_id;
    int32_t m_objectIndex;
    int32_t m_spriteIndex = -1;
    float m_imageIndex = 0.0f;
    float m_imageSpeed = 1.0f;
    float m_imageXScale = 1.0f;
    float m_imageYScale = 1.0f;
    float m_imageAngle = 0.0f;
    float m_imageAlpha = 1.0f;
    uint32_t m_imageBlend = 0xFFFFFF;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_xStart = 0.0f;
    float m_yStart = 0.0f;
    float m_xPrevious = 0.0f;
    float m_yPrevious = 0.0f;
    float m_direction = 0.0f;
    float m_speed = 0.0f;
    float m_friction = 0.0f;
    float m_gravityDirection = 270.0f;
    float m_gravity = 0.0f;
    float m_hspeed = 0.0f;
    float m_vspeed = 0.0f;
    int32_t m_bboxLeft = 0;
    int32_t m_bboxTop = 0;
    int32_t m_bboxRight = 0;
    int32_t m_bboxBottom = 0;
    int32_t m_alarms[INSTANCE_ALARM_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // Owned; null until a path or time line field is first written.
    InstancePathState* m_pathState = nullptr;
    // The body in the room's physics world (the physics layer owns it); null
    // without one.
    CPhysicsObject* m_physicsObject = nullptr;
    // The instance's own pose of its skeleton sprite (the asset layer makes
    // it on first use and deletes it, data/SkeletonInstance.h); null for
    // other sprites.
    CSkeletonInstance* m_skeleton = nullptr;
    // The creation and pre-creation code of the room's instance record (the
    // code table owns them).
    CCode* m_creationCode = nullptr;
    CCode* m_preCreationCode = nullptr;
    // The object held before the first object change of this step, until
    // the change is applied.
    CObject* m_previousObject = nullptr;
    int32_t m_layerId = -1;
    int32_t m_maskIndex = -1;
    uint16_t m_mouseOver = 2;
    float m_depth = 0.0f;
    // The depth at which the instance was last inserted into the room's list.
    float m_listDepth = 0.0f;
    float m_rememberedFrameCount = -1.0f;
    int32_t m_collisionPassStamp = -1;
    CollisionQueueLink m_updateLink;
    CollisionQueueLink m_candidateLink;
    // The running room handed the instance to the collision tree; stand-in
    // instances (a camera's, the layer scripts') never take part.
    bool m_inCollisionWorld = false;
    CInstance* m_nextInRoom = nullptr;
    CInstance* m_prevInRoom = nullptr;
    WithListLink m_withLink;
};

// The record of an instance, for the code below the instances layer that
// reads or links its fields; and the instance of a record (a record made
// here stands for an instance in this layer's own tests).
inline InstanceRecord* Instance_Record(CInstance* instance)
{
    return reinterpret_cast<InstanceRecord*>(instance);
}
inline const InstanceRecord* Instance_Record(const CInstance* instance)
{
    return reinterpret_cast<const InstanceRecord*>(instance);
}
inline CInstance* Record_Instance(InstanceRecord* record)
{
    return reinterpret_cast<CInstance*>(record);
}

inline NBObjectBase* Instance_Object(CInstance* instance)
{
    return reinterpret_cast<NBObjectBase*>(instance);
}
inline CInstance* Object_AsSelf(NBObjectBase* object)
{
    return reinterpret_cast<CInstance*>(object);
}
// The instance behind a self or other, or null when the object is none.
inline CInstance* Instance_FromSelf(CInstance* self)
{
    NBObjectBase* object = Instance_Object(self);
    return object != nullptr && object->m_objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// One of the running room's instance lists, walked from first through
// m_nextInRoom.
struct RoomInstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;

    // Appends the instance (which must be in neither list).
    void Append(CInstance* instance);
    // Inserts the instance (in neither list) after the last instance whose
    // depth is at most its depth, first when there is none: the list stays in
    // ascending depth, equal depths in insertion order. Records the list
    // depth.
    void InsertByDepth(CInstance* instance);
    // Unlinks the instance when it is in this list; true when it was.
    bool Remove(CInstance* instance);
    bool Contains(const CInstance* instance) const;
};
extern RoomInstanceList RoomActiveInstances;
extern RoomInstanceList RoomDeactivatedInstances;
