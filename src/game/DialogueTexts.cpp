// The game's store of dialogue and tutorial texts: load_dialog maps a text id
// to a new array of strings, one entry per page of the text box. The texts
// are kept exactly as the game shows them, their slips of spelling included.
#include <iterator>

#include "game/GameCode.h"
#include "game/GameRoutines.h"
#include "vm/Results.h"
#include "vm/ScriptArray.h"

namespace {

// A linear search of a constant table turns the requested id into a row, and the row's entries are
// then copied one by one into the result value. They fill consecutive elements starting at the
// row's first index, and an id that matches no row yields a single fallback line instead. The
// table is only read, so one call leaves nothing behind that could change the next. Adding a text
// therefore means adding a row with an id that is not yet taken.
struct DialogueText {
    // A double because the script side passes ids as reals; the lookup compares the two as script
    // values.
    double id;
    // The element the first entry goes to (text 5 leaves element 0 empty).
    int32_t first;
    // An initializer_list is only a view of an array. Plain aggregate initialisation of the static
    // table gives those arrays the table's own lifetime; a constructor taking the list would leave
    // the views dangling once it returned.
    std::initializer_list<const char*> entries;
};

// Shared second page of the seven ship offers (2, 6, 9, 12, 15, 18 and 21). The line break inside
// it stays within one entry, so it does not start a new page.
constexpr const char* kAddOffer =
    "Talk to me again to add it to your party.\nIf it's full, I'll replace your first ship with it.";

// Ids run from -1 to 29 without repeats. The first match wins, so a second row with the same id
// would be ignored. Neighbouring literals with no comma between them join into one entry, as in
// the fourth page of text 0; dropping a comma by mistake merges two pages.
const DialogueText kTexts[] = {
    {-1,
     0,
     {"Press X to interact or select.\nYou can also use it to open the menu if there's nothing in front of you.",
      "Press C to cancel, or exit out of menus.", "Use the ARROW KEYS to move around on the map and in menus.",
      "This is a sandbox to test out different systems. Thank you for your time and understanding!"}},
    {0,
     0,
     {"Hi! Hello. Welcome.", "This game is far from finished, so please keep that in mind while you look around.",
      "So far there is a role-playing system, and a menu to manage your ships.",
      "You play as a fleet of up to 4 spaceships, and you can fight other spaceships, equip different modules, "
      "manage different classes of ships with their own loadout options...",
      "What's not done: there's no quest, no goal, and no world beyond these debug ships.",
      "The debug ships around here make up a sandbox to try the systems out.", "Have fun!",
      "Move into the next room to learn about how the game works."}},
    {1,
     0,
     {"Hello again!",
      "You command up to 4 ships, and each ship has 4 main systems: engine, shields, weapons and special.",
      "Each system holds modules. How much room a system has depends on the ship's class, and modules can be moved "
      "between ships within the same system.",
      "So far so good?", "Move on to the next debug NPCs to get a party of ships of your own."}},
    {2, 0, {"Hi! I have a Fighter class ship. It's a small weapon focused ship.", kAddOffer}},
    {3, 0, {"Added a Fighter to the party!"}},
    {4, 0, {"Replaced your first ship with a Fighter!"}},
    {5,
     1,
     {"Did you build your party?",
      "Don't forget, you can open the menu by pretty [X] - just make sure you're not trying to talk to a NPC.",
      "In the menu you can move modules between your ships and the inventory, and change ships.",
      "Make sure you've checked everything, and next we'll go see some fights."}},
    {6, 0, {"Hi! I have a Corvette class ship. It's a small evasion, weapon focused ship.", kAddOffer}},
    {7, 0, {"Added a Corvette to the party!"}},
    {8, 0, {"Replaced your first ship with a Corvette!"}},
    {9, 0, {"Hi! I have a Freighter class ship. It's a support, defense focused ship.", kAddOffer}},
    {10, 0, {"Added a Freighter to the party!"}},
    {11, 0, {"Replaced your first ship with a Freighter!"}},
    {12, 0, {"Hi! I have a Medi-station class ship. It's a support, crew-healing focused ship.", kAddOffer}},
    {13, 0, {"Added a Medi-station to the party!"}},
    {14, 0, {"Replaced your first ship with a Medi-station!"}},
    {15, 0, {"Hi! I have a Carrier class ship. It's a front line, defense focused ship.", kAddOffer}},
    {16, 0, {"Added a Carrier to the party!"}},
    {17, 0, {"Replaced your first ship with a Carrier!"}},
    {18, 0, {"Hi! I have a Explorer class ship. It's a balanced ship.", kAddOffer}},
    {19, 0, {"Added a Explorer to the party!"}},
    {20, 0, {"Replaced your first ship with a Explorer!"}},
    {21, 0, {"Hi! I have a Assault Pod class ship. It's a balanced ship.", kAddOffer}},
    {22, 0, {"Added a Assault Pod to the party!"}},
    {23, 0, {"Replaced your first ship with a Assault Pod!"}},
    {24,
     0,
     {"Hi! I'm here to empty your party.",
      "Talk to me again and I'll remove the 2nd, 3rd and 4th ship in your party."}},
    {25, 0, {"Party emptied!"}},
    {26,
     0,
     {"Alright, now, combat. It's turn based!",
      "Each turn, a ship gets back 20% of its max energy to spend on modules.",
      "You can use as many modules as your energy allows, but only from one system per turn.",
      "So it pays to save up energy, then use many modules of a single system.",
      "A ship is destroyed when its crew reaches 0, and the crew can only be hurt while the shields are at 50% or "
      "lower.",
      "Read the module descriptions! Energy weapons can be intercepted by a ship between shooter and target "
      "(so a shot can hit one of your own ships, or a front-line enemy instead of the one behind it).",
      "Hope it all comes together. Thanks for listening!", "The fight ships further on will show you the rest.",
      "That's all for now. A more finished version may follow.", "Thank you for your time!"}},
    {27, 0, {"Talk to me again to initiate an easy battle against a Corvette and a Fighter."}},
    {28, 0, {"Talk to me again to initiate an medium difficult battle against an Explorer and two Assault Pods."}},
    {29, 0, {"Talk to me again to initiate an hard battle against a Carrier, two Corvettes and a Medi-station."}},
};

// Answers ids outside the table, such as 30 or 1.5.
constexpr const char* kFallback = "Hm. Dunno how you got there, friend, but this is a wrong text callback.";

// The value passed in need not hold an array yet: load_dialog hands over a result that was just
// set to the real 0 and relies on this write access to turn it into one.
void SetElement(ScriptValue* array, int32_t index, const char* text)
{
    ScriptValue* element = GetArrayElementForWrite(array, index);
    // With no element to write to, only this string is dropped; the caller's loop still goes on to
    // the next index.
    if (element != nullptr)
        SetStringValue(element, text);
}

}  // namespace

void vtl_Script_load_dialog(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    (void)self;
    (void)other;
    GameFrame frame("vtl_Script_load_dialog");
    Result_SetReal(result, 0);
    frame.Line(1);
    // Written before the search so that element 0 is set even when a row starts at 1. Text 5 has
    // four entries and fills elements 1 to 4, giving five elements in all; rows that start at 0
    // overwrite this one.
    SetElement(result, 0, "");
    frame.Line(2);
    const GameValue id = Game_Arg(argCount, args, 0);
    const DialogueText* found = nullptr;
    for (const DialogueText& row : kTexts) {
        // Compared as script values, so a fractional id is not cut down to a whole number and
        // matched by accident.
        if (Game_Equal(id, Game_Real(row.id))) {
            found = &row;
            break;
        }
    }
    frame.Line(3);
    if (found != nullptr) {
        // Text 2, for example, starts at 0 and writes elements 0 and 1.
        int32_t index = found->first;
        for (const char* entry : found->entries)
            SetElement(result, index++, entry);
    } else {
        // Replaces the element set at the start, so an unknown id gives an array of one page.
        SetElement(result, 0, kFallback);
    }
}
