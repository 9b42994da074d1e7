// The event and alarm built-ins through the registry, and the typed entries
// of event_inherited and event_user: events reached by number, by object and
// up the parent chain from running scripts; numbers that name no event; self
// objects that are not instances; alarm counters read and written by number.
#include <gtest/gtest.h>

#include <climits>

#include "data/Objects.h"
#include "data/RoomTable.h"
#include "ds/BuiltinCallSupport.h"
#include "instance/CurrentRoom.h"
#include "instance/EventFunctions.h"
#include "instance/EventLogFixture.h"
#include "vm/EventContext.h"
#include "vm/InstanceIdMap.h"

namespace {

using Strings = std::vector<std::string>;

// Runs the event and alarm built-ins on small games whose code entries write to a log, so the log
// shows which object's code ran and in what order. LoadObjects builds a game from text, Place puts
// an instance into the running room, and the tests then call by registry name, from scripts or
// through the typed entries. The running event lives in a global context that event_inherited
// reads, so tests that set it put it back at the end.
class EventFunctionsTest : public EventLogFixture {
public:
    void SetUp() override
    {
        // Registered before the fixture's stand-ins of the same names, so
        // scripts and the registry find these.
        EventFunctions_RegisterEvents();
        // Follows the events, so that the registry's first six entries are the four event
        // built-ins and then the two alarm ones, the order checked below.
        EventFunctions_RegisterAlarms();
        EventLogFixture::SetUp();
        OpenRunningRoom();
    }

    void FreeRunning() override { FreeRunningRoom(); }

    CInstance* Place(const char* object)
    {
        const int32_t index = Object_FindByName(object);
        EXPECT_GE(index, 0) << object;
        CInstance* instance = Instance_Create(0.0f, 0.0f, ++m_lastId, index, true);
        // Entered by hand in the room's active list and in the id map, as Instance_Create is
        // followed by both steps here.
        RoomActiveInstances.InsertByDepth(instance);
        InstanceIdMap.Insert(instance->m_id, instance);
        return instance;
    }

    void LoadObjects(const std::string& code, const std::string& objects)
    {
        LoadGame("code\n" + code + "end\n" + objects);
        // Comes after the load because it works on the objects that were just loaded.
        ObjectLists_Build();
    }

    int32_t m_lastId = 100000;
};

// A parent with a step, user event 3 and the close-button event (other 30),
// and its child with a step and alarm 0 of its own.
std::string ParentAndChildCode()
{
    // Each entry logs its own text when it runs, so a parent's code and a child's code can be told
    // apart.
    return LogEntry("p_step", "P step") + LogEntry("p_user3", "P user3") + LogEntry("c_step", "C step") +
           LogEntry("c_alarm", "C alarm0") + LogEntry("p_close", "P close");
}
// The child has no user event and no close event of its own, so reaching those on it proves
// inheritance. User events start at other 10, which makes other 13 user event 3 and other 30 user
// event 20.
const char* const kParentAndChildObjects =
    "object o_p\n event step code=p_step\n event other 13 code=p_user3\n event other 30 code=p_close\nend\n"
    "object o_c parent=o_p\n event step code=c_step\n event alarm 0 code=c_alarm\nend\n";

TEST_F(EventFunctionsTest, TheRegistryAndScriptsReachTheseBuiltins)
{
    int32_t ours = -1;
    int32_t standIn = -1;
    ASSERT_TRUE(BuiltinFunction_FindByName("event_perform_object", &ours));
    ASSERT_TRUE(BuiltinFunction_FindByName("log", &standIn));
    EXPECT_LT(ours, standIn);
    const char* const names[] = {"event_inherited",      "event_perform", "event_user",
                                 "event_perform_object", "alarm_set",     "alarm_get"};
    // Matched to the names by position, so the two arrays must be changed together.
    const int32_t counts[] = {0, 2, 1, 3, 2, 1};
    for (int i = 0; i < 6; ++i) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        // Starts at a value no entry expects, as the flag does, so an output that is not written
        // fails the check.
        int32_t argCount = -2;
        int32_t flag = -1;
        BuiltinFunction_GetInfo(i, &name, &routine, &argCount, &flag);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(argCount, counts[i]) << names[i];
        EXPECT_EQ(flag, 0) << names[i];
    }
}

TEST_F(EventFunctionsTest, EventsAreReachedByNumberAndByObject)
{
    LoadObjects(ParentAndChildCode(), kParentAndChildObjects);
    const int32_t parent = Object_FindByName("o_p");
    const int32_t child = Object_FindByName("o_c");
    struct Case {
        const char* what;
        const char* builtin;
        std::vector<Value> args;
        Strings log;
    };
    // The instance is always the child. Numbers that match no event, from 99 to the ends of the
    // integer range, must log nothing, and calls with too few arguments must do nothing either.
    // With event_perform_object the named object picks the code: the parent's step runs although
    // the child has its own.
    const Case cases[] = {
        {"own step", "event_perform", {EV_STEP, EV_STEP_NORMAL}, {"C step"}},
        {"own alarm", "event_perform", {EV_ALARM, 0}, {"C alarm0"}},
        {"inherited user event by number", "event_perform", {EV_OTHER, EV_USER0 + 3}, {"P user3"}},
        {"user event 3 is other 13", "event_user", {3}, {"P user3"}},
        {"user event 20 is other 30", "event_user", {20}, {"P close"}},
        {"user event without code", "event_user", {0}, {}},
        {"a user number past every subtype", "event_user", {INT_MAX}, {}},
        {"a negative user number", "event_user", {INT_MIN}, {}},
        {"an unknown type", "event_perform", {99, 0}, {}},
        {"a negative type", "event_perform", {-1, 0}, {}},
        {"an unknown subtype", "event_perform", {EV_STEP, 7}, {}},
        {"the parent's step on the child", "event_perform_object", {parent, EV_STEP, EV_STEP_NORMAL}, {"P step"}},
        {"the child's own step by object", "event_perform_object", {child, EV_STEP, EV_STEP_NORMAL}, {"C step"}},
        {"an event the object lacks", "event_perform_object", {parent, EV_ALARM, 0}, {}},
        {"an unknown object", "event_perform_object", {12345, EV_STEP, 0}, {}},
        {"a negative object", "event_perform_object", {-1, EV_STEP, 0}, {}},
        {"fewer arguments than the built-in reads", "event_perform", {EV_STEP}, {}},
        {"no arguments at all", "event_perform_object", {}, {}},
    };
    CInstance* instance = Place("o_c");
    for (const Case& c : cases) {
        // The log is shared by the whole test, so each case starts from an empty one.
        EventLog().clear();
        const Value result = CallBuiltin(c.builtin, c.args, instance, instance);
        EXPECT_EQ(Log(), c.log) << c.what;
        // The caller's preset result is left alone.
        EXPECT_EQ(result.Kind(), KIND_NUMBER) << c.what;
        EXPECT_EQ(result.Real(), 0.0) << c.what;
        // Each call must bring the depth back to zero, including those that find no event to run.
        EXPECT_EQ(EventRecursionDepth, 0) << c.what;
    }
}

TEST_F(EventFunctionsTest, EventInheritedClimbsOneParentPerCallFromScripts)
{
    const std::string inherit = CallLine("event_inherited");
    // Scripts pass their arguments last first: event_perform(type, subtype)
    // pushes the subtype, then the type.
    const std::string performUser1 =
        "    push.i.i 11\n    conv.i.v\n    push.i.i 7\n    conv.i.v\n    call.i event_perform 2\n    popz.v\n";
    // Three generations, o_a, o_b and o_c, each have user event 0, and o_b and o_c log first and
    // then call event_inherited, so the log reads from child to parent. o_n calls it without
    // having a parent. o_s has only a step and user event 1, which reach the o_c chain through two
    // nested performs.
    LoadObjects(LogEntry("a_user", "A") + LogEntry("b_user", "B", inherit) + LogEntry("c_user", "C", inherit) +
                    LogEntry("n_user", "N", inherit) + LogEntry("s_step", "S", performUser1) +
                    LogEntry("s_user1", "S user1", CallLine("event_user", 0)),
                "object o_a\n event other 10 code=a_user\nend\n"
                "object o_b parent=o_a\n event other 10 code=b_user\nend\n"
                "object o_c parent=o_b\n event other 10 code=c_user\nend\n"
                "object o_n\n event other 10 code=n_user\nend\n"
                "object o_s parent=o_c\n event step code=s_step\n event other 11 code=s_user1\nend\n");
    struct Case {
        const char* object;
        int32_t type;
        int32_t subtype;
        Strings log;
    };
    // Each event_inherited must go up from the object whose code is running and not from the
    // instance's own object. Otherwise B, run on an o_c instance, would reach B again and never A.
    const Case cases[] = {
        {"o_c", EV_OTHER, EV_USER0, {"C", "B", "A"}},
        {"o_b", EV_OTHER, EV_USER0, {"B", "A"}},
        {"o_n", EV_OTHER, EV_USER0, {"N"}},
        // A step that performs user event 1, which performs user event 0:
        // o_s has none of its own, so C's runs and climbs from there.
        {"o_s", EV_STEP, EV_STEP_NORMAL, {"S", "S user1", "C", "B", "A"}},
    };
    for (const Case& c : cases) {
        EventLog().clear();
        CInstance* instance = Place(c.object);
        // Starts the event directly, so the nesting seen in the log comes only from the scripts.
        PerformInstanceEvent(instance, instance, c.type, c.subtype);
        EXPECT_EQ(Log(), c.log) << c.object;
        EXPECT_EQ(EventRecursionDepth, 0) << c.object;
    }
}

TEST_F(EventFunctionsTest, TypedEntriesActAsTheBuiltinsDo)
{
    LoadObjects(ParentAndChildCode(), kParentAndChildObjects);
    CInstance* instance = Place("o_c");

    Direct_event_user(instance, instance, 3);
    EXPECT_EQ(Log(), Strings({"P user3"}));

    // Outside any event the running event is whatever the context says: the
    // child's step, whose parent's step then runs.
    EventLog().clear();
    // The context is global, so it is saved before being changed by hand and restored at the end
    // of the test.
    const EventContext saved = CurrentEventContext;
    CurrentEventContext.kind = EV_STEP;
    CurrentEventContext.index = Object_FindByName("o_c");
    CurrentEventContext.step = EV_STEP_NORMAL;
    Direct_event_inherited(instance, instance);
    EXPECT_EQ(Log(), Strings({"P step"}));

    // The parent itself has no parent: nothing.
    EventLog().clear();
    CurrentEventContext.index = Object_FindByName("o_p");
    Direct_event_inherited(instance, instance);
    // An index that none of the loaded objects has must end quietly too. The empty log below
    // covers this call and the one before it.
    CurrentEventContext.index = 777;
    Direct_event_inherited(instance, instance);
    EXPECT_TRUE(Log().empty());
    CurrentEventContext = saved;
}

TEST_F(EventFunctionsTest, SelfThatIsNotAnInstanceHasNoEventsOrAlarms)
{
    LoadObjects(ParentAndChildCode(), kParentAndChildObjects);
    NBObjectBase* plain = NBObjectBase::Alloc(0, KIND_UNSET, false);
    // Two selves that are not instances: none at all, and a plain object passed in an instance's
    // place.
    CInstance* const selves[] = {nullptr, Object_AsSelf(plain)};
    CInstance* instance = Place("o_c");
    // Names the child's step, which has a parent step to inherit. With a real instance
    // event_inherited would log here, so an empty log is due to self alone.
    CurrentEventContext.kind = EV_STEP;
    CurrentEventContext.index = Object_FindByName("o_c");
    for (CInstance* self : selves) {
        // The other argument is a real instance throughout, so the empty log also shows that the
        // built-ins do not fall back on it.
        CallBuiltin("event_perform", {EV_STEP, 0}, self, instance);
        CallBuiltin("event_user", {3}, self, instance);
        CallBuiltin("event_perform_object", {Object_FindByName("o_p"), EV_STEP, 0}, self, instance);
        CallBuiltin("event_inherited", {}, self, instance);
        Direct_event_user(self, instance, 3);
        Direct_event_inherited(self, instance);
        CallBuiltin("alarm_set", {0, 5}, self, instance);
        // -1 differs from the preset 0, so the built-in did write an answer.
        EXPECT_EQ(CallBuiltin("alarm_get", {0}, self, instance).Real(), -1.0);
    }
    EXPECT_TRUE(Log().empty());
    // The alarm_set calls asked for 5 on alarm 0, and it still reads -1, the value of an alarm
    // that is not set.
    EXPECT_EQ(instance->GetAlarm(0), -1);
    CurrentEventContext = EventContext();
    // The test allocated the plain object itself, so it frees it once no call uses it.
    NBObjectBase::Free(plain, false);
}

TEST_F(EventFunctionsTest, AlarmsRoundTripByNumberAndIgnoreNumbersOutOfRange)
{
    LoadObjects(ParentAndChildCode(), kParentAndChildObjects);
    CInstance* instance = Place("o_c");
    CInstance* bystander = Place("o_c");
    struct Case {
        Value index;
        Value value;
        double read;
    };
    // The cases run in order on one instance, so counters keep what earlier rows wrote. 2.9 with
    // 4.8 sets alarm 2 to 4, and -0.5 becomes index 0, which is in range, so it replaces the 30
    // from the first row with 9.
    const Case cases[] = {
        {0, 30, 30},
        {11, 7, 7},
        {5, -1, -1},
        {3, 0, 0},
        // Both arguments truncate toward zero.
        {2.9, 4.8, 4},
        {-0.5, 9, 9},
        // Numbers outside 0 .. 11 read -1 and change no counter.
        {12, 99, -1},
        {-1, 99, -1},
        {INT_MAX, 99, -1},
        {INT_MIN, 99, -1},
    };
    for (const Case& c : cases) {
        // A copy of all counters before the call, so a write to a neighbouring alarm is noticed.
        int32_t before[INSTANCE_ALARM_COUNT];
        for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n)
            before[n] = instance->GetAlarm(n);
        const Value set = CallBuiltin("alarm_set", {c.index, c.value}, instance, bystander);
        // alarm_set gives no result of its own; the 0 is the caller's preset.
        EXPECT_EQ(set.Real(), 0.0);
        EXPECT_EQ(CallBuiltin("alarm_get", {c.index}, instance, bystander).Real(), c.read) << c.index.Real();
        // Truncates the index as the built-in does. For an index out of range it equals no n, so
        // the loop then requires all counters to be unchanged.
        const auto written = static_cast<int32_t>(c.index.Real());
        for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n) {
            if (n != written) {
                EXPECT_EQ(instance->GetAlarm(n), before[n]) << c.index.Real() << " changed alarm " << n;
            }
        }
    }
    // Only self's counters change.
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n)
        EXPECT_EQ(bystander->GetAlarm(n), -1) << n;
    // A short call reads nothing and leaves the preset.
    EXPECT_EQ(CallBuiltin("alarm_get", {}, instance).Real(), 0.0);
}

}  // namespace
