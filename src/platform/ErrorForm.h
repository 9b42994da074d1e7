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

// Creates the one form (start-up), installs it as the run-time error
// reporter's dialog, and makes running out of memory (a failed block or
// object allocation) say so in a box ("Fatal Memory Error"; not with
// "-headless") before the process ends.
void ErrorForm_Create();
CErrorForm* ErrorForm_Get();
