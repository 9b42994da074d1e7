// Particle systems on the room's layers (see ParticleSystemLayer.h).
#include "particle/ParticleSystemLayer.h"

#include <algorithm>
#include <vector>

#include "console/Console.h"
#include "instance/CurrentRoom.h"
#include "particle/ParticleSystem.h"
#include "room/Layer.h"
#include "room/LayerElement.h"

namespace {

// Places particle systems in the current room, Run_Room, through layer elements, and keeps both
// sides linked: the element holds the system id and the system holds the element id, with -1 for
// none. A new system gets its element from ParticleSystem_PlaceNew and is tied to it by
// ParticleSystem_AdoptElement. Later moves take the old element out before adding another. Ids
// queued in this list wait for ParticleSystem_ProcessRelayer. Room end strips the elements and
// empties the list, and ParticleSystem_AddAllToLayers then serves the systems whose element id is
// -1.
std::vector<int32_t> s_relayer;

// A new element for the system at its depth (truncated), on a dynamic layer
// of the current room, made when none is there.
int32_t AddAtDepth(int32_t id, float depth)
{
    LayerParticleElement* element = Layer_NewParticleElement();
    element->systemId = id;
    const int32_t elementId = Layer_AddElementAtDepth(Run_Room, static_cast<int32_t>(depth), element, true, true);
    // A refused element belongs to no layer, so it is released here.
    if (elementId == -1)
        Layer_ReleaseElement(element);
    return elementId;
}

// A new element for the system on the layer of the current room; -1 when
// there is no such layer.
int32_t AddToLayer(int32_t id, RoomLayer* layer)
{
    if (layer == nullptr)
        return -1;
    LayerParticleElement* element = Layer_NewParticleElement();
    element->systemId = id;
    const int32_t elementId = Layer_AddElement(Run_Room, layer, element, true);
    if (elementId == -1)
        Layer_ReleaseElement(element);
    return elementId;
}

}  // namespace

LayerParticleElement* ParticleSystem_PlaceNew(int32_t layerId)
{
    LayerParticleElement* element = Layer_NewParticleElement();
    CRoom* target = layerId == -1 ? Run_Room : Layer_GetTargetRoom();
    int32_t added = -1;
    if (layerId != -1 && target == Run_Room) {
        RoomLayer* layer = Layer_FindById(target, layerId);
        added = layer != nullptr ? Layer_AddElement(target, layer, element, true) : -1;
    } else if (layerId == -1 || (target != nullptr && Layer_FindById(target, layerId) != nullptr)) {
        // Layer -1, or a layer that exists in another target room: that layer is only looked up,
        // and the element still goes into the current room.
        added = Layer_AddElementAtDepth(Run_Room, 0, element, true, true);
    }
    // A missing layer, a missing target room and a failed add all arrive here with -1.
    if (added == -1) {
        Layer_ReleaseElement(element);
        return nullptr;
    }
    return element;
}

// The id must name an existing system and the element must not be null, since both are used
// unchecked.
void ParticleSystem_AdoptElement(int32_t id, LayerParticleElement* element, int32_t layerId, bool persistent)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    element->systemId = id;
    s->layerElementId = element->id;
    s->endsWithRoom = !persistent;
    if (layerId != -1) {
        s->layerId = layerId;
        // The system takes the depth of the layer its element is on, so a later placement by depth
        // starts from there.
        if (element->layer != nullptr)
            s->depth = static_cast<float>(element->layer->depth);
    }
}

void ParticleSystem_RemoveElement(CParticleSystem& system)
{
    if (system.layerElementId != -1 && Run_Room != nullptr)
        Layer_DestroyElement(Run_Room, system.layerElementId, true, false);
    // Cleared even without a current room, so a second call does nothing and a later placement
    // sees no element.
    system.layerElementId = -1;
}

void ParticleSystem_AskRelayer(int32_t id)
{
    if (std::find(s_relayer.begin(), s_relayer.end(), id) != s_relayer.end())
        return;
    if (s_relayer.capacity() == 0)
        s_relayer.reserve(32);
    s_relayer.push_back(id);
}

void ParticleSystem_ProcessRelayer()
{
    if (s_relayer.empty())
        return;
    // ParticleSystem_ResetLayerElement returns early for an id without a system, so entries may go
    // stale while waiting. Nothing run from this loop may queue an id, as growing the vector would
    // invalidate the iteration.
    for (int32_t id : s_relayer)
        ParticleSystem_ResetLayerElement(id);
    s_relayer.clear();
}

void ParticleSystem_ResetLayerElement(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr || !g_IsVersion2Runtime || Run_Room == nullptr)
        return;
    ParticleSystem_RemoveElement(*s);
    // The chosen layer is forgotten, so the next room start also places the system by depth.
    s->layerId = -1;
    s->layerElementId = AddAtDepth(id, s->depth);
}

void ParticleSystem_Layer(int32_t id, int32_t layerId)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr || !g_IsVersion2Runtime || Run_Room == nullptr)
        return;
    ParticleSystem_RemoveElement(*s);
    // Kept even if the current room has no such layer, because ParticleSystem_AddAllToLayers looks
    // it up again.
    s->layerId = layerId;
    if (Layer_GetTargetRoom() == Run_Room) {
        s->layerElementId = AddToLayer(id, Layer_FindById(Run_Room, layerId));
    } else {
        // The layer is in another room: drawn here at the system's depth
        // until that room starts.
        s->layerElementId = AddAtDepth(id, s->depth);
    }
}

void ParticleSystem_AddAllToLayers()
{
    if (!g_IsVersion2Runtime || Run_Room == nullptr)
        return;
    for (int32_t id = 0; id < ParticleSystem_SlotCount(); ++id) {
        CParticleSystem* s = ParticleSystem_Get(id);
        // Skipping systems that already have an element keeps them at one each.
        if (s == nullptr || s->layerElementId != -1)
            continue;
        RoomLayer* layer = s->layerId != -1 ? Layer_FindById(Run_Room, s->layerId) : nullptr;
        s->layerElementId = layer != nullptr ? AddToLayer(id, layer) : AddAtDepth(id, s->depth);
    }
}

void ParticleSystem_RoomEnd()
{
    if (!g_IsVersion2Runtime)
        return;
    for (int32_t id = 0; id < ParticleSystem_SlotCount(); ++id) {
        CParticleSystem* s = ParticleSystem_Get(id);
        if (s == nullptr)
            continue;
        // Done for surviving systems too: the -1 it leaves is what makes them eligible at room
        // start.
        ParticleSystem_RemoveElement(*s);
        if (s->endsWithRoom)
            ParticleSystem_Destroy(id);
    }
    // Whatever waited for re-placement has no room to go to now; room start
    // places every system afresh.
    s_relayer.clear();
}
