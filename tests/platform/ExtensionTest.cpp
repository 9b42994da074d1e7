// The extension chunk read from a block built here: packages, files and
// functions in their order, the maker's package dropped at preparation,
// names found in the first package that has them, and damaged or oversized
// records refused without a crash.
#include "platform/Extension.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "data/GameDataBlock.h"
#include "platform/Dll.h"
#include "platform/ExtensionClass.h"
#include "vm/Results.h"
#include "vm/ScriptValue.h"

namespace {

// A data block under construction: words, texts of the string table and
// records, every offset counted from the block's start.
class Block {
public:
    // Also the offset at which the next append lands, which is why the writers read it before they
    // grow the block.
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t Word(uint32_t value)
    {
        const uint32_t at = Size();
        // The bytes may move when the vector grows, so callers get an offset back and never a
        // pointer.
        m_bytes.resize(at + 4);
        memcpy(&m_bytes[at], &value, 4);
        return at;
    }
    // Overwrites four bytes that must already be there; the block does not grow.
    void Patch(uint32_t at, uint32_t value) { memcpy(&m_bytes[at], &value, 4); }
    // A text {length, bytes, NUL}: the reference points past the length.
    uint32_t Text(const char* text)
    {
        const uint32_t length = static_cast<uint32_t>(strlen(text));
        Word(length);
        const uint32_t at = Size();
        // The extra byte copies the closing NUL, which the length word does not count.
        m_bytes.insert(m_bytes.end(), text, text + length + 1);
        // Padding keeps the next word on a multiple of four. In an empty block "none.dll" puts its
        // length 8 at offset 0 and its text at 4; the nine bytes end at 13 and are padded to 16.
        while (m_bytes.size() % 4 != 0)
            m_bytes.push_back(0);
        return at;
    }
    void Install()
    {
        // DataFile only borrows the vector's memory. The block has to stay alive while the chunk
        // is read, and Word or Text must not be called after this, since growth could move the
        // bytes.
        DataFile.base = m_bytes.data();
        DataFile.size = Size();
    }

private:
    std::vector<uint8_t> m_bytes;
};

// The argCount may go past 16 on purpose: the record then states the full count but carries only
// 16 kind words.
struct FunctionSpec {
    const char* name;
    int32_t id;
    uint32_t argCount;
};

// A null init is written as offset 0, a file without an init function.
struct FileSpec {
    const char* init;
    std::vector<FunctionSpec> functions;
};

struct PackageSpec {
    const char* name;
    std::vector<FileSpec> files;
};

// Writes the chunk's records after the texts; returns the payload's offset
// and fills its length.
uint32_t WriteChunk(Block* block, const std::vector<PackageSpec>& packages, uint32_t* length)
{
    const uint32_t dll = block->Text("none.dll");
    std::vector<uint32_t> packageRecords;
    // Records refer to each other by offset, so the innermost are written first: functions, then
    // the file that lists them, then the package that lists the files.
    for (const PackageSpec& package : packages) {
        std::vector<uint32_t> fileRecords;
        for (const FileSpec& file : package.files) {
            std::vector<uint32_t> functionRecords;
            for (const FunctionSpec& function : file.functions) {
                // The text goes in before the record starts, because the words of a record must
                // follow one another without a gap.
                const uint32_t name = block->Text(function.name);
                const uint32_t at = block->Word(name);
                block->Word(static_cast<uint32_t>(function.id));
                block->Word(12);
                block->Word(2);
                block->Word(name);
                block->Word(function.argCount);
                // For "wide" the count says 17 while 16 kinds follow, so a reader that trusts the
                // count would run into the next record.
                for (uint32_t m = 0; m < function.argCount && m < 16; ++m)
                    block->Word(2);
                functionRecords.push_back(at);
            }
            const uint32_t init = file.init != nullptr ? block->Text(file.init) : 0;
            const uint32_t at = block->Word(dll);
            block->Word(0);
            block->Word(init);
            block->Word(0);
            block->Word(static_cast<uint32_t>(functionRecords.size()));
            for (uint32_t record : functionRecords)
                block->Word(record);
            fileRecords.push_back(at);
        }
        const uint32_t name = block->Text(package.name);
        const uint32_t at = block->Word(name);
        block->Word(0);
        block->Word(0);
        block->Word(static_cast<uint32_t>(fileRecords.size()));
        for (uint32_t record : fileRecords)
            block->Word(record);
        packageRecords.push_back(at);
    }
    // The payload is just this last table, the package count and one offset for each package.
    // Three packages make it 4 + 3 * 4 = 16 bytes, while the texts and records it points to lie
    // before it, outside that length.
    const uint32_t payload = block->Word(static_cast<uint32_t>(packageRecords.size()));
    for (uint32_t record : packageRecords)
        block->Word(record);
    *length = block->Size() - payload;
    return payload;
}

class ExtensionChunk : public testing::Test {
protected:
    void SetUp() override
    {
        // The console is a global, so the old one is kept for TearDown to put back.
        m_debug = DebugConsole;
        DebugConsole = &m_printed;
        GameData_ClearFailure();
    }
    void TearDown() override
    {
        Extension_Free();
        DLL_Reset();
        DataFile = LoadedBlock();
        GameData_ClearFailure();
        // Restored last, so whatever the calls above print still goes to m_printed.
        DebugConsole = m_debug;
    }

    CaptureConsole m_printed;

private:
    tagIConsole* m_debug = nullptr;
};

// The name "shared" has a different id in each package, 3, 1 and 5, so the id found tells which
// package answered: 3 before preparation, 1 once the first package is gone.
TEST_F(ExtensionChunk, PackagesAreReadInOrderAndTheMakersIsDroppedAtPreparation)
{
    Block block;
    uint32_t length = 0;
    const uint32_t payload = WriteChunk(&block,
                                        {{"NimboGames", {{nullptr, {{"shared", 3, 0}, {"maker_only", 4, 0}}}}},
                                         {"First", {{"first_init", {{"shared", 1, 0}, {"wide", 2, 17}}}}},
                                         {"Second", {{nullptr, {{"shared", 5, 1}}}}}},
                                        &length);
    block.Install();
    ASSERT_TRUE(Extension_Load(payload, length));
    ASSERT_EQ(Extension_PackageCount(), 3);
    const CExtensionPackage* first = Extension_Package(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_name, "First");
    ASSERT_EQ(first->m_files.Count(), 1);
    EXPECT_EQ(first->m_files[0].m_fileName, "none.dll");
    EXPECT_EQ(first->m_files[0].m_initName, "first_init");
    ASSERT_EQ(first->m_files[0].m_functions.Count(), 2);
    EXPECT_EQ(first->m_files[0].m_functions[1].m_argumentCount, 17);
    // Index 16 is the seventeenth argument, for which the record holds no kind word; it still has
    // to read as a number.
    EXPECT_EQ(first->m_files[0].m_functions[1].ArgumentKind(16), EXTENSION_KIND_NUMBER);
    // Before preparation the maker's package is seen too.
    EXPECT_EQ(Extension_FindFunction("shared"), 3);
    EXPECT_EQ(Extension_FindFunction("maker_only"), 4);

    EXPECT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_Package(0), nullptr);
    EXPECT_EQ(Extension_FindFunction("shared"), 1);
    EXPECT_EQ(Extension_FindFunction("maker_only"), -1);
    EXPECT_EQ(Extension_FindFunction("nothing"), -1);
    EXPECT_NE(m_printed.text.find("function wide has too many parameters (limit 16) - has 17"), std::string::npos)
        << m_printed.text;
    // Ids of the kept packages call through (their library is missing: the
    // number 0); ids without a function or above the highest do nothing.
    ScriptValue result;
    // The 42 is a marker: a call that goes through replaces it with 0, and a call that does
    // nothing leaves it.
    Result_SetReal(&result, 42);
    // Id 2 is "wide". Its 17 parameters earn a message, but the id stays known and the call
    // reports true.
    EXPECT_TRUE(Extension_CallFunction(2, 0, nullptr, &result));
    EXPECT_EQ(result.real, 0.0);
    // Ids 3 and 4 belonged to the dropped package, 0 was given to no function, and 6 is one above
    // the highest kept id, 5.
    for (int32_t id : {0, 3, 4, 6, -1, 500000}) {
        Result_SetReal(&result, 42);
        EXPECT_FALSE(Extension_CallFunction(id, 0, nullptr, &result)) << id;
        EXPECT_EQ(result.real, 42.0) << id;
    }
}

TEST_F(ExtensionChunk, DamagedRecordsFailTheLoadWithoutACrash)
{
    struct Case {
        const char* what;
        uint32_t word;  // which word of the last record to spoil
        uint32_t value;
    };
    // Both values are picked to wrap in 32 bits. Four bytes for each of 0x40000000 offsets is
    // exactly 2^32, which becomes 0, and 0xFFFFFF00 plus 256 is 0 as well, so a bounds check done
    // by 32-bit sums would let them pass.
    const Case cases[] = {
        {"package offset past the end", 1, 0xFFFFFF00u},
        {"package count past the end", 0, 0x40000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Block block;
        uint32_t length = 0;
        const uint32_t payload = WriteChunk(&block, {{"Only", {{nullptr, {{"f", 1, 0}}}}}}, &length);
        // Word 0 of the payload is the package count and word 1 the offset of the first package.
        block.Patch(payload + 4 * c.word, c.value);
        block.Install();
        // Cleared for each case, so that the failure seen below comes from this load and not from
        // the one before.
        GameData_ClearFailure();
        EXPECT_FALSE(Extension_Load(payload, length));
        EXPECT_TRUE(GameData_Failed());
        Extension_Free();
    }
    // A function whose id would size the tables past reason is not defined.
    Block block;
    uint32_t length = 0;
    const uint32_t payload =
        WriteChunk(&block, {{"Only", {{nullptr, {{"huge", 0x7FFFFFFF, 0}, {"neg", -5, 0}}}}}}, &length);
    block.Install();
    // Bad ids do not damage the chunk: load and preparation both succeed, and only the function
    // itself is left out, with a message.
    ASSERT_TRUE(Extension_Load(payload, length));
    EXPECT_TRUE(Extension_Prepare());
    EXPECT_NE(m_printed.text.find("huge has the id 2147483647"), std::string::npos) << m_printed.text;
    ScriptValue result;
    Result_SetReal(&result, 42);
    EXPECT_FALSE(Extension_CallFunction(0x7FFFFFFF, 0, nullptr, &result));
}

}  // namespace
