// Layers from the data file: a room asset built from its layer records, the
// running copy made at room start with its instances placed, the per-frame
// scrolling and animation, a persistent room's layers kept across a visit
// elsewhere, and damaged layer records refused at load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/GameDataBlock.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/EventLogFixture.h"
#include "room/Layer.h"
#include "room/LayerElement.h"
#include "room/LayerLifecycle.h"
#include "room/Room.h"
#include "room/RoomDataServices.h"
#include "room/RunRoomSwitch.h"
#include "vm/IBuffer.h"
#include "vm/MemoryManager.h"

namespace {

// Four layers of every kind but particles, an instance on the instances
// layer, two tiles and a sprite on the assets layer, a 2 x 2 tilemap.
const char* const kLayeredRoom =
    "room r\n"
    " layer Background type=background id=10 depth=100 hspeed=2 vspeed=-1 sprite=0 colour=0x80FF0000 "
    "htiled=1\n"
    " layer Instances type=instances id=11 depth=0\n"
    " layer Assets type=assets id=12 depth=50\n"
    " layer Tiles type=tiles id=13 depth=200 tileset=0 width=2 height=2 cells=\"1 2 0x10000003 0\"\n"
    " instance o x=5 y=6 layer=Instances\n"
    " tile x=1 y=2 background=3 width=16 height=8 layer=Assets\n"
    " tile x=17 y=2 background=4 width=16 height=8 layer=Assets\n"
    " sprite Assets name=S1 index=2 x=7 y=8 image_speed=1 speed_type=1\n"
    "end\n";

class LayerRoomTest : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        FillRoomDataServices();
    }
    void FreeRunning() override
    {
        Run_EndGame();
        Run_FreePersistentCarryList();
        ClearRoomDataServices();
    }

    static std::string Game(const std::string& rooms) { return "game v2=1\nobject o\nend\n" + rooms; }

    static RoomLayer* Named(CRoom* room, const char* name) { return Layer_FindByName(room, name); }
    static std::vector<LayerElement*> Elements(RoomLayer* layer)
    {
        std::vector<LayerElement*> elements;
        for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next)
            elements.push_back(element);
        return elements;
    }
    static std::vector<int32_t> Kinds(RoomLayer* layer)
    {
        std::vector<int32_t> kinds;
        for (LayerElement* element : Elements(layer))
            kinds.push_back(element->kind);
        return kinds;
    }
};

TEST_F(LayerRoomTest, TheAssetHoldsTheRecordsAndTheRunningRoomACopyWithItsInstancePlaced)
{
    LoadGame(Game(kLayeredRoom));
    CRoom* asset = Room_Get(0);
    std::vector<int32_t> depths;
    for (RoomLayer* layer = asset->layers.first; layer != nullptr; layer = layer->next)
        depths.push_back(layer->depth);
    EXPECT_EQ(depths, (std::vector<int32_t>{0, 50, 100, 200}));
    EXPECT_GE(g_LayerSystem.highestAssetLayerId, 13);

    // The asset lists S1, T2, T1: each record went to the front.
    RoomLayer* assets = Named(asset, "assets");
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(Kinds(assets), (std::vector<int32_t>{LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_TILE, LAYER_ELEMENT_TILE}));
    EXPECT_EQ(static_cast<LayerTileElement*>(Elements(assets)[1])->x, 17.0f);
    EXPECT_STREQ(Elements(assets)[0]->name, "S1");
    auto* assetMap = static_cast<LayerTilemapElement*>(Named(asset, "Tiles")->elements.first);
    EXPECT_TRUE(IsInDataFile(assetMap->cells));

    Run_StartGame();
    CRoom* room = Run_Room;
    ASSERT_NE(room, asset);
    // The running room lists T1, T2, S1 with the asset's element ids.
    RoomLayer* running = Named(room, "Assets");
    ASSERT_EQ(Kinds(running), (std::vector<int32_t>{LAYER_ELEMENT_TILE, LAYER_ELEMENT_TILE, LAYER_ELEMENT_SPRITE}));
    auto* t1 = static_cast<LayerTileElement*>(Elements(running)[0]);
    EXPECT_EQ(t1->x, 1.0f);
    EXPECT_EQ(t1->sprite, 3);
    EXPECT_EQ(t1->id, Elements(assets)[2]->id);
    auto* s1 = static_cast<LayerSpriteElement*>(Elements(running)[2]);
    EXPECT_EQ(s1->sprite, 2);
    EXPECT_EQ(s1->x, 7.0f);
    EXPECT_TRUE(s1->resolved);

    // The instance stands on its layer, at the layer's depth.
    CInstance* instance = RoomActiveInstances.first;
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->m_instanceFlags & INSTANCE_ON_LAYER, 0u);
    EXPECT_EQ(instance->m_layerId, 11);
    EXPECT_EQ(Layer_GetInstanceLayerId(room, instance->m_id), 11);
    auto* element = static_cast<LayerInstanceElement*>(Named(room, "Instances")->elements.first);
    EXPECT_EQ(element->instance, instance);
    EXPECT_EQ(room->layers.count, 4) << "no dynamic layer was needed";

    // The background and the tilemap, copied field by field; the running
    // tilemap owns its cells.
    auto* background = static_cast<LayerBackgroundElement*>(Named(room, "Background")->elements.first);
    ASSERT_NE(background->data, nullptr);
    EXPECT_EQ(background->data->blend, 0xFF0000);
    EXPECT_FLOAT_EQ(background->data->alpha, 128.0f / 255.0f);
    EXPECT_TRUE(background->data->htiled);
    EXPECT_STREQ(background->name, "Background");
    auto* tilemap = static_cast<LayerTilemapElement*>(Named(room, "Tiles")->elements.first);
    ASSERT_EQ(tilemap->width, 2);
    EXPECT_FALSE(IsInDataFile(tilemap->cells));
    EXPECT_EQ(std::vector<uint32_t>(tilemap->cells, tilemap->cells + 4), (std::vector<uint32_t>{1, 2, 0x10000003, 0}));

    // A layer made now takes an id above every asset layer's.
    EXPECT_GT(Layer_Create(room, 5, "made")->id, 13);
}

TEST_F(LayerRoomTest, EachFrameLayersScrollAndElementsAnimateByTheirSpeeds)
{
    LoadGame(Game(kLayeredRoom));
    Run_StartGame();
    // Sprites 0 and 2 have four frames (1 none, 9 is no sprite); as with a
    // sprite of the data file, none of their images is read back to the
    // CPU. Tileset 0 animates 4 frames a tile, 10 a second.
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_EQ(Sprite_AddEmpty(), i);
    for (int32_t i : {0, 2})
        Sprite_Get(i)->frameCount = 4;
    ASSERT_EQ(Background_AddEmpty(), 0);
    Background_Get(0)->frameTime = 100000;
    Background_Get(0)->framesPerTile = 4;
    RoomLayer* layer = Named(Run_Room, "Background");
    auto* background = static_cast<LayerBackgroundElement*>(layer->elements.first);
    auto* tilemap = static_cast<LayerTilemapElement*>(Named(Run_Room, "Tiles")->elements.first);
    for (int frame = 0; frame < 3; ++frame)
        Run_Room->UpdateLayers(60.0);
    EXPECT_FLOAT_EQ(layer->x, 6.0f);
    EXPECT_FLOAT_EQ(layer->y, -3.0f);
    // Speed type 0: images per second.
    EXPECT_NEAR(background->data->imageIndex, 3.0f / 60.0f, 1e-6);
    // 10 frames a second at 60 steps a second.
    EXPECT_NEAR(tilemap->frame, 0.5f, 1e-5);

    // Images per frame, with one wrap into the image count each step.
    struct Case {
        int32_t sprite;
        float index;
        float speed;
        float expected;
    };
    const Case cases[] = {
        {2, 4.0f, 0.25f, 0.25f}, {2, -0.75f, 0.25f, 3.5f}, {9, 7.5f, 1.0f, 8.5f},  // no such sprite: it keeps growing
    };
    auto* sprite = static_cast<LayerSpriteElement*>(Elements(Named(Run_Room, "Assets"))[2]);
    for (const Case& c : cases) {
        sprite->sprite = c.sprite;
        sprite->imageIndex = c.index;
        sprite->imageSpeed = c.speed;
        Run_Room->UpdateLayers(60.0);
        EXPECT_FLOAT_EQ(sprite->imageIndex, c.expected) << c.index;
    }

    // At 20 steps a second the tilemap frame wraps at 4.
    tilemap->frame = 3.75f;
    Run_Room->UpdateLayers(20.0);
    EXPECT_NEAR(tilemap->frame, 0.25f, 1e-5);
}

TEST_F(LayerRoomTest, APersistentRoomFindsItsInstanceOnTheLayerItWasMovedTo)
{
    LoadGame(Game("room one persistent=1\n layer Instances type=instances id=11 depth=0\n instance o "
                  "layer=Instances\nend\nroom two\nend\n"));
    Run_StartGame();
    CInstance* instance = RoomActiveInstances.first;
    RoomLayer* made = Layer_Create(Run_Room, -20, "made");
    Layer_RemoveInstance(Run_Room, instance);
    Layer_AddInstanceToLayer(Run_Room, made, instance);
    ASSERT_EQ(instance->m_layerId, made->id);

    Run_GotoRoom(1);
    Run_GotoRoom(0);
    ASSERT_EQ(RoomActiveInstances.first, instance);
    EXPECT_EQ(instance->m_layerId, made->id);
    EXPECT_NE(instance->m_instanceFlags & INSTANCE_ON_LAYER, 0u);
    EXPECT_EQ(Layer_GetInstanceLayerId(Run_Room, instance->m_id), made->id);
    EXPECT_EQ(Named(Run_Room, "made")->elements.count, 1);
    EXPECT_EQ(Named(Run_Room, "Instances")->elements.count, 0);
}

TEST_F(LayerRoomTest, LayersWithoutIdsTakeIdsAboveTheGivenOnesAndIdsAreNotSharedInARoom)
{
    LoadGame(Game("room one\n layer a id=5\n layer b\nend\nroom two\n layer c\n layer d id=5\nend\n"));
    EXPECT_EQ(Layer_FindByName(Room_Get(0), "a")->id, 5);
    EXPECT_EQ(Layer_FindByName(Room_Get(0), "b")->id, 6);
    EXPECT_EQ(Layer_FindByName(Room_Get(1), "c")->id, 7);
    EXPECT_EQ(Layer_FindByName(Room_Get(1), "d")->id, 5);

    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText(Game("room one\n layer a id=6\n layer b id=6\nend\n").c_str(), &game, &error));
    DataFileImage image;
    EXPECT_FALSE(DataFile_Write(&game, &image, &error));
    EXPECT_NE(std::string(error.text).find("id 6 is taken"), std::string::npos) << error.text;
}

// The little-endian word at an offset of the file.
uint32_t Word(const std::vector<uint8_t>& file, uint32_t at)
{
    uint32_t value;
    memcpy(&value, file.data() + at, 4);
    return value;
}
void SetWord(std::vector<uint8_t>& file, uint32_t at, uint32_t value)
{
    memcpy(file.data() + at, &value, 4);
}

// The offset of the first layer record of the first room whose type is the
// given one (the file's ROOM chunk, its first room, word 22's list).
uint32_t LayerRecordOfType(const std::vector<uint8_t>& file, int32_t type)
{
    for (uint32_t at = 8; at + 8 <= file.size(); at += 8 + Word(file, at + 4)) {
        if (memcmp(file.data() + at, "ROOM", 4) != 0)
            continue;
        const uint32_t room = Word(file, at + 12);
        const uint32_t list = Word(file, room + 88);
        for (uint32_t i = 0; i < Word(file, list); ++i) {
            const uint32_t record = Word(file, list + 4 + 4 * i);
            if (static_cast<int32_t>(Word(file, record + 8)) == type)
                return record;
        }
    }
    return 0;
}

TEST_F(LayerRoomTest, DamagedLayerRecordsFailTheLoadNamingTheLayer)
{
    struct Case {
        const char* what;
        int32_t type;
        uint32_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"a tilemap larger than the file", 4, 40, 0x7FFFFFFF},
        {"a negative tilemap height", 4, 44, 0xFFFFFFFF},
        {"an instance count past the file", 2, 36, 0x10000000},
        {"a tile list offset past the file", 3, 36, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseText(Game(kLayeredRoom).c_str(), &game, &error)) << error.text;
        DataFileImage image;
        ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
        std::vector<uint8_t> file(image.bytes, image.bytes + image.size);
        DataFile_FreeImage(&image);
        const uint32_t record = LayerRecordOfType(file, c.type);
        ASSERT_NE(record, 0u);
        SetWord(file, record + c.offset, c.value);
        const auto size = static_cast<uint32_t>(file.size());
        EXPECT_FALSE(ScanChunks(file.data(), size) && ProcessChunks(file.data(), size));
        EXPECT_NE(std::string(GameData_FailureText()).find("room 'r' layer"), std::string::npos)
            << GameData_FailureText();
        FreeGameData();
        GameData_ClearFailure();
    }
}

// A saved game's values in order: numbers and texts.
class BlockBuffer : public IBuffer {
public:
    BlockBuffer& Number(double n)
    {
        m_items.push_back({false, n, ""});
        return *this;
    }
    BlockBuffer& Text(const char* text)
    {
        m_items.push_back({true, 0, text});
        return *this;
    }
    int Write(int, const ScriptValue*) override { return -1; }
    int Read(int, ScriptValue* out) override
    {
        if (m_read >= m_items.size())
            return -1;
        const Item& item = m_items[m_read++];
        ReleaseValue(out);
        if (item.text) {
            SetStringValue(out, item.s.c_str());
        } else {
            out->real = item.number;
            out->flags = 0;
            out->kind = KIND_NUMBER;
        }
        return 0;
    }
    int64_t BytesLeft() const override { return 4 * static_cast<int64_t>(m_items.size() - m_read); }

private:
    struct Item {
        bool text;
        double number;
        std::string s;
    };
    std::vector<Item> m_items;
    size_t m_read = 0;
};

// The layer values of a block: id, name, depth, x, y, hspeed, vspeed,
// visible, dynamic, begin and end script, shader.
BlockBuffer& LayerHead(BlockBuffer& block, int32_t id, const char* name, int32_t depth)
{
    return block.Number(id)
        .Text(name)
        .Number(depth)
        .Number(1.5)
        .Number(2)
        .Number(0)
        .Number(0)
        .Number(1)
        .Number(0)
        .Number(-1)
        .Number(-1)
        .Number(-1);
}

TEST_F(LayerRoomTest, ASavedLayerBlockComesBackWithItsElementsInLinkOrder)
{
    LoadGame(Game("room r\nend\n"));
    Run_StartGame();
    BlockBuffer block;
    LayerHead(block, 70, "Saved", 30);
    block.Number(0);  // backgrounds
    block.Number(1)
        .Number(0)
        .Text("map")  // a tilemap: tileset 0
        .Number(4)
        .Number(5)
        .Number(2)
        .Number(1)
        .Number(0.5)
        .Number(7)
        .Number(0x10000001)  // its 2 x 1 cells
        .Number(0x7FFFF);    // mask
    block.Number(2);         // two sprites
    for (int s = 0; s < 2; ++s)
        block.Number(10 + s)
            .Number(1)
            .Number(0)
            .Number(1)
            .Number(1)
            .Number(0)
            .Number(0xFFFFFF)
            .Number(1)
            .Number(s * 10)
            .Number(0);
    block.Number(0);  // tiles
    ASSERT_TRUE(Layer_LoadFromBuffer(Run_Room, &block));
    RoomLayer* layer = Layer_FindById(Run_Room, 70);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->name, "Saved");
    EXPECT_FLOAT_EQ(layer->x, 1.5f);
    // Each element went to the front: the sprites in reverse, then the map.
    ASSERT_EQ(Kinds(layer), (std::vector<int32_t>{LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_TILEMAP}));
    auto* second = static_cast<LayerSpriteElement*>(Elements(layer)[0]);
    EXPECT_EQ(second->sprite, 11);
    EXPECT_EQ(second->imageIndex, 0.0f) << "sprites restart at image 0";
    EXPECT_TRUE(second->resolved);
    auto* map = static_cast<LayerTilemapElement*>(Elements(layer)[2]);
    ASSERT_EQ(map->width * map->height, 2);
    EXPECT_EQ(map->cells[1], 0x10000001u);
    EXPECT_EQ(map->mask, 0x7FFFFu);
}

TEST_F(LayerRoomTest, ACutOrOversizedLayerBlockIsRefusedWithoutReadingPastIt)
{
    LoadGame(Game("room r\nend\n"));
    Run_StartGame();
    BlockBuffer cut;
    LayerHead(cut, 71, "Cut", 0).Number(3);  // three backgrounds promised, none there
    EXPECT_FALSE(Layer_LoadFromBuffer(Run_Room, &cut));
    BlockBuffer huge;
    LayerHead(huge, 72, "Huge", 0)
        .Number(0)
        .Number(1)
        .Number(0)
        .Text("m")
        .Number(0)
        .Number(0)
        .Number(0x7FFFFFFF)
        .Number(0x7FFFFFFF)
        .Number(0);
    EXPECT_FALSE(Layer_LoadFromBuffer(Run_Room, &huge));
    // The layers themselves were read and stay; no element came of the rest.
    ASSERT_NE(Layer_FindById(Run_Room, 72), nullptr);
    EXPECT_EQ(Layer_FindById(Run_Room, 72)->elements.count, 0);
}

}  // namespace
