// The game from its own content through the whole program, played into its
// playing room with the player's keys written as a playback file: the
// fixture starts the game, runs it step by step and reads the game's
// instances and variables between steps. Keys go in as a player's would,
// one step's input record at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "platform/IO.h"

class CInstance;

namespace GameKey {
constexpr int Escape = 27;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int C = 67;
constexpr int X
= 88;
}  // namespace GameKey

// The step in which a key released takes the title room to the playing
// room; the game manager, the hero and the first box exist after it.
constexpr int kEnterStep = 3;
// Steps by which the controls box has been paged through and has closed
// (it opens in eleven steps and closes in ten).
constexpr int kCloseTaps[] = {16, 17, 18, 19};
constexpr int kClosedStep = 31;

// The player's input, step by step, written as a playback file.
class InputPlan {
public:
    InputPlan() : m_steps(400) {}
    // Pressed and released between two steps: released, never down.
    void Tap(int step, int key);
    // Down from one step and released in another.
    void Hold(int from, int to, int key);
    // Writes the plan to a new temporary file; its path.
    std::string Write() const;

private:
    std::vector<InputState> m_steps;
};

// A path inside the repository.
std::string RepoPath(const char* relative);

// The active instances of an object and its descendants.
std::vector<CInstance*> InstancesOf(int32_t object);
// The one instance of an object, or null when there is none or several.
CInstance* Only(int32_t object);
double Own(CInstance* instance, int32_t slot);
std::string OwnText(CInstance* instance, int32_t slot);
void SetOwn(CInstance* instance, int32_t slot, double value);

class GamePlay : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the game with the plan's input and runs up to the playing room.
    // The room is not drawn (as draw_enable_drawevent (false) does) unless
    // a test draws it: the game's logic does not depend on drawing, and
    // drawing on the software renderer costs the most of a step.
    void Start();
    // Runs until `steps` steps have run in all.
    void RunTo(int steps);
    int Steps() const { return m_steps; }
    // Pages through the controls box so that it has closed by kClosedStep.
    void CloseControls();
    // Taps X once per page of an open box from a step on; returns the step
    // by which the box has closed. A tap more would talk again.
    int PageThrough(int from, int pages);
    // Puts the player's ship standing on a cell, facing a direction.
    static void Place(CInstance* hero, double x, double y, double orientation);

    GameRun run;
    InputPlan plan;
    std::string playback;
    bool started = false;

private:
    int m_steps = 0;
};
