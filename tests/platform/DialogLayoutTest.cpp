// The dialog forms fit their text: a long prompt makes the input form
// taller and moves its buttons and field down by the added height; a short
// question makes its form smaller; every piece up to a line break counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/DialogLayout.h"

namespace {

// Six pixels a byte, lines of 18.
float Width(const char*, int n)
{
    return 6.0f * static_cast<float>(n);
}
const DialogMeasure kMeasure = {Width, 18.0f};

TEST(DialogLayoutTest, TheTextControlTakesItsLinesAndTheListedControlsMove)
{
    // Two words that each fill a line of the prompt, and a short third.
    DialogLayout input = Dialog_Layout(IDD_INPUTQUERY);
    const auto perLine = static_cast<size_t>(Dialog_Control(&input, 1055)->width / 6.0f);
    const std::string longPrompt =
        std::string(perLine - 1, 'a') + " " + std::string(perLine - 1, 'b') + " " + std::string(5, 'c');
    const struct {
        const char* what;
        int32_t resource;
        std::string text;
        int32_t textControl;
        std::vector<int32_t> moved;
        int32_t unmoved;
        int lines;
    } cases[] = {
        {"one line", IDD_INPUTQUERY, "Name?", 1055, {1, 2, 1061}, -1, 2},
        {"wrapped into three", IDD_INPUTQUERY, longPrompt, 1055, {1, 2, 1061}, -1, 4},
        {"two pieces", IDD_INPUTQUERY, "Line1\nLine2", 1055, {1, 2}, 1061, 4},
        {"a short question shrinks", IDD_QUESTION, "Sure?", 1068, {1066, 1067}, -1, 2},
        {"a message", IDD_MESSAGE_ASYNC, "Done.", 1084, {1}, -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DialogLayout before = Dialog_Layout(c.resource);
        DialogLayout after = before;
        Dialog_FitText(&after, c.text.c_str(), c.textControl, kMeasure, c.moved.data(),
                       static_cast<int32_t>(c.moved.size()));
        DialogLayout copy = before;
        const float oldHeight = Dialog_Control(&copy, c.textControl)->height;
        const float delta = 18.0f * static_cast<float>(c.lines) - oldHeight;
        EXPECT_FLOAT_EQ(Dialog_Control(&after, c.textControl)->height, 18.0f * static_cast<float>(c.lines));
        EXPECT_FLOAT_EQ(after.height, before.height + delta);
        EXPECT_FLOAT_EQ(after.width, before.width);
        for (int32_t id : c.moved) {
            DialogControl* was = Dialog_Control(&copy, id);
            EXPECT_FLOAT_EQ(Dialog_Control(&after, id)->y, was->y + delta) << id;
            EXPECT_FLOAT_EQ(Dialog_Control(&after, id)->x, was->x) << id;
        }
        if (c.unmoved >= 0) {
            EXPECT_FLOAT_EQ(Dialog_Control(&after, c.unmoved)->y, Dialog_Control(&copy, c.unmoved)->y);
        }
    }
}

TEST(DialogLayoutTest, AFormWiderThanTheWindowNarrowsWithEveryControlInside)
{
    for (int32_t resource : {IDD_INPUTQUERY, IDD_QUESTION, IDD_MESSAGE_ASYNC, IDD_LOGIN_ASYNC}) {
        SCOPED_TRACE(resource);
        const DialogLayout before = Dialog_Layout(resource);
        // Room enough: nothing changes.
        DialogLayout wide = before;
        Dialog_FitWidth(&wide, before.width + 100.0f);
        EXPECT_FLOAT_EQ(wide.width, before.width);
        for (int i = 0; i < wide.count; ++i) {
            EXPECT_FLOAT_EQ(wide.controls[i].x, before.controls[i].x);
            EXPECT_FLOAT_EQ(wide.controls[i].width, before.controls[i].width);
        }
        // A 400-pixel window less its margins.
        DialogLayout narrow = before;
        const float width = std::min(before.width, 392.0f) - 60.0f;
        Dialog_FitWidth(&narrow, width);
        EXPECT_FLOAT_EQ(narrow.width, width);
        EXPECT_FLOAT_EQ(narrow.height, before.height);
        for (int i = 0; i < narrow.count; ++i) {
            const DialogControl& control = narrow.controls[i];
            EXPECT_GE(control.x, 0.0f) << control.id;
            EXPECT_LE(control.x + control.width, width) << control.id;
            EXPECT_FLOAT_EQ(control.y, before.controls[i].y) << control.id;
            EXPECT_LT(control.width, before.controls[i].width) << control.id;
        }
    }
    // The narrowed prompt wraps into more lines, and the form grows for them.
    DialogLayout input = Dialog_Layout(IDD_INPUTQUERY);
    const std::string prompt(static_cast<size_t>(Dialog_Control(&input, 1055)->width / 6.0f) - 2, 'x');
    const int32_t moved[] = {1, 2, 1061};
    DialogLayout fitted = input;
    Dialog_FitText(&fitted, prompt.c_str(), 1055, kMeasure, moved, 3);
    Dialog_FitWidth(&input, 300.0f);
    Dialog_FitText(&input, prompt.c_str(), 1055, kMeasure, moved, 3);
    EXPECT_GT(input.height, fitted.height);
}

TEST(DialogLayoutTest, LinesWrapAtSpacesAndBreakLongWords)
{
    // 10 bytes fit in 60 pixels.
    const auto lines = Dialog_WrapLines("alpha beta gamma\nabcdefghijklmno", 60.0f, kMeasure);
    const std::vector<std::string> expected = {"alpha beta", "gamma", "abcdefghij", "klmno"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(Dialog_WrapLines("", 60.0f, kMeasure), std::vector<std::string>{""});
    DialogLayout layout = Dialog_Layout(IDD_LOGIN_ASYNC);
    EXPECT_EQ(Dialog_Control(&layout, 4242), nullptr);
    Dialog_FitText(&layout, "ignored", 4242, kMeasure, nullptr, 0);
    EXPECT_FLOAT_EQ(layout.height, Dialog_Layout(IDD_LOGIN_ASYNC).height) << "no text control, no change";
}

// Six pixels a UTF-8 character.
float CharacterWidth(const char* text, int n)
{
    int characters = 0;
    for (int i = 0; i < n; ++i)
        characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    return 6.0f * static_cast<float>(characters);
}

TEST(DialogLayoutTest, LinesBreakBetweenCharactersNeverInsideOne)
{
    const DialogMeasure measure = {CharacterWidth, 18.0f};
    const struct {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        // Ten characters of two bytes fit in 60 pixels.
        {"ääääääääääöö", 60.0f, {"ääääääääää", "öö"}},
        {"Größe des Schiffs", 60.0f, {"Größe des", "Schiffs"}},
        // Three-byte characters, and one wider than the line alone.
        {"€€€€€€€€€€€", 60.0f, {"€€€€€€€€€€", "€"}},
        {"€ü", 3.0f, {"€", "ü"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Dialog_WrapLines(c.text, c.width, measure), c.lines);
    }
}

} // namespace
