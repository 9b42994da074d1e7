// Following a path: starting one on an instance and advancing along it each
// step, with the four end actions (0 stop, 1 restart from the other end, 2
// continue from the end point, 3 reverse; above 3 stops).
#include <algorithm>
#include <cmath>

#include "data/Path.h"
#include "instance/Instance.h"
#include "vm/Pi.h"

namespace {

enum PathEndAction : int32_t { PATH_END_STOP = 0, PATH_END_RESTART = 1, PATH_END_CONTINUE = 2, PATH_END_REVERSE = 3 };

// A point of the path relative to its first point, turned by the
// orientation and scaled.
void Transform(const InstancePathState& state, float dx, float dy, float* x, float* y)
{
    const double a = state.pathOrientation * PI_DECIMAL / 180.0;
    const auto c = static_cast<float>(std::cos(a));
    const auto s = static_cast<float>(std::sin(a));
    *x = (c * dx + s * dy) * state.pathScale;
    *y = (c * dy - s * dx) * state.pathScale;
}

}  // namespace

void CInstance::StartPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction)
{
    SetPathIndex(path);
    if (path < 0)
        return;
    const CPath* resource = Path_Get(path);
    InstancePathState* state = PathState();
    if (resource == nullptr || resource->GetLength() <= 0.0f || scale < 0.0f) {
        state->pathIndex = -1;
        return;
    }
    state->pathSpeed = speed;
    state->pathPosition = speed >= 0.0f ? 0.0f : 1.0f;
    state->pathPositionPrevious = state->pathPosition;
    state->pathScale = scale;
    state->pathOrientation = orientation;
    state->pathEndAction = endAction;
    if (relative) {
        // The path's first point lands on the instance.
        state->pathStartX = m_x;
        state->pathStartY = m_y;
    } else {
        // Path coordinates are room coordinates.
        SetPosition(resource->GetX(state->pathPosition), resource->GetY(state->pathPosition));
        state->pathStartX = resource->GetX(0.0f);
        state->pathStartY = resource->GetY(0.0f);
    }
}

bool CInstance::AdvancePath()
{
    InstancePathState* state = m_pathState;
    if (state == nullptr || state->pathIndex < 0)
        return false;
    const CPath* path = Path_Get(state->pathIndex);
    if (path == nullptr || path->GetLength() <= 0.0f)
        return false;
    const float length = path->GetLength();
    const float pointSpeed = path->GetSpeed(state->pathPosition);
    // path speed x point speed / 100 pixels a step, whatever the scale.
    const float position = state->pathPosition + state->pathSpeed * (pointSpeed / (state->pathScale * 100.0f)) / length;
    state->pathPosition = std::clamp(position, 0.0f, 1.0f);
    // The end tests read the unclamped position, the end actions the
    // clamped one, so a lap always starts again exactly at an end.
    bool reachedEnd = false;
    if (state->pathPosition == 0.0f || state->pathPosition == 1.0f) {
        reachedEnd = state->pathSpeed != 0.0f;
        const bool atStartGoingBack = position < 0.0f || (position == 0.0f && state->pathSpeed < 0.0f);
        const bool atEndGoingOn = position > 1.0f || (position == 1.0f && state->pathSpeed > 0.0f);
        switch (state->pathEndAction) {
        case PATH_END_STOP:
            if (atStartGoingBack || atEndGoingOn) {
                state->pathPosition = atStartGoingBack ? 0.0f : 1.0f;
                state->pathIndex = -1;
            }
            break;
        case PATH_END_RESTART:
            if (atStartGoingBack)
                state->pathPosition += 1.0f;
            else if (atEndGoingOn)
                state->pathPosition -= 1.0f;
            break;
        case PATH_END_CONTINUE: {
            float ox = 0.0f, oy = 0.0f;
            Transform(*state, path->GetX(1.0f) - path->GetX(0.0f), path->GetY(1.0f) - path->GetY(0.0f), &ox, &oy);
            if (atStartGoingBack) {
                state->pathPosition += 1.0f;
                state->pathStartX -= ox;
                state->pathStartY -= oy;
            } else if (atEndGoingOn) {
                state->pathPosition -= 1.0f;
                state->pathStartX += ox;
                state->pathStartY += oy;
            }
            break;
        }
        case PATH_END_REVERSE:
            if (atStartGoingBack) {
                state->pathPosition = -state->pathPosition;
                state->pathSpeed = std::fabs(state->pathSpeed);
            } else if (atEndGoingOn) {
                state->pathPosition = 2.0f - state->pathPosition;
                state->pathSpeed = -std::fabs(state->pathSpeed);
            }
            break;
        default:
            state->pathPosition = 1.0f;
            state->pathIndex = -1;
            break;
        }
    }
    float x = 0.0f, y = 0.0f;
    Transform(*state, path->GetX(state->pathPosition) - path->GetX(0.0f),
              path->GetY(state->pathPosition) - path->GetY(0.0f), &x, &y);
    x += state->pathStartX;
    y += state->pathStartY;
    // The step's movement sets the direction; speed ends at 0, so the
    // movement pass adds nothing on top of the path.
    SetHSpeed(x - m_x);
    SetVSpeed(y - m_y);
    if (m_speed != 0.0f) {
        m_speed = 0.0f;
        ComputeHVSpeed();
    }
    SetPosition(x, y);
    return reachedEnd;
}
