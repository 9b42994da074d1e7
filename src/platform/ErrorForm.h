// The "Code Error" form: a script's run-time error shown modally, where the
// player aborts the game or ignores the error and goes on. Copy puts the
// text on the clipboard and Clear forgets it; both show the form again.
//
// With no display a person can see, the form cannot ask: the text goes to
// the console and the game goes on (an error that must abort aborts
// anyway, whatever the answer).
//
// Main thread only.
#pragma once

class CErrorForm {
public:
    CErrorForm() = default;
    ~CErrorForm();
    CErrorForm(const CErrorForm&) = delete;
    CErrorForm& operator=(const CErrorForm&) = delete;

    // Keeps a copy of the text (null: none).
    void SetText(const char* text);
    const char* Text() const { return m_text; }
    void SetIgnoreAllowed(bool allowed) { m_ignoreAllowed = allowed; }
    bool IgnoreAllowed() const { return m_ignoreAllowed; }
    // true for Abort, false for Ignore.
    bool ShowModal();
    // The shutdown hook: the form lives on until the process ends.
    void Release() {}

private:
    char* m_text = nullptr;
    bool m_ignoreAllowed = false;
};

// The buttons' answers, as the host's box returns them.
enum : int {
    ERROR_FORM_ABORT = 3,
    ERROR_FORM_IGNORE = 4,
    ERROR_FORM_COPY = 1063,
    ERROR_FORM_CLEAR = 1064,
};

// The form's choice for a box answer: abort, ignore, or show again (after
// Copy or Clear); an answer of no box (no display) is Ignore when ignoring
// is allowed.
enum class ErrorFormStep { Abort, Ignore, ShowAgain };
ErrorFormStep ErrorForm_Decide(int answer, bool ignoreAllowed);

// Creates the one form (start-up), and makes a failed object allocation end
// the process as a failed block allocation does.
void ErrorForm_Create();
CErrorForm* ErrorForm_Get();

// The run-time error reporter's dialog (VmServices): the form shows the
// text; true for Abort. Before the form exists: false, as without a dialog.
bool ErrorForm_ShowDialog(const char* dialogText, bool allowIgnore);
// Running out of memory says so in a box ("Fatal Memory Error"; not with
// "-headless", nor before the form exists) before the process ends.
void ErrorForm_OutOfMemoryNotice();
// A stack overflow names the code in a plain box ("Stack overflow..."; on the
// release console when no box can be shown) before the process ends.
void ErrorForm_StackOverflowNotice(const char* name);
