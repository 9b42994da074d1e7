// Calls built-ins of the general groups through the registry by name, as the
// interpreter does (the running built-in is set so complaints name it), and
// makes and reads the values they take and give.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vm/BuiltinFunction.h"
#include "vm/VMInterpreter.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

// A value a test owns; released when it goes.
class Value {
public:
    Value() = default;
    Value(double d)
    {
        m_value.real = d;
        m_value.kind = KIND_NUMBER;
    }
    Value(int d) : Value(static_cast<double>(d)) {}
    Value(const char* text) { MakeStringValue(&m_value, text); }
    Value(const std::string& text) { MakeStringValue(&m_value, text.c_str()); }
    static Value OfKind(uint32_t kind, int64_t bits)
    {
        Value v;
        v.m_value.i64 = bits;
        v.m_value.kind = kind;
        return v;
    }
    Value(const Value& other) { new (&m_value) ScriptValue(other.m_value); }
    Value& operator=(const Value& other)
    {
        m_value = other.m_value;
        return *this;
    }
    ~Value() { ReleaseValue(&m_value); }

    ScriptValue* operator->() { return &m_value; }
    const ScriptValue* operator->() const { return &m_value; }
    ScriptValue& Raw() { return m_value; }
    const ScriptValue& Raw() const { return m_value; }

    uint32_t Kind() const { return m_value.Kind(); }
    double Real() const { return m_value.real; }
    std::string Text() const
    {
        const char* text = StringValueText(&m_value);
        return text != nullptr ? text : "";
    }
    // Element n of row 0 of an array value.
    const ScriptValue& At(int32_t n) const { return m_value.arr->rows[0].values[n]; }
    int32_t Length() const
    {
        return m_value.arr != nullptr && m_value.arr->rowCount > 0 ? m_value.arr->rows[0].length : 0;
    }
    // The numbers of row 0 of an array value.
    std::vector<double> Row() const
    {
        std::vector<double> row;
        for (int32_t i = 0; i < Length(); ++i)
            row.push_back(At(i).real);
        return row;
    }

private:
    ScriptValue m_value;
};

// Calls the built-in with copies of the arguments; the result starts as the
// number 0, as the interpreter presets it.
inline Value CallBuiltin(const char* name, const std::vector<Value>& arguments, CInstance* self = nullptr,
                         CInstance* other = nullptr)
{
    int32_t id = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
    // Names the interpreter handles itself (script_execute without compiled
    // code) resolve past the registry: call the registered record.
    for (int32_t n = 0; id >= BuiltinFunctionCount && n < BuiltinFunctionCount; ++n)
        if (strcmp(BuiltinFunctions[n].name, name) == 0)
            id = n;
    Value result(0.0);
    if (id < 0 || id >= BuiltinFunctionCount)
        return result;
    std::vector<ScriptValue> args;
    args.reserve(arguments.size());
    for (const Value& argument : arguments)
        args.emplace_back(argument.Raw());
    VM_CurrentBuiltin = &BuiltinFunctions[id];
    BuiltinFunctions[id].routine(&result.Raw(), self, other, static_cast<int>(args.size()), args.data());
    VM_CurrentBuiltin = nullptr;
    for (ScriptValue& arg : args)
        ReleaseValue(&arg);
    return result;
}
