// HTTP requests against a server on loopback: what their events carry, how
// many run at once, errors, redirects, the body cap, and what http_request
// sends and where its answer goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "ds/BuiltinCallSupport.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "net/Http.h"
#include "net/HttpFunctions.h"
#include "net/LoopbackHttpServer.h"
#include "net/NetTestSupport.h"
#include "vm/BuiltinFunction.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// The error line of a request that timed out in the stage named: the
// stage and the time-out are what the request decides; the library's own
// detail in brackets after them is worded differently by its versions, and
// for a connection never made by how far the attempt got.
std::string TimedOutLine(const std::string& stage)
{
    // The whole text is a regular expression searched for anywhere in the console: the escaped
    // brackets are literal, the group with the detail is optional, and the line break makes the
    // line end right there.
    return "HttpError:" + stage + ": Timeout was reached( \\(.*\\))?\n";
}

// Each test drives real requests through the built-ins and reads the outcome from the spy, the
// server or the captured console. The built-ins are registered per test since TearDown frees them
// all.
class Http : public ::testing::Test {
protected:
    void SetUp() override
    {
        Spy_Clear();
        m_console = DebugConsole;
        DebugConsole = &console;
        HttpFunctions_Register();
    }
    void TearDown() override
    {
        // The reset comes first and the console last, so anything written while requests are torn
        // down still goes to the capture object.
        NetTest_Reset();
        BuiltinFunction_FreeAll();
        DebugConsole = m_console;
    }

    // http_get through the built-in, spied on; its id.
    int32_t Get(const std::string& url)
    {
        // Starting a request yields its id, or a negative number when it was refused; just a
        // started one gets a spy, placed before the test pumps any event.
        const auto id = static_cast<int32_t>(CallBuiltin("http_get", {url}).Real());
        if (id >= 0)
            SpyOn(id);
        return id;
    }

    // Pumps until the event for id has come. If it doesn't, the check fails and the empty static
    // record is returned, so the caller goes on with a valid reference instead of a null pointer.
    const Delivered& WaitFor(int32_t id)
    {
        EXPECT_TRUE(PumpUntil([id] { return DeliveredFor(id) != nullptr; })) << "request " << id;
        static const Delivered none{};
        const Delivered* delivered = DeliveredFor(id);
        return delivered != nullptr ? *delivered : none;
    }

    CaptureConsole console;

private:
    tagIConsole* m_console = nullptr;
};

TEST_F(Http, AnErrorPageIsDeliveredWithItsBodyStatusAndFirstOfTwoEqualHeaders)
{
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestAnswer answer;
        answer.status = 404;
        answer.body = "<html>missing</html>";
        answer.headers = {{"X-Twice", "first"}, {"X-Twice", "second"}, {"Content-Type", "text/html"}};
        return answer;
    });
    const int32_t id = Get(server.Url("/missing?q=1"));
    ASSERT_GE(id, 0);
    const Delivered& event = WaitFor(id);
    // status tells how the transfer went and http_status what the server said, so a 404 with a
    // complete body still has status 0.
    EXPECT_EQ(event.values.at("status"), "0");
    EXPECT_EQ(event.values.at("http_status"), "404");
    EXPECT_EQ(event.values.at("result"), "<html>missing</html>");
    EXPECT_EQ(event.values.at("url"), server.Url("/missing?q=1"));
    EXPECT_EQ(event.values.at("id"), std::to_string(id));
    EXPECT_EQ(event.headers.at("X-Twice"), "first");
    EXPECT_EQ(event.headers.at("Content-Type"), "text/html");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/missing?q=1");
    EXPECT_THAT(server.Requests()[0].headers, HasSubstr("User-Agent: Vantor HTTP"));
    EXPECT_EQ(console.text.find("HttpError"), std::string::npos) << console.text;
}

TEST_F(Http, ARefusedConnectionFinishesWithStatusMinusOneAndAnErrorLine)
{
    const int32_t id = Get("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort(SOCK_STREAM)) + "/");
    const Delivered& event = WaitFor(id);
    EXPECT_EQ(event.values.at("status"), "-1");
    // http_status reads 200 though no server answered, so status is the value that shows the
    // failure.
    EXPECT_EQ(event.values.at("http_status"), "200");
    EXPECT_EQ(event.values.at("result"), "");
    EXPECT_THAT(console.text, HasSubstr("HttpError:InternetConnect: "));
}

TEST_F(Http, APeerThatAcceptsAndNeverAnswersTimesOutWithStatusMinusOne)
{
    // The time-out is a minute unless the environment says otherwise.
    setenv("FARVANE_HTTP_TIMEOUT", "1", 1);
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestAnswer answer;
        answer.holdBeforeHeaders = true;
        return answer;
    });
    const int32_t id = Get(server.Url("/silent"));
    ASSERT_GE(id, 0);
    // Once the server holds the request, the connection has been made, so the time-out falls in
    // the sending stage and the line names HttpSendRequest, not InternetConnect.
    ASSERT_TRUE(server.WaitHeld(1));
    const Delivered& event = WaitFor(id);
    unsetenv("FARVANE_HTTP_TIMEOUT");
    EXPECT_EQ(event.values.at("status"), "-1");
    EXPECT_EQ(event.values.at("result"), "");
    EXPECT_THAT(console.text, ContainsRegex(TimedOutLine("HttpSendRequest")));
    EXPECT_TRUE(PumpUntil([] { return Http_RunningCount() == 0; })) << "the slot is free again";
    server.Release(1);
}

TEST_F(Http, AConnectionThatIsNeverMadeTimesOutWithStatusMinusOne)
{
    setenv("FARVANE_HTTP_TIMEOUT", "1", 1);
    // A listener that never accepts, its queue filled: the system drops
    // the request's connection attempts, which never complete.
    int port = 0;
    const int listener = BoundLoopbackSocket(SOCK_STREAM, &port);
    ASSERT_EQ(listen(listener, 0), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::vector<int> fillers;
    // Linux still queues a connection with a backlog of 0, so several fillers are opened to use up
    // the room. They are non-blocking, as a connect that finds the queue full would otherwise hold
    // up the test.
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    const int32_t id = Get("http://127.0.0.1:" + std::to_string(port) + "/");
    const Delivered& event = WaitFor(id);
    unsetenv("FARVANE_HTTP_TIMEOUT");
    EXPECT_EQ(event.values.at("status"), "-1");
    EXPECT_THAT(console.text, ContainsRegex(TimedOutLine("InternetConnect")));
    for (int filler : fillers)
        close(filler);
    close(listener);
}

TEST_F(Http, UrlsThatAreNotHttpStartNothing)
{
    // Refusal happens before a record is made: the call gives -1 for each of these and the list
    // stays empty.
    for (const char* url : {"ftp://127.0.0.1/", "file:///etc/passwd", "127.0.0.1", ""})
        EXPECT_EQ(CallBuiltin("http_get", {url}).Real(), -1) << url;
    EXPECT_EQ(Async_RequestListHead(), nullptr);
    EXPECT_EQ(CallBuiltin("http_get_request_crossorigin", {}).Text(), "");
}

TEST_F(Http, TenRequestsRunEightAtOnceAndTheRestStartOldestFirst)
{
    LoopbackHttpServer server([](const HttpTestRequest& request) {
        HttpTestAnswer answer;
        answer.body = request.path;
        answer.holdBeforeHeaders = true;
        return answer;
    });
    std::vector<int32_t> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(Get(server.Url("/r" + std::to_string(i))));
    // The server holds each request before its headers, so eight held at once proves eight run
    // side by side; the ninth and tenth must still be waiting in HTTP_WAIT_GET.
    ASSERT_TRUE(server.WaitHeld(8));
    EXPECT_EQ(Http_RunningCount(), 8);
    EXPECT_EQ(FindRequest(ids[8])->status.load(), HTTP_WAIT_GET);
    EXPECT_EQ(FindRequest(ids[9])->status.load(), HTTP_WAIT_GET);
    // One answer at a time: each freed slot takes the oldest waiting request.
    for (int round = 1; round <= 2; ++round) {
        server.Release(1);
        // Releasing one leaves 7 held; the freed slot then goes to /r8, which brings the server
        // back to 8. The second round does the same for /r9, so 2 events are in before the last 8
        // are released to make ten.
        ASSERT_TRUE(PumpUntil([round] { return static_cast<int>(SpyDelivered().size()) == round; }));
        ASSERT_TRUE(server.WaitHeld(8));
    }
    server.Release(8);
    ASSERT_TRUE(PumpUntil([] { return SpyDelivered().size() == 10; }));
    ASSERT_TRUE(PumpUntil([] { return Async_RequestListHead() == nullptr; }));
    std::set<int32_t> seen;
    for (const Delivered& event : SpyDelivered()) {
        // insert reports false in second for an id already in the set, which catches a double
        // delivery that the count of ten alone would miss.
        EXPECT_TRUE(seen.insert(event.id).second) << "request " << event.id << " delivered twice";
        EXPECT_EQ(event.values.at("status"), "0");
    }
    EXPECT_EQ(seen, std::set<int32_t>(ids.begin(), ids.end()));
    EXPECT_LE(server.MaxOpen(), 8);
    const std::vector<HttpTestRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 10u);
    // The first eight requests may reach the server in any order, so just the last two places are
    // certain.
    EXPECT_EQ(requests[8].path, "/r8");
    EXPECT_EQ(requests[9].path, "/r9");
}

TEST_F(Http, ARecordShowsProgressWhileItsBodyArrives)
{
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestAnswer answer;
        answer.body = std::string(1000, 'x');
        answer.holdAfterBytes = 400;
        return answer;
    });
    const int32_t id = Get(server.Url("/big"));
    ASSERT_TRUE(server.WaitHeld(1));
    // Both values are polled because the transfer runs on its own thread; the server stops after
    // 400 of 1000 bytes, so the state stays put once reached.
    ASSERT_TRUE(PumpUntil([id] {
        const HTTP_REQ_CONTEXT* request = FindRequest(id);
        return request->status.load() == ASYNC_ARRIVING && request->bytesReceived.load() == 400;
    }));
    int32_t mapId = -1;
    // Called directly, not by a pass, so the map it fills is the test's to destroy. Status 1 marks
    // a transfer under way, against 0 for done and -1 for failed.
    EXPECT_EQ(Http_ProgressCallback(FindRequest(id), nullptr, &mapId), ASYNC_EV_HTTP);
    const std::map<std::string, std::string> progress = MapText(mapId);
    DsMap_Destroy(mapId);
    EXPECT_EQ(progress.at("status"), "1");
    EXPECT_EQ(progress.at("contentLength"), "1000");
    EXPECT_EQ(progress.at("sizeDownloaded"), "400");
    EXPECT_EQ(progress.at("id"), std::to_string(id));
    EXPECT_EQ(progress.at("url"), server.Url("/big"));
    server.Release(1);
    EXPECT_EQ(WaitFor(id).values.at("result"), std::string(1000, 'x'));
}

TEST_F(Http, RedirectsAreFollowedOnlyToHttpAndHttps)
{
    LoopbackHttpServer server([](const HttpTestRequest& request) {
        HttpTestAnswer answer;
        if (request.path == "/from") {
            answer.status = 302;
            answer.headers = {{"Location", "/to"}};
        } else if (request.path == "/elsewhere") {
            answer.status = 301;
            // An ftp target isn't followed, so the 301 answer itself is delivered, with its own
            // body.
            answer.headers = {{"Location", "ftp://127.0.0.1/file"}};
            answer.body = "moved";
        } else {
            answer.body = "arrived";
        }
        return answer;
    });
    const Delivered& followed = WaitFor(Get(server.Url("/from")));
    EXPECT_EQ(followed.values.at("result"), "arrived");
    EXPECT_EQ(followed.values.at("http_status"), "200");
    const Delivered& kept = WaitFor(Get(server.Url("/elsewhere")));
    EXPECT_EQ(kept.values.at("http_status"), "301");
    EXPECT_EQ(kept.values.at("result"), "moved");
}

TEST_F(Http, ABodyPastTheCapEndsTheRequestWithStatusMinusOne)
{
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestAnswer answer;
        answer.body = "start of a huge body";
        // Just the announced length passes the cap, by one byte; the body given is 20 characters,
        // so the test needs no huge transfer.
        answer.announce = HTTP_MAX_BODY + 1;
        return answer;
    });
    const Delivered& event = WaitFor(Get(server.Url("/huge")));
    EXPECT_EQ(event.values.at("status"), "-1");
}

TEST_F(Http, RequestHeadersAndBodiesAreSentAsGivenAndNoFurther)
{
    LoopbackHttpServer server([](const HttpTestRequest& request) {
        HttpTestAnswer answer;
        answer.body = request.method + " " + request.body;
        return answer;
    });
    const int32_t headers = DsMap_CreateWithEntries(1, "X-Token", 0.0, "abc", nullptr);
    // A text body.
    auto id = static_cast<int32_t>(CallBuiltin("http_request", {server.Url("/t"), "PUT", headers, "text body"}).Real());
    SpyOn(id);
    EXPECT_EQ(WaitFor(id).values.at("result"), "PUT text body");
    EXPECT_THAT(server.Requests().back().headers, HasSubstr("X-Token: abc\r\n"));
    // A buffer body without a stated length and without a zero byte stops
    // at the buffer's written bytes.
    const int32_t buffer = Buffer_Create(5, BUFFER_FIXED, 1);
    Buffer_Standard* small = Buffer_Get(buffer);
    // The five bytes fill the buffer with no terminator after them, so a length found by searching
    // for a zero would run past the end.
    memcpy(small->Data(), "12345", 5);
    // memcpy doesn't move the position, so it is set to 5 by hand to mark the bytes as written.
    small->Seek(BUFFER_SEEK_START, 5);
    id = static_cast<int32_t>(CallBuiltin("http_request", {server.Url("/b"), "POST", headers, buffer}).Real());
    SpyOn(id);
    EXPECT_EQ(WaitFor(id).values.at("result"), "POST 12345");
    // A stated length past the written bytes is cut to them.
    DsMap_AddString(headers, "Content-Length", "100000");
    // The map now claims 100000 bytes against 5 present; sending the claim would read far outside
    // the buffer.
    id = static_cast<int32_t>(CallBuiltin("http_request", {server.Url("/c"), "POST", headers, buffer}).Real());
    SpyOn(id);
    EXPECT_EQ(WaitFor(id).values.at("result"), "POST 12345");
}

TEST_F(Http, HeaderTextWithALineBreakIsRefused)
{
    struct Case {
        const char* key;
        const char* value;
    };
    // A line break would end the header early and let the rest pass as another header, so the pair
    // is refused whether the break is a full one in the value, a lone newline or part of the key.
    const Case cases[] = {{"X-A", "1\r\nX-Injected: 1"}, {"X-B", "line\nbreak"}, {"X-C\r\nX-D", "v"}};
    for (const Case& c : cases) {
        const int32_t headers = DsMap_CreateWithEntries(1, c.key, 0.0, c.value, nullptr);
        EXPECT_EQ(CallBuiltin("http_request", {"http://127.0.0.1:1/", "GET", headers, ""}).Real(), -1) << c.key;
        int64_t length = 0;
        EXPECT_EQ(Http_BuildHeaderText(headers, &length), nullptr);
    }
    EXPECT_EQ(CallBuiltin("http_request", {"http://127.0.0.1:1/", "GET", 12345, ""}).Real(), -1)
        << "a map that does not exist";
    EXPECT_EQ(Async_RequestListHead(), nullptr);
}

TEST_F(Http, AnAnswerForADeletedBufferIsNotWrittenIntoTheBufferThatTookItsIndex)
{
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestAnswer answer;
        answer.body = "answer";
        answer.holdBeforeHeaders = true;
        return answer;
    });
    const int32_t headers = DsMap_CreateWithEntries(0);
    const int32_t buffer = Buffer_Create(4, BUFFER_GROW, 1);
    const auto id = static_cast<int32_t>(CallBuiltin("http_request", {server.Url("/"), "GET", headers, buffer}).Real());
    SpyOn(id);
    ASSERT_TRUE(server.WaitHeld(1));
    // Freed while the server still holds the answer. The next Buffer_Create gets the same index,
    // so the index alone can't tell the request whether its buffer is still there.
    Buffer_Free(buffer);
    ASSERT_EQ(Buffer_Create(4, BUFFER_FIXED, 1), buffer);
    server.Release(1);
    const Delivered& event = WaitFor(id);
    EXPECT_EQ(event.values.at("status"), "-1");
    EXPECT_EQ(Buffer_Get(buffer)->Size(), 4);
    // An answer of 6 bytes written here would have moved the position from 0.
    EXPECT_EQ(Buffer_Get(buffer)->Tell(), 0);
}

TEST_F(Http, AnAnswerIntoABufferLandsAtItsStartAndMovesItsPosition)
{
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestAnswer answer;
        answer.body = "0123456789";
        return answer;
    });
    const int32_t headers = DsMap_CreateWithEntries(0);
    const int32_t buffer = Buffer_Create(4, BUFFER_GROW, 1);
    const auto id = static_cast<int32_t>(CallBuiltin("http_request", {server.Url("/"), "GET", headers, buffer}).Real());
    SpyOn(id);
    const Delivered& event = WaitFor(id);
    EXPECT_EQ(event.values.at("status"), "0");
    // With a buffer as the target, result carries the number of bytes written, not the text. The
    // buffer began with 4 bytes and BUFFER_GROW lets it take all 10.
    EXPECT_EQ(event.values.at("result"), "10");
    EXPECT_EQ(event.values.at("contentLength"), "10");
    EXPECT_EQ(event.values.at("sizeDownloaded"), "10");
    EXPECT_EQ(Buffer_Get(buffer)->Tell(), 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer_Get(buffer)->Data()), 10), "0123456789");
}

}  // namespace

namespace {

TEST_F(Http, ShutdownEndsARequestInFlightAndJoinsItsThread)
{
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestAnswer answer;
        answer.holdBeforeHeaders = true;
        return answer;
    });
    Get(server.Url("/slow"));
    ASSERT_TRUE(server.WaitHeld(1));
    // The server hasn't been released, so shutdown must break off the transfer itself rather than
    // wait for an answer; the count of 0 and the empty list afterwards show that nothing was left
    // running.
    Async_Shutdown();
    EXPECT_EQ(Http_RunningCount(), 0);
    EXPECT_EQ(Async_RequestListHead(), nullptr);
    EXPECT_TRUE(SpyDelivered().empty()) << "no event after shutdown";
}

}  // namespace
