// CSprite's drawing: the choice of frame, culling by the sprite's radius,
// and the hand-over of the frame's page entry (or texture) to the
// renderer's textured quads. A culled frame costs four comparisons and adds
// no vertex. Vector frames go to the vector drawing (VectorDraw.cpp),
// skeleton sprites to their skeleton (never culled: a skeleton's extent is
// its pose's); a sprite without page entries or textures draws nothing.
#include "data/SpriteDraw.h"

#include <cmath>

#include "data/DataServices.h"
#include "data/Header.h"
#include "data/SkeletonInstance.h"
#include "data/SkeletonSprite.h"
#include "data/Sprite.h"
#include "console/Console.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/LegacyTransform.h"
#include "render/TextureTable.h"
#include "vm/InstanceRecord.h"
#include "vm/Pi.h"
#include "vm/Profiler.h"

// Turns a frame number and a placement into a single call to the page-entry, texture, vector or
// skeleton drawing. DrawInstance and DrawInstanceSimple take those values from an instance's
// record; they draw a skeleton with DrawnInstance set around the call and pass the other kinds on
// to DrawExt and Draw. The bitmap paths wrap the frame number, use the frame's page entry when
// there are entries, and give the outcome to ReportFailure. DrawExt, Draw and DrawGeneral also ask
// Visible first. DrawnInstance is the state shared with the skeleton code: SkeletonFrame reads it
// to find the instance whose animation length applies.
CInstance* DrawnInstance = nullptr;

bool Sprite_WithinCull(float x, float y, float r, int left, int top, int right, int bottom)
{
    // Each side is tested by itself, so the rectangle is in effect grown by r all round, with
    // square corners. With left 0 and r 16, x = -10 passes (10 <= 16) and x = -20 is culled (20 >
    // 16). A distance equal to r still passes.
    return static_cast<float>(top) - y <= r && y - static_cast<float>(bottom) <= r &&
           static_cast<float>(left) - x <= r && x - static_cast<float>(right) <= r;
}

namespace {

// Whether a frame at (x, y) with radius r is to be drawn.
bool Visible(float x, float y, float r)
{
    // The update has to come before the read, or the test would use the rectangle of an earlier
    // view.
    Graphics_UpdateCullRect();
    const IntRect cull = Graphics_GetCullRect();
    if (Sprite_WithinCull(x, y, r, cull.left, cull.top, cull.right, cull.bottom))
        return true;
    // The rectangle belongs to the orthographic projection, so a miss says nothing about a
    // perspective camera. While one is active in the version-2 runtime, the frame is drawn all the
    // same.
    return g_IsVersion2Runtime && g_DataServices.perspectiveCameraActive();
}

// A skeleton sprite's frame time: the frame wrapped into the frame count of
// the drawn instance's animation on track 0 when that instance has a
// skeleton, else as given.
float SkeletonFrame(const CSprite& sprite, float frame)
{
    // DrawnInstance must be set before this is called; without it, or without a skeleton on that
    // instance, the frame goes through unwrapped.
    CInstance* instance = DrawnInstance;
    const CSkeletonInstance* own = instance != nullptr ? SkeletonInstance_Of(instance) : nullptr;
    if (own == nullptr)
        return frame;
    const float count = own->GetTrackFrameCount(&sprite, 0);
    // The wrap needs a positive length, so a count of 0 leaves the frame as it is.
    return count > 0.0f ? Skeleton_Wrap(frame, count) : frame;
}

// Draws a skeleton sprite for the instance, which is the drawn instance for
// the call.
void DrawSkeletonFor(CSprite& sprite, CInstance* instance, float frame, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha)
{
    // Set before the draw because SkeletonFrame reads it while the arguments of DrawCurrent are
    // worked out, and the skeleton drawing reads it after that.
    DrawnInstance = instance;
    if (sprite.skeleton != nullptr)
        sprite.skeleton->DrawCurrent(SkeletonFrame(sprite, frame), x, y, xScale, yScale, angle, colour, alpha);
    DrawnInstance = nullptr;
}

void ReportFailure(const CSprite& sprite, bool drawn)
{
    // Runs once per attempted draw, so a sprite that keeps failing prints a line each time. Culled
    // frames return before they get here. The empty text stands in for a null name, which %s must
    // not be given.
    if (!drawn)
        DebugConsole->Output("Error attempting to draw sprite %s\n", sprite.name != nullptr ? sprite.name : "");
}

}  // namespace

void CSprite::DrawExt(float frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                      float alpha)
{
    ProfilePhaseScope mark(PHASE_SPRITE_DRAW);
    // Skeletons leave before the frame count test, since theirs is 0 and the test would reject
    // them.
    if (kind == SPRITE_SKELETON) {
        if (skeleton != nullptr)
            skeleton->DrawCurrent(SkeletonFrame(*this, frame), x, y, xScale, yScale, angle, colour, alpha);
        return;
    }
    if (frameCount < 1)
        return;
    // Rounds down before wrapping: with 5 frames, 7.9 becomes 7 and then 2. The wrap needs a count
    // above 0, which the test above ensures, and keeps n a valid index into pageEntries.
    const int32_t n = Sprite_WrapFrame(static_cast<int32_t>(std::floor(frame)), frameCount);
    if (!Graphics_3DMode && !g_SpriteCullingOff) {
        // The radius reaches from the origin to the farthest corner, so it holds at any angle and
        // only the scale matters. The absolute value allows for mirrored sprites: a radius of 20
        // at scales -3 and 1 gives 60 and 20, and 60 is used.
        const float rx = std::fabs(static_cast<float>(cullRadius) * xScale);
        const float ry = std::fabs(static_cast<float>(cullRadius) * yScale);
        if (!Visible(x, y, rx > ry ? rx : ry))
            return;
    }
    if (kind == SPRITE_VECTOR) {
        DrawVectorFrame(n, static_cast<float>(xOrigin), static_cast<float>(yOrigin), x, y, xScale, yScale, angle,
                        colour, alpha);
        return;
    }
    // The page-entry and texture calls take radians, whereas the vector and skeleton calls above
    // were given degrees. 90 degrees becomes about 1.571.
    const float radians = angle * PI_FLOAT / 180.0f;
    bool drawn;
    // Without page entries the frame's own texture is used. A frame at or beyond textureCount
    // passes -1 instead of reading past textureIds, which also covers a sprite with no textures at
    // all.
    if (pageEntries != nullptr)
        drawn = TexturePageEntry_DrawScaled(pageEntries[n], static_cast<float>(xOrigin), static_cast<float>(yOrigin), x,
                                            y, xScale, yScale, radians, colour, alpha);
    else
        drawn = Texture_DrawScaled(n < textureCount ? textureIds[n] : -1, static_cast<float>(xOrigin),
                                   static_cast<float>(yOrigin), x, y, xScale, yScale, radians, colour, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawInstance(CInstance* instance)
{
    const InstanceRecord* record = Instance_Record(instance);
    // The other kinds are timed by DrawExt: one mark per drawing.
    if (kind == SPRITE_SKELETON) {
        ProfilePhaseScope mark(PHASE_SPRITE_DRAW);
        DrawSkeletonFor(*this, instance, record->m_imageIndex, record->m_x, record->m_y, record->m_imageXScale,
                        record->m_imageYScale, record->m_imageAngle, record->m_imageBlend, record->m_imageAlpha);
        return;
    }
    // The image index is truncated toward zero (DrawExt rounds down).
    const float frame = std::trunc(record->m_imageIndex);
    // An index of -0.5 arrives here as 0, where the floor in DrawExt alone would have made it -1.
    DrawExt(frame, record->m_x, record->m_y, record->m_imageXScale, record->m_imageYScale, record->m_imageAngle,
            record->m_imageBlend, record->m_imageAlpha);
}

void CSprite::Draw(int32_t frame, float x, float y)
{
    ProfilePhaseScope mark(PHASE_SPRITE_DRAW_SIMPLE);
    if (kind == SPRITE_SKELETON) {
        if (skeleton != nullptr)
            skeleton->DrawCurrent(SkeletonFrame(*this, static_cast<float>(frame)), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFu,
                                  1.0f);
        return;
    }
    if (frameCount < 1)
        return;
    const int32_t n = Sprite_WrapFrame(frame, frameCount);
    // Nothing is scaled here, so the stored radius is used as it is.
    if (!g_SpriteCullingOff && !Visible(x, y, static_cast<float>(cullRadius)))
        return;
    if (kind == SPRITE_VECTOR) {
        DrawVectorFrame(n, static_cast<float>(xOrigin), static_cast<float>(yOrigin), x, y, 1.0f, 1.0f, 0.0f,
                        0xFFFFFFFFu, 1.0f);
        return;
    }
    // The simple draw calls take the top left corner and know nothing of the origin, so it is
    // subtracted here: x = 100 with an x origin of 16 gives left = 84.
    const float left = x - static_cast<float>(xOrigin);
    const float top = y - static_cast<float>(yOrigin);
    bool drawn;
    if (pageEntries != nullptr)
        drawn = TexturePageEntry_Draw(pageEntries[n], left, top);
    else
        drawn = Texture_Draw(n < textureCount ? textureIds[n] : -1, left, top);
    ReportFailure(*this, drawn);
}

void CSprite::DrawInstanceSimple(CInstance* instance)
{
    const InstanceRecord* record = Instance_Record(instance);
    // The other kinds are timed by Draw.
    if (kind == SPRITE_SKELETON) {
        ProfilePhaseScope mark(PHASE_SPRITE_DRAW_SIMPLE);
        DrawSkeletonFor(*this, instance, record->m_imageIndex, record->m_x, record->m_y, 1.0f, 1.0f, 0.0f, 0xFFFFFFu,
                        1.0f);
        return;
    }
    // The cast drops the fraction toward zero, so 2.9 draws frame 2. The record's scale, angle,
    // blend and alpha play no part in this path.
    Draw(static_cast<int32_t>(record->m_imageIndex), record->m_x, record->m_y);
}

// The sprite's origin is not applied, so x and y place the part itself. left, top, w and h choose
// the area within the frame. No culling is done here.
void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xScale,
                       float yScale, uint32_t colour, float alpha)
{
    if (frameCount < 1 || kind != SPRITE_BITMAP)
        return;
    const int32_t n = Sprite_WrapFrame(frame, frameCount);
    bool drawn;
    if (pageEntries != nullptr)
        drawn = TexturePageEntry_DrawPart(pageEntries[n], left, top, w, h, x, y, xScale, yScale, 0.0f, colour, alpha);
    else
        drawn = Texture_DrawPart(n < textureCount ? textureIds[n] : -1, left, top, w, h, x, y, xScale, yScale, 0.0f,
                                 colour, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xScale,
                          float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    if (frameCount < 1 || kind != SPRITE_BITMAP)
        return;
    const int32_t n = Sprite_WrapFrame(frame, frameCount);
    const float radians = angle * PI_FLOAT / 180.0f;
    if (!g_SpriteCullingOff) {
        // Finds the centre of the rotated part and culls with half its diagonal. At angle 0 with w
        // = 40, h = 20 and both scales 2, the centre is (x + 40, y + 20) and the radius sqrt(2000)
        // * 2 / 2, about 44.7. The y term is subtracted because y grows downward while angles turn
        // counterclockwise. The larger scale serves both axes.
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        const float m = xScale > yScale ? xScale : yScale;
        const float cx = x + (c * w / 2.0f + s * h / 2.0f) * m;
        const float cy = y - (s * w / 2.0f - c * h / 2.0f) * m;
        if (!Visible(cx, cy, std::sqrt(w * w + h * h) * m / 2.0f))
            return;
    }
    bool drawn;
    if (pageEntries != nullptr)
        drawn = TexturePageEntry_DrawGeneral(pageEntries[n], left, top, w, h, x, y, xScale, yScale, radians, c1, c2, c3,
                                             c4, alpha);
    else
        drawn = Texture_DrawGeneral(n < textureCount ? textureIds[n] : -1, left, top, w, h, x, y, xScale, yScale,
                                    radians, c1, c2, c3, c4, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha)
{
    // Four free corners are drawn from a page entry only; a sprite that has just textures draws
    // nothing here and reports nothing.
    if (frameCount < 1 || pageEntries == nullptr)
        return;
    const int32_t n = Sprite_WrapFrame(frame, frameCount);
    ReportFailure(*this, TexturePageEntry_DrawPos(pageEntries[n], x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha));
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha)
{
    // The size tests keep the divisions below from dividing by zero, and an empty or negative
    // target size draws nothing.
    if (frameCount < 1 || w <= 0.0f || h <= 0.0f || width < 1 || height < 1 || kind == SPRITE_SKELETON)
        return;
    const int32_t n = Sprite_WrapFrame(frame, frameCount);
    // The scale is the target size over the frame size: w = 96 for a frame 32 wide gives 3. The
    // origin is passed as 0, 0, so x and y are the top left corner of the result, whatever the
    // sprite's origin.
    const float xScale = w / static_cast<float>(width);
    const float yScale = h / static_cast<float>(height);
    if (kind == SPRITE_VECTOR) {
        DrawVectorFrame(n, 0.0f, 0.0f, x, y, xScale, yScale, 0.0f, colour, alpha);
        return;
    }
    bool drawn;
    if (pageEntries != nullptr)
        drawn = TexturePageEntry_DrawScaled(pageEntries[n], 0.0f, 0.0f, x, y, xScale, yScale, 0.0f, colour, alpha);
    else
        drawn = Texture_DrawScaled(n < textureCount ? textureIds[n] : -1, 0.0f, 0.0f, x, y, xScale, yScale, 0.0f,
                                   colour, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xScale, float yScale, bool tileHorizontally,
                        bool tileVertically, float regionLeft, float regionTop, float regionWidth, float regionHeight,
                        uint32_t colour, float alpha)
{
    if (frameCount < 1 || kind == SPRITE_SKELETON)
        return;
    // Repetition and the region are left to the called drawing function, and one wrapped frame
    // serves for all the tiles. There is no culling by radius, as the tiles may cover far more
    // than one frame around (x, y).
    const int32_t n = Sprite_WrapFrame(frame, frameCount);
    if (kind == SPRITE_VECTOR) {
        DrawVectorTiled(n, x, y, xScale, yScale, tileHorizontally, tileVertically, regionLeft, regionTop, regionWidth,
                        regionHeight, colour, alpha);
        return;
    }
    bool drawn;
    if (pageEntries != nullptr)
        drawn = TexturePageEntry_DrawTiled(pageEntries[n], static_cast<float>(xOrigin), static_cast<float>(yOrigin), x,
                                           y, xScale, yScale, tileHorizontally, tileVertically, regionLeft, regionTop,
                                           regionWidth, regionHeight, colour, alpha);
    else
        drawn = Texture_DrawTiled(n < textureCount ? textureIds[n] : -1, static_cast<float>(xOrigin),
                                  static_cast<float>(yOrigin), x, y, xScale, yScale, tileHorizontally, tileVertically,
                                  regionLeft, regionTop, regionWidth, regionHeight, colour, alpha);
    ReportFailure(*this, drawn);
}
