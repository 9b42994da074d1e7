// Initial path and timeline state of an instance.
#include "vm/InstancePathState.h"

// Writes every field by plain assignment, so a fresh or already used state ends up the same, with
// nothing released first.
void InstancePathState::Init()
{
    pathIndex = -1;
    pathPosition = 0.0f;
    pathPositionPrevious = 0.0f;
    pathSpeed = 0.0f;
    pathScale = 0.0f;
    pathOrientation = 0.0f;
    pathEndAction = 0;
    pathStartX = 0.0f;
    pathStartY = 0.0f;
    timelineIndex = -1;
    timelinePositionPrevious = 0.0f;
    timelinePosition = 0.0f;
    timelineSpeed = 1.0f;
}
