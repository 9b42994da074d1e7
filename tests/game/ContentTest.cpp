// What the game's code relies on in its content: the objects with their
// parents, sprites, persistence and events, the code entries in the order of
// the compiled script table, the rooms and the map, the sprites' sizes and
// frame counts, and font 0's metrics. The content is read the way the build
// reads it (the description through the writer's parser, the sprite and
// font files as committed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/DescriptionText.h"
#include "datafile/GameDescription.h"
#include "game/GameRoutines.h"
#include "game/GameTables.h"
#include "vm/Code.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace content_test {

namespace {

// Content paths are derived from this source file's own location, so the tests can run from any
// working directory as long as the path the compiler recorded still resolves.
std::string RepoPath(const char* relative)
{
    // The search takes the last "/tests/", so a checkout that itself lies below a directory called
    // tests still resolves. For example "/src/tests/game/ContentTest.cpp" becomes "/src", and then
    // "/src/content/...". The recorded path must contain "/tests/" with forward slashes, or
    // nothing is cut off.
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/")) + "/" + relative;
}

// One row of sprites.txt. The width is that of a single frame; the image file holds the frames
// side by side, so its own width is width * frames.
struct SpriteInfo {
    std::string file;
    int frames = 0;
    int width = 0;
    int height = 0;
    int originX = 0;
    int originY = 0;
};

// Rows are keyed by sprite index, so their order in the file is free and a repeated index keeps
// the last row. A file that can't be opened gives an empty map rather than an error; the tests
// notice when they look an index up.
std::map<int, SpriteInfo> ReadSpriteTable()
{
    std::map<int, SpriteInfo> sprites;
    std::ifstream in(RepoPath("content/sprites/sprites.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with a semicolon carry no sprite.
        if (line.empty() || line[0] == ';')
            continue;
        std::istringstream words(line);
        int index = -1;
        SpriteInfo info;
        // The column order is fixed here: index, file, frames, width, height, origin x, origin y.
        // Extraction splits at whitespace, so a file name can't contain spaces.
        words >> index >> info.file >> info.frames >> info.width >> info.height >> info.originX >> info.originY;
        sprites[index] = info;
    }
    return sprites;
}

// Width and height from a PNG's header.
bool PngSize(const std::string& path, int* width, int* height)
{
    std::ifstream in(path, std::ios::binary);
    // 24 bytes reach just past the two sizes: 8 of signature, 4 of chunk length, 4 of chunk type,
    // 4 of width and 4 of height. The bytes are unsigned so that values from 128 up don't turn
    // negative when shifted.
    unsigned char head[24];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    // IHDR has to be the first chunk of a PNG, which is why its type is at the fixed offset 12.
    // The sizes after it are big-endian: the bytes 0, 0, 1, 48 make 256 + 48 = 304. On any failure
    // the outputs are left untouched.
    if (memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 || memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    *width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
    *height = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
    return true;
}

// Googletest builds a fresh fixture for each test, so every TEST_F below parses the description
// anew and no test can see another's changes. Pointers into the description stay good only for the
// length of one test.
class GameContent : public ::testing::Test {
protected:
    void SetUp() override
    {
        DescError error;
        // A fatal failure here makes googletest skip the test's body, so the tests can take a
        // parsed description for granted.
        ASSERT_TRUE(Desc_ParseFile(RepoPath("content/farvane.txt").c_str(), &game, &error)) << error.text;
        // The entries of all programs are joined into one list, and a position in that list is the
        // code index used throughout these tests. If the first program had 3 entries, the second
        // one's would start at index 3, so the order of programs matters as much as the order
        // within them.
        for (int32_t p = 0; p < game.programs.Count(); ++p) {
            const AsmProgram* program = game.programs[p];
            for (int32_t e = 0; e < program->entryCount; ++e)
                codeEntries.push_back(program->entries[e].name);
        }
        for (int32_t i = 0; i < game.objects.Count(); ++i)
            objectIndex[game.objects[i].name] = i;
    }

    // Gives the position in the joined list, the first one if a name occurs twice, or -1 if there
    // is none. In an event list a missing entry therefore shows up as "->-1". The name must not be
    // null, since it is compared with a std::string.
    int CodeIndex(const char* name) const
    {
        for (size_t i = 0; i < codeEntries.size(); ++i)
            if (codeEntries[i] == name)
                return static_cast<int>(i);
        return -1;
    }

    // The object's events as "type,subtype->code index", in file order.
    std::vector<std::string> Events(int32_t object) const
    {
        std::vector<std::string> out;
        // The events of all objects share one array, so this filters by owner and keeps their
        // relative order. Comparing the result with a list thus checks the order of events as well
        // as their presence. Type 7, subtype 10 running code entry 32 becomes "7,10->32".
        for (int32_t i = 0; i < game.events.Count(); ++i) {
            const DescEvent& event = game.events[i];
            if (event.object == object)
                out.push_back(std::to_string(event.type) + "," + std::to_string(event.subtype) + "->" +
                              std::to_string(CodeIndex(event.code)));
        }
        return out;
    }

    // The index isn't checked here; callers assert the number of rooms first.
    const DescRoom* Room(int32_t index) const { return &game.rooms[index]; }

    GameDescription game;
    std::vector<std::string> codeEntries;
    std::map<std::string, int32_t> objectIndex;
};

TEST_F(GameContent, CodeEntriesFollowTheScriptTable)
{
    // Fatal, because the loop below indexes both tables with the same counter.
    ASSERT_EQ(codeEntries.size(), static_cast<size_t>(GAME_CODE_ENTRY_COUNT));
    // The comparison in this loop is fatal too: one entry added or dropped would shift all the
    // later ones, and only the first mismatch tells where. The + 4 steps over the "vtl_" prefix.
    for (int32_t i = 0; i < GAME_CODE_ENTRY_COUNT; ++i) {
        // "vtl_Object_oHero_Step_1" runs code entry "Object_oHero_Step_1".
        ASSERT_STREQ(GameScriptTable[i].name + 4, codeEntries[i].c_str()) << "code entry " << i;
    }
    // The scripts occupy code entries 0 to 27 in their own order, so the first object event starts
    // at 28. Adding a script moves every later index in this file.
    ASSERT_EQ(game.scripts.Count(), 28);
    for (int32_t i = 0; i < game.scripts.Count(); ++i) {
        EXPECT_EQ(CodeIndex(game.scripts[i].code), i) << game.scripts[i].name;
        EXPECT_EQ(std::string("Script_") + game.scripts[i].name, codeEntries[i]);
    }
    ASSERT_GE(game.rooms.Count(), 1);
    // The first room's creation code comes right after the last object event, which is entry 168.
    EXPECT_EQ(CodeIndex(Room(0)->creationCode), 169);
}

TEST_F(GameContent, ObjectsHaveTheirIndicesParentsSpritesAndPersistence)
{
    // The position in this list is the object index, so a name inserted in the middle renumbers
    // everything behind it, here and in the tables below.
    static const char* const kNames[] = {
        "oDisplay_Manager",
        "oTitlescreen",
        "oDebug_log",
        "oGame_Manager",
        "oUnit_Spaceship",
        "oHero",
        "oNPC",
        "oCollision",
        "oInteraction",
        "oNPC_debug1",
        "oNPC_debug2",
        "oNPC_debug3",
        "oNPC_debug4",
        "oNPC_debug_addfighter",
        "oNPC_debug_addcorvette",
        "oNPC_debug_addfreighter",
        "oNPC_debug_addmedistation",
        "oNPC_debug_addcarrier",
        "oNPC_debug_addexplorer",
        "oNPC_debug_addpod",
        "oNPC_debug_emptyparty",
        "oNPC_debug_fight1",
        "oNPC_debug_fight2",
        "oNPC_debug_fight3",
        "oMenu",
        "oTextbox",
        "oTextbox_attack",
        "oBattle",
        "oVFX",
        "oProjectile",
        "oVFX_text",
        "oVFX_explosion1",
        "oVFX_explosion2",
        "oVFX_shield",
        "oVFX_buff",
        "oVFX_heal",
        "oVFX_cast",
        "oVFX_dispel",
        "oVFX_debuff",
        "oVFX_emit",
        "oVFX_crewkill",
        "oVFX_laser",
        "oProjectile_Railgun",
        "oVFX_laser2",
    };
    // A null parent means that the object has none, and sprite -1 that it has no sprite.
    struct Expect {
        int index;
        const char* parent;
        int sprite;
    };
    // Parents and sprites the code depends on; every other object has no
    // parent, and the map ships share the cell mask.
    static const Expect kExpect[] = {
        {0, nullptr, -1},       {1, nullptr, -1},  {2, nullptr, -1},       {3, nullptr, 45},
        {4, nullptr, 9},        {5, "oNPC", 3},    {6, "oInteraction", 3}, {7, nullptr, 2},
        {8, "oCollision", 3},   {24, nullptr, -1}, {25, nullptr, 0},       {26, nullptr, 1},
        {27, nullptr, 44},      {28, nullptr, 32}, {29, nullptr, 11},      {30, "oVFX", -1},
        {31, "oVFX", 33},       {32, "oVFX", 34},  {41, nullptr, -1},      {42, "oProjectile", 31},
        {43, "oVFX_laser", -1},
    };
    ASSERT_EQ(game.objects.Count(), 44);
    for (int32_t i = 0; i < 44; ++i) {
        EXPECT_STREQ(game.objects[i].name, kNames[i]);
        // Only object 0 is persistent.
        EXPECT_EQ(game.objects[i].persistent, i == 0) << kNames[i];
        EXPECT_EQ(game.objects[i].mask, -1) << kNames[i];
    }
    // A missing parent is turned into an empty string on both sides, so that the two can be
    // compared as text. This table and the two loops after it together cover all 44 objects.
    for (const Expect& e : kExpect) {
        const DescObject& object = game.objects[e.index];
        EXPECT_STREQ(object.parent != nullptr ? object.parent : "", e.parent != nullptr ? e.parent : "") << object.name;
        EXPECT_EQ(object.sprite, e.sprite) << object.name;
    }
    for (int32_t i = 9; i <= 23; ++i) {
        EXPECT_STREQ(game.objects[i].parent, "oNPC") << kNames[i];
        EXPECT_EQ(game.objects[i].sprite, 3) << kNames[i];
    }
    // Sprites run in step with the objects: object 33 has sprite 35 and object 40 has sprite 42.
    for (int32_t i = 33; i <= 40; ++i) {
        EXPECT_STREQ(game.objects[i].parent, "oVFX") << kNames[i];
        EXPECT_EQ(game.objects[i].sprite, 35 + (i - 33)) << kNames[i];
    }
}

TEST_F(GameContent, ObjectsHaveExactlyTheirEvents)
{
    using List = std::vector<std::string>;
    // The lists must match exactly, so an extra event fails just as a missing one does. The code
    // indices rise without a gap from object to object; those left out of this table are the two
    // regular runs checked after it.
    const std::map<int, List> kEvents = {
        {0,
         {"0,0->28", "2,0->29", "2,1->30", "3,0->31", "7,10->32", "7,11->33", "7,12->34", "7,13->35", "7,14->36",
          "14,0->37"}},
        {1, {"0,0->38", "3,0->39", "8,0->40", "14,0->41"}},
        {2, {"0,0->42", "3,0->43", "8,64->44", "14,0->45"}},
        {3, {"0,0->46", "1,0->47", "3,0->48", "8,64->49", "8,0->50", "14,0->51"}},
        {4,
         {"0,0->52", "1,0->53", "3,0->54", "7,10->55", "7,11->56", "7,12->57", "7,13->58", "7,14->59", "8,0->60",
          "14,0->61"}},
        {5, {"0,0->62", "3,1->63", "14,0->64"}},
        {6, {"0,0->65", "3,0->66", "8,0->67", "14,0->68"}},
        {7, {"14,0->69"}},
        {8, {"0,0->70", "7,10->71", "14,0->72"}},
        {24, {"0,0->118", "1,0->119", "3,0->120", "8,64->121", "14,0->122"}},
        {25, {"0,0->123", "1,0->124", "3,0->125", "8,0->126", "14,0->127"}},
        {26, {"0,0->128", "3,0->129", "8,0->130", "14,0->131"}},
        {27, {"0,0->132", "1,0->133", "3,0->134", "7,10->135", "7,11->136", "8,0->137", "14,0->138"}},
        {28, {"0,0->139", "3,0->140", "8,0->141", "14,0->142"}},
        {29, {"0,0->143", "3,0->144", "14,0->145"}},
        {30, {"0,0->146", "3,0->147", "8,0->148", "14,0->149"}},
        {31, {"0,0->150", "14,0->151"}},
        {32, {"0,0->152", "8,0->153", "14,0->154"}},
        {41, {"0,0->163", "3,0->164", "8,0->165", "14,0->166"}},
        {42, {"14,0->167"}},
        {43, {"14,0->168"}},
    };
    for (const auto& [object, events] : kEvents)
        EXPECT_EQ(Events(object), events) << game.objects[object].name;
    // Each of these objects has three consecutive entries. Object 9 gets 73, 74 and 75, and object
    // 23 gets 115, 116 and 117, which leads on to 118 for object 24.
    for (int k = 9; k <= 23; ++k) {
        const int base = 73 + 3 * (k - 9);
        EXPECT_EQ(Events(k), (List{"0,0->" + std::to_string(base), "7,10->" + std::to_string(base + 1),
                                   "14,0->" + std::to_string(base + 2)}))
            << game.objects[k].name;
    }
    // One entry each, from 155 for object 33 to 162 for object 40. They fit between object 32,
    // which ends at 154, and object 41, which starts at 163.
    for (int k = 33; k <= 40; ++k)
        EXPECT_EQ(Events(k), (List{"14,0->" + std::to_string(155 + k - 33)})) << game.objects[k].name;
}

TEST_F(GameContent, RoomsHoldTheTitleAndTheMap)
{
    ASSERT_EQ(game.rooms.Count(), 3);
    for (int32_t r = 0; r < 3; ++r) {
        EXPECT_EQ(Room(r)->width, 640);
        EXPECT_EQ(Room(r)->height, 360);
        EXPECT_EQ(Room(r)->speed, 60);
        EXPECT_FALSE(Room(r)->persistent);
    }
    // One instances layer in each of rooms 1 and 2; the playing room's lies
    // between the battle (-100) and the map backdrop (1000).
    std::map<int32_t, std::vector<const DescLayer*>> layers;
    for (int32_t i = 0; i < game.layers.Count(); ++i)
        layers[game.layers[i].room].push_back(&game.layers[i]);
    // count() is used because indexing the map would create an empty entry for room 0.
    EXPECT_EQ(layers.count(0), 0u);
    for (int32_t r : {1, 2}) {
        // Fatal, since the checks below take element 0 of these lists.
        ASSERT_EQ(layers[r].size(), 1u) << "room " << r;
        EXPECT_EQ(layers[r][0]->type, DESC_LAYER_INSTANCES) << "room " << r;
    }
    EXPECT_EQ(layers[1][0]->depth, 0);
    EXPECT_GT(layers[2][0]->depth, -100);
    EXPECT_LT(layers[2][0]->depth, 1000);
    // An instance names its layer by text, and that name has to be the one of its own room's
    // single layer.
    for (int32_t i = 0; i < game.instances.Count(); ++i)
        EXPECT_STREQ(game.instances[i].layer, layers[game.instances[i].room][0]->name);

    // The instances are split by room: 0 is the start room, which must stay empty, 1 the title,
    // and anything else counts as the map.
    std::vector<const DescInstance*> title, map, start;
    for (int32_t i = 0; i < game.instances.Count(); ++i) {
        const DescInstance& instance = game.instances[i];
        (instance.room == 0 ? start : instance.room == 1 ? title : map).push_back(&instance);
    }
    EXPECT_TRUE(start.empty());
    ASSERT_EQ(title.size(), 1u);
    EXPECT_STREQ(title[0]->object, "oTitlescreen");

    // Cells are pixel positions divided by 16. insert() reports false in its second member when
    // the cell was already taken, which is how two instances on one spot are found.
    std::set<std::pair<int, int>> taken;
    int walls = 0, managers = 0, ships = 0;
    for (const DescInstance* instance : map) {
        EXPECT_EQ(instance->x % 16, 0) << instance->object;
        EXPECT_EQ(instance->y % 16, 0) << instance->object;
        EXPECT_TRUE(taken.insert({instance->x / 16, instance->y / 16}).second)
            << "two instances on one cell: " << instance->object;
        const std::string name = instance->object;
        EXPECT_NE(name, "oHero") << "the game manager creates the hero";
        if (name == "oCollision") {
            ++walls;
        } else if (name == "oGame_Manager") {
            ++managers;
            EXPECT_EQ(instance->x, 0);
            EXPECT_EQ(instance->y, 0);
        } else {
            ++ships;
            // at() throws for a name that isn't an object, which googletest reports as a failure
            // of this test.
            const int32_t object = objectIndex.at(name);
            EXPECT_TRUE(object >= 9 && object <= 23) << name;
            // The ship's text box must lie on a 640-wide view.
            EXPECT_GE(instance->x, 144) << name;
            // The limits fit a box 304 wide, the size of sprite 0, centred on a 16-pixel cell: 144
            // + 8 - 152 = 0 and 480 + 8 + 152 = 640. Since y is also a multiple of 16, the
            // smallest one that passes the next check is 80.
            EXPECT_LE(instance->x, 480) << name;
            EXPECT_GE(instance->y, 68) << name;
        }
    }
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(ships, 15);
    // These counts pin the map down: 1 + 15 + 157 makes 173 instances in the room. Editing the
    // map's walls or ships means changing them here as well.
    EXPECT_EQ(walls, 157);
    // The hero's start and the three doors stay free.
    for (auto cell : {std::pair{7, 9}, std::pair{12, 9}, std::pair{19, 9}, std::pair{26, 9}})
        EXPECT_EQ(taken.count(cell), 0u) << cell.first << "," << cell.second;
}

TEST_F(GameContent, DescriptionCarriesEverySpriteAndFontZero)
{
    const std::map<int, SpriteInfo> sprites = ReadSpriteTable();
    ASSERT_EQ(game.sprites.Count(), 47);
    // Frames are stored as separate records that name their sprite, so the number per sprite has
    // to be counted before it can be compared with the art table.
    std::vector<int> frames(47, 0);
    for (int32_t i = 0; i < game.spriteFrames.Count(); ++i) {
        const int32_t sprite = game.spriteFrames[i].sprite;
        // Fatal, because the sprite number is used as an index on the next line.
        ASSERT_TRUE(sprite >= 0 && sprite < 47);
        ++frames[sprite];
    }
    for (int i = 0; i < 47; ++i) {
        const DescSprite& sprite = game.sprites[i];
        // The sizes, origins and frame counts exist both in the description and in sprites.txt,
        // and a change to one must be made in the other. at() throws if the table has no row for
        // this sprite.
        const SpriteInfo& art = sprites.at(i);
        EXPECT_EQ(sprite.width, art.width) << i;
        EXPECT_EQ(sprite.height, art.height) << i;
        EXPECT_EQ(sprite.xOrigin, art.originX) << i;
        EXPECT_EQ(sprite.yOrigin, art.originY) << i;
        EXPECT_EQ(frames[i], art.frames) << i;
        EXPECT_EQ(sprite.collision, 0) << i << ": rectangle collision";
        // The box covers the whole frame, so a map cell is exactly 0..15.
        EXPECT_EQ(sprite.bboxMode, 1) << i;
    }
    // The battle backdrop and the map backdrop index their object's frames.
    EXPECT_EQ(frames[game.objects[27].sprite], frames[44]);
    EXPECT_EQ(frames[game.objects[3].sprite], frames[45]);

    ASSERT_EQ(game.fonts.Count(), 1);
    const DescFont& font = game.fonts[0];
    EXPECT_EQ(font.first, 32);
    EXPECT_EQ(font.last, 126);
    // 126 - 32 + 1 = 95, so the range has no gaps.
    ASSERT_EQ(font.glyphCount, 95);
    for (int32_t g = 0; g < font.glyphCount; ++g) {
        // Glyphs lie in one shared array and firstGlyph is where this font's begin. Glyph g must
        // be character 32 + g, which is what lets TextWidth find a glyph by subtraction alone.
        const DescGlyph& glyph = game.glyphs[font.firstGlyph + g];
        EXPECT_EQ(glyph.character, 32 + g);
        EXPECT_LE(glyph.advance, 6);
        EXPECT_LE(glyph.height, 8);
    }
}

// The width of a text in font 0: the sum of its glyphs' advances, as the
// runtime measures it.
int TextWidth(const GameDescription& game, const char* text)
{
    const DescFont& font = game.fonts[0];
    int width = 0;
    for (const char* c = text; *c != 0; ++c) {
        // The cast keeps bytes above 127 from becoming negative. 'A' is 65, so it gives glyph 33.
        // Characters outside the font add nothing to the width.
        const int g = static_cast<unsigned char>(*c) - font.first;
        if (g >= 0 && g < font.glyphCount)
            width += game.glyphs[font.firstGlyph + g].advance;
    }
    return width;
}

// The menu lays a ship's stats out at fixed places: the label from the
// column's text x and the value right-aligned 4 tiles (64 pixels) further,
// and a fitted module's name 8 pixels in from there, on a highlight bar that
// ends a tile inside the column. Font 0 is narrow enough for the widest
// values the ship classes give and for the longest module names in a party
// of four (columns of (640 - 32) / 5 pixels).
TEST_F(GameContent, FontZeroFitsTheMenusStatRowsAndSlots)
{
    ASSERT_EQ(game.fonts.Count(), 1);
    const int space = TextWidth(game, " ");
    EXPECT_GE(space, 2);
    struct Row {
        const char* label;
        const char* widest;
    };
    static const Row kRows[] = {{"Shields", "100/100"}, {"Energy", "100/100"}, {"Crew", "75"}};
    // This is a tighter limit than the 6 pixels allowed per glyph: "Shields", a space and
    // "100/100" are 15 characters, so they may average little more than 4 pixels each to stay
    // within 64.
    for (const Row& row : kRows)
        EXPECT_LE(TextWidth(game, row.label) + space + TextWidth(game, row.widest), 64) << row.label;

    // From the text x + 8 to the bar's end at the column's centre + half -
    // tile, the text x being the centre - 2 tiles.
    const double half = (640.0 - 2 * 16) / 5 / 2;
    // In numbers, half is 608 / 5 / 2 = 60.8 and the room is 60.8 - 16 + 32 - 8 = 68.8. Widths are
    // whole pixels, so a name may take 68; "Evasive Maneuvers" with its 17 characters can average
    // 4.
    const double room = half - 16 + 2 * 16 - 8;
    static const char* const kNames[] = {"Evasive Maneuvers", "Dark Matter Core", "Photon Torpedoes",
                                         "Defensive Lasers", "Phased Polaron"};
    for (const char* name : kNames)
        EXPECT_LE(TextWidth(game, name), room) << name;
}

// This test and the next one read only the art files, so they don't use the fixture and still run
// when the description fails to parse.
TEST(GameArt, SpritesHaveTheSizesAndFramesTheCodeNeeds)
{
    const std::map<int, SpriteInfo> sprites = ReadSpriteTable();
    for (int i = 0; i <= 46; ++i) {
        // Fatal, so that at() below can't throw and the message names the missing sprite.
        ASSERT_EQ(sprites.count(i), 1u) << "sprite " << i;
        const SpriteInfo& s = sprites.at(i);
        int width = 0, height = 0;
        ASSERT_TRUE(PngSize(RepoPath(("content/sprites/" + s.file).c_str()), &width, &height)) << s.file;
        // Frames lie side by side in a single row: two frames of 304 pixels need an image 608 wide
        // and one frame high.
        EXPECT_EQ(width, s.width * s.frames) << s.file;
        EXPECT_EQ(height, s.height) << s.file;
        EXPECT_GE(s.frames, 1) << s.file;
    }
    // The bounds are inclusive. Equal bounds demand an exact count, and 1000 stands for no
    // practical upper limit.
    struct Frames {
        int sprite;
        int atLeast;
        int atMost;
    };
    static const Frames kFrames[] = {
        {7, 2, 2},      {8, 2, 2},   {12, 2, 2},    {13, 12, 1000}, {14, 6, 6},   {30, 4, 4},    {43, 4, 1000},
        {34, 13, 1000}, {44, 2, 31}, {45, 2, 1000}, {0, 2, 1000},   {1, 2, 1000}, {15, 8, 1000},
    };
    for (const Frames& f : kFrames) {
        EXPECT_GE(sprites.at(f.sprite).frames, f.atLeast) << "sprite " << f.sprite;
        EXPECT_LE(sprites.at(f.sprite).frames, f.atMost) << "sprite " << f.sprite;
    }
    // Masks: the map cell, the wall cell and the battle ship's box.
    struct Size {
        int sprite, w, h, ox, oy;
    };
    // The columns are width, height and origin. Sprite 9, 32 by 24 with its origin at 16, 20,
    // reaches 16 pixels to either side of its position, 20 above it and 4 below.
    static const Size kSizes[] = {
        {2, 16, 16, 0, 0},   {3, 16, 16, 0, 0}, {9, 32, 24, 16, 20}, {30, 16, 16, 7, 14}, {0, 304, 60, 152, 60},
        {1, 112, 16, 56, 8}, {5, 63, 6, 0, 0},  {12, 4, 5, 0, 0},    {14, 8, 8, 0, 0},    {44, 128, 128, 0, 0},
    };
    for (const Size& s : kSizes) {
        const SpriteInfo& info = sprites.at(s.sprite);
        EXPECT_EQ(info.width, s.w) << "sprite " << s.sprite;
        EXPECT_EQ(info.height, s.h) << "sprite " << s.sprite;
        EXPECT_EQ(info.originX, s.ox) << "sprite " << s.sprite;
        EXPECT_EQ(info.originY, s.oy) << "sprite " << s.sprite;
    }
    // These share the width and origin of sprite 9, so they line up with it when drawn at the same
    // position. Their heights are left free.
    for (int i = 16; i <= 29; ++i) {
        EXPECT_EQ(sprites.at(i).width, 32);
        EXPECT_EQ(sprites.at(i).originX, 16);
        EXPECT_EQ(sprites.at(i).originY, 20);
    }
}

TEST(GameArt, FontCoversPrintableAsciiInSmallCells)
{
    std::ifstream in(RepoPath("content/fonts/font0.txt"));
    std::map<std::string, int> metrics;
    std::string key;
    int value = 0;
    std::string line;
    // Each line is a key and a whole number, with the same rules for blank lines and semicolons as
    // in the sprite table.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';')
            continue;
        std::istringstream words(line);
        words >> key >> value;
        metrics[key] = value;
    }
    EXPECT_EQ(metrics["first"], 32);
    EXPECT_EQ(metrics["last"], 126);
    EXPECT_LE(metrics["advance"], 6);
    EXPECT_LE(metrics["line_height"], 8);
    int width = 0, height = 0;
    ASSERT_TRUE(PngSize(RepoPath("content/fonts/font0.png"), &width, &height));
    // The 95 characters from 32 to 126 lie in one row of equal cells, so with cells 6 pixels wide
    // the image would be 570 wide. The image is one cell high.
    EXPECT_EQ(width, 95 * metrics["cell_width"]);
    EXPECT_EQ(height, metrics["cell_height"]);
}

}  // namespace

}  // namespace content_test
