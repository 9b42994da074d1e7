// The Object constructor's functions and Object.prototype's methods.
#include "JSTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "js/JSArrayElements.h"
#include "js/JSElementStore.h"
#include "js/JSPropertyIterator.h"
#include "js/JSStartup.h"
#include "vm/GC.h"
#include "vm/Variables.h"

namespace {

// Checks the Object constructor's functions and the methods objects inherit, with most weight on
// how freeze, seal and preventExtensions act on arrays and arguments objects. Elements live in a
// separate store and not among the members, so the helpers read that store and turn an object's
// state into text. The lock tests are tables: each step runs on a fresh object under each of the
// three locks, and its result, the state left behind and any thrown message are joined into one
// string to compare. Thrown errors wait in PendingException, which has to be cleared between
// steps. Objects that must outlive further allocations are pushed as GC roots and popped before
// the test ends.
class JSObjectFunctions : public JSTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the globals, and only then can the constructor be
        // looked up by name.
        JSTest::SetUp();
        JS_InitGlobalObjects();
        ScriptValue constructor = Global("Object");
        m_object = constructor.obj;
    }

    ScriptValue Call(const char* name, std::vector<ScriptValue> args)
    {
        // The constructor is the receiver, as in a script's Object.keys(o).
        return CallMethod(m_object, name, std::move(args));
    }

    // The texts of an array's elements in text order (the member map's
    // order is its own), joined by spaces.
    static std::string Names(const ScriptValue& array)
    {
        // A call that threw gives no array, so this text shows up in the comparison and no store
        // is read.
        if (array.Kind() != KIND_OBJECT)
            return "<not an array>";
        std::vector<std::string> texts;
        NBObjectBase* store = JS_ElementStoreOf(array.obj);
        for (int32_t i = 0; i < store->m_slotCount; ++i)
            texts.push_back(TextOf(store->m_slots[i]));
        std::sort(texts.begin(), texts.end());
        std::string names;
        for (const std::string& text : texts)
            names += (names.empty() ? "" : " ") + text;
        return names;
    }

    // A descriptor object {value: v, enumerable: e}.
    static ScriptValue ValueDescriptor(double value, bool enumerable)
    {
        NBObjectBase* descriptor = NewObject();
        descriptor->AddMemberReal("value", value, PROP_ATTRIBUTES);
        // The member is left out when false, so these descriptors also cover how a missing
        // attribute is read.
        if (enumerable)
            descriptor->AddMemberBool("enumerable", true, PROP_ATTRIBUTES);
        return ObjectValue(descriptor);
    }

    // A new array [2, 1].
    static ScriptValue TwoOne()
    {
        ScriptValue made;
        // Two arguments become two elements, where a single number would be taken as a length.
        // They stand in descending order so that an ascending sort visibly changes the array.
        std::vector<ScriptValue> elements = {Number(2), Number(1)};
        static_cast<CScriptRef*>(Global("Array").obj)->m_construct(&made, nullptr, nullptr, 2, elements.data());
        return made;
    }

    // An arguments object's elements as [e0,e1,...], read through its own
    // properties, then its enumerable own names in enumeration order.
    static std::string ShowArguments(NBObjectBase* arguments)
    {
        std::string text = "[";
        // The count comes from the store, so it includes the padding of parameters that were not
        // passed. For f(a, b, c) called as f(2, 1) the text is "[2,1,undefined] keys 0 1": the
        // padding has a slot but is not enumerated.
        const int32_t count = JS_ElementStoreOf(arguments)->m_slotCount;
        for (int32_t i = 0; i < count; ++i) {
            ScriptValue element;
            JS_GetOwnProperty(arguments, &element, std::to_string(i).c_str());
            text += (i > 0 ? "," : "") + Show(element);
        }
        text += "] keys";
        JSPropertyIterator names(arguments);
        ScriptValue name;
        while (names.Next(&name)) {
            text += " " + TextOf(name);
            // Each name handed out by the iterator is released here once its text has been copied.
            ReleaseValue(&name);
        }
        return text;
    }

    // A step of the lock tables: what it does to a fresh locked object, and
    // what it gives under freeze, seal and preventExtensions.
    struct LockStep {
        const char* name;
        // A plain function pointer, so a step's lambda cannot capture anything. That is why steps
        // look up Object through Global and do not use the fixture's Call.
        ScriptValue (*run)(NBObjectBase* object);
        std::string frozen;
        std::string sealed;
        std::string closed;  // preventExtensions
    };

    // Runs each step on a fresh object from make under each lock and
    // compares its result, the object after it (show) and the message of
    // what it threw with the step's text for that lock.
    template <size_t N>
    void RunLockSteps(const LockStep (&steps)[N], ScriptValue (*make)(), std::string (*show)(NBObjectBase*))
    {
        for (const LockStep& step : steps) {
            // The column follows the order of the lock list below: 0 is freeze, 1 is seal and 2 is
            // preventExtensions. Changing that order means changing how expected is picked.
            int column = 0;
            for (const char* lock : {"freeze", "seal", "preventExtensions"}) {
                // A new object for each pair of step and lock, since a lock cannot be undone and a
                // step may have changed the elements.
                ScriptValue made = make();
                NBObjectBase* object = made.obj;
                GC_PushRoot(object);
                // Each lock function returns the very object it was given.
                EXPECT_EQ(Call(lock, {made}).obj, object);
                // The step runs before show is called, so the outcome describes the object as the
                // step left it. A refused store, for example, reads "undefined [2,1]".
                ScriptValue result = step.run(object);
                // Without a handler a throw only keeps its value.
                std::string outcome = Show(result) + " " + show(object);
                // The message is read before the state is reset below. It is added after " !", so
                // a step that throws where silence is expected fails as well.
                if (PendingException.value.Kind() == KIND_OBJECT)
                    outcome += " !" + ThrownMember("message");
                ReleaseValue(&PendingException.value);
                // The whole state is put back, not just its value, so that the next step starts
                // with no pending throw.
                PendingException = PendingExceptionState{};
                PendingException.value = ScriptValue();
                const std::string& expected = column == 0 ? step.frozen : (column == 1 ? step.sealed : step.closed);
                EXPECT_EQ(outcome, expected) << step.name << " after " << lock;
                ReleaseValue(&result);
                GC_PopRoot();
                ++column;
            }
        }
    }

    // The Object constructor, null until SetUp has run.
    NBObjectBase* m_object = nullptr;
};

TEST_F(JSObjectFunctions, KeysNamesAndDescriptors)
{
    ErrorGuard guard;
    NBObjectBase* o = NewObject();
    GC_PushRoot(o);
    o->AddMemberReal("a", 1, PROP_ATTRIBUTES);
    // The descriptor for b leaves out enumerable, so keys skips b while getOwnPropertyNames still
    // lists it.
    ScriptValue same = Call("defineProperty", {ObjectValue(o), Text("b"), ValueDescriptor(2, false)});
    EXPECT_EQ(same.obj, o);
    EXPECT_EQ(Names(Call("keys", {ObjectValue(o)})), "a");
    EXPECT_EQ(Names(Call("getOwnPropertyNames", {ObjectValue(o)})), "a b");

    ScriptValue descriptor = Call("getOwnPropertyDescriptor", {ObjectValue(o), Text("a")});
    ASSERT_EQ(descriptor.Kind(), KIND_OBJECT);
    // a was added with PROP_ATTRIBUTES, so all three attributes read as true. Bools keep their
    // truth in real, as 1.0 or 0.0.
    for (const char* attribute : {"writable", "enumerable", "configurable"}) {
        ScriptValue truth;
        JS_Get(descriptor.obj, &truth, attribute);
        EXPECT_EQ(truth.Kind(), KIND_BOOL) << attribute;
        EXPECT_EQ(truth.real, 1.0) << attribute;
    }
    descriptor = Call("getOwnPropertyDescriptor", {ObjectValue(o), Text("b")});
    ScriptValue writable;
    JS_Get(descriptor.obj, &writable, "writable");
    // The descriptor that defined b did not mention writable, and a missing attribute of a new
    // property counts as false.
    EXPECT_EQ(writable.real, 0.0);
    EXPECT_EQ(Call("getOwnPropertyDescriptor", {ObjectValue(o), Text("missing")}).Kind(), KIND_UNDEFINED);

    // A getter that is not a function, or mixed with a value, is refused.
    NBObjectBase* bad = NewObject();
    // A number can't be called, so a getter of 5 makes defineProperty throw.
    bad->AddMemberReal("get", 5, PROP_ATTRIBUTES);
    PendingException.value = ScriptValue();
    Call("defineProperty", {ObjectValue(o), Text("c"), ObjectValue(bad)});
    EXPECT_EQ(ThrownMember("message"), "NoMessage");
    Call("keys", {Number(5)});
    EXPECT_EQ(ThrownMember("name"), "TypeError");
    GC_PopRoot();
}

TEST_F(JSObjectFunctions, CreateWithPrototypeAndProperties)
{
    ErrorGuard guard;
    NBObjectBase* p = NewObject();
    GC_PushRoot(p);
    NBObjectBase* properties = NewObject();
    GC_PushRoot(properties);
    // The second argument of create maps each property name to a descriptor, here x to {value: 1,
    // enumerable: true}.
    properties->AddMemberObject("x", ValueDescriptor(1, true).obj, PROP_ATTRIBUTES);
    ScriptValue made = Call("create", {ObjectValue(p), ObjectValue(properties)});
    ASSERT_EQ(made.Kind(), KIND_OBJECT);
    EXPECT_EQ(made.obj->m_prototype, p);
    EXPECT_TRUE(made.obj->HasMember("x"));
    // The described property lands on the new object, not on the prototype it was given.
    EXPECT_FALSE(p->HasMember("x"));
    ScriptValue null;
    null.kind = KIND_NULL;
    made = Call("create", {null});
    // A script null becomes a null m_prototype, and getPrototypeOf turns it back into a script
    // null.
    EXPECT_EQ(made.obj->m_prototype, nullptr);
    EXPECT_EQ(Call("getPrototypeOf", {made}).Kind(), KIND_NULL);

    // Two refusals: a prototype that is a number, and a second argument that is passed but
    // undefined, which does not count as left out.
    for (std::vector<ScriptValue> args :
         {std::vector<ScriptValue>{Number(5)}, std::vector<ScriptValue>{ObjectValue(p), Undefined()}}) {
        // Both rows expect the same message, so without this reset the second could pass on the
        // first one's error.
        PendingException.value = ScriptValue();
        Call("create", args);
        EXPECT_EQ(ThrownMember("message"), "NoMessage");
    }
    GC_PopRoot();
    GC_PopRoot();
}

TEST_F(JSObjectFunctions, FreezeSealAndTheirQuestions)
{
    ErrorGuard guard;
    NBObjectBase* o = NewObject();
    GC_PushRoot(o);
    o->AddMemberReal("a", 1, PROP_ATTRIBUTES);
    EXPECT_EQ(Call("isFrozen", {ObjectValue(o)}).real, 0.0);
    EXPECT_EQ(Call("freeze", {ObjectValue(o)}).obj, o);
    EXPECT_EQ(Call("isFrozen", {ObjectValue(o)}).real, 1.0);
    EXPECT_EQ(Call("isSealed", {ObjectValue(o)}).real, 1.0);
    ScriptValue extensible = Call("isExtensible", {ObjectValue(o)});
    EXPECT_EQ(extensible.Kind(), KIND_BOOL);
    EXPECT_EQ(extensible.real, 0.0);
    ScriptValue two = Number(2);
    // Without the throw flag a refused store only returns false. The sealed object below takes the
    // same store, because sealing leaves values writable.
    EXPECT_FALSE(JS_Put(o, &two, "a", false));

    // Not extensible, its one member writable but hidden: frozen.
    NBObjectBase* hidden = NewObject();
    GC_PushRoot(hidden);
    hidden->AddMemberReal("h", 1, PROP_WRITABLE);
    // Making the object non-extensible is enough here, since its one member has neither the
    // enumerable nor the configurable attribute.
    Call("preventExtensions", {ObjectValue(hidden)});
    EXPECT_EQ(Call("isFrozen", {ObjectValue(hidden)}).real, 1.0);

    NBObjectBase* sealed = NewObject();
    GC_PushRoot(sealed);
    sealed->AddMemberReal("s", 1, PROP_ATTRIBUTES);
    Call("seal", {ObjectValue(sealed)});
    EXPECT_EQ(Call("isSealed", {ObjectValue(sealed)}).real, 1.0);
    EXPECT_EQ(Call("isFrozen", {ObjectValue(sealed)}).real, 0.0);
    EXPECT_TRUE(JS_Put(sealed, &two, "s", false));
    // Three pops for the three roots pushed above: o, hidden and sealed.
    GC_PopRoot();
    GC_PopRoot();
    GC_PopRoot();
}

// a[index] = 9 as the interpreter stores it.
ScriptValue StoreNine(NBObjectBase* array, double index)
{
    // The index goes in as a number and not as a name, so this takes the keyed store and not
    // JS_Put. The result is always undefined, so a refused store shows only in the state of the
    // object afterwards.
    ScriptValue key = Number(index);
    ScriptValue nine = Number(9);
    JS_PutByKey(array, &key, &nine);
    return Undefined();
}

// Ascending order of two numbers, as a comparison function.
void NumbersAscending(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue* args)
{
    // For 2 and 1 the difference is 1, which is positive and puts 2 after 1. The kind is set as
    // well, because real alone does not make the result a number.
    result->real = args[0].real - args[1].real;
    result->kind = KIND_NUMBER;
}

TEST_F(JSObjectFunctions, AnArraysLockReachesItsElements)
{
    ErrorGuard guard;
    // Each step works on a fresh [2, 1] under each lock and gives its result,
    // the array after it and the message of what it threw.
    const std::string refusedDelete = " !Trying to delete a non-configurable variable in a strict mode script.";
    // The three texts of a row are for freeze, seal and preventExtensions. Sealing keeps elements
    // writable but not deletable, and preventExtensions only bars new ones. Plain stores are
    // refused silently, while push and unshift throw and leave the array as it was. A refused pop
    // still returns 1, although the array keeps both elements. Under seal, length 0 is refused but
    // length 5 is accepted and pads with undefined.
    const LockStep steps[] = {
        {"a[0] = 9 (the interpreter's store)", [](NBObjectBase* array) { return StoreNine(array, 0); },
         "undefined [2,1]", "undefined [9,1]", "undefined [9,1]"},
        {"a[2] = 9", [](NBObjectBase* array) { return StoreNine(array, 2); }, "undefined [2,1]", "undefined [2,1]",
         "undefined [2,1]"},
        {"[[Put]] of 0 under the throw flag",
         [](NBObjectBase* array) {
             ScriptValue nine = Number(9);
             // The last argument is the throw flag. With it a store into the frozen array throws,
             // where the plain store above is silent.
             JS_Put(array, &nine, "0", true);
             return Undefined();
         },
         "undefined [2,1] !NoMessage", "undefined [9,1]", "undefined [9,1]"},
        {"push(3)", [](NBObjectBase* array) { return CallMethod(array, "push", {Number(3)}); },
         "undefined [2,1] !NoMessage", "undefined [2,1] !NoMessage", "undefined [2,1] !NoMessage"},
        {"push(3, 4)",
         [](NBObjectBase* array) {
             return CallMethod(array, "push", {Number(3), Number(4)});
         },
         "undefined [2,1] !NoMessage", "undefined [2,1] !NoMessage", "undefined [2,1] !NoMessage"},
        {"unshift(3)", [](NBObjectBase* array) { return CallMethod(array, "unshift", {Number(3)}); },
         "undefined [2,1] !NoMessage", "undefined [2,1] !NoMessage", "undefined [2,1] !NoMessage"},
        {"pop()", [](NBObjectBase* array) { return CallMethod(array, "pop"); }, "1 [2,1]" + refusedDelete,
         "1 [2,1]" + refusedDelete, "1 [2]"},
        {"delete a[0]",
         [](NBObjectBase* array) {
             ScriptValue result;
             // The flag is false here, so a refused delete only gives false. The arguments
             // object's table passes true and expects the message too.
             JS_DefaultDelete(array, &result, "0", false);
             return result;
         },
         "false [2,1]", "false [2,1]", "true [undefined,1]"},
        {"a.length = 0",
         [](NBObjectBase* array) {
             JS_ArrayPutLength(array, 0);
             return Undefined();
         },
         "undefined [2,1]", "undefined [2,1]", "undefined []"},
        {"a.length = 5",
         [](NBObjectBase* array) {
             // Growing the length is let through even where a[2] = 9 is not: only the frozen array
             // refuses it.
             JS_ArrayPutLength(array, 5);
             return Undefined();
         },
         "undefined [2,1]", "undefined [2,1,undefined,undefined,undefined]",
         "undefined [2,1,undefined,undefined,undefined]"},
        {"defineProperty(a, 0, {value: 9})",
         [](NBObjectBase* array) {
             ScriptValue constructor = Global("Object");
             NBObjectBase* descriptor = NewObject();
             // The descriptor holds nothing but a value, so element 0 keeps its other attributes,
             // and the lock alone decides whether 9 gets in.
             descriptor->AddMemberReal("value", 9, PROP_ATTRIBUTES);
             CallMethod(constructor.obj, "defineProperty", {ObjectValue(array), Text("0"), ObjectValue(descriptor)});
             return Undefined();
         },
         "undefined [2,1] !NoMessage", "undefined [9,1]", "undefined [9,1]"},
        {"sort(ascending)",
         [](NBObjectBase* array) {
             // The comparison is a native method object. Sorting only rewrites existing elements,
             // so of the three locks only freeze stops it.
             CallMethod(array, "sort", {ObjectValue(JS_NewNativeMethod(NumbersAscending, 2))});
             return Undefined();
         },
         "undefined [2,1] !NoMessage", "undefined [1,2]", "undefined [1,2]"},
        {"writable and configurable of element 0",
         [](NBObjectBase* array) {
             ScriptValue constructor = Global("Object");
             ScriptValue descriptor =
                 CallMethod(constructor.obj, "getOwnPropertyDescriptor", {ObjectValue(array), Text("0")});
             ScriptValue writable;
             ScriptValue configurable;
             JS_Get(descriptor.obj, &writable, "writable");
             JS_Get(descriptor.obj, &configurable, "configurable");
             // Both attributes go into one text because a step has a single result. Show puts
             // quotes around a string, so a sealed array's element reads 'true false': writable,
             // not configurable.
             return Text((Show(writable) + " " + Show(configurable)).c_str());
         },
         "'false false' [2,1]", "'true false' [2,1]", "'true true' [2,1]"},
    };
    RunLockSteps(steps, TwoOne, [](NBObjectBase* array) { return Show(ObjectValue(array)); });
}

TEST_F(JSObjectFunctions, AnArraysLockIsSeenByItsQuestions)
{
    ErrorGuard guard;
    struct Case {
        const char* lock;
        bool frozen;
        bool sealed;
    };
    // A frozen object is also sealed, but not the other way round. preventExtensions alone answers
    // false to both questions, because the elements can still be written and deleted.
    const Case cases[] = {
        {nullptr, false, false}, {"freeze", true, true}, {"seal", false, true}, {"preventExtensions", false, false}};
    for (const Case& c : cases) {
        ScriptValue arrayValue = TwoOne();
        GC_PushRoot(arrayValue.obj);
        if (c.lock != nullptr)
            Call(c.lock, {arrayValue});
        // Gives the failure message a name for the row without a lock, whose pointer is null.
        const char* name = c.lock != nullptr ? c.lock : "none";
        EXPECT_EQ(Call("isFrozen", {arrayValue}).real, c.frozen ? 1.0 : 0.0) << name;
        EXPECT_EQ(Call("isSealed", {arrayValue}).real, c.sealed ? 1.0 : 0.0) << name;
        // Each of the three locks stops extension, so only the unlocked array answers true.
        EXPECT_EQ(Call("isExtensible", {arrayValue}).real, c.lock == nullptr ? 1.0 : 0.0) << name;
        // The elements are locked where they live: no member of their names
        // appears beside them.
        EXPECT_EQ(Names(Call("keys", {arrayValue})), "0 1") << name;
        GC_PopRoot();
    }
}

// The arguments object of f(a, b, c) called as f(2, 1): elements 2, 1 and
// the undefined padding of the third parameter.
ScriptValue ArgumentsTwoOne()
{
    ScriptValue made;
    ScriptValue passed[2] = {Number(2), Number(1)};
    // The callee declares three parameters and is passed two values, which is what makes the
    // padding slot. NumbersAscending only supplies a function and is not called.
    CScriptRef* callee = JS_NewNativeMethod(NumbersAscending, 3);
    // The callee has no other holder yet, so it is rooted while the arguments object is allocated.
    GC_PushRoot(callee);
    JS_CreateArgumentsObject(&made, callee, 2, passed, false);
    GC_PopRoot();
    return made;
}

TEST_F(JSObjectFunctions, AnArgumentsObjectsLockReachesItsElements)
{
    ErrorGuard guard;
    // As for arrays: each step on a fresh arguments object under each lock.
    const std::string refusedDelete = " !Trying to delete a non-configurable variable in a strict mode script.";
    // The first row does nothing, which shows that locking by itself changes neither elements nor
    // keys. Storing to the padding at 2 is refused under every lock although its slot exists,
    // because it counts as a new property, just like index 5. After a delete under
    // preventExtensions the slot stays and reads undefined, but its name is gone from the keys:
    // "[undefined,1,undefined] keys 1".
    const LockStep steps[] = {
        {"nothing", [](NBObjectBase*) { return Undefined(); }, "undefined [2,1,undefined] keys 0 1",
         "undefined [2,1,undefined] keys 0 1", "undefined [2,1,undefined] keys 0 1"},
        {"a[0] = 9 (the interpreter's store)", [](NBObjectBase* arguments) { return StoreNine(arguments, 0); },
         "undefined [2,1,undefined] keys 0 1", "undefined [9,1,undefined] keys 0 1",
         "undefined [9,1,undefined] keys 0 1"},
        {"a[2] = 9 (the padding)", [](NBObjectBase* arguments) { return StoreNine(arguments, 2); },
         "undefined [2,1,undefined] keys 0 1", "undefined [2,1,undefined] keys 0 1",
         "undefined [2,1,undefined] keys 0 1"},
        {"a[5] = 9", [](NBObjectBase* arguments) { return StoreNine(arguments, 5); },
         "undefined [2,1,undefined] keys 0 1", "undefined [2,1,undefined] keys 0 1",
         "undefined [2,1,undefined] keys 0 1"},
        {"[[Put]] of 0 under the throw flag",
         [](NBObjectBase* arguments) {
             ScriptValue nine = Number(9);
             JS_Put(arguments, &nine, "0", true);
             return Undefined();
         },
         "undefined [2,1,undefined] keys 0 1 !NoMessage", "undefined [9,1,undefined] keys 0 1",
         "undefined [9,1,undefined] keys 0 1"},
        {"delete a[0]",
         [](NBObjectBase* arguments) {
             ScriptValue result;
             // With the throw flag set, a refused delete both gives false and leaves the error, so
             // the outcome holds "false" and the message.
             JS_DefaultDelete(arguments, &result, "0", true);
             return result;
         },
         "false [2,1,undefined] keys 0 1" + refusedDelete, "false [2,1,undefined] keys 0 1" + refusedDelete,
         "true [undefined,1,undefined] keys 1"},
        {"defineProperty(a, 0, {value: 9})",
         [](NBObjectBase* arguments) {
             ScriptValue constructor = Global("Object");
             NBObjectBase* descriptor = NewObject();
             descriptor->AddMemberReal("value", 9, PROP_ATTRIBUTES);
             CallMethod(constructor.obj, "defineProperty",
                        {ObjectValue(arguments), Text("0"), ObjectValue(descriptor)});
             return Undefined();
         },
         "undefined [2,1,undefined] keys 0 1 !NoMessage", "undefined [9,1,undefined] keys 0 1",
         "undefined [9,1,undefined] keys 0 1"},
        {"writable and configurable of element 0",
         [](NBObjectBase* arguments) {
             ScriptValue constructor = Global("Object");
             ScriptValue descriptor =
                 CallMethod(constructor.obj, "getOwnPropertyDescriptor", {ObjectValue(arguments), Text("0")});
             ScriptValue writable;
             ScriptValue configurable;
             JS_Get(descriptor.obj, &writable, "writable");
             JS_Get(descriptor.obj, &configurable, "configurable");
             // Joined as in the array table, writable first, so a frozen element reads 'false
             // false'.
             return Text((Show(writable) + " " + Show(configurable)).c_str());
         },
         "'false false' [2,1,undefined] keys 0 1", "'true false' [2,1,undefined] keys 0 1",
         "'true true' [2,1,undefined] keys 0 1"},
    };
    RunLockSteps(steps, ArgumentsTwoOne, ShowArguments);
}

TEST_F(JSObjectFunctions, AnArgumentsObjectsLockIsSeenByItsQuestions)
{
    ErrorGuard guard;
    struct Case {
        const char* lock;
        bool frozen;
        bool sealed;
    };
    // The same answers as for an array, so both kinds of element store must report their lock
    // alike.
    const Case cases[] = {
        {nullptr, false, false}, {"freeze", true, true}, {"seal", false, true}, {"preventExtensions", false, false}};
    for (const Case& c : cases) {
        ScriptValue argumentsValue = ArgumentsTwoOne();
        GC_PushRoot(argumentsValue.obj);
        if (c.lock != nullptr)
            Call(c.lock, {argumentsValue});
        const char* name = c.lock != nullptr ? c.lock : "none";
        EXPECT_EQ(Call("isFrozen", {argumentsValue}).real, c.frozen ? 1.0 : 0.0) << name;
        EXPECT_EQ(Call("isSealed", {argumentsValue}).real, c.sealed ? 1.0 : 0.0) << name;
        // Locked where they live: no member of their names beside them.
        EXPECT_EQ(Names(Call("keys", {argumentsValue})), "0 1") << name;
        GC_PopRoot();
    }
}

// An unlocked arguments object's element is defined in place, past its count
// a member is made, and its store keeps no member of an element's name.
TEST_F(JSObjectFunctions, AnArgumentsObjectsElementsAreDefinedInPlace)
{
    ErrorGuard guard;
    ScriptValue argumentsValue = ArgumentsTwoOne();
    NBObjectBase* arguments = argumentsValue.obj;
    GC_PushRoot(arguments);
    // Three different places: 0 is a passed argument, 2 is the padding slot, and 5 lies past the
    // three slots.
    for (const char* name : {"0", "2", "5"}) {
        NBObjectBase* descriptor = NewObject();
        descriptor->AddMemberReal("value", 9, PROP_ATTRIBUTES);
        descriptor->AddMemberBool("enumerable", true, PROP_ATTRIBUTES);
        CallMethod(Global("Object").obj, "defineProperty", {argumentsValue, Text(name), ObjectValue(descriptor)});
    }
    // Defining 2 turned the padding into a real element, so it is now enumerated. The name 5
    // became an ordinary member, which leaves the slot count at 3 and is enumerated before the
    // elements.
    EXPECT_EQ(ShowArguments(arguments), "[9,1,9] keys 5 0 1 2");
    ScriptValue five;
    JS_Get(arguments, &five, "5");
    EXPECT_EQ(Show(five), "9");
    // None of the three definitions may have thrown, since a throw would otherwise stay unnoticed
    // in the pending state.
    EXPECT_EQ(PendingException.value.Kind(), KIND_UNSET);
    GC_PopRoot();
}

TEST_F(JSObjectFunctions, PrototypeMethods)
{
    ErrorGuard guard;
    NBObjectBase* o = NewObject();
    GC_PushRoot(o);
    o->AddMemberReal("a", 1, PROP_ATTRIBUTES);
    ScriptValue undefined = Undefined();
    // A member that exists but holds undefined tells the two questions below apart: hasOwnProperty
    // finds it, while propertyIsEnumerable answers 0 in spite of its attributes.
    o->AddMemberValue("u", &undefined, PROP_ATTRIBUTES);
    EXPECT_EQ(TextOf(CallMethod(o, "toString")), "[object Object]");
    EXPECT_EQ(TextOf(CallMethod(JS_Prototypes.object, "toString")), "[object [[Object]]]");
    EXPECT_EQ(TextOf(CallMethod(o, "toLocaleString")), "[object Object]");
    EXPECT_EQ(CallMethod(o, "valueOf").obj, o);

    ScriptValue has = CallMethod(o, "hasOwnProperty", {Text("u")});
    EXPECT_EQ(has.Kind(), KIND_BOOL);
    EXPECT_EQ(has.real, 1.0);
    EXPECT_EQ(CallMethod(o, "hasOwnProperty", {Text("zz")}).real, 0.0);

    ScriptValue enumerable = CallMethod(o, "propertyIsEnumerable", {Text("a")});
    // The answer is a number, 1 or 0, and not a bool as from hasOwnProperty, so the kind is
    // checked along with the value.
    EXPECT_EQ(enumerable.Kind(), KIND_NUMBER);
    EXPECT_EQ(enumerable.real, 1.0);
    EXPECT_EQ(CallMethod(o, "propertyIsEnumerable", {Text("u")}).real, 0.0);

    ScriptValue isPrototype = CallMethod(JS_Prototypes.object, "isPrototypeOf", {ObjectValue(o)});
    EXPECT_EQ(isPrototype.Kind(), KIND_BOOL);
    EXPECT_EQ(isPrototype.real, 1.0);
    // An argument that is not an object gives the number 0, where an object gives a bool.
    ScriptValue ofNumber = CallMethod(JS_Prototypes.object, "isPrototypeOf", {Number(5)});
    EXPECT_EQ(ofNumber.Kind(), KIND_NUMBER);
    EXPECT_EQ(ofNumber.real, 0.0);
    // The search starts at the argument's prototype, so an object is not its own prototype.
    EXPECT_EQ(CallMethod(o, "isPrototypeOf", {ObjectValue(o)}).real, 0.0);

    // The constructor: an object as it is, nothing a new plain object.
    auto* constructor = static_cast<CScriptRef*>(m_object);
    ScriptValue result;
    ScriptValue same = ObjectValue(o);
    constructor->m_construct(&result, nullptr, nullptr, 1, &same);
    EXPECT_EQ(result.obj, o);
    // Called as a function without arguments, the constructor makes a new object on the standard
    // prototype. The check against o matters because result still held o from the call before.
    constructor->m_nativeRoutine(&result, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(result.Kind(), KIND_OBJECT);
    EXPECT_NE(result.obj, o);
    EXPECT_EQ(result.obj->m_prototype, JS_Prototypes.object);
    GC_PopRoot();
}

}  // namespace
