// Run-time error reporting (see RuntimeError.h).
//
// The report is built in three texts: the call-stack text and the report text
// in in-memory consoles, and the context text in a 32 KB block. Everything is
// bounded: the message at 1023 bytes, the context at 32767 characters, each
// console piece at 16383, the dialog text at twice the text plus 255.
#include "vm/RuntimeError.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/Console.h"
#include "vm/Bytecode.h"
#include "vm/CallStack.h"
#include "vm/Code.h"
#include "vm/DebugLink.h"
#include "vm/ErrStreamConsole.h"
#include "vm/EventContext.h"
#include "vm/GameEnd.h"
#include "vm/GameObject.h"
#include "vm/GameOptions.h"
#include "vm/VMInterpreter.h"
#include "vm/MemoryManager.h"
#include "vm/RoomState.h"
#include "vm/RunnerState.h"
#include "vm/ScriptString.h"
#include "vm/VmServices.h"

// Turns a run-time failure into one report text and decides whether the game goes on. ReportError
// formats the message and hands it to ReportRuntimeError, which gathers the running code's
// position, the call stack and the event context, and passes the finished text to
// ShowErrorMessage. That function asks the user if a dialog is allowed, stores the text as the
// last error, and on abort requests the stopping room change. The flags below carry the outcome
// between calls: capture makes ReportError leave early, and the aborted flag silences later
// reports.
bool ErrorAborted = false;
bool ErrorOccurred = false;
bool ErrorCapture = false;
bool ErrorCaptured = false;

namespace {

// Both sizes include the terminator, so the usable text is one byte shorter.
constexpr int kMessageSize = 1024;
constexpr int kContextSize = 32768;
constexpr char kHashRuler[] =
    "############################################################################################\n";
constexpr char kDashRuler[] =
    "--------------------------------------------------------------------------------------------\n";
constexpr char kDialogRuler[] = "___________________________________________";

// Owns one reference, which RuntimeError_SetLastString releases when the record is replaced.
ScriptString* s_lastError = nullptr;

const char* EventName(int kind, int subtype)
{
    return g_VmServices.eventName(kind, subtype);
}

// Keeps null names away from "%s", for which a null pointer is undefined behaviour.
const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

void WriteCallStack(TErrStreamConsole& console)
{
    console.Output("%s", kDashRuler);
    // Walks from the innermost call outwards through the previous links. A negative line means
    // that none is known, so the number is left out.
    for (const CallStackFrame* frame = CallStackTop; frame != nullptr; frame = frame->previous) {
        const char* name = TextOrEmpty(frame->name);
        if (frame->line < 0)
            console.Output("called from - %s\n", name);
        else
            console.Output("called from - %s (line %d)\n", name, frame->line);
    }
}

// Where the running bytecode is: the code entry's name (the one a "#line"
// directive gives, else the frame's) and the source line of the instruction
// being executed, when the entry has a line table.
struct RunningCode {
    const VMFrame* frame = nullptr;
    const LineTableEntry* entry = nullptr;
    // Never null: it points at the empty literal, the frame's name or directiveName. In the last
    // case it is valid only as long as this object lives.
    const char* name = "";
    int32_t line = -1;
    // A block owned by this object and freed in the destructor, which is why copying is disabled.
    char* directiveName = nullptr;

    RunningCode()
    {
        frame = VM_CurrentFrame;
        if (frame == nullptr)
            return;
        name = TextOrEmpty(frame->name);
        if (frame->lineTable == nullptr)
            return;
        entry = VM_CurrentLineEntry(frame);
        line = Bytecode_SourceLine(entry, frame->sourceText, &directiveName);
        if (directiveName != nullptr)
            name = directiveName;
    }
    ~RunningCode() { MemFree(directiveName); }
    RunningCode(const RunningCode&) = delete;
    RunningCode& operator=(const RunningCode&) = delete;

    // An object's event code names its action by the number that ends its
    // name; every other code is action 1.
    int ActionNumber() const
    {
        // Without a line table the name cannot have come from a directive, and the action falls
        // back to 1.
        if (frame == nullptr || frame->lineTable == nullptr || strncmp(name, "vtl_Object", 10) != 0)
            return 1;
        // Steps back over the trailing digits, then reads them forwards. A name starting with
        // "vtl_Object" and ending in "_12" leaves start at the '1' and gives 12; a name with no
        // digits at its end gives 0.
        size_t start = strlen(name);
        while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
            --start;
        int64_t number = 0;
        for (const char* digit = name + start; *digit != '\0'; ++digit) {
            number = number * 10 + (*digit - '0');
            // Checked after every digit, so the 64-bit sum cannot overflow however long the digit
            // run is; larger numbers are held at INT32_MAX.
            if (number > INT32_MAX)
                return INT32_MAX;
        }
        return static_cast<int>(number);
    }

    void WriteSourceLine(TErrStreamConsole& report) const
    {
        // Outside bytecode there is no position to print, so the report simply lacks this line.
        if (frame == nullptr)
            return;
        if (frame->lineTable == nullptr)
            report.Output("at %s\n", name);
        else
            report.Output(" at %s (line %d) - %s\n", name, line, Bytecode_SourceLineText(entry, frame->sourceText));
    }
};

// The context text for the current event context.
void FormatContext(char* context, const char* prefix, int actionNumber, const char* message)
{
    // The meaning of index and step depends on kind: a time line and its time step, or, in the
    // default case, an object and its event subtype.
    const EventContext& where = CurrentEventContext;
    switch (where.kind) {
    case EVENT_CONTEXT_ROOM_CREATION:
        snprintf(context, kContextSize, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", prefix,
                 TextOrEmpty(g_VmServices.roomName(CurrentRoomIndex)), message);
        break;
    case EVENT_CONTEXT_TIMELINE:
        snprintf(context, kContextSize, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                 prefix, actionNumber, where.step, TextOrEmpty(g_VmServices.timelineName(where.index)), message);
        break;
    case EVENT_CONTEXT_SHADER:
        snprintf(context, kContextSize, "FATAL ERROR in %s Shader compilation\n\nShaderName: %s\n\n\n%s\n",
                 where.fragmentShader ? "Fragment" : "Vertex", TextOrEmpty(where.shaderName), message);
        break;
    default:
        snprintf(context, kContextSize, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                 actionNumber, TextOrEmpty(EventName(where.kind, where.step)), TextOrEmpty(Object_GetName(where.index)),
                 message);
        break;
    }
}

}  // namespace

void ReportError(const char* format, ...)
{
    // The capture test comes before any formatting, so a captured error changes nothing but the
    // flag, and the caller must cope with ReportError returning.
    if (ErrorCapture) {
        ErrorCaptured = true;
        return;
    }
    char message[kMessageSize];
    message[0] = '\0';
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }
    ReportRuntimeError(message, true);
    // The report's consoles and blocks were already released when ReportRuntimeError returned, so
    // the unwinding that starts here leaves none of them behind.
    GameEnd_Fatal(1);
}

void ReportRuntimeError(const char* message, bool fatal)
{
    ExitCode = 1;
    if (message == nullptr)
        message = "";
    const char* prefix = fatal ? "FATAL " : "";
    // Must outlive the uses of its name below, since that may point into the block its destructor
    // frees.
    const RunningCode running;

    TErrStreamConsole callStack;
    WriteCallStack(callStack);

    char* context = static_cast<char*>(MEM_ALLOC(kContextSize));
    // If the block cannot be had, the report carries the bare message instead of the context text,
    // so an error under low memory is still reported.
    if (context != nullptr)
        FormatContext(context, prefix, running.ActionNumber(), message);

    TErrStreamConsole report;
    report.Output("%s", kHashRuler);
    report.Output("%s\n", context != nullptr ? context : message);
    running.WriteSourceLine(report);
    report.Output("%s", kHashRuler);
    report.Output("%s", callStack.Text());
    MemFree(context);

    if (!ErrorAborted)
        ShowErrorMessage(report.Text(), fatal);
}

void ShowErrorMessage(const char* text, bool abort)
{
    if (ErrorAborted)
        return;
    if (text == nullptr)
        text = "";
    // The option is applied before the dialog, so the user is then not offered the choice to
    // ignore.
    if (GameOptions.AbortOnError)
        abort = true;
    if (!Headless && GameOptions.ShowErrorDialog) {
        if (abort)
            ShowErrorBox(text, false);
        else
            abort = ShowErrorBox(text, true);
    }
    g_VmServices.clearInput();
    // The new record's reference passes to the last-error slot, so it is not released here.
    RuntimeError_SetLastString(new ScriptString(text));
    if (!ErrorCapture)
        ReleaseConsole->Output("ERROR!!! :: %s\n", text);
    ErrorOccurred = true;
    if (abort) {
        ErrorAborted = true;
        // Only a request: the main loop carries out the room change after the frame, so code may
        // still run until then, with ErrorAborted keeping further reports quiet.
        NewRoom = ROOM_STOP_GAME;
    }
}

bool ShowErrorBox(const char* text, bool allowIgnore)
{
    // When the debugger takes the error no dialog opens, and the answer is false, which lets a
    // non-fatal error continue.
    if (DebugLink.holdAtError(text))
        return false;
    char* dialogText = RuntimeError_FormatBoxText(text);
    if (dialogText == nullptr)
        return false;
    const bool abort = g_VmServices.errorDialog(dialogText, allowIgnore);
    MemFree(dialogText);
    return abort;
}

char* RuntimeError_FormatBoxText(const char* text)
{
    if (text == nullptr)
        text = "";
    // A line end grows to two bytes at most, which the doubling covers; the extra 256 hold the
    // 47-byte heading, the terminator and some growth from tabs. A tab needs seven bytes, so 42
    // tabs need 294 while 340 - 1 - 47 = 292 are left, and the last two blanks are cut.
    const size_t size = strlen(text) * 2 + 256;
    char* out = static_cast<char*>(MEM_ALLOC(size));
    if (out == nullptr)
        return nullptr;
    size_t used = 0;
    // Appends n bytes, or as many as fit before the terminator.
    auto append = [&](const char* bytes, size_t n) {
        // One byte is held back for the terminator, so used never exceeds size - 1 and the
        // subtraction cannot wrap.
        const size_t room = size - 1 - used;
        if (n > room)
            n = room;
        memcpy(out + used, bytes, n);
        used += n;
    };
    append("\r\n", 2);
    append(kDialogRuler, sizeof kDialogRuler - 1);
    append("\r\n", 2);
    for (const char* c = text; *c != '\0' && used < size - 1; ++c) {
        if (*c == '\r' || *c == '\n') {
            // A CR LF or LF CR pair is one line end.
            if ((c[1] == '\r' || c[1] == '\n') && c[1] != c[0])
                ++c;
            append("\r\n", 2);
        } else if (*c == '\t') {
            append("       ", 7);
        } else {
            append(c, 1);
        }
    }
    out[used] = '\0';
    return out;
}

const char* RuntimeError_LastText()
{
    // The pointer belongs to the record, so it must not be used after the last error is replaced
    // unless the record is referenced elsewhere.
    return s_lastError != nullptr && s_lastError->Text() != nullptr ? s_lastError->Text() : "";
}

ScriptString* RuntimeError_LastString()
{
    return s_lastError;
}

void RuntimeError_SetLastString(ScriptString* takesReference)
{
    // The slot is switched before the old record is released, so it never points at a record whose
    // reference has been given up.
    ScriptString* previous = s_lastError;
    s_lastError = takesReference;
    ScriptString::ReleaseCopy(previous);
}
