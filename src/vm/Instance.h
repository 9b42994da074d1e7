// The storage frame of a game instance and the instance sets the variable
// code and with-blocks walk: the instance-id lookup, the running room's
// active and deactivated instance lists, and the two pending lists of the
// current step.
//
// A CInstance is an object of kind 1 whose slot array holds its instance
// variables (member slot n is user variable 100000 + n). The instances layer
// adds its drawing, motion and event state to this frame.
//
// Invariants:
// - An instance is active when neither INSTANCE_DESTROYED nor
//   INSTANCE_DEACTIVATED is set in m_instanceFlags.
// - An instance is in at most one of the room's two lists, linked through
//   m_nextInRoom; RoomInstanceList keeps first, last and count in step.
// - m_withLink is used only by the with list (With.h), which is empty between
//   instructions.
//
// Self and other of a run may be any object (a with over an object value, a
// method's bound self), so the interpreter stores objects in CInstance*
// fields. Instance_Object and Object_AsSelf convert without a checked cast;
// Instance_FromSelf gives the CInstance only when the object is one.
#pragma once

#include <cstdint>

#include "vm/List.h"
#include "vm/ObjectBase.h"

class CInstance;
struct WithList;

constexpr uint32_t INSTANCE_DESTROYED = 1;
constexpr uint32_t INSTANCE_DEACTIVATED = 2;

// The instance's link in the with list.
struct WithListLink {
    CInstance* next = nullptr;
    CInstance* previous = nullptr;
    WithList* list = nullptr;
};

class CInstance : public NBObjectBase {
public:
    // An active instance with slotCount unset instance-variable slots. It
    // enters no table: the caller adds it to the instance-id table, its
    // object's lists and the room.
    CInstance(int32_t id, int32_t objectIndex, int32_t slotCount);
    ~CInstance() override;

    bool IsActive() const { return (m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) == 0; }

    uint32_t m_instanceFlags = 0;
    int32_t m_id;
    int32_t m_objectIndex;
    CInstance* m_nextInRoom = nullptr;
    WithListLink m_withLink;
};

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

// The instance of the id in the instance-id table; null for a negative id or
// an id the table does not hold.
CInstance* InstanceIdMap_Find(int32_t id);

// One of the running room's instance lists, walked from first through
// m_nextInRoom.
struct RoomInstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;

    // Appends the instance (which must be in neither list).
    void Append(CInstance* instance);
    // Unlinks the instance when it is in this list.
    void Remove(CInstance* instance);
};
extern RoomInstanceList RoomActiveInstances;
extern RoomInstanceList RoomDeactivatedInstances;

// The instances whose object changed in this step, and those activated again
// in this step.
struct PendingInstanceLists {
    List<CInstance> changedObject;
    List<CInstance> reactivated;
};
PendingInstanceLists& PendingInstanceList();
