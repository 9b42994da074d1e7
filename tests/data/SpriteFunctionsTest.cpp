// The sprite built-ins through the registry: defaults of missing sprites,
// mask rectangles clamped to the sprite, instance boxes marked after box
// changes, PNG saves through the save area, sprites from strip files, the
// refusals of assign and merge, and texture residency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/ResourceFunctionsSupport.h"
#include "data/Sprite.h"
#include "datafile/VectorBlob.h"
#include "data/SpriteFunctions.h"
#include "data/SpriteTable.h"
#include "ds/BuiltinCallSupport.h"
#include "render/RenderTestSupport.h"
#include "render/TextureHandle.h"
#include "render/VertexBuilder.h"
#include "render/TextureTable.h"
#include "vm/ErrorTestSupport.h"
#include "vm/InstanceRecord.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace sprite_functions_test {

namespace {

// The words are 0xAABBGGRR: red sits in the lowest byte and blue in the third. kClear alone has
// alpha 0.
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kClear = 0x00000000u;

// A one-row array of the values.
Value ArrayOf(const std::vector<Value>& values)
{
    Value list;
    list->kind = KIND_ARRAY;
    list->flags = 0;
    list->arr = ScriptArray::Create(&list.Raw());
    // Filling runs from the last index down, so the first write already reaches the full length
    // and later ones stay within it. With no values the loop does not run and the array stays as
    // created.
    for (int32_t n = static_cast<int32_t>(values.size()) - 1; n >= 0; --n)
        ArraySetValue(&list.Raw(), &values[static_cast<size_t>(n)].Raw(), n);
    return list;
}

class SpriteFunctionsTest : public testing::Test {
protected:
    // The tests call the built-ins by name, so these must be registered before each test; TearDown
    // frees them again.
    void SetUp() override { SpriteFunctions_Register(true); }
    void TearDown() override
    {
        // Tests leave their sprites in the shared table. Without this, ids such as 5, 30 and 40,
        // which other tests take to be missing, could exist.
        Sprite_FreeAll();
        TextureHandle_ForgetAllPages();
        BuiltinFunction_FreeAll();
    }
    // Hands back the result as a double, so callers that want a sprite index cast it to int32_t.
    static double Real(const char* name, std::vector<Value> args) { return CallBuiltin(name, args).Real(); }

    // A run-time sprite of one w x h frame per colour list, frames made of
    // the pixels as they are.
    static int32_t NewSprite(int32_t width, int32_t height, const std::vector<std::vector<uint32_t>>& frames)
    {
        const int32_t index = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(index);
        // The first colour list sets up the sprite and the others are added to it as further
        // frames. The flags used here give a precise sprite with its origin at (0, 0). An empty
        // list would leave the sprite as Sprite_AddEmpty made it.
        for (size_t n = 0; n < frames.size(); ++n) {
            TBitmap* image = ImageOf(width, height, frames[n]);
            if (n == 0)
                sprite->CreateFromBitmap(image, true, false, false, true, 0, 0, true);
            else
                sprite->AddFrameFromBitmap(image, false, false, true);
            delete image;
        }
        return index;
    }
    static int32_t FlatSprite(int32_t width, int32_t height, uint32_t colour)
    {
        // The product is formed in int32_t before the cast, so the sizes must be small and not
        // negative.
        return NewSprite(width, height, {std::vector<uint32_t>(static_cast<size_t>(width * height), colour)});
    }
};

TEST_F(SpriteFunctionsTest, MissingSpritesGiveTheirDefaults)
{
    ConsoleCapture capture;
    // The order matters for the console check below: of these names only sprite_get_speed,
    // sprite_get_speed_type and sprite_add_sprite write a line, and the expected text has their
    // lines in that order.
    const char* const minusOne[] = {
        "sprite_get_number",      "sprite_get_width",      "sprite_get_height",     "sprite_get_transparent",
        "sprite_get_smooth",      "sprite_get_preload",    "sprite_get_xoffset",    "sprite_get_yoffset",
        "sprite_get_bbox_mode",   "sprite_get_bbox_left",  "sprite_get_bbox_right", "sprite_get_bbox_top",
        "sprite_get_bbox_bottom", "sprite_get_precise",    "sprite_delete",         "sprite_duplicate",
        "sprite_get_speed",       "sprite_get_speed_type", "sprite_add_sprite",
    };
    for (const char* name : minusOne)
        EXPECT_EQ(Real(name, {5}), -1) << name;
    EXPECT_EQ(Real("sprite_exists", {5}), 0);
    // A negative index counts as missing too, just like one past the end of the table.
    EXPECT_EQ(Real("sprite_exists", {-1}), 0);
    EXPECT_EQ(CallBuiltin("sprite_get_name", {5}).Text(), "<undefined>");
    EXPECT_EQ(CallBuiltin("sprite_name", {-3}).Text(), "<undefined>");
    // The speed rows name the sprite on the console; the unsupported row
    // says so.
    EXPECT_EQ(capture.console.text, "Sprite id 5 not found\nSprite id 5 not found\nunsupported function\n");
    // The cache sizes and the page entry answer 0 whatever they are given.
    EXPECT_EQ(Real("sprite_get_tpe", {5, 0}), 0);
    EXPECT_EQ(Real("sprite_set_cache_size", {1, 2}), 0);
    EXPECT_EQ(Real("sprite_set_cache_size_ext", {1, 2, 3}), 0);
    EXPECT_EQ(Real("font_set_cache_size", {1, 2}), 0);
}

TEST_F(SpriteFunctionsTest, QueriesReadTheSprite)
{
    // The first frame is red only in its middle column and the second is solid blue. Width 3 and
    // height 2 differ, so a mix-up of the two would show.
    const int32_t sprite =
        NewSprite(3, 2, {{kClear, kRed, kClear, kClear, kRed, kClear}, std::vector<uint32_t>(6, kBlue)});
    // The offsets differ from each other, 1 and 2, and the speed has a fraction, so swapped
    // offsets or a speed cut to an integer would fail below.
    CallBuiltin("sprite_set_offset", {sprite, 1, 2});
    CallBuiltin("sprite_set_speed", {sprite, 7.5, 1});
    const struct {
        const char* name;
        double expected;
    } cases[] = {
        {"sprite_exists", 1},         {"sprite_get_number", 2},    {"sprite_get_width", 3},   {"sprite_get_height", 2},
        {"sprite_get_xoffset", 1},    {"sprite_get_yoffset", 2},   {"sprite_get_precise", 1}, {"sprite_get_speed", 7.5},
        {"sprite_get_speed_type", 1}, {"sprite_get_bbox_mode", 0},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Real(test.name, {sprite}), test.expected) << test.name;
    EXPECT_EQ(CallBuiltin("sprite_get_name", {sprite}).Text(), Sprite_GetName(sprite));
}

TEST_F(SpriteFunctionsTest, ManualMaskRectangleIsClampedToTheSprite)
{
    const int32_t sprite = FlatSprite(32, 8, kRed);
    // FlatSprite makes a precise sprite. Clearing the flag first means that the true value checked
    // below can only come from the call.
    Sprite_Get(sprite)->precise = false;
    // After the sprite, a 0 and the mode 2 come left -5, top 3, right 100 and bottom 7. Left is
    // raised to 0 and right cut to 31, the last of 32 columns; 3 and 7 fit the 8 rows and stay.
    CallBuiltin("sprite_collision_mask", {sprite, 0, 2, -5, 3, 100, 7, 1, 0});
    const CSprite* record = Sprite_Get(sprite);
    EXPECT_TRUE(record->precise);
    EXPECT_EQ((std::vector<int32_t>{record->bboxLeft, record->bboxTop, record->bboxRight, record->bboxBottom}),
              (std::vector<int32_t>{0, 3, 31, 7}));
    // The mask has one byte per pixel at y * 32 + x. Row 2 is just above the rectangle, row 3 is
    // its first row, and (31, 7) is its last pixel.
    ASSERT_EQ(record->maskCount, 1);
    // Only the rectangle's rows are solid.
    EXPECT_EQ(record->masks[0].bytes[2 * 32 + 0], 0);
    EXPECT_EQ(record->masks[0].bytes[3 * 32 + 0], 1);
    EXPECT_EQ(record->masks[0].bytes[7 * 32 + 31], 1);
}

TEST_F(SpriteFunctionsTest, BoxChangesMarkTheInstancesThatShowTheSprite)
{
    const int32_t sprite = FlatSprite(4, 4, kRed);
    const int32_t other = FlatSprite(4, 4, kBlue);
    InstanceRecord active(100001, 0, 0), deactivated(100002, 0, 0), elsewhere(100003, 0, 0);
    active.m_spriteIndex = sprite;
    deactivated.m_spriteIndex = sprite;
    // This one shows a different sprite and is the control: its flag must stay clear through all
    // the changes.
    elsewhere.m_spriteIndex = other;
    RoomActiveInstances.Append(Record_Instance(&active));
    RoomActiveInstances.Append(Record_Instance(&elsewhere));
    RoomDeactivatedInstances.Append(Record_Instance(&deactivated));
    const char* const changes[] = {"sprite_set_offset", "sprite_set_bbox_mode", "sprite_set_bbox",
                                   "sprite_set_precise"};
    for (const char* change : changes) {
        // The flags are cleared before each call, so a mark left by one function cannot pass for
        // the work of the next.
        for (InstanceRecord* instance : {&active, &deactivated, &elsewhere})
            instance->m_instanceFlags = 0;
        // The box of an automatic-mode sprite stays, but its instances are
        // marked all the same.
        CallBuiltin(change, {sprite, 1, 1, 2, 2});
        EXPECT_EQ(active.m_instanceFlags & INSTANCE_BBOX_DIRTY, INSTANCE_BBOX_DIRTY) << change;
        EXPECT_EQ(deactivated.m_instanceFlags & INSTANCE_BBOX_DIRTY, INSTANCE_BBOX_DIRTY) << change;
        EXPECT_EQ(elsewhere.m_instanceFlags & INSTANCE_BBOX_DIRTY, 0u) << change;
    }
    // The records live on the stack while the room lists are global. They must come out before the
    // test returns, or the lists would point to dead records.
    RoomActiveInstances.Remove(Record_Instance(&active));
    RoomActiveInstances.Remove(Record_Instance(&elsewhere));
    RoomDeactivatedInstances.Remove(Record_Instance(&deactivated));
}

TEST_F(SpriteFunctionsTest, SavesWritePngsInsideTheSaveAreaOnly)
{
    TempSaveArea area;
    // The two frames differ in every pixel, so saving the wrong one cannot pass.
    const std::vector<uint32_t> first = {kRed, kGreen, kBlue, kRed};
    const std::vector<uint32_t> second = {kBlue, kBlue, kGreen, kGreen};
    const int32_t sprite = NewSprite(2, 2, {first, second});
    // Frame numbers count from 0, so 1 picks the second frame.
    CallBuiltin("sprite_save", {sprite, 1, "frames/one.png"});
    int32_t width = 0, height = 0;
    EXPECT_EQ(area.ReadPng("frames/one.png", &width, &height), second);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);

    // The frames stand side by side, so each row of the strip takes a row of the first frame and
    // then the same row of the second: red, green, blue, blue, then blue, red, green, green. Two
    // frames of width 2 make it 4 wide.
    CallBuiltin("sprite_save_strip", {sprite, "strip.png"});
    EXPECT_EQ(area.ReadPng("strip.png", &width, &height),
              (std::vector<uint32_t>{kRed, kGreen, kBlue, kBlue, kBlue, kRed, kGreen, kGreen}));
    EXPECT_EQ(width, 4);

    // Names that would leave the area write nothing anywhere.
    CallBuiltin("sprite_save", {sprite, 0, "../escaped.png"});
    CallBuiltin("sprite_save_strip", {sprite, "/tmp/escaped-strip.png"});
    EXPECT_FALSE(area.Has("../escaped.png"));
    // The absolute name is looked up in the file system itself, and a result other than 0 means
    // that it is not there. A file left at that path by something else would fail this check.
    EXPECT_NE(access("/tmp/escaped-strip.png", F_OK), 0);
}

TEST_F(SpriteFunctionsTest, StripOfASpriteWithoutFrameImagesWritesNothing)
{
    TempSaveArea area;
    ConsoleCapture capture;
    const int32_t sprite = Sprite_AddEmpty();
    CSprite* record = Sprite_Get(sprite);
    // The sprite claims two 4 x 4 frames but holds no images for them, so the saves get past the
    // count and size and have nothing to write.
    record->frameCount = 2;
    record->width = record->height = 4;
    CallBuiltin("sprite_save_strip", {sprite, "strip.png"});
    EXPECT_EQ(capture.console.text, "sprite_save_strip() failed - Missing bitmap data\n");
    EXPECT_FALSE(area.Has("strip.png"));
    CallBuiltin("sprite_save", {sprite, 0, "frame.png"});
    // The capture keeps the strip's message from above, so the text is compared from after its
    // first newline.
    EXPECT_EQ(capture.console.text.substr(capture.console.text.find('\n') + 1),
              "sprite_save() failed - no bitmap data available\n");
    EXPECT_FALSE(area.Has("frame.png"));
}

TEST_F(SpriteFunctionsTest, SpritesComeFromStripFilesAndAFailedAddGivesItsIndexBack)
{
    TempSaveArea area;
    // Three frames of 2 x 1 and one spare column.
    area.WritePng("walk.png", {kRed, kRed, kGreen, kGreen, kBlue, kBlue, kRed}, 7, 1);
    // A failed add must free the slot it took. The count stays the same, and the next add that
    // succeeds gets this very index.
    const int32_t before = Sprite_SlotCount();
    EXPECT_EQ(Real("sprite_add", {"missing.png", 3, 0, 0, 0, 0}), -1);
    EXPECT_EQ(Sprite_SlotCount(), before);
    // 7 columns over 3 frames give 7 / 3 = 2 columns each, with one left over. The fifth argument
    // is the x origin, read back as 1 below.
    const int32_t sprite = static_cast<int32_t>(Real("sprite_add", {"walk.png", 3, 0, 0, 1, 0}));
    EXPECT_EQ(sprite, before);
    EXPECT_EQ(Real("sprite_get_number", {sprite}), 3);
    EXPECT_EQ(Real("sprite_get_width", {sprite}), 2);
    EXPECT_EQ(Real("sprite_get_xoffset", {sprite}), 1);
    EXPECT_EQ(Real("sprite_get_precise", {sprite}), 0);
    // Frame 2 covers columns 4 and 5 of the file, both blue; the red column 6 is the spare one.
    CallBuiltin("sprite_save", {sprite, 2, "third.png"});
    int32_t width = 0, height = 0;
    EXPECT_EQ(area.ReadPng("third.png", &width, &height), (std::vector<uint32_t>{kBlue, kBlue}));

    // A frame is at least one column wide, whatever count the script gives.
    const int32_t columns = static_cast<int32_t>(Real("sprite_add", {"walk.png", 2000000000, 0, 0, 0, 0}));
    EXPECT_EQ(Real("sprite_get_number", {columns}), 7);
    EXPECT_EQ(Real("sprite_get_width", {columns}), 1);

    // Replacing takes 7 or 9 arguments; any other count changes nothing.
    EXPECT_EQ(Real("sprite_replace", {sprite, "walk.png", 7, 0, 0, 0, 0, 0}), -1);
    EXPECT_EQ(Real("sprite_get_number", {sprite}), 3);
    // With 7 arguments the replacement goes through: one frame as wide as the whole file, under
    // the same index.
    EXPECT_EQ(Real("sprite_replace", {sprite, "walk.png", 1, 0, 0, 0, 0}), 1);
    EXPECT_EQ(Real("sprite_get_number", {sprite}), 1);
    EXPECT_EQ(Real("sprite_get_width", {sprite}), 7);
    // A file that cannot be loaded gives 0, while a wrong argument count or a missing sprite gives
    // -1.
    EXPECT_EQ(Real("sprite_replace", {sprite, "missing.png", 1, 0, 0, 0, 0}), 0);
    EXPECT_EQ(Real("sprite_replace", {sprite + 10, "walk.png", 1, 0, 0, 0, 0}), -1);
}

TEST_F(SpriteFunctionsTest, AStripCutsIntoWholeFramesAndDropsTheColumnsLeftOver)
{
    TempSaveArea area;
    std::vector<uint32_t> pixels(100 * 20, kRed);
    for (int32_t y = 0; y < 20; ++y)
        pixels[static_cast<size_t>(y) * 100 + 99] = kBlue;  // the column no frame takes
    area.WritePng("strip.png", pixels, 100, 20);
    // 100 / 3 is 33, so the frames take columns 0 to 98 and the blue column 99 belongs to none of
    // them.
    const int32_t sprite = static_cast<int32_t>(Real("sprite_add", {"strip.png", 3, 0, 0, 0, 0}));
    ASSERT_GE(sprite, 0);
    EXPECT_EQ(Real("sprite_get_number", {sprite}), 3);
    EXPECT_EQ(Real("sprite_get_width", {sprite}), 33);
    EXPECT_EQ(Real("sprite_get_height", {sprite}), 20);
    // The last frame covers columns 66 to 98 and would be the first to show blue if the frames
    // were cut too wide.
    CallBuiltin("sprite_save", {sprite, 2, "last.png"});
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> last = area.ReadPng("last.png", &width, &height);
    EXPECT_EQ(width, 33);
    EXPECT_EQ(std::count(last.begin(), last.end(), kBlue), 0) << "the 100th column is dropped";
    // A count of 0 is taken as 1, so the whole 100 columns become a single frame.
    const int32_t whole = static_cast<int32_t>(Real("sprite_add", {"strip.png", 0, 0, 0, 0, 0}));
    EXPECT_EQ(Real("sprite_get_number", {whole}), 1);
    EXPECT_EQ(Real("sprite_get_width", {whole}), 100);
}

TEST_F(SpriteFunctionsTest, VectorSpriteFilesAreAddedByTheirExtension)
{
    TempSaveArea area;
    VectorBlob builder;
    // The corners are (0, 0), (30, 0) and (0, 12), a triangle that fills the 30 x 12 bounds given
    // to both frames below.
    const float points[6] = {0, 0, 30, 0, 0, 12};
    const uint16_t triangle[3] = {0, 1, 2};
    const VectorBlobSubshape fill = {kRed, points, 3, triangle, 1};
    builder.AddShape(1, &fill, 1);
    const VectorBlobPlacement place = {0, 1, 0, 0, 0};
    builder.AddFrame(&place, 1, 0, 0, 30, 12);
    builder.AddFrame(&place, 1, 0, 0, 30, 12);
    DescList<uint8_t> blob;
    builder.Write(&blob);
    // The size is a parameter so that the same blob can be written whole or cut short. A failed
    // ASSERT_NE returns from the lambda only, and the test goes on after it.
    auto write = [&](const char* name, int32_t size) {
        FILE* out = fopen((area.Root() + "/" + name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(fwrite(blob.Data(), 1, static_cast<size_t>(size), out), static_cast<size_t>(size));
        fclose(out);
    };
    // The extension is in capitals here and in small letters for the cut file, so the match must
    // not depend on case.
    write("ship.NBS", blob.Count());
    // The last 8 bytes are left out, so the file ends before the data it describes.
    write("cut.nbs", blob.Count() - 8);
    // The count argument is 1, yet the sprite gets 2 frames: for a vector file the frames come
    // from the file. The origin still comes from the arguments.
    const int32_t sprite = static_cast<int32_t>(Real("sprite_add", {"ship.NBS", 1, 0, 0, 4, 2}));
    ASSERT_GE(sprite, 0);
    EXPECT_EQ(Sprite_Get(sprite)->kind, SPRITE_VECTOR);
    EXPECT_EQ(Real("sprite_get_number", {sprite}), 2);
    EXPECT_EQ(Real("sprite_get_width", {sprite}), 30);
    EXPECT_EQ(Real("sprite_get_height", {sprite}), 12);
    EXPECT_EQ(Real("sprite_get_xoffset", {sprite}), 4);

    const int32_t before = Sprite_SlotCount();
    EXPECT_EQ(Real("sprite_add", {"cut.nbs", 1, 0, 0, 0, 0}), -1) << "a cut-off file is refused";
    EXPECT_EQ(Sprite_SlotCount(), before);
}

TEST_F(SpriteFunctionsTest, AssignAndMergeRefuseMissingAndVectorSprites)
{
    ErrorGuard errors;
    const int32_t a = FlatSprite(2, 2, kRed);
    const int32_t b = FlatSprite(2, 2, kBlue);
    // Only the kind is set and there is no vector or skeleton data behind it, so the refusals have
    // to come from the kind alone.
    const int32_t vector = Sprite_AddEmpty();
    Sprite_Get(vector)->kind = SPRITE_VECTOR;
    const int32_t skeleton = Sprite_AddEmpty();
    Sprite_Get(skeleton)->kind = SPRITE_SKELETON;
    // Each row gives the destination before the source, as the functions take them, and 40 is an
    // index that no sprite has.
    const struct {
        const char* name;
        int32_t destination, source;
        const char* message;
    } cases[] = {
        {"sprite_assign", a, 40, "Cannot assign to or from non-existing sprite"},
        {"sprite_assign", vector, a,
         "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_assign", a, skeleton,
         "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
        {"sprite_merge", 40, a, "Cannot merge to or from non-existing sprite"},
        {"sprite_merge", a, vector,
         "sprite_merge: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_merge", skeleton, a,
         "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
    };
    for (const auto& test : cases) {
        CallBuiltin(test.name, {test.destination, test.source});
        // Take also clears the stored error, so each row sees only its own message, and an empty
        // string later means that the call raised none.
        EXPECT_EQ(errors.Take(), test.message) << test.name;
    }
    // The refused calls left a with its single frame, so the merge that follows adds b's one frame
    // to reach 2.
    EXPECT_EQ(Real("sprite_get_number", {a}), 1);
    CallBuiltin("sprite_merge", {a, b});
    EXPECT_EQ(errors.Take(), "");
    EXPECT_EQ(Real("sprite_get_number", {a}), 2);
    // A vector sprite cannot be duplicated; the result stays as preset.
    EXPECT_EQ(Real("sprite_duplicate", {vector}), 0);
    EXPECT_EQ(errors.Take(), "sprite_duplicate: not supported for vector sprites");
    // The sprite has no collision masks, which is the case the message names.
    CallBuiltin("sprite_set_precise", {vector, 1});
    EXPECT_EQ(errors.Take(),
              "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated");
}

TEST_F(SpriteFunctionsTest, ResidencyRowsAnswerByKindAndReportBadEntries)
{
    ConsoleCapture capture;
    const int32_t bitmap = FlatSprite(2, 2, kRed);
    const int32_t skeleton = Sprite_AddEmpty();
    Sprite_Get(skeleton)->kind = SPRITE_SKELETON;
    // The text carries the sprite's id, which depends on the table, so it is built once here and
    // used by both the single and the array checks.
    const std::string noSkeleton =
        "skeleton sprite does not have skeleton (sprite id " + std::to_string(skeleton) + ")\n";
    // A missing sprite is reported but gives 0, while a skeleton sprite without its skeleton gives
    // -1. A bitmap sprite gives 0 and writes nothing.
    const struct {
        const char* name;
        int32_t sprite;
        double expected;
        std::string line;
    } cases[] = {
        {"sprite_flush", 30, 0, "sprite_flush: Sprite id 30 not found\n"},
        {"sprite_prefetch", 30, 0, "sprite_prefetch: Sprite id 30 not found\n"},
        {"sprite_flush", bitmap, 0, ""},
        {"sprite_flush", skeleton, -1, "sprite_flush: " + noSkeleton},
    };
    for (const auto& test : cases) {
        capture.console.text.clear();
        EXPECT_EQ(Real(test.name, {test.sprite}), test.expected) << test.name << " " << test.sprite;
        EXPECT_EQ(capture.console.text, test.line) << test.name;
    }

    capture.console.text.clear();
    // A bare index is not wrapped into an array: the call gives -1 and touches no sprite.
    EXPECT_EQ(Real("sprite_flush_multi", {bitmap}), -1);
    EXPECT_EQ(capture.console.text, "sprite_flush_multi: parameter should be array of sprite indices\n");

    // One row: a string entry and a missing sprite are reported, the rest
    // handled.
    Value list = ArrayOf({Value("text"), Value(skeleton), Value(30), Value(bitmap)});
    capture.console.text.clear();
    EXPECT_EQ(Real("sprite_prefetch_multi", {list}), 0);
    EXPECT_EQ(capture.console.text, "sprite_prefetch_multi: array entry 0 has wrong type\n"
                                    "sprite_prefetch_multi: " +
                                        noSkeleton + "sprite_prefetch_multi: Sprite id 30 not found\n");
}

TEST_F(SpriteFunctionsTest, FlushesDrawTheQueuedVerticesFirst)
{
    ConsoleCapture capture;
    const int32_t sprite = FlatSprite(2, 2, kRed);
    // Of the calls below, only those that flush an existing sprite raise the count. Prefetches, a
    // missing sprite and an argument that is not an array leave it alone, and an array that names
    // the sprite twice raises it once.
    const struct {
        const char* name;
        Value argument;
        int flushes;
    } cases[] = {
        {"sprite_prefetch", Value(sprite), 0},
        {"sprite_flush", Value(30), 0},  // nothing to flush for a missing sprite
        {"sprite_flush", Value(sprite), 1},
        {"sprite_prefetch_multi", ArrayOf({Value(sprite)}), 0},
        {"sprite_flush_multi", ArrayOf({Value(sprite), Value(sprite)}), 1},  // once per call
        {"sprite_flush_multi", Value(sprite), 0},
    };
    for (const auto& test : cases) {
        // The counter is a running total, so each row is judged by the difference across its own
        // call. The test queues no quads, so the counter must rise for a flush even when nothing
        // is waiting to be drawn.
        const uint64_t before = VertexBuilder_GetStats().flushes;
        CallBuiltin(test.name, {test.argument});
        EXPECT_EQ(VertexBuilder_GetStats().flushes - before, static_cast<uint64_t>(test.flushes)) << test.name;
    }
}

}  // namespace

}  // namespace sprite_functions_test
