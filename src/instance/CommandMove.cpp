// The movement commands (see CommandMove.h).
#include "instance/CommandMove.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/RoomTable.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/CommandCollision.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "instance/BoundingBox.h"
#include "vm/Pi.h"
#include "vm/Random.h"
#include "vm/ValueConvert.h"

namespace {

// A random value of a range start + [0, size); an empty range gives its
// start. The size is taken in 64 bits, as the ends of a room of any size
// may lie more than 32 bits apart, and the draw from at most 32 bits of it.
double RandomIn(int32_t start, int32_t end)
{
    // The subtraction is done after widening: ends of -2000000000 and 2000000000 give 4000000000,
    // which an int32_t could not hold.
    const int64_t size = static_cast<int64_t>(end) - start;
    if (size == 0)
        return start;
    // A reversed range keeps its negative sign here, so start 10 and end 4 hand -6 to
    // Random_Below.
    const auto magnitude = static_cast<int32_t>(std::clamp<int64_t>(size, -INT32_MAX, INT32_MAX));
    // The sum is made in double, so a start near the int32_t limit plus a large draw cannot
    // overflow.
    return static_cast<double>(start) + Random_Below(magnitude);
}

bool IsFree(CInstance* instance, float x, float y, bool againstAll)
{
    return againstAll ? Command_PlaceEmpty(instance, x, y, COMMAND_TARGET_ALL) : Command_PlaceFree(instance, x, y);
}

struct Step {
    float dx, dy;
};

// The sine is negated because y grows downwards: direction 90 gives about (0, -1), one pixel up.
Step UnitStep(float direction)
{
    const double a = direction * PI_DECIMAL / 180.0;
    return {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))};
}

// A direction that is a number, from a position that is one: a step of
// not-a-number would put the instance nowhere.
bool CanStep(const CInstance* instance, float direction)
{
    return std::isfinite(direction) && std::isfinite(instance->m_x) && std::isfinite(instance->m_y);
}

// A maximum of nothing (or not a number) means 1000 steps; more than an
// int's worth is an int's worth.
int32_t StepCount(float maximum)
{
    // The comparison is negated so that not-a-number, which compares false with everything, takes
    // this branch as well.
    if (!(maximum > 0.0f))
        return 1000;
    // With the default rounding mode halves go to the even neighbour, so 2.5 gives 2 steps. A
    // maximum of 0.4 gives 0 steps, and the callers' loops then do not run.
    const float steps = std::nearbyint(maximum);
    // 2147483648 is the first float past INT32_MAX, and converting it or more to int32_t would be
    // undefined.
    return steps < 2147483648.0f ? static_cast<int32_t>(steps) : INT32_MAX;
}

// Probes the directions start, start + delta, ... (35 at most) for a free
// place one speed away; the last angle tried. Each blocked angle marks the
// instance stuck.
float Probe(CInstance* instance, float start, float delta, bool againstAll, bool* stuck, bool* found)
{
    float angle = start;
    *found = false;
    // The count starts at 1, so the start direction itself is never probed. With a delta of 10 the
    // last probe is 350 degrees away, one short of a full turn.
    for (int n = 1; n <= 35; ++n) {
        angle = start + delta * static_cast<float>(n);
        const double a = angle * PI_DECIMAL / 180.0;
        const float x = instance->m_x + static_cast<float>(std::cos(a)) * instance->m_speed;
        const float y = instance->m_y - static_cast<float>(std::sin(a)) * instance->m_speed;
        if (IsFree(instance, x, y, againstAll)) {
            *found = true;
            return angle;
        }
        *stuck = true;
    }
    // Nothing was free: the result is start + 35 * delta, which Command_MoveBounce still uses in
    // its sum.
    return angle;
}

}  // namespace

void Command_MoveContact(CInstance* instance, float direction, float maximum, bool againstAll)
{
    if (!CanStep(instance, direction))
        return;
    const int32_t steps = StepCount(maximum);
    if (!IsFree(instance, instance->m_x, instance->m_y, againstAll))
        return;
    const Step step = UnitStep(direction);
    // Each place is tested before the instance is put there, so it ends on the last free one.
    // Moving right from x = 0 towards something touched at x = 3, it passes 1 and 2, fails at 3
    // and stays at 2.
    for (int32_t n = 0; n < steps; ++n) {
        const float x = instance->m_x + step.dx;
        const float y = instance->m_y + step.dy;
        // Far out a step no longer changes a position: the rest would not.
        if ((x == instance->m_x && y == instance->m_y) || !IsFree(instance, x, y, againstAll))
            return;
        instance->SetPosition(x, y);
    }
}

void Command_MoveOutside(CInstance* instance, float direction, float maximum, bool againstAll)
{
    if (!CanStep(instance, direction))
        return;
    const int32_t steps = StepCount(maximum);
    if (IsFree(instance, instance->m_x, instance->m_y, againstAll))
        return;
    const Step step = UnitStep(direction);
    // The reverse order of Command_MoveContact: the instance moves first and is tested afterwards,
    // so it ends on the first free place or where the steps ran out.
    for (int32_t n = 0; n < steps; ++n) {
        const float x = instance->m_x + step.dx;
        const float y = instance->m_y + step.dy;
        // A float of 16777216 plus 1 is still 16777216. Without this test the loop would spend its
        // remaining steps, perhaps INT32_MAX of them, on the same place.
        if (x == instance->m_x && y == instance->m_y)
            return;
        instance->SetPosition(x, y);
        if (IsFree(instance, instance->m_x, instance->m_y, againstAll))
            return;
    }
}

void Command_MoveBounce(CInstance* instance, bool precise, bool againstAll)
{
    bool stuck = false;
    // An instance already in contact goes back to its previous position and counts as stuck, so
    // the precise branch does not take its early exit.
    if (!IsFree(instance, instance->m_x, instance->m_y, againstAll)) {
        instance->SetPosition(instance->m_xPrevious, instance->m_yPrevious);
        stuck = true;
    }
    if (precise) {
        // The direction is rounded to a multiple of 10, so 47 becomes 50.
        const float d = static_cast<float>(std::nearbyint(instance->m_direction / 10.0f)) * 10.0f;
        bool foundClockwise = false;
        bool foundCounter = false;
        const float e = Probe(instance, d, -10.0f, againstAll, &stuck, &foundClockwise);
        const float f = Probe(instance, d, 10.0f, againstAll, &stuck, &foundCounter);
        // Free all around: nothing to bounce off.
        if (foundCounter && !stuck)
            return;
        // The two free angles bound the obstacle, and the motion is mirrored between them. With d
        // = 40 and free angles e = -100 and f = 100 the result is -100 + 100 + 180 - 40 = 140, as
        // off an upright wall. With nothing free, e = d - 350 and f = d + 350 leave d + 180,
        // straight back.
        instance->SetDirection(e + f + 180.0f - d);
        return;
    }
    // Position and speeds are copied before any setter runs, so the tests and the negations below
    // work on the same motion.
    const float x = instance->m_x, y = instance->m_y;
    const float hspeed = instance->m_hspeed, vspeed = instance->m_vspeed;
    const bool horizontal = IsFree(instance, x + hspeed, y, againstAll);
    const bool vertical = IsFree(instance, x, y + vspeed, againstAll);
    // Each axis is probed alone, and only the blocked one is reversed. The last case is a corner:
    // either axis alone is free, but the diagonal place is not, so both are reversed.
    if (!horizontal) {
        instance->SetHSpeed(-hspeed);
        if (!vertical)
            instance->SetVSpeed(-vspeed);
    } else if (!vertical) {
        instance->SetVSpeed(-vspeed);
    } else if (!IsFree(instance, x + hspeed, y + vspeed, againstAll)) {
        instance->SetHSpeed(-hspeed);
        instance->SetVSpeed(-vspeed);
    }
}

void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed)
{
    // The offset to the point serves as the motion only to give a heading. The speed has to be set
    // last, or the distance would remain as the speed: 50 for an offset of (30, 40).
    instance->SetHSpeed(x - instance->m_x);
    instance->SetVSpeed(y - instance->m_y);
    instance->SetSpeed(speed);
}

void Command_MoveSnap(CInstance* instance, float hsnap, float vsnap)
{
    // With a snap of 16, x = 23 goes to 16 and x = 24 to 32. A snap of zero or less leaves its
    // axis alone, which also avoids dividing by zero.
    float x = instance->m_x, y = instance->m_y;
    if (hsnap > 0.0f)
        x = static_cast<float>(std::nearbyint(x / hsnap)) * hsnap;
    if (vsnap > 0.0f)
        y = static_cast<float>(std::nearbyint(y / vsnap)) * vsnap;
    instance->SetPosition(x, y);
}

void Command_WrapBySpeed(CInstance* instance, bool horizontal, bool vertical)
{
    const RoomSettings* room = Room_Settings(Run_Room);
    if (room == nullptr)
        return;
    const CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
    const float w = sprite != nullptr ? static_cast<float>(sprite->width) * instance->m_imageXScale : 0.0f;
    const float h = sprite != nullptr ? static_cast<float>(sprite->height) * instance->m_imageYScale : 0.0f;
    const auto roomWidth = static_cast<float>(room->width);
    const auto roomHeight = static_cast<float>(room->height);
    float x = instance->m_x, y = instance->m_y;
    // In a room 640 wide with w = 32, x = -5 moving left becomes 667, and x = 645 moving right
    // becomes -27. Testing the sign of the speed keeps an instance that has just landed at -27
    // from being wrapped back.
    if (horizontal) {
        if (instance->m_hspeed < 0.0f && x < 0.0f)
            x = roomWidth + x + w;
        else if (instance->m_hspeed > 0.0f && x >= roomWidth)
            x = x - roomWidth - w;
    }
    if (vertical) {
        if (instance->m_vspeed < 0.0f && y < 0.0f)
            y = roomHeight + y + h;
        else if (instance->m_vspeed > 0.0f && y >= roomHeight)
            y = y - roomHeight - h;
    }
    instance->SetPosition(x, y);
}

void Command_MoveRandom(CInstance* instance, int32_t hsnap, int32_t vsnap, int attempts)
{
    const RoomSettings* room = Room_Settings(Run_Room);
    if (room == nullptr)
        return;
    int32_t x1 = 0, x2 = room->width, y1 = 0, y2 = room->height;
    if (Sprite_IsValid(instance->m_spriteIndex) || Sprite_IsValid(instance->m_maskIndex)) {
        // The box stays inside the room.
        BoundingBox_Refresh(instance);
        // The limits are for the instance's position, not its box. At x = 100 with a box from 90
        // to 109 in a room 640 wide, x1 is 10 and x2 is 631.
        x1 = Nearest32(instance->m_x - instance->m_bboxLeft);
        x2 = Nearest32(room->width + instance->m_x - instance->m_bboxRight);
        y1 = Nearest32(instance->m_y - instance->m_bboxTop);
        y2 = Nearest32(room->height + instance->m_y - instance->m_bboxBottom);
    }
    // With no attempts, or when none finds a free place, the instance stays where it was.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        double x = RandomIn(x1, x2);
        if (hsnap >= 1)
            x = hsnap * std::floor(x / hsnap);
        double y = RandomIn(y1, y2);
        if (vsnap >= 1)
            y = vsnap * std::floor(y / vsnap);
        // This test looks at solid instances only; there is no againstAll choice here.
        if (Command_PlaceFree(instance, static_cast<float>(x), static_cast<float>(y))) {
            instance->SetPosition(static_cast<float>(x), static_cast<float>(y));
            return;
        }
    }
}
