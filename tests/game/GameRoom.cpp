// The game with a running room (see GameRoom.h).
#include "game/GameRoom.h"

#include <algorithm>

#include "data/Header.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "room/Room.h"
#include "room/RunRoomSwitch.h"
#include "vm/BuiltinFunction.h"
#include "vm/VMCalls.h"
#include "vm/InstanceIdMap.h"
#include "vm/RoomState.h"
#include "vm/ValueConvert.h"

// Sets up a live room around the loaded game and gives tests helpers that act through the
// built-ins, events and instance search the game uses. SetUp loads the data and sets the globals
// before it installs the room in Run_Room; TearDown empties and removes the room before the
// fixture frees the data.
void GameRoom::SetUp()
{
    GameFixture::SetUp();
    LoadGame();
    // Instances made by the game take ids from the header's counter.
    Room_SetLastInstanceId(Header.lastInstanceId);
    RunInitGame();
    m_room = new CRoom();
    Run_Room = m_room;
    CurrentRoomIndex = 2;
}

void GameRoom::TearDown()
{
    // The list head is read again on each pass because the body unlinks it. An instance leaves the
    // list and the id map before it is deleted, so neither is left pointing at freed memory.
    while (CInstance* instance = RoomActiveInstances.first) {
        RoomActiveInstances.Remove(instance);
        InstanceIdMap.Remove(instance->m_id);
        Instance_Delete(instance);
    }
    Run_Room = nullptr;
    delete m_room;
    GameFixture::TearDown();
}

GameValue GameRoom::CallBuiltin(const char* name, std::initializer_list<GameValue> args)
{
    int32_t index = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &index)) << name;
    std::vector<ScriptValue*> pointers;
    for (const GameValue& arg : args)
        pointers.push_back(const_cast<GameValue*>(&arg));
    GameValue result;
    SetValueUndefined(&result);
    // The expectation above does not stop the function, so an unknown name skips the call and
    // returns undefined.
    if (index >= 0)
        VM_CallBuiltin(nullptr, nullptr, &result, static_cast<int32_t>(pointers.size()), index, pointers.data());
    return result;
}

std::vector<CInstance*> GameRoom::Instances(int32_t objectIndex)
{
    std::vector<CInstance*> out;
    Game_With(nullptr, nullptr, objectIndex, [&out](CInstance* self, CInstance*) { out.push_back(self); });
    // Ids come from a rising counter, so sorting by id puts the oldest first.
    std::sort(out.begin(), out.end(), [](CInstance* a, CInstance* b) { return a->m_id < b->m_id; });
    return out;
}

void GameRoom::Step()
{
    PerformEventAll(EV_STEP, EV_STEP_NORMAL);
}

int GameRoom::StepsUntilGone(int32_t objectIndex, int limit)
{
    int steps = 0;
    // A result equal to limit is ambiguous: the last instance may have gone in that very step or
    // may still be there.
    while (!Instances(objectIndex).empty() && steps < limit) {
        Step();
        ++steps;
    }
    return steps;
}

CInstance* GameRoom::Find(const ScriptValue& id)
{
    CInstance* found = nullptr;
    // The id goes where an object index would go; with several matches the last one visited is
    // kept.
    Game_With(nullptr, nullptr, Game_Int(id), [&found](CInstance* self, CInstance*) { found = self; });
    return found;
}

std::vector<double> GameRoom::ListValues(const ScriptValue& list)
{
    std::vector<double> out;
    GameValue size = CallBuiltin("ds_list_size", {GameValue(list)});
    for (int32_t i = 0; i < Game_Int(size); ++i) {
        GameValue value = CallBuiltin("ds_list_find_value", {GameValue(list), Game_Real(i)});
        out.push_back(ValueToReal(&value));
    }
    return out;
}

GameValue GameRoom::NewList(std::initializer_list<double> values)
{
    GameValue list = CallBuiltin("ds_list_create", {});
    for (double value : values)
        CallBuiltin("ds_list_add", {list, Game_Real(value)});
    return list;
}
