// Track entries: one animation queued or playing on a track of an animation
// state, with its times and the entries it mixes from and hands over to.
#pragma once

#include <cfloat>

struct SkAnimation;

struct SkTrackEntry {
    const SkAnimation* animation = nullptr;
    int trackIndex = 0;
    bool loop = false;
    float delay = 0;                             // seconds after the previous entry's start before this one starts
    float trackTime = 0;                         // seconds since start (negative deltas lower it)
    float trackEnd = FLT_MAX;                    // the entry ends once trackTime reaches it
    float animationStart = 0, animationEnd = 0;  // the part of the animation played
    float mixTime = 0, mixDuration = 0;
    SkTrackEntry* next = nullptr;  // queued after this one
    SkTrackEntry* mixingFrom = nullptr;
    // Internal: the track time events were last fired up to (the start
    // until the first apply, which also fires keys right at it).
    float trackLast = 0;
    bool started = false;
};

// The length of the part of the animation the entry plays.
float SkTrackEntry_Duration(const SkTrackEntry* entry);
// The time within the animation the entry shows (looped or held at the end).
float SkTrackEntry_GetAnimationTime(const SkTrackEntry* entry);
// Moves the entry to a track time without passing the events between.
void SkTrackEntry_SetTrackTime(SkTrackEntry* entry, float trackTime);
