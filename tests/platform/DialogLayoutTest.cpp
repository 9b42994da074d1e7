// The dialog forms fit their text: a long prompt makes the input form
// taller and moves its buttons and field down by the added height; a short
// question makes its form smaller; every piece up to a line break counts.
// A form laid out compactly keeps its fields and buttons inside a small
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

TEST(DialogLayoutTest, AFormTallerThanTheWindowShowsFewerLinesWithItsControlsInside)
{
    // 40 pieces: 80 lines of 18 pixels by the fitting's count.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line\n";
    const struct {
        const char* what;
        int32_t resource;
        int32_t textControl;
        std::vector<int32_t> moved;
        float height;
        float lines;  // the text control's whole lines after fitting
    } cases[] = {
        {"input in 240 pixels", IDD_INPUTQUERY, 1055, {1, 2, 1061}, 240.0f - 30.0f, 3.0f},
        {"message in 240 pixels", IDD_MESSAGE_ASYNC, 1084, {1}, 210.0f, 6.0f},
        {"question in 600 pixels", IDD_QUESTION, 1068, {1066, 1067}, 600.0f, 27.0f},
        // No room even for one line: one stays, the form as short as it gets.
        {"input in 50 pixels", IDD_INPUTQUERY, 1055, {1, 2, 1061}, 50.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogLayout form = Dialog_Layout(c.resource);
        const auto count = static_cast<int32_t>(c.moved.size());
        Dialog_FitText(&form, text.c_str(), c.textControl, kMeasure, c.moved.data(), count);
        const DialogLayout tall = form;
        Dialog_FitHeight(&form, c.height, c.textControl, 18.0f, c.moved.data(), count);
        EXPECT_FLOAT_EQ(Dialog_Control(&form, c.textControl)->height, 18.0f * c.lines);
        const float delta = tall.height - form.height;
        DialogLayout copy = tall;
        EXPECT_FLOAT_EQ(delta, Dialog_Control(&copy, c.textControl)->height - 18.0f * c.lines);
        if (c.lines > 1.0f) {
            EXPECT_LE(form.height, c.height);
        }
        for (int i = 0; i < form.count; ++i) {
            const DialogControl& control = form.controls[i];
            const bool moved = std::find(c.moved.begin(), c.moved.end(), control.id) != c.moved.end();
            EXPECT_FLOAT_EQ(control.y, tall.controls[i].y - (moved ? delta : 0.0f)) << control.id;
            EXPECT_LE(control.y + control.height, form.height) << control.id;
        }
    }
    // A form that fits is left as it is.
    DialogLayout small = Dialog_Layout(IDD_MESSAGE_ASYNC);
    const int32_t moved[] = {1};
    Dialog_FitText(&small, "Done.", 1084, kMeasure, moved, 1);
    const DialogLayout before = small;
    Dialog_FitHeight(&small, before.height, 1084, 18.0f, moved, 1);
    EXPECT_FLOAT_EQ(small.height, before.height);
    EXPECT_FLOAT_EQ(small.controls[0].y, before.controls[0].y);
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

// The wrapping as it was first written, measuring the whole of a line and
// then cutting it at its last space, else its last character, until it
// fits: what the wrapping gives, in time cubic in a long word.
std::vector<std::string> ReferenceLines(const std::string& text, float width, const DialogMeasure& measure)
{
    std::vector<std::string> lines;
    size_t piece = 0;
    for (;;) {
        const size_t end = text.find('\n', piece);
        const char* rest = text.c_str() + piece;
        int n = static_cast<int>((end != std::string::npos ? end : text.size()) - piece);
        do {
            int fit = n;
            while (n > 0 && measure.width(rest, fit) > width) {
                int space = fit - 1;
                while (space > 0 && rest[space] != ' ')
                    --space;
                int shorter = space;
                if (space <= 0) {
                    shorter = fit - 1;
                    while (shorter > 0 && (static_cast<unsigned char>(rest[shorter]) & 0xC0) == 0x80)
                        --shorter;
                }
                if (shorter <= 0)
                    break;
                fit = shorter;
            }
            lines.emplace_back(rest, static_cast<size_t>(fit));
            rest += fit;
            n -= fit;
            while (n > 0 && *rest == ' ') {
                ++rest;
                --n;
            }
        } while (n > 0);
        if (end == std::string::npos)
            return lines;
        piece = end + 1;
    }
}

// Letters of their own widths: a space 4, i 3, m 11, a byte of a longer
// character 5, any other 6.
float VariedWidth(const char* text, int n)
{
    float width = 0.0f;
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        width += c == ' ' ? 4.0f : c == 'i' ? 3.0f : c == 'm' ? 11.0f : c >= 0x80 ? 5.0f : 6.0f;
    }
    return width;
}

TEST(DialogLayoutTest, LinesAreThoseOfTheWrappingFirstWritten)
{
    // 10 bytes fit in 60 pixels.
    const struct {
        const char* what;
        std::string text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"words", "alpha beta gamma", 60.0f, {"alpha beta", "gamma"}},
        {"a line that fits exactly", "abcdefghij k", 60.0f, {"abcdefghij", "k"}},
        {"a long word", "abcdefghijklmnopqrstuvwxy", 60.0f, {"abcdefghij", "klmnopqrst", "uvwxy"}},
        {"a long word after a short one", "ab cdefghijklmnop", 60.0f, {"ab", "cdefghijkl", "mnop"}},
        {"spaces before the break stay", "alpha     beta", 60.0f, {"alpha    ", "beta"}},
        {"spaces after the break go", "abcdefghij    k", 60.0f, {"abcdefghij", "k"}},
        {"leading spaces of the text stay", "  ab", 60.0f, {"  ab"}},
        {"line breaks", "one\n\ntwo\n", 60.0f, {"one", "", "two", ""}},
        {"a width below one letter", "abc", 3.0f, {"a", "b", "c"}},
        {"no width", "ab cd", 0.0f, {"a", "b", "c", "d"}},
        {"nothing", "", 60.0f, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Dialog_WrapLines(c.text.c_str(), c.width, kMeasure), c.lines);
        EXPECT_EQ(ReferenceLines(c.text, c.width, kMeasure), c.lines);
    }
    // Texts of letters, spaces, line breaks and longer characters, in
    // widths from none to wider than the text, by both measures.
    const char* const pieces[] = {"a", "i", "m", "x", " ", " ", "\n", "é", "€", "wordy"};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    const DialogMeasure varied = {VariedWidth, 18.0f};
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const uint32_t length = next(120);
        for (uint32_t i = 0; i < length; ++i)
            text += pieces[next(10)];
        const float width = static_cast<float>(next(130));
        for (const DialogMeasure* measure : {&kMeasure, &varied}) {
            SCOPED_TRACE(text + " in " + std::to_string(width));
            EXPECT_EQ(Dialog_WrapLines(text.c_str(), width, *measure), ReferenceLines(text, width, *measure));
        }
    }
}

TEST(DialogLayoutTest, LongTextsAreLaidOutWhole)
{
    // A word of 30,000 letters breaks every 10, and 30,000 characters of
    // words wrap to lines that all fit; the form takes every line.
    const std::string word(30000, 'x');
    const auto lines = Dialog_WrapLines(word.c_str(), 60.0f, kMeasure);
    ASSERT_EQ(lines.size(), 3000u);
    for (const std::string& line : lines)
        EXPECT_EQ(line, "xxxxxxxxxx");
    std::string words = "abcd";
    for (int i = 1; i < 6000; ++i)
        words += " abcd";
    const auto wrapped = Dialog_WrapLines(words.c_str(), 60.0f, kMeasure);
    ASSERT_EQ(wrapped.size(), 3000u);
    for (const std::string& line : wrapped)
        EXPECT_EQ(line, "abcd abcd");
    DialogLayout question = Dialog_Layout(IDD_QUESTION);
    const int32_t moved[] = {1066, 1067};
    Dialog_FitText(&question, word.c_str(), 1068, kMeasure, moved, 2);
    const float perLine = std::floor(Dialog_Control(&question, 1068)->width / 6.0f);
    EXPECT_FLOAT_EQ(Dialog_Control(&question, 1068)->height, 18.0f * (std::ceil(30000.0f / perLine) + 1.0f));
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

// Inside the rectangle (0, 0) - (width, height).
bool Inside(const DialogControl& control, float width, float height)
{
    return control.x >= 0.0f && control.y >= 0.0f && control.x + control.width <= width &&
           control.y + control.height <= height;
}

TEST(DialogLayoutTest, ACompactFormKeepsItsFieldsAndButtonsInsideASmallWindow)
{
    // Lines of 12, five pixels a byte: the smallest text of the drawn
    // dialogs in a window of 100 by 80 (less the caption and margins).
    const DialogMeasure small = {[](const char*, int n) { return 5.0f * static_cast<float>(n); }, 12.0f};
    const std::string prompt = "A prompt of a few words that wraps in a narrow window";
    struct Case {
        int32_t resource;
        int32_t textControl;
        float width, height;
        bool fits;
        float textLines;
    };
    const Case cases[] = {
        {IDD_INPUTQUERY, 1055, 96.0f, 60.0f, true, 1.0f},
        {IDD_INPUTQUERY, 1055, 150.0f, 98.0f, true, 3.0f},
        {IDD_QUESTION, 1068, 96.0f, 60.0f, true, 3.0f},
        {IDD_MESSAGE_ASYNC, 1084, 96.0f, 60.0f, true, 3.0f},
        {IDD_LOGIN_ASYNC, 0, 96.0f, 60.0f, true, 0.0f},
        // No room for a line of text: refused, or the text gives way.
        {IDD_INPUTQUERY, 1055, 96.0f, 40.0f, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resource << " in " << c.width << "x" << c.height);
        DialogLayout form = Dialog_Layout(c.resource);
        EXPECT_EQ(Dialog_Compact(&form, c.width, c.height, prompt.c_str(), c.textControl, small, false), c.fits);
        if (c.fits) {
            EXPECT_LE(form.height, c.height);
            for (int i = 0; i < form.count; ++i)
                EXPECT_TRUE(Inside(form.controls[i], c.width, c.height)) << form.controls[i].id;
            EXPECT_TRUE(Dialog_Fits(form, c.width, c.height, small));
        }
        if (const DialogControl* text = Dialog_Control(&form, c.textControl)) {
            EXPECT_FLOAT_EQ(text->height, c.textLines * 12.0f);
        }
        // With the buttons first they are inside whatever the text needs.
        DialogLayout first = Dialog_Layout(c.resource);
        Dialog_Compact(&first, c.width, c.height, prompt.c_str(), c.textControl, small, true);
        EXPECT_LE(first.height, c.height);
        for (int i = 0; i < first.count; ++i)
            EXPECT_TRUE(Inside(first.controls[i], c.width, c.height)) << first.controls[i].id;
    }
    // The buttons share a row, right-aligned, each wide enough for its label.
    DialogLayout input = Dialog_Layout(IDD_INPUTQUERY);
    ASSERT_TRUE(Dialog_Compact(&input, 96.0f, 60.0f, "Name", 1055, small, false));
    const DialogControl& ok = *Dialog_Control(&input, 1);
    const DialogControl& cancel = *Dialog_Control(&input, 2);
    EXPECT_FLOAT_EQ(ok.y, cancel.y);
    EXPECT_LT(ok.x + ok.width, cancel.x);
    EXPECT_FLOAT_EQ(cancel.x + cancel.width, 94.0f);
    EXPECT_GE(cancel.width, 5.0f * 6.0f + 4.0f);
    // The field lies between the text and the buttons.
    const DialogControl& field = *Dialog_Control(&input, 1061);
    EXPECT_GT(field.y, Dialog_Control(&input, 1055)->y);
    EXPECT_LT(field.y + field.height, ok.y);
    // The login's labels stand at their fields' left.
    DialogLayout login = Dialog_Layout(IDD_LOGIN_ASYNC);
    ASSERT_TRUE(Dialog_Compact(&login, 150.0f, 98.0f, "", 0, small, false));
    EXPECT_LE(Dialog_Control(&login, 1068)->x + Dialog_Control(&login, 1068)->width, Dialog_Control(&login, 1070)->x);
    EXPECT_FLOAT_EQ(Dialog_Control(&login, 1069)->y - Dialog_Control(&login, 1062)->y, 2.0f);
    // A button too narrow for its label does not fit.
    DialogLayout narrow = Dialog_Layout(IDD_INPUTQUERY);
    Dialog_FitWidth(&narrow, 100.0f);
    EXPECT_FALSE(Dialog_Fits(narrow, 1000.0f, 1000.0f, small));
}

}  // namespace
