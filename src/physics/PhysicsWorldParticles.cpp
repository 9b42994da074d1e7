// The particle operations of the physics world (see PhysicsWorld.h and
// PhysicsParticles.h): pixels and degrees turned into Box2D's units, the
// group being described and the scripts' group table.
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "buffer/Buffer.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "physics/PhysicsFixture.h"
#include "vm/IBuffer.h"
#include "vm/Pi.h"
#include "vm/Results.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// The colour bytes (red in the low byte) with the alpha byte on top.
uint32_t ParticleColour(uint32_t colour, float alpha)
{
    // Clamping comes before the cast because converting a float outside the integer's range is
    // undefined. The fraction is dropped: an alpha of 0.5 gives 127.5 and so 127.
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha * 255.0f, 0.0f, 255.0f));
    // A top byte already present in the colour is discarded. Colour 0x0000FF with alpha byte 127
    // packs to 0x7F0000FF.
    return (colour & 0xFFFFFF) | (a << 24);
}

}  // namespace

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour,
                                      float alpha, int32_t category)
{
    // Velocity is scaled like position, so it is given in pixels per second and stored in metres
    // per second.
    return m_particles.CreateParticle(flags, b2Vec2(x * m_scale, y * m_scale), b2Vec2(vx * m_scale, vy * m_scale),
                                      ParticleColour(colour, alpha), category);
}

void CPhysicsWorld::DeleteParticle(int32_t index)
{
    m_particles.DestroyParticle(index);
}

void CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight)
{
    b2PolygonShape box;
    // The box is built around the origin and the transform below carries it to its place
    // unrotated. Taking absolute values makes a negative half extent describe the same box.
    box.SetAsBox(std::fabs(halfWidth * m_scale), std::fabs(halfHeight * m_scale));
    m_particles.DestroyParticlesInShape(box, b2Transform(b2Vec2(x * m_scale, y * m_scale), b2Rot(0.0f)));
}

void CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius)
{
    b2CircleShape circle;
    // The circle's own centre stays at the origin, where the shape's constructor puts it; the
    // transform supplies the position.
    circle.m_radius = std::fabs(radius * m_scale);
    m_particles.DestroyParticlesInShape(circle, b2Transform(b2Vec2(x * m_scale, y * m_scale), b2Rot(0.0f)));
}

void CPhysicsWorld::DeleteParticlesInPolygon(const float* points, int32_t count)
{
    b2Vec2 vertices[b2_maxPolygonVertices];
    // Points past Box2D's vertex limit are dropped, which also keeps the loop inside the fixed
    // array. The input holds x and y pairs, so vertex 3 comes from points[6] and points[7].
    const int32_t n = std::min(count, static_cast<int32_t>(b2_maxPolygonVertices));
    for (int32_t i = 0; i < n; ++i)
        vertices[i] = b2Vec2(points[2 * i] * m_scale, points[2 * i + 1] * m_scale);
    // Box2D asserts on a polygon it cannot hull: such a region is empty.
    if (!PhysicsPolygon_Valid(vertices, n))
        return;
    b2PolygonShape polygon;
    polygon.Set(vertices, n);
    // The vertices are already world positions in metres, so the shape must not be moved again.
    b2Transform identity;
    identity.SetIdentity();
    m_particles.DestroyParticlesInShape(polygon, identity);
}

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                                       float vy, float angularVelocity, uint32_t colour, float alpha, float strength,
                                       int32_t category)
{
    // The description stays in m_groupDef until EndParticleGroup uses it. Scripts begin a group,
    // choose a shape, add points if it is a polygon, then end it. The shape choice is separate
    // state that neither Begin nor End clears.
    m_groupDef.flags = flags;
    m_groupDef.groupFlags = groupFlags;
    m_groupDef.position = b2Vec2(x * m_scale, y * m_scale);
    // Degrees become radians with the sign reversed, so 90 gives about -1.571.
    m_groupDef.angle = angle * -PI_FLOAT / 180.0f;
    m_groupDef.linearVelocity = b2Vec2(vx * m_scale, vy * m_scale);
    m_groupDef.angularVelocity = angularVelocity * PI_FLOAT / 180.0f;
    m_groupDef.colour = ParticleColour(colour, alpha);
    m_groupDef.strength = strength;
    // The category is kept as user data, the value that category filters on flags and drawing
    // compare with.
    m_groupDef.userData = category;
}

void CPhysicsWorld::SetGroupCircleShape(float radius)
{
    // The circle sits at the group's origin; m_groupDef.position places it in the world.
    m_groupCircle.m_p.SetZero();
    m_groupCircle.m_radius = std::fabs(radius * m_scale);
    m_groupShape = GroupShape::Circle;
}

void CPhysicsWorld::SetGroupBoxShape(float halfWidth, float halfHeight)
{
    // A zero half extent counts as one pixel.
    const float w = halfWidth != 0.0f ? std::fabs(halfWidth) : 1.0f;
    const float h = halfHeight != 0.0f ? std::fabs(halfHeight) : 1.0f;
    // Box and polygon share m_groupPolygon, so whichever is built last is the one it holds. With a
    // scale of 0.1, a zero half width gives 0.1 metres.
    m_groupPolygon.SetAsBox(w * m_scale, h * m_scale);
    m_groupShape = GroupShape::Box;
}

void CPhysicsWorld::SetGroupPolygonShape()
{
    // Resetting the count is enough to drop an earlier polygon, since points beyond it are not
    // read.
    m_groupPointCount = 0;
    m_groupShape = GroupShape::Polygon;
}

void CPhysicsWorld::AddGroupPoint(float x, float y)
{
    // A point is ignored unless the polygon shape was chosen first, and points past Box2D's vertex
    // limit are dropped without an error.
    if (m_groupShape == GroupShape::Polygon && m_groupPointCount < b2_maxPolygonVertices)
        m_groupPoints[m_groupPointCount++] = b2Vec2(x * m_scale, y * m_scale);
}

int32_t CPhysicsWorld::EndParticleGroup()
{
    // The definition only points at a shape held by this world, so the pointer is set here, once
    // the shape is complete.
    switch (m_groupShape) {
    case GroupShape::Circle:
        m_groupDef.shape = &m_groupCircle;
        break;
    case GroupShape::Box:
        m_groupDef.shape = &m_groupPolygon;
        break;
    case GroupShape::Polygon:
        // Points added one by one get their normals and centroid now; a set
        // Box2D cannot hull fills nothing.
        if (!PhysicsPolygon_Valid(m_groupPoints, m_groupPointCount)) {
            m_groupDef.shape = nullptr;
            break;
        }
        m_groupPolygon.Set(m_groupPoints, m_groupPointCount);
        m_groupDef.shape = &m_groupPolygon;
        break;
    default:
        m_groupDef.shape = nullptr;
        break;
    }
    // This is called even with a null shape, so an unusable polygon by itself does not take the
    // error path here.
    PhysicsParticleGroup* group = m_particles.CreateGroup(m_groupDef);
    if (group == nullptr) {
        char message[128];
        snprintf(message, sizeof message,
                 "physics_particle_group_end: the group would pass the world's limit of %d particles",
                 m_particles.Limit());
        ReportRuntimeError(message, false);
        return -1;
    }
    // The script's group id is a slot index. The lowest empty slot is taken first, so the id of a
    // deleted or joined group can later name a new one.
    for (size_t slot = 0; slot < m_groupSlots.size(); ++slot) {
        if (m_groupSlots[slot] == nullptr) {
            m_groupSlots[slot] = group;
            return static_cast<int32_t>(slot);
        }
    }
    const size_t first = m_groupSlots.size();
    // Grows by about half to keep resizes rare. The one added before multiplying makes an empty
    // table grow to 1; a full table of 4 grows to 7. The extra slots are null and therefore free.
    m_groupSlots.resize((first + 1) * 3 / 2, nullptr);
    m_groupSlots[first] = group;
    return static_cast<int32_t>(first);
}

PhysicsParticleGroup* CPhysicsWorld::ParticleGroup(int32_t group) const
{
    // Negative, too large and emptied ids all give null, so callers need just one test.
    return group >= 0 && static_cast<size_t>(group) < m_groupSlots.size() ? m_groupSlots[group] : nullptr;
}

void CPhysicsWorld::DeleteParticleGroup(int32_t group)
{
    if (PhysicsParticleGroup* found = ParticleGroup(group)) {
        // The pointer is destroyed before its slot is emptied; a slot left filled would hand out a
        // dead group through ParticleGroup.
        m_particles.DestroyGroup(found);
        m_groupSlots[group] = nullptr;
    }
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b)
{
    PhysicsParticleGroup* to = ParticleGroup(a);
    PhysicsParticleGroup* from = ParticleGroup(b);
    // Joining a group to itself is refused, because emptying slot b afterwards would lose the
    // surviving group.
    if (to == nullptr || from == nullptr || to == from)
        return;
    // Joining moves particles: the zombies go first so ranges are exact.
    m_particles.Compact();
    m_particles.JoinGroups(to, from);
    // The particles now belong to group a, whose id stays valid, while b's id becomes free for
    // reuse.
    m_groupSlots[b] = nullptr;
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags)
{
    // The flags word is replaced whole, not merged, so callers pass the full set they want.
    if (index >= 0 && index < m_particles.Count())
        m_particles.flags[index] = flags;
}

void CPhysicsWorld::SetCategoryParticleFlags(int32_t category, uint32_t flags)
{
    for (int32_t i = 0; i < m_particles.Count(); ++i) {
        // Category 0 is a wildcard that matches every particle, so particles stored with category
        // 0 cannot be picked out alone.
        if (category == 0 || m_particles.userData[i] == category)
            m_particles.flags[i] = flags;
    }
}

void CPhysicsWorld::SetGroupFlags(int32_t group, uint32_t flags)
{
    if (PhysicsParticleGroup* found = ParticleGroup(group))
        found->groupFlags = flags;
}

void CPhysicsWorld::WriteParticleData(Buffer_Standard* buffer, uint32_t dataFlags, int32_t first, int32_t end)
{
    const int32_t count = m_particles.Count();
    // The range is half open, from first up to but not including end. first must name an existing
    // particle, so nothing is written when there are no particles, nor when end equals first.
    if (first < 0 || first >= count || end < first || end > count)
        return;
    // The position is remembered so the seek at the end can put the buffer back where the data
    // starts.
    const int64_t position = buffer->Tell();
    ScriptValue value;
    SetValueUndefined(&value);
    // One script value is reused for every number. A double holds any 32-bit integer exactly, so
    // flags and colours survive the trip.
    const auto write = [&](int code, double number) {
        Result_SetReal(&value, number);
        buffer->Write(code, &value);
    };
    // Undoes m_scale, turning metres back into pixels for positions and velocities.
    const float k = 1.0f / m_scale;
    for (int32_t i = first; i < end; ++i) {
        // The order of these tests is the record layout: flags, position, velocity, colour,
        // category. A dataFlags of 10 (2 and 8) writes x, y and colour for each particle.
        if ((dataFlags & 1) != 0)
            write(BUFFER_U32, m_particles.flags[i]);
        if ((dataFlags & 2) != 0) {
            write(BUFFER_F32, m_particles.positions[i].x * k);
            write(BUFFER_F32, m_particles.positions[i].y * k);
        }
        if ((dataFlags & 4) != 0) {
            write(BUFFER_F32, m_particles.velocities[i].x * k);
            write(BUFFER_F32, m_particles.velocities[i].y * k);
        }
        if ((dataFlags & 8) != 0) {
            // Particles store red in the low byte and the buffer wants blue there, so the two are
            // swapped: 0x800000FF is written as 0x80FF0000.
            const uint32_t c = m_particles.colours[i];
            // Alpha, red, green, blue from the high byte down.
            write(BUFFER_U32,
                  static_cast<double>((c & 0xFF000000u) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
        }
        if ((dataFlags & 16) != 0)
            write(BUFFER_S32, m_particles.userData[i]);
    }
    buffer->Seek(BUFFER_SEEK_START, static_cast<int32_t>(position));
}

namespace {

// The sprite frame a particle draws with, or null when nothing can be drawn.
CSprite* ParticleSprite(int32_t sprite, int32_t* frame)
{
    CSprite* found = Sprite_Get(sprite);
    if (found == nullptr || found->frameCount <= 0)
        return nullptr;
    // Frames wrap in both directions. The remainder keeps the sign of the frame, so with 4 frames
    // -1 stays -1 and becomes 3 below, while 5 becomes 1. The check above rules out division by
    // zero.
    int32_t n = *frame % found->frameCount;
    if (n < 0)
        n += found->frameCount;
    *frame = n;
    return found;
}

bool Drawn(uint32_t flags, int32_t data, uint32_t typeMask, int32_t category)
{
    // A particle with no flags passes whatever the type mask is, category 0 accepts all
    // categories, and zombies, which are waiting to be removed, are left out.
    return (flags == 0 || (flags & typeMask) != 0) && (category == 0 || data == category) &&
           (flags & PARTICLE_ZOMBIE) == 0;
}

}  // namespace

void CPhysicsWorld::DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame)
{
    // The frame is wrapped in place through the pointer, so the loop below uses a valid one.
    CSprite* found = ParticleSprite(sprite, &frame);
    if (found == nullptr)
        return;
    const float k = 1.0f / m_scale;
    for (int32_t i = 0; i < m_particles.Count(); ++i) {
        if (!Drawn(m_particles.flags[i], m_particles.userData[i], typeMask, category))
            continue;
        const uint32_t c = m_particles.colours[i];
        // Colour and opacity come from the particle itself: the low three bytes tint the sprite
        // and the top byte becomes its alpha, 127 giving about 0.498.
        found->DrawExt(static_cast<float>(frame), m_particles.positions[i].x * k, m_particles.positions[i].y * k, 1.0f,
                       1.0f, 0.0f, c & 0xFFFFFF, static_cast<float>(c >> 24) / 255.0f);
    }
}

void CPhysicsWorld::DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame, float xScale,
                                     float yScale, float angle, uint32_t colour, float alpha)
{
    CSprite* found = ParticleSprite(sprite, &frame);
    if (found == nullptr)
        return;
    const float k = 1.0f / m_scale;
    // One alpha and one colour serve all the particles here; their own stored colours are not
    // read.
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    for (int32_t i = 0; i < m_particles.Count(); ++i) {
        if (!Drawn(m_particles.flags[i], m_particles.userData[i], typeMask, category))
            continue;
        found->DrawExt(static_cast<float>(frame), m_particles.positions[i].x * k, m_particles.positions[i].y * k,
                       xScale, yScale, angle, colour & 0xFFFFFF, a);
    }
}
