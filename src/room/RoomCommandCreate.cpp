// Making instances at run time (see RoomCommandCreate.h).
#include "room/RoomCommandCreate.h"

#include <cstdio>

#include "data/Objects.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "console/Console.h"
#include "instance/Instance.h"
#include "room/Layer.h"
#include "room/Room.h"
#include "room/RunRoomSwitch.h"
#include "vm/RuntimeError.h"

namespace {

// Stands before each command that is given an object index. The error is raised here, so a caller
// has nothing to add and just returns null. RoomCommand_CopyInstance does without it, as its index
// comes from an existing instance.
bool ObjectExists(int32_t objectIndex)
{
    if (Object_IsValid(objectIndex))
        return true;
    // The fixed text is 43 characters and the longest int32_t, -2147483648, is 11, so with the
    // terminator at most 55 of the 96 bytes are used.
    char text[96];
    snprintf(text, sizeof text, "Creating instance for non-existing object: %d", objectIndex);
    ReportRuntimeError(text, false);
    return false;
}

// The last step of the commands here, called once the instance is in the room, so that event code
// already finds it there. With performEvents false neither event runs and INSTANCE_CREATED is not
// set. The same pointer comes back, so callers can return the call directly.
CInstance* RunCreationEvents(CInstance* instance, bool performEvents)
{
    if (performEvents) {
        PerformInstanceEvent(instance, instance, EV_PRE_CREATE, 0);
        PerformInstanceEvent(instance, instance, EV_CREATE, 0);
        // Set after Create has returned, not before: event code that tests the flag must not take
        // a half-made instance for a finished one.
        instance->m_instanceFlags |= INSTANCE_CREATED;
    }
    return instance;
}

}  // namespace

CInstance* RoomCommand_CreateInstance(int32_t objectIndex, float x, float y)
{
    // The object is tested first, so a bad index is reported even when no room is running.
    if (!ObjectExists(objectIndex) || Run_Room == nullptr)
        return nullptr;
    return RunCreationEvents(Run_Room->AddInstance(x, y, objectIndex), true);
}

CInstance* RoomCommand_CreateInstanceMoving(int32_t objectIndex, float x, float y, float speed, float direction)
{
    if (!ObjectExists(objectIndex) || Run_Room == nullptr)
        return nullptr;
    // Takes the two halves of RoomCommand_CreateInstance apart, as the motion has to be set
    // between joining the room and the events.
    CInstance* instance = Run_Room->AddInstance(x, y, objectIndex);
    instance->SetSpeed(speed);
    instance->SetDirection(direction);
    return RunCreationEvents(instance, true);
}

CInstance* RoomCommand_CreateInstanceAtDepth(int32_t objectIndex, float x, float y, float depth)
{
    if (!ObjectExists(objectIndex) || Run_Room == nullptr)
        return nullptr;
    // Built separately instead of through Run_Room->AddInstance, because the depth must be in
    // place before the instance is put into the depth-ordered list.
    CInstance* instance = Instance_Create(x, y, Room_NextInstanceId(), objectIndex, true);
    instance->m_depth = depth;
    Run_Room->AddExistingInstance(instance);
    return RunCreationEvents(instance, true);
}

namespace {

// Shared end of both layer commands. The caller must already have checked the object, Run_Room and
// the layer, since the last two are used here without a null test.
CInstance* CreateOnLayer(int32_t objectIndex, float x, float y, RoomLayer* layer)
{
    CInstance* instance = Instance_Create(x, y, Room_NextInstanceId(), objectIndex, true);
    // Layer id and depth are both written before AddExistingInstance, which needs the final depth
    // to place the instance.
    instance->m_layerId = layer->id;
    instance->m_depth = static_cast<float>(layer->depth);
    Run_Room->AddExistingInstance(instance);
    return RunCreationEvents(instance, true);
}

}  // namespace

CInstance* RoomCommand_CreateInstanceOnLayer(int32_t objectIndex, float x, float y, int32_t layerId)
{
    if (!ObjectExists(objectIndex) || Run_Room == nullptr)
        return nullptr;
    RoomLayer* layer = Layer_FindById(Run_Room, layerId);
    if (layer == nullptr) {
        DebugConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return CreateOnLayer(objectIndex, x, y, layer);
}

CInstance* RoomCommand_CreateInstanceOnNamedLayer(int32_t objectIndex, float x, float y, const char* layerName)
{
    if (!ObjectExists(objectIndex) || Run_Room == nullptr)
        return nullptr;
    RoomLayer* layer = Layer_FindByName(Run_Room, layerName);
    if (layer == nullptr) {
        // A null name is replaced by an empty one, as passing null for %s is undefined.
        ReportError("instance_create_layer :: specified layer \"%s\" does not exist",
                    layerName != nullptr ? layerName : "");
        return nullptr;
    }
    return CreateOnLayer(objectIndex, x, y, layer);
}

CInstance* RoomCommand_CopyInstance(CInstance* source, bool performEvents)
{
    if (source == nullptr || Run_Room == nullptr)
        return nullptr;
    // Taken once and kept, because it is needed twice: to make the instance and again after the
    // fields are copied.
    const int32_t id = Room_NextInstanceId();
    CInstance* copy = Instance_Create(source->m_x, source->m_y, id, source->m_objectIndex, true);
    copy->CopyFrom(source, true);
    // Restores the new id after CopyFrom, so that the copy can't enter the room under the id of
    // its source.
    copy->m_id = id;
    // The copy belongs to no layer, so the flag must not carry over from the source; it is cleared
    // before the instance joins the room.
    copy->m_instanceFlags &= ~INSTANCE_ON_LAYER;
    Run_Room->AddExistingInstance(copy);
    return RunCreationEvents(copy, performEvents);
}
