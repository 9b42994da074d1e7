// Layer drawing read back on Mesa: tilemap cells mirrored, flipped and
// turned, a tilemap of more quads than one batch allocation holds, a tile
// brought into view by its layer's offset, and the elements after a
// deactivated instance on its layer, and a negative tile frame.
#include <gtest/gtest.h>

#include <vector>

#include "../render/RenderTestSupport.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/Header.h"
#include "image/Image.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "draw/RenderFrame.h"
#include "draw/RenderLayers.h"
#include "draw/Surface.h"
#include "draw/Tilemap.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GraphicsView.h"
#include "render/RenderServices.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "room/Layer.h"
#include "room/LayerElement.h"
#include "room/Room.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace layer_drawing_test {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;  // 0xAABBGGRR
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Tile i of a tileset shows tile i in every frame.
const uint32_t kTileTable[] = {0, 1};

class LayerDrawingTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        g_RenderServices.freeAllSurfaces = Surface_FreeAll;
        ASSERT_TRUE(Start_Frame());
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        static const float kClear[4] = {0, 0, 0, 1};
        HostGpu_ClearRenderTarget(GR_D3D_Device, ScreenCopy(), kClear);
        Background_Reset();
        Sprite_Reset();
        Draw_StoreDepth(0.0f);
        Graphics_SetVisibleRegion(0, 0, kWidth, kHeight, 0);
        Graphics_MarkCullRectDirty();
        g_TilemapGlobalMask = TILE_DEFAULT_MASK;
    }
    void TearDown() override
    {
        if (Run_Room == &m_room)
            Run_Room = nullptr;
        Layer_RemoveAll(&m_room);
        g_IsVersion2Runtime = m_version2;
        VertexBuilder_NewFrame();
        Background_FreeAll();
        Sprite_FreeAll();
        TextureHandle_ForgetAllPages();
        Surface_FreeAll();
        GpuTest::TearDown();
    }

    // A tileset of two tiles side by side: tile 0 black, tile 1 the given
    // colours in its quadrants (top-left, top-right, bottom-left,
    // bottom-right), each quadrant half x half pixels.
    static int32_t AddTileset(int32_t half, const uint32_t quadrants[4])
    {
        const int32_t size = 2 * half;
        CBitmap32 image(2 * size, size, 0x000000);
        const Bitmap32Data pixels = image.GetData();
        for (int q = 0; q < 4; ++q) {
            // The bitmap's own pixel for the script colour.
            CBitmap32 solid(1, 1, quadrants[q]);
            const uint32_t pixel = solid.GetData().pixels[0];
            for (int32_t y = 0; y < half; ++y) {
                for (int32_t x = 0; x < half; ++x)
                    pixels.pixels[(y + (q / 2) * half) * 2 * size + size + x + (q % 2) * half] = pixel;
            }
        }
        const int32_t index = Background_AddEmpty();
        CBackground* tileset = Background_Get(index);
        TBitmap* bitmap = image.ToBitmap();
        tileset->CreateFromBitmap(bitmap, false, false, true, true);
        delete bitmap;
        tileset->tileWidth = tileset->tileHeight = size;
        tileset->columns = 2;
        tileset->framesPerTile = 1;
        tileset->tileCount = 2;
        tileset->tiles = kTileTable;
        return index;
    }
    static int32_t AddSprite(uint32_t colour, int32_t width, int32_t height)
    {
        const int32_t index = Sprite_AddEmpty();
        CBitmap32 frame(width, height, colour);
        TBitmap* image = frame.ToBitmap();
        Sprite_Get(index)->CreateFromBitmap(image, false, false, false, true, 0, 0, true);
        delete image;
        return index;
    }
    static uint32_t At(int x, int y)
    {
        VertexBuilder_Flush();
        return PixelAt(ScreenCopy(), x, y);
    }
    static IntRect Screen() { return {0, 0, kWidth, kHeight}; }

    // A current version-2 room of one layer.
    RoomLayer* RoomWithLayer()
    {
        m_version2 = g_IsVersion2Runtime;
        g_IsVersion2Runtime = true;
        Run_Room = &m_room;
        return Layer_Create(&m_room, 0, "drawn");
    }

    CRoom m_room;
    bool m_version2 = false;
};

TEST_F(LayerDrawingTest, TilemapCellsAreMirroredFlippedAndTurnedClockwise)
{
    // Script colours are 0xBBGGRR.
    const uint32_t quadrants[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    const int32_t tileset = AddTileset(2, quadrants);
    std::vector<uint32_t> cells = {
        1, 1 | TILE_MIRROR, 1 | TILE_FLIP, 1 | TILE_ROTATE, 1 | TILE_MIRROR | TILE_FLIP | TILE_ROTATE, 0 | TILE_MIRROR};
    LayerTilemapElement tilemap;
    tilemap.tileset = tileset;
    tilemap.width = static_cast<int32_t>(cells.size());
    tilemap.height = 1;
    tilemap.cells = cells.data();
    Tilemap_Draw(Screen(), nullptr, &tilemap, 0.0f, 8.0f, 0.0f);

    struct Case {
        const char* what;
        uint32_t topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {"as it is", kRed, kGreen, kBlue, kWhite},
        {"mirrored", kGreen, kRed, kWhite, kBlue},
        {"flipped", kBlue, kWhite, kRed, kGreen},
        {"turned clockwise", kBlue, kRed, kWhite, kGreen},
        {"mirrored, flipped, then turned", kGreen, kWhite, kRed, kBlue},
        {"an empty cell draws nothing", kBlack, kBlack, kBlack, kBlack},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].what);
        const int x = 4 * i;
        EXPECT_EQ(At(x, 8), cases[i].topLeft);
        EXPECT_EQ(At(x + 3, 8), cases[i].topRight);
        EXPECT_EQ(At(x, 11), cases[i].bottomLeft);
        EXPECT_EQ(At(x + 3, 11), cases[i].bottomRight);
    }

    // The global mask can take the cell bits away.
    HostGpu_ClearRenderTarget(GR_D3D_Device, ScreenCopy(), std::vector<float>{0, 0, 0, 1}.data());
    g_TilemapGlobalMask = TILE_INDEX_MASK;
    Tilemap_Draw(Screen(), nullptr, &tilemap, 0.0f, 8.0f, 0.0f);
    EXPECT_EQ(At(4, 8), kRed);
    EXPECT_EQ(At(12, 8), kRed);
}

TEST_F(LayerDrawingTest, ATilemapOfMoreQuadsThanOneAllocationDrawsEveryVisibleCellOnce)
{
    const uint32_t white[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    // White tiles of 2 x 2 pixels; 200 x 100 of them, every one inside the
    // rectangle: 20000 quads, more than seven allocations of 2730.
    const int32_t tileset = AddTileset(1, white);
    std::vector<uint32_t> cells(200 * 100, 1);
    LayerTilemapElement tilemap;
    tilemap.tileset = tileset;
    tilemap.width = 200;
    tilemap.height = 100;
    tilemap.cells = cells.data();
    const IntRect everything = {0, 0, 400, 200};
    const VertexBuilderStats before = VertexBuilder_GetStats();
    Tilemap_Draw(everything, nullptr, &tilemap, 0.0f, 0.0f, 0.0f);
    VertexBuilder_Flush();
    const VertexBuilderStats after = VertexBuilder_GetStats();
    EXPECT_EQ(after.vertices - before.vertices, 200u * 100u * 6u);
    EXPECT_GE(after.requests - before.requests, (200u * 100u + 2729u) / 2730u);
    const std::vector<uint32_t> pixels = ReadBack(ScreenCopy(), 0, 0, kWidth, kHeight);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], kWhite) << "pixel " << i % kWidth << ", " << i / kWidth;

    // Culled to the rectangle: a 10 x 10 pixel view takes 6 x 6 cells.
    const VertexBuilderStats culledBefore = VertexBuilder_GetStats();
    Tilemap_Draw({0, 0, 10, 10}, nullptr, &tilemap, 0.0f, 0.0f, 0.0f);
    VertexBuilder_Flush();
    EXPECT_EQ(VertexBuilder_GetStats().vertices - culledBefore.vertices, 6u * 6u * 6u);
}

TEST_F(LayerDrawingTest, ATileMovedIntoViewByItsLayerOffsetIsDrawn)
{
    RoomLayer* layer = RoomWithLayer();
    layer->x = 40.0f;
    auto* tile = static_cast<LayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    tile->sprite = AddSprite(0x0000FF, 8, 8);
    tile->x = -30.0f;  // at 10 once the layer moves it
    tile->y = 4.0f;
    tile->width = tile->height = 8;
    Layer_AddElement(&m_room, layer, tile, true);
    ASSERT_TRUE(Render_DrawLayerElements(Screen()));
    EXPECT_EQ(At(12, 6), kRed);
    EXPECT_EQ(At(2, 6), kBlack);
}

TEST_F(LayerDrawingTest, ADeactivatedInstanceDoesNotHideTheElementsAfterIt)
{
    RoomLayer* layer = RoomWithLayer();
    CInstance instance(100001, 0, 0);
    instance.m_instanceFlags |= INSTANCE_DEACTIVATED;
    auto* element = static_cast<LayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    element->instanceId = instance.m_id;
    element->instance = &instance;
    Layer_AddElement(&m_room, layer, element, false);
    auto* sprite = static_cast<LayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
    sprite->id = Layer_NextElementId();
    sprite->sprite = AddSprite(0x00FF00, 4, 4);
    sprite->x = 20.0f;
    sprite->y = 20.0f;
    Layer_LinkElement(&m_room, layer, sprite, true);
    ASSERT_EQ(layer->elements.first, element);
    ASSERT_TRUE(Render_DrawLayerElements(Screen()));
    EXPECT_EQ(At(21, 21), kGreen);
    // The element goes before the instance does.
    element->instance = nullptr;
    Layer_RemoveAll(&m_room);
}

TEST_F(LayerDrawingTest, TheFrameDrawingDrawsARoomWithLayersThroughItsLayers)
{
    RoomLayer* back = RoomWithLayer();
    back->depth = 10;
    RoomLayer* front = Layer_Create(&m_room, -10, "front");
    m_room.colour = 0x000000;
    auto* backTile = static_cast<LayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    backTile->sprite = AddSprite(0x0000FF, 8, 8);
    backTile->width = backTile->height = 8;
    Layer_AddElement(&m_room, back, backTile, true);
    auto* frontTile = static_cast<LayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    frontTile->sprite = AddSprite(0x00FF00, 4, 4);
    frontTile->width = frontTile->height = 4;
    Layer_AddElement(&m_room, front, frontTile, true);
    Render_DrawTheRoom(Screen());
    // The layer of lesser depth is drawn last, on top.
    EXPECT_EQ(At(1, 1), kGreen);
    EXPECT_EQ(At(6, 6), kRed);
    EXPECT_EQ(At(20, 20), kBlack);
}

TEST_F(LayerDrawingTest, ANegativeTileFrameCountsBackFromTheTilesOwnLastFrame)
{
    // Tile 1 animates over two frames: nothing, then its image. Frame -1 is
    // its last frame, never a frame of the tile before it (tile 0's second
    // frame, which shows the image too in a plain remainder's reading).
    static const uint32_t kTwoFrames[] = {0, 0, 0, 1};
    static const uint32_t kRedQuadrants[4] = {kRed, kRed, kRed, kRed};
    const int32_t tileset = AddTileset(4, kRedQuadrants);
    Background_Get(tileset)->framesPerTile = 2;
    Background_Get(tileset)->tiles = kTwoFrames;
    const IntRect screen = Screen();
    struct Case {
        int32_t frame;
        int32_t x;
        uint32_t colour;
    };
    const Case cases[] = {{0, 0, kBlack}, {1, 10, kRed}, {-1, 20, kRed}, {-2, 30, kBlack}, {7, 40, kRed}};
    for (const Case& c : cases)
        Tilemap_DrawTile(&screen, tileset, 1, c.frame, static_cast<float>(c.x), 0.0f, 0.0f);
    for (const Case& c : cases)
        EXPECT_EQ(At(c.x + 4, 4), c.colour) << "frame " << c.frame;
}

}  // namespace

}  // namespace layer_drawing_test
