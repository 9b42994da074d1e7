// The store's leaderboards (see SteamLeaderboards.h).
#include "platform/SteamLeaderboards.h"

#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "console/Console.h"
#include "ds/DsMap.h"
#include "net/Async.h"
#include "platform/Steam.h"
#include "services/Base64.h"

namespace {

constexpr int32_t kNameSize = 128;
constexpr int32_t kMaxEntries = 100;
constexpr int32_t kMaxDetails = 64;
constexpr int32_t kMaxDetailBytes = 256;

// A slot is added when a search for its name starts, with found and handle at 0. A successful
// search fills in both; one that finds no board removes the slot.
struct LeaderboardSlot {
    uint64_t handle = 0;
    char name[kNameSize] = {};
    uint8_t found = 0;
    uint8_t createRequested = 0;
};

// An upload or download waiting for its board's handle. An upload uses score, forceUpdate, postId
// and details; a download uses requestType, first, last and download. The node is deleted once
// sent or dropped, while the download record outlives it to carry the outcome.
struct LeaderboardRequest {
    char name[kNameSize] = {};
    bool isUpload = false;
    int32_t requestType = 0;
    int32_t score = 0;
    int32_t first = 0;
    int32_t last = 0;
    bool forceUpdate = false;
    HTTP_REQ_CONTEXT* download = nullptr;
    LeaderboardRequest* next = nullptr;
    int32_t postId = 0;
    std::vector<int32_t> details;
};

// DownloadResult writes this layout into a download record's data area and DownloadComplete reads
// it back, both through a cast. It must stay plain data of fixed size, because no constructor runs
// on it there.
struct LeaderboardScoresBlock {
    uint64_t handle;
    char name[kNameSize];
    int32_t entryCount;
    StoreLeaderboardEntry entries[kMaxEntries];
    struct {
        int32_t count;
        int32_t values[kMaxDetails];
    } details[kMaxEntries];
};

// A download's outcome, kept in its record until the event is built.
constexpr int32_t kDownloadFailed = -1;
constexpr int32_t kDownloadDone = 1;

std::vector<LeaderboardSlot>* s_leaderboardSlots = nullptr;
int32_t s_capacity = 0;
LeaderboardRequest* s_pending = nullptr;
// Freeing the table does not reset this, so a new table's uploads do not repeat earlier ids.
int32_t s_postId = 1;

// Keeps at most 127 characters; a null source becomes an empty name. strncpy adds no terminator
// when the source fills the range, so the last byte is set by hand.
void CopyName(char* to, const char* from)
{
    strncpy(to, from != nullptr ? from : "", kNameSize - 1);
    to[kNameSize - 1] = '\0';
}

// Null when there is no table or no such name. The pointer leads into the vector's storage, so it
// holds only until a slot is appended or removed.
LeaderboardSlot* FindSlot(const char* name)
{
    if (s_leaderboardSlots == nullptr)
        return nullptr;
    for (LeaderboardSlot& slot : *s_leaderboardSlots) {
        if (strncmp(slot.name, name, kNameSize) == 0)
            return &slot;
    }
    return nullptr;
}

// The table must exist. With the 64th slot the size reaches the capacity of 64, and room for 128
// is reserved. That may move the slots, so the returned pointer is taken last and pointers from
// earlier FindSlot calls must not be used afterwards.
LeaderboardSlot* AppendSlot(const char* name, bool createRequested)
{
    LeaderboardSlot slot;
    CopyName(slot.name, name);
    slot.createRequested = createRequested ? 1 : 0;
    s_leaderboardSlots->push_back(slot);
    if (static_cast<int32_t>(s_leaderboardSlots->size()) >= s_capacity) {
        s_capacity += 64;
        s_leaderboardSlots->reserve(static_cast<size_t>(s_capacity));
    }
    return &s_leaderboardSlots->back();
}

const char* BoardName(uint64_t handle)
{
    const char* name = Steam_Stats()->GetLeaderboardName(handle);
    return name != nullptr ? name : "";
}

// The outcome is stored before the status, so a record marked finished already has the kindFlag
// that DownloadComplete reads.
void FinishDownload(HTTP_REQ_CONTEXT* request, int32_t outcome)
{
    request->kindFlag = outcome;
    request->status = ASYNC_FINISHED;
}

HTTP_REQ_CONTEXT* FindDownload(int32_t id)
{
    Async_LockRequestList();
    HTTP_REQ_CONTEXT* request = Async_RequestListHead();
    while (request != nullptr && request->id != id)
        request = request->next;
    Async_UnlockRequestList();
    return request;
}

// Posts the same six keys in each case, with post_id matching what Steam_UploadScore returned. An
// accepted score that changed nothing gives success 1 and updated 0; an IO failure or a refusal
// leaves both at 0.
void UploadResult(int32_t postId, const StoreLeaderboardScoreUploaded& record, bool ioFailure)
{
    const char* name = BoardName(record.leaderboard);
    int32_t success = 0;
    int32_t updated = 0;
    if (ioFailure) {
        DebugConsole->Output("IO Error uploading score %d to \"%s\"\n", record.score, name);
    } else if (record.success != 0) {
        DebugConsole->Output(record.scoreChanged != 0 ? "uploaded score %d to lb %s - score was updated\n"
                                                      : "uploaded score %d to lb %s - score was not updated\n",
                             record.score, name);
        success = 1;
        updated = record.scoreChanged != 0 ? 1 : 0;
    } else {
        DebugConsole->Output("Failed to upload score %d to \"%s\"\n", record.score, name);
    }
    int32_t map = DsMap_CreateWithEntries(6, "event_type", 0.0, "leaderboard_upload", "lb_name", 0.0, name, "success",
                                          static_cast<double>(success), nullptr, "updated",
                                          static_cast<double>(updated), nullptr, "post_id", static_cast<double>(postId),
                                          nullptr, "score", static_cast<double>(record.score), nullptr);
    Steam_PostEvent(map);
}

// An upload without details passes a null pointer and count 0. The lambda holds postId by value
// because SendQueued deletes the request as soon as this returns.
void SendUpload(uint64_t handle, int32_t score, bool forceUpdate, int32_t postId, const std::vector<int32_t>& details)
{
    uint64_t call = Steam_Stats()->UploadLeaderboardScore(handle, forceUpdate ? 2 : 1, score,
                                                          details.empty() ? nullptr : details.data(),
                                                          static_cast<int32_t>(details.size()));
    CSteamResultHandler<StoreLeaderboardScoreUploaded, STORE_LEADERBOARD_SCORE_UPLOADED>::Arm(
        call, [postId](const StoreLeaderboardScoreUploaded& record, bool io) { UploadResult(postId, record, io); });
}

void DownloadResult(int32_t id, const StoreLeaderboardScoresDownloaded& record, bool ioFailure)
{
    HTTP_REQ_CONTEXT* request = FindDownload(id);
    // Without its record the answer has nowhere to go, so only a message is left and no event
    // comes from here.
    if (request == nullptr) {
        DebugConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
        return;
    }
    if (ioFailure) {
        DebugConsole->Output("Download leaderboard scores: IO Failure\n");
        FinishDownload(request, kDownloadFailed);
        return;
    }
    auto* block = reinterpret_cast<LeaderboardScoresBlock*>(request->data);
    block->handle = record.leaderboard;
    CopyName(block->name, BoardName(record.leaderboard));
    // Keeps the loop inside the fixed arrays: 150 entries are cut to 100, and a negative count
    // becomes 0.
    block->entryCount = record.entryCount < 0 ? 0 : (record.entryCount > kMaxEntries ? kMaxEntries : record.entryCount);
    DebugConsole->Output("got scores for lb:%s %d entries\n", block->name, block->entryCount);
    for (int32_t i = 0; i < block->entryCount; ++i) {
        StoreLeaderboardEntry& entry = block->entries[i];
        Steam_Stats()->GetDownloadedLeaderboardEntry(record.entries, i, &entry, block->details[i].values, kMaxDetails);
        // EntriesText indexes values and its byte copy by this count, so it must stay within 0 to
        // 64.
        block->details[i].count =
            entry.detailCount < 0 ? 0 : (entry.detailCount > kMaxDetails ? kMaxDetails : entry.detailCount);
    }
    FinishDownload(request, kDownloadDone);
}

// The handler keeps the id rather than a record pointer, so DownloadResult looks the record up
// afresh when the answer arrives.
void SendDownload(uint64_t handle, int32_t id, int32_t requestType, int32_t first, int32_t last)
{
    uint64_t call = Steam_Stats()->DownloadLeaderboardEntries(handle, requestType, first, last);
    CSteamResultHandler<StoreLeaderboardScoresDownloaded, STORE_LEADERBOARD_SCORES_DOWNLOADED>::Arm(
        call, [id](const StoreLeaderboardScoresDownloaded& record, bool io) { DownloadResult(id, record, io); });
}

// Sends each queued request whose board is found and leaves the rest. link is the address of the
// pointer to the current node, so the head is unlinked like any other. After an unlink it stays
// put, since it already leads to the next node.
void SendQueued()
{
    LeaderboardRequest** link = &s_pending;
    while (LeaderboardRequest* request = *link) {
        LeaderboardSlot* slot = FindSlot(request->name);
        if (slot == nullptr || slot->found == 0) {
            link = &request->next;
            continue;
        }
        *link = request->next;
        if (request->isUpload) {
            DebugConsole->Output("Sending queued LB post: %s, %d \n", BoardName(slot->handle), request->score);
            SendUpload(slot->handle, request->score, request->forceUpdate, request->postId, request->details);
        } else {
            DebugConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", request->name, request->download->id,
                                 request->requestType, request->first, request->last);
            SendDownload(slot->handle, request->download->id, request->requestType, request->first, request->last);
        }
        delete request;
    }
}

// Drops every queued request for the name: a download ends in failure, an
// upload goes without an event.
void DropQueued(const char* name)
{
    LeaderboardRequest** link = &s_pending;
    while (LeaderboardRequest* request = *link) {
        if (strncmp(request->name, name, kNameSize) != 0) {
            link = &request->next;
            continue;
        }
        *link = request->next;
        // Only a download has a record to finish; an upload's download pointer is null.
        if (!request->isUpload)
            FinishDownload(request->download, kDownloadFailed);
        delete request;
    }
}

// One search for one name. It lives on the heap because the callback in m_result captures this and
// runs later. Result deletes it, so no other code may keep a pointer to it.
class CLeaderboardFindHandler : public CSteamPendingHandler {
public:
    CLeaderboardFindHandler(const char* name, bool create, int32_t sortMethod, int32_t displayType)
        : m_create(create), m_sortMethod(sortMethod), m_displayType(displayType)
    {
        CopyName(m_name, name);
    }
    // Makes the call and arms the handler; a call that was not made leaves
    // the name unresolved.
    static void Start(const char* name, bool create, int32_t sortMethod, int32_t displayType)
    {
        auto* handler = new CLeaderboardFindHandler(name, create, sortMethod, displayType);
        // Without a call no result will arrive to delete the handler, so it is freed here.
        if (!handler->Call())
            delete handler;
    }

private:
    bool Call()
    {
        uint64_t call = m_create ? Steam_Stats()->FindOrCreateLeaderboard(m_name, m_sortMethod, m_displayType)
                                 : Steam_Stats()->FindLeaderboard(m_name);
        m_result.Set(call);
        return call != 0;
    }
    // The slot is looked up again by name, since slots may have moved since Start. After an IO
    // failure the same call is made again, and if it starts, the early return keeps this handler
    // alive for the next answer.
    void Result(const StoreLeaderboardFindResult& record, bool ioFailure)
    {
        LeaderboardSlot* slot = FindSlot(m_name);
        if (slot == nullptr) {
            DebugConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", m_name);
        } else if (ioFailure) {
            DebugConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", m_name);
            if (Call())
                return;
        } else if (record.found == 0) {
            DebugConsole->Output("Failed to find leaderboard \"%s\"\n", m_name);
            // Waiting requests go first, then the slot is overwritten by the last one and the
            // vector shortened: removing A from A, B, C leaves C, B. With the slot gone, a later
            // request can search for the name again.
            DropQueued(m_name);
            *slot = s_leaderboardSlots->back();
            s_leaderboardSlots->pop_back();
        } else {
            DebugConsole->Output("found leaderboard: %s\n", m_name);
            // Handle and found must be set before SendQueued, which skips slots that are not
            // marked found.
            slot->handle = record.leaderboard;
            slot->found = 1;
            SendQueued();
        }
        // Each path except a started retry ends here, and no member may be touched afterwards.
        delete this;
    }

    char m_name[kNameSize] = {};
    CSteamCallResult<StoreLeaderboardFindResult, STORE_LEADERBOARD_FIND_RESULT> m_result{
        [this](const StoreLeaderboardFindResult& record, bool io) { Result(record, io); }};
    bool m_create;
    int32_t m_sortMethod;
    int32_t m_displayType;
};

// The handle when the name is found; else false, a find under way or
// started.
bool Steam_FindLeaderboard(const char* name, uint64_t* handle)
{
    // A name already in the table starts no second search. Until it is found the handle written is
    // 0, so callers must go by the return value.
    if (LeaderboardSlot* slot = FindSlot(name)) {
        *handle = slot->handle;
        return slot->found != 0;
    }
    // The slot must exist before the answer comes, because Result looks it up by name.
    AppendSlot(name, false);
    CLeaderboardFindHandler::Start(name, false, 0, 0);
    return false;
}

// A new request for the name at the front of the pending list.
LeaderboardRequest* QueueRequest(const char* name)
{
    auto* request = new LeaderboardRequest();
    CopyName(request->name, name);
    request->next = s_pending;
    s_pending = request;
    return request;
}

// The JSON text of a finished download's entries.
std::string EntriesText(const LeaderboardScoresBlock* block)
{
    std::string text = "{\n\"entries\": [\n";
    IStoreFriends* friends = Steam_Friends();
    for (int32_t i = 0; i < block->entryCount; ++i) {
        const StoreLeaderboardEntry& entry = block->entries[i];
        const char* persona = friends != nullptr ? friends->GetFriendPersonaName(entry.steamId) : nullptr;
        // The name goes through the JSON writer, so no name can end the
        // string or the text early.
        json_object* name = json_object_new_string(persona != nullptr ? persona : "");
        text += "{ \"name\":";
        text += json_object_to_json_string_ext(name, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
        // The JSON text belongs to this object, so it is released only after the text was
        // appended.
        json_object_put(name);
        text += " , \"score\":" + std::to_string(entry.score) + " , \"rank\":" + std::to_string(entry.globalRank);
        const int32_t count = block->details[i].count;
        if (count > 0) {
            const size_t bytes = static_cast<size_t>(count) * 4;
            uint8_t raw[kMaxDetails * 4];
            // Each value is written lowest byte first, whatever the machine's own order: 258
            // becomes 2, 1, 0, 0. At most 64 values fill raw exactly.
            for (int32_t v = 0; v < count; ++v) {
                const auto value = static_cast<uint32_t>(block->details[i].values[v]);
                for (int b = 0; b < 4; ++b)
                    raw[v * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
            }
            std::string base64(Base64_EncodedSize(bytes), '\0');
            Base64_Encode(raw, bytes, base64.data());
            text += ", \"data\":\"";
            // Appending through c_str() stops at the first zero byte, so spare zeros at the
            // buffer's end stay out of the text.
            text += base64.c_str();
            text += "\" }";
        } else {
            text += " }";
        }
        text += i + 1 < block->entryCount ? ",\n" : "\n";
    }
    text += "]}";
    return text;
}

// Turns a finished record into its event map. Both branches give the same six keys; on failure
// status is -1, num_entries is 0 and the data block is not read.
int32_t DownloadComplete(HTTP_REQ_CONTEXT* request, void*, int32_t* mapId)
{
    const auto* block = reinterpret_cast<const LeaderboardScoresBlock*>(request->data);
    if (request->kindFlag == kDownloadDone) {
        std::string entries = EntriesText(block);
        *mapId = DsMap_CreateWithEntries(6, "event_type", 0.0, "leaderboard_download", "id",
                                         static_cast<double>(request->id), nullptr, "status", 0.0, nullptr, "lb_name",
                                         0.0, block->name, "num_entries", static_cast<double>(block->entryCount),
                                         nullptr, "entries", 0.0, entries.c_str());
    } else {
        *mapId = DsMap_CreateWithEntries(6, "event_type", 0.0, "leaderboard_download", "id",
                                         static_cast<double>(request->id), nullptr, "status", -1.0, nullptr, "lb_name",
                                         0.0, nullptr, "num_entries", 0.0, nullptr, "entries", 0.0, nullptr);
    }
    return ASYNC_EV_STEAM;
}

}  // namespace

void Steam_Leaderboards_Create()
{
    // Clears any earlier table and queue, so a repeated call starts empty and leaks neither.
    Steam_Leaderboards_Free();
    s_leaderboardSlots = new std::vector<LeaderboardSlot>();
    s_capacity = 64;
    s_leaderboardSlots->reserve(static_cast<size_t>(s_capacity));
}

void Steam_Leaderboards_Free()
{
    while (LeaderboardRequest* request = s_pending) {
        s_pending = request->next;
        delete request;
    }
    delete s_leaderboardSlots;
    s_leaderboardSlots = nullptr;
    s_capacity = 0;
}

int32_t Steam_Leaderboards_Count()
{
    return s_leaderboardSlots != nullptr ? static_cast<int32_t>(s_leaderboardSlots->size()) : 0;
}

int32_t Steam_Leaderboards_Capacity()
{
    return s_capacity;
}

// A slot left by a plain search does not block a create: it is marked and a creating search
// starts. If the board is found or its creation was already requested, the call returns 1 without
// another search.
int32_t Steam_FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType)
{
    if (!Steam_LoggedOn()) {
        DebugConsole->Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    if (Steam_Stats() == nullptr || s_leaderboardSlots == nullptr)
        return 1;
    LeaderboardSlot* slot = FindSlot(name);
    if (slot != nullptr && (slot->found != 0 || slot->createRequested != 0))
        return 1;
    if (slot != nullptr)
        slot->createRequested = 1;
    else
        AppendSlot(name, true);
    CLeaderboardFindHandler::Start(name, true, sortMethod, displayType);
    return 1;
}

// Sends at once when the handle is known, otherwise queues the upload until the search ends. A
// missing buffer costs only the details; the score still goes.
int32_t Steam_UploadScore(const char* name, int32_t score, int32_t bufferIndex, bool forceUpdate)
{
    if (!Steam_LoggedOn()) {
        DebugConsole->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    std::vector<int32_t> details;
    if (bufferIndex >= 0) {
        Buffer_Standard* buffer = Buffer_Get(bufferIndex);
        if (buffer == nullptr) {
            DebugConsole->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        } else {
            // What counts is the buffer's current position, not its whole size: a position of 300
            // in a larger buffer is cut to 256.
            int64_t length = buffer->Tell();
            if (length > buffer->Size())
                length = buffer->Size();
            if (length > kMaxDetailBytes) {
                DebugConsole->Output(
                    "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n",
                    static_cast<int32_t>(length));
                length = kMaxDetailBytes;
            }
            if (length > 0) {
                // The length is rounded up to whole 4-byte values: 10 bytes give (10 + 3) / 4 = 3.
                // The zeroed area supplies the 2 padding bytes, so nothing past the buffer's used
                // bytes is read.
                uint8_t area[kMaxDetailBytes] = {};
                memcpy(area, buffer->Data(), static_cast<size_t>(length));
                details.resize(static_cast<size_t>((length + 3) / 4));
                memcpy(details.data(), area, details.size() * 4);
            }
        }
    }
    const int32_t postId = s_postId++;
    if (Steam_Stats() == nullptr || s_leaderboardSlots == nullptr)
        return postId;
    uint64_t handle = 0;
    if (Steam_FindLeaderboard(name, &handle)) {
        SendUpload(handle, score, forceUpdate, postId, details);
    } else {
        LeaderboardRequest* request = QueueRequest(name);
        request->isUpload = true;
        request->score = score;
        request->forceUpdate = forceUpdate;
        request->postId = postId;
        request->details = std::move(details);
    }
    return postId;
}

int32_t Steam_DownloadScores(const char* name, int32_t requestType, int32_t first, int32_t last)
{
    if (!Steam_LoggedOn()) {
        DebugConsole->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    // Made before the handle is known, so the caller gets an id at once. The same id later appears
    // in the event that DownloadComplete builds.
    auto* record =
        new HTTP_REQ_CONTEXT(nullptr, sizeof(LeaderboardScoresBlock), DownloadComplete, nullptr, nullptr, false);
    const int32_t id = record->id;
    if (Steam_Stats() == nullptr || s_leaderboardSlots == nullptr)
        return id;
    uint64_t handle = 0;
    if (Steam_FindLeaderboard(name, &handle)) {
        SendDownload(handle, id, requestType, first, last);
    } else {
        LeaderboardRequest* request = QueueRequest(name);
        request->requestType = requestType;
        request->first = first;
        request->last = last;
        request->download = record;
    }
    return id;
}
