// The instance's motion setters: speed and direction on one side, hspeed and
// vspeed on the other, each recomputed from the pair that was written; the
// motion added by motion_add, friction and gravity.
#include <cmath>

#include "instance/CollisionTree.h"
#include "instance/Instance.h"
#include "vm/Pi.h"

namespace {

// A recomputed value within 0.0001 of an integer becomes that integer, so
// that motion along the axes stays exact.
float Snap(float value)
{
    const double nearest = std::nearbyint(static_cast<double>(value));
    return std::fabs(static_cast<double>(value) - nearest) < 0.0001 ? static_cast<float>(nearest) : value;
}

}  // namespace

void CInstance::ComputeSpeedDirection()
{
    float direction = 0.0f;
    if (m_hspeed == 0.0f) {
        direction = m_vspeed > 0.0f ? 270.0f : (m_vspeed < 0.0f ? 90.0f : 0.0f);
    } else {
        const double d = std::atan2(static_cast<double>(m_vspeed), static_cast<double>(m_hspeed)) * 180.0 / PI_DECIMAL;
        direction = static_cast<float>(d > 0.0 ? 360.0 - d : -d);
    }
    m_direction = std::fmod(Snap(direction), 360.0f);
    m_speed = Snap(std::sqrt(m_hspeed * m_hspeed + m_vspeed * m_vspeed));
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionTree_QueueUpdate(this);
}

void CInstance::ComputeHVSpeed()
{
    const float angle = static_cast<float>(static_cast<double>(m_direction) * PI_DECIMAL / 180.0);
    m_hspeed = Snap(std::cos(angle) * m_speed);
    m_vspeed = Snap(-(std::sin(angle) * m_speed));
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionTree_QueueUpdate(this);
}

void CInstance::SetHSpeed(float value)
{
    if (value == m_hspeed)
        return;
    m_hspeed = value;
    ComputeSpeedDirection();
}

void CInstance::SetVSpeed(float value)
{
    if (value == m_vspeed)
        return;
    m_vspeed = value;
    ComputeSpeedDirection();
}

void CInstance::SetSpeed(float value)
{
    if (value == m_speed)
        return;
    m_speed = value;
    ComputeHVSpeed();
}

void CInstance::SetDirection(float value)
{
    m_direction = std::fmod(value, 360.0f);
    ComputeHVSpeed();
}

void CInstance::AddMotion(float direction, float speed)
{
    const double a = static_cast<double>(direction) * PI_DECIMAL / 180.0;
    m_hspeed = static_cast<float>(m_hspeed + std::cos(a) * speed);
    m_vspeed = static_cast<float>(m_vspeed - std::sin(a) * speed);
    ComputeSpeedDirection();
}

void CInstance::ApplyFrictionAndGravity()
{
    if (m_friction != 0.0f && m_speed != 0.0f) {
        const float slowed = m_speed > 0.0f ? m_speed - m_friction : m_speed + m_friction;
        // Friction stops the instance; it never turns it round.
        m_speed = (m_speed > 0.0f && slowed < 0.0f) || (m_speed < 0.0f && slowed > 0.0f) ? 0.0f : slowed;
        ComputeHVSpeed();
    }
    if (m_gravity != 0.0f) {
        const double a = static_cast<double>(m_gravityDirection) * PI_DECIMAL / 180.0;
        m_hspeed = static_cast<float>(m_hspeed + std::cos(a) * m_gravity);
        m_vspeed = static_cast<float>(m_vspeed - std::sin(a) * m_gravity);
        ComputeSpeedDirection();
    }
}
