// The code chunks beyond the plain case: the old layouts (inline bytecode in
// the old instruction numbering, 12-byte variable and function records, a
// function chain that runs backwards), the opcode rewrite word by word, and
// the compiled game code's interface record: code objects bound to compiled
// routines, and its name tables resolved.
#include "LoadTestSupport.h"

#include "data/Objects.h"
#include "data/Scripts.h"
#include "vm/Bytecode.h"
#include "vm/Script.h"
#include "vm/ScriptArray.h"

namespace {

// An old-layout file (format 14): the bytecode lies inline in its entry and
// uses the old numbering (pop 0x41, call 0xDA, ret 0x9D); the variable records
// are {name, occurrences, first}; the function chain starts at the second
// call and runs back to the first (distance 0xFFFFFFF8).
//
//   8     GEN8, 136 bytes (format 14, room order at word 32 empty)
//   152   CODE, 60 bytes: {1, 168}; entry 168: name 320, length 44, bytecode 176
//   176   push.i 7           C0020000 00000007
//   184   pop.v.i global     4125FFFB A0000008   next occurrence 8 on
//   192   push.v global      C005FFFB A0000000   last
//   200   call.i answer 1    DA020001 00000000   last
//   208   call.i answer 1    DA020001 FFFFFFF8   first; next is 8 back
//   216   ret.v              9D050000
//   220   VARI, 36 bytes: {332 score, 2, 184}, {356 lives, 0, 0}, {368 level, 0, 0}
//   264   FUNC, 12 bytes: {344 answer, 2, 208}
//   284   STRG, 84 bytes: {5, 316, 328, 340, 352, 364} and the records
//   376   end
std::vector<uint8_t> OldLayoutFile()
{
    FileBytes b;
    b.Tag("FORM").Word(368);
    b.Tag("GEN8").Word(136);
    for (uint32_t i = 0; i < 34; ++i)
        b.Word(i == 0 ? 0x0E00 : i == 11 ? 1 : 0);
    b.Tag("CODE").Word(60);
    b.Word(1).Word(168);
    b.Word(320).Word(44);
    b.Word(0xC0020000).Word(7);
    b.Word(0x4125FFFB).Word(0xA0000008);
    b.Word(0xC005FFFB).Word(0xA0000000);
    b.Word(0xDA020001).Word(0);
    b.Word(0xDA020001).Word(0xFFFFFFF8);
    b.Word(0x9D050000);
    b.Tag("VARI").Word(36);
    b.Word(332).Word(2).Word(184);
    b.Word(356).Word(0).Word(0);
    b.Word(368).Word(0).Word(0);
    b.Tag("FUNC").Word(12);
    b.Word(344).Word(2).Word(208);
    b.Tag("STRG").Word(84);
    b.Word(5).Word(316).Word(328).Word(340).Word(352).Word(364);
    b.Text("main").Text("score").Text("answer").Text("lives").Text("level");
    return b.Take();
}

class OldLayoutTest : public LoadTest {
public:
    void SetUp() override
    {
        m_file = OldLayoutFile();
        ASSERT_EQ(m_file.size(), 376u);
        m_answer = BuiltinFunctionCount;
        BuiltinFunction_Register("answer", AnswerBuiltin, 1, 0);
    }
    int32_t m_answer = -1;
};

TEST_F(OldLayoutTest, OpcodesAreRenumberedAndBothChainsPatched)
{
    ASSERT_TRUE(Load()) << GameData_FailureText();
    EXPECT_FALSE(GameData.newCodeLayout);
    EXPECT_EQ(Word(184), 0x4525FFFBu);
    EXPECT_EQ(Word(200), 0xD9020001u);
    EXPECT_EQ(Word(208), 0xD9020001u);
    EXPECT_EQ(Word(216), 0x9C050000u);
    // The operands are not instructions: the walk stepped over them.
    EXPECT_EQ(Word(180), 7u);
    // The single table gives "score" the first user id.
    EXPECT_EQ(Word(188), 0xA00186A0u);
    EXPECT_EQ(Word(196), 0xA00186A0u);
    EXPECT_EQ(Word(204), static_cast<uint32_t>(m_answer));
    EXPECT_EQ(Word(212), static_cast<uint32_t>(m_answer));

    CCode code(0, 0);
    ScriptValue result;
    Code_Execute(nullptr, nullptr, &code, &result, 0);
    ASSERT_EQ(result.Kind(), KIND_NUMBER);
    EXPECT_EQ(result.real, 77.0);
}

struct Remap {
    const char* name;
    std::vector<uint32_t> before;
    std::vector<uint32_t> after;
};

const Remap kRemaps[] = {
    {"the first and last opcodes stay", {0x00000000, 0x1F000000}, {0x00000000, 0x1F000000}},
    {"arithmetic moves up by four", {0x08220000, 0x10000000}, {0x0C220000, 0x14000000}},
    {"comparisons become set with their kind",
     {0x11220000, 0x13550000, 0x16000000},
     {0x15220100, 0x15550300, 0x15000600}},
    {"the rest moves down by one", {0x17000000, 0xB8000002, 0x9E050000}, {0x16000000, 0xB7000002, 0x9D050000}},
    {"operands are stepped over",
     {0x41050000, 0x13000000, 0xC0000000, 0x08000000, 0x11000000, 0x0E000000},
     {0x45050000, 0x13000000, 0xC0000000, 0x08000000, 0x11000000, 0x12000000}},
    {"an operand cut off by the end stops the walk",
     {0x0E000000, 0xC0000000, 0x0E000000},
     {0x12000000, 0xC0000000, 0x0E000000}},
};

class RemapTest : public testing::TestWithParam<Remap> {};

TEST_P(RemapTest, RewritesEveryInstructionWord)
{
    std::vector<uint32_t> words = GetParam().before;
    Code_RemapOldOpcodes(reinterpret_cast<uint8_t*>(words.data()), static_cast<uint32_t>(4 * words.size()));
    EXPECT_EQ(words, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(OldOpcodes, RemapTest, testing::ValuesIn(kRemaps),
                         [](const testing::TestParamInfo<Remap>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// ---------------------------------------------------------------------------
// The compiled game code

int s_routineRuns = 0;
int s_scriptArguments = -1;
double s_firstArgument = 0.0;

void CompiledEvent(CInstance*, CInstance*)
{
    ++s_routineRuns;
}

void CompiledScript(CInstance*, CInstance*, ScriptValue* result, int argCount, ScriptValue** args)
{
    s_scriptArguments = argCount;
    s_firstArgument = argCount > 0 ? args[0]->real : 0.0;
    ReleaseValue(result);
    result->kind = KIND_NUMBER;
    result->real = 99.0;
}

const CompiledCodeEntry kScriptTable[] = {
    {"vtl_Script_init", CompiledEvent, CompiledScript},
    {"vtl_Script_scr_add", CompiledEvent, CompiledScript},
    {"vtl_Object_obj_create", CompiledEvent, nullptr},
};

class CompiledCodeTest : public LoadTest {
public:
    void SetUp() override
    {
        s_routineRuns = 0;
        s_scriptArguments = -1;
        m_answer = BuiltinFunctionCount;
        BuiltinFunction_Register("answer", AnswerBuiltin, 1, 0);
        Code(&m_game, R"(
.entry Script_init
    push.i 5
    pop.v.i global.score
    exit.i
.entry Script_scr_add
    push.v global.score
    call.i answer 1
    ret.v
.entry Object_obj_create
    exit.i
)");
        Desc_AddScript(&m_game, "scr_add", "Script_scr_add");
        Desc_AddGlobalInit(&m_game, "Script_init");
        Desc_AddEvent(&m_game, Desc_AddObject(&m_game, "obj_a"), DESC_EVENT_CREATE, 0, "Object_obj_create");
    }

    // The interface record as the game's code fills it.
    void Install(CompiledBuiltinName* builtins)
    {
        CompiledInterface = static_cast<CompiledCodeInterface*>(MEM_ALLOC_CLEAR(sizeof(CompiledCodeInterface)));
        CompiledInterface->globalCount = 4;
        CompiledInterface->instanceCount = 4;
        CompiledInterface->codeEntryCount = 3;
        CompiledInterface->variableNames = m_variables;
        CompiledInterface->builtinNames = builtins;
        CompiledInterface->scriptTable = kScriptTable;
    }

    GameDescription m_game;
    CompiledVariableName m_variables[3] = {{"score", -1}, {"lives", -1}, {nullptr, 0}};
    CompiledBuiltinName m_builtins[2] = {{"answer", -7}, {nullptr, 0}};
    int32_t m_answer = -1;
};

TEST_F(CompiledCodeTest, CodeObjectsRunTheCompiledRoutineInsteadOfTheBytecode)
{
    Write(m_game);
    Install(m_builtins);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    ASSERT_TRUE(PrepareGame()) << GameData_FailureText();

    // The global initialisation ran its compiled routine, not the bytecode.
    EXPECT_EQ(s_routineRuns, 1);
    ScriptValue score;
    EXPECT_FALSE(Variable_GetGlobal(100000, ARRAY_NO_INDEX, &score) && score.Kind() == KIND_NUMBER);
    ReleaseValue(&score);

    CCode code(2, 0);
    EXPECT_EQ(code.compiled, &kScriptTable[2]);
    EXPECT_EQ(code.buffer, nullptr);
    ScriptValue result;
    result.kind = KIND_NUMBER;
    result.real = -1.0;
    Code_Execute(nullptr, nullptr, &code, &result, 0);
    EXPECT_EQ(s_routineRuns, 2);
    EXPECT_EQ(result.real, -1.0);

    // A script calls its routine with its arguments.
    EXPECT_EQ(Script_Get(0)->compiled, &kScriptTable[Script_Get(0)->codeIndex]);
    ScriptValue args[2];
    args[0].kind = KIND_NUMBER;
    args[0].real = 4.0;
    args[1].kind = KIND_NUMBER;
    args[1].real = 5.0;
    ScriptArguments record = {2, args};
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, &result, &record));
    EXPECT_EQ(s_scriptArguments, 2);
    EXPECT_EQ(s_firstArgument, 4.0);
    EXPECT_EQ(result.real, 99.0);
    // The call consumed its arguments.
    EXPECT_EQ(args[0].Kind(), KIND_UNDEFINED);

    // The name tables hold ids now.
    EXPECT_EQ(m_builtins[0].index, m_answer);
    EXPECT_EQ(m_variables[0].slot, VarId_FindOrAddGlobal("score"));
    EXPECT_GE(m_variables[1].slot, 100000);
}

// Another game's file: its entries are not the ones the routines were
// compiled for, so binding them by index would run the wrong code.
struct OtherFileCase {
    const char* name;
    const char* lastEntries;  // what follows the two script entries
};

const OtherFileCase kOtherFiles[] = {
    {"AnEntryMore", ".entry Object_obj_create\n exit.i\n.entry Object_obj_step\n exit.i\n"},
    {"AnEntryNamedOtherwise", ".entry obj_create\n exit.i\n"},
};

class OtherFileTest : public CompiledCodeTest, public testing::WithParamInterface<OtherFileCase> {};

TEST_P(OtherFileTest, RunsItsOwnBytecode)
{
    GameDescription other;
    Code(&other, R"(
.entry Script_init
    push.i 5
    pop.v.i global.score
    exit.i
.entry Script_scr_add
    push.v global.score
    call.i answer 1
    ret.v
)");
    Code(&other, GetParam().lastEntries);
    Desc_AddScript(&other, "scr_add", "Script_scr_add");
    Desc_AddGlobalInit(&other, "Script_init");
    // The compiled code's name tables mean nothing to this file: a name the
    // registry lacks does not fail its load.
    CompiledBuiltinName names[] = {{"no_such_function", -7}, {nullptr, 0}};
    Write(other);
    Install(names);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    ASSERT_TRUE(PrepareGame()) << GameData_FailureText();
    EXPECT_FALSE(Code_HasCompiledCode());

    // The global initialisation ran the file's bytecode.
    EXPECT_EQ(s_routineRuns, 0);
    ScriptValue score;
    ASSERT_TRUE(Variable_GetGlobal(VarId_FindOrAddGlobal("score"), ARRAY_NO_INDEX, &score));
    EXPECT_EQ(score.Kind(), KIND_NUMBER);
    EXPECT_EQ(score.real, 5.0);
    ReleaseValue(&score);

    CCode code(2, 0);
    EXPECT_EQ(code.compiled, nullptr);
    ASSERT_NE(code.buffer, nullptr);
    ScriptValue result;
    SetValueUndefined(&result);
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, &result, nullptr));
    EXPECT_EQ(result.Kind(), KIND_NUMBER);
    EXPECT_EQ(result.real, 40.0);
    ReleaseValue(&result);
}

INSTANTIATE_TEST_SUITE_P(CompiledCode, OtherFileTest, testing::ValuesIn(kOtherFiles),
                         [](const testing::TestParamInfo<OtherFileCase>& info) { return info.param.name; });

struct BuiltinNameCase {
    const char* name;
    bool registered;  // also a registry built-in
    bool loads;
};

// "scr_add" is a script of the game: a name the registry lacks must fail the
// load rather than hand the compiled code a script's id as a registry index.
const BuiltinNameCase kBuiltinNames[] = {
    {"answer", true, true},
    {"scr_add", true, true},
    {"scr_add", false, false},
    {"no_such_function", false, false},
};

class BuiltinNameTest : public CompiledCodeTest, public testing::WithParamInterface<BuiltinNameCase> {};

TEST_P(BuiltinNameTest, ResolvesAgainstTheRegistryOnly)
{
    const BuiltinNameCase& c = GetParam();
    int32_t expected = -1;
    if (c.registered && strcmp(c.name, "answer") != 0) {
        expected = BuiltinFunctionCount;
        BuiltinFunction_Register(c.name, AnswerBuiltin, 1, 0);
    } else if (c.registered) {
        expected = m_answer;
    }
    CompiledBuiltinName names[] = {{c.name, -7}, {nullptr, 0}};
    Write(m_game);
    Install(names);
    EXPECT_EQ(Load(), c.loads) << GameData_FailureText();
    if (c.loads) {
        EXPECT_EQ(names[0].index, expected);
    } else {
        EXPECT_EQ(std::string(GameData_FailureText()),
                  std::string("Error on load\nUnable to find function ") + c.name + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(CompiledNames, BuiltinNameTest, testing::ValuesIn(kBuiltinNames),
                         [](const testing::TestParamInfo<BuiltinNameCase>& info) {
                             return std::string(info.param.name) + (info.param.registered ? "_registered" : "_not");
                         });

}  // namespace
