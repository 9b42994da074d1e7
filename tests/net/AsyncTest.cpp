// The asynchronous request list and its per-frame pass: the order records
// are delivered in, what a pass leaves behind, and the records it skips.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "buffer/BufferTable.h"
#include "ds/DsHelpers.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "ds/Json.h"
#include "instance/InstanceVariables.h"
#include "net/Async.h"
#include "net/Cloud.h"
#include "net/NetTestSupport.h"
#include "net/Social.h"
#include "vm/MemoryManager.h"

namespace {

// One Record call as it happened. The text is a copy of the URL, because the tests read it after
// the pass has taken the record off the list.
struct Seen {
    int32_t id;
    int32_t asyncLoad;
    std::string text;
};

// The callbacks are plain functions with no test object to reach, so what they see goes into these
// file-level variables, which SetUp puts back before each test.
std::vector<Seen> s_seen;
std::vector<int32_t> s_frames;
int32_t s_kind = ASYNC_EV_HTTP;

// Builds a map {"text": the URL} and records the call.
int32_t Record(HTTP_REQ_CONTEXT* request, void*, int32_t* mapId)
{
    *mapId = DsMap_CreateWithEntries(1, "text", 0.0, request->url, nullptr);
    s_seen.push_back({request->id, *mapId, request->url});
    // The return value is the event kind the pass acts on, so a test steers the pass by setting
    // s_kind before it runs.
    return s_kind;
}

void CountFrame(HTTP_REQ_CONTEXT* request)
{
    s_frames.push_back(request->id);
}

class AsyncPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_seen.clear();
        s_frames.clear();
        s_kind = ASYNC_EV_HTTP;
    }
    void TearDown() override { NetTest_Reset(); }

    // Makes a record the next pass can deliver without any transfer. The constructor itself puts
    // it on the list, at the end if atTail is true and at the front otherwise, so callers may
    // ignore the pointer.
    static HTTP_REQ_CONTEXT* Finished(const char* text, bool atTail)
    {
        auto* request = new HTTP_REQ_CONTEXT(text, 0, Record, nullptr, nullptr, atTail);
        request->status.store(ASYNC_FINISHED);
        return request;
    }
};

TEST_F(AsyncPass, RecordsAppendedInOneFrameAreDeliveredInOrderAndAsyncLoadEndsAtMinusOne)
{
    const HTTP_REQ_CONTEXT* first = Finished("first", true);
    const HTTP_REQ_CONTEXT* second = Finished("second", true);
    // Copied now because the pass removes both records, and the pointers must not be used after
    // it.
    const int32_t firstId = first->id;
    EXPECT_EQ(second->id, firstId + 1) << "ids count up across records";
    EXPECT_EQ(Async_NextRequestId(), firstId + 2);
    Run_AsyncEvents();
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[0].text, "first");
    EXPECT_EQ(s_seen[1].text, "second");
    EXPECT_EQ(AsyncLoadMap, -1);
    // Each map lived only for its event.
    EXPECT_EQ(DsMap_GetById(s_seen[0].asyncLoad), nullptr);
    EXPECT_EQ(DsMap_GetById(s_seen[1].asyncLoad), nullptr);
    EXPECT_EQ(Async_RequestListHead(), nullptr);
}

TEST_F(AsyncPass, PostedEventsArriveAtTheNextPassAndTakeTheirMapAndBufferWithThem)
{
    const int32_t map = DsMap_CreateWithEntries(1, "event_type", 0.0, "gamepad discovered", nullptr);
    const int32_t buffer = Buffer_Create(8, 0, 1);
    const int32_t bufferMap = DsMap_CreateWithEntries(0);
    Async_PostEvent(map, ASYNC_EV_SYSTEM_EVENT);
    Async_PostEventWithBuffer(bufferMap, buffer, ASYNC_EV_AUDIO_RECORDING);
    EXPECT_NE(DsMap_GetById(map), nullptr) << "nothing happens before the pass";
    Run_AsyncEvents();
    EXPECT_EQ(DsMap_GetById(map), nullptr);
    EXPECT_EQ(DsMap_GetById(bufferMap), nullptr);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    EXPECT_EQ(Async_RequestListHead(), nullptr);
    EXPECT_EQ(AsyncLoadMap, -1);
}

TEST_F(AsyncPass, AKindBelowSixtyRaisesNothingButItsMapAndRecordStillGo)
{
    // Even a kind that raises no event leaves a map to destroy: Record runs first, since its
    // return value is what tells the pass the kind.
    s_kind = 59;
    Finished("quiet", false);
    Run_AsyncEvents();
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(DsMap_GetById(s_seen[0].asyncLoad), nullptr);
    EXPECT_EQ(Async_RequestListHead(), nullptr);
}

TEST_F(AsyncPass, InactiveAndUnfinishedRecordsStayWithoutDelivery)
{
    HTTP_REQ_CONTEXT* inactive = Finished("inactive", false);
    // The status alone would make this record due, so only the cleared flag holds it back.
    inactive->active = false;
    inactive->perFrame = CountFrame;
    auto* arriving = new HTTP_REQ_CONTEXT("arriving", 16, Record, nullptr, nullptr, false);
    arriving->status.store(ASYNC_ARRIVING);
    arriving->perFrame = CountFrame;
    auto* started = new HTTP_REQ_CONTEXT("started", 0, Record, nullptr, nullptr, false);
    EXPECT_EQ(arriving->data[15], 0xFF) << "a data block starts filled with 0xFF";
    Run_AsyncEvents();
    // The second pass shows that the records outlast a pass, and gives the arriving one its second
    // callback, hence its id twice in s_frames.
    Run_AsyncEvents();
    EXPECT_TRUE(s_seen.empty()) << "a record in status 3 gets progress events, not its completion";
    EXPECT_EQ(s_frames, (std::vector<int32_t>{arriving->id, arriving->id})) << "inactive records get no callback";
    EXPECT_EQ(AsyncLoadMap, -1);
    // All three are still listed, newest first.
    HTTP_REQ_CONTEXT* head = Async_RequestListHead();
    ASSERT_EQ(head, started);
    ASSERT_EQ(head->next, arriving);
    EXPECT_EQ(head->next->next, inactive);
}

TEST_F(AsyncPass, AFinishedRecordBehindOthersIsDeliveredAndTheWalkStartsAgain)
{
    auto* arriving = new HTTP_REQ_CONTEXT("arriving", 0, Record, nullptr, nullptr, true);
    arriving->status.store(ASYNC_ARRIVING);
    arriving->perFrame = CountFrame;
    Finished("done", true);
    Run_AsyncEvents();
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].text, "done");
    // The pass visits arriving, delivers done, starts over from the head and visits arriving
    // again, which makes two.
    EXPECT_EQ(s_frames.size(), 2u) << "the record ahead is visited again after the delivery";
    EXPECT_EQ(Async_RequestListHead(), arriving);
}

}  // namespace

// ---- The cloud completion routine and the services' callback queue

namespace {

TEST(CloudRequestTest, TheStatusChoosesWhichTextsTheMapHolds)
{
    // Expected values are written as JSON text: a quoted word is a string, a bare 0 the number
    // found when that text is absent. For status 0 the block's first text becomes the description
    // and its second the result; for 1 the first is the result, and for -1 the error.
    const struct {
        int32_t status;
        const char* error;
        const char* result;
        const char* description;
    } kCases[] = {{-1, "\"first\"", "0", "0"}, {0, "0", "\"second\"", "\"first\""}, {1, "0", "\"first\"", "0"}};
    for (const auto& row : kCases) {
        const char bytes[] = "first\0second";
        // sizeof counts the closing zero, so the block is 5 + 1 + 6 = 12 bytes, and its second
        // text has no zero within the counted bytes.
        auto* request = new HTTP_REQ_CONTEXT(nullptr, sizeof bytes - 1, nullptr, nullptr, nullptr, true);
        memcpy(request->data, bytes, sizeof bytes - 1);
        request->bytesReceived = sizeof bytes - 1;
        request->kindFlag = row.status;
        int32_t map = -1;
        EXPECT_EQ(Cloud_RequestComplete(request, nullptr, &map), ASYNC_EV_CLOUD);
        char* text = Json_EncodeMap(map);
        const std::string json = text;
        MemFree(text);
        for (const auto& [key, value] : {std::pair{"errorString", row.error}, std::pair{"resultString", row.result},
                                         std::pair{"description", row.description}}) {
            const std::string wanted = std::string("\"") + key + "\": " + value;
            EXPECT_NE(json.find(wanted), std::string::npos) << row.status << " " << json;
        }
        // No pass runs here, so the map and the record are the test's to release.
        Ds_MapDestroy(map);
        Async_RemoveRequest(request);
    }
}

}  // namespace

namespace {

TEST(SocialCallbacksTest, ThePassDrainsTheQueueTakingNoMoreArgumentsThanAreQueued)
{
    Social_ProcessCallbacks();  // no queue: nothing to do
    const int32_t queue = Ds_QueueCreate();
    Social_SetCallbackQueue(queue);
    // Junk where a script id belongs is dropped; an index with no script
    // runs nothing; a count beyond the queue takes what is there.
    Social_LockCallbacks();
    Ds_QueueEnqueue(queue, 1, -3.0, nullptr);
    Ds_QueueEnqueue(queue, 3, 99999.0, nullptr, 1.0, nullptr, 7.0, nullptr);
    // Entries are a script index, an argument count, then the arguments. A million are claimed
    // here but only the value enqueued by the next line is left, so that 1.0 is taken as an
    // argument, not as a script index.
    Ds_QueueEnqueue(queue, 2, 99998.0, nullptr, 1000000.0, nullptr);
    Ds_QueueEnqueue(queue, 1, 1.0, nullptr);
    Social_UnlockCallbacks();
    Social_ProcessCallbacks();
    EXPECT_EQ(Ds_QueueSize(queue), 0);
    Social_SetCallbackQueue(-1);
    Ds_QueueClear(queue);
}

}  // namespace
