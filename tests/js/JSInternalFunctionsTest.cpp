// The internal built-ins through bytecode: typeof, new, instanceof, the
// literals and for-in.
#include "JSTestSupport.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSElementStore.h"
#include "js/JSInternalFunctions.h"
#include "js/JSObject.h"
#include "js/JSPropertyIterator.h"
#include "vm/GC.h"
#include "vm/Hash.h"
#include "vm/VarId.h"

namespace {

using JSInternal = JSTest;

// Checks the built-ins behind typeof, new, instanceof, array and object literals and for-in, by
// calling their native routines with an argument array or by running short bytecode entries that
// call them. Refused operands show up as a pending exception, whose members the tests read back
// with ThrownMember. Listing order is compared with a model: EightEntryMapOrder works out where
// ids would lie in a map, ForInNames collects what the iterator really gives, and the two must
// agree however the object was made. Text results carry a reference that the caller releases, as
// TypeOf does after copying the name.
std::string TypeOf(ScriptValue value)
{
    ScriptValue result;
    F_JS_TypeOf(&result, nullptr, nullptr, 1, &value);
    std::string name = StringValueText(&result);
    ReleaseValue(&result);
    return name;
}

// Null counts as an object and a default-made value as undefined, so the two must not be told
// apart by "has no value" alone.
TEST_F(JSInternal, TypeOfNamesEachKind)
{
    ScriptValue int64;
    int64.i64 = 5;
    int64.kind = KIND_INT64;
    EXPECT_EQ(TypeOf(int64), "number");
    ScriptValue function;
    JS_NewFunctionObject(&function);
    EXPECT_EQ(TypeOf(function), "function");
    EXPECT_EQ(TypeOf(ObjectValue(NewObject())), "object");
    ScriptValue null;
    null.kind = KIND_NULL;
    EXPECT_EQ(TypeOf(null), "object");
    EXPECT_EQ(TypeOf(ScriptValue()), "undefined");
    EXPECT_EQ(TypeOf(Bool(true)), "boolean");
    // Only the kind is set, with no array behind it, so this case holds as long as typeof decides
    // by the kind alone.
    ScriptValue array;
    array.kind = KIND_ARRAY;
    EXPECT_EQ(TypeOf(array), "[[unknown]]");
}

// In main the function is pushed before the made object, because the value pushed last becomes
// argument 0: instanceof then gets the object first and the function second, the same order as in
// the direct calls of the next test.
TEST_F(JSInternal, NewAndInstanceOfThroughBytecode)
{
    // The number must be taken before Load, while the count still equals the index the first new
    // script will get: with 4 scripts loaded it is 100004. It names thing only because thing is
    // the first entry of the source, so an entry added above it would become the constructor
    // instead.
    const int32_t constructor = 100000 + Script_Count();
    std::string source = R"(
.entry thing
    push.i.i 0
    conv.i.v
    ret.v
.entry main
    push.i CONSTRUCTOR
    conv.i.v
    call.i @@script_ref@@ 1
    pop.v.v global.F
    push.g.v global.F
    call.i @@new@@ 1
    pop.v.v global.made
    push.g.v global.F
    push.g.v global.made
    call.i @@instanceof@@ 2
    ret.v
.entry new_number
    push.d 5
    conv.d.v
    call.i @@new@@ 1
    ret.v
.entry new_unset
    push.v unset.x
    call.i @@new@@ 1
    ret.v
)";
    // 11 is the length of the placeholder, which occurs once in the source.
    source.replace(source.find("CONSTRUCTOR"), 11, std::to_string(constructor));
    Load(source.c_str());
    ScriptValue result = Run("main");
    EXPECT_EQ(result.Kind(), KIND_BOOL);
    EXPECT_EQ(result.real, 1.0);

    ErrorGuard guard;
    Run("new_number");
    EXPECT_EQ(ThrownMember("message"), "Trying to construct something which isn't an object");
    GC_SetEnabled(true);  // unset values are read as such by the runtime's scripts
    Run("new_unset");
    GC_SetEnabled(false);
    EXPECT_EQ(ThrownMember("name"), "ReferenceError");
    EXPECT_EQ(ThrownMember("message"), "Trying to find a constructor which does not exist");
}

// The left operand stays the same object in all three calls and only args[1] changes: a number, an
// object that is no function, then a native function. Each call leaves a new pending error, so its
// message has to be read before the next call.
TEST_F(JSInternal, InstanceOfChecksItsOperands)
{
    ScriptValue args[2] = {ObjectValue(NewObject()), Number(1)};
    ScriptValue result;
    F_JS_InstanceOf(&result, nullptr, nullptr, 2, args);
    EXPECT_EQ(ThrownMember("message"), "Trying to look for instances of something which isn't an object");
    args[1] = ObjectValue(NewObject());
    F_JS_InstanceOf(&result, nullptr, nullptr, 2, args);
    EXPECT_EQ(ThrownMember("message"), "Trying to find instances of something which isn't a function (2)");
    CScriptRef* native = JS_NewNativeFunction(nullptr, 0);
    args[1] = ObjectValue(native);
    F_JS_InstanceOf(&result, nullptr, nullptr, 2, args);
    EXPECT_EQ(ThrownMember("message"), "Left-hand side of instanceof is not an object");
}

TEST_F(JSInternal, LiteralsMakeArraysObjectsAndAccessors)
{
    ScriptValue elements[3] = {Number(1), Text("two"), Number(3)};
    ScriptValue array;
    F_JS_NewArray(&array, nullptr, nullptr, 3, elements);
    // The elements lie in a separate store object and not among the array's own members, so the
    // count and capacity are read from there.
    NBObjectBase* store = JS_ElementStoreOf(array.obj);
    EXPECT_EQ(store->m_slotCount, 3);
    EXPECT_EQ(store->m_slotCapacity, 8);
    EXPECT_EQ(TextOf(store->m_slots[1]), "two");
    EXPECT_EQ(store->m_slots[1].flags, 7u);

    // A literal's arguments alternate between name and value. The name "a" comes twice, first with
    // 1 and then with 2, and the later pair wins: one member is left, reading 2.
    ScriptValue pairs[4] = {Text("a"), Number(1), Text("a"), Number(2)};
    ScriptValue object;
    F_JS_NewObject(&object, nullptr, nullptr, 4, pairs);
    ScriptValue member;
    JS_GetOwnProperty(object.obj, &member, "a");
    EXPECT_EQ(member.real, 2);
    EXPECT_EQ(member.flags, 7u);

    // This literal gives an engine array, a kind of its own and not an object, and the value owns
    // a reference that has to be released.
    ScriptValue vtl;
    F_JS_NewVTLArray(&vtl, nullptr, nullptr, 3, elements);
    EXPECT_EQ(vtl.Kind(), KIND_ARRAY);
    ReleaseValue(&vtl);
    // The literal routines leave the caller's references alone, so the texts passed in are still
    // released here.
    for (ScriptValue& value : elements)
        ReleaseValue(&value);
    for (ScriptValue& value : pairs)
        ReleaseValue(&value);
}

// The order in which a member map made with 8 entries lists the ids
// inserted in the given order, modelled apart from the map's code: each id
// placed by Robin Hood insertion under its hash (IntKeyHash masked to 31
// bits), a resident closer to its home slot than the item giving way to it;
// before an insertion into a map holding more than 0.6 x its capacity, the
// capacity doubles and the entries are placed again in slot order.
std::vector<int32_t> EightEntryMapOrder(const std::vector<int32_t>& ids)
{
    struct Entry {
        uint32_t hash = 0;  // 0: empty
        int32_t id = 0;
    };
    std::vector<Entry> entries(8);
    auto place = [&entries](Entry item) {
        // The mask works because the capacity is a power of two: with 8 entries it is 7, and a
        // hash of 13 has its home at slot 5. It is taken anew for each item, as the table may have
        // doubled since the last one.
        const uint32_t mask = static_cast<uint32_t>(entries.size()) - 1;
        uint32_t i = item.hash & mask;
        // d counts how far the carried item is from its home slot. The loop has no bound of its
        // own and ends at an empty entry, which the growth check before each insertion guarantees.
        for (uint32_t d = 0;; i = (i + 1) & mask) {
            Entry& resident = entries[i];
            if (resident.hash == 0) {
                resident = item;
                return;
            }
            // Unsigned subtraction under the mask gives the right distance across the table's end
            // too. With mask 7, a resident of hash 15 has its home at slot 7; found at slot 1 it
            // gives (1 - 15) & 7 = 2, the steps from 7 over 0 to 1.
            const uint32_t displacement = (i - resident.hash) & mask;
            // The comparison is strict, so a tie leaves the resident in place: of two ids with the
            // same home, the one inserted first keeps the slot and the second moves on. This is
            // why the order of writing can change the listing.
            if (displacement < d) {
                std::swap(resident, item);
                // The evicted entry is now the carried item. It was displacement steps from home
                // in this slot and is tried next one slot further on, hence the added 1.
                d = displacement + 1;
            } else {
                ++d;
            }
        }
    };
    int count = 0;
    for (int32_t id : ids) {
        // The product is cut to a whole number: 8 x 0.6 gives 4, so a map of 8 takes five ids and
        // doubles before the sixth; 16 x 0.6 gives 9, so the nine-name set below needs only one
        // doubling.
        if (count > static_cast<int>(static_cast<float>(entries.size()) * 0.6f)) {
            // The doubled table must be in entries before anything is placed, since place works on
            // that vector by reference and takes its mask from the new size. Walking the old table
            // by slot and not by age of insertion decides which of two tied entries comes first
            // afterwards.
            const std::vector<Entry> old = std::exchange(entries, std::vector<Entry>(entries.size() * 2));
            for (const Entry& entry : old) {
                if (entry.hash != 0)
                    place(entry);
            }
        }
        ++count;
        place({IntKeyHash(id) & 0x7FFFFFFFu, id});
    }
    // Listing goes through the slots from low to high, so the order follows from where the ids
    // ended up.
    std::vector<int32_t> order;
    for (const Entry& entry : entries) {
        if (entry.hash != 0)
            order.push_back(entry.id);
    }
    return order;
}

// The names for-in lists, each followed by a comma.
std::string ForInNames(NBObjectBase* object)
{
    std::string names;
    JSPropertyIterator iterator(object);
    ScriptValue name;
    // Next hands over a reference with each name, released once its text has been copied into the
    // list.
    while (iterator.Next(&name)) {
        names += StringValueText(&name) + std::string(",");
        ReleaseValue(&name);
    }
    return names;
}

// The same expected text is used for every way of making the object, so a difference points to the
// way and not to the names.
TEST_F(JSInternal, MembersAreListedInTheOrderOfAnEightEntryMapHoweverTheObjectWasMade)
{
    // Members written in the same order are listed in the same order whether
    // they came from a literal, were written one by one into a new object,
    // or into an object that reuses the emptied map of one freed before (of
    // two members, as most literals have, or of five, a full map of 8).
    const std::vector<std::vector<const char*>> sets = {
        {"c", "level"},
        {"level", "c"},
        {"x", "y"},
        {"y", "x"},
        {"hp", "name"},
        {"a", "b"},
        {"b", "a"},
        {"id", "score"},
        {"w", "h"},
        {"x", "y", "z"},
        {"z", "y", "x"},
        {"c", "level", "hp"},
        {"name", "id", "speed"},
        {"dir", "w", "k"},
        {"a", "b", "c"},
        {"k", "x", "level"},
        {"a", "b", "c", "d", "e", "f"},
        {"f", "e", "d", "c", "b", "a", "x", "y", "z"},
    };
    // By the model, two and five members both leave a map at 8 entries. A sixth would have doubled
    // it to 16, where the same names could lie in another order.
    const std::vector<std::vector<const char*>> freedBefore = {{"p", "q"}, {"p", "q", "r", "s", "t"}};
    auto literal = [](const std::vector<const char*>& names) {
        std::vector<ScriptValue> pairs;
        for (size_t i = 0; i < names.size(); ++i) {
            pairs.push_back(Text(names[i]));
            pairs.push_back(Number(static_cast<double>(i)));
        }
        ScriptValue object;
        F_JS_NewObject(&object, nullptr, nullptr, static_cast<int>(pairs.size()), pairs.data());
        for (ScriptValue& value : pairs)
            ReleaseValue(&value);
        return object.obj;
    };
    auto oneByOne = [](const std::vector<const char*>& names) {
        NBObjectBase* object = NewObject();
        for (size_t i = 0; i < names.size(); ++i) {
            const ScriptValue value = Number(static_cast<double>(i));
            JS_Put(object, &value, names[i], false);
        }
        return object;
    };
    for (const std::vector<const char*>& names : sets) {
        std::string trace;
        for (const char* name : names)
            trace += std::string(name) + " ";
        SCOPED_TRACE(trace);
        NBObjectBase* made = literal(names);
        // The ids are looked up after the literal is made, through the object that already has
        // these names. They stand in the same positions as the names.
        std::vector<int32_t> ids;
        for (const char* name : names)
            ids.push_back(VarId_Find(made, name));
        // Each id in the modelled order is turned back into its name by its position in ids: for c
        // and level with ids 10 and 11, an order of 11, 10 gives "level,c,".
        std::string expected;
        for (int32_t id : EightEntryMapOrder(ids))
            expected +=
                names[static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin())] + std::string(",");
        EXPECT_EQ(ForInNames(made), expected) << "a literal";
        EXPECT_EQ(ForInNames(oneByOne(names)), expected) << "one by one";
        for (const std::vector<const char*>& before : freedBefore) {
            SCOPED_TRACE(before.size());
            NBObjectBase* freed = literal(before);
            // The object is still read after it is freed: its memory stays with the runtime, and
            // the next new object is expected to be this same block with its emptied map.
            NBObjectBase::Free(freed, true);
            ASSERT_NE(freed->m_memberMap, nullptr) << "the emptied map is kept";
            NBObjectBase* reused = oneByOne(names);
            // Without this check the listing could pass on a fresh map and prove nothing about
            // reuse.
            ASSERT_EQ(reused, freed);
            EXPECT_EQ(ForInNames(reused), expected) << "one by one into a reused map";
            // Freed again so that the literal on the next line can pick up a used map too.
            NBObjectBase::Free(reused, true);
            EXPECT_EQ(ForInNames(literal(names)), expected) << "a literal reusing a map";
        }
    }
}

// An accessor's routine that gives nothing.
void Nothing(ScriptValue*, NBObjectBase*, NBObjectBase*, int, ScriptValue*) {}

// In the first pass (given 0) only the getter is there, in the second only the setter; missing is
// the name of the other side.
TEST_F(JSInternal, AOneSidedAccessorLiteralLacksItsOtherSide)
{
    // {get g() {...}} and {set s(v) {...}}: the missing side is passed as
    // undefined (argument 0 the setter, argument 1 the getter).
    for (int given = 0; given < 2; ++given) {
        CScriptRef* function = JS_NewNativeMethod(Nothing, given);
        GC_PushRoot(function);
        ScriptValue args[2] = {Undefined(), Undefined()};
        // Arguments and slots run in opposite order. The getter is argument 1 but slot 0 of the
        // accessor object, the setter argument 0 but slot 1, so given is the slot of the side that
        // is there.
        args[given == 0 ? 1 : 0] = ObjectValue(function);
        ScriptValue pair;
        F_JS_NewProperty(&pair, nullptr, nullptr, 2, args);
        GC_PushRoot(pair.obj);
        const char* missing = given == 0 ? "set" : "get";
        // Passed as undefined, the missing side is kept as unset; only the descriptor below shows
        // it as undefined.
        EXPECT_EQ(pair.obj->NumberedSlot(given == 0 ? 1 : 0)->Kind(), KIND_UNSET) << missing;
        // Its descriptor names the missing side undefined and copies back
        // into the same accessor.
        ScriptValue property = pair;
        // The attributes go on a copy, so pair itself keeps its flags.
        property.flags = PROP_ATTRIBUTES;
        ScriptValue descriptor;
        JS_FromPropertyDescriptor(&descriptor, &property);
        ScriptValue side;
        JS_Get(descriptor.obj, &side, missing);
        EXPECT_EQ(side.Kind(), KIND_UNDEFINED) << missing;
        ScriptValue copied;
        EXPECT_EQ(JS_ToPropertyDescriptor(&copied, &descriptor), 0) << missing;
        ASSERT_TRUE(JS_IsAccessorPairValue(&copied)) << missing;
        // The very same function object must come back, not one like it.
        EXPECT_EQ(copied.obj->NumberedSlot(given)->obj, function) << missing;
        EXPECT_EQ(copied.obj->NumberedSlot(given == 0 ? 1 : 0)->Kind(), KIND_UNSET) << missing;
        ReleaseValue(&copied);
        ReleaseValue(&descriptor);
        // Two pops for the two pushes of this pass; leaving one out would let the root stack grow
        // with each pass.
        GC_PopRoot();
        GC_PopRoot();
    }
}

TEST_F(JSInternal, ForInListsNamesThenElementsAndSkipsShadowedOnes)
{
    // The iterator stays on the stack for the whole loop: each pass duplicates it for the call
    // that fetches a name, and the original is left for the delete call at done. An undefined name
    // ends the loop.
    Load(R"(
.entry names args=1
    push.s ""
    conv.s.v
    pop.v.v global.list
    push.v arg.#0
    call.i @@ForInIterator@@ 1
loop:
    dup.v 0
    call.i @@ForInIteratorGetNext@@ 1
    pop.v.v global.name
    push.g.v global.name
    call.i @@typeof@@ 1
    push.s "undefined"
    conv.s.v
    set.v.v 12
    bt done
    push.g.v global.list
    push.g.v global.name
    add.v.v
    push.s ","
    add.s.v
    pop.v.v global.list
    b loop
done:
    call.i @@ForInIteratorDelete@@ 1
    popz.v
    push.g.v global.list
    ret.v
)");
    NBObjectBase* prototype = NewObject();
    ScriptValue one = Number(1);
    prototype->AddMemberValue("x", &one, 7);
    prototype->AddMemberValue("inherited", &one, 7);
    ScriptValue array;
    // The array has length 2 but only element 1 is set, so "0" is a hole and must not be listed.
    // The expected text shows the order: own names, own elements, then the prototype's names, with
    // its x left out because the object has one.
    NBObjectBase* object = JS_NewArrayObject(&array, 2);
    object->m_prototype = prototype;
    ScriptValue two = Number(2);
    object->AddMemberValue("x", &two, 7);
    JS_ElementStoreSet(JS_ElementStoreOf(object), 1, &two);
    ScriptValue result = Run("names", {array});
    EXPECT_EQ(TextOf(result), "x,1,inherited,");
    ReleaseValue(&result);
    // Over undefined or null there is no iterator: the loop runs no pass.
    ScriptValue nothing[2] = {Undefined(), ScriptValue()};
    nothing[1].kind = KIND_NULL;
    for (ScriptValue& value : nothing) {
        F_JS_ForInIterator(&result, nullptr, nullptr, 1, &value);
        EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
    }
}

TEST_F(JSInternal, ANextNameWithoutAnIteratorIsReportedAndUndefined)
{
    // The slot holds what an earlier pass left there; whatever the argument,
    // a failed call leaves undefined, which ends the loop.
    ErrorGuard errors;
    ScriptValue notIterators[2] = {Undefined(), Number(3)};
    for (ScriptValue& value : notIterators) {
        // A text is put in on each pass to show that the routine replaces what the slot held,
        // whatever the argument.
        ScriptValue result = Text("earlier name");
        F_JS_ForInIteratorGetNext(&result, nullptr, nullptr, 1, &value);
        EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
        // The whole text is compared, so the second pass also needs Take to have emptied the guard
        // after the first.
        EXPECT_EQ(errors.Take(), "For-in loop stack inbalance - expecting the iterator to be on top of the stack at "
                                 "this point");
    }
    // With no arguments the array pointer is null, so the count must be looked at before the first
    // argument is read.
    ScriptValue result = Number(1);
    F_JS_ForInIteratorGetNext(&result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
}

}  // namespace
