// Images downloaded for the sprite and background tables (see Http.h).
#include "data/ImageDownload.h"
#include "net/Http.h"

namespace {

int32_t CompleteImage(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId)
{
    const auto* http = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(request);
    // A body cut off at the size limit is no image.
    const int64_t received = http->overflow ? 0 : request->bytesReceived.load();
    return ImageDownload_Complete(static_cast<const ImageDownload*>(userData), request->url, request->httpStatus.load(),
                                  received > 0 ? request->data : nullptr, received, mapId);
}

void FreeImage(HTTP_REQ_CONTEXT* request)
{
    ImageDownload_Free(static_cast<ImageDownload*>(request->userData));
    request->userData = nullptr;
}

}  // namespace

bool Http_GetImage(const char* url, ImageDownload* download)
{
    return Http_Get(url, 0, CompleteImage, FreeImage, download);
}
