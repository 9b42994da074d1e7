// The code-error form: what each answer of the box leads to, and the form
// without a display, where the game goes on unless the error must abort.
#include <gtest/gtest.h>

#include "platform/ErrorForm.h"
#include "host/HostMessageBox.h"

namespace {

// Two levels are checked here. ErrorForm_Decide is run on a table of answers, with no form
// involved, and a CErrorForm is then shown where no box can open. ShowModal's result tells the
// caller whether to abort, so without a display it is the opposite of the value last given to
// SetIgnoreAllowed.
TEST(ErrorForm, Answers)
{
    struct Case {
        const char* name;
        int answer;
        bool ignoreAllowed;
        ErrorFormStep step;
    };
    const Case kCases[] = {
        {"abort", ERROR_FORM_ABORT, true, ErrorFormStep::Abort},
        {"ignore", ERROR_FORM_IGNORE, true, ErrorFormStep::Ignore},
        {"ignore where it is not offered", ERROR_FORM_IGNORE, false, ErrorFormStep::ShowAgain},
        {"copy shows the form again", ERROR_FORM_COPY, true, ErrorFormStep::ShowAgain},
        {"clear shows the form again", ERROR_FORM_CLEAR, false, ErrorFormStep::ShowAgain},
        {"closed without a button", HOST_MESSAGE_CLOSED, true, ErrorFormStep::Ignore},
        {"closed where only abort is offered", HOST_MESSAGE_CLOSED, false, ErrorFormStep::Abort},
        {"no display", HOST_MESSAGE_NONE, true, ErrorFormStep::Ignore},
        {"no display, abort only", HOST_MESSAGE_NONE, false, ErrorFormStep::Abort},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ErrorForm_Decide(c.answer, c.ignoreAllowed), c.step) << c.name;
}

TEST(ErrorForm, WithoutADisplay)
{
    // An assertion rather than an expectation, because with a display ShowModal could open a box
    // and wait for someone to answer it.
    ASSERT_FALSE(HostMessageBox_Available());
    CErrorForm form;
    form.SetText("boom");
    EXPECT_STREQ(form.Text(), "boom");
    form.SetIgnoreAllowed(true);
    EXPECT_FALSE(form.ShowModal());
    form.SetIgnoreAllowed(false);
    EXPECT_TRUE(form.ShowModal());
    // Null is stored as null, not turned into an empty text.
    form.SetText(nullptr);
    EXPECT_EQ(form.Text(), nullptr);
}

}  // namespace
