// A scriptable store client for tests: it stands in for the client library
// through the loader's test seam, answers every call from fields a test
// sets, logs the calls, gives out call handles and delivers the results and
// callbacks a test queues only inside the callback run (so, in a game, in
// the step's Steam_Tick).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/StoreApi.h"

// Plays the client and its service interfaces in one object, so the public fields a test sets are
// shared by all of them. Immediate calls answer from those fields or with fixed values, while
// calls that finish later go through Call, which logs a line and gives a new handle, also kept in
// lastCall. The test passes that handle to Complete, or a callback id to Post, and the next
// RunCallbacks hands the record to whichever object is registered by then. A result without a
// registered object is lost.
class FakeStore : public IStoreClient,
                  public IStoreUser,
                  public IStoreFriends,
                  public IStoreUtils,
                  public IStoreUserStats,
                  public IStoreApps,
                  public IStoreRemoteStorage,
                  public IStoreScreenshots,
                  public IStoreUGC {
public:
    // Installs this fake as the client library (and the program folder for
    // "steam_appid.txt"); the destructor shuts a running store down and
    // puts the real loader back.
    explicit FakeStore(const std::string& programFolder);
    ~FakeStore();

    // ---- What the client answers
    std::set<std::string> missingEntries;     // entry points not exported
    // Has to be filled before the runtime asks for its interfaces, since GetInterface looks here
    // at the moment of the call.
    std::set<std::string> missingInterfaces;  // version texts answered null
    // The answer of SteamAPI_InitSafe only.
    bool initSafe = true;
    bool loggedOn = true;
    uint64_t steamId = 0x0110000100ABCDEFull;
    uint32_t appId = 480;
    std::string personaName = "Pilot";
    std::map<uint64_t, std::string> friendNames;
    bool userInformationPending = false;
    // When false, setting or clearing achievements and setting stats of either type fail, as does
    // UpdateAvgRateStat. The calls are still logged, but no stored value changes.
    bool statsAccepted = true;
    bool storeSucceeds = true;
    // Written by the whole-number SetStat or by the test. The float GetStat reads it too, with a
    // half added.
    std::map<std::string, int32_t> intStats;
    // A name without an entry makes GetAchievement fail, which differs from an entry holding
    // false.
    std::map<std::string, bool> achievements;
    std::map<std::string, std::string> cloud;  // cloud files
    // Used only to turn a handle back into a name. The find calls do not look here, so the test
    // must put the board's handle into the record it completes them with.
    std::map<std::string, uint64_t> boards;    // leaderboard handles by name
    std::vector<StoreLeaderboardEntry> entries;
    // Runs parallel to entries by index and may be shorter.
    std::vector<std::vector<int32_t>> entryDetails;
    std::vector<uint64_t> subscribed;
    // An entry also makes GetItemDownloadInfo succeed, even if the state it holds is 0.
    std::map<uint64_t, uint32_t> itemState;
    // An entry is what makes GetItemInstallInfo succeed.
    std::map<uint64_t, std::string> installFolder;
    std::vector<StoreUGCDetails> queryResults;
    std::vector<std::string> lastTags;
    std::vector<int32_t> lastDetails;

    // Every call made, one line each ("FindLeaderboard lb").
    std::vector<std::string> calls;
    // The handle the last asynchronous call gave.
    uint64_t lastCall = 0;
    // Warnings the client sends through the runtime's hook.
    void Warn(const char* text);

    // Results and callbacks for the next callback run.
    template <class Record>
    void Complete(uint64_t call, const Record& record, bool ioFailure = false)
    {
        // The record travels as raw bytes, so it must be a plain structure without owned memory.
        // The call must not be 0, as that would make it a callback with id 0.
        Queue(call, 0, &record, sizeof record, ioFailure);
    }
    template <class Record>
    void Post(int32_t callbackId, const Record& record)
    {
        // Handle 0 marks it as a callback, which goes to every object still registered under the
        // id, not to a single waiting one.
        Queue(0, callbackId, &record, sizeof record, false);
    }
    // Calls with this text in their log line since the test began.
    int Count(const std::string& prefix) const;

    // ---- Entry points (through the seam)
    bool InitSafe() { return initSafe; }
    void RunCallbacks();
    // Only leaves a log line; registrations and queued records stay.
    void Shutdown() { calls.push_back("Shutdown"); }
    // One object may register under several ids, one pair for each, and Unregister drops them
    // together.
    void Register(CStoreCallbackBase* object, int32_t id) { m_callbacks.push_back({object, id}); }
    void Unregister(CStoreCallbackBase* object);
    // There is one object for each handle, so a second registration replaces the first.
    void RegisterResult(CStoreCallbackBase* object, uint64_t call) { m_results[call] = object; }
    void UnregisterResult(CStoreCallbackBase* object, uint64_t call);

    // ---- IStoreClient
    void SetWarningMessageHook(StoreWarningHook hook) override { m_hook = hook; }
    void* GetInterface(int32_t user, int32_t pipe, const char* version) override;
    // ---- IStoreUser
    bool BLoggedOn() override { return loggedOn; }
    uint64_t GetSteamID() override { return steamId; }
    // ---- IStoreFriends
    const char* GetPersonaName() override { return personaName.c_str(); }
    const char* GetFriendPersonaName(uint64_t id) override;
    bool RequestUserInformation(uint64_t id, bool nameOnly) override;
    void ActivateGameOverlay(const char* dialog) override { Log("ActivateGameOverlay", dialog); }
    void ActivateGameOverlayToWebPage(const char* url) override { Log("ActivateGameOverlayToWebPage", url); }
    void ActivateGameOverlayToStore(uint32_t id, int32_t) override { Log("ActivateGameOverlayToStore", id); }
    void ActivateGameOverlayToUser(const char* dialog, uint64_t) override { Log("ActivateGameOverlayToUser", dialog); }
    // ---- IStoreUtils
    uint32_t GetAppID() override { return appId; }
    bool IsOverlayEnabled() override { return true; }
    // ---- IStoreUserStats
    bool RequestCurrentStats() override { return Log("RequestCurrentStats", ""), true; }
    bool SetAchievement(const char* name) override;
    bool ClearAchievement(const char* name) override;
    bool GetAchievement(const char* name, bool* achieved) override;
    bool SetStat(const char* name, int32_t value) override;
    bool SetStat(const char* name, float value) override;
    bool UpdateAvgRateStat(const char* name, float, double) override
    {
        // Log returns nothing; the comma runs it first and makes the second part the result.
        return Log("UpdateAvgRateStat", name), statsAccepted;
    }
    bool GetStat(const char* name, int32_t* value) override;
    bool GetStat(const char* name, float* value) override;
    // The flag is logged as a number, "ResetAllStats 1" for true. The stored stats and
    // achievements are not emptied.
    bool ResetAllStats(bool achievementsToo) override { return Log("ResetAllStats", achievementsToo), true; }
    // The empty text still leaves a space at the end of the line, "StoreStats ", which matters
    // when a whole line is compared.
    bool StoreStats() override { return Log("StoreStats", ""), storeSucceeds; }
    // The value returned is a call handle, not a board handle; the board comes later, in the
    // completed record.
    uint64_t FindLeaderboard(const char* name) override { return Call("FindLeaderboard", name); }
    uint64_t FindOrCreateLeaderboard(const char* name, int32_t, int32_t) override
    {
        return Call("FindOrCreateLeaderboard", name);
    }
    uint64_t UploadLeaderboardScore(uint64_t board, int32_t method, int32_t score, const int32_t* details,
                                    int32_t detailCount) override;
    uint64_t DownloadLeaderboardEntries(uint64_t board, int32_t type, int32_t first, int32_t last) override;
    const char* GetLeaderboardName(uint64_t board) override;
    bool GetDownloadedLeaderboardEntry(uint64_t, int32_t index, StoreLeaderboardEntry* entry, int32_t* details,
                                       int32_t room) override;
    // ---- IStoreApps
    const char* GetCurrentGameLanguage() override { return "english"; }
    const char* GetAvailableGameLanguages() override { return "english,french"; }
    // ---- IStoreRemoteStorage
    bool FileWrite(const char* name, const void* data, int32_t size) override;
    int32_t FileRead(const char* name, void* data, int32_t size) override;
    // Only logged; the file stays in the cloud map, unlike with FileDelete.
    bool FileForget(const char* name) override { return Log("FileForget", name), true; }
    // Leaves no log line. The result is true only if the file was there.
    bool FileDelete(const char* name) override { return cloud.erase(name) > 0; }
    bool FileExists(const char* name) override { return cloud.count(name) > 0; }
    bool FilePersisted(const char* name) override { return cloud.count(name) > 0; }
    int32_t GetFileSize(const char* name) override;
    bool GetQuota(int32_t* total, int32_t* available) override { return *total = 1000, *available = 600, true; }
    bool IsCloudEnabledForAccount() override { return true; }
    // Differs from the answer for the account, so a test can tell which of the two was asked.
    bool IsCloudEnabledForApp() override { return false; }
    bool SetSyncPlatforms(const char* name, int32_t) override { return Log("SetSyncPlatforms", name), true; }
    uint64_t FileShare(const char* name) override { return Call("FileShare", name); }
    uint64_t PublishWorkshopFile(const char* file, const char*, uint32_t, const char*, const char*, int32_t,
                                 int32_t) override
    {
        return Call("PublishWorkshopFile", file);
    }
    uint64_t UGCDownloadToLocation(uint64_t, const char* path, uint32_t) override
    {
        return Call("UGCDownloadToLocation", path);
    }
    // ---- IStoreScreenshots
    void HookScreenshots(bool hook) override { Log("HookScreenshots", hook); }
    uint32_t AddScreenshotToLibrary(const char* path, const char*, int32_t, int32_t) override
    {
        // A fixed handle that does not pass through Call, so lastCall keeps its value.
        return Log("AddScreenshotToLibrary", path), 77;
    }
    // ---- IStoreUGC
    uint64_t CreateItem(uint32_t id, int32_t) override { return Call("CreateItem", std::to_string(id)); }
    // The update handle is made from the item's id, so item 42 gives 9042. It is ready at once and
    // needs no completion.
    uint64_t StartItemUpdate(uint32_t, uint64_t id) override { return Log("StartItemUpdate", id), 9000 + id; }
    bool SetItemTitle(uint64_t, const char* title) override { return Log("SetItemTitle", title), true; }
    bool SetItemDescription(uint64_t, const char* text) override { return Log("SetItemDescription", text), true; }
    bool SetItemVisibility(uint64_t, int32_t v) override { return Log("SetItemVisibility", v), true; }
    bool SetItemTags(uint64_t, const char* const* tags, int32_t count) override;
    bool SetItemContent(uint64_t, const char* folder) override { return Log("SetItemContent", folder), true; }
    bool SetItemPreview(uint64_t, const char* file) override { return Log("SetItemPreview", file), true; }
    uint64_t SubmitItemUpdate(uint64_t, const char* note) override { return Call("SubmitItemUpdate", note); }
    int32_t GetItemUpdateProgress(uint64_t, uint64_t* processed, uint64_t* total) override
    {
        // The progress is fixed at 5 of 10; only the status can be set, through updateStatus.
        return *processed = 5, *total = 10, updateStatus;
    }
    int32_t updateStatus = 3;
    uint64_t SubscribeItem(uint64_t id) override { return Call("SubscribeItem", std::to_string(id)); }
    uint64_t UnsubscribeItem(uint64_t id) override { return Call("UnsubscribeItem", std::to_string(id)); }
    // The full number, while GetSubscribedItems stops at the room it is given.
    uint32_t GetNumSubscribedItems() override { return static_cast<uint32_t>(subscribed.size()); }
    uint32_t GetSubscribedItems(uint64_t* ids, uint32_t room) override;
    // The check comes first because operator[] would add an entry for an unknown id, and
    // GetItemDownloadInfo would then succeed for it.
    uint32_t GetItemState(uint64_t id) override { return itemState.count(id) ? itemState[id] : 0; }
    bool GetItemInstallInfo(uint64_t id, uint64_t* size, char* folder, uint32_t room, uint32_t* stamp) override;
    bool GetItemDownloadInfo(uint64_t id, uint64_t* downloaded, uint64_t* total) override;
    uint64_t CreateQueryUserUGCRequest(uint32_t account, int32_t, int32_t, int32_t, uint32_t, uint32_t consumer,
                                       uint32_t) override
    {
        // The two kinds of query have different fixed handles, 555 here and 556 for all items, so
        // a later line such as "SendQueryUGCRequest 555" shows which one was sent.
        return Log("CreateQueryUserUGCRequest", std::to_string(account) + " " + std::to_string(consumer)), 555;
    }
    uint64_t CreateQueryAllUGCRequest(int32_t, int32_t, uint32_t, uint32_t consumer, uint32_t) override
    {
        return Log("CreateQueryAllUGCRequest", consumer), 556;
    }
    bool AddRequiredTag(uint64_t, const char* tag) override { return Log("AddRequiredTag", tag), true; }
    // Fails after logging, unlike AddRequiredTag, so a test can see how a refused setting is
    // handled.
    bool AddExcludedTag(uint64_t, const char* tag) override { return Log("AddExcludedTag", tag), false; }
    bool SetCloudFileNameFilter(uint64_t, const char* name) override
    {
        return Log("SetCloudFileNameFilter", name), true;
    }
    bool SetSearchText(uint64_t, const char* text) override { return Log("SetSearchText", text), true; }
    bool SetMatchAnyTag(uint64_t, bool any) override { return Log("SetMatchAnyTag", any), true; }
    bool SetReturnLongDescription(uint64_t, bool v) override { return Log("SetReturnLongDescription", v), true; }
    bool SetReturnTotalOnly(uint64_t, bool v) override { return Log("SetReturnTotalOnly", v), true; }
    bool SetAllowCachedResponse(uint64_t, uint32_t age) override { return Log("SetAllowCachedResponse", age), true; }
    bool SetRankedByTrendDays(uint64_t, uint32_t days) override { return Log("SetRankedByTrendDays", days), true; }
    uint64_t SendQueryUGCRequest(uint64_t query) override { return Call("SendQueryUGCRequest", std::to_string(query)); }
    uint64_t RequestUGCDetails(uint64_t id, uint32_t) override { return Call("RequestUGCDetails", std::to_string(id)); }
    bool GetQueryUGCResult(uint64_t, uint32_t index, StoreUGCDetails* details) override;
    bool ReleaseQueryUGCRequest(uint64_t query) override { return Log("ReleaseQueryUGCRequest", query), true; }

private:
    // One queued record. The callbackId counts only when call is 0, and ioFailure only when it is
    // not.
    struct Delivery {
        uint64_t call;
        int32_t callbackId;
        std::vector<uint8_t> record;
        bool ioFailure;
    };
    void Queue(uint64_t call, int32_t callbackId, const void* record, size_t size, bool ioFailure);
    // The other Log overloads end here, so every line has the form name, one space, text.
    void Log(const char* name, const std::string& text) { calls.push_back(std::string(name) + " " + text); }
    // Null is logged as an empty text, since a std::string must not be built from a null pointer.
    void Log(const char* name, const char* text) { Log(name, std::string(text != nullptr ? text : "")); }
    template <class Number>
    void Log(const char* name, Number number)
    {
        // Takes numbers and flags; texts prefer the two overloads above.
        Log(name, std::to_string(number));
    }
    uint64_t Call(const char* name, const std::string& text)
    {
        Log(name, text);
        // Counts up before the handle is given out, so the first is 101 and no two calls of one
        // fake share a handle.
        return lastCall = ++m_nextCall;
    }

    // Delivery follows the order of registration. The objects are not owned, so each must
    // unregister before it is destroyed.
    std::vector<std::pair<CStoreCallbackBase*, int32_t>> m_callbacks;
    std::map<uint64_t, CStoreCallbackBase*> m_results;
    std::vector<Delivery> m_queue;
    StoreWarningHook m_hook = nullptr;
    uint64_t m_nextCall = 100;
    // Holds the text GetLeaderboardName returns a pointer to.
    std::string m_boardName;
};

// The store's events posted since the last call, each map's JSON text in
// order; the records leave the asynchronous list and their maps are freed.
std::vector<std::string> FakeStore_TakeEvents();
