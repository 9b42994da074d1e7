// The touches the gestures read: one per pointer device (0..9) holding
// button 1, sampled every step into a ring of its newest positions. A touch
// lives from the step its device is first held to the step after its
// release; touch ids count up process-wide.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct TouchSample {
    int64_t time = 0;
    int32_t rawX = 0;
    int32_t rawY = 0;
    // Raw position over the display's dots per inch.
    float x = 0.0f;
    float y = 0.0f;
    // Inches per second against the sample before (0 for the first).
    float vx = 0.0f;
    float vy = 0.0f;
};

class CTouch {
public:
    static constexpr int kRing = 64;

    int device = -1;
    int32_t id = 0;
    TouchSample start;
    // head: the next slot written; tail: the oldest sample; equal when
    // empty, so at most 63 samples are kept.
    TouchSample history[kRing];
    int head = 0;
    int tail = 0;
    bool released = false;
    int64_t releaseTime = -1;

    bool Empty() const { return head == tail; }
    // The slot of the newest sample (only when not empty).
    int Newest() const { return (head + kRing - 1) % kRing; }
    // The slot before the given one, or -1 when it is the oldest.
    int Before(int slot) const { return slot == tail ? -1 : (slot + kRing - 1) % kRing; }
};

// Writes the sample at the head (the oldest is dropped when the ring is
// full) with its velocity against the sample before it.
void Touch_AddSample(CTouch* touch, int64_t now, int32_t rawX, int32_t rawY);
// The step's sampling: released touches leave, held ones get a sample, the
// others are marked released; each newly held device gets a new touch.
void Touches_Update(int64_t now);
// The touches in order of creation.
const std::vector<std::unique_ptr<CTouch>>& Touches_List();
// The touch of the id, or null.
const CTouch* Touches_Find(int32_t id);
