// The loaded game for the game's tests (see GameFixture.h).
#include "game/GameFixture.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "data/Constants.h"
#include "data/GameDataBlock.h"
#include "data/GameDataFile.h"
#include "datafile/DataFileWriter.h"
#include "datafile/DescriptionText.h"
#include "game/GameCode.h"
#include "game/GameRoutines.h"
#include "game/GameTables.h"
#include "instance/Instance.h"
#include "instance/ObjectLists.h"
#include "platform/Runner.h"
#include "platform/Builtins.h"
#include "room/RoomDataServices.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/VMInterpreter.h"
#include "vm/ObjectBase.h"
#include "vm/RoomState.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

namespace fs = std::filesystem;

// Cuts the compiled path of this source at its last "/tests/" and appends the relative path, so
// the result does not depend on the working directory. The compiler must be given a path that
// contains "/tests/".
std::string RepoPath(const char* relative)
{
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/")) + "/" + relative;
}

// Strings get quotes, so the text "1" and the number 1 differ in the log. %g keeps six significant
// digits: 0.5 stays 0.5, but 1234567 is logged as 1.23457e+06.
std::string ArgText(const ScriptValue* value)
{
    if (value->Kind() == KIND_STRING)
        return std::string("\"") + StringValueText(value) + "\"";
    char text[64];
    snprintf(text, sizeof text, "%g", ValueToReal(value));
    return text;
}

void Recorder(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const char* name = VM_CurrentBuiltin != nullptr ? VM_CurrentBuiltin->name : "?";
    std::string call = std::string(name) + "(";
    for (int i = 0; i < argCount; ++i)
        call += (i > 0 ? ", " : "") + ArgText(&args[i]);
    GameFixture::Calls().push_back(call + ")");
    auto answer = GameFixture::Answers().find(name);
    if (answer != GameFixture::Answers().end())
        answer->second(result, argCount, args);
}

std::vector<std::string> s_standIns;

}  // namespace

// Static inside the function, so Recorder, which has no fixture object, and the tests share one
// log. It outlives a test, hence the clearing in SetUp.
std::vector<std::string>& GameFixture::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::map<std::string, GameFixture::Answer>& GameFixture::Answers()
{
    static std::map<std::string, GameFixture::Answer> answers;
    return answers;
}

bool GameFixture::StandsIn(const char* name)
{
    for (const std::string& standIn : s_standIns)
        if (standIn == name)
            return true;
    return false;
}

// A name that is already registered gets its function replaced, another is added, so a test can
// also stand in for a real builtin.
void GameFixture::StandIn(const char* name)
{
    int32_t id = -1;
    if (BuiltinFunction_FindByName(name, &id))
        BuiltinFunction_Replace(name, Recorder);
    else
        BuiltinFunction_Register(name, Recorder, -1, 0);
    if (!StandsIn(name))
        s_standIns.push_back(name);
}

void GameFixture::SetUp()
{
    Calls().clear();
    Answers().clear();
    s_standIns.clear();
    NewRoom = ROOM_NO_CHANGE;
    std::string pattern = (fs::temp_directory_path() / "game-XXXXXX").string();
    // mkdtemp writes the final name into the pattern itself, which is why it needs the string's
    // own buffer. If it fails, m_dir stays empty and TearDown removes nothing.
    if (mkdtemp(pattern.data()) != nullptr)
        m_dir = pattern;
    Builtins_RegisterVariables();
    Builtins_RegisterFunctions();
    for (int32_t i = 0; GameBuiltinNames[i].name != nullptr; ++i) {
        int32_t id = -1;
        if (!BuiltinFunction_FindByName(GameBuiltinNames[i].name, &id))
            StandIn(GameBuiltinNames[i].name);
    }
    CompiledCode_SetFill(CompiledCode_FillInterface);
}

void GameFixture::TearDown()
{
    // Deletes what NewInstance made before the object lists and game data are freed.
    for (CInstance* instance : m_instances)
        Instance_Delete(instance);
    m_instances.clear();
    ObjectLists_Free();
    FreeGameData();
    ClearRoomDataServices();
    // The name tables as the program starts with them, for the next load.
    for (int32_t i = 0; GameVariableNames[i].name != nullptr; ++i)
        GameVariableNames[i].slot = i < GameVar::Count ? i : -1;
    for (int32_t i = 0; GameBuiltinNames[i].name != nullptr; ++i)
        GameBuiltinNames[i].index = 0;
    CompiledCode_SetFill(nullptr);
    Constants_FreeAll();
    BuiltinFunction_FreeAll();
    Variables_FreeGlobal();
    VarId_FreeTables();
    BuiltinVariables_Clear();
    GameData_ClearFailure();
    NBObjectBase::ReleaseFreeList();
    NewRoom = ROOM_NO_CHANGE;
    CurrentRoomIndex = -1;
    if (!m_dir.empty())
        fs::remove_all(m_dir);
}

// Builds the data file from its text description, writes it to disk and takes it through the
// runtime's own loading steps, so tests see the data as the program would. A failed ASSERT leaves
// this function, not the calling test.
void GameFixture::LoadGame()
{
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseFile(RepoPath("content/farvane.txt").c_str(), &game, &error)) << error.text;
    DataFileImage image;
    ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
    const std::string path = m_dir + "/data.win";
    {
        // The inner block closes the stream, so all bytes are in the file before RunnerLoadGame
        // opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.bytes), image.size);
    }
    DataFile_FreeImage(&image);
    FillRoomDataServices();
    ASSERT_TRUE(RunnerLoadGame(path.c_str())) << GameData_FailureText();
    ASSERT_TRUE(ScanChunks(GameData.block, GameData.size)) << GameData_FailureText();
    ASSERT_TRUE(LoadGameData()) << GameData_FailureText();
    ASSERT_TRUE(PrepareGame()) << GameData_FailureText();
}

void GameFixture::RunInitGame()
{
    GameValue result;
    SetValueUndefined(&result);
    vtl_Script_init_game(nullptr, nullptr, &result, 0, nullptr);
    // Drops any room change the script asked for, so a test starts with none pending.
    NewRoom = ROOM_NO_CHANGE;
}

CInstance* GameFixture::NewInstance(int32_t objectIndex, float x, float y)
{
    // Static, so ids keep rising from one test to the next and are not reused.
    static int32_t s_nextId = 200000;
    CInstance* instance = Instance_Create(x, y, s_nextId++, objectIndex, false);
    m_instances.push_back(instance);
    return instance;
}

double GameFixture::GlobalReal(int32_t slot)
{
    return ValueToReal(GlobalObject->SlotRef(slot));
}

double GameFixture::OwnReal(CInstance* self, int32_t slot)
{
    return ValueToReal(self->SlotRef(slot));
}
