// The command menu on the battle screen, drawn while a party ship chooses:
// the acting ship with its crew and energy left after the queued modules
// (red when the queue and the module under the cursor exceed them) and the
// cost or gain of that module beneath, the list of systems, and once a
// system is open its modules in columns of four with "> End turn" after
// them, the cursor, the queued marks and a description of the module under
// the cursor. It only shows the controller's menu state.
#include "draw/DrawPrimitives.h"
#include "draw/GraphicsDirect.h"
#include "ds/MathFunctions.h"
#include "game/BattleDraw.h"
#include "game/BattleRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace F = ModuleField;
namespace V = GameVar;

namespace {

constexpr int32_t kBattleMenuDisplayColumnRows = 4;
// Wide enough for the 72-pixel bar and the mark drawn 8 pixels left of the text column: the first
// bar ends at 72, the second column's mark is placed at 80.
constexpr double kColumnWidth = 88;

// Filled in the current draw colour, which the callers keep white up to this point; they then
// switch to black for the text on it.
void Bar(double x1, double y1, double x2, double y2)
{
    Draw_Rectangle(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                   false);
}

// A figure's second line: the pending module's cost as "-n", a gain as
// "+n", nothing for none.
void PendingCost(CInstance* self, CInstance* other, double x, double y, const ScriptValue& cost)
{
    // A cost of 2 is written "-2", a cost of -3 "+3"; abs removes the number's own minus sign. The
    // caller's colour is used, so the line turns red together with the figure above it.
    if (Game_Less(cost, Game_Real(0))) {
        GameValue text = Game_String("+");
        text += Game_Text(self, other, Game_Real(Direct_abs(Game_Number(cost))));
        BattleDraw_Text(self, other, x, y, text);
    } else if (Game_Greater(cost, Game_Real(0))) {
        GameValue text = Game_String("-");
        text += Game_Text(self, other, cost);
        BattleDraw_Text(self, other, x, y, text);
    }
}

void Header(CInstance* self, CInstance* other, const ScriptValue& actor, double mx, double my, GameFrame& frame)
{
    const double t = Game_Number(Game_Global(V::tile));
    frame.Line(3);
    // The ship's flip value serves as the horizontal scale.
    BattleDraw_SpriteExt(self, Game_Int(Game_GetSlotOn(actor, V::sprite_battle)), 0, mx + 2 * t, my + t,
                         Game_Number(Game_GetSlotOn(actor, V::flip)), GameColour::White, 1);
    frame.Line(4);
    // The ship's position in everyone is the badge's frame. That list has the party first, then
    // the enemies; a ship not found in it gets no badge.
    const GameValue idx =
        Game_Call(self, other, B::ds_list_find_index, {Game_Own(self, V::everyone), GameValue(actor)});
    if (Game_Greater(idx, Game_Real(-1)))
        BattleDraw_Sprite(self, BattleSprite::Badge, Game_Int(idx), mx + 64, my - 8);
    BattleDraw_Text(self, other, mx + 72, my - 8, Game_GetSlotOn(actor, V::name));

    frame.Line(5);
    const GameValue crew = Game_GetSlotOn(actor, V::stat_crew);
    BattleDraw_Sprite(self, BattleSprite::Icons, BattleIcon::Crew, mx + 160, my - 8);
    // The test counts the pending module, the figure does not. With crew 5, 3 queued and 4
    // pending, 7 exceeds 5, so a red 2 is shown with "-4" beneath.
    if (Game_Greater(GameValue(Game_Own(self, V::menu_crewcost) + Game_Own(self, V::menu_crewcost2)), crew))
        BattleDraw_Colour(self, other, GameColour::Red);
    BattleDraw_Text(self, other, mx + 170, my - 8,
                    Game_Text(self, other, GameValue(crew - Game_Own(self, V::menu_crewcost))));
    PendingCost(self, other, mx + 170, my, Game_Own(self, V::menu_crewcost2));
    // Back to white, or a red crew figure would colour the energy figure as well.
    BattleDraw_Colour(self, other, GameColour::White);

    frame.Line(6);
    const GameValue energy = Game_GetSlotOn(actor, V::stat_energy);
    BattleDraw_Sprite(self, BattleSprite::Icons, BattleIcon::Energy, mx + 192, my - 8);
    if (Game_Greater(GameValue(Game_Own(self, V::menu_energycost) + Game_Own(self, V::menu_energycost2)), energy))
        BattleDraw_Colour(self, other, GameColour::Red);
    // Energy left over the maximum: 6 of 8 with 2 queued reads "4/8".
    GameValue figure = Game_Text(self, other, GameValue(energy - Game_Own(self, V::menu_energycost)));
    figure += "/";
    figure += Game_Text(self, other, Game_GetSlotOn(actor, V::stat_energymax));
    BattleDraw_Text(self, other, mx + 202, my - 8, figure);
    PendingCost(self, other, mx + 202, my, Game_Own(self, V::menu_energycost2));
    BattleDraw_Colour(self, other, GameColour::White);
}

// Must be entered with white as the draw colour, since the first bar may be drawn before any
// colour is set here.
void Systems(CInstance* self, CInstance* other, const ScriptValue& modules, double mx, double my, GameFrame& frame)
{
    const bool open = Game_True(Game_Own(self, V::submenu));
    const bool queued = !Game_True(Game_Call(self, other, B::ds_list_empty, {Game_Own(self, V::menu_queue)}));
    const GameValue count = Game_Call(self, other, B::array_length_1d, {GameValue(modules)});
    // The counter is the controller's own k, held by reference. It keeps its last value after the
    // loop, and code run inside the loop that wrote the controller's k would disturb the count.
    ScriptValue& k = Game_Own(self, V::k);
    for (k = Game_Real(0); Game_Less(k, count); k += 1) {
        frame.Line(10);
        const double y = my + 24 + 10 * Game_Number(k);
        double indent = 0;
        if (Game_Equal(k, Game_Own(self, V::menu_system))) {
            // An open system is moved 4 pixels to the right and gets a mark, which differs once
            // something is queued. The bar's right end stays at 54, so the bar becomes shorter
            // instead of shifting.
            if (open) {
                indent = 4;
                BattleDraw_Sprite(self, BattleSprite::Icons, queued ? BattleIcon::SystemQueued : BattleIcon::SystemOpen,
                                  mx + 57, y);
            }
            Bar(mx + indent, y - 1, mx + 54, y + 8);
            BattleDraw_Colour(self, other, GameColour::Black);
        }
        frame.Line(16);
        // The name is looked up by the system's index; the array supplies just the number of rows.
        BattleDraw_Text(self, other, mx + indent + 8, y,
                        Game_RunScript(vtl_Script_get_name, self, other, {GameValue(k)}));
        // Each row ends in white, ready for a bar on the next one.
        BattleDraw_Colour(self, other, GameColour::White);
    }
}

// The module under the cursor: its name and its description, wrapped.
void Description(CInstance* self, CInstance* other, ScriptValue& record)
{
    const double t = Game_Number(Game_Global(V::tile));
    // Centred on the screen and placed near its top, apart from the menu box. With a tile of 16
    // the box runs from 112 left to 112 right of the centre and from 8 to 72 below display_y.
    const double centre = Game_Number(Game_Own(self, V::display_x)) + Game_Number(Game_Global(V::screen_w)) / 2;
    const double y0 = Game_Number(Game_Own(self, V::display_y));
    BattleDraw_FramedBox(self, other, centre - 7 * t, y0 + t / 2, centre + 7 * t, y0 + 4.5 * t);
    // The framed box leaves the colour black, which would hide the text. White also has to remain
    // on return, because Modules draws the cursor's bar next.
    BattleDraw_Colour(self, other, GameColour::White);
    BattleDraw_Text(self, other, centre - 6 * t, y0 + t, record[F::name]);
    // Lines are 8 pixels apart and wrap at 12 tiles. Starting 6 tiles left of the centre, the text
    // keeps one tile free on either side of the 14-tile box.
    Game_Call(self, other, B::draw_text_ext,
              {Game_Real(centre - 6 * t), Game_Real(y0 + 1.5 * t), GameValue(record[F::description]), Game_Real(8),
               Game_Real(12 * t)});
}

void Modules(CInstance* self, CInstance* other, const ScriptValue& list, double mx, double my, GameFrame& frame)
{
    frame.Line(20);
    DrawSetHAlignDirect(0);
    BattleDraw_Colour(self, other, GameColour::White);
    const GameValue count = Game_Call(self, other, B::ds_list_size, {GameValue(list)});
    const GameValue cursor = Game_Own(self, V::menu_module);
    ScriptValue& k = Game_Own(self, V::k);
    // Runs up to and including count; the extra round draws "End turn", the same position the
    // menu's cursor uses for it.
    for (k = Game_Real(0); Game_LessEqual(k, count); k += 1) {
        frame.Line(22);
        const int32_t n = Game_Int(k);
        // Entry 3 is the last row of the first column; entry 5 stands in the second column, row 1,
        // 10 pixels below that column's top.
        const double column = n < kBattleMenuDisplayColumnRows ? 0 : kColumnWidth;
        const int32_t row = n < kBattleMenuDisplayColumnRows ? n : n - kBattleMenuDisplayColumnRows;
        const double y = my + 24 + 10 * row;
        const double x = mx + 80 + column;
        GameValue text = Game_String("> End turn");
        // The extra round has no module to look up and keeps the default text.
        if (Game_Less(k, count)) {
            GameValue record =
                Game_RunScript(vtl_Script_get_module, self, other,
                               {Game_Call(self, other, B::ds_list_find_value, {GameValue(list), GameValue(k)})});
            text = record[F::name];
            frame.Line(27);
            // Modules with action_kind 0 get no description; they are the ones Confirm refuses to
            // select.
            if (Game_Equal(k, cursor) && !Game_Equal(record[F::action_kind], Game_Real(0)))
                Description(self, other, record);
        }
        frame.Line(33);
        // The bar needs the white left by the previous row or by Description; black follows for
        // the text on top of it.
        if (Game_Equal(k, cursor)) {
            Bar(x, y - 1, x + 72, y + 8);
            BattleDraw_Sprite(self, BattleSprite::Icons, BattleIcon::Cursor, x - 8, y);
            BattleDraw_Colour(self, other, GameColour::Black);
        }
        frame.Line(38);
        // The queue holds positions in this list, so the row number itself is searched for. This
        // comes after the cursor's part: on a row that is both, the queued mark is drawn over the
        // cursor's and dark grey replaces black.
        if (Game_Greater(Game_Call(self, other, B::ds_list_find_index, {Game_Own(self, V::menu_queue), GameValue(k)}),
                         Game_Real(-1))) {
            BattleDraw_Sprite(self, BattleSprite::Icons, BattleIcon::Queued, x - 8, y);
            BattleDraw_Colour(self, other, GameColour::DarkGrey);
        }
        frame.Line(42);
        BattleDraw_Text(self, other, x + 4, y, text);
        BattleDraw_Colour(self, other, GameColour::White);
    }
}

}  // namespace

// Needs a valid acting ship in actor, whose sprite, name, figures and systems are read without a
// check.
void Battle_DrawMenu(CInstance* self, CInstance* other)
{
    GameFrame frame("Battle_DrawMenu");
    const double t = Game_Number(Game_Global(V::tile));
    const double x0 = Game_Number(Game_Own(self, V::display_x));
    const double y0 = Game_Number(Game_Own(self, V::display_y));
    // Origin for everything inside the menu box. With a tile of 16 it lies 160 right of and 216
    // below the display's corner, one tile in from the box's top left.
    const double mx = x0 + 10 * t;
    const double my = y0 + 13.5 * t;
    frame.Line(1);
    BattleDraw_FramedBox(self, other, mx - t, my - t, x0 + Game_Number(Game_Global(V::screen_w)) - 14 * t, y0 + 18 * t);
    frame.Line(2);
    // The box has left the colour black, and Header and Systems both begin by assuming white.
    BattleDraw_Colour(self, other, GameColour::White);
    DrawSetHAlignDirect(0);
    const GameValue actor = Game_Own(self, V::actor);
    Header(self, other, actor, mx, my, frame);
    GameValue modules = Game_GetSlotOn(actor, V::module);
    Systems(self, other, modules, mx, my, frame);
    frame.Line(19);
    if (Game_True(Game_Own(self, V::submenu))) {
        // The open system's list is found with menu_system, the same index the menu's own step
        // uses, so the rows match the positions in the queue.
        Modules(self, other, modules[Game_Int(Game_Own(self, V::menu_system))], mx, my, frame);
    } else {
        frame.Line(45);
        // Alignment 1 centres the hint on its x. It stays in force afterwards, as does the grey,
        // so the left alignment is set anew at each drawing of the menu.
        DrawSetHAlignDirect(1);
        BattleDraw_Colour(self, other, GameColour::DarkGrey);
        BattleDraw_Text(self, other, mx + 160, my + 34, "[ Select a system to engage ]");
    }
}
