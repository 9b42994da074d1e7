// A track entry's times.
#include "skeleton/SkTrackEntry.h"

#include <algorithm>
#include <cmath>

// Maps an entry's track time into the played part of its animation.
float SkTrackEntry_Duration(const SkTrackEntry* entry)
{
    return entry->animationEnd - entry->animationStart;
}

float SkTrackEntry_GetAnimationTime(const SkTrackEntry* entry)
{
    float duration = SkTrackEntry_Duration(entry);
    // With start 1, end 3 and track time 5 the result is 2. Rounding down also wraps negative
    // times: -0.5 gives 2.5.
    if (entry->loop && duration > 0)
        return entry->animationStart + (entry->trackTime - duration * std::floor(entry->trackTime / duration));
    return std::clamp(entry->animationStart + entry->trackTime, entry->animationStart,
                      std::max(entry->animationStart, entry->animationEnd));
}

void SkTrackEntry_SetTrackTime(SkTrackEntry* entry, float trackTime)
{
    entry->trackTime = trackTime;
    entry->trackLast = trackTime;
}
