// Tracks of animation entries. An entry set on a track replaces the current
// one, which is mixed out over the pair's mix duration; queued entries start
// when the current one reaches their delay. Listeners hear of each change
// once the update or apply that made it is done, so they may set animations
// themselves; an entry is freed right after its Dispose notice.
#include "skeleton/SkAnimationState.h"

#include <algorithm>
#include <cmath>

#include "skeleton/SkSkeleton.h"
#include "skeleton/SkSkeletonData.h"
#include "skeleton/SkTimeline.h"

namespace {

void Queue(SkAnimationState* state, SkEventType type, SkTrackEntry* entry, const SkEvent* event = nullptr)
{
    state->pending.push_back({type, entry, event});
}

void Drain(SkAnimationState* state)
{
    if (state->draining)
        return;
    state->draining = true;
    for (size_t i = 0; i < state->pending.size(); i++) {
        SkAnimationState::Pending p = state->pending[i];
        if (state->listener)
            state->listener(state, p.type, p.entry, p.event);
        if (p.type == SkEventType::Dispose)
            delete p.entry;
    }
    state->pending.clear();
    state->draining = false;
}

// An entry that is no longer applied: End, then Dispose.
void Finish(SkAnimationState* state, SkTrackEntry* entry)
{
    Queue(state, SkEventType::End, entry);
    Queue(state, SkEventType::Dispose, entry);
}

// Entries queued after this one never started: only disposed.
void DisposeQueued(SkAnimationState* state, SkTrackEntry* entry)
{
    for (SkTrackEntry* e = entry->next; e;) {
        SkTrackEntry* next = e->next;
        Queue(state, SkEventType::Dispose, e);
        e = next;
    }
    entry->next = nullptr;
}

SkTrackEntry* NewEntry(int trackIndex, const SkAnimation* animation, bool loop)
{
    auto* e = new SkTrackEntry();
    e->animation = animation;
    e->trackIndex = trackIndex;
    e->loop = loop;
    e->animationEnd = animation->duration;
    return e;
}

// Moves the entry's track time by d, telling of each completed loop (or the
// end of a one-shot) it crosses, in either direction.
void Advance(SkAnimationState* state, SkTrackEntry* e, float d)
{
    float before = e->trackTime;
    e->trackTime += d;
    float duration = SkTrackEntry_Duration(e);
    if (duration <= 0 || d == 0)
        return;
    bool crossed = e->loop ? std::floor(before / duration) != std::floor(e->trackTime / duration)
                           : (before < duration) != (e->trackTime < duration);
    if (crossed)
        Queue(state, SkEventType::Complete, e);
}

// Makes `entry` the track's current entry in place of `from` (which may be
// null), mixing from it when the pair has a mix duration.
void SetCurrent(SkAnimationState* state, int track, SkTrackEntry* from, SkTrackEntry* entry)
{
    state->tracks[size_t(track)] = entry;
    if (from) {
        Queue(state, SkEventType::Interrupt, from);
        // Only one entry is mixed out at a time: an older one stops here.
        if (from->mixingFrom) {
            Finish(state, from->mixingFrom);
            from->mixingFrom = nullptr;
        }
        float mix = SkAnimationStateData_GetMix(state->data, from->animation, entry->animation);
        if (mix > 0) {
            entry->mixingFrom = from;
            entry->mixDuration = mix;
            entry->mixTime = 0;
        } else {
            Finish(state, from);
        }
    }
    Queue(state, SkEventType::Start, entry);
}

void EnsureTrack(SkAnimationState* state, int track)
{
    if (state->tracks.size() <= size_t(track))
        state->tracks.resize(size_t(track) + 1, nullptr);
}

// The track time at which the event key at animation time `at` is passed
// going from track time `last` to `now`, or NAN when it is not. `inclusive`
// counts a key exactly at `last` (the first apply of an entry).
float Crossing(const SkTrackEntry* e, float at, float last, float now, bool inclusive)
{
    float duration = SkTrackEntry_Duration(e);
    float base = at - e->animationStart;  // the key's track time in the first pass
    if (at < e->animationStart || at > e->animationEnd)
        return NAN;
    if (!e->loop || duration <= 0) {
        bool in = now >= last ? (base <= now && (base > last || (inclusive && base == last)))
                              : (base >= now && (base < last || (inclusive && base == last)));
        return in ? base : NAN;
    }
    if (now >= last) {
        // The last pass of the key at or before now.
        float t = base + std::floor((now - base) / duration) * duration;
        return t > last || (inclusive && t == last) ? t : NAN;
    }
    float t = base + std::ceil((now - base) / duration) * duration;
    return t < last || (inclusive && t == last) ? t : NAN;
}

void FireEvents(SkAnimationState* state, SkTrackEntry* e, const SkTimeline* timeline)
{
    bool inclusive = !e->started;
    float last = e->trackLast;
    if (!inclusive && last == e->trackTime)
        return;
    // Reused: posing allocates nothing once warmed up.
    static std::vector<std::pair<float, const SkEvent*>> passed;
    passed.clear();
    // A span of a loop or more passes every key: each is told once, in key
    // order.
    bool wholeLoop =
        e->loop && SkTrackEntry_Duration(e) > 0 && std::fabs(e->trackTime - last) >= SkTrackEntry_Duration(e);
    for (const SkEvent& event : timeline->events) {
        float t = wholeLoop ? event.time : Crossing(e, event.time, last, e->trackTime, inclusive);
        if (!std::isnan(t))
            passed.push_back({t, &event});
    }
    bool forwards = e->trackTime >= last;
    std::stable_sort(passed.begin(), passed.end(),
                     [&](const auto& a, const auto& b) { return forwards ? a.first < b.first : a.first > b.first; });
    for (const auto& p : passed)
        Queue(state, SkEventType::Event, e, p.second);
}

void ApplyEntry(SkAnimationState* state, SkTrackEntry* e, SkSkeleton* skeleton, SkMixBlend blend)
{
    SkMixBlend toBlend = blend;
    float alpha = 1;
    if (SkTrackEntry* from = e->mixingFrom) {
        float mix = e->mixDuration > 0 ? std::min(1.0f, e->mixTime / e->mixDuration) : 1;
        float fromTime = SkTrackEntry_GetAnimationTime(from);
        const std::vector<uint64_t>& toIds = e->animation->propertyIds;
        // What both key is crossfaded from the outgoing pose; what only the
        // outgoing keys fades back to the pose beneath.
        for (const auto& t : from->animation->timelines) {
            if (t->type == SkTimelineType::Event)
                continue;
            bool shared = std::binary_search(toIds.begin(), toIds.end(), SkTimeline_PropertyId(t.get()));
            SkTimeline_Apply(t.get(), skeleton, fromTime, shared ? 1 : 1 - mix, blend);
        }
        toBlend = SkMixBlend::Current;
        alpha = mix;
        // The outgoing entry is dropped only after a pose at the mix's end,
        // so what it alone keyed is back at the pose beneath.
        if (mix >= 1) {
            Finish(state, from);
            e->mixingFrom = nullptr;
        }
    }
    float time = SkTrackEntry_GetAnimationTime(e);
    for (const auto& t : e->animation->timelines) {
        if (t->type == SkTimelineType::Event)
            FireEvents(state, e, t.get());
        else
            SkTimeline_Apply(t.get(), skeleton, time, alpha, toBlend);
    }
    e->trackLast = e->trackTime;
    e->started = true;
}

}  // namespace

SkAnimationState* SkAnimationState_Create(const SkAnimationStateData* data)
{
    auto* state = new SkAnimationState();
    state->data = data;
    return state;
}

void SkAnimationState_Dispose(SkAnimationState* state)
{
    if (!state)
        return;
    SkAnimationState_ClearTracks(state);
    delete state;
}

SkTrackEntry* SkAnimationState_SetAnimation(SkAnimationState* state, int trackIndex, const SkAnimation* animation,
                                            bool loop)
{
    if (trackIndex < 0 || !animation)
        return nullptr;
    EnsureTrack(state, trackIndex);
    SkTrackEntry* current = state->tracks[size_t(trackIndex)];
    if (current)
        DisposeQueued(state, current);
    SkTrackEntry* entry = NewEntry(trackIndex, animation, loop);
    SetCurrent(state, trackIndex, current, entry);
    Drain(state);
    return entry;
}

SkTrackEntry* SkAnimationState_SetAnimationByName(SkAnimationState* state, int trackIndex, std::string_view name,
                                                  bool loop)
{
    return SkAnimationState_SetAnimation(state, trackIndex,
                                         SkSkeletonData_FindAnimation(state->data->skeletonData, name), loop);
}

SkTrackEntry* SkAnimationState_AddAnimation(SkAnimationState* state, int trackIndex, const SkAnimation* animation,
                                            bool loop, float delay)
{
    if (trackIndex < 0 || !animation)
        return nullptr;
    EnsureTrack(state, trackIndex);
    SkTrackEntry* entry = NewEntry(trackIndex, animation, loop);
    SkTrackEntry* last = state->tracks[size_t(trackIndex)];
    if (!last) {
        // Waits out its delay on the empty track, then starts.
        entry->delay = std::max(0.0f, delay);
        state->tracks[size_t(trackIndex)] = entry;
        if (entry->delay == 0)
            Queue(state, SkEventType::Start, entry);
        Drain(state);
        return entry;
    }
    while (last->next)
        last = last->next;
    last->next = entry;
    if (delay <= 0)
        delay += SkTrackEntry_Duration(last) - SkAnimationStateData_GetMix(state->data, last->animation, animation);
    entry->delay = std::max(0.0f, delay);
    return entry;
}

void SkAnimationState_ClearTrack(SkAnimationState* state, int trackIndex)
{
    SkTrackEntry* current = SkAnimationState_GetCurrent(state, trackIndex);
    if (!current)
        return;
    DisposeQueued(state, current);
    if (current->mixingFrom)
        Finish(state, current->mixingFrom);
    current->mixingFrom = nullptr;
    Finish(state, current);
    state->tracks[size_t(trackIndex)] = nullptr;
    Drain(state);
}

void SkAnimationState_ClearTracks(SkAnimationState* state)
{
    for (size_t i = 0; i < state->tracks.size(); i++)
        SkAnimationState_ClearTrack(state, int(i));
    state->tracks.clear();
}

SkTrackEntry* SkAnimationState_GetCurrent(const SkAnimationState* state, int trackIndex)
{
    if (trackIndex < 0 || size_t(trackIndex) >= state->tracks.size())
        return nullptr;
    return state->tracks[size_t(trackIndex)];
}

void SkAnimationState_Update(SkAnimationState* state, float delta)
{
    for (size_t i = 0; i < state->tracks.size(); i++) {
        SkTrackEntry* current = state->tracks[i];
        if (!current)
            continue;
        float d = delta;
        if (current->delay > 0) {
            // Not started yet (queued on an empty track): time before the
            // start does not run backwards.
            if (d <= 0)
                continue;
            current->delay -= d;
            if (current->delay > 0)
                continue;
            d = -current->delay;
            current->delay = 0;
            Queue(state, SkEventType::Start, current);
        }
        SkTrackEntry* next = current->next;
        if (next && d > 0 && current->trackTime + d >= next->delay) {
            float leftover = current->trackTime + d - next->delay;
            Advance(state, current, d);
            current->next = nullptr;
            next->delay = 0;
            SetCurrent(state, int(i), current, next);
            Advance(state, next, leftover);
            next->mixTime = leftover;
        } else if (d > 0 && current->trackTime + d >= current->trackEnd) {
            Advance(state, current, current->trackEnd - current->trackTime);
            DisposeQueued(state, current);
            if (current->mixingFrom)
                Finish(state, current->mixingFrom);
            current->mixingFrom = nullptr;
            Finish(state, current);
            state->tracks[i] = nullptr;
            continue;
        } else {
            Advance(state, current, d);
        }
        SkTrackEntry* entry = state->tracks[i];
        if (SkTrackEntry* from = entry->mixingFrom) {
            if (entry != next)
                Advance(state, from, d);
            entry->mixTime += entry == next ? 0 : std::fabs(d);
        }
    }
    Drain(state);
}

bool SkAnimationState_Apply(SkAnimationState* state, SkSkeleton* skeleton)
{
    bool applied = false;
    for (SkTrackEntry* entry : state->tracks) {
        if (!entry || entry->delay > 0)
            continue;
        // The lowest track poses from the setup pose, the others over it.
        ApplyEntry(state, entry, skeleton, applied ? SkMixBlend::Current : SkMixBlend::Setup);
        applied = true;
    }
    Drain(state);
    return applied;
}
