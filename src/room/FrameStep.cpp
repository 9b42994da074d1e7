// The game step's pending changes and clock (see FrameStep.h).
#include "room/FrameStep.h"

#include "data/Header.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/FramePasses.h"
#include "instance/Instance.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "room/Layer.h"
#include "room/Room.h"
#include "vm/PendingInstanceList.h"
#include "vm/RoomState.h"
#include "vm/Timing.h"

namespace {

int64_t s_lastStepStart = 0;
int64_t s_stepDelta = 0;
// Version-2 games: each changed instance goes to the layer its depth or
// layer id now calls for. Legacy depth order: every changed instance that is
// not deactivated leaves the active list first, then each is inserted again
// by its depth, so the order among them is the order they changed in.
void ProcessDepthChanges(List<CInstance>& changed)
{
    if (g_IsVersion2Runtime) {
        for (int i = 0; i < changed.Count(); ++i) {
            CInstance* instance = changed.Get(i);
            if ((instance->m_instanceFlags & INSTANCE_ON_LAYER) != 0)
                Layer_InstanceDepthChanged(Run_Room, instance);
            else
                Layer_AddInstance(Run_Room, instance);
        }
        changed.Clear();
        return;
    }
    for (int i = 0; i < changed.Count(); ++i) {
        CInstance* instance = changed.Get(i);
        if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) == 0)
            RoomActiveInstances.Remove(instance);
    }
    for (int i = 0; i < changed.Count(); ++i) {
        CInstance* instance = changed.Get(i);
        if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) == 0)
            RoomActiveInstances.InsertByDepth(instance);
    }
    changed.Clear();
}

}  // namespace

int64_t FrameStep_Delta()
{
    return s_stepDelta;
}

void FrameStep_StartClock()
{
    const int64_t now = Timing_Time();
    s_stepDelta = now - s_lastStepStart;
    s_lastStepStart = now;
}

void FrameStep_SetTimeBase(int64_t time)
{
    s_lastStepStart = time;
    s_stepDelta = 0;
}

void Run_ResetPendingLists()
{
    PendingInstanceLists& pending = PendingInstanceList();
    pending.changedObject.Clear();
    pending.depthChanged.Clear();
}

void UpdateActiveLists()
{
    PendingInstanceLists& pending = PendingInstanceList();
    if (pending.reactivated.Count() > 0) {
        if (Run_Room != nullptr)
            Run_Room->ReactivateInstances();
        pending.reactivated.Clear();
    }
    if (pending.changedObject.Count() > 0) {
        // Relinking may not add to this list; a change made meanwhile waits
        // for the next phase.
        // A changed instance's body is rebuilt from its new object (or
        // dropped) in a physics room.
        for (int i = 0; i < pending.changedObject.Count(); ++i) {
            CInstance* instance = pending.changedObject.Get(i);
            instance->RelinkLists();
            PhysicsObject_Recreate(instance);
        }
        pending.changedObject.Clear();
    }
    if (pending.depthChanged.Count() > 0)
        ProcessDepthChanges(pending.depthChanged);
}

void Run_AdvanceImageIndex(CInstance* instance)
{
    // A version-2 game's sprite says how fast it plays: frames per game
    // frame, or frames per second at the game's speed (standing still when
    // the speed is 0). Otherwise the image speed is frames per step.
    const CSprite* sprite = g_IsVersion2Runtime ? Sprite_Get(instance->m_spriteIndex) : nullptr;
    if (sprite == nullptr) {
        instance->m_imageIndex += instance->m_imageSpeed;
    } else if (sprite->speedType == SPRITE_SPEED_FRAMES_PER_GAME_FRAME) {
        instance->m_imageIndex += sprite->speed * instance->m_imageSpeed;
    } else {
        const double fps = GameTimer.GetFPS();
        if (fps != 0.0)
            instance->m_imageIndex += static_cast<float>(sprite->speed / fps * instance->m_imageSpeed);
    }
    const int32_t count = instance->GetImageNumber();
    const float index = instance->GetImageIndex();
    if (index >= static_cast<float>(count))
        instance->m_imageIndex = index - static_cast<float>(count);
    else if (index < 0.0f)
        instance->m_imageIndex = index + static_cast<float>(count);
    else
        return;
    PerformInstanceEvent(instance, instance, EV_OTHER, EV_ANIMATION_END);
}

bool HandleInstanceMovement(bool somePath)
{
    if (Run_Room != nullptr && Room_Settings(Run_Room)->physicsWorld != nullptr) {
        const int32_t fps = Physics_FramesPerSecond();
        PhysicsWorldUpdate(fps, somePath);
        return true;
    }
    const uint64_t stamp = EventCounter++;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;) {
        CInstance* next = instance->m_nextInRoom;
        if (instance->IsActive()) {
            instance->ApplyFrictionAndGravity();
            // An instance made during this pass gets no End Of Path yet.
            if (instance->AdvancePath() && instance->m_creationStamp <= stamp)
                PerformInstanceEvent(instance, instance, EV_OTHER, EV_END_OF_PATH);
            instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
        }
        instance = next;
    }
    return false;
}
