// A game for the event tests, described as text and loaded the way the
// runner loads it, with test built-ins: log(text) appends to the event log,
// and event_inherited, event_user, room_goto and instance_destroy reach the
// operations behind them. Events log "<object> <event>" texts so a test
// compares the whole log against the order it expects.
//
// TearDown frees the running instances (by the caller's hook), the loaded
// data and every registry, so each test starts from nothing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Constants.h"
#include "data/GameDataBlock.h"
#include "data/GameDataFile.h"
#include "data/Header.h"
#include "data/RoomTable.h"
#include "datafile/DataFileWriter.h"
#include "datafile/DescriptionText.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "instance/ObjectLists.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/GC.h"
#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"
#include "vm/ObjectBase.h"
#include "vm/RoomState.h"
#include "vm/ValueConvert.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

inline std::vector<std::string>& EventLog()
{
    static std::vector<std::string> log;
    return log;
}

// Assembly of a code entry that logs its text; extra lines run after it.
inline std::string LogEntry(const std::string& entry, const std::string& text, const std::string& after = "")
{
    return ".entry " + entry + "\n    push.s \"" + text + "\"\n    conv.s.v\n    call.i log 1\n    popz.v\n" + after +
           "    exit.i\n";
}
inline std::string CallLine(const char* builtin)
{
    return std::string("    call.i ") + builtin + " 0\n    popz.v\n";
}
inline std::string CallLine(const char* builtin, int argument)
{
    return "    push.i.i " + std::to_string(argument) + "\n    conv.i.v\n    call.i " + builtin + " 1\n    popz.v\n";
}

class EventLogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        EventLog().clear();
        NewRoom = ROOM_NO_CHANGE;
        BuiltinFunction_Register("log", LogBuiltin, 1, 0);
        BuiltinFunction_Register("event_inherited", InheritedBuiltin, 0, 0);
        BuiltinFunction_Register("event_user", UserBuiltin, 1, 0);
        BuiltinFunction_Register("room_goto", RoomGotoBuiltin, 1, 0);
        BuiltinFunction_Register("instance_destroy", DestroyBuiltin, 0, 0);
    }

    void TearDown() override
    {
        FreeRunning();
        ObjectLists_Free();
        FreeGameData();
        EXPECT_EQ(CodeListCount, 0) << "code objects outlived the game";
        Constants_FreeAll();
        BuiltinFunction_FreeAll();
        Variables_FreeGlobal();
        VarId_FreeTables();
        BuiltinVariables_Clear();
        GameData_ClearFailure();
        NBObjectBase::ReleaseFreeList();
        NewRoom = ROOM_NO_CHANGE;
        CurrentRoomIndex = -1;
        EventRecursionDepth = 0;
    }

    // Frees what the test left running (its instances, its rooms).
    virtual void FreeRunning() {}

    // A running room of default settings for the instances a test places.
    void OpenRunningRoom()
    {
        m_room = new RoomSettings();
        Run_Room = Room_OfSettings(m_room);
        CurrentRoomIndex = 0;
    }
    // Deletes the running room's instances, then the room.
    void FreeRunningRoom()
    {
        while (CInstance* instance = RoomActiveInstances.first) {
            RoomActiveInstances.Remove(instance);
            InstanceIdMap.Remove(instance->m_id);
            Instance_Delete(instance);
        }
        Run_Room = nullptr;
        delete m_room;
        m_room = nullptr;
    }

    // Parses, writes and loads the description; the test fails on an error.
    void LoadGame(const std::string& text)
    {
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseText(text.c_str(), &game, &error)) << error.text;
        DataFileImage image;
        ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
        m_file.assign(image.bytes, image.bytes + image.size);
        DataFile_FreeImage(&image);
        const auto size = static_cast<uint32_t>(m_file.size());
        ASSERT_TRUE(ScanChunks(m_file.data(), size) && ProcessChunks(m_file.data(), size)) << GameData_FailureText();
        ASSERT_TRUE(PrepareGame()) << GameData_FailureText();
    }

    static std::vector<std::string> Log() { return EventLog(); }

    std::vector<uint8_t> m_file;
    RoomSettings* m_room = nullptr;

private:
    static void LogBuiltin(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
    {
        if (argCount > 0)
            EventLog().push_back(GetArgString(args, 0));
    }
    static void InheritedBuiltin(ScriptValue*, CInstance* self, CInstance* other, int, ScriptValue*)
    {
        Event_Inherited(self, other);
    }
    static void UserBuiltin(ScriptValue*, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
    {
        if (argCount > 0)
            Event_User(self, other, GetArgInt32(args, 0));
    }
    static void RoomGotoBuiltin(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
    {
        if (argCount > 0)
            NewRoom = GetArgInt32(args, 0);
    }
    static void DestroyBuiltin(ScriptValue*, CInstance* self, CInstance*, int, ScriptValue*)
    {
        CInstance* instance = Instance_FromSelf(self);
        if (instance != nullptr) {
            EventLog().push_back("destroy " + std::to_string(instance->m_id));
            Instance_MarkDestroyed(instance);
        }
    }
};
