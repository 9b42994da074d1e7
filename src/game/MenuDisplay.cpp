// The menu's picture on the GUI layer: the title, one column panel per page
// side by side (the Options page with its three sliders, then each party
// ship with its picture, name, stats and fitted modules by system), the page
// cursor gliding to the current page and, while a slot is being refitted,
// the popup of spare modules with a detail box for the highlighted one.
//
// Everything is worked out afresh each frame from the menu's state, the
// party and the spare lists; the only thing kept is the page cursor's x
// (selector_position). Every y holds the menu's yy, so the whole picture
// slides with it; every column x holds xx.
#include <cmath>

#include "draw/DrawPrimitives.h"
#include "draw/GraphicsDirect.h"
#include "ds/MathFunctions.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameRoutines.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace V = GameVar;

namespace {

constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignCentre = 1;
constexpr int32_t kAlignRight = 2;
constexpr int32_t kBarSprite = 5;
constexpr int32_t kKnobSprite = 6;
constexpr int32_t kOptionCursorSprite = 7;
constexpr int32_t kPageCursorSprite = 8;
constexpr int32_t kIconSprite = 13;
// Frames of kIconSprite, the sprite whose frames 0 to 2 serve as the stat icons in DrawStats, so a
// change to that sprite's frame order touches both places.
constexpr int32_t kSlotMarkerFrame = 6;
constexpr int32_t kSelectedSlotFrame = 7;
constexpr int32_t kPopupMarkerFrame = 8;
// The fill of a bar at level 1, in pixels.
constexpr double kBarLength = 59;
// Line height of the module lists and popup rows.
constexpr double kLine = 8;

// Layout is worked out in double and narrowed here, at the last moment, because the direct drawing
// functions are handed float coordinates.
float F(double value)
{
    return static_cast<float>(value);
}

// The colour is drawing state that lasts beyond the call. Helpers below leave black or white
// behind, so whoever draws next must set the colour it needs first.
void Colour(CInstance* self, CInstance* other, double colour)
{
    Game_Call(self, other, B::draw_set_colour, {Game_Real(colour)});
}

void MenuDisplayText(CInstance* self, CInstance* other, double x, double y, const ScriptValue& text)
{
    Game_Call(self, other, B::draw_text, {Game_Real(x), Game_Real(y), GameValue(text)});
}

// The final 0 is the outline flag, so the rectangle is filled. A frame is therefore made of two
// calls: a white rectangle, then a smaller black one inside it that leaves just the border
// showing.
void RoundRect(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2)
{
    Game_Call(self, other, B::draw_roundrect,
              {Game_Real(x1), Game_Real(y1), Game_Real(x2), Game_Real(y2), Game_Real(0)});
}

void Sprite(CInstance* self, int32_t sprite, int32_t frame, double x, double y)
{
    DrawSpriteDirect(self, sprite, frame, F(x), F(y));
}

// A white highlight bar (alpha 1 around it) after which text is black.
void Highlight(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2)
{
    // The bar takes whatever colour is current, so callers set white beforehand. They must also
    // set white again after the text on the bar, or the following rows would be drawn in black.
    Draw_SetAlpha(1);
    Draw_Rectangle(F(x1), F(y1), F(x2), F(y2), false);
    Draw_SetAlpha(1);
    Colour(self, other, GameColour::Black);
}

// A bar's frame and its fill, 59 pixels at current equal to maximum (not
// clamped).
void MenuDisplayBar(CInstance* self, double textX, double y, double current, double maximum)
{
    // The fill starts 2 pixels inside the frame sprite. With current 30 and maximum 60 it is 59 *
    // 30 / 60 = 29.5 pixels long and runs from textX + 2 to textX + 31.5.
    Sprite(self, kBarSprite, 0, textX, y + 8);
    Draw_Rectangle(F(textX + 2), F(y + 10), F(textX + 2 + kBarLength * current / maximum), F(y + 11), false);
}

// Field `field` of the module record of an id.
GameValue ModuleText(CInstance* self, CInstance* other, const ScriptValue& id, int32_t field)
{
    // Each call builds a complete record just to take one field from it. Code that needs two
    // fields of one module, such as the detail box in DrawPopup, fetches the record once itself.
    GameValue record = Game_RunScript(vtl_Script_get_module, self, other, {GameValue(id)});
    return GameValue(record[field]);
}

// The spare list of the selected system.
GameValue MenuDisplaySpareList(CInstance* self)
{
    // The inventory holds one list per system, so module_selection must be a system index here. On
    // the Options page the same variable numbers the sliders instead, and this list has no meaning
    // there.
    GameValue lists = Game_GetSlotOn(Game_Global(V::gm), V::inventory);
    return GameValue(lists[Game_Int(Game_Own(self, V::module_selection))]);
}

// The geometry of one page, filled in by the draw event before any page function runs. Everything
// on a page is placed relative to these values, so the page functions need not know how many
// columns there are.
struct Column {
    // Page number: -1 is the Options page, and 0 upwards is the ship's index in the party list. It
    // is compared directly with ship_selected.
    double i;
    // Half the column's width; the column spans x - half to x + half.
    double half;
    double x;
    double top;
    double textX;
};

// Where the anchors of the popup and of the detail box come to lie.
struct Anchors {
    // Set by DrawModules when it reaches the selected slot with the popup open, which is why the
    // pages must be drawn before DrawPopup reads them.
    double popupX = 0;
    double popupY = 0;
    // Set by DrawOptionsPage in each frame: the column's centre and a y below the last slider,
    // from which the detail box is measured.
    double optionsX = 0;
    double optionsY = 0;
};

void DrawPanel(CInstance* self, CInstance* other, const Column& c, double yy, double tile, double height)
{
    // The page counts as entered when it is the selected one and submenu is on. Merely being
    // selected moves the page cursor to it but keeps the thin grey frame.
    const bool inside =
        Game_Equal(Game_Real(c.i), Game_Own(self, V::ship_selected)) && Game_True(Game_Own(self, V::submenu));
    // Border thickness. With half = 50 the outer rectangle spans x - 49 to x + 49; on an entered
    // page the black one spans x - 44 to x + 44, leaving 5 pixels of white on each side.
    const double frameWidth = inside ? 5 : 2;
    Colour(self, other, inside ? GameColour::White : GameColour::DarkGrey);
    RoundRect(self, other, c.x - c.half + 1, yy + tile, c.x + c.half - 1, yy + height - tile);
    Colour(self, other, GameColour::Black);
    RoundRect(self, other, c.x - c.half + 1 + frameWidth, yy + tile + frameWidth, c.x + c.half - 1 - frameWidth,
              yy + height - tile - frameWidth);
}

// The page cursor glides half the remaining way each frame and snaps on
// within a pixel; inside the page it sits 8 pixels further in.
void DrawPageCursor(CInstance* self, CInstance* other, const Column& c, double yy, double tile, double height)
{
    // A reference into the instance, so the assignments below persist to the next frame. A copy
    // would make the cursor start from the same place each time.
    ScriptValue& position = Game_Own(self, V::selector_position);
    // A position of -1 means the cursor has not been placed yet, so it jumps straight to the page
    // instead of gliding in. The one-pixel test ends the glide, which halving alone would only
    // approach: from 100 towards 180 it goes 140, 160, 170, 175, 177.5, 178.75, 179.375, and then
    // lands on 180.
    if (Game_Equal(position, Game_Real(-1)) ||
        Game_Less(Game_Real(Direct_abs(Game_Number(position) - c.x)), Game_Real(1)))
        position = Game_Real(c.x);
    else
        position = Game_Call(self, other, B::lerp, {GameValue(position), Game_Real(c.x), Game_Real(0.5)});
    // Added to the upper sprite's y and subtracted from the lower one's, so both close in on the
    // page's content once it is entered.
    const double inset = Game_True(Game_Own(self, V::submenu)) ? 8 : 0;
    Sprite(self, kPageCursorSprite, 0, Game_Number(position), yy + 2 + inset);
    Sprite(self, kPageCursorSprite, 1, Game_Number(position), yy + height - 2 * tile - inset);
}

void DrawOptionsPage(CInstance* self, CInstance* other, const Column& c, double yy, double tile, Anchors& anchors)
{
    // Relies on the centre alignment set for the menu title. That holds because this page is drawn
    // first, before any page has switched to left or right alignment.
    MenuDisplayText(self, other, c.x, yy + 3 * tile, Game_String("Options"));
    anchors.optionsX = c.x;
    const bool inside =
        Game_Equal(Game_Own(self, V::ship_selected), Game_Real(-1)) && Game_True(Game_Own(self, V::submenu));
    if (inside) {
        // The sliders sit 2 tiles apart, at 2, 4 and 6 tiles below top, and the cursor is drawn
        // one tile above its row: selection 0 gives top + tile, selection 1 gives top + 3 * tile,
        // selection 2 gives top + 5 * tile.
        const double y = c.top + tile + 2 * tile * Game_Number(Game_Own(self, V::module_selection));
        Sprite(self, kOptionCursorSprite, 0, c.x - c.half + 8, y);
        Sprite(self, kOptionCursorSprite, 1, c.x + c.half - tile - 8, y);
    }
    DrawSetHAlignDirect(kAlignLeft);
    // Zoom is stored as an absolute value, so it is divided by its maximum to get a level. The two
    // audio values are used as levels directly: 0.5 fills 29.5 pixels.
    const double zoom = kBarLength * Game_Number(Game_Global(V::current_zoom)) / Game_Number(Game_Global(V::max_zoom));
    // The order of the rows is the numbering that module_selection uses on this page. Moving a row
    // means changing the menu's handling of that number as well.
    const struct {
        const char* label;
        double row;
        double fill;
    } kRows[] = {
        {"Sounds", 2, kBarLength * Game_Number(Game_Own(self, V::display_audio_sound))},
        {"Music", 4, kBarLength * Game_Number(Game_Own(self, V::display_audio_music))},
        {"Zoom", 6, zoom},
    };
    const bool knobs =
        Game_Equal(Game_Own(self, V::unit_selected), Game_Real(-1)) && Game_True(Game_Own(self, V::submenu));
    for (int32_t index = 0; index < 3; ++index) {
        // The label goes 8 pixels above this y and the bar 8 pixels below it, so one slider takes
        // 16 pixels from its label's top to its bar's top.
        const double y = c.top + tile * kRows[index].row;
        MenuDisplayText(self, other, c.textX, y - 8, Game_String(kRows[index].label));
        Sprite(self, kBarSprite, 0, c.textX, y + 8);
        Draw_Rectangle(F(c.textX + 2), F(y + 10), F(c.textX + 2 + kRows[index].fill), F(y + 11), false);
        if (knobs && Game_Equal(Game_Own(self, V::module_selection), Game_Real(index)))
            Sprite(self, kKnobSprite, 0, c.textX + 2 + kRows[index].fill, y + 6);
    }
    // Two tiles below the last slider's row. The detail box begins one more tile down, which keeps
    // it clear of the sliders.
    anchors.optionsY = c.top + 8 * tile;
}

// Draws three rows, one tile apart, from 2 to 4 tiles below top. DrawModules starts at 5.5 tiles,
// so a fourth row here would run into the first module header.
void DrawStats(CInstance* self, CInstance* other, const Column& c, double tile, const ScriptValue& ship)
{
    const struct {
        int32_t icon;
        const char* label;
        int32_t current;
        int32_t maximum;  // -1: no maximum and no bar
    } kRows[] = {
        {0, "Shields", V::stat_shield, V::stat_shieldmax},
        {1, "Energy", V::stat_energy, V::stat_energymax},
        {2, "Crew", V::stat_crew, -1},
    };
    double row = 2;
    for (const auto& stat : kRows) {
        const double y = c.top + tile * row;
        row += 1;
        Sprite(self, kIconSprite, stat.icon, c.textX - 10, y);
        DrawSetHAlignDirect(kAlignLeft);
        MenuDisplayText(self, other, c.textX, y, Game_String(stat.label));
        // The label starts at textX and the value ends at textX + 4 * tile, so numbers of
        // different lengths line up on their right edge. The alignment has to be switched twice
        // per row for this.
        DrawSetHAlignDirect(kAlignRight);
        const GameValue current = Game_GetSlotOn(ship, stat.current);
        // Both numbers go through string first, so that + joins text. A current of 30 and a
        // maximum of 60 come out as "30/60".
        GameValue value = Game_Call(self, other, B::string, {current});
        if (stat.maximum < 0) {
            MenuDisplayText(self, other, c.textX + 4 * tile, y, value);
            continue;
        }
        const GameValue maximum = Game_GetSlotOn(ship, stat.maximum);
        value = GameValue(value + Game_String("/"));
        value = GameValue(value + Game_Call(self, other, B::string, {maximum}));
        MenuDisplayText(self, other, c.textX + 4 * tile, y, value);
        MenuDisplayBar(self, c.textX, y, Game_Number(current), Game_Number(maximum));
    }
}

// The fitted modules by system: a header per system (highlighted when it is
// the selected row of the current page), then one line per slot, the
// selected slot highlighted at levels 2 and 3 and the slots above it marked.
void DrawModules(CInstance* self, CInstance* other, const Column& c, double tile, const ScriptValue& ship,
                 Anchors& anchors)
{
    GameValue modules = Game_GetSlotOn(ship, V::module);
    const bool page =
        Game_Equal(Game_Own(self, V::ship_selected), Game_Real(c.i)) && Game_True(Game_Own(self, V::submenu));
    // Slot markers need both submenu flags: with submenu alone, the system headers are being
    // chosen and no slot is highlighted yet.
    const bool slots = page && Game_True(Game_Own(self, V::submenu2));
    double line = 0;
    double headerY = 0;
    for (double k = 0; Game_Less(Game_Real(k), Game_Call(self, other, B::array_length_1d, {modules})); k += 1) {
        double lineY = c.top + 5.5 * tile + kLine * line;
        DrawSetHAlignDirect(kAlignLeft);
        Colour(self, other, GameColour::White);
        const bool system = page && Game_Equal(Game_Own(self, V::module_selection), Game_Real(k));
        if (system)
            Highlight(self, other, c.x - c.half + tile, lineY - 1, c.x + c.half - tile, lineY + 8);
        const GameValue name = Game_RunScript(vtl_Script_get_name, self, other, {Game_Real(k)});
        MenuDisplayText(self, other, c.textX, lineY, GameValue(name + Game_String(" modules")));
        // Kept because lineY is reused for the slots below. The popup hangs from the header, so it
        // stays in place whichever slot of the system is selected.
        headerY = lineY;
        line += 1;
        Colour(self, other, GameColour::White);
        const GameValue list = GameValue(modules[static_cast<int32_t>(k)]);
        for (double m = 0; Game_Less(Game_Real(m), Game_ListSize(self, other, list)); m += 1) {
            lineY = c.top + 5.5 * tile + kLine * line;
            const GameValue moduleName =
                ModuleText(self, other, Game_ListAt(self, other, list, Game_Real(m)), ModuleField::name);
            Colour(self, other, GameColour::White);
            const GameValue subselect = Game_Own(self, V::module_subselect);
            const double markerX = c.x - c.half + 1.5 * tile - 8;
            // With module_subselect at 2, slots 0 and 1 get the plain marker, slot 2 gets the
            // highlight and its own marker, and later slots get none. The system test matters too,
            // or the same slot number would light up under each header.
            if (slots && system && Game_Equal(subselect, Game_Real(m))) {
                Highlight(self, other, c.x - c.half + 1.5 * tile, lineY + 2, c.x + c.half - tile, lineY + 9);
                if (Game_True(Game_Own(self, V::module_popup))) {
                    // Half a tile left of the column's centre. DrawPopup lays out its frame and
                    // rows around this x with the column's own half width.
                    anchors.popupX = c.x - tile / 2;
                    anchors.popupY = headerY;
                }
                Sprite(self, kIconSprite, kSelectedSlotFrame, markerX, lineY + 2);
            } else if (slots && system && Game_Greater(subselect, Game_Real(m))) {
                Sprite(self, kIconSprite, kSlotMarkerFrame, markerX, lineY + 2);
            }
            MenuDisplayText(self, other, c.textX + 8, lineY + 2, moduleName);
            line += 1;
            // Undoes the black that Highlight leaves for the name, before the next row or header
            // is drawn.
            Colour(self, other, GameColour::White);
        }
        line += 1;
    }
}

void DrawShipPage(CInstance* self, CInstance* other, const Column& c, double tile, Anchors& anchors)
{
    const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
    const GameValue ship = Game_ListAt(self, other, party, Game_Real(c.i));
    // The previous page ended with left alignment from its module list, so centring must be
    // restored before this ship's name is drawn.
    DrawSetHAlignDirect(kAlignCentre);
    Sprite(self, Game_Int(Game_GetSlotOn(ship, V::sprite_battle)), 0, c.x, c.top);
    MenuDisplayText(self, other, c.x, c.top + tile, Game_GetSlotOn(ship, V::name));
    DrawStats(self, other, c, tile, ship);
    DrawModules(self, other, c, tile, ship, anchors);
}

// The popup of the selected system's spare modules under a "Remove" row,
// growing upwards from just above the system's header, and the detail box
// of the highlighted spare in the Options column.
void DrawPopup(CInstance* self, CInstance* other, const Anchors& anchors, double half, double tile)
{
    const GameValue spares = MenuDisplaySpareList(self);
    // One more than the number of spares, for the "Remove" row. With no spares the popup still has
    // that single row.
    const double count = Game_Number(Game_ListSize(self, other, spares)) + 1;
    const double x = anchors.popupX;
    // Chosen so that the lower edge, y + 2 * tile + kLine * count, is popupY - 2 whatever the
    // count. With tile 16 and three spares, count is 4 and the box reaches from popupY - 50 to
    // popupY - 2.
    const double y = anchors.popupY - (kLine * count + 2 * tile + 2);
    Colour(self, other, GameColour::White);
    RoundRect(self, other, x - half + 1 + tile, y + tile, x + half - 1, y + 2 * tile + kLine * count);
    Colour(self, other, GameColour::Black);
    RoundRect(self, other, x - half + 3 + tile, y + tile + 2, x + half - 3, y + 2 * tile + kLine * count - 2);

    const GameValue select = Game_Own(self, V::module_popup_select);
    // A selection of -1 stands for the "Remove" row, which has no module behind it, so no detail
    // box is drawn for it. From 0 upwards the selection is an index into the spare list.
    if (Game_Greater(select, Game_Real(-1))) {
        const double ox = anchors.optionsX;
        const double oy = anchors.optionsY;
        Colour(self, other, GameColour::White);
        RoundRect(self, other, ox - half + 1 + tile / 2, oy + tile, ox + half - 1 - tile / 2, oy + 9 * tile);
        Colour(self, other, GameColour::Black);
        RoundRect(self, other, ox - half + 3 + tile / 2, oy + tile + 2, ox + half - 3 - tile / 2, oy + 9 * tile - 2);
        const GameValue id = Game_Call(self, other, B::ds_list_find_value, {spares, select});
        GameValue record = Game_RunScript(vtl_Script_get_module, self, other, {id});
        Colour(self, other, GameColour::White);
        const double textX = std::floor(ox - half / 2) - tile / 2;
        const double width = half + 1.5 * tile;
        // The text wraps at width with 8 pixels between lines. The description starts 16 pixels
        // below the name, which leaves room for a name that takes two lines.
        Game_Call(self, other, B::draw_text_ext,
                  {Game_Real(textX), Game_Real(oy + 2 * tile - 4), GameValue(record[ModuleField::name]),
                   Game_Real(kLine), Game_Real(width)});
        Game_Call(self, other, B::draw_text_ext,
                  {Game_Real(textX), Game_Real(oy + 2 * tile + 12), GameValue(record[ModuleField::description]),
                   Game_Real(kLine), Game_Real(width)});
    }

    // Needed when the detail box was skipped: the colour is then still the black of the popup's
    // inner rectangle, and both the highlight and the text would be invisible on it.
    Colour(self, other, GameColour::White);
    for (double k = 0; k < count; k += 1) {
        const double rowY = y + 1.5 * tile + kLine * k;
        // Rows are numbered one ahead of the selection: row 0 is "Remove" (-1) and row 1 is spare
        // 0. The lookup of the row's name uses the same shift.
        if (Game_Equal(select, Game_Real(k - 1))) {
            Highlight(self, other, x - half + 2 * tile, rowY, x + half - tile, rowY + 7);
            Sprite(self, kIconSprite, kPopupMarkerFrame, x - half + 2 * tile - 8, rowY);
        }
        const GameValue text =
            k < 1 ? Game_String("Remove")
                  : ModuleText(self, other, Game_ListAt(self, other, spares, Game_Real(k - 1)), ModuleField::name);
        MenuDisplayText(self, other, std::floor(x - 1.5 * tile), rowY, text);
        Colour(self, other, GameColour::White);
    }
}

}  // namespace

// Order matters here: the pages fill in the anchors while they are drawn, and the popup comes last
// so that it both finds them set and lies on top of the columns.
void vtl_Object_oMenu_Draw_64(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oMenu_Draw_64");
    const double tile = Game_Number(Game_Global(V::tile));
    const double width = Game_Number(Game_Global(V::screen_w));
    const double height = Game_Number(Game_Global(V::screen_h));
    const double xx = Game_Number(Game_Own(self, V::xx));
    const double yy = Game_Number(Game_Own(self, V::yy));
    frame.Line(1);
    Colour(self, other, GameColour::White);
    DrawSetHAlignDirect(kAlignCentre);
    MenuDisplayText(self, other, width / 2, yy + 2 * tile, Game_String("Menu"));

    Anchors anchors;
    // Lives outside the loop because the popup is sized from it afterwards. The columns share one
    // width, so the value left by the last page suits whichever page the popup belongs to.
    double half = 0;
    const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
    // Starting at -1 puts the Options page in the leftmost column and lets i serve directly as the
    // party index for the ships.
    for (double i = -1; Game_Less(Game_Real(i), Game_ListSize(self, other, party)); i += 1) {
        frame.Line(10);
        // One tile is kept free at either side and the rest is shared by the ships and the Options
        // page. With width 480, tile 16 and three ships, a column is 448 / 4 = 112 wide, so the
        // centres lie at xx + 72, xx + 184, xx + 296 and xx + 408.
        const double columnWidth = (width - 2 * tile) / (Game_Number(Game_ListSize(self, other, party)) + 1);
        half = columnWidth / 2;
        Column c{i, half, 0, yy + tile + 3 * tile, 0};
        c.x = xx + tile + columnWidth * (i + 1) + half;
        c.textX = std::floor(c.x - 2 * tile);
        DrawPanel(self, other, c, yy, tile, height);
        // DrawPanel ends on black, so white has to be restored before the page's text and bars.
        Colour(self, other, GameColour::White);
        if (Game_Equal(Game_Real(i), Game_Own(self, V::ship_selected))) {
            frame.Line(20);
            DrawPageCursor(self, other, c, yy, tile, height);
        }
        if (i < 0) {
            frame.Line(30);
            DrawOptionsPage(self, other, c, yy, tile, anchors);
        } else {
            frame.Line(60);
            DrawShipPage(self, other, c, tile, anchors);
        }
    }
    if (Game_True(Game_Own(self, V::module_popup))) {
        frame.Line(100);
        DrawPopup(self, other, anchors, half, tile);
    }
}
