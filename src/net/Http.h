// HTTP requests: the three starters (a GET, a form POST, any method with
// header text and a body), one worker thread per request with at most 8 at
// once (the rest wait, oldest first), the poll that finishes the records of
// ended threads, and the completions that turn a finished request into the
// map of an HTTP event (kind 62). The exchange itself is host/HostHttp.h.
//
// Invariants:
// - A request's thread writes only its own record: the statuses 3, 5 and
//   6, the HTTP status, the lengths (atomics the main thread reads for
//   progress events), the raw header text, the data block and the error
//   text. The main thread reads the last three only after the poll has
//   seen the thread end and joined it.
// - The thread table, the waiting queue, the poll and every completion are
//   main-thread only.
// - A body never exceeds HTTP_MAX_BODY bytes: a longer one ends the
//   exchange, and its event says "status" -1.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "host/HostHttp.h"
#include "host/HostThread.h"
#include "net/Async.h"

constexpr int HTTP_MAX_THREADS = 8;
constexpr int64_t HTTP_DATA_START = 131072;
constexpr int64_t HTTP_MAX_BODY = int64_t{256} << 20;

// Statuses of an HTTP record beyond the common ones.
enum HttpStatus : int32_t {
    HTTP_OPENED = 5,       // opened as a GET, or by the form POST
    HTTP_OPENED_POST = 6,  // opened by the general starter with "POST"
    HTTP_WAIT_POST = 8,
    HTTP_WAIT_GET = 9,
    HTTP_WAIT_REQUEST = 10,
};

struct ImageDownload;

class HTTP_REQ_CONTEXT_WIN32 : public HTTP_REQ_CONTEXT, public IHostHttpSink {
public:
    HTTP_REQ_CONTEXT_WIN32(const char* url, AsyncCompleteFn complete, AsyncRequestFn cleanUp, void* userData);
    ~HTTP_REQ_CONTEXT_WIN32() override;

    // Puts the body into the data block (a longer body gets a block of its
    // own length).
    void SetBody(const void* bytes, int64_t length);
    // Parses the raw header text into the response-header map: one string
    // entry per "Name: value" line, the first of two equal names kept.
    void SetResponseHeaders(const char* rawHeaders);

    void Response(int status, const char* rawHeaders, size_t headerLength, int64_t announced) override;
    bool Body(const void* bytes, size_t count) override;

    int64_t bodyLength = 0;
    // "context: message" of the request's last error; null until one.
    char* errorText = nullptr;
    // The body passed HTTP_MAX_BODY (or no memory for it).
    bool overflow = false;
    std::string rawHeaders;
    std::atomic<bool> ended{false};
    std::atomic<bool> abort{false};
};

class HTTP_REQ_CONTEXT_FULL : public HTTP_REQ_CONTEXT_WIN32 {
public:
    HTTP_REQ_CONTEXT_FULL(const char* url, const char* method, const char* headerText, AsyncCompleteFn complete,
                          AsyncRequestFn cleanUp, void* userData);
    ~HTTP_REQ_CONTEXT_FULL() override;

    char* method = nullptr;
    char* headerText = nullptr;
};

// The starters (main thread); each takes its record's id from the counter.
// false when the transport cannot start (the error is printed, nothing is
// made).
bool Http_Get(const char* url, int32_t tag, AsyncCompleteFn complete, AsyncRequestFn cleanUp, void* userData);
bool Http_Post(const char* url, const char* body, AsyncCompleteFn complete, AsyncRequestFn cleanUp, void* userData);
// bodyLength below 0: the body runs to its first zero byte; a null body is
// none.
bool Http_Request(const char* url, const char* method, const char* headerText, const void* body,
                  AsyncCompleteFn complete, AsyncRequestFn cleanUp, void* userData, int64_t bodyLength);

// The download of a sprite or background from an address: a GET whose
// completion loads the image into its slot (ImageDownload_Complete) and
// whose clean-up frees the record. False when the GET cannot start.
bool Http_GetImage(const char* url, ImageDownload* download);

// The thread bodies.
int Http_GetThread(void* request);
int Http_PostThread(void* request);
int Http_RequestThread(void* request);

// False, doing nothing, when 8 threads run; otherwise the thread is started
// and recorded (a thread that cannot be made removes its record, with the
// error on the console) and true.
bool Http_StartRequestThread(HTTP_REQ_CONTEXT_WIN32* request, HostThreadEntry body);
// Finishes the records of ended threads (status 7, errors printed as
// "HttpError:%s\n") and starts waiting requests in freed slots.
void Http_PollRequests();
void Http_StartWaitingRequest();
// The number of request threads running now.
int Http_RunningCount();

// Header text ("Name: value\r\n" per entry, in the map's order) from a
// ds_map; *contentLength the value of a "Content-Length" entry, else -1.
// Null, with the reason on the console, for a map id naming no map, a key
// or value that is neither text nor number, or text holding CR or LF.
char* Http_BuildHeaderText(int32_t mapId, int64_t* contentLength);

// "context: message" on the console, and into the request's error text.
void Http_LogError(const char* message);
void Http_SetRequestError(const char* message, HTTP_REQ_CONTEXT_WIN32* request);

// The completions (kind 62). To a string: the body as "result"; to a file:
// the body written to the save-area name in the user data (a text);
// to a buffer: the body copied into the buffer the user data names.
int32_t Http_CompleteToString(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId);
int32_t Http_CompleteToFile(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId);
int32_t Http_CompleteToBuffer(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId);
// The clean-up of the file and buffer completions: frees their user data.
void Http_FreeUserData(HTTP_REQ_CONTEXT* request);

// The user data of Http_CompleteToBuffer: the buffer's index and the buffer
// it named when the request was made, so that a buffer deleted (or its
// index reused) meanwhile is left alone.
struct HttpBufferTarget {
    int32_t index;
    const void* buffer;
};
HttpBufferTarget* Http_NewBufferTarget(int32_t index);

// Ends every running exchange and joins its thread (shutdown).
void Http_Shutdown();
