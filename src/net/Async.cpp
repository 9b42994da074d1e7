// The asynchronous request list and the per-frame pass (see Async.h).
#include "net/Async.h"

#include <cstring>
#include <mutex>

#include "buffer/BufferTable.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "instance/FramePasses.h"
#include "instance/InstanceVariables.h"
#include "net/AsyncSaveLoad.h"
#include "net/Http.h"
#include "net/IAP.h"
#include "net/Social.h"
#include "vm/MemoryManager.h"

namespace {

// "HttpMutex": made on first use and never destroyed, so a record deleted
// during shutdown can still take it.
std::recursive_mutex& HttpMutex()
{
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

HTTP_REQ_CONTEXT* s_head = nullptr;
int32_t s_nextId = 0;

struct PostedEvent {
    int32_t mapId;
    int32_t kind;
    int32_t bufferId;
};

void Unlink(HTTP_REQ_CONTEXT* request)
{
    HTTP_REQ_CONTEXT** place = &s_head;
    while (*place != nullptr && *place != request)
        place = &(*place)->next;
    if (*place == request)
        *place = request->next;
    request->next = nullptr;
}

// The map of results an event reads in async_load: destroyed, and
// async_load back to -1, when the delivery ends, whether the event returned
// or a fatal error unwound it.
struct AsyncLoadScope {
    AsyncLoadScope() { AsyncLoadMap = -1; }
    ~AsyncLoadScope()
    {
        if (AsyncLoadMap >= 0)
            DsMap_Destroy(AsyncLoadMap);
        AsyncLoadMap = -1;
    }
    AsyncLoadScope(const AsyncLoadScope&) = delete;
    AsyncLoadScope& operator=(const AsyncLoadScope&) = delete;
};

// A finished record, already unlinked, for the length of its delivery: its
// clean-up runs and it is deleted when the delivery ends, however it ends,
// since nothing else can reach it any more.
struct DeliveredRequest {
    explicit DeliveredRequest(HTTP_REQ_CONTEXT* finished) : request(finished) {}
    ~DeliveredRequest()
    {
        if (request->cleanUp != nullptr)
            request->cleanUp(request);
        delete request;
    }
    DeliveredRequest(const DeliveredRequest&) = delete;
    DeliveredRequest& operator=(const DeliveredRequest&) = delete;

    HTTP_REQ_CONTEXT* const request;
};

// Performs the event of the kind the callback gave with the map it stored in
// async_load (a kind below 60 raises none).
void Deliver(HTTP_REQ_CONTEXT* request, AsyncCompleteFn complete)
{
    const AsyncLoadScope results;
    const int32_t kind = complete(request, request->userData, &AsyncLoadMap);
    if (kind >= 60)
        PerformAsyncEvent(kind);
}

}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* text, int64_t dataSize, AsyncCompleteFn completeFn,
                                   AsyncRequestFn cleanUpFn, void* user, bool atTail)
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    DsMutexGuard dsLock;
    if (dataSize > 0) {
        data = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(dataSize)));
        memset(data, 0xFF, static_cast<size_t>(dataSize));
        dataCapacity = dataSize;
    }
    if (atTail && s_head != nullptr) {
        HTTP_REQ_CONTEXT* last = s_head;
        while (last->next != nullptr)
            last = last->next;
        last->next = this;
    } else {
        next = s_head;
        s_head = this;
    }
    complete = completeFn;
    cleanUp = cleanUpFn;
    userData = user;
    if (text != nullptr) {
        url = static_cast<char*>(MEM_ALLOC(strlen(text) + 1));
        strcpy(url, text);
    }
    id = s_nextId++;
    responseHeaders = DsMap_Create(256);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    MemFree(data);
    MemFree(url);
    if (responseHeaders != -1) {
        DsMutexGuard dsLock;
        DsMap_Destroy(responseHeaders);
    }
}

void Async_LockRequestList()
{
    HttpMutex().lock();
}

void Async_UnlockRequestList()
{
    HttpMutex().unlock();
}

HTTP_REQ_CONTEXT* Async_RequestListHead()
{
    return s_head;
}

void Async_RemoveRequest(HTTP_REQ_CONTEXT* request)
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    Unlink(request);
    delete request;
}

int32_t Async_NextRequestId()
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    return s_nextId;
}

int32_t Async_TakeRequestId()
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    return s_nextId++;
}

HTTP_REQ_CONTEXT* Async_PostEvent(int32_t mapId, int32_t kind)
{
    auto* posted = new PostedEvent{mapId, kind, -1};
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, Async_PostedEventComplete, Async_PostedEventCleanUp, posted, true);
    request->status.store(ASYNC_FINISHED);
    return request;
}

void Async_PostEventWithBuffer(int32_t mapId, int32_t bufferId, int32_t kind)
{
    HTTP_REQ_CONTEXT* request = Async_PostEvent(mapId, kind);
    static_cast<PostedEvent*>(request->userData)->bufferId = bufferId;
}

int32_t Async_PostedEventComplete(HTTP_REQ_CONTEXT*, void* userData, int32_t* mapId)
{
    const auto* posted = static_cast<const PostedEvent*>(userData);
    *mapId = posted->mapId;
    return posted->kind;
}

void Async_PostedEventCleanUp(HTTP_REQ_CONTEXT* request)
{
    auto* posted = static_cast<PostedEvent*>(request->userData);
    if (posted == nullptr)
        return;
    if (posted->bufferId >= 0)
        Buffer_Free(posted->bufferId);
    delete posted;
    request->userData = nullptr;
}

int32_t Http_ProgressCallback(HTTP_REQ_CONTEXT* request, void*, int32_t* mapId)
{
    *mapId = DsMap_CreateWithEntries(5, "id", static_cast<double>(request->id), nullptr, "status", 1.0, nullptr, "url",
                                     0.0, request->url != nullptr ? request->url : "", "contentLength",
                                     static_cast<double>(request->contentLength.load()), nullptr, "sizeDownloaded",
                                     static_cast<double>(request->bytesReceived.load()), nullptr);
    return ASYNC_EV_HTTP;
}

void Run_AsyncEvents()
{
    // The store's events and the services' callbacks come first, before
    // the finished requests.
    IAP_ProcessEvents();
    Social_ProcessCallbacks();
    Http_PollRequests();
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    DsMutexGuard dsLock;
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* request = s_head;
    while (request != nullptr) {
        HTTP_REQ_CONTEXT* following = request->next;
        if (!request->active) {
            previous = request;
            request = following;
            continue;
        }
        if (request->perFrame != nullptr)
            request->perFrame(request);
        const int32_t status = request->status.load();
        if (status == ASYNC_ARRIVING) {
            if (request->complete != nullptr)
                Deliver(request, Http_ProgressCallback);
            previous = request;
            request = following;
        } else if (status == ASYNC_FINISHED) {
            // Unlinked before its event, so that nothing the event does can
            // reach it; a record the event added may now follow it.
            if (previous != nullptr)
                previous->next = request->next;
            else
                s_head = request->next;
            request->next = nullptr;
            {
                const DeliveredRequest delivered(request);
                if (request->complete != nullptr)
                    Deliver(request, request->complete);
            }
            previous = nullptr;
            request = s_head;
        } else {
            previous = request;
            request = following;
        }
    }
}

void Async_Shutdown()
{
    Http_Shutdown();
    AsyncSaveLoad_Shutdown();
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    while (s_head != nullptr) {
        HTTP_REQ_CONTEXT* request = s_head;
        s_head = request->next;
        request->next = nullptr;
        if (request->cleanUp != nullptr)
            request->cleanUp(request);
        delete request;
    }
}
