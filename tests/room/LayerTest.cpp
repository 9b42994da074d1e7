// Layers and layer elements on a running room: depth order and depth
// changes with their merges, instances placed on, moved between and taken
// off layers, the element list order, lookups, pools and destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instance/EventLogFixture.h"
#include "room/Layer.h"
#include "room/LayerElement.h"
#include "room/LayerLifecycle.h"
#include "room/Room.h"
#include "room/RoomDataServices.h"
#include "room/RunRoomSwitch.h"
#include "vm/InstanceIdMap.h"

namespace {

// Starts a small game from text, works on the running room through the Layer_ calls, and compares
// the room's linked lists with vectors of the expected order. StartRoom has to run before the list
// helpers, because they follow Run_Room and RoomActiveInstances as they are at that moment. The
// pool test alone needs no room and calls Layer_SetupPools instead. Vectors hold raw pointers, so
// a comparison checks identity and order together, and a vector taken before a layer or element is
// destroyed must not be followed afterwards.
class LayerTest : public EventLogFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the room slots are filled before a test loads its
        // game, since the room table keeps no room while they are empty.
        EventLogFixture::SetUp();
        FillRoomDataServices();
    }
    void FreeRunning() override
    {
        Run_EndGame();
        Run_FreePersistentCarryList();
    }

    // A version-2 game whose room "r" holds `instances` instances of o
    // (which logs its Destroy event) and no layers of its own.
    void StartRoom(int instances)
    {
        // The instances differ only in x, their number in the room: StartRoom(2) writes x=0 and
        // x=1.
        std::string room = "room r\n";
        for (int i = 0; i < instances; ++i)
            room += " instance o x=" + std::to_string(i) + "\n";
        LoadGame("game v2=1\ncode\n" + LogEntry("o_destroy", "o destroy") +
                 "end\nobject o\n event destroy code=o_destroy\nend\n" + room + "end\n");
        Run_StartGame();
    }

    // Reads the depths from first to last without sorting, so a wrongly linked layer shows up as a
    // wrong order.
    static std::vector<int32_t> Depths()
    {
        std::vector<int32_t> depths;
        for (RoomLayer* layer = Run_Room->layers.first; layer != nullptr; layer = layer->next)
            depths.push_back(layer->depth);
        return depths;
    }
    static std::vector<RoomLayer*> Layers()
    {
        std::vector<RoomLayer*> layers;
        for (RoomLayer* layer = Run_Room->layers.first; layer != nullptr; layer = layer->next)
            layers.push_back(layer);
        return layers;
    }
    static std::vector<LayerElement*> Elements(RoomLayer* layer)
    {
        std::vector<LayerElement*> elements;
        for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next)
            elements.push_back(element);
        return elements;
    }
    // Follows the active list n steps from its head, so Nth(0) is the first instance. There is no
    // end check: n must be smaller than the number of active instances.
    static CInstance* Nth(int n)
    {
        CInstance* instance = RoomActiveInstances.first;
        while (n-- > 0)
            instance = instance->m_nextInRoom;
        return instance;
    }
    // The cast holds because the kind asked of Layer_NewElement is the sprite kind. The sprite is
    // already linked when it is returned, so callers can look at its place at once.
    static LayerSpriteElement* NewSprite(RoomLayer* layer)
    {
        auto* sprite = static_cast<LayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
        Layer_AddElement(Run_Room, layer, sprite, true);
        return sprite;
    }
};

TEST_F(LayerTest, LayersKeepAscendingDepthWithEqualDepthsInInsertionOrder)
{
    StartRoom(0);
    RoomLayer* first100 = Layer_Create(Run_Room, 100, "a");
    RoomLayer* zero = Layer_Create(Run_Room, 0, "b");
    RoomLayer* second100 = Layer_Create(Run_Room, 100, "c");
    // The layer at 0 was created second but comes first. The two at 100 keep the order in which
    // they were created.
    EXPECT_EQ(Layers(), (std::vector<RoomLayer*>{zero, first100, second100}));
    EXPECT_EQ(Layer_FindById(Run_Room, second100->id), second100);
    // The layer was created as "c", so finding it as "C" shows that case is ignored.
    EXPECT_EQ(Layer_FindByName(Run_Room, "C"), second100);
    EXPECT_EQ(Layer_FindByName(Run_Room, "d"), nullptr);
    // Of two layers at the same depth, the first in the list is the one found. With the last
    // argument true, neither of them qualifies.
    EXPECT_EQ(Layer_FindAtDepth(Run_Room, 100, false), first100);
    EXPECT_EQ(Layer_FindAtDepth(Run_Room, 100, true), nullptr);
}

TEST_F(LayerTest, ADepthChangeMovesTheLayerBeforeOrAfterTheLayersOfItsNewDepth)
{
    StartRoom(0);
    RoomLayer* a = Layer_Create(Run_Room, 10, "a");
    RoomLayer* b = Layer_Create(Run_Room, 20, "b");
    RoomLayer* c = Layer_Create(Run_Room, 20, "c");
    RoomLayer* d = Layer_Create(Run_Room, 30, "d");
    // Up to a shared smaller depth: in front of the layers already there.
    Layer_SetDepth(Run_Room, d, 20, false);
    EXPECT_EQ(Layers(), (std::vector<RoomLayer*>{a, d, b, c}));
    // Down to a shared greater depth: behind them.
    Layer_SetDepth(Run_Room, a, 20, false);
    EXPECT_EQ(Layers(), (std::vector<RoomLayer*>{d, b, c, a}));
    // With no other layer at the new depth, only the ascending order counts: 99 puts b last, and
    // -5 below brings it from the last place to the first.
    Layer_SetDepth(Run_Room, b, 99, false);
    EXPECT_EQ(Layers(), (std::vector<RoomLayer*>{d, c, a, b}));
    Layer_SetDepth(Run_Room, b, -5, false);
    EXPECT_EQ(Layers(), (std::vector<RoomLayer*>{b, d, c, a}));
    EXPECT_EQ(Depths(), (std::vector<int32_t>{-5, 20, 20, 20}));
}

TEST_F(LayerTest, InstancesOnDynamicLayersFollowTheirDepthMergingOrMovingOn)
{
    StartRoom(2);
    CInstance* first = Nth(0);
    CInstance* second = Nth(1);
    // Both start on the one dynamic layer of depth 0.
    ASSERT_EQ(Run_Room->layers.count, 1);
    EXPECT_TRUE(Run_Room->layers.first->dynamic);
    EXPECT_EQ(first->m_layerId, second->m_layerId);

    // Apart: 10 and 25.
    for (auto [instance, depth] : {std::pair{first, 10.0f}, std::pair{second, 25.0f}}) {
        // Writing m_depth does not touch the layers; the call after it brings them in line. The
        // first instance leaves the shared layer for 10, and the second goes to 25, so no layer is
        // left at 0.
        instance->m_depth = depth;
        Layer_InstanceDepthChanged(Run_Room, instance);
    }
    ASSERT_EQ(Depths(), (std::vector<int32_t>{10, 25}));
    // Taken before the merge, so that the checks below can tell that the layer already at 25
    // survives and not the one that moved there.
    RoomLayer* at25 = Layer_FindById(Run_Room, second->m_layerId);

    // 10 -> 25 (less than 20 away, alone): the layer moves and merges into
    // the one at 25, which then holds both.
    first->m_depth = 25.0f;
    Layer_InstanceDepthChanged(Run_Room, first);
    EXPECT_EQ(Layers(), (std::vector<RoomLayer*>{at25}));
    EXPECT_EQ(first->m_layerId, at25->id);
    EXPECT_EQ(at25->elements.count, 2);

    // 25 -> 65.7 (40 away): it leaves for a new layer at 65; the other stays.
    first->m_depth = 65.7f;
    Layer_InstanceDepthChanged(Run_Room, first);
    // The fraction is dropped towards zero: 65.7 gives a layer at 65, and -10.7 further down gives
    // -10, not -11.
    EXPECT_EQ(Depths(), (std::vector<int32_t>{25, 65}));
    EXPECT_EQ(Layer_FindById(Run_Room, first->m_layerId)->depth, 65);
    // Alone at 65 -> -10.7: the layer at -10 is new, the emptied one gone.
    first->m_depth = -10.7f;
    Layer_InstanceDepthChanged(Run_Room, first);
    EXPECT_EQ(Depths(), (std::vector<int32_t>{-10, 25}));
}

TEST_F(LayerTest, AnInstanceMovedBetweenLayersKeepsItsDepthAndADeactivatedOneGoesToTheEnd)
{
    // Two instances are needed: the second stays behind on the source layer, so that layer is not
    // emptied by the move and its count can still be read.
    StartRoom(2);
    CInstance* mover = Nth(0);
    RoomLayer* target = Layer_Create(Run_Room, 50, "target");
    LayerSpriteElement* sprite = NewSprite(target);
    // Looked up before the move, because m_layerId names the target afterwards.
    RoomLayer* source = Layer_FindById(Run_Room, mover->m_layerId);
    const int32_t elementCount = source->elements.count;
    // The map leads from an instance id to its element. The index is used unchecked, which
    // requires that the instance is attached to a layer.
    LayerElement* element =
        Run_Room->instanceElements.Entries()[Run_Room->instanceElements.FindIndex(mover->m_id)].value;

    Layer_MoveElement(Run_Room, element, target);
    EXPECT_EQ(mover->m_layerId, target->id);
    EXPECT_NE(mover->m_instanceFlags & INSTANCE_ON_LAYER, 0u);
    // The move leaves the depth at 0 although the target lies at 50. Layer_AddInstanceToLayer
    // differs: it gives the instance the depth of the layer.
    EXPECT_EQ(mover->m_depth, 0.0f);
    // The sprite was there first, yet the active instance is linked in front of it.
    EXPECT_EQ(Elements(target), (std::vector<LayerElement*>{element, sprite}));
    EXPECT_EQ(source->elements.count, elementCount - 1);
    EXPECT_EQ(Layer_GetInstanceLayerId(Run_Room, mover->m_id), target->id);

    // Deactivated: its element goes behind the rest.
    mover->m_instanceFlags |= INSTANCE_DEACTIVATED;
    // Setting the flag does not move the element; this call reads the flag and relinks it.
    Layer_ReorderInstance(Run_Room, mover);
    EXPECT_EQ(Elements(target), (std::vector<LayerElement*>{sprite, element}));
}

TEST_F(LayerTest, ElementsLinkBehindActiveInstancesAndDeactivatedInstancesGatherAtTheEnd)
{
    StartRoom(3);
    RoomLayer* layer = Layer_FindById(Run_Room, Nth(0)->m_layerId);
    std::vector<LayerElement*> instances = Elements(layer);
    ASSERT_EQ(instances.size(), 3u);
    LayerSpriteElement* sprite = NewSprite(layer);
    // All three instances are active, so the sprite goes behind them, to index 3.
    EXPECT_EQ(Elements(layer)[3], sprite);

    // [A active, B deactivated, C sprite, D deactivated] -> [A, C, D, B].
    auto instanceOf = [](LayerElement* e) { return static_cast<LayerInstanceElement*>(e)->instance; };
    LayerElement* a = instances[0];
    LayerElement* b = instances[1];
    LayerElement* d = instances[2];
    // The list is A, B, D, C at this point. D is unlinked before it is inserted behind the sprite,
    // as an element can have only one place in the list.
    Layer_UnlinkElement(d);
    Layer_InsertElementAfter(layer, layer->elements.last, d);
    instanceOf(b)->m_instanceFlags |= INSTANCE_DEACTIVATED;
    instanceOf(d)->m_instanceFlags |= INSTANCE_DEACTIVATED;
    ASSERT_EQ(Elements(layer), (std::vector<LayerElement*>{a, b, sprite, d}));
    Layer_MoveDeactivatedToEnd(layer);
    // The deactivated ones do not keep their order: B stood in front of D and ends behind it.
    EXPECT_EQ(Elements(layer), (std::vector<LayerElement*>{a, sprite, d, b}));

    // With one active instance in front, a new sprite goes second.
    LayerSpriteElement* another = NewSprite(layer);
    // Only A is active, so the new sprite takes index 1, in front of the older sprite and both
    // deactivated instances.
    EXPECT_EQ(Elements(layer)[1], another);
}

TEST_F(LayerTest, ElementLookupsUseTheLastFoundElementAndNamesIgnoreCase)
{
    StartRoom(0);
    RoomLayer* layer = Layer_Create(Run_Room, 0, "l");
    LayerSpriteElement* sprite = NewSprite(layer);
    sprite->name = "Banner";
    RoomLayer* found = nullptr;
    // The search also reports the layer through its last argument and remembers the element in the
    // room, which the check of lastFoundElement relies on.
    EXPECT_EQ(Layer_FindElement(Run_Room, sprite->id, &found), sprite);
    EXPECT_EQ(found, layer);
    EXPECT_EQ(Run_Room->lastFoundElement, sprite);
    EXPECT_EQ(Layer_FindElementByName(layer, "BANNER"), sprite);
    EXPECT_EQ(Layer_FindElementOnLayer(layer, sprite->id + 1000), nullptr);
    // Destroying it forgets it everywhere.
    Layer_DestroyElement(Run_Room, sprite->id, true, false);
    // The remembered pointer has to be cleared with the element, or the next lookup could return
    // an element that is no longer on a layer.
    EXPECT_EQ(Run_Room->lastFoundElement, nullptr);
    EXPECT_EQ(Layer_FindElement(Run_Room, sprite->id, nullptr), nullptr);
    EXPECT_EQ(layer->elements.count, 0);
}

TEST_F(LayerTest, AddingAnAttachedInstanceAgainIsRefusedAndRemovingTakesItOff)
{
    StartRoom(1);
    CInstance* instance = Nth(0);
    RoomLayer* other = Layer_Create(Run_Room, 5, "other");
    // The flag is what keeps it off a second layer; without it the map
    // still knows the attached element.
    instance->m_instanceFlags &= ~INSTANCE_ON_LAYER;
    Layer_AddInstanceToLayer(Run_Room, other, instance);
    EXPECT_EQ(other->elements.count, 0);
    instance->m_instanceFlags |= INSTANCE_ON_LAYER;

    // Saved first, because removing the instance sets m_layerId to -1.
    const int32_t dynamicId = instance->m_layerId;
    Layer_RemoveInstance(Run_Room, instance);
    EXPECT_EQ(instance->m_instanceFlags & INSTANCE_ON_LAYER, 0u);
    EXPECT_EQ(instance->m_layerId, -1);
    // The emptied dynamic layer went with it.
    EXPECT_EQ(Layer_FindById(Run_Room, dynamicId), nullptr);
    Layer_AddInstanceToLayer(Run_Room, other, instance);
    EXPECT_EQ(instance->m_layerId, other->id);
    // Adding sets the depth from the layer: 0 becomes 5.
    EXPECT_EQ(instance->m_depth, 5.0f);
}

TEST_F(LayerTest, DestroyingALayerDestroysItsInstancesButNotTheKeptId)
{
    StartRoom(2);
    RoomLayer* layer = Layer_FindById(Run_Room, Nth(0)->m_layerId);
    // This element carries the reserved id instead of that of a real instance, so destroying the
    // layer must pass over it without an event.
    auto* kept = static_cast<LayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    kept->instanceId = LAYER_INSTANCE_ID_KEEP;
    Layer_AddElement(Run_Room, layer, kept, false);
    // Cleared here so that the log holds only what destroying the layer causes.
    EventLog().clear();
    Layer_DestroyLayer(Run_Room, layer->id, false);
    // One entry for each of the two real instances, and none for the kept id.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"o destroy", "o destroy"}));
    EXPECT_EQ(Run_Room->layers.count, 0);
    // Destroyed instances stay in the active list, only flagged, until RemoveDestroyedInstances
    // runs; that is why Nth still reaches them here.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(Nth(i)->m_instanceFlags & INSTANCE_DESTROYED, 0u);
    // Purged later, they leave no element behind.
    Run_Room->RemoveDestroyedInstances();
    EXPECT_EQ(RoomActiveInstances.count, 0);
}

TEST_F(LayerTest, CreatedLayerIdsRiseAboveEveryAssetIdAndEveryIdGivenBefore)
{
    StartRoom(0);
    // Raises the mark to at least 500 but never lowers it, so ids already in use stay below it.
    g_LayerSystem.highestAssetLayerId = std::max(g_LayerSystem.highestAssetLayerId, 500);
    // The next id follows the larger of the two marks: with 12 created last and 500 as the highest
    // asset id, the new ids are 501 and 502. Ordinary and dynamic layers share the count.
    const int32_t base = std::max(g_LayerSystem.lastCreatedLayerId, g_LayerSystem.highestAssetLayerId);
    EXPECT_EQ(Layer_Create(Run_Room, 0, nullptr)->id, base + 1);
    EXPECT_EQ(Layer_CreateDynamicLayer(Run_Room, 3)->id, base + 2);
}

TEST_F(LayerTest, PoolsRefillInDoublingBatchesAndLegacyTilesFillBlocksOf32)
{
    Layer_SetupPools();
    std::vector<LayerElement*> taken;
    // Empties the pool first, however many elements it holds, so that the next request has to
    // refill it.
    while (Layer_PoolFreeCount(LAYER_ELEMENT_INSTANCE) > 0)
        taken.push_back(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    // Read before the refill, which doubles it. A batch of 32 would leave 31 free after one is
    // taken, and 64 as the next size.
    const int32_t batch = Layer_PoolBatchSize(LAYER_ELEMENT_INSTANCE);
    taken.push_back(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    EXPECT_EQ(Layer_PoolFreeCount(LAYER_ELEMENT_INSTANCE), batch - 1);
    EXPECT_EQ(Layer_PoolBatchSize(LAYER_ELEMENT_INSTANCE), 2 * batch);
    for (LayerElement* element : taken)
        Layer_ReleaseElement(element);

    auto* tiles = static_cast<LayerLegacyTilesElement*>(Layer_NewElement(LAYER_ELEMENT_LEGACY_TILES));
    // One more than a block holds: 33 records fill a block of 32 and start a second with one.
    tiles->tileListCount = 33;
    tiles->tileList = static_cast<LegacyTileRecord*>(MEM_ALLOC_CLEAR(sizeof(LegacyTileRecord) * 33));
    // Record 32 is the 33rd, so it becomes tile 0 of the second block.
    tiles->tileList[32].x = 7;
    // The top byte is the alpha and the rest the blend colour: 0x80 is 128, giving 128/255 or
    // about 0.502, and 0xFF0000 remains.
    tiles->tileList[32].colour = 0x80FF0000;
    Layer_BuildTileBlocks(tiles);
    ASSERT_EQ(tiles->blocks.count, 2);
    EXPECT_EQ(tiles->blocks.first->count, 32);
    EXPECT_EQ(tiles->blocks.last->count, 1);
    EXPECT_EQ(tiles->blocks.last->tiles[0].x, 7.0f);
    EXPECT_EQ(tiles->blocks.last->tiles[0].blend, 0xFF0000);
    EXPECT_FLOAT_EQ(tiles->blocks.last->tiles[0].alpha, 128.0f / 255.0f);
    EXPECT_EQ(tiles->tileCount, 33);
    Layer_ReleaseElement(tiles);
}

}  // namespace
