// The atlas text: pages, regions and their texture coordinates, the page
// hooks, and refused texts (hostile page names, malformed lines).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkeletonFixture.h"
#include "skeleton/SkRegionAttachment.h"

namespace {

// Drives the atlas text reader through two hooks that record what they are called with, instead of
// loading real images. The create hook logs the path and fills in the page's texture and any
// missing size, and the dispose hook logs the page name with that texture. Both logs are globals
// shared by the tests, so the fixture empties them before each one, which also restarts the
// texture numbers. A test reads or builds an atlas, inspects it, disposes of it, and only then
// compares the dispose log.
std::vector<std::string> g_created, g_disposed;

void RecordCreate(SkAtlasPage* page, const char* path)
{
    g_created.push_back(path);
    // The path is logged first, so the first page of a test gets 41 and the second 42.
    page->texture = 40 + int(g_created.size());
    // The engine learns the size from the image when the text has none.
    if (page->width == 0)
        page->width = 128, page->height = 32;
}
void RecordDispose(SkAtlasPage* page)
{
    // Including the texture shows that the page still holds its number when the hook runs, as in
    // "tiny.png:41".
    g_disposed.push_back(page->name + ":" + std::to_string(page->texture));
}

class SkAtlasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_created.clear();
        g_disposed.clear();
    }

    static SkAtlas* Read(const std::string& text, std::string* error = nullptr, const char* folder = "")
    {
        return SkAtlas_Create(text.data(), text.size(), folder, error, {RecordCreate, RecordDispose});
    }
};

TEST_F(SkAtlasTest, ReadsPagesRegionsAndTheirTextureCoordinates)
{
    SkAtlas* atlas = Read(kTinyAtlas, nullptr, "art/");
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->pages.size(), 1u);
    const SkAtlasPage* page = atlas->pages[0].get();
    EXPECT_EQ(page->name, "tiny.png");
    EXPECT_EQ(page->width, 64);
    EXPECT_EQ(page->format, "RGBA8888");
    EXPECT_EQ(page->minFilter, SkAtlasFilter::Linear);
    EXPECT_EQ(page->uWrap, SkAtlasWrap::ClampToEdge);
    EXPECT_EQ(page->texture, 41);
    EXPECT_EQ(g_created, std::vector<std::string>{"art/tiny.png"});

    const SkAtlasRegion* body = SkAtlas_FindRegion(atlas, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->page, page);
    EXPECT_FLOAT_EQ(body->u2, 0.5f);
    EXPECT_FLOAT_EQ(body->v2, 0.25f);
    // A rotated region's page rectangle is its height wide.
    const SkAtlasRegion* arm = SkAtlas_FindRegion(atlas, "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(arm->rotate);
    EXPECT_EQ(arm->width, 16);
    EXPECT_FLOAT_EQ(arm->u, 0.5f);
    // On the page the arm spans 32 to 40 of 64 pixels across, its height of 8, while its width of
    // 16 runs down the page and gives v2.
    EXPECT_FLOAT_EQ(arm->u2, 40.0f / 64);
    EXPECT_FLOAT_EQ(arm->v2, 16.0f / 64);
    EXPECT_EQ(SkAtlas_FindRegion(atlas, "missing"), nullptr);

    SkAtlas_Dispose(atlas);
    EXPECT_EQ(g_disposed, std::vector<std::string>{"tiny.png:41"});
}

TEST_F(SkAtlasTest, SeveralPagesTrimmedRegionsAndSizeFromTheHook)
{
    // The blank line ends the first page. r1 is an 8 x 8 piece trimmed from a 12 x 10 image, and
    // its offset 2, 1 keeps it inside: 2 + 8 <= 12 and 1 + 8 <= 10.
    const char* text =
        "a.png\nsize: 16,16\nfilter: Nearest,Nearest\nrepeat: xy\nr1\n  xy: 4, 4\n  size: 8, 8\n  orig: 12, 10\n  offset: 2, 1\n  index: 3\n"
        "\n"
        "b.png\nformat: RGBA8888\nr2\n  xy: 0, 0\n  size: 64, 32\n";
    SkAtlas* atlas = Read(text);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->pages.size(), 2u);
    EXPECT_EQ(atlas->pages[0]->uWrap, SkAtlasWrap::Repeat);
    EXPECT_EQ(atlas->pages[0]->vWrap, SkAtlasWrap::Repeat);
    const SkAtlasRegion* r1 = SkAtlas_FindRegion(atlas, "r1");
    EXPECT_EQ(r1->originalWidth, 12);
    EXPECT_EQ(r1->offsetY, 1);
    EXPECT_EQ(r1->index, 3);
    // b.png has no size line: the hook's 128 x 32 gives the coordinates.
    const SkAtlasRegion* r2 = SkAtlas_FindRegion(atlas, "r2");
    EXPECT_EQ(r2->page, atlas->pages[1].get());
    EXPECT_FLOAT_EQ(r2->u2, 0.5f);
    EXPECT_FLOAT_EQ(r2->v2, 1.0f);
    // Without an orig line the original size falls back to the packed one.
    EXPECT_EQ(r2->originalWidth, 64);
    SkAtlas_Dispose(atlas);
    EXPECT_EQ(g_disposed.size(), 2u);
}

TEST_F(SkAtlasTest, RefusesPageNamesThatLeaveTheFolderAndMalformedTexts)
{
    // Each error is only a fragment looked for in the full message. In the geometry cases 4 + 8 =
    // 12 passes the page's 8, and offset 2 + 4 = 6 passes the original width of 4. The long xy
    // number does not fit a 32-bit integer.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"../escape.png\nsize: 4,4\n", "page name"},
        {"sub/page.png\n", "page name"},
        {"sub\\page.png\n", "page name"},
        {"..\n", "page name"},
        {"a..png\n", "page name"},
        {"p.png\nsize: 4\n", "bad page size"},
        {"p.png\nsize: -4, 4\n", "bad page size"},
        {"p.png\nfilter: Blurry, Linear\n", "bad page filter"},
        {"p.png\nwhatever: 1\n", "unknown page field"},
        {"p.png\nsize: 8,8\nr\n  xy: 4, 4\n  size: 8, 8\n", "outside its page"},
        {"p.png\nsize: 8,8\nr\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 2, 0\n", "larger than its original"},
        {"p.png\nsize: 8,8\nr\n  xy: x, 0\n", "bad region xy"},
        {"p.png\nsize: 8,8\nr\n  rotate: sideways\n", "bad region rotate"},
        {"p.png\nsize: 8,8\nr\n  index: -2\n", "bad region index"},
        {"p.png\nsize: 8,8\nr\n  xy: 99999999999, 0\n", "bad region xy"},
        {"p.png\nsize: 8,8\nr\n  colour: red\n", "unknown region field"},
    };
    for (const auto& c : cases) {
        std::string error;
        SkAtlas* atlas = Read(c.text, &error);
        EXPECT_EQ(atlas, nullptr) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
        // The atlas is null here when the case passes, so this relies on disposing of null being
        // allowed.
        SkAtlas_Dispose(atlas);
    }
    // No refused page's file was ever asked for.
    for (const std::string& path : g_created)
        EXPECT_EQ(path.find('/'), std::string::npos) << path;
}

TEST_F(SkAtlasTest, AttachmentAtlasesAreBuiltByHandWithoutTheCreateHook)
{
    SkAtlas* atlas = SkAtlas_CreateEmpty({RecordCreate, RecordDispose});
    // Adding a page by hand does not run the create hook, so the texture and size must be set
    // here. The dispose hook still runs at the end.
    SkAtlasPage* page = SkAtlas_AddPage(atlas, "sprite");
    page->texture = 7;
    page->width = page->height = 32;
    SkAtlasRegion* region = SkAtlas_AddRegion(atlas, page, "hat");
    // Equal packed and original sizes mean nothing was trimmed, so the corners lie at half the
    // size, 8 and 4, either side of the origin.
    region->width = region->originalWidth = 16;
    region->height = region->originalHeight = 8;
    region->u2 = 0.5f, region->v2 = 0.25f;
    SkRegionAttachment* hat = SkRegionAttachment_CreateFromAtlas(atlas, "hat", "hat");
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->region, region);
    EXPECT_FLOAT_EQ(hat->width, 16);
    // Corners bottom-left, top-left, top-right, bottom-right about the origin.
    const float offsets[8] = {-8, -4, -8, 4, 8, 4, 8, -4};
    // v grows downwards in the image, so the bottom corners take v2 = 8 / 32 and the top ones 0.
    const float uvs[8] = {0, 0.25f, 0, 0, 0.5f, 0, 0.5f, 0.25f};
    for (int i = 0; i < 8; i++) {
        EXPECT_FLOAT_EQ(hat->offset[i], offsets[i]) << i;
        EXPECT_FLOAT_EQ(hat->uvs[i], uvs[i]) << i;
    }
    EXPECT_EQ(SkRegionAttachment_CreateFromAtlas(atlas, "x", "missing"), nullptr);
    // Packed turned a quarter clockwise: the image's bottom-left corner sits
    // at the packed rectangle's top-left.
    region->rotate = true;
    // The attachment holds its own copy of the coordinates, so changing the region's flag shows
    // only after it is set again.
    SkRegionAttachment_SetRegion(hat, region);
    const float turned[8] = {0, 0, 0.5f, 0, 0.5f, 0.25f, 0, 0.25f};
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(hat->uvs[i], turned[i]) << i;
    // The attachment points at a region of the atlas, so it goes first.
    SkAttachment_Dispose(hat);
    EXPECT_TRUE(g_created.empty());
    SkAtlas_Dispose(atlas);
    EXPECT_EQ(g_disposed, std::vector<std::string>{"sprite:7"});
}

}  // namespace
