// The dialog forms and their fitting (see DialogLayout.h).
#include "platform/DialogLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Dialog units to overlay pixels: a unit is a quarter of the form font's
// average width and an eighth of its height; the dialogs' font is about
// 6 by 18 pixels to the character and line (a little narrower here, so the
// widest form fits a 480-pixel window).
constexpr float kUnitX = 1.4f;
// A line of 18 pixels is 8 units, hence 18 / 8 = 2.25. A 14-unit button comes out 31.5 pixels high
// and a 74-unit form 166.5.
constexpr float kUnitY = 2.25f;
// What a button or field takes around its line of text for its edges, half
// on each side: a button narrower than its label and this is too narrow.
constexpr float kControlEdges = 4.0f;
// The room beside a button's label that the compact layout gives it.
constexpr float kCompactButtonPad = 12.0f;

// Places and sizes are in dialog units from the form's top left corner. The labels are string
// literals, and Dialog_Layout passes the pointers on without copying.
struct FormControl {
    int32_t id;
    int32_t kind;
    const char* label;
    int x, y, width, height;
};

// Only the first count controls are filled in. A form with more than eight needs a larger array
// here, and DialogLayout must have room for them too.
struct Form {
    int width, height;
    int count;
    FormControl controls[8];
};

// Dialog_Layout uses the resource number itself as the index, so the rows must stay in the order
// of the IDD_ values.
const Form kForms[] = {
    // IDD_INPUTQUERY
    {319,
     74,
     4,
     {{DIALOG_ID_OK, DIALOG_CONTROL_DEFAULT_BUTTON, "OK", 205, 53, 50, 14},
      {DIALOG_ID_CANCEL, DIALOG_CONTROL_BUTTON, "Cancel", 262, 53, 50, 14},
      {DIALOG_ID_ENTRY, DIALOG_CONTROL_EDIT, "", 17, 27, 282, 14},
      {DIALOG_ID_PROMPT, DIALOG_CONTROL_TEXT, "Prompt", 17, 16, 248, 8}}},
    // IDD_QUESTION
    {319,
     74,
     3,
     {{DIALOG_ID_YES, DIALOG_CONTROL_DEFAULT_BUTTON, "Yes", 60, 53, 50, 14},
      {DIALOG_ID_NO, DIALOG_CONTROL_BUTTON, "No", 211, 53, 50, 14},
      {DIALOG_ID_QUESTION, DIALOG_CONTROL_CENTRED_TEXT, "Prompt", 17, 16, 286, 30}}},
    // IDD_MESSAGE_ASYNC
    {316,
     92,
     2,
     {{DIALOG_ID_OK, DIALOG_CONTROL_DEFAULT_BUTTON, "OK", 259, 71, 50, 14},
      {DIALOG_ID_MESSAGE, DIALOG_CONTROL_TEXT, "Static", 17, 14, 279, 51}}},
    // IDD_LOGIN_ASYNC
    {197,
     82,
     6,
     {{DIALOG_ID_OK, DIALOG_CONTROL_DEFAULT_BUTTON, "OK", 7, 61, 50, 14},
      {DIALOG_ID_CANCEL, DIALOG_CONTROL_BUTTON, "Cancel", 140, 61, 50, 14},
      {DIALOG_ID_USERNAME, DIALOG_CONTROL_EDIT, "", 55, 20, 124, 14},
      {DIALOG_ID_PASSWORD, DIALOG_CONTROL_PASSWORD, "", 55, 38, 123, 14},
      {DIALOG_ID_USERNAME_LABEL, DIALOG_CONTROL_TEXT, "Username", 14, 20, 38, 12},
      {DIALOG_ID_PASSWORD_LABEL, DIALOG_CONTROL_TEXT, "Password", 15, 39, 38, 12}}},
};

// The bytes of the UTF-8 character that starts the n bytes.
int CharacterLength(const char* text, int n)
{
    // Bytes of the form 10xxxxxx continue a character: for the two bytes C3 A9 the result is 2. It
    // is at least 1 and does not pass n, even for malformed text.
    int length = 1;
    while (length < n && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

// How many of the n bytes make the first line: all when they fit the width,
// else up to the last space (after the first byte) before which they fit,
// else the characters that fit, at least one. Each character is measured
// once, up to the first that does not fit, so a line costs its length.
int Fitting(const char* text, int n, float width, const DialogMeasure& measure)
{
    float used = 0.0f;
    int space = 0;
    int at = 0;
    while (at < n) {
        // The space is noted before it is measured, so one that itself overflows still serves as
        // the break: with characters 10 wide and a width of 20, "ab cd" breaks after "ab". A space
        // at the first byte does not count, as breaking there would give an empty line.
        if (at > 0 && text[at] == ' ')
            space = at;
        const int length = CharacterLength(text + at, n - at);
        used += measure.width(text + at, length);
        if (used > width)
            break;
        at += length;
    }
    if (at >= n)
        return n;
    if (space > 0)
        return space;
    // A character wider than the line is taken all the same. Returning 0 would keep
    // Dialog_WrapLines looping forever.
    return at > 0 ? at : CharacterLength(text, n);
}

}  // namespace

DialogLayout Dialog_Layout(int32_t resource)
{
    DialogLayout layout;
    // An unknown resource gives the layout as constructed, with no controls copied in.
    if (resource < IDD_INPUTQUERY || resource > IDD_LOGIN_ASYNC)
        return layout;
    const Form& form = kForms[resource];
    layout.width = static_cast<float>(form.width) * kUnitX;
    layout.height = static_cast<float>(form.height) * kUnitY;
    layout.count = form.count;
    for (int i = 0; i < form.count; ++i) {
        const FormControl& c = form.controls[i];
        layout.controls[i] = {c.id,
                              c.kind,
                              c.label,
                              static_cast<float>(c.x) * kUnitX,
                              static_cast<float>(c.y) * kUnitY,
                              static_cast<float>(c.width) * kUnitX,
                              static_cast<float>(c.height) * kUnitY};
    }
    return layout;
}

void Dialog_FitWidth(DialogLayout* dialog, float width)
{
    // Only ever narrows a dialog. The negated test also turns away a width that is not a number.
    if (!(width > 0.0f) || dialog->width <= width)
        return;
    // Fitting a 446.6-pixel form to 300 gives about 0.67, so its 394.8-pixel entry field becomes
    // about 265 wide. Heights and vertical places stay as they were.
    const float scale = width / dialog->width;
    dialog->width = width;
    for (int i = 0; i < dialog->count; ++i) {
        dialog->controls[i].x *= scale;
        dialog->controls[i].width *= scale;
    }
}

// The result points into the dialog itself, so changes made through it move the control, and it
// lasts no longer than the dialog.
DialogControl* Dialog_Control(DialogLayout* dialog, int32_t id)
{
    for (int i = 0; i < dialog->count; ++i) {
        if (dialog->controls[i].id == id)
            return &dialog->controls[i];
    }
    return nullptr;
}

// Splits at line breaks first and then wraps each piece by itself. Blank lines are kept, so
// "a\n\nb" gives three lines, and an empty or null text gives one empty line.
std::vector<std::string> Dialog_WrapLines(const char* text, float width, const DialogMeasure& measure)
{
    std::vector<std::string> lines;
    const char* piece = text != nullptr ? text : "";
    for (;;) {
        const char* end = strchr(piece, '\n');
        int n = end != nullptr ? static_cast<int>(end - piece) : static_cast<int>(strlen(piece));
        const char* rest = piece;
        // The body runs once even for an empty piece, which is what gives a blank line its entry.
        do {
            const int fit = n > 0 ? Fitting(rest, n, width, measure) : 0;
            lines.emplace_back(rest, static_cast<size_t>(fit));
            rest += fit;
            n -= fit;
            // Spaces at a wrap are dropped so the next line starts with its word; those that open
            // a piece are kept.
            while (n > 0 && *rest == ' ') {
                ++rest;
                --n;
            }
        } while (n > 0);
        if (end == nullptr)
            return lines;
        piece = end + 1;
    }
}

void Dialog_FitText(DialogLayout* dialog, const char* text, int32_t textControl, const DialogMeasure& measure,
                    const int32_t* ids, int32_t count)
{
    DialogControl* control = Dialog_Control(dialog, textControl);
    if (control == nullptr || measure.lineHeight <= 0.0f)
        return;
    int lines = 0;
    const char* piece = text != nullptr ? text : "";
    while (*piece != '\0') {
        const char* end = strchr(piece, '\n');
        const size_t length = end != nullptr ? static_cast<size_t>(end - piece) : strlen(piece);
        const std::string part(piece, length);
        // Each piece between line breaks counts its wrapped lines plus one more, so "a\nb" takes
        // four. An empty text takes none.
        lines += static_cast<int>(Dialog_WrapLines(part.c_str(), control->width, measure).size()) + 1;
        piece = end != nullptr ? end + 1 : piece + length;
    }
    const float height = static_cast<float>(lines) * measure.lineHeight;
    // May be negative: the message form's text box is 114.75 pixels high, and one line of 18 needs
    // 36, so the form shrinks by 78.75. The listed controls move by the same amount and keep their
    // distance from the text.
    const float delta = height - control->height;
    dialog->height += delta;
    control->height = height;
    for (int32_t i = 0; i < count; ++i) {
        if (DialogControl* moved = Dialog_Control(dialog, ids[i]))
            moved->y += delta;
    }
}

void Dialog_FitHeight(DialogLayout* dialog, float height, int32_t textControl, float lineHeight, const int32_t* ids,
                      int32_t count)
{
    DialogControl* control = Dialog_Control(dialog, textControl);
    if (control == nullptr || lineHeight <= 0.0f || dialog->height <= height)
        return;
    // Rounds down to whole lines. For a dialog of 300 with a text of 200, a limit of 250 and lines
    // of 18, 150 pixels would remain; 8 lines keep 144, and the dialog ends at 244.
    const float lines = std::floor((control->height - (dialog->height - height)) / lineHeight);
    // One line is kept however low the limit, so the dialog can still be taller than height
    // afterwards.
    const float kept = std::max(1.0f, lines) * lineHeight;
    const float delta = control->height - kept;
    // A text already down to one line has nothing to give, and without this test the form would
    // grow.
    if (delta <= 0.0f)
        return;
    control->height = kept;
    dialog->height -= delta;
    for (int32_t i = 0; i < count; ++i) {
        if (DialogControl* moved = Dialog_Control(dialog, ids[i]))
            moved->y -= delta;
    }
}

namespace {

bool IsButton(const DialogControl& control)
{
    return control.kind == DIALOG_CONTROL_BUTTON || control.kind == DIALOG_CONTROL_DEFAULT_BUTTON;
}

bool IsField(const DialogControl& control)
{
    return control.kind == DIALOG_CONTROL_EDIT || control.kind == DIALOG_CONTROL_PASSWORD;
}

float LabelWidth(const char* label, const DialogMeasure& measure)
{
    return measure.width(label, static_cast<int>(strlen(label)));
}

// The controls that pass the test, top to bottom and left to right.
template <typename Test>
std::vector<DialogControl*> Controls(DialogLayout* dialog, Test test)
{
    // Holds pointers into the dialog's own array, which Dialog_Compact later writes through.
    std::vector<DialogControl*> found;
    for (int i = 0; i < dialog->count; ++i) {
        if (test(dialog->controls[i]))
            found.push_back(&dialog->controls[i]);
    }
    std::stable_sort(found.begin(), found.end(), [](const DialogControl* a, const DialogControl* b) {
        return a->y != b->y ? a->y < b->y : a->x < b->x;
    });
    return found;
}

}  // namespace

bool Dialog_Fits(const DialogLayout& dialog, float width, float height, const DialogMeasure& measure)
{
    if (dialog.width > width || dialog.height > height)
        return false;
    for (int i = 0; i < dialog.count; ++i) {
        const DialogControl& control = dialog.controls[i];
        // The form's message text is not checked here, only the buttons: a label 40 wide needs a
        // button of at least 44.
        if (IsButton(control) && LabelWidth(control.label, measure) + kControlEdges > control.width)
            return false;
    }
    return true;
}

bool Dialog_Compact(DialogLayout* dialog, float width, float height, const char* text, int32_t textControl,
                    const DialogMeasure& measure, bool buttonsFirst)
{
    // The gap between rows and at the form's edges; fields and buttons are
    // a line high with room for their edges.
    constexpr float kGap = 2.0f;
    // Room at the text's right for its scroll bar.
    constexpr float kBar = 8.0f;
    const float row = measure.lineHeight + kControlEdges;
    const float inner = width - 2.0f * kGap;
    DialogControl* textBox = Dialog_Control(dialog, textControl);
    // The controls are gathered and sorted before any is moved, because their old places decide
    // the new order.
    const std::vector<DialogControl*> buttons = Controls(dialog, IsButton);
    const std::vector<DialogControl*> fields = Controls(dialog, IsField);
    std::vector<DialogControl*> labels = Controls(dialog, [textBox](const DialogControl& control) {
        return &control != textBox &&
               (control.kind == DIALOG_CONTROL_TEXT || control.kind == DIALOG_CONTROL_CENTRED_TEXT);
    });
    // Labels and fields are paired by their rank in the sorted lists, which works only when there
    // are as many of each. In the login form "Username" at 20 goes with the field at 20, and
    // "Password" at 39 with the one at 38.
    if (labels.size() != fields.size())
        labels.clear();
    float labelWidth = 0.0f;
    for (const DialogControl* label : labels)
        labelWidth = std::max(labelWidth, LabelWidth(label->label, measure) + kGap);
    float buttonWidth = 0.0f;
    for (const DialogControl* button : buttons)
        buttonWidth = std::max(buttonWidth, LabelWidth(button->label, measure) + kCompactButtonPad);
    const float count = static_cast<float>(buttons.size());
    // All buttons share the widest one's width, capped so the row fits: with inner at 96, two
    // buttons get at most 47 each. A cap too narrow for a label is caught by Dialog_Fits at the
    // end. The test for none avoids dividing by zero.
    if (!buttons.empty())
        buttonWidth = std::min(buttonWidth, (inner - (count - 1.0f) * kGap) / count);

    float y = kGap;
    bool textShown = true;
    if (textBox != nullptr) {
        const float rows = static_cast<float>(fields.size()) + (buttons.empty() ? 0.0f : 1.0f);
        // What the text may use once the rows below it have their place: at height 100 with
        // 18-pixel lines and only a button row, 100 - 2 - 24 - 2 = 72, or four lines.
        const float room = height - y - rows * (row + kGap) - kGap;
        const float wanted = static_cast<float>(Dialog_WrapLines(text, inner - kBar, measure).size());
        float lines = measure.lineHeight > 0.0f ? std::min(wanted, std::floor(room / measure.lineHeight)) : 0.0f;
        textShown = lines >= 1.0f;
        // With no room for a line, the text keeps one anyway unless buttonsFirst is set, when its
        // height becomes 0 and the rows below move up. The result is false in both cases, as
        // textShown is already settled.
        if (!textShown && !buttonsFirst)
            lines = 1.0f;
        lines = std::max(lines, 0.0f);
        *textBox = {textBox->id, textBox->kind, textBox->label, kGap, y, inner - kBar, lines * measure.lineHeight};
        y += textBox->height + (lines > 0.0f ? kGap : 0.0f);
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!labels.empty()) {
            // Half the edge room down, so the label's line is centred in the taller field row
            // beside it.
            DialogControl* label = labels[i];
            *label = {label->id,         label->kind,       label->label, kGap, y + kControlEdges / 2.0f,
                      labelWidth - kGap, measure.lineHeight};
        }
        DialogControl* field = fields[i];
        *field = {field->id, field->kind, field->label, kGap + labelWidth, y, inner - labelWidth, row};
        y += row + kGap;
    }
    if (!buttons.empty()) {
        // The row ends at the right edge: at width 200 two buttons of 60 start at 76 and 138, and
        // the last ends at 198, one gap from the edge.
        float x = width - kGap - count * buttonWidth - (count - 1.0f) * kGap;
        for (DialogControl* button : buttons) {
            *button = {button->id, button->kind, button->label, x, y, buttonWidth, row};
            x += buttonWidth + kGap;
        }
        y += row + kGap;
    }
    dialog->width = width;
    // The gap added after the last row serves as the bottom margin.
    dialog->height = y;
    // The dialog has been rearranged even when this is false, so a caller that wants the old
    // layout must keep a copy.
    return textShown && Dialog_Fits(*dialog, width, height, measure);
}
