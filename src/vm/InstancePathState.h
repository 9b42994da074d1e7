// The path and timeline state an instance makes on first use of its path or
// timeline setters.
#pragma once

#include <cstdint>

struct InstancePathState {
    int32_t pathIndex;
    float pathPosition;
    float pathPositionPrevious;
    float pathSpeed;
    float pathScale;
    float pathOrientation;
    int32_t pathEndAction;
    float pathStartX;
    float pathStartY;
    int32_t timelineIndex;
    float timelinePositionPrevious;
    float timelinePosition;
    float timelineSpeed;

    // No path and no timeline (-1), every position, speed and setting 0,
    // timeline speed 1.
    void Init();
};
