// Reading skeleton JSON: the tiny skeleton's records, and texts refused with
// a reason (truncated or hostile JSON, names and indexes that point nowhere,
// lengths that disagree with the record).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SkeletonFixture.h"
#include "skeleton/SkMeshAttachment.h"
#include "skeleton/SkRegionAttachment.h"

namespace {

// Most tests here feed text to one JSON reader backed by the tiny atlas, then check either the
// records it built or the reason left in the reader's error field. The first test goes through the
// TinySkeleton fixture, while the others create the atlas and reader by hand because they change
// the scale or expect a null result. Attachments point at regions inside the atlas, so each test
// disposes of the data first, then the reader, then the atlas. The broken texts are single edits
// of one good text, which ties each expected message to one fault.
TEST(SkJsonReaderTest, ReadsBonesSlotsSkinsAttachmentsAndEvents)
{
    TinySkeleton t;
    const SkSkeletonData* data = t.data.get();
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->width, 64);
    ASSERT_EQ(data->bones.size(), 3u);
    EXPECT_EQ(data->bones[2]->parent, data->bones[1].get());
    EXPECT_FLOAT_EQ(data->bones[1]->length, 20);

    ASSERT_EQ(data->slots.size(), 4u);
    const SkSlotData* arm = SkSkeletonData_FindSlot(data, "arm");
    // A slot's index is its place in the text's list: body 0, clip 1, arm 2, hitbox 3. Skins are
    // looked up with these numbers below.
    EXPECT_EQ(arm->index, 2);
    EXPECT_EQ(arm->boneData->name, "arm");
    EXPECT_EQ(arm->blendMode, SkBlendMode::Additive);
    // Colours are pairs of hex digits in the order red, green, blue, alpha. "ff8040c0" therefore
    // gives green 0x80 = 128 and alpha 0xc0 = 192, each divided by 255.
    EXPECT_FLOAT_EQ(arm->color.g, 128.0f / 255);
    EXPECT_FLOAT_EQ(arm->color.a, 192.0f / 255);
    EXPECT_TRUE(arm->hasDarkColor);
    // The dark colour "102030" has no alpha pair, and its blue is 0x30 = 48. A slot without a
    // "dark" key, such as body, must report hasDarkColor as false.
    EXPECT_FLOAT_EQ(arm->darkColor.b, 48.0f / 255);
    EXPECT_FALSE(SkSkeletonData_FindSlot(data, "body")->hasDarkColor);

    ASSERT_EQ(data->skins.size(), 2u);
    EXPECT_EQ(data->defaultSkin, data->skins[0].get());
    EXPECT_EQ(SkSkeletonData_FindSkin(data, "alt"), data->skins[1].get());

    // The lookup takes a slot index and the attachment's key in the skin. The cast is unchecked,
    // so the type test that follows is what shows the record really is a region.
    auto* body = static_cast<SkRegionAttachment*>(SkSkin_GetAttachment(data->defaultSkin, 0, "body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->type, SkAttachmentType::Region);
    EXPECT_EQ(body->region, SkAtlas_FindRegion(t.atlas.get(), "body"));
    auto* body2 = static_cast<SkRegionAttachment*>(SkSkin_GetAttachment(data->defaultSkin, 0, "body2"));
    // The key "body2" and the path "body" differ: the path picks the atlas region, and the key
    // stays the attachment's name. The size comes from the attachment's own 64 x 32, not the
    // region's 32 x 16, so the right edge lies at 64 / 2 = 32.
    EXPECT_EQ(body2->path, "body");
    EXPECT_FLOAT_EQ(body2->offset[4], 32);  // 64 wide about the bone

    auto* mesh = static_cast<SkMeshAttachment*>(SkSkin_GetAttachment(data->defaultSkin, 2, "arm"));
    ASSERT_EQ(mesh->type, SkAttachmentType::Mesh);
    // Lengths count floats, not vertices: four vertices of x and y give 8. The text's "hull": 4 is
    // doubled in the same way.
    EXPECT_EQ(mesh->worldVerticesLength, 8);
    EXPECT_EQ(mesh->hullLength, 8);
    EXPECT_EQ(mesh->triangles.size(), 6u);
    // Each vertex contributes its bone count and then that many bone indexes: {1, 1}, {2, 1, 2},
    // {2, 1, 2}, {1, 1}. Positions and weights are not part of this list.
    EXPECT_EQ(mesh->bones, (std::vector<int>{1, 1, 2, 1, 2, 2, 1, 2, 1, 1}));
    // The arm region is packed turned: the image's (0, 1) corner sits at
    // the packed rectangle's top-left.
    EXPECT_FLOAT_EQ(mesh->uvs[0], 0.5f);
    // The region starts at (32, 0) on the 64 x 64 page, so the corner maps to 32 / 64 = 0.5 and 0
    // / 64 = 0.
    EXPECT_FLOAT_EQ(mesh->uvs[1], 0.0f);

    auto* clip = static_cast<SkClippingAttachment*>(SkSkin_GetAttachment(data->defaultSkin, 1, "clip"));
    // The clip names its end slot as text, and the reader turns that into a pointer to the slot's
    // record, which must be the same object FindSlot returns.
    EXPECT_EQ(clip->endSlot, arm);
    EXPECT_EQ(clip->worldVerticesLength, 16);
    auto* box = static_cast<SkBoundingBoxAttachment*>(SkSkin_GetAttachment(data->defaultSkin, 3, "box"));
    EXPECT_EQ(box->type, SkAttachmentType::BoundingBox);
    // Four vertices come with exactly 8 numbers, so they are plain positions. An empty bone list
    // is what marks an attachment as unweighted.
    EXPECT_TRUE(box->bones.empty());

    const SkEventData* step = SkSkeletonData_FindEvent(data, "step");
    EXPECT_EQ(step->intValue, 3);
    EXPECT_FLOAT_EQ(step->floatValue, 1.5f);
    EXPECT_EQ(step->stringValue, "hi");
    // An event without a "string" key reads as an empty string.
    EXPECT_EQ(SkSkeletonData_FindEvent(data, "silent")->stringValue, "");
}

TEST(SkJsonReaderTest, AnimationDurationIsTheLastKeyAndTheScaleAppliesToLengths)
{
    SkAtlas* atlas = SkAtlas_Create(kTinyAtlas, std::strlen(kTinyAtlas), "", nullptr);
    SkJsonReader* reader = SkJsonReader_Create(atlas);
    // The scale has to be set before the read, since it is applied while the records are built:
    // the arm's x of 10 becomes 20.
    reader->scale = 2;
    std::string json = TinySkeletonJson(R"({"zz": {}, "a": {"bones": {"arm": {"rotate": [{"time": 0.5, "angle": 1}]}},
                                             "events": [{"time": 1.25, "name": "step"}]}, "m": {}})");
    SkSkeletonData* data = SkJsonReader_ReadSkeletonData(reader, json.data(), json.size());
    ASSERT_NE(data, nullptr) << reader->error;
    EXPECT_FLOAT_EQ(data->bones[1]->x, 20);
    // The duration is the latest key time over all the animation's timelines: the rotate key is at
    // 0.5 and the event at 1.25. The scale of 2 leaves times alone.
    EXPECT_FLOAT_EQ(SkSkeletonData_FindAnimation(data, "a")->duration, 1.25f);
    // Animations keep the text's order.
    ASSERT_EQ(data->animations.size(), 3u);
    // Sorting by name would put "a" first, so "zz" in front shows that the order of the text is
    // kept.
    EXPECT_EQ(data->animations[0]->name, "zz");
    EXPECT_EQ(data->animations[2]->name, "m");
    // An animation without timelines is accepted and lasts 0.
    EXPECT_FLOAT_EQ(data->animations[0]->duration, 0);
    SkSkeletonData_Dispose(data);
    SkJsonReader_Dispose(reader);
    SkAtlas_Dispose(atlas);
}

// Replaces the first `from` in text by `to` (the case must find it).
std::string Edit(std::string text, const std::string& from, const std::string& to)
{
    // Only the first match is edited, so `from` must be long enough to hit the intended place. A
    // missing match is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(SkJsonReaderTest, RefusesBrokenTextsWithAReason)
{
    const std::string good = TinySkeletonJson();
    // The brackets balance, so the nesting depth of 40 is the only thing the parser can object to.
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    // Several cases sit just past a limit. With four vertices, triangle index 4 is one too high
    // and a hull of 5 is one too long. With four slots, moving body from 0 by 4 lands past the
    // last place, 3. Moving body by 1 and clip by 0 puts both in place 1. The value 1e39 fits a
    // double but not a float, and so counts as no number.
    const struct {
        std::string json;
        // A fragment that must occur somewhere in the reader's message, so wording around it may
        // change without breaking the case.
        const char* error;
    } cases[] = {
        {good.substr(0, good.size() / 2), "ends early"},
        {good.substr(0, 1), "ends early"},
        {good + "]", "text after"},
        {"[1, 2]", "not a JSON object"},
        {"{\"bones\": " + deep + "}", "bad JSON"},
        {"{}", "no bones"},
        {"{\"bones\": 5}", "not an array"},
        {Edit(good, R"("parent": "root", "x": 10)", R"("parent": "nobody", "x": 10)"),
         "parent bone 'nobody' not found"},
        {Edit(good, R"({ "name": "hand", "parent": "arm", "x": 20 })", R"({ "name": "arm", "parent": "root" })"),
         "name used twice"},
        {Edit(good, R"("x": 10)", R"("x": "ten")"), "'x' is not a number"},
        {Edit(good, R"("x": 10)", R"("x": NaN)"), "'x' is not a number"},
        {Edit(good, R"("x": 10)", R"("x": -Infinity)"), "'x' is not a number"},
        {Edit(good, R"("x": 10)", R"("x": 1e39)"), "'x' is not a number"},
        {Edit(good, R"("bone": "root", "attachment": "body")", R"("bone": "ghost", "attachment": "body")"),
         "bone 'ghost' not found"},
        {Edit(good, R"("blend": "additive")", R"("blend": "glow")"), "unknown blend mode"},
        {Edit(good, R"("ff8040c0")", R"("ff80zzc0")"), "bad colour"},
        {Edit(good, R"("end": "arm")", R"("end": "elsewhere")"), "end slot 'elsewhere' not found"},
        {Edit(good, R"("vertexCount": 8)", R"("vertexCount": 9)"), "weighted vertex"},
        {Edit(good, R"("vertexCount": 4)", R"("vertexCount": 2)"), "bad vertex count"},
        {Edit(good, "[1, 1, 0,-4,1,", "[1, 7, 0,-4,1,"), "bone index out of range"},
        {Edit(good, "[1, 1, 0,-4,1,", "[99, 1, 0,-4,1,"), "bad bone count"},
        {Edit(good, "2, 1,16,4,0.5, 2,-4,4,0.5,  1, 1, 0,4,1]", "2, 1,16,4,0.5, 2,-4,4,0.5,  1, 1, 0,4]"), "end early"},
        {Edit(good, "[0,1,2, 2,3,0]", "[0,1,2, 2,3,4]"), "triangle index out of range"},
        {Edit(good, "[0,1,2, 2,3,0]", "[0,1,2, 2,3]"), "multiple of 3"},
        {Edit(good, "[0,1,2, 2,3,0]", "[0,1,2, 2,3,-1]"), "triangle index out of range"},
        {Edit(good, "[0,1, 1,1, 1,0, 0,0]", "[0,1, 1,1, 1,0, 0]"), "odd number of uvs"},
        {Edit(good, R"("hull": 4)", R"("hull": 5)"), "hull longer"},
        {Edit(good, R"("type": "boundingbox")", R"("type": "hologram")"), "unknown attachment type"},
        {Edit(good, R"("body2": { "path": "body")", R"("body2": { "path": "nowhere")"), "region 'nowhere' not found"},
        {Edit(good, R"("hitbox": {)", R"("nosuchslot": {)"), "slot 'nosuchslot' not found"},
        {Edit(good, R"("int": 3)", R"("int": 99999999999)"), "out of range"},
        {TinySkeletonJson(R"({"a": {"bones": {"ghost": {"rotate": []}}}})"), "bone not found"},
        {TinySkeletonJson(R"({"a": {"bones": {"arm": {"wobble": []}}}})"), "unknown bone timeline"},
        {TinySkeletonJson(R"({"a": {"slots": {"arm": {"flash": []}}}})"), "unknown slot timeline"},
        {TinySkeletonJson(R"({"a": {"slots": {"ghost": {"color": []}}}})"), "slot not found"},
        {TinySkeletonJson(R"({"a": {"bones": {"arm": {"rotate": [{"time": 1}, {"time": 0.5}]}}}})"),
         "time out of order"},
        {TinySkeletonJson(R"({"a": {"bones": {"arm": {"rotate": [{"time": -1}]}}}})"), "time out of order"},
        {TinySkeletonJson(R"({"a": {"bones": {"arm": {"rotate": [{"time": 0, "curve": [1, 2]}]}}}})"),
         "a curve has 4 values"},
        {TinySkeletonJson(R"({"a": {"bones": {"arm": {"rotate": [{"time": 0, "curve": "wiggly"}]}}}})"),
         "unknown curve"},
        {TinySkeletonJson(R"({"a": {"events": [{"time": 0, "name": "nothing"}]}})"), "event 'nothing' not found"},
        {TinySkeletonJson(R"({"a": {"drawOrder": [{"time": 0, "offsets": [{"slot": "body", "offset": 4}]}]}})"),
         "bad offset"},
        {TinySkeletonJson(R"({"a": {"drawOrder": [{"time": 0, "offsets": [{"slot": "body", "offset": -1}]}]}})"),
         "bad offset"},
        {TinySkeletonJson(
             R"({"a": {"drawOrder": [{"time": 0, "offsets": [{"slot": "body", "offset": 1}, {"slot": "clip", "offset": 0}]}]}})"),
         "bad offset"},
        {TinySkeletonJson(
             R"({"a": {"drawOrder": [{"time": 0, "offsets": [{"slot": "body", "offset": 1}, {"slot": "body", "offset": 2}]}]}})"),
         "bad offset"},
        {TinySkeletonJson(R"({"a": 3})"), "not an object"},
    };
    SkAtlas* atlas = SkAtlas_Create(kTinyAtlas, std::strlen(kTinyAtlas), "", nullptr);
    // One reader serves all the cases, so an error left over from an earlier text would show up as
    // a wrong message in a later one.
    SkJsonReader* reader = SkJsonReader_Create(atlas);
    for (const auto& c : cases) {
        SkSkeletonData* data = SkJsonReader_ReadSkeletonData(reader, c.json.data(), c.json.size());
        EXPECT_EQ(data, nullptr) << c.json;
        EXPECT_NE(reader->error.find(c.error), std::string::npos)
            << "wanted '" << c.error << "', got '" << reader->error << "'";
        // There is something to free only when a text was wrongly accepted, and then the loop
        // still goes on to the next case.
        SkSkeletonData_Dispose(data);
    }
    EXPECT_EQ(SkJsonReader_ReadSkeletonData(reader, nullptr, 0), nullptr);
    EXPECT_EQ(reader->error, "empty skeleton text");
    // The reader reads again after a failure.
    SkSkeletonData* data = SkJsonReader_ReadSkeletonData(reader, good.data(), good.size());
    EXPECT_NE(data, nullptr) << reader->error;
    // A successful read must also clear the message of the failed one before it.
    EXPECT_EQ(reader->error, "");
    SkSkeletonData_Dispose(data);
    SkJsonReader_Dispose(reader);
    SkAtlas_Dispose(atlas);
}

TEST(SkJsonReaderTest, EveryPrefixOfTheSkeletonIsRefusedWithoutHarm)
{
    SkAtlas* atlas = SkAtlas_Create(kTinyAtlas, std::strlen(kTinyAtlas), "", nullptr);
    SkJsonReader* reader = SkJsonReader_Create(atlas);
    // The added animation lets the cuts fall inside timelines and keys as well as inside bones,
    // slots and skins.
    std::string json = TinySkeletonJson(R"({"a": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 5}]}}}})");
    // The text ends in a newline, the closing brace and a newline, so leaving out just the last
    // character would still give complete JSON. The bound stops at size - 4, where the object is
    // still open.
    for (size_t n = 0; n + 3 < json.size(); n++) {
        // The buffer always holds the whole text and only the length shrinks. A reader that looked
        // past n would find valid JSON there and might accept it.
        SkSkeletonData* data = SkJsonReader_ReadSkeletonData(reader, json.data(), n);
        EXPECT_EQ(data, nullptr) << n;
        EXPECT_FALSE(reader->error.empty()) << n;
        SkSkeletonData_Dispose(data);
    }
    SkJsonReader_Dispose(reader);
    SkAtlas_Dispose(atlas);
}

}  // namespace
