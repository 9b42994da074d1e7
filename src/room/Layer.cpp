// Layers, their ids and depth order, and instances on layers (see Layer.h).
#include "room/Layer.h"

#include <cmath>
#include <strings.h>

#include "data/Header.h"
#include "console/Console.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "room/LayerLinks.h"
#include "room/LayerPool.h"
#include "room/Room.h"
#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

// Keeps a room's layers in a list sorted by depth with an id map beside it, and ties instances to
// layers through elements. Layer_AddInstance chooses a layer and Layer_AddInstanceToLayer makes
// the tie. A depth change either moves the instance's own dynamic layer or takes the instance off
// and places it again. The list, the id map, the room's element maps and the instance's flag and
// layer id describe one state, so they have to change together. Removing or merging can release a
// layer record, so a layer pointer must not be used after such a call unless the layer is known to
// remain.
LayerSystemState g_LayerSystem;

namespace {

// Records leave through Layer_NewLayer and return through Layer_ReleaseLayer, which also frees an
// owned name; releasing straight to the pool would lose that name.
LayerPool<RoomLayer> s_layers(32);

// Reports the layer-script instance to the garbage collector as a root. Layer_DeleteScriptInstance
// clears the pointer without unregistering this visitor, hence the null check.
void LayerVisitRoots(GCGeneration* record)
{
    if (g_LayerSystem.scriptInstance != nullptr)
        record->Remember(Instance_Object(g_LayerSystem.scriptInstance), true);
}

// Links the layer into the list after `after` (null: at the front).
void LinkAfter(CRoom* room, RoomLayer* after, RoomLayer* layer)
{
    LayerLinks_InsertAfter(room->layers, after, layer);
}

// Touches the list only. The id mapping stays, which suits a layer that is linked again at once
// (Layer_SetDepth) or a room whose maps are reset as a whole (Layer_RemoveAll).
void UnlinkFromList(CRoom* room, RoomLayer* layer)
{
    LayerLinks_Unlink(room->layers, layer);
}

void MapLayer(CRoom* room, RoomLayer* layer)
{
    // A layer in the list but not in the map could not be found by id, so a failed insert ends the
    // game as out of memory instead of going on.
    if (!room->layerIds.Insert(layer->id, layer))
        FatalOutOfMemory(sizeof(RobinHoodMap<int32_t, RoomLayer*>::Entry) *
                         static_cast<size_t>(room->layerIds.Capacity()));
}

// Dynamic layer `from` joins dynamic layer `into`: its elements follow the
// target's and it is released.
void Merge(CRoom* room, RoomLayer* from, RoomLayer* into)
{
    // Elements keep their ids and their entries in the room's maps; just the layer they point to,
    // and the layer id held by their instances, has to follow.
    for (LayerElement* element = from->elements.first; element != nullptr; element = element->next) {
        element->layer = into;
        if (element->kind == LAYER_ELEMENT_INSTANCE) {
            CInstance* instance = static_cast<LayerInstanceElement*>(element)->instance;
            if (instance != nullptr)
                instance->m_layerId = into->id;
        }
    }
    // Splices the whole chain in one step: a target of A, B and a source of C, D gives A, B, C, D
    // with a count of 4. An empty target takes the source's first element as its own.
    if (from->elements.first != nullptr) {
        LayerElementList& target = into->elements;
        from->elements.first->prev = target.last;
        if (target.last != nullptr)
            target.last->next = from->elements.first;
        else
            target.first = from->elements.first;
        target.last = from->elements.last;
        target.count += from->elements.count;
    }
    // The elements now belong to the target, so the source is emptied before its record goes back
    // to the pool.
    from->elements = LayerElementList();
    // After the splice the target's deactivated elements may stand before active ones of the
    // source, so the order is put right again.
    Layer_MoveDeactivatedToEnd(into);
    Layer_Unlink(room, from);
    Layer_ReleaseLayer(from);
}

// Takes an instance's element off its layer and releases it; an emptied
// dynamic layer is destroyed.
void DropInstanceElement(CRoom* room, RoomLayer* layer, LayerElement* element, int32_t instanceId)
{
    // The maps and the last-found cache are cleared while the element can still be read; left
    // alone, they would point at a released element.
    LayerLinks_Forget(room->elementIds, element->id, element);
    LayerLinks_Forget(room->instanceElements, instanceId, element);
    Layer_UnlinkElement(element);
    if (room->lastFoundElement == element)
        room->lastFoundElement = nullptr;
    Layer_ReleaseElement(element);
    // The layer may be gone after this, so callers must not touch it once this method returns.
    if (layer->dynamic && layer->elements.count == 0)
        Layer_DestroyLayer(room, layer->id, false);
}

}  // namespace

RoomLayer* Layer_NewLayer()
{
    return s_layers.Take();
}

void Layer_ReleaseLayer(RoomLayer* layer)
{
    if (layer == nullptr)
        return;
    // A name that is not owned is text of the data file and must not be freed here.
    if (layer->ownsName)
        MemFree(const_cast<char*>(layer->name));
    s_layers.Release(layer);
}

// Takes one more than the larger of the two counters. With a highest asset id of 7 and nothing
// created yet the result is 8, then 9; if a room with layer id 20 is read next, the following id
// is 21.
int32_t Layer_NextCreatedId()
{
    const int32_t last = g_LayerSystem.lastCreatedLayerId > g_LayerSystem.highestAssetLayerId
                             ? g_LayerSystem.lastCreatedLayerId
                             : g_LayerSystem.highestAssetLayerId;
    g_LayerSystem.lastCreatedLayerId = last + 1;
    return g_LayerSystem.lastCreatedLayerId;
}

void Layer_Start()
{
    // The layer-script instance is not the pass's: room end deletes it.
    g_LayerSystem.highestAssetLayerId = 0;
    // With both counters at 0 and no asset layers, the first layer made at run time gets id 1.
    g_LayerSystem.lastCreatedLayerId = 0;
    g_LayerSystem.nextElementId = 0;
    g_LayerSystem.targetRoom = -1;
    g_LayerSystem.forceDrawDepth = false;
    g_LayerSystem.forcedDrawDepth = 0.0f;
    g_TilemapGlobalMask = TILE_DEFAULT_MASK;
}

// The instance is shared by later layer scripts until Layer_DeleteScriptInstance clears it; a call
// while it exists does nothing.
void Layer_EnsureScriptInstance()
{
    if (g_LayerSystem.scriptInstance != nullptr)
        return;
    g_LayerSystem.scriptInstance = Instance_Create(0.0f, 0.0f, 0, -1, false);
    GC_AddRootVisitor(LayerVisitRoots);
}

void Layer_DeleteScriptInstance()
{
    Instance_Delete(g_LayerSystem.scriptInstance);
    // Clearing the pointer keeps the root visitor off the deleted instance and lets the next
    // Layer_EnsureScriptInstance make a new one.
    g_LayerSystem.scriptInstance = nullptr;
}

RoomLayer* Layer_CreateDynamicLayer(CRoom* room, int32_t depth)
{
    RoomLayer* layer = Layer_NewLayer();
    layer->id = Layer_NextCreatedId();
    layer->depth = depth;
    // Marks the layer for automatic destruction once its last element is removed, and lets
    // Layer_SetDepth merge it. Layers from Layer_Create lack the mark and stay when empty.
    layer->dynamic = true;
    Layer_InsertByDepth(room, layer);
    return layer;
}

RoomLayer* Layer_Create(CRoom* room, int32_t depth, const char* name)
{
    RoomLayer* layer = Layer_NewLayer();
    layer->id = Layer_NextCreatedId();
    layer->depth = depth;
    if (name != nullptr) {
        // The layer keeps its own copy, so the caller's text need not outlive the call; ownsName
        // makes Layer_ReleaseLayer free it.
        layer->name = VM_StrDup(name);
        layer->ownsName = true;
    }
    Layer_InsertByDepth(room, layer);
    return layer;
}

void Layer_InsertByDepth(CRoom* room, RoomLayer* layer)
{
    if (room == nullptr || layer == nullptr)
        return;
    RoomLayer* after = nullptr;
    // Stops at the first deeper layer, so the new one goes behind those of equal depth. Among
    // depths -100, 0, 0, 50 a new 0 lands after the second 0, while a new -200 leaves `after` null
    // and goes to the front.
    for (RoomLayer* walk = room->layers.first; walk != nullptr && walk->depth <= layer->depth; walk = walk->next)
        after = walk;
    LinkAfter(room, after, layer);
    MapLayer(room, layer);
}

void Layer_Append(CRoom* room, RoomLayer* layer)
{
    LinkAfter(room, room->layers.last, layer);
    MapLayer(room, layer);
}

void Layer_Unlink(CRoom* room, RoomLayer* layer)
{
    UnlinkFromList(room, layer);
    const int index = room->layerIds.FindIndex(layer->id);
    // Erases the entry only if it names this very record, so a different layer mapped under the
    // same id is kept.
    if (index >= 0 && room->layerIds.Entries()[index].value == layer)
        room->layerIds.EraseAt(index);
}

RoomLayer* Layer_FindById(CRoom* room, int32_t id)
{
    if (room == nullptr)
        return nullptr;
    const int index = room->layerIds.FindIndex(id);
    return index >= 0 ? room->layerIds.Entries()[index].value : nullptr;
}

RoomLayer* Layer_FindByName(CRoom* room, const char* name)
{
    if (room == nullptr || name == nullptr)
        return nullptr;
    // Dynamic layers have no name here and are skipped. When several layers share a name, the one
    // with the lowest depth wins, as it comes first in the list.
    for (RoomLayer* layer = room->layers.first; layer != nullptr; layer = layer->next) {
        if (layer->name != nullptr && strcasecmp(layer->name, name) == 0)
            return layer;
    }
    return nullptr;
}

RoomLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly)
{
    if (room == nullptr)
        return nullptr;
    // The sorted order allows the walk to end at the first deeper layer.
    for (RoomLayer* layer = room->layers.first; layer != nullptr && layer->depth <= depth; layer = layer->next) {
        if (layer->depth == depth && (!dynamicOnly || layer->dynamic))
            return layer;
    }
    return nullptr;
}

int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId)
{
    if (room == nullptr)
        return -1;
    // Asks the room's map rather than the instance, so it also answers for an id whose element is
    // still waiting for its instance.
    LayerElement* element = LayerLinks_Find(room->instanceElements, instanceId);
    return element != nullptr && element->layer != nullptr ? element->layer->id : -1;
}

// Changes the depth and relinks the layer just when its neighbours no longer fit. With
// mergeDynamic, moving a dynamic layer to a greater depth can merge it into another dynamic layer
// there, which releases `layer`; the caller must then not use the pointer again.
void Layer_SetDepth(CRoom* room, RoomLayer* layer, int32_t depth, bool mergeDynamic)
{
    if (room == nullptr || layer == nullptr || layer->depth == depth)
        return;
    const int32_t old = layer->depth;
    layer->depth = depth;
    if (depth < old) {
        RoomLayer* walk = layer->prev;
        // Walks back past equal depths too, so the layer lands ahead of them. With depths 0, 10,
        // 20, changing 20 to 10 stops at 0 and places the layer between 0 and the old 10.
        while (walk != nullptr && walk->depth >= depth)
            walk = walk->prev;
        if (walk == layer->prev)
            return;
        UnlinkFromList(room, layer);
        LinkAfter(room, walk, layer);
        return;
    }
    for (RoomLayer* walk = layer->next; walk != nullptr; walk = walk->next) {
        if (walk->depth > depth) {
            // The next layer is already deeper, so the position still holds.
            if (walk == layer->next)
                return;
            UnlinkFromList(room, layer);
            // The deeper layer found is not the direct neighbour, so its `prev` is still a valid
            // place after the unlinking. With depths 0, 10, 20, 30, changing the first to 20
            // without a merge puts it after the old 20.
            LinkAfter(room, walk->prev, layer);
            return;
        }
        if (walk->depth == depth && mergeDynamic && walk->dynamic && layer->dynamic) {
            Merge(room, layer, walk);
            return;
        }
    }
    // No deeper layer was found, so the layer belongs at the end.
    if (layer != room->layers.last) {
        UnlinkFromList(room, layer);
        LinkAfter(room, room->layers.last, layer);
    }
}

void Layer_DestroyLayer(CRoom* room, int32_t id, bool /*unused*/)
{
    RoomLayer* layer = Layer_FindById(room, id);
    if (layer == nullptr || layer->destroying)
        return;
    // Set before the elements go, so a nested call for the same layer returns at the check above
    // instead of releasing the record twice.
    layer->destroying = true;
    // Takes the first element anew each round, because the removed one can no longer be followed
    // to its successor.
    while (layer->elements.first != nullptr)
        Layer_RemoveElement(room, layer, layer->elements.first, true);
    Layer_Unlink(room, layer);
    Layer_ReleaseLayer(layer);
}

void Layer_RemoveAll(CRoom* room)
{
    if (room == nullptr)
        return;
    while (RoomLayer* layer = room->layers.first) {
        while (layer->elements.first != nullptr)
            Layer_RemoveElement(room, layer, layer->elements.first, false);
        UnlinkFromList(room, layer);
        Layer_ReleaseLayer(layer);
    }
    // The layers above were taken off the list only, so the maps are emptied here in one go; the
    // cached element has to go with them.
    room->layerIds.Init();
    room->elementIds.Init();
    room->instanceElements.Init();
    room->lastFoundElement = nullptr;
}

// A target of -1, or one that names no room, falls back to the current room. That can be null, so
// callers check the result.
CRoom* Layer_GetTargetRoom()
{
    if (g_LayerSystem.targetRoom == -1)
        return Run_Room;
    CRoom* room = Room_Get(g_LayerSystem.targetRoom);
    return room != nullptr ? room : Run_Room;
}

// Chooses a layer in three steps: the one named by the instance's layer id, then the layer of a
// waiting design element, then a dynamic layer at the instance's whole depth, made if there is
// none.
void Layer_AddInstance(CRoom* room, CInstance* instance)
{
    if (!g_IsVersion2Runtime || room == nullptr || instance == nullptr ||
        (instance->m_instanceFlags & INSTANCE_ON_LAYER) != 0)
        return;
    RoomLayer* target = instance->m_layerId != -1 ? Layer_FindById(room, instance->m_layerId) : nullptr;
    if (target == nullptr) {
        // An element of the room's design waiting for this instance decides
        // the layer; no dynamic layer is made for it.
        LayerElement* waiting = LayerLinks_Find(room->instanceElements, instance->m_id);
        if (waiting != nullptr && waiting->layer != nullptr &&
            static_cast<LayerInstanceElement*>(waiting)->instance == nullptr)
            target = waiting->layer;
    }
    if (target == nullptr) {
        // Layer depths are whole numbers, and truncation goes towards zero: 12.7 gives 12 and -3.7
        // gives -3. Just dynamic layers are searched, so an instance placed by depth does not join
        // a designed layer that happens to share it.
        const auto depth = static_cast<int32_t>(std::trunc(instance->m_depth));
        target = Layer_FindAtDepth(room, depth, true);
        if (target == nullptr)
            target = Layer_CreateDynamicLayer(room, depth);
    }
    Layer_AddInstanceToLayer(room, target, instance);
}

void Layer_AddInstanceToLayer(CRoom* room, RoomLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr ||
        (instance->m_instanceFlags & INSTANCE_ON_LAYER) != 0)
        return;
    auto* element = static_cast<LayerInstanceElement*>(LayerLinks_Find(room->instanceElements, instance->m_id));
    // An element that already holds an instance means a second placement, which is reported and
    // changes nothing.
    if (element != nullptr && element->instance != nullptr) {
        DebugConsole->Output("Attempting to add instance %d multiple times to a layer\n", instance->m_id);
        return;
    }
    const bool reused = element != nullptr && element->layer != nullptr;
    if (!reused) {
        element = static_cast<LayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
        element->id = Layer_NextElementId();
        element->instanceId = instance->m_id;
    }
    // A reused element stays where it stands, so the instance takes that
    // layer's id and depth.
    RoomLayer* home = reused ? element->layer : layer;
    element->instance = instance;
    // Flag and layer id must be set before Layer_ReorderInstance below, which relies on both.
    instance->m_instanceFlags |= INSTANCE_ON_LAYER;
    instance->m_layerId = home->id;
    // The instance takes the layer's depth, which drops a fraction: 12.7 becomes 12 on a dynamic
    // layer made for it.
    instance->m_depth = static_cast<float>(home->depth);
    element->resolved = true;
    const bool deactivated = (instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
    if (!reused)
        Layer_LinkElement(room, home, element, deactivated);
    else if (deactivated)
        Layer_ReorderInstance(room, instance);
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || (instance->m_instanceFlags & INSTANCE_ON_LAYER) == 0)
        return;
    RoomLayer* layer = Layer_FindById(room, instance->m_layerId);
    if (layer != nullptr) {
        Layer_RemoveInstanceFromLayer(room, layer, instance);
    } else {
        // The layer id no longer leads to a layer, so the instance's own marks are all that is
        // left to clear.
        instance->m_instanceFlags &= ~INSTANCE_ON_LAYER;
        instance->m_layerId = -1;
    }
}

void Layer_RemoveInstanceFromLayer(CRoom* room, RoomLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr ||
        (instance->m_instanceFlags & INSTANCE_ON_LAYER) == 0)
        return;
    LayerElement* element = LayerLinks_Find(room->instanceElements, instance->m_id);
    if (element == nullptr || element->layer == nullptr)
        return;
    if (element->layer != layer) {
        DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->m_id,
                             layer->id);
        return;
    }
    // The instance is released from its layer first, since the next call may destroy that layer.
    instance->m_instanceFlags &= ~INSTANCE_ON_LAYER;
    instance->m_layerId = -1;
    DropInstanceElement(room, layer, element, instance->m_id);
}

// Works from the id alone and needs no instance object. It leaves the flag and layer id of an
// instance untouched; with the object at hand, Layer_RemoveInstanceFromLayer clears those as well.
void Layer_RemoveInstanceIdFromLayer(CRoom* room, RoomLayer* layer, int32_t instanceId)
{
    if (room == nullptr || layer == nullptr || instanceId == -1)
        return;
    LayerElement* element = LayerLinks_Find(room->instanceElements, instanceId);
    if (element == nullptr || element->layer == nullptr)
        return;
    if (element->layer != layer) {
        DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instanceId,
                             layer->id);
        return;
    }
    DropInstanceElement(room, layer, element, instanceId);
}

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || (instance->m_instanceFlags & INSTANCE_ON_LAYER) == 0)
        return;
    RoomLayer* layer = Layer_FindById(room, instance->m_layerId);
    if (layer == nullptr)
        return;
    const auto depth = static_cast<int32_t>(std::trunc(instance->m_depth));
    if (depth == layer->depth)
        return;
    // For a move of less than 20, a dynamic layer with a single element is moved instead of
    // replaced. From layer depth 100, an instance depth of 115.7 shifts the layer to 115; a depth
    // of 130 takes the instance off and places it again.
    if (std::fabs(instance->m_depth - static_cast<float>(layer->depth)) < 20.0f && layer->dynamic &&
        layer->elements.count == 1) {
        const LayerElement* only = layer->elements.first;
        if (only->kind == LAYER_ELEMENT_INSTANCE &&
            static_cast<const LayerInstanceElement*>(only)->instance == instance)
            Layer_SetDepth(room, layer, depth, true);
        return;
    }
    Layer_RemoveInstance(room, instance);
    // With the layer id at -1, Layer_AddInstance does not return to the old layer by id.
    instance->m_layerId = -1;
    Layer_AddInstance(room, instance);
}

// Puts an active instance at the front of its layer and a deactivated one at the end, which keeps
// deactivated elements behind active ones.
void Layer_ReorderInstance(CRoom* room, CInstance* instance)
{
    if (!g_IsVersion2Runtime || room == nullptr || instance == nullptr ||
        (instance->m_instanceFlags & INSTANCE_ON_LAYER) == 0)
        return;
    RoomLayer* layer = Layer_FindById(room, instance->m_layerId);
    LayerElement* element = LayerLinks_Find(room->instanceElements, instance->m_id);
    // Only an element that really stands on the instance's layer moves.
    if (layer == nullptr || element == nullptr || element->layer != layer)
        return;
    Layer_UnlinkElement(element);
    const bool deactivated = (instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
    // The last element is read after the unlinking; read before, it could be the element being
    // moved.
    Layer_InsertElementAfter(layer, deactivated ? layer->elements.last : nullptr, element);
}
