// The game manager of the playing room: it owns the party and the spare
// modules, creates the player's ship and the first text box, draws the
// layered background behind the map (not while a battle screen paints over
// the whole view: four layers over the whole surface are the frame's
// dearest drawing on a software rasteriser), plays the full-screen panel that
// covers the screen into and out of every battle, and goes back to the
// title when Escape is released.
//
// The transition clock battle_start_duration rises by 2 per step into a
// battle and falls by 1 out of it; the white panel's left edge fg_x rests
// just off the right edge (screen_w + 16) while the map shows, and covers
// the GUI exactly at -32.
#include <cmath>

#include "draw/GraphicsDirect.h"
#include "draw/DrawPrimitives.h"
#include "game/GameCode.h"
#include "game/FleetRoutines.h"
#include "game/GameObjects.h"
#include "game/GameRoutines.h"
#include "instance/InstanceFunctions.h"
#include "render/GraphicsView.h"
#include "instance/Instance.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr double kBackgroundSprite = 45;
constexpr int32_t kPanelEdgeSprite = 46;
constexpr double kPlayerMapSprite = 30;
constexpr double kEscapeKey = 27;
constexpr int32_t kSystemCount = 4;

void SetBackgroundAlpha(CInstance* self)
{
    Game_Own(self, V::alpha_base) = GameValue(GameValue(Game_Own(self, V::bgframe) * 0.5) / Game_LastFrame(self));
}

bool Near(const ScriptValue& a, double b)
{
    return Game_Less(Game_Real(std::abs(ValueToReal(&a) - b)), Game_Real(1));
}

// Whether a battle will paint over the whole view being drawn: once the
// manager has made it ready, a visible battle drawn after the manager lays
// its opaque black backdrop from its own position over a screen's size.
bool BattleCoversView(CInstance* self, CInstance* other)
{
    if (!Game_True(Game_Own(self, V::battle_ready)))
        return false;
    const IntRect view = Graphics_GetVisibleRegion();
    const double width = ValueToReal(&Game_Global(V::screen_w));
    const double height = ValueToReal(&Game_Global(V::screen_h));
    const float depth = self->m_depth;
    bool covered = false;
    Game_With(self, other, GameObjectIndex::Battle, [&](CInstance* battle, CInstance*) {
        if ((battle->m_instanceFlags & INSTANCE_VISIBLE) == 0 || battle->m_depth >= depth)
            return;
        const double x = battle->m_x;
        const double y = battle->m_y;
        covered = covered || (x <= view.left && y <= view.top && x + width >= view.right && y + height >= view.bottom);
    });
    return covered;
}

}  // namespace

void vtl_Object_oGame_Manager_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oGame_Manager_Create_0");
    frame.Line(1);
    Game_Global(V::gm) = Game_GetBuiltinVar(self, N::id);
    frame.Line(2);
    Game_Own(self, V::battle) = Game_Real(-1);
    Game_Own(self, V::bgspd) = Game_Real(0.25);
    Game_Own(self, V::bgframe) = Game_Real(0);
    Game_Own(self, V::battle_ready) = Game_Real(0);
    Game_Own(self, V::alpha_base) = Game_Real(0);
    Game_Own(self, V::battle_start_duration) = Game_Real(0);
    Game_Own(self, V::battle_start_duration_max) = Game_Real(120);
    Game_Own(self, V::fg_x) = GameValue(Game_Global(V::screen_w) + 16);
    Game_Own(self, V::fg_spd) = Game_Real(0);
    frame.Line(12);
    Game_Own(self, V::party) = Game_Call(self, other, B::ds_list_create, {});
    frame.Line(13);
    for (int32_t system = 0; system < kSystemCount; ++system)
        *GetArrayElementForWrite(&Game_Own(self, V::inventory), system) = Game_Call(self, other, B::ds_list_create, {});
    frame.Line(17);
    Game_RunScript(vtl_Script_add_inventory, self, other, {Game_Real(2)});
    for (int spare = 0; spare < 3; ++spare) {
        frame.Line(18 + spare);
        Game_RunScript(vtl_Script_add_inventory, self, other, {Game_Real(8)});
    }
    frame.Line(22);
    Game_SetBuiltinVar(self, N::depth, Game_Real(1000));
    frame.Line(23);
    Game_Own(self, V::hero) =
        Game_Call(self, other, B::instance_create_depth,
                  {Game_Real(112), Game_Real(144), Game_Real(0), Game_Real(GameObjectIndex::Hero)});
    frame.Line(24);
    Game_With(self, other, Game_Int(Game_Own(self, V::hero)), [](CInstance* hero, CInstance*) {
        Game_SetSlotOn(Game_Own(hero, V::unit), V::sprite_world, Game_Real(kPlayerMapSprite));
    });
    frame.Line(27);
    Game_RunScript(vtl_Script_textbox, self, other,
                   {Game_Real(-1), GameValue(Game_Global(V::screen_w) / 2.0),
                    GameValue(GameValue(Game_Global(V::screen_h) / 2.0) + 16), Game_String("Farvane")});
}

void vtl_Object_oGame_Manager_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oGame_Manager_Destroy_0");
    frame.Line(1);
    Game_Global(V::gm) = Game_Real(-1);
    frame.Line(2);
    Game_Call(self, other, B::ds_list_destroy, {Game_Own(self, V::party)});
    for (int32_t system = 0; system < kSystemCount; ++system) {
        frame.Line(3 + system);
        Game_Call(self, other, B::ds_list_destroy, {GameValue(Game_Own(self, V::inventory)[system])});
    }
}

void vtl_Object_oGame_Manager_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oGame_Manager_Step_0");
    ScriptValue& clock = Game_Own(self, V::battle_start_duration);
    const GameValue clockMax = Game_Own(self, V::battle_start_duration_max);
    ScriptValue& panel = Game_Own(self, V::fg_x);
    ScriptValue& panelSpeed = Game_Own(self, V::fg_spd);
    ScriptValue& bgframe = Game_Own(self, V::bgframe);
    const bool inBattle = !Game_Equal(Game_Own(self, V::battle), Game_Real(-1));
    const double width = ValueToReal(&Game_Global(V::screen_w));

    frame.Line(1);
    if (inBattle && Game_Less(clock, clockMax)) {
        // Covering the screen for a battle.
        frame.Line(3);
        if (Game_Less(bgframe, Game_LastFrame(self))) {
            frame.Line(4);
            bgframe += Game_Own(self, V::bgspd);
            SetBackgroundAlpha(self);
        }
        frame.Line(7);
        if (Game_Greater(clock, GameValue(clockMax / 3.0))) {
            frame.Line(8);
            panelSpeed = Game_Call(self, other, B::lerp, {GameValue(panelSpeed), Game_Real(64), Game_Real(0.1)});
            panel -= panelSpeed;
            if (Game_Less(panel, Game_Real(-32)))
                panel = Game_Real(-32);
        }
        frame.Line(12);
        clock += 2;
    } else if (inBattle) {
        // Revealing the battle.
        frame.Line(16);
        Game_Own(self, V::battle_ready) = Game_Real(1);
        frame.Line(17);
        panel = Game_Call(self, other, B::lerp, {GameValue(panel), Game_Real(-(width + 64)), Game_Real(0.25)});
        frame.Line(18);
        if (Near(panel, -(width + 64)))
            panel = Game_Real(-(width + 64));
    } else if (Game_Less(panel, Game_Real(-32))) {
        // Covering the screen after a battle.
        frame.Line(22);
        if (Game_Less(clock, GameValue(GameValue(clockMax * 2) / 3.0))) {
            frame.Line(23);
            panelSpeed = Game_Call(self, other, B::lerp, {GameValue(panelSpeed), Game_Real(64), Game_Real(0.1)});
            panel += panelSpeed;
            if (Game_Greater(panel, Game_Real(-32)))
                panel = Game_Real(-32);
        }
        frame.Line(27);
        clock -= Game_Real(1);
    } else if (Game_Greater(clock, Game_Real(0)) || Game_Greater(bgframe, Game_Real(0)) ||
               Game_Less(panel, Game_Real(width + 16))) {
        // Revealing the map.
        frame.Line(31);
        Game_With(self, other, GameObjectIndex::TextboxAttack,
                  [](CInstance* box, CInstance* boxOther) { Compiled_InstanceDestroy(box, boxOther, 0, nullptr); });
        frame.Line(32);
        Game_Own(self, V::battle_ready) = Game_Real(0);
        frame.Line(33);
        if (Game_Greater(clock, Game_Real(0)))
            clock -= Game_Real(1);
        frame.Line(34);
        if (Game_Greater(bgframe, Game_Real(0))) {
            bgframe -= Game_Own(self, V::bgspd);
            SetBackgroundAlpha(self);
        } else {
            bgframe = Game_Real(0);
        }
        frame.Line(39);
        panel = Game_Call(self, other, B::lerp, {GameValue(panel), Game_Real(width + 32), Game_Real(0.1)});
        if (Near(panel, width + 32))
            panel = Game_Real(width + 32);
    }

    frame.Line(44);
    if (Game_True(Game_Call(self, other, B::keyboard_check_released, {Game_Real(kEscapeKey)}))) {
        frame.Line(45);
        Game_Call(self, other, B::room_goto, {Game_Real(1)});
    }
}

void vtl_Object_oGame_Manager_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oGame_Manager_Draw_0");
    // The four layers of the backdrop, each tiled over the room from its
    // own offset and fainter than the one before.
    static const struct {
        double x, y, alpha;
    } kLayers[] = {{0, 0, 0.2}, {16, 32, 0.15}, {32, 64, 0.1}, {64, 96, 0.05}};
    if (BattleCoversView(self, other))
        return;
    int32_t line = 1;
    for (const auto& layer : kLayers) {
        frame.Line(line++);
        Game_Call(self, other, B::draw_sprite_tiled_ext,
                  {Game_Real(kBackgroundSprite), Game_Own(self, V::bgframe), Game_Real(layer.x), Game_Real(layer.y),
                   Game_Real(1), Game_Real(1), Game_Real(GameColour::White),
                   GameValue(Game_Own(self, V::alpha_base) + layer.alpha)});
    }
}

void vtl_Object_oGame_Manager_Draw_64(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oGame_Manager_Draw_64");
    frame.Line(1);
    if (!Game_Greater(Game_Own(self, V::battle_start_duration), Game_Real(0)))
        return;
    const double width = ValueToReal(&Game_Global(V::screen_w));
    ScriptValue& k = Game_Own(self, V::k);
    for (k = Game_Real(0); Game_Less(k, Game_Global(V::screen_h)); k += 32) {
        frame.Line(3);
        const float panel = static_cast<float>(ValueToReal(&Game_Own(self, V::fg_x)));
        const float row = static_cast<float>(ValueToReal(&k));
        DrawSpriteDirect(self, kPanelEdgeSprite, 0, panel, row);
        frame.Line(4);
        DrawSpriteExtDirect(self, kPanelEdgeSprite, 0, panel + static_cast<float>(width + 64), row, -1, 1, 0,
                            GameColour::WhiteWord, 1);
    }
    frame.Line(6);
    Game_Call(self, other, B::draw_set_colour, {Game_Real(GameColour::White)});
    frame.Line(7);
    const double panel = ValueToReal(&Game_Own(self, V::fg_x));
    Draw_Rectangle(static_cast<float>(panel + 32), 0, static_cast<float>(panel + width + 32),
                   static_cast<float>(ValueToReal(&Game_Global(V::screen_h))), false);
}
