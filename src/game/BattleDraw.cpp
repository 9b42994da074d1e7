// The battle screen's shared drawing calls (see BattleDraw.h).
#include "game/BattleDraw.h"

#include "draw/GraphicsDirect.h"
#include "game/GameCode.h"

namespace B = GameBuiltin;

// The draw colour is shared state that stays in force for later text and shapes, so whoever
// changes it for one item has to set it back afterwards.
void BattleDraw_Colour(CInstance* self, CInstance* other, double colour)
{
    Game_Call(self, other, B::draw_set_colour, {Game_Real(colour)});
}

void BattleDraw_Text(CInstance* self, CInstance* other, double x, double y, const ScriptValue& value)
{
    Game_Call(self, other, B::draw_text, {Game_Real(x), Game_Real(y), GameValue(value)});
}

void BattleDraw_Text(CInstance* self, CInstance* other, double x, double y, const char* text)
{
    BattleDraw_Text(self, other, x, y, Game_String(text));
}

void BattleDraw_Sprite(CInstance* self, int32_t sprite, int32_t frame, double x, double y)
{
    DrawSpriteDirect(self, sprite, frame, static_cast<float>(x), static_cast<float>(y));
}

// The vertical scale is fixed at 1 and the rotation at 0, so a negative xScale mirrors the sprite
// without tilting or stretching it.
void BattleDraw_SpriteExt(CInstance* self, int32_t sprite, int32_t frame, double x, double y, double xScale,
                          double colour, double alpha)
{
    DrawSpriteExtDirect(self, sprite, frame, static_cast<float>(x), static_cast<float>(y), static_cast<float>(xScale),
                        1.0f, 0.0f, static_cast<int32_t>(colour), static_cast<float>(alpha));
}

void BattleDraw_RoundRect(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2)
{
    // The closing 0 is the outline flag; switched off, it gives a filled shape.
    Game_Call(self, other, B::draw_roundrect,
              {Game_Real(x1), Game_Real(y1), Game_Real(x2), Game_Real(y2), Game_Real(0)});
}

// Corners at 10 and 50 become 12 and 48. The draw colour is left black, so callers must pick
// another before writing text on the box.
void BattleDraw_Inset(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2)
{
    BattleDraw_Colour(self, other, GameColour::Black);
    BattleDraw_RoundRect(self, other, x1 + 2, y1 + 2, x2 - 2, y2 - 2);
}

void BattleDraw_FramedBox(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2)
{
    // White has to go first: the smaller black shape then covers all but a rim of 2 pixels.
    BattleDraw_Colour(self, other, GameColour::White);
    BattleDraw_RoundRect(self, other, x1, y1, x2, y2);
    BattleDraw_Inset(self, other, x1, y1, x2, y2);
}
