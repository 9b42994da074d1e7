// The store's cloud files, workshop publishing and screenshots (see
// SteamRemoteStorage.h).
#include "platform/SteamRemoteStorage.h"

#include <cstdio>
#include <vector>

#include "console/Console.h"
#include "io/LoadSave.h"
#include "platform/Steam.h"

namespace {

using CRemoteStorageCallResult = CSteamCallResult<StorePublishFileResult, STORE_PUBLISH_FILE_RESULT>;
using CFileShareResultHandler = CSteamResultHandler<StoreFileShareResult, STORE_FILE_SHARE_RESULT>;

// State of the single publish that may run at a time. Steam_RemoteStorage_Publish fills it and
// starts the shares, the last PublishShareResult makes the publish call, and PublishResult ends
// it. The strings are copies because that call comes after Steam_RemoteStorage_Publish has
// returned.
struct PublishState {
    bool inProgress = false;
    bool shareFailed = false;
    int32_t pendingShares = 0;
    std::string file, preview, title, description;
};

PublishState s_publish;
CRemoteStorageCallResult* s_publishResult = nullptr;

// Turns the store's callback into a flag that Steam_Screenshots_TakeRequest polls. The lambda
// captures this, so the object must stay at one address.
class ScreenshotCallbacks {
public:
    bool requested = false;
    CSteamCallback<StoreScreenshotRequested, STORE_SCREENSHOT_REQUESTED> callback{
        [this](const StoreScreenshotRequested&) { requested = true; }};
};

ScreenshotCallbacks* s_screenshots = nullptr;

void PublishResult(const StorePublishFileResult& record, bool ioFailure)
{
    if (record.result == STORE_RESULT_OK && !ioFailure)
        DebugConsole->Output("workshop publish success\n");
    else
        DebugConsole->Output("Error publishing to workshop - error code %d\n", record.result);
    // Cleared on success and failure alike, so the next publish can start.
    s_publish.inProgress = false;
}

// Runs once per share. With a preview pendingShares starts at 2: the first answer makes it 1 and
// returns, the second makes it 0 and goes on. A failure is only noted until then, so inProgress
// keeps a new publish from resetting the count while a share is open.
void PublishShareResult(const StoreFileShareResult& record, bool ioFailure)
{
    if (ioFailure) {
        DebugConsole->Output("File share failed: IO Failure\n");
        s_publish.shareFailed = true;
    } else if (record.result != STORE_RESULT_OK) {
        DebugConsole->Output("File share failed with error: %d\n", record.result);
        s_publish.shareFailed = true;
    } else {
        DebugConsole->Output("File share success\n");
    }
    if (--s_publish.pendingShares > 0)
        return;
    if (s_publish.shareFailed) {
        s_publish.inProgress = false;
        return;
    }
    const uint32_t appId = g_SteamManager->utils != nullptr ? g_SteamManager->utils->GetAppID() : 0;
    uint64_t call = Steam_Storage()->PublishWorkshopFile(s_publish.file.c_str(), s_publish.preview.c_str(), appId,
                                                         s_publish.title.c_str(), s_publish.description.c_str(), 0, 0);
    if (s_publishResult != nullptr)
        s_publishResult->Set(call);
}

}  // namespace

void Steam_RemoteStorage_Init()
{
    // Does nothing on the first call; on a repeated one it keeps the old result object from
    // leaking.
    delete s_publishResult;
    s_publishResult = new CRemoteStorageCallResult(PublishResult);
    s_publish = PublishState();
}

void Steam_RemoteStorage_Shutdown()
{
    delete s_publishResult;
    s_publishResult = nullptr;
    s_publish = PublishState();
}

void Steam_Screenshots_Init()
{
    delete s_screenshots;
    // Made before hooking, so a screenshot request has a receiver from the start.
    s_screenshots = new ScreenshotCallbacks();
    if (g_SteamManager->screenshots != nullptr)
        g_SteamManager->screenshots->HookScreenshots(true);
}

void Steam_Screenshots_Shutdown()
{
    delete s_screenshots;
    s_screenshots = nullptr;
}

int32_t Steam_RemoteStorage_Write(const char* name, const void* data, int32_t size)
{
    IStoreRemoteStorage* storage = Steam_Storage();
    if (storage == nullptr)
        return 0;
    // The stored copy is forgotten before the write, even if the write then fails; the sync
    // platforms are set only after it succeeds.
    storage->FileForget(name);
    if (!storage->FileWrite(name, data, size))
        return 0;
    storage->SetSyncPlatforms(name, -1);
    return 1;
}

// A save file wins over a bundled file of the same name. A path that cannot be built counts as not
// found, so path may be used only when this returns true.
bool Steam_RemoteStorage_FindLocalFile(const char* name, char* path, size_t size)
{
    if (LoadSave_SaveFileExists(name) && LoadSave_SavePath(path, size, name))
        return true;
    return LoadSave_BundleFileExists(name) && LoadSave_BundlePath(path, size, name);
}

int32_t Steam_RemoteStorage_WriteFile(const char* cloudName, const char* localName)
{
    char path[1024];
    if (!Steam_RemoteStorage_FindLocalFile(localName, path, sizeof path)) {
        DebugConsole->Output("Failed to find local file %s\n", localName);
        return 0;
    }
    FILE* file = LoadSave_FOpen(path, "rb");
    if (file == nullptr) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return 0;
    }
    std::vector<char> bytes;
    // Seeking to the end gives the size, so the file must be rewound before reading. The size has
    // to fit int32_t, the type Steam_RemoteStorage_Write takes.
    if (fseek(file, 0, SEEK_END) == 0) {
        long size = ftell(file);
        if (size > 0 && size <= INT32_MAX && fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<size_t>(size));
            // Trims to what was really read: if fread delivers 480 of 500 bytes, 480 are written.
            bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
        }
    }
    fclose(file);
    return Steam_RemoteStorage_Write(cloudName, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Meant for text: the result ends at the first zero byte, and the extra byte in the buffer
// guarantees one. A missing file, an empty one and a short read all return an empty string.
std::string Steam_RemoteStorage_Read(const char* name)
{
    IStoreRemoteStorage* storage = Steam_Storage();
    if (storage == nullptr)
        return "";
    if (!storage->FileExists(name)) {
        DebugConsole->Output("File read failed: file does not exist\n");
        return "";
    }
    const int32_t size = storage->GetFileSize(name);
    if (size <= 0)
        return "";
    std::vector<char> bytes(static_cast<size_t>(size) + 1, '\0');
    if (storage->FileRead(name, bytes.data(), size) < size)
        return "";
    return std::string(bytes.data());
}

// A return of 1 means only that the share was started; its outcome goes to the console.
int32_t Steam_RemoteStorage_Share(const char* name)
{
    IStoreRemoteStorage* storage = Steam_Storage();
    if (!Steam_LoggedOn()) {
        DebugConsole->Output("File share failed: must be logged on\n");
        return 0;
    }
    if (storage == nullptr || !storage->FileExists(name)) {
        DebugConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    DebugConsole->Output("Uploading %s to cloud...\n", name);
    CFileShareResultHandler::Arm(storage->FileShare(name), [](const StoreFileShareResult& record, bool ioFailure) {
        if (ioFailure)
            DebugConsole->Output("File share failed : IO Failure\n");
        else if (record.result != STORE_RESULT_OK)
            DebugConsole->Output("File share failed with error: %d\n", record.result);
        else
            DebugConsole->Output("File share success\n");
    });
    return 1;
}

// Both files must already be in the store's storage. preview must not be null; an empty one means
// there is no preview. The checks come before s_publish is changed, so a refused call leaves a
// running publish alone.
int32_t Steam_RemoteStorage_Publish(const char* file, const char* preview, const char* title, const char* description)
{
    IStoreRemoteStorage* storage = Steam_Storage();
    if (s_publish.inProgress) {
        DebugConsole->Output("Workshop publish already in progress...\n");
        return 0;
    }
    if (storage == nullptr)
        return 0;
    const bool hasPreview = preview[0] != '\0';
    const char* missing = !storage->FileExists(file)                    ? file
                          : hasPreview && !storage->FileExists(preview) ? preview
                                                                        : nullptr;
    if (missing != nullptr) {
        DebugConsole->Output("Write file \"%s\" to remote storage first\n", missing);
        return 0;
    }
    if (!Steam_LoggedOn()) {
        DebugConsole->Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    DebugConsole->Output("workshop publish - uploading to cloud...\n");
    // The state is filled in before the first share is armed, because PublishShareResult counts it
    // down and reads it.
    s_publish.pendingShares = hasPreview ? 2 : 1;
    s_publish.inProgress = true;
    s_publish.shareFailed = false;
    s_publish.file = file;
    s_publish.preview = preview;
    s_publish.title = title;
    s_publish.description = description;
    CFileShareResultHandler::Arm(storage->FileShare(file), PublishShareResult);
    if (hasPreview)
        CFileShareResultHandler::Arm(storage->FileShare(preview), PublishShareResult);
    return 1;
}

// Reads and clears the flag, so several requests between two calls are reported once.
int32_t Steam_Screenshots_TakeRequest()
{
    if (s_screenshots == nullptr || !s_screenshots->requested)
        return 0;
    s_screenshots->requested = false;
    return 1;
}

// Returns -1 when the file is not found or the screenshot interface is absent, otherwise the
// store's own return value.
int64_t Steam_Screenshots_Send(const char* name, int32_t width, int32_t height)
{
    char path[1024];
    if (!Steam_RemoteStorage_FindLocalFile(name, path, sizeof path)) {
        DebugConsole->Output("steam_send_screenshot: failed to find file %s\n", name);
        return -1;
    }
    if (g_SteamManager->screenshots == nullptr)
        return -1;
    return g_SteamManager->screenshots->AddScreenshotToLibrary(path, nullptr, width, height);
}
