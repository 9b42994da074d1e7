// The store's stats and achievements (see SteamUserStats.h).
#include "platform/SteamUserStats.h"

#include "console/Console.h"
#include "platform/Steam.h"
#include "platform/SteamLeaderboards.h"

namespace {

// Loads the user's stats at start and sends changes back in batches. Steam_UserStats_Init creates
// the callbacks and then requests the stats, and the received callback sets s_statsReceived.
// Steam_UserStats_RequestStore only sets a flag, which Steam_UserStats_StoreIfRequested turns into
// one StoreStats call, however many requests came before it.
bool s_statsReceived = false;
bool s_storeRequested = false;

class UserStatCallbacks {
public:
    // Registered in this order: stored, achievement stored, received.
    CSteamCallback<StoreUserStatsStored, STORE_USER_STATS_STORED> stored{[](const StoreUserStatsStored& record) {
        if (!Steam_IsOwnApp(record.gameId))
            return;
        if (record.result == STORE_RESULT_OK)
            DebugConsole->Output("StoreStats - success\n");
        else if (record.result == 8)
            DebugConsole->Output("StoreStats - some failed to validate\n");
        else
            DebugConsole->Output("Error storing stats\n");
    }};
    CSteamCallback<StoreUserAchievementStored, STORE_USER_ACHIEVEMENT_STORED> achievementStored{
        [](const StoreUserAchievementStored& record) {
            if (Steam_IsOwnApp(record.gameId))
                DebugConsole->Output("achievement store SUCCESS\n");
        }};
    CSteamCallback<StoreUserStatsReceived, STORE_USER_STATS_RECEIVED> received{
        [](const StoreUserStatsReceived& record) {
            if (!Steam_IsOwnApp(record.gameId))
                return;
            if (record.result == STORE_RESULT_OK) {
                DebugConsole->Output("Received stats and achievements from Steam\n");
                // Set only on success, so after a failed request stores stay held back.
                s_statsReceived = true;
            } else {
                DebugConsole->Output("RequestStats - failed: %d\n", record.result);
            }
        }};
};

UserStatCallbacks* s_userStatCallbacks = nullptr;

}  // namespace

void Steam_UserStats_Init()
{
    delete s_userStatCallbacks;
    // The callbacks must exist before RequestCurrentStats below, or its answer could find no
    // listener.
    s_userStatCallbacks = new UserStatCallbacks();
    Steam_Leaderboards_Create();
    s_statsReceived = false;
    s_storeRequested = false;
    if (g_SteamManager->userStats != nullptr)
        g_SteamManager->userStats->RequestCurrentStats();
}

void Steam_UserStats_Shutdown()
{
    delete s_userStatCallbacks;
    s_userStatCallbacks = nullptr;
    Steam_Leaderboards_Free();
}

bool Steam_UserStats_Received()
{
    return s_statsReceived;
}

void Steam_UserStats_RequestStore()
{
    s_storeRequested = true;
}

void Steam_UserStats_StoreIfRequested()
{
    // A request made before the stats arrive is not lost: the flag stays set and a later call acts
    // on it.
    if (!s_statsReceived || !s_storeRequested || g_SteamManager->userStats == nullptr)
        return;
    DebugConsole->Output("StoreStats called\n");
    // The flag is cleared only when the store accepts the call, so a refused one is tried again
    // next time.
    if (g_SteamManager->userStats->StoreStats())
        s_storeRequested = false;
}
