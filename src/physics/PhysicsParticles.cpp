// The particle system (see PhysicsParticles.h).
#include "physics/PhysicsParticles.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <box2d/b2_distance.h>

namespace {

// Pressure, viscosity, powder and solid-group strengths: the share of a
// diameter-per-step velocity a fully weighted pair exchanges.
constexpr float kPressure = 0.05f;
constexpr float kViscous = 0.25f;
constexpr float kPowder = 0.5f;
constexpr float kEjection = 0.5f;
// A particle fully surrounded weighs about this much; more is pressure.
constexpr float kRestWeight = 1.0f;
constexpr float kMaxWeight = 5.0f;
// The lattice of a group's particles, in diameters.
constexpr float kStride = 0.75f;
// A group's shape may span up to this many lattice points per particle the
// limit leaves room for (a thin slanted polygon fills little of its box).
constexpr double kLatticeShare = 16.0;

uint64_t CellKey(int32_t x, int32_t y)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32) | static_cast<uint32_t>(x);
}

int32_t Cell(float v, float inverse)
{
    return static_cast<int32_t>(std::floor(v * inverse));
}

// Collects the fixtures whose boxes a particle's box touches.
class FixtureQuery : public b2QueryCallback {
public:
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!fixture->IsSensor())
            found.push_back(fixture);
        return true;
    }
    std::vector<b2Fixture*> found;
};

// The outward normal and separation of a point from a polygon's nearest
// side (negative inside), in the polygon's frame.
float PolygonSeparation(const b2PolygonShape* polygon, b2Vec2 local, b2Vec2* normal)
{
    float best = -b2_maxFloat;
    for (int32 i = 0; i < polygon->m_count; ++i) {
        const float s = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
        if (s > best) {
            best = s;
            *normal = polygon->m_normals[i];
        }
    }
    return best;
}

}  // namespace

float CPhysicsParticleSystem::ParticleMass() const
{
    const float stride = kStride * 2.0f * radius;
    return density * stride * stride;
}

int32_t CPhysicsParticleSystem::CreateParticle(uint32_t particleFlags, b2Vec2 position, b2Vec2 velocity,
                                               uint32_t colour, int32_t data)
{
    if (Count() >= Limit())
        return -1;
    flags.push_back(particleFlags);
    positions.push_back(position);
    velocities.push_back(velocity);
    colours.push_back(colour);
    userData.push_back(data);
    return Count() - 1;
}

void CPhysicsParticleSystem::DestroyParticle(int32_t index)
{
    if (index >= 0 && index < Count())
        flags[index] |= PARTICLE_ZOMBIE;
}

int32_t CPhysicsParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& transform)
{
    int32_t destroyed = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        if ((flags[i] & PARTICLE_ZOMBIE) == 0 && shape.TestPoint(transform, positions[i])) {
            flags[i] |= PARTICLE_ZOMBIE;
            ++destroyed;
        }
    }
    return destroyed;
}

int32_t CPhysicsParticleSystem::Limit() const
{
    return maxCount > 0 ? std::min(maxCount, kMostParticles) : kMostParticles;
}

PhysicsParticleGroup* CPhysicsParticleSystem::CreateGroup(const PhysicsParticleGroupDef& def)
{
    const int32_t first = Count();
    if (def.shape != nullptr && !FillShape(def)) {
        // Past the limit the group is refused whole: its particles so far go.
        const auto cut = [first](auto& buffer) { buffer.resize(static_cast<size_t>(first)); };
        cut(flags);
        cut(positions);
        cut(velocities);
        cut(colours);
        cut(userData);
        return nullptr;
    }
    auto group = std::make_unique<PhysicsParticleGroup>();
    group->first = first;
    group->groupFlags = def.groupFlags;
    group->strength = def.strength;
    group->position = def.position;
    group->angle = def.angle;
    group->count = Count() - group->first;
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

bool CPhysicsParticleSystem::FillShape(const PhysicsParticleGroupDef& def)
{
    const b2Transform transform(def.position, b2Rot(def.angle));
    const b2Transform identity(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
    const float stride = kStride * 2.0f * radius;
    const double room = static_cast<double>(Limit()) - Count();
    for (int32 child = 0; child < def.shape->GetChildCount(); ++child) {
        b2AABB box;
        def.shape->ComputeAABB(&box, identity, child);
        // The lattice starts on a whole stride so that groups line up.
        const float left = std::floor(box.lowerBound.x / stride) * stride;
        const float top = std::floor(box.lowerBound.y / stride) * stride;
        // The lattice points the box holds, counted before any is tested: a
        // shape fills at least a share of its box, so a box of far more
        // points than the limit leaves room for is refused unwalked (and a
        // box of no finite size is no group at all).
        const double columns = std::ceil((static_cast<double>(box.upperBound.x) - left) / stride);
        const double rows = std::ceil((static_cast<double>(box.upperBound.y) - top) / stride);
        if (!(columns * rows <= kLatticeShare * room))
            return false;
        for (float y = top; y < box.upperBound.y; y += stride) {
            for (float x = left; x < box.upperBound.x; x += stride) {
                const b2Vec2 local(x, y);
                if (!def.shape->TestPoint(identity, local))
                    continue;
                if (Count() >= Limit())
                    return false;
                const b2Vec2 p = b2Mul(transform, local);
                const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
                CreateParticle(def.flags, p, v, def.colour, def.userData);
            }
        }
    }
    return true;
}

void CPhysicsParticleSystem::DestroyGroup(PhysicsParticleGroup* group)
{
    for (int32_t i = group->first; i < group->first + group->count; ++i)
        flags[i] |= PARTICLE_ZOMBIE;
    const auto same = [group](const auto& g) { return g.get() == group; };
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), same), m_groups.end());
}

void CPhysicsParticleSystem::Reorder(const std::vector<int32_t>& order)
{
    const auto apply = [&order](auto& buffer) {
        auto copy = buffer;
        buffer.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            buffer[i] = copy[order[i]];
    };
    apply(flags);
    apply(positions);
    apply(velocities);
    apply(colours);
    apply(userData);
}

void CPhysicsParticleSystem::JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b)
{
    if (a == b)
        return;
    const int32_t aEnd = a->first + a->count;
    const int32_t bEnd = b->first + b->count;
    // Indices outside b's range that lie before n.
    const auto keptBefore = [&](int32_t n) { return n - (std::clamp(n, b->first, bEnd) - b->first); };
    // The new order: everything but b's range, with b's range right after
    // a's end.
    std::vector<int32_t> order;
    order.reserve(flags.size());
    for (int32_t i = 0; i < Count(); ++i) {
        if (i < b->first || i >= bEnd)
            order.push_back(i);
    }
    const int32_t insertAt = keptBefore(aEnd);
    std::vector<int32_t> moved(b->count);
    std::iota(moved.begin(), moved.end(), b->first);
    order.insert(order.begin() + insertAt, moved.begin(), moved.end());
    for (const auto& group : m_groups) {
        if (group.get() == b)
            continue;
        const int32_t kept = keptBefore(group->first);
        group->first = group.get() != a && group->first >= aEnd ? kept + b->count : kept;
    }
    Reorder(order);
    a->count += b->count;
    a->groupFlags |= b->groupFlags;
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), [b](const auto& g) { return g.get() == b; }),
                   m_groups.end());
}

void CPhysicsParticleSystem::Compact()
{
    // How many live particles lie before each index.
    std::vector<int32_t> before(flags.size() + 1, 0);
    std::vector<int32_t> order;
    order.reserve(flags.size());
    for (int32_t i = 0; i < Count(); ++i) {
        before[i + 1] = before[i];
        if ((flags[i] & PARTICLE_ZOMBIE) == 0) {
            order.push_back(i);
            ++before[i + 1];
        }
    }
    if (order.size() == flags.size())
        return;
    for (const auto& group : m_groups) {
        const int32_t end = group->first + group->count;
        group->first = before[group->first];
        group->count = before[end] - group->first;
    }
    Reorder(order);
}

uint32_t CPhysicsParticleSystem::CellSlot(uint64_t key) const
{
    const uint32_t mask = static_cast<uint32_t>(m_cellTable.size()) - 1;
    uint64_t h = key * 0x9E3779B97F4A7C15ull;
    for (uint32_t i = static_cast<uint32_t>(h >> 32) & mask;; i = (i + 1) & mask) {
        if (m_cellTable[i].count == 0 || m_cellTable[i].key == key)
            return i;
    }
}

void CPhysicsParticleSystem::FindPairs()
{
    const float diameter = 2.0f * radius;
    const float inverse = 1.0f / diameter;
    // The particles counted into a hash of their cells, then listed cell by
    // cell (a counting sort): linear in the particle count.
    size_t size = 16;
    while (size < 2 * flags.size())
        size *= 2;
    m_cellTable.assign(size, CellRun{});
    m_cellKeys.resize(flags.size());
    for (int32_t i = 0; i < Count(); ++i) {
        const uint64_t key = CellKey(Cell(positions[i].x, inverse), Cell(positions[i].y, inverse));
        m_cellKeys[i] = key;
        CellRun& run = m_cellTable[CellSlot(key)];
        run.key = key;
        ++run.count;
    }
    int32_t start = 0;
    for (CellRun& run : m_cellTable) {
        run.start = start;
        start += run.count;
        run.filled = 0;
    }
    m_cellMembers.resize(flags.size());
    for (int32_t i = 0; i < Count(); ++i) {
        CellRun& run = m_cellTable[CellSlot(m_cellKeys[i])];
        m_cellMembers[run.start + run.filled++] = i;
    }
    m_pairs.clear();
    for (int32_t i = 0; i < Count(); ++i) {
        const int32_t cx = Cell(positions[i].x, inverse);
        const int32_t cy = Cell(positions[i].y, inverse);
        // The cell itself, the one to its right and the three below: each
        // pair is met once.
        const int32_t around[5][2] = {{0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const auto& d : around) {
            const CellRun& run = m_cellTable[CellSlot(CellKey(cx + d[0], cy + d[1]))];
            for (int32_t m = run.start; m < run.start + run.count; ++m) {
                const int32_t j = m_cellMembers[m];
                if (d[0] == 0 && d[1] == 0 && j <= i)
                    continue;
                const b2Vec2 delta = positions[j] - positions[i];
                const float distanceSquared = b2Dot(delta, delta);
                if (distanceSquared >= diameter * diameter)
                    continue;
                const float distance = std::sqrt(distanceSquared);
                const b2Vec2 normal = distance > b2_epsilon ? (1.0f / distance) * delta : b2Vec2(0.0f, 1.0f);
                m_pairs.push_back({i, j, 1.0f - distance * inverse, normal});
            }
        }
    }
}

void CPhysicsParticleSystem::SolvePairs(float dt)
{
    const float diameter = 2.0f * radius;
    const float critical = diameter / dt;
    m_weights.assign(flags.size(), 0.0f);
    for (const Pair& pair : m_pairs) {
        m_weights[pair.a] += pair.weight;
        m_weights[pair.b] += pair.weight;
    }
    m_groupOf.assign(flags.size(), -1);
    for (size_t g = 0; g < m_groups.size(); ++g) {
        for (int32_t i = m_groups[g]->first; i < m_groups[g]->first + m_groups[g]->count; ++i)
            m_groupOf[i] = static_cast<int32_t>(g);
    }
    // The pairs' changes are gathered first and each particle takes the
    // sum over its weight (a Jacobi step): a crowded particle then moves no
    // faster than one pair would push it, which keeps piles from exploding.
    m_changes.assign(flags.size(), b2Vec2(0.0f, 0.0f));
    for (const Pair& pair : m_pairs) {
        const uint32_t fa = flags[pair.a];
        const uint32_t fb = flags[pair.b];
        const float ha = std::max(0.0f, std::min(m_weights[pair.a], kMaxWeight) - kRestWeight);
        const float hb = std::max(0.0f, std::min(m_weights[pair.b], kMaxWeight) - kRestWeight);
        float push = kPressure * critical * (ha + hb);
        if (((fa | fb) & PARTICLE_POWDER) != 0 && pair.weight > 0.5f)
            push += kPowder * critical * (pair.weight - 0.5f);
        const int32_t ga = m_groupOf[pair.a];
        const int32_t gb = m_groupOf[pair.b];
        if (ga != gb && ((ga >= 0 && (m_groups[ga]->groupFlags & PARTICLE_GROUP_SOLID) != 0) ||
                         (gb >= 0 && (m_groups[gb]->groupFlags & PARTICLE_GROUP_SOLID) != 0)))
            push += kEjection * critical * pair.weight;
        b2Vec2 change = push * pair.normal;
        const b2Vec2 relative = velocities[pair.b] - velocities[pair.a];
        const float approach = b2Dot(relative, pair.normal);
        if (approach < 0.0f)
            change -= damping * approach * pair.normal;
        if (((fa | fb) & PARTICLE_VISCOUS) != 0)
            change -= kViscous * relative;
        // A wall takes nothing: its partner takes the whole change.
        const float shareA = (fa & PARTICLE_WALL) != 0 ? 0.0f : (fb & PARTICLE_WALL) != 0 ? 1.0f : 0.5f;
        const float shareB = (fb & PARTICLE_WALL) != 0 ? 0.0f : (fa & PARTICLE_WALL) != 0 ? 1.0f : 0.5f;
        m_changes[pair.a] -= (shareA * pair.weight) * change;
        m_changes[pair.b] += (shareB * pair.weight) * change;
    }
    for (int32_t i = 0; i < Count(); ++i)
        velocities[i] += (1.0f / std::max(1.0f, m_weights[i])) * m_changes[i];
}

float CPhysicsParticleSystem::GroupMass(const PhysicsParticleGroup* group) const
{
    return ParticleMass() * static_cast<float>(group->count);
}

b2Vec2 CPhysicsParticleSystem::GroupCentre(const PhysicsParticleGroup* group) const
{
    b2Vec2 sum(0.0f, 0.0f);
    for (int32_t i = group->first; i < group->first + group->count; ++i)
        sum += positions[i];
    return group->count > 0 ? (1.0f / static_cast<float>(group->count)) * sum : sum;
}

b2Vec2 CPhysicsParticleSystem::GroupVelocity(const PhysicsParticleGroup* group) const
{
    b2Vec2 sum(0.0f, 0.0f);
    for (int32_t i = group->first; i < group->first + group->count; ++i)
        sum += velocities[i];
    return group->count > 0 ? (1.0f / static_cast<float>(group->count)) * sum : sum;
}

float CPhysicsParticleSystem::GroupInertia(const PhysicsParticleGroup* group) const
{
    const b2Vec2 centre = GroupCentre(group);
    float sum = 0.0f;
    for (int32_t i = group->first; i < group->first + group->count; ++i)
        sum += b2DistanceSquared(positions[i], centre);
    return ParticleMass() * sum;
}

float CPhysicsParticleSystem::GroupAngularVelocity(const PhysicsParticleGroup* group) const
{
    const b2Vec2 centre = GroupCentre(group);
    const b2Vec2 velocity = GroupVelocity(group);
    float moment = 0.0f;
    float inertia = 0.0f;
    for (int32_t i = group->first; i < group->first + group->count; ++i) {
        const b2Vec2 r = positions[i] - centre;
        moment += b2Cross(r, velocities[i] - velocity);
        inertia += b2Dot(r, r);
    }
    return inertia > 0.0f ? moment / inertia : 0.0f;
}

void CPhysicsParticleSystem::SolveRigid(float dt)
{
    for (const auto& group : m_groups) {
        if ((group->groupFlags & PARTICLE_GROUP_RIGID) == 0 || group->count == 0)
            continue;
        const b2Vec2 centre = GroupCentre(group.get());
        const b2Vec2 velocity = GroupVelocity(group.get());
        const float spin = GroupAngularVelocity(group.get());
        for (int32_t i = group->first; i < group->first + group->count; ++i)
            velocities[i] = velocity + b2Cross(spin, positions[i] - centre);
        group->position += dt * velocity;
        group->angle += dt * spin;
    }
}

void CPhysicsParticleSystem::SolveCollision(float dt, b2World* world)
{
    FixtureQuery query;
    const float mass = ParticleMass();
    for (int32_t i = 0; i < Count(); ++i) {
        if ((flags[i] & PARTICLE_WALL) != 0)
            continue;
        // Where the particle will be after this step, so a fast one meets
        // what lies in its way.
        b2Vec2 next = positions[i] + dt * velocities[i];
        b2AABB box;
        box.lowerBound = b2Min(positions[i], next) - b2Vec2(radius, radius);
        box.upperBound = b2Max(positions[i], next) + b2Vec2(radius, radius);
        query.found.clear();
        world->QueryAABB(&query, box);
        for (b2Fixture* fixture : query.found) {
            b2Body* body = fixture->GetBody();
            const b2Transform& transform = body->GetTransform();
            const b2Shape* shape = fixture->GetShape();
            for (int32 child = 0; child < shape->GetChildCount(); ++child) {
                b2DistanceInput input;
                input.proxyA.Set(&next, 1, 0.0f);
                input.proxyB.Set(shape, child);
                input.transformA.SetIdentity();
                input.transformB = transform;
                input.useRadii = false;
                b2SimplexCache cache;
                cache.count = 0;
                b2DistanceOutput output;
                b2Distance(&output, &cache, &input);
                const float reach = radius + input.proxyB.m_radius;
                b2Vec2 normal;
                float separation;
                if (output.distance > 10.0f * b2_epsilon) {
                    normal = (1.0f / output.distance) * (next - output.pointB);
                    separation = output.distance;
                } else if (shape->GetType() == b2Shape::e_polygon) {
                    b2Vec2 local;
                    separation =
                        PolygonSeparation(static_cast<const b2PolygonShape*>(shape), b2MulT(transform, next), &local);
                    normal = b2Mul(transform.q, local);
                } else {
                    continue;
                }
                const float penetration = reach - separation;
                if (penetration <= 0.0f)
                    continue;
                // Out along the normal (the place, not the velocity, so
                // nothing bounces), and no more velocity into the fixture
                // than the fixture's own there; what the particle loses
                // pushes a dynamic body.
                const b2Vec2 contact = next - separation * normal;
                positions[i] += penetration * normal;
                next += penetration * normal;
                const b2Vec2 bodyVelocity = body->GetLinearVelocityFromWorldPoint(contact);
                const float into = b2Dot(velocities[i] - bodyVelocity, normal);
                if (into < 0.0f) {
                    velocities[i] -= into * normal;
                    if (body->GetType() == b2_dynamicBody)
                        body->ApplyLinearImpulse((into * mass) * normal, contact, true);
                }
            }
        }
    }
}

void CPhysicsParticleSystem::Step(float dt, b2World* world)
{
    Compact();
    if (Count() == 0 || !(dt > 0.0f))
        return;
    const b2Vec2 gravity = gravityScale * world->GetGravity();
    for (int32_t i = 0; i < Count(); ++i) {
        if ((flags[i] & PARTICLE_WALL) != 0)
            velocities[i].SetZero();
        else
            velocities[i] += dt * gravity;
    }
    FindPairs();
    SolvePairs(dt);
    // No particle crosses more than its diameter in a step: what the pairs
    // give beyond that is cut, so crowded particles cannot tunnel.
    const float limit = 2.0f * radius / dt;
    for (b2Vec2& v : velocities) {
        const float speed = v.Length();
        if (speed > limit)
            v *= limit / speed;
    }
    SolveRigid(dt);
    SolveCollision(dt, world);
    for (int32_t i = 0; i < Count(); ++i) {
        if ((flags[i] & PARTICLE_WALL) == 0)
            positions[i] += dt * velocities[i];
    }
}
