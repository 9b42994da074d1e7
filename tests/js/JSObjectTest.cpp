// The object model: the define-own-property rules, [[Get]], [[CanPut]],
// [[Put]], [[Delete]], descriptor objects and the key access.
#include "JSTestSupport.h"

#include <cmath>

#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSElementStore.h"

namespace {

using JSObject = JSTest;

// An object value that lives for the statement.
const ScriptValue* Holder(NBObjectBase* object)
{
    // One static slot serves every call, so the pointer stays valid after the return, but the next
    // call overwrites the value behind it. Two results cannot be held side by side; use each one
    // before asking for another.
    static ScriptValue value;
    value = ObjectValue(object);
    return &value;
}

// An accessor pair that is given neither getter nor setter. The allocation only asks for two
// slots; the object kind set afterwards is what marks the object as a pair, so a value holding it
// can serve as an accessor descriptor.
NBObjectBase* NewPair()
{
    NBObjectBase* pair = NBObjectBase::Alloc(2, KIND_UNSET, false);
    pair->m_objectKind = OBJECT_KIND_ACCESSOR_PAIR;
    return pair;
}

// One definition: the property before it (none when `initialFlags` is -1),
// whether the object is extensible, the descriptor and the throw flag; the
// status and the property after it.
struct DefineCase {
    const char* what;
    // Attribute bits as the rows use them: 1 enumerable, 2 configurable, 4 writable. So 4 is a
    // writable property that can be neither reconfigured nor enumerated, and 0 is a frozen one.
    int initialFlags;
    // Starts the member as undefined instead of the number 5; it has no effect when `initialFlags`
    // is -1.
    bool initialUndefined;
    bool extensible;
    bool accessor;  // the descriptor is an accessor pair
    double value;
    uint32_t flags;
    bool throwFlag;
    // In the rows below, 1 goes with an accepted definition, 0 with one refused while the throw
    // flag is off, and 2 with one refused while it is on.
    int status;
    // A negative number means that no number is expected. After a data descriptor the property
    // must then be unset or undefined, after an accessor descriptor it must be an accessor pair.
    // The last row has an accessor descriptor and still expects 5, because that definition is
    // refused.
    double valueAfter;  // for a data property after the definition
    // Not compared in rows with a data descriptor and a negative `valueAfter`, since the loop
    // leaves them before the flag check.
    uint32_t flagsAfter;
};

// The "frozen" rows rest on the initial value 5: defining 5 again with flags 0 changes nothing and
// passes, while 6 is refused. The row from 6 to an accessor with flags 7 expects 6 afterwards, so
// the descriptor's enumerable bit is not taken over in that conversion.
const DefineCase kDefineCases[] = {
    {"new on an extensible object", -1, false, true, false, 5, 7, false, 1, 5, 7},
    {"new on a sealed object", -1, false, false, false, 5, 7, false, 0, -1, 0},
    {"new on a sealed object, throwing", -1, false, false, false, 5, 7, true, 2, -1, 0},
    {"undefined member overwritten whatever its flags", 0, true, true, false, 8, 1, true, 1, 8, 1},
    {"undefined member on a sealed object", 0, true, false, false, 8, 1, true, 2, -1, 0},
    {"frozen data, same value and flags", 0, false, true, false, 5, 0, true, 1, 5, 0},
    {"frozen data, another value", 0, false, true, false, 6, 0, true, 2, 5, 0},
    {"frozen data, another value, not throwing", 0, false, true, false, 6, 0, false, 0, 5, 0},
    {"not configurable, descriptor configurable", 4, false, true, false, 5, 2, true, 2, 5, 4},
    {"not configurable, descriptor enumerable", 4, false, true, false, 5, 1, true, 2, 5, 4},
    {"not configurable but writable, new value", 4, false, true, false, 9, 4, true, 1, 9, 4},
    {"not configurable, writable made read-only", 4, false, true, false, 5, 0, true, 1, 5, 0},
    {"configurable data becomes an accessor", 7, false, true, true, 0, 7, true, 1, -1, 7},
    {"enumerable dropped from a configurable data property", 6, false, true, true, 0, 7, true, 1, -1, 6},
    {"not configurable data becomes an accessor", 4, false, true, true, 0, 4, true, 2, 5, 4},
};

// Runs each row on an object of its own, so no definition can influence a later row, and reads the
// property back to check the effect as well as the status.
TEST_F(JSObject, DefineOwnPropertyFollowsTheAttributeRules)
{
    for (const DefineCase& c : kDefineCases) {
        SCOPED_TRACE(c.what);
        NBObjectBase* object = NewObject();
        // With -1 no member is added, which makes the definition below create the property and not
        // change one.
        if (c.initialFlags >= 0) {
            ScriptValue initial = c.initialUndefined ? Undefined() : Number(5);
            object->AddMemberValue("p", &initial, static_cast<uint32_t>(c.initialFlags));
        }
        // Cleared only after the initial member is in place, so the row with an undefined member
        // on a sealed object has something to redefine.
        if (!c.extensible)
            object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
        // An accessor row ignores its `value` column; the descriptor then holds a fresh pair.
        ScriptValue descriptor = c.accessor ? ObjectValue(NewPair()) : Number(c.value);
        // A descriptor is a plain value that carries its attributes in its own flags, so they must
        // be set after the value has been assigned.
        descriptor.flags = c.flags;
        EXPECT_EQ(JS_DefineOwnProperty(object, "p", &descriptor, c.throwFlag), c.status);
        ScriptValue after;
        JS_GetOwnProperty(object, &after, "p");
        // Both kinds are accepted here because the rows differ: a refused new property is absent,
        // while a refused change to an undefined member leaves that member in place.
        if (c.valueAfter < 0 && !c.accessor) {
            EXPECT_TRUE(after.Kind() == KIND_UNSET || after.Kind() == KIND_UNDEFINED);
            continue;
        }
        // Only accessor rows get here with a negative number, and those are the accepted
        // conversions.
        if (c.valueAfter < 0) {
            EXPECT_TRUE(JS_IsAccessorPairValue(&after));
        } else {
            // A failed ASSERT returns from the test function, so the remaining rows would not run;
            // the EXPECT checks let the loop go on.
            ASSERT_EQ(after.Kind(), KIND_NUMBER);
            EXPECT_EQ(after.real, c.valueAfter);
        }
        // The mask keeps bits of the flags outside the attributes from deciding the comparison.
        EXPECT_EQ(after.flags & PROP_ATTRIBUTES, c.flagsAfter);
    }
}

// The member has flags 0 and the throw flag is on, so a real change would be refused with an
// error. Getting the done status shows that the unset descriptor is accepted before those rules
// matter.
TEST_F(JSObject, AnUnsetDescriptorChangesNothing)
{
    NBObjectBase* object = NewObject();
    ScriptValue five = Number(5);
    object->AddMemberValue("p", &five, 0);
    ScriptValue unset;
    EXPECT_EQ(JS_DefineOwnProperty(object, "p", &unset, true), JS_DEFINE_DONE);
    ScriptValue after;
    JS_GetOwnProperty(object, &after, "p");
    EXPECT_EQ(after.real, 5);
}

// A getter of the built-in function shape that answers its self's "base"
// member plus one.
void BasePlusOne(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    // Reads from `self`, so the answer tells which object the getter was run with.
    ScriptValue base;
    JS_GetProperty(self, &base, "base");
    result->real = base.real + 1;
    result->kind = KIND_NUMBER;
}

// "plus" sits on the prototype while "base" exists only on the derived object. The result 42 (41 +
// 1) can come out only if the getter found on the prototype runs with the derived object as its
// self.
TEST_F(JSObject, GetRunsGettersWithTheObjectTheLookupStartedFrom)
{
    NBObjectBase* prototype = NewObject();
    NBObjectBase* pair = JS_CreateNativeAccessorPair(BasePlusOne, nullptr);
    prototype->AddMemberObject("plus", pair, 1);
    NBObjectBase* derived = NewObject();
    derived->m_prototype = prototype;
    ScriptValue base = Number(41);
    derived->AddMemberValue("base", &base, 7);

    ScriptValue result;
    JS_Get(derived, &result, "plus");
    EXPECT_EQ(result.Kind(), KIND_NUMBER);
    EXPECT_EQ(result.real, 42);
    // Absent stays unset, not undefined.
    JS_Get(derived, &result, "absent");
    // `result` still held 42 from the read before, so this also shows that a failed lookup resets
    // the output value.
    EXPECT_EQ(result.Kind(), KIND_UNSET);
}

TEST_F(JSObject, PutRespectsWritabilityAndInheritedAccessors)
{
    NBObjectBase* prototype = NewObject();
    // A getter without setter: the derived object cannot be given the name.
    prototype->AddMemberObject("ro", JS_CreateNativeAccessorPair(BasePlusOne, nullptr), 1);
    NBObjectBase* pairWithoutSetter = NewPair();
    prototype->AddMemberObject("noSetter", pairWithoutSetter, 1);
    NBObjectBase* derived = NewObject();
    derived->m_prototype = prototype;
    // The derived object has no own "noSetter", so the refusal has to come from the pair found on
    // its prototype.
    EXPECT_FALSE(JS_CanPut(derived, "noSetter"));
    ScriptValue seven = Number(7);
    EXPECT_FALSE(JS_Put(derived, &seven, "noSetter", false));

    // A read-only own property: dropped silently, TypeError under the flag.
    derived->AddMemberValue("fixed", &seven, PROP_ENUMERABLE);
    ScriptValue eight = Number(8);
    EXPECT_FALSE(JS_Put(derived, &eight, "fixed", false));
    // Checked between the two puts, since the throwing one below leaves an exception behind.
    EXPECT_FALSE(PendingException.pending);
    EXPECT_FALSE(JS_Put(derived, &eight, "fixed", true));
    EXPECT_EQ(ThrownMember("name"), "TypeError");
    EXPECT_EQ(ThrownMember("message"), "NoMessage");

    // A new name is stored with flags 7; an own writable one keeps its flags.
    EXPECT_TRUE(JS_Put(derived, &eight, "fresh", false));
    ScriptValue fresh;
    JS_GetOwnProperty(derived, &fresh, "fresh");
    EXPECT_EQ(fresh.real, 8);
    EXPECT_EQ(fresh.flags, 7u);
}

TEST_F(JSObject, DeleteRemovesConfigurableMembersAndBlanksElements)
{
    NBObjectBase* object = NewObject();
    ScriptValue one = Number(1);
    object->AddMemberValue("soft", &one, PROP_CONFIGURABLE);
    object->AddMemberValue("hard", &one, 0);
    ScriptValue result;
    // Deletion goes through the routine stored on the object, which lets an array handle element
    // names differently from a plain object. The answer comes back in `real`: 1 for deleted, 0 for
    // refused.
    object->m_deleteProperty(object, &result, "soft", false);
    EXPECT_EQ(result.real, 1.0);
    EXPECT_FALSE(object->HasMember("soft"));
    object->m_deleteProperty(object, &result, "hard", false);
    EXPECT_EQ(result.real, 0.0);
    object->m_deleteProperty(object, &result, "hard", true);
    EXPECT_EQ(ThrownMember("message"), "Trying to delete a non-configurable variable in a strict mode script.");
    object->m_deleteProperty(object, &result, "never", false);
    // A name that does not exist counts as deleted, so the answer is 1 as for "soft".
    EXPECT_EQ(result.real, 1.0);

    // Deleting element 2 of three keeps the length, the element undefined.
    ScriptValue array;
    // The 4 passed here is not the length: after three sets the store's slot count is 3.
    NBObjectBase* arrayObject = JS_NewArrayObject(&array, 4);
    NBObjectBase* store = JS_ElementStoreOf(arrayObject);
    for (uint32_t i = 0; i < 3; ++i) {
        ScriptValue text = Text("x");
        JS_ElementStoreSet(store, i, &text);
        ReleaseValue(&text);
    }
    // The element is named by the text "2", the form in which a property name reaches the delete
    // routine.
    arrayObject->m_deleteProperty(arrayObject, &result, "2", false);
    EXPECT_EQ(result.real, 1.0);
    EXPECT_EQ(store->m_slotCount, 3);
    EXPECT_EQ(store->m_slots[2].Kind(), KIND_UNDEFINED);
}

TEST_F(JSObject, DescriptorObjectsRoundTrip)
{
    NBObjectBase* source = NewObject();
    ScriptValue value = Number(3);
    source->AddMemberValue("value", &value, 7);
    ScriptValue truth = Bool(true);
    source->AddMemberValue("enumerable", &truth, 7);
    ScriptValue descriptor;
    // The conversion returns 0 on success and 1 on refusal, the reverse of the truth values used
    // by the key access functions.
    ASSERT_EQ(JS_ToPropertyDescriptor(&descriptor, Holder(source)), 0);
    EXPECT_EQ(descriptor.real, 3);
    // The source names neither "writable" nor "configurable"; both count as false, leaving the
    // enumerable bit alone.
    EXPECT_EQ(descriptor.flags, PROP_ENUMERABLE);

    ScriptValue back;
    JS_FromPropertyDescriptor(&back, &descriptor);
    ASSERT_EQ(back.Kind(), KIND_OBJECT);
    ScriptValue member;
    JS_GetProperty(back.obj, &member, "writable");
    EXPECT_EQ(member.Kind(), KIND_BOOL);
    // The source object never had "writable", yet the object built back has it as an explicit
    // false, because it is written from the flags.
    EXPECT_EQ(member.real, 0.0);
    JS_GetProperty(back.obj, &member, "enumerable");
    EXPECT_EQ(member.real, 1.0);
    JS_GetProperty(back.obj, &member, "value");
    EXPECT_EQ(member.real, 3);

    // Only "enumerable": false gives undefined with flags 0.
    NBObjectBase* only = NewObject();
    ScriptValue falsity = Bool(false);
    only->AddMemberValue("enumerable", &falsity, 7);
    // `descriptor` still holds 3 and the enumerable bit from the first conversion, so both the
    // value and the flags must be overwritten here.
    ASSERT_EQ(JS_ToPropertyDescriptor(&descriptor, Holder(only)), 0);
    EXPECT_EQ(descriptor.Kind(), KIND_UNDEFINED);
    EXPECT_EQ(descriptor.flags, 0u);

    // A getter that is not callable, or beside a value, is no descriptor.
    NBObjectBase* bad = NewObject();
    bad->AddMemberValue("get", &value, 7);
    EXPECT_EQ(JS_ToPropertyDescriptor(&descriptor, Holder(bad)), 1);
}

// Numbers compare as with ==, so NaN differs from itself and 0 equals -0. The kind is compared
// too: 1 and true differ although both hold 1 in `real`.
TEST_F(JSObject, SameValueComparesByKind)
{
    ScriptValue a = Number(NAN);
    EXPECT_FALSE(JS_SameValue(&a, &a));
    ScriptValue zero = Number(0.0);
    ScriptValue minusZero = Number(-0.0);
    EXPECT_TRUE(JS_SameValue(&zero, &minusZero));
    // Two separately made texts, so equality has to come from their characters.
    ScriptValue x = Text("ab");
    ScriptValue y = Text("ab");
    EXPECT_TRUE(JS_SameValue(&x, &y));
    ScriptValue one = Number(1);
    ScriptValue yes = Bool(true);
    EXPECT_FALSE(JS_SameValue(&one, &yes));
    ReleaseValue(&x);
    ReleaseValue(&y);
}

TEST_F(JSObject, KeyAccessReadsElementsAndMembers)
{
    ScriptValue array;
    NBObjectBase* arrayObject = JS_NewArrayObject(&array, 2);
    ScriptValue key = Number(3);
    ScriptValue text = Text("v");
    // Setting index 3 on an array made with 2 grows the store to 4 slots, the index plus one.
    EXPECT_TRUE(JS_SetPropertyByKey(&array, &key, &text));
    EXPECT_EQ(JS_ElementStoreOf(arrayObject)->m_slotCount, 4);
    ScriptValue read;
    ASSERT_TRUE(JS_GetOwnPropertyByKey(&array, &key, &read));
    EXPECT_EQ(TextOf(read), "v");
    ReleaseValue(&read);
    ScriptValue past = Number(10);
    // Index 10 lies past the end, yet the read reports success with undefined; a missing member of
    // a plain object below reports false instead.
    ASSERT_TRUE(JS_GetOwnPropertyByKey(&array, &past, &read));
    EXPECT_EQ(read.Kind(), KIND_UNDEFINED);

    NBObjectBase* object = NewObject();
    ScriptValue objectValue = ObjectValue(object);
    ScriptValue name = Text("m");
    EXPECT_FALSE(JS_GetOwnPropertyByKey(&objectValue, &name, &read));
    // The false answer does not mean that nothing was stored: the read that follows finds "v"
    // under the name. Only the array case above answers true.
    EXPECT_FALSE(JS_SetPropertyByKey(&objectValue, &name, &text));
    ASSERT_TRUE(JS_GetOwnPropertyByKey(&objectValue, &name, &read));
    EXPECT_EQ(TextOf(read), "v");
    ReleaseValue(&read);
    ReleaseValue(&name);
    ReleaseValue(&text);
}

// The lookup is case-sensitive and answers false for a null name.
TEST(BuiltinGlobalVariableNames, HoldTheGlobalOnes)
{
    EXPECT_TRUE(IsBuiltinGlobalVariableName("room_speed"));
    EXPECT_TRUE(IsBuiltinGlobalVariableName("argument15"));
    EXPECT_FALSE(IsBuiltinGlobalVariableName("x"));
    EXPECT_FALSE(IsBuiltinGlobalVariableName("Room_speed"));
    EXPECT_FALSE(IsBuiltinGlobalVariableName(nullptr));
}

}  // namespace
