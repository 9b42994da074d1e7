// Linear and potential motion planning (see MPPlanning.h).
#include "instance/MPPlanning.h"

#include <cmath>

#include "data/Path.h"
#include "instance/CommandCollision.h"
#include "instance/Instance.h"
#include "vm/Pi.h"

namespace {

// Steps an instance towards a goal, either for real or as a trial whose route is written to a
// path. The path variants have no planner of their own: they call the matching step function over
// and over on the real instance, record where it stands after each step, and put its position and
// motion back at the end through SavedMotion. Potential steps share one set of settings for all
// instances, so a change affects the next step of each of them. The step functions return true for
// a finished approach, which ends the path loops.
constexpr float kPathSpeed = 100.0f;
// Steps in a row without the route growing before a potential path gives
// up.
constexpr int kMostStillSteps = 100;

struct PotentialSettings {
    float maxRotation = 30.0f;
    float rotationStep = 10.0f;
    float ahead = 3.0f;
    bool onSpot = true;
};
PotentialSettings s_potential;

bool MPPlanningIsFree(CInstance* instance, float x, float y, int32_t target, bool flag)
{
    if (target == COMMAND_TARGET_ALL)
        return flag ? Command_PlaceEmpty(instance, x, y, COMMAND_TARGET_ALL) : Command_PlaceFree(instance, x, y);
    return Command_PlaceEmpty(instance, x, y, target);
}

// Degrees counter-clockwise with y growing downwards, 0 for the same point.
float DirectionTo(double x1, double y1, double x2, double y2)
{
    // Points straight above or below get exact angles. For the rest, atan2 measures clockwise on
    // screen because y grows downwards, so the sign is turned: from (0, 0) to (10, 10) it gives 45
    // and the result is 315.
    if (x2 == x1) {
        if (y2 > y1)
            return 270.0f;
        return y2 < y1 ? 90.0f : 0.0f;
    }
    const double d = std::atan2(y2 - y1, x2 - x1) * 180.0 / PI_DOUBLE;
    return static_cast<float>(d <= 0.0 ? -d : 360.0 - d);
}

// The direction has to be set first: once the instance has moved, both points are the same and
// DirectionTo would answer 0.
void MoveTo(CInstance* instance, float x, float y)
{
    instance->SetDirection(DirectionTo(instance->m_x, instance->m_y, x, y));
    instance->SetPosition(x, y);
}

double DistanceTo(const CInstance* instance, double x, double y)
{
    const double dx = x - instance->m_x;
    const double dy = y - instance->m_y;
    return std::sqrt(dx * dx + dy * dy);
}

// The position and motion a path search puts back when it ends.
struct SavedMotion {
    explicit SavedMotion(CInstance* moving)
        : instance(moving), x(moving->m_x), y(moving->m_y), direction(moving->m_direction), hspeed(moving->m_hspeed),
          vspeed(moving->m_vspeed)
    {
    }
    void Restore() const
    {
        // Direction and speeds are written straight to the fields, so that each gets exactly the
        // value saved for it.
        instance->SetPosition(x, y);
        instance->m_direction = direction;
        instance->m_hspeed = hspeed;
        instance->m_vspeed = vspeed;
    }
    CInstance* instance;
    float x;
    float y;
    float direction;
    float hspeed;
    float vspeed;
};

// A straight open path holding only the instance's position.
void StartRoute(CPath* path, const CInstance* instance)
{
    path->ClearPoints();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(instance->m_x, instance->m_y, kPathSpeed);
}

// A direction folded into 0 .. 360.
double MPPlanningNormalised(double degrees)
{
    // fmod keeps the sign of its input, so -30 stays -30 and needs the 360 added to become 330.
    double folded = std::fmod(degrees, 360.0);
    if (folded < 0.0)
        folded += 360.0;
    return folded;
}

// Moves one step in the direction when the turn is small enough and both
// the look-ahead point and the step point are free.
bool TryDirection(CInstance* instance, double direction, float stepSize, int32_t target, bool flag)
{
    const double a = MPPlanningNormalised(direction);
    double turn = std::fabs(a - MPPlanningNormalised(instance->m_direction));
    // Takes the shorter way round: from 350 to 10 the plain difference is 340, but the turn is 20.
    if (turn > 180.0)
        turn = 360.0 - turn;
    if (turn > s_potential.maxRotation)
        return false;
    const double radians = a * PI_DOUBLE / 180.0;
    const double dx = std::cos(radians) * stepSize;
    // Negated because angles run counter-clockwise while y grows downwards.
    const double dy = -std::sin(radians) * stepSize;
    // With a step of 4 and a look-ahead of 3, this tests the point 12 away. Only this point and
    // the step point are tested, not the places between them.
    const auto aheadX = static_cast<float>(instance->m_x + s_potential.ahead * dx);
    const auto aheadY = static_cast<float>(instance->m_y + s_potential.ahead * dy);
    if (!MPPlanningIsFree(instance, aheadX, aheadY, target, flag))
        return false;
    const auto stepX = static_cast<float>(instance->m_x + dx);
    const auto stepY = static_cast<float>(instance->m_y + dy);
    if (!MPPlanningIsFree(instance, stepX, stepY, target, flag))
        return false;
    instance->SetDirection(static_cast<float>(a));
    instance->SetPosition(stepX, stepY);
    return true;
}

}  // namespace

bool MP_LinearStep(CInstance* instance, float x, float y, float stepSize, int32_t target, bool flag)
{
    if (instance->m_x == x && instance->m_y == y)
        return true;
    // Cannot be 0, as an instance standing on the goal has returned above, so the divisions below
    // are defined.
    const double distance = DistanceTo(instance, x, y);
    float stepX = x;
    float stepY = y;
    bool reached = true;
    if (stepSize < distance) {
        // From (0, 0) to (30, 40) with step 10 the distance is 50, and the step lands on (6, 8).
        stepX = static_cast<float>(instance->m_x + (x - instance->m_x) * stepSize / distance);
        stepY = static_cast<float>(instance->m_y + (y - instance->m_y) * stepSize / distance);
        reached = false;
    }
    if (MPPlanningIsFree(instance, stepX, stepY, target, flag))
        MoveTo(instance, stepX, stepY);
    return reached;
}

bool MP_LinearPath(CInstance* instance, int32_t path, float x, float y, float stepSize, int32_t target, bool flag)
{
    CPath* route = Path_Get(path);
    // Written as a negated comparison so that a step size of NaN is refused as well.
    if (route == nullptr || !(stepSize > 0.0f))
        return false;
    const SavedMotion saved(instance);
    route->ClearPoints();
    route->SetKind(0);
    route->SetClosed(false);
    for (;;) {
        const float fromX = instance->m_x;
        const float fromY = instance->m_y;
        route->AddPoint(fromX, fromY, kPathSpeed);
        if (MP_LinearStep(instance, x, y, stepSize, target, flag)) {
            route->AddPoint(x, y, kPathSpeed);
            saved.Restore();
            return true;
        }
        // An unchanged position means that the step was blocked or too small to alter the
        // coordinates. The next step would do the same, so without this test the loop would not
        // end.
        if (instance->m_x == fromX && instance->m_y == fromY) {
            saved.Restore();
            return false;
        }
    }
}

void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot)
{
    // Not-a-number is raised too: a step of NaN degrees would never end
    // the search of directions.
    s_potential.maxRotation = maxRotation >= 1.0f ? maxRotation : 1.0f;
    s_potential.rotationStep = rotationStep >= 1.0f ? rotationStep : 1.0f;
    // At 1 the look-ahead point is the step point itself; anything less would look no further than
    // the step.
    s_potential.ahead = ahead >= 1.0f ? ahead : 1.0f;
    s_potential.onSpot = onSpot;
}

void MP_ResetPotentialSettings()
{
    s_potential = PotentialSettings{};
}

bool MP_PotentialStep(CInstance* instance, float x, float y, float stepSize, int32_t target, bool flag)
{
    if (instance->m_x == x && instance->m_y == y)
        return true;
    // The last step goes straight to the goal without the turn limit or the look-ahead, and counts
    // as reached even when the goal is not free and the instance stays where it is.
    if (stepSize >= DistanceTo(instance, x, y)) {
        if (MPPlanningIsFree(instance, x, y, target, flag))
            MoveTo(instance, x, y);
        return true;
    }
    const double goal = DirectionTo(instance->m_x, instance->m_y, x, y);
    // Fans out from the goal's direction, trying the smaller angle of each pair first. With a step
    // of 10 it tries goal, goal - 10, goal + 10 and so on up to 170 either side. TryDirection has
    // already moved the instance when it returns true.
    for (double r = 0.0; r < 180.0; r += s_potential.rotationStep) {
        if (TryDirection(instance, goal - r, stepSize, target, flag) ||
            TryDirection(instance, goal + r, stepSize, target, flag))
            return false;
    }
    // The turn limit is measured from the current direction, so turning in place brings other
    // directions within reach of the next step. From 0 with a limit of 30, a blocked instance
    // faces 30, then 60.
    if (s_potential.onSpot)
        instance->SetDirection(instance->m_direction + s_potential.maxRotation);
    return false;
}

bool MP_PotentialPath(CInstance* instance, int32_t path, float x, float y, float stepSize, float factor, int32_t target,
                      bool flag)
{
    CPath* route = Path_Get(path);
    if (route == nullptr || !(factor >= 1.0f) || !(stepSize > 0.0f))
        return false;
    const SavedMotion saved(instance);
    // With a straight distance of 200 and a factor of 4, the search gives up once the route is
    // longer than 800.
    const double longest = DistanceTo(instance, x, y) * factor;
    StartRoute(route, instance);
    float length = route->GetLength();
    int still = 0;
    for (;;) {
        if (MP_PotentialStep(instance, x, y, stepSize, target, flag)) {
            route->AddPoint(x, y, kPathSpeed);
            saved.Restore();
            return true;
        }
        route->AddPoint(instance->m_x, instance->m_y, kPathSpeed);
        const float grown = route->GetLength();
        // A step that only turns the instance adds a point but no length. Such steps are tolerated
        // for a while because the turn may open a way out; one that makes progress sets the count
        // back to 0.
        still = grown == length ? still + 1 : 0;
        length = grown;
        if (length > longest || still > kMostStillSteps) {
            saved.Restore();
            return false;
        }
    }
}
