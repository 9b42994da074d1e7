// Built-in variables, targets, globals and the scope chain: getters and
// setters reached from bytecode on self and other with and without an
// index, read-only variables, names sharing a hash, the registry's limit,
// which instances a target means, the built-in-function fallback of an unset
// global, flags kept by global stores, accessor pairs along the scope chain
// and deletion.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ErrorTestSupport.h"
#include "InterpreterTestSupport.h"
#include "vm/VMCalls.h"
#include "vm/GC.h"
#include "vm/GCTesting.h"
#include "vm/Hash.h"
#include "vm/JSRuntime.h"
#include "vm/PendingInstanceList.h"
#include "vm/ScriptArray.h"

namespace {

// A built-in variable held per instance; the array index is kept with it.
std::map<const CInstance*, double> g_power;
// Holds the index the last GetPower or SetPower call received. Tests read it to check that the
// index pushed in bytecode arrived at the accessor.
int32_t g_lastIndex = 0;

// The map's operator[] inserts 0 for an instance that has no entry, so a read before any write
// gives 0. The index is recorded but does not choose a value: an indexed and a plain read of one
// instance return the same number.
bool GetPower(CInstance* instance, int32_t index, ScriptValue* out)
{
    g_lastIndex = index;
    // The caller's value may still hold something from an earlier read, so it is released before
    // being overwritten.
    ReleaseValue(out);
    *out = Number(g_power[instance]);
    return true;
}

// Returning true tells the caller that the write was accepted; RefusingSetter below covers the
// opposite answer.
bool SetPower(CInstance* instance, int32_t index, const ScriptValue* value)
{
    g_lastIndex = index;
    g_power[instance] = value->real;
    return true;
}

bool GetFixed(CInstance*, int32_t, ScriptValue* out)
{
    ReleaseValue(out);
    *out = Number(42);
    return true;
}

bool RefusingSetter(CInstance*, int32_t, const ScriptValue*)
{
    return false;
}

// Fixture that registers two built-ins in a fixed order, so "power" gets index 0 and "fixed" index
// 1. The bytecode in the tests names them as #0 and #1, so registering another built-in ahead of
// them would redirect those instructions. Both instances belong to object 1.
class Variables : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        // The map is keyed by instance address, and a later test's instance can be allocated at an
        // address used before, so old entries must go.
        g_power.clear();
        g_lastIndex = 0;
        RegisterBuiltinVariable("power", GetPower, SetPower);
        RegisterBuiltinVariable("fixed", GetFixed, nullptr);
        MakeObject(1, "obj_a");
        m_self = MakeInstance(100001, 1);
        m_other = MakeInstance(100002, 1);
    }

    void TearDown() override
    {
        // One test switches the collector on. It is switched off here, before the base class takes
        // the environment down, so that the setting does not carry over into the next test.
        GC_SetEnabled(false);
        VMTest::TearDown();
    }

    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
};

TEST_F(Variables, BuiltInsAreReadAndWrittenOnSelfAndOther)
{
    const int32_t power = FindBuiltinVariable("power");
    // The bytecode below spells the index as #0, so the rest of the test has no meaning if the
    // registry numbers "power" differently.
    ASSERT_EQ(power, 0);
    // In set_indexed the value 3 is pushed first and the index 5 on top of it, so the pop takes 5
    // as the index and stores 3. In get_indexed the index alone is on the stack and the read
    // replaces it with the value.
    Load(R"(
.entry set_other
    push.d 7.5
    pop.v.d other.#0
    push.d 2.5
    pop.v.d self.#0
    exit.i
.entry sum
    push.v self.#0
    push.v other.#0
    add.v.v
    ret.v
.entry set_indexed
    push.d 3
    push.i.i 5
    pop.v.d other.#0[]
    exit.i
.entry get_indexed
    push.i.i 32001
    push.v self.#0[]
    ret.v
)");
    Run("set_other", {}, m_self, m_other);
    EXPECT_EQ(g_power[m_self], 2.5);
    EXPECT_EQ(g_power[m_other], 7.5);
    ScriptValue sum = Run("sum", {}, m_self, m_other);
    // 2.5 from self plus 7.5 from other.
    EXPECT_EQ(sum.real, 10);
    Run("set_indexed", {}, m_self, m_other);
    EXPECT_EQ(g_power[m_other], 3);
    EXPECT_EQ(g_lastIndex, 5);
    ScriptValue indexed = Run("get_indexed", {}, m_self, m_other);
    // The value is still the 2.5 written without an index, because GetPower ignores the index
    // apart from recording it. The next check shows that 32001 arrived unchanged.
    EXPECT_EQ(indexed.real, 2.5);
    EXPECT_EQ(g_lastIndex, 32001);
}

TEST_F(Variables, ABuiltInWithoutSetterIsReadOnly)
{
    const int32_t fixed = FindBuiltinVariable("fixed");
    const ScriptValue five = Number(5);
    // "fixed" was registered with a null setter, so the write fails, while the read after it still
    // succeeds.
    EXPECT_FALSE(Variable_Set(m_self, fixed, ARRAY_NO_INDEX, &five));
    ScriptValue out;
    EXPECT_TRUE(Variable_Get(m_self, fixed, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.real, 42);

    // A setter's own refusal is its result too.
    RegisterBuiltinVariable("stubborn", GetFixed, RefusingSetter);
    EXPECT_FALSE(Variable_Set(m_self, FindBuiltinVariable("stubborn"), ARRAY_NO_INDEX, &five));

    Load(".entry main\n push.d 1\n pop.v.d self.#1\n exit.i\n");
    // The guard must exist before the script runs in order to collect its error. The expected
    // message gives the registered name "fixed", although the bytecode holds just the index 1.
    ErrorGuard errors;
    Run("main", {}, m_self);
    EXPECT_EQ(errors.Take(), "Pop :: Execution Error - Variable set failed fixed - read only variable?");
}

TEST_F(Variables, IdsOutsideBothRangesAreRefused)
{
    const ScriptValue one = Number(1);
    ScriptValue out;
    // Built-in ids are registry indexes from 0, and user variables start at 100000. Index 7 lies
    // inside the 500-entry table but past the two registered records, 600 lies past the table, and
    // 99999 is one short of the first user variable.
    const struct {
        const char* what;
        int32_t id;
    } cases[] = {
        {"a built-in index not registered", 7}, {"past the registry's table", 600},
        {"between the ranges", 99999},          {"negative", -1},
        {"the lowest negative", INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Variable_Get(m_self, c.id, ARRAY_NO_INDEX, &out));
        EXPECT_FALSE(Variable_Set(m_self, c.id, ARRAY_NO_INDEX, &one));
    }
    // A valid user id does not help without an instance: both directions return false for a null
    // self.
    EXPECT_FALSE(Variable_Get(nullptr, 100000, ARRAY_NO_INDEX, &out));
    EXPECT_FALSE(Variable_Set(nullptr, 100000, ARRAY_NO_INDEX, &one));
}

TEST_F(Variables, AnObjectWithoutSlotsTakesWritesAndReadsNothing)
{
    // With no slots there is nowhere to keep the value. The write reports success and drops it,
    // the read then fails, and the null member map shows that the write did not create storage on
    // the side.
    NBObjectBase* empty = NBObjectBase::Alloc(0, KIND_UNSET, false);
    const ScriptValue one = Number(1);
    EXPECT_TRUE(Variable_Set(Object_AsSelf(empty), 100003, ARRAY_NO_INDEX, &one));
    ScriptValue out;
    EXPECT_FALSE(Variable_Get(Object_AsSelf(empty), 100003, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(empty->m_memberMap, nullptr);
    NBObjectBase::Free(empty, false);
}

TEST_F(Variables, TheRegistryNamesItsRecords)
{
    // Index 2 is one past the last registered record. Unknown indexes give a placeholder text and
    // not null, so the result can go straight into a message.
    const struct {
        int32_t index;
        const char* name;
    } cases[] = {{0, "power"}, {1, "fixed"}, {-1, "<unknown built-in variable>"}, {2, "<unknown built-in variable>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_STREQ(BuiltinVariable_Name(c.index), c.name);
    }
    // A null name is answered with -1 like an unknown one, and the lookup is case sensitive:
    // "Power" does not find "power".
    EXPECT_EQ(FindBuiltinVariable(nullptr), -1);
    EXPECT_EQ(FindBuiltinVariable("Power"), -1);
}

TEST_F(Variables, NamesSharingAHashStayApart)
{
    const char* first = "view_x5855";
    const char* second = "view_x26124";
    // The test depends on these two names colliding in the low 31 bits of the hash. If the hash
    // function changes, this stops the test, which would otherwise pass without trying a
    // collision.
    ASSERT_EQ(StringHash(first) & 0x7FFFFFFF, StringHash(second) & 0x7FFFFFFF);
    RegisterBuiltinVariable(first, GetFixed, nullptr);
    // Only the text tells the unregistered name from the registered one.
    EXPECT_EQ(FindBuiltinVariable(second), -1);
    RegisterBuiltinVariable(second, GetPower, SetPower);
    // The fixture took indexes 0 and 1, so the colliding pair gets 2 and 3 in order of
    // registration.
    EXPECT_EQ(FindBuiltinVariable(first), 2);
    EXPECT_EQ(FindBuiltinVariable(second), 3);
    // Defining an id for a name that is already a built-in gives back its registry index, 3, and
    // not the -6 passed in.
    EXPECT_EQ(VarId_Define(second, -6, -6), 3);
}

TEST_F(Variables, TheFiveHundredAndFirstRegistrationIsDropped)
{
    // Starts at the current count, 2, so the number in each generated name equals its index:
    // "var2" lands at 2 and "var499" at 499.
    for (int32_t i = BuiltinVariableCount; i < BUILTIN_VARIABLE_MAX; ++i)
        RegisterBuiltinVariable(("var" + std::to_string(i)).c_str(), GetFixed, nullptr);
    ASSERT_EQ(BuiltinVariableCount, BUILTIN_VARIABLE_MAX);
    // With the table full, the call leaves the count and the existing records alone, and the name
    // cannot be found afterwards.
    RegisterBuiltinVariable("one_too_many", GetPower, SetPower);
    EXPECT_EQ(BuiltinVariableCount, BUILTIN_VARIABLE_MAX);
    EXPECT_EQ(FindBuiltinVariable("one_too_many"), -1);
    EXPECT_STREQ(BuiltinVariable_Name(BUILTIN_VARIABLE_MAX - 1), "var499");
    EXPECT_EQ(FindBuiltinVariable("var499"), BUILTIN_VARIABLE_MAX - 1);
}

TEST_F(Variables, ClearingTheRegistryForgetsEveryName)
{
    BuiltinVariables_Clear();
    EXPECT_EQ(BuiltinVariableCount, 0);
    EXPECT_EQ(FindBuiltinVariable("power"), -1);
    RegisterBuiltinVariable("fixed", GetFixed, nullptr);
    // Numbering starts over after a clear: "fixed" was index 1 and is now 0, so ids obtained
    // before the clear no longer match.
    EXPECT_EQ(FindBuiltinVariable("fixed"), 0);
}

// ---------------------------------------------------------------------------
// Targets

class Targets : public Variables {
protected:
    // Adds obj_child, a child of obj_a, and the unrelated obj_other. The hp values 1 and 2 differ
    // so that a read shows which instance answered.
    void SetUp() override
    {
        Variables::SetUp();
        m_hp = InstanceVariable("hp");
        MakeObject(2, "obj_child", 1);
        MakeObject(3, "obj_other");
        *Instance_Record(m_self)->SlotRef(m_hp - 100000) = Number(1);
        *Instance_Record(m_other)->SlotRef(m_hp - 100000) = Number(2);
    }

    // Reads the number without looking at the slot's kind, so tests that expect an untouched slot
    // compare Kind() instead.
    double Hp(CInstance* instance) { return Instance_Record(instance)->SlotRef(m_hp - 100000)->real; }

    // An active instance of the room that its object's lists do not hold yet,
    // as after a change of object or an activation in this step.
    static CInstance* Loose(int32_t id, int32_t objectIndex)
    {
        // The instance can be found by id and in the room's active list. An object target reaches
        // it just when a test also adds it to one of the pending lists.
        CInstance* instance = Record_Instance(new InstanceRecord(id, objectIndex, kInstanceSlots));
        InstanceIdMap.Insert(id, Instance_Record(instance));
        RoomActiveInstances.Append(instance);
        return instance;
    }

    // The variable's id, not its slot: user ids start at 100000, so the slot is the id minus
    // 100000. The plain target calls take the id, the slot calls take the slot.
    int32_t m_hp = 0;
};

TEST_F(Targets, AWriteToAnObjectReachesEveryInstanceIncludingTheStepsChildren)
{
    // A child whose object changed in this step and one activated again:
    // neither is in obj_a's own list yet.
    CInstance* changed = Loose(100003, 2);
    CInstance* reactivated = Loose(100004, 2);
    CInstance* stranger = Loose(100005, 3);
    CInstance* inactive = Loose(100006, 2);
    // The instance is put in the changed list below as well, which shows that being listed there
    // is not enough: a deactivated instance is skipped.
    Instance_Record(inactive)->m_instanceFlags = INSTANCE_DEACTIVATED;
    PendingInstanceList().changedObject.Add(changed);
    PendingInstanceList().reactivated.Add(reactivated);
    // Also in the changed list, but obj_other does not descend from obj_a, so a write to object 1
    // must pass it by.
    PendingInstanceList().changedObject.Add(stranger);
    PendingInstanceList().changedObject.Add(inactive);
    const ScriptValue nine = Number(9);
    EXPECT_TRUE(Variable_SetOnTarget(1, m_hp, ARRAY_NO_INDEX, &nine));
    for (CInstance* instance : {m_self, m_other, changed, reactivated})
        EXPECT_EQ(Hp(instance), 9) << Instance_Record(instance)->m_id;
    // Loose never sets hp, so a slot that is still unset proves that the write did not come here.
    EXPECT_EQ(Instance_Record(stranger)->SlotRef(m_hp - 100000)->Kind(), KIND_UNSET);
    EXPECT_EQ(Instance_Record(inactive)->SlotRef(m_hp - 100000)->Kind(), KIND_UNSET);

    // The slot write of the compiled code looks at the changed list only,
    // and only for instances of the object itself.
    const ScriptValue four = Number(4);
    // Both loose children are of object 2, but reactivated sits in the other pending list, so it
    // keeps the 9 from before while changed becomes 4.
    EXPECT_TRUE(Variable_SetSlotOnTarget(2, m_hp - 100000, ARRAY_NO_INDEX, &four));
    EXPECT_EQ(Hp(changed), 4);
    EXPECT_EQ(Hp(reactivated), 9);
    const ScriptValue five = Number(5);
    // m_self is reached through obj_a's own list. The changed child is of object 2, not 1, so it
    // keeps 4, where the id-based write above did reach it through its parent.
    EXPECT_TRUE(Variable_SetSlotOnTarget(1, m_hp - 100000, ARRAY_NO_INDEX, &five));
    EXPECT_EQ(Hp(m_self), 5);
    EXPECT_EQ(Hp(changed), 4);
}

TEST_F(Targets, AReadTakesTheFirstInstanceTheTargetMeans)
{
    CInstance* changed = Loose(100003, 2);
    *Instance_Record(changed)->SlotRef(m_hp - 100000) = Number(30);
    PendingInstanceList().changedObject.Add(changed);
    // With m_self destroyed, the first instance that counts is m_other, which is why both the
    // "all" and the object case expect 2.
    Instance_Record(m_self)->m_instanceFlags = INSTANCE_DESTROYED;
    const struct {
        const char* what;
        int32_t target;
        bool found;
        double hp;
    } cases[] = {
        {"all: the first active of the room", -3, true, 2},
        {"an object: its first active instance", 1, true, 2},
        {"a child object reached through the changed list", 2, true, 30},
        {"an instance id", 100003, true, 30},
        {"a destroyed instance", 100001, false, 0},
        {"an id nobody has", 100099, false, 0},
        {"an object without instances", 3, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptValue out;
        EXPECT_EQ(Variable_GetOnTarget(c.target, m_hp, ARRAY_NO_INDEX, &out), c.found);
        // The flag separates a target that means no instance from other failures, so it has to be
        // the opposite of the result in these cases.
        EXPECT_EQ(VariableMissingTarget, !c.found);
        if (c.found) {
            EXPECT_EQ(out.real, c.hp);
        }
    }
    // Other negative targets are not the target routines' business.
    ScriptValue out;
    // Raised by hand first, so that the check after the call shows the call clearing it and not
    // merely leaving it alone.
    VariableMissingTarget = true;
    EXPECT_FALSE(Variable_GetOnTarget(-2, m_hp, ARRAY_NO_INDEX, &out));
    EXPECT_FALSE(VariableMissingTarget);

    // The slot read counts an instance of a pending list only for its own
    // object.
    Instance_Record(m_other)->m_instanceFlags = INSTANCE_DEACTIVATED;
    // Both of obj_a's listed instances are now out, leaving the changed child. The id-based read
    // accepts it for the parent object and gives 30, while the slot read fails for object 1 and
    // finds it for object 2.
    EXPECT_TRUE(Variable_GetOnTarget(1, m_hp, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.real, 30);
    EXPECT_FALSE(Variable_GetSlotOnTarget(1, m_hp - 100000, ARRAY_NO_INDEX, &out));
    EXPECT_TRUE(VariableMissingTarget);
    EXPECT_TRUE(Variable_GetSlotOnTarget(2, m_hp - 100000, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.real, 30);
}

TEST_F(Targets, AWriteThatFindsNoInstanceReports)
{
    // One instance is destroyed and the other deactivated, so object 1 still exists but has
    // nothing to write to.
    Instance_Record(m_self)->m_instanceFlags = INSTANCE_DESTROYED;
    Instance_Record(m_other)->m_instanceFlags = INSTANCE_DEACTIVATED;
    const ScriptValue one = Number(1);
    // The name part appears for object indexes alone. Object 9 does not exist, so its name prints
    // as '(null)'.
    const struct {
        int32_t target;
        const char* message;
    } cases[] = {
        {-3, "Unable to find any instance for object index '-3'"},
        {100001, "Unable to find any instance for object index '100001'"},
        {1, "Unable to find any instance for object index '1' name 'obj_a'"},
        {9, "Unable to find any instance for object index '9' name '(null)'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ErrorGuard errors;
        EXPECT_FALSE(Variable_SetOnTarget(c.target, m_hp, ARRAY_NO_INDEX, &one));
        EXPECT_EQ(errors.Take(), c.message);
        // The compiled code's slot write says nothing and succeeds.
        EXPECT_TRUE(Variable_SetSlotOnTarget(c.target, m_hp - 100000, ARRAY_NO_INDEX, &one));
        EXPECT_FALSE(errors.Occurred());
    }
    // A negative target other than -3 is refused silently by both routines. Here the slot write
    // returns false, unlike the missing instances above, for which it returns true.
    ErrorGuard errors;
    EXPECT_FALSE(Variable_SetOnTarget(-7, m_hp, ARRAY_NO_INDEX, &one));
    EXPECT_FALSE(Variable_SetSlotOnTarget(-7, m_hp - 100000, ARRAY_NO_INDEX, &one));
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(Targets, TheTargetsObjectNameForMessages)
{
    // Its object 3 exists, yet a destroyed instance gives no object name: the id 100003 has to
    // read as unknown.
    CInstance* gone = MakeInstance(100003, 3);
    Instance_Record(gone)->m_instanceFlags = INSTANCE_DESTROYED;
    const struct {
        int32_t target;
        const char* name;
    } cases[] = {
        {-3, "obj_a"},      {1, "obj_a"},
        {100002, "obj_a"},  {100003, "<unknown_object>"},
        {7, "<undefined>"}, {-5, "<unknown_object>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_STREQ(Variable_TargetObjectName(c.target), c.name);
    }
    // With no active instance, -3 has no first one to take a name from. The flag is lowered
    // beforehand so that the last check shows this call raising it.
    RoomActiveInstances = RoomInstanceList();
    VariableMissingTarget = false;
    EXPECT_STREQ(Variable_TargetObjectName(-3), "<unknown_object>");
    EXPECT_TRUE(VariableMissingTarget);
}

// ---------------------------------------------------------------------------
// Globals and the scope chain

int g_absCalls = 0;

// Counts its calls, so the test can tell that calling the method value really ended up in this
// routine.
void Abs(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    ++g_absCalls;
    ReleaseValue(result);
    *result = Number(argCount > 0 && args[0].real < 0 ? -args[0].real : args[0].real);
}

TEST_F(Variables, AnUnsetGlobalNamedLikeABuiltInReadsAsItsMethod)
{
    Builtin("abs", Abs);
    // The last argument is the slot, so "abs" becomes id 100003 and "plain" 100004. The fallback
    // works by name: slot 3 is unset, but a built-in function called "abs" is registered.
    VarId_Define("abs", -5, 3);
    VarId_Define("plain", -5, 4);
    ScriptValue method;
    ASSERT_TRUE(Variable_GetGlobal(100003, ARRAY_NO_INDEX, &method));
    ASSERT_TRUE(JS_IsCallable(&method));
    ScriptValue argument = Number(-6);
    ScriptValue result;
    EXPECT_EQ(JSRuntime_CallValue(nullptr, &result, &method, 1, &argument), 0);
    EXPECT_EQ(result.real, 6);
    EXPECT_EQ(g_absCalls, 1);

    // Along the scope chain the same fallback applies.
    ScriptValue again;
    ASSERT_TRUE(Variable_GetFromScopeChain(100003, ARRAY_NO_INDEX, &again));
    EXPECT_TRUE(JS_IsCallable(&again));

    // A set global is its value; an unset one with another name stays unset.
    const ScriptValue two = Number(2);
    // Once the slot holds a value the fallback no longer applies, and the read gives 2 instead of
    // a method.
    Variable_SetGlobal(100003, ARRAY_NO_INDEX, &two);
    ScriptValue value;
    ASSERT_TRUE(Variable_GetGlobal(100003, ARRAY_NO_INDEX, &value));
    EXPECT_EQ(value.real, 2);
    ScriptValue plain;
    // The two reads differ for an unset variable: the global read succeeds and hands back an unset
    // value, while the scope chain read fails because no object holds it.
    EXPECT_TRUE(Variable_GetGlobal(100004, ARRAY_NO_INDEX, &plain));
    EXPECT_EQ(plain.Kind(), KIND_UNSET);
    EXPECT_FALSE(Variable_GetFromScopeChain(100004, ARRAY_NO_INDEX, &plain));

    // A script's name has no built-in routine to call.
    Load(".entry scr_thing\n exit.i\n");
    VarId_Define("scr_thing", -5, 5);
    ScriptValue script;
    Variable_GetGlobal(100005, ARRAY_NO_INDEX, &script);
    EXPECT_EQ(script.Kind(), KIND_UNSET);
}

TEST_F(Variables, AGlobalStoreKeepsTheSlotsFlags)
{
    const ScriptValue one = Number(1);
    Variable_SetGlobal(100000, ARRAY_NO_INDEX, &one);
    // A store into a slot that was unset gives it flags 7. The flags are then changed to 1 by
    // hand, and the second store must replace the value without putting 7 back.
    EXPECT_EQ(GlobalObject->SlotRef(0)->flags, 7u);
    GlobalObject->SlotRef(0)->flags = 1;
    const ScriptValue two = Number(2);
    Variable_SetGlobal(100000, ARRAY_NO_INDEX, &two);
    EXPECT_EQ(GlobalObject->SlotRef(0)->flags, 1u);
    EXPECT_EQ(GlobalObject->SlotRef(0)->real, 2);
    // An element store into an unset global makes it an array with flags 7.
    Variable_SetGlobal(100001, 3, &two);
    EXPECT_EQ(GlobalObject->SlotRef(1)->Kind(), KIND_ARRAY);
    EXPECT_EQ(GlobalObject->SlotRef(1)->flags, 7u);
    ScriptValue element;
    EXPECT_TRUE(Variable_GetGlobal(100001, 3, &element));
    EXPECT_EQ(element.real, 2);
    // The store at index 3 made the array, and 9 lies past its end. The read fails and leaves the
    // index error pending instead of returning an unset element.
    EXPECT_FALSE(Variable_GetGlobal(100001, 9, &element));
    EXPECT_TRUE(ArrayIndexError.pending);
    // A built-in id is not a global.
    EXPECT_FALSE(Variable_GetGlobal(0, ARRAY_NO_INDEX, &element));
}

TEST_F(Variables, WithoutAGlobalObjectGlobalsReadNothing)
{
    // With the global object gone, reads fail and stores have no effect. Deletion still reports
    // true, since nothing holds the variable.
    Variables_FreeGlobal();
    ScriptValue out;
    const ScriptValue one = Number(1);
    EXPECT_FALSE(Variable_GetGlobal(100000, ARRAY_NO_INDEX, &out));
    Variable_SetGlobal(100000, ARRAY_NO_INDEX, &one);
    Variable_SetInScopeChain(100000, ARRAY_NO_INDEX, &one);
    EXPECT_FALSE(Variable_GetFromScopeChain(100000, ARRAY_NO_INDEX, &out));
    EXPECT_TRUE(Variable_DeleteInScopeChain(100000, ARRAY_NO_INDEX));
    // An object with no slots behaves the same for reads: slot 0 lies outside it.
    Variables_CreateGlobal(0);
    EXPECT_FALSE(Variable_GetGlobal(100000, ARRAY_NO_INDEX, &out));
}

// Puts a second object with four slots ahead of the global object. Lookups start at
// GlobalScopeChain and go on through m_scope, so m_front answers first and can hide a global in
// the same slot.
class ScopeChain : public Variables {
protected:
    void SetUp() override
    {
        Variables::SetUp();
        m_front = NBObjectBase::Alloc(4, KIND_UNSET, true);
        m_front->m_scope = GlobalObject;
        GlobalScopeChain = m_front;
    }

    void TearDown() override
    {
        // The chain must point away from m_front before it is freed, otherwise the base teardown
        // would run with a dangling chain head.
        GlobalScopeChain = GlobalObject;
        NBObjectBase::Free(m_front, false);
        Variables::TearDown();
    }

    NBObjectBase* m_front = nullptr;
};

TEST_F(ScopeChain, TheFirstObjectHoldingTheVariableAnswers)
{
    *GlobalObject->SlotRef(0) = Number(1);
    *GlobalObject->SlotRef(1) = Number(2);
    *m_front->SlotRef(1) = Number(20);
    ScriptValue out;
    // Slot 0 is unset in m_front, so the search moves on to the global object and finds 1. Slot 1
    // is set in both, and the front value 20 hides the global 2.
    ASSERT_TRUE(Variable_GetFromScopeChain(100000, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.real, 1);
    ASSERT_TRUE(Variable_GetFromScopeChain(100001, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.real, 20);

    // Stores go to the holder, or to the chain's first object.
    const ScriptValue five = Number(5);
    Variable_SetInScopeChain(100000, ARRAY_NO_INDEX, &five);
    EXPECT_EQ(GlobalObject->SlotRef(0)->real, 5);
    EXPECT_EQ(m_front->SlotRef(0)->Kind(), KIND_UNSET);
    // Neither object holds slot 2, so the variable is created in m_front with the flags of a fresh
    // store, 7.
    Variable_SetInScopeChain(100002, ARRAY_NO_INDEX, &five);
    EXPECT_EQ(m_front->SlotRef(2)->real, 5);
    EXPECT_EQ(m_front->SlotRef(2)->flags, 7u);
    EXPECT_EQ(GlobalObject->SlotRef(2)->Kind(), KIND_UNSET);
}

TEST_F(ScopeChain, AnIndexOutsideTheHeldArrayFails)
{
    const ScriptValue one = Number(1);
    // Makes global 0 an array that reaches index 2, so 40 is outside it. The holder is found, and
    // the failure comes from the index, which the pending error shows.
    Variable_SetGlobal(100000, 2, &one);
    ScriptValue out;
    ArrayIndexError.pending = false;
    EXPECT_FALSE(Variable_GetFromScopeChain(100000, 40, &out));
    EXPECT_TRUE(ArrayIndexError.pending);
    EXPECT_TRUE(Variable_GetFromScopeChain(100000, 2, &out));
    EXPECT_EQ(out.real, 1);
}

TEST_F(ScopeChain, DeletionNeedsTheConfigurableFlag)
{
    // The bit with value 2 decides: 7 is 1 + 2 + 4 and contains it, while 5 is 1 + 4 and does not.
    const struct {
        const char* what;
        uint32_t flags;
        bool deleted;
    } cases[] = {
        {"configurable", 2, true},
        {"all three attributes", 7, true},
        {"enumerable and writable only", 5, false},
        {"no attributes", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *GlobalObject->SlotRef(0) = Number(3);
        GlobalObject->SlotRef(0)->flags = c.flags;
        EXPECT_EQ(Variable_DeleteInScopeChain(100000, ARRAY_NO_INDEX), c.deleted);
        // Checks both outcomes at once: a deleted slot goes back to unset, and a refused deletion
        // leaves the value in place.
        EXPECT_EQ(GlobalObject->SlotRef(0)->Kind() == KIND_UNSET, c.deleted);
    }
    // A variable no object holds is deleted already.
    EXPECT_TRUE(Variable_DeleteInScopeChain(100003, ARRAY_NO_INDEX));
}

// An accessor pair's native getter and setter, recording self.
NBObjectBase* g_accessorSelf = nullptr;
double g_accessorStored = 0;

void AccessorGet(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    g_accessorSelf = self;
    ReleaseValue(result);
    *result = Number(77);
}

// Stores -1 when called without an argument, which cannot be mistaken for the 8 the test writes.
void AccessorSet(ScriptValue*, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    g_accessorSelf = self;
    g_accessorStored = argCount > 0 ? args[0].real : -1;
}

// Builds a pair with the getter in slot 0 and the setter in slot 1. A null routine leaves its slot
// unset. The test that asks for a pair also frees it, together with its functions.
NBObjectBase* AccessorPair(NativeRoutine getter, NativeRoutine setter)
{
    NBObjectBase* pair = NBObjectBase::Alloc(2, KIND_UNSET, true);
    // The variable's slot refers to the pair with plain KIND_OBJECT, so this mark on the object
    // itself is what sets it apart from an ordinary object value.
    pair->m_objectKind = OBJECT_KIND_ACCESSOR_PAIR;
    NativeRoutine routines[] = {getter, setter};
    for (int i = 0; i < 2; ++i) {
        if (routines[i] == nullptr)
            continue;
        auto* function = new CScriptRef(0, KIND_UNSET);
        function->m_nativeRoutine = routines[i];
        pair->SlotRef(i)->obj = function;
        pair->SlotRef(i)->kind = KIND_ACCESSOR;
    }
    return pair;
}

TEST_F(ScopeChain, AnAccessorPairIsReadAndWrittenThroughItsFunctions)
{
    NBObjectBase* pair = AccessorPair(AccessorGet, AccessorSet);
    m_front->SlotRef(1)->obj = pair;
    m_front->SlotRef(1)->kind = KIND_OBJECT;
    ScriptValue out;
    ASSERT_TRUE(Variable_GetFromScopeChain(100001, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.real, 77);
    // The functions receive the object that holds the variable as self, not the pair.
    EXPECT_EQ(g_accessorSelf, m_front);
    g_accessorSelf = nullptr;
    const ScriptValue eight = Number(8);
    Variable_SetInScopeChain(100001, ARRAY_NO_INDEX, &eight);
    EXPECT_EQ(g_accessorStored, 8);
    EXPECT_EQ(g_accessorSelf, m_front);
    // The value went to the setter, so the slot must still refer to the pair; an ordinary store
    // would have replaced it.
    EXPECT_EQ(m_front->SlotRef(1)->obj, pair);

    // Without a getter the variable reads undefined; without a setter a
    // write leaves the pair in place.
    NBObjectBase* empty = AccessorPair(nullptr, nullptr);
    GlobalObject->SlotRef(2)->obj = empty;
    GlobalObject->SlotRef(2)->kind = KIND_OBJECT;
    // A pair without a getter still counts as held, so the read succeeds with undefined, where an
    // unset variable makes it fail.
    ASSERT_TRUE(Variable_GetFromScopeChain(100002, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
    Variable_SetInScopeChain(100002, ARRAY_NO_INDEX, &eight);
    EXPECT_EQ(GlobalObject->SlotRef(2)->obj, empty);
    // The functions are reached through the pair's slots, so they are freed before the pair. The
    // kind check skips the empty pair's unset slots.
    for (NBObjectBase* p : {pair, empty}) {
        for (int i = 0; i < 2; ++i) {
            if (p->SlotRef(i)->Kind() == KIND_ACCESSOR)
                NBObjectBase::Free(p->SlotRef(i)->obj, false);
        }
        NBObjectBase::Free(p, false);
    }
}

TEST_F(Variables, TheGlobalObjectIsMadeInTheOldestGeneration)
{
    EXPECT_EQ(GlobalObject->m_generation, GC_GENERATION_COUNT - 1);
    EXPECT_EQ(GlobalObject->m_slotCount, kGlobalSlots);
    EXPECT_EQ(GlobalObject->SlotRef(kGlobalSlots - 1)->Kind(), KIND_UNSET);
    EXPECT_EQ(GlobalScopeChain, GlobalObject);

    // The global object is made again with the collector running and must then be listed in the
    // oldest generation's remembered set. FindIndex gives 0 or more for a listed object.
    GC_SetEnabled(true);
    Variables_CreateGlobal(4);
    GCRememberedSet* set = GC_Generation(GC_GENERATION_COUNT - 1).rememberedSet;
    ASSERT_NE(set, nullptr);
    EXPECT_GE(set->FindIndex(GlobalObject), 0);
}

TEST_F(Variables, FlagBytesCoverTheFirstTenThousandUserVariables)
{
    // The first read comes before VariableFlags_Init and must already give 0. The loop then takes
    // both ends of the range 100000 to 109999, the ids just outside it, a built-in id and negative
    // ones; ids outside the range read 0 as well.
    EXPECT_EQ(VariableFlags_Get(100000), 0);
    VariableFlags_Init();
    for (int32_t id : {100000, 109999, 110000, 99999, 5, -1, INT32_MIN})
        EXPECT_EQ(VariableFlags_Get(id), 0) << id;
}

}  // namespace
