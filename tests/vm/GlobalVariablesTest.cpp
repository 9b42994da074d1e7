// The globals' part of a saved game: values and flag bytes survive a round
// trip, the loaded flags steer reads of global-or-self variables, and a save
// of another shape is refused without reading past the global slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ErrorTestSupport.h"
#include "InterpreterTestSupport.h"
#include "vm/IBuffer.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/ValueSerialise.h"

namespace {

// A growable little-endian buffer with the typed operations a saved game
// uses: s32, f64, u64 and zero-terminated strings.
class TestBuffer : public IBuffer {
public:
    // Returns 0 on success and -1 for a code not handled here or a string write whose value holds
    // no text; a failed write appends nothing. Numbers are converted to the width of the code,
    // whatever kind the value has.
    int Write(int code, const ScriptValue* value) override
    {
        switch (code) {
        case BUFFER_S32:
            return Put(static_cast<uint32_t>(ValueToInt32(value)), 4);
        case BUFFER_F64: {
            const double real = ValueToReal(value);
            // The bit pattern is copied, not the number converted, so fractions such as 2.5 come
            // back exactly.
            uint64_t bits;
            memcpy(&bits, &real, 8);
            return Put(bits, 8);
        }
        case BUFFER_U64:
            return Put(static_cast<uint64_t>(ValueToInt64(value)), 8);
        case BUFFER_STRING: {
            const char* text = StringValueText(value);
            if (text == nullptr)
                return -1;
            // The + 1 stores the terminating zero as well, which Read searches for to find the end
            // of the text.
            bytes.insert(bytes.end(), text, text + strlen(text) + 1);
            return 0;
        }
        default:
            return -1;
        }
    }

    int Read(int code, ScriptValue* out) override
    {
        // The old content is released before anything is read, so a failed read leaves the value
        // undefined instead of stale.
        ReleaseValue(out);
        SetValueUndefined(out);
        // Must start at zero, because Take ORs bytes into it.
        uint64_t bits = 0;
        switch (code) {
        // Narrowing through uint32_t brings the sign back: FF FF FF FF is 4294967295 and then -1.
        case BUFFER_S32:
            if (!Take(4, &bits))
                return -1;
            *out = Number(static_cast<int32_t>(static_cast<uint32_t>(bits)));
            return 0;
        case BUFFER_F64: {
            if (!Take(8, &bits))
                return -1;
            double real;
            memcpy(&real, &bits, 8);
            *out = Number(real);
            return 0;
        }
        case BUFFER_U64:
            if (!Take(8, &bits))
                return -1;
            // Set directly instead of through a double, which cannot hold every 64-bit integer.
            out->i64 = static_cast<int64_t>(bits);
            out->kind = KIND_INT64;
            return 0;
        case BUFFER_STRING: {
            // The search is limited to the bytes left, so text without a terminator fails and
            // leaves position where it was.
            const void* end = memchr(bytes.data() + position, 0, bytes.size() - position);
            if (end == nullptr)
                return -1;
            MakeStringValue(out, reinterpret_cast<const char*>(bytes.data() + position));
            // Moves past the terminator: "Ada" starting at 10 has its zero at 13, so the next read
            // starts at 14.
            position = static_cast<const uint8_t*>(end) - bytes.data() + 1;
            return 0;
        }
        default:
            return -1;
        }
    }

    int64_t BytesLeft() const override { return static_cast<int64_t>(bytes.size() - position); }

    void Int(int32_t value)
    {
        const ScriptValue v = Number(value);
        Write(BUFFER_S32, &v);
    }

    std::vector<uint8_t> bytes;
    // The read cursor only. Writes append to the end of bytes and never move it, so a test can
    // write, read, and set it to 0 to read again.
    size_t position = 0;

private:
    // Appends the lowest size bytes of bits, low byte first: 0x01020304 with size 4 becomes 04 03
    // 02 01.
    int Put(uint64_t bits, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return 0;
    }

    // All or nothing: when fewer than size bytes remain, neither position nor bits changes.
    bool Take(int size, uint64_t* bits)
    {
        if (bytes.size() - position < static_cast<size_t>(size))
            return false;
        for (int i = 0; i < size; ++i)
            *bits |= static_cast<uint64_t>(bytes[position + i]) << (8 * i);
        position += size;
        return true;
    }
};

class SavedGlobals : public VMTest {
protected:
    ScriptValue* Global(int32_t slot) { return GlobalObject->SlotRef(slot); }

    // A save of the right shape for the fixture's globals, all unset, with
    // the given flag words.
    static void SaveWithFlags(TestBuffer* buffer, const std::vector<int32_t>& flags)
    {
        // Layout: the slot count, one kind word per slot, the flag count, then the flags, each
        // four bytes wide.
        buffer->Int(kGlobalSlots);
        for (int32_t i = 0; i < kGlobalSlots; ++i)
            buffer->Int(static_cast<int32_t>(KIND_UNSET));
        buffer->Int(static_cast<int32_t>(flags.size()));
        for (int32_t flag : flags)
            buffer->Int(flag);
    }
};

TEST_F(SavedGlobals, ValuesAndFlagsSurviveARoundTrip)
{
    VariableFlags_Init();
    *Global(0) = Number(2.5);
    SetStringValue(Global(1), "Ada");
    const ScriptValue seven = Number(7);
    SetIndexedValue(Global(2), &seven, 32001);
    // Too large for 32 bits, so a path through s32 would lose it.
    Global(3)->i64 = -5000000000;
    Global(3)->kind = KIND_INT64;
    TestBuffer saved;
    GlobalVariables_Save(&saved);

    // Another state of the same game, then the load.
    Variables_CreateGlobal(kGlobalSlots);
    *Global(0) = Number(-1);
    ErrorGuard errors;
    ASSERT_TRUE(GlobalVariables_Load(&saved));
    EXPECT_FALSE(errors.Occurred());
    // Nothing left over means the load consumed exactly what the save wrote.
    EXPECT_EQ(saved.BytesLeft(), 0);
    EXPECT_EQ(Global(0)->real, 2.5);
    EXPECT_STREQ(StringValueText(Global(1)), "Ada");
    ScriptValue element;
    ASSERT_TRUE(GetIndexedValue(&element, Global(2), 32001));
    EXPECT_EQ(element.real, 7);
    EXPECT_EQ(Global(3)->Kind(), KIND_INT64);
    EXPECT_EQ(Global(3)->i64, -5000000000);
    // A global never set comes back undefined: an unset value read from a
    // file could end the game where it is printed.
    EXPECT_EQ(Global(4)->Kind(), KIND_UNDEFINED);
    EXPECT_EQ(VariableFlags_Get(100000), 0);
}

TEST_F(SavedGlobals, LoadedFlagsAreTruthValuesThatSteerGlobalOrSelfReads)
{
    TestBuffer buffer;
    SaveWithFlags(&buffer, {0, 1, 5, -3});
    ASSERT_TRUE(GlobalVariables_Load(&buffer));
    // Only positive words count as true: 5 becomes 1, while -3 becomes 0.
    const int32_t expected[] = {0, 1, 1, 0};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(VariableFlags_Get(100000 + i), expected[i]) << i;
    EXPECT_EQ(VariableFlags_Get(100004), 0);

    // Variable 100001 now names a global; 100000 stays self's.
    *Global(0) = Number(10);
    *Global(1) = Number(11);
    MakeObject(1, "obj_a");
    CInstance* self = MakeInstance(100001, 1);
    *Instance_Record(self)->SlotRef(0) = Number(20);
    *Instance_Record(self)->SlotRef(1) = Number(21);
    Load(".entry main\n push.v builtin.#100000\n push.v builtin.#100001\n add.v.v\n ret.v\n");
    ScriptValue sum = Run("main", {}, self);
    // 20 is slot 0 of self, whose flag is 0, and 11 is global slot 1, whose flag is 1.
    EXPECT_EQ(sum.real, 20 + 11);

    // A save without flag bytes leaves none.
    TestBuffer none;
    SaveWithFlags(&none, {});
    ASSERT_TRUE(GlobalVariables_Load(&none));
    // This flag was 1 after the first load, so the second load has to clear flags it does not
    // mention.
    EXPECT_EQ(VariableFlags_Get(100001), 0);
}

TEST_F(SavedGlobals, ASaveWithAnotherNumberOfGlobalsIsRefused)
{
    for (int32_t savedCount : {kGlobalSlots - 1, kGlobalSlots + 1, 0, -1}) {
        SCOPED_TRACE(savedCount);
        TestBuffer buffer;
        buffer.Int(savedCount);
        // Enough values follow the count for any of these cases, so the refusal comes from the
        // count and not from running out of data.
        for (int32_t i = 0; i < kGlobalSlots + 1; ++i) {
            const ScriptValue nine = Number(9);
            WriteValueToBuffer(&nine, &buffer);
        }
        *Global(0) = Number(1);
        ErrorGuard errors;
        EXPECT_FALSE(GlobalVariables_Load(&buffer));
        EXPECT_EQ(errors.Take(), "Save game format has changed");
        // Nothing past the count was read, and no global changed.
        EXPECT_EQ(buffer.position, 4u);
        EXPECT_EQ(Global(0)->real, 1);
    }
}

TEST_F(SavedGlobals, ADamagedSaveIsRefused)
{
    // flagCount overwrites the count word that SaveWithFlags wrote, and cut is the number of bytes
    // then dropped from the end. With two flag words and a count of 3, the third read finds no
    // data. A cut of 4 * (kGlobalSlots + 1) leaves only the slot count, and one word more leaves
    // nothing.
    const struct {
        const char* what;
        std::vector<int32_t> flags;
        int32_t flagCount;
        size_t cut;
    } cases[] = {
        {"more flag bytes than the table has", {}, VARIABLE_FLAG_COUNT + 1, 0},
        {"a negative flag count", {}, -1, 0},
        {"flag words cut short", {1, 1}, 3, 0},
        {"no flag count", {}, 0, 4},
        {"a global cut short", {}, 0, 4 * (kGlobalSlots + 1)},
        {"an empty save", {}, 0, 4 * (kGlobalSlots + 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestBuffer buffer;
        SaveWithFlags(&buffer, c.flags);
        // Replace the flag count the helper wrote.
        const size_t countAt = 4 * (kGlobalSlots + 1);
        // The count sits after the slot count and one word per slot. It is patched before the cut,
        // while those bytes still exist.
        for (int i = 0; i < 4; ++i)
            buffer.bytes[countAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.flagCount) >> (8 * i));
        buffer.bytes.resize(buffer.bytes.size() - c.cut);
        ErrorGuard errors;
        EXPECT_FALSE(GlobalVariables_Load(&buffer));
        EXPECT_EQ(errors.Take(), "Save game format has changed");
    }
}

TEST_F(SavedGlobals, WithoutAGlobalObjectTheSaveHoldsNoGlobals)
{
    Variables_FreeGlobal();
    TestBuffer buffer;
    GlobalVariables_Save(&buffer);
    ScriptValue count;
    ASSERT_EQ(buffer.Read(BUFFER_S32, &count), 0);
    EXPECT_EQ(count.real, 0);
    // Rewinds, since the load has to read the count itself. A count of 0 is accepted here because
    // no global object exists; with kGlobalSlots globals it is refused.
    buffer.position = 0;
    EXPECT_TRUE(GlobalVariables_Load(&buffer));
}

}  // namespace
