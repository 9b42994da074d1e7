// The code-error form (see ErrorForm.h).
#include "platform/ErrorForm.h"

#include <cstring>
#include <new>

#include "console/Console.h"
#include "console/DebugMessages.h"
#include "host/HostClipboard.h"
#include "host/HostMessageBox.h"
#include "host/HostThread.h"
#include "platform/Window.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"

namespace {

// Shows a script error in a modal box that comes back until the answer is Abort or Ignore.
// ErrorForm_Create makes the single form behind s_form, and ErrorForm_ShowDialog puts the text and
// the ignore flag into it before ShowModal runs the box. ErrorForm_Decide turns each answer into a
// step without touching the form. The two notices use a plain one-button box and need no form
// text.
constexpr int kSettleMilliseconds = 100;

CErrorForm* s_form = nullptr;

// A failed allocation of an object ends the program the way a failed block
// allocation does, rather than with an exception nothing here catches.
void OnFailedNew()
{
    // A new handler is not told the size that failed, hence the 0. operator new tries again
    // whenever its handler returns, so this call has to end the process.
    FatalOutOfMemory(0);
}

}  // namespace

CErrorForm::~CErrorForm()
{
    MemFree(m_text);
}

void CErrorForm::SetText(const char* text)
{
    // The old copy is freed first, so the text passed in must not be the form's own Text().
    MemFree(m_text);
    m_text = nullptr;
    if (text == nullptr)
        return;
    const size_t length = strlen(text);
    m_text = static_cast<char*>(MEM_ALLOC(length + 1));
    if (m_text != nullptr)
        memcpy(m_text, text, length + 1);
}

ErrorFormStep ErrorForm_Decide(int answer, bool ignoreAllowed)
{
    switch (answer) {
    case ERROR_FORM_ABORT:
        return ErrorFormStep::Abort;
    case ERROR_FORM_IGNORE:
        // An Ignore answer counts only when ignoring is allowed: 4 with ignoreAllowed false shows
        // the box again instead of letting the game go on.
        return ignoreAllowed ? ErrorFormStep::Ignore : ErrorFormStep::ShowAgain;
    case ERROR_FORM_COPY:
    case ERROR_FORM_CLEAR:
        return ErrorFormStep::ShowAgain;
    default:
        // No box could be shown (or it was closed without a button).
        return ignoreAllowed ? ErrorFormStep::Ignore : ErrorFormStep::Abort;
    }
}

bool CErrorForm::ShowModal()
{
    HostMessageButton buttons[4];
    int count = 0;
    // With ignoring allowed, four buttons fill the array and both flags move from Abort to Ignore;
    // otherwise three are used.
    buttons[count++] = {ERROR_FORM_ABORT, "Abort", !m_ignoreAllowed, !m_ignoreAllowed};
    if (m_ignoreAllowed)
        buttons[count++] = {ERROR_FORM_IGNORE, "Ignore", true, true};
    buttons[count++] = {ERROR_FORM_COPY, "Copy", false, false};
    buttons[count++] = {ERROR_FORM_CLEAR, "Clear", false, false};
    if (!HostMessageBox_Available()) {
        DebugConsole->Output("Code Error (no display to show it on; the game %s)\n",
                             m_ignoreAllowed ? "goes on" : "ends");
        return ErrorForm_Decide(HOST_MESSAGE_NONE, m_ignoreAllowed) == ErrorFormStep::Abort;
    }
    // Lets the window finish what it was doing before a modal box takes the
    // thread.
    for (int i = 0; i < 2; ++i) {
        HostThread_Sleep(kSettleMilliseconds);
        Window_Pump();
    }
    for (;;) {
        // A cleared form shows one blank.
        const int answer = HostMessageBox_Show("Code Error", m_text != nullptr ? m_text : " ", buttons, count, true);
        // After Clear there is no text, so Copy leaves the clipboard as it was.
        if (answer == ERROR_FORM_COPY && m_text != nullptr)
            HostClipboard_SetText(m_text);
        if (answer == ERROR_FORM_CLEAR)
            SetText(nullptr);
        // Copy and Clear go round again; an answer of no button leaves the loop, so a box that
        // cannot be shown does not repeat forever.
        switch (ErrorForm_Decide(answer, m_ignoreAllowed)) {
        case ErrorFormStep::Abort:
            return true;
        case ErrorFormStep::Ignore:
            return false;
        case ErrorFormStep::ShowAgain:
            break;
        }
    }
}

void ErrorForm_Create()
{
    // A second call keeps the existing form, so pointers from ErrorForm_Get stay valid.
    if (s_form == nullptr)
        s_form = new CErrorForm();
    std::set_new_handler(OnFailedNew);
}

CErrorForm* ErrorForm_Get()
{
    return s_form;
}

bool ErrorForm_ShowDialog(const char* dialogText, bool allowIgnore)
{
    CErrorForm* form = ErrorForm_Get();
    if (form == nullptr)
        return false;
    Debug_PostMessage(DEBUG_MESSAGE_SHOWN, "Show error");
    form->SetText(dialogText);
    form->SetIgnoreAllowed(allowIgnore);
    return form->ShowModal();
}

void ErrorForm_OutOfMemoryNotice()
{
    if (Headless || s_form == nullptr)
        return;
    const HostMessageButton ok = {1, "OK", true, true};
    HostMessageBox_Show("Fatal Memory Error", "Out of Memory!", &ok, 1, true);
}

void ErrorForm_StackOverflowNotice(const char* name)
{
    const HostMessageButton ok = {1, "OK", true, true};
    if (HostMessageBox_Show("Stack overflow...", name, &ok, 1, false) == HOST_MESSAGE_NONE)
        ReleaseConsole->Output("Stack overflow... %s\n", name);
}
