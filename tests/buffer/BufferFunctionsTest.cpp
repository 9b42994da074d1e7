// The buffer built-ins through the registry: the table's indexes, typed
// access, files, and the checks of every index, size, alignment and
// argument count a script passes.
#include "buffer/BufferFunctions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "ds/BuiltinCallSupport.h"
#include "io/SaveArea.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/ValueConvert.h"

namespace {

using ::testing::HasSubstr;

// Registers the built-ins before each test and frees buffers and registry after it. Both are
// global, so a buffer left over would shift the slot numbers that the next test expects.
class BufferBuiltins : public ::testing::Test {
protected:
    void SetUp() override { BufferFunctions_Register(); }
    void TearDown() override
    {
        Buffer_FreeAll();
        BuiltinFunction_FreeAll();
    }
    // Collects the messages the built-ins report. Take hands them over and empties the guard, so
    // each check sees just what came since the one before.
    ErrorGuard errors;
};

// A number result of any numeric kind (reads give int32 and int64 values).
double N(const Value& value)
{
    return ValueToReal(&value.Raw());
}

Value Undefined()
{
    return Value::OfKind(KIND_UNDEFINED, 0);
}

TEST_F(BufferBuiltins, IndexesAreTheLowestFreeSlots)
{
    EXPECT_EQ(CallBuiltin("buffer_create", {16, BUFFER_FIXED, 1}).Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_create", {16, BUFFER_GROW, 1}).Real(), 1);
    // Slot 0 becomes free while slot 1 stays in use, so the next buffer must fill the gap and not
    // be added at the end.
    CallBuiltin("buffer_delete", {0});
    EXPECT_FALSE(Buffer_Get(0));
    EXPECT_EQ(CallBuiltin("buffer_create", {0, BUFFER_WRAP, 1}).Real(), 0) << "size 0 is a buffer too";
    // Slots 0 and 1 are taken, so these thirty buffers fill 2 to 31. The next one gets index 32
    // and makes 33 buffers in total.
    for (int i = 2; i < 32; ++i)
        CallBuiltin("buffer_create", {1, BUFFER_FIXED, 1});
    EXPECT_EQ(CallBuiltin("buffer_create", {1, BUFFER_FAST, 1}).Real(), 32) << "the table grows past 32";
    EXPECT_EQ(Buffer_CountActive(), 33);
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(BufferBuiltins, BadSizesAlignmentsAndKindsAreRefused)
{
    // Each row has one bad argument, and its message is matched as a part, so a row may give just
    // the start of a long text. The size 3e9 is more than an int32 can hold and must be refused
    // rather than cut down to some other number.
    const struct {
        double size, kind, alignment;
        const char* message;
    } cases[] = {
        {-1, BUFFER_FIXED, 1, "buffer_create: Illegal size -1"},
        {3e9, BUFFER_FIXED, 1, "buffer_create: Illegal size"},
        {8, BUFFER_FIXED, 0, "buffer_create: Illegal alignment size 0"},
        {8, BUFFER_FIXED, 1025, "buffer_create: Illegal alignment size 1025"},
        {8, 5, 1,
         "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
         "buffer_vbuffer"},
        {8, -1, 1, "Unknown buffer type"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallBuiltin("buffer_create", {c.size, c.kind, c.alignment}).Real(), -1) << c.message;
        EXPECT_THAT(errors.Take(), HasSubstr(c.message));
    }
    // A refusal must come before a slot is claimed or give the slot back. The next good create
    // getting index 0 confirms it.
    EXPECT_EQ(Buffer_CountActive(), 0) << "no slot is left claimed";
    EXPECT_EQ(CallBuiltin("buffer_create", {8, BUFFER_FIXED, 1}).Real(), 0);
    CallBuiltin("buffer_resize", {0, -4});
    EXPECT_THAT(errors.Take(), HasSubstr("buffer_resize: Illegal size -4"));
    // A refused resize leaves the buffer at its old size.
    EXPECT_EQ(Buffer_Get(0)->Size(), 8);
}

TEST_F(BufferBuiltins, IndexesThatNameNoBufferAreReported)
{
    // Slot 0 holds the one real buffer, so every index in the table below misses it: some lie
    // further on in the table, one is negative, and 99 is far outside.
    CallBuiltin("buffer_create", {8, BUFFER_FIXED, 1});
    const struct {
        const char* name;
        std::vector<Value> args;
        // The number a built-in returns when it gives up early. It isn't the same throughout:
        // writing, seeking and the position and size queries give -1, the others listed here give
        // 0.
        double preset;
    } cases[] = {
        {"buffer_write", {99, BUFFER_U8, 1}, -1},
        {"buffer_read", {-1, BUFFER_U8}, 0},
        {"buffer_seek", {1, 0, 0}, -1},
        {"buffer_tell", {7}, -1},
        {"buffer_get_size", {32}, -1},
        {"buffer_poke", {2, 0, BUFFER_U8, 1}, 0},
        {"buffer_fill", {3, 0, BUFFER_U8, 1, 4}, 0},
        {"buffer_resize", {4, 4}, 0},
        {"buffer_save", {5, "x.bin"}, 0},
        {"buffer_md5", {6, 0, -1}, 0},
        {"buffer_base64_encode", {8, 0, -1}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallBuiltin(c.name, c.args).Real(), c.preset) << c.name;
        // The message must quote the index the script passed, taken here from the row's first
        // argument.
        EXPECT_THAT(errors.Take(),
                    HasSubstr("Illegal Buffer Index " + std::to_string(static_cast<int>(c.args[0].Real()))))
            << c.name;
    }
    // Peek stands outside the table because its early result is undefined, not a number that could
    // be compared with a preset.
    EXPECT_EQ(CallBuiltin("buffer_peek", {9, 0, BUFFER_U8}).Kind(), KIND_UNDEFINED);
    EXPECT_THAT(errors.Take(), HasSubstr("Illegal Buffer Index 9"));
    // Deleting what is not there is silent.
    CallBuiltin("buffer_delete", {5});
    EXPECT_EQ(errors.Take(), "");
}

// Scripts use these calls to find out whether an index is good, so a bad one gets a plain answer
// and reports no error, unlike reads and writes on it.
TEST_F(BufferBuiltins, QueriesAnswerTheirPresetWithoutAComplaint)
{
    CallBuiltin("buffer_create", {8, BUFFER_WRAP, 4});
    EXPECT_EQ(CallBuiltin("buffer_exists", {0}).Real(), 1);
    EXPECT_EQ(CallBuiltin("buffer_exists", {0}).Kind(), KIND_BOOL);
    EXPECT_EQ(CallBuiltin("buffer_exists", {-1}).Real(), 0);
    // An undefined argument counts as no buffer, while the text "0" is converted to a number and
    // finds slot 0.
    EXPECT_EQ(CallBuiltin("buffer_exists", {Undefined()}).Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_exists", {"0"}).Real(), 1);
    EXPECT_EQ(CallBuiltin("buffer_get_type", {0}).Real(), BUFFER_WRAP);
    EXPECT_EQ(CallBuiltin("buffer_get_type", {Undefined()}).Real(), -1);
    EXPECT_EQ(CallBuiltin("buffer_get_alignment", {0}).Real(), 4);
    EXPECT_EQ(CallBuiltin("buffer_get_alignment", {3}).Real(), -1);
    EXPECT_EQ(CallBuiltin("buffer_get_size", {0}).Real(), 8);
    EXPECT_EQ(CallBuiltin("buffer_sizeof", {BUFFER_F64}).Real(), 8);
    // A string has no fixed length, so its size is given as 0.
    EXPECT_EQ(CallBuiltin("buffer_sizeof", {BUFFER_STRING}).Real(), 0);
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(BufferBuiltins, WritesAndReadsThroughTheIndex)
{
    // Alignment 2 shapes the layout: the byte goes to 0, the string skips 1 and takes 2 to 6 with
    // its terminator, leaving the position at 7. The f16 write then aligns to 8 before it is
    // refused.
    const int32_t index = static_cast<int32_t>(CallBuiltin("buffer_create", {1, BUFFER_GROW, 2}).Real());
    EXPECT_EQ(CallBuiltin("buffer_write", {index, BUFFER_U8, 5}).Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_write", {index, BUFFER_STRING, "ship"}).Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_write", {index, BUFFER_F16, 1}).Real(), -1);
    EXPECT_EQ(CallBuiltin("buffer_tell", {index}).Real(), 8) << "the refused f16 still aligned the position";
    EXPECT_EQ(CallBuiltin("buffer_seek", {index, BUFFER_SEEK_START, 0}).Real(), 0);
    // Reads align in the same way as writes, so reading the same types in the same order finds the
    // string at 2 without a seek.
    EXPECT_EQ(N(CallBuiltin("buffer_read", {index, BUFFER_U8})), 5);
    EXPECT_EQ(CallBuiltin("buffer_read", {index, BUFFER_STRING}).Text(), "ship");
    EXPECT_EQ(N(CallBuiltin("buffer_peek", {index, 2, BUFFER_U8})), 's');
    CallBuiltin("buffer_poke", {index, 2, BUFFER_U8, 'c'});
    EXPECT_EQ(N(CallBuiltin("buffer_peek", {index, 2, BUFFER_U8})), 'c');
    // A peek past the end gives undefined and stays silent, while a read past the end returns 0
    // and reports an error.
    EXPECT_EQ(CallBuiltin("buffer_peek", {index, 100, BUFFER_U8}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(errors.Take(), "");

    CallBuiltin("buffer_seek", {index, BUFFER_SEEK_END, 0});
    // The position is at the end, so no byte is left for the four that a u32 needs.
    EXPECT_EQ(N(CallBuiltin("buffer_read", {index, BUFFER_U32})), 0);
    EXPECT_THAT(errors.Take(), HasSubstr("Attempting to read from outside the buffer, returning 0"));
    CallBuiltin("buffer_seek", {index, BUFFER_SEEK_START, 0});
    EXPECT_EQ(N(CallBuiltin("buffer_read", {index, BUFFER_F16})), 0);
    EXPECT_EQ(errors.Take(), "") << "an unreadable code is silent";

    const Value fast = CallBuiltin("buffer_create", {2, BUFFER_FAST, 1});
    // The refusal has its own code: -4 for a u16 on a fast buffer, against -1 for the f16 on the
    // grow buffer above.
    EXPECT_EQ(CallBuiltin("buffer_write", {fast, BUFFER_U16, 1}).Real(), -4);
}

TEST_F(BufferBuiltins, CopyChecksBothIndexes)
{
    CallBuiltin("buffer_create", {4, BUFFER_FIXED, 1});
    CallBuiltin("buffer_create", {4, BUFFER_FIXED, 1});
    CallBuiltin("buffer_fill", {0, 0, BUFFER_U8, 3, 4});
    // The arguments are source, source offset, size, destination and destination offset. Two bytes
    // from offset 1 land on bytes 1 and 2 of the other buffer, so byte 2 becomes 3.
    EXPECT_EQ(CallBuiltin("buffer_copy", {0, 1, 2, 1, 1}).Real(), 0);
    EXPECT_EQ(Buffer_Get(1)->Data()[2], 3);
    // One fault per row: an unknown source, an unknown destination, then one buffer given as both.
    const struct {
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {{7, 0, 1, 1, 0}, "Illegal Source Buffer Index 7"},
        {{0, 0, 1, 8, 0}, "Illegal Destination Buffer Index 8"},
        {{0, 0, 1, 0, 0}, "Source and Destination buffers can't be the same"},
    };
    for (const auto& c : cases) {
        CallBuiltin("buffer_copy", c.args);
        EXPECT_THAT(errors.Take(), HasSubstr(c.message));
    }
}

TEST_F(BufferBuiltins, ABufferInUseIsNotDeleted)
{
    CallBuiltin("buffer_create", {4, BUFFER_FIXED, 1});
    // The count is set by hand to stand for two other users. A delete must leave such a buffer in
    // its slot, and works again once the count is back at 0.
    Buffer_Get(0)->useCount = 2;
    CallBuiltin("buffer_delete", {0});
    EXPECT_THAT(errors.Take(), HasSubstr("Cannot delete buffer, it's in use by 2 others"));
    // This check has to stop the test on failure, because the next line goes through the pointer.
    ASSERT_NE(Buffer_Get(0), nullptr);
    Buffer_Get(0)->useCount = 0;
    CallBuiltin("buffer_delete", {0});
    EXPECT_EQ(Buffer_Get(0), nullptr);
}

TEST_F(BufferBuiltins, CompressionOfNoBufferIsNotFatal)
{
    EXPECT_EQ(CallBuiltin("buffer_compress", {3, 0, -1}).Real(), -1);
    // The failure is reported, yet the script may carry on: the call returns -1 and the abort flag
    // stays clear.
    EXPECT_FALSE(ErrorAborted);
    EXPECT_THAT(errors.Take(), HasSubstr("Error in buffer_compress(): Illegal Buffer Index"));
    EXPECT_EQ(CallBuiltin("buffer_decompress", {3}).Real(), -1);
    EXPECT_THAT(errors.Take(), HasSubstr("Error in buffer_compress(): Illegal Buffer Index"));

    CallBuiltin("buffer_create", {64, BUFFER_FIXED, 1});
    CallBuiltin("buffer_fill", {0, 0, BUFFER_STRING, "abc", 64});
    const Value packed = CallBuiltin("buffer_compress", {0, 0, -1});
    // Results go into new buffers in the lowest free slots: the source is 0, the packed data 1 and
    // the unpacked data 2.
    ASSERT_EQ(packed.Real(), 1);
    const Value unpacked = CallBuiltin("buffer_decompress", {packed});
    ASSERT_EQ(unpacked.Real(), 2);
    // Equal digests over the whole buffers stand in for comparing the contents byte by byte.
    EXPECT_EQ(CallBuiltin("buffer_md5", {2, 0, -1}).Text(), CallBuiltin("buffer_md5", {0, 0, -1}).Text());
    EXPECT_EQ(CallBuiltin("buffer_decompress", {0}).Real(), -1) << "not a zlib stream";
}

TEST_F(BufferBuiltins, Base64TextsMakeBuffers)
{
    const Value index = CallBuiltin("buffer_base64_decode", {"c2hpcA=="});
    ASSERT_EQ(index.Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_read", {0, BUFFER_TEXT}).Text(), "ship");
    // Offset 1 and length 2 select "hi" out of "ship", which encodes to "aGk=".
    EXPECT_EQ(CallBuiltin("buffer_base64_encode", {0, 1, 2}).Text(), "aGk=");
    // Decoding into an existing buffer at offset 3 replaces the "p" with the single decoded byte
    // "A".
    CallBuiltin("buffer_base64_decode_ext", {0, "QQ==", 3});
    EXPECT_EQ(N(CallBuiltin("buffer_peek", {0, 3, BUFFER_U8})), 'A');
    // A length of 0 really means no bytes, so this is the SHA-1 of empty input. It takes -1 to
    // mean the whole buffer.
    EXPECT_EQ(CallBuiltin("buffer_sha1", {0, 0, 0}).Text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST_F(BufferBuiltins, FilesGoThroughTheSaveArea)
{
    // The process id keeps test runs at the same time apart, and the removal below clears what an
    // earlier run with the same id left behind.
    const auto root = std::filesystem::temp_directory_path() / ("buffer_builtins_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    SaveArea_SetRoot(root.c_str());
    CallBuiltin("buffer_create", {0, BUFFER_GROW, 1});
    CallBuiltin("buffer_write", {0, BUFFER_STRING, "fleet"});
    EXPECT_EQ(CallBuiltin("buffer_save", {0, "slot/one.dat"}).Real(), 0);
    EXPECT_TRUE(std::filesystem::exists(root / "slot/one.dat"));
    const Value loaded = CallBuiltin("buffer_load", {"slot/one.dat"});
    ASSERT_EQ(loaded.Real(), 1);
    // The string is saved with its terminator: five letters and a zero byte make 6.
    EXPECT_EQ(CallBuiltin("buffer_get_size", {1}).Real(), 6);
    EXPECT_EQ(CallBuiltin("buffer_read", {1, BUFFER_STRING}).Text(), "fleet");
    // Offset 1 and length 3 save "lee". Loaded at offset 2 of a buffer holding "fleet", it leaves
    // "fl" in front and the terminator behind, which reads as "fllee".
    CallBuiltin("buffer_save_ext", {0, "part.dat", 1, 3});
    CallBuiltin("buffer_load_ext", {1, "part.dat", 2});
    CallBuiltin("buffer_seek", {1, BUFFER_SEEK_START, 0});
    EXPECT_EQ(CallBuiltin("buffer_read", {1, BUFFER_STRING}).Text(), "fllee");
    // The file offset 4, the length 1 and the buffer offset 0 bring the last letter of "fleet" to
    // the front of the buffer.
    CallBuiltin("buffer_load_partial", {1, "slot/one.dat", 4, 1, 0});
    EXPECT_EQ(N(CallBuiltin("buffer_peek", {1, 0, BUFFER_U8})), 't');
    EXPECT_EQ(errors.Take(), "");

    EXPECT_EQ(CallBuiltin("buffer_load", {"missing.dat"}).Real(), -1);
    EXPECT_THAT(errors.Take(), HasSubstr("Cannot load buffer file missing.dat"));
    // A name that climbs out of the save area fails with the same message as a missing file.
    EXPECT_EQ(CallBuiltin("buffer_load", {"../escape.dat"}).Real(), -1);
    EXPECT_THAT(errors.Take(), HasSubstr("Cannot load buffer file ../escape.dat"));
    EXPECT_EQ(Buffer_CountActive(), 2) << "a failed load leaves no buffer";
    SaveArea_SetRoot(nullptr);
    std::filesystem::remove_all(root);
}

// Calls each registered built-in with 0 arguments up to one fewer than it takes, and expects it to
// return quietly without reading the absent ones.
TEST_F(BufferBuiltins, FewerArgumentsThanTakenReadNone)
{
    // The passed values are all 0, so an index among them names this real buffer. A call that
    // ignored its argument count could then do real work on it.
    CallBuiltin("buffer_create", {8, BUFFER_FIXED, 1});
    for (int32_t id = 0; id < BuiltinFunctionCount; ++id) {
        const BuiltinFunction& record = BuiltinFunctions[id];
        for (int32_t count = 0; count < record.argCount; ++count) {
            // Exactly count values: the sanitizer sees any read past them.
            std::vector<Value> args;
            for (int32_t i = 0; i < count; ++i)
                args.emplace_back(0);
            CallBuiltin(record.name, args);
        }
    }
    EXPECT_EQ(errors.Take(), "");
    // Still one buffer: a delete without its index removed nothing, and a create without its full
    // arguments added nothing.
    EXPECT_EQ(Buffer_CountActive(), 1);
}

}  // namespace
