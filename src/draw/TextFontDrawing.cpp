// A font's one-line drawing: each glyph of a texture font becomes one quad
// of six vertices on the vertex batch, so a line drawn from one texture
// stays in one batch; the colour forms spread four corner colours over the
// line's width through the textured-quad routines.
//
// A character without glyph (and without the U+25AF stand-in) is skipped and
// does not move the pen. When the batch gives no room, the rest of the line
// is not drawn. Nothing is allocated here.
#include <cmath>

#include "data/Font.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "render/Colour.h"
#include "render/ColourPacking.h"
#include "render/DrawState.h"
#include "render/GPUTexture.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/Pi.h"

namespace {

// Where a texture font's glyphs come from.
struct GlyphSource {
    TexturePageEntry* entry = nullptr;  // null: the font's own texture
    int32_t ownTexture = -1;
    GPUTexture* texture = nullptr;
    float texelWidth = 0.0f, texelHeight = 0.0f;
};

bool ResolveSource(const CFontVT& font, GlyphSource* source)
{
    TexturePageEntry* entry = font.GetPageEntry();
    const int32_t id = entry != nullptr ? entry->texture : font.GetOwnTexture();
    const TextureEntry* texture = id >= 0 ? Texture_GetEntry(id) : nullptr;
    if (texture == nullptr || texture->texture == nullptr)
        return false;
    source->entry = entry;
    source->ownTexture = entry != nullptr ? -1 : id;
    source->texture = texture->texture;
    source->texelWidth = texture->texelWidth;
    source->texelHeight = texture->texelHeight;
    return true;
}

size_t Length(const char16_t* text)
{
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

// Corners top-left, top-right, bottom-right, bottom-left as {x, y}.
bool EmitGlyph(const GlyphSource& source, const Glyph& glyph, float inset, const float corners[4][2],
               const uint32_t colours[4])
{
    auto* v =
        static_cast<Vertex24*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, source.texture, VERTEX_FORMAT_TEXTURED, 6));
    if (v == nullptr)
        return false;
    float ul, vt, ur, vb;
    if (source.entry != nullptr) {
        const float px = source.entry->x;
        const float py = source.entry->y;
        ul = (px + glyph.x - inset) * source.texelWidth;
        vt = (py + glyph.y - inset) * source.texelHeight;
        ur = (px + glyph.x + glyph.width + inset) * source.texelWidth;
        vb = (py + glyph.y + glyph.height + inset) * source.texelHeight;
    } else {
        ul = glyph.x * source.texelWidth;
        vt = glyph.y * source.texelHeight;
        ur = (glyph.x + glyph.width) * source.texelWidth;
        vb = (glyph.y + glyph.height) * source.texelHeight;
    }
    const float z = Draw_GetDepth();
    const float uv[4][2] = {{ul, vt}, {ur, vt}, {ur, vb}, {ul, vb}};
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        v[i] = {uv[k][0], uv[k][1], colours[k], corners[k][0], corners[k][1], z};
    }
    return true;
}

// The unrotated line of CFontVT::DrawText at scales (sx, sy).
void DrawLineTexture(CFontVT& font, float x, float y, const char16_t* text, float sx, float sy, const float inset,
                     const uint32_t colours[4])
{
    GlyphSource source;
    if (!ResolveSource(font, &source))
        return;
    float pen = x;
    for (; *text != 0; ++text) {
        const Glyph* glyph = font.FindGlyph(*text);
        if (glyph == nullptr)
            continue;
        const float x0 = pen + glyph->offset * sx;
        const float right = x0 + inset + glyph->width * sx;
        const float bottom = y + inset + glyph->height * sy;
        const float corners[4][2] = {
            {x0 - inset, y - inset}, {right, y - inset}, {right, bottom}, {x0 - inset, bottom}};
        if (!EmitGlyph(source, *glyph, inset, corners, colours))
            return;
        pen += glyph->advance * sx;
    }
}

// The rotated line: sn and cs of the angle, pen already moved by the y
// offset.
void DrawLineRotated(CFontVT& font, float x, float y, const char16_t* text, float xscale, float yscale, float sn,
                     float cs, float inset, const uint32_t colours[4])
{
    GlyphSource source;
    if (!ResolveSource(font, &source))
        return;
    for (; *text != 0; ++text) {
        const Glyph* glyph = font.FindGlyph(*text);
        if (glyph == nullptr)
            continue;
        const float gx = x + glyph->offset * cs * xscale;
        const float gy = y - glyph->offset * sn * xscale;
        const float w = glyph->width * xscale;
        const float h = glyph->height * yscale;
        const float corners[4][2] = {{gx - inset, gy - inset},
                                     {gx + w * cs - inset, gy - w * sn - inset},
                                     {gx + w * cs + h * sn + inset, gy - w * sn + h * cs + inset},
                                     {gx + h * sn + inset, gy + h * cs + inset}};
        if (!EmitGlyph(source, *glyph, inset, corners, colours))
            return;
        x += glyph->advance * cs * xscale;
        y -= glyph->advance * sn * xscale;
    }
}

// The corner colours of a glyph spanning [t0, t1] of the line's width.
void SpreadColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float t0, float t1, uint32_t out[4])
{
    out[0] = Colour_Merge(c1, c2, t0);
    out[1] = Colour_Merge(c1, c2, t1);
    out[2] = Colour_Merge(c4, c3, t1);
    out[3] = Colour_Merge(c4, c3, t0);
}

// s / width, 0 for a line of width 0 (whose glyphs all advance 0).
float Fraction(float s, int32_t width)
{
    return width != 0 ? s / static_cast<float>(width) : 0.0f;
}

// A sprite font's line: each glyph but the space is its frame, drawn scaled
// and rotated by `angle`; the pen moves along `penAngle` (0 for a line that
// is drawn unrotated, whatever tiny angle its frames are given).
void DrawLineSprite(CFontVT& font, CSprite* sprite, float x, float y, const char16_t* text, float xscale, float yscale,
                    float angle, float penAngle, uint32_t colour, float alpha)
{
    const double radians = penAngle * PI_RADIANS_PER_DEGREE_DECIMAL;
    const float sn = static_cast<float>(std::sin(radians));
    const float cs = static_cast<float>(std::cos(radians));
    for (; *text != 0; ++text) {
        const Glyph* glyph = font.FindGlyph(*text);
        if (glyph == nullptr)
            continue;
        if (glyph->character != 32)
            sprite->DrawExt(glyph->width, x + glyph->offset * cs * xscale, y - glyph->offset * sn * xscale, xscale,
                            yscale, angle, colour, alpha);
        x += glyph->advance * cs * xscale;
        y -= glyph->advance * sn * xscale;
    }
}

// One glyph in four corner colours with its top-left at (x, y): a sprite
// font draws the glyph's frame (nothing for a space), other fonts the
// glyph's part of their sheet. The frame takes the angle in degrees, the
// sheet in radians.
void DrawGlyphColours(const CFontVT& font, CSprite* sprite, const Glyph* glyph, float x, float y, float xscale,
                      float yscale, float degrees, float radians, const uint32_t colours[4], float alpha)
{
    if (sprite != nullptr) {
        if (glyph->character != 32)
            sprite->DrawGeneral(glyph->width, 0, 0, sprite->width, sprite->height, x, y, xscale, yscale, degrees,
                                colours[0], colours[1], colours[2], colours[3], alpha);
    } else if (TexturePageEntry* entry = font.GetPageEntry()) {
        TexturePageEntry_DrawGeneral(entry, glyph->x, glyph->y, glyph->width, glyph->height, x, y, xscale, yscale,
                                     radians, colours[0], colours[1], colours[2], colours[3], alpha);
    } else {
        Texture_DrawGeneral(font.GetOwnTexture(), glyph->x, glyph->y, glyph->width, glyph->height, x, y, xscale, yscale,
                            radians, colours[0], colours[1], colours[2], colours[3], alpha);
    }
}

}  // namespace

void CFontVT::DrawText(float x, float y, const char16_t* text, uint32_t colour, float alpha)
{
    if (Length(text) == 0)
        return;
    if (m_spriteIndex >= 0) {
        if (CSprite* sprite = Sprite_Get(m_spriteIndex))
            DrawLineSprite(*this, sprite, x, y - m_yOffset * m_scaleY, text, m_scaleX, m_scaleY, 0.0f, 0.0f, colour,
                           alpha);
        return;
    }
    uint32_t colours[4];
    Colour_QuadColours(colour, alpha, colours);
    DrawLineTexture(*this, x, y - m_yOffset * m_scaleY, text, m_scaleX, m_scaleY, m_texelInset, colours);
}

void CFontVT::DrawTextTransformed(float x, float y, const char16_t* text, float xscale, float yscale, float angle,
                                  uint32_t colour, float alpha)
{
    if (Length(text) == 0)
        return;
    if (m_spriteIndex >= 0) {
        CSprite* sprite = Sprite_Get(m_spriteIndex);
        if (sprite == nullptr)
            return;
        const bool flat = std::fabs(angle) < 0.001f;
        const double radians = angle * PI_RADIANS_PER_DEGREE_DECIMAL;
        const float dx = flat ? 0.0f : static_cast<float>(std::sin(radians)) * yscale * m_yOffset;
        const float dy = (flat ? 1.0f : static_cast<float>(std::cos(radians))) * yscale * m_yOffset;
        DrawLineSprite(*this, sprite, x - dx, y - dy, text, xscale, yscale, angle, flat ? 0.0f : angle, colour, alpha);
        return;
    }
    uint32_t colours[4];
    Colour_QuadColours(colour, alpha, colours);
    if (std::fabs(angle) < 0.001f) {
        DrawLineTexture(*this, x, y - m_yOffset * yscale, text, xscale, yscale, m_texelInset, colours);
        return;
    }
    const float r = angle * PI_RADIANS_PER_DEGREE;
    const float sn = std::sin(r);
    const float cs = std::cos(r);
    DrawLineRotated(*this, x - sn * yscale * m_yOffset, y - cs * yscale * m_yOffset, text, xscale, yscale, sn, cs,
                    m_texelInset, colours);
}

void CFontVT::DrawTextColour(float x, float y, const char16_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                             float alpha)
{
    if (Length(text) == 0)
        return;
    CSprite* sprite = m_spriteIndex >= 0 ? Sprite_Get(m_spriteIndex) : nullptr;
    if (m_spriteIndex >= 0 && sprite == nullptr)
        return;
    const int32_t width = TextWidth(text);
    float pen = x;
    const float top = y - m_yOffset * m_scaleY;
    float s = 0.0f;
    for (; *text != 0; ++text) {
        const Glyph* glyph = FindGlyph(*text);
        if (glyph == nullptr)
            continue;
        const float step = glyph->advance * m_scaleX;
        uint32_t colours[4];
        SpreadColours(c1, c2, c3, c4, Fraction(s, width), Fraction(s + step, width), colours);
        DrawGlyphColours(*this, sprite, glyph, pen + glyph->offset * m_scaleX, top, m_scaleX, m_scaleY, 0.0f, 0.0f,
                         colours, alpha);
        pen += step;
        s += step;
    }
}

void CFontVT::DrawTextTransformedColour(float x, float y, const char16_t* text, float xscale, float yscale, float angle,
                                        uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    if (Length(text) == 0)
        return;
    CSprite* sprite = m_spriteIndex >= 0 ? Sprite_Get(m_spriteIndex) : nullptr;
    if (m_spriteIndex >= 0 && sprite == nullptr)
        return;
    const int32_t width = TextWidth(text);
    const float r = angle * PI_RADIANS_PER_DEGREE;
    const float sn = std::sin(r);
    const float cs = std::cos(r);
    float penX = x - sn * yscale * m_yOffset;
    float penY = y - cs * yscale * m_yOffset;
    float s = 0.0f;
    for (; *text != 0; ++text) {
        const Glyph* glyph = FindGlyph(*text);
        if (glyph == nullptr)
            continue;
        const float step = glyph->advance * m_scaleX;
        uint32_t colours[4];
        SpreadColours(c1, c2, c3, c4, Fraction(s, width), Fraction(s + step, width), colours);
        DrawGlyphColours(*this, sprite, glyph, penX + glyph->offset * cs * xscale, penY - glyph->offset * sn * xscale,
                         xscale, yscale, angle, r, colours, alpha);
        penX += glyph->advance * cs * xscale;
        penY -= glyph->advance * sn * xscale;
        s += step;
    }
}
