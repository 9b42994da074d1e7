// Sprites and backgrounds from addresses (see ImageDownload.h).
#include "data/ImageDownload.h"

#include <strings.h>

#include <climits>

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/DataServices.h"
#include "data/Sprite.h"
#include "data/SpriteFile.h"
#include "data/SpriteFunctions.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "ds/DsMap.h"

namespace {

// The asynchronous event an image download raises ("Image Loaded").
constexpr int32_t kImageLoadedEvent = 60;

}  // namespace

// Loads sprites and backgrounds over HTTP into slots chosen beforehand. An address is told by its
// prefix, in either letter case; ImageDownload_Start then hands a heap copy of the settings to the
// HTTP layer, and ImageDownload_Complete later builds the result map and fills the slot from the
// received bytes. ImageDownload_Free releases the record after a successful start.
bool ImageDownload_IsAddress(const char* name)
{
    return name != nullptr && (strncasecmp(name, "http://", 7) == 0 || strncasecmp(name, "https://", 8) == 0);
}

bool ImageDownload_Start(const char* url, const ImageDownload& settings)
{
    auto* download = new ImageDownload(settings);
    if (g_DataServices.httpGetImage(url, download))
        return true;
    // A failed start leaves the record with this function, so it is freed at once.
    delete download;
    return false;
}

int32_t ImageDownload_Complete(const ImageDownload* download, const char* url, int32_t httpStatus, const uint8_t* data,
                               int64_t size, int32_t* mapId)
{
    *mapId = DsMap_CreateWithEntries(
        4, "filename", 0.0, url != nullptr ? url : "", "id", static_cast<double>(download->index), nullptr,
        "http_status", static_cast<double>(httpStatus), nullptr, "status", size > 0 ? 0.0 : -1.0, nullptr);
    // The map already exists, so a failed download still reports its event. "status" follows the
    // size alone: a 404 with a 500-byte body gives status 0, yet nothing is loaded.
    if (httpStatus != 200 || data == nullptr || size <= 0 || size > INT32_MAX)
        return kImageLoadedEvent;
    const auto bytes = static_cast<int32_t>(size);
    if (download->target == IMAGE_DOWNLOAD_SPRITE) {
        // Looked up again by index, since the slot may have been emptied while the download ran.
        CSprite* sprite = Sprite_Get(download->index);
        if (sprite == nullptr)
            return kImageLoadedEvent;
        if (!SpriteFile_LoadData(sprite, data, bytes, download->frames, download->precise, download->transparent,
                                 download->smooth, download->xOrigin, download->yOrigin, !download->transparent))
            DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url != nullptr ? url : "");
        // Reached after a failed decode too.
        Sprite_RefreshInstanceBoxes(download->index);
    } else if (CBackground* background = Background_Get(download->index)) {
        background->LoadFromData(url, data, bytes, download->transparent, download->smooth, download->preload,
                                 !download->transparent);
    }
    return kImageLoadedEvent;
}

void ImageDownload_Free(ImageDownload* download)
{
    delete download;
}
