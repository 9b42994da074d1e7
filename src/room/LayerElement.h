// Layer elements: the seven kinds of thing a layer lists (a background, an
// instance, a block of legacy tiles, a sprite, a tilemap, a particle system,
// a single tile), the pools they come from, element ids, the order of a
// layer's list, the room's element maps, and adding, finding, moving,
// resolving and removing elements.
//
// Invariants:
// - Every element on a layer of a room is in that room's element map under
//   its id; every instance element also in its instance map under its
//   instance id.
// - A layer's list holds the instance elements of attached active instances
//   at its front and those of deactivated instances at its end; walks that
//   stop at the first deactivated instance element see every other element.
// - Records come from their kind's pool and go back to it in their free
//   state; pools never give memory back while the program runs.
// - A resolved instance element's instance carries the on-a-layer flag and
//   the id of the element's layer.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
struct RoomLayer;

enum LayerElementKind : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_LEGACY_TILES = 3,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE = 6,
    LAYER_ELEMENT_TILE = 7,
};

// An instance element of this instance id is never destroyed with its layer.
constexpr int32_t LAYER_INSTANCE_ID_KEEP = -14;
// Tilemap cell bits.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;
constexpr uint32_t TILE_ROTATE = 0x40000000;
constexpr uint32_t TILE_DEFAULT_MASK = 0x7FFFFFFF;
constexpr int32_t LEGACY_TILES_PER_BLOCK = 32;

struct LayerElement {
    int32_t kind;
    int32_t id = -1;
    bool resolved = false;
    // Not owned: text of the data file, the layer's name or the name of the
    // element this one was copied from.
    const char* name = nullptr;
    RoomLayer* layer = nullptr;
    LayerElement* next = nullptr;
    LayerElement* prev = nullptr;
};

struct LayerBackground {
    bool visible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool htiled = false;
    bool vtiled = false;
    float xscale = 1.0f;
    float yscale = 1.0f;
    bool stretch = false;
    int32_t blend = static_cast<int32_t>(0xFFFFFFFF);
    float alpha = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    // 1: images per game frame; anything else: images per second.
    int32_t speedType = 0;
};

struct LayerBackgroundElement : LayerElement {
    LayerBackground* data = nullptr;  // owned
};

struct LayerInstanceElement : LayerElement {
    int32_t instanceId = -1;
    CInstance* instance = nullptr;  // attached when resolved
};

// A room tile record as the file holds it (and the legacy tile built-ins
// make them).
struct LegacyTileRecord {
    int32_t x, y, sprite, left, top, width, height, depth, id;
    float xscale, yscale;
    uint32_t colour;  // blend in the low 24 bits, alpha x 255 on top
};

struct LegacyTile {
    float x, y;
    int32_t sprite, left, top, width, height;
    float depth;
    int32_t id;
    float xscale, yscale;
    int32_t blend;
    float alpha;
    bool visible;
};

struct LegacyTileBlock {
    LegacyTile tiles[LEGACY_TILES_PER_BLOCK];
    int32_t count = 0;
    LegacyTileBlock* next = nullptr;
    LegacyTileBlock* prev = nullptr;
};

struct LegacyTileBlockList {
    LegacyTileBlock* first = nullptr;
    LegacyTileBlock* last = nullptr;
    int32_t count = 0;
};

struct LayerLegacyTilesElement : LayerElement {
    // Owned: the tile records the blocks are built from.
    LegacyTileRecord* tileList = nullptr;
    int32_t tileListCount = 0;
    int32_t tileCount = 0;
    LegacyTileBlockList blocks;
};

struct LayerSpriteElement : LayerElement {
    int32_t sprite = -1;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float angle = 0.0f;
    int32_t blend = static_cast<int32_t>(0xFFFFFFFF);
    float alpha = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
};

struct LayerTilemapElement : LayerElement {
    int32_t tileset = -1;
    float x = 0.0f;
    float y = 0.0f;
    int32_t width = 0;   // cells
    int32_t height = 0;  // cells
    float frame = 0.0f;  // animation frame
    // width x height words in row order; owned unless inside the data file.
    uint32_t* cells = nullptr;
    uint32_t mask = TILE_DEFAULT_MASK;
};

struct LayerParticleElement : LayerElement {
    int32_t systemId = -1;
};

struct LayerTileElement : LayerElement {
    bool visible = true;
    int32_t sprite = -1;
    float x = 0.0f;
    float y = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float unused = 0.0f;  // stored in saved games; nothing else reads it
    int32_t blend = static_cast<int32_t>(0xFFFFFFFF);
    float alpha = 1.0f;
    int32_t left = 0;
    int32_t top = 0;
};

// The global tilemap mask, ANDed with every cell before it is drawn.
extern uint32_t g_TilemapGlobalMask;

// Fills every pool once (nothing the second time), deletes the layer-script
// instance and resets the global tilemap mask.
void Layer_SetupPools();
bool Layer_PoolsReady();
// A record of the kind in its free state, from its pool; null for a kind
// that is not one of the seven.
LayerElement* Layer_NewElement(int32_t kind);
LayerParticleElement* Layer_NewParticleElement();
// Frees what the element owns and gives it back to its pool.
void Layer_ReleaseElement(LayerElement* element);
LegacyTileBlock* Layer_NewTileBlock();
void Layer_ReleaseTileBlock(LegacyTileBlock* block);
// Pool figures, for the pools' users and tests: records waiting and the
// next refill's size.
int32_t Layer_PoolFreeCount(int32_t kind);
int32_t Layer_PoolBatchSize(int32_t kind);
// The next element id (the counter only grows within a pass).
int32_t Layer_NextElementId();

void Layer_LinkElement(CRoom* room, RoomLayer* layer, LayerElement* element, bool atEnd);
// Links the element into the layer's list after `after` (null: at the
// front); the maps are not touched.
void Layer_InsertElementAfter(RoomLayer* layer, LayerElement* after, LayerElement* element);
// Unlinks the element from its layer's list (its layer stays set).
void Layer_UnlinkElement(LayerElement* element);
int32_t Layer_AddElement(CRoom* room, RoomLayer* layer, LayerElement* element, bool resolveNow);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, LayerElement* element, bool resolveNow, bool dynamic);
LayerElement* Layer_FindElement(CRoom* room, int32_t id, RoomLayer** outLayer);
LayerElement* Layer_FindElementOnLayer(RoomLayer* layer, int32_t id);
LayerElement* Layer_FindElementByName(RoomLayer* layer, const char* name);
void Layer_RemoveElement(CRoom* room, RoomLayer* layer, LayerElement* element, bool destroyInstance);
void Layer_DestroyElement(CRoom* room, int32_t id, bool destroyEmptiedLayer, bool destroyInstance);
void Layer_MoveElement(CRoom* room, LayerElement* element, RoomLayer* target);
void Layer_ResolveElement(CRoom* room, RoomLayer* layer, LayerElement* element);
void Layer_UnresolveElement(LayerElement* element);
void Layer_MoveDeactivatedToEnd(RoomLayer* layer);
// Builds a legacy tiles element's blocks from its tile list.
void Layer_BuildTileBlocks(LayerLegacyTilesElement* element);
// Destroys the live instance of an id (Destroy and Clean Up events run).
void Layer_DestroyInstanceById(int32_t id);
