// Shared helpers of the net tests (see NetTestSupport.h).
#include "net/NetTestSupport.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "buffer/BufferTable.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "net/Async.h"
#include "net/Network.h"
#include "vm/ValueConvert.h"

// Runs the asynchronous passes on the calling thread and turns what completions deliver into plain
// text maps. SpyOn swaps a listed request's completion for Spy, which runs the stored one and
// records its results in s_delivered, where DeliveredFor looks them up. NetTest_Reset leaves the
// spy's records alone, so Spy_Clear has to be called as well.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        Run_AsyncEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::map<std::string, std::string> MapText(int32_t mapId)
{
    std::map<std::string, std::string> entries;
    DsMutexGuard lock;
    const CDS_Map* map = DsMap_GetById(mapId);
    if (map == nullptr)
        return entries;
    for (const CDS_MapNode* node = map->FirstNode(); node != nullptr; node = map->NextNode(node)) {
        const char* key = GetArgString(&node->entry.key, 0);
        std::string value;
        if (node->entry.value.Kind() == KIND_STRING) {
            value = GetArgString(&node->entry.value, 0);
        } else {
            char number[64];
            snprintf(number, sizeof number, "%g", ValueToReal(&node->entry.value));
            value = number;
        }
        entries[key != nullptr ? key : ""] = value;
    }
    return entries;
}

namespace {

std::vector<Delivered> s_delivered;
std::map<int32_t, AsyncCompleteFn> s_completions;

int32_t Spy(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId)
{
    // The real completion runs first because it builds the map whose id the next line reads. The
    // text is copied at once, so it outlives the maps.
    const int32_t kind = s_completions.at(request->id)(request, userData, mapId);
    s_delivered.push_back({request->id, MapText(*mapId), MapText(request->responseHeaders)});
    return kind;
}

}  // namespace

void SpyOn(int32_t id)
{
    Async_LockRequestList();
    // FindRequest takes the list lock again, so the lock must be one a thread can take twice.
    // Spying twice on one id would store Spy as its own original and recurse without end.
    if (HTTP_REQ_CONTEXT* request = FindRequest(id)) {
        s_completions[id] = request->complete;
        request->complete = Spy;
    }
    Async_UnlockRequestList();
}

void Spy_Clear()
{
    s_delivered.clear();
    s_completions.clear();
}

std::vector<Delivered>& SpyDelivered()
{
    return s_delivered;
}

// The pointer goes into s_delivered, so it lasts only until the next delivery or Spy_Clear.
const Delivered* DeliveredFor(int32_t id)
{
    for (const Delivered& delivered : s_delivered) {
        if (delivered.id == id)
            return &delivered;
    }
    return nullptr;
}

HTTP_REQ_CONTEXT* FindRequest(int32_t id)
{
    Async_LockRequestList();
    HTTP_REQ_CONTEXT* found = nullptr;
    for (HTTP_REQ_CONTEXT* request = Async_RequestListHead(); request != nullptr; request = request->next) {
        if (request->id == id)
            found = request;
    }
    Async_UnlockRequestList();
    return found;
}

void NetTest_Reset()
{
    Async_Shutdown();
    Network_Shutdown();
    DataStructures_FreeAll();
    Buffer_FreeAll();
}
