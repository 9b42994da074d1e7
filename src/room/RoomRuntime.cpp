// The run-time side of a room: its instance lists, the instances made from
// its asset's records, and the purge and reactivation of instances.
#include <algorithm>

#include "data/GameDataBlock.h"
#include "data/Header.h"
#include "instance/CollisionTree.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "instance/ObjectLists.h"
#include "physics/PhysicsObject.h"
#include "room/Layer.h"
#include "room/Room.h"
#include "room/RunRoomSwitch.h"
#include "vm/Code.h"
#include "vm/CodeTable.h"
#include "vm/EventContext.h"
#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"
#include "vm/ScopedRestore.h"

namespace {

// The ids given to the last instance and the last tile made at run time.
int32_t s_lastInstanceId = 0;
// Not the last tile id by itself: Room_LastTileId raises it to the data file's number when that is
// higher, so 0 is a valid starting value.
int32_t s_lastTileId = 0;

// More instances destroyed between two purges than this rebuild the
// collision tree instead of removing each.
constexpr int32_t kTreeRebuildAfter = 250;

// Takes the instance out of the instance-id table when the table holds this
// instance under its id (a copy elsewhere may hold the same id).
void ForgetId(CInstance* instance)
{
    if (InstanceIdMap_Find(instance->m_id) == instance)
        InstanceIdMap.Remove(instance->m_id);
}

// Does nothing when the table already gives this instance for its id. An id held by another
// instance goes through Insert with the new one.
void EnterId(CInstance* instance)
{
    if (InstanceIdMap_Find(instance->m_id) != instance)
        InstanceIdMap.Insert(instance->m_id, instance);
}

}  // namespace

// Takes the last id used, not the next one free: after a call with 100000, Room_NextInstanceId
// returns 100001.
void Room_SetLastInstanceId(int32_t id)
{
    s_lastInstanceId = id;
}

int32_t Room_NextInstanceId()
{
    return ++s_lastInstanceId;
}

void Room_StartTileIds()
{
    s_lastTileId = 0;
}

int32_t Room_LastTileId()
{
    // Tile ids follow the highest the data file gave out.
    return std::max(s_lastTileId, Header.lastTileId);
}

// Stores the raised number, so ids stay above those of the data file. With Header.lastTileId at
// 500 and a fresh start at 0, the first call gives 501 and the second 502.
int32_t Room_NextTileId()
{
    s_lastTileId = Room_LastTileId() + 1;
    return s_lastTileId;
}

// A number below the data file's highest does not lower the ids, since Room_LastTileId takes the
// larger. CRoom::LoadFromBuffer uses this to take back the id that AddRuntimeTile drew for a
// loaded tile.
void Room_SetLastTileId(int32_t id)
{
    s_lastTileId = id;
}

int32_t Room_LastInstanceId()
{
    return s_lastInstanceId;
}

// The current room's instances are in the global list, those of any other room in its own stored
// list. The answer changes when Run_Room changes, so don't keep the reference across a room
// switch.
RoomInstanceList& CRoom::ActiveList()
{
    return Run_Room == this ? RoomActiveInstances : storedActive;
}

RoomInstanceList& CRoom::DeactivatedList()
{
    return Run_Room == this ? RoomDeactivatedInstances : storedDeactivated;
}

// The records come from source, while the instances, their layers and the id list belong to this
// room. Records with a negative object index are skipped, so newInstanceCount can end below the
// number of records.
void CRoom::CreateInstances(const CRoom* source)
{
    // Reset before the early return, so a source without records leaves a null list and a count of
    // 0 instead of the ids of an earlier call.
    MemFree(newInstanceIds);
    newInstanceIds = nullptr;
    newInstanceCount = 0;
    // Counts skipped records too. This upper bound is what lets PlaceCreated append an id without
    // checking the capacity.
    const int32_t total = source->instances.count + source->addedInstanceCount;
    if (total <= 0)
        return;
    const size_t size = sizeof(int32_t) * static_cast<size_t>(total);
    newInstanceIds = static_cast<int32_t*>(MEM_ALLOC(size));
    if (newInstanceIds == nullptr)
        FatalOutOfMemory(size);
    for (int32_t n = 0; n < source->instances.count; ++n) {
        // The loader checked that every record lies whole inside the file.
        const uint32_t record = source->instances.records[n];
        const int32_t objectIndex = DataReader::RawI32(record + 8);
        if (objectIndex < 0)
            continue;
        const float x = static_cast<float>(DataReader::RawI32(record));
        const float y = static_cast<float>(DataReader::RawI32(record + 4));
        const int32_t id = DataReader::RawI32(record + 12);
        CInstance* instance = Instance_Create(x, y, id, objectIndex, true);
        // The constant counts 32-bit words, hence the factor 4 to reach a byte offset like the
        // plain ones used for the other fields.
        instance->m_creationCode = CodeTable_Get(DataReader::RawI32(record + 4 * ROOM_INSTANCE_CREATION_CODE_WORD));
        instance->m_preCreationCode =
            CodeTable_Get(DataReader::RawI32(record + 4 * ROOM_INSTANCE_PRE_CREATION_CODE_WORD));
        // The scales and the angle are filled in before PlaceCreated, so the collision tree and
        // the physics object are handed an instance that already has them.
        instance->m_imageXScale = DataReader::RawF32(record + 20);
        instance->m_imageYScale = DataReader::RawF32(record + 24);
        instance->m_imageSpeed = DataReader::RawF32(record + 28);
        instance->m_imageIndex = static_cast<float>(DataReader::RawI32(record + 32));
        // The top byte is the alpha and the lower three are the blend colour: 0x80FFFFFF gives
        // blend 0xFFFFFF and alpha 128 / 255, about 0.5.
        const uint32_t colour = DataReader::RawU32(record + 36);
        instance->m_imageBlend = colour & 0xFFFFFF;
        instance->m_imageAlpha = static_cast<float>(colour >> 24) / 255.0f;
        instance->m_imageAngle = DataReader::RawF32(record + 40);
        instance->UpdateSimpleDraw();
        PlaceCreated(instance);
    }
    // Then the records added at run time, which carry a place and an
    // object only.
    for (int32_t n = 0; n < source->addedInstanceCount; ++n) {
        const RoomInstanceRecord& record = source->addedInstances[n];
        if (record.object < 0)
            continue;
        PlaceCreated(Instance_Create(record.x, record.y, record.id, record.object, true));
    }
}

// Needs newInstanceIds allocated with a free slot, as CreateInstances leaves it.
void CRoom::PlaceCreated(CInstance* instance)
{
    const ScopedRestore object(CurrentEventContext.index, instance->m_objectIndex);
    ActiveList().InsertByDepth(instance);
    EnterId(instance);
    Layer_AddInstance(this, instance);
    CollisionTree_AddInstance(instance);
    PhysicsObject_CreateForInstance(instance, physicsWorld);
    // Ids are kept in record order, not in the depth order of the active list.
    newInstanceIds[newInstanceCount++] = instance->m_id;
}

// Unlike PlaceCreated, this draws a fresh id and leaves newInstanceIds alone. The physics object
// is made here because AddExistingInstance makes none.
CInstance* CRoom::AddInstance(float x, float y, int32_t objectIndex)
{
    CInstance* instance = Instance_Create(x, y, Room_NextInstanceId(), objectIndex, true);
    AddExistingInstance(instance);
    PhysicsObject_CreateForInstance(instance, physicsWorld);
    return instance;
}

void CRoom::AddExistingInstance(CInstance* instance)
{
    ActiveList().InsertByDepth(instance);
    EnterId(instance);
    Layer_AddInstance(this, instance);
    // An object whose ancestor is asked about by collisions is asked about
    // too.
    if (CObject* object = instance->m_object) {
        constexpr uint32_t kTakesPart = GAME_OBJECT_FLAG_IN_COLLISION_PAIR | GAME_OBJECT_FLAG_QUERIED;
        // An object with either flag needs no walk. Once the walk has flagged an object, its later
        // instances skip it as well.
        if ((object->m_flags & kTakesPart) == 0) {
            // The nearest flagged ancestor settles it. If C descends from B and B from A, and only
            // A is flagged, adding a C flags C and leaves B as it was.
            for (const CObject* ancestor = object->m_parent; ancestor != nullptr; ancestor = ancestor->m_parent) {
                if ((ancestor->m_flags & kTakesPart) != 0) {
                    object->m_flags |= GAME_OBJECT_FLAG_QUERIED;
                    break;
                }
            }
        }
    }
    CollisionTree_AddInstance(instance);
}

// Goes by list membership, not by the deactivated flag. The instance stays alive, and its layer
// and id table entries are untouched.
void CRoom::UnlinkInstance(CInstance* instance)
{
    if (!DeactivatedList().Remove(instance))
        ActiveList().Remove(instance);
}

// Frees the instance, so the caller's pointer is dead afterwards. The layer and the id lookup come
// first because both still need the live instance.
void CRoom::RemoveInstance(CInstance* instance)
{
    Layer_RemoveInstance(this, instance);
    ForgetId(instance);
    if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0)
        DeactivatedList().Remove(instance);
    else
        ActiveList().Remove(instance);
    Instance_Delete(instance);
}

void CRoom::ClearActiveInstances()
{
    RoomInstanceList& list = ActiveList();
    // Each pass unlinks the head, so the loop ends when the list is empty and needs no saved next
    // pointer.
    while (CInstance* instance = list.first) {
        Layer_RemoveInstance(this, instance);
        ForgetId(instance);
        list.Remove(instance);
        Instance_Delete(instance);
    }
}

void CRoom::ClearInactiveInstances()
{
    RoomInstanceList& list = DeactivatedList();
    while (CInstance* instance = list.first) {
        Layer_RemoveInstance(this, instance);
        ForgetId(instance);
        list.Remove(instance);
        Instance_Delete(instance);
    }
}

// Walks the active list only and deletes nothing; each persistent instance is both self and other
// of its clean-up event.
void CRoom::CleanUpPersistentInstances()
{
    CInstance* next = nullptr;
    for (CInstance* instance = ActiveList().first; instance != nullptr; instance = next) {
        // Read before the event, which runs game code that may relink this instance.
        next = instance->m_nextInRoom;
        if ((instance->m_instanceFlags & INSTANCE_PERSISTENT) != 0)
            PerformInstanceEvent(instance, instance, EV_CLEANUP, 0);
    }
}

void CRoom::RemoveDestroyedInstances()
{
    // After mass destruction one rebuild is cheaper than hundreds of
    // removals from the tree.
    const bool rebuild = CollisionTree_InUse() && InstancesDestroyedSincePurge > kTreeRebuildAfter;
    // Dropped before the purge and rebuilt after it, so the new tree is made from what remains. At
    // 250 destroyed instances the tree is kept, at 251 it is rebuilt.
    if (rebuild)
        CollisionTree_Delete();
    if (InstancesDestroyedSincePurge > 0) {
        RoomInstanceList& list = ActiveList();
        CInstance* next = nullptr;
        for (CInstance* instance = list.first; instance != nullptr; instance = next) {
            // Must be read before Instance_Delete, after which the instance's link is gone.
            next = instance->m_nextInRoom;
            if ((instance->m_instanceFlags & INSTANCE_DESTROYED) == 0)
                continue;
            Layer_RemoveInstance(this, instance);
            ForgetId(instance);
            list.Remove(instance);
            Instance_Delete(instance);
        }
    }
    if (rebuild)
        CollisionTree_Rebuild(false);
    InstancesDestroyedSincePurge = 0;
}

// Brings the lists into line with the deactivated flags, which are set elsewhere. The first pass
// moves instances whose flag was cleared back to the active list, and the second moves flagged
// ones out. An instance moved by the first pass is met again by the second and stays, its flag
// being clear.
void CRoom::ReactivateInstances()
{
    RoomInstanceList& active = ActiveList();
    RoomInstanceList& deactivated = DeactivatedList();
    CInstance* next = nullptr;
    for (CInstance* instance = deactivated.first; instance != nullptr; instance = next) {
        // Saved first, because joining the other list overwrites the link.
        next = instance->m_nextInRoom;
        if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0)
            continue;
        deactivated.Remove(instance);
        // The active list is kept by depth, so the instance is inserted at its place; the
        // deactivated list below is simply appended to.
        active.InsertByDepth(instance);
        if (instance->m_object != nullptr)
            Object_AddInstance(instance->m_object, instance);
        Layer_ReorderInstance(this, instance);
    }
    for (CInstance* instance = active.first; instance != nullptr; instance = next) {
        next = instance->m_nextInRoom;
        if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) == 0)
            continue;
        active.Remove(instance);
        deactivated.Append(instance);
        if (instance->m_object != nullptr)
            Object_RemoveInstance(instance->m_object, instance);
        Layer_ReorderInstance(this, instance);
    }
}

// Moves all the backgrounds by one step per call, hidden ones included. Positions are not wrapped:
// with hspeed 2, x goes from 0 to 60 in 30 calls.
void CRoom::ScrollBackgrounds()
{
    for (RoomBackground& background : backgrounds) {
        background.x += background.hspeed;
        background.y += background.vspeed;
    }
}
