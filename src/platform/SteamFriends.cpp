// The store's overlay state: the client says when its overlay opens and
// closes over the game.
#include "console/Console.h"
#include "platform/Steam.h"
#include "platform/SteamFriends.h"

namespace {

class CSteamFriendsCallbacks {
public:
    bool overlayActive = false;
    CSteamCallback<StoreOverlayActivated, STORE_OVERLAY_ACTIVATED> overlay{[this](const StoreOverlayActivated& record) {
        overlayActive = record.active != 0;
        DebugConsole->Output(overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }};
};

CSteamFriendsCallbacks* s_callbacks = nullptr;

}  // namespace

void Steam_Friends_Init()
{
    delete s_callbacks;
    s_callbacks = new CSteamFriendsCallbacks();
}

void Steam_Friends_Shutdown()
{
    delete s_callbacks;
    s_callbacks = nullptr;
}

bool Steam_Friends_OverlayActive()
{
    return s_callbacks != nullptr && s_callbacks->overlayActive;
}
