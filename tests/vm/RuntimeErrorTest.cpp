// Run-time error reports: the report text by context, the call-stack lines,
// the bounded message, the dialog and its choices, the aborted and capture
// states, and the end of the game after a fatal error.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ErrorTestSupport.h"
#include "vm/Bytecode.h"
#include "vm/CallStack.h"
#include "vm/Code.h"
#include "vm/ErrStreamConsole.h"
#include "vm/EventContext.h"
#include "vm/GameObject.h"
#include "vm/GameOptions.h"
#include "vm/VMInterpreter.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/VmServices.h"

namespace {

// Checks run-time error reporting by setting up known names and a known context, raising an error,
// and comparing the whole report text, exit code, requested room and flags. The fixture points the
// global service hooks at the small lookup functions below and registers two objects; a test then
// changes global state, raises its error and reads the outcome through the guard. Because that
// state is global and an abort silences later reports, table-driven tests must clear it between
// rows. The tests outside the fixture cover process exit, the dialog's text formatting, the
// console buffer and the stored last error.
const std::string kHashes =
    "############################################################################################\n";
const std::string kDashes =
    "--------------------------------------------------------------------------------------------\n";

const char* TestEventName(int kind, int subtype)
{
    return kind == 0 && subtype == 0 ? "Create Event" : "Other Event";
}

const char* TestRoomName(int index)
{
    return index == 2 ? "rm_cave" : "rm_other";
}

// Only index 5 gives tl_intro, and the time line case pairs index 5 with step 30, so a report that
// looked the name up by the step would show tl_other and fail.
const char* TestTimelineName(int index)
{
    return index == 5 ? "tl_intro" : "tl_other";
}

// What the user's dialog saw, and what it answers.
struct DialogRecord {
    int calls = 0;
    bool allowIgnore = false;
    std::string text;
    bool answerAbort = false;
};
// RecordingDialog and the tests share this record, so a test must reset it before raising an error
// whose calls it counts.
DialogRecord g_dialog;

// Returning true means the user chose to abort. The text is copied into a std::string, so a test
// can read it after the reporting code has returned.
bool RecordingDialog(const char* text, bool allowIgnore)
{
    ++g_dialog.calls;
    g_dialog.allowIgnore = allowIgnore;
    g_dialog.text = text;
    return g_dialog.answerAbort;
}

// A report with known names and a clean context and dialog.
class RuntimeErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_VmServices.eventName = TestEventName;
        g_VmServices.roomName = TestRoomName;
        g_VmServices.timelineName = TestTimelineName;
        // These objects are allocated here and deleted by the Clear call in TearDown. The ids 3
        // and 9 are the ones the event contexts refer to.
        ObjectIndexMap.Insert(3, new CObject(3, "obj_player"));
        ObjectIndexMap.Insert(9, new CObject(9, "obj_other"));
        CurrentEventContext = {0, 3, 0, nullptr, false};
        g_dialog = DialogRecord();
    }
    // Puts the globals back to default values so that no test sees another's settings.
    // CurrentRoomIndex and VM_CurrentFrame are not reset here, so a test that sets them has to
    // restore them itself.
    void TearDown() override
    {
        g_VmServices = VmServices();
        ObjectIndexMap.Clear(HashClearMode::Delete);
        CurrentEventContext = {};
        GameOptions = GameOptionValues();
        Headless = false;
        ErrorCapture = false;
    }

    // As a member it exists before SetUp runs and is destroyed after TearDown, so it covers the
    // whole test.
    ErrorGuard errors;
};

TEST_F(RuntimeErrorTest, BuiltinErrorInAScriptCalledFromAnEvent)
{
    // The scopes are opened from the outermost code inwards, and the report lists them the other
    // way round. The built-in is entered without a line number, so its line in the report has no
    // "(line N)".
    CallStackScope event("vtl_Object_obj_player_Create_0", 12);
    CallStackScope script("vtl_Script_scr_move", 4);
    CallStackScope builtin("ds_list_add");
    ReportError("%s argument %d incorrect type", "ds_list_add", 1);

    EXPECT_EQ(errors.Report(), kHashes +
                                   "FATAL ERROR in\n"
                                   "action number 1\n"
                                   "of Create Event\n"
                                   "for object obj_player:\n"
                                   "\n"
                                   "\n"
                                   "ds_list_add argument 1 incorrect type\n" +
                                   kHashes + kDashes +
                                   "called from - ds_list_add\n"
                                   "called from - vtl_Script_scr_move (line 4)\n"
                                   "called from - vtl_Object_obj_player_Create_0 (line 12)\n");
    EXPECT_EQ(errors.Message(), "ds_list_add argument 1 incorrect type");
    EXPECT_TRUE(ErrorAborted);
    EXPECT_EQ(ExitCode, 1);
    // The chained game ends instead of the process.
    EXPECT_EQ(NewRoom, ROOM_END_GAME);
}

TEST_F(RuntimeErrorTest, TheRunningCodeGivesTheSourceLineAndActionNumber)
{
    const std::string source = "a = 1;\n"
                               "#line vtl_Object_obj_player_Step_2 40\n"
                               "b = foo();\n";
    // Each pair is a bytecode offset and the source offset where its statement starts. A pc of 12
    // lies past offset 8 and picks the second statement; a pc of 4 still belongs to the first.
    const LineTableEntry pairs[] = {{0, 0}, {8, static_cast<uint32_t>(source.find("b = "))}};
    VMBuffer lineTable(reinterpret_cast<const uint8_t*>(pairs), sizeof pairs, 0, 0, 0);

    // The action number comes from the digits that end an event code's name: Alarm_11 gives 11,
    // Draw gives 0, and a script gives 1. A name from a directive replaces the frame's, so
    // vtl_Script_unused reports 2 from Step_2. Without a line table the number stays 1 even for
    // Alarm_11, and the location has no leading space, line number or source text.
    const struct {
        const char* name;
        const char* frameName;
        bool withLineTable;
        int32_t currentPc;
        const char* actionNumber;
        const char* sourceLine;
    } cases[] = {
        {"a directive names the code", "vtl_Script_unused", true, 12, "2",
         " at vtl_Object_obj_player_Step_2 (line 40) - b = foo();\n"},
        {"before the directive", "vtl_Script_scr_move", true, 4, "1", " at vtl_Script_scr_move (line 1) - a = 1;\n"},
        {"event code without digits", "vtl_Object_obj_player_Draw", true, 0, "0",
         " at vtl_Object_obj_player_Draw (line 1) - a = 1;\n"},
        {"event code", "vtl_Object_obj_player_Alarm_11", true, 0, "11",
         " at vtl_Object_obj_player_Alarm_11 (line 1) - a = 1;\n"},
        {"no line table", "vtl_Object_obj_player_Alarm_11", false, 0, "1", "at vtl_Object_obj_player_Alarm_11\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VMFrame frame = {};
        frame.name = c.frameName;
        frame.lineTable = c.withLineTable ? &lineTable : nullptr;
        frame.sourceText = source.c_str();
        frame.currentPc = c.currentPc;
        VM_CurrentFrame = &frame;
        ReportRuntimeError("bad", true);
        // The frame is local to this iteration, so the global pointer must be dropped before the
        // frame goes out of scope.
        VM_CurrentFrame = nullptr;

        EXPECT_EQ(errors.Report(), kHashes + "FATAL ERROR in\naction number " + c.actionNumber +
                                       "\nof Create Event\nfor object obj_player:\n\n\nbad\n" + c.sourceLine + kHashes +
                                       kDashes);
        // Each row is fatal and an abort silences later reports, so the next row relies on Take
        // clearing the error state as well as returning the message.
        EXPECT_EQ(errors.Take(), "bad");
    }
}

TEST_F(RuntimeErrorTest, ContextTextByKind)
{
    // The expected texts are exact, including blank lines. Room and shader texts end with their
    // own newline and the comparison adds another, which leaves an empty line before the hashes;
    // event and time line texts get only the added one.
    const struct {
        const char* name;
        EventContext where;
        int room;
        bool fatal;
        const char* context;
    } cases[] = {
        {"event, not fatal",
         {0, 3, 0, nullptr, false},
         -1,
         false,
         "ERROR in\naction number 1\nof Create Event\nfor object obj_player:\n\n\nbad"},
        {"other event",
         {7, 9, 4, nullptr, false},
         -1,
         true,
         "FATAL ERROR in\naction number 1\nof Other Event\nfor object obj_other:\n\n\nbad"},
        {"room creation code",
         {EVENT_CONTEXT_ROOM_CREATION, 0, 0, nullptr, false},
         2,
         true,
         "FATAL FATAL ERROR in Room Creation Code for room rm_cave\n\n\nbad\n"},
        {"room creation code, not fatal",
         {EVENT_CONTEXT_ROOM_CREATION, 0, 0, nullptr, false},
         2,
         false,
         "FATAL ERROR in Room Creation Code for room rm_cave\n\n\nbad\n"},
        {"time line",
         {EVENT_CONTEXT_TIMELINE, 5, 30, nullptr, false},
         -1,
         true,
         "FATAL ERROR in\naction number 1\nat time step30\nof time line tl_intro:\n\n\nbad"},
        {"fragment shader",
         {EVENT_CONTEXT_SHADER, 0, 0, "sh_glow", true},
         -1,
         true,
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nbad\n"},
        {"vertex shader, not fatal",
         {EVENT_CONTEXT_SHADER, 0, 0, "sh_glow", false},
         -1,
         false,
         "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\nbad\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentEventContext = c.where;
        CurrentRoomIndex = c.room;
        ReportRuntimeError("bad", c.fatal);
        EXPECT_EQ(errors.Report(), kHashes + c.context + "\n" + kHashes + kDashes);
        // Only a fatal error aborts, but the exit code becomes 1 in both cases.
        EXPECT_EQ(ErrorAborted, c.fatal);
        EXPECT_EQ(ExitCode, 1);
        // Without this, the first fatal row would leave the aborted state set and the following
        // rows would report nothing.
        errors.Clear();
    }
    // TearDown does not touch the room index, so it goes back to -1 here.
    CurrentRoomIndex = -1;
}

TEST_F(RuntimeErrorTest, WithoutLookupsTheNamesAreUndefined)
{
    // Undoes what SetUp installed. A null message counts as empty text, so the report has only its
    // line end where the message would be. TearDown clears the map again, which by then has
    // nothing left to delete.
    g_VmServices = VmServices();
    ObjectIndexMap.Clear(HashClearMode::Delete);
    ReportRuntimeError(nullptr, false);
    EXPECT_EQ(errors.Report(), kHashes +
                                   "ERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\n\n" +
                                   kHashes + kDashes);
}

TEST_F(RuntimeErrorTest, LongMessagesAreCutAt1023Bytes)
{
    ReportError("%s", std::string(5000, 'e').c_str());
    EXPECT_EQ(errors.Message(), std::string(1023, 'e'));
}

TEST_F(RuntimeErrorTest, ShownErrorsKeepTheTextAndPrintIt)
{
    // Only the first report is captured. Standard output receives the whole report after the
    // prefix, not just the message.
    testing::internal::CaptureStdout();
    ReportRuntimeError("first", false);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "ERROR!!! :: " + errors.Report() + "\n");
    EXPECT_TRUE(ErrorOccurred);
    EXPECT_FALSE(ErrorAborted);
    EXPECT_EQ(NewRoom, ROOM_NO_CHANGE);

    ReportRuntimeError("second", false);
    EXPECT_EQ(errors.Message(), "second");
    ASSERT_NE(RuntimeError_LastString(), nullptr);
    // A count of 1 means the stored last error holds the only reference, so replacing "first" with
    // "second" left no extra one behind.
    EXPECT_EQ(RuntimeError_LastString()->RefCount(), 1);
}

TEST_F(RuntimeErrorTest, AfterAnAbortLaterReportsShowNothing)
{
    g_VmServices.errorDialog = RecordingDialog;
    ReportRuntimeError("fatal one", true);
    ASSERT_TRUE(ErrorAborted);
    // A fatal ReportRuntimeError requests ROOM_STOP_GAME, whereas ReportError in the first test
    // ended with ROOM_END_GAME.
    EXPECT_EQ(NewRoom, ROOM_STOP_GAME);
    EXPECT_EQ(g_dialog.calls, 1);
    // Both values are reset by hand while ErrorAborted stays set, so the checks at the end can
    // tell whether a silenced report touched them again.
    ErrorOccurred = false;
    NewRoom = ROOM_NO_CHANGE;

    testing::internal::CaptureStdout();
    ReportRuntimeError("later", false);
    ShowErrorMessage("shown directly", true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_dialog.calls, 1);
    EXPECT_EQ(errors.Message(), "fatal one");
    EXPECT_FALSE(ErrorOccurred);
    EXPECT_EQ(NewRoom, ROOM_NO_CHANGE);
}

TEST_F(RuntimeErrorTest, TheDialogAndItsChoices)
{
    // The dialog appears only when the run is not headless and dialogs are enabled. Ignoring is
    // offered only if the error is neither fatal nor covered by AbortOnError. The user's answer
    // counts only if the dialog was shown, so the headless row with userAborts set goes on
    // running, while a fatal error aborts even without a dialog.
    const struct {
        const char* name;
        bool headless;
        bool showDialog;
        bool abortOnError;
        bool fatal;
        bool userAborts;
        bool dialogShown;
        bool ignoreOffered;
        bool aborted;
    } cases[] = {
        {"ignored", false, true, false, false, false, true, true, false},
        {"user aborts", false, true, false, false, true, true, true, true},
        {"fatal offers no ignore", false, true, false, true, false, true, false, true},
        {"abort on every error", false, true, true, false, false, true, false, true},
        {"no dialog with -noerrors", false, false, false, false, true, false, false, false},
        {"-noerrors still aborts a fatal error", false, false, false, true, false, false, false, true},
        {"headless", true, true, false, false, true, false, false, false},
    };
    g_VmServices.errorDialog = RecordingDialog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Headless = c.headless;
        GameOptions.ShowErrorDialog = c.showDialog;
        GameOptions.AbortOnError = c.abortOnError;
        // The reset comes before the answer is set, since it would otherwise wipe the answer.
        g_dialog = DialogRecord();
        g_dialog.answerAbort = c.userAborts;

        ShowErrorMessage("text", c.fatal);
        EXPECT_EQ(g_dialog.calls, c.dialogShown ? 1 : 0);
        if (c.dialogShown) {
            EXPECT_EQ(g_dialog.allowIgnore, c.ignoreOffered);
        }
        EXPECT_EQ(ErrorAborted, c.aborted);
        EXPECT_EQ(NewRoom, c.aborted ? ROOM_STOP_GAME : ROOM_NO_CHANGE);
        // The text is stored and the error flagged whether or not a dialog was shown.
        EXPECT_STREQ(RuntimeError_LastText(), "text");
        EXPECT_TRUE(ErrorOccurred);
        // The row after the two aborting ones expects ROOM_NO_CHANGE, so this has to restore the
        // requested room as well as the aborted flag.
        errors.Clear();
    }
}

TEST_F(RuntimeErrorTest, TheDialogShowsItsFormattedText)
{
    g_VmServices.errorDialog = RecordingDialog;
    // The dialog receives a formatted copy with a rule on top, CR LF line ends and the tab as
    // seven spaces; the stored text in the test above comes back unformatted.
    ShowErrorMessage("a\tb\nc", false);
    EXPECT_EQ(g_dialog.text, "\r\n___________________________________________\r\na       b\r\nc");
}

TEST_F(RuntimeErrorTest, CapturedErrorsOnlySetTheCapturedFlag)
{
    // ReportError is otherwise fatal. With capture on it returns, keeps no message and leaves the
    // exit code and room alone.
    ErrorCapture = true;
    ReportError("while evaluating %d", 1);
    EXPECT_TRUE(ErrorCaptured);
    EXPECT_FALSE(ErrorOccurred);
    EXPECT_FALSE(ErrorAborted);
    EXPECT_STREQ(RuntimeError_LastText(), "");
    EXPECT_EQ(ExitCode, 0);
    EXPECT_EQ(NewRoom, ROOM_NO_CHANGE);
}

// Runs without the fixture and its guard, so ReportError really ends the process. EXPECT_EXIT runs
// each statement in a child process, so setting ChainedGame there does not leak into other tests.
TEST(RuntimeErrorDeathTest, ReportErrorNeverReturnsToTheCodeThatFailed)
{
    ASSERT_FALSE(ChainedGame);
    EXPECT_EXIT(ReportError("no way back"), testing::ExitedWithCode(1), "");
    // A game that another started ends there too, at once.
    EXPECT_EXIT(
        {
            ChainedGame = true;
            ReportError("no way back");
        },
        testing::ExitedWithCode(1), "");
}

TEST(ErrorBoxText, LineEndsAndTabs)
{
    const std::string head = "\r\n___________________________________________\r\n";
    // A CR and LF next to each other in either order count as one line end, while two equal
    // characters count as two. So "\n\r" gives one CR LF and "\r\r" gives two.
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\n\rb", "a\r\nb"},
        {"a\n\nb", "a\r\n\r\nb"},
        {"a\r\rb", "a\r\n\r\nb"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"ends\n", "ends\r\n"},
        {"\tx", "       x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The caller owns the returned buffer and must release it with MemFree. Empty input still
        // yields the heading.
        char* text = RuntimeError_FormatBoxText(c.text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text, head + c.expected);
        MemFree(text);
    }
}

TEST(ErrorBoxText, IsCutAtTwiceTheTextPlus255)
{
    // Tabs grow sevenfold: the text would not fit its buffer.
    const std::string tabs(1000, '\t');
    char* text = RuntimeError_FormatBoxText(tabs.c_str());
    ASSERT_NE(text, nullptr);
    // The full text would need 47 + 7000 bytes but the limit is 2 * 1000 + 255 = 2255. After the
    // 47-byte heading 2208 spaces remain, which is 315 whole tabs and 3 spaces of the next, so the
    // cut may fall inside an expanded tab.
    const size_t length = strlen(text);
    EXPECT_EQ(length, 2 * tabs.size() + 255);
    EXPECT_EQ(std::string(text + 47, length - 47), std::string(length - 47, ' '));
    MemFree(text);
}

TEST(ErrStreamConsole, GrowsPastItsFirstCapacityAndCutsLongPieces)
{
    TErrStreamConsole console;
    EXPECT_TRUE(console.IsReady(0, 0));
    // Each call writes 10001 characters, below the limit for one piece, so nothing is cut and
    // twelve calls make 120012. The digit from i % 10 shows that the pieces are kept in order.
    const std::string piece(10000, 'p');
    std::string expected;
    for (int i = 0; i < 12; ++i) {
        console.Output("%s%d", piece.c_str(), i % 10);
        expected += piece + std::to_string(i % 10);
    }
    EXPECT_EQ(console.Text(), expected);
    EXPECT_GT(console.Capacity(), 120000);

    // A separate console keeps the limit on a single Output call, 16383 characters, apart from the
    // growth of the whole text.
    TErrStreamConsole cut;
    cut.Output("%s", std::string(20000, 'c').c_str());
    EXPECT_EQ(cut.Text(), std::string(16383, 'c'));
}

TEST(ErrorLast, SettingTheLastErrorTakesTheReference)
{
    ErrorGuard errors;
    // The new string is handed over without a release here. Setting null afterwards drops it, and
    // the last text then reads as an empty string, not a null pointer.
    RuntimeError_SetLastString(new ScriptString("from a script"));
    EXPECT_STREQ(RuntimeError_LastText(), "from a script");
    RuntimeError_SetLastString(nullptr);
    EXPECT_STREQ(RuntimeError_LastText(), "");
}

}  // namespace
