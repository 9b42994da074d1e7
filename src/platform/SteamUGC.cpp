// The store's content items (see SteamUGC.h).
#include "platform/SteamUGC.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "console/Console.h"
#include "ds/DsHelpers.h"
#include "ds/DsMap.h"
#include "host/Directory.h"
#include "host/FileName.h"
#include "io/FileWhitelist.h"
#include "io/LoadSave.h"
#include "net/Async.h"
#include "platform/Steam.h"
#include "platform/SteamRemoteStorage.h"

namespace {

// Connects scripts to the store's workshop items. Requests such as create, subscribe and download
// take a request id, arm a result handler that captures it, and later post an event map carrying
// the same id. Standing callbacks, alive from Steam_UGC_Init to Steam_UGC_Shutdown, post events
// for items of this application that change outside such a request's own answer. Getters and
// setters answer at once through a map, a list or the return value. Installed folders reach
// SaveWhitelist through Steam_UGC_WhitelistItem, which runs at start, on an install callback and
// when a script asks for install info.
constexpr uint32_t kItemLegacy = 2;
// These are single bits of the word GetItemState returns, so they are tested with & and several
// can be set at once.
constexpr uint32_t kItemInstalled = 4;
constexpr uint32_t kItemNeedsUpdate = 8;
constexpr uint32_t kItemDownloading = 16;
constexpr uint32_t kItemDownloadPending = 32;

using CCreateItemResultHandler = CSteamResultHandler<StoreCreateItemResult, STORE_CREATE_ITEM_RESULT>;
using CSubmitItemUpdateResultHandler =
    CSteamResultHandler<StoreSubmitItemUpdateResult, STORE_SUBMIT_ITEM_UPDATE_RESULT>;
using CSubscribeItemResultHandler = CSteamResultHandler<StoreItemResult, STORE_SUBSCRIBE_RESULT>;
using CUnsubscribeItemResultHandler = CSteamResultHandler<StoreItemResult, STORE_UNSUBSCRIBE_RESULT>;
using CUGCDownloadResultHandler = CSteamResultHandler<StoreDownloadUGCResult, STORE_DOWNLOAD_UGC_RESULT>;

int32_t ResultCode(int32_t result, bool ioFailure)
{
    // After an I/O failure the record's own code is not used, and the script sees 0.
    return ioFailure ? 0 : result;
}

// {"event_type", "published_file_id"} for the item callbacks.
void PostItemEvent(const char* eventType, uint64_t publishedFileId)
{
    // Entries are triples of key, number and string. A non-null string is the value, and a null
    // one means the number is, as ResultMap shows with both kinds.
    int32_t map = DsMap_CreateWithEntries(1, "event_type", 0.0, eventType);
    // A double holds integers exactly only up to 2^53, so the 64-bit id is added as an int64.
    Ds_MapAddInt64(map, "published_file_id", static_cast<int64_t>(publishedFileId));
    Steam_PostEvent(map);
}

int32_t ResultMap(const char* eventType, int32_t id, int32_t result)
{
    return DsMap_CreateWithEntries(3, "id", static_cast<double>(id), nullptr, "event_type", 0.0, eventType, "result",
                                   static_cast<double>(result), nullptr);
}

// The subscribe and unsubscribe results' event.
void PostItemResult(const char* eventType, int32_t id, const StoreItemResult& record, bool ioFailure)
{
    int32_t map = ResultMap(eventType, id, ResultCode(record.result, ioFailure));
    Ds_MapAddInt64(map, "published_file_id", static_cast<int64_t>(record.publishedFileId));
    Steam_PostEvent(map);
}

// The handlers capture nothing and drop records of other applications before logging or posting.
// They carry no request id, so their events have no "id" key, unlike those built by ResultMap.
class CUGCCallbacks {
public:
    CSteamCallback<StorePublishedFileChanged, STORE_PUBLISHED_FILE_SUBSCRIBED> subscribed{
        [](const StorePublishedFileChanged& record) {
            if (!Steam_IsOwnApp(record.appId))
                return;
            DebugConsole->Output("Steam UGC - an item was subscribed (%ld)\n",
                                 static_cast<long>(record.publishedFileId));
            PostItemEvent("ugc_item_subscribed", record.publishedFileId);
        }};
    CSteamCallback<StorePublishedFileChanged, STORE_PUBLISHED_FILE_UNSUBSCRIBED> unsubscribed{
        [](const StorePublishedFileChanged& record) {
            if (!Steam_IsOwnApp(record.appId))
                return;
            DebugConsole->Output("Steam UGC - an item was unsubscribed (%ld)\n",
                                 static_cast<long>(record.publishedFileId));
            PostItemEvent("ugc_item_unsubscribed", record.publishedFileId);
        }};
    CSteamCallback<StoreItemInstalled, STORE_ITEM_INSTALLED> installed{[](const StoreItemInstalled& record) {
        if (!Steam_IsOwnApp(record.appId))
            return;
        DebugConsole->Output("SteamUGC - an item was installed (%lx)\n",
                             static_cast<unsigned long>(record.publishedFileId));
        // The folder is whitelisted before the event is posted, so a script reacting to the event
        // can already read the item's files.
        Steam_UGC_WhitelistItem(record.publishedFileId);
        PostItemEvent("ugc_item_installed", record.publishedFileId);
    }};
};

// Held by pointer so that the callbacks are constructed in Steam_UGC_Init and not during static
// initialisation.
CUGCCallbacks* s_ugcCallbacks = nullptr;

// A name that stays inside the save area by its text: not absolute, no
// drive, no ".." component.
bool PlainSaveName(const char* name)
{
    // An empty name is refused here too. The ':' test covers the whole name, not just a leading
    // drive letter.
    if (name[0] == '\0' || name[0] == '/' || name[0] == '\\' || strchr(name, ':') != nullptr)
        return false;
    const char* part = name;
    while (true) {
        // Walks the name one component at a time, with both slashes as separators. "mods/../x"
        // gives "mods" and then "..", which is refused, while "a..b" is one component of length 4
        // and passes.
        size_t length = strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (part[length] == '\0')
            return true;
        part += length + 1;
    }
}

}  // namespace

void Steam_UGC_Init()
{
    // A repeated Init replaces the earlier set, so no item event is handled twice. This comes
    // before the interface check below, so the callbacks exist even when Init stops early.
    delete s_ugcCallbacks;
    s_ugcCallbacks = new CUGCCallbacks();
    IStoreUser* user = g_SteamManager->user;
    if (user != nullptr && user->BLoggedOn())
        DebugConsole->Output("Logged in steam user id %ld\n", static_cast<long>(user->GetSteamID()));
    IStoreUGC* ugc = Steam_UGC();
    if (ugc == nullptr) {
        DebugConsole->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t count = ugc->GetNumSubscribedItems();
    DebugConsole->Output("Found %d subscribed items\n", static_cast<int32_t>(count));
    if (count == 0)
        return;
    std::vector<uint64_t> ids(count);
    // The store may write fewer ids than it counted, so the loop stops at the smaller of written
    // and count and stays inside the vector.
    const uint32_t written = ugc->GetSubscribedItems(ids.data(), count);
    for (uint32_t i = 0; i < written && i < count; ++i)
        Steam_UGC_WhitelistItem(ids[i]);
}

void Steam_UGC_Shutdown()
{
    delete s_ugcCallbacks;
    s_ugcCallbacks = nullptr;
}

std::string Steam_UGC_WhitelistPrefix(const char* folder)
{
    // weakly_canonical resolves links and ".." and accepts a path whose tail does not exist yet.
    // With the error_code overload a failure leaves an empty path instead of throwing, and the
    // folder is then used as given.
    std::error_code error;
    std::string path = std::filesystem::weakly_canonical(folder, error).string();
    if (error || path.empty())
        path = folder;
    // Without the final slash the prefix "/items/12" would also match "/items/123". A folder that
    // already ends in '/' does not get a second one.
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

void Steam_UGC_WhitelistItem(uint64_t publishedFileId)
{
    IStoreUGC* ugc = Steam_UGC();
    if (ugc == nullptr)
        return;
    const uint32_t state = ugc->GetItemState(publishedFileId);
    char folder[1024] = {};
    uint64_t size = 0;
    uint32_t stamp = 0;
    // An item that is not installed has no folder to add. size and stamp are only there because
    // the call fills them.
    if (!ugc->GetItemInstallInfo(publishedFileId, &size, folder, sizeof folder, &stamp))
        return;
    folder[sizeof folder - 1] = '\0';
    // A legacy item names its file.
    std::string path = (state & kItemLegacy) != 0 ? FileName_GetDir(folder) : std::string(folder);
    // An empty path must stop here: the prefix helper appends '/' to whatever it has, and a bare
    // "/" begins every absolute path.
    if (path.empty())
        return;
    // Canonical and ending in '/', so the entry admits the item's own folder
    // and nothing beside it.
    std::string prefix = Steam_UGC_WhitelistPrefix(path.c_str());
    // The same item can arrive from Init, from the install callback and from
    // Steam_UGC_GetItemInstallInfo. This check keeps the list free of repeats and the message to
    // one per folder.
    if (FileWhitelist_ContainsPrefix(&SaveWhitelist, prefix.c_str()))
        return;
    DebugConsole->Output("Adding Workshop Item to whitelist: %s\n", prefix.c_str());
    FileWhitelist_Add(&SaveWhitelist, prefix.c_str(), true);
}

int32_t Steam_UGC_CreateItem(uint32_t appId, int32_t fileType)
{
    // The id is taken first so the handler can capture it by value. The caller gets it now, and
    // the event brings the same number when the store answers.
    const int32_t id = Async_TakeRequestId();
    CCreateItemResultHandler::Arm(
        Steam_UGC()->CreateItem(appId, fileType), [id](const StoreCreateItemResult& record, bool ioFailure) {
            int32_t map = ResultMap("ugc_create_item", id, ResultCode(record.result, ioFailure));
            Ds_MapAddReal(map, "legal_agreement_required", record.legalAgreementRequired != 0 ? 1 : 0);
            // This is how the script learns the new item's id, since the return value is only the
            // request id. It should be read together with "result".
            Ds_MapAddInt64(map, "published_file_id", static_cast<int64_t>(record.publishedFileId));
            Steam_PostEvent(map);
        });
    return id;
}

int32_t Steam_UGC_SubmitItemUpdate(uint64_t update, const char* changeNote)
{
    // The update handle is not part of the event, so the script matches the answer to its update
    // by the request id alone.
    const int32_t id = Async_TakeRequestId();
    CSubmitItemUpdateResultHandler::Arm(
        Steam_UGC()->SubmitItemUpdate(update, changeNote),
        [id](const StoreSubmitItemUpdateResult& record, bool ioFailure) {
            int32_t map = ResultMap("ugc_update_item", id, ResultCode(record.result, ioFailure));
            Ds_MapAddReal(map, "legal_agreement_required", record.legalAgreementRequired != 0 ? 1 : 0);
            Steam_PostEvent(map);
        });
    return id;
}

int32_t Steam_UGC_Subscribe(uint64_t publishedFileId)
{
    const int32_t id = Async_TakeRequestId();
    // The answer goes through PostItemResult and carries the request id. The subscribed callback
    // in CUGCCallbacks is a separate event with its own type.
    CSubscribeItemResultHandler::Arm(Steam_UGC()->SubscribeItem(publishedFileId),
                                     [id](const StoreItemResult& record, bool ioFailure) {
                                         PostItemResult("ugc_subscribe_item", id, record, ioFailure);
                                     });
    return id;
}

int32_t Steam_UGC_Unsubscribe(uint64_t publishedFileId)
{
    const int32_t id = Async_TakeRequestId();
    CUnsubscribeItemResultHandler::Arm(Steam_UGC()->UnsubscribeItem(publishedFileId),
                                       [id](const StoreItemResult& record, bool ioFailure) {
                                           PostItemResult("ugc_unsubscribe_item", id, record, ioFailure);
                                       });
    return id;
}

int32_t Steam_UGC_Download(uint64_t file, const char* name)
{
    // The download lands where the script names it: only in the save area.
    char path[2048];
    // The name is checked as text before a path is built from it, and path is filled only when
    // that check passes.
    if (!PlainSaveName(name) || !LoadSave_SavePath(path, sizeof path, name)) {
        // A refusal happens before a request id is taken, so no id is used up and no event
        // follows.
        DebugConsole->Output("steam_ugc_download: %s is not a file name in the save area\n", name);
        return -1;
    }
    const int32_t id = Async_TakeRequestId();
    IStoreRemoteStorage* storage = g_SteamManager->remoteStorage;
    if (storage == nullptr)
        return id;
    // The answer comes after this call has returned, when the caller's name pointer may be gone,
    // so the handler keeps its own copy. "dest_filename" is thus the name the script passed, not
    // the full path.
    std::string destination = name;
    CUGCDownloadResultHandler::Arm(storage->UGCDownloadToLocation(file, path, 0),
                                   [id, destination](const StoreDownloadUGCResult& record, bool ioFailure) {
                                       int32_t map =
                                           ResultMap("ugc_download", id, ResultCode(record.result, ioFailure));
                                       // One byte longer than the record's field and zero-filled,
                                       // so the copy is terminated even when the name fills the
                                       // field completely.
                                       char original[sizeof record.fileName + 1] = {};
                                       memcpy(original, record.fileName, sizeof record.fileName);
                                       Ds_MapAddString(map, "original_filename", original);
                                       Ds_MapAddString(map, "dest_filename", destination.c_str());
                                       Ds_MapAddInt64(map, "ugc_handle", static_cast<int64_t>(record.file));
                                       Steam_PostEvent(map);
                                   });
    return id;
}

int32_t Steam_UGC_SetItemContent(uint64_t update, const char* folder)
{
    char path[1024];
    // The save area is tried first, so a folder there hides one of the same name beside the game.
    // The second attempt reuses path, which then holds the bundle path.
    bool found = LoadSave_SavePath(path, sizeof path, folder) && Directory_Exists(path);
    if (!found)
        found = LoadSave_BundlePath(path, sizeof path, folder) && Directory_Exists(path);
    if (!found) {
        DebugConsole->Output("ERROR:failed to find content directory %s\n", folder);
        return 0;
    }
    DebugConsole->Output("Found content directory: %s\n", path);
    const int32_t result = Steam_UGC()->SetItemContent(update, path) ? 1 : 0;
    DebugConsole->Output("SetItemContent result=%d\n", result);
    return result;
}

int32_t Steam_UGC_SetItemPreview(uint64_t update, const char* file)
{
    char path[1024];
    // Searches in the same order as Steam_UGC_SetItemContent, but for a file.
    if (!Steam_RemoteStorage_FindLocalFile(file, path, sizeof path)) {
        DebugConsole->Output("ERROR:failed to find preview file %s\n", file);
        return 0;
    }
    DebugConsole->Output("found preview file: %s\n", path);
    const int32_t result = Steam_UGC()->SetItemPreview(update, path) ? 1 : 0;
    DebugConsole->Output("SetItemPreview result=%d\n", result);
    return result;
}

int32_t Steam_UGC_GetItemUpdateProgress(uint64_t update, int32_t mapId)
{
    // Indexed by the status code, so the order of the names must follow the store's codes 0 to 5.
    static const char* const kStatusNames[] = {"Invalid",          "PreparingConfig",      "PreparingContent",
                                               "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};
    uint64_t processed = 0;
    uint64_t total = 0;
    const int32_t status = Steam_UGC()->GetItemUpdateProgress(update, &processed, &total);
    if (mapId < 0)
        return 1;
    // Clearing first keeps keys of an earlier call from mixing with this answer.
    Ds_MapClear(mapId);
    Ds_MapAddReal(mapId, "status_code", status);
    // The range check keeps the index inside the table. A status of 6 gives "unknown" here, while
    // "status_code" still reports 6.
    Ds_MapAddString(mapId, "status_string", status >= 0 && status <= 5 ? kStatusNames[status] : "unknown");
    Ds_MapAddReal(mapId, "bytes_processed", static_cast<double>(processed));
    Ds_MapAddReal(mapId, "bytes_total", static_cast<double>(total));
    return 1;
}

int32_t Steam_UGC_GetSubscribedItems(int32_t listId)
{
    IStoreUGC* ugc = Steam_UGC();
    const uint32_t count = ugc->GetNumSubscribedItems();
    if (listId < 0)
        return 0;
    // Cleared before the count is tested, so with no subscriptions the script gets an empty list
    // and not the previous contents.
    Ds_ListClear(listId);
    if (count == 0)
        return 0;
    std::vector<uint64_t> ids(count);
    uint32_t written = ugc->GetSubscribedItems(ids.data(), count);
    // The clamp keeps both the loop below and the returned number within the ids that were
    // fetched.
    if (written > count)
        written = count;
    for (uint32_t i = 0; i < written; ++i)
        Ds_ListAddInt64(listId, static_cast<int64_t>(ids[i]));
    return static_cast<int32_t>(written);
}

int32_t Steam_UGC_GetItemInstallInfo(uint64_t publishedFileId, int32_t mapId)
{
    IStoreUGC* ugc = Steam_UGC();
    const uint32_t state = ugc->GetItemState(publishedFileId);
    char folder[512] = {};
    uint64_t size = 0;
    uint32_t stamp = 0;
    const bool exists = ugc->GetItemInstallInfo(publishedFileId, &size, folder, sizeof folder, &stamp);
    folder[sizeof folder - 1] = '\0';
    if (mapId >= 0) {
        Ds_MapClear(mapId);
        // For an item that is not installed the map stays empty and the result is 0, so scripts
        // should test the result before reading keys.
        if (exists) {
            Ds_MapAddReal(mapId, "size_on_disk", static_cast<double>(size));
            Ds_MapAddReal(mapId, "legacy_item", (state & kItemLegacy) != 0 ? 1 : 0);
            Ds_MapAddString(mapId, "folder", folder);
        }
    }
    // Done even with a negative map id, so asking about an installed item is enough to have its
    // folder whitelisted.
    if (exists)
        Steam_UGC_WhitelistItem(publishedFileId);
    return exists ? 1 : 0;
}

int32_t Steam_UGC_GetItemUpdateInfo(uint64_t publishedFileId, int32_t mapId)
{
    IStoreUGC* ugc = Steam_UGC();
    uint64_t downloaded = 0;
    uint64_t total = 0;
    const bool exists = ugc->GetItemDownloadInfo(publishedFileId, &downloaded, &total);
    const uint32_t state = ugc->GetItemState(publishedFileId);
    if (mapId >= 0) {
        Ds_MapClear(mapId);
        if (exists) {
            // Each flag is one bit of state turned into 0 or 1. A state of 12 is 8 + 4, so
            // "needs_update" and "is_installed" are 1 and the other three flags are 0.
            Ds_MapAddReal(mapId, "needs_update", (state & kItemNeedsUpdate) != 0 ? 1 : 0);
            Ds_MapAddReal(mapId, "is_downloading", (state & kItemDownloading) != 0 ? 1 : 0);
            Ds_MapAddReal(mapId, "bytes_downloaded", static_cast<double>(downloaded));
            Ds_MapAddReal(mapId, "bytes_total", static_cast<double>(total));
            Ds_MapAddReal(mapId, "is_legacy", (state & kItemLegacy) != 0 ? 1 : 0);
            Ds_MapAddReal(mapId, "is_download_pending", (state & kItemDownloadPending) != 0 ? 1 : 0);
            Ds_MapAddReal(mapId, "is_installed", (state & kItemInstalled) != 0 ? 1 : 0);
        }
    }
    return exists ? 1 : 0;
}
