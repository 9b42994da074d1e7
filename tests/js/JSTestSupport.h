// The object runtime's tests: the interpreter fixture with the runtime
// installed (its services, its prototypes and its internal built-ins), and
// helpers that make values and read them back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../vm/ErrorTestSupport.h"
#include "../vm/InterpreterTestSupport.h"
#include "js/JSException.h"
#include "js/JSInstall.h"
#include "js/JSArrayElements.h"
#include "js/JSCall.h"
#include "js/JSElementStore.h"
#include "js/JSInternalFunctions.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/VMCalls.h"

class JSTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        // New objects are sized for the game's instance variables.
        m_savedInstanceVariableCount = VM_InstanceVariableCount;
        VM_InstanceVariableCount = 16;
        JS_InstallServices();
        JS_RegisterInternalFunctions();
        JS_CreatePrototypes();
    }

    void TearDown() override
    {
        ReleaseValue(&PendingException.value);
        PendingException = PendingExceptionState{};
        PendingException.value = ScriptValue();
        JS_CurrentException = JSExceptionState{};
        JS_ClearPrototypes();
        // Every object the test made goes, with what its members own.
        GC_Shutdown();
        g_JsServices = JsServices{};
        VM_InstanceVariableCount = m_savedInstanceVariableCount;
        VMTest::TearDown();
    }

    // The registry index of a built-in, for sources that call it by id.
    static int32_t BuiltinId(const char* name)
    {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        return id;
    }

    // A source with each "{name}" replaced by the registry index of the
    // internal built-in "@@name@@".
    static std::string WithIds(std::string source)
    {
        for (size_t open = source.find('{'); open != std::string::npos; open = source.find('{', open)) {
            const size_t close = source.find('}', open);
            const std::string name = "@@" + source.substr(open + 1, close - open - 1) + "@@";
            const std::string id = std::to_string(BuiltinId(name.c_str()));
            source.replace(open, close - open + 1, id);
        }
        return source;
    }

    int32_t m_savedInstanceVariableCount = 0;

    // A member of the error object thrown last (with no handler the throw
    // finds none and only keeps its value).
    static std::string ThrownMember(const char* name)
    {
        if (PendingException.value.Kind() != KIND_OBJECT)
            return "<no object thrown>";
        ScriptValue member;
        JS_GetProperty(PendingException.value.obj, &member, name);
        return TextOf(member);
    }

    // Calls the method of the object's chain with this = the object.
    static ScriptValue CallMethod(NBObjectBase* object, const char* name, std::vector<ScriptValue> args = {})
    {
        ScriptValue method;
        JS_Get(object, &method, name);
        ScriptValue result;
        SetValueUndefined(&result);
        EXPECT_TRUE(JS_IsCallable(&method)) << name;
        if (JS_IsCallable(&method))
            JS_CallFunctionObject(object, &result, static_cast<CScriptRef*>(method.obj), static_cast<int>(args.size()),
                                  args.data());
        ReleaseValue(&method);
        return result;
    }

    static ScriptValue Global(const char* name)
    {
        ScriptValue value;
        JS_Get(GlobalObject, &value, name);
        return value;
    }

    // A value as the tables write it: numbers plainly, texts in quotes,
    // arrays in brackets with holes left empty.
    static std::string Show(const ScriptValue& value)
    {
        switch (value.Kind()) {
        case KIND_NUMBER: {
            char text[32];
            snprintf(text, sizeof text, "%g", value.real);
            return text;
        }
        case KIND_STRING:
            return "'" + TextOf(value) + "'";
        case KIND_UNDEFINED:
            return "undefined";
        case KIND_NULL:
            return "null";
        case KIND_BOOL:
            return value.real != 0 ? "true" : "false";
        case KIND_UNSET:
            return "";
        case KIND_OBJECT:
            break;
        default:
            return "?";
        }
        if (!JS_IsArrayObject(value.obj))
            return "object";
        std::string text = "[";
        NBObjectBase* store = JS_ElementStoreOf(value.obj);
        for (int32_t i = 0; i < store->m_slotCount; ++i)
            text += (i > 0 ? "," : "") + Show(store->m_slots[i]);
        return text + "]";
    }

    static NBObjectBase* NewObject()
    {
        ScriptValue value;
        return JS_NewPlainObjectValue(&value);
    }

    static std::string TextOf(const ScriptValue& value)
    {
        const char* text = StringValueText(&value);
        return text != nullptr ? text : "<not a string>";
    }
};

inline ScriptValue Bool(bool truth)
{
    ScriptValue v;
    v.real = truth ? 1.0 : 0.0;
    v.kind = KIND_BOOL;
    return v;
}

inline ScriptValue Undefined()
{
    ScriptValue v;
    SetValueUndefined(&v);
    return v;
}

inline ScriptValue ObjectValue(NBObjectBase* object)
{
    ScriptValue v;
    v.obj = object;
    v.kind = KIND_OBJECT;
    return v;
}
