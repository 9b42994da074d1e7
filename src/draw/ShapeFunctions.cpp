// The shape, primitive, draw-state and colour built-ins (see
// ShapeFunctions.h).
#include "draw/ShapeFunctions.h"

#include <cstdint>

#include "data/Path.h"
#include "data/SkeletonSprite.h"
#include "data/VectorSprite.h"
#include "render/Colour.h"
#include "render/ColourHSV.h"
#include "draw/ColourRGB.h"
#include "draw/DrawPrimitives.h"
#include "render/DrawState.h"
#include "render/GraphicsState.h"
#include "vm/BuiltinApi.h"
#include "vm/MainLoop.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// ---- Shapes

void F_DrawPoint(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The built-ins below share this guard: with too few arguments they return without drawing or
    // reporting anything. The count is one more than the highest index read, so a new argument
    // means raising the guard and the number in the table row together.
    if (argCount < 2)
        return;
    Draw_Point(GetArgFloat(args, 0), GetArgFloat(args, 1));
}
void F_DrawPointColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // The colour is handed straight to the drawing call; this function does not set the current
    // draw colour first.
    Draw_PointColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgWord(args, 2));
}
void F_DrawLine(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    Draw_Line(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3));
}
// Two positions come first, then one colour for each end of the line, start before end.
void F_DrawLineColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    Draw_LineColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                    GetArgWord(args, 4), GetArgWord(args, 5));
}
// The width is the fifth argument, after both end points.
void F_DrawLineWidth(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    Draw_LineWidth(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                   GetArgFloat(args, 4));
}
// The width keeps index 4 and pushes the colours to 5 and 6, whereas F_DrawLineColour reads its
// colours from 4 and 5.
void F_DrawLineWidthColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    Draw_LineWidthColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                         GetArgFloat(args, 4), GetArgWord(args, 5), GetArgWord(args, 6));
}
// The outline flag is read as a truth, so 0.3 gives a filled rectangle and 1 an outlined one.
void F_DrawRectangle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    Draw_Rectangle(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                   GetArgBool(args, 4));
}
// One colour per corner sits between the coordinates and the outline flag, which is therefore
// last, at index 8.
void F_DrawRectangleColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 9)
        return;
    Draw_RectangleColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                         GetArgWord(args, 4), GetArgWord(args, 5), GetArgWord(args, 6), GetArgWord(args, 7),
                         GetArgBool(args, 8));
}
void F_DrawRoundRect(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    // Both corner radii are fixed at 10 here; F_DrawRoundRectExt calls the same routine with radii
    // taken from the script.
    Draw_RoundRect(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3), 10.0f, 10.0f,
                   GetArgBool(args, 4));
}
// As in the plain form the radii are fixed at 10, so the two colours follow the coordinates
// directly and the outline flag is at index 6.
void F_DrawRoundRectColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    Draw_RoundRectColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3), 10.0f,
                         10.0f, GetArgWord(args, 4), GetArgWord(args, 5), GetArgBool(args, 6));
}
// The outline here is a float tested above 0, not a truth above 0.5.
void F_DrawRoundRectExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    Draw_RoundRect(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                   GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6) > 0.0f);
}
void F_DrawRoundRectColourExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 9)
        return;
    Draw_RoundRectColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                         GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgWord(args, 6), GetArgWord(args, 7),
                         GetArgBool(args, 8));
}
// Three points take indices 0 to 5. The outline is a float compared with 0, so any positive value,
// even 0.3, asks for the outline.
void F_DrawTriangle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    Draw_Triangle(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                  GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6) > 0.0f);
}
// One colour per point follows the three points, in the same order. The outline is read as a
// truth, unlike in F_DrawTriangle, so 0.3 means filled here.
void F_DrawTriangleColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 10)
        return;
    Draw_TriangleColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                        GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgWord(args, 6), GetArgWord(args, 7),
                        GetArgWord(args, 8), GetArgBool(args, 9));
}
// No segment count is passed: how finely circles are drawn is separate state, set through
// F_DrawSetCirclePrecision.
void F_DrawCircle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    Draw_Circle(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgBool(args, 3));
}
// The first colour is for the centre and the second for the edge, with the outline flag after
// both.
void F_DrawCircleColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    Draw_CircleColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgWord(args, 3),
                      GetArgWord(args, 4), GetArgBool(args, 5));
}
// The ellipse is given by two opposite corners of its bounding box, not by a centre and radii as
// the circle is.
void F_DrawEllipse(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    Draw_Ellipse(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                 GetArgBool(args, 4));
}
// Coordinates are the bounding box as in F_DrawEllipse; the centre colour comes before the edge
// colour.
void F_DrawEllipseColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    Draw_EllipseColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                       GetArgWord(args, 4), GetArgWord(args, 5), GetArgBool(args, 6));
}
// The fifth argument is a size and is read as a float, where the rectangle and ellipse functions
// have a flag at the same index.
void F_DrawArrow(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    Draw_Arrow(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
               GetArgFloat(args, 4));
}
void F_DrawButton(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    Draw_Button(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                GetArgBool(args, 4));
}
// Index 4 is the amount and index 5 the background colour. The script supplies only the two end
// colours, while the drawing routine wants three, so the middle one is made here.
void F_DrawHealthbar(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 11)
        return;
    // Both end colours are needed twice, once as they are and once for the merge, so they are read
    // into locals first.
    const uint32_t minimum = GetArgWord(args, 6);
    const uint32_t maximum = GetArgWord(args, 7);
    // The merge at 0.5 gives the colour half way between the two ends, which is passed between
    // them as the middle of the range.
    Draw_Healthbar(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                   GetArgFloat(args, 4), GetArgWord(args, 5), minimum, Colour_Merge(minimum, maximum, 0.5), maximum,
                   GetArgInt32(args, 8), GetArgBool(args, 9), GetArgBool(args, 10));
}
// An absolute path is drawn at its own points, whatever x and y say.
void F_DrawPath(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // The id is looked up on each call and the pointer is not kept, so an id that no longer names
    // a path ends in the error below with nothing drawn.
    const CPath* path = Path_Get(GetArgInt32(args, 0));
    if (path == nullptr) {
        ReportRuntimeError("Trying to drawn non-existing path.", false);
        return;
    }
    // The last argument chooses absolute drawing. In that case arguments 1 and 2 are not read at
    // all, though the guard still requires them to be present.
    if (GetArgBool(args, 3))
        path->Draw(0.0f, 0.0f, true);
    else
        path->Draw(GetArgFloat(args, 1), GetArgFloat(args, 2), false);
}
void F_DrawClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The top byte is forced to full, so the clear is opaque: 0x0000FF becomes 0xFF0000FF.
    // F_DrawClearAlpha is the form for a chosen alpha.
    Draw_Clear(GetArgWord(args, 0) | 0xFF000000u);
}
void F_DrawClearAlpha(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // Colour and alpha stay separate here, with no opaque byte added, since that would compete
    // with the alpha the script asked for.
    Draw_ClearAlpha(GetArgWord(args, 0), GetArgFloat(args, 1));
}

// ---- User primitives

void F_DrawPrimitiveBegin(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The -1 stands for no texture. The primitive is then built over several calls: this one, one
    // call per vertex, and F_DrawPrimitiveEnd last.
    Draw_PrimitiveBegin(GetArgInt32(args, 0), -1);
}
void F_DrawPrimitiveBeginTexture(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // A texture may arrive as a pointer or as a plain integer, so it is widened to 64 bits to keep
    // a whole pointer while sharing the parameter that takes -1 for none.
    Draw_PrimitiveBegin(GetArgInt32(args, 0), static_cast<int64_t>(GetArgPtrOrInt(args, 1)));
}
// Only meaningful between a begin and an end. This form gives neither colour nor alpha, where
// F_DrawVertexColour takes both.
void F_DrawVertex(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Draw_Vertex(GetArgFloat(args, 0), GetArgFloat(args, 1));
}
void F_DrawVertexColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // Alpha is an argument of its own, as a fraction, and is not taken from the top byte of the
    // colour.
    Draw_VertexColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgWord(args, 2), GetArgFloat(args, 3));
}
// Indices 2 and 3 are texture coordinates here, while F_DrawVertexColour has a colour and an alpha
// at the same places.
void F_DrawVertexTexture(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    Draw_VertexTexture(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3));
}
// Position, texture coordinates, colour, alpha: the colour moves to index 4 because the texture
// coordinates come before it.
void F_DrawVertexTextureColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    Draw_VertexTextureColour(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                             GetArgWord(args, 4), GetArgFloat(args, 5));
}
// Closes what one of the two begin functions opened. It takes no arguments, so it has no guard.
void F_DrawPrimitiveEnd(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    Draw_PrimitiveEnd();
}

// ---- Draw state

void F_DrawSetColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The word goes on unmasked; it is F_DrawGetColour that limits what a script reads back to 24
    // bits.
    Draw_SetColour(GetArgWord(args, 0));
}
void F_DrawGetColour(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // The top byte is masked off so that scripts see a plain colour: 0xFF00FF80 reads as 0x00FF80,
    // which is 65408.
    Result_SetReal(result, Draw_GetColour() & 0xFFFFFFu);
}
void F_DrawSetAlpha(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The value is not clamped here, so a script's 1.5 is passed on as 1.5.
    Draw_SetAlpha(GetArgFloat(args, 0));
}
void F_DrawGetAlpha(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Draw_GetAlpha());
}
void F_DrawSetCirclePrecision(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The number is passed on unchecked; this function applies no range of its own.
    Draw_SetCirclePrecision(GetArgInt32(args, 0));
}
void F_DrawGetCirclePrecision(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Draw_GetCirclePrecision());
}
void F_DrawSetBlendMode(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The mode is handed over as a bare integer, without a check that it names a known mode.
    Graphics_SetBlendMode(GetArgInt32(args, 0));
}
// Two separate blend factors, source before destination, in place of the single preset that
// F_DrawSetBlendMode takes.
void F_DrawSetBlendModeExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Graphics_SetBlendModeExt(GetArgInt32(args, 0), GetArgInt32(args, 1));
}
void F_DrawSetColourWriteEnable(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // The order is red, green, blue, alpha. The guard asks for all four, so a short call leaves
    // every channel's setting as it was rather than changing some of them.
    Graphics_SetColourWriteEnable(GetArgBool(args, 0), GetArgBool(args, 1), GetArgBool(args, 2), GetArgBool(args, 3));
}
// Only the switch; the reference value is set separately by F_DrawSetAlphaTestRef, and either call
// can come first.
void F_DrawSetAlphaTest(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Graphics_SetAlphaTestEnable(GetArgBool(args, 0));
}
void F_DrawSetAlphaTestRef(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Graphics_SetAlphaTestRef(GetArgInt32(args, 0));
}
void F_DrawGetAlphaTest(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // Scripts get switches as numbers, so the flag is returned as 1 or 0.
    Result_SetReal(result, Graphics_GetAlphaTestEnable() ? 1 : 0);
}
void F_DrawGetAlphaTestRef(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // The value is read as unsigned before it becomes a real, so a script never receives a
    // negative reference value.
    Result_SetReal(result, static_cast<uint32_t>(Graphics_GetAlphaTestRef()));
}
void F_DrawEnableDrawEvent(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Writes a shared variable directly instead of calling a setter, so the new value holds until
    // something writes it again, not just for the current event.
    DrawEventsEnabled = GetArgBool(args, 0);
}
void F_ShaderEnableCornerId(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Despite the shader name on the script side, this is a switch of the drawing layer, kept with
    // the other draw state.
    Draw_SetCornerIds(GetArgBool(args, 0));
}
void F_DrawEnableSwfAa(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The switch and the level set by F_DrawSetSwfAaLevel are separate calls, so changing one here
    // does not pass a value for the other.
    VectorDraw_SetAntiAlias(GetArgBool(args, 0));
}
void F_DrawSetSwfAaLevel(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    VectorDraw_SetAntiAliasLevel(GetArgFloat(args, 0));
}
void F_DrawGetSwfAaLevel(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, VectorDraw_AntiAliasLevel());
}
void F_DrawEnableSkeletonBlendModes(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The result is set before the guard, so the script reads -1 whether or not the switch was
    // changed. Use F_DrawGetEnableSkeletonBlendModes to learn the current setting.
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    SkeletonSprite_SetBlendModes(GetArgBool(args, 0));
}
void F_DrawGetEnableSkeletonBlendModes(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, SkeletonSprite_GetBlendModes() ? 1 : 0);
}

// ---- Colours

template <int Shift>
void F_ColourGetByte(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // With no argument the result is left as the caller set it; the other colour functions below
    // do the same.
    if (argCount < 1)
        return;
    // Colours hold red in the lowest byte, then green, then blue, so the shift picks the part.
    // From 0x4080FF, shift 0 gives 255, shift 8 gives 128 and shift 16 gives 64.
    Result_SetReal(result, (GetArgWord(args, 0) >> Shift) & 0xFFu);
}
// The member to return is a template parameter, so hue, saturation and value share one body and
// each becomes a separate function for the table.
template <float ColourHSV::*Field>
void F_ColourGetHSV(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The whole conversion runs for every call, even though one of its three parts is returned.
    Result_SetReal(result, ColourHSV_FromColour(GetArgWord(args, 0)).*Field);
}
// Signed 32-bit arithmetic without clamping: red 300 stays 300.
void F_MakeColourRGB(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // The sum is done in unsigned arithmetic because overflow wraps there, while it is undefined
    // for signed integers. An oversized part carries into the next one: red 300 alone gives 300,
    // which F_ColourGetByte reads back as red 44 and green 1.
    const uint32_t colour = static_cast<uint32_t>(GetArgInt32(args, 2)) * 65536u +
                            static_cast<uint32_t>(GetArgInt32(args, 1)) * 256u +
                            static_cast<uint32_t>(GetArgInt32(args, 0));
    // Turned back to signed before it becomes a real, so a sum with the top bit set comes out
    // negative: blue 32768 with no red or green gives -2147483648.
    Result_SetReal(result, static_cast<int32_t>(colour));
}
void F_MakeColourHSV(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // The three parts go through ColourHSV_Set instead of being written into the struct here, so
    // any treatment of their ranges is left to that function.
    const ColourHSV hsv = ColourHSV_Set(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2));
    Result_SetReal(result, ColourHSV_ToRGB(hsv));
}
// The third argument says how far to go from the first colour to the second, and is passed on
// without clamping. F_DrawHealthbar uses the same merge at 0.5 for its middle colour.
void F_MergeColour(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    Result_SetReal(result, Colour_Merge(GetArgWord(args, 0), GetArgWord(args, 1), GetArgFloat(args, 2)));
}

// The only link between script names and the functions above. Both spellings, colour and color,
// point to the same function, so a change reaches both; a new built-in with the word in its name
// needs two rows. In rows whose function has a guard, the first number equals the count that guard
// tests, and the two must be kept equal.
const BuiltinRow kShapeFunctionsEntries[] = {
    {"draw_point", F_DrawPoint, 2, 0},
    {"draw_point_colour", F_DrawPointColour, 3, 0},
    {"draw_point_color", F_DrawPointColour, 3, 0},
    {"draw_line", F_DrawLine, 4, 0},
    {"draw_line_colour", F_DrawLineColour, 6, 0},
    {"draw_line_color", F_DrawLineColour, 6, 0},
    {"draw_line_width", F_DrawLineWidth, 5, 0},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7, 0},
    {"draw_line_width_color", F_DrawLineWidthColour, 7, 0},
    {"draw_rectangle", F_DrawRectangle, 5, 0},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9, 0},
    {"draw_rectangle_color", F_DrawRectangleColour, 9, 0},
    {"draw_roundrect", F_DrawRoundRect, 5, 0},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7, 0},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7, 0},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 7, 0},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 9, 0},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 9, 0},
    {"draw_triangle", F_DrawTriangle, 7, 0},
    {"draw_triangle_colour", F_DrawTriangleColour, 10, 0},
    {"draw_triangle_color", F_DrawTriangleColour, 10, 0},
    {"draw_circle", F_DrawCircle, 4, 0},
    {"draw_circle_colour", F_DrawCircleColour, 6, 0},
    {"draw_circle_color", F_DrawCircleColour, 6, 0},
    {"draw_ellipse", F_DrawEllipse, 5, 0},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7, 0},
    {"draw_ellipse_color", F_DrawEllipseColour, 7, 0},
    {"draw_arrow", F_DrawArrow, 5, 0},
    {"draw_button", F_DrawButton, 5, 0},
    {"draw_healthbar", F_DrawHealthbar, 11, 0},
    {"draw_path", F_DrawPath, 4, 0},
    {"draw_clear", F_DrawClear, 1, 0},
    {"draw_clear_alpha", F_DrawClearAlpha, 2, 0},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1, 0},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2, 0},
    {"draw_vertex", F_DrawVertex, 2, 0},
    {"draw_vertex_colour", F_DrawVertexColour, 4, 0},
    {"draw_vertex_color", F_DrawVertexColour, 4, 0},
    {"draw_vertex_texture", F_DrawVertexTexture, 4, 0},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6, 0},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6, 0},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0, 0},
    {"draw_set_colour", F_DrawSetColour, 1, 0},
    {"draw_set_color", F_DrawSetColour, 1, 0},
    {"draw_get_colour", F_DrawGetColour, 0, 0},
    {"draw_get_color", F_DrawGetColour, 0, 0},
    {"draw_set_alpha", F_DrawSetAlpha, 1, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0, 0},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1, 0},
    {"draw_get_circle_precision", F_DrawGetCirclePrecision, 0, 0},
    {"draw_set_blend_mode", F_DrawSetBlendMode, 1, 0},
    {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2, 0},
    {"draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4, 0},
    {"draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4, 0},
    {"draw_set_alpha_test", F_DrawSetAlphaTest, 1, 0},
    {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRef, 1, 0},
    {"draw_get_alpha_test", F_DrawGetAlphaTest, 0, 0},
    {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRef, 0, 0},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1, 0},
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1, 0},
    {"draw_enable_swf_aa", F_DrawEnableSwfAa, 1, 0},
    {"draw_set_swf_aa_level", F_DrawSetSwfAaLevel, 1, 0},
    {"draw_get_swf_aa_level", F_DrawGetSwfAaLevel, 0, 0},
    {"draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendModes, 1, 0},
    {"draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendModes, 0, 0},
    {"colour_get_red", F_ColourGetByte<0>, 1, 0},
    {"color_get_red", F_ColourGetByte<0>, 1, 0},
    {"colour_get_green", F_ColourGetByte<8>, 1, 0},
    {"color_get_green", F_ColourGetByte<8>, 1, 0},
    {"colour_get_blue", F_ColourGetByte<16>, 1, 0},
    {"color_get_blue", F_ColourGetByte<16>, 1, 0},
    {"colour_get_hue", F_ColourGetHSV<&ColourHSV::hue>, 1, 0},
    {"color_get_hue", F_ColourGetHSV<&ColourHSV::hue>, 1, 0},
    {"colour_get_saturation", F_ColourGetHSV<&ColourHSV::saturation>, 1, 0},
    {"color_get_saturation", F_ColourGetHSV<&ColourHSV::saturation>, 1, 0},
    {"colour_get_value", F_ColourGetHSV<&ColourHSV::value>, 1, 0},
    {"color_get_value", F_ColourGetHSV<&ColourHSV::value>, 1, 0},
    {"make_colour_rgb", F_MakeColourRGB, 3, 0},
    {"make_color_rgb", F_MakeColourRGB, 3, 0},
    {"make_colour", F_MakeColourRGB, 3, 0},
    {"make_color", F_MakeColourRGB, 3, 0},
    {"make_colour_hsv", F_MakeColourHSV, 3, 0},
    {"make_color_hsv", F_MakeColourHSV, 3, 0},
    {"merge_colour", F_MergeColour, 3, 0},
    {"merge_color", F_MergeColour, 3, 0},
};

}  // namespace

// The functions and the table are private to this source file, so scripts can reach none of them
// by name until this has run.
void ShapeFunctions_Register()
{
    BuiltinFunction_RegisterRows(kShapeFunctionsEntries);
}
