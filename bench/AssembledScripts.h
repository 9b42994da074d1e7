// What the interpreter benchmarks share: their programs assembled, bound and
// entered as scripts (entries become scripts in order; local names share one
// numbering; member names take instance-variable ids; function names resolve
// to the entries), and process CPU seconds for the timing.
#pragma once

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "asm/Assembler.h"
#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/Code.h"
#include "vm/Script.h"
#include "vm/VarId.h"

class AssembledScripts : public IAsmResolver {
public:
    // Assembles and binds the source; false (with the error printed) when it
    // does not assemble or link.
    bool Load(const char* source)
    {
        AsmError error;
        if (!Asm_Assemble(source, &m_program, &error) || !Asm_Link(&m_program, this, &error)) {
            fprintf(stderr, "assembly: %s\n", error.text);
            return false;
        }
        Bytecode_SetStringTable(STRINGS_CODE, m_program.strings, m_program.stringCount);
        std::vector<const char*> localNames;
        for (const std::string& name : m_locals)
            localNames.push_back(name.c_str());
        for (int32_t i = 0; i < m_program.entryCount; ++i) {
            const AsmEntry& entry = m_program.entries[i];
            auto* script = new CScript(entry.name);
            script->SetCode(new CCode(-1, entry.name, m_program.code, m_program.length, entry.localCount, entry.argWord,
                                      entry.startOffset));
            Script_Add(script);
            VarId_SetLocalNames(entry.name, localNames.data(), static_cast<int32_t>(localNames.size()));
        }
        return true;
    }

    // The script index of an entry, or -1.
    int32_t Index(const char* entry) const
    {
        for (int32_t i = 0; i < m_program.entryCount; ++i) {
            if (strcmp(m_program.entries[i].name, entry) == 0)
                return i;
        }
        return -1;
    }

    bool ResolveVariable(const AsmReference& reference, int32_t* id) override
    {
        if (reference.target == -9) {
            *id = 100000 + VarId_FindOrAdd(nullptr, reference.name);
            return true;
        }
        for (size_t i = 0; i < m_locals.size(); ++i) {
            if (m_locals[i] == reference.name) {
                *id = 100000 + static_cast<int32_t>(i);
                return true;
            }
        }
        m_locals.push_back(reference.name);
        *id = 100000 + static_cast<int32_t>(m_locals.size() - 1);
        return true;
    }

    bool ResolveFunction(const AsmReference& reference, int32_t* id) override
    {
        const int32_t index = Index(reference.name);
        if (index < 0)
            return false;
        *id = FUNCTION_ID_SCRIPT_BASE + index;
        return true;
    }

private:
    AsmProgram m_program;
    std::vector<std::string> m_locals;
};

inline double CpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
