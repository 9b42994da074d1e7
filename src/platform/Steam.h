// The store layer: the game's connection to the store platform's client
// (host/StoreApi.h), made once at start-up when the data file names a store
// application id, the interfaces it hands out, the callback run once per
// step and the shutdown. Every steam_* built-in asks Steam_IsInitialised
// first and answers a fixed value when the store is not running; the game
// runs the same either way.
//
// Results reach scripts as asynchronous events of kind 69 with a map whose
// "event_type" names the result; every result routine runs inside the
// client's callback run, which Steam_Tick drives.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "host/StoreApi.h"

// The interfaces, in the order they are asked for; the first nineteen are
// cleared by the constructor (the last is set only by Init), and only the
// user, friends, utils, user-stats, apps, remote-storage, screenshots and
// content interfaces are called.
class CSteamManager {
public:
    CSteamManager();
    // True when all twenty interfaces were obtained; stops at the first
    // missing one.
    bool Init();

    IStoreUser* user;
    IStoreFriends* friends;
    IStoreUtils* utils;
    void* matchmaking;
    IStoreUserStats* userStats;
    IStoreApps* apps;
    void* matchmakingServers;
    void* networking;
    IStoreRemoteStorage* remoteStorage;
    IStoreScreenshots* screenshots;
    void* http;
    void* unifiedMessages;
    void* controller;
    IStoreUGC* ugc;
    void* appList;
    void* music;
    void* musicRemote;
    void* htmlSurface;
    void* inventory;
    void* video = nullptr;
};

// Null until a start got as far as making it; never deleted.
extern CSteamManager* g_SteamManager;

bool Steam_IsInitialised();
// The interfaces the built-ins call; null before a start got as far as
// making them.
IStoreUser* Steam_User();
IStoreFriends* Steam_Friends();
IStoreUtils* Steam_Utils();
IStoreUserStats* Steam_Stats();
IStoreApps* Steam_Apps();
IStoreRemoteStorage* Steam_Storage();
IStoreUGC* Steam_UGC();
// Whether the store's user is logged on (false before a start).
bool Steam_LoggedOn();
// The start: by the runner, once the game's data (with the header's
// application id) is loaded.
void Steam_Init();
bool LoadSteamLib();
// Once per step after the network update: the client's callbacks, then the
// deferred stats store.
void Steam_Tick();
// At the program's end, after the network shutdown.
void Steam_Shutdown();

// The folder "steam_appid.txt" is written to and the client library is
// looked for in: the program's own folder unless a test set another (null
// puts the program's folder back).
void Steam_SetProgramFolder(const char* folder);
// Tests: forgets a failed start, as a new process would (a failed start is
// otherwise kept for the process's life).
void Steam_ForgetFailedStart();

// The client's registration entry points, for the holders below.
void Steam_RegisterCallback(CStoreCallbackBase* object, int32_t callbackId);
void Steam_UnregisterCallback(CStoreCallbackBase* object);
void Steam_RegisterCallResult(CStoreCallbackBase* object, uint64_t call);
void Steam_UnregisterCallResult(CStoreCallbackBase* object, uint64_t call);

// True when a record's application (or 64-bit game) id is the running one.
bool Steam_IsOwnApp(uint64_t id);
// Posts the map as the next asynchronous pass's event of kind 69.
void Steam_PostEvent(int32_t mapId);

// A handler made for one call and waiting for its result: those still
// waiting when the store shuts down are deleted there.
class CSteamPendingHandler {
public:
    CSteamPendingHandler();
    virtual ~CSteamPendingHandler();
    CSteamPendingHandler(const CSteamPendingHandler&) = delete;
    CSteamPendingHandler& operator=(const CSteamPendingHandler&) = delete;
};

// A callback: registered for its number while it lives.
template <class Record, int32_t Id>
class CSteamCallback : public CStoreCallbackBase {
public:
    explicit CSteamCallback(std::function<void(const Record&)> run) : m_run(std::move(run))
    {
        callbackId = Id;
        Steam_RegisterCallback(this, Id);
    }
    ~CSteamCallback() override { Steam_UnregisterCallback(this); }
    CSteamCallback(const CSteamCallback&) = delete;
    CSteamCallback& operator=(const CSteamCallback&) = delete;
    void Run(const void* record, bool, uint64_t) override { m_run(*static_cast<const Record*>(record)); }

private:
    std::function<void(const Record&)> m_run;
};

// A call result: armed with one call handle at a time; arming it again
// first unregisters the previous handle.
template <class Record, int32_t Id>
class CSteamCallResult : public CStoreCallbackBase {
public:
    using Routine = std::function<void(const Record&, bool ioFailure)>;
    explicit CSteamCallResult(Routine run) : m_run(std::move(run)) { callbackId = Id; }
    ~CSteamCallResult() override { Cancel(); }
    CSteamCallResult(const CSteamCallResult&) = delete;
    CSteamCallResult& operator=(const CSteamCallResult&) = delete;
    void Set(uint64_t call)
    {
        Cancel();
        m_call = call;
        if (call != 0)
            Steam_RegisterCallResult(this, call);
    }
    void Cancel()
    {
        if (m_call != 0)
            Steam_UnregisterCallResult(this, m_call);
        m_call = 0;
    }
    // The routine may delete this holder: it runs from a copy.
    void Run(const void* record, bool ioFailure, uint64_t) override
    {
        m_call = 0;
        Routine run = m_run;
        run(*static_cast<const Record*>(record), ioFailure);
    }

private:
    Routine m_run;
    uint64_t m_call = 0;
};

// A result handler made for one call and deleted after its result: the
// routine runs with the record, then the handler is gone. A call handle of 0
// means no answer will come, so the handler is deleted at once.
template <class Record, int32_t Id>
class CSteamResultHandler : public CStoreCallbackBase, public CSteamPendingHandler {
public:
    using Routine = std::function<void(const Record&, bool ioFailure)>;
    static void Arm(uint64_t call, Routine run)
    {
        if (call == 0)
            return;
        auto* handler = new CSteamResultHandler(std::move(run));
        handler->m_call = call;
        Steam_RegisterCallResult(handler, call);
    }
    ~CSteamResultHandler() override
    {
        if (m_call != 0)
            Steam_UnregisterCallResult(this, m_call);
    }
    void Run(const void* record, bool ioFailure, uint64_t) override
    {
        m_call = 0;
        Routine run = std::move(m_run);
        delete this;
        run(*static_cast<const Record*>(record), ioFailure);
    }

private:
    explicit CSteamResultHandler(Routine run) : m_run(std::move(run)) { callbackId = Id; }
    Routine m_run;
    uint64_t m_call = 0;
};

// The module starts and ends, in the order the start runs them.
void Steam_UserStats_Init();
void Steam_RemoteStorage_Init();
void Steam_Screenshots_Init();
void Steam_Friends_Init();
void Steam_UGC_Init();
void Steam_UserStats_Shutdown();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Shutdown();
void Steam_UGC_Shutdown();
// The deferred stats store, run after the callbacks of a step.
void Steam_UserStats_StoreIfRequested();

// Registers the steam_* built-ins after the start.
void SteamFunctions_Register();
