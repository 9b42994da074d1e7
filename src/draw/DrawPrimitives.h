// Untextured shapes and the user-built primitive: points, lines, thick
// lines, rectangles, triangles, ellipses and circles, rounded rectangles,
// arrows, buttons and health bars, and draw_primitive_begin .. end; the
// circle precision with its unit-circle tables; clearing the current
// target.
//
// Every shape becomes vertices of the renderer's vertex batch with the
// white texture; nothing is drawn at once. Shape colours are 24-bit script
// colours that take the draw alpha; positions get the primitive offset
// (1, 1) as each shape's comment says; z is the draw depth.
//
// Invariants: the circle tables hold precision + 1 entries (the last
// repeats the first) and are rebuilt only when the precision is set; the
// user primitive keeps at most 1001 vertices until the next begin.
//
// Main thread only.
#pragma once

#include <cstdint>

enum { DRAW_CIRCLE_PRECISION_MAX = 64, DRAW_CIRCLE_PRECISION_DEFAULT = 24 };

// Count clamped to 4..64 and rounded down to a multiple of 4.
void Draw_SetCirclePrecision(int32_t count);
int32_t Draw_GetCirclePrecision();
// Precision 24 (start-up).
void Draw_ResetCirclePrecision();
// cos and sin of i x 2 pi / precision for i = 0..precision.
const float* Draw_CircleCos();
const float* Draw_CircleSin();

// Shapes. Coordinates are floats; colours are 24-bit and take the draw
// alpha; "outline" draws the edge only.
void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
// A quad of the given width along the line; nothing for a line of length 0.
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2);
// The corners are ordered first. Filled, the near corner takes no offset
// and the far edges do, so (10, 10) to (20, 20) covers pixels 10 to 20.
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
// Corner colours top-left, top-right, bottom-right, bottom-left; a whole
// far edge moves out by 0.01.
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                         uint32_t c3, bool outline);
// The ellipse inside the box, as a polygon of the circle precision; the
// centre colour at the middle of a filled one, the edge colour around.
void Draw_EllipseCore(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void Draw_Circle(float x, float y, float radius, bool outline);
void Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline);
// Corners rounded with radii rx, ry (each at most the box's size).
void Draw_RoundRectCore(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                        bool outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                          bool outline);
// A shaft and a head of the given size at the second end; nothing for
// length 0.
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
// A bevelled button, raised when up.
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
// amount 0..100 of the bar; direction 0 grows from the left, 1 from the
// right, 2 from the top, 3 from the bottom.
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// The user primitive: a kind (1 point list .. 6 triangle fan) and a texture
// handle (render/TextureTable.h: -1 none, a texture id, or a page entry,
// whose texture coordinates then map into its part of the page). Any other
// handle is the fatal run-time error "Illegal texture supplied.".
void Draw_PrimitiveBegin(int32_t kind, int64_t texture);
// Each adds a vertex while fewer than 1001 are held (later ones are
// dropped): position as given (no offset), z the draw depth, the draw
// colour or the given colour with the alpha (0..1), texture coordinates
// (0, 0) or as given.
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
// Queues the held vertices as whole primitives of the kind; the vertices
// stay, so a second end draws them again.
void Draw_PrimitiveEnd();

// Flushes the batch, then clears colour, depth and stencil of the bound
// targets with the 32-bit colour (0xAABBGGRR). draw_clear passes its
// colour with alpha 255.
void Draw_Clear(uint32_t colour);
// The colour with Colour_FloatToByte(alpha) as its alpha byte.
void Draw_ClearAlpha(uint32_t colour, float alpha);
