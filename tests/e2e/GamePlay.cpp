// The game played through the whole program (see GamePlay.h).
#include "e2e/GamePlay.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "datafile/DescriptionText.h"
#include "datafile/GameDescription.h"
#include "data/GameDataFile.h"
#include "draw/GuiSettings.h"
#include "game/GameCode.h"
#include "game/GameTables.h"
#include "instance/Instance.h"
#include "platform/InputRecord.h"
#include "vm/MainLoop.h"
#include "vm/RoomState.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"
#include "vm/With.h"

namespace V = GameVar;

// Steps count from 0 and must stay below the 400 the plan holds. Two taps in one step keep both
// keys' flags, but lastKey names only the later one.
void InputPlan::Tap(int step, int key)
{
    m_steps[step].keyPressed[key] = 1;
    m_steps[step].keyReleased[key] = 1;
    m_steps[step].lastKey = key;
}

// The down range is half open: Hold(31, 32, key) has the key down in step 31 alone and released in
// step 32, so the plan must hold step "to" as well.
void InputPlan::Hold(int from, int to, int key)
{
    for (int step = from; step < to; ++step) {
        m_steps[step].keyDown[key] = 1;
        m_steps[step].currentKey = key;
    }
    m_steps[from].keyPressed[key] = 1;
    m_steps[to].keyReleased[key] = 1;
    m_steps[to].lastKey = key;
}

std::string InputPlan::Write() const
{
    const std::string path = (std::filesystem::temp_directory_path() / "play-XXXXXX").string();
    // mkstemp replaces the X's in place, so it needs a writable copy ending in a null; the
    // finished name is read back from this buffer.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    EXPECT_GE(fd, 0);
    FILE* file = fdopen(fd, "wb");
    std::vector<uint8_t> frame(INPUT_RECORD_FRAME_SIZE);
    for (const InputState& state : m_steps) {
        InputRecord_Encode(state, frame.data());
        fwrite(frame.data(), 1, frame.size(), file);
    }
    fclose(file);
    return name.data();
}

// Cuts the compiled path at its last "/tests/", so /work/tests/e2e/GamePlay.cpp gives /work, even
// when the checkout itself lies under a tests folder.
std::string RepoPath(const char* relative)
{
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/")) + "/" + relative;
}

std::vector<CInstance*> InstancesOf(int32_t object)
{
    std::vector<CInstance*> out;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    WithIterator iterator;
    // Begin already sets self to the first instance, so the loop stores before it advances.
    if (WithIterator_Begin(&iterator, &self, &other, object) > 0) {
        do {
            out.push_back(self);
        } while (WithIterator_Next(&iterator, &self));
    }
    WithIterator_End(&iterator, &self, &other);
    return out;
}

CInstance* Only(int32_t object)
{
    const std::vector<CInstance*> found = InstancesOf(object);
    return found.size() == 1 ? found[0] : nullptr;
}

double Own(CInstance* instance, int32_t slot)
{
    return ValueToReal(instance->SlotRef(slot));
}

std::string OwnText(CInstance* instance, int32_t slot)
{
    const char* text = StringValueText(instance->SlotRef(slot));
    return text != nullptr ? text : "";
}

void SetOwn(CInstance* instance, int32_t slot, double value)
{
    *instance->SlotRef(slot) = Game_Real(value);
}

void GamePlay::SetUp()
{
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseFile(RepoPath("content/farvane.txt").c_str(), &game, &error)) << error.text;
    run.WriteGame(game);
    CompiledCode_SetFill(CompiledCode_FillInterface);
    // Any key released in the title room starts the game.
    plan.Tap(kEnterStep, 'A');
}

void GamePlay::TearDown()
{
    if (started) {
        EXPECT_EQ(run.Finish(), 0);
    }
    if (!playback.empty())
        unlink(playback.c_str());
    CompiledCode_SetFill(nullptr);
    g_GUISettings = GUISettings();
}

void GamePlay::Start()
{
    // The plan is written out here, so keys added after Start never reach the game.
    playback = plan.Write();
    run.Start({"-playback", playback});
    started = true;
    DrawEventsEnabled = false;
    RunTo(kEnterStep + 1);
    ASSERT_EQ(CurrentRoomIndex, 2) << run.Output();
}

// The target is a total, not a distance: after 14 steps, RunTo(31) runs 17 more and leaves step 31
// as the next to run.
void GamePlay::RunTo(int steps)
{
    ASSERT_LE(m_steps, steps);
    ASSERT_EQ(run.Frames(steps - m_steps), steps - m_steps);
    m_steps = steps;
}

void GamePlay::CloseControls()
{
    for (int step : kCloseTaps)
        plan.Tap(step, GameKey::X);
}

// From step 43 with 2 pages it taps in 43 and 44 and returns 56, twelve steps after the last tap,
// the same distance as from the last of kCloseTaps to kClosedStep.
int GamePlay::PageThrough(int from, int pages)
{
    for (int step = from; step < from + pages; ++step)
        plan.Tap(step, GameKey::X);
    return from + pages + 11;
}

// Sets the drawn position along with the cell, so that no glide is left over from where the ship
// stood.
void GamePlay::Place(CInstance* hero, double x, double y, double orientation)
{
    hero->SetPosition(static_cast<float>(x), static_cast<float>(y));
    SetOwn(hero, V::display_x, x);
    SetOwn(hero, V::display_y, y);
    SetOwn(hero, V::orientation, orientation);
}
