// Animation state: tracks of queued animations applied to a skeleton, with
// mixing between consecutive entries of a track and listeners told when an
// entry starts, is interrupted, ends, completes a loop, is disposed, and of
// every event key an advance passes.
#pragma once

#include <string_view>
#include <vector>

#include "skeleton/SkAnimationStateData.h"
#include "skeleton/SkTrackEntry.h"

struct SkAnimation;
struct SkAnimationState;
struct SkEvent;
struct SkSkeleton;

// The kinds a listener is told of, in this order (Event is 5).
enum class SkEventType { Start, Interrupt, End, Complete, Dispose, Event };

// event is the event key for SkEventType::Event, null otherwise. The entry
// is valid during the call (its Dispose call is its last).
using SkAnimationStateListener = void (*)(SkAnimationState* state, SkEventType type, SkTrackEntry* entry,
                                          const SkEvent* event);

struct SkAnimationState {
    const SkAnimationStateData* data = nullptr;
    std::vector<SkTrackEntry*> tracks;  // current entry per track, null for an empty track
    SkAnimationStateListener listener = nullptr;
    void* rendererObject = nullptr;  // the owner's, for listeners
    // Internal: what listeners are told once an update or apply is done.
    struct Pending {
        SkEventType type;
        SkTrackEntry* entry;
        const SkEvent* event;
    };
    std::vector<Pending> pending;
    bool draining = false;
};

SkAnimationState* SkAnimationState_Create(const SkAnimationStateData* data);
// Ends and disposes every entry (telling the listeners), then frees the state.
void SkAnimationState_Dispose(SkAnimationState* state);
// Replaces the track's entry (and anything queued on it) with the animation,
// mixing from the replaced one; null for a negative track or no animation.
SkTrackEntry* SkAnimationState_SetAnimation(SkAnimationState* state, int trackIndex, const SkAnimation* animation,
                                            bool loop);
SkTrackEntry* SkAnimationState_SetAnimationByName(SkAnimationState* state, int trackIndex, std::string_view name,
                                                  bool loop);
// Queues the animation after the last entry of the track. delay > 0:
// seconds after that entry starts; delay <= 0: when that entry's animation
// (one loop) ends, less the mix duration, plus delay. On an empty track it
// starts after delay.
SkTrackEntry* SkAnimationState_AddAnimation(SkAnimationState* state, int trackIndex, const SkAnimation* animation,
                                            bool loop, float delay);
// Ends the track's entries; the track becomes empty.
void SkAnimationState_ClearTrack(SkAnimationState* state, int trackIndex);
void SkAnimationState_ClearTracks(SkAnimationState* state);
// The track's current entry, null when empty or out of range.
SkTrackEntry* SkAnimationState_GetCurrent(const SkAnimationState* state, int trackIndex);
// Advances every track by delta seconds (negative: backwards).
void SkAnimationState_Update(SkAnimationState* state, float delta);
// Poses the skeleton from the tracks (lowest first), firing the event keys
// passed since the last apply; false when no track has an entry.
bool SkAnimationState_Apply(SkAnimationState* state, SkSkeleton* skeleton);
