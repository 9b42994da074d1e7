// Script values: release, copy, assignment (including the array self-element
// case), ownership of pointers, payload copies and kind names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ValueTestHelpers.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

// Checks how a value slot takes, shares and gives up what its payload refers to. Copying a string
// or array value adds a reference to the record, while ReleaseValue drops one, so tests pair the
// two by hand and several compare the heap's byte count before and after. An array record also
// remembers one slot as its owner, which copying, assignment and release must keep up to date.
// Pointers are not counted: a flag marks the one value that deletes the pointee, and copies lose
// that flag.
TEST(ScriptValue, DefaultIsUnsetAndSixteenBytes)
{
    ScriptValue v;
    EXPECT_EQ(v.kind, KIND_UNSET);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(v.bits, 0u);
    EXPECT_EQ(sizeof(ScriptValue), 16u);
}

TEST(ScriptValue, StringSharedByThreeValuesIsFreedOnTheThirdRelease)
{
    // Long enough for its text to come from the heap, whether the pools are
    // on or not.
    const std::string text(600, 's');
    uint64_t before = MemoryManager_HeapBytesInUse();
    ScriptValue a;
    MakeStringValue(&a, text.c_str());
    // Copy construction and assignment must each add a reference, taking the count from 1 to 3.
    ScriptValue b(a);
    ScriptValue c;
    c = a;
    // A bare pointer without a reference of its own, so the count can be read after the slots are
    // emptied; it is valid only until the third release.
    ScriptString* record = a.str;
    ASSERT_EQ(b.str, record);
    ASSERT_EQ(c.str, record);
    EXPECT_EQ(record->RefCount(), 3);

    ReleaseValue(&a);
    // A released slot forgets its record, so it cannot reach it again after others have freed it.
    EXPECT_EQ(a.str, nullptr);
    EXPECT_EQ(record->RefCount(), 2);
    ReleaseValue(&b);
    EXPECT_EQ(record->RefCount(), 1);
    // With one holder left the text must still be allocated.
    EXPECT_GT(MemoryManager_HeapBytesInUse(), before);
    ReleaseValue(&c);
    EXPECT_EQ(MemoryManager_HeapBytesInUse(), before);
}

// S holds the only reference to an array whose element 0 holds E, the only
// reference to another array. S = E frees S's array, and E with it.
TEST(ScriptValue, AssigningAnElementOfTheSlotsOwnArrayKeepsTheElementsArray)
{
    uint64_t before = MemoryManager_HeapBytesInUse();
    ScriptValue s;
    ScriptValue inner;
    ScriptValue seven = NumberValue(7);
    SetIndexedValue(&inner, &seven, 0);
    SetIndexedValue(&s, &inner, 0);
    // The element took its own reference, so this leaves it as the only holder of the inner array.
    ReleaseValue(&inner);
    SetValueUndefined(&inner);

    ScriptArray* outerRecord = s.arr;
    ScriptArray* innerRecord = ElementOf(s, 0, 0).arr;
    // Both counts must be 1 here. With another holder the outer array would outlive the assignment
    // and the case would not be tested.
    ASSERT_EQ(outerRecord->refCount.load(), 1);
    ASSERT_EQ(innerRecord->refCount.load(), 1);

    // The source lies inside the array that the target lets go of. Its payload must be read and
    // its record kept alive before that array is freed; in the other order the assignment would
    // read freed memory. The outer pointer is dangling from here on.
    s = outerRecord->rows[0].values[0];

    ASSERT_EQ(s.Kind(), KIND_ARRAY);
    ASSERT_EQ(s.arr, innerRecord);
    EXPECT_EQ(innerRecord->refCount.load(), 1);
    // The element slot it came from is gone; the survivor owns the record.
    EXPECT_EQ(innerRecord->owner, &s);
    EXPECT_EQ(ElementOf(s, 0, 0).real, 7.0);

    ReleaseValue(&s);
    EXPECT_EQ(MemoryManager_HeapBytesInUse(), before);
}

TEST(ScriptValue, AssigningAStringElementOfTheSlotsOwnArrayKeepsTheString)
{
    uint64_t before = MemoryManager_HeapBytesInUse();
    ScriptValue s;
    ScriptValue text;
    MakeStringValue(&text, "kept");
    SetIndexedValue(&s, &text, 0);
    // Leaves the array element as the string's only holder, as in the array case above.
    ReleaseValue(&text);

    s = s.arr->rows[0].values[0];

    ASSERT_EQ(s.Kind(), KIND_STRING);
    EXPECT_STREQ(StringValueText(&s), "kept");
    // The slot gained a reference and the freed element gave one back, so exactly one remains.
    EXPECT_EQ(s.str->RefCount(), 1);
    ReleaseValue(&s);
    EXPECT_EQ(MemoryManager_HeapBytesInUse(), before);
}

TEST(ScriptValue, SelfAssignmentLeavesTheValueUntouched)
{
    ScriptValue text;
    MakeStringValue(&text, "same");
    ScriptString* record = text.str;
    ScriptValue& alias = text;
    // With a single reference, releasing the target before copying the source would free the
    // record being assigned.
    text = alias;
    EXPECT_EQ(text.str, record);
    EXPECT_EQ(record->RefCount(), 1);

    ScriptValue list;
    ScriptValue one = NumberValue(1);
    SetIndexedValue(&list, &one, 0);
    ScriptArray* array = list.arr;
    ScriptValue& listAlias = list;
    list = listAlias;
    EXPECT_EQ(list.arr, array);
    EXPECT_EQ(array->refCount.load(), 1);
    // The slot still holds the array, so it must also still be its owner.
    EXPECT_EQ(array->owner, &list);

    ReleaseValue(&text);
    ReleaseValue(&list);
}

TEST(ScriptValue, CopyOfAnOwnerlessArrayMakesTheSourceTheOwnerOnce)
{
    ScriptValue source;
    ScriptValue one = NumberValue(1);
    SetIndexedValue(&source, &one, 0);
    // Cleared by hand to set up an array that no slot owns.
    source.arr->owner = nullptr;

    ScriptValue first(source);
    EXPECT_EQ(source.arr->owner, &source);
    EXPECT_EQ(source.arr->refCount.load(), 2);

    // The owner is already set, so copying from another holder adds a reference but does not move
    // the ownership.
    ScriptValue second(first);
    EXPECT_EQ(source.arr->owner, &source);
    EXPECT_EQ(source.arr->refCount.load(), 3);

    ScriptValue assigned;
    // Cleared again to show that assignment follows the same rule: the owner becomes the value on
    // the right-hand side, even though it is not the slot that made the array.
    source.arr->owner = nullptr;
    assigned = first;
    EXPECT_EQ(source.arr->owner, &first);

    // Four values share the array by now, and each gives back its own reference.
    ReleaseValue(&assigned);
    ReleaseValue(&second);
    ReleaseValue(&first);
    ReleaseValue(&source);
}

TEST(ScriptValue, ReleasingTheOwnerClearsTheOwner)
{
    ScriptValue owner;
    ScriptValue one = NumberValue(1);
    SetIndexedValue(&owner, &one, 0);
    // The second reference keeps the array alive, so its owner field can still be read after the
    // owner is released.
    ScriptValue other(owner);
    ScriptArray* array = owner.arr;
    ReleaseValue(&owner);
    // Left in place, the pointer would name a slot that no longer holds the array.
    EXPECT_EQ(array->owner, nullptr);
    EXPECT_EQ(array->refCount.load(), 1);
    ReleaseValue(&other);
}

// One kind to copy; the name only labels a failure.
struct PayloadCase {
    uint32_t kind;
    const char* name;
};

// Every kind that holds no counted record carries its whole payload, so a
// copy never shows what the destination held before.
TEST(ScriptValue, CopiesCarryTheWholePayload)
{
    // Strings and arrays are left out because copying them counts a reference through the payload,
    // and the payload used here is no real address.
    const PayloadCase cases[] = {
        {KIND_NUMBER, "number"},     {KIND_PTR, "ptr"},   {KIND_VEC3, "vec3"},   {KIND_UNDEFINED, "undefined"},
        {KIND_INT32, "int32"},       {KIND_VEC4, "vec4"}, {KIND_VEC44, "vec44"}, {KIND_INT64, "int64"},
        {KIND_ACCESSOR, "accessor"}, {KIND_NULL, "null"}, {KIND_BOOL, "bool"},   {KIND_ITERATOR, "iterator"},
        {KIND_UNSET, "unset"},
    };
    // Eight different bytes, so a copy of only the lower half would give 0x55667788 and fail.
    const uint64_t payload = 0x1122334455667788ull;
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue source = KindValue(c.kind, payload);
        source.flags = 7;

        ScriptValue constructed(source);
        EXPECT_EQ(constructed.bits, payload);
        EXPECT_EQ(constructed.kind, c.kind);
        EXPECT_EQ(constructed.flags, 7u);

        // The target starts with every payload bit set, so any byte the assignment skips would
        // show up as FF.
        ScriptValue assigned = KindValue(KIND_NUMBER, 0xFFFFFFFFFFFFFFFFull);
        assigned = source;
        EXPECT_EQ(assigned.bits, payload);
        EXPECT_EQ(assigned.kind, c.kind);
        EXPECT_EQ(assigned.flags, 7u);
    }
}

TEST(ScriptValue, CopiesNeverOwnAPointer)
{
    int deletions = 0;
    ScriptValue owner;
    owner.pointee = new CountedPointee(&deletions);
    // The extra bit 1 shows that a copy drops only the ownership bit and keeps the other flags.
    owner.flags = FLAG_OWNS_POINTER | 1;
    owner.kind = KIND_PTR;

    ScriptValue constructed(owner);
    ScriptValue assigned;
    assigned = owner;
    EXPECT_EQ(constructed.flags, 1u);
    EXPECT_EQ(assigned.flags, 1u);
    EXPECT_EQ(constructed.ptr, owner.ptr);

    // The copies go first: had either kept the ownership bit, the pointee would be deleted here
    // and again through the owner.
    ReleaseValue(&constructed);
    ReleaseValue(&assigned);
    EXPECT_EQ(deletions, 0);
    ReleaseValue(&owner);
    EXPECT_EQ(deletions, 1);
}

TEST(ScriptValue, ReleasingAPointerWithoutTheFlagDeletesNothing)
{
    int deletions = 0;
    // Lives on the stack, so a delete through the value would be an error in itself, not just a
    // wrong count.
    CountedPointee pointee(&deletions);
    ScriptValue borrowed;
    borrowed.pointee = &pointee;
    borrowed.kind = KIND_PTR;
    ReleaseValue(&borrowed);
    EXPECT_EQ(deletions, 0);
}

TEST(ScriptValue, StringSetters)
{
    ScriptValue v = NumberValue(1);
    v.flags = 7;
    // Replacing a value this way resets its flags to 0.
    SetStringValue(&v, "abc");
    EXPECT_EQ(v.Kind(), KIND_STRING);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_STREQ(StringValueText(&v), "abc");
    EXPECT_EQ(v.str->Length(), 3);

    // The new text may be the slot's own.
    SetStringValue(&v, StringValueText(&v));
    EXPECT_STREQ(StringValueText(&v), "abc");

    SetStringValue(&v, nullptr);
    // A null text still gets a record, so a non-null record does not promise a non-null text;
    // readers must check both.
    ASSERT_NE(v.str, nullptr);
    EXPECT_EQ(v.str->Text(), nullptr);
    EXPECT_EQ(v.str->Length(), 0);
    EXPECT_EQ(StringValueText(&v), nullptr);

    ScriptString* record = new ScriptString("kept");
    // The slot adds its own reference beside the one from new, which the test keeps.
    SetValueToStringRecord(&v, record);
    EXPECT_EQ(record->RefCount(), 2);
    // Setting the record the slot already holds must leave the count at 2, with the added and
    // dropped references cancelling out.
    SetValueToStringRecord(&v, record);
    EXPECT_EQ(record->RefCount(), 2);
    record->Release();
    EXPECT_STREQ(StringValueText(&v), "kept");
    ReleaseValue(&v);

    ScriptValue fresh;
    fresh.flags = 6;
    MakeStringValue(&fresh, "x");
    // Unlike SetStringValue, MakeStringValue leaves the flags as they were, so callers that need
    // them clear must do it themselves.
    EXPECT_EQ(fresh.flags, 6u);
    EXPECT_STREQ(StringValueText(&fresh), "x");
    ReleaseValue(&fresh);

    ScriptValue number = NumberValue(2);
    // A number is not converted to text; the caller gets null.
    EXPECT_EQ(StringValueText(&number), nullptr);
}

TEST(ScriptValue, KindNames)
{
    const struct {
        uint32_t kind;
        const char* name;
    } cases[] = {
        {KIND_NUMBER, "number"}, {KIND_STRING, "string"}, {KIND_ARRAY, "array"},
        {KIND_PTR, "ptr"},       {KIND_VEC3, "vec3"},     {KIND_UNDEFINED, "undefined"},
        {KIND_OBJECT, "object"}, {KIND_INT32, "int32"},   {KIND_VEC4, "vec4"},
        {KIND_VEC44, "vec44"},   {KIND_INT64, "int64"},   {KIND_ACCESSOR, "accessor"},
        {KIND_NULL, "null"},     {KIND_BOOL, "bool"},     {KIND_ITERATOR, "iterator"},
        {KIND_UNSET, "unknown"}, {15, "unknown"},
    };
    for (const auto& c : cases) {
        // A zero payload means no record behind the string and array kinds, so nothing needs
        // releasing and the name must come from the kind alone.
        ScriptValue v = KindValue(c.kind, 0);
        EXPECT_STREQ(ValueKindName(&v), c.name) << "kind " << c.kind;
    }
}

}  // namespace
