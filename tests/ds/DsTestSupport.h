// The data-structure tests' fixture: the ds_* built-ins registered, calls by
// name as the interpreter makes them, values that release themselves, and a
// console that keeps what the release console prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "console/Console.h"
#include "ds/DsContainers.h"
#include "ds/DsFunctions.h"
#include "ds/DsTables.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/VMInterpreter.h"
#include "vm/ScriptValue.h"

// A value a test owns.
class DsVal {
public:
    DsVal() { SetValueUndefined(&m_value); }
    DsVal(double d)
    {
        m_value.real = d;
        m_value.kind = KIND_NUMBER;
    }
    DsVal(int d) : DsVal(static_cast<double>(d)) {}
    DsVal(const char* text) { MakeStringValue(&m_value, text); }
    DsVal(const std::string& text) { MakeStringValue(&m_value, text.c_str()); }
    static DsVal Kind(uint32_t kind, int64_t bits)
    {
        DsVal v;
        v.m_value.i64 = bits;
        v.m_value.kind = kind;
        return v;
    }
    DsVal(const DsVal& other) { new (&m_value) ScriptValue(other.m_value); }
    DsVal& operator=(const DsVal& other)
    {
        m_value = other.m_value;
        return *this;
    }
    ~DsVal() { ReleaseValue(&m_value); }

    ScriptValue* Ptr() { return &m_value; }
    const ScriptValue* Ptr() const { return &m_value; }
    uint32_t KindWord() const { return m_value.kind; }
    uint32_t Kind() const { return m_value.Kind(); }
    double Real() const { return m_value.real; }
    std::string Text() const
    {
        const char* text = StringValueText(&m_value);
        return text != nullptr ? text : "";
    }

private:
    ScriptValue m_value;
};

// A value as a test can tell it apart from any other: kind and payload, or
// the text of a string ("<none>" for a missing one).
inline std::string DsSignature(const ScriptValue* item)
{
    if (item->Kind() == KIND_STRING) {
        const char* text = StringValueText(item);
        return text != nullptr ? "'" + std::string(text) + "'" : "<none>";
    }
    char bits[48];
    snprintf(bits, sizeof bits, "%u:%llx", item->Kind(), static_cast<unsigned long long>(item->i64));
    return bits;
}

// The items of a list of numbers, as reals.
inline std::vector<double> DsListReals(CDS_List& list)
{
    std::vector<double> out;
    for (int32_t i = 0; i < list.Size(); ++i)
        out.push_back(list.GetItem(i)->real);
    return out;
}

// Keeps every line the release console prints while it lives.
class ConsoleCapture : public CaptureConsole {
public:
    ConsoleCapture() : m_previous(ReleaseConsole) { ReleaseConsole = this; }
    ~ConsoleCapture() override { ReleaseConsole = m_previous; }
    std::string Take()
    {
        std::string t = text;
        text.clear();
        return t;
    }

private:
    tagIConsole* m_previous;
};

class DsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DsListFunctions_RegisterCommon();
        DsListFunctions_Register();
        DsMapFunctions_Register();
        DsListFunctions_RegisterPriorities();
        DsGridFunctions_Register();
        DataStructures_RegisterRoots();
        SetReleaseMode(true);
    }
    void TearDown() override
    {
        DataStructures_FreeAll();
        SetReleaseMode(true);
        BuiltinFunction_FreeAll();
    }

    // Calls the built-in with copies of the arguments; the result starts as
    // the real 0, as the interpreter presets it.
    static DsVal Call(const char* name, const std::vector<DsVal>& arguments)
    {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        DsVal result(0.0);
        if (id < 0)
            return result;
        std::vector<ScriptValue> args;
        args.reserve(arguments.size());
        for (const DsVal& argument : arguments)
            args.emplace_back(*argument.Ptr());
        VM_CurrentBuiltin = &BuiltinFunctions[id];
        BuiltinFunctions[id].routine(result.Ptr(), nullptr, nullptr, static_cast<int>(args.size()), args.data());
        VM_CurrentBuiltin = nullptr;
        for (ScriptValue& arg : args)
            ReleaseValue(&arg);
        return result;
    }
    static double Num(const char* name, const std::vector<DsVal>& arguments) { return Call(name, arguments).Real(); }

    ErrorGuard errors;
};
