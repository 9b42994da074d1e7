// Timelines sampled at set times (each kind, each curve), mixing between two
// animations, queuing, track ends, listeners, and event keys fired once as
// their time is passed (forwards, looping, backwards).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkeletonFixture.h"
#include "skeleton/SkTimeline.h"

namespace {

// Each property runs between two keys over one second, so a value expected at time t is simply the
// first key plus t times the difference. Attachment and draw order keys hold from their own time
// until the next key: the body slot shows "body2" from 0.5 and nothing from 0.75. The draw order
// key at 0.5 moves "body" three places later, and the key at 0.9, which has no offsets, brings the
// setup order back.
const char* kKinds = R"({
  "kinds": {
    "bones": {
      "arm": {
        "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}],
        "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 3, "y": 0.5}]
      },
      "hand": {
        "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": -4}],
        "shear": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 20, "y": -10}]
      }
    },
    "slots": {
      "body": { "attachment": [{"time": 0, "name": "body"}, {"time": 0.5, "name": "body2"}, {"time": 0.75, "name": null}] },
      "arm": { "color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000000"}] }
    },
    "drawOrder": [{"time": 0.5, "offsets": [{"slot": "body", "offset": 3}]}, {"time": 0.9}]
  },
  "tint": {
    "slots": { "arm": { "twoColor": [{"time": 0, "light": "ff0000ff", "dark": "000000"},
                                      {"time": 1, "light": "0000ffff", "dark": "ffffff"}] } }
  },
  "curves": {
    "bones": {
      "root": { "rotate": [{"time": 0, "angle": 0, "curve": "stepped"}, {"time": 1, "angle": 100}] },
      "arm": { "rotate": [{"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "angle": 100}] },
      "hand": { "rotate": [{"time": 0, "angle": 0, "curve": 0.3333333, "c2": 0.3333333, "c3": 0.6666667, "c4": 0.6666667}, {"time": 1, "angle": 100}] }
    }
  }
})";

// Track times are set directly and applied without an update, so each row is posed at an exact
// time, not at a sum of steps.
TEST(SkTimelineTest, EachKindSampledAtTimes)
{
    TinySkeleton t(kKinds);
    SkTrackEntry* e = SkAnimationState_SetAnimationByName(t.state.get(), 0, "kinds", false);
    ASSERT_NE(e, nullptr);
    // Bone keys are relative to the setup pose: the hand stands at x 20 there, so at 0.25 its key
    // value of 2.5 gives 22.5. Arm scale x at the same time is 1 + 0.25 * 2 = 1.5, and the arm
    // colour has faded from 1 to 0.75.
    const struct {
        float time;
        float armRotation, armScaleX, armScaleY, handX, handY, shearX, shearY, red;
        const char* body;  // "" for none
        const char* firstDrawn;
    } cases[] = {
        {0, 0, 1, 1, 20, 0, 0, 0, 1, "body", "body"},
        {0.25f, 22.5f, 1.5f, 0.875f, 22.5f, -1, 5, -2.5f, 0.75f, "body", "body"},
        {0.5f, 45, 2, 0.75f, 25, -2, 10, -5, 0.5f, "body2", "clip"},
        {0.8f, 72, 2.6f, 0.6f, 28, -3.2f, 16, -8, 0.2f, "", "clip"},
        {0.95f, 85.5f, 2.9f, 0.525f, 29.5f, -3.8f, 19, -9.5f, 0.05f, "", "body"},
        {2, 90, 3, 0.5f, 30, -4, 20, -10, 0, "", "body"},  // a one-shot holds its end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        SkTrackEntry_SetTrackTime(e, c.time);
        SkAnimationState_Apply(t.state.get(), t.skeleton.get());
        EXPECT_NEAR(t.Bone("arm")->rotation, c.armRotation, 1e-3);
        EXPECT_NEAR(t.Bone("arm")->scaleX, c.armScaleX, 1e-4);
        EXPECT_NEAR(t.Bone("arm")->scaleY, c.armScaleY, 1e-4);
        EXPECT_NEAR(t.Bone("hand")->x, c.handX, 1e-4);
        EXPECT_NEAR(t.Bone("hand")->y, c.handY, 1e-4);
        EXPECT_NEAR(t.Bone("hand")->shearX, c.shearX, 1e-4);
        EXPECT_NEAR(t.Bone("hand")->shearY, c.shearY, 1e-4);
        // The key fades white to transparent black, so all four channels share one value and the
        // red column serves for alpha too.
        EXPECT_NEAR(t.Slot("arm")->color.r, c.red, 1e-4);
        EXPECT_NEAR(t.Slot("arm")->color.a, c.red, 1e-4);
        // A null attachment name in the data leaves the slot with a null pointer, which is
        // compared here as the empty string.
        SkAttachment* body = t.Slot("body")->attachment;
        EXPECT_EQ(body ? body->name : "", c.body);
        // With "body" moved back, "clip" is drawn first at 0.5 and 0.8. By 0.95 the second key has
        // put "body" in front again. The count shows that reordering neither drops nor repeats a
        // slot.
        EXPECT_EQ(t.skeleton->drawOrder[0]->data->name, c.firstDrawn);
        EXPECT_EQ(t.skeleton->drawOrder.size(), 4u);
    }
}

// Half way from red to blue, red and blue are both 0.5 and green stays 0, while the dark colour
// has gone half way from black to white.
TEST(SkTimelineTest, TwoColourKeysSetLightAndDark)
{
    TinySkeleton t(kKinds);
    SkTrackEntry* e = SkAnimationState_SetAnimationByName(t.state.get(), 0, "tint", false);
    SkTrackEntry_SetTrackTime(e, 0.5f);
    SkAnimationState_Apply(t.state.get(), t.skeleton.get());
    const SkSlot* arm = t.Slot("arm");
    EXPECT_NEAR(arm->color.r, 0.5f, 1e-5);
    EXPECT_NEAR(arm->color.g, 0, 1e-5);
    EXPECT_NEAR(arm->color.b, 0.5f, 1e-5);
    EXPECT_NEAR(arm->darkColor.r, 0.5f, 1e-5);
    EXPECT_NEAR(arm->darkColor.b, 0.5f, 1e-5);
}

// The three bones turn from 0 to 100 degrees in one second, so a rotation reads directly as the
// percentage its curve gives. The arm writes its control points as an array and the hand as
// "curve" with c2 to c4, which covers both spellings in the data.
TEST(SkTimelineTest, CurvesLinearSteppedAndBezier)
{
    TinySkeleton t(kKinds);
    SkTrackEntry* e = SkAnimationState_SetAnimationByName(t.state.get(), 0, "curves", false);
    // The arm has bounds where the others have one value: at 0.25 anything from 0 to 25 will do,
    // but at 0.5 both bounds are 50 because the curve is symmetric about its middle. The stepped
    // root still reads 0 at 0.99 and jumps to 100 at 1.
    const struct {
        float time, root, armLow, armHigh, hand;
    } cases[] = {
        {0.25f, 0, 0, 25, 25},   {0.5f, 0, 50, 50, 50},   {0.75f, 0, 75, 100, 75},
        {0.99f, 0, 99, 100, 99}, {1, 100, 100, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        SkTrackEntry_SetTrackTime(e, c.time);
        SkAnimationState_Apply(t.state.get(), t.skeleton.get());
        EXPECT_FLOAT_EQ(t.Bone("root")->rotation, c.root);  // stepped
        // Eased in and out: behind the line before the middle, ahead after.
        EXPECT_GE(t.Bone("arm")->rotation, c.armLow - 1e-3);
        EXPECT_LE(t.Bone("arm")->rotation, c.armHigh + 1e-3);
        // Control points on the diagonal: the line itself.
        EXPECT_NEAR(t.Bone("hand")->rotation, c.hand, 1e-3);
    }
    // The same control points as the arm's, evaluated without a skeleton; here the curve must lie
    // strictly below or above the line, where the rows above also accept the line itself.
    SkCurve ease{SkCurveType::Bezier, 0.25f, 0, 0.75f, 1};
    EXPECT_LT(SkCurve_Percent(ease, 0.25f), 0.25f);
    EXPECT_NEAR(SkCurve_Percent(ease, 0.5f), 0.5f, 1e-5);
    EXPECT_GT(SkCurve_Percent(ease, 0.75f), 0.75f);
    EXPECT_NEAR(SkCurve_Percent(ease, 1), 1, 1e-5);
}

// Listener records: "type:animation[:event int string]".
std::vector<std::string> g_heard;

// The enumerator's value is the index, so the array must list the names in the order of
// SkEventType and grow along with it.
const char* TypeName(SkEventType type)
{
    static const char* names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
    return names[int(type)];
}

// Copies everything into text during the call, so the log stays readable after an entry has been
// disposed. Only calls that carry an event get the last part, and an event with an empty string
// leaves a trailing blank, as in "event:hop:silent 0 ".
void Record(SkAnimationState*, SkEventType type, SkTrackEntry* entry, const SkEvent* event)
{
    std::string line = std::string(TypeName(type)) + ":" + entry->animation->name;
    if (event)
        line += ":" + event->data->name + " " + std::to_string(event->intValue) + " " + event->stringValue;
    g_heard.push_back(line);
}

// "a" lasts one second and "b" half a second. Both key the arm's rotation, only "a" keys its scale
// and only "b" moves the hand, so a mix between them meets a shared property and one belonging to
// each side.
const char* kPair = R"({
  "a": { "bones": { "arm": { "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}],
                             "scale": [{"time": 0, "x": 2, "y": 2}] } } },
  "b": { "bones": { "arm": { "rotate": [{"time": 0, "angle": 90}, {"time": 0.5, "angle": 90}] },
                    "hand": { "translate": [{"time": 0, "x": 10, "y": 0}] } } }
})";

class SkStateTest : public ::testing::Test {
protected:
    // The log is global, and a state that is destroyed still reports "end" and "dispose" for what
    // was playing. Without this, lines from the end of one test would show up in the next.
    void SetUp() override { g_heard.clear(); }
};

// The log also fixes the order of a mixed change: the outgoing animation is interrupted at once,
// but ends and is disposed only when the mix is over.
TEST_F(SkStateTest, MixingCrossfadesSharedKeysAndFadesOutTheRest)
{
    TinySkeleton t(kPair);
    t.state->listener = Record;
    ASSERT_TRUE(SkAnimationStateData_SetMixByName(t.stateData.get(), "a", "b", 0.4f));
    EXPECT_FALSE(SkAnimationStateData_SetMixByName(t.stateData.get(), "a", "ghost", 1));
    SkAnimationState_SetAnimationByName(t.state.get(), 0, "a", true);
    t.Step(0.1f);
    EXPECT_FLOAT_EQ(t.Bone("arm")->scaleX, 2);
    SkAnimationState_SetAnimationByName(t.state.get(), 0, "b", true);
    // 0.2 of the 0.4 second mix is a weight of one half: rotation lies between 0 and 90, scale
    // between the outgoing 2 and the setup 1, and the hand between its setup 20 and the incoming
    // 30.
    t.Step(0.2f);                                    // half way through the mix
    EXPECT_NEAR(t.Bone("arm")->rotation, 45, 1e-4);  // keyed by both
    EXPECT_NEAR(t.Bone("arm")->scaleX, 1.5f, 1e-4);  // only by the outgoing
    EXPECT_NEAR(t.Bone("hand")->x, 25, 1e-4);        // only by the incoming
    // "b" has now played 0.2 + 0.3 = 0.5, its whole length, so it completes in the very step that
    // retires "a".
    t.Step(0.3f);                                    // mix over
    EXPECT_NEAR(t.Bone("arm")->rotation, 90, 1e-4);
    EXPECT_NEAR(t.Bone("arm")->scaleX, 1, 1e-4);
    EXPECT_NEAR(t.Bone("hand")->x, 30, 1e-4);
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"start:a", "interrupt:a", "start:b", "complete:b", "end:a", "dispose:a"}));

    // Without a mix for the pair the default (0) switches at once.
    g_heard.clear();
    SkAnimationState_SetAnimationByName(t.state.get(), 0, "a", true);
    // A step of 0 poses the skeleton without moving time. With no mix, "b" ends and is disposed
    // before "a" starts, the reverse of the order above.
    t.Step(0);
    EXPECT_NEAR(t.Bone("arm")->rotation, 0, 1e-4);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"interrupt:b", "end:b", "dispose:b", "start:a"}));
    EXPECT_FLOAT_EQ(
        SkAnimationStateData_GetMix(t.stateData.get(), t.data->animations[0].get(), t.data->animations[1].get()), 0.4f);
    t.stateData->defaultMix = 0.25f;
    // A mix time belongs to one direction: "a" to "b" keeps its 0.4, while "b" to "a" was never
    // set and takes the default in force when it is asked for.
    EXPECT_FLOAT_EQ(
        SkAnimationStateData_GetMix(t.stateData.get(), t.data->animations[1].get(), t.data->animations[0].get()),
        0.25f);
}

TEST_F(SkStateTest, QueuedEntriesStartAfterTheirDelay)
{
    TinySkeleton t(kPair);
    t.state->listener = Record;
    const SkAnimation* a = SkSkeletonData_FindAnimation(t.data.get(), "a");
    const SkAnimation* b = SkSkeletonData_FindAnimation(t.data.get(), "b");
    SkAnimationState_SetAnimation(t.state.get(), 0, a, false);
    SkTrackEntry* queued = SkAnimationState_AddAnimation(t.state.get(), 0, b, true, 0.5f);
    t.Step(0.4f);
    EXPECT_EQ(SkAnimationState_GetCurrent(t.state.get(), 0)->animation, a);
    t.Step(0.2f);
    // The steps add up to 0.6 against a delay of 0.5, and the 0.1 left over is given to the new
    // entry, so no time is lost at the change.
    EXPECT_EQ(SkAnimationState_GetCurrent(t.state.get(), 0), queued);
    EXPECT_NEAR(queued->trackTime, 0.1f, 1e-5);
    EXPECT_NEAR(t.Bone("arm")->rotation, 90, 1e-4);

    // A delay of 0 waits for the previous entry's animation to end; on an
    // empty track the entry waits out its delay.
    SkTrackEntry* last = SkAnimationState_AddAnimation(t.state.get(), 0, a, false, 0);
    // The delay of 0 has been replaced by the length of "b", which is the entry before it.
    EXPECT_FLOAT_EQ(last->delay, 0.5f);
    SkTrackEntry* later = SkAnimationState_AddAnimation(t.state.get(), 2, b, false, 0.3f);
    // On the empty track the entry is current straight away and counts its delay down: 0.3 becomes
    // 0.1 here, and the next step of 0.2 uses that up and leaves a track time of 0.1. On track 0
    // the same two steps bring "b" from 0.1 to 0.5, just where "last" takes over.
    t.Step(0.2f);
    EXPECT_EQ(SkAnimationState_GetCurrent(t.state.get(), 2), later);
    EXPECT_GT(later->delay, 0);
    t.Step(0.2f);
    EXPECT_FLOAT_EQ(later->delay, 0);
    EXPECT_NEAR(later->trackTime, 0.1f, 1e-5);
    EXPECT_EQ(SkAnimationState_GetCurrent(t.state.get(), 0), last);
    EXPECT_NEAR(last->trackTime, 0.0f, 1e-5);
}

TEST_F(SkStateTest, TrackEndClearAndNegativeDeltas)
{
    TinySkeleton t(kPair);
    t.state->listener = Record;
    SkTrackEntry* e = SkAnimationState_SetAnimationByName(t.state.get(), 1, "a", true);
    // An unknown name or a negative track gives null and changes nothing: the list keeps its two
    // tracks, and the log further down holds a single start.
    EXPECT_EQ(SkAnimationState_SetAnimationByName(t.state.get(), 1, "ghost", true), nullptr);
    EXPECT_EQ(SkAnimationState_SetAnimationByName(t.state.get(), -1, "a", true), nullptr);
    EXPECT_EQ(t.state->tracks.size(), 2u);
    EXPECT_EQ(SkAnimationState_GetCurrent(t.state.get(), 0), nullptr);
    EXPECT_EQ(SkAnimationState_GetCurrent(t.state.get(), 5), nullptr);

    // Backwards from the start wraps to the end of the loop.
    t.Step(-0.25f);
    // The track time itself may go below zero; only the animation time is wrapped into the loop,
    // here 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(e->trackTime, -0.25f);
    EXPECT_FLOAT_EQ(SkTrackEntry_GetAnimationTime(e), 0.75f);
    t.Step(0.5f);
    EXPECT_FLOAT_EQ(SkTrackEntry_GetAnimationTime(e), 0.25f);
    // Crossing the loop's start counts as a completion in both directions, once going back to
    // -0.25 and once coming forward to 0.25.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"start:a", "complete:a", "complete:a"}));

    g_heard.clear();
    // The step takes the track from 0.25 to 1.25, past this end, and empties it. The entry is
    // disposed on the way, so "e" must not be read afterwards.
    e->trackEnd = 1;
    t.Step(1);
    EXPECT_EQ(SkAnimationState_GetCurrent(t.state.get(), 1), nullptr);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"complete:a", "end:a", "dispose:a"}));
    EXPECT_FALSE(SkAnimationState_Apply(t.state.get(), t.skeleton.get()));

    g_heard.clear();
    SkAnimationState_SetAnimationByName(t.state.get(), 0, "b", false);
    SkAnimationState_AddAnimation(t.state.get(), 0, SkSkeletonData_FindAnimation(t.data.get(), "a"), true, 1);
    SkAnimationState_ClearTrack(t.state.get(), 0);
    EXPECT_EQ(SkAnimationState_GetCurrent(t.state.get(), 0), nullptr);
    // The queued "a" never played, so it is disposed without a start or an end, and before the
    // current entry is ended.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"start:b", "dispose:a", "end:b", "dispose:b"}));
    // A one-shot completes once when it reaches its end, either way.
    g_heard.clear();
    SkAnimationState_SetAnimationByName(t.state.get(), 0, "b", false);
    // The track time goes to 0.6, 1.2 and then 0.2. The first and last steps cross the end at 0.5
    // and complete; the middle one starts beyond it and reports nothing.
    t.Step(0.6f);
    t.Step(0.6f);
    t.Step(-1);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"start:b", "complete:b", "complete:b"}));
}

// A key without values of its own takes the event's defaults, 3 and "hi" for "step", while the key
// at 0.75 overrides both. The rotation in "walk" turns nothing; its last key makes the loop a full
// second long, so time remains after the last event.
const char* kEvents = R"({
  "walk": {
    "bones": { "arm": { "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}] } },
    "events": [{"time": 0.25, "name": "step"}, {"time": 0.75, "name": "step", "int": 7, "string": "own"}]
  },
  "hop": { "events": [{"time": 0, "name": "silent"}, {"time": 0.5, "name": "step"}] }
})";

// Steps the looping "walk" by each delta and lists the events heard.
std::vector<std::string> EventsFor(const char* animation, bool loop, std::initializer_list<float> deltas)
{
    TinySkeleton t(kEvents);
    SkAnimationState_SetAnimationByName(t.state.get(), 0, animation, loop);
    // Called many times within one test, so the log is emptied on every call and not only by the
    // fixture.
    g_heard.clear();
    t.state->listener = [](SkAnimationState*, SkEventType type, SkTrackEntry* entry, const SkEvent* event) {
        // Starts and completions are dropped, as are the end and dispose reports sent when the
        // local skeleton is destroyed on return.
        if (type == SkEventType::Event)
            Record(nullptr, type, entry, event);
    };
    for (float d : deltas)
        t.Step(d);
    return g_heard;
}

TEST_F(SkStateTest, EventKeysFireOnceAsTheirTimeIsPassed)
{
    const std::string first = "event:walk:step 3 hi", second = "event:walk:step 7 own";
    // A key counts as passed when a step lands on it, and does not fire again when the next step
    // leaves it. One step fires a key at most once: 2.5 seconds run over 0.25 three times but
    // report it once. Going backwards, steps of -0.1 and -0.2 reach 0.7 in the wrapped loop and so
    // pass 0.75, and a single step of -0.8 reaches 0.2, meeting the later key first.
    const struct {
        const char* name;
        std::initializer_list<float> deltas;
        std::vector<std::string> heard;
    } cases[] = {
        {"small steps forwards", {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {first, second}},
        {"exactly on a key", {0.25f, 0, 0.5f}, {first, second}},
        {"into the next loop", {0.5f, 0.5f, 0.5f}, {first, second, first}},
        {"one step past a whole loop", {2.5f}, {first, second}},
        {"forwards then back over the same key", {0.5f, -0.5f}, {first, first}},
        {"backwards over the loop start", {-0.1f, -0.2f}, {second}},
        {"backwards over both", {-0.8f}, {second, first}},
        {"standing still", {0, 0, 0}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventsFor("walk", true, c.deltas), c.heard) << c.name;
    // A key at time 0 fires on the first pose; a one-shot's keys fire once.
    EXPECT_EQ(EventsFor("hop", false, {0, 0.6f, 0.6f, 0.6f}),
              (std::vector<std::string>{"event:hop:silent 0 ", "event:hop:step 3 hi"}));
}

// The change is made from inside the completion report, in the middle of a step. "b" must still
// get its interrupt, end and dispose, in that order, before "a" starts.
TEST_F(SkStateTest, ListenersMaySetAnimationsWhileBeingTold)
{
    TinySkeleton t(kPair);
    static SkAnimationState* state;
    // Assigned apart from the declaration because a static is initialised only once; if the test
    // ran again in the same process, an initialiser would leave the pointer on the earlier,
    // destroyed state.
    state = t.state.get();
    g_heard.clear();
    t.state->listener = [](SkAnimationState* s, SkEventType type, SkTrackEntry* entry, const SkEvent* event) {
        // Recorded before the change, so "complete:b" stands ahead of the reports the change
        // causes, and the entry is not read again once it may have been replaced.
        Record(s, type, entry, event);
        if (type == SkEventType::Complete && entry->animation->name == "b")
            SkAnimationState_SetAnimationByName(state, 0, "a", false);
    };
    SkAnimationState_SetAnimationByName(t.state.get(), 0, "b", false);
    t.Step(0.6f);
    EXPECT_EQ(SkAnimationState_GetCurrent(t.state.get(), 0)->animation->name, "a");
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"start:b", "complete:b", "interrupt:b", "end:b", "dispose:b", "start:a"}));
    // Disposing the state ends and disposes what is left.
    g_heard.clear();
    // The listener is still called during destruction, so "a", which is still playing, is reported
    // as ended and disposed. The static pointer dangles from here on.
    t.state.reset();
    EXPECT_EQ(g_heard, (std::vector<std::string>{"end:a", "dispose:a"}));
}

}  // namespace
