// The store layer's start, per-step work and shutdown (see Steam.h).
#include "platform/Steam.h"

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "data/Header.h"
#include "console/Console.h"
#include "host/FileName.h"
#include "host/HostStore.h"
#include "io/LoadSave.h"
#include "net/Async.h"
#include "platform/ProcessEntry.h"
#include "platform/TimingWait.h"

// Runs the store client's life inside the game: it loads the client library at run time, looks up
// its entry points by name, starts it, fetches its interfaces, and undoes all this at the end.
// Steam_Init drives the start through LoadSteamLib, _steamInit and CSteamManager::Init, and a
// failure is remembered so that later calls do not try again. Once the start has succeeded,
// Steam_Tick runs the client's callbacks, and results arrive only there. The register and
// unregister wrappers go through the entry-point pointers, which are null whenever the library is
// not loaded, so holders may outlive the store.
CSteamManager* g_SteamManager = nullptr;

namespace {

bool g_bSteamInitialised = false;
bool s_startFailed = false;
// Points only at string literals, so nothing is freed. Steam_Init prints it once the start has
// failed.
const char* s_errorText = nullptr;
// Every living handler that waits for one result, in order of creation. The constructor and
// destructor of CSteamPendingHandler keep the list, so an entry never outlives its object.
std::vector<CSteamPendingHandler*> s_pendingHandlers;
std::string s_programFolder;
bool s_programFolderSet = false;

// The library and its entry points.
void* s_library = nullptr;
// Collects misses over a whole run of FindEntry calls; LoadSteamLib clears it before the first
// lookup and reads it after the last.
bool s_entryMissing = false;
// Although never called, it is still required: a library without this name fails LoadSteamLib like
// any other miss.
StoreInitFn SteamAPI_Init = nullptr;  // looked up, never called
StoreInitFn SteamAPI_InitSafe = nullptr;
StoreClientFn SteamClient = nullptr;
StoreVoidFn SteamAPI_RunCallbacks = nullptr;
StoreVoidFn SteamAPI_Shutdown = nullptr;
StoreHandleFn SteamAPI_GetHSteamUser = nullptr;
StoreHandleFn SteamAPI_GetHSteamPipe = nullptr;
StoreRegisterCallbackFn SteamAPI_RegisterCallback = nullptr;
StoreUnregisterCallbackFn SteamAPI_UnregisterCallback = nullptr;
StoreCallResultFn SteamAPI_RegisterCallResult = nullptr;
StoreCallResultFn SteamAPI_UnregisterCallResult = nullptr;

// Looks one name up and stores the address with the slot's own function type. A miss leaves the
// slot null and sets s_entryMissing instead of stopping, so one failed start logs every missing
// name.
template <typename Fn>
void FindEntry(const char* name, Fn* slot)
{
    int error = 0;
    void* address = HostStore_Find(s_library, name, &error);
    *slot = reinterpret_cast<Fn>(address);
    if (address == nullptr) {
        DebugConsole->Output("ERROR: Failed to find function %s error %d\n", name, error);
        s_entryMissing = true;
    }
}

// The pointers lead into the library, so all of them are nulled with it. The Steam_Register and
// Steam_Unregister wrappers test them for null, which turns a late call from a holder's destructor
// into a no-op.
void FreeLibrary()
{
    HostStore_Close(s_library);
    s_library = nullptr;
    SteamAPI_Init = SteamAPI_InitSafe = nullptr;
    SteamClient = nullptr;
    SteamAPI_RunCallbacks = SteamAPI_Shutdown = nullptr;
    SteamAPI_GetHSteamUser = SteamAPI_GetHSteamPipe = nullptr;
    SteamAPI_RegisterCallback = nullptr;
    SteamAPI_UnregisterCallback = nullptr;
    SteamAPI_RegisterCallResult = SteamAPI_UnregisterCallResult = nullptr;
}

// Worked out on first use and then kept, until Steam_SetProgramFolder replaces it or clears the
// flag.
const std::string& ProgramFolder()
{
    if (!s_programFolderSet) {
        s_programFolder = FileName_GetDir(GetExecutablePath());
        s_programFolderSet = true;
    }
    return s_programFolder;
}

// The client's warnings are its own text, never a format.
void WarningHook(int32_t, const char* text)
{
    DebugConsole->Output("%s", text != nullptr ? text : "");
}

// Needs the entry points from LoadSteamLib. Only a refusal by SteamAPI_InitSafe fails the start.
// The interfaces are fetched before the module starts run, and the initialised flag is set last,
// so Steam_IsInitialised still answers false while the modules start.
bool _steamInit()
{
    DebugConsole->Output("Steam - SteamAPI_InitSafe\n");
    if (!SteamAPI_InitSafe()) {
        DebugConsole->Output("SteamAPI_InitSafe() failed\n");
        s_errorText = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return false;
    }
    // Made once for the process: a later start fills it anew.
    if (g_SteamManager == nullptr)
        g_SteamManager = new CSteamManager();
    else
        *g_SteamManager = CSteamManager();
    // A missing interface leaves its slot null: the built-ins that need it
    // answer their not-running values.
    g_SteamManager->Init();
    DebugConsole->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    if (IStoreClient* client = SteamClient())
        client->SetWarningMessageHook(WarningHook);
    DebugConsole->Output("Steam - Steam_UserStats_Init()\n");
    Steam_UserStats_Init();
    DebugConsole->Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    DebugConsole->Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    DebugConsole->Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    DebugConsole->Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    g_bSteamInitialised = true;
    DebugConsole->Output("g_bSteamInitialised being set to true");
    return true;
}

}  // namespace

CSteamPendingHandler::CSteamPendingHandler()
{
    s_pendingHandlers.push_back(this);
}

// A handler that got its result deletes itself and leaves the list here, so Steam_Shutdown finds
// only those still waiting.
CSteamPendingHandler::~CSteamPendingHandler()
{
    s_pendingHandlers.erase(std::remove(s_pendingHandlers.begin(), s_pendingHandlers.end(), this),
                            s_pendingHandlers.end());
}

// Starts every slot at null, video through its initialiser in the class, so the slots Init does
// not reach stay null.
CSteamManager::CSteamManager()
    : user(nullptr), friends(nullptr), utils(nullptr), matchmaking(nullptr), userStats(nullptr), apps(nullptr),
      matchmakingServers(nullptr), networking(nullptr), remoteStorage(nullptr), screenshots(nullptr), http(nullptr),
      unifiedMessages(nullptr), controller(nullptr), ugc(nullptr), appList(nullptr), music(nullptr),
      musicRemote(nullptr), htmlSurface(nullptr), inventory(nullptr)
{
}

// The && chain asks strictly in order and stops at the first null. If "SteamController003" were
// missing, user to unifiedMessages would be set while controller, ugc and all later slots stayed
// null, so Steam_UGC() would give null though Steam_Stats() still worked.
bool CSteamManager::Init()
{
    IStoreClient* client = SteamClient();
    if (client == nullptr)
        return false;
    const int32_t userHandle = SteamAPI_GetHSteamUser();
    const int32_t pipe = SteamAPI_GetHSteamPipe();
    // Each interface in turn; the first missing one ends the walk.
    auto get = [&](int32_t userPart, const char* version, auto** slot) {
        // The version string selects the layout of the object returned, so it must agree with the
        // interface type declared for that slot.
        void* found = client->GetInterface(userPart, pipe, version);
        *slot = static_cast<std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>>(found);
        return found != nullptr;
    };
    return get(userHandle, "SteamUser018", &user) && get(userHandle, "SteamFriends015", &friends) &&
           get(0, "SteamUtils007", &utils) && get(userHandle, "SteamMatchMaking009", &matchmaking) &&
           get(userHandle, "SteamMatchMakingServers002", &matchmakingServers) &&
           get(userHandle, "STEAMUSERSTATS_INTERFACE_VERSION011", &userStats) &&
           get(userHandle, "STEAMAPPS_INTERFACE_VERSION007", &apps) &&
           get(userHandle, "SteamNetworking005", &networking) &&
           get(userHandle, "STEAMREMOTESTORAGE_INTERFACE_VERSION013", &remoteStorage) &&
           get(userHandle, "STEAMSCREENSHOTS_INTERFACE_VERSION002", &screenshots) &&
           get(userHandle, "STEAMHTTP_INTERFACE_VERSION002", &http) &&
           get(userHandle, "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", &unifiedMessages) &&
           get(userHandle, "SteamController003", &controller) &&
           get(userHandle, "STEAMUGC_INTERFACE_VERSION007", &ugc) &&
           get(userHandle, "STEAMAPPLIST_INTERFACE_VERSION001", &appList) &&
           get(userHandle, "STEAMMUSIC_INTERFACE_VERSION001", &music) &&
           get(userHandle, "STEAMMUSICREMOTE_INTERFACE_VERSION001", &musicRemote) &&
           get(userHandle, "STEAMHTMLSURFACE_INTERFACE_VERSION_003", &htmlSurface) &&
           get(userHandle, "STEAMINVENTORY_INTERFACE_V001", &inventory) &&
           get(userHandle, "STEAMVIDEO_INTERFACE_V001", &video);
}

// The test for a running store. A non-null g_SteamManager does not prove it, as the manager is
// kept after a shutdown.
bool Steam_IsInitialised()
{
    return g_bSteamInitialised;
}

// clang-format off
IStoreUser* Steam_User() { return g_SteamManager != nullptr ? g_SteamManager->user : nullptr; }
IStoreFriends* Steam_Friends() { return g_SteamManager != nullptr ? g_SteamManager->friends : nullptr; }
IStoreUtils* Steam_Utils() { return g_SteamManager != nullptr ? g_SteamManager->utils : nullptr; }
IStoreUserStats* Steam_Stats() { return g_SteamManager != nullptr ? g_SteamManager->userStats : nullptr; }
IStoreApps* Steam_Apps() { return g_SteamManager != nullptr ? g_SteamManager->apps : nullptr; }
IStoreRemoteStorage* Steam_Storage() { return g_SteamManager != nullptr ? g_SteamManager->remoteStorage : nullptr; }
IStoreUGC* Steam_UGC() { return g_SteamManager != nullptr ? g_SteamManager->ugc : nullptr; }
// clang-format on

bool Steam_LoggedOn()
{
    return Steam_User() != nullptr && Steam_User()->BLoggedOn();
}

// Null clears the flag, so the next ProgramFolder call works the program's own folder out again.
void Steam_SetProgramFolder(const char* folder)
{
    s_programFolderSet = folder != nullptr;
    s_programFolder = folder != nullptr ? folder : "";
}

void Steam_ForgetFailedStart()
{
    s_startFailed = false;
    s_errorText = nullptr;
}

// Fails when the library does not open or when any entry point is missing. In the second case the
// library is still open on return; Steam_Init closes it through FreeLibrary.
bool LoadSteamLib()
{
    int error = 0;
    s_library = HostStore_Open(ProgramFolder().c_str(), &error);
    if (s_library == nullptr) {
        DebugConsole->Output("ERROR: Failed to load steam_api.dll error %d\n", error);
        s_errorText = "Error loading steam_api.dll";
        return false;
    }
    s_entryMissing = false;
    FindEntry("SteamAPI_Init", &SteamAPI_Init);
    FindEntry("SteamAPI_InitSafe", &SteamAPI_InitSafe);
    FindEntry("SteamClient", &SteamClient);
    FindEntry("SteamAPI_RunCallbacks", &SteamAPI_RunCallbacks);
    FindEntry("SteamAPI_Shutdown", &SteamAPI_Shutdown);
    FindEntry("SteamAPI_GetHSteamUser", &SteamAPI_GetHSteamUser);
    FindEntry("SteamAPI_GetHSteamPipe", &SteamAPI_GetHSteamPipe);
    FindEntry("SteamAPI_RegisterCallback", &SteamAPI_RegisterCallback);
    FindEntry("SteamAPI_UnregisterCallback", &SteamAPI_UnregisterCallback);
    FindEntry("SteamAPI_RegisterCallResult", &SteamAPI_RegisterCallResult);
    FindEntry("SteamAPI_UnregisterCallResult", &SteamAPI_UnregisterCallResult);
    if (s_entryMissing) {
        s_errorText = "Failed to find steam api functions";
        return false;
    }
    return true;
}

void Steam_Init()
{
    // A failed start blocks a new one just as a running store does, and both give the same
    // message.
    if (g_bSteamInitialised || s_startFailed) {
        DebugConsole->Output("Steam already initialised\n");
        return;
    }
    // No application id means no store: this returns without marking a failure, so a later call
    // can still start it.
    const int32_t appId = Header.steamAppId;
    if (appId == 0)
        return;
    char path[1024];
    snprintf(path, sizeof path, "%s/steam_appid.txt", ProgramFolder().c_str());
    DebugConsole->Output("steamfile:%s\n", path);
    // Written before the library starts, since the client library can take the application id from
    // this file. It holds the bare number, 480 as "480" with no line end. Failing to write it does
    // not stop the start.
    if (FILE* file = LoadSave_FOpen(path, "wb")) {
        fprintf(file, "%d", appId);
        fclose(file);
    } else {
        DebugConsole->Output("Failed to open %s\n", path);
    }
    DebugConsole->Output("Steam_Init\n");
    const bool loaded = LoadSteamLib();
    if (loaded) {
        const bool started = _steamInit();
        DebugConsole->Output("Steam_Init\n");
        if (started) {
            DebugConsole->Output("LoadSteamLib and _steamInit both ok\n");
            return;
        }
    } else {
        DebugConsole->Output("Failed LoadSteamLib() call: %s\n", s_errorText);
    }
    // Reached from both failures, of the load and of the client's start, so the library is closed
    // in either case.
    s_startFailed = true;
    if (s_errorText != nullptr)
        DebugConsole->Output("SteamInit failed: %s\n", s_errorText);
    else
        DebugConsole->Output("SteamInit failed with no msg\n");
    FreeLibrary();
}

void Steam_Tick()
{
    if (!g_bSteamInitialised)
        return;
    // Result routines run inside this call. The stats store comes after it, so a store requested
    // by a callback goes out in the same step.
    SteamAPI_RunCallbacks();
    Steam_UserStats_StoreIfRequested();
}

// The order matters: modules end and waiting handlers are deleted while the entry points still
// work, because a handler's destructor unregisters its call. Then the client shuts down, and only
// then is the library holding that code closed. Deleting the last handler also removes it from the
// list, which is what ends the loop.
void Steam_Shutdown()
{
    if (!g_bSteamInitialised) {
        ReleaseConsole->Output("Not shutting down steam as it is not initialised\n");
        return;
    }
    ReleaseConsole->Output("Steam_Shutdown1\n");
    Steam_UserStats_Shutdown();
    ReleaseConsole->Output("Steam_Shutdown2\n");
    Steam_RemoteStorage_Shutdown();
    ReleaseConsole->Output("Steam_Shutdown3\n");
    Steam_Screenshots_Shutdown();
    ReleaseConsole->Output("Steam_Shutdown4\n");
    Steam_Friends_Shutdown();
    ReleaseConsole->Output("Steam_Shutdown5\n");
    Steam_UGC_Shutdown();
    // No answer comes after the client's shutdown: the handlers still
    // waiting for one go with it.
    while (!s_pendingHandlers.empty())
        delete s_pendingHandlers.back();
    ReleaseConsole->Output("Steam_Shutdown6\n");
    SteamAPI_Shutdown();
    ReleaseConsole->Output("Steam_Shutdown7\n");
    g_bSteamInitialised = false;
    ReleaseConsole->Output("Steam_Shutdown8\n");
    FreeLibrary();
    ReleaseConsole->Output("Steam_Shutdown9\n");
    // The client finishes its own work after its shutdown.
    Timing_Wait(1000000);
}

// Without a loaded library nothing is registered, and nothing is remembered to register later.
void Steam_RegisterCallback(CStoreCallbackBase* object, int32_t callbackId)
{
    if (SteamAPI_RegisterCallback != nullptr)
        SteamAPI_RegisterCallback(object, callbackId);
}

void Steam_UnregisterCallback(CStoreCallbackBase* object)
{
    if (SteamAPI_UnregisterCallback != nullptr)
        SteamAPI_UnregisterCallback(object);
}

void Steam_RegisterCallResult(CStoreCallbackBase* object, uint64_t call)
{
    if (SteamAPI_RegisterCallResult != nullptr)
        SteamAPI_RegisterCallResult(object, call);
}

void Steam_UnregisterCallResult(CStoreCallbackBase* object, uint64_t call)
{
    if (SteamAPI_UnregisterCallResult != nullptr)
        SteamAPI_UnregisterCallResult(object, call);
}

// Any set bit in the upper half rejects the id before the comparison. With 480 running, 480
// matches, but 4294967776 (2^32 + 480) does not, though its low 32 bits are also 480.
bool Steam_IsOwnApp(uint64_t id)
{
    return g_SteamManager != nullptr && g_SteamManager->utils != nullptr && (id >> 32) == 0 &&
           static_cast<uint32_t>(id) == g_SteamManager->utils->GetAppID();
}

void Steam_PostEvent(int32_t mapId)
{
    Async_PostEvent(mapId, ASYNC_EV_STEAM);
}
