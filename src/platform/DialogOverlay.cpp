// The runtime's own dialogs over the frame (see DialogOverlay.h).
#include "platform/DialogOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/DebugServer.h"
#include "host/HostSignal.h"
#include "host/HostThread.h"
#include "io/LoadSave.h"
#include "overlay/DebugOverlay.h"
#include "platform/DialogLayout.h"
#include "platform/DialogText.h"
#include "platform/Frame.h"
#include "platform/InputQuery.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

enum : int32_t {
    kFileOpen = 4,
    kFileSave = 5,
};

enum : int {
    kVkBack = 8,
    kVkTab = 9,
    kVkReturn = 13,
    kVkEscape = 27,
    kVkPageUp = 33,
    kVkPageDown = 34,
    kVkUp = 38,
    kVkDown = 40,
    kVkN = 78,
    kVkY = 89,
};

// Typed texts stop where OK would cut them (platform/InputQuery.h).
constexpr size_t kMaxUnits = DIALOG_ENTERED_UNITS;
constexpr size_t kMaxBytes = DIALOG_EXCHANGE_BYTES;

// Colours are renderer words (0xAABBGGRR).
constexpr uint32_t kShade = 0x80000000u;
constexpr uint32_t kPanel = 0xFF3A3230u;
constexpr uint32_t kBorder = 0xFFC0C0C0u;
constexpr uint32_t kCaptionBar = 0xFF8A4A20u;
constexpr uint32_t kFieldBack = 0xFFFFFFFFu;
constexpr uint32_t kFieldFocus = 0xFF40C0FFu;
constexpr uint32_t kSelection = 0xFFF0C8A0u;
constexpr uint32_t kText = 0xFFFFFFFFu;
constexpr uint32_t kFieldText = 0xFF000000u;

struct Overlay {
    bool open = false;
    bool modal = false;
    bool answered = false;
    bool accepted = false;
    int32_t id = 0;
    int32_t kind = DIALOG_INPUT;
    std::string caption;
    std::string prompt;
    // The input's text, the login's user name and password, the file name.
    std::string field[2];
    int focus = 0;
    // The focused field's whole text is selected: a typed character
    // replaces it, Backspace removes it.
    bool selected = false;
    // A save dialog's default extension, and a file it will replace only
    // when Enter comes again.
    std::string extension;
    bool replaceAsked = false;
    std::string note;
    // A modal input centres its prompt.
    bool centred = false;
    // The first half of a character beyond the basic plane.
    uint16_t highSurrogate = 0;
    // The form fitted to its text (the prompt and the note) and the window
    // it is drawn in, with the text's lines: laid out again only when the
    // text or the window's size changes, not every frame. The text's size
    // step, its line and the margin around the form go with the layout.
    std::string laidText;
    int laidWidth = -1;
    int laidHeight = -1;
    DialogLayout layout;
    int step = 0;
    float line = DIALOG_TEXT_LINE;
    float margin = 4.0f;
    std::vector<std::string> lines;
    // A text taller than its control scrolls: the first line shown.
    size_t scroll = 0;
};
Overlay s_overlay;

void Wipe(std::string* text)
{
    std::fill(text->begin(), text->end(), '\0');
    text->clear();
}

bool IsTextKind(int32_t kind)
{
    return kind == DIALOG_INPUT || kind == DIALOG_LOGIN || kind == kFileOpen || kind == kFileSave;
}

int FieldCount()
{
    if (s_overlay.kind == DIALOG_LOGIN)
        return 2;
    return IsTextKind(s_overlay.kind) ? 1 : 0;
}

void Open(int32_t kind, const char* caption, const char* prompt, const char* first, const char* second)
{
    Wipe(&s_overlay.field[0]);
    Wipe(&s_overlay.field[1]);
    s_overlay.open = true;
    s_overlay.answered = false;
    s_overlay.accepted = false;
    s_overlay.kind = kind;
    s_overlay.caption = caption != nullptr ? caption : "";
    s_overlay.prompt = prompt != nullptr ? prompt : "";
    // Room for the longest text, so that typing never leaves copies behind.
    s_overlay.field[0].reserve(kMaxBytes + 4);
    s_overlay.field[1].reserve(kMaxBytes + 4);
    s_overlay.field[0].assign(first != nullptr ? first : "", Dialog_ExchangeLength(first));
    s_overlay.field[1].assign(second != nullptr ? second : "", Dialog_ExchangeLength(second));
    s_overlay.focus = 0;
    s_overlay.selected = false;
    s_overlay.extension.clear();
    s_overlay.replaceAsked = false;
    s_overlay.note.clear();
    s_overlay.centred = false;
    s_overlay.highSurrogate = 0;
    s_overlay.laidWidth = -1;
    s_overlay.laidHeight = -1;
    s_overlay.scroll = 0;
}

void Close()
{
    Wipe(&s_overlay.field[0]);
    Wipe(&s_overlay.field[1]);
    s_overlay.open = false;
    s_overlay.modal = false;
}

size_t Utf16Units(const std::string& text)
{
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++units;
        if ((c & 0xF8) == 0xF0)
            ++units;  // four-byte sequences are surrogate pairs
    }
    return units;
}

void AppendCodePoint(std::string* text, uint32_t code)
{
    char bytes[4];
    size_t n = 0;
    if (code < 0x80) {
        bytes[n++] = static_cast<char>(code);
    } else if (code < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (code >> 6));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | (code >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    if (text->size() + n > kMaxBytes || Utf16Units(*text) + (code >= 0x10000 ? 2 : 1) > kMaxUnits)
        return;
    text->append(bytes, n);
}

void RemoveLastCharacter(std::string* text)
{
    while (!text->empty()) {
        const auto c = static_cast<unsigned char>(text->back());
        (*text)[text->size() - 1] = '\0';
        text->pop_back();
        if ((c & 0xC0) != 0x80)
            return;
    }
}

// What OK reads from the field.
std::string Entered(int index)
{
    const std::string& field = s_overlay.field[index];
    return field.substr(0, Dialog_EnteredLength(field.c_str()));
}

// "user#password" for the login's answer; wiped by the caller.
std::string JoinedLogin()
{
    std::string joined;
    joined.reserve(s_overlay.field[0].size() + s_overlay.field[1].size() + 2);
    joined += s_overlay.field[0];
    joined.resize(Dialog_EnteredLength(joined.c_str()));
    joined += '#';
    joined += s_overlay.field[1];
    return joined;
}

// The asynchronous request's answer; the dialog closes.
void AnswerRequest(bool ok)
{
    const int32_t id = s_overlay.id;
    switch (s_overlay.kind) {
    case DIALOG_INPUT:
        DialogRequest_Answer(id, ok ? 1 : 0, ok ? Entered(0).c_str() : "");
        break;
    case DIALOG_QUESTION:
        DialogRequest_Answer(id, ok ? 1 : 0, ok ? "1" : "");
        break;
    case DIALOG_MESSAGE:
        DialogRequest_Answer(id, 1, "OK");
        break;
    default:
        if (ok) {
            std::string joined = JoinedLogin();
            const size_t nameLength = Dialog_EnteredLength(s_overlay.field[0].c_str());
            DialogRequest_AnswerLogin(id, static_cast<int32_t>(nameLength), joined.c_str());
            Wipe(&joined);
        } else {
            DialogRequest_AnswerLogin(id, 0, "");
        }
        break;
    }
    // Answering may already have opened the next request's dialog.
    if (s_overlay.id == id)
        Close();
}

bool HasExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Whether the chosen name's file exists where the game will find it: the
// save area, where a name is written (a name outside the areas is written
// where it points once chosen), and for reading the game's folder too.
bool ChosenFileExists(const std::string& path, bool reading)
{
    char resolved[4096];
    if (LoadSave_ChosenSavePath(resolved, sizeof resolved, path.c_str()) && LoadSave_FileExistsAt(resolved))
        return true;
    return reading && LoadSave_BundlePath(resolved, sizeof resolved, path.c_str()) && LoadSave_FileExistsAt(resolved);
}

// Enter in a file dialog: false while the dialog stays open with a note.
bool AcceptFile()
{
    std::string& path = s_overlay.field[0];
    if (path.empty())
        return false;
    if (s_overlay.kind == kFileOpen) {
        if (!ChosenFileExists(path, true)) {
            // The name stays to be corrected, selected so that typing
            // another replaces it.
            s_overlay.note = "File not found.";
            s_overlay.selected = true;
            return false;
        }
        return true;
    }
    if (!s_overlay.extension.empty() && !HasExtension(path))
        path += "." + s_overlay.extension;
    if (ChosenFileExists(path, false) && !s_overlay.replaceAsked) {
        s_overlay.replaceAsked = true;
        s_overlay.note = "The file already exists. Enter replaces it.";
        return false;
    }
    return true;
}

void Finish(bool ok)
{
    if (ok && (s_overlay.kind == kFileOpen || s_overlay.kind == kFileSave) && !AcceptFile())
        return;
    if (s_overlay.modal) {
        s_overlay.answered = true;
        s_overlay.accepted = ok;
        return;
    }
    AnswerRequest(ok);
}

// An asynchronous dialog on screen steps aside for a modal one, with all its
// texts, and comes back when the modal one closes.
class SetAside {
public:
    SetAside() : m_waiting(std::move(s_overlay)) { s_overlay = Overlay{}; }
    ~SetAside()
    {
        Close();
        s_overlay = std::move(m_waiting);
    }
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;

private:
    Overlay m_waiting;
};

// A modal dialog's loop: window messages and frames until it is answered
// (OK or cancel), the window closes (DialogOverlay_OnQuit) or an end signal
// has come (cancelled, at once however late the dialog opens), whatever the
// game's own state. Called in the middle of a step, the step's frame is
// shown with the dialog over it and opened again afterwards, as a sleep
// that redraws does.
bool RunModal()
{
    s_overlay.modal = true;
    const bool frameWasOpen = Display_FrameOpen();
    bool shown = true;
    for (;;) {
        Window_ProcessMessages();
        if (s_overlay.answered)
            break;
        if (HostSignal_Received() != 0) {
            shown = false;
            break;
        }
        // Nothing to draw on: cancelled.
        if (!Frame_Start()) {
            shown = false;
            break;
        }
        Frame_End(true);
        // A debugger's link is served while the dialog waits.
        if (DebugServer_Port() > 0)
            DebugServer_Poll(10);
        else
            HostThread_Sleep(10);
    }
    if (frameWasOpen)
        Frame_Start();
    return shown && s_overlay.accepted;
}

// The field's text as shown: a password as "*"s, the end that fits.
std::string ShownField(int index, float width)
{
    std::string shown;
    if (s_overlay.kind == DIALOG_LOGIN && index == 1)
        shown.assign(Utf16Units(s_overlay.field[1]), '*');
    else
        shown = s_overlay.field[index];
    if (index == s_overlay.focus)
        shown += '|';
    // Whole characters come off the front: the characters that fit are
    // measured from the end, each once.
    size_t start = shown.size();
    float used = 0.0f;
    while (start > 0) {
        size_t begin = start - 1;
        while (begin > 0 && (static_cast<unsigned char>(shown[begin]) & 0xC0) == 0x80)
            --begin;
        used += DialogText_Width(shown.c_str() + begin, static_cast<int>(start - begin));
        if (used > width)
            break;
        start = begin;
    }
    return shown.substr(start);
}

// The step in use's measure.
DialogMeasure Measure()
{
    return {DialogText_Width, DialogText_Line()};
}

// Each form's text control and the controls below it that move with it.
struct FormText {
    int32_t resource;
    int32_t textControl;
    int32_t moved[3];
    int32_t movedCount;
};

FormText FormOf(int32_t kind)
{
    switch (kind) {
    case DIALOG_QUESTION:
        return {IDD_QUESTION, DIALOG_ID_QUESTION, {DIALOG_ID_YES, DIALOG_ID_NO, 0}, 2};
    case DIALOG_MESSAGE:
        return {IDD_MESSAGE_ASYNC, DIALOG_ID_MESSAGE, {DIALOG_ID_OK, 0, 0}, 1};
    case DIALOG_LOGIN:
        // Its texts are labels: it is never fitted.
        return {IDD_LOGIN_ASYNC, 0, {0, 0, 0}, 0};
    default:
        return {IDD_INPUTQUERY, DIALOG_ID_PROMPT, {DIALOG_ID_OK, DIALOG_ID_CANCEL, DIALOG_ID_ENTRY}, 3};
    }
}

// The caption bar: a line with room for its edges.
float CaptionHeight()
{
    return s_overlay.line + 4.0f;
}

// The open dialog's form for a window of the size, its text size step and
// margin chosen with it: the form as designed at the largest step, fitted
// to the width it may take, then to its text, then to the height it may
// take (its text control shows fewer lines and scrolls). When that does not
// fit, the form laid out compactly at each smaller step, and at the
// smallest, when even that cannot show a line of the text, with the fields
// and the buttons before the text.
void FitForm(const char* text, int targetWidth, int targetHeight)
{
    const FormText form = FormOf(s_overlay.kind);
    for (int step = 0; step < DIALOG_TEXT_STEPS; ++step) {
        DialogText_UseStep(step);
        s_overlay.step = step;
        s_overlay.line = DialogText_Line();
        s_overlay.margin = step == 0 ? 4.0f : 2.0f;
        const float maxWidth = static_cast<float>(targetWidth) - 2.0f * s_overlay.margin;
        const float maxHeight = static_cast<float>(targetHeight) - 2.0f * s_overlay.margin - CaptionHeight();
        const DialogMeasure measure = Measure();
        DialogLayout& layout = s_overlay.layout;
        layout = Dialog_Layout(form.resource);
        if (step == 0) {
            Dialog_FitWidth(&layout, maxWidth);
            if (form.textControl != 0) {
                Dialog_FitText(&layout, text, form.textControl, measure, form.moved, form.movedCount);
                Dialog_FitHeight(&layout, maxHeight, form.textControl, s_overlay.line, form.moved, form.movedCount);
            }
            if (Dialog_Fits(layout, maxWidth, maxHeight, measure))
                return;
            continue;
        }
        const bool last = step == DIALOG_TEXT_STEPS - 1;
        if (Dialog_Compact(&layout, maxWidth, maxHeight, text, form.textControl, measure, last) || last)
            return;
    }
}

// The open dialog's form and lines, laid out again when its text or the
// window's size has changed since. A new text shows from its top, or from
// its end when it holds a note, so the note shows.
void LayOut(int targetWidth, int targetHeight)
{
    std::string text = s_overlay.prompt;
    if (!s_overlay.note.empty())
        text += "\n" + s_overlay.note;
    const bool sameText = text == s_overlay.laidText;
    if (sameText && targetWidth == s_overlay.laidWidth && targetHeight == s_overlay.laidHeight)
        return;
    FitForm(text.c_str(), targetWidth, targetHeight);
    s_overlay.lines.clear();
    const FormText form = FormOf(s_overlay.kind);
    if (const DialogControl* control = Dialog_Control(&s_overlay.layout, form.textControl))
        s_overlay.lines = Dialog_WrapLines(text.c_str(), control->width, Measure());
    if (!sameText)
        s_overlay.scroll = s_overlay.note.empty() ? 0 : SIZE_MAX;
    s_overlay.laidText = std::move(text);
    s_overlay.laidWidth = targetWidth;
    s_overlay.laidHeight = targetHeight;
}

// The whole lines the text control shows: none only where a small window
// keeps its room for the fields and buttons.
size_t ShownLines(const DialogControl& control)
{
    return static_cast<size_t>(std::max(0.0f, std::floor(control.height / s_overlay.line)));
}

// The first line shown, kept within the text.
size_t FirstShownLine(const DialogControl& control)
{
    const size_t room = ShownLines(control);
    const size_t last = s_overlay.lines.size() > room ? s_overlay.lines.size() - room : 0;
    s_overlay.scroll = std::min(s_overlay.scroll, last);
    return s_overlay.scroll;
}

// Up, Down, Page Up and Page Down move a text taller than its control.
void Scroll(int virtualKey)
{
    const FormText form = FormOf(s_overlay.kind);
    const DialogControl* control = Dialog_Control(&s_overlay.layout, form.textControl);
    if (control == nullptr)
        return;
    const size_t shown = ShownLines(*control);
    const size_t page = shown > 1 ? shown - 1 : 1;
    const size_t step = virtualKey == kVkUp || virtualKey == kVkDown ? 1 : page;
    const size_t first = FirstShownLine(*control);
    if (virtualKey == kVkUp || virtualKey == kVkPageUp)
        s_overlay.scroll = first > step ? first - step : 0;
    else
        s_overlay.scroll = first + step;
}

// The text's shown lines in the control, those above the bottom of the
// target; a text that scrolls has a bar at the control's right.
void DrawTextControl(const DialogControl& control, float x, float y, float bottom, bool centred)
{
    const std::vector<std::string>& lines = s_overlay.lines;
    const size_t room = ShownLines(control);
    const size_t first = FirstShownLine(control);
    const float line = s_overlay.line;
    for (size_t i = 0; first + i < lines.size() && i < room && y + static_cast<float>(i) * line < bottom; ++i) {
        const std::string& text = lines[first + i];
        const float width = DialogText_Width(text.c_str(), static_cast<int>(text.size()));
        const float lineX = centred ? x + (control.width - width) / 2.0f : x;
        DialogText_Draw(lineX, y + static_cast<float>(i) * line, kText, text.c_str());
    }
    if (lines.size() <= room || room == 0)
        return;
    const float track = static_cast<float>(room) * line;
    const float total = static_cast<float>(lines.size());
    DebugOverlay_DrawRect(x + control.width + 4.0f, y, 3.0f, track, kShade);
    DebugOverlay_DrawRect(x + control.width + 4.0f, y + track * static_cast<float>(first) / total, 3.0f,
                          std::max(4.0f, track * static_cast<float>(room) / total), kBorder);
}

void DrawField(const DialogControl& control, float x, float y)
{
    const int index = control.id == DIALOG_ID_PASSWORD ? 1 : 0;
    const bool focused = index == s_overlay.focus;
    if (focused)
        DebugOverlay_DrawRect(x - 2.0f, y - 2.0f, control.width + 4.0f, control.height + 4.0f, kFieldFocus);
    DebugOverlay_DrawRect(x, y, control.width, control.height, kFieldBack);
    const std::string shown = ShownField(index, control.width - 6.0f);
    const float textY = y + (control.height - s_overlay.line) / 2.0f;
    if (focused && s_overlay.selected && !s_overlay.field[index].empty()) {
        // The selection's highlight behind the text, the caret after it.
        const float width = DialogText_Width(shown.c_str(), static_cast<int>(shown.size()) - 1);
        DebugOverlay_DrawRect(x + 2.0f, textY, width + 2.0f, s_overlay.line, kSelection);
    }
    DialogText_Draw(x + 3.0f, textY, kFieldText, shown.c_str());
}

void DrawControl(const DialogControl& control, float x, float y, float bottom)
{
    switch (control.kind) {
    case DIALOG_CONTROL_TEXT:
    case DIALOG_CONTROL_CENTRED_TEXT:
        if (s_overlay.kind == DIALOG_LOGIN) {
            // The login's own labels, in one line ending at their field.
            const float width = DialogText_Width(control.label, static_cast<int>(strlen(control.label)));
            DialogText_Draw(x + control.width - width, y, kText, control.label);
            break;
        }
        // The other forms show the prompt in their one text.
        DrawTextControl(control, x, y, bottom, control.kind == DIALOG_CONTROL_CENTRED_TEXT || s_overlay.centred);
        break;
    case DIALOG_CONTROL_EDIT:
    case DIALOG_CONTROL_PASSWORD:
        DrawField(control, x, y);
        break;
    default: {
        const bool isDefault = control.kind == DIALOG_CONTROL_DEFAULT_BUTTON;
        DebugOverlay_DrawRect(x, y, control.width, control.height, isDefault ? kFieldFocus : kBorder);
        DebugOverlay_DrawRect(x + 1.0f, y + 1.0f, control.width - 2.0f, control.height - 2.0f, kPanel);
        const float width = DialogText_Width(control.label, static_cast<int>(strlen(control.label)));
        DialogText_Draw(x + (control.width - width) / 2.0f, y + (control.height - s_overlay.line) / 2.0f, kText,
                        control.label);
        break;
    }
    }
}

// How many bytes of the text make the whole characters that fit the width.
size_t FittingBytes(const std::string& text, float width)
{
    size_t end = 0;
    float used = 0.0f;
    while (end < text.size()) {
        size_t next = end + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        used += DialogText_Width(text.c_str() + end, static_cast<int>(next - end));
        if (used > width)
            break;
        end = next;
    }
    return end;
}

}  // namespace

bool DialogOverlay_Active()
{
    return s_overlay.open;
}

void DialogOverlay_OpenRequest(int32_t id, int32_t kind, const char* caption, const char* text, const char* defaultText)
{
    if (kind == DIALOG_LOGIN) {
        // The login's text and default are its initial user name and
        // password; its caption is its own.
        Open(kind, "Login", nullptr, text, defaultText);
    } else {
        Open(kind, caption, text, kind == DIALOG_INPUT ? defaultText : nullptr, nullptr);
    }
    s_overlay.modal = false;
    s_overlay.id = id;
}

namespace {

bool RunInput(const char* caption, const char* prompt, const char* defaultText, bool selected, char** out)
{
    *out = nullptr;
    SetAside waiting;
    Open(DIALOG_INPUT, caption, prompt, defaultText, nullptr);
    s_overlay.centred = true;
    s_overlay.selected = selected;
    s_overlay.id = 0;
    const bool ok = RunModal();
    if (ok)
        *out = VM_StrDup(Entered(0).c_str());
    return ok;
}

}  // namespace

bool DialogOverlay_RunInput(const char* caption, const char* prompt, const char* defaultText, char** out)
{
    return RunInput(caption, prompt, defaultText, false, out);
}

bool DialogOverlay_RunInputSelected(const char* caption, const char* prompt, const char* defaultText, char** out)
{
    return RunInput(caption, prompt, defaultText, true, out);
}

char* DialogOverlay_RunFile(bool save, const char* filter, const char* name, const char* folder, const char* title)
{
    std::string path;
    if (folder != nullptr && folder[0] != '\0') {
        path = folder;
        if (path.back() != '/')
            path += '/';
    }
    path += name != nullptr ? name : "";
    const char* caption = title != nullptr && title[0] != '\0' ? title : save ? "Save As" : "Open";
    std::string shownFilter = filter != nullptr ? filter : "";
    std::replace(shownFilter.begin(), shownFilter.end(), '|', ' ');
    SetAside waiting;
    Open(save ? kFileSave : kFileOpen, caption, ("File name (" + shownFilter + ")").c_str(), path.c_str(), nullptr);
    char* extension = DialogOverlay_DefaultExtension(filter);
    s_overlay.extension = extension;
    MemFree(extension);
    s_overlay.id = 0;
    return RunModal() ? VM_StrDup(s_overlay.field[0].c_str()) : nullptr;
}

char* DialogOverlay_DefaultExtension(const char* filter)
{
    const char* bar = filter != nullptr ? strchr(filter, '|') : nullptr;
    const char* dot = bar != nullptr ? strchr(bar, '.') : nullptr;
    if (dot == nullptr)
        return VM_StrDup("");
    const char* end = strchr(dot + 1, '|');
    const size_t length = end != nullptr ? static_cast<size_t>(end - dot - 1) : strlen(dot + 1);
    char* extension = static_cast<char*>(MEM_ALLOC(length + 1));
    memcpy(extension, dot + 1, length);
    extension[length] = '\0';
    return extension;
}

namespace {

// The focused field loses its selected text.
void RemoveSelection()
{
    if (s_overlay.selected)
        Wipe(&s_overlay.field[s_overlay.focus]);
    s_overlay.selected = false;
}

}  // namespace

void DialogOverlay_OnQuit()
{
    if (s_overlay.open && s_overlay.modal && !s_overlay.answered) {
        s_overlay.answered = true;
        s_overlay.accepted = false;
    }
}

bool DialogOverlay_OnKeyDown(int virtualKey)
{
    // A modal dialog answered waits only for its loop to end: the keys that
    // come after the answer are not its.
    if (!s_overlay.open || s_overlay.answered)
        return false;
    const bool text = IsTextKind(s_overlay.kind);
    switch (virtualKey) {
    case kVkReturn:
        Finish(true);
        break;
    case kVkEscape:
        if (text)
            Finish(false);
        break;
    case kVkBack:
        if (text) {
            if (s_overlay.selected)
                RemoveSelection();
            else
                RemoveLastCharacter(&s_overlay.field[s_overlay.focus]);
            s_overlay.replaceAsked = false;
        }
        break;
    case kVkTab:
        if (FieldCount() == 2)
            s_overlay.focus = 1 - s_overlay.focus;
        s_overlay.selected = false;
        break;
    case kVkUp:
    case kVkDown:
        if (FieldCount() == 2) {
            s_overlay.focus = 1 - s_overlay.focus;
            s_overlay.selected = false;
        } else {
            Scroll(virtualKey);
        }
        break;
    case kVkPageUp:
    case kVkPageDown:
        Scroll(virtualKey);
        break;
    case kVkY:
    case kVkN:
        if (s_overlay.kind == DIALOG_QUESTION)
            Finish(virtualKey == kVkY);
        break;
    default:
        break;
    }
    return true;
}

bool DialogOverlay_OnCharacter(uint16_t unit)
{
    if (!s_overlay.open || s_overlay.answered)
        return false;
    if (FieldCount() == 0 || unit < 32 || unit == 127)
        return true;
    uint32_t code = unit;
    if (unit >= 0xD800 && unit < 0xDC00) {
        s_overlay.highSurrogate = unit;
        return true;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (s_overlay.highSurrogate == 0)
            return true;
        code = 0x10000 + ((static_cast<uint32_t>(s_overlay.highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
    }
    s_overlay.highSurrogate = 0;
    RemoveSelection();
    AppendCodePoint(&s_overlay.field[s_overlay.focus], code);
    s_overlay.replaceAsked = false;
    s_overlay.note.clear();
    return true;
}

void DialogOverlay_Draw()
{
    if (!s_overlay.open)
        return;
    // The request went away with its game: nothing is left to answer.
    if (!s_overlay.modal && !DialogQueue_Contains(s_overlay.id)) {
        Close();
        return;
    }
    if (!DebugOverlay_CanDraw())
        return;
    int targetWidth = 0, targetHeight = 0;
    DebugOverlay_DrawSize(&targetWidth, &targetHeight);
    LayOut(targetWidth, targetHeight);
    DialogText_UseStep(s_overlay.step);
    const DialogLayout& layout = s_overlay.layout;
    // The form with its caption, centred, a margin from every side.
    const float captionHeight = CaptionHeight();
    const float margin = s_overlay.margin;
    const float left = std::max(margin, (static_cast<float>(targetWidth) - layout.width) / 2.0f);
    const float top = std::max(margin, (static_cast<float>(targetHeight) - layout.height - captionHeight) / 2.0f);

    DebugOverlay_BeginDraw();
    DebugOverlay_DrawRect(0, 0, static_cast<float>(targetWidth), static_cast<float>(targetHeight), kShade);
    DebugOverlay_DrawRect(left - 1.0f, top - 1.0f, layout.width + 2.0f, layout.height + captionHeight + 2.0f, kBorder);
    DebugOverlay_DrawRect(left, top, layout.width, layout.height + captionHeight, kPanel);
    DebugOverlay_DrawRect(left, top, layout.width, captionHeight, kCaptionBar);
    // A caption longer than the bar ends at its edge.
    const std::string& caption = s_overlay.kind == DIALOG_LOGIN ? std::string("Login") : s_overlay.caption;
    const float captionX = std::min(6.0f, margin + 2.0f);
    const size_t fitting = FittingBytes(caption, layout.width - 2.0f * captionX);
    DialogText_Draw(left + captionX, top + 2.0f, kText, caption.substr(0, fitting).c_str());
    for (int i = 0; i < layout.count; ++i) {
        const DialogControl& control = layout.controls[i];
        DrawControl(control, left + control.x, top + captionHeight + control.y, static_cast<float>(targetHeight));
    }
    DebugOverlay_EndDraw();
}
