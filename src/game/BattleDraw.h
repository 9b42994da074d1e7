// The drawing calls the battle screen's three layers share: the draw
// colour, text, sprites and the framed boxes (a white round rectangle with
// a black one 2 pixels inside it), all in room coordinates. Positions are
// script numbers and reach the renderer as floats.
#pragma once

#include <cstdint>

class CInstance;
struct ScriptValue;

// The battle interface's sprites.
namespace BattleSprite {
constexpr int32_t Starfield = 44;
constexpr int32_t TargetMarker = 10;
constexpr int32_t ShieldPip = 12;
constexpr int32_t Icons = 13;
constexpr int32_t Status = 14;
constexpr int32_t Badge = 15;
}  // namespace BattleSprite

// Frames of the icon sprite.
namespace BattleIcon {
enum : int32_t {
    Shield = 0,
    Energy = 1,
    Crew = 2,
    Party = 4,
    Enemies = 5,
    Cursor = 8,
    Queued = 9,
    SystemOpen = 10,
    SystemQueued = 11,
};
}

void BattleDraw_Colour(CInstance* self, CInstance* other, double colour);
void BattleDraw_Text(CInstance* self, CInstance* other, double x, double y, const ScriptValue& value);
void BattleDraw_Text(CInstance* self, CInstance* other, double x, double y, const char* text);
// A sprite's frame untransformed; a negative frame stands for self's image
// index, as the sprite drawing has it.
void BattleDraw_Sprite(CInstance* self, int32_t sprite, int32_t frame, double x, double y);
// The same scaled horizontally, tinted and faded.
void BattleDraw_SpriteExt(CInstance* self, int32_t sprite, int32_t frame, double x, double y, double xScale,
                          double colour, double alpha);
// A filled round rectangle in the draw colour.
void BattleDraw_RoundRect(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2);
// The white box, then the black one inset by 2 pixels.
void BattleDraw_FramedBox(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2);
// The same for the black part alone.
void BattleDraw_Inset(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2);
