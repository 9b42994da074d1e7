// Asynchronous requests: the common record of work that finishes outside
// the script's own flow (HTTP exchanges, buffer save and load groups,
// posted events such as gamepad connections), the one locked list on which
// every record waits, the id counter that numbers them, and
// Run_AsyncEvents, the per-frame pass that turns finished records into
// asynchronous events (event type 7, subtypes 60 and up) with a map of
// results in async_load.
//
// Invariants:
// - The list is guarded by "HttpMutex", a re-entrant lock taken before the
//   ds_map lock whenever both are held; records are made, delivered and
//   deleted on the main thread. A worker thread writes only the atomic
//   fields of its own record (status, HTTP status, lengths) and the data
//   block, which the main thread reads only once the worker has ended.
// - Ids come from one counter shared by every asynchronous kind: the first
//   record of the process has id 0, each next one the following number.
// - async_load is -1 outside the events the pass performs.
#pragma once

#include <atomic>
#include <cstdint>

class HTTP_REQ_CONTEXT;

// Builds the map of results (its id into *mapId) and gives the event kind;
// a kind below 60 raises no event, the map is destroyed all the same.
using AsyncCompleteFn = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId);
using AsyncRequestFn = void (*)(HTTP_REQ_CONTEXT* request);

// Statuses every record knows; the kinds may use others, which the pass
// leaves alone.
enum AsyncStatus : int32_t {
    ASYNC_STARTED = 1,
    ASYNC_ARRIVING = 3,  // results arriving: a progress event each pass
    ASYNC_FINISHED = 7,
};

// Asynchronous event kinds (the subtypes of event type 7).
enum AsyncEventKind : int32_t {
    ASYNC_EV_IMAGE_LOADED = 60,
    ASYNC_EV_HTTP = 62,
    ASYNC_EV_DIALOG = 63,
    ASYNC_EV_CLOUD = 67,
    ASYNC_EV_NETWORKING = 68,
    ASYNC_EV_STEAM = 69,
    ASYNC_EV_SAVE_LOAD = 72,
    ASYNC_EV_AUDIO_RECORDING = 73,
    ASYNC_EV_AUDIO_PLAYBACK = 74,
    ASYNC_EV_SYSTEM_EVENT = 75,
};

class HTTP_REQ_CONTEXT {
public:
    // Makes the record (status 1, active, HTTP status 200, an empty
    // response-header map, a data block of dataSize bytes of 0xFF when
    // dataSize is above 0) and links it at the tail or the head of the list.
    HTTP_REQ_CONTEXT(const char* url, int64_t dataSize, AsyncCompleteFn complete, AsyncRequestFn cleanUp,
                     void* userData, bool atTail);
    // Frees the data block, the URL and the response-header map; the record
    // must be unlinked first.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    bool active = true;
    std::atomic<int32_t> status{ASYNC_STARTED};
    AsyncCompleteFn complete = nullptr;
    AsyncRequestFn cleanUp = nullptr;
    // Work a kind does on the main thread, called by each pass.
    AsyncRequestFn perFrame = nullptr;
    void* userData = nullptr;
    char* url = nullptr;
    int32_t id = 0;
    std::atomic<int32_t> httpStatus{200};
    int32_t responseHeaders = -1;
    // A kind's own outcome, apart from the delivery status (a cloud back
    // end's result status, a leaderboard download's success or failure).
    int32_t kindFlag = 0;
    uint8_t* data = nullptr;
    int64_t dataCapacity = 0;
    std::atomic<int64_t> bytesReceived{0};
    std::atomic<int64_t> contentLength{-1};
};

void Async_LockRequestList();
void Async_UnlockRequestList();
// The head of the list (under the lock).
HTTP_REQ_CONTEXT* Async_RequestListHead();
// Unlinks the record and deletes it, with no event.
void Async_RemoveRequest(HTTP_REQ_CONTEXT* request);

// The id the next record will take.
int32_t Async_NextRequestId();
// Takes the next id for work that has no record of its own (a cloud
// request): the counter moves on as a record's id would.
int32_t Async_TakeRequestId();

// Work already finished: an event of the kind with the caller's filled map,
// raised by the next pass, which then destroys the map (and the buffer of
// the second form).
HTTP_REQ_CONTEXT* Async_PostEvent(int32_t mapId, int32_t kind);
void Async_PostEventWithBuffer(int32_t mapId, int32_t bufferId, int32_t kind);
int32_t Async_PostedEventComplete(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId);
void Async_PostedEventCleanUp(HTTP_REQ_CONTEXT* request);

// The progress map of a record whose results are arriving: {"id", "status":
// 1, "url", "contentLength", "sizeDownloaded"}; kind 62.
int32_t Http_ProgressCallback(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId);

// The per-frame pass: the HTTP poll, then every finished record delivered
// (completion, event, map destroyed, clean-up, record deleted) and every
// record in status 3 given its progress event.
void Run_AsyncEvents();

// Shutdown: the request threads are ended and joined, pending buffer groups
// dropped and every record deleted without an event.
void Async_Shutdown();
