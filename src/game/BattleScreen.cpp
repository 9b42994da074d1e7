// The battle screen: the controller's draw event draws the whole battle
// interface in room coordinates, each layer over the one before: the
// backdrop and its four scrolling star layers (once the game manager's
// transition is done), the 8 x 3 grid, the ships' places, labels and the
// target marker, the turn-order strip and the fleet panels, and the command
// menu while the player chooses. Everything but the backdrop stands relative
// to (display_x, display_y), so the interface slides in and out with it.
//
// Besides drawing, each run scrolls the stars (while the battle has not
// ended), eases the acting ship up to 10 pixels towards the middle and
// back, and puts every ship of the grid on its cell, facing the middle.
#include "draw/DrawPrimitives.h"
#include "draw/GraphicsDirect.h"
#include "ds/DsFunctions.h"
#include "ds/MathFunctions.h"
#include "game/BattleDraw.h"
#include "game/BattleRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr int32_t kColumns = 8;
constexpr int32_t kRows = 3;
constexpr double kSlide = 10;
constexpr double kStarTile = 128;

void Backdrop(CInstance* self, CInstance* other, GameFrame& frame)
{
    static const struct {
        double x, y, alpha;
    } kLayers[] = {{0, 0, 0.2}, {16, 32, 0.15}, {32, 64, 0.1}, {64, 96, 0.05}};
    const double x = Game_Number(Game_GetBuiltinVar(self, N::x));
    const double y = Game_Number(Game_GetBuiltinVar(self, N::y));
    frame.Line(2);
    BattleDraw_Colour(self, other, GameColour::Black);
    Draw_Rectangle(static_cast<float>(x), static_cast<float>(y),
                   static_cast<float>(x + Game_Number(Game_Global(V::screen_w))),
                   static_cast<float>(y + Game_Number(Game_Global(V::screen_h))), false);
    ScriptValue& scroll = Game_Own(self, V::starfield_x);
    for (int32_t k = 0; k < 4; ++k) {
        frame.Line(4 + k);
        Game_Call(self, other, B::draw_sprite_tiled_ext,
                  {Game_Real(BattleSprite::Starfield), Game_Own(self, V::bgframe),
                   Game_Real(kLayers[k].x - Game_Number(scroll[k])), Game_Real(kLayers[k].y), Game_Real(1),
                   Game_Real(1), Game_Real(GameColour::White),
                   GameValue(Game_Own(self, V::alpha_base) + kLayers[k].alpha)});
    }
    frame.Line(9);
    if (Game_True(Game_Own(self, V::ended)))
        return;
    const double speed = Game_Number(Game_Own(self, V::starfield_spd));
    for (int32_t k = 0; k < 4; ++k)
        *GetArrayElementForWrite(&scroll, k) = GameValue(scroll[k] + speed * (k + 1));
    for (int32_t k = 0; k < 4; ++k) {
        if (Game_GreaterEqual(scroll[k], Game_Real(kStarTile)))
            *GetArrayElementForWrite(&scroll, k) = GameValue(scroll[k] - kStarTile);
    }
}

// The centre of the cell (i, j): where its ship stands, half a tile above
// the cell's lower edge.
void CellCentre(CInstance* self, double i, double j, double* cx, double* cy)
{
    const double t = Game_Number(Game_Global(V::tile));
    *cx = Game_Number(Game_Own(self, V::display_x)) + 4 * t + 4.5 * t * i;
    *cy = Game_Number(Game_Own(self, V::display_y)) + 7 * t + 2 * t * j - t / 2;
}

void GridOutlines(CInstance* self, CInstance* other, GameFrame& frame)
{
    const double t = Game_Number(Game_Global(V::tile));
    frame.Line(14);
    BattleDraw_Colour(self, other, GameColour::White);
    DrawSetHAlignDirect(1);
    ScriptValue& i = Game_Own(self, V::i);
    ScriptValue& j = Game_Own(self, V::j);
    for (i = Game_Real(0); Game_Less(i, Game_Real(kColumns)); i += 1) {
        for (j = Game_Real(0); Game_Less(j, Game_Real(kRows)); j += 1) {
            frame.Line(17);
            double cx = 0, cy = 0;
            CellCentre(self, Game_Number(i), Game_Number(j), &cx, &cy);
            BattleDraw_Colour(self, other, GameColour::DarkGrey);
            Draw_Rectangle(static_cast<float>(cx - 2.25 * t), static_cast<float>(cy - 1.5 * t),
                           static_cast<float>(cx + 2.25 * t), static_cast<float>(cy + 0.5 * t), true);
        }
    }
}

// The acting ship slides towards 10 while it chooses or acts, every other
// ship back towards 0; the slide it has now.
double Slide(CInstance* self, CInstance* other, const ScriptValue& cell, const ScriptValue& idx)
{
    if (!Game_Greater(idx, Game_Real(-1)))
        return 0;
    const GameValue actor = Game_Own(self, V::actor);
    const bool acting = Game_Equal(cell, actor) && (Game_Equal(Game_Own(self, V::menu_user), actor) ||
                                                    !Game_Equal(Game_Own(self, V::current_action), Game_Real(-1)) ||
                                                    Game_Equal(Game_Own(self, V::hold_action), Game_Real(-1)));
    const double goal = acting ? kSlide : 0;
    ScriptValue* slide = GetArrayElementForWrite(&Game_Own(self, V::actor_display_x), Game_Int(idx));
    if (slide == nullptr)
        return 0;
    *slide = Game_Call(self, other, B::lerp, {GameValue(*slide), Game_Real(goal), Game_Real(0.25)});
    if (Game_Less(Game_Real(Direct_abs(Game_Number(*slide) - goal)), Game_Real(0.1)))
        *slide = Game_Real(goal);
    return Game_Number(*slide);
}

void Ships(CInstance* self, CInstance* other, GameFrame& frame)
{
    const int32_t grid = Game_Int(Game_Own(self, V::grid));
    ScriptValue& i = Game_Own(self, V::i);
    ScriptValue& j = Game_Own(self, V::j);
    for (i = Game_Real(0); Game_Less(i, Game_Real(kColumns)); i += 1) {
        for (j = Game_Real(0); Game_Less(j, Game_Real(kRows)); j += 1) {
            frame.Line(24);
            double cx = 0, cy = 0;
            CellCentre(self, Game_Number(i), Game_Number(j), &cx, &cy);
            BattleDraw_Colour(self, other, GameColour::White);
            GameValue cell;
            Direct_ds_grid_get(&cell, grid, Game_Int(i), Game_Int(j));
            if (!Game_Greater(cell, Game_Real(-1)))
                continue;
            frame.Line(27);
            const GameValue idx = Game_Call(self, other, B::ds_list_find_index, {Game_Own(self, V::everyone), cell});
            const double offset = Slide(self, other, cell, idx);
            frame.Line(36);
            const bool left = Game_Less(i, Game_Real(kColumns / 2));
            const double facing = left ? -1 : 1;
            Game_With(self, other, Game_Int(cell), [&](CInstance* ship, CInstance*) {
                Game_SetBuiltinVar(ship, N::x, Game_Real(cx - offset * facing));
                Game_SetBuiltinVar(ship, N::y, Game_Real(cy));
                Game_Own(ship, V::flip) = Game_Real(facing);
            });
            frame.Line(45);
            const GameValue name = Game_GetSlotOn(cell, V::name);
            BattleDraw_Text(self, other, cx, cy + 9, name);
            const double width = Game_Number(Game_Call(self, other, B::string_width, {name}));
            BattleDraw_Sprite(self, BattleSprite::Badge, Game_Int(idx), cx - width / 2 - 10, cy + 9);
            frame.Line(47);
            if (Game_True(Game_Own(self, V::submenu2)) && Game_Equal(cell, Game_Own(self, V::menu_current_target)))
                BattleDraw_Sprite(self, BattleSprite::TargetMarker, 0, cx - offset * facing, cy);
        }
    }
}

}  // namespace

void vtl_Object_oBattle_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oBattle_Draw_0");
    frame.Line(1);
    if (Game_True(Game_GetSlotOn(Game_Global(V::gm), V::battle_ready)))
        Backdrop(self, other, frame);
    GridOutlines(self, other, frame);
    Ships(self, other, frame);
    frame.Line(50);
    Battle_DrawPanels(self, other);
    frame.Line(51);
    if (Game_True(Game_Own(self, V::menu)))
        Battle_DrawMenu(self, other);
}
