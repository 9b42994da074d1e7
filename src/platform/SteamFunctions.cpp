// The steam_* built-ins and their registration: the store starts first,
// then the names register in one table. Each built-in asks whether the
// store runs and, when it does not (or the interface it needs is missing),
// answers its fixed not-running value and calls nothing.
#include <string>
#include <vector>

#include "console/Console.h"
#include "ds/DsHelpers.h"
#include "ds/DsMap.h"
#include "net/Async.h"
#include "platform/Steam.h"
#include "platform/SteamFriends.h"
#include "platform/SteamLeaderboards.h"
#include "platform/SteamRemoteStorage.h"
#include "platform/SteamUGC.h"
#include "platform/SteamUserStats.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

namespace {

using Args = ScriptValue*;

// Whether the built-in goes on: not when the store is not running or the
// interface is missing (the result then takes its off value, set by off),
// nor after a report when the caller passed too few arguments.
template <typename SetOff>
bool Go(ScriptValue* result, const void* interface, int argCount, int needed, SetOff off)
{
    // The running check comes before the argument check, so a call with too few arguments while
    // the store is down quietly gets its off value and no report.
    if (!Steam_IsInitialised() || interface == nullptr) {
        // The result has to be set before leaving, since the callers return at once on false and
        // write nothing themselves.
        off(result);
        return false;
    }
    // A built-in may read its arguments by index once this has answered true. On false the result
    // is left as it was, because off has not run.
    return BuiltinApi_ArgsEnough(argCount, needed);
}

// The off value is captured by copy into the small setter that Go calls on failure. The interface
// getter runs in the caller's argument list, before the running check, so a null from it arrives
// here as an ordinary value and is tested in Go.
bool Running(ScriptValue* result, const void* interface, double off, int argCount, int needed)
{
    return Go(result, interface, argCount, needed, [off](ScriptValue* r) { Result_SetReal(r, off); });
}

// For built-ins that answer text: a script sees an empty string when the store is down, not a
// number it would have to tell apart from a name.
bool RunningText(ScriptValue* result, const void* interface, int argCount, int needed)
{
    return Go(result, interface, argCount, needed, [](ScriptValue* r) { SetStringValue(r, ""); });
}

// For ids and handles that need all 64 bits. A real holds whole numbers exactly up to 2^53, about
// 9.0e15, while a Steam id is about 7.6e16, so it would lose its low digits as a real.
bool RunningInt64(ScriptValue* result, const void* interface, int64_t off, int argCount, int needed)
{
    return Go(result, interface, argCount, needed, [off](ScriptValue* r) { Result_SetInt64(r, off); });
}

// A stand-in for built-ins that need no interface of their own.
const void* const kAny = &kAny;

// ---- User, application, overlay

void F_SteamInitialised(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // Asks the store state directly and skips Go, because "not running" is itself the answer here:
    // 0, not an off value.
    Result_SetReal(result, Steam_IsInitialised() ? 1 : 0);
}

void F_SteamGetAppId(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    // The off value -1 cannot be mistaken for an application id, which is unsigned.
    if (Running(result, Steam_Utils(), -1, argCount, 0))
        Result_SetReal(result, Steam_Utils()->GetAppID());
}

void F_SteamGetUserAccountId(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    // The cast keeps the low 32 bits of the 64-bit Steam id, which are the account number. For
    // example 76561197960265729 is 0x0110000100000001 and gives 1. Any 32-bit number fits a real
    // exactly, so no int64 result is needed.
    if (Running(result, Steam_User(), -1, argCount, 0))
        Result_SetReal(result, static_cast<uint32_t>(Steam_User()->GetSteamID()));
}

void F_SteamGetUserSteamId(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    // Answers the whole id as a 64-bit integer, and its off value -1 has the same kind, so a
    // script compares like with like.
    if (RunningInt64(result, Steam_User(), -1, argCount, 0))
        Result_SetInt64(result, static_cast<int64_t>(Steam_User()->GetSteamID()));
}

void F_SteamIsUserLoggedOn(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    if (Running(result, Steam_User(), -1, argCount, 0))
        Result_SetReal(result, Steam_User()->BLoggedOn() ? 1 : 0);
}

void F_SteamGetPersonaName(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    // Passes kAny instead of the friends interface so that a missing interface can be told apart:
    // a store that is down gives the empty string, a running store without the interface gives
    // "Unknown".
    if (!RunningText(result, kAny, argCount, 0))
        return;
    const char* name = Steam_Friends() != nullptr ? Steam_Friends()->GetPersonaName() : "Unknown";
    // A null name becomes the empty string, so the result is text on every path past the check.
    SetStringValue(result, name != nullptr ? name : "");
}

void F_SteamGetUserPersonaName(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The off value is 0 here, not the -1 that most getters use.
    if (!Running(result, Steam_Friends(), 0, argCount, 1))
        return;
    // The id is read as a 64-bit integer; going through a real would round it to a neighbouring
    // account.
    const uint64_t steamId = static_cast<uint64_t>(GetArgInt64(args, 0));
    // The request id is taken before the store is asked, because it is needed both in the event
    // below and in the result, whichever way the request goes.
    const int32_t id = Async_TakeRequestId();
    // The store answers false when it already holds this user's details and so will fetch nothing.
    // No later notice would come in that case, so the event is built and posted here at once. On
    // true nothing is posted here and the script just gets its request id.
    if (!Steam_Friends()->RequestUserInformation(steamId, true)) {
        const char* name = Steam_Friends()->GetFriendPersonaName(steamId);
        // Entries come in threes of key, number and text: "id" carries its number with a null
        // text, the other two carry a text with 0.0 in the number's place. The leading 3 counts
        // the entries and must change with them.
        int32_t map = DsMap_CreateWithEntries(3, "id", static_cast<double>(id), nullptr, "event_type", 0.0,
                                              "user_persona_name", "persona_name", 0.0, name != nullptr ? name : "");
        // The Steam id is added on its own as a 64-bit value because the entries above take their
        // numbers as doubles, which cannot hold it exactly.
        Ds_MapAddInt64(map, "steamid", static_cast<int64_t>(steamId));
        // The map is complete before it is posted and is not touched afterwards.
        Steam_PostEvent(map);
    }
    // This is the same number as the event's "id" entry, which lets the script match the event to
    // its call.
    Result_SetReal(result, id);
}

void F_SteamCurrentGameLanguage(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    if (!RunningText(result, Steam_Apps(), argCount, 0))
        return;
    // The text may be null even with the interface present, so it is checked before it becomes the
    // result.
    const char* text = Steam_Apps()->GetCurrentGameLanguage();
    SetStringValue(result, text != nullptr ? text : "");
}

void F_SteamAvailableLanguages(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    // A missing apps interface and a stopped store give the same empty string; a script cannot
    // tell the two apart from this result.
    if (!RunningText(result, Steam_Apps(), argCount, 0))
        return;
    const char* text = Steam_Apps()->GetAvailableGameLanguages();
    SetStringValue(result, text != nullptr ? text : "");
}

void F_SteamActivateOverlay(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The script chooses a dialog by its place in this table, so the order is part of the script
    // interface. A new name goes at the end, and the upper bound of 5 below has to grow with it.
    static const char* const kDialogs[] = {"Friends",  "Community",         "Players",
                                           "Settings", "OfficialGameGroup", "Achievements"};
    // The argument is read first, so a wrong kind is reported even when the
    // store is not running.
    const int32_t index = GetArgInt32Or(argCount, args, 0, -1);
    // A stopped store answers -1, while a bad index or a missing friends interface answers 0
    // below; kAny keeps these cases apart.
    if (!Running(result, kAny, -1, argCount, 1))
        return;
    // The bounds guard the table lookup. Index 5 is the last entry; 6 or -1 gives 0 and opens
    // nothing.
    if (index < 0 || index > 5 || Steam_Friends() == nullptr) {
        Result_SetReal(result, 0);
        return;
    }
    // Index 3, for example, opens "Settings".
    Steam_Friends()->ActivateGameOverlay(kDialogs[index]);
    Result_SetReal(result, 1);
}

void F_SteamActivateOverlayBrowser(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Running(result, Steam_Friends(), 0, argCount, 1))
        return;
    // The 1 set after this says that the request was made. It does not say that a page opened, as
    // no answer from the call is looked at.
    Steam_Friends()->ActivateGameOverlayToWebPage(GetArgText(args, 0));
    Result_SetReal(result, 1);
}

void F_SteamActivateOverlayStore(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Running(result, Steam_Friends(), 0, argCount, 1))
        return;
    // The application id arrives as a signed 32-bit number and is cast back to the unsigned form
    // the store takes, with the same bits.
    Steam_Friends()->ActivateGameOverlayToStore(static_cast<uint32_t>(GetArgInt32(args, 0)), 0);
    Result_SetReal(result, 1);
}

void F_SteamActivateOverlayUser(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Running(result, Steam_Friends(), 0, argCount, 2))
        return;
    // The copied dialog name is a temporary that lives until the whole call has finished, so its
    // c_str pointer stays valid while the second argument is read and the store runs.
    Steam_Friends()->ActivateGameOverlayToUser(GetArgTextCopy(args, 0).c_str(),
                                               static_cast<uint64_t>(GetArgInt64(args, 1)));
    Result_SetReal(result, 1);
}

void F_SteamIsOverlayEnabled(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    // With kAny a running store that lacks the utils interface answers 0, "not enabled", where a
    // stopped store answers -1.
    if (Running(result, kAny, -1, argCount, 0))
        Result_SetReal(result, Steam_Utils() != nullptr && Steam_Utils()->IsOverlayEnabled() ? 1 : 0);
}

void F_SteamIsOverlayActivated(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    // Reads the flag kept by the overlay callback, so it tells whether the overlay is open right
    // now; steam_is_overlay_enabled tells whether it can be used at all. Before Steam_Friends_Init
    // has run the flag reads as false and this gives 0.
    if (Running(result, kAny, -1, argCount, 0))
        Result_SetReal(result, Steam_Friends_OverlayActive() ? 1 : 0);
}

// ---- Stats and achievements

// A setter's answer: 0 before the stats arrive; else 1 (and a store at the
// step's end) when the store accepted the change.
void StatSet(ScriptValue* result, bool (*set)(IStoreUserStats*, Args), Args args)
{
    // Until the stats have arrived the setter is not called at all. The 0 tells a script that the
    // change was not taken and can be tried again, while -1 from the caller's check means there is
    // no store.
    if (!Steam_UserStats_Received()) {
        Result_SetReal(result, 0);
        return;
    }
    // Steam_Stats() has already been found non-null by the caller's Running check, and a new
    // caller must keep that order. The setter is a plain function pointer, so the lambdas passed
    // in may capture nothing and take the arguments as a parameter.
    const bool accepted = set(Steam_Stats(), args);
    // Steam holds stat changes in memory until they are stored, so an accepted change has to ask
    // for a store. A refused one leaves nothing to send.
    if (accepted)
        Steam_UserStats_RequestStore();
    Result_SetReal(result, accepted ? 1 : 0);
}

void F_SteamSetAchievement(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The achievement name goes to the store as it is; an unknown name is refused there and comes
    // back as 0 through StatSet.
    if (Running(result, Steam_Stats(), -1, argCount, 1))
        StatSet(
            result, [](IStoreUserStats* s, Args a) { return s->SetAchievement(GetArgText(a, 0)); }, args);
}

void F_SteamClearAchievement(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_Stats(), -1, argCount, 1))
        StatSet(
            result, [](IStoreUserStats* s, Args a) { return s->ClearAchievement(GetArgText(a, 0)); }, args);
}

void F_SteamSetStatInt(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The int32 second argument selects the integer overload of SetStat. Steam refuses a value
    // whose type differs from the stat's declared type, so this and the float built-in are not
    // interchangeable.
    if (Running(result, Steam_Stats(), -1, argCount, 2))
        StatSet(
            result,
            [](IStoreUserStats* s, Args a) { return s->SetStat(GetArgTextCopy(a, 0).c_str(), GetArgInt32(a, 1)); },
            args);
}

void F_SteamSetStatFloat(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_Stats(), -1, argCount, 2))
        StatSet(
            result,
            [](IStoreUserStats* s, Args a) {
                // The float conversion selects the float overload of SetStat; passing a double or
                // an int here would change which overload is called or fail to compile.
                return s->SetStat(GetArgTextCopy(a, 0).c_str(), GetArgRealAsFloat(a, 1));
            },
            args);
}

void F_SteamSetStatAvgRate(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_Stats(), -1, argCount, 3))
        StatSet(
            result,
            [](IStoreUserStats* s, Args a) {
                // The arguments are the stat's name, the amount gained in this session and the
                // session's length. The store works out the average itself, so the script passes
                // the two parts and not their quotient.
                return s->UpdateAvgRateStat(GetArgTextCopy(a, 0).c_str(), GetArgRealAsFloat(a, 1), GetArgReal(a, 2));
            },
            args);
}

void F_SteamGetAchievement(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Running(result, Steam_Stats(), -1, argCount, 1))
        return;
    bool achieved = false;
    // The && keeps the store from being asked before the stats have arrived. The achieved flag
    // starts as false and is used just when the read succeeded.
    const bool read = Steam_UserStats_Received() && Steam_Stats()->GetAchievement(GetArgText(args, 0), &achieved);
    // A 0 covers three cases: not achieved, unknown name, and stats not yet received.
    // steam_stats_ready tells the last one apart.
    Result_SetReal(result, read && achieved ? 1 : 0);
}

void F_SteamGetStatInt(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Running(result, Steam_Stats(), -1, argCount, 1))
        return;
    // The variable's type picks the GetStat overload, so it has to stay int32_t for integer stats.
    int32_t value = 0;
    const bool read = Steam_UserStats_Received() && Steam_Stats()->GetStat(GetArgText(args, 0), &value);
    // A failed read gives 0, the same as a stat whose value is 0.
    Result_SetReal(result, read ? value : 0);
}

// The float stats and the average rates read alike.
void F_SteamGetStatFloat(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Running(result, Steam_Stats(), -1, argCount, 1))
        return;
    // A float variable picks the float overload of GetStat. The value comes back at float
    // precision, so a stat set to 0.1 need not compare equal to 0.1 in a script that works in
    // doubles.
    float value = 0;
    const bool read = Steam_UserStats_Received() && Steam_Stats()->GetStat(GetArgText(args, 0), &value);
    Result_SetReal(result, read ? value : 0);
}

// Shared by both reset built-ins; the flag decides whether achievements are cleared along with the
// stats. Unlike the setters it answers 0 for a stopped store too, so 0 here covers every case in
// which nothing was reset.
void ResetStats(ScriptValue* result, int argCount, bool achievementsToo)
{
    if (!Running(result, kAny, 0, argCount, 0))
        return;
    // kAny let a missing stats interface through the first check, so it is tested here, before the
    // pointer is used.
    if (!Steam_UserStats_Received() || Steam_Stats() == nullptr) {
        Result_SetReal(result, 0);
        return;
    }
    Steam_Stats()->ResetAllStats(achievementsToo);
    // The store is requested after the reset so that it is the reset values that get sent.
    Steam_UserStats_RequestStore();
    Result_SetReal(result, 1);
}

void F_SteamResetAllStats(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    ResetStats(result, argCount, false);
}

void F_SteamResetAllStatsAchievements(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    ResetStats(result, argCount, true);
}

void F_SteamStatsReady(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    // Lets a script wait for the stats: the setters, getters and resets above answer 0 until this
    // gives 1.
    if (Running(result, kAny, -1, argCount, 0))
        Result_SetReal(result, Steam_UserStats_Received() ? 1 : 0);
}

// ---- Leaderboards

void F_SteamCreateLeaderboard(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The interface is not tested here, as kAny shows; the leaderboard function gets the call
    // whenever the store runs. The name is copied, and the copy lives until that function returns.
    if (Running(result, kAny, -1, argCount, 3))
        Result_SetReal(result, Steam_FindOrCreateLeaderboard(GetArgTextCopy(args, 0).c_str(), GetArgInt32(args, 1),
                                                             GetArgInt32(args, 2)));
}

// One body for four built-ins whose arguments start alike with name and score. The optional ones
// follow in a fixed order, buffer and then force, and needed must equal 2 plus one for each flag
// that is true.
void Upload(ScriptValue* result, int argCount, Args args, int needed, bool withBuffer, bool withForce)
{
    if (!Running(result, kAny, -1, argCount, needed))
        return;
    // With no buffer argument -1 is passed in its place. Argument 2 must not be read as a buffer
    // then, since in steam_upload_score_ext it is the force flag.
    const int32_t buffer = withBuffer ? GetArgInt32(args, 2) : -1;
    // The force flag moves with the buffer: (name, score, force) has it at index 2, (name, score,
    // buffer, force) at index 3. Without the flag the && stops the read, which would go past the
    // arguments given.
    const bool force = withForce && GetArgBool(args, withBuffer ? 3 : 2);
    Result_SetReal(result, Steam_UploadScore(GetArgTextCopy(args, 0).c_str(), GetArgInt32(args, 1), buffer, force));
}

void F_SteamUploadScore(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Upload(result, argCount, args, 2, false, false);
}

void F_SteamUploadScoreExt(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Upload(result, argCount, args, 3, false, true);
}

void F_SteamUploadScoreBuffer(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Upload(result, argCount, args, 3, true, false);
}

void F_SteamUploadScoreBufferExt(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Upload(result, argCount, args, 4, true, true);
}

// One body for the three download built-ins. The request types are Steam's own numbers: 0 for the
// global ranking, 1 for entries around the user, 2 for friends.
void Download(ScriptValue* result, int argCount, Args args, int32_t requestType)
{
    // A friends request has no range, so it needs the board's name alone; the other two also need
    // a first and a last entry.
    const int needed = requestType == 2 ? 1 : 3;
    if (!Running(result, kAny, -1, argCount, needed))
        return;
    // The range arguments are read just for the types that require them. A friends call may pass a
    // single argument, and then indexes 1 and 2 do not exist.
    const int32_t first = requestType == 2 ? 0 : GetArgInt32(args, 1);
    const int32_t last = requestType == 2 ? 0 : GetArgInt32(args, 2);
    Result_SetReal(result, Steam_DownloadScores(GetArgText(args, 0), requestType, first, last));
}

void F_SteamDownloadScores(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Download(result, argCount, args, 0);
}

void F_SteamDownloadScoresAroundUser(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Download(result, argCount, args, 1);
}

void F_SteamDownloadFriendsScores(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Download(result, argCount, args, 2);
}

// ---- Cloud files, publishing, screenshots

void F_SteamIsCloudEnabledForAccount(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    // The account's cloud setting and the game's own are separate switches. Each has its built-in,
    // and a script that needs the cloud has to ask both.
    if (Running(result, Steam_Storage(), -1, argCount, 0))
        Result_SetReal(result, Steam_Storage()->IsCloudEnabledForAccount() ? 1 : 0);
}

void F_SteamIsCloudEnabledForApp(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    if (Running(result, Steam_Storage(), -1, argCount, 0))
        Result_SetReal(result, Steam_Storage()->IsCloudEnabledForApp() ? 1 : 0);
}

// Shared by the total and free built-ins, because the store reports both figures in a single call.
void Quota(ScriptValue* result, int argCount, bool total)
{
    if (!Running(result, Steam_Storage(), -1, argCount, 0))
        return;
    // Both start at 0 because the call's own answer is not looked at; if it fails without writing,
    // the script gets 0.
    int32_t all = 0;
    int32_t available = 0;
    Steam_Storage()->GetQuota(&all, &available);
    Result_SetReal(result, total ? all : available);
}

void F_SteamGetQuotaTotal(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    Quota(result, argCount, true);
}

void F_SteamGetQuotaFree(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    Quota(result, argCount, false);
}

void F_SteamFileExists(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_Storage(), -1, argCount, 1))
        Result_SetReal(result, Steam_Storage()->FileExists(GetArgText(args, 0)) ? 1 : 0);
}

void F_SteamFilePersisted(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_Storage(), -1, argCount, 1))
        Result_SetReal(result, Steam_Storage()->FilePersisted(GetArgText(args, 0)) ? 1 : 0);
}

void F_SteamFileSize(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The size is in bytes and is passed on as the store gives it.
    if (Running(result, Steam_Storage(), -1, argCount, 1))
        Result_SetReal(result, Steam_Storage()->GetFileSize(GetArgText(args, 0)));
}

void F_SteamFileDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_Storage(), -1, argCount, 1))
        Result_SetReal(result, Steam_Storage()->FileDelete(GetArgText(args, 0)) ? 1 : 0);
}

void F_SteamFileWrite(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Running(result, Steam_Storage(), -1, argCount, 3))
        return;
    // The bytes are held in a local copy that outlives the write, so data.data() stays valid
    // during it.
    const std::string data = GetArgTextCopy(args, 1);
    // The store is handed no byte beyond the text.
    int32_t size = GetArgInt32(args, 2);
    // This must come before the cast below. Cast to size_t, -1 would become a huge number, be cut
    // to the text's length and write the whole text; here it writes 0 bytes.
    if (size < 0)
        size = 0;
    // For the five-byte text "hello", a size of 10 is cut to 5, and a size of 3 stays and writes
    // "hel". The count is in bytes, so a character of several bytes takes up more than one.
    if (static_cast<size_t>(size) > data.size())
        size = static_cast<int32_t>(data.size());
    Result_SetReal(result, Steam_RemoteStorage_Write(GetArgText(args, 0), data.data(), size));
}

void F_SteamFileWriteFile(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // Two texts are in use at once, so each is taken as its own copy; both live until the write
    // returns.
    if (Running(result, Steam_Storage(), -1, argCount, 2))
        Result_SetReal(result,
                       Steam_RemoteStorage_WriteFile(GetArgTextCopy(args, 0).c_str(), GetArgTextCopy(args, 1).c_str()));
}

void F_SteamFileRead(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The string read is a temporary that lasts until SetStringValue has returned, which is as
    // long as its pointer is needed.
    if (RunningText(result, Steam_Storage(), argCount, 1))
        SetStringValue(result, Steam_RemoteStorage_Read(GetArgText(args, 0)).c_str());
}

void F_SteamFileShare(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, kAny, -1, argCount, 1))
        Result_SetReal(result, Steam_RemoteStorage_Share(GetArgText(args, 0)));
}

void F_SteamPublishWorkshopFile(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // All four texts are separate copies that stay alive together for the length of the call.
    if (Running(result, kAny, -1, argCount, 4))
        Result_SetReal(result,
                       Steam_RemoteStorage_Publish(GetArgTextCopy(args, 0).c_str(), GetArgTextCopy(args, 1).c_str(),
                                                   GetArgTextCopy(args, 2).c_str(), GetArgTextCopy(args, 3).c_str()));
}

void F_SteamIsScreenshotRequested(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    if (Running(result, kAny, -1, argCount, 0))
        Result_SetReal(result, Steam_Screenshots_TakeRequest());
}

void F_SteamSendScreenshot(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, kAny, -1, argCount, 3))
        Result_SetReal(result, static_cast<double>(Steam_Screenshots_Send(GetArgTextCopy(args, 0).c_str(),
                                                                          GetArgInt32(args, 1), GetArgInt32(args, 2))));
}

// ---- Content items

void F_SteamUgcCreateItem(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The first argument is the application id, cast to unsigned, and the second the kind of item,
    // passed on as a number.
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC_CreateItem(static_cast<uint32_t>(GetArgInt32(args, 0)), GetArgInt32(args, 1)));
}

void F_SteamUgcStartItemUpdate(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // Opens an update and answers its handle, which the script passes first to each
    // steam_ugc_set_item_ built-in and at last to the submit. The handle uses all 64 bits, so it
    // is set as an int64. Steam's invalid handle has every bit set and reads as -1, while a
    // stopped store gives 0.
    if (Running(result, Steam_UGC(), 0, argCount, 2))
        Result_SetInt64(
            result, static_cast<int64_t>(Steam_UGC()->StartItemUpdate(static_cast<uint32_t>(GetArgInt32(args, 0)),
                                                                      static_cast<uint64_t>(GetArgInt64(args, 1)))));
}

// Reads the first argument as 64 unsigned bits. A handle handed out as int64 comes back with the
// same bits, so even -1 returns to 0xFFFFFFFFFFFFFFFF. It serves update handles, query handles and
// item ids alike, and the argument count must have been checked before.
uint64_t Handle(Args args)
{
    return static_cast<uint64_t>(GetArgInt64(args, 0));
}

void F_SteamUgcSetItemTitle(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // Sets the title on an update that has been started but not submitted; the change reaches the
    // item with the submit. A 0 means that the store refused the handle or the text.
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC()->SetItemTitle(Handle(args), GetArgTextCopy(args, 1).c_str()) ? 1 : 0);
}

void F_SteamUgcSetItemDescription(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC()->SetItemDescription(Handle(args), GetArgTextCopy(args, 1).c_str()) ? 1 : 0);
}

void F_SteamUgcSetItemVisibility(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC()->SetItemVisibility(Handle(args), GetArgInt32(args, 1)) ? 1 : 0);
}

void F_SteamUgcSetItemTags(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!Running(result, Steam_UGC(), -1, argCount, 2))
        return;
    // The string elements of the array's first row; anything but an array
    // holds no tags.
    std::vector<std::string> texts;
    // The kind is checked before arr is read, since arr has a meaning just when the value is an
    // array.
    const ScriptArray* array = args[1].Kind() == KIND_ARRAY ? args[1].arr : nullptr;
    // An array may have no rows at all, and rows[0] may be read just when there is one.
    if (array != nullptr && array->rowCount > 0) {
        const ScriptArrayRow& row = array->rows[0];
        for (int32_t i = 0; i < row.length; ++i) {
            // Elements of other kinds are skipped, not converted: ["map", 3, "coop"] sends the two
            // tags "map" and "coop".
            if (row.values[i].Kind() == KIND_STRING) {
                const char* text = StringValueText(&row.values[i]);
                // A string value may have a null text, and building a std::string from null is
                // undefined, so it becomes an empty tag.
                texts.emplace_back(text != nullptr ? text : "");
            }
        }
    }
    // With nothing to send the store is not called, so an empty array leaves the tags as they are
    // and answers 0; it does not clear them.
    if (texts.empty()) {
        Result_SetReal(result, 0);
        return;
    }
    // The pointers are gathered in a second pass, once texts has stopped growing. Growth moves the
    // strings, and a short string keeps its characters inside itself, so a pointer taken during
    // the first loop could be left dangling.
    std::vector<const char*> tags;
    for (const std::string& text : texts)
        tags.push_back(text.c_str());
    // texts must stay alive and unchanged until this call returns, since tags just points into it.
    Result_SetReal(result,
                   Steam_UGC()->SetItemTags(Handle(args), tags.data(), static_cast<int32_t>(tags.size())) ? 1 : 0);
}

void F_SteamUgcSetItemContent(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The result is the helper's own number, passed on unchanged, and not a 1 or 0 made here as
    // for the title and description.
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC_SetItemContent(Handle(args), GetArgTextCopy(args, 1).c_str()));
}

void F_SteamUgcSetItemPreview(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC_SetItemPreview(Handle(args), GetArgTextCopy(args, 1).c_str()));
}

void F_SteamUgcSubmitItemUpdate(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // Ends the chain that steam_ugc_start_item_update began, so the setters for this handle have
    // to come before it. The second argument is the text sent along with the update.
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC_SubmitItemUpdate(Handle(args), GetArgTextCopy(args, 1).c_str()));
}

void F_SteamUgcGetItemUpdateProgress(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC_GetItemUpdateProgress(Handle(args), GetArgInt32(args, 1)));
}

void F_SteamUgcSubscribeItem(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The first argument is an item's id here, not an update handle; Handle reads both in the same
    // way.
    if (Running(result, Steam_UGC(), -1, argCount, 1))
        Result_SetReal(result, Steam_UGC_Subscribe(Handle(args)));
}

void F_SteamUgcUnsubscribeItem(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 1))
        Result_SetReal(result, Steam_UGC_Unsubscribe(Handle(args)));
}

void F_SteamUgcNumSubscribedItems(ScriptValue* result, CInstance*, CInstance*, int argCount, Args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 0))
        Result_SetReal(result, Steam_UGC()->GetNumSubscribedItems());
}

void F_SteamUgcGetSubscribedItems(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 1))
        Result_SetReal(result, Steam_UGC_GetSubscribedItems(GetArgInt32(args, 0)));
}

void F_SteamUgcGetItemInstallInfo(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC_GetItemInstallInfo(Handle(args), GetArgInt32(args, 1)));
}

void F_SteamUgcGetItemUpdateInfo(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC_GetItemUpdateInfo(Handle(args), GetArgInt32(args, 1)));
}

void F_SteamUgcDownload(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC_Download(Handle(args), GetArgTextCopy(args, 1).c_str()));
}

// ---- Content queries

void F_SteamUgcCreateQueryUser(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The off value -1 equals Steam's invalid query handle read as int64, so one test for -1 in a
    // script covers a stopped store and a refused query.
    if (!RunningInt64(result, Steam_UGC(), -1, argCount, 4))
        return;
    // The user's account number is the low 32 bits of the Steam id. Without a user interface it is
    // 0 and the query is still asked for.
    const uint32_t account = Steam_User() != nullptr ? static_cast<uint32_t>(Steam_User()->GetSteamID()) : 0;
    const uint32_t app = Steam_Utils() != nullptr ? Steam_Utils()->GetAppID() : 0;
    // The script gives list, match, sort order and page. The 0 between them is the creator
    // application, left open, and app limits the query to items used by this game. The page goes
    // last in the store's order.
    Result_SetInt64(result, static_cast<int64_t>(Steam_UGC()->CreateQueryUserUGCRequest(
                                account, GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), 0, app,
                                static_cast<uint32_t>(GetArgInt32(args, 3)))));
}

// The long form keeps the four arguments of the short one in place and adds account, creator
// application and consumer application as arguments 4, 5 and 6. The store wants another order,
// account first and page last, so the indexes below do not rise in sequence.
void F_SteamUgcCreateQueryUserEx(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!RunningInt64(result, Steam_UGC(), -1, argCount, 7))
        return;
    Result_SetInt64(result,
                    static_cast<int64_t>(Steam_UGC()->CreateQueryUserUGCRequest(
                        static_cast<uint32_t>(GetArgInt32(args, 4)), GetArgInt32(args, 0), GetArgInt32(args, 1),
                        GetArgInt32(args, 2), static_cast<uint32_t>(GetArgInt32(args, 5)),
                        static_cast<uint32_t>(GetArgInt32(args, 6)), static_cast<uint32_t>(GetArgInt32(args, 3)))));
}

void F_SteamUgcCreateQueryAll(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!RunningInt64(result, Steam_UGC(), -1, argCount, 3))
        return;
    // No account is needed, as this query covers the items of all users; the running game's id
    // fills the consumer application.
    const uint32_t app = Steam_Utils() != nullptr ? Steam_Utils()->GetAppID() : 0;
    Result_SetInt64(
        result, static_cast<int64_t>(Steam_UGC()->CreateQueryAllUGCRequest(
                    GetArgInt32(args, 0), GetArgInt32(args, 1), 0, app, static_cast<uint32_t>(GetArgInt32(args, 2)))));
}

void F_SteamUgcCreateQueryAllEx(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!RunningInt64(result, Steam_UGC(), -1, argCount, 5))
        return;
    // Arguments 0 to 2 mean the same as in the short form, and 3 and 4 add the creator and
    // consumer applications. The page, argument 2, is again moved to the end for the store.
    Result_SetInt64(result,
                    static_cast<int64_t>(Steam_UGC()->CreateQueryAllUGCRequest(
                        GetArgInt32(args, 0), GetArgInt32(args, 1), static_cast<uint32_t>(GetArgInt32(args, 3)),
                        static_cast<uint32_t>(GetArgInt32(args, 4)), static_cast<uint32_t>(GetArgInt32(args, 2)))));
}

// A query option: the store's acceptance as 1 or 0.
template <bool (*Set)(IStoreUGC*, uint64_t, Args)>
void F_SteamUgcQueryOption(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The setter is a template argument, so each option becomes a function of its own with the
    // signature the table needs. The handle is read here from argument 0, and the setter reads its
    // value from argument 1, which the count of 2 has made sure of.
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Set(Steam_UGC(), Handle(args), args) ? 1 : 0);
}

// clang-format off
bool AddRequiredTag(IStoreUGC* u, uint64_t q, Args a) { return u->AddRequiredTag(q, GetArgText(a, 1)); }
bool AddExcludedTag(IStoreUGC* u, uint64_t q, Args a) { return u->AddExcludedTag(q, GetArgText(a, 1)); }
bool SetCloudFileNameFilter(IStoreUGC* u, uint64_t q, Args a) { return u->SetCloudFileNameFilter(q, GetArgText(a, 1)); }
bool SetSearchText(IStoreUGC* u, uint64_t q, Args a) { return u->SetSearchText(q, GetArgText(a, 1)); }
// Any number other than 0 turns the option on; this holds for the two flags after it as well.
bool SetMatchAnyTag(IStoreUGC* u, uint64_t q, Args a) { return u->SetMatchAnyTag(q, GetArgInt32(a, 1) != 0); }
bool SetReturnLongDescription(IStoreUGC* u, uint64_t q, Args a) { return u->SetReturnLongDescription(q, GetArgInt32(a, 1) != 0); }
bool SetReturnTotalOnly(IStoreUGC* u, uint64_t q, Args a) { return u->SetReturnTotalOnly(q, GetArgInt32(a, 1) != 0); }
// The number is the greatest age in seconds of a cached answer. The cast makes it unsigned, so -1
// becomes 4294967295, in effect any age.
bool SetAllowCachedResponse(IStoreUGC* u, uint64_t q, Args a) { return u->SetAllowCachedResponse(q, static_cast<uint32_t>(GetArgInt32(a, 1))); }
bool SetRankedByTrendDays(IStoreUGC* u, uint64_t q, Args a) { return u->SetRankedByTrendDays(q, static_cast<uint32_t>(GetArgInt32(a, 1))); }
// clang-format on

void F_SteamUgcSendQuery(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // Options have to be set on the handle before this, as Steam takes no more changes to a query
    // once it is sent.
    if (Running(result, Steam_UGC(), -1, argCount, 1))
        Result_SetReal(result, Steam_UGC_SendQuery(Handle(args)));
}

void F_SteamUgcRequestItemDetails(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (Running(result, Steam_UGC(), -1, argCount, 2))
        Result_SetReal(result, Steam_UGC_RequestItemDetails(Handle(args), static_cast<uint32_t>(GetArgInt32(args, 1))));
}

// Ties each script name to its function. The third number goes with the argument count, so a
// built-in that gains an argument needs both this number and the count in its body changed.
// steam_get_stat_avg_rate shares the float getter, since both kinds of stat are read as floats.
const BuiltinRow kSteamRows[] = {
    {"steam_activate_overlay", F_SteamActivateOverlay, 1, 0},
    {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0, 0},
    {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0, 0},
    {"steam_get_persona_name", F_SteamGetPersonaName, 0, 0},
    {"steam_initialised", F_SteamInitialised, 0, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0, 0},
    {"steam_file_persisted", F_SteamFilePersisted, 1, 0},
    {"steam_get_quota_total", F_SteamGetQuotaTotal, 0, 0},
    {"steam_get_quota_free", F_SteamGetQuotaFree, 0, 0},
    {"steam_file_write", F_SteamFileWrite, 3, 0},
    {"steam_file_write_file", F_SteamFileWriteFile, 2, 0},
    {"steam_file_read", F_SteamFileRead, 1, 0},
    {"steam_file_delete", F_SteamFileDelete, 1, 0},
    {"steam_file_exists", F_SteamFileExists, 1, 0},
    {"steam_file_size", F_SteamFileSize, 1, 0},
    {"steam_file_share", F_SteamFileShare, 1, 0},
    {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4, 0},
    {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0, 0},
    {"steam_send_screenshot", F_SteamSendScreenshot, 3, 0},
    {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0, 0},
    {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0, 0},
    {"steam_current_game_language", F_SteamCurrentGameLanguage, 1, 0},
    {"steam_available_languages", F_SteamAvailableLanguages, 1, 0},
    {"steam_activate_overlay_browser", F_SteamActivateOverlayBrowser, 1, 0},
    {"steam_activate_overlay_user", F_SteamActivateOverlayUser, 2, 0},
    {"steam_activate_overlay_store", F_SteamActivateOverlayStore, 1, 0},
    {"steam_get_user_persona_name", F_SteamGetUserPersonaName, 1, 0},
    {"steam_set_achievement", F_SteamSetAchievement, 1, 0},
    {"steam_get_achievement", F_SteamGetAchievement, 1, 0},
    {"steam_clear_achievement", F_SteamClearAchievement, 1, 0},
    {"steam_set_stat_int", F_SteamSetStatInt, 2, 0},
    {"steam_set_stat_float", F_SteamSetStatFloat, 2, 0},
    {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3, 0},
    {"steam_get_stat_int", F_SteamGetStatInt, 1, 0},
    {"steam_get_stat_float", F_SteamGetStatFloat, 1, 0},
    {"steam_get_stat_avg_rate", F_SteamGetStatFloat, 1, 0},
    {"steam_reset_all_stats", F_SteamResetAllStats, 0, 0},
    {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0, 0},
    {"steam_stats_ready", F_SteamStatsReady, 0, 0},
    {"steam_create_leaderboard", F_SteamCreateLeaderboard, 3, 0},
    {"steam_upload_score", F_SteamUploadScore, 2, 0},
    {"steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3, 0},
    {"steam_download_scores", F_SteamDownloadScores, 3, 0},
    {"steam_download_friends_scores", F_SteamDownloadFriendsScores, 1, 0},
    {"steam_upload_score_buffer", F_SteamUploadScoreBuffer, 3, 0},
    {"steam_upload_score_ext", F_SteamUploadScoreExt, 3, 0},
    {"steam_upload_score_buffer_ext", F_SteamUploadScoreBufferExt, 4, 0},
    {"steam_get_app_id", F_SteamGetAppId, 0, 0},
    {"steam_get_user_account_id", F_SteamGetUserAccountId, 0, 0},
    {"steam_ugc_download", F_SteamUgcDownload, 2, 0},
    {"steam_ugc_create_item", F_SteamUgcCreateItem, 2, 0},
    {"steam_ugc_start_item_update", F_SteamUgcStartItemUpdate, 2, 0},
    {"steam_ugc_set_item_title", F_SteamUgcSetItemTitle, 2, 0},
    {"steam_ugc_set_item_description", F_SteamUgcSetItemDescription, 2, 0},
    {"steam_ugc_set_item_visibility", F_SteamUgcSetItemVisibility, 2, 0},
    {"steam_ugc_set_item_tags", F_SteamUgcSetItemTags, 2, 0},
    {"steam_ugc_set_item_content", F_SteamUgcSetItemContent, 2, 0},
    {"steam_ugc_set_item_preview", F_SteamUgcSetItemPreview, 2, 0},
    {"steam_ugc_submit_item_update", F_SteamUgcSubmitItemUpdate, 2, 0},
    {"steam_ugc_get_item_update_progress", F_SteamUgcGetItemUpdateProgress, 2, 0},
    {"steam_ugc_subscribe_item", F_SteamUgcSubscribeItem, 1, 0},
    {"steam_ugc_unsubscribe_item", F_SteamUgcUnsubscribeItem, 1, 0},
    {"steam_ugc_num_subscribed_items", F_SteamUgcNumSubscribedItems, 0, 0},
    {"steam_ugc_get_subscribed_items", F_SteamUgcGetSubscribedItems, 1, 0},
    {"steam_ugc_get_item_install_info", F_SteamUgcGetItemInstallInfo, 2, 0},
    {"steam_ugc_get_item_update_info", F_SteamUgcGetItemUpdateInfo, 2, 0},
    {"steam_ugc_request_item_details", F_SteamUgcRequestItemDetails, 2, 0},
    {"steam_ugc_create_query_user", F_SteamUgcCreateQueryUser, 4, 0},
    {"steam_ugc_create_query_user_ex", F_SteamUgcCreateQueryUserEx, 7, 0},
    {"steam_ugc_create_query_all", F_SteamUgcCreateQueryAll, 3, 0},
    {"steam_ugc_create_query_all_ex", F_SteamUgcCreateQueryAllEx, 5, 0},
    {"steam_ugc_query_set_cloud_filename_filter", F_SteamUgcQueryOption<SetCloudFileNameFilter>, 2, 0},
    {"steam_ugc_query_set_match_any_tag", F_SteamUgcQueryOption<SetMatchAnyTag>, 2, 0},
    {"steam_ugc_query_set_search_text", F_SteamUgcQueryOption<SetSearchText>, 2, 0},
    {"steam_ugc_query_set_ranked_by_trend_days", F_SteamUgcQueryOption<SetRankedByTrendDays>, 2, 0},
    {"steam_ugc_query_add_required_tag", F_SteamUgcQueryOption<AddRequiredTag>, 2, 0},
    {"steam_ugc_query_add_excluded_tag", F_SteamUgcQueryOption<AddExcludedTag>, 2, 0},
    {"steam_ugc_query_set_return_long_description", F_SteamUgcQueryOption<SetReturnLongDescription>, 2, 0},
    {"steam_ugc_query_set_return_total_only", F_SteamUgcQueryOption<SetReturnTotalOnly>, 2, 0},
    {"steam_ugc_query_set_allow_cached_response", F_SteamUgcQueryOption<SetAllowCachedResponse>, 2, 0},
    {"steam_ugc_send_query", F_SteamUgcSendQuery, 1, 0},
};

}  // namespace

// Registers the names without asking whether the store runs. Scripts can therefore call each of
// them in any case, and the check is made anew at every call.
void SteamFunctions_Register()
{
    // The array goes over whole with no separate count, so a new row in the table needs no change
    // here.
    BuiltinFunction_RegisterRows(kSteamRows);
}
