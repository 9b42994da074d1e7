// A data file whose every byte the test spells out: the loader's reading of
// the container, the header, the code entry, the variable and function
// chains and the string table is checked against the bytes themselves, not
// against the writer.
#include "LoadTestSupport.h"

#include "console/Console.h"
#include "vm/Bytecode.h"
#include "vm/ScriptArray.h"

namespace {

// The file: GEN8 (format 15), CODE with one entry, VARI with one global
// named twice by the code, FUNC with one call, STRG with three texts.
//
//   offset  what
//   0       "FORM", length 344
//   8       GEN8, 136 bytes: 34 words, room order (word 32) empty
//   152     CODE, 64 bytes: {1, 168}; entry at 168: name 320 "main",
//           length 36, locals 0, bytecode at 180 + 8 = 188, start 0
//   188     push.i 7           C0020000 00000007
//   196     pop.v.i global.score   4525FFFB A0000008   (next occurrence 8 on)
//   204     push.v global.score    C005FFFB A0000000   (last occurrence)
//   212     call.i answer 1        D9020001 00000000   (only occurrence)
//   220     ret.v                  9C050000
//   224     VARI, 32 bytes: {1 global, 0 instance, 0 locals},
//           {332 "score", -5, 0, 2 occurrences, first 196}
//   264     FUNC, 20 bytes: {1}, {344 "answer", 1 occurrence, first 212}, 0 lists
//   292     STRG, 52 bytes: {3, 316, 328, 340}, then the three records
//   352     end
std::vector<uint8_t> HandFile()
{
    FileBytes b;
    b.Tag("FORM").Word(344);
    b.Tag("GEN8").Word(136);
    const uint32_t header[34] = {0x0F00, 0, 0, 100000, 10000000, 7,   0,   0, 0, 0,  // words 0-9: format 15, game id 7
                                 0,      1, 0, 0,      0,        320, 240, 0, 0, 0,  // words 10-19: window 320 × 240
                                 0,      0, 0, 0,      0,        0,   0,   0, 0, 0,  // words 20-29
                                 0,      0, 0, 0};                                   // word 32: no rooms in the order
    for (uint32_t word : header)
        b.Word(word);
    b.Tag("CODE").Word(64);
    b.Word(1).Word(168);
    b.Word(320).Word(36).Word(0).Word(8).Word(0);
    b.Word(0xC0020000).Word(7);
    b.Word(0x4525FFFB).Word(0xA0000008);
    b.Word(0xC005FFFB).Word(0xA0000000);
    b.Word(0xD9020001).Word(0);
    b.Word(0x9C050000);
    b.Tag("VARI").Word(32);
    b.Word(1).Word(0).Word(0);
    b.Word(332).Word(static_cast<uint32_t>(-5)).Word(0).Word(2).Word(196);
    b.Tag("FUNC").Word(20);
    b.Word(1).Word(344).Word(1).Word(212).Word(0);
    b.Tag("STRG").Word(52);
    b.Word(3).Word(316).Word(328).Word(340);
    b.Text("main").Text("score").Text("answer");
    return b.Take();
}

class HandFileTest : public LoadTest {
protected:
    void SetUp() override
    {
        m_file = HandFile();
        ASSERT_EQ(m_file.size(), 352u);
        m_answer = BuiltinFunctionCount;
        BuiltinFunction_Register("answer", AnswerBuiltin, 1, 0);
    }

    int32_t m_answer = -1;
};

TEST_F(HandFileTest, HeaderCodeEntryAndStringsAreReadFromTheirBytes)
{
    ASSERT_TRUE(Load()) << GameData_FailureText();
    EXPECT_EQ(Header.version, 15);
    EXPECT_TRUE(GameData.newCodeLayout);
    EXPECT_EQ(Header.gameIdBlock[0], 7);
    EXPECT_EQ(Header.windowWidth, 320);
    EXPECT_EQ(Header.windowHeight, 240);
    EXPECT_EQ(Header.lastInstanceId, 100000);
    EXPECT_FALSE(g_IsVersion2Runtime);

    ASSERT_EQ(Code_EntryCount(), 1);
    ASSERT_EQ(CodeChunks.entryCount, 1);
    const CodeEntryInfo& entry = CodeChunks.entries[0];
    EXPECT_STREQ(entry.name, "main");
    EXPECT_EQ(entry.bytecode, m_file.data() + 188);
    EXPECT_EQ(entry.length, 36);
    EXPECT_EQ(entry.startOffset, 0);

    EXPECT_STREQ(Bytecode_String(STRINGS_CODE, 0), "main");
    EXPECT_STREQ(Bytecode_String(STRINGS_CODE, 2), "answer");
    EXPECT_EQ(Bytecode_String(STRINGS_CODE, 3), nullptr);
}

TEST_F(HandFileTest, BothOccurrencesOfTheGlobalAndTheCallArePatched)
{
    ASSERT_TRUE(Load()) << GameData_FailureText();
    // Global 0 is id 100000 = 0x186A0; the top four bits of the reference
    // survive, the distance is gone.
    EXPECT_EQ(Word(200), 0xA00186A0u);
    EXPECT_EQ(Word(208), 0xA00186A0u);
    EXPECT_EQ(Word(216), static_cast<uint32_t>(m_answer));
    // The instruction words are untouched.
    EXPECT_EQ(Word(196), 0x4525FFFBu);
    EXPECT_EQ(Word(212), 0xD9020001u);
}

TEST_F(HandFileTest, CodeEntryZeroRunsThroughCodeExecute)
{
    ASSERT_TRUE(Load()) << GameData_FailureText();
    CCode code(0, 0);
    ASSERT_NE(code.buffer, nullptr);
    ScriptValue result;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result, 0));
    ASSERT_EQ(result.Kind(), KIND_NUMBER);
    EXPECT_EQ(result.real, 42.0);
    // The code stored 7 into global 0 on its way.
    ScriptValue global;
    ASSERT_TRUE(Variable_GetGlobal(100000, ARRAY_NO_INDEX, &global));
    ASSERT_EQ(global.Kind(), KIND_NUMBER);
    EXPECT_EQ(global.real, 7.0);
    ReleaseValue(&result);
    ReleaseValue(&global);
}

}  // namespace
