// The battle screen's lower band: the "Next" panel with the turn-order
// strip (the ships due to act, sliding one place left after each turn
// change and cut off at the panel's inner edge by a mask), the "Enemies"
// panel with each enemy's shield gauge and the "Party" panel with each
// party ship's shield gauge, crew, energy and status icons. The two fleet
// panels grow upwards with the number of ships they hold; all three end 21.5
// tiles below the interface's origin. Nothing here changes the battle.
#include "draw/GraphicsDirect.h"
#include "ds/MathFunctions.h"
#include "game/BattleDraw.h"
#include "game/BattleRoutines.h"
#include "game/EffectRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace V = GameVar;

namespace {

// ShieldGauge divides the shield's maximum by a literal 10, so the two numbers must change
// together for one pip to stay worth one tenth.
constexpr int32_t kPips = 10;

// The interface's origin, the tile and the screen width.
struct Layout {
    // All four are in pixels, t being the pixels per tile; positions below mix multiples of t with
    // fixed pixel offsets.
    double x0, y0, t, w;
};

// The origin comes from the controller's own variables, the tile and screen width from globals.
// Battle_DrawPanels reads them once, so the three panels share one origin within a run.
Layout LayoutOf(CInstance* self)
{
    return {Game_Number(Game_Own(self, V::display_x)), Game_Number(Game_Own(self, V::display_y)),
            Game_Number(Game_Global(V::tile)), Game_Number(Game_Global(V::screen_w))};
}

GameValue IndexIn(CInstance* self, CInstance* other, const ScriptValue& list, const ScriptValue& ship)
{
    // ds_list_find_index gives -1 for a ship not in the list, which is why callers test for
    // greater than -1.
    return Game_Call(self, other, B::ds_list_find_index, {GameValue(list), GameValue(ship)});
}

// A ship's slide by its position in everyone; none for a ship not in it.
double SlideOf(CInstance* self, const ScriptValue& idx)
{
    // This test must stay ahead of the lookup, since -1 is no index into actor_display_x. That
    // array runs parallel to everyone and is eased between 0 and 10 by Slide in BattleScreen.cpp.
    if (!Game_Greater(idx, Game_Real(-1)))
        return 0;
    return Game_Number(Game_Own(self, V::actor_display_x)[Game_Int(idx)]);
}

// Draws the frame and its title first, then the mask, then one slot per ship. The slots may run
// past the panel's edge, as they do while sliding, because the mask cuts them off.
void TurnOrder(CInstance* self, CInstance* other, const Layout& l, GameFrame& frame)
{
    const double t = l.t;
    frame.Line(20);
    // The body ends one tile short of the party panel, which starts 13 tiles from the right edge;
    // on the left it starts one tile after the enemy panel's end at 8 tiles.
    const double bodyX2 = l.x0 + l.w - 14 * t;
    BattleDraw_Colour(self, other, GameColour::White);
    BattleDraw_RoundRect(self, other, l.x0 + 9 * t, l.y0 + 19 * t, bodyX2, l.y0 + 21.5 * t);
    BattleDraw_RoundRect(self, other, l.x0 + 9 * t, l.y0 + 18.5 * t, l.x0 + 13 * t, l.y0 + 21.5 * t);
    // Both insets follow both round rects, so where the title's tab overlaps the body neither
    // outline is drawn over an inset.
    BattleDraw_Inset(self, other, l.x0 + 9 * t, l.y0 + 19 * t, bodyX2, l.y0 + 21.5 * t);
    BattleDraw_Inset(self, other, l.x0 + 9 * t, l.y0 + 18.5 * t, l.x0 + 13 * t, l.y0 + 21.5 * t);

    frame.Line(30);
    // GridOutlines leaves the alignment at 1, centred, for the ships' names; the setting persists
    // between draw calls, so it goes back to 0, left, here.
    DrawSetHAlignDirect(0);
    BattleDraw_Colour(self, other, GameColour::White);
    BattleDraw_Text(self, other, l.x0 + 9.5 * t + 16, l.y0 + 18.5 * t + 5, "Next");
    frame.Line(32);
    Game_RunScript(vtl_Script_apply_mask, self, other, {Game_Real(0)});
    // The shape drawn between mask calls 0 and 1 is the area the slots may show in: the body
    // without its tab, 4 pixels in from each side. Call 2 after the loop ends the masking.
    BattleDraw_RoundRect(self, other, l.x0 + 9 * t + 4, l.y0 + 19 * t + 4, l.x0 + l.w - 14 * t - 4,
                         l.y0 + 21.5 * t - 4);
    Game_RunScript(vtl_Script_apply_mask, self, other, {Game_Real(1)});
    DrawSetHAlignDirect(0);
    BattleDraw_Colour(self, other, GameColour::White);
    Draw_SetAlpha(1);

    const GameValue order = Game_Own(self, V::order);
    GameValue shown;
    {
        // The smaller of order_max and the order's length bounds the loop, so no entry past the
        // end is asked for. A maximum of 5 with 3 ships due gives 3 slots; an empty order gives
        // none.
        GameValue most = Game_Own(self, V::order_max);
        GameValue size = Game_ListSize(self, other, order);
        ScriptValue* values[] = {&most, &size};
        Direct_min(&shown, 2, values);
    }
    // Measured in places: 0 is at rest, 1 is one place to the right. At 1 the first slot stands at
    // 10t - 1 + 3.5t = 13.5t - 1, within a pixel of the second slot's resting 10.5t - 6 + 3t + 6 =
    // 13.5t. The first slot has its own formula because it rests further left than the even
    // spacing would put it.
    const double slide = Game_Number(Game_Own(self, V::next_posx));
    // A reference to the controller's own k, which EnemyRows and PartyRows count with too, so
    // these loops may follow one another but must not be nested.
    ScriptValue& k = Game_Own(self, V::k);
    for (k = Game_Real(0); Game_Less(k, shown); k += 1) {
        frame.Line(40);
        const double n = Game_Number(k);
        const double ox =
            n == 0 ? l.x0 + 10 * t - 1 + 3.5 * t * slide : l.x0 + 10.5 * t - 6 + (3 * t + 6) * (slide + n);
        const double oy = l.y0 + 20 * t;
        // The first slot has the panel's edge on its left and needs no divider.
        if (n >= 1) {
            frame.Line(43);
            const double lx = ox - t / 2 - 1;
            BattleDraw_Colour(self, other, GameColour::Black);
            // The black line is 6 wide and the white one over it 2, leaving a dark margin of 2
            // pixels on either side. Both run down to 22 tiles, half a tile below the panel, and
            // rely on the mask to be cut.
            Game_Call(self, other, B::draw_line_width,
                      {Game_Real(lx), Game_Real(oy - t), Game_Real(lx), Game_Real(oy + 2 * t), Game_Real(6)});
            BattleDraw_Colour(self, other, GameColour::White);
            Game_Call(self, other, B::draw_line_width,
                      {Game_Real(lx), Game_Real(oy - t), Game_Real(lx), Game_Real(oy + 2 * t), Game_Real(2)});
        }
        frame.Line(48);
        const GameValue u = Game_ListAt(self, other, order, k);
        // A ship that is not among the enemies gets the party icon, even if it is in neither list.
        const bool enemy = Game_Greater(IndexIn(self, other, Game_Own(self, V::enemies), u), Game_Real(-1));
        BattleDraw_Sprite(self, BattleSprite::Icons, enemy ? BattleIcon::Enemies : BattleIcon::Party, ox - t + 9,
                          oy - t + 5);
        // The badge's frame is the ship's position in everyone, as on the grid and in the fleet
        // panels, so the same badge marks the same ship throughout the screen.
        const GameValue idx = IndexIn(self, other, Game_Own(self, V::everyone), u);
        if (Game_Greater(idx, Game_Real(-1)))
            BattleDraw_Sprite(self, BattleSprite::Badge, Game_Int(idx), ox - t + 17, oy - t + 5);
        frame.Line(52);
        // For ships on the grid, flip was set by Ships earlier in the same draw event: -1 in the
        // left half, 1 in the right.
        BattleDraw_SpriteExt(self, Game_Int(Game_GetSlotOn(u, V::sprite_battle)), 0, ox + t + 3, oy + t,
                             Game_Number(Game_GetSlotOn(u, V::flip)), GameColour::White, 0.5);
    }
    frame.Line(55);
    Game_RunScript(vtl_Script_apply_mask, self, other, {Game_Real(2)});
}

// One pip per tenth of the shield: full while the shield is above it.
void ShieldGauge(CInstance* self, const ScriptValue& ship, double x, double y, double tint, bool tinted)
{
    const GameValue shield = Game_GetSlotOn(ship, V::stat_shield);
    const GameValue tenth = Game_GetSlotOn(ship, V::stat_shieldmax) / 10.0;
    // The counter is the controller's l, not k, because both callers are in the middle of a loop
    // over k.
    ScriptValue& l = Game_Own(self, V::l);
    for (l = Game_Real(0); Game_Less(l, Game_Real(kPips)); l += 1) {
        // The comparison is strict. With a maximum of 50 a tenth is 5: a shield of 12 is above 0,
        // 5 and 10 and fills three pips, a shield of 10 fills two, and 0 fills none.
        const int32_t pip = Game_Greater(shield, GameValue(tenth * l)) ? 1 : 0;
        const double px = x + 5 * Game_Number(l);
        // Without tinted the tint argument has no effect.
        if (tinted)
            BattleDraw_SpriteExt(self, BattleSprite::ShieldPip, pip, px, y, 1, tint, 1);
        else
            BattleDraw_Sprite(self, BattleSprite::ShieldPip, pip, px, y);
    }
}

void EnemyRows(CInstance* self, CInstance* other, const Layout& l, double ec, GameFrame& frame)
{
    const GameValue enemies = Game_Own(self, V::enemies);
    ScriptValue& k = Game_Own(self, V::k);
    for (k = Game_Real(0); Game_Less(k, Game_ListSize(self, other, enemies)); k += 1) {
        frame.Line(80);
        const GameValue u = Game_ListAt(self, other, enemies, k);
        const GameValue idx = IndexIn(self, other, Game_Own(self, V::everyone), u);
        const double ex = l.x0 + 2 * l.t;
        // Rows start just under one tile below the panel's top, ec. The step is 24 fixed pixels
        // while the panel grows by 1.5 tiles per enemy, which match at a tile of 16 pixels.
        const double ey = l.y0 + ec * l.t + l.t - 2 + 24 * Game_Number(k);
        // The slide is added here and subtracted in PartyRows, so on either side the acting ship's
        // badge and name move towards the middle while its gauge stays put.
        const double slide = SlideOf(self, idx);
        if (Game_Greater(idx, Game_Real(-1)))
            BattleDraw_Sprite(self, BattleSprite::Badge, Game_Int(idx), ex + slide, ey);
        BattleDraw_Text(self, other, ex + slide + 8, ey, Game_GetSlotOn(u, V::name));
        frame.Line(86);
        BattleDraw_Sprite(self, BattleSprite::Icons, BattleIcon::Shield, ex + 10, ey + 10);
        BattleDraw_Text(self, other, ex + 20, ey + 10, "-");
        ShieldGauge(self, u, ex + 26, ey + 11, GameColour::White, false);
    }
}

void PartyRows(CInstance* self, CInstance* other, const Layout& l, double pc, GameFrame& frame)
{
    // The party list belongs to the game manager, whereas the enemies list is the controller's
    // own.
    const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
    ScriptValue& k = Game_Own(self, V::k);
    for (k = Game_Real(0); Game_Less(k, Game_ListSize(self, other, party)); k += 1) {
        frame.Line(100);
        DrawSetHAlignDirect(0);
        const GameValue u = Game_ListAt(self, other, party, k);
        const GameValue idx = IndexIn(self, other, Game_Own(self, V::everyone), u);
        const double px = l.x0 + l.w - 12 * l.t;
        const double py = l.y0 + pc * l.t + l.t + 4 + 30 * Game_Number(k);
        // The acting ship's row is dimmed. The tint goes to the text through the draw colour and
        // to each sprite as an argument. When actor is -1, as kill_unit leaves it for a lost
        // actor, no row matches.
        const double tint = Game_Equal(u, Game_Own(self, V::actor)) ? GameColour::DarkGrey : GameColour::White;
        BattleDraw_Colour(self, other, tint);
        const double slide = SlideOf(self, idx);
        if (Game_Greater(idx, Game_Real(-1)))
            BattleDraw_SpriteExt(self, BattleSprite::Badge, Game_Int(idx), px - slide + 10, py, 1, tint, 1);
        BattleDraw_Text(self, other, px - slide + 18, py, Game_GetSlotOn(u, V::name));
        frame.Line(108);
        BattleDraw_SpriteExt(self, BattleSprite::Icons, BattleIcon::Shield, px + 20, py + 10, 1, tint, 1);
        BattleDraw_Text(self, other, px + 30, py + 10, "-");
        ShieldGauge(self, u, px + 36, py + 11, tint, true);
        frame.Line(112);
        BattleDraw_SpriteExt(self, BattleSprite::Icons, BattleIcon::Energy, px + 128, py + 10, 1, tint, 1);
        // The value begins as text, so += appends to it: 3 and 5 become "3/5" rather than a sum.
        GameValue energy = Game_Text(self, other, Game_GetSlotOn(u, V::stat_energy));
        energy += "/";
        energy += Game_Text(self, other, Game_GetSlotOn(u, V::stat_energymax));
        BattleDraw_Text(self, other, px + 138, py + 10, energy);
        frame.Line(115);
        BattleDraw_SpriteExt(self, BattleSprite::Icons, BattleIcon::Crew, px + 96, py + 10, 1, tint, 1);
        BattleDraw_Text(self, other, px + 106, py + 10, Game_GetSlotOn(u, V::stat_crew));
        // The status icons in their order, each shown while its state holds.
        frame.Line(118);
        // An entry's position is also its frame in the Status sprite, so the order must not
        // change. Evasion counts when below 1, and buff_covered when above -1; the others are
        // plain flags.
        const bool states[] = {
            Game_Less(Game_GetSlotOn(u, V::buff_evasion), Game_Real(1)),
            Game_True(Game_GetSlotOn(u, V::buff_flanked)),
            Game_True(Game_GetSlotOn(u, V::buff_cover)),
            Game_Greater(Game_GetSlotOn(u, V::buff_covered), Game_Real(-1)),
            Game_True(Game_GetSlotOn(u, V::buff_noshield)),
            Game_True(Game_GetSlotOn(u, V::buff_noprojectile)),
        };
        // Only a shown icon advances b, so the icons close up: if just entries 1 and 3 hold, they
        // stand at px + 112 and px + 120.
        double b = 0;
        for (int32_t icon = 0; icon < 6; ++icon) {
            if (!states[icon])
                continue;
            BattleDraw_SpriteExt(self, BattleSprite::Status, icon, px + 112 + b, py, 1, tint, 1);
            b += 8;
        }
    }
}

void FleetPanels(CInstance* self, CInstance* other, const Layout& l, GameFrame& frame)
{
    const double t = l.t;
    const double enemies = Game_Number(Game_ListSize(self, other, Game_Own(self, V::enemies)));
    const double partySize = Game_Number(Game_ListSize(self, other, Game_GetSlotOn(Game_Global(V::gm), V::party)));
    // Tops in tiles, smaller being higher. Four enemies give 14.5, six give 11.5; four party ships
    // give 12.5, two give 16.5. An empty fleet gives 20.5 on either side, still a panel one tile
    // high.
    const double ec = 14.5 - 1.5 * (enemies - 4);
    const double pc = 12.5 - 2 * (partySize - 4);
    // The two bodies come first, then their title tabs, each starting half a tile above its body
    // and reaching one tile into it.
    const struct {
        double x1, y1, x2, y2;
    } kBoxes[] = {
        {l.x0 + t, l.y0 + ec * t, l.x0 + 8 * t, l.y0 + 21.5 * t},
        {l.x0 + l.w - 13 * t, l.y0 + pc * t, l.x0 + l.w - t, l.y0 + 21.5 * t},
        {l.x0 + t, l.y0 + ec * t - t / 2, l.x0 + 5 * t, l.y0 + ec * t + t},
        {l.x0 + l.w - 13 * t, l.y0 + pc * t - t / 2, l.x0 + l.w - 9 * t, l.y0 + pc * t + t},
    };
    frame.Line(60);
    BattleDraw_Colour(self, other, GameColour::White);
    for (const auto& box : kBoxes)
        BattleDraw_RoundRect(self, other, box.x1, box.y1, box.x2, box.y2);
    for (const auto& box : kBoxes)
        BattleDraw_Inset(self, other, box.x1, box.y1, box.x2, box.y2);
    frame.Line(70);
    DrawSetHAlignDirect(0);
    BattleDraw_Colour(self, other, GameColour::White);
    BattleDraw_Sprite(self, BattleSprite::Icons, BattleIcon::Enemies, l.x0 + 1.5 * t, l.y0 + ec * t - t / 2 + 5);
    BattleDraw_Text(self, other, l.x0 + 1.5 * t + 13, l.y0 + ec * t - t / 2 + 5, "Enemies");
    BattleDraw_Sprite(self, BattleSprite::Icons, BattleIcon::Party, l.x0 + l.w - 12.5 * t + 3,
                      l.y0 + pc * t - t / 2 + 5);
    BattleDraw_Text(self, other, l.x0 + l.w - 12.5 * t + 16, l.y0 + pc * t - t / 2 + 5, "Party");
    // The rows come after the boxes so that they lie on top, and take the same ec and pc so that
    // they move with their panel's top.
    EnemyRows(self, other, l, ec, frame);
    PartyRows(self, other, l, pc, frame);
}

}  // namespace

// Runs after Ships in the draw event, so the slides and flips read here are already those of the
// current frame.
void Battle_DrawPanels(CInstance* self, CInstance* other)
{
    GameFrame frame("Battle_DrawPanels");
    const Layout layout = LayoutOf(self);
    TurnOrder(self, other, layout, frame);
    FleetPanels(self, other, layout, frame);
}
