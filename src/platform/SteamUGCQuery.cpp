// The store's content queries and item details (see SteamUGC.h): each
// answer is an event whose map holds the items' details in one key set.
#include <cstring>
#include <memory>
#include <string>

#include "ds/DsHelpers.h"
#include "ds/DsMap.h"
#include "net/Async.h"
#include "platform/Steam.h"
#include "platform/SteamUGC.h"

namespace {

using CQueryUGCResultHandler = CSteamResultHandler<StoreUGCQueryCompleted, STORE_UGC_QUERY_COMPLETED>;
using CRequestUGCDetailsResultHandler = CSteamResultHandler<StoreUGCDetailsResult, STORE_UGC_DETAILS_RESULT>;

// A text field of a record, cut at its size even without a terminator.
template <size_t N>
std::string Field(const char (&text)[N])
{
    // The array reference lets the compiler deduce N, so a plain pointer, whose size is unknown,
    // does not compile. In a char[4], "ab" with its terminator gives 2 characters, and four
    // letters without one give 4.
    return std::string(text, strnlen(text, N));
}

// Runs when the store answers a query from Steam_UGC_SendQuery. It builds the event map, reads the
// items through the query handle, releases the handle and then posts.
void QueryResult(int32_t id, const StoreUGCQueryCompleted& record, bool ioFailure)
{
    const int32_t result = ioFailure ? 0 : record.result;
    int32_t map = DsMap_CreateWithEntries(5, "id", static_cast<double>(id), nullptr, "event_type", 0.0, "ugc_query",
                                          "result", static_cast<double>(result), nullptr, "num_results",
                                          static_cast<double>(record.numResults), nullptr, "total_matching",
                                          static_cast<double>(record.totalMatching), nullptr);
    // The handle is released before the event is posted, so for the script this value only
    // identifies the query.
    Ds_MapAddInt64(map, "ugc_query_handle", static_cast<int64_t>(record.handle));
    Ds_MapAddReal(map, "cached_data", record.cachedData != 0 ? 1 : 0);
    IStoreUGC* ugc = g_SteamManager->ugc;
    // "results_list" is present only for a successful answer with at least one item, so a script
    // has to check for the key first.
    if (result == STORE_RESULT_OK && record.numResults > 0 && ugc != nullptr) {
        int32_t list = Ds_ListCreate();
        Ds_MapAddList(map, "results_list", list);
        // The record is large (the long description): one on the heap.
        auto details = std::make_unique<StoreUGCDetails>();
        // The record is reset on each turn so that no field of the previous item can carry over
        // into the next.
        for (uint32_t i = 0; i < record.numResults; ++i) {
            *details = StoreUGCDetails();
            // An item that cannot be read is skipped, so the list can be shorter than
            // "num_results": with 3 results and index 1 failing, it holds 2 maps.
            if (!ugc->GetQueryUGCResult(record.handle, i, details.get()))
                continue;
            int32_t item = static_cast<int32_t>(Ds_MapCreate());
            Steam_UGC_AddDetails(item, *details);
            Ds_ListAddReal(list, item);
        }
    }
    // This must follow the loop, which still reads results through the handle. It stands outside
    // the success branch so that failed and empty answers release their query too.
    if (ugc != nullptr)
        ugc->ReleaseQueryUGCRequest(record.handle);
    Steam_PostEvent(map);
}

void DetailsResult(int32_t id, const StoreUGCDetailsResult& record, bool ioFailure)
{
    const int32_t result = ioFailure ? 0 : record.details.result;
    int32_t map = DsMap_CreateWithEntries(4, "id", static_cast<double>(id), nullptr, "event_type", 0.0,
                                          "ugc_item_details", "result", static_cast<double>(result), nullptr,
                                          "cached_data", record.cachedData != 0 ? 1.0 : 0.0, nullptr);
    // The details go straight into the event map, with no nested list. "result" is already there
    // and keeps its value, which on this path equals the record's own code.
    if (result == STORE_RESULT_OK)
        Steam_UGC_AddDetails(map, record.details);
    Steam_PostEvent(map);
}

}  // namespace

// Shared by QueryResult, which fills one map per item, and DetailsResult, which fills the event
// map itself. A key added here therefore appears in both events.
void Steam_UGC_AddDetails(int32_t mapId, const StoreUGCDetails& d)
{
    Ds_MapAddInt64(mapId, "published_file_id", static_cast<int64_t>(d.publishedFileId));
    Ds_MapAddInt(mapId, "result", d.result);
    Ds_MapAddInt(mapId, "file_type", d.fileType);
    Ds_MapAddReal(mapId, "creator_app_id", d.creatorAppId);
    Ds_MapAddReal(mapId, "consumer_app_id", d.consumerAppId);
    // The temporary string lives until the end of the full statement, so its c_str() stays valid
    // during the call.
    Ds_MapAddString(mapId, "title", Field(d.title).c_str());
    Ds_MapAddString(mapId, "description", Field(d.description).c_str());
    Ds_MapAddInt64(mapId, "steam_id_owner", static_cast<int64_t>(d.steamIdOwner));
    Ds_MapAddReal(mapId, "time_created", d.timeCreated);
    Ds_MapAddReal(mapId, "time_updated", d.timeUpdated);
    Ds_MapAddReal(mapId, "time_added_to_user_list", d.timeAddedToUserList);
    Ds_MapAddInt(mapId, "visibility", d.visibility);
    Ds_MapAddInt(mapId, "banned", d.banned != 0 ? 1 : 0);
    Ds_MapAddInt(mapId, "accepted_for_use", d.acceptedForUse != 0 ? 1 : 0);
    Ds_MapAddInt(mapId, "tags_truncated", d.tagsTruncated != 0 ? 1 : 0);
    Ds_MapAddString(mapId, "tags", Field(d.tags).c_str());
    Ds_MapAddInt64(mapId, "handle_file", static_cast<int64_t>(d.file));
    Ds_MapAddInt64(mapId, "handle_preview_file", static_cast<int64_t>(d.previewFile));
    Ds_MapAddString(mapId, "filename", Field(d.fileName).c_str());
    Ds_MapAddInt(mapId, "file_size", d.fileSize);
    Ds_MapAddInt(mapId, "preview_file_size", d.previewFileSize);
    Ds_MapAddString(mapId, "url", Field(d.url).c_str());
    Ds_MapAddReal(mapId, "votes_up", d.votesUp);
    Ds_MapAddReal(mapId, "votes_down", d.votesDown);
    Ds_MapAddReal(mapId, "score", d.score);
    Ds_MapAddReal(mapId, "num_children", d.numChildren);
    // The low 32 bits of a Steam id are the account number: an owner of 4294967301, which is 2^32
    // + 5, gives 5. The value is stored signed, so a low half above 2147483647 shows as negative.
    Ds_MapAddInt(mapId, "account_id_owner", static_cast<int32_t>(static_cast<uint32_t>(d.steamIdOwner)));
}

int32_t Steam_UGC_SendQuery(uint64_t query)
{
    const int32_t id = Async_TakeRequestId();
    // QueryResult releases the handle when the answer comes, so a query is good for one send.
    CQueryUGCResultHandler::Arm(g_SteamManager->ugc->SendQueryUGCRequest(query),
                                [id](const StoreUGCQueryCompleted& record, bool io) { QueryResult(id, record, io); });
    return id;
}

int32_t Steam_UGC_RequestItemDetails(uint64_t publishedFileId, uint32_t maxAge)
{
    const int32_t id = Async_TakeRequestId();
    // The answer carries the details in the record itself, so unlike a query there is nothing to
    // fetch or release afterwards.
    CRequestUGCDetailsResultHandler::Arm(
        g_SteamManager->ugc->RequestUGCDetails(publishedFileId, maxAge),
        [id](const StoreUGCDetailsResult& record, bool io) { DetailsResult(id, record, io); });
    return id;
}
