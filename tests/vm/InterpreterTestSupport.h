// Runs assembled code in the interpreter for the interpreter's tests.
//
// VMTest assembles a source, binds its names (entries become scripts in
// entry order, function names resolve to those scripts or to built-ins
// registered by the test, variables get slots by their scope), and runs
// entries. It also makes objects and instances for the with-blocks and
// targets, and tears every table down afterwards; a string handle left
// alive at the end of a test fails it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asm/Assembler.h"
#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/Code.h"
#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"
#include "vm/InstanceRecord.h"
#include "vm/VMInterpreter.h"
#include "vm/MainLoop.h"
#include "vm/ObjectBase.h"
#include "vm/PendingInstanceList.h"
#include "vm/Script.h"
#include "vm/ScriptString.h"
#include "vm/StringHandles.h"
#include "vm/VarId.h"
#include "vm/Variables.h"
#include "vm/VmServices.h"

// Takes an interpreter test from source text to a checked result. A test registers its built-ins,
// calls Load and then Run, which finds the entry's script and hands its code to RunCode. While
// Load links the program, Resolver turns names into ids and notes new locals and globals in the
// fixture's name lists, where a name's position is its slot. Scripts, globals, objects and
// instances sit in tables outside the fixture, so TearDown has to empty them before the next test.
inline ScriptValue Number(double d)
{
    ScriptValue v;
    v.real = d;
    v.kind = KIND_NUMBER;
    return v;
}

inline ScriptValue Text(const char* text)
{
    ScriptValue v;
    MakeStringValue(&v, text);
    return v;
}

class VMTest : public ::testing::Test {
protected:
    static constexpr int32_t kGlobalSlots = 32;
    static constexpr int32_t kInstanceSlots = 16;

    void SetUp() override { Variables_CreateGlobal(kGlobalSlots); }

    void TearDown() override
    {
        Script_FreeAll();
        Variables_FreeGlobal();
        // Load pointed this table at m_program's strings, which die with the fixture, so the
        // pointer must not outlast the test.
        Bytecode_SetStringTable(STRINGS_CODE, nullptr, 0);
        BuiltinFunction_FreeAll();
        BuiltinVariables_Clear();
        InstanceIdMap_DeleteAll();
        ObjectIndexMap.Clear(HashClearMode::Delete);
        RoomActiveInstances = RoomInstanceList();
        PendingInstanceList().changedObject.Clear();
        PendingInstanceList().reactivated.Clear();
        // Back to the default, so a test may replace this hook without restoring it.
        g_VmServices.processMessages = VmServices().processMessages;
        NBObjectBase::ReleaseFreeList();
        // Counted last, since the tables emptied above may still have held strings.
        EXPECT_EQ(StringHandle_LiveCount(), 0) << "string handles left alive";
    }

    // Assembles and binds the source; each entry becomes a script.
    void Load(const char* source)
    {
        AsmError error;
        // A failed ASSERT returns from Load only; the test body that called it runs on.
        ASSERT_TRUE(Asm_Assemble(source, &m_program, &error)) << error.text;
        Resolver resolver(this);
        ASSERT_TRUE(Asm_Link(&m_program, &resolver, &error)) << error.text;
        Bytecode_SetStringTable(STRINGS_CODE, m_program.strings, m_program.stringCount);
        // Read before the first Script_Add, so it equals the count ResolveFunction used while
        // linking. With 3 scripts already present, entry 1 was linked as 100004 and becomes script
        // 4.
        m_scriptBase = Script_Count();
        std::vector<const char*> localNames;
        for (const std::string& name : m_locals)
            localNames.push_back(name.c_str());
        for (int32_t i = 0; i < m_program.entryCount; ++i) {
            const AsmEntry& entry = m_program.entries[i];
            auto* script = new CScript(entry.name);
            script->SetCode(new CCode(-1, entry.name, m_program.code, m_program.length, entry.localCount, entry.argWord,
                                      entry.startOffset));
            Script_Add(script);
            // Every entry gets the whole list, because locals are numbered across the program: if
            // one entry uses only a and the next only b, b still has slot 1.
            VarId_SetLocalNames(entry.name, localNames.data(), static_cast<int32_t>(localNames.size()));
        }
    }

    CCode* Entry(const char* name)
    {
        for (int32_t i = 0; i < m_program.entryCount; ++i) {
            if (strcmp(m_program.entries[i].name, name) == 0)
                return Script_Get(m_scriptBase + i)->GetCode();
        }
        ADD_FAILURE() << "no entry " << name;
        return nullptr;
    }

    // Runs an entry and returns its result (unset when it left none).
    ScriptValue Run(const char* entry, std::vector<ScriptValue> args = {}, CInstance* self = nullptr,
                    CInstance* other = nullptr)
    {
        ScriptValue result;
        RunCode(Entry(entry), self, other, &result, nullptr, static_cast<int32_t>(args.size()), args.data(), nullptr);
        // The arguments are released here, but the result is not: a string in it is the caller's
        // to release before TearDown counts handles.
        for (ScriptValue& arg : args)
            ReleaseValue(&arg);
        return result;
    }

    // The test's own built-ins register before Load.
    static void Builtin(const char* name, BuiltinRoutine routine) { BuiltinFunction_Register(name, routine, -1, 0); }

    // The parent is kept as an index and looked up only when an instance is made, so parents may
    // be created after their children but must exist before MakeInstance.
    static CObject* MakeObject(int32_t index, const char* name, int32_t parent = -1)
    {
        auto* object = new CObject(index, name);
        object->m_parentIndex = parent;
        ObjectIndexMap.Insert(index, object);
        return object;
    }

    // An active instance in the room, its object's lists and those of the
    // object's ancestors.
    static CInstance* MakeInstance(int32_t id, int32_t objectIndex)
    {
        CInstance* instance = Record_Instance(new InstanceRecord(id, objectIndex, kInstanceSlots));
        InstanceIdMap.Insert(id, Instance_Record(instance));
        RoomActiveInstances.Append(instance);
        CObject* object = ObjectIndexMap_Find(objectIndex);
        if (object != nullptr)
            object->m_instances.Add(instance);
        // The object itself is included. For object 2 with parent 1, an instance joins m_instances
        // of 2 only, but m_withInstances of both 2 and 1. The walk stops at the first index with
        // no object, normally -1, so parents must not form a cycle.
        for (CObject* walk = object; walk != nullptr; walk = ObjectIndexMap_Find(walk->m_parentIndex))
            walk->m_withInstances.Add(instance);
        return instance;
    }

    // The slot of an instance variable name.
    static int32_t InstanceVariable(const char* name) { return VarId_FindOrAdd(nullptr, name) + 100000; }

    AsmProgram m_program;
    int32_t m_scriptBase = 0;
    std::vector<std::string> m_locals;
    std::vector<std::string> m_globals;

private:
    // Built-ins resolve to their table index; scripts and named variables resolve to 100000 plus
    // their index or slot, which keeps the two ranges apart.
    class Resolver : public IAsmResolver {
    public:
        explicit Resolver(VMTest* test) : m_test(test) {}

        bool ResolveVariable(const AsmReference& reference, int32_t* id) override
        {
            const std::string name = reference.name;
            // Both targets draw on one list, so a name used under either gets the same slot.
            if (reference.target == -7 || reference.target == -12) {
                *id = 100000 + SlotIn(m_test->m_locals, name);
                return true;
            }
            if (reference.target == -5) {
                const int32_t slot = SlotIn(m_test->m_globals, name);
                VarId_Define(reference.name, -5, slot);
                *id = 100000 + slot;
                return true;
            }
            if (reference.target == -6) {
                // A name that is no built-in variable falls through and becomes an instance
                // variable, as do all targets not handled above.
                const int32_t builtin = FindBuiltinVariable(reference.name);
                if (builtin >= 0) {
                    *id = builtin;
                    return true;
                }
            }
            *id = InstanceVariable(reference.name);
            return true;
        }

        bool ResolveFunction(const AsmReference& reference, int32_t* id) override
        {
            // Entries are searched first, so an entry hides a built-in of the same name.
            for (int32_t i = 0; i < m_test->m_program.entryCount; ++i) {
                if (strcmp(m_test->m_program.entries[i].name, reference.name) == 0) {
                    *id = 100000 + Script_Count() + i;
                    return true;
                }
            }
            for (int32_t i = 0; i < BuiltinFunctionCount; ++i) {
                if (strcmp(BuiltinFunctions[i].name, reference.name) == 0) {
                    *id = i;
                    return true;
                }
            }
            return false;
        }

    private:
        static int32_t SlotIn(std::vector<std::string>& names, const std::string& name)
        {
            // Names are only ever appended, so a slot once given out stays valid through later
            // loads.
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i] == name)
                    return static_cast<int32_t>(i);
            }
            names.push_back(name);
            return static_cast<int32_t>(names.size() - 1);
        }

        VMTest* m_test;
    };
};
