// Untextured shapes and the user-built primitive (see DrawPrimitives.h).
#include "draw/DrawPrimitives.h"

#include <cmath>
#include <cstring>

#include "render/Colour.h"
#include "render/DrawState.h"
#include "render/GraphicsClear.h"
#include "render/GPUTexture.h"
#include "render/OpaqueDraw.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/Pi.h"
#include "vm/RuntimeError.h"

namespace {

// Sized for the largest precision plus the closing entry. Only entries 0 to precision are current:
// after a change from 64 to 24, those above 24 still hold the old circle.
struct CircleTables {
    int32_t precision = 0;
    float cosTable[DRAW_CIRCLE_PRECISION_MAX + 1] = {};
    float sinTable[DRAW_CIRCLE_PRECISION_MAX + 1] = {};
};
CircleTables s_circle;

// Steps through the full turn inclusive of its end, so a shape can read entry i + 1 for its last
// segment without wrapping. At precision 24 a step is 15 degrees, and entry 6 is the quarter turn
// with cosine about 0 and sine 1.
void BuildCircleTables()
{
    const int32_t n = s_circle.precision;
    for (int32_t i = 0; i <= n; ++i) {
        const double angle = static_cast<double>(i) * 2.0 * PI_DOUBLE / static_cast<double>(n);
        s_circle.cosTable[i] = static_cast<float>(std::cos(angle));
        s_circle.sinTable[i] = static_cast<float>(std::sin(angle));
    }
}

// The tables exist from the first drawing on, before any start-up call.
[[maybe_unused]] const bool s_tablesBuilt = [] {
    // Runs during static initialisation. s_circle has only constant initialisers, so it is already
    // in place and is not reset after the tables are filled.
    Draw_ResetCirclePrecision();
    return true;
}();

}  // namespace

void Draw_SetCirclePrecision(int32_t count)
{
    if (count < 4)
        count = 4;
    if (count > DRAW_CIRCLE_PRECISION_MAX)
        count = DRAW_CIRCLE_PRECISION_MAX;
    // Clearing the low two bits rounds down to a multiple of 4: 30 becomes 28. Rounded rectangles
    // rely on this, since each corner takes exactly a quarter of the steps. The clamp before it
    // keeps the value at 4 or more, so the table builder never divides by zero.
    s_circle.precision = count & ~3;
    BuildCircleTables();
}

int32_t Draw_GetCirclePrecision()
{
    return s_circle.precision;
}

void Draw_ResetCirclePrecision()
{
    Draw_SetCirclePrecision(DRAW_CIRCLE_PRECISION_DEFAULT);
}

const float* Draw_CircleCos()
{
    // Points into the shared table, so the contents change in place at the next precision change;
    // read the precision again along with it.
    return s_circle.cosTable;
}

const float* Draw_CircleSin()
{
    return s_circle.sinTable;
}

namespace {

// Added to shape coordinates as each shape says; nothing changes it.
constexpr float kOffsetX = 1.0f;
constexpr float kOffsetY = 1.0f;

GPUTexture* WhiteTexture()
{
    return GPUTexture_GetWhiteFallback();
}

// The side (room units) from which a filled rectangle counts as large: the
// rasteriser's own tiles are 64 pixels square.
constexpr float kOpaqueFillSide = 64.0f;

// Replaces the top byte of a shape colour with that of the draw colour. With a draw alpha of 0x80,
// 0x0000FF becomes 0x800000FF; anything the caller had in the top byte is lost.
uint32_t WithDrawAlpha(uint32_t colour)
{
    return (colour & 0xFFFFFFu) | (Draw_GetColour() & 0xFF000000u);
}

// Reserves space in the vertex batch for the caller to fill. The Vertex16 layout has no texture
// coordinates, so the format constant and the pointer type must stay paired; Alloc24 does the same
// for the textured layout.
Vertex16* Alloc16(int kind, int count)
{
    return static_cast<Vertex16*>(VertexBuilder_AllocVertices(kind, WhiteTexture(), VERTEX_FORMAT_COLOUR, count));
}

Vertex24* Alloc24(int kind, int count)
{
    return static_cast<Vertex24*>(VertexBuilder_AllocVertices(kind, WhiteTexture(), VERTEX_FORMAT_TEXTURED, count));
}

void Put(Vertex16& v, float x, float y, float z, uint32_t colour)
{
    v = Vertex16{x, y, z, colour};
}

void Put(Vertex24& v, float x, float y, float z, uint32_t colour)
{
    // Every corner samples the same point (0, 0) of the white texture, so only the vertex colour
    // shows.
    v = Vertex24{0.0f, 0.0f, colour, x, y, z};
}

void Order(float& a, float& b)
{
    if (a > b) {
        const float t = a;
        a = b;
        b = t;
    }
}

// A whole far edge moves out by 0.01 so that it covers its last pixel row.
float NudgeWhole(float v)
{
    // For example 20.0 becomes 20.01, while 20.5 stays as it is.
    return v == std::floor(v) ? v + 0.01f : v;
}

// Builds the quad by moving both ends sideways by half the width, along the line's direction
// turned by 90 degrees. For (0, 0) to (10, 0) with width 4, dx is 2 and dy is 0, and after the (1,
// 1) offset the corners are (1, 3), (11, 3), (11, -1) and (1, -1).
void LineWidthQuad(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    const float dxLine = x2 - x1;
    const float dyLine = y2 - y1;
    const float length = std::sqrt(dxLine * dxLine + dyLine * dyLine);
    // A line without length has no direction, and the divisions below would be by zero.
    if (length == 0.0f)
        return;
    const float half = width / 2.0f;
    const float dx = dxLine * half / length;
    const float dy = dyLine * half / length;
    const float X1 = x1 + kOffsetX, Y1 = y1 + kOffsetY, X2 = x2 + kOffsetX, Y2 = y2 + kOffsetY;
    const float z = Draw_GetDepth();
    Vertex16* v = Alloc16(PR_TRIANGLEFAN, 4);
    Put(v[0], X1 - dy, Y1 + dx, z, c1);
    Put(v[1], X2 - dy, Y2 + dx, z, c2);
    Put(v[2], X2 + dy, Y2 - dx, z, c2);
    Put(v[3], X1 + dy, Y1 - dx, z, c1);
}

// Takes finished 32-bit colours; callers with script colours apply the draw alpha first. An
// outline is a strip of four vertices, the index modulo 3 bringing it back to the first corner to
// close it.
void TriangleCore(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
                  bool outline)
{
    const float z = Draw_GetDepth();
    const float xs[3] = {x1 + kOffsetX, x2 + kOffsetX, x3 + kOffsetX};
    const float ys[3] = {y1 + kOffsetY, y2 + kOffsetY, y3 + kOffsetY};
    const uint32_t cs[3] = {c1, c2, c3};
    const int count = outline ? 4 : 3;
    Vertex24* v = Alloc24(outline ? PR_LINESTRIP : PR_TRIANGLELIST, count);
    for (int i = 0; i < count; ++i)
        Put(v[i], xs[i % 3], ys[i % 3], z, cs[i % 3]);
}

}  // namespace

void Draw_Point(float x, float y)
{
    Put(*Alloc16(PR_POINTLIST, 1), x + kOffsetX, y + kOffsetY, Draw_GetDepth(), Draw_GetColour());
}

void Draw_PointColour(float x, float y, uint32_t colour)
{
    Put(*Alloc16(PR_POINTLIST, 1), x + kOffsetX, y + kOffsetY, Draw_GetDepth(), WithDrawAlpha(colour));
}

void Draw_Line(float x1, float y1, float x2, float y2)
{
    const uint32_t colour = Draw_GetColour();
    // The draw colour already carries the draw alpha, so having it applied again in
    // Draw_LineColour changes nothing.
    Draw_LineColour(x1, y1, x2, y2, colour, colour);
}

void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2)
{
    const float z = Draw_GetDepth();
    Vertex16* v = Alloc16(PR_LINELIST, 2);
    Put(v[0], x1 + kOffsetX, y1 + kOffsetY, z, WithDrawAlpha(colour1));
    Put(v[1], x2 + kOffsetX, y2 + kOffsetY, z, WithDrawAlpha(colour2));
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    LineWidthQuad(x1, y1, x2, y2, width, Draw_GetColour(), Draw_GetColour());
}

void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2)
{
    LineWidthQuad(x1, y1, x2, y2, width, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    // The corners must be in order before the size test below, which would see a negative side for
    // swapped corners and never treat the fill as large.
    Order(x1, x2);
    Order(y1, y2);
    const float z = Draw_GetDepth();
    const uint32_t colour = Draw_GetColour();
    if (!outline) {
        // A large opaque fill goes alone with blending off, so that the
        // rasteriser may skip what lies under it; a small one keeps to
        // the batch.
        const bool opaque =
            x2 - x1 >= kOpaqueFillSide && y2 - y1 >= kOpaqueFillSide && OpaqueDraw_Applies(WhiteTexture(), &colour, 1);
        // Begin and End have to enclose the allocation and the writing of these vertices, and both
        // hang on the same flag so that they stay paired. The test uses the sides without the
        // offset: 0 to 64 qualifies, 0 to 63 does not.
        if (opaque)
            OpaqueDraw_Begin();
        Vertex24* v = Alloc24(PR_TRIANGLELIST, 6);
        Put(v[0], x1, y1, z, colour);
        Put(v[1], x2 + kOffsetX, y1, z, colour);
        Put(v[2], x2 + kOffsetX, y2 + kOffsetY, z, colour);
        Put(v[3], x2 + kOffsetX, y2 + kOffsetY, z, colour);
        Put(v[4], x1, y2 + kOffsetY, z, colour);
        Put(v[5], x1, y1, z, colour);
        if (opaque)
            OpaqueDraw_End();
        return;
    }
    // Unlike the fill, the outline moves all four corners by the offset. Five strip vertices with
    // the index modulo 4 return to the first corner.
    const float xs[4] = {x1 + kOffsetX, x2 + kOffsetX, x2 + kOffsetX, x1 + kOffsetX};
    const float ys[4] = {y1 + kOffsetY, y1 + kOffsetY, y2 + kOffsetY, y2 + kOffsetY};
    Vertex24* strip = Alloc24(PR_LINESTRIP, 5);
    for (int i = 0; i < 5; ++i)
        Put(strip[i], xs[i % 4], ys[i % 4], z, colour);
    // The strip's ends can miss their pixel; the corners are set outright.
    Vertex24* points = Alloc24(PR_POINTLIST, 4);
    for (int i = 0; i < 4; ++i)
        Put(points[i], xs[i], ys[i], z, colour);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline)
{
    // The offset is added to the second corner before ordering and the nudge comes after it, so
    // the nudge lands on whichever edge ends up far. For 10 to 20 the far edge is 21, then 21.01;
    // for 10 to 20.5 it is 21.5 and stays there.
    float right = x2 + kOffsetX;
    float bottom = y2 + kOffsetY;
    Order(x1, right);
    Order(y1, bottom);
    right = NudgeWhole(right);
    bottom = NudgeWhole(bottom);
    const float z = Draw_GetDepth();
    // The fifth point repeats the first. It closes the outline strip; in the fan it only adds a
    // triangle of no area, so both forms can share the arrays.
    const float xs[5] = {x1, right, right, x1, x1};
    const float ys[5] = {y1, y1, bottom, bottom, y1};
    // Colours go with the ordered corners: c1 lands at the smallest x and y whichever corner the
    // caller gave first.
    const uint32_t cs[5] = {WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), WithDrawAlpha(c4),
                            WithDrawAlpha(c1)};
    Vertex24* v = Alloc24(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, 5);
    for (int i = 0; i < 5; ++i)
        Put(v[i], xs[i], ys[i], z, cs[i]);
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const uint32_t colour = Draw_GetColour();
    TriangleCore(x1, y1, x2, y2, x3, y3, colour, colour, colour, outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                         uint32_t c3, bool outline)
{
    TriangleCore(x1, y1, x2, y2, x3, y3, WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), outline);
}

// Scales the unit-circle tables to the box's half sizes around its middle. A circle of radius 5 at
// (10, 10) arrives as the box 5 to 15, which gives centre 11 and radius 5 after the offset.
// Swapped corners work as well, because the radii are absolute values. Both colours must already
// carry their alpha.
void Draw_EllipseCore(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    const float X1 = x1 + kOffsetX, X2 = x2 + kOffsetX, Y1 = y1 + kOffsetY, Y2 = y2 + kOffsetY;
    const float cx = (X1 + X2) / 2.0f;
    const float cy = (Y1 + Y2) / 2.0f;
    const float rx = std::fabs(X1 - X2) / 2.0f;
    const float ry = std::fabs(Y1 - Y2) / 2.0f;
    const int n = s_circle.precision;
    const float* c = s_circle.cosTable;
    const float* s = s_circle.sinTable;
    const float z = Draw_GetDepth();
    if (outline) {
        // One vertex more than the precision: the last table entry is back at angle 0 and closes
        // the strip.
        Vertex24* v = Alloc24(PR_LINESTRIP, n + 1);
        for (int i = 0; i <= n; ++i)
            Put(v[i], c[i] * rx + cx, s[i] * ry + cy, z, edge);
        return;
    }
    // One separate triangle from the centre per step, so 72 vertices at precision 24. The last
    // step reads entry i + 1 = n, the closing entry of the tables.
    Vertex24* v = Alloc24(PR_TRIANGLELIST, 3 * n);
    for (int i = 0; i < n; ++i) {
        Put(v[3 * i], cx, cy, z, centre);
        Put(v[3 * i + 1], c[i] * rx + cx, s[i] * ry + cy, z, edge);
        Put(v[3 * i + 2], c[i + 1] * rx + cx, s[i + 1] * ry + cy, z, edge);
    }
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    Draw_EllipseCore(x1, y1, x2, y2, Draw_GetColour(), Draw_GetColour(), outline);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    Draw_EllipseCore(x1, y1, x2, y2, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void Draw_Circle(float x, float y, float radius, bool outline)
{
    Draw_Ellipse(x - radius, y - radius, x + radius, y + radius, outline);
}

void Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline)
{
    Draw_EllipseColour(x - radius, y - radius, x + radius, y + radius, centre, edge, outline);
}

// Walks the perimeter in four quarter arcs, each around its own corner centre; the straight sides
// arise between the end of one arc and the start of the next. Positions must be ordered and
// colours complete beforehand, as the two wrappers do.
void Draw_RoundRectCore(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                        bool outline)
{
    const int n = s_circle.precision;
    const float* c = s_circle.cosTable;
    const float* s = s_circle.sinTable;
    const float z = Draw_GetDepth();
    const float cx = ((x1 + kOffsetX) + (x2 + kOffsetX)) / 2.0f;
    const float cy = ((y1 + kOffsetY) + (y2 + kOffsetY)) / 2.0f;
    const float w = std::fabs(x2 - x1);
    const float h = std::fabs(y2 - y1);
    // cw and ch are the full width and height of the corner ellipse, as they are halved wherever
    // used. With rx = 10 on a box from 0 to 100, the arc centres lie at 6 and 96 and the arcs
    // reach 5 units to 1 and 101. Capping them at the box size keeps the left centre from passing
    // the right one.
    const float cw = std::fmin(w, rx);
    const float ch = std::fmin(h, ry);
    const float right = cx + w / 2.0f - cw / 2.0f;
    const float left = cx - (w / 2.0f - cw / 2.0f);
    const float bottom = cy + h / 2.0f - ch / 2.0f;
    const float top = cy - (h / 2.0f - ch / 2.0f);
    // Each quarter includes both of its end angles: n + 4 perimeter points,
    // the centre first and the first perimeter point again last.
    Vertex24* v = Alloc24(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, n + 6);
    int k = 0;
    Put(v[k++], cx, cy, z, centre);
    // The order follows the tables: the first quarter has positive cosine and sine, which with y
    // growing downwards is the bottom right corner. Changing this order would pair arcs with the
    // wrong corners.
    const float corners[4][2] = {{right, bottom}, {left, bottom}, {left, top}, {right, top}};
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Both ends are inclusive, so neighbouring quarters each emit the shared angle, once at
        // each corner. At precision 24 that is 7 points per corner and 28 in all.
        for (int i = quarter * n / 4; i <= (quarter + 1) * n / 4; ++i)
            Put(v[k++], corners[quarter][0] + c[i] * cw / 2.0f, corners[quarter][1] + s[i] * ch / 2.0f, z, edge);
    }
    // k is n + 5 here, the last reserved slot; repeating the first perimeter point closes the
    // shape.
    v[k] = v[1];
    // A strip has no use for the centre: left in place, it would draw a line from the middle to
    // the edge. Copying the first perimeter point over it leaves a segment of no length.
    if (outline)
        v[0] = v[1];
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline)
{
    Order(x1, x2);
    Order(y1, y2);
    Draw_RoundRectCore(x1, y1, NudgeWhole(x2), NudgeWhole(y2), rx, ry, Draw_GetColour(), Draw_GetColour(), outline);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                          bool outline)
{
    Order(x1, x2);
    Order(y1, y2);
    Draw_RoundRectCore(x1, y1, NudgeWhole(x2), NudgeWhole(y2), rx, ry, WithDrawAlpha(centre), WithDrawAlpha(edge),
                       outline);
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Guards the divisions by length below; neither shaft nor head is drawn.
    if (length == 0.0f)
        return;
    const uint32_t colour = Draw_GetColour();
    const float z = Draw_GetDepth();
    Vertex16* shaft = Alloc16(PR_LINELIST, 2);
    Put(shaft[0], x1 + kOffsetX, y1 + kOffsetY, z, colour);
    Put(shaft[1], x2 + kOffsetX, y2 + kOffsetY, z, colour);
    // The head is never longer than the arrow. Its base lies s behind the tip and extends s / 3 to
    // each side: (0, 0) to (10, 0) with size 6 gives a tip at (11, 1) and base corners at (5, 3)
    // and (5, -1).
    const float s = std::fmin(size, length);
    const float a = dx * s / length;
    const float b = dy * s / length;
    Vertex24* head = Alloc24(PR_TRIANGLELIST, 3);
    Put(head[0], x2 - a - b / 3.0f + kOffsetX, y2 - b + a / 3.0f + kOffsetY, z, colour);
    Put(head[1], x2 + kOffsetX, y2 + kOffsetY, z, colour);
    Put(head[2], x2 - a + b / 3.0f + kOffsetX, y2 - b - a / 3.0f + kOffsetY, z, colour);
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    const uint32_t light = 0xFFFFFF;
    const uint32_t dark = 0x808080;
    const uint32_t first = up ? light : dark;
    const uint32_t second = up ? dark : light;
    // Two triangles split the box along the diagonal from top right to bottom left, one lit and
    // one shaded. The face is queued last, over them and 2 units in from each side, so only a rim
    // of the triangles remains as the bevel. The face has the draw colour, the rim fixed greys
    // with the draw alpha.
    Draw_TriangleColour(x1, y1, x2, y1, x1, y2, first, first, first, false);
    Draw_TriangleColour(x1, y2, x2, y1, x2, y2, second, second, second, false);
    Draw_Rectangle(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, false);
}

void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder)
{
    // The background covers the whole box and is queued before the bar. Its border needs showBack
    // as well; the border at the end goes around the filled part only.
    if (showBack) {
        Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder)
            Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    if (amount < 0.0f)
        amount = 0.0f;
    if (amount > 100.0f)
        amount = 100.0f;
    // An empty bar stops here, with its background already queued but without a filled part or a
    // border for one.
    if (amount <= 0.0f)
        return;
    // The filled share of each side; the switch uses one of them and moves a single edge. For a
    // box from x 0 to 200 and amount 25, w is 50: direction 1 fills 150 to 200, and the default,
    // which takes 0 and unknown values, fills 0 to 50.
    const float w = amount / 100.0f * (x2 - x1);
    const float h = amount / 100.0f * (y2 - y1);
    switch (direction) {
    case 1:
        x1 = x2 - w;
        break;
    case 2:
        y2 = y1 + h;
        break;
    case 3:
        y1 = y2 - h;
        break;
    default:
        x2 = x1 + w;
        break;
    }
    // Two ramps that meet at midColour: 25 is halfway from minColour to midColour, 75 halfway from
    // midColour to maxColour. Exactly 50 takes the lower ramp with factor 1.
    const uint32_t colour = amount > 50.0f ? Colour_Lerp(midColour, maxColour, (amount - 50.0f) / 50.0f)
                                           : Colour_Lerp(minColour, midColour, amount / 50.0f);
    Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
    if (showBorder)
        Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

namespace {

constexpr int kUserPrimitiveVertices = 1001;

// The one primitive under construction, shared by begin, the vertex calls and end. The entry
// pointer is borrowed and read at each vertex, so the page entry has to stay valid until the last
// vertex is added.
struct UserPrimitive {
    int32_t kind = 4;
    int32_t texture = -1;
    TexturePageEntry* entry = nullptr;
    float pageWidth = 1.0f;
    float pageHeight = 1.0f;
    int count = 0;
    Vertex24 vertices[kUserPrimitiveVertices];
};
UserPrimitive s_primitive;

void AddUserVertex(float x, float y, float u, float v, uint32_t colour)
{
    if (s_primitive.count >= kUserPrimitiveVertices)
        return;
    if (s_primitive.entry != nullptr) {
        const TexturePageEntry& e = *s_primitive.entry;
        // Maps 0..1 across the entry to its place on the page. With cropWidth 64, x 128 and a page
        // 256 wide, u = 0.5 becomes (32 + 128) / 256 = 0.625.
        u = (static_cast<float>(e.cropWidth) * u + static_cast<float>(e.x)) / s_primitive.pageWidth;
        v = (static_cast<float>(e.cropHeight) * v + static_cast<float>(e.y)) / s_primitive.pageHeight;
    }
    // The draw depth is read per vertex, so a depth change between two vertex calls gives them
    // different z values.
    s_primitive.vertices[s_primitive.count++] = Vertex24{u, v, colour, x, y, Draw_GetDepth()};
}

// Can be negative, as for an empty strip (-1) or fan (-2), so callers must test for <= 0 and not
// for 0. An unknown kind counts as no primitives.
int PrimitiveCount(int32_t kind, int count)
{
    switch (kind) {
    case PR_POINTLIST:
        return count;
    case PR_LINELIST:
        return count / 2;
    case PR_LINESTRIP:
        return count - 1;
    case PR_TRIANGLELIST:
        return count / 3;
    case PR_TRIANGLESTRIP:
    case PR_TRIANGLEFAN:
        return count - 2;
    default:
        return 0;
    }
}

// The vertices that make whole primitives of the kind.
int UsedVertices(int32_t kind, int count)
{
    switch (kind) {
    case PR_LINELIST:
        return count / 2 * 2;
    case PR_TRIANGLELIST:
        return count / 3 * 3;
    default:
        return count;
    }
}

}  // namespace

void Draw_PrimitiveBegin(int32_t kind, int64_t texture)
{
    // Everything is reset before the handle is resolved, so a primitive with no usable texture
    // starts empty and does not inherit the previous one's texture or page mapping.
    s_primitive.count = 0;
    s_primitive.kind = kind;
    s_primitive.entry = nullptr;
    s_primitive.texture = -1;
    const TextureRef ref = TextureHandle_Resolve(texture);
    switch (ref.kind) {
    case TEXTURE_HANDLE_NONE:
        break;
    case TEXTURE_HANDLE_ID:
        s_primitive.texture = ref.id;
        break;
    case TEXTURE_HANDLE_PAGE: {
        s_primitive.entry = ref.entry;
        s_primitive.texture = ref.id;
        const GPUTexture* page = Texture_GetGPUTexture(ref.id);
        // A missing page or one without a size counts as 1 wide, which keeps the division in
        // AddUserVertex defined.
        s_primitive.pageWidth = page != nullptr && page->width > 0 ? static_cast<float>(page->width) : 1.0f;
        s_primitive.pageHeight = page != nullptr && page->height > 0 ? static_cast<float>(page->height) : 1.0f;
        break;
    }
    case TEXTURE_HANDLE_INVALID:
        ReportRuntimeError("Illegal texture supplied.", true);
        break;
    }
}

void Draw_Vertex(float x, float y)
{
    AddUserVertex(x, y, 0.0f, 0.0f, Draw_GetColour());
}

void Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    AddUserVertex(x, y, 0.0f, 0.0f, Colour_MakeARGB(colour, Colour_FloatToByte(alpha)));
}

void Draw_VertexTexture(float x, float y, float u, float v)
{
    AddUserVertex(x, y, u, v, Draw_GetColour());
}

void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    AddUserVertex(x, y, u, v, Colour_MakeARGB(colour, Colour_FloatToByte(alpha)));
}

void Draw_PrimitiveEnd()
{
    // Drops primitives with too few vertices, such as a triangle strip of 2, and unknown kinds,
    // which UsedVertices alone would let through.
    if (PrimitiveCount(s_primitive.kind, s_primitive.count) <= 0)
        return;
    // Leftover vertices are cut off: 7 in a triangle list give 6. Strips and fans use all they
    // have.
    const int used = UsedVertices(s_primitive.kind, s_primitive.count);
    // The texture is looked up again here, since it may have gone since begin; a null pointer then
    // goes to the builder, as it does for an untextured primitive.
    GPUTexture* texture = Texture_Exists(s_primitive.texture) ? Texture_GetGPUTexture(s_primitive.texture) : nullptr;
    void* out = VertexBuilder_AllocVertices(s_primitive.kind, texture, VERTEX_FORMAT_TEXTURED, used);
    // The held vertices already have the layout of the textured format, so they can be copied as
    // one block.
    if (out != nullptr)
        memcpy(out, s_primitive.vertices, static_cast<size_t>(used) * sizeof(Vertex24));
}

void Draw_Clear(uint32_t colour)
{
    // Shapes queued earlier have to reach the target before the clear; flushed later, they would
    // appear on top of the cleared picture.
    VertexBuilder_Flush();
    Graphics_Clear(colour, 1.0f, 0, 7);
}

void Draw_ClearAlpha(uint32_t colour, float alpha)
{
    Draw_Clear(Colour_MakeARGB(colour, Colour_FloatToByte(alpha)));
}
