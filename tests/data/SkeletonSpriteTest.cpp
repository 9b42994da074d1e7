// Skeleton sprites on the GPU, off screen on Mesa: the test skeleton loaded
// from its files and from a data-file block (and refused when a length runs
// past the block or its texts do not decode), its lists, instances advanced
// by the image index with their animation events, drawing read back with
// and without per-slot blend modes, bounds and collision tests, and the
// slots found under a point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SaveAreaFolders.h"
#include "SkeletonSpriteFiles.h"
#include "data/DataServices.h"
#include "data/SkeletonInstance.h"
#include "data/SkeletonSprite.h"
#include "data/SkeletonText.h"
#include "data/SpriteDraw.h"
#include "io/SaveArea.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/RenderTestSupport.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "skeleton/SkAnimationState.h"
#include "skeleton/SkSkeleton.h"
#include "vm/InstanceRecord.h"
#include "vm/ScriptValue.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace skeleton_sprite_test {

namespace {

// Pixels are compared as whole words, so each constant carries the full alpha byte that an opaque
// frame reads back.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;  // 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kYellow = 0xFF00FFFFu;

// Gives "" for a missing key as well as for a value without text, so a test can't tell the two
// apart. The key value is released straight after the search, as the entry found belongs to the
// map.
std::string MapText(CDS_Map* map, const char* key)
{
    ScriptValue k;
    SetValueUndefined(&k);
    MakeStringValue(&k, key);
    const CDS_MapEntry* entry = map->Find(&k);
    ReleaseValue(&k);
    const char* text = entry != nullptr ? StringValueText(&entry->value) : nullptr;
    return text != nullptr ? text : "";
}

// A missing key gives -12345, a number none of the tests expects, so it shows up as a failed
// comparison. The value's kind is not checked.
double MapReal(CDS_Map* map, const char* key)
{
    ScriptValue k;
    SetValueUndefined(&k);
    MakeStringValue(&k, key);
    const CDS_MapEntry* entry = map->Find(&k);
    ReleaseValue(&k);
    return entry != nullptr ? entry->value.real : -12345.0;
}

// Appends the lowest byte first: 64 becomes 40 00 00 00.
void PushU32(std::vector<uint8_t>* block, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        block->push_back(static_cast<uint8_t>(value >> shift));
}

// A version-2 skeleton block as the writer makes it: header, scrambled
// texts, pages.
std::vector<uint8_t> HeroBlock(const std::string& json, const std::string& atlas, uint32_t pageCount, bool scramble)
{
    // The block is a 16-byte header, the two texts, then for each page a 12-byte record with its
    // image. Tests pass LoadFromData the bytes after the header and hand it the header's numbers
    // as arguments.
    const std::vector<uint8_t> png = HeroPagePng();
    std::vector<uint8_t> block;
    PushU32(&block, 2);
    PushU32(&block, static_cast<uint32_t>(json.size()));
    PushU32(&block, static_cast<uint32_t>(atlas.size()));
    PushU32(&block, pageCount);
    // Each text is scrambled on its own, so the key starts again from the seed at the atlas. The
    // start is kept as an offset, since the insert may move the vector's storage.
    for (const std::string* text : {&json, &atlas}) {
        const size_t at = block.size();
        block.insert(block.end(), text->begin(), text->end());
        if (scramble)
            SkeletonText_Scramble(block.data() + at, text->size());
    }
    // Every page gets the same 64 x 32 image.
    for (uint32_t p = 0; p < pageCount; ++p) {
        PushU32(&block, 64);
        PushU32(&block, 32);
        PushU32(&block, static_cast<uint32_t>(png.size()));
        block.insert(block.end(), png.begin(), png.end());
    }
    return block;
}

// Gives each test a cleared opaque frame and m_sprite, already loaded from the hero files. Tests
// either query and draw the sprite itself or build a CSkeletonInstance on it to keep a pose
// between calls.
class SkeletonSpriteTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        ASSERT_TRUE(m_files.Written());
        m_folder = m_files.Path();
        m_areas = new SaveAreaFolders(m_folder);
        StartOpaqueFrame();
        Graphics_SetVisibleRegion(0, 0, kWidth, kHeight, 0);
        // The blend switch and the error record are shared by the whole process, so a test starts
        // from known values whatever ran before it.
        SkeletonSprite_SetBlendModes(false);
        SkeletonSprite_ResetErrors();
        // A fatal failure here skips the test body, so the tests can use m_sprite without checking
        // it again. TearDown still runs.
        ASSERT_TRUE(m_sprite.LoadFromFile((m_folder + "hero.json").c_str()));
    }
    void TearDown() override
    {
        VertexBuilder_NewFrame();
        for (int32_t list : m_lists)
            DsList_Destroy(list);
        g_DataServices = DataServices();
        // DrawnInstance may still point at a record that was local to the test body and is gone by
        // now.
        DrawnInstance = nullptr;
        SkeletonSprite_SetBlendModes(false);
        delete m_areas;
        GpuTest::TearDown();
    }

    // Remembers the list's id so that TearDown destroys it, even when an ASSERT ends the test
    // early.
    int32_t NewList()
    {
        m_lists.push_back(DsList_Create());
        return m_lists.back();
    }

    // Reads the entry playing on track 0 without a null check, so the instance must have an
    // animation there. A new instance on m_sprite starts with "walk" on that track.
    float TrackTime(const CSkeletonInstance& instance) const
    {
        return SkAnimationState_GetCurrent(instance.m_state, 0)->trackTime;
    }

    HeroFolder m_files;
    std::string m_folder;
    SaveAreaFolders* m_areas = nullptr;
    CSkeletonSprite m_sprite;
    std::vector<int32_t> m_lists;
};

TEST_F(SkeletonSpriteTest, LoadsFromItsFilesAndListsItsAnimationsSkinsBonesAndSlots)
{
    EXPECT_TRUE(m_sprite.IsValid());
    ASSERT_EQ(m_sprite.GetPageCount(), 1);
    EXPECT_GE(m_sprite.GetPageTexture(0), 0);
    EXPECT_EQ(m_sprite.GetPageTexture(10), m_sprite.GetPageTexture(0)) << "past the end: the first page";

    const int32_t animations = NewList(), skins = NewList(), bones = NewList(), slots = NewList();
    m_sprite.GetAnimationList(animations);
    m_sprite.GetSkinList(skins);
    m_sprite.GetBoneList(bones);
    m_sprite.GetSlotList(slots);
    m_sprite.GetSlotList(slots);  // appends: the list is not emptied first
    EXPECT_EQ(ListTexts(animations), (std::vector<std::string>{"walk", "idle"}));
    EXPECT_EQ(ListTexts(skins), (std::vector<std::string>{"default", "alt"}));
    EXPECT_EQ(ListTexts(bones), (std::vector<std::string>{"root", "body"}));
    EXPECT_EQ(ListTexts(slots),
              (std::vector<std::string>{"back", "front", "hitbox", "extra", "back", "front", "hitbox", "extra"}));

    const int32_t data = NewList();
    m_sprite.GetSlotData(data);
    CDS_List* list = DsLists.Get(data);
    ASSERT_EQ(list->Size(), 4);
    // The list holds map ids as numbers, one map for each slot in slot order, so item 0 is "back"
    // and item 3 is "extra".
    CDS_Map* back = DsMap_GetById(static_cast<int32_t>(list->GetItem(0)->real));
    CDS_Map* extra = DsMap_GetById(static_cast<int32_t>(list->GetItem(3)->real));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(MapText(back, "name"), "back");
    EXPECT_EQ(MapText(back, "bone"), "body");
    EXPECT_EQ(MapText(back, "attachment"), "red");
    // A slot with no setup attachment is reported by this marker text, not by an empty string or a
    // missing key.
    EXPECT_EQ(MapText(extra, "attachment"), "(none)");
    // The list owns the maps: destroying it destroys them.
    std::vector<int32_t> maps;
    // The ids are gathered first, because the list can't be read once it is destroyed.
    for (int32_t i = 0; i < list->Size(); ++i)
        maps.push_back(static_cast<int32_t>(list->GetItem(i)->real));
    DsList_Destroy(data);
    for (int32_t map : maps)
        EXPECT_EQ(DsMap_GetById(map), nullptr) << map;
}

TEST_F(SkeletonSpriteTest, AFileLoadPrintsItsFirstRegionPageAndSkinAndAMissingFileLeavesItInvalid)
{
    ConsoleCapture capture;
    CSkeletonSprite again;
    // No folder in the name: the files are looked up by name alone.
    EXPECT_TRUE(again.LoadFromFile("hero.json"));
    EXPECT_NE(capture.console.text.find("First region name: red, x: 0, y: 0\n"), std::string::npos);
    EXPECT_NE(capture.console.text.find("First page name: hero.png, size: 64, 32\n"), std::string::npos);
    EXPECT_NE(capture.console.text.find("Default skin name: default\n"), std::string::npos);

    CSkeletonSprite missing;
    EXPECT_FALSE(missing.LoadFromFile((m_folder + "nobody.json").c_str()));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetPageCount(), 0);
    // The fall back to the first page needs a page to fall back to. With none, the answer is -1.
    EXPECT_EQ(missing.GetPageTexture(0), -1);
}

TEST_F(SkeletonSpriteTest, TheSaveAreaComesFirstAndPageNamesStayInTheirFolder)
{
    // A hero.json of the save area (with the animations renamed) wins over
    // the game folder's; the atlas, found only there, comes from the game's.
    HeroFolder saves;
    ASSERT_TRUE(saves.Written());
    // Without its own atlas the save folder can supply only the JSON, so a load that succeeds has
    // looked up each file separately.
    unlink((saves.Path() + "hero.atlas").c_str());
    std::string json = kHeroJson;
    // The six characters replaced are the word walk with its two quotes. The search includes the
    // colon and brace so that it finds the animation's key and not another mention of the name.
    json.replace(json.find("\"walk\": {"), 6, "\"stroll\"");
    FILE* out = fopen((saves.Path() + "hero.json").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fputs(json.c_str(), out);
    fclose(out);
    SaveArea_SetRoot(saves.Path().c_str());
    CSkeletonSprite preferred;
    ASSERT_TRUE(preferred.LoadFromFile("hero.json"));
    const int32_t animations = NewList();
    preferred.GetAnimationList(animations);
    EXPECT_EQ(ListTexts(animations), (std::vector<std::string>{"stroll", "idle"}));

    // An atlas whose page names a file outside its folder is refused.
    for (const char* page : {"../hero.png", "sub/hero.png", "..\\hero.png"}) {
        std::string atlas = kHeroAtlas;
        // The atlas text begins with its page's file name, so replacing from position 0 changes
        // just that name. The three names climb to the parent folder, go down into a subfolder,
        // and climb with a backslash.
        atlas.replace(0, strlen("hero.png"), page);
        // The save folder now has an atlas as well, and it is found before the one in the game's
        // folder.
        out = fopen((saves.Path() + "hero.atlas").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fputs(atlas.c_str(), out);
        fclose(out);
        CSkeletonSprite refused;
        EXPECT_FALSE(refused.LoadFromFile("hero.json")) << page;
        EXPECT_EQ(refused.GetPageCount(), 0) << page;
    }
}

TEST_F(SkeletonSpriteTest, ScrambledTextsRestoreAndEachStartsWithTheSeed)
{
    std::string text = "{\"bones\": []}";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    SkeletonText_Scramble(bytes.data(), bytes.size());
    // Scrambling adds a key to each byte and keeps the low 8 bits. The first key is the seed, the
    // second is seed * (seed + 1), so what is added depends on the byte's position.
    EXPECT_EQ(bytes[0], static_cast<uint8_t>('{' + kSkeletonTextSeed));
    EXPECT_EQ(bytes[1], static_cast<uint8_t>('"' + kSkeletonTextSeed * (kSkeletonTextSeed + 1)));
    SkeletonText_Restore(bytes.data(), bytes.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
}

TEST_F(SkeletonSpriteTest, LoadsFromADataBlockAndRefusesLengthsPastItsEnd)
{
    const std::vector<uint8_t> good = HeroBlock(kHeroJson, kHeroAtlas, 1, true);
    // Scrambling changes bytes in place, so the plain text's length is also the stored length.
    const uint32_t json = static_cast<uint32_t>(strlen(kHeroJson));
    const uint32_t atlas = static_cast<uint32_t>(strlen(kHeroAtlas));
    {
        CSkeletonSprite sprite;
        ASSERT_TRUE(sprite.LoadFromData(good.data() + 16, good.size() - 16, json, atlas, 1));
        EXPECT_TRUE(sprite.IsValid());
        EXPECT_GE(sprite.GetPageTexture(0), 0);
    }
    struct Case {
        const char* what;
        uint32_t json, atlas, pages;
        size_t available;  // bytes after the header
        const char* reason;
    };
    const size_t all = good.size() - 16;
    // The large values would pass a check done in 32 bits: 0x40000000 records of 12 bytes come to
    // 3 * 2^32, which wraps to 0, and adding 0xFFFFFFF0 to the JSON length gives 16 less than that
    // length. The cut-short case keeps the 12-byte page record whole and loses the last 10 bytes
    // of the image, so it fails at a later check with a different message.
    const Case cases[] = {
        {"a JSON length past the end", 0x7FFFFFF0u, atlas, 1, all, "run past the end"},
        {"an atlas length past the end", json, 0xFFFFFFF0u, 1, all, "run past the end"},
        {"more page records than fit", json, atlas, 0x40000000u, all, "do not fit"},
        {"a page image cut short", json, atlas, 1, all - 10, "runs past the end"},
    };
    for (const Case& c : cases) {
        CSkeletonSprite sprite;
        EXPECT_FALSE(sprite.LoadFromData(good.data() + 16, c.available, c.json, c.atlas, c.pages)) << c.what;
        EXPECT_FALSE(sprite.IsValid()) << c.what;
        EXPECT_NE(std::string(SkeletonSprite_LastError()).find(c.reason), std::string::npos)
            << c.what << ": " << SkeletonSprite_LastError();
    }

    // Texts stored without scrambling do not decode: refused, not a crash.
    const std::vector<uint8_t> plain = HeroBlock(kHeroJson, kHeroAtlas, 1, false);
    CSkeletonSprite sprite;
    EXPECT_FALSE(sprite.LoadFromData(plain.data() + 16, plain.size() - 16, json, atlas, 1));
    EXPECT_FALSE(sprite.IsValid());
    EXPECT_STRNE(SkeletonSprite_LastError(), "");
}

TEST_F(SkeletonSpriteTest, AnAtlasNamingMorePagesThanTheBlockHoldsReusesTheLastImage)
{
    // The added text makes a second page, with its own region, while the block is still built and
    // loaded with a page count of 1.
    const std::string atlas = std::string(kHeroAtlas) + "\nmore.png\nsize: 64, 32\nextra\n  xy: 0, 0\n  size: 4, 4\n";
    const std::vector<uint8_t> block = HeroBlock(kHeroJson, atlas, 1, true);
    CSkeletonSprite sprite;
    ASSERT_TRUE(sprite.LoadFromData(block.data() + 16, block.size() - 16, static_cast<uint32_t>(strlen(kHeroJson)),
                                    static_cast<uint32_t>(atlas.size()), 1));
    // The atlas decides how many pages the sprite has, not the count given with the block.
    ASSERT_EQ(sprite.GetPageCount(), 2);
    EXPECT_GE(sprite.GetPageTexture(1), 0);
    // The image is reused but the texture is not: the second page gets an entry of its own.
    EXPECT_NE(sprite.GetPageTexture(1), sprite.GetPageTexture(0));
    EXPECT_EQ(Texture_GetEntry(sprite.GetPageTexture(1))->texture->width, 64);
}

TEST_F(SkeletonSpriteTest, TheImageIndexAdvancesTheAnimationAndWrapsForwards)
{
    CSkeletonInstance hero(&m_sprite);
    EXPECT_STREQ(hero.GetAnimation(0), "walk");
    EXPECT_FLOAT_EQ(hero.GetTrackFrameCount(nullptr, 0), 60.0f) << "2 s at 30 frames a second";
    EXPECT_EQ(hero.GetAnimationFrames("idle"), 38) << "1.25 s x 30 + 0.5";
    EXPECT_FLOAT_EQ(hero.GetAnimationDuration("idle"), 1.25f);
    for (int frame = 0; frame < 60; ++frame) {
        // The first argument is the image index. The instance compares it with the index of the
        // call before and moves the track by the difference, so frame 59 leaves the track at 59 /
        // 30 s.
        hero.UpdatePose(static_cast<float>(frame), 0, 0, 1, 1, 0, nullptr, nullptr);
        ASSERT_NEAR(TrackTime(hero), frame / 30.0f, 1e-4f) << "frame " << frame;
    }
    // 59 -> 0 is one frame on, not 59 back.
    hero.UpdatePose(0, 0, 0, 1, 1, 0, nullptr, nullptr);
    EXPECT_NEAR(TrackTime(hero), 60 / 30.0f, 1e-4f);

    CSkeletonInstance back(&m_sprite);
    back.UpdatePose(0, 0, 0, 1, 1, 0, nullptr, nullptr);
    // A jump of 30 in 60 frames is equally far both ways, so it can't be taken as forwards or
    // backwards.
    back.UpdatePose(30, 0, 0, 1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(back.m_direction, 0) << "half the frames or more: no direction";
    back.UpdatePose(29, 0, 0, 1, 1, 0, nullptr, nullptr);
    EXPECT_NEAR(TrackTime(back), 29 / 30.0f, 1e-4f) << "one frame back plays backwards";
    EXPECT_EQ(back.m_direction, -1);

    // A flipped instance: the skeleton's x scale is -1, the root's stays
    // positive.
    back.UpdatePose(29, 5, 6, -1, 1, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(back.m_skeleton->scaleX, -1.0f);
    // If the root carried the flip as well, the two would multiply, -1 * -1 = 1, and the mirroring
    // would be lost.
    EXPECT_FLOAT_EQ(SkSkeleton_GetRootBone(back.m_skeleton)->scaleX, 1.0f);

    // Unknown names change nothing and warn for the animation queries.
    ConsoleCapture capture;
    EXPECT_EQ(back.GetAnimationFrames("nope"), 0);
    EXPECT_NE(capture.console.text.find("WARNING: Could not find animation \"nope\"\n"), std::string::npos);
    back.SetAnimation("nope");
    EXPECT_STREQ(back.GetAnimation(0), "walk");
    // A track with nothing on it gives an empty string, not null, so the result can be used as
    // text directly.
    EXPECT_STREQ(back.GetAnimation(7), "");
}

// One call of the event callback. The values are copied out of the map during the call, since the
// map is gone by the time the test looks at them.
struct EventSeen {
    CInstance* instance;
    int32_t subtype, map;
    std::string name, text;
    double track, integer, real;
};
// Global because the callback below captures nothing and so can't reach the test's local
// variables.
std::vector<EventSeen> g_events;

TEST_F(SkeletonSpriteTest, EventKeysRaiseTheAnimationEventWithTheirValuesInAMap)
{
    g_events.clear();
    g_DataServices.performSkeletonEvent = [](CInstance* instance, int32_t subtype, int32_t mapId) {
        // The -1 values remain when the event has no map, which sets such an event apart from one
        // whose track or integer is 0.
        EventSeen seen{instance, subtype, mapId, "", "", -1, -1, -1};
        if (CDS_Map* map = DsMap_GetById(mapId)) {
            seen.name = MapText(map, "name");
            seen.text = MapText(map, "string");
            seen.track = MapReal(map, "track");
            seen.integer = MapReal(map, "integer");
            seen.real = MapReal(map, "float");
        }
        g_events.push_back(seen);
    };
    InstanceRecord drawn(100001, 0, 0);
    const int32_t mapsBefore = DsMap_LiveCount();

    CSkeletonInstance hero(&m_sprite);
    // Without an instance being drawn no event is raised.
    for (int frame = 0; frame <= 20; ++frame)
        hero.UpdatePose(static_cast<float>(frame), 0, 0, 1, 1, 0, nullptr, nullptr);
    EXPECT_TRUE(g_events.empty());

    // A second, new instance starts the animation from time 0, so the event keys lie ahead of it
    // again.
    DrawnInstance = Record_Instance(&drawn);
    CSkeletonInstance walker(&m_sprite);
    // The instance argument stays null, so no update events are raised and the two events counted
    // below come from keys alone.
    for (int frame = 0; frame <= 40; ++frame)
        walker.UpdatePose(static_cast<float>(frame), 0, 0, 1, 1, 0, nullptr, nullptr);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].instance, Record_Instance(&drawn)) << "the event goes to the drawn instance";
    EXPECT_EQ(g_events[0].subtype, SKELETON_EVENT_ANIMATION_EVENT);
    EXPECT_EQ(g_events[0].name, "step");
    EXPECT_EQ(g_events[0].text, "hi");
    EXPECT_EQ(g_events[0].track, 0.0);
    EXPECT_EQ(g_events[0].integer, 3.0);
    EXPECT_EQ(g_events[0].real, 1.5);
    EXPECT_EQ(g_events[1].name, "silent");
    EXPECT_EQ(g_events[1].text, "") << "no string on the key or its data";
    EXPECT_EQ(DsMap_LiveCount(), mapsBefore) << "each event's map is destroyed after it";

    // A pose for an instance runs its animation update event, once a pose.
    g_events.clear();
    // The step to frame 41 passes no event key, so the update event is the only one seen.
    walker.UpdatePose(41, 0, 0, 1, 1, 0, Record_Instance(&drawn), nullptr);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].subtype, SKELETON_EVENT_ANIMATION_UPDATE);
    EXPECT_EQ(g_events[0].map, -1) << "the update event carries no map";
}

TEST_F(SkeletonSpriteTest, DrawSkeletonReadsBackAndBlendModesRestoreTheStates)
{
    // Skin "default": a red 32 x 32 square with a green 16 x 16 one on top.
    m_sprite.Draw(nullptr, nullptr, 0, 32, 24, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    // Draw calls collect vertices. They have to be flushed before the screen is read back, or the
    // pixels would still be the old ones.
    VertexBuilder_Flush();
    EXPECT_EQ(PixelAt(ScreenCopy(), 32, 24), kGreen);
    EXPECT_EQ(PixelAt(ScreenCopy(), 20, 12), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 10, 24), kBlack) << "outside the skeleton";

    // Tinted pure red at half alpha: no green or blue left.
    ClearScreen();
    m_sprite.Draw("walk", "alt", 0, 32, 24, 1, 1, 0, 0x0000FF, 1, nullptr);
    VertexBuilder_Flush();
    // The tint multiplies each channel: green (0, 255, 0) by red (255, 0, 0) leaves 0 in all
    // three.
    EXPECT_EQ(PixelAt(ScreenCopy(), 20, 12), kBlack) << "the alt skin's green back tinted red";

    // Blending on: with the switch off the additive slot draws with the
    // current (normal) mode; with it on, added: green on red is yellow, and
    // the blend states are back afterwards.
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
    Graphics_SetBlendMode(0);
    // Taken after the normal mode is set, so the comparison at the end is with the states in force
    // just before the drawing. Colour and alpha have separate factors, hence four values.
    const int32_t before[4] = {GPUState_GetRenderState(RS_SRCBLEND), GPUState_GetRenderState(RS_DESTBLEND),
                               GPUState_GetRenderState(RS_SRCBLENDALPHA), GPUState_GetRenderState(RS_DESTBLENDALPHA)};
    ClearScreen();
    m_sprite.Draw(nullptr, nullptr, 0, 32, 24, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    VertexBuilder_Flush();
    EXPECT_EQ(PixelAt(ScreenCopy(), 32, 24), kGreen);
    // The additive slot adds to what is on the screen, so the earlier drawing has to go first.
    ClearScreen();
    SkeletonSprite_SetBlendModes(true);
    m_sprite.Draw(nullptr, nullptr, 0, 32, 24, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    VertexBuilder_Flush();
    // Green 0x00FF00 added to red 0x0000FF gives 0x00FFFF, which is yellow in this byte order.
    EXPECT_EQ(PixelAt(ScreenCopy(), 32, 24), kYellow);
    EXPECT_EQ(PixelAt(ScreenCopy(), 20, 12), kRed);
    const int32_t after[4] = {GPUState_GetRenderState(RS_SRCBLEND), GPUState_GetRenderState(RS_DESTBLEND),
                              GPUState_GetRenderState(RS_SRCBLENDALPHA), GPUState_GetRenderState(RS_DESTBLENDALPHA)};
    EXPECT_EQ(std::vector<int32_t>(after, after + 4), std::vector<int32_t>(before, before + 4));
}

TEST_F(SkeletonSpriteTest, BoundsLinesWithoutAGameShaderAreTheShapePrimitivesLines)
{
    // The hitbox about (32.5, 24.5) spans 16.5 .. 48.5 by 8.5 .. 40.5.
    // Without a game shader each of its lines is the shape primitives' line
    // in the draw colour: a pixel down and right of its points.
    const uint32_t colourBefore = Draw_GetColour();
    // The draw colour is global, so it is put back right after the flush. The colour passed to
    // DrawCollision is white, so red pixels show that the draw colour is the one used.
    Draw_SetColour(kRed);
    // The half pixel puts the corners on pixel centres: the left edge at x = 16.5 is the centre of
    // column 16, so column 17 can only be lit by the one-pixel shift.
    m_sprite.DrawCollision(nullptr, 0, 32.5f, 24.5f, 1, 1, 0, 0xFFFFFF, nullptr);
    VertexBuilder_Flush();
    Draw_SetColour(colourBefore);
    const struct {
        int x, y;
        uint32_t colour;
        const char* what;
    } cases[] = {
        {24, 9, kRed, "the top edge, a pixel down"},
        {24, 8, kBlack, "where the top edge's points lie"},
        {17, 20, kRed, "the left edge, a pixel right"},
        {16, 20, kBlack, "where the left edge's points lie"},
        {32, 41, kRed, "the bottom edge, a pixel down"},
        {49, 24, kRed, "the right edge, a pixel right"},
        {32, 24, kBlack, "inside the box"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PixelAt(ScreenCopy(), c.x, c.y), c.colour) << c.what;
}

TEST_F(SkeletonSpriteTest, PointRectangleEllipseAndSkeletonCollisions)
{
    // The hitbox: -16..16 about (32, 24), i.e. 16..48 by 8..40.
    CSkeletonInstance hero(&m_sprite);
    int32_t box[4] = {0, 0, 0, 0};
    // The box comes back as left, top, right, bottom: 32 - 16 = 16, 24 - 16 = 8, 32 + 16 = 48, 24
    // + 16 = 40.
    ASSERT_TRUE(hero.GetBoundingBox(box, 0, 32, 24, 1, 1, 0));
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{16, 8, 48, 40}));

    struct PointCase {
        float x, y;
        bool hit;
    } points[] = {{32, 24, true}, {17, 9, true}, {47, 39, true}, {15, 24, false}, {32, 41, false}};
    for (const PointCase& p : points)
        EXPECT_EQ(hero.CollisionPoint(0, 32, 24, 1, 1, 0, p.x, p.y), p.hit) << p.x << ", " << p.y;

    struct RectCase {
        const char* what;
        float x1, y1, x2, y2;
        bool hit;
    } rects[] = {
        {"inside the polygon, no edge crossed", 28, 20, 36, 28, false},
        {"enclosing it: the diagonal crosses", 0, 0, 63, 47, true},
        {"across its left edge", 10, 20, 20, 28, true},
        {"apart", 50, 0, 60, 6, false},
    };
    for (const RectCase& r : rects)
        EXPECT_EQ(hero.CollisionRectangle(0, 32, 24, 1, 1, 0, r.x1, r.y1, r.x2, r.y2), r.hit) << r.what;
    EXPECT_TRUE(hero.CollisionLine(0, 32, 24, 1, 1, 0, 0, 24, 63, 24));
    // This line never gets past x = 10, and the hitbox starts at 16.
    EXPECT_FALSE(hero.CollisionLine(0, 32, 24, 1, 1, 0, 0, 0, 10, 47));

    struct EllipseCase {
        const char* what;
        int32_t box[4];
        bool hit;
    } ellipses[] = {
        {"an ellipse over the polygon", {10, 10, 30, 30}, true},
        {"an ellipse in the corner outside it", {0, 0, 14, 6}, false},
        // 1 pixel wide: radius 0, only the centre column is tested.
        {"a 1-pixel-wide ellipse through it", {20, 0, 21, 47}, true},
        {"a 0-wide ellipse beside it", {12, 0, 12, 47}, false},
        {"a 0-high ellipse through it", {0, 24, 63, 24}, true},
    };
    for (const EllipseCase& e : ellipses)
        EXPECT_EQ(hero.CollisionBox(0, 32, 24, 1, 1, 0, e.box), e.hit) << e.what;

    CSkeletonInstance other(&m_sprite);
    // The other hitbox covers 24..56 by 14..46, so its top edge at y = 14 crosses this one's right
    // edge at x = 48.
    EXPECT_TRUE(hero.CollisionSkeleton(0, 32, 24, 1, 1, 0, &other, 0, 40, 30, 1, 1, 0)) << "edges cross";
    // At a quarter of the size the other hitbox covers 28..36 by 20..28, well inside 16..48 by
    // 8..40.
    EXPECT_FALSE(hero.CollisionSkeleton(0, 32, 24, 1, 1, 0, &other, 0, 32, 24, 0.25f, 0.25f, 0))
        << "one inside the other: no edge crosses";
    EXPECT_FALSE(hero.CollisionSkeleton(0, 32, 24, 1, 1, 0, &other, 0, 200, 200, 1, 1, 0));

    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // No position is passed, so the result is for the pose the collision calls above left behind.
    // They all placed hero at (32, 24) with scale 1.
    ASSERT_TRUE(hero.GetMinMax(&minX, &minY, &maxX, &maxY));
    EXPECT_FLOAT_EQ(minX, 16.0f);
    EXPECT_FLOAT_EQ(maxY, 40.0f);
    EXPECT_EQ(hero.GetNumBounds(), 1);
    const char* name = nullptr;
    int32_t count = 0;
    // Four corners of x and y fill the eight floats. The count returned is in points, not in
    // floats.
    float values[8] = {};
    ASSERT_TRUE(hero.GetBounds(0, &name, &count, values));
    EXPECT_STREQ(name, "box");
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(hero.GetBounds(1, &name, &count, values));
}

TEST_F(SkeletonSpriteTest, FindSlotListsTheSlotsUnderAPointTopmostFirst)
{
    const int32_t list = NewList();
    // The order is the reverse of the drawing order, in which "back" comes first. "extra" has no
    // attachment, so there is nothing of it to hit.
    m_sprite.FindSlot(nullptr, nullptr, nullptr, 0, 32, 24, 1, 1, 0, 33, 25, list);
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"hitbox", "front", "back"}));
    // The point (20, 12) is outside the green square's 24..40 by 16..32, so "front" drops out.
    // Unlike the Get...List calls, which append, this one clears the list it is given.
    m_sprite.FindSlot(nullptr, nullptr, nullptr, 0, 32, 24, 1, 1, 0, 20, 12, list);
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"hitbox", "back"})) << "the list is emptied first";
    // Mirrored, the same slots hold the point.
    m_sprite.FindSlot(nullptr, nullptr, nullptr, 0, 32, 24, -1, 1, 0, 33, 25, list);
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"hitbox", "front", "back"}));
    m_sprite.FindSlot(nullptr, nullptr, nullptr, 0, 32, 24, 1, 1, 0, 60, 45, list);
    // A miss also clears the list, so the names found before don't remain.
    EXPECT_TRUE(ListTexts(list).empty());
}

TEST_F(SkeletonSpriteTest, SlotsBonesSkinsAndAttachmentsOfAnInstance)
{
    CSkeletonInstance hero(&m_sprite);
    EXPECT_STREQ(hero.GetSkin(), "default");
    EXPECT_STREQ(hero.GetAttachment("back"), "red");
    hero.SetAttachment("back", "nothing-of-that-name", false);
    EXPECT_STREQ(hero.GetAttachment("back"), "red") << "an unknown attachment leaves the slot";
    hero.SetAttachment("back", nullptr, false);
    EXPECT_STREQ(hero.GetAttachment("back"), "") << "no name empties it";
    // The slot was emptied just above. Changing the skin puts the setup attachment back, so a slot
    // changed by hand has to be set again after SetSkin.
    hero.SetSkin("alt");
    EXPECT_STREQ(hero.GetSkin(), "alt");
    EXPECT_STREQ(hero.GetAttachment("back"), "red") << "reset to the setup attachment";
    EXPECT_TRUE(hero.FindAttachment("front", "green"));
    EXPECT_FALSE(hero.FindAttachment("front", "red"));

    hero.SetSlotColour("front", 0x0080FF);
    hero.SetSlotAlpha("front", 2.0f);
    // The alpha is returned in the top byte above the colour: 0x0080FF with alpha 1 gives
    // 0xFF0080FF.
    EXPECT_EQ(hero.GetSlotColour("front"), 0xFF0080FFu);
    EXPECT_FLOAT_EQ(hero.GetSlotAlpha("front"), 1.0f) << "held to 0..1";
    // An unknown slot reads as opaque white, the colour that leaves a drawing unchanged.
    EXPECT_EQ(hero.GetSlotColour("nope"), 0xFFFFFFFFu);

    const int32_t map = DsMap_Create(0);
    ASSERT_TRUE(hero.GetBoneData("body", map));
    EXPECT_EQ(MapText(DsMap_GetById(map), "parent"), "root");
    EXPECT_FALSE(hero.GetBoneData("nope", map));
    ASSERT_TRUE(hero.GetBoneState("body", map));
    EXPECT_EQ(MapReal(DsMap_GetById(map), "worldScaleX"), 1.0);
    // Emptied so that SetBoneState finds only the "x" added below, and not the values GetBoneState
    // has just stored.
    Ds_MapClear(map);
    ScriptValue key, value;
    SetValueUndefined(&key);
    MakeStringValue(&key, "x");
    // A number holds no memory of its own, so it is filled in by hand and, unlike the string key,
    // needs no release.
    value.kind = KIND_NUMBER;
    value.real = 7;
    value.flags = 0;
    DsMap_GetById(map)->Add(&key, &value);
    ReleaseValue(&key);
    ASSERT_TRUE(hero.SetBoneState("body", map));
    EXPECT_FLOAT_EQ(SkSkeleton_FindBone(hero.m_skeleton, "body")->x, 7.0f);
    // This map was made directly and not through NewList, so TearDown doesn't know of it and the
    // test destroys it itself.
    DsMap_Destroy(map);

    // A copy plays the same animations on the same tracks.
    hero.SetAnimationExt("idle", 1);
    // Built without a sprite, so the animations and the skin read below can only have come from
    // CopyFrom.
    CSkeletonInstance copy(nullptr);
    copy.CopyFrom(&hero);
    EXPECT_STREQ(copy.GetAnimation(0), "walk");
    EXPECT_STREQ(copy.GetAnimation(1), "idle");
    EXPECT_STREQ(copy.GetSkin(), "alt");
}

}  // namespace

}  // namespace skeleton_sprite_test
