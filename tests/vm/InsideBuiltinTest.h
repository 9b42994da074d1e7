// A fixture that runs its test as if inside a call of the built-in "abs"
// (two arguments), so the argument getters' complaints name it; the scratch
// area the getters write texts into is rewound after each test.
#pragma once

#include <gtest/gtest.h>

#include "vm/BuiltinFunction.h"
#include "vm/ScratchStrings.h"
#include "vm/VMInterpreter.h"

class InsideBuiltinTest : public ::testing::Test {
protected:
    void SetUp() override { VM_CurrentBuiltin = &m_builtin; }
    void TearDown() override
    {
        VM_CurrentBuiltin = nullptr;
        ScratchStrings_Reset();
    }

    char m_name[4] = "abs";
    BuiltinFunction m_builtin{m_name, nullptr, 2, 0};
};
