// The store platform's client library as the runtime sees it: our own
// declaration of the entry points, interfaces and result records the store
// built-ins use, nothing more. A library that serves the store on this
// system exports the eleven entry points under these names with these
// signatures; the interfaces it hands out implement these classes.
//
// Contract of the client library:
// - GetInterface answers, for the version texts of the user, friends,
//   utils, user-stats, apps, remote-storage, screenshots and content
//   interfaces, a pointer to the matching class below converted to void*
//   (other versions: any non-null pointer, never called); null when missing.
// - An asynchronous method answers a call handle, 0 when no call was made.
//   Its result record reaches the object armed for that handle
//   (SteamAPI_RegisterCallResult), and callback records reach every object
//   registered for their number, only inside SteamAPI_RunCallbacks.
// - Texts handed out stay valid until the next call of the same method.
//
// Main thread only.
#pragma once

#include <cstdint>

// ---- Result and callback records, by number

enum StoreRecordId : int32_t {
    STORE_OVERLAY_ACTIVATED = 331,
    STORE_USER_STATS_RECEIVED = 1101,
    STORE_USER_STATS_STORED = 1102,
    STORE_USER_ACHIEVEMENT_STORED = 1103,
    STORE_LEADERBOARD_FIND_RESULT = 1104,
    STORE_LEADERBOARD_SCORES_DOWNLOADED = 1105,
    STORE_LEADERBOARD_SCORE_UPLOADED = 1106,
    STORE_FILE_SHARE_RESULT = 1307,
    STORE_PUBLISH_FILE_RESULT = 1309,
    STORE_SUBSCRIBE_RESULT = 1313,
    STORE_UNSUBSCRIBE_RESULT = 1315,
    STORE_DOWNLOAD_UGC_RESULT = 1317,
    STORE_PUBLISHED_FILE_SUBSCRIBED = 1321,
    STORE_PUBLISHED_FILE_UNSUBSCRIBED = 1322,
    STORE_SCREENSHOT_REQUESTED = 2302,
    STORE_UGC_QUERY_COMPLETED = 3401,
    STORE_UGC_DETAILS_RESULT = 3402,
    STORE_CREATE_ITEM_RESULT = 3403,
    STORE_SUBMIT_ITEM_UPDATE_RESULT = 3404,
    STORE_ITEM_INSTALLED = 3405,
};

// The result code of success.
constexpr int32_t STORE_RESULT_OK = 1;

struct StoreOverlayActivated {
    uint8_t active;
};
struct StoreUserStatsReceived {
    uint64_t gameId;
    int32_t result;
};
struct StoreUserStatsStored {
    uint64_t gameId;
    int32_t result;
};
struct StoreUserAchievementStored {
    uint64_t gameId;
};
struct StoreLeaderboardFindResult {
    uint64_t leaderboard;
    uint8_t found;
};
struct StoreLeaderboardScoresDownloaded {
    uint64_t leaderboard;
    uint64_t entries;
    int32_t entryCount;
};
struct StoreLeaderboardScoreUploaded {
    uint8_t success;
    uint64_t leaderboard;
    int32_t score;
    uint8_t scoreChanged;
};
struct StoreLeaderboardEntry {
    uint64_t steamId;
    int32_t globalRank;
    int32_t score;
    int32_t detailCount;
    uint64_t ugc;
};
struct StoreFileShareResult {
    int32_t result;
    uint64_t file;
};
struct StorePublishFileResult {
    int32_t result;
    uint64_t publishedFileId;
};
struct StoreScreenshotRequested {
    uint8_t unused;
};
struct StoreItemResult {  // subscribe and unsubscribe results
    int32_t result;
    uint64_t publishedFileId;
};
struct StoreDownloadUGCResult {
    int32_t result;
    uint64_t file;
    uint32_t appId;
    int32_t sizeInBytes;
    char fileName[260];
    uint64_t owner;
};
struct StorePublishedFileChanged {  // subscribed and unsubscribed callbacks
    uint64_t publishedFileId;
    uint32_t appId;
};
struct StoreItemInstalled {
    uint32_t appId;
    uint64_t publishedFileId;
};
struct StoreCreateItemResult {
    int32_t result;
    uint64_t publishedFileId;
    uint8_t legalAgreementRequired;
};
struct StoreSubmitItemUpdateResult {
    int32_t result;
    uint8_t legalAgreementRequired;
};
struct StoreUGCQueryCompleted {
    uint64_t handle;
    int32_t result;
    uint32_t numResults;
    uint32_t totalMatching;
    uint8_t cachedData;
};
struct StoreUGCDetails {
    uint64_t publishedFileId;
    int32_t result;
    int32_t fileType;
    uint32_t creatorAppId;
    uint32_t consumerAppId;
    char title[129];
    char description[8000];
    uint64_t steamIdOwner;
    uint32_t timeCreated;
    uint32_t timeUpdated;
    uint32_t timeAddedToUserList;
    int32_t visibility;
    uint8_t banned;
    uint8_t acceptedForUse;
    uint8_t tagsTruncated;
    char tags[1025];
    uint64_t file;
    uint64_t previewFile;
    char fileName[260];
    int32_t fileSize;
    int32_t previewFileSize;
    char url[256];
    uint32_t votesUp;
    uint32_t votesDown;
    float score;
    uint32_t numChildren;
};
struct StoreUGCDetailsResult {
    StoreUGCDetails details;
    uint8_t cachedData;
};

// ---- Receivers

// What a callback or a call result runs: the record of its number, whether
// the call failed on the way (the record is then not to be trusted), and
// the call handle (0 for a callback).
class CStoreCallbackBase {
public:
    virtual ~CStoreCallbackBase() = default;
    virtual void Run(const void* record, bool ioFailure, uint64_t call) = 0;
    int32_t callbackId = 0;
};

// ---- Interfaces

class IStoreUser {
public:
    virtual bool BLoggedOn() = 0;
    virtual uint64_t GetSteamID() = 0;
};

class IStoreFriends {
public:
    virtual const char* GetPersonaName() = 0;
    virtual const char* GetFriendPersonaName(uint64_t steamId) = 0;
    virtual bool RequestUserInformation(uint64_t steamId, bool nameOnly) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(uint32_t appId, int32_t flag) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t steamId) = 0;
};

class IStoreUtils {
public:
    virtual uint32_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;
};

class IStoreUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float count, double length) = 0;
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    virtual bool StoreStats() = 0;
    virtual uint64_t FindLeaderboard(const char* name) = 0;
    virtual uint64_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
    // method: 1 keep the best score, 2 force the update.
    virtual uint64_t UploadLeaderboardScore(uint64_t leaderboard, int32_t method, int32_t score, const int32_t* details,
                                            int32_t detailCount) = 0;
    virtual uint64_t DownloadLeaderboardEntries(uint64_t leaderboard, int32_t requestType, int32_t first,
                                                int32_t last) = 0;
    virtual const char* GetLeaderboardName(uint64_t leaderboard) = 0;
    virtual bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, StoreLeaderboardEntry* entry,
                                               int32_t* details, int32_t detailRoom) = 0;
};

class IStoreApps {
public:
    virtual const char* GetCurrentGameLanguage() = 0;
    virtual const char* GetAvailableGameLanguages() = 0;
};

class IStoreRemoteStorage {
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual bool SetSyncPlatforms(const char* name, int32_t platforms) = 0;
    virtual uint64_t FileShare(const char* name) = 0;
    virtual uint64_t PublishWorkshopFile(const char* file, const char* preview, uint32_t appId, const char* title,
                                         const char* description, int32_t visibility, int32_t fileType) = 0;
    virtual uint64_t UGCDownloadToLocation(uint64_t file, const char* path, uint32_t priority) = 0;
};

class IStoreScreenshots {
public:
    virtual void HookScreenshots(bool hook) = 0;
    virtual uint32_t AddScreenshotToLibrary(const char* path, const char* thumbnail, int32_t width, int32_t height) = 0;
};

class IStoreUGC {
public:
    virtual uint64_t CreateItem(uint32_t appId, int32_t fileType) = 0;
    virtual uint64_t StartItemUpdate(uint32_t appId, uint64_t publishedFileId) = 0;
    virtual bool SetItemTitle(uint64_t update, const char* title) = 0;
    virtual bool SetItemDescription(uint64_t update, const char* description) = 0;
    virtual bool SetItemVisibility(uint64_t update, int32_t visibility) = 0;
    virtual bool SetItemTags(uint64_t update, const char* const* tags, int32_t count) = 0;
    virtual bool SetItemContent(uint64_t update, const char* folder) = 0;
    virtual bool SetItemPreview(uint64_t update, const char* file) = 0;
    virtual uint64_t SubmitItemUpdate(uint64_t update, const char* changeNote) = 0;
    virtual int32_t GetItemUpdateProgress(uint64_t update, uint64_t* processed, uint64_t* total) = 0;
    virtual uint64_t SubscribeItem(uint64_t publishedFileId) = 0;
    virtual uint64_t UnsubscribeItem(uint64_t publishedFileId) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    virtual uint32_t GetSubscribedItems(uint64_t* ids, uint32_t room) = 0;
    virtual uint32_t GetItemState(uint64_t publishedFileId) = 0;
    virtual bool GetItemInstallInfo(uint64_t publishedFileId, uint64_t* sizeOnDisk, char* folder, uint32_t folderRoom,
                                    uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(uint64_t publishedFileId, uint64_t* downloaded, uint64_t* total) = 0;
    virtual uint64_t CreateQueryUserUGCRequest(uint32_t accountId, int32_t listType, int32_t matchingType,
                                               int32_t sortOrder, uint32_t creatorAppId, uint32_t consumerAppId,
                                               uint32_t page) = 0;
    virtual uint64_t CreateQueryAllUGCRequest(int32_t queryType, int32_t matchingType, uint32_t creatorAppId,
                                              uint32_t consumerAppId, uint32_t page) = 0;
    virtual bool AddRequiredTag(uint64_t query, const char* tag) = 0;
    virtual bool AddExcludedTag(uint64_t query, const char* tag) = 0;
    virtual bool SetCloudFileNameFilter(uint64_t query, const char* name) = 0;
    virtual bool SetSearchText(uint64_t query, const char* text) = 0;
    virtual bool SetMatchAnyTag(uint64_t query, bool any) = 0;
    virtual bool SetReturnLongDescription(uint64_t query, bool value) = 0;
    virtual bool SetReturnTotalOnly(uint64_t query, bool value) = 0;
    virtual bool SetAllowCachedResponse(uint64_t query, uint32_t maxAge) = 0;
    virtual bool SetRankedByTrendDays(uint64_t query, uint32_t days) = 0;
    virtual uint64_t SendQueryUGCRequest(uint64_t query) = 0;
    virtual uint64_t RequestUGCDetails(uint64_t publishedFileId, uint32_t maxAge) = 0;
    virtual bool GetQueryUGCResult(uint64_t query, uint32_t index, StoreUGCDetails* details) = 0;
    virtual bool ReleaseQueryUGCRequest(uint64_t query) = 0;
};

using StoreWarningHook = void (*)(int32_t severity, const char* text);

class IStoreClient {
public:
    virtual void SetWarningMessageHook(StoreWarningHook hook) = 0;
    virtual void* GetInterface(int32_t user, int32_t pipe, const char* version) = 0;
};

// ---- The entry points' signatures, looked up by name

using StoreInitFn = bool (*)();
using StoreClientFn = IStoreClient* (*)();
using StoreVoidFn = void (*)();
using StoreHandleFn = int32_t (*)();
using StoreRegisterCallbackFn = void (*)(CStoreCallbackBase* object, int32_t callbackId);
using StoreUnregisterCallbackFn = void (*)(CStoreCallbackBase* object);
using StoreCallResultFn = void (*)(CStoreCallbackBase* object, uint64_t call);
