// The scriptable store client (see FakeStore.h).
#include "FakeStore.h"

#include <algorithm>
#include <cstdio>

#include "ds/DsHelpers.h"
#include "ds/Json.h"
#include "host/HostStore.h"
#include "net/Async.h"
#include "platform/Steam.h"
#include "vm/MemoryManager.h"

namespace {

// Puts a fake behind the client library's plain C entry points. The loader asks Find for each
// entry by name, and the functions it gives out forward to the one live FakeStore through s_fake,
// which the constructor sets and the destructor clears. Requests that finish later only hand out a
// handle; Queue keeps their answers until RunCallbacks passes them to the objects registered for
// that handle or callback id. What the runtime then posts to its asynchronous list is collected by
// FakeStore_TakeEvents.
FakeStore* s_fake = nullptr;

// clang-format off
bool EntryInitSafe() { return s_fake->InitSafe(); }
// Succeeds whatever initSafe says; that field steers only SteamAPI_InitSafe.
bool EntryInit() { return true; }
// The return type matters: it converts the pointer to the IStoreClient part of the object, which
// is what the caller will use it as.
IStoreClient* EntryClient() { return s_fake; }
void EntryRunCallbacks() { s_fake->RunCallbacks(); }
void EntryShutdown() { s_fake->Shutdown(); }
int32_t EntryUser() { return 1; }
int32_t EntryPipe() { return 2; }
void EntryRegister(CStoreCallbackBase* object, int32_t id) { s_fake->Register(object, id); }
void EntryUnregister(CStoreCallbackBase* object) { s_fake->Unregister(object); }
void EntryRegisterResult(CStoreCallbackBase* object, uint64_t call) { s_fake->RegisterResult(object, call); }
void EntryUnregisterResult(CStoreCallbackBase* object, uint64_t call) { s_fake->UnregisterResult(object, call); }
// clang-format on

void* Find(const char* name)
{
    // The set is looked at on each lookup, so a test can still fill it after building the fake, as
    // long as the entry has not been fetched yet.
    if (s_fake == nullptr || s_fake->missingEntries.count(name) > 0)
        return nullptr;
    // Built once and shared by later fakes, which works because the entries reach the object
    // through s_fake and hold no pointer of their own.
    static const std::map<std::string, void*> kEntries = {
        {"SteamAPI_Init", reinterpret_cast<void*>(EntryInit)},
        {"SteamAPI_InitSafe", reinterpret_cast<void*>(EntryInitSafe)},
        {"SteamClient", reinterpret_cast<void*>(EntryClient)},
        {"SteamAPI_RunCallbacks", reinterpret_cast<void*>(EntryRunCallbacks)},
        {"SteamAPI_Shutdown", reinterpret_cast<void*>(EntryShutdown)},
        {"SteamAPI_GetHSteamUser", reinterpret_cast<void*>(EntryUser)},
        {"SteamAPI_GetHSteamPipe", reinterpret_cast<void*>(EntryPipe)},
        {"SteamAPI_RegisterCallback", reinterpret_cast<void*>(EntryRegister)},
        {"SteamAPI_UnregisterCallback", reinterpret_cast<void*>(EntryUnregister)},
        {"SteamAPI_RegisterCallResult", reinterpret_cast<void*>(EntryRegisterResult)},
        {"SteamAPI_UnregisterCallResult", reinterpret_cast<void*>(EntryUnregisterResult)},
    };
    auto it = kEntries.find(name);
    return it != kEntries.end() ? it->second : nullptr;
}

}  // namespace

FakeStore::FakeStore(const std::string& programFolder)
{
    // Set before the lookup is installed, since Find answers null for every name while there is no
    // fake.
    s_fake = this;
    HostStore_SetTestLibrary(Find);
    Steam_SetProgramFolder(programFolder.c_str());
}

FakeStore::~FakeStore()
{
    // The shutdown has to come first: it may unregister objects and call EntryShutdown, and those
    // go through s_fake, which is cleared at the end.
    if (Steam_IsInitialised())
        Steam_Shutdown();
    HostStore_SetTestLibrary(nullptr);
    Steam_SetProgramFolder(nullptr);
    s_fake = nullptr;
}

void FakeStore::Warn(const char* text)
{
    // Without a hook set by SetWarningMessageHook the warning is dropped.
    if (m_hook != nullptr)
        m_hook(0, text);
}

int FakeStore::Count(const std::string& prefix) const
{
    // Matches the start of the line only. "SetStat" therefore also counts the "SetStatFloat"
    // lines; "SetStat " with a space at the end leaves them out.
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

void FakeStore::Queue(uint64_t call, int32_t callbackId, const void* record, size_t size, bool ioFailure)
{
    // The bytes are copied, so the test's record may go out of scope before the run.
    const auto* bytes = static_cast<const uint8_t*>(record);
    m_queue.push_back({call, callbackId, std::vector<uint8_t>(bytes, bytes + size), ioFailure});
}

void FakeStore::RunCallbacks()
{
    // What is queued now; a routine may queue more for the next run.
    std::vector<Delivery> queue;
    queue.swap(m_queue);
    for (const Delivery& delivery : queue) {
        // A handle other than 0 marks the result of one call; 0 marks a callback, matched by its
        // id. Call never gives out 0, as its handles start at 101.
        if (delivery.call != 0) {
            auto it = m_results.find(delivery.call);
            // A result nobody registered for is dropped, not kept for a later run.
            if (it == m_results.end())
                continue;
            CStoreCallbackBase* object = it->second;
            // A result is delivered once. The entry goes before Run, because the routine may
            // register or unregister results itself and the iterator could not be trusted
            // afterwards.
            m_results.erase(it);
            object->Run(delivery.record.data(), delivery.ioFailure, delivery.call);
            continue;
        }
        // Walks a copy, since a routine may change m_callbacks while it runs. An object registered
        // during this delivery does not receive it.
        std::vector<std::pair<CStoreCallbackBase*, int32_t>> registered = m_callbacks;
        for (const auto& [object, id] : registered) {
            // A routine run earlier in this loop may have unregistered an object still in the
            // copy, and that object may be gone by now, so each pair is looked up again before it
            // is used.
            const bool still =
                std::find(m_callbacks.begin(), m_callbacks.end(), std::make_pair(object, id)) != m_callbacks.end();
            if (still && id == delivery.callbackId)
                object->Run(delivery.record.data(), false, 0);
        }
    }
}

void FakeStore::Unregister(CStoreCallbackBase* object)
{
    // Removes the object under all of its callback ids; results it waits for in m_results are not
    // touched.
    m_callbacks.erase(std::remove_if(m_callbacks.begin(), m_callbacks.end(),
                                     [&](const auto& entry) { return entry.first == object; }),
                      m_callbacks.end());
}

void FakeStore::UnregisterResult(CStoreCallbackBase* object, uint64_t call)
{
    auto it = m_results.find(call);
    // The handle may have been taken over by another object, whose registration must stay. After
    // delivery the entry is already gone and this does nothing.
    if (it != m_results.end() && it->second == object)
        m_results.erase(it);
}

void* FakeStore::GetInterface(int32_t, int32_t, const char* version)
{
    // Each interface is a separate base with its own address inside the object. A void pointer
    // loses the type, so the cast has to pick the base first, or the caller would use the wrong
    // table of virtual functions.
    const std::string name = version;
    if (missingInterfaces.count(name) > 0)
        return nullptr;
    if (name == "SteamUser018")
        return static_cast<IStoreUser*>(this);
    if (name == "SteamFriends015")
        return static_cast<IStoreFriends*>(this);
    if (name == "SteamUtils007")
        return static_cast<IStoreUtils*>(this);
    if (name == "STEAMUSERSTATS_INTERFACE_VERSION011")
        return static_cast<IStoreUserStats*>(this);
    if (name == "STEAMAPPS_INTERFACE_VERSION007")
        return static_cast<IStoreApps*>(this);
    if (name == "STEAMREMOTESTORAGE_INTERFACE_VERSION013")
        return static_cast<IStoreRemoteStorage*>(this);
    if (name == "STEAMSCREENSHOTS_INTERFACE_VERSION002")
        return static_cast<IStoreScreenshots*>(this);
    if (name == "STEAMUGC_INTERFACE_VERSION007")
        return static_cast<IStoreUGC*>(this);
    // Never called.
    return this;
}

const char* FakeStore::GetFriendPersonaName(uint64_t id)
{
    auto it = friendNames.find(id);
    return it != friendNames.end() ? it->second.c_str() : "[unknown]";
}

bool FakeStore::RequestUserInformation(uint64_t id, bool)
{
    Log("RequestUserInformation", id);
    return userInformationPending;
}

bool FakeStore::SetAchievement(const char* name)
{
    Log("SetAchievement", name);
    // The call is logged even when refused, but the stored value changes only when it is accepted.
    if (statsAccepted)
        achievements[name] = true;
    return statsAccepted;
}

bool FakeStore::ClearAchievement(const char* name)
{
    Log("ClearAchievement", name);
    if (statsAccepted)
        achievements[name] = false;
    return statsAccepted;
}

bool FakeStore::GetAchievement(const char* name, bool* achieved)
{
    // An achievement neither set nor cleared is unknown: the answer is false and the output is
    // left alone. A cleared one is known, and gives true with the value false.
    auto it = achievements.find(name);
    if (it == achievements.end())
        return false;
    *achieved = it->second;
    return true;
}

bool FakeStore::SetStat(const char* name, int32_t value)
{
    Log("SetStat", std::string(name) + " " + std::to_string(value));
    if (statsAccepted)
        intStats[name] = value;
    return statsAccepted;
}

bool FakeStore::SetStat(const char* name, float value)
{
    // Only logged, never stored, so a later GetStat does not see it. The value is written with six
    // decimals: 1.5 becomes "1.500000".
    Log("SetStatFloat", std::string(name) + " " + std::to_string(value));
    return statsAccepted;
}

bool FakeStore::GetStat(const char* name, int32_t* value)
{
    auto it = intStats.find(name);
    if (it == intStats.end())
        return false;
    *value = it->second;
    return true;
}

// Reads the whole-number stats and adds a half, so a stored 7 comes back as 7.5 and a test can
// tell which overload was called.
bool FakeStore::GetStat(const char* name, float* value)
{
    auto it = intStats.find(name);
    if (it == intStats.end())
        return false;
    *value = static_cast<float>(it->second) + 0.5f;
    return true;
}

uint64_t FakeStore::UploadLeaderboardScore(uint64_t board, int32_t method, int32_t score, const int32_t* details,
                                           int32_t detailCount)
{
    // Null details give an empty range whatever the count says; the log line still shows the count
    // as passed.
    lastDetails.assign(details, details + (details != nullptr ? detailCount : 0));
    return Call("UploadLeaderboardScore", std::to_string(board) + " " + std::to_string(method) + " " +
                                              std::to_string(score) + " " + std::to_string(detailCount));
}

uint64_t FakeStore::DownloadLeaderboardEntries(uint64_t board, int32_t type, int32_t first, int32_t last)
{
    return Call("DownloadLeaderboardEntries", std::to_string(board) + " " + std::to_string(type) + " " +
                                                  std::to_string(first) + " " + std::to_string(last));
}

const char* FakeStore::GetLeaderboardName(uint64_t board)
{
    // The text is kept in a member so that the pointer stays good until the next call. An unknown
    // handle gives an empty text, and if two names share a handle the last in alphabetical order
    // wins.
    m_boardName.clear();
    for (const auto& [name, handle] : boards) {
        if (handle == board)
            m_boardName = name;
    }
    return m_boardName.c_str();
}

bool FakeStore::GetDownloadedLeaderboardEntry(uint64_t, int32_t index, StoreLeaderboardEntry* entry, int32_t* details,
                                              int32_t room)
{
    // The sign is checked first, because a negative index would turn into a huge one in the cast.
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return false;
    *entry = entries[static_cast<size_t>(index)];
    // The details list may be shorter than the entries, and then the output is left as it was.
    // Otherwise the copy stops at the caller's room: three values with room for two give two.
    if (static_cast<size_t>(index) < entryDetails.size()) {
        const std::vector<int32_t>& values = entryDetails[static_cast<size_t>(index)];
        for (size_t i = 0; i < values.size() && i < static_cast<size_t>(room); ++i)
            details[i] = values[i];
    }
    return true;
}

bool FakeStore::FileWrite(const char* name, const void* data, int32_t size)
{
    Log("FileWrite", std::string(name) + " " + std::to_string(size));
    cloud[name] = std::string(static_cast<const char*>(data), static_cast<size_t>(size));
    return true;
}

int32_t FakeStore::FileRead(const char* name, void* data, int32_t size)
{
    auto it = cloud.find(name);
    if (it == cloud.end())
        return 0;
    // Reads no more than is stored: 10 bytes asked of a 4-byte file copy 4 and return 4.
    const int32_t count = std::min(size, static_cast<int32_t>(it->second.size()));
    memcpy(data, it->second.data(), static_cast<size_t>(count));
    return count;
}

int32_t FakeStore::GetFileSize(const char* name)
{
    auto it = cloud.find(name);
    // A missing file and an empty one both give 0; FileExists tells them apart.
    return it != cloud.end() ? static_cast<int32_t>(it->second.size()) : 0;
}

bool FakeStore::SetItemTags(uint64_t, const char* const* tags, int32_t count)
{
    // Copies the texts, so lastTags can be checked after the caller's array is gone.
    lastTags.assign(tags, tags + count);
    Log("SetItemTags", count);
    return true;
}

uint32_t FakeStore::GetSubscribedItems(uint64_t* ids, uint32_t room)
{
    uint32_t n = 0;
    for (; n < room && n < subscribed.size(); ++n)
        ids[n] = subscribed[n];
    return n;
}

bool FakeStore::GetItemInstallInfo(uint64_t id, uint64_t* size, char* folder, uint32_t room, uint32_t* stamp)
{
    auto it = installFolder.find(id);
    if (it == installFolder.end())
        return false;
    *size = 4096;
    *stamp = 1;
    // A folder longer than the room is cut short and still ends in NUL.
    snprintf(folder, room, "%s", it->second.c_str());
    return true;
}

bool FakeStore::GetItemDownloadInfo(uint64_t id, uint64_t* downloaded, uint64_t* total)
{
    // Having an entry is enough, whatever state it holds; the progress is then fixed at 30 of 60.
    if (itemState.count(id) == 0)
        return false;
    *downloaded = 30;
    *total = 60;
    return true;
}

bool FakeStore::GetQueryUGCResult(uint64_t, uint32_t index, StoreUGCDetails* details)
{
    // A row with file id 0 lets a test make one result fail although its index is in range.
    if (index >= queryResults.size() || queryResults[index].publishedFileId == 0)
        return false;
    *details = queryResults[index];
    return true;
}

std::vector<std::string> FakeStore_TakeEvents()
{
    std::vector<std::string> events;
    Async_LockRequestList();
    HTTP_REQ_CONTEXT* request = Async_RequestListHead();
    while (request != nullptr) {
        // Read now, because the request may be removed from the list below.
        HTTP_REQ_CONTEXT* next = request->next;
        // Requests still running, or without a completion routine, stay in the list for a later
        // call.
        if (request->status.load() == ASYNC_FINISHED && request->complete != nullptr) {
            // Stays -1 when the routine makes no map, and then there is nothing to encode or
            // destroy.
            int32_t map = -1;
            if (request->complete(request, request->userData, &map) == ASYNC_EV_STEAM && map >= 0) {
                char* text = Json_EncodeMap(map);
                events.emplace_back(text != nullptr ? text : "");
                MemFree(text);
            }
            // Outside the check above, so the maps of other kinds of events are freed too, though
            // their text is not returned.
            if (map >= 0)
                Ds_MapDestroy(map);
            // The request's own clean-up runs while it is still in the list, before it is removed.
            if (request->cleanUp != nullptr)
                request->cleanUp(request);
            Async_RemoveRequest(request);
        }
        request = next;
    }
    Async_UnlockRequestList();
    return events;
}
