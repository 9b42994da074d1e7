// The HTTP built-ins: each gives the id its request takes, or -1 for a URL
// that is missing or neither "http://" nor "https://" (see HttpFunctions.h).
#include "net/HttpFunctions.h"

#include <cstring>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "console/Console.h"
#include "io/LoadSave.h"
#include "net/Http.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

// The URL of argument 0 when it may be requested, else null.
const char* UrlArg(const ScriptValue* args)
{
    const char* url = GetArgString(args, 0);
    if (url == nullptr || (strncmp(url, "http://", 7) != 0 && strncmp(url, "https://", 8) != 0))
        return nullptr;
    return url;
}

void F_HttpGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The refusal value goes in first, so each early return below gives -1.
    Result_SetReal(result, -1);
    const char* url = argCount >= 1 ? UrlArg(args) : nullptr;
    if (url == nullptr)
        return;
    // The id is read before Http_Get, because making the record takes that id from the counter.
    Result_SetReal(result, Async_NextRequestId());
    Http_Get(url, -1, Http_CompleteToString, nullptr, nullptr);
}

void F_HttpGetFile(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    const char* url = argCount >= 2 ? UrlArg(args) : nullptr;
    if (url == nullptr)
        return;
    const char* name = GetArgString(args, 1);
    // The name is checked here so that a bad one is refused at once with -1, before any download
    // starts.
    if (name == nullptr || !LoadSave_SaveNameAllowed(name)) {
        DebugConsole->Output("http_get_file: the file name \"%s\" is not allowed\n", name != nullptr ? name : "");
        return;
    }
    Result_SetReal(result, Async_NextRequestId());
    // The body is written through the save area's rules when it arrives,
    // missing folders made then.
    char* target = VM_StrDup(name);
    if (!Http_Get(url, -1, Http_CompleteToFile, Http_FreeUserData, target))
        MemFree(target);
}

void F_HttpPostString(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    const char* url = argCount >= 2 ? UrlArg(args) : nullptr;
    if (url == nullptr)
        return;
    const char* body = GetArgString(args, 1);
    Result_SetReal(result, Async_NextRequestId());
    Http_Post(url, body != nullptr ? body : "", Http_CompleteToString, nullptr, nullptr);
}

void F_HttpRequest(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    const char* url = argCount >= 4 ? UrlArg(args) : nullptr;
    if (url == nullptr)
        return;
    const char* method = GetArgString(args, 1);
    // Blanks and line breaks are refused because the method stands in the request line, where they
    // separate its parts or end it.
    if (method == nullptr || method[0] == '\0' || strpbrk(method, " \t\r\n") != nullptr) {
        DebugConsole->Output("http_request: \"%s\" is not a method\n", method != nullptr ? method : "");
        return;
    }
    int64_t contentLength = -1;
    // Null means the map was refused and the reason printed. From here on each path must free
    // headers; the request keeps its own copy, so this can happen right after the start.
    char* headers = Http_BuildHeaderText(GetArgInt32(args, 2), &contentLength);
    if (headers == nullptr)
        return;
    const ScriptValue& bodyArg = args[3];
    if (bodyArg.Kind() == KIND_STRING) {
        const char* body = GetArgString(args, 3);
        Result_SetReal(result, Async_NextRequestId());
        // The text is copied into the record before Http_Request returns, so the argument need not
        // outlive the call.
        Http_Request(url, method, headers, body != nullptr ? body : "", Http_CompleteToString, nullptr, nullptr,
                     body != nullptr ? static_cast<int64_t>(strlen(body)) : 0);
        MemFree(headers);
        return;
    }
    const int32_t index = GetArgInt32(args, 3);
    const Buffer_Standard* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        DebugConsole->Output("http_request: the body is neither text nor a buffer (%d)\n", index);
        MemFree(headers);
        return;
    }
    Result_SetReal(result, Async_NextRequestId());
    // The position decides the buffer's role: anything but 0 means it holds a body to send, and 0
    // means it is empty and receives the response.
    if (buffer->Tell() != 0) {
        // The body is the buffer's written bytes: as many as the
        // Content-Length header says, else up to the first zero byte, and
        // never more than were written.
        const auto used = static_cast<int64_t>(buffer->UsedSize());
        const uint8_t* bytes = buffer->Data();
        // With the bytes "abc", zero, "x" and no Content-Length, the length is 3. With a
        // Content-Length of 10 and 4 bytes used, the limit below brings it to 4, so no byte past
        // the written ones is read.
        int64_t length = contentLength;
        if (length < 0) {
            const void* zero = memchr(bytes, 0, static_cast<size_t>(used));
            length = zero != nullptr ? static_cast<const uint8_t*>(zero) - bytes : used;
        }
        if (length > used)
            length = used;
        Http_Request(url, method, headers, bytes, Http_CompleteToString, nullptr, nullptr, length);
    } else {
        // Remembers the buffer's index and identity, not its memory, so the script may delete the
        // buffer while the request runs.
        HttpBufferTarget* target = Http_NewBufferTarget(index);
        if (!Http_Request(url, method, headers, nullptr, Http_CompleteToBuffer, Http_FreeUserData, target, 0))
            MemFree(target);
    }
    MemFree(headers);
}

// Reports an empty result whatever was set, since the setter below stores nothing.
void F_HttpGetRequestCrossorigin(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_TakeText(result, nullptr);
}

void F_HttpSetRequestCrossorigin(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*) {}

}  // namespace

void HttpFunctions_Register()
{
    // The first number in each of the four request rows equals the argument count its function
    // checks, such as 4 for http_request. Change both together.
    static const BuiltinRow kRows[] = {
        {"http_get", F_HttpGet, 1, 0},
        {"http_get_file", F_HttpGetFile, 2, 0},
        {"http_post_string", F_HttpPostString, 2, 0},
        {"http_request", F_HttpRequest, 4, 0},
        {"http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0, 0},
        {"http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
