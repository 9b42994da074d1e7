// An instance's record in a saved game: its id, flags, object, image,
// motion, box, alarms, path and time line, layer and user variables, in
// that order.
#include <algorithm>
#include <initializer_list>

#include "data/GameDataFile.h"
#include "console/Console.h"
#include "instance/BoundingBox.h"
#include "instance/Instance.h"
#include "io/SaveValues.h"
#include "vm/GameObject.h"
#include "vm/IBuffer.h"
#include "vm/MemoryManager.h"
#include "vm/ValueSerialise.h"

namespace {

// A zero or negative count both come out as 0, so the writer's "> 0" test and the loader's "== 0"
// test always agree on whether a record carries user variables.
int32_t GameSlotCount()
{
    return GameData.instanceCount > 0 ? GameData.instanceCount : 0;
}

}  // namespace

// The record has no field tags or lengths: LoadFromBuffer finds each value purely by its place. A
// field added, removed or moved here needs the same change there, with the same width.
void CInstance::SaveToBuffer(IBuffer* buffer)
{
    // The box sides are written further down as plain fields, so a pending change must be worked
    // into them before they are saved.
    if ((m_instanceFlags & INSTANCE_BBOX_DIRTY) != 0)
        BoundingBox_Refresh(this);
    SaveWriter out{buffer};
    out.S32(m_id);
    out.U32(m_instanceFlags);
    out.S32(m_objectIndex);
    out.S32(m_spriteIndex);
    for (float value : {m_imageIndex, m_imageSpeed, m_imageXScale, m_imageYScale, m_imageAngle, m_imageAlpha})
        out.F32(value);
    out.U32(m_imageBlend);
    out.S32(m_maskIndex);
    out.F32(m_depth);
    for (float value : {m_x, m_y, m_xStart, m_yStart, m_xPrevious, m_yPrevious, m_direction, m_speed, m_friction,
                        m_gravityDirection, m_gravity, m_hspeed, m_vspeed})
        out.F32(value);
    for (int32_t value : {m_bboxLeft, m_bboxRight, m_bboxTop, m_bboxBottom})
        out.S32(value);
    // The same bit is already inside the flags word. The loader applies this separate value later,
    // so this one decides.
    out.Bool((m_instanceFlags & INSTANCE_PERSISTENT) != 0);
    for (int32_t alarm : m_alarms)
        out.S32(alarm);
    // Says whether the thirteen path and time line values follow, since an instance may have no
    // path state.
    out.Bool(m_pathState != nullptr);
    if (m_pathState != nullptr) {
        const InstancePathState& path = *m_pathState;
        out.S32(path.pathIndex);
        for (float value :
             {path.pathPosition, path.pathPositionPrevious, path.pathSpeed, path.pathScale, path.pathOrientation})
            out.F32(value);
        out.S32(path.pathEndAction);
        out.F32(path.pathStartX);
        out.F32(path.pathStartY);
        out.S32(path.timelineIndex);
        for (float value : {path.timelinePositionPrevious, path.timelinePosition, path.timelineSpeed})
            out.F32(value);
    }
    out.S32(m_layerId);
    // A game without instance variables writes nothing here, not even a zero count, and the loader
    // skips the count on the same condition.
    if (GameSlotCount() > 0) {
        out.S32(m_slotCount);
        for (int32_t i = 0; i < m_slotCount; ++i)
            WriteValueToBuffer(SlotRef(i), buffer);
    }
}

// False means a short record, an unknown object or an unreadable value. Fields are overwritten as
// they are read, the id before the first check, so after a failure the instance is left partly
// loaded.
bool CInstance::LoadFromBuffer(IBuffer* buffer, bool joinLists)
{
    SaveReader in{buffer};
    m_id = in.S32();
    // Whether the instance is on a layer or in the collision tree is this
    // process's bookkeeping, not the file's.
    const uint32_t kept = INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE;
    const uint32_t flags = in.U32();
    const int32_t objectIndex = in.S32();
    // An instance of an object the game does not have cannot run.
    if (!in.ok || ObjectIndexMap_Find(objectIndex) == nullptr)
        return false;
    // Runs before the remaining fields are read, so the saved values have the last word over
    // anything attaching sets.
    AttachToObject(objectIndex, joinLists);
    // Kept bits come from the live instance as AttachToObject left it, the others from the record.
    // A saved INSTANCE_ON_LAYER bit is ignored if this instance is not on a layer now.
    m_instanceFlags = (flags & ~kept) | (m_instanceFlags & kept);
    m_rememberedFrameCount = -1.0f;
    m_spriteIndex = in.S32();
    for (float* value : {&m_imageIndex, &m_imageSpeed, &m_imageXScale, &m_imageYScale, &m_imageAngle, &m_imageAlpha})
        *value = in.F32();
    m_imageBlend = in.U32();
    m_maskIndex = in.S32();
    m_depth = in.F32();
    // Written straight to the fields: SetSpeed or SetHSpeed would recompute the other motion pair,
    // and both pairs are in the record.
    for (float* value : {&m_x, &m_y, &m_xStart, &m_yStart, &m_xPrevious, &m_yPrevious, &m_direction, &m_speed,
                         &m_friction, &m_gravityDirection, &m_gravity, &m_hspeed, &m_vspeed})
        *value = in.F32();
    for (int32_t* value : {&m_bboxLeft, &m_bboxRight, &m_bboxTop, &m_bboxBottom})
        *value = in.S32();
    if (in.Bool())
        m_instanceFlags |= INSTANCE_PERSISTENT;
    else
        m_instanceFlags &= ~INSTANCE_PERSISTENT;
    for (int32_t& alarm : m_alarms)
        alarm = in.S32();
    if (in.Bool()) {
        InstancePathState& path = *PathState();
        path.pathIndex = in.S32();
        // A saved position of 1.5 loads as 1, which keeps the 0 to 1 range AdvancePath works in.
        path.pathPosition = std::clamp(in.F32(), 0.0f, 1.0f);
        path.pathPositionPrevious = std::clamp(in.F32(), 0.0f, 1.0f);
        for (float* value : {&path.pathSpeed, &path.pathScale, &path.pathOrientation})
            *value = in.F32();
        path.pathEndAction = in.S32();
        path.pathStartX = in.F32();
        path.pathStartY = in.F32();
        path.timelineIndex = in.S32();
        for (float* value : {&path.timelinePositionPrevious, &path.timelinePosition, &path.timelineSpeed})
            *value = in.F32();
    }
    m_layerId = in.S32();
    // One test covers every read since the object check.
    if (!in.ok)
        return false;
    if (GameSlotCount() == 0)
        return true;
    // Each saved value takes at least its 4-byte kind.
    const int32_t count = in.Count(4);
    if (!in.ok)
        return false;
    // A mismatch only warns. With 5 saved values and 3 slots, values 3 and 4 are dropped; with 3
    // saved and 5 slots, the last two slots keep what they held.
    if (count != m_slotCount)
        DebugConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    // Values past this instance's slots are read and dropped: they have
    // nowhere to go.
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue dropped;
        ScriptValue* slot = i < m_slotCount ? SlotRef(i) : &dropped;
        // The slot may already hold a value, which has to be let go before the read overwrites it.
        ReleaseValue(slot);
        const bool read = ReadValueFromBuffer(slot, buffer);
        // Comes before the result is tested, so the early return does not skip it.
        ReleaseValue(&dropped);
        if (!read)
            return false;
    }
    return true;
}
