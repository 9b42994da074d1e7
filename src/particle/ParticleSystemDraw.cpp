// Drawing particle systems (see ParticleSystemDraw.h).
#include "particle/ParticleSystemDraw.h"

#include <cmath>

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "particle/Particle.h"
#include "particle/ParticleSystem.h"
#include "particle/ParticleType.h"
#include "particle/ParticleShapes.h"
#include "render/DrawState.h"
#include "render/GraphicsState.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/Pi.h"

namespace {

// The six corners of a shape's quad as two triangles, turned anticlockwise
// on the screen by the angle; the centre is truncated to whole pixels.
void DrawShapeQuad(GPUTexture* texture, float x, float y, float halfX, float halfY, float angle, uint32_t colour)
{
    // Each row holds the signs of the corner's x and y offsets, then its texture coordinates. Two
    // corners appear twice because a triangle list shares no vertices.
    static constexpr float kCorners[6][4] = {
        {-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, {-1, 1, 0, 1}, {-1, -1, 0, 0},
    };
    auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, texture, VERTEX_FORMAT_TEXTURED, 6));
    const float x0 = std::trunc(x);
    const float y0 = std::trunc(y);
    const float z = Draw_GetDepth();
    // Angles within 0.0001 degrees of zero skip the trigonometry and place the corners by plain
    // offsets.
    const bool turned = std::fabs(angle) >= 0.0001f;
    const float radians = angle * PI_FLOAT / 180.0f;
    const float c = turned ? std::cos(radians) : 1.0f;
    const float s = turned ? std::sin(radians) : 0.0f;
    for (int i = 0; i < 6; ++i) {
        const float ox = kCorners[i][0] * halfX;
        const float oy = kCorners[i][1] * halfY;
        // With y growing downwards, the minus sign in the y line gives the anticlockwise turn. At
        // 90 degrees and half sizes of 32, the top right offset (32, -32) becomes (-32, -32), the
        // top left.
        const float px = turned ? x0 + ox * c + oy * s : x0 + ox;
        const float py = turned ? y0 - ox * s + oy * c : y0 + oy;
        v[i] = {kCorners[i][2], kCorners[i][3], colour, px, py, z};
    }
}

uint32_t VertexColour(uint32_t colour, float alpha)
{
    // Alpha is truncated and then clamped to 0..255, so 0.5 gives 127. It replaces whatever the
    // colour's top byte held.
    int32_t a = static_cast<int32_t>(alpha * 255.0f);
    a = a < 0 ? 0 : a > 255 ? 255 : a;
    return static_cast<uint32_t>(a) << 24 | (colour & 0xFFFFFF);
}

// One particle. One that cannot be drawn (no life to stretch a sprite's
// frames over, a sprite with no frames, a shape outside 0..13) is skipped:
// the rest of the system still draws and the blend mode is still restored.
void DrawParticle(const CParticle& p, const CParticleType& t, float x, float y)
{
    if (p.life <= 0)
        return;
    // Each phase runs from 0 to 3.75 in steps of 0.25 and repeats every 16 ages. Doubling the seed
    // for orientation keeps the two wiggles from running in step: age 5 with seed 3 gives 2.75
    // here and 2.0 for size.
    const float orientationPhase = static_cast<float>((p.age + 2 * p.seed) % 16) * 0.25f;
    const float sizePhase = static_cast<float>((p.age + p.seed) % 16) * 0.25f;
    float angle = p.angle + t.orientationWiggle * Particle_Triangle(orientationPhase);
    if (t.orientationRelative)
        angle += p.direction;
    const float size = p.size + t.sizeWiggle * Particle_Triangle(sizePhase);
    // A valid sprite takes precedence over the type's shape, even when it has no frames to draw.
    if (CSprite* sprite = Sprite_Get(t.sprite)) {
        if (sprite->frameCount <= 0)
            return;
        int32_t frame = p.startFrame;
        if (t.animate && t.stretch)
            frame += static_cast<int32_t>(static_cast<int64_t>(p.age) * sprite->frameCount / p.life);
        else if (t.animate)
            frame += p.age;
        sprite->DrawExt(static_cast<float>(frame), x, y, t.xScale * size, t.yScale * size, angle, p.colour, p.alpha);
        return;
    }
    if (t.shape < 0 || t.shape >= PARTICLE_SHAPE_COUNT)
        return;
    // A shape image from the game is preferred; the built-in texture is the fallback, and with
    // neither nothing is drawn. At scale and size 1 the fallback quad is 64 pixels across.
    if (TexturePageEntry* image = Particle_GetShapeImage(t.shape)) {
        TexturePageEntry_DrawScaled(image, 32.0f, 32.0f, x, y, t.xScale * size, t.yScale * size, angle, p.colour,
                                    p.alpha);
        return;
    }
    GPUTexture* texture = Particle_GetShapeTexture(t.shape);
    if (texture != nullptr)
        DrawShapeQuad(texture, x, y, 32.0f * t.xScale * size, 32.0f * t.yScale * size, angle,
                      VertexColour(p.colour, p.alpha));
}

}  // namespace

void ParticleSystem_DrawIt(int32_t id)
{
    // Draws even when automatic drawing is off, unlike ParticleSystem_DrawIfAutomatic.
    ParticleSystem_DrawRange(id);
}

void ParticleSystem_DrawIfAutomatic(int32_t id)
{
    const CParticleSystem* s = ParticleSystem_Get(id);
    if (s != nullptr && s->automaticDraw)
        ParticleSystem_DrawRange(id);
}

void ParticleSystem_DrawRange(int32_t id)
{
    const CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr)
        return;
    const size_t count = s->particles.size();
    // Tracks the blend mode so that it is switched only when neighbouring particles differ. It
    // starts as normal without setting it, so the caller must arrive with mode 0.
    bool additive = false;
    for (size_t n = 0; n < count; ++n) {
        // Particles are stored oldest first, so newest first reads from the back: of 3 particles,
        // index 2 comes first.
        const CParticle& p = s->particles[s->oldestFirst ? n : count - 1 - n];
        const CParticleType* t = ParticleType_Get(p.type);
        if (t == nullptr)
            continue;
        if (t->additive != additive) {
            Graphics_SetBlendMode(t->additive ? 1 : 0);
            additive = t->additive;
        }
        // The system's offset is added only for drawing; the stored positions stay relative to it.
        DrawParticle(p, *t, p.x + s->x, p.y + s->y);
    }
    Graphics_SetBlendMode(0);
}

float ParticleSystem_MaxDepth()
{
    // Also the answer when no system draws automatically, so callers must test for it.
    float best = PARTICLE_NO_DEPTH;
    for (int32_t id = 0; id < ParticleSystem_SlotCount(); ++id) {
        const CParticleSystem* s = ParticleSystem_Get(id);
        if (s != nullptr && s->automaticDraw && s->depth > best)
            best = s->depth;
    }
    return best;
}

// Together with ParticleSystem_MaxDepth this walks the depths downwards. For systems at 10, 5, 5
// and -3 the walk is 10, 5, -3, then PARTICLE_NO_DEPTH; the strict comparison visits the shared 5
// once.
float ParticleSystem_NextDepthBelow(float depth)
{
    float best = PARTICLE_NO_DEPTH;
    for (int32_t id = 0; id < ParticleSystem_SlotCount(); ++id) {
        const CParticleSystem* s = ParticleSystem_Get(id);
        if (s != nullptr && s->automaticDraw && s->depth < depth && s->depth > best)
            best = s->depth;
    }
    return best;
}

void ParticleSystem_DrawAtDepth(float depth)
{
    // Systems sharing a depth draw in id order, so a higher id lands on top.
    for (int32_t id = 0; id < ParticleSystem_SlotCount(); ++id) {
        const CParticleSystem* s = ParticleSystem_Get(id);
        if (s != nullptr && s->automaticDraw && std::fabs(s->depth - depth) < 0.01f)
            ParticleSystem_DrawRange(id);
    }
}
