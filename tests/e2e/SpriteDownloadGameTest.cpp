// Sprites added from an http address in the running program: sprite_add
// answers the new index at once, the download arrives through the request
// thread and the asynchronous pass as an "Image Loaded" event whose map the
// game prints, and the sprite is then the image cut into its frames; a 404
// leaves the sprite empty with its status in the map.
#include <gtest/gtest.h>

#include <string>

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "e2e/GameRun.h"
#include "image/Image.h"
#include "net/LoopbackHttpServer.h"
#include "vm/MemoryManager.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace sprite_download_game_test {

namespace {

std::string Print(const std::string& pushed)
{
    return pushed + "    call.i show_debug_message 1\n    popz.v\n";
}

std::string PrintKey(const char* key)
{
    return Print(std::string("    push.s \"") + key + "\"\n    conv.s.v\n    push.v self.async_load\n" +
                 "    call.i ds_map_find_value 2\n");
}

// sprite_add(url, 2, 0, 0, 0, 0) printed at creation; the event's map
// printed when it arrives.
std::string Game(const std::string& url)
{
    std::string add;
    for (int i = 0; i < 4; ++i)
        add += "    push.i 0\n    conv.i.v\n";
    add += "    push.i 2\n    conv.i.v\n    push.s \"" + url + "\"\n    conv.s.v\n    call.i sprite_add 6\n";
    return "game name=\"Download\" width=64 height=48\n"
           "builtin async_load\n"
           "code\n"
           ".entry o_get_create\n" +
           Print(add) +
           "    exit.i\n"
           ".entry o_get_image\n" +
           Print("    push.s \"image event\"\n    conv.s.v\n") + PrintKey("id") + PrintKey("http_status") +
           PrintKey("status") + PrintKey("filename") +
           "    exit.i\n"
           "end\n"
           "object o_get\n"
           "    event create code=o_get_create\n"
           "    event other 60 code=o_get_image\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_get x=0 y=0\n"
           "end\n";
}

// A 16 x 8 PNG: green on the left half, blue on the right.
std::string Strip()
{
    std::string pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            pixels += x < 8 ? std::string("\x00\xff\x00\xff", 4) : std::string("\x00\x00\xff\xff", 4);
    }
    int32_t size = 0;
    uint8_t* png = PNG_Encode(reinterpret_cast<const uint8_t*>(pixels.data()), 16, 8, &size);
    std::string bytes(reinterpret_cast<const char*>(png), static_cast<size_t>(size));
    MemFree(png);
    return bytes;
}

TEST(SpriteDownloadGame, ASpriteFromAnAddressArrivesWithItsImageLoadedEvent)
{
    const std::string png = Strip();
    LoopbackHttpServer server([&](const HttpTestRequest& request) {
        HttpTestAnswer answer;
        if (request.path == "/strip.png") {
            answer.body = png;
        } else {
            answer.status = 404;
            answer.body = "nope";
        }
        return answer;
    });
    const std::string url = server.Url("/strip.png");
    GameRun run;
    run.WriteGame(Game(url).c_str());
    run.Start();
    const int32_t index = Sprite_SlotCount() - 1;
    ASSERT_GE(index, 0);
    EXPECT_NE(run.Output().find(std::to_string(index) + "\n"), std::string::npos) << "the index at once";
    ASSERT_TRUE(run.FramesUntilOutput("image event\n"));
    ASSERT_TRUE(run.FramesUntilOutput(url + "\n"));
    const std::string output = run.Output();
    EXPECT_NE(output.find("image event\n" + std::to_string(index) + "\n200\n0\n" + url + "\n"), std::string::npos)
        << output;
    const CSprite* sprite = Sprite_Get(index);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->frameCount, 2);
    EXPECT_EQ(sprite->width, 8);
    EXPECT_EQ(sprite->height, 8);
    EXPECT_EQ(run.Finish(), 0);
}

TEST(SpriteDownloadGame, AMissingImageLeavesTheSpriteEmptyAndSaysSoInTheMap)
{
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestAnswer answer;
        answer.status = 404;
        answer.body = "nope";
        return answer;
    });
    const std::string url = server.Url("/gone.png");
    GameRun run;
    run.WriteGame(Game(url).c_str());
    run.Start();
    const int32_t index = Sprite_SlotCount() - 1;
    ASSERT_TRUE(run.FramesUntilOutput(url + "\n"));
    const std::string output = run.Output();
    EXPECT_NE(output.find("image event\n" + std::to_string(index) + "\n404\n0\n"), std::string::npos) << output;
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0);
    EXPECT_EQ(output.find("Failed to decode"), std::string::npos) << "a 404 is not decoded";
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace sprite_download_game_test
