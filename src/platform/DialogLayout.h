// The runtime's dialog forms: each one's size and controls (in the dialog
// units the forms are designed in, scaled to overlay pixels), and the
// fitting of a form to its text, so a long prompt makes the form taller and
// moves the controls below it down. A form that a small window cannot hold
// is laid out compactly instead: its text, fields and buttons in rows.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum DialogResource : int32_t {
    IDD_INPUTQUERY = 0,
    IDD_QUESTION = 1,
    IDD_MESSAGE_ASYNC = 2,
    IDD_LOGIN_ASYNC = 3,
};

// The forms' control ids. OK and Cancel keep the ids a button that ends a
// dialog with that answer has; a form's other ids are its own.
enum DialogControlId : int32_t {
    DIALOG_ID_OK = 1,
    DIALOG_ID_CANCEL = 2,
    DIALOG_ID_PROMPT = 1055,  // the input form's prompt
    DIALOG_ID_ENTRY = 1061,   // the input form's field
    DIALOG_ID_YES = 1066,     // the question's buttons
    DIALOG_ID_NO = 1067,
    DIALOG_ID_QUESTION = 1068,        // the question's text
    DIALOG_ID_USERNAME_LABEL = 1068,  // the login form's labels and fields
    DIALOG_ID_PASSWORD_LABEL = 1069,
    DIALOG_ID_USERNAME = 1070,
    DIALOG_ID_PASSWORD = 1062,
    DIALOG_ID_MESSAGE = 1084,  // the message form's text
};

enum DialogControlKind : int32_t {
    DIALOG_CONTROL_TEXT,
    DIALOG_CONTROL_CENTRED_TEXT,
    DIALOG_CONTROL_EDIT,
    DIALOG_CONTROL_PASSWORD,
    DIALOG_CONTROL_BUTTON,
    DIALOG_CONTROL_DEFAULT_BUTTON,
};

struct DialogControl {
    int32_t id;
    int32_t kind;
    const char* label;
    float x, y, width, height;
};

struct DialogLayout {
    float width = 0.0f;
    float height = 0.0f;
    int32_t count = 0;
    DialogControl controls[8] = {};
};

// How text is measured: the width of the first n bytes, which is the sum of
// their characters' widths (lines are measured a character at a time), and
// the height of one line.
struct DialogMeasure {
    float (*width)(const char* text, int n);
    float lineHeight;
};

// A fresh copy of the form, in overlay pixels.
DialogLayout Dialog_Layout(int32_t resource);
// Narrows a form wider than the width to it: every control's place and
// width shrink in proportion, so the buttons stay inside and texts wrap to
// their narrower controls. Fit the width before the text. A form that fits
// is left as it is.
void Dialog_FitWidth(DialogLayout* dialog, float width);
// The control with the id, or null.
DialogControl* Dialog_Control(DialogLayout* dialog, int32_t id);
// The text's lines, each word-wrapped to the width (a word longer than the
// width is broken); a line break starts a new line. Time linear in the
// text's length.
std::vector<std::string> Dialog_WrapLines(const char* text, float width, const DialogMeasure& measure);
// Sizes the text control to the text: each piece of the text up to and
// including a line break counts its wrapped lines plus one; the form grows
// or shrinks by the change in the control's height, and each listed control
// moves down (or up) by it. Nothing for a missing control.
void Dialog_FitText(DialogLayout* dialog, const char* text, int32_t textControl, const DialogMeasure& measure,
                    const int32_t* ids, int32_t count);
// Fits a form taller than the height to it: the text control shows fewer
// whole lines (at least one), the form shrinks by what it gave up and each
// listed control moves up by it, so the controls below the text stay
// inside. Fit the text before the height. A form that fits is left as it
// is.
void Dialog_FitHeight(DialogLayout* dialog, float height, int32_t textControl, float lineHeight, const int32_t* ids,
                      int32_t count);
// Whether the form lies within the width and height and each button is
// wide enough for its label.
bool Dialog_Fits(const DialogLayout& dialog, float width, float height, const DialogMeasure& measure);
// Lays the form out compactly in the width and height, with small margins:
// the text control (when there is one) at the top, showing what whole lines
// of the text fit (it scrolls), each field below it in a row (a form's other
// texts are its fields' labels, at their left), and the buttons in a row at
// the bottom, right-aligned and narrowed to share the width. The form takes
// the width and the height its rows need. True when it fits (Dialog_Fits)
// showing at least one line of the text; with buttonsFirst the fields and
// the buttons keep their rows and the text takes what is left, none at all
// when no line fits.
bool Dialog_Compact(DialogLayout* dialog, float width, float height, const char* text, int32_t textControl,
                    const DialogMeasure& measure, bool buttonsFirst);
