// The drawing actions of sprites, backgrounds, transformed text, gradients,
// the health bar and the lives as images (see ActionFunctions.h).
#include "platform/ActionFunctions.h"

#include <cstdint>

#include "console/Console.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "draw/DrawPrimitives.h"
#include "draw/DrawSprite.h"
#include "draw/GraphicsHelpers.h"
#include "draw/Text.h"
#include "instance/Instance.h"
#include "platform/InputQuery.h"
#include "render/Colour.h"
#include "vm/BuiltinApi.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"

namespace {

using Args = ScriptValue*;

// Reads the sprite, a point and a frame. A missing sprite is reported and nothing is drawn,
// whereas F_ActionDrawLifeImages passes over one silently.
void F_ActionDrawSprite(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 4))
        return;
    CSprite* sprite = Sprite_Get(GetArgInt32(args, 0));
    if (sprite == nullptr) {
        ReportRuntimeError("Trying to draw a non-existing sprite.", false);
        return;
    }
    float x = 0, y = 0;
    Action_RelPoint(self, args, 1, &x, &y);
    // The frame asked for is resolved against the calling instance before drawing, not passed
    // straight on.
    const int32_t frame = DrawSprite_FrameFor(self, GetArgInt32(args, 3));
    sprite->DrawExt(static_cast<float>(frame), x, y, 1.0f, 1.0f, 0.0f, COLOUR_WHITE, 1.0f);
}

// Over the whole room, tiled both ways or drawn once. Games of the second
// runtime keep their backgrounds as sprites.
void F_ActionDrawBackground(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 4))
        return;
    const int32_t index = GetArgInt32(args, 0);
    // Just one of the two tables is consulted, depending on the runtime, so at most one pointer is
    // set and the draw below has a single candidate.
    CSprite* sprite = g_IsVersion2Runtime ? Sprite_Get(index) : nullptr;
    CBackground* background = g_IsVersion2Runtime ? nullptr : Background_Get(index);
    if (sprite == nullptr && background == nullptr) {
        ReportRuntimeError("Trying to draw a non-existing background.", false);
        return;
    }
    float x = 0, y = 0;
    Action_RelPoint(self, args, 1, &x, &y);
    // One argument governs both directions, and any value above zero turns tiling on.
    const bool tiled = GetArgReal(args, 3) > 0;
    const float width = GraphicsHelpers_RoomWidth();
    const float height = GraphicsHelpers_RoomHeight();
    if (sprite != nullptr)
        sprite->DrawTiled(0, x, y, 1.0f, 1.0f, tiled, tiled, 0.0f, 0.0f, width, height, COLOUR_WHITE, 1.0f);
    else
        background->DrawTiled(x, y, 1.0f, 1.0f, tiled, tiled, 0.0f, 0.0f, width, height, COLOUR_WHITE, 1.0f);
}

void F_ActionDrawTextTransformed(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 6))
        return;
    float x = 0, y = 0;
    Action_RelPoint(self, args, 1, &x, &y);
    // The prepared text belongs to this function. It must stay alive through the draw call and be
    // freed once afterwards.
    char* text = Dialog_PreparedText(&args[0]);
    Text_DrawTransformed(x, y, text, -1, -1, GetArgRealAsFloat(args, 3), GetArgRealAsFloat(args, 4),
                         GetArgRealAsFloat(args, 5));
    MemFree(text);
}

// A filled rectangle from colour 1 to colour 2, left to right or top to
// bottom.
template <bool horizontal>
void F_ActionDrawGradient(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 6))
        return;
    float x1, y1, x2, y2;
    Action_Corners(self, args, &x1, &y1, &x2, &y2);
    const uint32_t c1 = GetArgUInt32(args, 4);
    const uint32_t c2 = GetArgUInt32(args, 5);
    // The colours go round the rectangle corner by corner, so the first and fourth share the left
    // side and the first two share the top. Horizontal therefore passes c1, c2, c2, c1 and
    // vertical c1, c1, c2, c2.
    if (horizontal)
        Draw_RectangleColour(x1, y1, x2, y2, c1, c2, c2, c1, false);
    else
        Draw_RectangleColour(x1, y1, x2, y2, c1, c1, c2, c2, false);
}

void F_ActionDrawEllipseGradient(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 6))
        return;
    float x1, y1, x2, y2;
    // The corners use up arguments 0 to 3, which leaves 4 and 5 for the colours.
    Action_Corners(self, args, &x1, &y1, &x2, &y2);
    Draw_EllipseColour(x1, y1, x2, y2, GetArgUInt32(args, 4), GetArgUInt32(args, 5), false);
}

// Shared by two choice lists with different offsets: BackColour starts it at choice 1, BarColours
// at choice 2. Reordering the entries changes both lists.
constexpr uint32_t kPlainColours[16] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x008000, 0x008080, 0x800000,
                                        0x800080, 0x808000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

// The back colour list: 1..16 the plain colours, anything else black.
uint32_t BackColour(int32_t choice)
{
    return choice >= 1 && choice <= 16 ? kPlainColours[choice - 1] : 0x000000;
}

// The bar's minimum, middle and maximum colours: red, yellow, green; black,
// grey, white; or from 2 to 17 one plain colour.
void BarColours(int32_t choice, uint32_t colours[3])
{
    static const uint32_t kRamps[2][3] = {{0x0000FF, 0x00FFFF, 0x00FF00}, {0x000000, 0x808080, 0xFFFFFF}};
    for (int i = 0; i < 3; ++i) {
        // Choices 0 and 1 select a ramp. A plain choice fills all three entries alike, so the bar
        // does not change colour with health: choice 5 takes kPlainColours[3] three times. Choices
        // outside 0 to 17 give black.
        if (choice == 0 || choice == 1)
            colours[i] = kRamps[choice][i];
        else
            colours[i] = choice >= 2 && choice <= 17 ? kPlainColours[choice - 2] : 0x000000;
    }
}

void F_ActionDrawHealth(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 6))
        return;
    float x1, y1, x2, y2;
    Action_Corners(self, args, &x1, &y1, &x2, &y2);
    const int32_t back = GetArgInt32(args, 4);
    uint32_t bar[3];
    BarColours(GetArgInt32(args, 5), bar);
    // The back choice is used twice, for the colour and for the flag that is true from 1 upwards.
    // Choice 0 thus passes black with the flag off, while 20 passes black with it on.
    Draw_Healthbar(x1, y1, x2, y2, static_cast<float>(Health), BackColour(back), bar[0], bar[1], bar[2], 0, back >= 1,
                   true);
}

void F_ActionDrawLifeImages(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3))
        return;
    CSprite* sprite = Sprite_Get(GetArgInt32(args, 2));
    if (sprite == nullptr)
        return;
    float x = 0, y = 0;
    // The point comes first in this action and the sprite last, hence index 0 here and 2 above.
    Action_RelPoint(self, args, 0, &x, &y);
    // Images stand one sprite width apart: three lives of a 16 pixel sprite are drawn at x, x + 16
    // and x + 32. Zero or negative lives draw nothing.
    for (int32_t i = 0; i < Lives; ++i)
        sprite->Draw(0, x + static_cast<float>(i * sprite->width), y);
}

}  // namespace

void ActionDrawing_Register()
{
    // The first number of each row matches the argument count its function checks for, so the two
    // have to be changed together.
    static const BuiltinRow kRows[] = {
        {"action_draw_sprite", F_ActionDrawSprite, 4, 0},
        {"action_draw_background", F_ActionDrawBackground, 4, 0},
        {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6, 1},
        {"action_draw_gradient_hor", F_ActionDrawGradient<true>, 6, 1},
        {"action_draw_gradient_vert", F_ActionDrawGradient<false>, 6, 1},
        {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6, 1},
        {"action_draw_health", F_ActionDrawHealth, 6, 0},
        {"action_draw_life_images", F_ActionDrawLifeImages, 3, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
