// A game made with the datafile command asks for a page over HTTP and saves
// a buffer asynchronously; the real start-up and frame step deliver the
// answers as asynchronous events, whose code reads async_load with the
// map built-ins and prints what it found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/GameRun.h"
#include "host/HostGamepad.h"
#include "platform/Gamepad.h"
#include "io/SaveArea.h"
#include "net/LoopbackHttpServer.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace async_events_game_test {

namespace {

namespace fs = std::filesystem;

// The text is put between the quotes as it is, so it must not contain a quote or a line break.
std::string PrintText(const char* text)
{
    return std::string("    push.s \"") + text +
           "\"\n"
           "    conv.s.v\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n";
}

// One create event starts both operations, and each of them is answered by an event of its own:
// other 62 for the page and other 72 for the saved buffer. Both handlers print a heading first, so
// the test can tell from the output which event ran and what its map held.
std::string Game(const std::string& url)
{
    // Arguments are pushed from last to first. For the save, 4, 0 and "slot.bin" go on the stack,
    // followed by the three arguments of buffer_create. That call takes its three and leaves the
    // new buffer on top, just where buffer_save_async expects its first argument.
    return "game name=\"Fetch\" width=64 height=48\n"
           "builtin async_load\n"
           "code\n"
           ".entry o_fetch_create\n"
           "    push.s \"" +
           url +
           "\"\n"
           "    conv.s.v\n"
           "    call.i http_get 1\n"
           "    popz.v\n"
           // buffer_save_async(buffer_create(4, fixed, 1), "slot.bin", 0, 4)
           "    push.i.i 4\n"
           "    conv.i.v\n"
           "    push.i.i 0\n"
           "    conv.i.v\n"
           "    push.s \"slot.bin\"\n"
           "    conv.s.v\n"
           "    push.i.i 1\n"
           "    conv.i.v\n"
           "    push.i.i 0\n"
           "    conv.i.v\n"
           "    push.i.i 4\n"
           "    conv.i.v\n"
           "    call.i buffer_create 3\n"
           "    call.i buffer_save_async 4\n"
           "    popz.v\n"
           "    exit.i\n"
           ".entry o_fetch_http\n" +
           PrintText("http event") + PrintAsyncLoadKey("status") + PrintAsyncLoadKey("http_status") +
           PrintAsyncLoadKey("result") +
           "    exit.i\n"
           ".entry o_fetch_saved\n" +
           PrintText("save-load event") + PrintAsyncLoadKey("status") + PrintAsyncLoadKey("error") +
           "    exit.i\n"
           "end\n"
           "object o_fetch\n"
           "    event create code=o_fetch_create\n"
           "    event other 62 code=o_fetch_http\n"
           "    event other 72 code=o_fetch_saved\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_fetch x=0 y=0\n"
           "end\n";
}

TEST(AsyncEventsGame, APageAndASavedBufferArriveAsEventsWithTheirMaps)
{
    // The server stops after 3 of the 17 bytes of the body. The request therefore stays unfinished
    // until the test releases it, and the progress event can be observed without depending on
    // timing.
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestAnswer answer;
        answer.status = 404;
        answer.body = "no such page here";
        answer.holdAfterBytes = 3;
        return answer;
    });
    GameRun run;
    run.WriteGame(Game(server.Url("/page")).c_str());
    run.Start();
    // The save is done and delivered by the first frame's pass.
    run.Frames(1);
    std::string output = run.Output();
    // The save event reports status 1 and error 0. It arrives while the page is still held back,
    // so the two operations do not wait for each other.
    EXPECT_NE(output.find("save-load event\n1\n0\n"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(fs::path(SaveArea_Root()) / "default" / "slot.bin"));
    // While the body arrives each pass raises a progress event (status 1).
    ASSERT_TRUE(server.WaitHeld(1));
    // This has to come before the release, since afterwards the answer could be complete before a
    // progress event is seen.
    ASSERT_TRUE(run.FramesUntilOutput("http event\n1\n"));
    server.Release(1);
    // Status 0 means that the request has finished, not that the page was found: the 404 comes
    // separately in http_status, and its body is still delivered as the result.
    ASSERT_TRUE(run.FramesUntilOutput("http event\n0\n404\nno such page here\n"));
    output = run.Output();
    // Progress events print status 1 and so do not match this text. If its first and last
    // occurrence are the same, the finished event came only once.
    EXPECT_EQ(output.find("http event\n0\n"), output.rfind("http event\n0\n")) << "one final event";
    EXPECT_EQ(run.Finish(), 0);
}

TEST(AsyncEventsGame, ARequestToAPeerThatNeverAnswersEndsWithTheFailedEvent)
{
    // The server takes the request but sends nothing, not even headers, so only the client's own
    // time limit can end the wait.
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestAnswer answer;
        answer.holdBeforeHeaders = true;
        return answer;
    });
    // A minute unless the environment sets it.
    setenv("FARVANE_HTTP_TIMEOUT", "1", 1);
    // The timeout is already in the environment at this point, because the request is sent from
    // the create event while the game starts.
    GameRun run;
    run.WriteGame(Game(server.Url("/silent")).c_str());
    run.Start();
    ASSERT_TRUE(server.WaitHeld(1));
    // The outcome is stored and checked later, so the variable is removed from the environment
    // even when the event did not arrive.
    const bool failed = run.FramesUntilOutput("http event\n-1\n");
    // The environment belongs to the whole process, so a timeout of one second left behind would
    // also apply to later tests.
    unsetenv("FARVANE_HTTP_TIMEOUT");
    EXPECT_TRUE(failed) << run.Output();
    EXPECT_NE(run.Output().find("HttpError:HttpSendRequest: Timeout was reached"), std::string::npos);
    // The connection is still held on the server's side and is let go before the server is
    // destroyed at the end of the test.
    server.Release(1);
    // A failed request reaches the game as an event with status -1 and does not count as an error
    // of the run, so the exit code is 0.
    EXPECT_EQ(run.Finish(), 0);
}

// http_request(put, "PUT", {X-Token: abc}, "putbody") and
// http_request(empty, "GET", the same map, a new grow buffer); each answer
// prints its url and "result".
std::string RequestGame(const std::string& put, const std::string& empty)
{
    // The map is kept in a local variable because three calls need it: the one that fills it and
    // both requests. ds_map_add gets its value first and the map last, as the reverse order of
    // pushing demands. In the second request the buffer is created first, since the body is the
    // last argument, and its result simply stays on the stack below the other three.
    return "game name=\"Requests\" width=64 height=48\n"
           "builtin async_load\n"
           "code\n"
           ".entry o_req_create locals=1\n"
           "    call.i ds_map_create 0\n"
           "    pop.v.v local.map\n"
           "    push.s \"abc\"\n"
           "    conv.s.v\n"
           "    push.s \"X-Token\"\n"
           "    conv.s.v\n"
           "    push.l.v local.map\n"
           "    call.i ds_map_add 3\n"
           "    popz.v\n"
           "    push.s \"putbody\"\n"
           "    conv.s.v\n"
           "    push.l.v local.map\n"
           "    push.s \"PUT\"\n"
           "    conv.s.v\n"
           "    push.s \"" +
           put +
           "\"\n"
           "    conv.s.v\n"
           "    call.i http_request 4\n"
           "    popz.v\n"
           "    push.i.i 1\n"
           "    conv.i.v\n"
           "    push.i.i 1\n"
           "    conv.i.v\n"
           "    push.i.i 16\n"
           "    conv.i.v\n"
           "    call.i buffer_create 3\n"
           "    push.l.v local.map\n"
           "    push.s \"GET\"\n"
           "    conv.s.v\n"
           "    push.s \"" +
           empty +
           "\"\n"
           "    conv.s.v\n"
           "    call.i http_request 4\n"
           "    popz.v\n"
           "    exit.i\n"
           ".entry o_req_http\n" +
           PrintText("answer") + PrintAsyncLoadKey("url") + PrintAsyncLoadKey("result") +
           "    exit.i\n"
           "end\n"
           "object o_req\n"
           "    event create code=o_req_create\n"
           "    event other 62 code=o_req_http\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_req x=0 y=0\n"
           "end\n";
}

TEST(AsyncEventsGame, ARequestSendsOnlyItsMapsHeadersAndABodilessAnswerIntoABufferGivesZero)
{
    // A PUT gets its own body back, which proves that the body arrived. Any other request gets an
    // answer without a body.
    LoopbackHttpServer server([](const HttpTestRequest& request) {
        HttpTestAnswer answer;
        if (request.method == "PUT")
            answer.body = request.body;
        return answer;
    });
    GameRun run;
    run.WriteGame(RequestGame(server.Url("/put"), server.Url("/empty")).c_str());
    run.Start();
    // The handler prints the url before the result, so each answer can be matched to its request
    // although both run the same event code.
    ASSERT_TRUE(run.FramesUntilOutput("answer\n" + server.Url("/put") + "\nputbody\n"));
    // The body was to go into a buffer. As no bytes arrived, the result is 0 and not an empty
    // text.
    ASSERT_TRUE(run.FramesUntilOutput("answer\n" + server.Url("/empty") + "\n0\n"));
    // The header from the map must be in both requests. Content-Type must be in neither, not even
    // in the PUT that carries a body, because the game did not ask for it.
    for (const HttpTestRequest& request : server.Requests()) {
        EXPECT_NE(request.headers.find("X-Token: abc"), std::string::npos) << request.headers;
        EXPECT_EQ(request.headers.find("Content-Type"), std::string::npos) << request.method << request.headers;
    }
    // This count also guards the loop above, which would pass without checking anything if the
    // list were empty.
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(run.Finish(), 0);
}

// One generic controller attached, no standard pads.
const HostGamepadApi kOneController = {
    [] { return false; },
    [](int, HostPadState*) { return false; },
    [](int, int*) { return false; },
    [](int, uint16_t, uint16_t) {},
    [] { return true; },
    [](HostJoystickInfo* out, int max) {
        // The caller gives the size of its array. With no room in it, nothing may be written and
        // the count is 0.
        if (max < 1)
            return 0;
        *out = HostJoystickInfo();
        // This is the host's own number for the device. It differs from the index the game is
        // given, so the test would notice if the two were mixed up.
        out->instance = 7;
        out->buttons = 4;
        out->axes = 2;
        return 1;
    },
    [](int32_t, HostJoystickState* out) {
        *out = HostJoystickState();
        // The state is reset to its defaults and reported as read successfully, so the controller
        // stays attached and idle.
        return static_cast<uint32_t>(HOST_JOYSTICK_OK);
    },
    [](int32_t) {},
    [] {},
};

TEST(AsyncEventsGame, AControllerAttachedAtTheStartArrivesAsASystemEvent)
{
    // The object has no create event, so its only output comes from event other 75, which prints
    // the type of the event and the index of the pad.
    const std::string game = "game name=\"Pads\" width=64 height=48\n"
                             "builtin async_load\n"
                             "code\n"
                             ".entry o_pads_system\n" +
                             PrintAsyncLoadKey("event_type") + PrintAsyncLoadKey("pad_index") +
                             "    exit.i\n"
                             "end\n"
                             "object o_pads\n"
                             "    event other 75 code=o_pads_system\n"
                             "end\n"
                             "room rm_main width=64 height=48 speed=30\n"
                             "    instance o_pads x=0 y=0\n"
                             "end\n";
    // The host has to be in place before the game starts, as the controller is meant to be present
    // from the beginning. The table is a constant outside the test, so the pointer stays valid
    // throughout.
    Gamepad_SetHost(&kOneController);
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    // Starting the game does not raise the event yet; it comes with the frame that is run next.
    EXPECT_EQ(run.Output().find("gamepad discovered"), std::string::npos) << "not before the first pass";
    run.Frames(1);
    const std::string output = run.Output();
    // The only controller gets index 4, neither 0 nor its instance number 7.
    EXPECT_NE(output.find("gamepad discovered\n4\n"), std::string::npos) << output;
    EXPECT_EQ(run.Finish(), 0);
    // The made-up host is removed only after the game has finished with it, so that tests run
    // later do not find this controller.
    Gamepad_SetHost(nullptr);
}

}  // namespace

}  // namespace async_events_game_test
