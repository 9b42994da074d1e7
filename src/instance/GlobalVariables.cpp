// The global built-in variables that do not read the running room (see
// GlobalVariables.h).
#include "instance/GlobalVariables.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "data/Header.h"
#include "data/OSConstants.h"
#include "data/RoomTable.h"
#include "console/Console.h"
#include "ds/DateFunctions.h"
#include "instance/Events.h"
#include "instance/CommandGame.h"
#include "vm/EventContext.h"
#include "vm/VMInterpreter.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/RoomState.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/Timing.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

namespace {
// Gives scripts their game-wide built-in variables: the running call's arguments, score, lives and
// health, room, date, current event, last error and system values. Getters replace the value in
// out and return true; setters convert the script's value and pass it to a global, an argument
// slot or another module. The tables at the end pair names with these functions, and separate
// functions register them so that other layers can add rows in between. The working directory
// stands apart: it is set once from the game file's path and lasts until it is freed.
constexpr int32_t kDefaultFontTexturePageSize = 1024;
}  // namespace

// Scripts can read this as argument_relative but cannot assign it, since its row has no setter.
bool ArgumentRelative = false;
// Turns true when a script assigns show_score, whatever the value, so an explicit false can be
// told from never having been set.
bool ScoreDisplaySet = false;
int32_t FontTexturePageSize = kDefaultFontTexturePageSize;

// Puts the three globals back to their initial values, so a new start does not inherit what
// scripts changed earlier. The working directory is left as it is.
void GlobalVariables_Start()
{
    ArgumentRelative = false;
    ScoreDisplaySet = false;
    FontTexturePageSize = kDefaultFontTexturePageSize;
}

namespace {

// Owned here. Null means not yet set, while an empty text means the game file's path had no
// directory part.
char* s_workingDirectory = nullptr;

// Matches the sixteen rows argument0 to argument15.
constexpr int32_t kArgumentSlots = 16;

// The current call's argument n, or null when the call has fewer.
ScriptValue* ArgumentSlot(int32_t n)
{
    // With two arguments, n = 0 and 1 give a slot, while 2 and -1 give null. The pointer leads
    // into the live argument list, so it must not be kept beyond the call.
    return VM_CurrentArgs != nullptr && n >= 0 && n < VM_CurrentArgCount ? &VM_CurrentArgs[n] : nullptr;
}

// A caption: a string value's text becomes an owned copy; any other kind
// leaves no caption.
void SetCaption(char** caption, const ScriptValue* value)
{
    // The old caption goes before the new value is looked at, so assigning a number clears it. The
    // pointer must therefore hold memory that MemFree may release, not a literal.
    MemFree(*caption);
    *caption = nullptr;
    const char* text = value->Kind() == KIND_STRING ? StringValueText(value) : nullptr;
    if (text != nullptr)
        *caption = VM_StrDup(text);
}

struct tm* Now()
{
    return Date_CurrentTm();
}

// A field of the local date and time plus an offset; 0 without a clock.
template <int tm::*Field, int Offset>
bool GetDateField(CInstance*, int32_t, ScriptValue* out)
{
    const struct tm* now = Now();
    // The offsets turn the C library's counting into calendar numbers: tm_year 124 becomes 2024
    // and tm_mon 0 becomes 1. Without a clock the result is plain 0, with no offset added.
    Var_ReturnNumber(out, now != nullptr ? now->*Field + Offset : 0);
    return true;
}

}  // namespace

void InitWorkingDirectory(const char* gameFilePath)
{
    // The first path wins; later calls change nothing until FreeWorkingDirectory has run.
    if (s_workingDirectory != nullptr || gameFilePath == nullptr)
        return;
    const char* cut = strrchr(gameFilePath, '/');
    // A backslash is looked for only when the path has no forward slash at all.
    if (cut == nullptr)
        cut = strrchr(gameFilePath, '\\');
    if (cut == nullptr) {
        // The empty copy is not null, so a bare file name also counts as set and blocks later
        // calls.
        s_workingDirectory = VM_StrDup("");
        return;
    }
    // The extra one keeps the separator: in "/data/game.bin" the last slash is at 5, so the length
    // is 6 and the text "/data/". Allocation adds a byte more for the terminator, which memcpy
    // does not bring along.
    const size_t length = static_cast<size_t>(cut - gameFilePath) + 1;
    s_workingDirectory = static_cast<char*>(MEM_ALLOC(length + 1));
    if (s_workingDirectory == nullptr)
        FatalOutOfMemory(length + 1);
    memcpy(s_workingDirectory, gameFilePath, length);
    s_workingDirectory[length] = '\0';
    static const char kRule[] = "#########################################################################\n";
    ReleaseConsole->Output("%s", kRule);
    ReleaseConsole->Output("####!!!!$$$$$$ pwd - %s\n", s_workingDirectory);
    ReleaseConsole->Output("%s", kRule);
}

// Gives an empty text, not null, before the directory is set. The pointer is only good until
// FreeWorkingDirectory.
const char* WorkingDirectory()
{
    return s_workingDirectory != nullptr ? s_workingDirectory : "";
}

void FreeWorkingDirectory()
{
    MemFree(s_workingDirectory);
    // Clearing the pointer keeps WorkingDirectory off freed memory and lets InitWorkingDirectory
    // set a new path.
    s_workingDirectory = nullptr;
}

// ---- Arguments ----

bool VarGet_ArgumentRelative(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, ArgumentRelative ? 1.0 : 0.0);
    return true;
}

bool VarGet_Argument(CInstance*, int32_t arrayIndex, ScriptValue* out)
{
    ScriptValue* slot = ArgumentSlot(arrayIndex);
    if (slot == nullptr) {
        // A missing argument[n] is reported as an error, unlike a missing argument0 to argument15,
        // which simply reads as undefined. The result is still filled in, in case the report
        // returns.
        ReportRuntimeError("illegal access of argument, argument is not provided to script", true);
        Var_ReturnUndefined(out);
        return true;
    }
    // Released and emptied without a second release: the copy then
    // assigns into a plain slot.
    ReleaseValue(out);
    SetValueUndefined(out);
    // The script's index has already been used to pick the argument, so none is left for an
    // element inside it.
    GetIndexedValue(out, slot, ARRAY_NO_INDEX);
    return true;
}

bool VarSet_Argument(CInstance*, int32_t arrayIndex, const ScriptValue* value)
{
    // A slot the call did not provide has no storage: the write goes nowhere.
    if (ScriptValue* slot = ArgumentSlot(Var_Element(arrayIndex, kArgumentSlots)))
        SetIndexedValue(slot, value, ARRAY_NO_INDEX);
    return true;
}

namespace {

// The argument number is fixed at compile time, which frees arrayIndex to pick an element within
// an argument that holds an array: argument0[3] uses slot 0 and index 3. A slot the call lacks
// reads as undefined, without an error.
template <int32_t N>
bool GetArgumentN(CInstance*, int32_t arrayIndex, ScriptValue* out)
{
    ReleaseValue(out);
    SetValueUndefined(out);
    if (ScriptValue* slot = ArgumentSlot(N))
        GetIndexedValue(out, slot, arrayIndex);
    return true;
}

// Writes into the call's own slot, so a later read in the same call sees the new value. When the
// call has no such argument the write is dropped.
template <int32_t N>
bool SetArgumentN(CInstance*, int32_t arrayIndex, const ScriptValue* value)
{
    if (ScriptValue* slot = ArgumentSlot(N))
        SetIndexedValue(slot, value, arrayIndex);
    return true;
}

}  // namespace

bool VarGet_ArgumentCount(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, VM_CurrentArgCount);
    return true;
}

// ---- Constant-like values ----

bool VarGet_DebugMode(CInstance*, int32_t, ScriptValue* out)
{
    // Only the lowest bit counts, and it is inverted: debugOff 2 gives 1, debugOff 3 gives 0.
    Var_ReturnNumber(out, (Header.debugOff & 1) == 0 ? 1.0 : 0.0);
    return true;
}

namespace {
void ReturnPointer(ScriptValue* out, intptr_t value)
{
    // The release must come before the fields are overwritten, because it needs the old kind and
    // content to know what to let go.
    ReleaseValue(out);
    out->bits = 0;
    out->ptr = reinterpret_cast<void*>(value);
    out->flags = 0;
    out->kind = KIND_PTR;
}
}  // namespace

bool VarGet_PointerInvalid(CInstance*, int32_t, ScriptValue* out)
{
    // As an address, -1 has all its bits set, which keeps pointer_invalid distinct from
    // pointer_null.
    ReturnPointer(out, -1);
    return true;
}
bool VarGet_PointerNull(CInstance*, int32_t, ScriptValue* out)
{
    ReturnPointer(out, 0);
    return true;
}
bool VarGet_Undefined(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnUndefined(out);
    return true;
}
bool VarGet_SecureMode(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, 0.0);
    return true;
}

// ---- Room switching ----

bool VarGet_Room(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, CurrentRoomIndex);
    return true;
}
bool VarSet_Room(CInstance*, int32_t, const ScriptValue* value)
{
    // The index is not stored here. The change is handed to Command_RoomGoto, while reads of room
    // come from CurrentRoomIndex.
    Command_RoomGoto(Var_Round(Var_Number(value)));
    return true;
}
bool VarGet_RoomFirst(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, Room_First());
    return true;
}
bool VarGet_RoomLast(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, Room_Last());
    return true;
}
bool VarGet_TransitionKind(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, TransitionKind);
    return true;
}
bool VarSet_TransitionKind(CInstance*, int32_t, const ScriptValue* value)
{
    // Room transitions are not drawn: the kind is taken and dropped again.
    TransitionKind = Var_Round(Var_Number(value));
    ReleaseConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    TransitionKind = 0;
    return true;
}
bool VarGet_TransitionSteps(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, 0.0);
    return true;
}
bool VarSet_TransitionSteps(CInstance*, int32_t, const ScriptValue*)
{
    // The assignment is accepted and dropped; the getter answers 0 whatever was written.
    return true;
}

// ---- Run state ----

bool VarGet_Score(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, Score);
    return true;
}
bool VarSet_Score(CInstance*, int32_t, const ScriptValue* value)
{
    Score = Var_Round(Var_Number(value));
    return true;
}
bool VarGet_Lives(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, Lives);
    return true;
}
bool VarSet_Lives(CInstance*, int32_t, const ScriptValue* value)
{
    // The event fires only on the step from above 0 to below 1: going from 1 to 0 fires it, from 0
    // to -1 does not. The new count is stored first, so handlers see it and may assign lives
    // again; a refill from 0 does not fire the event a second time.
    const int32_t previous = Lives;
    Lives = Var_Round(Var_Number(value));
    if (previous > 0 && Lives < 1)
        PerformEventAll(EV_OTHER, EV_NO_MORE_LIVES);
    return true;
}
bool VarGet_Health(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, Health);
    return true;
}
bool VarSet_Health(CInstance*, int32_t, const ScriptValue* value)
{
    // Works like lives but without rounding, so going from 5 to 0.4 fires nothing and going on
    // from 0.4 to 0 does. The new value is stored before the handlers run.
    const double previous = Health;
    Health = Var_Number(value);
    if (previous > 0.0 && Health <= 0.0)
        PerformEventAll(EV_OTHER, EV_NO_MORE_HEALTH);
    return true;
}
bool VarGet_CursorSprite(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, CursorSprite);
    return true;
}
bool VarSet_CursorSprite(CInstance*, int32_t, const ScriptValue* value)
{
    CursorSprite = Var_Round(Var_Number(value));
    return true;
}
bool VarGet_ShowScore(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, ShowScore ? 1.0 : 0.0);
    return true;
}
bool VarSet_ShowScore(CInstance*, int32_t, const ScriptValue* value)
{
    ShowScore = Var_TruthAtLeastOne(Var_Number(value));
    ScoreDisplaySet = true;
    return true;
}
bool VarGet_ShowLives(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, ShowLives ? 1.0 : 0.0);
    return true;
}
bool VarSet_ShowLives(CInstance*, int32_t, const ScriptValue* value)
{
    ShowLives = Var_TruthAtLeastOne(Var_Number(value));
    return true;
}
bool VarGet_ShowHealth(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, ShowHealth ? 1.0 : 0.0);
    return true;
}
bool VarSet_ShowHealth(CInstance*, int32_t, const ScriptValue* value)
{
    ShowHealth = Var_TruthAtLeastOne(Var_Number(value));
    return true;
}
bool VarGet_CaptionScore(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnText(out, CaptionScore);
    return true;
}
bool VarSet_CaptionScore(CInstance*, int32_t, const ScriptValue* value)
{
    SetCaption(&CaptionScore, value);
    return true;
}
bool VarGet_CaptionLives(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnText(out, CaptionLives);
    return true;
}
bool VarSet_CaptionLives(CInstance*, int32_t, const ScriptValue* value)
{
    SetCaption(&CaptionLives, value);
    return true;
}
bool VarGet_CaptionHealth(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnText(out, CaptionHealth);
    return true;
}
bool VarSet_CaptionHealth(CInstance*, int32_t, const ScriptValue* value)
{
    SetCaption(&CaptionHealth, value);
    return true;
}

// ---- Identity and directories ----

bool VarGet_GameId(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, Header.gameIdBlock[0]);
    return true;
}
bool VarGet_GameGuid(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnText(out, "");
    return true;
}
bool VarGet_GameDisplayName(CInstance*, int32_t, ScriptValue* out)
{
    const char* name = Header.displayName;
    // An empty name gets the fallback just as a null one does.
    Var_ReturnText(out, name != nullptr && name[0] != '\0' ? name : "Made with Vantor: Studio");
    return true;
}
bool VarGet_GameProjectName(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnText(out, Header.gameName);
    return true;
}
bool VarGet_WorkingDirectory(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnDirectory(out, WorkingDirectory());
    return true;
}
// ---- Time ----

bool VarGet_Fps(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, FramesPerSecond);
    return true;
}
bool VarGet_CurrentTime(CInstance*, int32_t, ScriptValue* out)
{
    // The division comes before the cast, so an integer time loses its remainder: 1234567 becomes
    // 1234.
    Var_ReturnNumber(out, static_cast<double>(Timing_Time() / 1000));
    return true;
}

// ---- The event being run ----

bool VarGet_EventType(CInstance*, int32_t, ScriptValue* out)
{
    // The three event variables read one shared record whose field names differ from the script's:
    // kind is the event type, step the event number and index the object.
    Var_ReturnNumber(out, CurrentEventContext.kind);
    return true;
}
bool VarGet_EventNumber(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, CurrentEventContext.step);
    return true;
}
bool VarGet_EventObject(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, CurrentEventContext.index);
    return true;
}
// Events run as compiled code or bytecode, never as numbered actions.
bool VarGet_EventAction(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, 0.0);
    return true;
}

// ---- Errors ----

bool VarGet_ErrorOccurred(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, ErrorOccurred ? 1.0 : 0.0);
    return true;
}
bool VarSet_ErrorOccurred(CInstance*, int32_t, const ScriptValue* value)
{
    // Half is the limit: 0.5 sets the flag, while 0.49 and negative numbers clear it.
    ErrorOccurred = Var_Number(value) >= 0.5;
    return true;
}
bool VarGet_ErrorLast(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnText(out, RuntimeError_LastText());
    return true;
}
bool VarSet_ErrorLast(CInstance*, int32_t, const ScriptValue* value)
{
    // A string shares its record; any other kind has none to give.
    ScriptString* record = value->Kind() == KIND_STRING ? value->str : nullptr;
    // The reference is added before the handover, so the stored error text does not depend on the
    // script's value staying alive. For any kind but a string, null is passed on instead.
    if (record != nullptr)
        record->AddRef();
    RuntimeError_SetLastString(record);
    return true;
}

// ---- Renderer and platform values ----

bool VarGet_FontTexturePageSize(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, FontTexturePageSize);
    return true;
}
bool VarSet_FontTexturePageSize(CInstance*, int32_t, const ScriptValue* value)
{
    // The value is read as an argument list of one, hence index 0.
    FontTexturePageSize = GetArgInt32(value, 0);
    return true;
}
bool VarGet_OsType(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, OS_GetType());
    return true;
}
bool VarGet_OsDevice(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, -1.0);
    return true;
}
bool VarGet_OsVersion(CInstance*, int32_t, ScriptValue* out)
{
    struct utsname name;
    int major = 0;
    int minor = 0;
    // Both numbers start at 0 and sscanf leaves alone what it cannot read, so a failed call or an
    // odd release text still gives a defined result.
    if (uname(&name) == 0)
        sscanf(name.release, "%d.%d", &major, &minor);
    // Packs the kernel release into one number, the major part above the low 16 bits: release 5.15
    // gives 5 * 65536 + 15 = 327695.
    Var_ReturnNumber(out, major * 65536.0 + minor);
    return true;
}
bool VarGet_OsBrowser(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, -1.0);
    return true;
}
namespace {

// The reserved ids 203 and 204.
bool VarGet_Reserved(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnUndefined(out);
    return true;
}

// Each row holds a name, a getter and a setter, with null where a script has nothing to assign
// through. Ids follow the order of registration, so adding, removing or moving a row shifts the
// ids of those after it.
const BuiltinVariableRow kGameVariables[] = {
    {"argument_relative", VarGet_ArgumentRelative, nullptr},
    {"argument", VarGet_Argument, VarSet_Argument},
    {"argument0", GetArgumentN<0>, SetArgumentN<0>},
    {"argument1", GetArgumentN<1>, SetArgumentN<1>},
    {"argument2", GetArgumentN<2>, SetArgumentN<2>},
    {"argument3", GetArgumentN<3>, SetArgumentN<3>},
    {"argument4", GetArgumentN<4>, SetArgumentN<4>},
    {"argument5", GetArgumentN<5>, SetArgumentN<5>},
    {"argument6", GetArgumentN<6>, SetArgumentN<6>},
    {"argument7", GetArgumentN<7>, SetArgumentN<7>},
    {"argument8", GetArgumentN<8>, SetArgumentN<8>},
    {"argument9", GetArgumentN<9>, SetArgumentN<9>},
    {"argument10", GetArgumentN<10>, SetArgumentN<10>},
    {"argument11", GetArgumentN<11>, SetArgumentN<11>},
    {"argument12", GetArgumentN<12>, SetArgumentN<12>},
    {"argument13", GetArgumentN<13>, SetArgumentN<13>},
    {"argument14", GetArgumentN<14>, SetArgumentN<14>},
    {"argument15", GetArgumentN<15>, SetArgumentN<15>},
    {"argument_count", VarGet_ArgumentCount, nullptr},
    {"debug_mode", VarGet_DebugMode, nullptr},
    {"pointer_invalid", VarGet_PointerInvalid, nullptr},
    {"pointer_null", VarGet_PointerNull, nullptr},
    {"undefined", VarGet_Undefined, nullptr},
    {"room", VarGet_Room, VarSet_Room},
    {"room_first", VarGet_RoomFirst, nullptr},
    {"room_last", VarGet_RoomLast, nullptr},
    {"transition_kind", VarGet_TransitionKind, VarSet_TransitionKind},
    {"transition_steps", VarGet_TransitionSteps, VarSet_TransitionSteps},
    {"score", VarGet_Score, VarSet_Score},
    {"lives", VarGet_Lives, VarSet_Lives},
    {"health", VarGet_Health, VarSet_Health},
    {"game_id", VarGet_GameId, nullptr},
    {"game_guid", VarGet_GameGuid, nullptr},
    {"game_display_name", VarGet_GameDisplayName, nullptr},
    {"game_project_name", VarGet_GameProjectName, nullptr},
};

// Between game_save_id and the temporary and program folders, which the
// platform layer holds.
const BuiltinVariableRow kWorkingDirectoryVariables[] = {
    {"working_directory", VarGet_WorkingDirectory, nullptr},
};

// The fps row closes this table instead of joining the clock variables in the next one, so it
// directly follows caption_health.
const BuiltinVariableRow kScoreDisplayVariables[] = {
    {"cursor_sprite", VarGet_CursorSprite, VarSet_CursorSprite},
    {"show_score", VarGet_ShowScore, VarSet_ShowScore},
    {"show_lives", VarGet_ShowLives, VarSet_ShowLives},
    {"show_health", VarGet_ShowHealth, VarSet_ShowHealth},
    {"caption_score", VarGet_CaptionScore, VarSet_CaptionScore},
    {"caption_lives", VarGet_CaptionLives, VarSet_CaptionLives},
    {"caption_health", VarGet_CaptionHealth, VarSet_CaptionHealth},
    {"fps", VarGet_Fps, nullptr},
};

// Each date variable asks for the time anew, so nothing ties two reads to one moment: current_hour
// read just before 11:00 and current_minute just after can combine into 10:00.
const BuiltinVariableRow kSystemVariables[] = {
    {"current_time", VarGet_CurrentTime, nullptr},
    {"current_year", GetDateField<&tm::tm_year, 1900>, nullptr},
    {"current_month", GetDateField<&tm::tm_mon, 1>, nullptr},
    {"current_day", GetDateField<&tm::tm_mday, 0>, nullptr},
    {"current_weekday", GetDateField<&tm::tm_wday, 0>, nullptr},
    {"current_hour", GetDateField<&tm::tm_hour, 0>, nullptr},
    {"current_minute", GetDateField<&tm::tm_min, 0>, nullptr},
    {"current_second", GetDateField<&tm::tm_sec, 0>, nullptr},
    {"event_type", VarGet_EventType, nullptr},
    {"event_number", VarGet_EventNumber, nullptr},
    {"event_object", VarGet_EventObject, nullptr},
    {"event_action", VarGet_EventAction, nullptr},
    {"secure_mode", VarGet_SecureMode, nullptr},
    {"error_occurred", VarGet_ErrorOccurred, VarSet_ErrorOccurred},
    {"error_last", VarGet_ErrorLast, VarSet_ErrorLast},
    // Ids 203 and 204 name no variable; their names cannot be written in a
    // script, so nothing resolves to them.
    {"<reserved 203>", VarGet_Reserved, nullptr},
    {"<reserved 204>", VarGet_Reserved, nullptr},
};

// Between application_surface and the back buffer's size, which the drawing
// layer and the renderer hold.
const BuiltinVariableRow kOsVariables[] = {
    {"font_texture_page_size", VarGet_FontTexturePageSize, VarSet_FontTexturePageSize},
    {"os_type", VarGet_OsType, nullptr},
    {"os_device", VarGet_OsDevice, nullptr},
    {"os_version", VarGet_OsVersion, nullptr},
    {"os_browser", VarGet_OsBrowser, nullptr},
};

}  // namespace

// The registration functions must be called in the order the ids expect, with the other layers'
// rows in their places between them.
void GlobalVariables_RegisterGame()
{
    BuiltinVariable_RegisterRows(kGameVariables);
}

void GlobalVariables_RegisterWorkingDirectory()
{
    BuiltinVariable_RegisterRows(kWorkingDirectoryVariables);
}

void GlobalVariables_RegisterScoreDisplay()
{
    BuiltinVariable_RegisterRows(kScoreDisplayVariables);
}

void GlobalVariables_RegisterSystem()
{
    // With ids given out row by row, current_time has to receive 188, so that the two reserved
    // rows, 15 and 16 places further on, land on 203 and 204.
    BuiltinVariable_RegisterRows(kSystemVariables);
}

void GlobalVariables_RegisterOs()
{
    BuiltinVariable_RegisterRows(kOsVariables);
}
