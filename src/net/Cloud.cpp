// The cloud requests' completion routine (see Cloud.h).
#include "net/Cloud.h"

#include <cstring>
#include <vector>

#include "ds/DsMap.h"
#include "net/Async.h"

// Turns the finished request's data bytes into the five text or number fields of the cloud event
// map, with the sign of kindFlag choosing which field gets which text. The map's id goes out
// through mapId and the return value names the event kind.
int32_t Cloud_RequestComplete(HTTP_REQ_CONTEXT* request, void*, int32_t* mapId)
{
    // The data with two zero bytes after it, so that both texts end.
    const int64_t size = request->data != nullptr ? request->bytesReceived.load() : 0;
    const size_t length = size > 0 && size <= request->dataCapacity ? static_cast<size_t>(size) : 0;
    std::vector<char> text(length + 2, '\0');
    if (length > 0)
        memcpy(text.data(), request->data, length);
    const char* first = text.data();
    // With the five bytes "ok", zero, "{}", first is "ok" and second starts at offset 3 as "{}".
    // With "ok" alone, second lands on the last padding zero and is empty.
    const char* second = first + strlen(first) + 1;
    const int32_t status = request->kindFlag;
    const char* error = status < 0 ? first : nullptr;
    const char* result = status < 0 ? nullptr : (status == 0 ? second : first);
    const char* description = status == 0 ? first : nullptr;
    *mapId = DsMap_CreateWithEntries(5, "id", static_cast<double>(request->id), nullptr, "status",
                                     static_cast<double>(status), nullptr, "errorString", 0.0, error, "resultString",
                                     0.0, result, "description", 0.0, description);
    return ASYNC_EV_CLOUD;
}
