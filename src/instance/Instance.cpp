// A game instance's operations: building and teardown, attaching to an
// object, object changes, copying, and the setters that keep the derived
// state (bounding-box flag, simple-draw flag, path state) in step.
#include "instance/Instance.h"

#include <algorithm>

#include "data/GameDataFile.h"
#include "data/Header.h"
#include "data/SkeletonInstance.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "instance/CollisionTree.h"
#include "instance/FramePasses.h"
#include "instance/ObjectLists.h"
#include "vm/GameObject.h"
#include "vm/ObjectBase.h"
#include "vm/PendingInstanceList.h"

// Builds, changes, copies and tears down instances, keeping their flags, object lists and
// collision tree entry in step with their fields. Creation takes an object's settings through
// AttachToObject. A later object change has two steps: SetObjectIndex swaps the settings and
// queues the instance, and RelinkLists then moves it between lists. Setters that alter the box
// mark it dirty and queue a tree update, while those for scale, angle, alpha and blend also
// recompute the simple-draw flag. Path and skeleton state are separate allocations that teardown
// releases before the instance itself.
int32_t InstancesDestroyedSincePurge = 0;

namespace {

// All three flags are cleared first, so nothing carries over from the former object: an instance
// going from a solid object to a non-solid one loses INSTANCE_SOLID.
void TakeObjectFlags(CInstance* instance, const CObject* object)
{
    constexpr uint32_t taken = INSTANCE_SOLID | INSTANCE_VISIBLE | INSTANCE_PERSISTENT;
    instance->m_instanceFlags &= ~taken;
    if ((object->m_flags & GAME_OBJECT_FLAG_SOLID) != 0)
        instance->m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
    if ((object->m_flags & GAME_OBJECT_FLAG_VISIBLE) != 0)
        instance->m_instanceFlags |= INSTANCE_VISIBLE;
    if ((object->m_flags & GAME_OBJECT_FLAG_PERSISTENT) != 0)
        instance->m_instanceFlags |= INSTANCE_PERSISTENT;
}

}  // namespace

CInstance* Instance_Create(float x, float y, int32_t id, int32_t objectIndex, bool joinLists)
{
    // A negative instance count is treated as 0 slots.
    const int32_t slotCount = GameData.instanceCount > 0 ? GameData.instanceCount : 0;
    auto* instance = new CInstance(id, objectIndex, slotCount);
    instance->m_creationStamp = EventCounter;
    instance->AttachToObject(objectIndex, joinLists);
    // Written straight to the fields, so start, previous and current position agree from the
    // beginning. No tree update is queued here; the one for a new instance comes from
    // AttachToObject, when the object is found.
    instance->m_x = instance->m_xStart = instance->m_xPrevious = x;
    instance->m_y = instance->m_yStart = instance->m_yPrevious = y;
    instance->m_instanceFlags |= INSTANCE_SIMPLE_DRAW;
    ObjectTable_Add(instance);
    return instance;
}

void Instance_Delete(CInstance* instance)
{
    if (instance == nullptr)
        return;
    // The tree and the object's lists hold pointers to the instance, so it leaves them while it is
    // still whole.
    CollisionTree_RemoveInstance(instance);
    if (instance->m_object != nullptr)
        Object_RemoveInstance(instance->m_object, instance);
    MemFree(instance->m_pathState);
    instance->m_pathState = nullptr;
    instance->FreeSkeletonInstance();
    ObjectTable_Remove(instance);
    // The destructor takes it off the pending lists.
    delete instance;
}

void Instance_MarkDestroyed(CInstance* instance)
{
    // A second call must not count the instance again, or InstancesDestroyedSincePurge would
    // exceed the number of flagged instances.
    if ((instance->m_instanceFlags & INSTANCE_DESTROYED) != 0)
        return;
    instance->m_instanceFlags |= INSTANCE_DESTROYED;
    ++InstancesDestroyedSincePurge;
}

void CInstance::AttachToObject(int32_t objectIndex, bool joinLists)
{
    // The old lists must be left before m_object is overwritten, since that pointer is the way to
    // reach them.
    if (m_object != nullptr)
        Object_RemoveInstance(m_object, this);
    // A negative index becomes object 0, so -5 attaches to object 0 if there is one.
    m_objectIndex = objectIndex < 0 ? 0 : objectIndex;
    m_object = ObjectIndexMap_Find(m_objectIndex);
    // With no such object the instance joins no lists and keeps its mask, depth, flags and sprite.
    if (m_object == nullptr)
        return;
    if (joinLists)
        Object_AddInstance(m_object, this);
    m_maskIndex = m_object->m_maskIndex;
    m_depth = static_cast<float>(m_object->m_depth);
    TakeObjectFlags(this, m_object);
    SetSpriteIndex(m_object->m_spriteIndex);
    // SetSpriteIndex returns early when the sprite stays the same, but the mask may still have
    // changed, so the box is marked and queued here regardless.
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionTree_QueueUpdate(this);
}

// The object's lists stay untouched until RelinkLists. Meanwhile a walk over the new object finds
// the instance through the changedObject list, which is matched on m_objectIndex. Unlike
// AttachToObject, a negative index is stored as it is.
void CInstance::SetObjectIndex(int32_t objectIndex)
{
    PendingInstanceLists& pending = PendingInstanceList();
    PendingInstanceList_AddUnique(pending.changedObject, this);
    m_objectIndex = objectIndex;
    // Only the first change is remembered. Going from A to B to C before a relink keeps A, because
    // A's lists still hold the instance and B's never did.
    if (m_previousObject == nullptr)
        m_previousObject = m_object;
    m_object = ObjectIndexMap_Find(objectIndex);
    if (m_object == nullptr)
        return;
    m_maskIndex = m_object->m_maskIndex;
    // When g_IsVersion2Runtime is set, the instance keeps its own depth and so needs no
    // depth-change entry either.
    if (!g_IsVersion2Runtime)
        m_depth = static_cast<float>(m_object->m_depth);
    TakeObjectFlags(this, m_object);
    SetSpriteIndex(m_object->m_spriteIndex);
    if (!g_IsVersion2Runtime)
        PendingInstanceList_AddUnique(pending.depthChanged, this);
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
}

void CInstance::RelinkLists()
{
    if (m_previousObject != nullptr) {
        Object_RemoveInstance(m_previousObject, this);
        m_previousObject = nullptr;
    }
    if (m_object != nullptr)
        Object_AddInstance(m_object, this);
    // Taking the instance out and inserting it again moves it to the place its present depth calls
    // for. Insertion depends on Remove succeeding, so an instance that was not in the active list
    // is not added to it.
    if ((m_instanceFlags & INSTANCE_DEACTIVATED) == 0 && RoomActiveInstances.Remove(this))
        RoomActiveInstances.InsertByDepth(this);
}

void CInstance::CopyFrom(const CInstance* other, bool joinLists)
{
    if (m_object != nullptr)
        Object_RemoveInstance(m_object, this);
    m_rememberedFrameCount = -1.0f;
    // The id is copied too, so both instances carry the same one until a caller changes it. The
    // sprite and frame are written directly because SetSpriteIndex could reset the frame.
    m_id = other->m_id;
    m_spriteIndex = other->m_spriteIndex;
    m_imageIndex = other->m_imageIndex;
    m_imageSpeed = other->m_imageSpeed;
    m_imageXScale = other->m_imageXScale;
    m_imageYScale = other->m_imageYScale;
    m_imageAngle = other->m_imageAngle;
    m_imageAlpha = other->m_imageAlpha;
    m_imageBlend = other->m_imageBlend;
    m_maskIndex = other->m_maskIndex;
    m_depth = other->m_depth;
    m_x = other->m_x;
    m_y = other->m_y;
    m_xStart = other->m_xStart;
    m_yStart = other->m_yStart;
    m_xPrevious = other->m_xPrevious;
    m_yPrevious = other->m_yPrevious;
    m_direction = other->m_direction;
    m_speed = other->m_speed;
    m_friction = other->m_friction;
    m_gravityDirection = other->m_gravityDirection;
    m_gravity = other->m_gravity;
    m_hspeed = other->m_hspeed;
    m_vspeed = other->m_vspeed;
    m_bboxLeft = other->m_bboxLeft;
    m_bboxTop = other->m_bboxTop;
    m_bboxRight = other->m_bboxRight;
    m_bboxBottom = other->m_bboxBottom;
    m_objectIndex = other->m_objectIndex;
    m_object = other->m_object;
    FreeSkeletonInstance();
    // The skeleton state is duplicated, not shared, so that freeing it on one instance leaves the
    // other's intact.
    if (other->m_skeleton != nullptr) {
        m_skeleton = new CSkeletonInstance(nullptr);
        m_skeleton->CopyFrom(other->m_skeleton);
    }
    if (joinLists && m_object != nullptr)
        Object_AddInstance(m_object, this);
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n)
        m_alarms[n] = other->m_alarms[n];
    // User variables: the slot array, then the member map.
    const int32_t slots = m_slotCount < other->m_slotCount ? m_slotCount : other->m_slotCount;
    // Only slots that both arrays have are copied: with 4 here and 6 in the other, the first 4.
    if (m_slots != nullptr && other->m_slots != nullptr) {
        for (int32_t i = 0; i < slots; ++i)
            m_slots[i] = other->m_slots[i];
    }
    CopyMembers(const_cast<CInstance*>(other));
    // The tree entry is the instance's own, not the other's.
    m_instanceFlags =
        (other->m_instanceFlags & ~INSTANCE_IN_COLLISION_TREE) | (m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    // The box edges were copied along with the dirty flag, so a tree update is queued only when
    // the other's box was itself out of date.
    if ((m_instanceFlags & INSTANCE_BBOX_DIRTY) != 0)
        CollisionTree_QueueUpdate(this);
    if (other->m_pathState != nullptr) {
        const InstancePathState* from = other->m_pathState;
        // PathState makes the block if this instance has none yet.
        InstancePathState* to = PathState();
        to->pathIndex = from->pathIndex;
        to->pathPosition = std::clamp(from->pathPosition, 0.0f, 1.0f);
        to->pathPositionPrevious = from->pathPositionPrevious;
        to->pathSpeed = from->pathSpeed;
        to->pathScale = from->pathScale;
        to->pathOrientation = from->pathOrientation;
        to->pathEndAction = from->pathEndAction;
        to->timelineIndex = from->timelineIndex;
        to->timelinePositionPrevious = from->timelinePositionPrevious;
        to->timelinePosition = from->timelinePosition;
        to->timelineSpeed = from->timelineSpeed;
    }
    m_creationCode = other->m_creationCode;
    m_preCreationCode = other->m_preCreationCode;
    m_layerId = other->m_layerId;
}

void CInstance::SetPosition(float x, float y)
{
    // An unchanged position costs no tree update. The start and previous positions are not touched
    // by a move.
    if (x == m_x && y == m_y)
        return;
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    m_x = x;
    m_y = y;
    CollisionTree_QueueUpdate(this);
}

void CInstance::SetSpriteIndex(int32_t index)
{
    if (index == m_spriteIndex)
        return;
    m_rememberedFrameCount = -1.0f;
    m_spriteIndex = index;
    // The old skeleton state goes before the frame check, which must count the new sprite's
    // frames. With 4 frames, index 3.9 truncates to 3 and is kept, while 7.5 truncates to 7 and
    // resets to 0.
    FreeSkeletonInstance();
    // An index naming no sprite has 0 frames, so the frame resets.
    if (static_cast<int32_t>(m_imageIndex) >= GetImageNumber())
        m_imageIndex = 0.0f;
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionTree_QueueUpdate(this);
}

void CInstance::SetMaskIndex(int32_t index)
{
    if (index == m_maskIndex)
        return;
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    m_maskIndex = index;
    CollisionTree_QueueUpdate(this);
}

void CInstance::SetImageAngle(float angle)
{
    if (angle == m_imageAngle)
        return;
    m_imageAngle = angle;
    // Must follow the write to the field, since the flag is worked out from the stored values.
    UpdateSimpleDraw();
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionTree_QueueUpdate(this);
}

void CInstance::SetImageXScale(float scale)
{
    if (scale == m_imageXScale)
        return;
    m_imageXScale = scale;
    UpdateSimpleDraw();
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionTree_QueueUpdate(this);
}

void CInstance::SetImageYScale(float scale)
{
    if (scale == m_imageYScale)
        return;
    m_imageYScale = scale;
    UpdateSimpleDraw();
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionTree_QueueUpdate(this);
}

// Alpha and blend do not affect the box, so neither setter marks it dirty or queues a tree update.
void CInstance::SetImageAlpha(float alpha)
{
    m_imageAlpha = alpha;
    UpdateSimpleDraw();
}

void CInstance::SetImageBlend(uint32_t colour)
{
    m_imageBlend = colour;
    UpdateSimpleDraw();
}

void CInstance::UpdateSimpleDraw()
{
    // The comparisons are exact: an angle of 360 clears the flag although it looks like 0, and so
    // does a blend of 0xFFFFFFFF, because bits above the colour count too.
    const bool simple = m_imageXScale == 1.0f && m_imageYScale == 1.0f && m_imageAngle == 0.0f &&
                        m_imageBlend == 0xFFFFFF && m_imageAlpha == 1.0f;
    if (simple)
        m_instanceFlags |= INSTANCE_SIMPLE_DRAW;
    else
        m_instanceFlags &= ~INSTANCE_SIMPLE_DRAW;
}

void CInstance::SetAlarm(int32_t n, int32_t value)
{
    if (n >= 0 && n < INSTANCE_ALARM_COUNT)
        m_alarms[n] = value;
}

int32_t CInstance::GetAlarm(int32_t n) const
{
    return n >= 0 && n < INSTANCE_ALARM_COUNT ? m_alarms[n] : -1;
}

float CInstance::GetImageIndex()
{
    return SkeletonInstance_ImageIndex(this);
}

int32_t CInstance::GetImageNumber() const
{
    const CSprite* sprite = Sprite_Get(m_spriteIndex);
    if (sprite == nullptr)
        return 0;
    if (sprite->kind != SPRITE_SKELETON)
        return sprite->frameCount;
    // The state is a cache of the sprite's: made here when first needed.
    const CSkeletonInstance* skeleton = const_cast<CInstance*>(this)->GetSkeletonInstance();
    const int32_t count = skeleton != nullptr ? static_cast<int32_t>(skeleton->GetTrackFrameCount(sprite, 0)) : 0;
    // A missing state or an empty track gives 1 instead of 0, which keeps frame 0 valid and sets
    // the sprite apart from a missing one.
    return count > 0 ? count : 1;
}

CSkeletonInstance* CInstance::GetSkeletonInstance()
{
    return SkeletonInstance_Of(this);
}

void CInstance::FreeSkeletonInstance()
{
    SkeletonInstance_Free(this);
}

void CInstance::SetDeactivated(bool on)
{
    const uint32_t before = m_instanceFlags;
    // Back in the room: its box may have moved while it was away.
    if (!on && (before & INSTANCE_DEACTIVATED) != 0)
        CollisionTree_QueueUpdate(this);
    if (on)
        m_instanceFlags |= INSTANCE_DEACTIVATED;
    else
        m_instanceFlags &= ~INSTANCE_DEACTIVATED;
    // Queued on a change in either direction, despite the list's name; repeating the present state
    // queues nothing. Moving between the room's active and deactivated lists is not done here.
    if (before != m_instanceFlags)
        PendingInstanceList_AddUnique(PendingInstanceList().reactivated, this);
}

InstancePathState* CInstance::PathState()
{
    if (m_pathState == nullptr) {
        // The block belongs to the instance and is released with MemFree in Instance_Delete.
        // Callers use the returned pointer without a null check, so a failed allocation has to be
        // fatal.
        m_pathState = static_cast<InstancePathState*>(MEM_ALLOC_CLEAR(sizeof(InstancePathState)));
        if (m_pathState == nullptr)
            FatalOutOfMemory(sizeof(InstancePathState));
        m_pathState->Init();
    }
    return m_pathState;
}

// Like the setters below, this goes through PathState, so even writing a default value allocates
// the block.
void CInstance::SetPathIndex(int32_t index)
{
    PathState()->pathIndex = index;
}
void CInstance::SetPathPosition(float position)
{
    // 1.25 is stored as 1 and -0.1 as 0.
    PathState()->pathPosition = std::clamp(position, 0.0f, 1.0f);
}
void CInstance::SetPathPositionPrevious(float position)
{
    PathState()->pathPositionPrevious = std::clamp(position, 0.0f, 1.0f);
}
void CInstance::SetPathSpeed(float speed)
{
    // Stored as given, so a negative speed is kept.
    PathState()->pathSpeed = speed;
}
void CInstance::SetPathScale(float scale)
{
    PathState()->pathScale = scale;
}
void CInstance::SetPathOrientation(float orientation)
{
    PathState()->pathOrientation = orientation;
}
void CInstance::SetPathEndAction(int32_t action)
{
    PathState()->pathEndAction = action;
}
// Only the path's record of its start changes; the instance does not move and its box stays as it
// was.
void CInstance::SetPathStartX(float x)
{
    PathState()->pathStartX = x;
}
void CInstance::SetPathStartY(float y)
{
    PathState()->pathStartY = y;
}
