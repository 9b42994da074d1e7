// The game's own data file, built from content/farvane.txt by the writer and
// loaded the way the runner loads it, with the compiled game bound to its
// code entries. The built-in groups that exist are registered for real; a
// name of the game's table that no group registers yet stands in as a
// recorder: it logs "name(arg, ...)" and answers what the test set for it
// (undefined when nothing), so the game's routines can be run and watched
// before every group exists.
//
// Instances made by a test with NewInstance are deleted in TearDown, which
// then frees the loaded data and every registry.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vm/ScriptValue.h"

class CInstance;

class GameFixture : public ::testing::Test {
public:
    using Answer = std::function<void(ScriptValue* result, int argCount, ScriptValue* args)>;

    // The built-ins standing in for missing groups, and what they were asked.
    static std::vector<std::string>& Calls();
    static std::map<std::string, Answer>& Answers();

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes and loads the game; the test fails on an error.
    void LoadGame();
    // The globals as the game's start-up sets them (init_game).
    void RunInitGame();
    // An instance of the object at (x, y), in no room, without events.
    CInstance* NewInstance(int32_t objectIndex, float x = 0, float y = 0);

    // True when the name is a stand-in (no group registered it).
    static bool StandsIn(const char* name);
    // Replaces a registered built-in's routine with a stand-in recorder.
    static void StandIn(const char* name);

    // Global and own variables by slot, as numbers.
    static double GlobalReal(int32_t slot);
    static double OwnReal(CInstance* self, int32_t slot);

private:
    std::string m_dir;
    std::vector<CInstance*> m_instances;
};
