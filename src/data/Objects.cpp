// Object records and the object table's operations.
#include "data/Objects.h"

#include <cstdio>
#include <cstring>

#include "data/GameDataBlock.h"
#include "data/Header.h"
#include "console/Console.h"
#include "vm/Code.h"
#include "vm/GameObject.h"
#include "vm/InstanceRecord.h"
#include "vm/MemoryManager.h"
#include "vm/Timing.h"

namespace {

// Reads object records into the shared index map and keeps that map's parent links and inherited
// events consistent. Loading runs in a fixed order: read each record, reject parent loops, then
// link parents and hand down events, since the later steps follow parent chains to their end.
// Adding and deleting objects at run time work on the same map, and deletion rebuilds the
// inherited events. The object count is the next free index, not the number of live objects.
int32_t s_objectCount = 0;
// Some record's sprite word had its top bit set (Object_AnySpriteTopBit).
bool s_spriteTopBit = false;

// Words of an object record before its physics block and events.
constexpr uint32_t kRecordHead = 8;
// Physics block words: up to the point count, then friction, awake and
// kinematic from version 9.
constexpr uint32_t kPhysicsWords = 9;
constexpr uint32_t kPhysicsWordsV9 = 12;
// The word of an action record that holds the code index.
// Object indices below this are objects; above it, instance ids.
constexpr int32_t kFirstInstanceId = 100000;

// Visits objects in bucket order, which need not be index order. The next node is read after the
// visit, so a visitor must not remove the node it is given.
template <typename F>
void ForEachObject(F visit)
{
    for (int b = 0; b < ObjectIndexMap.BucketCount(); ++b) {
        for (HashNode* node = ObjectIndexMap.Bucket(b).first; node != nullptr; node = node->next)
            visit(HashTable<CObject>::ValueOf(node));
    }
}

// Fills the object's physics settings and sets next to the first byte after the collision points,
// where the event list starts. On failure next is left alone.
bool ReadPhysics(const DataReader& reader, uint32_t at, int32_t version, CObject* object, uint32_t* next,
                 const char* what)
{
    const uint32_t words = version >= 9 ? kPhysicsWordsV9 : kPhysicsWords;
    if (!reader.Range(at, 4ull * words, what))
        return false;
    ObjectPhysics& physics = object->m_physics;
    physics.enabled = DataReader::RawU32(at) != 0;
    physics.sensor = DataReader::RawU32(at + 4) != 0;
    physics.shape = DataReader::RawI32(at + 8);
    physics.density = DataReader::RawF32(at + 12);
    physics.restitution = DataReader::RawF32(at + 16);
    physics.group = DataReader::RawI32(at + 20);
    physics.linearDamping = DataReader::RawF32(at + 24);
    physics.angularDamping = DataReader::RawF32(at + 28);
    const uint32_t points = DataReader::RawU32(at + 32);
    if (version >= 9) {
        physics.friction = DataReader::RawF32(at + 36);
        physics.awake = DataReader::RawU32(at + 40) != 0;
        physics.kinematic = DataReader::RawU32(at + 44) != 0;
    } else {
        // Records before version 9 do not store these three, so they get fixed values instead.
        physics.friction = 0.2f;
        physics.awake = true;
        physics.kinematic = false;
    }
    // From version 9, a block with 3 points has 12 words (48 bytes) and then 3 pairs of floats (24
    // bytes), so the events start at at + 72.
    const uint32_t pointsAt = at + 4 * words;
    if (!reader.Range(pointsAt, 8ull * points, what))
        return false;
    if (points > 0) {
        physics.points = static_cast<float*>(MEM_ALLOC(sizeof(float) * 2 * points));
        if (physics.points == nullptr)
            FatalOutOfMemory(sizeof(float) * 2 * points);
        for (uint32_t i = 0; i < 2 * points; ++i)
            physics.points[i] = DataReader::RawF32(pointsAt + 4 * i);
    }
    physics.pointCount = static_cast<int32_t>(points);
    *next = pointsAt + 8 * points;
    return true;
}

// The code index of an action list's first action; -1 for a list without
// actions.
bool ReadActionCode(const DataReader& reader, uint32_t list, int32_t* code, const char* what)
{
    uint32_t count = 0;
    uint32_t entries = 0;
    *code = -1;
    if (!reader.List(list, &count, &entries, what))
        return false;
    if (count == 0)
        return true;
    // Only the first action is looked at. Its code index is word 8, 32 bytes into the action
    // record.
    const uint32_t action = DataReader::RawU32(entries);
    return reader.I32(action + 4 * OBJECT_ACTION_CODE_WORD, code, what);
}

// Events are a list of lists: the position in the outer list is the event type, and each inner
// list holds the offsets of that type's event records. A record is its subtype word followed by
// the offset of its action list.
bool ReadEvents(const DataReader& reader, uint32_t at, CObject* object, const char* what)
{
    uint32_t typeCount = 0;
    uint32_t types = 0;
    if (!reader.List(at, &typeCount, &types, what))
        return false;
    for (uint32_t type = 0; type < typeCount; ++type) {
        uint32_t eventCount = 0;
        uint32_t events = 0;
        if (!reader.List(DataReader::RawU32(types + 4 * type), &eventCount, &events, what))
            return false;
        for (uint32_t e = 0; e < eventCount; ++e) {
            const uint32_t record = DataReader::RawU32(events + 4 * e);
            int32_t subtype = 0;
            int32_t code = -1;
            if (!reader.I32(record, &subtype, what) || !ReadActionCode(reader, record + 4, &code, what))
                return false;
            // An event whose list has no action, or whose code index is negative, is still added,
            // with a null code.
            object->AddEvent(static_cast<int32_t>(type), subtype,
                             new CObjectEvent(code >= 0 ? new CCode(code, 0) : nullptr, object->m_index));
        }
    }
    return true;
}

// Fills an object from its eight head words, then from the physics block if the version has one,
// then from the events. A failure can leave the object half filled; the caller deletes it.
bool ReadObject(const DataReader& reader, uint32_t record, CObject* object)
{
    char what[32];
    snprintf(what, sizeof what, "object %d", object->m_index);
    const char* name = nullptr;
    if (!reader.Range(record, 4ull * kRecordHead, what) || !reader.Text(DataReader::RawU32(record), &name, what))
        return false;
    object->SetName(name);
    const uint32_t sprite = DataReader::RawU32(record + 4);
    // 0x80000005 sets the flag and gives sprite 5. 0xFFFFFFFF has bits 28-30 set, so it does not
    // set the flag and stays -1.
    if ((sprite & 0xF0000000u) == 0x80000000u)
        s_spriteTopBit = true;
    // Bits 28-30 clear: the index is the low 31 bits; otherwise the whole
    // word (so -1 stays -1).
    object->m_spriteIndex =
        ((sprite >> 28) & 7) == 0 ? static_cast<int32_t>(sprite & 0x7FFFFFFF) : static_cast<int32_t>(sprite);
    // Collisions are on until object_set_collisions turns them off.
    uint32_t flags = GAME_OBJECT_FLAG_COLLISIONS;
    if (DataReader::RawU32(record + 8) != 0)
        flags |= GAME_OBJECT_FLAG_VISIBLE;
    if (DataReader::RawU32(record + 12) != 0)
        flags |= GAME_OBJECT_FLAG_SOLID;
    if (DataReader::RawU32(record + 20) != 0)
        flags |= GAME_OBJECT_FLAG_PERSISTENT;
    object->m_flags = flags;
    object->m_depth = DataReader::RawI32(record + 16);
    const int32_t parent = DataReader::RawI32(record + 24);
    // Anything outside 0 .. 99999 is stored as -1, so a loaded object has either a possible object
    // index or no parent.
    object->m_parentIndex = parent >= 0 && parent < kFirstInstanceId ? parent : -1;
    object->m_maskIndex = DataReader::RawI32(record + 28);
    uint32_t next = record + 4 * kRecordHead;
    // The block exists only from version 6, so the header has to be read before this chunk. The
    // same variable goes in as the block's start and comes back as the events' start.
    if (Header.version >= 6 && !ReadPhysics(reader, next, Header.version, object, &next, what))
        return false;
    return ReadEvents(reader, next, object, what);
}

}  // namespace

void Object_Reset()
{
    ObjectIndexMap.Clear(HashClearMode::Delete);
    s_objectCount = 0;
    s_spriteTopBit = false;
}

bool Object_AnySpriteTopBit()
{
    return s_spriteTopBit;
}

bool OBJT_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("OBJT");
    uint32_t count = 0;
    uint32_t offsets = 0;
    if (!reader.ChunkList(payload, length, &count, &offsets))
        return false;
    // Empty slots are counted too: with 10 slots of which 2 are empty, the next added object gets
    // index 10.
    s_objectCount = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataReader::RawU32(offsets + 4 * i);
        if (record == 0)
            continue;
        auto* object = new CObject(static_cast<int32_t>(i), nullptr);
        // The object enters the map only once it is complete, so a failed one must be deleted
        // here. Objects read before it stay in the map.
        if (!ReadObject(reader, record, object)) {
            delete object;
            return false;
        }
        ObjectIndexMap.Insert(static_cast<int32_t>(i), object);
    }
    // Every walk up the parents (inheritance, instance lists, ancestry
    // tests) needs the chain to end.
    const int32_t cycle = Object_FindParentCycle();
    if (cycle >= 0) {
        GameData_Fail("OBJT", "object %d (%s): its parents form a loop", cycle, Object_GetName(cycle));
        return false;
    }
    Object_LinkAll();
    return true;
}

int32_t Object_FindParentCycle()
{
    for (int32_t index = 0; index < s_objectCount; ++index) {
        const CObject* object = ObjectIndexMap_Find(index);
        if (object == nullptr)
            continue;
        // Parents from 100000 up name no object and end the chain, as when
        // linking. A chain still going after as many steps as there are
        // objects has come back to an object it passed.
        int32_t steps = 0;
        for (int32_t parent = object->m_parentIndex; parent >= 0 && parent < kFirstInstanceId;) {
            const CObject* walk = ObjectIndexMap_Find(parent);
            if (walk == nullptr)
                break;
            // The first test catches a loop through the starting object. The step limit catches a
            // loop further up: with 3 objects, 0 -> 1 -> 2 -> 1 never returns to 0, but the fourth
            // step exceeds 3 and 0 is reported.
            if (walk == object || ++steps > s_objectCount)
                return index;
            parent = walk->m_parentIndex;
        }
    }
    return -1;
}

void Object_LinkAll()
{
    // All links are cleared before any is set. In a single pass, a parent visited after its child
    // would wipe the child just inserted.
    ForEachObject([](CObject* object) {
        object->m_parent = nullptr;
        object->m_children.Init();
    });
    ForEachObject([](CObject* object) {
        CObject* parent = object->m_parentIndex >= 0 && object->m_parentIndex < kFirstInstanceId
                              ? ObjectIndexMap_Find(object->m_parentIndex)
                              : nullptr;
        if (parent != nullptr) {
            object->m_parent = parent;
            parent->m_children.Insert(object->m_index, object);
        }
    });
    const int64_t start = Timing_Time();
    // Runs after the linking pass, as inheriting needs the parent links to be in place.
    ForEachObject([](CObject* object) { object->InheritParentEvents(); });
    ReleaseConsole->Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(Timing_Time() - start));
}

int32_t Object_Add()
{
    // Deleting does not lower the count, so the index of a deleted object is not handed out again
    // until the table is reset.
    const int32_t index = s_objectCount;
    char name[32];
    snprintf(name, sizeof name, "__newobject%d", index);
    auto* object = new CObject(index, name);
    object->m_flags = GAME_OBJECT_FLAG_VISIBLE | GAME_OBJECT_FLAG_COLLISIONS;
    ObjectIndexMap.Insert(index, object);
    s_objectCount = index + 1;
    return index;
}

// The object leaves the map first so that the walks below do not reach it, but it must stay alive
// until no other object links to it.
bool Object_Delete(int32_t index)
{
    CObject* object = ObjectIndexMap_Find(index);
    if (object == nullptr)
        return false;
    ObjectIndexMap.Remove(index);
    // Its heirs lose what they inherited from it.
    ForEachObject([object](CObject* other) {
        if (other->m_parent == object)
            other->m_parent = nullptr;
        // Done for every object, not just direct children, because a grandchild may hold events
        // that came down through the deleted object. The last walk gives back what the remaining
        // ancestors still provide.
        other->RemoveInheritedEvents();
    });
    object->m_children.Init();
    delete object;
    ForEachObject([](CObject* other) { other->InheritParentEvents(); });
    return true;
}

bool Object_IsValid(int32_t index)
{
    return ObjectIndexMap_Find(index) != nullptr;
}

int32_t Object_FindByName(const char* name)
{
    if (name == nullptr)
        return -1;
    int32_t found = -1;
    // The walk cannot stop early, so the found < 0 test keeps the first match. With duplicate
    // names that need not be the lowest index. The comparison is case-sensitive.
    ForEachObject([&](CObject* object) {
        if (found < 0 && object->m_name != nullptr && strcmp(object->m_name, name) == 0)
            found = object->m_index;
    });
    return found;
}

// One past the highest index in use, so a loop up to it must expect indices without an object:
// after deleting one of 10 objects it still answers 10.
int32_t Object_Count()
{
    return s_objectCount;
}

bool Object_Prepare()
{
    TraceConsole->Output("Preparing %d objects:\n", s_objectCount);
    return true;
}

void Object_ClearAllInstanceLists()
{
    ForEachObject([](CObject* object) {
        object->m_instances.Clear<ListClearMode::Keep>();
        object->m_withInstances.Clear<ListClearMode::Keep>();
    });
}

// The same as a reset, so it also clears the sprite top-bit flag.
void Object_FreeAll()
{
    Object_Reset();
}
