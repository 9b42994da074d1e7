// The loaded game with its globals set and a running room, so the game's
// routines create, find and destroy instances through the real built-ins.
// Everything the room holds is deleted in TearDown.
#pragma once

#include <initializer_list>
#include <vector>

#include "game/GameCode.h"
#include "game/GameFixture.h"

class CRoom;

class GameRoom : public GameFixture {
public:
    // A built-in by name through the registry, with no self.
    static GameValue CallBuiltin(const char* name, std::initializer_list<GameValue> args);
    // The live (not destroyed) instances of an object and its descendants,
    // oldest first.
    static std::vector<CInstance*> Instances(int32_t objectIndex);
    // One step event of every live instance of the room.
    static void Step();
    // Steps until no instance of the object is left (at most limit); the
    // number of steps.
    static int StepsUntilGone(int32_t objectIndex, int limit);
    // The instance of an id, or null.
    static CInstance* Find(const ScriptValue& id);
    // The entries of a list, as numbers.
    static std::vector<double> ListValues(const ScriptValue& list);
    // A new list holding the numbers.
    static GameValue NewList(std::initializer_list<double> values);

protected:
    void SetUp() override;
    void TearDown() override;

private:
    CRoom* m_room = nullptr;
};
