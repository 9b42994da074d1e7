// HTTP requests on their worker threads (see Http.h).
#include "net/Http.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "console/Console.h"
#include "ds/DsContainers.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

constexpr size_t kErrorTextSize = 512;

struct ThreadEntry {
    HostThread thread;
    HTTP_REQ_CONTEXT_WIN32* request;
};

// Entries 0 to s_running - 1 are the running threads, packed without gaps: a new thread goes in at
// s_running, and an ended one is overwritten by the last.
ThreadEntry s_threads[HTTP_MAX_THREADS];
int s_running = 0;

// Copies length bytes and ends them with a zero, so the source needs no terminator of its own. The
// caller owns the copy and frees it with MemFree.
char* CopyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(MEM_ALLOC(length + 1));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Opens the transport once; false, with the error printed, when it cannot.
bool OpenTransport()
{
    char error[kErrorTextSize];
    if (HostHttp_Open(error, sizeof error))
        return true;
    Http_LogError(error);
    return false;
}

// Starts the record's thread, or leaves it waiting in the starter's status.
void Launch(HTTP_REQ_CONTEXT_WIN32* request, HostThreadEntry body, int32_t waitingStatus)
{
    if (!Http_StartRequestThread(request, body))
        request->status.store(waitingStatus);
}

// The exchange of one request thread; its record ends marked as ended.
int RunExchange(HTTP_REQ_CONTEXT_WIN32* request, const char* method, const char* headerText, bool acceptAny)
{
    // The exchange only points at the url, the header text, the body copy and the abort flag, so
    // all of them must outlive HostHttp_Perform. The record and this stack frame see to that.
    HostHttpExchange exchange;
    exchange.url = request->url;
    exchange.method = method;
    exchange.headerText = headerText;
    // The body goes out from a copy of its own: the response is read into
    // the data block, which may move while the body is still being sent.
    const std::string body(reinterpret_cast<const char*>(request->data), static_cast<size_t>(request->bodyLength));
    exchange.body = body.data();
    exchange.bodyLength = body.size();
    exchange.acceptAny = acceptAny;
    exchange.abort = &request->abort;
    char error[kErrorTextSize];
    const bool ok = HostHttp_Perform(exchange, request, error, sizeof error);
    if (!ok)
        Http_SetRequestError(error, request);
    // This has to be the thread's last write to the record. The release store pairs with the
    // acquire load in Http_PollRequests, so the error text, headers and data written before it are
    // visible once the flag reads true.
    request->ended.store(true, std::memory_order_release);
    return ok ? 0 : -1;
}

bool Waiting(int32_t status)
{
    return status == HTTP_WAIT_POST || status == HTTP_WAIT_GET || status == HTTP_WAIT_REQUEST;
}

// A header text part: a string, or a number in the runtime's number text;
// false for anything else.
bool HeaderPart(const ScriptValue* value, std::string* out)
{
    switch (value->Kind()) {
    case KIND_STRING:
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL: {
        const char* text = GetArgString(value, 0);
        *out = text != nullptr ? text : "";
        return true;
    }
    default:
        return false;
    }
}

// The bytes received as the "status" of a map: 0 when a body arrived whole.
double BodyStatus(const HTTP_REQ_CONTEXT* request)
{
    const auto* http = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(request);
    // A response with an empty body counts as -1 too, whatever its HTTP status code says.
    return request->bytesReceived.load() > 0 && !http->overflow ? 0.0 : -1.0;
}

}  // namespace

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* text, AsyncCompleteFn completeFn, AsyncRequestFn cleanUpFn,
                                               void* user)
    : HTTP_REQ_CONTEXT(text, HTTP_DATA_START, completeFn, cleanUpFn, user, false)
{
}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32()
{
    MemFree(errorText);
}

void HTTP_REQ_CONTEXT_WIN32::SetBody(const void* bytes, int64_t length)
{
    // A null or empty body leaves bodyLength at 0, which RunExchange sends as a body of no bytes.
    if (bytes == nullptr || length <= 0)
        return;
    // The old contents are not needed, so the block is replaced instead of grown. A body of up to
    // HTTP_DATA_START (131072) bytes fits the block the record starts with; one of 200000 bytes
    // gets a block of exactly that size.
    if (length > dataCapacity) {
        MemFree(data);
        data = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(length)));
        dataCapacity = length;
    }
    memcpy(data, bytes, static_cast<size_t>(length));
    bodyLength = length;
}

void HTTP_REQ_CONTEXT_WIN32::SetResponseHeaders(const char* raw)
{
    // Held for the whole parse, because the entries go into a ds_map.
    DsMutexGuard lock;
    const char* line = raw;
    while (*line != '\0') {
        const size_t length = strcspn(line, "\r\n");
        const char* separator = nullptr;
        // Testing i + 1 < length keeps line[i + 1] inside the line and also copes with a length of
        // 0. The first ": " splits the line, so a value may hold further colons. "Content-Type:
        // text/html" gives the key "Content-Type" and the value "text/html", while a status line
        // such as "HTTP/1.1 200 OK" has no separator and is skipped.
        for (size_t i = 0; i + 1 < length; ++i) {
            if (line[i] == ':' && line[i + 1] == ' ') {
                separator = line + i;
                break;
            }
        }
        if (separator != nullptr) {
            const std::string key(line, static_cast<size_t>(separator - line));
            const std::string value(separator + 2, static_cast<size_t>(line + length - separator - 2));
            DsMap_AddString(responseHeaders, key.c_str(), value.c_str());
        }
        line += length;
        // Skips the whole run of line-break characters, so CR LF pairs and blank lines yield no
        // entries of their own.
        line += strspn(line, "\r\n");
    }
}

void HTTP_REQ_CONTEXT_WIN32::Response(int code, const char* raw, size_t headerLength, int64_t announced)
{
    httpStatus.store(code);
    // Only the raw text is kept here, since this runs on the request's thread. Http_PollRequests
    // parses it into the map on the main thread after the join.
    rawHeaders.assign(raw, headerLength);
    status.store(ASYNC_ARRIVING);
    // A negative length means none was announced: contentLength keeps its earlier value and Body
    // grows the block as bytes arrive.
    if (announced < 0)
        return;
    contentLength.store(announced);
    // The overflow flag set here makes the first call of Body refuse its bytes, so an announced
    // length above the limit is never allocated.
    if (announced > HTTP_MAX_BODY) {
        overflow = true;
        return;
    }
    // Reserves the announced length plus one byte up front, so a body of that length arrives
    // without further growth. For 200000 announced bytes the block becomes 200001; for 1000 the
    // starting block already suffices.
    if (dataCapacity < announced + 1) {
        auto* grown = static_cast<uint8_t*>(MEM_REALLOC(data, static_cast<size_t>(announced + 1)));
        if (grown == nullptr) {
            overflow = true;
            return;
        }
        data = grown;
        dataCapacity = announced + 1;
    }
}

bool HTTP_REQ_CONTEXT_WIN32::Body(const void* bytes, size_t count)
{
    const int64_t received = bytesReceived.load(std::memory_order_relaxed);
    const auto length = static_cast<int64_t>(count);
    // Subtracting from the limit, instead of adding to the count received, keeps the comparison
    // from overflowing however large the piece is.
    if (overflow || length > HTTP_MAX_BODY - received) {
        overflow = true;
        return false;
    }
    if (dataCapacity - received < length) {
        int64_t capacity = dataCapacity;
        // Grows by half until the piece fits: with 131072 bytes received in a full block of that
        // size, a piece of 10000 takes the capacity to 196608. A capacity below 2 would never grow
        // this way (1 * 3 / 2 is 1), so it jumps straight to the size needed.
        while (capacity - received < length)
            capacity = capacity < 2 ? received + length : capacity * 3 / 2;
        auto* grown = static_cast<uint8_t*>(MEM_REALLOC(data, static_cast<size_t>(capacity)));
        if (grown == nullptr) {
            overflow = true;
            return false;
        }
        // data is replaced only after the reallocation succeeded. On failure the record keeps its
        // old pointer and capacity, which still match each other.
        data = grown;
        dataCapacity = capacity;
    }
    memcpy(data + received, bytes, count);
    // The count is published after the bytes are copied, so a reader that sees the new count never
    // counts bytes that are not there yet.
    bytesReceived.store(received + length, std::memory_order_release);
    return true;
}

// The method and header text are copied because the request's thread reads them after the starter
// has returned, when the caller may have freed its own; F_HttpRequest does so at once. Null header
// text becomes an empty string.
HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* text, const char* verb, const char* headers,
                                             AsyncCompleteFn completeFn, AsyncRequestFn cleanUpFn, void* user)
    : HTTP_REQ_CONTEXT_WIN32(text, completeFn, cleanUpFn, user), method(CopyText(verb, strlen(verb))),
      headerText(CopyText(headers != nullptr ? headers : "", headers != nullptr ? strlen(headers) : 0))
{
}

HTTP_REQ_CONTEXT_FULL::~HTTP_REQ_CONTEXT_FULL()
{
    MemFree(method);
    MemFree(headerText);
}

bool Http_Get(const char* url, int32_t, AsyncCompleteFn complete, AsyncRequestFn cleanUp, void* userData)
{
    // On false no record exists and userData still belongs to the caller, which must free it.
    if (!OpenTransport())
        return false;
    // No pointer is kept here. If all thread slots are taken, Http_StartWaitingRequest finds the
    // record again through the asynchronous request list.
    auto* request = new HTTP_REQ_CONTEXT_WIN32(url, complete, cleanUp, userData);
    Launch(request, Http_GetThread, HTTP_WAIT_GET);
    return true;
}

bool Http_Post(const char* url, const char* body, AsyncCompleteFn complete, AsyncRequestFn cleanUp, void* userData)
{
    if (!OpenTransport())
        return false;
    auto* request = new HTTP_REQ_CONTEXT_WIN32(url, complete, cleanUp, userData);
    // The body must be in the record before Launch, since the thread copies it as soon as it runs.
    if (body != nullptr)
        request->SetBody(body, static_cast<int64_t>(strlen(body)));
    Launch(request, Http_PostThread, HTTP_WAIT_POST);
    return true;
}

bool Http_Request(const char* url, const char* method, const char* headerText, const void* body,
                  AsyncCompleteFn complete, AsyncRequestFn cleanUp, void* userData, int64_t bodyLength)
{
    if (!OpenTransport())
        return false;
    auto* request = new HTTP_REQ_CONTEXT_FULL(url, method, headerText, complete, cleanUp, userData);
    if (body != nullptr)
        request->SetBody(body,
                         bodyLength < 0 ? static_cast<int64_t>(strlen(static_cast<const char*>(body))) : bodyLength);
    Launch(request, Http_RequestThread, HTTP_WAIT_REQUEST);
    return true;
}

int Http_GetThread(void* argument)
{
    auto* request = static_cast<HTTP_REQ_CONTEXT_WIN32*>(argument);
    request->status.store(HTTP_OPENED);
    return RunExchange(request, "GET", nullptr, false);
}

int Http_PostThread(void* argument)
{
    auto* request = static_cast<HTTP_REQ_CONTEXT_WIN32*>(argument);
    request->status.store(HTTP_OPENED);
    return RunExchange(request, "POST", "Content-Type: application/x-www-form-urlencoded\r\n", true);
}

int Http_RequestThread(void* argument)
{
    auto* request = static_cast<HTTP_REQ_CONTEXT_FULL*>(argument);
    if (strcmp(request->method, "POST") == 0)
        request->status.store(HTTP_OPENED_POST);
    else if (strcmp(request->method, "GET") == 0)
        request->status.store(HTTP_OPENED);
    // True for each method except exactly "GET". "POST" has set HTTP_OPENED_POST, and others such
    // as "PUT" leave the status as it was when the thread began. The comparison is case-sensitive,
    // so "get" counts as another method.
    const bool acceptAny = request->status.load() != HTTP_OPENED;
    return RunExchange(request, request->method, request->headerText, acceptAny);
}

bool Http_StartRequestThread(HTTP_REQ_CONTEXT_WIN32* request, HostThreadEntry body)
{
    if (s_running >= HTTP_MAX_THREADS)
        return false;
    ThreadEntry& entry = s_threads[s_running];
    const int error = HostThread_Create(body, request, 1, &entry.thread);
    if (error != 0) {
        Http_LogError((std::string("Create Http Thread: ") + strerror(error)).c_str());
        Async_RemoveRequest(request);
        // True although nothing runs: the record has been removed, and false would make Launch
        // store a waiting status into it.
        return true;
    }
    entry.request = request;
    ++s_running;
    return true;
}

void Http_PollRequests()
{
    for (int i = 0; i < s_running; ++i) {
        ThreadEntry& entry = s_threads[i];
        HTTP_REQ_CONTEXT_WIN32* request = entry.request;
        if (!request->ended.load(std::memory_order_acquire))
            continue;
        // The thread is joined before its record's plain fields are read. As ended is its last
        // write to the record, the join waits only for the thread to return.
        HostThread_Join(&entry.thread);
        if (request->errorText != nullptr)
            DebugConsole->Output("HttpError:%s\n", request->errorText);
        if (!request->rawHeaders.empty())
            request->SetResponseHeaders(request->rawHeaders.c_str());
        // Set after the headers are in the map, so that whoever sees the finished status finds the
        // response complete.
        request->status.store(ASYNC_FINISHED);
        --s_running;
        // The last entry moves here and is looked at by the next poll.
        entry = s_threads[s_running];
        // Only a drop from 8 running threads to 7 can leave requests waiting, as they queue only
        // when the table is full. A request started here brings the count back to 8, so a second
        // thread ending in the same poll frees a slot for the next one.
        if (s_running == HTTP_MAX_THREADS - 1)
            Http_StartWaitingRequest();
    }
}

void Http_StartWaitingRequest()
{
    Async_LockRequestList();
    HTTP_REQ_CONTEXT* oldest = nullptr;
    // The walk does not stop at the first match: the last waiting record in the list wins, which
    // is what serves the oldest first.
    for (HTTP_REQ_CONTEXT* request = Async_RequestListHead(); request != nullptr; request = request->next) {
        if (request->active && Waiting(request->status.load()))
            oldest = request;
    }
    if (oldest != nullptr) {
        // The waiting status tells which thread body to use, so it is read before being
        // overwritten. ASYNC_STARTED is stored before the thread starts, so it cannot replace a
        // status the thread writes.
        const int32_t waiting = oldest->status.load();
        oldest->status.store(ASYNC_STARTED);
        auto* request = static_cast<HTTP_REQ_CONTEXT_WIN32*>(oldest);
        Http_StartRequestThread(request, waiting == HTTP_WAIT_POST  ? Http_PostThread
                                         : waiting == HTTP_WAIT_GET ? Http_GetThread
                                                                    : Http_RequestThread);
    }
    Async_UnlockRequestList();
}

int Http_RunningCount()
{
    return s_running;
}

char* Http_BuildHeaderText(int32_t mapId, int64_t* contentLength)
{
    // Set before the checks, so the caller gets -1 on the failing paths too.
    if (contentLength != nullptr)
        *contentLength = -1;
    DsMutexGuard lock;
    const CDS_Map* map = DsMap_GetById(mapId);
    if (map == nullptr) {
        DebugConsole->Output("http_request: the header map %d does not exist\n", mapId);
        return nullptr;
    }
    std::string text;
    for (const CDS_MapNode* node = map->FirstNode(); node != nullptr; node = map->NextNode(node)) {
        std::string key;
        std::string value;
        if (!HeaderPart(&node->entry.key, &key) || !HeaderPart(&node->entry.value, &value)) {
            DebugConsole->Output("http_request: a header name or value is neither text nor a number\n");
            return nullptr;
        }
        // A line break would start a header (or a body) of the text's own.
        if (key.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
            DebugConsole->Output("http_request: the header \"%s\" holds a line break\n", key.c_str());
            return nullptr;
        }
        // The name must match exactly, capitals included. strtoll reads leading digits, so "12"
        // gives 12 and text without a number gives 0. The entry still goes into the header text
        // like the others.
        if (contentLength != nullptr && key == "Content-Length")
            *contentLength = strtoll(value.c_str(), nullptr, 10);
        text += key + ": " + value + "\r\n";
    }
    // An empty map gives an empty string, not null, so null always means refusal. The caller frees
    // the text with MemFree.
    return CopyText(text.c_str(), text.size());
}

void Http_LogError(const char* message)
{
    DebugConsole->Output("%s\n", message);
}

void Http_SetRequestError(const char* message, HTTP_REQ_CONTEXT_WIN32* request)
{
    // The buffer is allocated at the first error and reused afterwards, so a later message
    // replaces the earlier one. Longer messages are cut to 511 characters and the zero byte.
    if (request->errorText == nullptr)
        request->errorText = static_cast<char*>(MEM_ALLOC(kErrorTextSize));
    snprintf(request->errorText, kErrorTextSize, "%s", message);
}

int32_t Http_CompleteToString(HTTP_REQ_CONTEXT* request, void*, int32_t* mapId)
{
    const auto received = static_cast<size_t>(request->bytesReceived.load());
    // The data block has no terminator, so the body is copied to gain one before it goes into the
    // map as text. The copy is freed once the map is made.
    char* text = CopyText(received > 0 ? reinterpret_cast<const char*>(request->data) : "", received);
    *mapId = DsMap_CreateWithEntries(6, "id", static_cast<double>(request->id), nullptr, "url", 0.0,
                                     request->url != nullptr ? request->url : "", "result", 0.0, text, "http_status",
                                     static_cast<double>(request->httpStatus.load()), nullptr, "response_headers",
                                     static_cast<double>(request->responseHeaders), nullptr, "status",
                                     BodyStatus(request), nullptr);
    MemFree(text);
    return ASYNC_EV_HTTP;
}

int32_t Http_CompleteToFile(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId)
{
    const char* name = static_cast<const char*>(userData);
    const auto* http = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(request);
    const auto received = static_cast<size_t>(request->bytesReceived.load());
    // A body that overflowed is not written at all, and the event then reports -1. An empty body
    // is passed on as null with length 0.
    const bool written =
        !http->overflow && LoadSave_WriteSaveFile(name, received > 0 ? request->data : nullptr, received);
    char path[1024];
    // "result" is the full save-area path; if that cannot be formed, the name as the script gave
    // it is used, cut to fit.
    if (!LoadSave_SavePath(path, sizeof path, name))
        snprintf(path, sizeof path, "%s", name);
    *mapId = DsMap_CreateWithEntries(6, "id", static_cast<double>(request->id), nullptr, "url", 0.0,
                                     request->url != nullptr ? request->url : "", "result", 0.0, path, "http_status",
                                     static_cast<double>(request->httpStatus.load()), nullptr, "response_headers",
                                     static_cast<double>(request->responseHeaders), nullptr, "status",
                                     written ? 0.0 : -1.0, nullptr);
    return ASYNC_EV_HTTP;
}

int32_t Http_CompleteToBuffer(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId)
{
    const auto* target = static_cast<const HttpBufferTarget*>(userData);
    Buffer_Standard* buffer = Buffer_Get(target->index);
    const int64_t received = request->bytesReceived.load();
    double result = -1;
    double status = BodyStatus(request);
    // Comparing the pointer as well as the index catches an index that now names another buffer.
    // In both cases "result" and "status" stay -1 and no buffer is touched.
    if (buffer == nullptr || buffer != target->buffer) {
        status = -1;
    } else {
        // Without a body nothing is copied, and the position (0, where a
        // request into a buffer starts) is the result all the same.
        if (status == 0) {
            const int64_t start = buffer->Tell();
            // The casts to 32 bits lose nothing in the length: HTTP_MAX_BODY is 268435456, well
            // below the 32-bit limit.
            const int32_t end = Buffer_CopyMemoryToBuffer(buffer, request->data, static_cast<int32_t>(received), 0, -1,
                                                          static_cast<int32_t>(start), true, false, false);
            if (end >= 0)
                buffer->Seek(BUFFER_SEEK_START, end);
            else
                status = -1;
        }
        // The result is the position after the copy, so the script learns where the received bytes
        // end.
        result = static_cast<double>(buffer->Tell());
    }
    *mapId = DsMap_CreateWithEntries(8, "id", static_cast<double>(request->id), nullptr, "url", 0.0,
                                     request->url != nullptr ? request->url : "", "result", result, nullptr,
                                     "http_status", static_cast<double>(request->httpStatus.load()), nullptr,
                                     "response_headers", static_cast<double>(request->responseHeaders), nullptr,
                                     "contentLength", static_cast<double>(received), nullptr, "sizeDownloaded",
                                     static_cast<double>(received), nullptr, "status", status, nullptr);
    return ASYNC_EV_HTTP;
}

void Http_FreeUserData(HTTP_REQ_CONTEXT* request)
{
    MemFree(request->userData);
    request->userData = nullptr;
}

// The buffer is looked up now, while the index still names the one the script meant. The target
// goes to Http_FreeUserData through the request, or is freed by the caller when no request is
// made.
HttpBufferTarget* Http_NewBufferTarget(int32_t index)
{
    auto* target = static_cast<HttpBufferTarget*>(MEM_ALLOC(sizeof(HttpBufferTarget)));
    target->index = index;
    target->buffer = Buffer_Get(index);
    return target;
}

void Http_Shutdown()
{
    // All abort flags are set before the first join, so the exchanges wind down side by side
    // instead of one after another.
    for (int i = 0; i < s_running; ++i)
        s_threads[i].request->abort.store(true);
    for (int i = 0; i < s_running; ++i)
        HostThread_Join(&s_threads[i].thread);
    s_running = 0;
}
