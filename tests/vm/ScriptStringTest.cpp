// Script strings: records, joining, repeating and the scratch area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ErrorTestSupport.h"
#include "ValueTestHelpers.h"
#include "vm/CodeMain.h"
#include "vm/MemoryManager.h"
#include "vm/ScratchStrings.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

// Checks counted string records, the join and repeat helpers, and the scratch area for short-lived
// texts. A record starts with one reference, and the tests give back what they hold, through
// Release for a bare record and ReleaseValue for one inside a value. Joined text is a plain heap
// block instead, freed with CodeMain_Free. The scratch area is shared by the whole process, so its
// tests rewind it with ScratchStrings_Reset before they compare addresses.
TEST(ScriptString, RecordsCopyTheirTextAndCountFromOne)
{
    char text[] = "hello";
    auto* record = new ScriptString(text);
    text[0] = 'j';
    EXPECT_STREQ(record->Text(), "hello");
    EXPECT_EQ(record->Length(), 5);
    EXPECT_EQ(record->RefCount(), 1);
    record->Release();

    auto* filled = new ScriptString(int32_t{3});
    // Length 3 leaves room for a fourth byte, the terminator, which this copy writes along with
    // the letters.
    memcpy(filled->MutableText(), "xyz", 4);
    EXPECT_STREQ(filled->Text(), "xyz");
    EXPECT_EQ(filled->Length(), 3);
    filled->Release();

    ScriptString::ReleaseCopy(nullptr);
    EXPECT_EQ(VM_StrDup(nullptr), nullptr);
}

TEST(ScriptString, ConcatStrings)
{
    const struct {
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {"ab", "cd", "abcd"},        {"", "cd", "cd"}, {nullptr, "cd", "cd"}, {"ab", nullptr, "ab"},
        {nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        char* joined = ConcatStrings(c.a, c.b);
        if (c.expected == nullptr) {
            EXPECT_EQ(joined, nullptr);
            // There is no block to compare or free when both sides are null.
            continue;
        }
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined, c.expected);
        // Always a new block, even when one side is null.
        EXPECT_NE(joined, c.a);
        EXPECT_NE(joined, c.b);
        CodeMain_Free(joined);
    }
}

TEST(ScriptString, RepeatString)
{
    ScriptValue emptyString;
    emptyString.kind = KIND_STRING;  // a string value without a record
    const struct {
        ScriptValue count;
        const char* text;  // null: the text value is the number 5
        const char* expected;
    } cases[] = {
        {NumberValue(3), "ab", "ababab"}, {NumberValue(0), "ab", ""},       {NumberValue(-2), "ab", ""},
        {NumberValue(3), nullptr, ""},    {NumberValue(2.9), "ab", "abab"}, {KindValue(KIND_INT32, 4), "x", "xxxx"},
        {NumberValue(1), "", ""},
    };
    for (const auto& c : cases) {
        ScriptValue count = c.count;
        // Stale flags in the slot, to show that the string result clears them.
        count.flags = 7;
        ScriptValue text = NumberValue(5);
        if (c.text != nullptr)
            SetStringValue(&text, c.text);
        // The result replaces the count in its own slot. A count of 2.9 is cut to 2 and gives
        // "abab", a negative one gives the empty text, and a text value that is the number 5
        // repeats as empty, not as "555".
        RepeatString(&count, &text);
        ASSERT_EQ(count.Kind(), KIND_STRING);
        EXPECT_EQ(count.flags, 0u);
        EXPECT_STREQ(StringValueText(&count), c.expected);
        EXPECT_EQ(count.str->Length(), static_cast<int32_t>(strlen(c.expected)));
        ReleaseValue(&count);
        ReleaseValue(&text);
    }

    ScriptValue count = NumberValue(2);
    RepeatString(&count, &emptyString);
    EXPECT_STREQ(StringValueText(&count), "");
    ReleaseValue(&count);
}

TEST(ScriptString, RepeatStringCountFromAStringItself)
{
    ScriptValue value;
    MakeStringValue(&value, "2");
    // One slot is both count and text, so both must be read before the result overwrites it: "2"
    // is read as 2 and repeated twice.
    RepeatString(&value, &value);
    EXPECT_STREQ(StringValueText(&value), "22");
    ReleaseValue(&value);
}

TEST(ScriptString, RepeatStringReportsAnUnconvertibleCount)
{
    ErrorGuard errors;
    ScriptValue count = KindValue(KIND_UNDEFINED, 0);
    ScriptValue text;
    MakeStringValue(&text, "ab");
    RepeatString(&count, &text);
    // The failed conversion is reported, yet the call still leaves a valid empty string in the
    // slot.
    EXPECT_EQ(errors.Take(), "I32 argument is undefined");
    EXPECT_STREQ(StringValueText(&count), "");
    ReleaseValue(&count);
    ReleaseValue(&text);
}

TEST(ScriptString, ScratchTextsOfOneCallAreDistinct)
{
    ScratchStrings_Reset();
    char* first = ScratchStrings_Alloc(6);
    char* second = ScratchStrings_Alloc(6);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Either block may come first, but their six bytes must not overlap.
    EXPECT_TRUE(second >= first + 6 || first >= second + 6);
    memcpy(first, "first", 6);
    memcpy(second, "other", 6);
    EXPECT_STREQ(first, "first");

    // A reset rewinds to the start: the same requests get the same places
    // (which block serves first depends on what earlier calls grew).
    EXPECT_NE(ScratchStrings_Reset(), nullptr);
    EXPECT_EQ(ScratchStrings_Alloc(6), first);
    EXPECT_EQ(ScratchStrings_Alloc(6), second);
}

// Texts handed out earlier in the same call stay where they are while the
// area grows, however large the later requests.
TEST(ScriptString, ScratchTextsStayReadableAfterGrowth)
{
    ScratchStrings_Reset();
    std::string expected[40];
    char* texts[40];
    for (int i = 0; i < 40; ++i) {
        // Text 2 is "2" and 74 times 'c', so 76 bytes with the terminator; text 39 needs 1446. The
        // leading index keeps texts apart where the letter repeats, as for 0 and 26.
        expected[i] = std::to_string(i) + std::string(static_cast<size_t>(i * 37), 'a' + i % 26);
        texts[i] = ScratchStrings_Alloc(expected[i].size() + 1);
        memcpy(texts[i], expected[i].c_str(), expected[i].size() + 1);
    }
    // Read back only after all the requests, so a block moved or freed by growth would show here.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(std::string(texts[i]), expected[i]) << "text " << i;

    // After the reset the kept blocks are used again, the first one first.
    char* start = ScratchStrings_Reset();
    EXPECT_EQ(start, texts[0]);
    uint64_t heapBefore = MemoryManager_HeapBytesInUse();
    for (int i = 0; i < 40; ++i)
        ScratchStrings_Alloc(expected[i].size() + 1);
    // Repeating the same sizes in the same order must fit the kept blocks without taking more
    // heap.
    EXPECT_EQ(MemoryManager_HeapBytesInUse(), heapBefore);
}

}  // namespace
