// The dialogue texts and the text box that shows them: the entries of every
// text id, the box's opening, its splitting of a page into lines of at most
// 46 characters with the overflow continued on a page of its own, and the
// number of pages each text fills. The box's events run directly on an
// instance of the loaded game; X is released by setting the input state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "game/GameCode.h"
#include "game/GameFixture.h"
#include "game/GameRoutines.h"
#include "instance/Instance.h"
#include "platform/IO.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"

namespace {

namespace V = GameVar;

// Tests the dialogue at two levels: the load_dialog script, whose array Entries turns into
// strings, and the text box object, whose events are called by hand. Open creates a box, gives it
// a text id and steps it until the opening is over; Step then plays one step with or without X,
// and Lines and PagesOf read back what the box shows and stores. The keyboard state is global and
// rewritten by each Step. Opened boxes are collected so that TearDown can run their Destroy event
// while the game is still loaded.
constexpr int32_t kTextbox = 25;
constexpr int kKeyX = 88;
// The single entry expected for ids that have no row, such as 30, -2 and 0.5.
constexpr const char* kFallback = "Hm. Dunno how you got there, friend, but this is a wrong text callback.";

std::string Text(const ScriptValue& value)
{
    // Building a std::string from a null pointer is undefined, so a value without text becomes an
    // empty string.
    const char* text = StringValueText(&value);
    return text != nullptr ? text : "";
}

class TextBox : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        LoadGame();
        RunInitGame();
        memset(&IO_Input, 0, sizeof IO_Input);
    }
    void TearDown() override
    {
        // The Destroy events run before the base TearDown, since they are game code working on
        // instances of the loaded game.
        for (CInstance* box : m_boxes)
            vtl_Object_oTextbox_Destroy_0(box, box);
        memset(&IO_Input, 0, sizeof IO_Input);
        GameFixture::TearDown();
    }

    std::vector<std::string> Entries(double id)
    {
        GameValue result = Game_RunScript(vtl_Script_load_dialog, nullptr, nullptr, {Game_Real(id)});
        std::vector<std::string> entries;
        // A result that is not an array gives an empty list, so the caller's size check fails
        // before arr is ever read.
        if (result.Kind() != KIND_ARRAY)
            return entries;
        for (int32_t i = 0; i < result.arr->rows[0].length; ++i)
            entries.push_back(Text(result.arr->rows[0].values[i]));
        return entries;
    }

    // One step of the box, with X released in it or not.
    static void Step(CInstance* box, bool confirm = false)
    {
        // Clears the release of the step before, so X counts for one step only and has to be
        // passed again for each further page.
        memset(IO_Input.keyReleased, 0, sizeof IO_Input.keyReleased);
        if (confirm)
            IO_Input.keyReleased[kKeyX] = 1;
        vtl_Object_oTextbox_Step_0(box, box);
    }

    // A box for the text, stepped until its opening animation has ended.
    CInstance* Open(double id)
    {
        CInstance* box = NewInstance(kTextbox, 200, 200);
        // Create runs before text_id is set, so nothing it writes can replace the id; the first
        // Step already sees the text asked for.
        vtl_Object_oTextbox_Create_0(box, box);
        // Recorded before the stepping, so the box is destroyed even when a check fails and ends
        // the test early.
        m_boxes.push_back(box);
        *box->SlotRef(V::text_id) = Game_Real(id);
        // The opening lasts eleven steps: appear is still 1 after each of these ten and turns 0 in
        // the one after the loop.
        for (int i = 0; i < 10; ++i) {
            Step(box);
            EXPECT_EQ(OwnReal(box, V::appear), 1) << "step " << i;
        }
        Step(box);
        EXPECT_EQ(OwnReal(box, V::appear), 0);
        return box;
    }

    static std::vector<std::string> Lines(CInstance* box)
    {
        std::vector<std::string> lines;
        for (int32_t k = 0; k < 3; ++k)
            lines.push_back(Text((*box->SlotRef(V::line_list))[k]));
        return lines;
    }

    static std::vector<std::string> PagesOf(CInstance* box)
    {
        // The box keeps only the id of its list. An id without a list gives no pages, so the size
        // checks in the tests fail cleanly instead of following a null pointer.
        CDS_List* list = DsList_GetById(Game_Int(*box->SlotRef(V::text_list)));
        std::vector<std::string> pages;
        if (list == nullptr)
            return pages;
        for (int32_t i = 0; i < list->Size(); ++i)
            pages.push_back(Text(*list->GetItem(i)));
        return pages;
    }

    // Pages through the whole text, one X a step; the pages it showed.
    std::vector<std::string> Pages(double id)
    {
        CInstance* box = Open(id);
        // Stops once the box starts to close. The bound of 40 keeps a box that does not close from
        // looping forever, and the check after the loop then reports it.
        for (int i = 0; i < 40 && OwnReal(box, V::disappear) == 0; ++i)
            Step(box, true);
        EXPECT_EQ(OwnReal(box, V::disappear), 1);
        // Read after the paging, so that pages added for overflowing text are counted as well.
        return PagesOf(box);
    }

private:
    std::vector<CInstance*> m_boxes;
};

TEST_F(TextBox, EveryTextIdHasItsEntries)
{
    // Each row checks the number of entries of a text and one entry by its index. The last rows
    // show how ids are matched: 2 + 1e-12 still finds text 2, while 0.5 is no text and gives the
    // fallback.
    const struct {
        double id;
        size_t entries;
        int index;
        const char* entry;
    } kCases[] = {
        {-1, 4, 1, "Press C to cancel, or exit out of menus."},
        {0, 8, 0, "Hi! Hello. Welcome."},
        {0, 8, 7, "Move into the next room to learn about how the game works."},
        {1, 5, 3, "So far so good?"},
        // Text 5 starts at its second element: a blank first page.
        {5, 5, 0, ""},
        {5, 5, 1, "Did you build your party?"},
        {5, 5, 2,
         "Don't forget, you can open the menu by pretty [X] - just make sure you're not trying to talk to a "
         "NPC."},
        {26, 10, 0, "Alright, now, combat. It's turn based!"},
        {26, 10, 5,
         "Read the module descriptions! Energy weapons can be intercepted by a ship between shooter and target "
         "(so a shot can hit one of your own ships, or a front-line enemy instead of the one behind it)."},
        {26, 10, 6, "Hope it all comes together. Thanks for listening!"},
        {26, 10, 7, "The fight ships further on will show you the rest."},
        {26, 10, 9, "Thank you for your time!"},
        {2, 2, 1, "Talk to me again to add it to your party.\nIf it's full, I'll replace your first ship with it."},
        {18, 2, 0, "Hi! I have a Explorer class ship. It's a balanced ship."},
        {22, 1, 0, "Added a Assault Pod to the party!"},
        {14, 1, 0, "Replaced your first ship with a Medi-station!"},
        {24, 2, 1, "Talk to me again and I'll remove the 2nd, 3rd and 4th ship in your party."},
        {25, 1, 0, "Party emptied!"},
        {28, 1, 0, "Talk to me again to initiate an medium difficult battle against an Explorer and two Assault Pods."},
        // An id without a row, compared as a number.
        {30, 1, 0, kFallback},
        {-2, 1, 0, kFallback},
        {0.5, 1, 0, kFallback},
        {2 + 1e-12, 2, 0, "Hi! I have a Fighter class ship. It's a small weapon focused ship."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        const std::vector<std::string> entries = Entries(c.id);
        // An ASSERT, because the next line indexes the vector; a short list must end the test
        // before that.
        ASSERT_EQ(entries.size(), c.entries);
        EXPECT_EQ(entries[c.index], c.entry);
    }
}

TEST_F(TextBox, OpensOverElevenStepsThenShowsTheNameAndFirstCharacter)
{
    CInstance* box = Open(-1);
    EXPECT_EQ(OwnReal(box, V::frame_displayed), 5);
    EXPECT_EQ(PagesOf(box).size(), 4u);
    EXPECT_EQ(OwnReal(box, V::line_display), 0);
    // The eleventh step of the opening already reveals the first character.
    EXPECT_EQ(OwnReal(box, V::letter_display), 1);
    EXPECT_EQ(GlobalReal(V::world_paused), 1);
}

TEST_F(TextBox, ALineBreaksAfterItsNewlineOrItsLastSpaceWithin46Characters)
{
    CInstance* box = Open(-1);
    // The first line ends at its newline. The second has 40 characters with its trailing space,
    // and "there's" would bring it to 47, so the break falls after "if ".
    EXPECT_EQ(Lines(box),
              (std::vector<std::string>{"Press X to interact or select.\n", "You can also use it to open the menu if ",
                                        "there's nothing in front of you."}));
    // The reveal: one character a step, the line's newline a step of its own.
    for (int i = 1; i < 31; ++i)
        Step(box);
    EXPECT_EQ(OwnReal(box, V::line_display), 1);
    EXPECT_EQ(OwnReal(box, V::letter_display), 0);
}

TEST_F(TextBox, APageOfMoreThanThreeLinesContinuesOnANewPage)
{
    CInstance* box = Open(0);
    // Each X turns one page, so three of them lead from page 0 to page 3, the one that is too long
    // for three lines.
    for (int page = 1; page <= 3; ++page)
        Step(box, true);
    const std::vector<std::string> lines = Lines(box);
    // The lines are compared joined together, which fixes where the page ends but not where it
    // breaks inside.
    EXPECT_EQ(lines[0] + lines[1] + lines[2],
              "You play as a fleet of up to 4 spaceships, and you can fight other spaceships, equip different "
              "modules, manage different classes ");
    const std::vector<std::string> pages = PagesOf(box);
    // Text 0 has 8 entries; the remainder of entry 3 becomes a page of its own at index 4, which
    // makes 9.
    ASSERT_EQ(pages.size(), 9u);
    // Each page stores exactly what it shows.
    EXPECT_EQ(pages[3], lines[0] + lines[1] + lines[2]);
    EXPECT_EQ(pages[4], "of ships with their own loadout options...");
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 46u);
}

TEST_F(TextBox, EachTextFillsItsNumberOfPages)
{
    // In these texts no entry overflows, so a text with two entries, such as 2 or 24, fills two
    // pages.
    const struct {
        double id;
        size_t pages;
    } kCases[] = {
        {-1, 4}, {2, 2},  {6, 2},  {9, 2},  {12, 2}, {15, 2}, {18, 2}, {21, 2}, {24, 2}, {3, 1},
        {4, 1},  {7, 1},  {8, 1},  {10, 1}, {11, 1}, {13, 1}, {14, 1}, {16, 1}, {17, 1}, {19, 1},
        {20, 1}, {22, 1}, {23, 1}, {25, 1}, {27, 1}, {28, 1}, {29, 1}, {31, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        // Opens a new box for each id; the boxes of earlier ids stay until TearDown.
        EXPECT_EQ(Pages(c.id).size(), c.pages);
    }
}

TEST_F(TextBox, XOnTheLastPageStartsTheClosingAndTheBoxStopsTakingInput)
{
    // Text 25 has a single entry, so the first X already falls on the last page.
    CInstance* box = Open(25);
    Step(box, true);
    EXPECT_EQ(OwnReal(box, V::disappear), 1);
    EXPECT_EQ(OwnReal(box, V::page_display), 0);
    Step(box, true);
    // The second X turns no page; the step only carries the closing on, taking frame_displayed
    // from 5 down to 4.5.
    EXPECT_EQ(OwnReal(box, V::frame_displayed), 4.5);
    EXPECT_EQ(OwnReal(box, V::page_display), 0);
}

}  // namespace
