// Layer elements, their pools and the room's element maps (see
// LayerElement.h).
#include "room/LayerElement.h"

#include <strings.h>

#include "data/GameDataBlock.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "room/Layer.h"
#include "room/LayerLinks.h"
#include "room/LayerPool.h"
#include "room/Room.h"
#include "vm/InstanceIdMap.h"
#include "vm/MemoryManager.h"

// Layer_SetupPools puts this back to the default on each call, so a mask set earlier does not
// outlive the next setup.
uint32_t g_TilemapGlobalMask = TILE_DEFAULT_MASK;

namespace {

bool s_poolsReady = false;

// One pool per element kind, plus one for the tile blocks that legacy tiles elements chain
// together. The record types differ, so a record has to go back to the pool it was taken from; the
// kind field is what tells them apart.
LayerPool<LayerBackgroundElement> s_backgrounds(32);
LayerPool<LayerInstanceElement> s_instances(256);
LayerPool<LayerLegacyTilesElement> s_legacyTiles(32);
LayerPool<LayerSpriteElement> s_sprites(64);
LayerPool<LayerTilemapElement> s_tilemaps(32);
LayerPool<LayerParticleElement> s_particles(32);
LayerPool<LayerTileElement> s_tiles(1024);
LayerPool<LegacyTileBlock> s_blocks(32);

// Stamps the kind on a record fresh from its pool. The field has no default in LayerElement, and
// the switches and static_casts in this file rely on it.
template <typename T>
LayerElement* TakeFrom(LayerPool<T>& pool, int32_t kind)
{
    T* element = pool.Take();
    element->kind = kind;
    return element;
}

// The cast is unchecked: the caller must have matched the element's kind to the pool first, as the
// switch in Layer_ReleaseElement does.
template <typename T>
void GiveBack(LayerPool<T>& pool, LayerElement* element)
{
    pool.Release(static_cast<T*>(element));
}

// A refused insert is treated as fatal lack of memory. Layer_MoveElement enters an id that is
// still in the map, so Insert has to report success for a key that is already present.
void MapEnter(RobinHoodMap<int32_t, LayerElement*>& map, int32_t key, LayerElement* element)
{
    if (!map.Insert(key, element))
        FatalOutOfMemory(sizeof(RobinHoodMap<int32_t, LayerElement*>::Entry) * static_cast<size_t>(map.Capacity()));
}

// Not the opposite of AttachedAndDeactivated: an instance element with no instance attached yet,
// or an element of another kind, gives false from both.
bool AttachedAndActive(const LayerElement* element)
{
    if (element->kind != LAYER_ELEMENT_INSTANCE)
        return false;
    const CInstance* instance = static_cast<const LayerInstanceElement*>(element)->instance;
    return instance != nullptr && (instance->m_instanceFlags & INSTANCE_DEACTIVATED) == 0;
}

bool AttachedAndDeactivated(const LayerElement* element)
{
    if (element->kind != LAYER_ELEMENT_INSTANCE)
        return false;
    const CInstance* instance = static_cast<const LayerInstanceElement*>(element)->instance;
    return instance != nullptr && (instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
}

}  // namespace

void Layer_InsertElementAfter(RoomLayer* layer, LayerElement* after, LayerElement* element)
{
    LayerLinks_InsertAfter(layer->elements, after, element);
}

namespace {

// The next pointer is read before the block goes back to its pool, since the block is no longer
// ours afterwards. Resetting the list makes a second call harmless, which Layer_RemoveElement
// needs: it unresolves the element and then releases it, and both steps come through here.
void FreeTileBlocks(LayerLegacyTilesElement* element)
{
    LegacyTileBlock* block = element->blocks.first;
    while (block != nullptr) {
        LegacyTileBlock* next = block->next;
        Layer_ReleaseTileBlock(block);
        block = next;
    }
    element->blocks = LegacyTileBlockList();
}

}  // namespace

void Layer_SetupPools()
{
    // The pools are set up only on the first call; the script instance and the mask below are
    // reset on later calls too.
    if (!s_poolsReady) {
        s_backgrounds.Setup();
        s_instances.Setup();
        s_legacyTiles.Setup();
        s_sprites.Setup();
        s_tilemaps.Setup();
        s_particles.Setup();
        s_tiles.Setup();
        s_blocks.Setup();
        s_poolsReady = true;
    }
    Layer_DeleteScriptInstance();
    g_TilemapGlobalMask = TILE_DEFAULT_MASK;
}

bool Layer_PoolsReady()
{
    return s_poolsReady;
}

LayerElement* Layer_NewElement(int32_t kind)
{
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND:
        return TakeFrom(s_backgrounds, kind);
    case LAYER_ELEMENT_INSTANCE:
        return TakeFrom(s_instances, kind);
    case LAYER_ELEMENT_LEGACY_TILES:
        return TakeFrom(s_legacyTiles, kind);
    case LAYER_ELEMENT_SPRITE:
        return TakeFrom(s_sprites, kind);
    case LAYER_ELEMENT_TILEMAP:
        return TakeFrom(s_tilemaps, kind);
    case LAYER_ELEMENT_PARTICLE:
        return TakeFrom(s_particles, kind);
    case LAYER_ELEMENT_TILE:
        return TakeFrom(s_tiles, kind);
    default:
        return nullptr;
    }
}

LayerParticleElement* Layer_NewParticleElement()
{
    return static_cast<LayerParticleElement*>(Layer_NewElement(LAYER_ELEMENT_PARTICLE));
}

// Frees only the record and what it owns. The element must already be out of its layer's list and
// the room's maps, or they would keep pointing at a record the pool can hand out again;
// Layer_RemoveElement shows the full order.
void Layer_ReleaseElement(LayerElement* element)
{
    if (element == nullptr)
        return;
    switch (element->kind) {
    case LAYER_ELEMENT_BACKGROUND:
        MemFree(static_cast<LayerBackgroundElement*>(element)->data);
        GiveBack(s_backgrounds, element);
        break;
    case LAYER_ELEMENT_INSTANCE:
        GiveBack(s_instances, element);
        break;
    case LAYER_ELEMENT_LEGACY_TILES: {
        auto* tiles = static_cast<LayerLegacyTilesElement*>(element);
        FreeTileBlocks(tiles);
        MemFree(tiles->tileList);
        GiveBack(s_legacyTiles, element);
        break;
    }
    case LAYER_ELEMENT_SPRITE:
        GiveBack(s_sprites, element);
        break;
    case LAYER_ELEMENT_TILEMAP: {
        auto* tilemap = static_cast<LayerTilemapElement*>(element);
        // Cells may point straight into the loaded data file, which is not a separate allocation,
        // so only cells outside it are freed.
        if (tilemap->cells != nullptr && !IsInDataFile(tilemap->cells))
            MemFree(tilemap->cells);
        GiveBack(s_tilemaps, element);
        break;
    }
    case LAYER_ELEMENT_PARTICLE:
        GiveBack(s_particles, element);
        break;
    case LAYER_ELEMENT_TILE:
        GiveBack(s_tiles, element);
        break;
    default:
        break;
    }
}

LegacyTileBlock* Layer_NewTileBlock()
{
    return s_blocks.Take();
}

void Layer_ReleaseTileBlock(LegacyTileBlock* block)
{
    s_blocks.Release(block);
}

// Tile blocks have no element kind, so their pool cannot be queried here; an unknown kind counts
// as 0.
int32_t Layer_PoolFreeCount(int32_t kind)
{
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND:
        return s_backgrounds.FreeCount();
    case LAYER_ELEMENT_INSTANCE:
        return s_instances.FreeCount();
    case LAYER_ELEMENT_LEGACY_TILES:
        return s_legacyTiles.FreeCount();
    case LAYER_ELEMENT_SPRITE:
        return s_sprites.FreeCount();
    case LAYER_ELEMENT_TILEMAP:
        return s_tilemaps.FreeCount();
    case LAYER_ELEMENT_PARTICLE:
        return s_particles.FreeCount();
    case LAYER_ELEMENT_TILE:
        return s_tiles.FreeCount();
    default:
        return 0;
    }
}

int32_t Layer_PoolBatchSize(int32_t kind)
{
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND:
        return s_backgrounds.BatchSize();
    case LAYER_ELEMENT_INSTANCE:
        return s_instances.BatchSize();
    case LAYER_ELEMENT_LEGACY_TILES:
        return s_legacyTiles.BatchSize();
    case LAYER_ELEMENT_SPRITE:
        return s_sprites.BatchSize();
    case LAYER_ELEMENT_TILEMAP:
        return s_tilemaps.BatchSize();
    case LAYER_ELEMENT_PARTICLE:
        return s_particles.BatchSize();
    case LAYER_ELEMENT_TILE:
        return s_tiles.BatchSize();
    default:
        return 0;
    }
}

int32_t Layer_NextElementId()
{
    // Hands out the current value and then advances: with the counter at 10 the caller gets 10 and
    // the next one gets 11. The counter is shared by all rooms.
    return g_LayerSystem.nextElementId++;
}

// Puts the element into the list and the room's maps in one go. Its id, and for an instance
// element its instance id, must be set beforehand because they are the map keys.
void Layer_LinkElement(CRoom* room, RoomLayer* layer, LayerElement* element, bool atEnd)
{
    if (atEnd) {
        // With an empty list the last element is null, which means insertion at the front, so this
        // case needs no special handling.
        Layer_InsertElementAfter(layer, layer->elements.last, element);
    } else if (element->kind == LAYER_ELEMENT_INSTANCE) {
        Layer_InsertElementAfter(layer, nullptr, element);
    } else {
        // Other kinds go behind the leading run of attached active instances. With I1, I2 (both
        // active) and S in the list, the walk ends with I2 and the new element lands between I2
        // and S. An instance element not yet attached ends the run; if it stands first, the new
        // element goes to the very front.
        LayerElement* after = nullptr;
        for (LayerElement* walk = layer->elements.first; walk != nullptr && AttachedAndActive(walk); walk = walk->next)
            after = walk;
        Layer_InsertElementAfter(layer, after, element);
    }
    element->layer = layer;
    MapEnter(room->elementIds, element->id, element);
    if (element->kind == LAYER_ELEMENT_INSTANCE)
        MapEnter(room->instanceElements, static_cast<LayerInstanceElement*>(element)->instanceId, element);
}

void Layer_UnlinkElement(LayerElement* element)
{
    RoomLayer* layer = element->layer;
    if (layer == nullptr)
        return;
    LayerLinks_Unlink(layer->elements, element);
}

// Returns the new id, or -1 if an argument is null. On -1 the element has been neither linked nor
// released, so it still belongs to the caller.
int32_t Layer_AddElement(CRoom* room, RoomLayer* layer, LayerElement* element, bool resolveNow)
{
    if (room == nullptr || layer == nullptr || element == nullptr)
        return -1;
    element->id = Layer_NextElementId();
    // Linking comes before resolving because Layer_ResolveElement may drop another element that
    // holds the same instance and then enters this one in the instance map again.
    Layer_LinkElement(room, layer, element, false);
    if (resolveNow)
        Layer_ResolveElement(room, layer, element);
    return element->id;
}

// Without dynamic, a depth that has no layer gives -1 and the element stays with the caller; with
// it, a layer is created there to take the element.
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, LayerElement* element, bool resolveNow, bool dynamic)
{
    if (room == nullptr || element == nullptr)
        return -1;
    RoomLayer* layer = Layer_FindAtDepth(room, depth, dynamic);
    if (layer == nullptr) {
        if (!dynamic)
            return -1;
        layer = Layer_CreateDynamicLayer(room, depth);
    }
    return Layer_AddElement(room, layer, element, resolveNow);
}

LayerElement* Layer_FindElement(CRoom* room, int32_t id, RoomLayer** outLayer)
{
    if (room == nullptr)
        return nullptr;
    // The room remembers the last element found, so repeated lookups of one id skip the map. A
    // failed lookup leaves that memory as it was. Code that releases an element must clear the
    // pointer if it matches, as Layer_RemoveElement does.
    LayerElement* element = room->lastFoundElement;
    if (element == nullptr || element->id != id) {
        element = LayerLinks_Find(room->elementIds, id);
        if (element != nullptr)
            room->lastFoundElement = element;
    }
    // An unknown id sets the layer to null, but a null room returns before this point, so callers
    // should initialise their variable as Layer_DestroyElement does.
    if (outLayer != nullptr)
        *outLayer = element != nullptr ? element->layer : nullptr;
    return element;
}

// Walks the layer's own list instead of the room map, so an element on another layer is not found
// and the cost grows with the list.
LayerElement* Layer_FindElementOnLayer(RoomLayer* layer, int32_t id)
{
    if (layer == nullptr)
        return nullptr;
    for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next) {
        if (element->id == id)
            return element;
    }
    return nullptr;
}

// Ignores case and skips unnamed elements. If several share a name, the one nearest the front of
// the list wins.
LayerElement* Layer_FindElementByName(RoomLayer* layer, const char* name)
{
    if (layer == nullptr || name == nullptr)
        return nullptr;
    for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next) {
        if (element->name != nullptr && strcasecmp(element->name, name) == 0)
            return element;
    }
    return nullptr;
}

void Layer_DestroyInstanceById(int32_t id)
{
    CInstance* instance = InstanceIdMap_Find(id);
    if (instance == nullptr || (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_BEING_DESTROYED)) != 0)
        return;
    // The flag is up while the events run, so an event that asks to destroy the same instance
    // again returns at the check above instead of running Destroy a second time. It is dropped
    // before the instance is marked destroyed.
    instance->m_instanceFlags |= INSTANCE_BEING_DESTROYED;
    PerformInstanceEvent(instance, instance, EV_DESTROY, 0);
    PerformInstanceEvent(instance, instance, EV_CLEANUP, 0);
    instance->m_instanceFlags &= ~INSTANCE_BEING_DESTROYED;
    Instance_MarkDestroyed(instance);
}

void Layer_RemoveElement(CRoom* room, RoomLayer* layer, LayerElement* element, bool destroyInstance)
{
    if (room == nullptr || element == nullptr)
        return;
    // The map entry and the remembered pointer go first, so code run by the instance's Destroy and
    // Clean Up events can no longer find this element by its id.
    LayerLinks_Forget(room->elementIds, element->id, element);
    if (room->lastFoundElement == element)
        room->lastFoundElement = nullptr;
    // Detaches the instance before it may be destroyed, clearing its layer id and on-a-layer flag.
    // The element keeps its instanceId, which the lines below still need.
    Layer_UnresolveElement(element);
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        const int32_t instanceId = static_cast<LayerInstanceElement*>(element)->instanceId;
        LayerLinks_Forget(room->instanceElements, instanceId, element);
        if (destroyInstance && instanceId != LAYER_INSTANCE_ID_KEEP)
            Layer_DestroyInstanceById(instanceId);
    }
    // The element's layer is the one whose list holds it.
    if (element->layer == nullptr)
        element->layer = layer;
    // Unlinking must precede the release, as it works on the element's own list links.
    Layer_UnlinkElement(element);
    Layer_ReleaseElement(element);
}

void Layer_DestroyElement(CRoom* room, int32_t id, bool destroyEmptiedLayer, bool destroyInstance)
{
    // The layer is fetched before the removal because the element's record is back in its pool
    // afterwards and cannot be asked for it.
    RoomLayer* layer = nullptr;
    LayerElement* element = Layer_FindElement(room, id, &layer);
    if (element == nullptr)
        return;
    Layer_RemoveElement(room, layer, element, destroyInstance);
    // Only a dynamic layer goes when its last element does; other layers stay even when empty.
    if (destroyEmptiedLayer && layer != nullptr && layer->dynamic && layer->elements.count == 0)
        Layer_DestroyLayer(room, layer->id, false);
}

// Keeps the element's id and its resolved state. The maps are not cleared first, so the room must
// be the one the element is already in, or the old room's map would keep the id.
void Layer_MoveElement(CRoom* room, LayerElement* element, RoomLayer* target)
{
    if (room == nullptr || element == nullptr || target == nullptr || element->layer == target)
        return;
    Layer_UnlinkElement(element);
    CInstance* instance = nullptr;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        instance = static_cast<LayerInstanceElement*>(element)->instance;
        if (instance != nullptr) {
            // The instance's record of its layer changes together with the list, keeping the rule
            // that a resolved element's instance names that element's layer.
            instance->m_layerId = target->id;
            instance->m_instanceFlags |= INSTANCE_ON_LAYER;
        }
    }
    Layer_LinkElement(room, target, element, false);
    if (instance != nullptr)
        Layer_ReorderInstance(room, instance);
}

// Ties an element to its live counterpart: an instance element finds its instance, legacy tiles
// get their blocks, and other kinds are only marked. Calling it again on a resolved element does
// nothing.
void Layer_ResolveElement(CRoom* room, RoomLayer* layer, LayerElement* element)
{
    if (element == nullptr || element->resolved)
        return;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* own = static_cast<LayerInstanceElement*>(element);
        CInstance* instance = InstanceIdMap_Find(own->instanceId);
        // The element stays unresolved when its instance does not exist yet, so a later call can
        // try again.
        if (instance == nullptr)
            return;
        if ((instance->m_instanceFlags & INSTANCE_ON_LAYER) != 0 && instance->m_layerId != -1) {
            // The instance stands on another element already: that one goes.
            RoomLayer* old = Layer_FindById(room, instance->m_layerId);
            LayerElement* found = nullptr;
            for (LayerElement* walk = old != nullptr ? old->elements.first : nullptr; walk != nullptr;
                 walk = walk->next) {
                if (walk != element && walk->kind == LAYER_ELEMENT_INSTANCE &&
                    static_cast<LayerInstanceElement*>(walk)->instance == instance) {
                    found = walk;
                    break;
                }
            }
            if (found != nullptr) {
                // The old element is taken apart by hand rather than through Layer_RemoveElement:
                // the instance lives on and its layer fields are overwritten below. If elements 7
                // and 9 both name one instance and 9 is being resolved, 7 leaves the list and the
                // maps and is released.
                Layer_UnlinkElement(found);
                LayerLinks_Forget(room->elementIds, found->id, found);
                LayerLinks_Forget(room->instanceElements, own->instanceId, found);
                if (room->lastFoundElement == found)
                    room->lastFoundElement = nullptr;
                Layer_ReleaseElement(found);
                // Both elements share one key in the instance map, so the entry is made again for
                // the survivor once the old one has been forgotten.
                MapEnter(room->instanceElements, own->instanceId, element);
            }
        }
        own->instance = instance;
        instance->m_instanceFlags |= INSTANCE_ON_LAYER;
        instance->m_layerId = layer != nullptr ? layer->id : -1;
        element->resolved = true;
        return;
    }
    if (element->kind == LAYER_ELEMENT_LEGACY_TILES)
        Layer_BuildTileBlocks(static_cast<LayerLegacyTilesElement*>(element));
    element->resolved = true;
}

// Undoes Layer_ResolveElement but keeps what is needed to repeat it: the instance id of an
// instance element, and the tile list that legacy tile blocks are rebuilt from.
void Layer_UnresolveElement(LayerElement* element)
{
    if (element == nullptr)
        return;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* own = static_cast<LayerInstanceElement*>(element);
        CInstance* instance = InstanceIdMap_Find(own->instanceId);
        // Only the instance this element holds leaves its layer: an
        // instance of the same id on another element keeps its place.
        if (instance != nullptr && instance == own->instance) {
            instance->m_instanceFlags &= ~INSTANCE_ON_LAYER;
            instance->m_layerId = -1;
        }
        own->instance = nullptr;
    } else if (element->kind == LAYER_ELEMENT_LEGACY_TILES) {
        FreeTileBlocks(static_cast<LayerLegacyTilesElement*>(element));
    }
    element->resolved = false;
}

// Walks from back to front and moves each attached deactivated instance behind the current last
// element. The moved ones end up in reverse order: D1, D2, B becomes D1, B, D2 and then B, D2, D1.
void Layer_MoveDeactivatedToEnd(RoomLayer* layer)
{
    if (layer == nullptr)
        return;
    LayerElement* element = layer->elements.last;
    while (element != nullptr) {
        // Saved before the move, because relinking changes the element's prev and the walk would
        // otherwise carry on from the end of the list.
        LayerElement* previous = element->prev;
        if (AttachedAndDeactivated(element) && element != layer->elements.last) {
            Layer_UnlinkElement(element);
            Layer_InsertElementAfter(layer, layer->elements.last, element);
        }
        element = previous;
    }
}

// Discards the existing blocks and copies the tile list into new ones, so it can be run again
// after the list changes. A null list leaves no blocks and a tile count of 0.
void Layer_BuildTileBlocks(LayerLegacyTilesElement* element)
{
    FreeTileBlocks(element);
    const int32_t n = element->tileList != nullptr ? element->tileListCount : 0;
    element->tileCount = n;
    for (int32_t i = 0; i < n; ++i) {
        // A new block starts at every 32nd tile: 70 tiles open blocks at indexes 0, 32 and 64,
        // holding 32, 32 and 6. As index 0 always opens one, the last block below is never null.
        if (i % LEGACY_TILES_PER_BLOCK == 0) {
            LegacyTileBlock* block = Layer_NewTileBlock();
            block->prev = element->blocks.last;
            if (element->blocks.last != nullptr)
                element->blocks.last->next = block;
            else
                element->blocks.first = block;
            element->blocks.last = block;
            ++element->blocks.count;
        }
        const LegacyTileRecord& record = element->tileList[i];
        LegacyTileBlock* block = element->blocks.last;
        // The block's count doubles as the next free slot, which relies on the pool handing out
        // blocks with a count of 0.
        LegacyTile& tile = block->tiles[block->count++];
        tile.x = static_cast<float>(record.x);
        tile.y = static_cast<float>(record.y);
        tile.sprite = record.sprite;
        tile.left = record.left;
        tile.top = record.top;
        tile.width = record.width;
        tile.height = record.height;
        tile.depth = static_cast<float>(record.depth);
        tile.id = record.id;
        tile.xscale = record.xscale;
        tile.yscale = record.yscale;
        // The packed colour is split in two: 0x80FF0000 gives blend 0xFF0000 and alpha 128 / 255,
        // about 0.5. The field is unsigned, so the shift brings down a top byte of 0 to 255 with
        // no sign bits.
        tile.blend = static_cast<int32_t>(record.colour & 0xFFFFFF);
        tile.alpha = static_cast<float>(record.colour >> 24) / 255.0f;
        tile.visible = true;
    }
}
