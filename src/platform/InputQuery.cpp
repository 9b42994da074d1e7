// The dialogs and the asynchronous dialog queue (see InputQuery.h).
#include "platform/InputQuery.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/Console.h"
#include "console/DebugMessages.h"
#include "ds/DsMap.h"
#include "host/HostMessageBox.h"
#include "debugger/DebugServer.h"
#include "platform/DialogOverlay.h"
#include "render/ShowMessageBox.h"
#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"
#include "vm/ScriptString.h"
#include "vm/TextConvert.h"
#include "vm/ValueText.h"

namespace {

// Newest request first; the open dialog is the last.
DIALOG_REQ_CONTEXT* s_queue = nullptr;

// Nobody can answer: every dialog takes its default button at once.
// "-noerrors" is not among the reasons: it silences the error dialogs only
// (vm/RuntimeError.cpp), and a game's own questions are still asked.
bool Unattended()
{
    // Either reason is enough alone. The host functions below test this at each call, so one
    // installed table serves both the attended and the unattended case.
    return Headless || !HostMessageBox_Available();
}

// A modal dialog's time on screen: the debugger hears of it, and while one
// is connected a thread serves its link until the dialog closes.
class ModalDialog {
public:
    // The connection is sampled once, here, and the destructor goes by the stored answer. A
    // debugger that connects or drops while the dialog is open therefore can't leave a thread
    // running or stop one that was not started.
    ModalDialog() : m_served(Debug_IsConnected())
    {
        Debug_PostMessage(DEBUG_MESSAGE_SHOWN, "Show modal dialog");
        if (m_served)
            Debug_StartThread();
    }
    ~ModalDialog()
    {
        if (m_served)
            Debug_StopThread();
    }
    // A copy would run the destructor a second time and stop the thread twice.
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

private:
    bool m_served;
};

void OwnMessage(const char*, const char* text)
{
    // The text goes to the console both when nobody can answer and when the box could not be
    // shown, so a message is not lost in either case.
    bool shown = false;
    if (!Unattended()) {
        ModalDialog dialog;
        shown = ShowMessageBox_Box(text);
    }
    if (!shown)
        DebugConsole->Output("%s\n", text != nullptr ? text : "");
}

bool OwnQuestion(const char* caption, const char* text)
{
    // Returns Yes without opening a box and without the "Finished dialog" line, which is written
    // only after the box was tried.
    if (Unattended())
        return true;
    enum { kYes = 1066, kNo = 1067 };
    const HostMessageButton buttons[2] = {{kYes, "Yes", true, false}, {kNo, "No", false, false}};
    int answer = HOST_MESSAGE_NONE;
    {
        // The inner block closes the ModalDialog as soon as the box returns, before the answer is
        // judged and logged.
        ModalDialog dialog;
        answer = HostMessageBox_Show(caption, text, buttons, 2, false);
    }
    // No box shown takes the default, Yes; a box closed without a button
    // (or not shown after an end signal) is cancelled: No.
    const bool yes = answer == kYes || answer == HOST_MESSAGE_NONE;
    DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    return yes;
}

// The default as OK would read it from the field.
std::string EnteredDefault(const char* defaultText)
{
    // A null default is covered twice: the pointer becomes "" and Dialog_EnteredLength gives 0 for
    // null, so the result is an empty string.
    return std::string(defaultText != nullptr ? defaultText : "", Dialog_EnteredLength(defaultText));
}

bool OwnInput(const char* caption, const char* prompt, const char* defaultText, char** out)
{
    // Unattended input counts as OK, not as cancelled: the caller gets true and a new text of its
    // own, cut to the length OK would have read.
    if (!Unattended())
        return DialogOverlay_RunInput(caption, prompt, defaultText, out);
    *out = VM_StrDup(EnteredDefault(defaultText).c_str());
    return true;
}

// Each kind's default button.
void AnswerDefault(int32_t id, int32_t kind, const char* text, const char* defaultText)
{
    switch (kind) {
    case DIALOG_INPUT:
        DialogRequest_Answer(id, 1, EnteredDefault(defaultText).c_str());
        break;
    case DIALOG_QUESTION:
        DialogRequest_Answer(id, 1, "1");
        break;
    case DIALOG_MESSAGE:
        DialogRequest_Answer(id, 1, "OK");
        break;
    default: {
        // The login's initial user name and password.
        const char* name = text != nullptr ? text : "";
        // For a login, text carries the user name and defaultText the password. With "bob" and
        // "pw" the lengths are 3 and 2, length is 3 + 1 + 2 = 6, seven bytes are allocated with
        // the terminator, and joined becomes "bob#pw". Only the name is held to the unit limit of
        // an entered field; the password is cut at the exchange buffer alone.
        const char* password = defaultText != nullptr ? defaultText : "";
        const size_t nameLength = Dialog_EnteredLength(name);
        const size_t passwordLength = Dialog_ExchangeLength(password);
        const size_t length = nameLength + 1 + passwordLength;
        char* joined = static_cast<char*>(MEM_ALLOC(length + 1));
        memcpy(joined, name, nameLength);
        joined[nameLength] = '#';
        memcpy(joined + nameLength + 1, password, passwordLength);
        joined[length] = '\0';
        // The setter stores its own copy, so joined can be zeroed and freed right after the call.
        // The name's length goes along because the "#" alone can't mark the split when the name
        // contains one.
        DialogRequest_AnswerLogin(id, static_cast<int32_t>(nameLength), joined);
        memset(joined, 0, length);
        MemFree(joined);
        break;
    }
    }
}

void OwnOpen(int32_t id, int32_t kind, const char* caption, const char* text, const char* defaultText)
{
    if (Unattended())
        AnswerDefault(id, kind, text, defaultText);
    else
        DialogOverlay_OpenRequest(id, kind, caption, text, defaultText);
}

char* OwnFile(bool save, const char* filter, const char* name, const char* folder, const char* title)
{
    return Unattended() ? nullptr : DialogOverlay_RunFile(save, filter, name, folder, title);
}

// The entries stand in the order of DialogHost's members: message, question, input, open, file.
const DialogHost kOwnHost = {OwnMessage, OwnQuestion, OwnInput, OwnOpen, OwnFile};
// What a person at a display gets, whatever the video system says.
const DialogHost kOverlayHost = {OwnMessage, OwnQuestion, DialogOverlay_RunInput, DialogOverlay_OpenRequest,
                                 DialogOverlay_RunFile};
// Never null: it starts at the own host and Dialog_SetHost turns null back into it, so the callers
// below use it unchecked. Only the pointer is kept, so a host that is put in must outlive its use.
const DialogHost* s_host = &kOwnHost;

char* CopyOrNull(const char* text)
{
    return text != nullptr ? VM_StrDup(text) : nullptr;
}

void InputQueryWipe(char* text)
{
    if (text != nullptr)
        memset(text, 0, strlen(text));
}

void Unqueue(DIALOG_REQ_CONTEXT* request)
{
    // Walks the links themselves rather than the requests, so removing the head needs no case of
    // its own. A request that is not in the queue ends the walk at null and changes nothing, which
    // lets the destructor call this again after DialogComplete already did.
    DIALOG_REQ_CONTEXT** place = &s_queue;
    while (*place != nullptr && *place != request)
        place = &(*place)->nextDialog;
    if (*place == request)
        *place = request->nextDialog;
    request->nextDialog = nullptr;
}

DIALOG_REQ_CONTEXT* Find(int32_t id)
{
    // The callers hold the request list's lock around this and for as long as they use the request
    // it returns.
    for (DIALOG_REQ_CONTEXT* request = s_queue; request != nullptr; request = request->nextDialog) {
        if (request->id == id)
            return request;
    }
    return nullptr;
}

void SetAnswer(DIALOG_REQ_CONTEXT* request, int32_t value, const char* text, int32_t length)
{
    // Frees an earlier answer first, so answering the same request twice keeps the last one. The
    // status is set after the text, value and length, so the request is marked finished only once
    // its answer is complete.
    InputQueryWipe(request->resultText);
    MemFree(request->resultText);
    request->resultText = VM_StrDup(text != nullptr ? text : "");
    request->resultValue = value;
    request->resultLength = length;
    request->status = ASYNC_FINISHED;
}

// The result map of the request's kind; the request leaves the queue and the
// next dialog opens.
int32_t DialogComplete(HTTP_REQ_CONTEXT* base, void*, int32_t* mapId)
{
    auto* request = static_cast<DIALOG_REQ_CONTEXT*>(base);
    const char* text = request->resultText != nullptr ? request->resultText : "";
    const double id = request->id;
    // Each map entry is a key, a number and a text; entries that carry a text pass 0.0 as the
    // number. An input answered "42" with value 1 gives result "42", value 42 and status 1. A
    // question answered "1" gives result "1" and value 1.
    switch (request->kind) {
    case DIALOG_INPUT:
    case DIALOG_QUESTION:
        *mapId = DsMap_CreateWithEntries(4, "id", id, nullptr, "result", 0.0, text, "value", Dialog_ReadNumber(text),
                                         nullptr, "status", static_cast<double>(request->resultValue), nullptr);
        break;
    case DIALOG_MESSAGE:
        *mapId = DsMap_CreateWithEntries(2, "id", id, nullptr, "status", 1.0, nullptr);
        break;
    default: {
        // "user#password": the user name is the first n bytes.
        const int32_t n = request->resultLength;
        // The split goes by length, not by searching for "#": "a#b#pw" with n = 3 gives the name
        // "a#b" and the password "pw". DialogRequest_AnswerLogin has checked that n lies within
        // the text; when n is the whole length, text[n] is the terminator and the password is
        // empty.
        char* name = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(n) + 1));
        memcpy(name, text, static_cast<size_t>(n));
        name[n] = '\0';
        const char* password = text[n] == '#' ? text + n + 1 : "";
        *mapId = DsMap_CreateWithEntries(4, "id", id, nullptr, "username", 0.0, name, "password", 0.0, password,
                                         "status", static_cast<double>(request->resultValue), nullptr);
        MemFree(name);
        break;
    }
    }
    // Must come before DialogQueue_ShowNext, which opens the last request of the list and would
    // otherwise open this one again. With C, B, A queued (A oldest), A leaves and B opens.
    Unqueue(request);
    DialogQueue_ShowNext();
    return ASYNC_EV_DIALOG;
}

}  // namespace

void Dialog_SetHost(const DialogHost* host)
{
    s_host = host != nullptr ? host : &kOwnHost;
}

const DialogHost* Dialog_OverlayHost()
{
    return &kOverlayHost;
}

namespace {

// The bytes of the text's whole characters within both limits.
size_t CutLength(const char* text, size_t maxBytes, size_t maxUnits)
{
    // Null counts as the empty text, so callers may pass an absent default.
    if (text == nullptr)
        return 0;
    size_t at = 0;
    size_t units = 0;
    while (text[at] != '\0') {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = 1;
        // Takes the lead byte with the continuation bytes (10xxxxxx) after it, so the cut falls
        // between characters. For "a" followed by a four-byte character, a limit of 2 units gives
        // 1 byte: the second character would make 1 + 2 = 3 units and is left out whole.
        while (text[at + length] != '\0' && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
            ++length;
        // A four-byte character is a surrogate pair: two units.
        const size_t characterUnits = (lead & 0xF8) == 0xF0 ? 2 : 1;
        if (at + length > maxBytes || units + characterUnits > maxUnits)
            break;
        at += length;
        units += characterUnits;
    }
    return at;
}

}  // namespace

size_t Dialog_ExchangeLength(const char* text)
{
    // SIZE_MAX switches the unit limit off, leaving only the byte limit. A text of exactly 8,193
    // bytes passes whole.
    return CutLength(text, DIALOG_EXCHANGE_BYTES, SIZE_MAX);
}

size_t Dialog_EnteredLength(const char* text)
{
    return CutLength(text, DIALOG_EXCHANGE_BYTES, DIALOG_ENTERED_UNITS);
}

double Dialog_ReadNumber(const char* text)
{
    // The text must not be null. The part that forms a number is first collected in a string and
    // converted at the end: " -12.5e3x" collects "-12.5e3" and gives -12500, and the "x" is
    // ignored.
    const char* at = text;
    while (isspace(static_cast<unsigned char>(*at)))
        ++at;
    std::string number;
    // A "+" is skipped but not collected, because std::from_chars accepts no leading plus sign.
    if (*at == '-' || *at == '+')
        number += *at++ == '-' ? "-" : "";
    size_t digits = 0;
    for (; isdigit(static_cast<unsigned char>(*at)); ++at, ++digits)
        number += *at;
    if (*at == '.') {
        number += *at++;
        for (; isdigit(static_cast<unsigned char>(*at)); ++at, ++digits)
            number += *at;
    }
    // Counts the digits on both sides of the point, so ".5" and "5." are numbers while "-" and "."
    // give 0.
    if (digits == 0)
        return 0.0;
    // An exponent counts only with its digits: "2e" is 2.
    const char* exponent = at;
    if (*exponent == 'e' || *exponent == 'E') {
        ++exponent;
        if (*exponent == '-' || *exponent == '+')
            ++exponent;
        if (isdigit(static_cast<unsigned char>(*exponent))) {
            // Adds the "e" and its sign only once a digit is known to follow; until then exponent
            // runs ahead and at stays at the end of the mantissa.
            number.append(at, static_cast<size_t>(exponent - at));
            for (; isdigit(static_cast<unsigned char>(*exponent)); ++exponent)
                number += *exponent;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Past the range of a double the text still reads as a number: strtod
    // gives the infinity or 0 it rounds to, and the text here is plain
    // decimal, which strtod reads the same way.
    if (error == std::errc::result_out_of_range)
        return strtod(number.c_str(), nullptr);
    return error == std::errc() ? value : 0.0;
}

char* Dialog_PreparedText(const ScriptValue* value)
{
    int32_t capacity = 0;
    char* start = nullptr;
    char* position = nullptr;
    // The append calls get the addresses of start, position and capacity, so the buffer may be
    // allocated or moved by them; start is only read after the last append. The line breaks are
    // then converted within that buffer, which passes to the caller.
    AppendText(&position, &start, &capacity, "");
    AppendValueText(&position, &start, &capacity, value);
    ConvertHashNewlines(start);
    return start;
}

void ShowMessageDialog(const char* caption, const char* text)
{
    s_host->message(caption, text);
}

bool ShowQuestionDialog(const char* caption, const char* text)
{
    return s_host->question(caption, text);
}

// *out is set to null before the host runs, so a host that cancels without writing leaves the
// caller a defined value.
bool ShowInputDialog(const char* caption, const char* prompt, const char* defaultText, char** out)
{
    *out = nullptr;
    return s_host->input(caption, prompt, defaultText, out);
}

char* ShowOpenFileDialog(const char* filter, const char* name, const char* folder, const char* title)
{
    return s_host->file(false, filter, name, folder, title);
}

char* ShowSaveFileDialog(const char* filter, const char* name, const char* folder, const char* title)
{
    return s_host->file(true, filter, name, folder, title);
}

// Copies all three texts, since the dialog may open long after the caller has freed its own; an
// absent text stays null and reaches the host as null. DialogComplete is handed to the base class
// as the completion callback.
DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int32_t dialogKind, const char* captionText, const char* bodyText,
                                       const char* defaultValue)
    : HTTP_REQ_CONTEXT(nullptr, 0, DialogComplete, nullptr, nullptr, false), caption(CopyOrNull(captionText)),
      text(CopyOrNull(bodyText)), defaultText(CopyOrNull(defaultValue)), kind(dialogKind)
{
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    // Taken off the queue under the lock before any text is freed, so a walk of the queue can't
    // meet a half-destroyed request.
    Async_LockRequestList();
    Unqueue(this);
    Async_UnlockRequestList();
    MemFree(caption);
    MemFree(text);
    // The login's initial password.
    InputQueryWipe(defaultText);
    MemFree(defaultText);
    InputQueryWipe(resultText);
    MemFree(resultText);
}

int32_t DialogQueue_Add(int32_t kind, const char* caption, const char* text, const char* defaultText)
{
    auto* request = new DIALOG_REQ_CONTEXT(kind, caption, text, defaultText);
    Async_LockRequestList();
    // Only the first request opens at once. While another is queued, even one already answered but
    // not yet completed, the new one waits until DialogComplete reaches it.
    const bool wasEmpty = s_queue == nullptr;
    request->nextDialog = s_queue;
    s_queue = request;
    const int32_t id = request->id;
    Async_UnlockRequestList();
    // Comes after the request is linked in, because a host may answer inside its open call, as the
    // own host does when unattended, and the answer is looked up in the queue by id.
    if (wasEmpty)
        DialogQueue_ShowNext();
    return id;
}

void DialogQueue_ShowNext()
{
    Async_LockRequestList();
    DIALOG_REQ_CONTEXT* oldest = s_queue;
    // New requests go in at the head, so the oldest is the last link.
    while (oldest != nullptr && oldest->nextDialog != nullptr)
        oldest = oldest->nextDialog;
    Async_UnlockRequestList();
    if (oldest != nullptr)
        s_host->open(oldest->id, oldest->kind, oldest->caption, oldest->text, oldest->defaultText);
}

// Includes the open dialog, and an answered one until DialogComplete removes it.
int32_t DialogQueue_Count()
{
    Async_LockRequestList();
    int32_t count = 0;
    for (DIALOG_REQ_CONTEXT* request = s_queue; request != nullptr; request = request->nextDialog)
        ++count;
    Async_UnlockRequestList();
    return count;
}

bool DialogQueue_Contains(int32_t id)
{
    Async_LockRequestList();
    const bool found = Find(id) != nullptr;
    Async_UnlockRequestList();
    return found;
}

void DialogRequest_Answer(int32_t id, int32_t value, const char* text)
{
    Async_LockRequestList();
    // The stored length is the text's bytes plus the terminator: 3 for "OK", 1 for null.
    // DialogComplete reads the length only for a login.
    if (DIALOG_REQ_CONTEXT* request = Find(id))
        SetAnswer(request, value, text, text != nullptr ? static_cast<int32_t>(strlen(text)) + 1 : 1);
    Async_UnlockRequestList();
}

void DialogRequest_AnswerLogin(int32_t id, int32_t nameLength, const char* text)
{
    Async_LockRequestList();
    DIALOG_REQ_CONTEXT* request = Find(id);
    const int32_t textLength = text != nullptr ? static_cast<int32_t>(strlen(text)) : 0;
    // A length outside the text is dropped and the request stays unanswered; this bound is what
    // lets DialogComplete copy that many bytes. "bob#pw" with length 3 gives the status 4.
    if (request != nullptr && nameLength >= 0 && nameLength <= textLength) {
        // A user name gives the status length + 1; none (or a cancel) 0.
        SetAnswer(request, nameLength > 0 ? nameLength + 1 : 0, text, nameLength);
    }
    Async_UnlockRequestList();
}
