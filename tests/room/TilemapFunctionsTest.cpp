// The tilemap and tile data built-ins: the tile word's bits, cells by cell
// and by room position (single-precision pixel to cell), the index checks
// against the tileset, resizing, and the refusals of maps without cells or
// too large to allocate, and the animation frame of tilesets without frames
// or frame time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "console/Console.h"
#include "instance/EventLogFixture.h"
#include "room/Layer.h"
#include "room/LayerElement.h"
#include "room/NumberCalls.h"
#include "room/Room.h"
#include "room/RoomDataServices.h"
#include "room/RunRoomSwitch.h"
#include "room/TilemapFunctions.h"
#include "vm/RuntimeError.h"

namespace {

// Calls the built-ins by name, as a script would, on a running room, and catches what they print.
// Failures are reported in two ways, as console text or as a runtime error, and the tests check
// which one each function uses.
class TilemapFunctionsTest : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        FillRoomDataServices();
        // The built-ins are registered in three groups, and Number and Call below look up
        // functions from all of them by name.
        TilemapFunctions_RegisterElements();
        TilemapFunctions_RegisterQueries();
        TilemapFunctions_RegisterTileData();
        m_savedConsole = DebugConsole;
        DebugConsole = &m_console;
    }
    // The console pointer goes back first, since m_console belongs to the fixture and dies with
    // it. The global mask is reset because a map's default behaviour may depend on it in a later
    // test.
    void FreeRunning() override
    {
        DebugConsole = m_savedConsole;
        g_TilemapGlobalMask = TILE_DEFAULT_MASK;
        Run_EndGame();
        Run_FreePersistentCarryList();
        ClearRoomDataServices();
    }

    // A version-2 room with one layer at x offset 20 and tileset 0 of 16 x 16
    // pixel tiles, four of them.
    RoomLayer* StartRoom()
    {
        LoadGame("game v2=1\nobject o\nend\nroom r\nend\n");
        Run_StartGame();
        // The tests pass 0 as the tileset index, so the new background has to get that index.
        // EXPECT is used because the ASSERT macros need a function that returns void.
        EXPECT_EQ(Background_AddEmpty(), 0);
        CBackground* tileset = Background_Get(0);
        tileset->tileWidth = 16;
        tileset->tileHeight = 16;
        tileset->tileCount = 4;
        tileset->framesPerTile = 1;
        RoomLayer* layer = Layer_Create(Run_Room, 100, "Tiles");
        // A layer offset other than zero makes the pixel tests fail if only the map's own x is
        // subtracted.
        layer->x = 20.0f;
        return layer;
    }

    // A tilemap on the layer: width x height cells at (x, 0) of tileset 0.
    static int32_t NewMap(const RoomLayer* layer, double x, double width, double height)
    {
        // The arguments are the layer id, x, y, tileset and the size in cells. The result is the
        // new map's element id, or -1 when the map is refused.
        return static_cast<int32_t>(
            Number("layer_tilemap_create", {static_cast<double>(layer->id), x, 0, 0, width, height}));
    }
    // Reads the map through the built-ins, row by row, so cell (x, y) is at index y * width + x.
    // An unknown map reports a width of -1 and gives an empty list.
    static std::vector<double> Cells(int32_t map)
    {
        std::vector<double> cells;
        const double width = Number("tilemap_get_width", {static_cast<double>(map)});
        const double height = Number("tilemap_get_height", {static_cast<double>(map)});
        for (double y = 0; y < height; ++y)
            for (double x = 0; x < width; ++x)
                cells.push_back(Number("tilemap_get", {static_cast<double>(map), x, y}));
        return cells;
    }

    CaptureConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
};

TEST_F(TilemapFunctionsTest, TileWordsSetAndReadTheirBits)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // Mirror is bit 28, flip bit 29 and rotate bit 30. Setting the index to 5 in 0x10000001 keeps
    // the mirror bit and gives 0x10000005. Writing an index does not cut it: 0x80000 is stored
    // whole, but lies outside the bits that tile_get_index reads, which gives 0. A tile is empty
    // when its index is 0, whatever its flags, and emptying 0x70000005 leaves the three flags. An
    // argument of 0.5 does not count as set.
    const Case cases[] = {
        {"tile_set_flip", {0, 1}, 536870912},
        {"tile_set_rotate", {0, 1}, 1073741824},
        {"tile_set_mirror", {0, 1}, 268435456},
        {"tile_set_mirror", {268435456, 0.5}, 0},
        {"tile_set_index", {0x10000001, 5}, 0x10000005},
        {"tile_set_index", {0, 0x80000}, 0x80000},
        {"tile_get_index", {0x80000}, 0},
        {"tile_get_empty", {0x20000000}, 1},
        {"tile_get_empty", {0x20000001}, 0},
        {"tile_set_empty", {0x70000005}, 0x70000000},
        // Set words are signed: bit 31 reads negative.
        {"tile_set_empty", {2147483649.0}, -2147483648.0},
        {"tile_get_flip", {0x20000000}, 1},
        {"tile_get_mirror", {0x20000000}, 0},
        {"tile_get_rotate", {0x40000000}, 1},
    };
    LoadGame("game v2=1\nobject o\nend\nroom r\nend\n");
    for (const Case& c : cases)
        EXPECT_EQ(Number(c.name, c.args), c.expected) << c.name;
    // The error text names the function tilemap_tile_get_index, which differs from the name it is
    // called by.
    EXPECT_EQ(Number("tile_get_index", {}), -1.0);
    EXPECT_STREQ(RuntimeError_LastText(), "tilemap_tile_get_index() - wrong number of arguments");
}

TEST_F(TilemapFunctionsTest, CellsKeepTheirWordsAndTheIndexIsCheckedAgainstTheTileset)
{
    RoomLayer* layer = StartRoom();
    const int32_t map = NewMap(layer, 100, 10, 2);
    ASSERT_GE(map, 0);
    const auto id = static_cast<double>(map);
    // The map has columns 0 to 9, so 10 is the first one outside. This is answered with -1 and no
    // message.
    EXPECT_EQ(Number("tilemap_get", {id, 10, 0}), -1.0) << "outside the map";
    EXPECT_EQ(m_console.text, "");

    // A word with bit 31 comes back unsigned.
    const ScriptValue stored = Call("tilemap_set", {id, 2147483651.0, 1, 1});
    EXPECT_EQ(stored.Kind(), KIND_BOOL);
    EXPECT_EQ(stored.real, 1.0);
    // The word is 0x80000003: bit 31 plus index 3, which a set of four tiles accepts. tilemap_get
    // returns it as a positive number, whereas tile_set_empty above returns such a word as
    // negative.
    EXPECT_EQ(Number("tilemap_get", {id, 1, 1}), 2147483651.0);

    EXPECT_EQ(Call("tilemap_set", {id, 4, 0, 0}).real, 0.0) << "index 4 of a 4-tile set";
    EXPECT_EQ(m_console.text, "tilemap_set() - tile index outside tile set size\n");

    // A zero mask lets any word through the check but keeps it whole.
    Number("tilemap_set_mask", {id, 0});
    EXPECT_EQ(Call("tilemap_set", {id, 99, 0, 0}).real, 1.0);
    EXPECT_EQ(Number("tilemap_get", {id, 0, 0}), 99.0);
    EXPECT_EQ(Number("tilemap_get_mask", {id}), 0.0);
    // tilemap_set_mask changed this map only; the global mask still has all bits but the highest.
    EXPECT_EQ(Number("tilemap_get_global_mask", {}), 2147483647.0);

    // Without a tileset the word is stored unchecked.
    Number("tilemap_tileset", {id, 7});
    // The full mask is put back so that the missing tileset, and not the zero mask, is what lets
    // 50 through.
    Number("tilemap_set_mask", {id, 0x7FFFFFFF});
    EXPECT_EQ(Call("tilemap_set", {id, 50, 2, 0}).real, 1.0);

    Number("tilemap_clear", {id, 3});
    // Clearing writes all 10 x 2 cells, including the ones set before, and works without a
    // tileset.
    EXPECT_EQ(Cells(map), std::vector<double>(20, 3.0));
    EXPECT_EQ(Number("tilemap_get", {id + 1000, 0, 0}), -1.0);
    EXPECT_NE(m_console.text.find("tilemap_get() - couldn't find specified tilemap\n"), std::string::npos);
}

TEST_F(TilemapFunctionsTest, RoomPositionsFindCellsInSinglePrecision)
{
    // 16-pixel tiles, a map 10 cells wide at x 100 on a layer offset by 20.
    struct Case {
        double x;
        double cell;
    };
    // The map starts at 20 + 100 = 120 and ends before 120 + 10 * 16 = 280. 135.9 is 15.9 pixels
    // in and still cell 0; 136 is cell 1. 119.9 is the case to watch: cutting -0.1 / 16 toward
    // zero would give cell 0, but the position is outside and must give -1.
    const Case cases[] = {{120, 0}, {135.9, 0}, {136, 1}, {119.9, -1}, {280, -1}, {279.99, 9}};
    RoomLayer* layer = StartRoom();
    const auto id = static_cast<double>(NewMap(layer, 100, 10, 2));
    for (const Case& c : cases)
        EXPECT_EQ(Number("tilemap_get_cell_x_at_pixel", {id, c.x, 0}), c.cell) << c.x;
    // There is no vertical offset, so y 17 is row 1 and y 32 would be row 2 of a map with rows 0
    // and 1.
    EXPECT_EQ(Number("tilemap_get_cell_y_at_pixel", {id, 130, 17}), 1.0);
    EXPECT_EQ(Number("tilemap_get_cell_y_at_pixel", {id, 130, 32}), -1.0);

    EXPECT_EQ(Call("tilemap_set_at_pixel", {id, 2, 140, 20}).real, 1.0);
    // x 140 is 20 pixels into the map and y 20 likewise, both 1.25 tiles, so the cell is (1, 1).
    // The read at 151.5, 31 falls into the same cell near its far corner.
    EXPECT_EQ(Number("tilemap_get", {id, 1, 1}), 2.0);
    EXPECT_EQ(Number("tilemap_get_at_pixel", {id, 151.5, 31}), 2.0);
    EXPECT_EQ(Call("tilemap_set_at_pixel", {id, 9, 140, 20}).real, 0.0);
    EXPECT_EQ(m_console.text, "tilemap_set_at_pixel() - tile index outside tile set count\n");

    // Without a tileset there is no tile size to turn pixels into cells, so the read ends in a
    // runtime error.
    Number("tilemap_tileset", {id, 7});
    EXPECT_EQ(Number("tilemap_get_at_pixel", {id, 140, 20}), -1.0);
    EXPECT_STREQ(RuntimeError_LastText(), "tilemap_get_at_pixel() - could not find tileset for this map");
}

TEST_F(TilemapFunctionsTest, ResizingKeepsTheOverlapAndNeverGoesBelowOneCell)
{
    RoomLayer* layer = StartRoom();
    const auto id = static_cast<double>(NewMap(layer, 0, 2, 2));
    // The words run 1, 2, 3, 1 and stay below 4, so the tileset check accepts them; the remainder
    // and the quotient by 2 give column and row.
    for (int cell = 0; cell < 4; ++cell)
        Call("tilemap_set",
             {id, static_cast<double>(cell % 3 + 1), static_cast<double>(cell % 2), static_cast<double>(cell / 2)});
    EXPECT_EQ(Cells(static_cast<int32_t>(id)), (std::vector<double>{1, 2, 3, 1}));
    Number("tilemap_set_width", {id, 3});
    // Each row has to be copied separately. Extending the storage at its end would give 1 2 3 / 1
    // 0 0 instead of 1 2 0 / 3 1 0.
    EXPECT_EQ(Cells(static_cast<int32_t>(id)), (std::vector<double>{1, 2, 0, 3, 1, 0}));
    Number("tilemap_set_width", {id, 1});
    EXPECT_EQ(Cells(static_cast<int32_t>(id)), (std::vector<double>{1, 3}));
    Number("tilemap_set_height", {id, 0});
    EXPECT_EQ(Cells(static_cast<int32_t>(id)), (std::vector<double>{1}));
}

TEST_F(TilemapFunctionsTest, AMapWithoutCellsRefusesCellAccessUntilResized)
{
    RoomLayer* layer = StartRoom();
    const auto id = static_cast<double>(NewMap(layer, 0, 0, 0));
    EXPECT_EQ(Number("tilemap_get_width", {id}), 0.0);
    EXPECT_EQ(Number("tilemap_get", {id, 0, 0}), -1.0);
    EXPECT_STREQ(RuntimeError_LastText(), "tilemap_get() - tilemap element corrupted");
    EXPECT_EQ(Call("tilemap_set", {id, 1, 0, 0}).real, 0.0);
    EXPECT_EQ(m_console.text, "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    // Giving the map a width also raises its height from 0 to 1, so three empty cells appear.
    Number("tilemap_set_width", {id, 3});
    EXPECT_EQ(Cells(static_cast<int32_t>(id)), (std::vector<double>{0, 0, 0}));

    // Negative sizes make no cells either, and width x height past a 32-bit
    // byte count is refused instead of wrapping to a small block.
    const auto negative = static_cast<double>(NewMap(layer, 0, -2, -3));
    EXPECT_EQ(Number("tilemap_get", {negative, 0, 0}), -1.0);
    Number("tilemap_set_width", {negative, 2});
    EXPECT_EQ(Cells(static_cast<int32_t>(negative)), (std::vector<double>{0, 0}));
    m_console.text.clear();
    // 65536 x 16384 is 2^30 cells, and at four bytes each that makes 2^32 bytes, which wraps to
    // exactly 0 in 32 bits.
    EXPECT_EQ(NewMap(layer, 0, 65536, 16384), -1);
    EXPECT_EQ(m_console.text, "layer_tilemap_create() - tilemap of 65536 x 16384 cells is too large\n");
}

TEST_F(TilemapFunctionsTest, LayerLookupsFindOnlyTheirOwnTilemaps)
{
    RoomLayer* layer = StartRoom();
    RoomLayer* other = Layer_Create(Run_Room, 200, "Other");
    const auto id = static_cast<double>(NewMap(layer, 0, 1, 1));
    EXPECT_EQ(Number("layer_tilemap_exists", {static_cast<double>(layer->id), id}), 1.0);
    EXPECT_EQ(Number("layer_tilemap_exists", {static_cast<double>(other->id), id}), 0.0);
    EXPECT_EQ(Number("layer_tilemap_get_id", {static_cast<double>(layer->id)}), -1.0) << "made maps have no name";
    EXPECT_EQ(Number("layer_tilemap_exists", {-5, id}), 0.0);
    // The whole console text is compared, so the lookups above printed this line once between them
    // and nothing else.
    EXPECT_EQ(m_console.text, "layer_tilemap_exists() - specified tilemap not found\n");
    EXPECT_EQ(Number("tilemap_get_x", {id + 99}), -1.0);
    Number("layer_tilemap_destroy", {id});
    EXPECT_EQ(Number("tilemap_get_width", {id}), -1.0);
}

TEST_F(TilemapFunctionsTest, TheFrameAdvancesWithTheTilesetAndStaysPutWithoutFramesOrFrameTime)
{
    // 4 frames a tile, 10 a second, at 60 steps a second; then a tileset
    // without frames and one without a frame time leave the frame at 0.
    struct Case {
        int32_t frames;
        int64_t frameTime;
        double expected;
    };
    // Three steps at 60 a second last 0.05 seconds, and at 10 frames a second that is half a
    // frame.
    const Case cases[] = {{4, 100000, 0.5}, {0, 100000, 0.0}, {4, 0, 0.0}};
    RoomLayer* layer = StartRoom();
    const auto id = static_cast<double>(NewMap(layer, 0, 1, 1));
    for (const Case& c : cases) {
        Background_Get(0)->framesPerTile = c.frames;
        Background_Get(0)->frameTime = c.frameTime;
        Number("tilemap_tileset", {id, 0});
        // The cases share one map, so the 0.5 left by the first has to be cleared before the next.
        // The cast holds because the id came from layer_tilemap_create.
        static_cast<LayerTilemapElement*>(Layer_FindElementOnLayer(layer, static_cast<int32_t>(id)))->frame = 0.0f;
        for (int step = 0; step < 3; ++step)
            Run_Room->UpdateLayers(60.0);
        EXPECT_NEAR(Number("tilemap_get_frame", {id}), c.expected, 1e-5) << c.frames << " frames";
    }
}

}  // namespace
