// Sprites and backgrounds added from an "http://" or "https://" address: the
// slot is made at once and filled when the download finishes, in the
// asynchronous pass, which raises an "Image Loaded" event (kind 60) with
// the map {"filename", "id", "http_status", "status"}. The download itself
// goes through the HTTP layer above (DataServices::httpGetImage), which
// owns the record from a successful start until its clean-up frees it.
// Main thread only.
#pragma once

#include <cstdint>

enum ImageDownloadTarget : int32_t { IMAGE_DOWNLOAD_SPRITE = 0, IMAGE_DOWNLOAD_BACKGROUND = 1 };

// What a finished download loads, and where.
struct ImageDownload {
    int32_t target = IMAGE_DOWNLOAD_SPRITE;
    int32_t index = -1;
    int32_t frames = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    bool precise = false, transparent = false, smooth = false, preload = false;
};

// Whether the name is an address to download rather than a file.
bool ImageDownload_IsAddress(const char* name);
// Starts the download of the address into the record's slot; false when
// the HTTP layer could not start it.
bool ImageDownload_Start(const char* url, const ImageDownload& settings);
// The completion: the result map into *mapId, the slot loaded from the data
// when the status is 200, data arrived and the slot still holds its asset;
// the event kind (60).
int32_t ImageDownload_Complete(const ImageDownload* download, const char* url, int32_t httpStatus, const uint8_t* data,
                               int64_t size, int32_t* mapId);
void ImageDownload_Free(ImageDownload* download);
