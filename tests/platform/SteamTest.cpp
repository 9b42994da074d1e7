// The store layer through a scriptable client: the start with and without
// an application id, a library or a running client; the built-ins' answers
// when the store is off; stats stored once per step; leaderboard queueing,
// detail data and the download's entries text; cloud files and publishing;
// content items, their events and queries; where downloads may land and
// what the whitelist admits.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "FakeStore.h"
#include "SaveAreaFolders.h"
#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "data/Header.h"
#include "ds/DsHelpers.h"
#include "ds/Json.h"
#include "io/FileWhitelist.h"
#include "net/Async.h"
#include "platform/Steam.h"
#include "platform/SteamLeaderboards.h"
#include "platform/SteamUGC.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/MemoryManager.h"
#include "vm/Timing.h"
#include "platform/TimingWait.h"

namespace {

// The stepped clock in microseconds. It runs on from test to test, so tests compare differences
// and not absolute times.
int64_t s_clock = 0;
// Each reading moves the clock on by 50 microseconds, so a loop that spins until a time is reached
// ends without any real waiting.
int64_t ReadClock()
{
    return s_clock += 50;
}
void SleepClock(int64_t milliseconds)
{
    // Milliseconds to microseconds: a sleep of 1000 adds 1000000 at once.
    s_clock += milliseconds * 1000;
}

// A script value of each kind a built-in takes.
struct Arg {
    // The constructors are implicit so that a call can be written as a braced list, such as {"lb",
    // 10}, with each element becoming the right kind of value.
    Arg(double number)
    {
        value.kind = KIND_NUMBER;
        value.flags = 0;
        value.real = number;
    }
    // Without this overload a literal 0 would be ambiguous, since it converts equally well to a
    // double and to a null const char*.
    Arg(int number) : Arg(static_cast<double>(number)) {}
    Arg(const char* text)
    {
        // The kind and flags are set before MakeStringValue so that it is not handed uninitialised
        // memory.
        value.kind = KIND_UNDEFINED;
        value.flags = 0;
        MakeStringValue(&value, text);
    }
    // Item and user ids are passed as 64-bit integers because a double holds whole numbers exactly
    // only up to 2 to the power of 53.
    static Arg Int64(int64_t number)
    {
        Arg arg(0.0);
        arg.value.kind = KIND_INT64;
        arg.value.i64 = number;
        return arg;
    }
    ScriptValue value;
};

// Builds an array value from the elements in order, at indices 0, 1, 2 and so on. Elements of
// different kinds may be mixed, which the tag test relies on.
Arg Array(std::initializer_list<Arg> elements)
{
    Arg arg(0.0);
    arg.value.kind = KIND_ARRAY;
    arg.value.arr = ScriptArray::Create(&arg.value);
    int n = 0;
    for (const Arg& element : elements) {
        // The elements of an initializer list are const and ArraySetValue takes a pointer it may
        // write through, so each element is copied first.
        ScriptValue copy = element.value;
        ArraySetValue(&arg.value, &copy, n++);
    }
    return arg;
}

// Runs the store layer against FakeStore, a client the test scripts: Post queues an event and
// Complete answers a request, and Steam_Tick then delivers them. Every test gets a fresh temporary
// folder, captured consoles and the stepped clock. The fake is not made in SetUp, so that tests
// can also start without a library.
class SteamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_debug = DebugConsole;
        m_release = ReleaseConsole;
        // Both consoles write into one capture, so the expected texts can check the order of lines
        // whichever console they go to.
        DebugConsole = &m_console;
        ReleaseConsole = &m_console;
        Timing_SetSource(ReadClock);
        Timing_SetSleepRoutine(SleepClock);
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/steamtestXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_saves = std::make_unique<SaveAreaFolders>(m_folder);
        int32_t id = -1;
        // The teardown does not empty the built-in table, so the functions are registered only by
        // the first test to get here. The application id is 0 while that happens and becomes 480
        // afterwards.
        if (!BuiltinFunction_FindByName("steam_initialised", &id)) {
            Header.steamAppId = 0;
            SteamFunctions_Register();
        }
        // A failed start is remembered and makes later starts return early, so one left by an
        // earlier test would stop this one from starting.
        Steam_ForgetFailedStart();
        Header.steamAppId = 480;
    }
    void TearDown() override
    {
        m_fake.reset();
        // Events a test did not collect are taken and dropped, so that the next test's counts
        // begin at none.
        FakeStore_TakeEvents();
        Async_Shutdown();
        Buffer_FreeAll();
        m_saves.reset();
        Steam_ForgetFailedStart();
        Header.steamAppId = 0;
        Timing_SetSource(nullptr);
        Timing_SetSleepRoutine(nullptr);
        // The consoles must be put back before the fixture is destroyed, as m_console is one of
        // its members and the globals would otherwise point at a dead object.
        DebugConsole = m_debug;
        ReleaseConsole = m_release;
        std::filesystem::remove_all(m_folder);
    }

    // A started store on the fake, its start-up lines consumed.
    FakeStore& Start()
    {
        // The fake has to exist before Steam_Init, because without one the start fails at loading
        // the library. The captured text is cleared afterwards so that tests see only the lines of
        // their own calls.
        m_fake = std::make_unique<FakeStore>(m_folder);
        Steam_Init();
        EXPECT_TRUE(Steam_IsInitialised()) << m_console.text;
        m_console.text.clear();
        return *m_fake;
    }
    // The stats arrived, as the client says at a step.
    void ReceiveStats()
    {
        // The id 480 matches the header's application id; the same event for another id is
        // ignored. Post alone changes nothing until the tick delivers it.
        m_fake->Post(STORE_USER_STATS_RECEIVED, StoreUserStatsReceived{480, STORE_RESULT_OK});
        Steam_Tick();
    }

    // Looks the built-in up by name and calls its routine directly, with the argument count taken
    // from the list. A missing name is recorded as a failure and the call is skipped.
    static ScriptValue Call(const char* name, std::initializer_list<Arg> args)
    {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        std::vector<ScriptValue> values;
        for (const Arg& arg : args)
            values.push_back(arg.value);
        ScriptValue result;
        result.kind = KIND_NUMBER;
        result.flags = 0;
        // The result starts as -99, so a routine that writes no answer can be told from one that
        // answers 0 or -1.
        result.real = -99;
        if (id >= 0)
            BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        return result;
    }
    // Accepts either number kind. Large 64-bit answers would lose digits as a double, so the test
    // of the user's full id reads the value from Call instead.
    static double Number(const char* name, std::initializer_list<Arg> args = {})
    {
        ScriptValue result = Call(name, args);
        return result.Kind() == KIND_INT64 ? static_cast<double>(result.i64) : result.real;
    }
    // The text is copied into a std::string before the value is released, because the characters
    // belong to the value.
    static std::string Text(const char* name, std::initializer_list<Arg> args = {})
    {
        ScriptValue result = Call(name, args);
        std::string text = result.Kind() == KIND_STRING && StringValueText(&result) != nullptr
                               ? StringValueText(&result)
                               : "<not a string>";
        ReleaseValue(&result);
        return text;
    }

    CaptureConsole m_console;
    tagIConsole* m_debug = nullptr;
    tagIConsole* m_release = nullptr;
    std::string m_folder;
    std::unique_ptr<SaveAreaFolders> m_saves;
    std::unique_ptr<FakeStore> m_fake;
};

// A parsed event map; the caller puts it.
json_object* Parse(const std::string& text)
{
    // The caller owns the parsed object and gives it back with json_object_put. Malformed text
    // parses to null, which is recorded with the text itself.
    json_object* object = json_tokener_parse(text.c_str());
    EXPECT_NE(object, nullptr) << text;
    return object;
}

// Turns any field into text so that numbers and strings are compared alike. An absent key becomes
// "<missing>", which lets tests assert that a field was left out.
std::string Field(json_object* object, const char* key)
{
    json_object* value = nullptr;
    if (!json_object_object_get_ex(object, key, &value))
        return "<missing>";
    // Whole numbers as integers: the maps hold reals.
    if (json_object_is_type(value, json_type_double)) {
        // With %.17g a real such as 5.0 prints as "5", while json-c's own text for it keeps a
        // fraction. Seventeen digits are enough to keep any double distinct.
        char text[64];
        snprintf(text, sizeof text, "%.17g", json_object_get_double(value));
        return text;
    }
    return json_object_get_string(value);
}

// Reads in binary mode so the bytes come back unchanged. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- Start and shutdown

TEST_F(SteamTest, WithoutAnApplicationIdNothingStartsAndEveryBuiltinAnswersOff)
{
    // Overrides the 480 set by SetUp. With an id of 0 the start returns silently and does not even
    // write the id file.
    Header.steamAppId = 0;
    Steam_Init();
    EXPECT_EQ(m_console.text, "");
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/steam_appid.txt"));
    EXPECT_EQ(Number("steam_initialised"), 0);
    ScriptValue steamId = Call("steam_get_user_steam_id", {});
    EXPECT_EQ(steamId.Kind(), KIND_INT64);
    // The id is checked as an integer of its own kind, since -1 as a real would look the same
    // through Number.
    EXPECT_EQ(steamId.i64, -1);
    EXPECT_EQ(Text("steam_get_persona_name"), "");
    EXPECT_EQ(Text("steam_file_read", {"a"}), "");
    // The answer when the store is off is not uniform: some built-ins give 0 and others -1, so
    // each is listed with its own value.
    const struct {
        const char* name;
        double off;
    } kOff[] = {{"steam_activate_overlay_browser", 0},
                {"steam_get_user_persona_name", 0},
                {"steam_reset_all_stats", 0},
                {"steam_ugc_start_item_update", 0},
                {"steam_get_app_id", -1},
                {"steam_set_achievement", -1},
                {"steam_upload_score", -1},
                {"steam_ugc_create_query_all", -1},
                {"steam_activate_overlay", -1},
                {"steam_is_screenshot_requested", -1}};
    // All get the same four numbers, even those that take text elsewhere, such as
    // steam_set_achievement. With the store off the answer must not depend on the arguments.
    for (const auto& row : kOff)
        EXPECT_EQ(Number(row.name, {1, 2, 3, 4}), row.off) << row.name;
    // A tick without a started store must do nothing and print nothing; only the shutdown leaves a
    // line.
    Steam_Tick();
    Steam_Shutdown();
    EXPECT_EQ(m_console.text, "Not shutting down steam as it is not initialised\n");
}

TEST_F(SteamTest, WithoutTheLibraryTheStartFailsInOrderAndWritesTheApplicationId)
{
    // No FakeStore is made here, so loading the library fails. The program folder decides where
    // steam_appid.txt is written; it is reset straight after the start because the teardown does
    // not do it.
    Steam_SetProgramFolder(m_folder.c_str());
    Steam_Init();
    Steam_SetProgramFolder(nullptr);
    const std::string file = m_folder + "/steam_appid.txt";
    // The whole text is compared, so the order matters too: the id file comes first, then the load
    // error, then the same cause repeated by each caller.
    EXPECT_EQ(m_console.text, "steamfile:" + file +
                                  "\n"
                                  "Steam_Init\n"
                                  "ERROR: Failed to load steam_api.dll error 2\n"
                                  "Failed LoadSteamLib() call: Error loading steam_api.dll\n"
                                  "SteamInit failed: Error loading steam_api.dll\n");
    // The file holds the bare number, with no line end after it.
    EXPECT_EQ(ReadFile(file), "480");
    EXPECT_FALSE(Steam_IsInitialised());
    // A failed start is kept: the next start is skipped.
    m_console.text.clear();
    // The message is the same as after a successful start, although Steam_IsInitialised is false:
    // what is remembered is that a start was tried.
    Steam_Init();
    EXPECT_EQ(m_console.text, "Steam already initialised\n");
}

TEST_F(SteamTest, AMissingEntryPointOrAStoppedClientFailsTheStart)
{
    {
        // The block ends this fake's life before the second one is made. Here the library loads
        // but one entry point is absent, so the start fails before the client is asked to
        // initialise.
        FakeStore fake(m_folder);
        fake.missingEntries = {"SteamAPI_RunCallbacks"};
        Steam_Init();
        EXPECT_NE(m_console.text.find("ERROR: Failed to find function SteamAPI_RunCallbacks error 2\n"),
                  std::string::npos);
        EXPECT_NE(m_console.text.find("SteamInit failed: Failed to find steam api functions\n"), std::string::npos);
        EXPECT_FALSE(Steam_IsInitialised());
    }
    // Without this the second start would be skipped as already tried and its messages would never
    // appear.
    Steam_ForgetFailedStart();
    m_console.text.clear();
    FakeStore fake(m_folder);
    // Now every entry point is found and the failure comes from the client's own initialisation,
    // with a message the player can act on.
    fake.initSafe = false;
    Steam_Init();
    const std::string expected =
        "Steam - SteamAPI_InitSafe\n"
        "SteamAPI_InitSafe() failed\n"
        "Steam_Init\n"
        "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n";
    EXPECT_NE(m_console.text.find(expected), std::string::npos) << m_console.text;
    EXPECT_FALSE(Steam_IsInitialised());
}

TEST_F(SteamTest, AStartRunsTheModulesInOrderAndTheShutdownPrintsItsNineLines)
{
    // The fake is made by hand and not through Start, which would clear the start-up lines this
    // test wants to read.
    m_fake = std::make_unique<FakeStore>(m_folder);
    Steam_Init();
    const std::string expected = "Steam_Init\n"
                                 "Steam - SteamAPI_InitSafe\n"
                                 "Steam - SteamClient()->SetWarningMessageHook()\n"
                                 "Steam - Steam_UserStats_Init()\n"
                                 "Steam - Steam_RemoteStorage_Init()\n"
                                 "Steam - Steam_Screenshots_Init()\n"
                                 "Steam - Steam_Friends_Init()\n"
                                 "Steam - Steam_UGC_Init()\n"
                                 "Logged in steam user id 76561197971525103\n"
                                 "Found 0 subscribed items\n"
                                 "g_bSteamInitialised being set to trueSteam_Init\n"
                                 "LoadSteamLib and _steamInit both ok\n";
    // The expected block is searched for and not compared whole, because other lines, such as the
    // id file's path, come before it.
    EXPECT_NE(m_console.text.find(expected), std::string::npos) << m_console.text;
    EXPECT_EQ(Number("steam_initialised"), 1);
    EXPECT_EQ(m_fake->Count("RequestCurrentStats"), 1);
    EXPECT_EQ(m_fake->Count("HookScreenshots 1"), 1);
    // A warning is the client's own text, never a format.
    m_console.text.clear();
    // If the text were used as a format, %s would read an argument that was never passed; it has
    // to come out letter for letter.
    m_fake->Warn("100%s done\n");
    EXPECT_EQ(m_console.text, "100%s done\n");
    m_console.text.clear();
    const int64_t before = s_clock;
    Steam_Shutdown();
    EXPECT_EQ(m_console.text, "Steam_Shutdown1\nSteam_Shutdown2\nSteam_Shutdown3\nSteam_Shutdown4\nSteam_Shutdown5\n"
                              "Steam_Shutdown6\nSteam_Shutdown7\nSteam_Shutdown8\nSteam_Shutdown9\n");
    // The shutdown waits at least one second, 1000000 microseconds. The stepped clock accounts for
    // it, so the test itself does not wait.
    EXPECT_GE(s_clock - before, 1000000);
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(m_fake->Count("Shutdown"), 1);
}

// ---- User, overlay, stats

TEST_F(SteamTest, UserAndOverlayBuiltinsAnswerFromTheClient)
{
    FakeStore& fake = Start();
    // The two parts combine to 0xFFFFFFFFF0000001. The account id is the low 32 bits, 0xF0000001,
    // which is 4026531841 unsigned; read as a signed number it would come out negative.
    fake.steamId = 0xFFFFFFFF00000001ull | 0xF0000000ull;
    EXPECT_EQ(Number("steam_get_user_account_id"), 4026531841.0);
    EXPECT_EQ(Number("steam_get_app_id"), 480);
    EXPECT_EQ(Text("steam_get_persona_name"), "Pilot");
    EXPECT_EQ(Text("steam_current_game_language", {0}), "english");
    EXPECT_EQ(Number("steam_activate_overlay", {5}), 1);
    EXPECT_EQ(fake.calls.back(), "ActivateGameOverlay Achievements");
    // 5 is accepted, while the values just past either end, 6 and -1, are turned away with 0.
    EXPECT_EQ(Number("steam_activate_overlay", {6}), 0);
    EXPECT_EQ(Number("steam_activate_overlay", {-1}), 0);
    fake.Post(STORE_OVERLAY_ACTIVATED, StoreOverlayActivated{1});
    Steam_Tick();
    EXPECT_EQ(Number("steam_is_overlay_activated"), 1);
    EXPECT_NE(m_console.text.find("Steam overlay now active\n"), std::string::npos);
    // Two persona requests take two ids; a name already known posts at once
    // (its event takes an id of its own).
    fake.friendNames[7] = "Wing";
    const double first = Number("steam_get_user_persona_name", {Arg::Int64(7)});
    // From here the fake reports that a user's information is still on its way, so the second
    // request has to wait.
    fake.userInformationPending = true;
    const double second = Number("steam_get_user_persona_name", {Arg::Int64(8)});
    EXPECT_GT(second, first);
    std::vector<std::string> events = FakeStore_TakeEvents();
    // Only the request for user 7 has an event; the one for user 8 is still waiting and must not
    // post yet.
    ASSERT_EQ(events.size(), 1u);
    json_object* event = Parse(events[0]);
    EXPECT_EQ(Field(event, "event_type"), "user_persona_name");
    EXPECT_EQ(Field(event, "id"), std::to_string(static_cast<int>(first)));
    EXPECT_EQ(Field(event, "persona_name"), "Wing");
    EXPECT_EQ(Field(event, "steamid"), "7");
    json_object_put(event);
}

TEST_F(SteamTest, StatsWaitForTheirArrivalAndAreStoredOncePerStep)
{
    FakeStore& fake = Start();
    // Before the stats have arrived a change answers 0 and is not passed on to the client at all,
    // as the count below shows.
    EXPECT_EQ(Number("steam_set_achievement", {"ACH"}), 0);
    EXPECT_EQ(fake.Count("SetAchievement"), 0);
    // Another game's stats change nothing.
    fake.Post(STORE_USER_STATS_RECEIVED, StoreUserStatsReceived{481, STORE_RESULT_OK});
    Steam_Tick();
    EXPECT_EQ(Number("steam_stats_ready"), 0);
    ReceiveStats();
    EXPECT_NE(m_console.text.find("Received stats and achievements from Steam\n"), std::string::npos);
    EXPECT_EQ(Number("steam_set_achievement", {"ACH"}), 1);
    EXPECT_EQ(Number("steam_set_stat_int", {"kills", 3}), 1);
    EXPECT_EQ(Number("steam_get_stat_int", {"kills"}), 3);
    EXPECT_EQ(Number("steam_get_achievement", {"ACH"}), 1);
    // A stat the client does not know reads as 0 and not as an error.
    EXPECT_EQ(Number("steam_get_stat_int", {"unknown"}), 0);
    m_console.text.clear();
    Steam_Tick();
    Steam_Tick();
    // Two changes and two ticks make one store: the first tick sends both changes together, and
    // the second finds nothing left to send.
    EXPECT_EQ(fake.Count("StoreStats"), 1);
    EXPECT_EQ(m_console.text, "StoreStats called\n");
    // A refused store is tried again at the next step.
    fake.storeSucceeds = false;
    // Resetting counts as a change, so it asks for a store. Both of the next ticks try because
    // each is refused, taking the count from 1 to 3.
    EXPECT_EQ(Number("steam_reset_all_stats"), 1);
    Steam_Tick();
    Steam_Tick();
    EXPECT_EQ(fake.Count("StoreStats"), 3);
    // A change that the client itself refuses answers 0 even though the stats are ready.
    fake.statsAccepted = false;
    EXPECT_EQ(Number("steam_clear_achievement", {"ACH"}), 0);
    fake.Post(STORE_USER_STATS_STORED, StoreUserStatsStored{480, 8});
    Steam_Tick();
    EXPECT_NE(m_console.text.find("StoreStats - some failed to validate\n"), std::string::npos);
}

// ---- Leaderboards

TEST_F(SteamTest, UploadsWaitForTheBoardAndAreSentNewestFirst)
{
    FakeStore& fake = Start();
    const double first = Number("steam_upload_score", {"lb", 10});
    const double second = Number("steam_upload_score_ext", {"lb", 20, 1});
    // Request ids are handed out one after another, even while the uploads are only queued.
    EXPECT_EQ(second, first + 1);
    // The second upload for the same name joins the search already under way, so the client is
    // asked for the board once and gets no score yet.
    EXPECT_EQ(fake.Count("FindLeaderboard lb"), 1);
    EXPECT_EQ(fake.Count("UploadLeaderboardScore"), 0);
    fake.boards["lb"] = 77;
    // lastCall is still the search for the board, as nothing else has been sent since. Completing
    // it sends both queued scores at the next tick.
    fake.Complete(fake.lastCall, StoreLeaderboardFindResult{77, 1});
    Steam_Tick();
    EXPECT_NE(m_console.text.find("found leaderboard: lb\nSending queued LB post: lb, 20 \n"
                                  "Sending queued LB post: lb, 10 \n"),
              std::string::npos)
        << m_console.text;
    ASSERT_EQ(fake.Count("UploadLeaderboardScore"), 2);
    // The score of 20 was queued last and goes first. The numbers are the board 77, the method,
    // the score and the count of details; the method is 2 for the extended call made with 1, and 1
    // for the plain upload.
    EXPECT_EQ(fake.calls[fake.calls.size() - 2], "UploadLeaderboardScore 77 2 20 0");
    EXPECT_EQ(fake.calls.back(), "UploadLeaderboardScore 77 1 10 0");
    // The board is known now: the next upload goes at once.
    Number("steam_upload_score", {"lb", 30});
    EXPECT_EQ(fake.Count("FindLeaderboard"), 1);
    fake.Complete(fake.lastCall, StoreLeaderboardScoreUploaded{1, 77, 30, 1});
    Steam_Tick();
    std::vector<std::string> events = FakeStore_TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    json_object* event = Parse(events[0]);
    EXPECT_EQ(Field(event, "event_type"), "leaderboard_upload");
    EXPECT_EQ(Field(event, "lb_name"), "lb");
    // The third upload takes the id right after the second, since sending the queued scores used
    // up none.
    EXPECT_EQ(Field(event, "post_id"), std::to_string(static_cast<int>(second) + 1));
    EXPECT_EQ(Field(event, "updated"), "1");
    json_object_put(event);
    EXPECT_NE(m_console.text.find("uploaded score 30 to lb lb - score was updated\n"), std::string::npos);
}

TEST_F(SteamTest, AnUnknownBoardDropsItsUploadsAndFailsItsDownloads)
{
    FakeStore& fake = Start();
    Number("steam_upload_score", {"nope", 1});
    // The search's call is remembered now, and it is the one completed below, whatever the
    // download that follows does to lastCall.
    const uint64_t find = fake.lastCall;
    const double download = Number("steam_download_scores", {"nope", 1, 10});
    EXPECT_EQ(fake.Count("FindLeaderboard"), 1);
    fake.Complete(find, StoreLeaderboardFindResult{0, 0});
    Steam_Tick();
    EXPECT_NE(m_console.text.find("Failed to find leaderboard \"nope\"\n"), std::string::npos) << m_console.text;
    EXPECT_EQ(fake.Count("UploadLeaderboardScore"), 0);
    std::vector<std::string> events = FakeStore_TakeEvents();
    // The waiting upload is dropped without an event, while the waiting download gets one with
    // status -1, so a script is not left waiting for scores.
    ASSERT_EQ(events.size(), 1u);
    json_object* event = Parse(events[0]);
    EXPECT_EQ(Field(event, "status"), "-1");
    EXPECT_EQ(Field(event, "id"), std::to_string(static_cast<int>(download)));
    EXPECT_EQ(Field(event, "lb_name"), "0");
    json_object_put(event);
    // The board's entry is removed as well, so a later request for the name would start a new
    // search.
    EXPECT_EQ(Steam_Leaderboards_Count(), 0);
}

TEST_F(SteamTest, AFindThatFailsOnTheWayIsAskedAgain)
{
    FakeStore& fake = Start();
    Number("steam_upload_score", {"lb", 1});
    // The last argument marks the call as failed on the way. The record's own "not found" must
    // then be ignored, and the search is sent again instead of the upload being dropped.
    fake.Complete(fake.lastCall, StoreLeaderboardFindResult{0, 0}, true);
    Steam_Tick();
    EXPECT_NE(m_console.text.find("IO Error finding leaderboard \"lb\" - retrying\n"), std::string::npos);
    EXPECT_EQ(fake.Count("FindLeaderboard lb"), 2);
    fake.boards["lb"] = 9;
    fake.Complete(fake.lastCall, StoreLeaderboardFindResult{9, 1});
    Steam_Tick();
    // The queued score outlived the retry and is sent exactly once.
    EXPECT_EQ(fake.Count("UploadLeaderboardScore 9 1 1"), 1);
    // Not logged on: nothing is queued.
    fake.loggedOn = false;
    // The refusal differs by function: an upload answers -1, but creating a board answers 0.
    EXPECT_EQ(Number("steam_upload_score", {"lb", 2}), -1);
    EXPECT_EQ(Number("steam_create_leaderboard", {"x", 0, 0}), 0);
    EXPECT_NE(m_console.text.find("Upload score failed: must be logged on\n"), std::string::npos);
}

TEST_F(SteamTest, BufferDetailsAreCutTo256BytesAndSentAsWholeValues)
{
    FakeStore& fake = Start();
    // The board is made known first, so each upload below goes straight to the client and its
    // details can be read at once.
    fake.boards["lb"] = 5;
    Number("steam_create_leaderboard", {"lb", 1, 0});
    fake.Complete(fake.lastCall, StoreLeaderboardFindResult{5, 1});
    Steam_Tick();
    // The buffer's position says how many bytes to send. 300 is cut to 256, which is 64 values of
    // 4 bytes; 5 bytes round up to 2 values; 0 bytes send none.
    const struct {
        int position;
        size_t values;
        bool truncated;
    } kCases[] = {{300, 64, true}, {5, 2, false}, {0, 0, false}};
    for (const auto& row : kCases) {
        const int32_t buffer = Buffer_Create(512, 1, 1);
        Buffer_Standard* standard = Buffer_Get(buffer);
        for (int i = 0; i < 300; ++i)
            standard->Data()[i] = static_cast<uint8_t>(i + 1);
        // The buffer has 512 bytes and 300 of them are filled, so a result that followed either
        // number and not the position would show up in the short cases.
        standard->Seek(0, row.position);
        m_console.text.clear();
        Number("steam_upload_score_buffer", {"lb", 1, static_cast<double>(buffer)});
        EXPECT_EQ(fake.lastDetails.size(), row.values) << row.position;
        EXPECT_EQ(m_console.text.find("requested upload of 300 bytes was truncated to max of 256 bytes") !=
                      std::string::npos,
                  row.truncated);
        if (row.position == 5) {
            // The bytes run 1, 2, 3 and so on, so 6, 7 and 8 follow in the buffer. The value must
            // be 5 and not 0x08070605: bytes past the position are not sent.
            EXPECT_EQ(static_cast<uint32_t>(fake.lastDetails[1]), 5u);  // "\x05" then three zero bytes
        }
        Buffer_Free(buffer);
    }
    m_console.text.clear();
    // A buffer that does not exist is reported, and no data goes with the score.
    Number("steam_upload_score_buffer", {"lb", 1, 999});
    EXPECT_NE(m_console.text.find("buffer index 999 does not exist - no data will be uploaded\n"), std::string::npos);
}

TEST_F(SteamTest, DownloadedEntriesAreJsonWithHostileNamesEscaped)
{
    FakeStore& fake = Start();
    fake.boards["lb"] = 5;
    Number("steam_create_leaderboard", {"lb", 1, 0});
    fake.Complete(fake.lastCall, StoreLeaderboardFindResult{5, 1});
    Steam_Tick();
    for (int i = 0; i < 150; ++i)
        fake.entries.push_back(StoreLeaderboardEntry{static_cast<uint64_t>(1000 + i), i + 1, 500 - i, 0, 0});
    // One detail value, 0x64636261, is the bytes "abcd" in little-endian order, which gives
    // "YWJjZA==" in base 64 below.
    fake.entries[0].detailCount = 1;
    fake.entryDetails = {{0x64636261}};
    // The name tries to close its own string and add a second score of 999. Each quote and
    // backslash must come out escaped.
    fake.friendNames[1000] = "a\"b\\c\",\"score\":999}";
    const double id = Number("steam_download_scores", {"lb", 1, 150});
    fake.Complete(fake.lastCall, StoreLeaderboardScoresDownloaded{5, 42, 150});
    Steam_Tick();
    std::vector<std::string> events = FakeStore_TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    json_object* event = Parse(events[0]);
    EXPECT_EQ(Field(event, "id"), std::to_string(static_cast<int>(id)));
    // The client offers 150 entries but the text holds at most 100, and the event gives the number
    // actually written.
    EXPECT_EQ(Field(event, "num_entries"), "100");
    EXPECT_EQ(Field(event, "status"), "0");
    const std::string entries = Field(event, "entries");
    json_object_put(event);
    // rfind with a start of 0 matches only at the beginning of the text, so this checks the
    // opening and the first entry without spelling out the rest.
    EXPECT_EQ(entries.rfind("{\n\"entries\": [\n{ \"name\":\"a\\\"b\\\\c\\\",\\\"score\\\":999}\" , \"score\":500 , "
                            "\"rank\":1, \"data\":\"YWJjZA==\" },\n",
                            0),
              0u)
        << entries;
    // The whole text parses: no name breaks out of its string.
    json_object* parsed = Parse(entries);
    json_object* list = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(parsed, "entries", &list));
    ASSERT_EQ(json_object_array_length(list), 100u);
    EXPECT_EQ(Field(json_object_array_get_idx(list, 0), "score"), "500");
    json_object_put(parsed);
    // No entries: the opening text and the close.
    fake.entries.clear();
    Number("steam_download_friends_scores", {"lb"});
    // The friends' download asks for board 5 with request kind 2 and a range of 0 to 0.
    EXPECT_EQ(fake.calls.back(), "DownloadLeaderboardEntries 5 2 0 0");
    fake.Complete(fake.lastCall, StoreLeaderboardScoresDownloaded{5, 43, 0});
    Steam_Tick();
    events = FakeStore_TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    event = Parse(events[0]);
    // Even with no entries the text is complete JSON, so a script can parse it without a special
    // case.
    EXPECT_EQ(Field(event, "entries"), "{\n\"entries\": [\n]}");
    json_object_put(event);
}

TEST_F(SteamTest, TheSixtyFourthBoardGrowsTheTable)
{
    Start();
    // None of these searches is ever completed, so each of the 63 names keeps its place in the
    // table.
    for (int i = 0; i < 63; ++i)
        Number("steam_download_scores", {("b" + std::to_string(i)).c_str(), 1, 2});
    EXPECT_EQ(Steam_Leaderboards_Capacity(), 64);
    Number("steam_download_scores", {"b63", 1, 2});
    EXPECT_EQ(Steam_Leaderboards_Count(), 64);
    // The table doubles as soon as the count reaches the capacity, at 64 boards and not at the
    // 65th, so there is always a free place after an addition.
    EXPECT_EQ(Steam_Leaderboards_Capacity(), 128);
}

// ---- Cloud files and publishing

TEST_F(SteamTest, CloudWritesNeverPassTheTextAndReadsStopAtAZeroByte)
{
    FakeStore& fake = Start();
    // The size is kept within the three characters of the text: 2 stores "ab", 1000 still stores
    // "abc", and -4 stores an empty file. All four writes count as successful.
    const struct {
        double size;
        const char* stored;
    } kWrites[] = {{2, "ab"}, {3, "abc"}, {1000, "abc"}, {-4, ""}};
    for (const auto& row : kWrites) {
        EXPECT_EQ(Number("steam_file_write", {"f", "abc", row.size}), 1);
        EXPECT_EQ(fake.cloud["f"], row.stored) << row.size;
    }
    // The length has to be given, as building the string from the literal alone would stop at the
    // zero byte and leave nothing to test.
    fake.cloud["z"] = std::string("ab\0cd", 5);
    EXPECT_EQ(Text("steam_file_read", {"z"}), "ab");
    EXPECT_EQ(Text("steam_file_read", {"none"}), "");
    EXPECT_NE(m_console.text.find("File read failed: file does not exist\n"), std::string::npos);
    // The local file is written to the temporary folder and named without a path below, so it has
    // to be found through the save area.
    std::ofstream(m_folder + "/local.txt") << "local bytes";
    EXPECT_EQ(Number("steam_file_write_file", {"c", "local.txt"}), 1);
    EXPECT_EQ(fake.cloud["c"], "local bytes");
    EXPECT_EQ(Number("steam_file_write_file", {"c", "missing.txt"}), 0);
    EXPECT_EQ(Number("steam_get_quota_free"), 600);
}

TEST_F(SteamTest, APublishSharesItsFilesThenPublishesOnce)
{
    FakeStore& fake = Start();
    // Publishing works only from files already in the cloud, so the first attempt is refused.
    EXPECT_EQ(Number("steam_publish_workshop_file", {"f", "", "t", "d"}), 0);
    EXPECT_NE(m_console.text.find("Write file \"f\" to remote storage first\n"), std::string::npos);
    fake.cloud["f"] = "x";
    EXPECT_EQ(Number("steam_publish_workshop_file", {"f", "", "t", "d"}), 1);
    // The preview name is empty, so one file is shared and not two.
    EXPECT_EQ(fake.Count("FileShare"), 1);
    // While one publish is under way another is refused, even for the same file.
    EXPECT_EQ(Number("steam_publish_workshop_file", {"f", "", "t", "d"}), 0);
    EXPECT_NE(m_console.text.find("Workshop publish already in progress...\n"), std::string::npos);
    // Publishing runs in two steps. The finished share starts the publish call during the tick,
    // and that call becomes the new lastCall, which is completed next.
    fake.Complete(fake.lastCall, StoreFileShareResult{STORE_RESULT_OK, 1});
    Steam_Tick();
    EXPECT_EQ(fake.Count("PublishWorkshopFile f"), 1);
    fake.Complete(fake.lastCall, StorePublishFileResult{STORE_RESULT_OK, 99});
    Steam_Tick();
    EXPECT_NE(m_console.text.find("File share success\nworkshop publish success\n"), std::string::npos)
        << m_console.text;
    // Accepted again, which shows that the end of the first publish cleared the state that blocked
    // a second one.
    EXPECT_EQ(Number("steam_publish_workshop_file", {"f", "", "t", "d"}), 1);
    // The outcome goes to the console alone; no event is posted for it.
    EXPECT_TRUE(FakeStore_TakeEvents().empty());
}

TEST_F(SteamTest, AScreenshotRequestIsAnsweredOnce)
{
    FakeStore& fake = Start();
    EXPECT_EQ(Number("steam_is_screenshot_requested"), 0);
    fake.Post(STORE_SCREENSHOT_REQUESTED, StoreScreenshotRequested{0});
    Steam_Tick();
    EXPECT_EQ(Number("steam_is_screenshot_requested"), 1);
    // Reading the request also clears it, so a script that asks every step reacts once to each
    // press.
    EXPECT_EQ(Number("steam_is_screenshot_requested"), 0);
    // The file must exist: the same call answers -1 before it is written and the client's handle,
    // 77, after.
    EXPECT_EQ(Number("steam_send_screenshot", {"shot.png", 4, 4}), -1);
    std::ofstream(m_folder + "/shot.png") << "png";
    EXPECT_EQ(Number("steam_send_screenshot", {"shot.png", 4, 4}), 77);
}

// ---- Content items

TEST_F(SteamTest, ItemRequestsAnswerWithEventsUnderTheirIds)
{
    FakeStore& fake = Start();
    const double create = Number("steam_ugc_create_item", {480, 0});
    fake.Complete(fake.lastCall, StoreCreateItemResult{STORE_RESULT_OK, 1234, 1});
    const double handle = Number("steam_ugc_start_item_update", {480, Arg::Int64(1234)});
    // The fake makes its handle from the item's id, 9000 + 1234 = 10234, which is the number
    // passed to the submit call below.
    EXPECT_EQ(handle, 9000 + 1234);
    const double submit = Number("steam_ugc_submit_item_update", {Arg::Int64(10234), "note"});
    // The call failed on the way, so the record's result of 2 must not be reported; the event
    // carries 0.
    fake.Complete(fake.lastCall, StoreSubmitItemUpdateResult{2, 0}, true);
    const double subscribe = Number("steam_ugc_subscribe_item", {Arg::Int64(55)});
    fake.Complete(fake.lastCall, StoreItemResult{STORE_RESULT_OK, 55});
    fake.Post(STORE_PUBLISHED_FILE_SUBSCRIBED, StorePublishedFileChanged{55, 480});
    // This subscription belongs to application 999 and must give no event, which is why four
    // arrive and not five.
    fake.Post(STORE_PUBLISHED_FILE_SUBSCRIBED, StorePublishedFileChanged{56, 999});
    // All the answers were queued without a tick between them, so this one tick delivers them in
    // the order they were posted.
    Steam_Tick();
    std::vector<std::string> events = FakeStore_TakeEvents();
    ASSERT_EQ(events.size(), 4u);
    const struct {
        const char* type;
        double id;
        const char* result;
        const char* extraKey;
        const char* extra;
    } kEvents[] = {{"ugc_create_item", create, "1", "published_file_id", "1234"},
                   {"ugc_update_item", submit, "0", "legal_agreement_required", "0"},
                   {"ugc_subscribe_item", subscribe, "1", "published_file_id", "55"},
                   {"ugc_item_subscribed", -1, "<missing>", "published_file_id", "55"}};
    for (size_t i = 0; i < 4; ++i) {
        json_object* event = Parse(events[i]);
        EXPECT_EQ(Field(event, "event_type"), kEvents[i].type);
        EXPECT_EQ(Field(event, "id"),
                  kEvents[i].id < 0 ? "<missing>" : std::to_string(static_cast<int>(kEvents[i].id)));
        EXPECT_EQ(Field(event, "result"), kEvents[i].result) << kEvents[i].type;
        EXPECT_EQ(Field(event, kEvents[i].extraKey), kEvents[i].extra) << kEvents[i].type;
        json_object_put(event);
    }
    // Events here do not use up request ids, as the answers were delivered only after both
    // requests were made.
    EXPECT_EQ(subscribe, submit + 1);
}

TEST_F(SteamTest, TagsAreTheStringsOfAnArray)
{
    FakeStore& fake = Start();
    EXPECT_EQ(Number("steam_ugc_set_item_tags", {Arg::Int64(1), Array({"a", 5, "b"})}), 1);
    // The number between the two strings is skipped and the rest keep their order.
    EXPECT_EQ(fake.lastTags, (std::vector<std::string>{"a", "b"}));
    // With no string left there is nothing to set, so the answer is 0. That and the two calls
    // after it, which pass no array at all, never reach the client.
    EXPECT_EQ(Number("steam_ugc_set_item_tags", {Arg::Int64(1), Array({5})}), 0);
    EXPECT_EQ(Number("steam_ugc_set_item_tags", {Arg::Int64(1), 5}), 0);
    EXPECT_EQ(Number("steam_ugc_set_item_tags", {Arg::Int64(1), "a"}), 0);
    EXPECT_EQ(fake.Count("SetItemTags"), 1);
}

TEST_F(SteamTest, ProgressInstallAndUpdateInfoFillTheGivenMaps)
{
    FakeStore& fake = Start();
    const int32_t map = static_cast<int32_t>(Ds_MapCreate());
    // A map of -1 is accepted: the status is still the answer and nothing is filled in.
    EXPECT_EQ(Number("steam_ugc_get_item_update_progress", {Arg::Int64(1), -1}), 1);
    // 9 is a status without a name, so the map must get "unknown" and not a read past the table of
    // names.
    fake.updateStatus = 9;
    EXPECT_EQ(Number("steam_ugc_get_item_update_progress", {Arg::Int64(1), static_cast<double>(map)}), 1);
    char* text = Json_EncodeMap(map);
    EXPECT_NE(std::string(text).find("\"status_string\": \"unknown\""), std::string::npos) << text;
    MemFree(text);
    // Not installed: the map is cleared and the answer is 0.
    EXPECT_EQ(Number("steam_ugc_get_item_install_info", {Arg::Int64(8), static_cast<double>(map)}), 0);
    text = Json_EncodeMap(map);
    // The map still held the progress fields from the call above; clearing it keeps a script from
    // taking them for install details.
    EXPECT_STREQ(text, "{ }");
    MemFree(text);
    std::filesystem::create_directories(m_folder + "/items/8");
    // The install path of this item names a file and not a folder, so its parent folder is the one
    // to admit. The state bits 2 and 4 are Steam's legacy and installed flags.
    fake.installFolder[8] = m_folder + "/items/8/old.bin";
    fake.itemState[8] = 2 | 4;
    EXPECT_EQ(Number("steam_ugc_get_item_install_info", {Arg::Int64(8), static_cast<double>(map)}), 1);
    EXPECT_NE(m_console.text.find("Adding Workshop Item to whitelist: " + m_folder + "/items/8/\n"), std::string::npos)
        << m_console.text;
    // The prefix admits the item's folder and nothing beside it.
    EXPECT_TRUE(FileWhitelist_Match(&SaveWhitelist, (m_folder + "/items/8/a.txt").c_str()));
    // The slash at the end of the prefix makes the difference: "/items/8" without it would also
    // match "/items/80/a.txt".
    EXPECT_FALSE(FileWhitelist_Match(&SaveWhitelist, (m_folder + "/items/80/a.txt").c_str()));
    EXPECT_EQ(Number("steam_ugc_get_item_update_info", {Arg::Int64(8), static_cast<double>(map)}), 1);
    text = Json_EncodeMap(map);
    EXPECT_NE(std::string(text).find("\"is_legacy\": 1"), std::string::npos) << text;
    MemFree(text);
    Ds_MapDestroy(map);
    // The whitelist is global and the teardown does not empty it, so the folder added here is
    // removed by hand.
    FileWhitelist_Free(&SaveWhitelist);
}

TEST_F(SteamTest, DownloadsLandOnlyInTheSaveArea)
{
    FakeStore& fake = Start();
    // Each name leaves the save area in another way: a step up, an absolute path, a leading
    // backslash, a step up hidden behind a folder, and a drive letter. The fourth enters a, goes
    // back and then climbs one more.
    for (const char* name : {"../x.bin", "/etc/x.bin", "\\x.bin", "a/../../x.bin", "C:x"}) {
        EXPECT_EQ(Number("steam_ugc_download", {Arg::Int64(3), name}), -1) << name;
    }
    // The names are refused before anything is asked of the client, so it never sees such a path.
    EXPECT_EQ(fake.Count("UGCDownloadToLocation"), 0);
    const double id = Number("steam_ugc_download", {Arg::Int64(3), "mods/x.bin"});
    ASSERT_EQ(fake.Count("UGCDownloadToLocation"), 1);
    // The client gets the full path inside the save folder, while the event further down gives the
    // script back the relative name it passed.
    EXPECT_EQ(fake.calls.back(), "UGCDownloadToLocation " + m_folder + "/mods/x.bin");
    StoreDownloadUGCResult record = {};
    record.result = STORE_RESULT_OK;
    record.file = 3;
    snprintf(record.fileName, sizeof record.fileName, "orig.bin");
    fake.Complete(fake.lastCall, record);
    Steam_Tick();
    std::vector<std::string> events = FakeStore_TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    json_object* event = Parse(events[0]);
    EXPECT_EQ(Field(event, "id"), std::to_string(static_cast<int>(id)));
    EXPECT_EQ(Field(event, "original_filename"), "orig.bin");
    EXPECT_EQ(Field(event, "dest_filename"), "mods/x.bin");
    json_object_put(event);
}

TEST_F(SteamTest, QueryResultsListDetailMapsAndReleaseTheQuery)
{
    FakeStore& fake = Start();
    const double query = Number("steam_ugc_create_query_user", {0, 0, 0, 1});
    EXPECT_EQ(query, 555);
    // 11259375 is the low 32 bits of the fake's user id, 76561197971525103, and 480 is the game's
    // own id. They stand in for the zeros the script passed.
    EXPECT_EQ(fake.calls.back(), "CreateQueryUserUGCRequest 11259375 480");
    EXPECT_EQ(Number("steam_ugc_query_add_excluded_tag", {Arg::Int64(555), "x"}), 0);
    EXPECT_EQ(Number("steam_ugc_query_set_search_text", {Arg::Int64(555), "x"}), 1);
    // The second of the three results is left as it is made, with no item id.
    fake.queryResults.resize(3);
    fake.queryResults[0].publishedFileId = 11;
    snprintf(fake.queryResults[0].title, sizeof fake.queryResults[0].title, "First");
    fake.queryResults[2].publishedFileId = 13;
    // The low 32 bits are 0xFFFFFFFE, which read as a signed number is the -2 expected below.
    fake.queryResults[2].steamIdOwner = 0x00000001FFFFFFFEull;
    const double id = Number("steam_ugc_send_query", {Arg::Int64(555)});
    fake.Complete(fake.lastCall, StoreUGCQueryCompleted{555, STORE_RESULT_OK, 3, 7, 0});
    Steam_Tick();
    // The layer releases the query itself once the results have been read, so the script has no
    // handle to give back.
    EXPECT_EQ(fake.Count("ReleaseQueryUGCRequest 555"), 1);
    std::vector<std::string> events = FakeStore_TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    json_object* event = Parse(events[0]);
    EXPECT_EQ(Field(event, "id"), std::to_string(static_cast<int>(id)));
    // The total counts every match of the query, 7, and not just the 3 results on this page.
    EXPECT_EQ(Field(event, "total_matching"), "7");
    json_object* list = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(event, "results_list", &list));
    // The unreadable second result is skipped; the maps outlive the event.
    ASSERT_EQ(json_object_array_length(list), 2u);
    // The list holds the numbers of maps and not the details themselves. Index 1 is the third
    // result, since the second left no entry.
    const int32_t last = json_object_get_int(json_object_array_get_idx(list, 1));
    json_object_put(event);
    char* text = Json_EncodeMap(last);
    ASSERT_NE(text, nullptr);
    json_object* details = Parse(text);
    MemFree(text);
    // Only one map is looked at in full; its key count would change if a detail were added or left
    // out.
    EXPECT_EQ(json_object_object_length(details), 27);
    EXPECT_EQ(Field(details, "account_id_owner"), "-2");
    json_object_put(details);
    // Details of one item: 30 keys, "result" once.
    Number("steam_ugc_request_item_details", {Arg::Int64(11), 60});
    StoreUGCDetailsResult result = {};
    result.details = fake.queryResults[0];
    // The copied details carry a result of their own, set to success here so that they count as
    // readable.
    result.details.result = STORE_RESULT_OK;
    fake.Complete(fake.lastCall, result);
    // A query with no items has no list.
    Number("steam_ugc_send_query", {Arg::Int64(556)});
    fake.Complete(fake.lastCall, StoreUGCQueryCompleted{556, STORE_RESULT_OK, 0, 0, 1});
    // Two requests of different kinds were completed before this tick, and their events come out
    // in the order of completion.
    Steam_Tick();
    events = FakeStore_TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    event = Parse(events[0]);
    EXPECT_EQ(json_object_object_length(event), 30);
    EXPECT_EQ(Field(event, "title"), "First");
    EXPECT_EQ(Field(event, "result"), "1");
    json_object_put(event);
    event = Parse(events[1]);
    // An empty answer leaves the key out altogether, so a script must check for the list before
    // using it.
    EXPECT_EQ(Field(event, "results_list"), "<missing>");
    EXPECT_EQ(Field(event, "cached_data"), "1");
    json_object_put(event);
}

}  // namespace
