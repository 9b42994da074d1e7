// Variable names and ids: both table layouts, the instance-name map and its
// slots beyond the list, members added at run time, local-name lists read
// from file records, the debugger's lookup, and names that share a hash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vm/GC.h"
#include "vm/Hash.h"
#include "vm/ObjectBase.h"
#include "vm/Script.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

// Two names whose MurmurHash3 agrees in the 31 bits the maps keep.
constexpr const char* kCollidingA = "view_x5855";
constexpr const char* kCollidingB = "view_x26124";

// The routine given to the built-ins registered below. The tests look only at names and ids and
// never call it themselves.
bool Dummy(CInstance*, int32_t, ScriptValue*)
{
    return true;
}

// The name tables, the built-ins, the scripts and the global object are shared by the whole
// process, so they are cleared after each test. A test that depends on the table layout sets the
// bytecode version itself, before VarId_Init.
class VarNames : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Two tests turn collection on, which changes where names are looked up. Left on, it would
        // change the results of the tests that follow.
        GC_SetEnabled(false);
        Variables_FreeGlobal();
        BuiltinVariables_Clear();
        Script_FreeAll();
        VarId_FreeTables();
        NBObjectBase::ReleaseFreeList();
    }
};

TEST_F(VarNames, ScopedDefinitionsRoundTripThroughTheirScopes)
{
    VarId_SetBytecodeVersion(15);
    // Room for 3 globals and 2 instance variables, so the global index 2 fits its list while the
    // instance index 3 does not.
    ASSERT_TRUE(VarId_Init(3, 2, 0));
    const struct {
        const char* name;
        int32_t scope;
        int32_t index;
        // The scope used for reading can differ from the one used for defining: -9 and -11 reach
        // the names defined under -1.
        int32_t readScope;
    } cases[] = {
        {"score", -5, 0, -5},
        {"lives", -5, 2, -5},
        {"hp", -1, 0, -1},
        {"speed", -1, 1, -9},
        // Beyond the instance list: the map alone names the slot.
        {"x", -1, 3, -11},
        {"arguments", -1, 10000000, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = VarId_Define(c.name, c.scope, c.index);
        // The id is the index plus 100000, also far outside the list: 10000000 becomes 10100000.
        EXPECT_EQ(id, c.index + 100000);
        EXPECT_STREQ(VarId_GetName("any", c.readScope, id), c.name);
    }
    // Globals and instance variables share ids but not names.
    EXPECT_STREQ(VarId_GetName(nullptr, -5, 100000), "score");
    EXPECT_STREQ(VarId_GetName(nullptr, -1, 100000), "hp");
    // A scope of 100000 or above, here 100005, also reads the instance names.
    EXPECT_STREQ(VarId_GetName(nullptr, 100005, 100001), "speed");
    EXPECT_EQ(VarId_FindInstanceVar("x"), 3);
    EXPECT_EQ(VarId_FindInstanceVar("arguments"), 10000000);
    EXPECT_EQ(VarId_FindInstanceVar("score"), VARID_NONE);
}

TEST_F(VarNames, UnknownIdsAndScopesNameNothing)
{
    VarId_SetBytecodeVersion(15);
    ASSERT_TRUE(VarId_Init(3, 2, 0));
    VarId_Define("score", -5, 0);
    // Globals 0 and 2 of 3 are named. That leaves 1 as a hole inside the list, while id 100003 is
    // the first past its end.
    VarId_Define("lives", -5, 2);
    VarId_Define("hp", -1, 0);
    // One local, so 100000 is its only valid id and 100001 is already past the count.
    VarId_SetLocalNames("scr_move", std::vector<const char*>{"i"}.data(), 1);
    RegisterBuiltinVariable("x", Dummy, nullptr);
    const struct {
        const char* what;
        const char* script;
        int32_t scope;
        // Ids below 100000 are looked up among the built-ins, with a placeholder of their own; the
        // others go by scope and index.
        int32_t id;
        const char* name;
    } cases[] = {
        {"a built-in id", nullptr, -5, 0, "x"},
        {"an id below the user range", nullptr, -5, 99999, "<unknown built-in variable>"},
        {"a negative id", nullptr, -1, -7, "<unknown built-in variable>"},
        {"a global past the count", nullptr, -5, 100003, "<unknown variable>"},
        {"a global item never defined", nullptr, -5, 100001, "<unknown variable>"},
        {"a local of a script without list", "scr_jump", -7, 100000, "<unknown variable>"},
        {"a local past the script's count", "scr_move", -12, 100001, "<unknown variable>"},
        {"a local without a script name", nullptr, -7, 100000, "<unknown variable>"},
        {"an instance slot nobody named", nullptr, -1, 100001, "<unknown variable>"},
        {"the scope of other", nullptr, -2, 100000, "<unknown variable>"},
        {"an object index", nullptr, 4, 100000, "<unknown variable>"},
        {"global or self", nullptr, -6, 100000, "<unknown variable>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* name = VarId_GetName(c.script, c.scope, c.id);
        // A name that cannot be found gives a placeholder text, never null, so a message can print
        // the result as it is.
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name);
    }
    // The same script and list do answer for a valid id, so the failures above come from the ids
    // and names asked for.
    EXPECT_STREQ(VarId_GetName("scr_move", -7, 100000), "i");
}

TEST_F(VarNames, ResolvingByNameFindsGlobalsThenInstanceVariablesThenBuiltIns)
{
    VarId_SetBytecodeVersion(15);
    ASSERT_TRUE(VarId_Init(2, 2, 0));
    RegisterBuiltinVariable("room_speed", Dummy, nullptr);
    VarId_Define("score", -5, 1);
    VarId_Define("hp", -1, 0);
    VarId_Define("both", -5, 0);
    // Global 0 and instance variable 1 share this name. The expected id 100000 therefore shows
    // that the global won; the instance variable would give 100001.
    VarId_Define("both", -1, 1);
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {
        {"score", 100001}, {"hp", 100000}, {"both", 100000}, {"room_speed", 0}, {"nothing", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index of a -6 record is ignored.
        EXPECT_EQ(VarId_Define(c.name, -6, -6), c.id);
    }
    EXPECT_EQ(VarId_FindInstanceVar("nothing"), VARID_NONE);
}

TEST_F(VarNames, DefinitionsFromADamagedFileAreRefused)
{
    VarId_SetBytecodeVersion(15);
    ASSERT_TRUE(VarId_Init(1, 1, 0));
    EXPECT_EQ(VarId_Define(nullptr, -5, 0), VARID_NONE);
    EXPECT_EQ(VarId_Define("a", -5, -1), VARID_NONE);
    EXPECT_EQ(VarId_Define("b", -1, -3), VARID_NONE);
    // Adding 100000 to this index would pass the largest int32: 2147483632 leaves room for only 15
    // more.
    EXPECT_EQ(VarId_Define("c", -5, 0x7FFFFFF0), VARID_NONE);
    // A refused definition must not leave its name behind in the map.
    EXPECT_EQ(VarId_FindInstanceVar("b"), VARID_NONE);
    EXPECT_FALSE(VarId_Init(-1, 4, 0));
    EXPECT_FALSE(VarId_Init(4, -1, 0));
}

TEST_F(VarNames, MembersAddedAtRunTimeTakeTheLowestFreeSlot)
{
    VarId_SetBytecodeVersion(15);
    ASSERT_TRUE(VarId_Init(0, 4, 0));
    VarId_Define("a", -1, 0);
    // Slots 0 and 2 of 4 are taken, which leaves 1 and 3 for names added later.
    VarId_Define("c", -1, 2);
    NBObjectBase* object = NBObjectBase::Alloc(4, KIND_UNSET, false);
    // The rows depend on their order, since each new name takes a slot that the next one can no
    // longer have.
    const struct {
        const char* name;
        int32_t slot;
    } cases[] = {
        {"b", 1},  // the hole the file left
        {"d", 3},  // the last free item of the list
        {"e", 4},  // past the list, which grows
        {"a", 0},  // names entered before keep their slots
        {"b", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VarId_FindOrAdd(object, c.name), c.slot);
        // Find gives the slot without the 100000, while GetName expects the id with it.
        EXPECT_EQ(VarId_Find(object, c.name), c.slot);
        EXPECT_STREQ(VarId_GetName(nullptr, -9, c.slot + 100000), c.name);
    }
    // Find never adds: the name is still missing after being asked for.
    EXPECT_EQ(VarId_Find(object, "never"), VARID_NONE);
    EXPECT_EQ(VarId_FindOrAdd(object, nullptr), VARID_NONE);
    NBObjectBase::Free(object, false);
}

TEST_F(VarNames, TheGlobalObjectsNamesAreGlobalsWhileCollectionIsOff)
{
    VarId_SetBytecodeVersion(15);
    ASSERT_TRUE(VarId_Init(1, 1, 0));
    VarId_Define("score", -5, 0);
    VarId_Define("hp", -1, 0);
    Variables_CreateGlobal(4);
    EXPECT_EQ(VarId_Find(GlobalObject, "score"), 0);
    EXPECT_EQ(VarId_Find(GlobalObject, "hp"), VARID_NONE);
    // The list was made for one global, so this name is added past its end at index 1.
    EXPECT_EQ(VarId_FindOrAdd(GlobalObject, "lives"), 1);
    EXPECT_STREQ(VarId_GetName(nullptr, -5, 100001), "lives");
    EXPECT_EQ(VarId_FindInstanceVar("lives"), VARID_NONE);

    // From here on the same object uses the instance names. "mana" gets slot 1 although global 1
    // is "lives", because the two lists count separately.
    GC_SetEnabled(true);
    EXPECT_EQ(VarId_Find(GlobalObject, "hp"), 0);
    EXPECT_EQ(VarId_FindOrAdd(GlobalObject, "mana"), 1);
    EXPECT_STREQ(VarId_GetName(nullptr, -1, 100001), "mana");
}

TEST_F(VarNames, OlderFilesShareOneTableForGlobalsAndInstanceVariables)
{
    // No VarId_Init here: the single table starts empty and grows with each new name, beginning at
    // 100000.
    VarId_SetBytecodeVersion(14);
    RegisterBuiltinVariable("x", Dummy, nullptr);
    EXPECT_EQ(VarId_FindOrAddGlobal("hp"), 100000);
    EXPECT_EQ(VarId_FindOrAddGlobal("score"), 100001);
    EXPECT_EQ(VarId_FindOrAddGlobal("hp"), 100000);
    // A built-in is found first and takes no entry in the table, which is why "mana" below gets
    // index 2 and not 3.
    EXPECT_EQ(VarId_FindOrAddGlobal("x"), 0);
    EXPECT_EQ(VarId_FindOrAddGlobal(nullptr), VARID_NONE);
    NBObjectBase* object = NBObjectBase::Alloc(2, KIND_UNSET, false);
    // Objects see the same table, but as a slot without the 100000: id 100001 is slot 1.
    EXPECT_EQ(VarId_Find(object, "score"), 1);
    EXPECT_EQ(VarId_FindOrAdd(object, "mana"), 2);
    EXPECT_EQ(VarId_FindOrAddGlobal("mana"), 100002);
    EXPECT_EQ(VarId_FindInstanceVar("hp"), 0);
    // The entry answers whatever the scope.
    for (int32_t scope : {-5, -1, -7, -2, 12}) {
        SCOPED_TRACE(scope);
        EXPECT_STREQ(VarId_GetName("any", scope, 100001), "score");
        // "hp", "score" and "mana" hold 100000 to 100002, so this id is the first one past the
        // table.
        EXPECT_STREQ(VarId_GetName("any", scope, 100003), "<unknown variable>");
    }
    NBObjectBase::Free(object, false);
}

TEST_F(VarNames, TheSingleTableLeavesTheScopedNamesAlone)
{
    // The loader resolves the compiled code's names through the single
    // table even for a newer file; the scoped names stay as the file gave.
    VarId_SetBytecodeVersion(16);
    ASSERT_TRUE(VarId_Init(1, 1, 0));
    VarId_Define("score", -5, 0);
    // The new name gets the same id as the scoped "score", since the single table counts from its
    // own start. Neither may overwrite the other.
    EXPECT_EQ(VarId_FindOrAddGlobal("camera"), 100000);
    EXPECT_STREQ(VarId_GetName(nullptr, -5, 100000), "score");
}

TEST_F(VarNames, InitStartsTheScopedTablesAnew)
{
    VarId_SetBytecodeVersion(15);
    ASSERT_TRUE(VarId_Init(2, 2, 0));
    VarId_Define("score", -5, 0);
    VarId_Define("hp", -1, 0);
    // Index 50 lies beyond the list of 2, so only the map knows it. A second Init that cleared
    // just the lists would leave this name readable.
    VarId_Define("far", -1, 50);
    ASSERT_TRUE(VarId_Init(2, 2, 0));
    EXPECT_STREQ(VarId_GetName(nullptr, -5, 100000), "<unknown variable>");
    EXPECT_STREQ(VarId_GetName(nullptr, -1, 100000), "<unknown variable>");
    EXPECT_STREQ(VarId_GetName(nullptr, -1, 100050), "<unknown variable>");
    EXPECT_EQ(VarId_FindInstanceVar("far"), VARID_NONE);
}

TEST_F(VarNames, RedefiningASlotKeepsEveryNameReadable)
{
    VarId_SetBytecodeVersion(15);
    ASSERT_TRUE(VarId_Init(1, 1, 0));
    VarId_Define("old", -1, 0);
    VarId_Define("new", -1, 0);
    // Slot 0 went from "old" to "new" before "old" moves to 5. The move must not clear slot 0,
    // which by now belongs to the other name.
    VarId_Define("old", -1, 5);
    EXPECT_STREQ(VarId_GetName(nullptr, -1, 100000), "new");
    EXPECT_STREQ(VarId_GetName(nullptr, -1, 100005), "old");
    EXPECT_EQ(VarId_FindInstanceVar("old"), 5);
    EXPECT_EQ(VarId_FindInstanceVar("new"), 0);
}

TEST_F(VarNames, NamesSharingAHashKeepTheirOwnSlots)
{
    // The test proves nothing unless the names really collide, so a change of hash function stops
    // it here.
    ASSERT_EQ(StringHash(kCollidingA) & 0x7FFFFFFF, StringHash(kCollidingB) & 0x7FFFFFFF);
    VarId_SetBytecodeVersion(15);
    ASSERT_TRUE(VarId_Init(0, 4, 0));
    VarId_Define(kCollidingA, -1, 1);
    // Only the other name is in the map, under the same hash. Finding nothing means the texts are
    // compared as well.
    EXPECT_EQ(VarId_FindInstanceVar(kCollidingB), VARID_NONE);
    VarId_Define(kCollidingB, -1, 3);
    EXPECT_EQ(VarId_FindInstanceVar(kCollidingA), 1);
    EXPECT_EQ(VarId_FindInstanceVar(kCollidingB), 3);
}

TEST_F(VarNames, TheDebuggerFindsANameByKind)
{
    VarId_SetBytecodeVersion(15);
    ASSERT_TRUE(VarId_Init(2, 2, 0));
    RegisterBuiltinVariable("image_index", Dummy, nullptr);
    VarId_Define("score", -5, 1);
    VarId_Define("hp", -1, 0);
    // The two have different indices, global 0 and instance variable 1, so the id returned tells
    // which of them was found.
    VarId_Define("shared", -5, 0);
    VarId_Define("shared", -1, 1);
    // "score" is local 1 and also global 1, so both give 100001. The row with kind 2 and no script
    // tells them apart: it finds nothing, although the global exists.
    const char* locals[] = {"i", "score"};
    VarId_SetLocalNames("scr_move", locals, 2);
    const struct {
        const char* name;
        // 0 searches the globals, 1 the instance variables, 2 the locals of the named script, and
        // 3 all of these. The built-in is found under 0 and 2 alike.
        int32_t kind;
        const char* script;
        int32_t id;
    } cases[] = {
        {"image_index", 0, nullptr, 0},
        {"image_index", 2, "scr_move", 0},
        {"score", 0, nullptr, 100001},
        {"score", 1, nullptr, -1},
        {"score", 2, "scr_move", 100001},
        {"score", 2, nullptr, -1},
        {"hp", 1, nullptr, 100000},
        {"hp", 0, nullptr, -1},
        {"i", 3, "scr_move", 100000},
        {"i", 3, "scr_other", -1},
        // Any kind prefers the instance variable to the global.
        {"shared", 3, nullptr, 100001},
        {"shared", 0, nullptr, 100000},
        {"nothing", 3, "scr_move", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(VarId_FindByScope(c.name, c.kind, c.script), c.id);
    }
}

// A data file image with texts at known offsets and the local-name records.
class LocalNameFile {
public:
    // Places a text and returns its offset.
    uint32_t Text(const char* text)
    {
        const uint32_t offset = static_cast<uint32_t>(m_file.size());
        m_file.insert(m_file.end(), text, text + strlen(text) + 1);
        return offset;
    }
    // Writes the lowest byte first on any machine, as the records are read.
    void Word(uint32_t word)
    {
        for (int i = 0; i < 4; ++i)
            m_records.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    // A script is one pair, its local count and the offset of its name, followed by one pair for
    // each local.
    void Pair(uint32_t first, uint32_t second)
    {
        Word(first);
        Word(second);
    }
    // cut shortens only the size passed on. The bytes stay in the vector, so a record can appear
    // to end in the middle of a pair.
    bool Load(int32_t listCount, size_t cut = 0)
    {
        return VarId_LoadLocalNames(listCount, m_records.data(), m_records.size() - cut, m_file.data(), m_file.size());
    }
    // These four bytes push the first text to offset 4, so no text ever has offset 0, which stands
    // for a local without a name.
    std::vector<uint8_t> m_file{'F', 'O', 'R', 'M'};
    std::vector<uint8_t> m_records;
};

TEST_F(VarNames, LocalNamesAreReadFromTheFilesRecords)
{
    LocalNameFile file;
    // The texts follow one another with their terminators: "scr_move" is at 4, "scr_jump" at 4 + 9
    // = 13, "i" at 22 and "dx" at 24.
    const uint32_t move = file.Text("scr_move");
    const uint32_t jump = file.Text("scr_jump");
    const uint32_t i = file.Text("i");
    const uint32_t dx = file.Text("dx");
    file.Pair(2, move);
    file.Pair(0, i);
    // The first word of a local's pair does not decide its place: with 7 here, "dx" is still read
    // as local 1, by its position in the records.
    file.Pair(7, dx);
    file.Pair(1, jump);
    file.Pair(0, 0);  // a local without a name
    // Set before the load to show that loading replaces the earlier lists instead of adding to
    // them.
    VarId_SetLocalNames("scr_stale", std::vector<const char*>{"gone"}.data(), 1);
    ASSERT_TRUE(file.Load(2));
    EXPECT_STREQ(VarId_GetName("scr_move", -7, 100000), "i");
    EXPECT_STREQ(VarId_GetName("scr_move", -12, 100001), "dx");
    EXPECT_STREQ(VarId_GetName("scr_jump", -7, 100000), "<unknown variable>");
    EXPECT_STREQ(VarId_GetName("scr_stale", -7, 100000), "<unknown variable>");
}

TEST_F(VarNames, DamagedLocalNameRecordsAreRefused)
{
    const struct {
        const char* what;
        // With 0xFFFFFFFF, adding the script's own pair to the count in 32 bits would wrap to 0
        // and pass a size check.
        uint32_t count;
        int32_t listCount;
        bool badOffset;
        bool unterminated;
        size_t cut;
    } cases[] = {
        {"more locals than records", 3, 1, false, false, 0},
        {"a local count near 2^32", 0xFFFFFFFF, 1, false, false, 0},
        {"more lists than records", 1, 2, false, false, 0},
        {"records cut inside a pair", 1, 1, false, false, 4},
        {"a name past the file", 1, 1, true, false, 0},
        {"a name without its terminator", 1, 1, false, true, 0},
        {"a negative list count", 1, -1, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalNameFile file;
        const uint32_t script = file.Text("scr_move");
        // The unterminated name begins at the present end of the image and its single letter is
        // added last, so a search for the terminator would run off the end.
        const uint32_t local = c.unterminated ? static_cast<uint32_t>(file.m_file.size()) : file.Text("i");
        if (c.unterminated)
            file.m_file.push_back('i');
        file.Pair(c.count, script);
        // Each case has one script pair and one local pair, 16 bytes in all. A count of 3 or a
        // second list therefore asks for more than there is, and a cut of 4 splits the local's
        // pair.
        file.Pair(0, c.badOffset ? 0x7FFFFFF0 : local);
        EXPECT_FALSE(file.Load(c.listCount, c.cut));
    }
}

TEST_F(VarNames, WithCollectionOnLocalsAreFoundUnderTheCompiledRoutinesName)
{
    Script_Add(new CScript("scr_move"));
    // The list is stored under the script's name with "vtl_Script_" in front, and callers still
    // ask for "scr_move". With collection off the name is used as given and finds no list; with it
    // on the prefixed form is found.
    VarId_SetLocalNames("vtl_Script_scr_move", std::vector<const char*>{"i"}.data(), 1);
    EXPECT_STREQ(VarId_GetName("scr_move", -7, 100000), "<unknown variable>");
    GC_SetEnabled(true);
    EXPECT_STREQ(VarId_GetName("scr_move", -7, 100000), "i");
    EXPECT_STREQ(VarId_GetName("scr_other", -7, 100000), "<unknown variable>");
}

}  // namespace
