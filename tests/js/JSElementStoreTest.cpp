// Element stores, the array "length" accessor and property enumeration.
#include "JSTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSElementStore.h"
#include "js/JSPropertyIterator.h"

namespace {

using JSElements = JSTest;

std::vector<std::string> Names(JSPropertyIterator& iterator)
{
    std::vector<std::string> names;
    ScriptValue name;
    while (iterator.Next(&name)) {
        names.push_back(StringValueText(&name));
        ReleaseValue(&name);
        SetValueUndefined(&name);
    }
    return names;
}

// Stores at an index into a store of a capacity: the capacity and length
// after.
struct GrowthCase {
    int32_t capacity;
    uint32_t index;
    int32_t capacityAfter;
    int32_t lengthAfter;
};

const GrowthCase kGrowthCases[] = {
    {8, 5, 8, 6},     // inside the capacity
    {8, 8, 12, 9},    // grows by half
    {8, 20, 21, 21},  // grows to the index when half is not enough
    {0, 0, 1, 1},     // an empty store
    {1, 1, 2, 2},
};

TEST_F(JSElements, StoresGrowByHalfOrToTheIndex)
{
    for (const GrowthCase& c : kGrowthCases) {
        SCOPED_TRACE(c.index);
        ScriptValue array;
        NBObjectBase* object = JS_NewArrayObject(&array, c.capacity);
        NBObjectBase* store = JS_ElementStoreOf(object);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->m_slotCount, 0);
        ScriptValue value = Number(1);
        JS_ElementStoreSet(store, c.index, &value);
        EXPECT_EQ(store->m_slotCapacity, c.capacityAfter);
        EXPECT_EQ(store->m_slotCount, c.lengthAfter);
        for (uint32_t i = 0; i < c.index; ++i) {
            EXPECT_EQ(store->m_slots[i].Kind(), KIND_UNDEFINED);
            EXPECT_EQ(store->m_slots[i].flags, 0u);
        }
        EXPECT_EQ(store->m_slots[c.index].flags, 7u);
        for (int32_t i = c.lengthAfter; i < c.capacityAfter; ++i)
            EXPECT_EQ(store->m_slots[i].Kind(), KIND_UNSET);
    }
}

// Sets an array's length through its "length" accessor with [[Put]].
void SetLength(NBObjectBase* array, double length)
{
    ScriptValue value = Number(length);
    JS_Put(array, &value, "length", false);
}

double GetLength(NBObjectBase* array)
{
    ScriptValue length;
    JS_Get(array, &length, "length");
    EXPECT_EQ(length.Kind(), KIND_NUMBER);
    return length.real;
}

TEST_F(JSElements, LengthAlwaysBecomesTheValueSet)
{
    // Set below, at and above the capacity of an array of 5 of capacity 8.
    const double lengths[] = {2, 8, 12, 0};
    for (double length : lengths) {
        SCOPED_TRACE(length);
        ScriptValue array;
        NBObjectBase* object = JS_NewArrayObject(&array, 8);
        NBObjectBase* store = JS_ElementStoreOf(object);
        for (uint32_t i = 0; i < 5; ++i) {
            ScriptValue text = Text("e");
            JS_ElementStoreSet(store, i, &text);
            ReleaseValue(&text);
        }
        EXPECT_EQ(GetLength(object), 5);
        SetLength(object, length);
        EXPECT_EQ(GetLength(object), length);
        EXPECT_EQ(store->m_slotCount, static_cast<int32_t>(length));
        // Elements at or past the new length are gone: they read undefined.
        ScriptValue element;
        JS_Get(object, &element, "4");
        if (length <= 4)
            EXPECT_EQ(element.Kind(), KIND_UNDEFINED);
        else
            EXPECT_EQ(TextOf(element), "e");
    }
}

TEST_F(JSElements, ArrayPropertiesSendElementNamesToTheStore)
{
    ScriptValue array;
    NBObjectBase* object = JS_NewArrayObject(&array, 2);
    ScriptValue value = Number(9);
    EXPECT_TRUE(JS_Put(object, &value, "3", false));
    EXPECT_EQ(GetLength(object), 4);
    ScriptValue read;
    JS_Get(object, &read, "3");
    EXPECT_EQ(read.real, 9);
    // A hole is absent: the lookup goes on to the prototype and ends unset.
    JS_GetOwnProperty(object, &read, "1");
    EXPECT_EQ(read.Kind(), KIND_UNDEFINED);
    JS_Put(object, &value, "name", false);
    JS_Get(object, &read, "name");
    EXPECT_EQ(read.real, 9);
}

TEST_F(JSElements, EnumerationListsEnumerableMembersThenElements)
{
    ScriptValue array;
    NBObjectBase* object = JS_NewArrayObject(&array, 8);
    ScriptValue value = Number(1);
    object->AddMemberValue("tag", &value, 7);
    object->AddMemberValue("[[PrimitiveValue]]", &value, 7);
    object->AddMemberValue("[[", &value, 7);
    object->AddMemberValue("hidden", &value, 6);
    // Element 5 of an empty array: 0-4 are undefined with flags 0, not listed.
    JS_ElementStoreSet(JS_ElementStoreOf(object), 5, &value);
    JSPropertyIterator iterator(object);
    std::vector<std::string> names = Names(iterator);
    // Members come in the member map's order, which follows the names' ids
    // (and so what ran before); elements come after them.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], "5");
    std::sort(names.begin(), names.end() - 1);
    std::vector<std::string> expected = {"[[", "tag", "5"};
    EXPECT_EQ(names, expected);

    JSPropertyIterator all(object, 0);
    all.m_includeInternal = true;
    names = Names(all);
    EXPECT_NE(std::find(names.begin(), names.end(), "[[PrimitiveValue]]"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "hidden"), names.end());
}

TEST_F(JSElements, EnumerationOverPrototypesListsShadowedNamesOnce)
{
    NBObjectBase* prototype = NewObject();
    ScriptValue one = Number(1);
    ScriptValue two = Number(2);
    prototype->AddMemberValue("shared", &one, 7);
    prototype->AddMemberValue("inherited", &one, 7);
    NBObjectBase* object = NewObject();
    object->m_prototype = prototype;
    object->AddMemberValue("shared", &two, 7);
    object->AddMemberValue("own", &two, 7);
    JSPropertyIterator iterator(object);
    iterator.m_walkPrototypes = true;
    std::vector<std::string> names = Names(iterator);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"inherited", "own", "shared"};
    EXPECT_EQ(names, expected);
    // Exhausted stays exhausted.
    ScriptValue name;
    EXPECT_FALSE(iterator.Next(&name));
}

TEST_F(JSElements, MembersAddedDuringTheWalkNeverBringANameTwice)
{
    // Each visit adds members: name + name, and with the growth case four
    // more, so that the member map grows (and places every entry anew)
    // several times during the walk. A member deleted before its turn is
    // not listed.
    struct Case {
        int members;
        int addedPerVisit;
    };
    for (const Case& c : {Case{3, 1}, Case{20, 5}}) {
        NBObjectBase* object = NewObject();
        GC_PushRoot(object);
        ScriptValue one = Number(1);
        for (int i = 0; i < c.members; ++i)
            object->AddMemberValue(("m" + std::to_string(i)).c_str(), &one, 7);
        std::vector<std::string> before;
        {
            JSPropertyIterator untouched(object);
            before = Names(untouched);
        }
        JSPropertyIterator iterator(object);
        std::vector<std::string> visited;
        ScriptValue name;
        while (iterator.Next(&name)) {
            const std::string text = StringValueText(&name);
            visited.push_back(text);
            ReleaseValue(&name);
            SetValueUndefined(&name);
            for (int k = 0; k < c.addedPerVisit; ++k)
                object->AddMemberValue((text + text + std::to_string(k)).c_str(), &one, 7);
            if (visited.size() == 1) {
                // The last name still to come is deleted.
                ScriptValue deleted;
                JS_DefaultDelete(object, &deleted, before.back().c_str(), false);
            }
        }
        before.pop_back();
        EXPECT_EQ(visited, before) << c.members;
        GC_PopRoot();
    }
}

TEST_F(JSElements, ElementsAreTheOnesThereWhenTheWalkStarts)
{
    // Each visit pushes an element (a loop that would never end if pushed
    // elements were listed), or pops one (the popped index is not listed).
    struct Case {
        bool push;
        std::vector<std::string> visited;
        int32_t lengthAfter;
    };
    const Case cases[] = {{true, {"0", "1", "2"}, 6}, {false, {"0", "1"}, 1}};
    for (const Case& c : cases) {
        ScriptValue arrayValue;
        NBObjectBase* array = JS_NewArrayObject(&arrayValue, 2);
        GC_PushRoot(array);
        NBObjectBase* store = JS_ElementStoreOf(array);
        ScriptValue one = Number(1);
        for (uint32_t i = 0; i < 3; ++i)
            JS_ElementStoreSet(store, i, &one);
        JSPropertyIterator iterator(array);
        std::vector<std::string> visited;
        ScriptValue name;
        while (iterator.Next(&name) && visited.size() < 10) {
            visited.push_back(StringValueText(&name));
            ReleaseValue(&name);
            SetValueUndefined(&name);
            if (c.push) {
                JS_ElementStoreSet(store, static_cast<uint32_t>(store->m_slotCount), &one);
            } else {
                ScriptValue length = Number(store->m_slotCount - 1);
                ScriptValue unused;
                JS_ArrayLengthSetter(&unused, array, nullptr, 1, &length);
            }
        }
        EXPECT_EQ(visited, c.visited) << (c.push ? "push" : "pop");
        EXPECT_EQ(store->m_slotCount, c.lengthAfter);
        GC_PopRoot();
    }
}

TEST_F(JSElements, AnObjectWithoutMembersEnumeratesNothing)
{
    NBObjectBase* object = NewObject();
    JSPropertyIterator iterator(object);
    ScriptValue name;
    EXPECT_FALSE(iterator.Next(&name));
}

}  // namespace
