// Object definitions as the loader, the variable code and the with-blocks see
// them: an object's index, name, flags, depth, sprite and mask, its parent and
// children, its physics settings, its event table (own and inherited events,
// hashed by event type and subtype so that dispatch finds an event in one
// probe), its own instances and its with-descendants instances (its own and
// those of its descendants, in the order they were added); the object table
// keyed by index.
//
// The instances layer fills the instance lists as instances are made and
// destroyed, and builds its per-event data from the event tables.
//
// Invariants: ObjectIndexMap holds at most one object per index; an object's
// own list holds only instances whose m_objectIndex is the object's index.
// An object owns the events it defines (and their code objects); an
// inherited entry points at an ancestor's event and is never freed by the
// heir.
#pragma once

#include <cstdint>

#include "vm/HashTable.h"
#include "vm/List.h"
#include "vm/RobinHoodMap.h"

class CCode;
class CInstance;

// One event of an object (or one moment of a time line): the code it runs
// and the object index that defines it. The entry owns its code object.
class CObjectEvent {
public:
    CObjectEvent(CCode* code, int32_t owner) : code(code), owner(owner) {}
    ~CObjectEvent();
    CObjectEvent(const CObjectEvent&) = delete;
    CObjectEvent& operator=(const CObjectEvent&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    CCode* code;
    int32_t owner;
    // How many runs of the event are under way (nested runs count each): an
    // object whose event is running is not deleted.
    int32_t running = 0;
};

// The game object's flags (CObject::m_flags), a field apart from the object
// base's flags (ObjectBase.h, OBJECT_FLAG_).
constexpr uint32_t GAME_OBJECT_FLAG_SOLID = 1;
constexpr uint32_t GAME_OBJECT_FLAG_VISIBLE = 2;
constexpr uint32_t GAME_OBJECT_FLAG_PERSISTENT = 4;
// The object has a collision event with some object, or some object has one
// with it.
constexpr uint32_t GAME_OBJECT_FLAG_IN_COLLISION_PAIR = 0x08;
constexpr uint32_t GAME_OBJECT_FLAG_COLLISIONS = 0x10;
// A collision query asked about the object: its instances are kept in the
// collision tree.
constexpr uint32_t GAME_OBJECT_FLAG_QUERIED = 0x20;
// The object's collision events have been extended to the descendants of
// the objects they name.
constexpr uint32_t GAME_OBJECT_FLAG_EVENTS_BUILT = 0x40;

struct ObjectPhysics {
    bool enabled = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.0f;
    float restitution = 0.0f;
    int32_t group = 0;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float friction = 0.0f;
    bool awake = false;
    bool kinematic = false;
    int32_t pointCount = 0;
    float* points = nullptr;  // pointCount pairs {x, y}, owned
};

// The key of an event table entry: the type in the high word, the subtype
// (sign-extended) in the low one.
inline uint64_t ObjectEvent_Key(int32_t type, int32_t subtype)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) |
           static_cast<uint64_t>(static_cast<int64_t>(subtype));
}

// Event keys hash by the high word of key x 0x9E3779B97F4A7C55, plus one.
struct ObjectEventKeyPolicy {
    static uint32_t Hash(uint64_t key) { return static_cast<uint32_t>((key * 0x9E3779B97F4A7C55ull) >> 32) + 1u; }
    static bool SameKey(uint64_t a, uint64_t b) { return a == b; }
    static constexpr bool kFindByHashOnly = false;
    static constexpr bool kTextKey = false;
};

// One entry of an object's event table: the event and whether another
// object (an ancestor, or the object a collision event names) defines it.
struct ObjectEventEntry {
    CObjectEvent* event;
    bool inherited;
};

using CObjectEventMap = RobinHoodMap<uint64_t, ObjectEventEntry, ObjectEventKeyPolicy>;

class CObject {
public:
    // An object with no instances, no parent, no events and a copy of name
    // (null: none); flags 0, depth 0, sprite and mask -1.
    CObject(int32_t index, const char* name);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Keeps a copy of the text; an empty or null text leaves no name.
    void SetName(const char* name);

    // True when index is the parent of this object or of one of its
    // ancestors (the object itself does not count).
    bool HasAncestor(int32_t index) const;

    // Adds an event the object defines (the object takes it); an own event
    // already under the same type and subtype is replaced.
    void AddEvent(int32_t type, int32_t subtype, CObjectEvent* event);
    // The event under the type and subtype, own or inherited, or null.
    CObjectEvent* GetEventAny(int32_t type, int32_t subtype) const;
    bool HasEvent(int32_t type, int32_t subtype) const { return GetEventAny(type, subtype) != nullptr; }
    int32_t EventCount() const { return m_events.Count(); }
    // Calls visit(type, subtype, entry) for every entry, in table order. The
    // table must not change during the walk.
    template <typename Visit>
    void ForEachEvent(Visit visit) const
    {
        const CObjectEventMap::Entry* entries = m_events.Entries();
        for (int slot = 0; slot < m_events.Capacity(); ++slot) {
            if (entries[slot].hash != 0)
                visit(static_cast<int32_t>(entries[slot].key >> 32), static_cast<int32_t>(entries[slot].key),
                      entries[slot].value);
        }
    }
    // Adds every event of the ancestors (nearest first, along the parent
    // indices) that the object lacks.
    void InheritParentEvents();
    // Removes every inherited event; own events stay.
    void RemoveInheritedEvents();
    // Answers (type, subtype) with another object's event, unless an entry
    // exists under them; the entry counts as inherited.
    void AddInheritedEvent(int32_t type, int32_t subtype, CObjectEvent* event);
    // Marks the object and its descendants as asked about by the collision
    // queries (their instances then live in the collision tree), stopping at
    // an object that already takes part.
    void MarkCollisionQueried();

    int32_t m_index;
    char* m_name = nullptr;
    uint32_t m_flags = 0;
    int32_t m_depth = 0;
    int32_t m_spriteIndex = -1;
    int32_t m_maskIndex = -1;
    int32_t m_parentIndex = -1;
    CObject* m_parent = nullptr;
    // The objects whose parent this is, by index.
    RobinHoodMap<int32_t, CObject*> m_children{8};
    ObjectPhysics m_physics;
    SLinkedList<CInstance> m_instances;
    SLinkedList<CInstance> m_withInstances;

private:
    void InsertEntry(int32_t type, int32_t subtype, ObjectEventEntry entry);
    // The filter bit of a (type, subtype) pair.
    static uint64_t EventBit(uint64_t key);

    CObjectEventMap m_events{8};
    // One bit per (type, subtype) pair the table holds, by a hash of the pair
    // into 64: a clear bit answers "no such event" without a probe, which is
    // what the frame's passes ask of most objects for most events.
    uint64_t m_eventFilter = 0;
};

// The objects keyed by index: 512 buckets.
extern HashTable<CObject> ObjectIndexMap;

// The object of an index, or null.
CObject* ObjectIndexMap_Find(int32_t index);
// The object's name, or "<undefined>" for an index without an object.
const char* Object_GetName(int32_t index);
