// A loaded game with the real built-in variable table (the runs of this
// layer and below, or the whole table) and the game group's
// built-ins, plus log(text) for the event log; the game runs in its first
// room. TearDown ends the game and clears the error state the tests raise.
#pragma once

#include <string>

#include "instance/EventLogFixture.h"
#include "instance/GlobalVariables.h"
#include "instance/InstanceVariables.h"
#include "physics/PhysicsVariables.h"
#include "instance/RoomVariables.h"
#include "room/BuiltinVariables.h"
#include "room/GameFunctions.h"
#include "room/RoomDataServices.h"
#include "room/RunRoomSwitch.h"
#include "vm/InstanceIdMap.h"
#include "vm/Results.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"

class BuiltinVarsFixture : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        FillRoomDataServices();
        // The game group replaces the fixture's stand-ins of room_goto and
        // instance_destroy.
        BuiltinFunction_FreeAll();
        BuiltinFunction_Register("log", Log1, 1, 0);
        GameFunctions_Register();
        RegisterVariables();
    }

    // The variable table's runs of this layer and those below, in the order
    // of their ids (the whole table, platform/Builtins.cpp, registers the
    // runs of the layers above between them); a test program of a higher
    // layer registers the whole table.
    virtual void RegisterVariables()
    {
        InstanceVariables_Register();
        PhysicsVariables_Register();
        BuiltinVariables_RegisterDisplayAndLayer();
        GlobalVariables_RegisterGame();
        GlobalVariables_RegisterWorkingDirectory();
        RoomVariables_RegisterBeforeSpeed();
        RoomVariables_RegisterAfterSpeed();
        GlobalVariables_RegisterScoreDisplay();
        GlobalVariables_RegisterSystem();
        GlobalVariables_RegisterOs();
    }

    void TearDown() override
    {
        EventLogFixture::TearDown();
        ClearRoomDataServices();
        ErrorAborted = false;
        ErrorOccurred = false;
        RuntimeError_SetLastString(nullptr);
        ExitCode = 0;
    }

    void FreeRunning() override
    {
        Run_EndGame();
        Run_FreePersistentCarryList();
        // A restart goes on counting tile ids; the next test's game starts
        // anew, as a fresh process would.
        Room_StartTileIds();
    }

    void StartGame(const std::string& description)
    {
        LoadGame(description);
        Run_StartGame();
    }

    static double Number(const ScriptValue& value)
    {
        return value.Kind() == KIND_NUMBER || value.Kind() == KIND_BOOL ? value.real : -12345.0;
    }

    // Reads a built-in variable by name on an instance (null: as a global).
    static ScriptValue Read(CInstance* instance, const char* name, int32_t index = ARRAY_NO_INDEX)
    {
        ScriptValue out;
        SetValueUndefined(&out);
        EXPECT_TRUE(Variable_Get(instance, FindBuiltinVariable(name), index, &out)) << name;
        return out;
    }
    static double ReadNumber(CInstance* instance, const char* name, int32_t index = ARRAY_NO_INDEX)
    {
        ScriptValue out = Read(instance, name, index);
        const double number = Number(out);
        ReleaseValue(&out);
        return number;
    }
    static bool Write(CInstance* instance, const char* name, double number, int32_t index = ARRAY_NO_INDEX)
    {
        ScriptValue value;
        value.real = number;
        value.kind = KIND_NUMBER;
        return Variable_Set(instance, FindBuiltinVariable(name), index, &value);
    }
    static bool WriteText(CInstance* instance, const char* name, const char* text)
    {
        ScriptValue value;
        value.kind = KIND_UNDEFINED;
        SetStringValue(&value, text);
        const bool stored = Variable_Set(instance, FindBuiltinVariable(name), ARRAY_NO_INDEX, &value);
        ReleaseValue(&value);
        return stored;
    }
    static std::string ReadText(CInstance* instance, const char* name)
    {
        ScriptValue out = Read(instance, name);
        const char* text = StringValueText(&out);
        std::string copy = text != nullptr ? text : "<not a text>";
        ReleaseValue(&out);
        return copy;
    }

    // Calls a registered built-in with number arguments; the result.
    static double Call(const char* name, std::initializer_list<double> numbers, CInstance* self = nullptr)
    {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        ScriptValue args[8];
        int count = 0;
        for (double number : numbers) {
            args[count].real = number;
            args[count].kind = KIND_NUMBER;
            ++count;
        }
        ScriptValue result;
        Result_SetReal(&result, -999.0);
        BuiltinFunctions[id].routine(&result, self, self, count, args);
        const double number = Number(result);
        ReleaseValue(&result);
        return number;
    }

private:
    static void Log1(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
    {
        if (argCount > 0)
            EventLog().push_back(GetArgString(args, 0));
    }
};
