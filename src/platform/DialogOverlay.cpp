// The runtime's own dialogs over the frame (see DialogOverlay.h).
#include "platform/DialogOverlay.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "debug/DebugOverlay.h"
#include "host/File.h"
#include "host/HostThread.h"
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
    kVkUp = 38,
    kVkDown = 40,
    kVkN = 78,
    kVkY = 89,
};

// Entered texts stop at this many UTF-16 units, as a system edit field
// would, and at the exchange buffer's size in bytes.
constexpr size_t kMaxUnits = 4097;
constexpr size_t kMaxBytes = 8193;

// Colours are renderer words (0xAABBGGRR).
constexpr uint32_t kShade = 0x80000000u;
constexpr uint32_t kPanel = 0xFF3A3230u;
constexpr uint32_t kBorder = 0xFFC0C0C0u;
constexpr uint32_t kCaptionBar = 0xFF8A4A20u;
constexpr uint32_t kFieldBack = 0xFFFFFFFFu;
constexpr uint32_t kFieldFocus = 0xFF40C0FFu;
constexpr uint32_t kText = 0xFFFFFFFFu;
constexpr uint32_t kFieldText = 0xFF000000u;
constexpr uint32_t kNoteText = 0xFF60C0FFu;
constexpr float kLine = 18.0f;
constexpr float kPad = 10.0f;
constexpr float kPromptGap = 6.0f;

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
    // A save dialog's default extension, and a file it will replace only
    // when Enter comes again.
    std::string extension;
    bool replaceAsked = false;
    std::string note;
    // The first half of a character beyond the basic plane.
    uint16_t highSurrogate = 0;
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
    s_overlay.field[0].assign(first != nullptr ? first : "", 0,
                              first != nullptr ? std::min(strlen(first), kMaxBytes) : 0);
    s_overlay.field[1].assign(second != nullptr ? second : "", 0,
                              second != nullptr ? std::min(strlen(second), kMaxBytes) : 0);
    s_overlay.focus = 0;
    s_overlay.extension.clear();
    s_overlay.replaceAsked = false;
    s_overlay.note.clear();
    s_overlay.highSurrogate = 0;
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
            ++units; // four-byte sequences are surrogate pairs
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

// "user#password" for the login's answer; wiped by the caller.
std::string JoinedLogin()
{
    std::string joined;
    joined.reserve(s_overlay.field[0].size() + s_overlay.field[1].size() + 2);
    joined += s_overlay.field[0];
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
        DialogRequest_Answer(id, ok ? 1 : 0, ok ? s_overlay.field[0].c_str() : "");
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
            DialogRequest_AnswerLogin(id, static_cast<int32_t>(s_overlay.field[0].size()), joined.c_str());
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

// Enter in a file dialog: false while the dialog stays open with a note.
bool AcceptFile()
{
    std::string& path = s_overlay.field[0];
    if (path.empty())
        return false;
    if (s_overlay.kind == kFileOpen) {
        if (!File_Exists(path.c_str())) {
            s_overlay.note = "File not found.";
            return false;
        }
        return true;
    }
    if (!s_overlay.extension.empty() && !HasExtension(path))
        path += "." + s_overlay.extension;
    if (File_Exists(path.c_str()) && !s_overlay.replaceAsked) {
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

// A modal dialog's loop: window messages and frames until it is answered
// or the window closes. Called in the middle of a step, the step's frame is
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
        // A closed window, or nothing to draw on: cancelled.
        if (!GameRunning || QuitReceived || !Start_Frame()) {
            shown = false;
            break;
        }
        End_Frame(true);
        HostThread_Sleep(10);
    }
    if (frameWasOpen)
        Start_Frame();
    return shown && s_overlay.accepted;
}

// The text's lines, each wrapped to the width.
std::vector<std::string> WrappedLines(const std::string& text, float width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string rest = text.substr(start, end - start);
        do {
            int n = static_cast<int>(rest.size());
            while (n > 0 && DebugOverlay_TextWidth(rest.c_str(), n) > width) {
                const size_t space = rest.rfind(' ', static_cast<size_t>(n - 1));
                n = space != std::string::npos && space > 0 ? static_cast<int>(space) : n - 1;
            }
            if (n == 0)
                n = std::min<int>(1, static_cast<int>(rest.size()));
            lines.push_back(rest.substr(0, static_cast<size_t>(n)));
            rest.erase(0, static_cast<size_t>(n));
            if (!rest.empty() && rest[0] == ' ')
                rest.erase(0, 1);
        } while (!rest.empty());
        start = end + 1;
    }
    return lines;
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
    size_t start = 0;
    while (start < shown.size() &&
           DebugOverlay_TextWidth(shown.c_str() + start, static_cast<int>(shown.size() - start)) > width)
        ++start;
    return shown.substr(start);
}

const char* const* ButtonLabels(int* count)
{
    static const char* const kOkCancel[] = {"OK", "Cancel"};
    static const char* const kYesNo[] = {"Yes (Y)", "No (N)"};
    static const char* const kOk[] = {"OK"};
    switch (s_overlay.kind) {
    case DIALOG_QUESTION:
        *count = 2;
        return kYesNo;
    case DIALOG_MESSAGE:
        *count = 1;
        return kOk;
    default:
        *count = 2;
        return kOkCancel;
    }
}

} // namespace

bool DialogOverlay_Active()
{
    return s_overlay.open;
}

void DialogOverlay_OpenRequest(int32_t id, int32_t kind, const char* caption, const char* text,
                               const char* defaultText)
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

bool DialogOverlay_RunInput(const char* caption, const char* prompt, const char* defaultText, char** out)
{
    *out = nullptr;
    Open(DIALOG_INPUT, caption, prompt, defaultText, nullptr);
    s_overlay.id = 0;
    const bool ok = RunModal();
    if (ok)
        *out = VM_StrDup(s_overlay.field[0].c_str());
    Close();
    return ok;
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
    Open(save ? kFileSave : kFileOpen, caption, ("File name (" + shownFilter + ")").c_str(), path.c_str(), nullptr);
    char* extension = DialogOverlay_DefaultExtension(filter);
    s_overlay.extension = extension;
    MemFree(extension);
    s_overlay.id = 0;
    char* chosen = RunModal() ? VM_StrDup(s_overlay.field[0].c_str()) : nullptr;
    Close();
    return chosen;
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

bool DialogOverlay_OnKeyDown(int virtualKey)
{
    if (!s_overlay.open)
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
            RemoveLastCharacter(&s_overlay.field[s_overlay.focus]);
            s_overlay.replaceAsked = false;
        }
        break;
    case kVkTab:
    case kVkUp:
    case kVkDown:
        if (FieldCount() == 2)
            s_overlay.focus = 1 - s_overlay.focus;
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
    if (!s_overlay.open)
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
    const float width = std::min(static_cast<float>(targetWidth) - 8.0f, 440.0f);
    const float inner = width - 2.0f * kPad;
    std::vector<std::string> lines = WrappedLines(s_overlay.prompt, inner);
    const int fields = FieldCount();
    const float fieldsHeight = static_cast<float>(fields) * (kLine + 8.0f);
    const float noteHeight = s_overlay.note.empty() ? 0.0f : kLine;
    const float fixed = kLine + 4.0f + 2.0f * kPad + kPromptGap + fieldsHeight + noteHeight + kLine + 10.0f;
    const auto room = static_cast<size_t>(std::max(0.0f, (static_cast<float>(targetHeight) - 8.0f - fixed) / kLine));
    if (lines.size() > room)
        lines.resize(room);
    const float height = fixed + static_cast<float>(lines.size()) * kLine;
    const float left = std::max(4.0f, (static_cast<float>(targetWidth) - width) / 2.0f);
    const float top = std::max(4.0f, (static_cast<float>(targetHeight) - height) / 2.0f);

    DebugOverlay_BeginDraw();
    DebugOverlay_DrawRect(0, 0, static_cast<float>(targetWidth), static_cast<float>(targetHeight), kShade);
    DebugOverlay_DrawRect(left - 1.0f, top - 1.0f, width + 2.0f, height + 2.0f, kBorder);
    DebugOverlay_DrawRect(left, top, width, height, kPanel);
    DebugOverlay_DrawRect(left, top, width, kLine + 4.0f, kCaptionBar);
    DebugOverlay_DrawText(left + 6.0f, top + 2.0f, kText, "%s", s_overlay.caption.c_str());
    float y = top + kLine + 4.0f + kPad;
    for (const std::string& line : lines) {
        DebugOverlay_DrawText(left + kPad, y, kText, "%s", line.c_str());
        y += kLine;
    }
    y += kPromptGap;
    for (int i = 0; i < fields; ++i) {
        float x = left + kPad;
        float fieldWidth = inner;
        if (s_overlay.kind == DIALOG_LOGIN) {
            DebugOverlay_DrawText(x, y + 3.0f, kText, "%s", i == 0 ? "Username" : "Password");
            x += 80.0f;
            fieldWidth -= 80.0f;
        }
        if (i == s_overlay.focus)
            DebugOverlay_DrawRect(x - 2.0f, y - 2.0f, fieldWidth + 4.0f, kLine + 8.0f, kFieldFocus);
        DebugOverlay_DrawRect(x, y, fieldWidth, kLine + 4.0f, kFieldBack);
        DebugOverlay_DrawText(x + 3.0f, y + 2.0f, kFieldText, "%s", ShownField(i, fieldWidth - 6.0f).c_str());
        y += kLine + 8.0f;
    }
    if (!s_overlay.note.empty()) {
        DebugOverlay_DrawText(left + kPad, y, kNoteText, "%s", s_overlay.note.c_str());
        y += kLine;
    }
    int count = 0;
    const char* const* labels = ButtonLabels(&count);
    float x = left + width - kPad;
    for (int i = count - 1; i >= 0; --i) {
        const float buttonWidth = std::max(60.0f, DebugOverlay_TextWidth(labels[i], 64) + 16.0f);
        x -= buttonWidth;
        DebugOverlay_DrawRect(x, y + 4.0f, buttonWidth, kLine + 4.0f, i == 0 ? kFieldFocus : kBorder);
        DebugOverlay_DrawRect(x + 1.0f, y + 5.0f, buttonWidth - 2.0f, kLine + 2.0f, kPanel);
        DebugOverlay_DrawText(x + 8.0f, y + 6.0f, kText, "%s", labels[i]);
        x -= 8.0f;
    }
    DebugOverlay_EndDraw();
}
