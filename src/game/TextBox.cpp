// The text box: the game's one dialogue window and the two scripts that open
// it. While a box is open the map is frozen and every battle is flagged
// paused; the box loads its text when its opening animation ends, splits one
// page at a time into at most three lines of 46 characters (a page that
// overflows continues on a page inserted after it), reveals one character
// per step and turns the page on a released confirm or cancel.
//
// Invariant: once a page has been split, its stored string is exactly what
// its lines show, so the pages of a text are fixed as they are first shown.
#include <cmath>

#include "draw/GraphicsDirect.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameObjects.h"
#include "game/GameRoutines.h"
#include "vm/Results.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

// Runs one dialogue from an instance whose state is two flags, appear and disappear, and a
// position made of page, line and letter. Create freezes the world and prepares an empty page
// list, and Step moves through opening, loading, page turning, splitting, revealing and closing.
// Draw only reads that position to decide how much of each line to show. Destroy frees the list
// and lifts the pauses, so a box has to end through its Destroy event.
constexpr int32_t kTextboxObject = 25;
// Lower depths are drawn later, which puts the box in front of instances with a higher depth.
constexpr double kTextboxDepth = -1000;

// Sets paused on every battle controller.
void PauseBattles(CInstance* self, CInstance* other, double paused)
{
    // With no battle controller present the block runs zero times, so boxes on the map need no
    // check.
    Game_With(self, other, GameObjectIndex::Battle,
              [&](CInstance* battle, CInstance*) { Game_Own(battle, V::paused) = Game_Real(paused); });
}

// Gives a reference for writing into line_list. Create uses it on the still unset variable, so the
// first write also makes the array.
ScriptValue& LineSlot(CInstance* self, const ScriptValue& k)
{
    return *GetArrayElementForWrite(&Game_Own(self, V::line_list), Game_Int(k));
}

// The reading counterpart of LineSlot. The index must be below line_max, as those are the elements
// Create fills.
GameValue Line(CInstance* self, const ScriptValue& k)
{
    return GameValue(Game_Own(self, V::line_list)[Game_Int(k)]);
}

// True once the box is fully open and not yet closing. Step asks again before each phase because
// an earlier phase of the same step may have changed either flag.
bool Showing(CInstance* self)
{
    return !Game_True(Game_Own(self, V::appear)) && !Game_True(Game_Own(self, V::disappear));
}

// Splits the current page into lines (see the file comment); positions are
// the string built-ins' 1-based character positions.
void SplitPage(CInstance* self, CInstance* other, GameFrame& frame)
{
    // Both counters are instance variables, and Step and Draw loop on the same i. This function
    // must therefore not be called from inside one of those loops.
    ScriptValue& i = Game_Own(self, V::i);
    ScriptValue& j = Game_Own(self, V::j);
    const GameValue newline = Game_String("\n");
    const GameValue space = Game_String(" ");
    frame.Line(60);
    // The text still to be placed; each pass cuts one line off its front.
    GameValue textBlock =
        Game_Call(self, other, B::ds_list_find_value, {Game_Own(self, V::text_list), Game_Own(self, V::page_display)});
    for (i = Game_Real(0); Game_Less(i, Game_Own(self, V::line_max)); i += 1) {
        frame.Line(62);
        // A rest of up to 45 characters is stored whole and ends the loop. Lines after it are not
        // written here, so they must already be empty.
        if (Game_Less(Game_Call(self, other, B::string_length, {textBlock}), Game_Own(self, V::line_maxchar))) {
            frame.Line(63);
            LineSlot(self, i) = textBlock;
            break;
        }
        frame.Line(66);
        GameValue breakAt = Game_Real(0);
        // The first newline among positions 1 to 45 wins over any space, even when more words
        // would fit on the line.
        for (j = Game_Real(1); Game_Less(j, Game_Own(self, V::line_maxchar)); j += 1) {
            if (Game_Equal(Game_Call(self, other, B::string_char_at, {textBlock, j}), newline)) {
                breakAt = j;
                break;
            }
        }
        frame.Line(72);
        if (Game_Equal(breakAt, Game_Real(0))) {
            // Searched backwards from position 46 to find the last space that fits. With spaces at
            // 30 and 41 the line breaks at 41.
            for (j = Game_Own(self, V::line_maxchar); Game_GreaterEqual(j, Game_Real(1)); j += -1) {
                if (Game_Equal(Game_Call(self, other, B::string_char_at, {textBlock, j}), space)) {
                    breakAt = j;
                    break;
                }
            }
        }
        // No newline and no space to break at: the line is cut at its width.
        frame.Line(79);
        if (Game_Equal(breakAt, Game_Real(0)))
            breakAt = Game_Own(self, V::line_maxchar);
        frame.Line(81);
        // The break character stays at the end of its line. Copy and delete use the same count, so
        // nothing is lost: a break at 41 puts characters 1 to 41 in the line and starts the next
        // one at 42.
        LineSlot(self, i) = Game_Call(self, other, B::string_copy, {textBlock, Game_Real(1), breakAt});
        frame.Line(82);
        textBlock = Game_Call(self, other, B::string_delete, {textBlock, Game_Real(1), breakAt});
        frame.Line(84);
        // Text left over after the last line, i = 2 with three lines, is what makes a page
        // overflow.
        if (Game_Equal(i, GameValue(Game_Own(self, V::line_max) - 1)) &&
            Game_Greater(Game_Call(self, other, B::string_length, {textBlock}), Game_Real(0))) {
            frame.Line(85);
            const GameValue next = GameValue(Game_Own(self, V::page_display) + 1);
            // Later pages move up by one, and after the last page this appends. The new page is
            // split in its turn when it is shown, so a very long entry spreads over as many pages
            // as it needs.
            Game_Call(self, other, B::ds_list_insert, {Game_Own(self, V::text_list), next, textBlock});
            frame.Line(86);
            // The stored page is read again because textBlock holds only the leftover by now.
            GameValue tmpmod = Game_Call(self, other, B::ds_list_find_value,
                                         {Game_Own(self, V::text_list), Game_Own(self, V::page_display)});
            frame.Line(87);
            const GameValue rest = Game_Call(self, other, B::string_length, {textBlock});
            // For a page of 150 characters with 15 left over, from is 150 - 15 + 1 = 136. Deleting
            // 15 characters from there keeps the 135 that the lines show.
            const GameValue from = GameValue(GameValue(Game_Call(self, other, B::string_length, {tmpmod}) - rest) + 1);
            tmpmod = Game_Call(self, other, B::string_delete, {tmpmod, from, rest});
            frame.Line(88);
            Game_Call(self, other, B::ds_list_replace,
                      {Game_Own(self, V::text_list), Game_Own(self, V::page_display), tmpmod});
        }
    }
}

}  // namespace

// Takes the text id, x, y and the speaker's name, in that order, and opens a box half a tile right
// of and above the point: 8 pixels each way with a tile of 16.
void vtl_Script_textbox(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_textbox");
    Result_SetReal(result, 0);
    frame.Line(1);
    const GameValue half = GameValue(Game_Global(V::tile) / 2.0);
    const GameValue box =
        Game_Call(self, other, B::instance_create_depth,
                  {GameValue(Game_Arg(argCount, args, 1) + half), GameValue(Game_Arg(argCount, args, 2) - half),
                   Game_Real(kTextboxDepth), Game_Real(kTextboxObject)});
    frame.Line(2);
    // Create has already run and set text_id to -1 and name to empty, so the real values must come
    // after it. They are in time, as Step does not load the text until the opening has finished.
    Game_SetSlotOn(box, V::text_id, Game_Arg(argCount, args, 0));
    frame.Line(3);
    Game_SetSlotOn(box, V::name, Game_Arg(argCount, args, 3));
}

// Opens a box at the calling instance and under its name, so the caller must have a name variable.
void vtl_Script_interact_event(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_interact_event");
    Result_SetReal(result, 0);
    frame.Line(1);
    Game_RunScript(vtl_Script_textbox, self, other,
                   {Game_Arg(argCount, args, 0), Game_GetBuiltinVar(self, N::x), Game_GetBuiltinVar(self, N::y),
                    Game_Own(self, V::name)});
}

void vtl_Object_oTextbox_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTextbox_Create_0");
    frame.Line(1);
    Game_RunScript(vtl_Script_pause_world, self, other, {Game_Real(1)});
    frame.Line(2);
    PauseBattles(self, other, 1);
    frame.Line(4);
    Game_Own(self, V::name) = Game_String("");
    Game_Own(self, V::frame_displayed) = Game_Real(0);
    Game_Own(self, V::anim_spd) = Game_Real(0.5);
    frame.Line(7);
    // Being empty is also the sign for Step that the text has yet to be loaded.
    Game_Own(self, V::text_list) = Game_Call(self, other, B::ds_list_create, {});
    frame.Line(8);
    Game_Own(self, V::text_id) = Game_Real(-1);
    Game_Own(self, V::page_display) = Game_Real(0);
    Game_Own(self, V::page_parsed) = Game_Real(0);
    Game_Own(self, V::line_max) = Game_Real(3);
    frame.Line(12);
    ScriptValue& i = Game_Own(self, V::i);
    // Step and Draw read these elements before a short page has filled them, so each needs a
    // string from the start. line_max has to be set before this loop.
    for (i = Game_Real(0); Game_Less(i, Game_Own(self, V::line_max)); i += 1)
        LineSlot(self, i) = Game_String("");
    frame.Line(13);
    Game_Own(self, V::line_maxchar) = Game_Real(46);
    // The number of lines shown in full; letter_display counts the characters shown of the line
    // after them.
    Game_Own(self, V::line_display) = Game_Real(0);
    Game_Own(self, V::letter_display) = Game_Real(0);
    Game_Own(self, V::appear) = Game_Real(1);
    Game_Own(self, V::disappear) = Game_Real(0);
    frame.Line(19);
    // A box opened while another is open closes at once.
    if (Compiled_InstanceNumber(self, other, kTextboxObject) >= 2) {
        frame.Line(20);
        Compiled_InstanceDestroy(self, other, 0, nullptr);
    }
    frame.Line(22);
    for (int32_t slot : {V::input_l, V::input_r, V::input_u, V::input_d, V::input_1, V::input_2})
        Game_Own(self, slot) = Game_Real(0);
    for (int32_t slot : {V::input_hold_l, V::input_hold_r, V::input_hold_u, V::input_hold_d})
        Game_Own(self, slot) = Game_Real(-1);
}

// Undoes Create: the list is freed and the world and the battles run again.
void vtl_Object_oTextbox_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTextbox_Destroy_0");
    frame.Line(1);
    Game_Call(self, other, B::ds_list_destroy, {Game_Own(self, V::text_list)});
    frame.Line(2);
    Game_RunScript(vtl_Script_pause_world, self, other, {Game_Real(0)});
    frame.Line(3);
    PauseBattles(self, other, 0);
}

// The phases run in a fixed order and each sees what the one before changed. In the step that ends
// the opening, the text is therefore also loaded, split and given its first character.
void vtl_Object_oTextbox_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTextbox_Step_0");
    frame.Line(2);
    // Comes first because the page turn below reads input_1 and input_2.
    Game_RunScript(vtl_Script_player_inputs, self, other, {Game_Real(0)});

    frame.Line(5);
    ScriptValue& shown = Game_Own(self, V::frame_displayed);
    if (Game_True(Game_Own(self, V::appear))) {
        frame.Line(6);
        shown += Game_Own(self, V::anim_spd);
        const GameValue last = GameValue(Game_GetBuiltinVar(self, N::image_number) - 1);
        frame.Line(7);
        // At half a frame per step, a sprite of 8 frames goes from 0 to 7.5 in 15 steps and is set
        // back to 7, its last frame.
        if (Game_Greater(shown, last)) {
            frame.Line(8);
            shown = last;
            Game_Own(self, V::appear) = Game_Real(0);
        }
    }

    frame.Line(13);
    if (Game_True(Game_Own(self, V::disappear))) {
        frame.Line(14);
        shown -= Game_Own(self, V::anim_spd);
        frame.Line(15);
        if (Game_LessEqual(shown, Game_Real(0))) {
            frame.Line(16);
            // The Destroy event frees text_list but the rest of this step still runs. disappear
            // stays 1, so Showing is false and the phases below do not touch the freed list.
            Compiled_InstanceDestroy(self, other, 0, nullptr);
        }
    }

    frame.Line(21);
    const GameValue list = Game_Own(self, V::text_list);
    // Loads once, as the list is no longer empty afterwards. If the dialogue has no entries the
    // load is repeated on each step, nothing is split, and a confirm closes the box.
    if (Showing(self) && Game_True(Game_Call(self, other, B::ds_list_empty, {list}))) {
        frame.Line(22);
        GameValue entries = Game_RunScript(vtl_Script_load_dialog, self, other, {Game_Own(self, V::text_id)});
        frame.Line(23);
        ScriptValue& i = Game_Own(self, V::i);
        for (i = Game_Real(0); Game_Less(i, Game_Call(self, other, B::array_length_1d, {entries})); i += 1) {
            frame.Line(24);
            Game_Call(self, other, B::ds_list_add, {list, GameValue(entries[Game_Int(i)])});
        }
    }

    frame.Line(29);
    // There is no test for a finished reveal, so a press in the middle of a page moves on at once.
    if (Showing(self) && !Game_True(Game_Global(V::game_paused)) &&
        (Game_True(Game_Own(self, V::input_1)) || Game_True(Game_Own(self, V::input_2)))) {
        frame.Line(30);
        // The size is read afresh, so a page that SplitPage inserted in an earlier step counts as
        // one to turn to.
        const GameValue lastPage = GameValue(Game_Call(self, other, B::ds_list_size, {list}) - 1);
        if (Game_Less(Game_Own(self, V::page_display), lastPage)) {
            frame.Line(31);
            Game_Own(self, V::page_display) += 1;
            Game_Own(self, V::page_parsed) = Game_Real(0);
            frame.Line(33);
            ScriptValue& i = Game_Own(self, V::i);
            // SplitPage leaves unused lines alone; without this a one-line page would still show
            // lines two and three of the page before.
            for (i = Game_Real(0); Game_Less(i, Game_Own(self, V::line_max)); i += 1)
                LineSlot(self, i) = Game_String("");
            frame.Line(34);
            Game_Own(self, V::line_display) = Game_Real(0);
            Game_Own(self, V::letter_display) = Game_Real(0);
        } else {
            frame.Line(37);
            // Only the flag is set here. The closing block is above, so the sprite starts to
            // shrink on the next step.
            Game_Own(self, V::disappear) = Game_Real(1);
        }
    }

    frame.Line(41);
    // page_parsed limits the split to one run per page, and the size test keeps an empty list from
    // being read.
    if (Showing(self) && Game_Less(Game_Own(self, V::page_display), Game_Call(self, other, B::ds_list_size, {list})) &&
        !Game_True(Game_Own(self, V::page_parsed))) {
        SplitPage(self, other, frame);
        frame.Line(43);
        Game_Own(self, V::page_parsed) = Game_Real(1);
    }

    frame.Line(46);
    if (Showing(self) && Game_Less(Game_Own(self, V::line_display), Game_Own(self, V::line_max))) {
        const GameValue length =
            Game_Call(self, other, B::string_length, {Line(self, Game_Own(self, V::line_display))});
        // An empty line ends the reveal: its length is 0 and letter_display is not below it, so
        // line_display stays there until the page turns.
        if (Game_Less(Game_Own(self, V::letter_display), length)) {
            frame.Line(47);
            Game_Own(self, V::letter_display) += 1;
            frame.Line(48);
            // "Hello" takes five steps; on the fifth the letter count returns to 0 and
            // line_display moves on, so Draw shows the line whole.
            if (Game_Equal(Game_Own(self, V::letter_display), length)) {
                frame.Line(49);
                Game_Own(self, V::letter_display) = Game_Real(0);
                Game_Own(self, V::line_display) += 1;
            }
        }
    }
}

void vtl_Object_oTextbox_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTextbox_Draw_0");
    frame.Line(1);
    // frame_displayed moves in halves, so 3.5 is drawn as sub-image 3.
    const double shown = std::trunc(ValueToReal(&Game_Own(self, V::frame_displayed)));
    const GameValue sprite = Game_GetBuiltinVar(self, N::sprite_index);
    const GameValue x = Game_GetBuiltinVar(self, N::x);
    const GameValue y = Game_GetBuiltinVar(self, N::y);
    DrawSpriteDirect(self, Game_Int(sprite), static_cast<int32_t>(shown), static_cast<float>(ValueToReal(&x)),
                     static_cast<float>(ValueToReal(&y)));
    frame.Line(2);
    Game_Call(self, other, B::draw_set_colour, {Game_Real(GameColour::White)});
    // Alignment is drawing state shared by all objects, so left and top are set before the offsets
    // below are used.
    DrawSetHAlignDirect(0);
    DrawSetVAlignDirect(0);
    frame.Line(5);
    // While opening or closing, only the sprite is drawn.
    if (!Showing(self))
        return;
    const GameValue left = Game_GetBuiltinVar(self, N::bbox_left);
    const GameValue top = Game_GetBuiltinVar(self, N::bbox_top);
    frame.Line(6);
    Game_Call(self, other, B::draw_text, {GameValue(left + 14), GameValue(top + 16), Game_Own(self, V::name)});
    ScriptValue& i = Game_Own(self, V::i);
    for (i = Game_Real(0); Game_Less(i, Game_Own(self, V::line_max)); i += 1) {
        frame.Line(8);
        const GameValue x = GameValue(left + 20);
        // Lines are 9 pixels apart: 30, 39 and 48 below the top of the bounding box.
        const GameValue y = GameValue(GameValue(top + 30) + GameValue(i * 9));
        if (Game_Less(i, Game_Own(self, V::line_display))) {
            frame.Line(9);
            Game_Call(self, other, B::draw_text, {x, y, Line(self, i)});
        } else if (Game_Equal(i, Game_Own(self, V::line_display))) {
            frame.Line(11);
            // With letter_display at 0 this copies nothing. Lines beyond line_display fall through
            // both branches and stay undrawn.
            const GameValue part = Game_Call(self, other, B::string_copy,
                                             {Line(self, i), Game_Real(1), Game_Own(self, V::letter_display)});
            Game_Call(self, other, B::draw_text, {x, y, part});
        }
    }
}
