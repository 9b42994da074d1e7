// Dispatch, inheritance, the nesting guard, alarms, time lines and the order
// of a frame's passes, on instances placed by hand in a running room.
#include <gtest/gtest.h>

#include "data/Objects.h"
#include "data/RoomTable.h"
#include "instance/CurrentRoom.h"
#include "instance/EventLogFixture.h"
#include "instance/FramePasses.h"
#include "vm/ErrorTestSupport.h"
#include "vm/EventContext.h"
#include "vm/InstanceIdMap.h"

namespace {

using Strings = std::vector<std::string>;

// Places instances by hand in a running room and compares the event log after dispatching events
// or running passes on them. A test calls LoadObjects or LoadGame before Place, because Place
// finds its object by name in the loaded data.
class EventPassTest : public EventLogFixture {
public:
    void SetUp() override
    {
        // The base clears the log, resets NewRoom and registers the built-ins before the room
        // opens.
        EventLogFixture::SetUp();
        OpenRunningRoom();
    }

    // The base TearDown calls this first, so the instances are deleted while their objects are
    // still loaded.
    void FreeRunning() override { FreeRunningRoom(); }

    // Puts an instance into both the active list and the id map; FreeRunningRoom takes it out of
    // both again.
    CInstance* Place(const char* object, float x = 0.0f, float y = 0.0f)
    {
        // An unknown name fails the test but does not stop it, since ASSERT cannot be used in a
        // function that returns a value.
        const int32_t index = Object_FindByName(object);
        EXPECT_GE(index, 0) << object;
        CInstance* instance = Instance_Create(x, y, ++m_lastId, index, true);
        RoomActiveInstances.InsertByDepth(instance);
        InstanceIdMap.Insert(instance->m_id, instance);
        return instance;
    }

    // Loads objects defined by "object" blocks after the code block.
    void LoadObjects(const std::string& code, const std::string& objects)
    {
        // The code entries go into one block ahead of the objects whose events name them.
        LoadGame("code\n" + code + "end\n" + objects);
        // Must follow the load, as the lists are built from the loaded objects. TearDown frees
        // them before the data.
        ObjectLists_Build();
    }

    // Raised before use, so the first instance gets 100001 and ids stay unique within a test.
    int32_t m_lastId = 100000;
};

// The climb has to start at the object that owns the running event, not at the instance's own
// object. For an o_c instance B runs with owner o_b, so the next event is o_a's. Starting at o_c's
// parent would find B again and repeat it until the nesting limit.
TEST_F(EventPassTest, InheritedEventsAndEventInheritedClimbOneDefiningAncestorAtATime)
{
    LoadObjects(LogEntry("a_step", "A") + LogEntry("b_step", "B", CallLine("event_inherited")) +
                    LogEntry("d_step", "D", CallLine("event_inherited")),
                "object o_a\n event step code=a_step\nend\n"
                "object o_b parent=o_a\n event step code=b_step\nend\n"
                "object o_c parent=o_b\nend\n"
                "object o_d parent=o_c\n event step code=d_step\nend\n");
    // C holds B's event (its nearest ancestor's), not A's.
    const CObject* c = ObjectIndexMap_Find(Object_FindByName("o_c"));
    // Stops the test on null, because the next line reads through the pointer.
    ASSERT_NE(c->GetEventAny(EV_STEP, 0), nullptr);
    EXPECT_EQ(c->GetEventAny(EV_STEP, 0)->owner, Object_FindByName("o_b"));

    struct Case {
        const char* object;
        Strings log;
    };
    const Case cases[] = {
        {"o_a", {"A"}},
        {"o_b", {"B", "A"}},
        {"o_c", {"B", "A"}},
        {"o_d", {"D", "B", "A"}},
    };
    for (const Case& test : cases) {
        // Instances of earlier cases stay in the room, but the event is performed on one instance,
        // so clearing the log is enough to separate cases.
        EventLog().clear();
        CInstance* instance = Place(test.object);
        PerformInstanceEvent(instance, instance, EV_STEP, 0);
        EXPECT_EQ(Log(), test.log) << test.object;
        // The context is back to what it was before the first event.
        EXPECT_EQ(CurrentEventContext.kind, 0);
        // A level left behind would bring later events closer to EVENT_MAX_DEPTH.
        EXPECT_EQ(EventRecursionDepth, 0);
    }
}

TEST_F(EventPassTest, SelfCallingUserEventStopsAtTheNestingLimitWithItsMessage)
{
    // The text is logged before the nested call, so the number of log lines equals the number of
    // levels that ran. User event 0 is the event written as "other 10".
    LoadObjects(LogEntry("u_user", "user", CallLine("event_user", 0)),
                "object o_u\n event other 10 code=u_user\nend\n");
    CInstance* instance = Place("o_u");
    // Made before the call so that Report holds the error the call raises.
    ErrorGuard errors;
    Event_User(instance, instance, 0);
    EXPECT_EQ(Log().size(), static_cast<size_t>(EVENT_MAX_DEPTH));
    EXPECT_NE(errors.Report().find("PerformEvent recursion depth failure - check for infinite loops, check objects "
                                   "for parenting"),
              std::string::npos);
    // The refused call and the levels above it have all unwound.
    EXPECT_EQ(EventRecursionDepth, 0);
}

// With a room change pending, a persistent instance still gets its Alarm but not its Step, while a
// plain one gets none of the four types tried. The room's own persistent setting then lets Destroy
// and Alarm through for the plain instance.
TEST_F(EventPassTest, PendingRoomChangeHoldsBackEventsOfNonPersistentInstances)
{
    LoadObjects(LogEntry("n_step", "step") + LogEntry("n_alarm", "alarm") + LogEntry("n_destroy", "destroy") +
                    LogEntry("n_draw", "draw"),
                "object o_n\n event step code=n_step\n event alarm 0 code=n_alarm\n"
                " event destroy code=n_destroy\n event draw code=n_draw\nend\n"
                "object o_p persistent=1\n event step code=n_step\n event alarm 0 code=n_alarm\nend\n");
    CInstance* plain = Place("o_n");
    CInstance* persistent = Place("o_p");
    // Set directly, which is what the room_goto built-in does too. TearDown puts it back to
    // ROOM_NO_CHANGE.
    NewRoom = 1;
    struct Case {
        CInstance* instance;
        int32_t type;
        bool runs;
    };
    const Case cases[] = {
        {plain, EV_STEP, false},    {plain, EV_DRAW, false},      {plain, EV_ALARM, false},
        {plain, EV_DESTROY, false}, {persistent, EV_STEP, false}, {persistent, EV_ALARM, true},
    };
    for (const Case& test : cases) {
        EventLog().clear();
        // Number 0 suits each row: the step, draw and destroy events and alarm 0 are all defined
        // under it.
        PerformInstanceEvent(test.instance, test.instance, test.type, 0);
        EXPECT_EQ(!Log().empty(), test.runs) << "type " << test.type;
    }
    // In a persistent room the plain instance's Destroy and Alarm run too.
    m_room->persistent = true;
    EventLog().clear();
    PerformInstanceEvent(plain, plain, EV_DESTROY, 0);
    PerformInstanceEvent(plain, plain, EV_ALARM, 0);
    PerformInstanceEvent(plain, plain, EV_STEP, 0);
    // Step is missing from the expected log because it stays held back even in a persistent room.
    EXPECT_EQ(Log(), (Strings{"destroy", "alarm"}));
    // A null instance must be ignored; nothing is compared, the call just has to return.
    PerformInstanceEvent(nullptr, nullptr, EV_DESTROY, 0);
}

// An alarm fires on the pass that brings it from 1 to 0. Started at 3 it reads 2, 1, 0 and fires
// on pass 3, then drops to -1 and stays there. Started at 0 it goes to -1 without firing.
TEST_F(EventPassTest, AlarmCountsDownFiresAtZeroAndThenRestsAtMinusOne)
{
    LoadObjects(LogEntry("t_alarm1", "alarm 1"), "object o_t\n event alarm 1 code=t_alarm1\nend\n");
    struct Case {
        int32_t start;
        std::vector<int32_t> after;  // alarm 1 after each pass
        int firesOnPass;             // 0: never
    };
    const Case cases[] = {
        {1, {0, -1, -1}, 1},
        {3, {2, 1, 0, -1}, 3},
        {0, {-1, -1}, 0},
        {-1, {-1}, 0},
    };
    for (const Case& test : cases) {
        CInstance* instance = Place("o_t");
        instance->SetAlarm(1, test.start);
        int firedOn = 0;
        for (size_t pass = 0; pass < test.after.size(); ++pass) {
            EventLog().clear();
            HandleAlarm();
            EXPECT_EQ(instance->GetAlarm(1), test.after[pass]) << "start " << test.start << " pass " << pass + 1;
            // Passes are counted from 1 here, so that 0 can mean the alarm did not fire.
            if (!Log().empty())
                firedOn = static_cast<int>(pass) + 1;
        }
        EXPECT_EQ(firedOn, test.firesOnPass) << "start " << test.start;
        Instance_MarkDestroyed(instance);
    }
    // Out-of-range alarm numbers read -1 and ignore writes.
    CInstance* instance = Place("o_t");
    instance->SetAlarm(12, 5);
    EXPECT_EQ(instance->GetAlarm(12), -1);
    EXPECT_EQ(instance->GetAlarm(-1), -1);
}

// A pass runs the moments from the current position up to, but not including, the position it
// moves to. At speed 1 moment 5 runs on pass 6, which goes from 5 to 6. Backwards from 10 it also
// runs on pass 6, going from 5 to 4. With looping, passing the last moment returns to 0, so pass
// 12 runs moment 0 and ends at 1.
TEST_F(EventPassTest, TimelineRunsTheMomentsItsPositionPasses)
{
    LoadGame("code\n" + LogEntry("m0", "0") + LogEntry("m5", "5") + LogEntry("m10", "10") +
             "end\nobject o_t\nend\ntimeline tl\n moment 0 code=m0\n moment 5 code=m5\n moment 10 code=m10\nend\n");
    ObjectLists_Build();
    struct Case {
        float start;
        float speed;
        bool loop;
        int passes;
        Strings log;  // pass number ":" moment
        float end;
    };
    const Case cases[] = {
        {0.0f, 1.0f, false, 12, {"1:0", "6:5", "11:10"}, 12.0f},
        {0.0f, 1.0f, true, 12, {"1:0", "6:5", "11:10", "12:0"}, 1.0f},
        {10.0f, -1.0f, false, 11, {"1:10", "6:5", "11:0"}, -1.0f},
        {10.0f, -1.0f, true, 12, {"1:10", "6:5", "11:0", "12:10"}, 9.0f},
        {0.0f, 5.0f, false, 3, {"1:0", "2:5", "3:10"}, 15.0f},
    };
    for (const Case& test : cases) {
        CInstance* instance = Place("o_t");
        instance->PathState()->timelineIndex = 0;
        instance->PathState()->timelinePosition = test.start;
        instance->PathState()->timelineSpeed = test.speed;
        // Running and looping are separate bits, added to the flags the instance already has.
        instance->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING | (test.loop ? INSTANCE_TIMELINE_LOOP : 0);
        Strings log;
        for (int pass = 1; pass <= test.passes; ++pass) {
            EventLog().clear();
            FramePasses_TimelineEvents();
            for (const std::string& moment : Log())
                log.push_back(std::to_string(pass) + ":" + moment);
        }
        EXPECT_EQ(log, test.log) << "start " << test.start << " speed " << test.speed << " loop " << test.loop;
        // Exact comparison works because these small whole numbers have no rounding error as
        // floats.
        EXPECT_EQ(instance->m_pathState->timelinePosition, test.end);
        // The pass covers the whole room, so a finished case must be taken out of it. The looping
        // instance left at 1 would otherwise log moment 5 on pass 5 of the next case.
        Instance_MarkDestroyed(instance);
    }
}

// The steps share one instance, since the outside event depends on where it was before. Leaving at
// 100.5 fires both events, staying out at 101 fires boundary alone, and coming back to 50 allows
// outside to fire again at -1.
TEST_F(EventPassTest, OutsideRoomFiresOnceOnLeavingAndBoundaryEveryStep)
{
    LoadObjects(LogEntry("w_outside", "outside") + LogEntry("w_boundary", "boundary"),
                "object o_w\n event other 0 code=w_outside\n event other 1 code=w_boundary\nend\n");
    m_room->width = 100;
    m_room->height = 100;
    CInstance* instance = Place("o_w", 100.0f, 50.0f);
    struct Step {
        float x;
        Strings log;
    };
    const Step steps[] = {
        {100.0f, {}},  // on the right edge: inside
        {100.5f, {"outside", "boundary"}},
        {101.0f, {"boundary"}},
        {50.0f, {}},
        {-1.0f, {"outside", "boundary"}},
    };
    for (const Step& step : steps) {
        EventLog().clear();
        // y stays in the middle of the room, so x alone decides.
        instance->SetPosition(step.x, 50.0f);
        HandleOther();
        EXPECT_EQ(Log(), step.log) << "x " << step.x;
    }
}

TEST_F(EventPassTest, FramePassesRunInTheirOrderAndSkipInstancesMadeDuringAPass)
{
    const std::string code = LogEntry("f_begin", "begin step") + LogEntry("f_alarm", "alarm") +
                             LogEntry("f_step", "step") + LogEntry("f_outside", "outside") +
                             LogEntry("f_end", "end step") + LogEntry("f_draw", "draw");
    LoadObjects(code, "object o_f\n event step 1 code=f_begin\n event alarm 0 code=f_alarm\n"
                      " event step code=f_step\n event other 0 code=f_outside\n event step 2 code=f_end\n"
                      " event draw code=f_draw\nend\n");
    CInstance* instance = Place("o_f", -10.0f, 0.0f);
    // One HandleAlarm call takes this from 1 to 0, which fires the alarm within the single frame.
    instance->SetAlarm(0, 1);
    static EventPassTest* self = nullptr;
    self = this;

    HandleStep(EV_STEP_BEGIN);
    FramePasses_TimelineEvents();
    HandleAlarm();
    // The input passes (the input layer's) run here.
    EventLog().push_back("keyboard");
    HandleStep(EV_STEP_NORMAL);
    // An instance made during this step's passes (after the step) gets the
    // passes that follow, not the ones already run.
    self->Place("o_f", 10.0f, 10.0f);
    // Logs one "outside": the first instance stands at x -10, the new one at 10, 10 inside the
    // room.
    HandleOther();
    HandleStep(EV_STEP_END);
    // The drawing layer's pass: the draw event on each visible instance.
    FramePasses_PerformListed(EV_DRAW, 0);
    // "step" appears once and "end step" and "draw" twice, because the second instance was placed
    // between those passes.
    EXPECT_EQ(Log(),
              (Strings{"begin step", "alarm", "keyboard", "step", "outside", "end step", "end step", "draw", "draw"}));
}

}  // namespace
