// The whole game through the whole program, as a player plays it: the
// title, the controls box, three Fighters recruited from the ship that
// hands them out, the walk to the easy fight, the battle's turns chosen in
// the command menu, the victory, and the map again with the party
// repaired. The input is a playback file written one step ahead of the
// game, each step's keys chosen from what the game shows (a box open, the
// hero standing, the battle's menu up), never from a count of steps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datafile/DescriptionText.h"
#include "datafile/GameDescription.h"
#include "data/GameDataFile.h"
#include "draw/GuiSettings.h"
#include "draw/Surface.h"
#include "e2e/GamePlay.h"
#include "e2e/GameRun.h"
#include "game/GameCode.h"
#include "game/GameTables.h"
#include "instance/Instance.h"
#include "platform/InputRecord.h"
#include "platform/IO.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/RoomState.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/With.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace game_battle_test {

namespace {

namespace V = GameVar;

constexpr int32_t kGameManager = 3;
constexpr int32_t kShip = 4;
constexpr int32_t kHero = 5;
constexpr int32_t kAddFighter = 13;
constexpr int32_t kEasyFight = 21;
constexpr int32_t kTextbox = 25;
constexpr int32_t kBattle = 27;

double Of(double id, int32_t slot)
{
    GameValue value = Game_GetSlotOn(Game_Real(id), slot);
    return ValueToReal(&value);
}

double Global(int32_t slot)
{
    return ValueToReal(&Game_Global(slot));
}

std::vector<double> Party()
{
    std::vector<double> out;
    const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
    CInstance* manager = Only(kGameManager);
    if (manager == nullptr)
        return out;
    GameValue size = Game_Call(manager, manager, GameBuiltin::ds_list_size, {party});
    for (int32_t k = 0; k < Game_Int(size); ++k) {
        GameValue ship = Game_Call(manager, manager, GameBuiltin::ds_list_find_value, {party, Game_Real(k)});
        out.push_back(ValueToReal(&ship));
    }
    return out;
}

// A wall's inner colour as read back (0xBBGGRR).
constexpr uint32_t kWallColour = 0x644E46;

// The frame just drawn, read back, addressed in room pixels.
class Pixels {
public:
    Pixels()
    {
        m_width = g_AppSurface.width;
        m_scale = g_AppSurface.height / 360.0;
        m_pixels = Surface_GrabRect(g_AppSurface.id, 0, 0, m_width, g_AppSurface.height);
        EXPECT_NE(m_pixels, nullptr);
    }
    ~Pixels() { MemFree(m_pixels); }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    uint32_t At(double x, double y) const
    {
        if (m_pixels == nullptr)
            return 0xFFFFFFFFu;
        const size_t px = static_cast<size_t>(x * m_scale);
        const size_t py = static_cast<size_t>(y * m_scale);
        return m_pixels[py * static_cast<size_t>(m_width) + px] & 0xFFFFFF;
    }

private:
    uint32_t* m_pixels = nullptr;
    int m_width = 0;
    double m_scale = 1;
};

class GameBattle : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseFile(RepoPath("content/farvane.txt").c_str(), &game, &error)) << error.text;
        run.WriteGame(game);
        CompiledCode_SetFill(CompiledCode_FillInterface);
        const std::string path = (std::filesystem::temp_directory_path() / "battle-XXXXXX").string();
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        ASSERT_GE(fd, 0);
        playback = name.data();
        input = fdopen(fd, "wb");
        ASSERT_NE(input, nullptr);
    }
    void TearDown() override
    {
        if (started) {
            EXPECT_EQ(run.Finish(), 0);
        }
        if (input != nullptr)
            fclose(input);
        if (!playback.empty())
            unlink(playback.c_str());
        CompiledCode_SetFill(nullptr);
        g_GUISettings = GUISettings();
    }

    // One step with the given input, its frame written just before the
    // game reads it.
    void Step(const InputState& state)
    {
        std::vector<uint8_t> frame(INPUT_RECORD_FRAME_SIZE);
        InputRecord_Encode(state, frame.data());
        ASSERT_EQ(fwrite(frame.data(), 1, frame.size(), input), frame.size());
        fflush(input);
        if (drawEvery > 0)
            DrawEventsEnabled = steps % drawEvery == 0;
        ASSERT_EQ(run.Frames(1), 1);
        ++steps;
    }
    void Idle() { Step(InputState{}); }
    // A key pressed and released between two steps (confirm and cancel
    // act on the release).
    void Tap(int key)
    {
        InputState state{};
        state.keyPressed[key] = 1;
        state.keyReleased[key] = 1;
        state.lastKey = key;
        Step(state);
        Idle();
    }
    // A direction held for one step, then let go.
    void Push(int key)
    {
        InputState state{};
        state.keyDown[key] = 1;
        state.keyPressed[key] = 1;
        state.currentKey = key;
        Step(state);
        InputState release{};
        release.keyReleased[key] = 1;
        release.lastKey = key;
        Step(release);
    }
    // Idles until the condition holds, failing after limit steps.
    bool WaitFor(const std::function<bool()>& done, int limit, const char* what)
    {
        for (int k = 0; k < limit && !done(); ++k)
            Idle();
        EXPECT_TRUE(done()) << what << " (step " << steps << ")";
        return done();
    }
    // The glide ends within the game's comparison epsilon of the cell.
    bool Standing(CInstance* hero)
    {
        return std::abs(Own(hero, V::display_x) - hero->m_x) <= 1e-10 &&
               std::abs(Own(hero, V::display_y) - hero->m_y) <= 1e-10;
    }
    // Pages through the open box with X until it has gone and the world
    // moves again.
    void ReadBox()
    {
        ASSERT_TRUE(WaitFor([] { return Only(kTextbox) != nullptr; }, 20, "a box opens"));
        for (int k = 0; k < 40 && Only(kTextbox) != nullptr; ++k) {
            CInstance* box = Only(kTextbox);
            if (Own(box, V::appear) == 0 && Own(box, V::disappear) == 0)
                Tap(GameKey::X);
            else
                Idle();
        }
        ASSERT_TRUE(
            WaitFor([] { return Only(kTextbox) == nullptr && Global(V::world_paused) == 0; }, 40, "the box closes"));
    }
    // Walks along the row to x, then faces up.
    void WalkTo(double x)
    {
        CInstance* hero = Only(kHero);
        ASSERT_NE(hero, nullptr);
        for (int k = 0; k < 400 && hero->m_x != x; ++k) {
            if (Standing(hero))
                Push(hero->m_x < x ? GameKey::Right : GameKey::Left);
            else
                Idle();
        }
        ASSERT_EQ(hero->m_x, x) << "step " << steps;
        ASSERT_TRUE(WaitFor([&] { return Standing(hero); }, 20, "the hero stops"));
        Push(GameKey::Up);
        Idle();
        ASSERT_EQ(Own(hero, V::orientation), 2) << "blocked by the ship above, the hero faces it";
        ASSERT_EQ(hero->m_x, x);
    }
    // The player's orders for one turn: each of the first four weapons
    // that the ship can afford, at the first enemy, then End turn.
    void Orders(CInstance* battle)
    {
        GameValue systems = Game_GetSlotOn(Game_Own(battle, V::actor), V::module);
        GameValue size = Game_Call(battle, battle, GameBuiltin::ds_list_size, {GameValue(systems[2])});
        const double weapons = ValueToReal(&size);
        double tried = 0;
        for (int k = 0; k < 200 && Own(battle, V::menu) == 1; ++k) {
            const double cursor = Own(battle, V::menu_module);
            if (Own(battle, V::submenu) == 0) {
                if (Own(battle, V::menu_system) < 2)
                    Push(GameKey::Down);
                else
                    Tap(GameKey::X);
            } else if (Own(battle, V::submenu2) == 1) {
                Tap(GameKey::X);  // the first enemy, where the cursor starts
            } else if (tried < 4 && tried < weapons && cursor < tried) {
                Push(GameKey::Down);
            } else if (tried < 4 && tried < weapons) {
                tried += 1;
                Tap(GameKey::X);  // queued when affordable, else nothing
            } else if (cursor < weapons) {
                Push(GameKey::Down);
            } else {
                Tap(GameKey::X);  // End turn
            }
        }
    }

    // The title, where a key released starts the game, then the controls
    // box that opens at the start of the map.
    void EnterTheMap()
    {
        for (int k = 0; k < 3; ++k)
            Idle();
        Tap('A');
        ASSERT_EQ(CurrentRoomIndex, 2) << run.Output();
        ReadBox();
    }
    // Three Fighters: each takes a talk that explains and one that adds.
    void RecruitThreeFighters()
    {
        CInstance* giver = Only(kAddFighter);
        ASSERT_NE(giver, nullptr);
        WalkTo(giver->m_x);
        for (int fighter = 0; fighter < 3; ++fighter) {
            for (int talk = 0; talk < 2; ++talk) {
                Tap(GameKey::X);
                ReadBox();
            }
        }
    }
    // The easy fight: its first talk explains, the second starts it.
    void StartTheEasyFight()
    {
        CInstance* fight = Only(kEasyFight);
        ASSERT_NE(fight, nullptr);
        WalkTo(fight->m_x);
        Tap(GameKey::X);
        ReadBox();
        Tap(GameKey::X);
    }

    GameRun run;
    std::string playback;
    FILE* input = nullptr;
    bool started = false;
    int steps = 0;
    // Above 0: only every drawEvery-th step is drawn.
    int drawEvery = 0;
};

TEST_F(GameBattle, FromTheTitleToAWonBattleAndBackToTheMap)
{
    run.Start({"-playback", playback});
    started = true;
    DrawEventsEnabled = false;
    ASSERT_NO_FATAL_FAILURE(EnterTheMap());
    ASSERT_NO_FATAL_FAILURE(RecruitThreeFighters());
    std::vector<double> party = Party();
    ASSERT_EQ(party.size(), 4u);
    for (double ship : party)
        EXPECT_EQ(Of(ship, V::unit_type), 0) << "Fighters all";

    ASSERT_NO_FATAL_FAILURE(StartTheEasyFight());
    CInstance* battle = Only(kBattle);
    ASSERT_NE(battle, nullptr) << "the second talk starts the battle";
    const double battleId = battle->m_id;
    EXPECT_EQ(Global(V::world_paused), 1);
    std::vector<double> enemies;
    {
        GameValue list = Game_Own(battle, V::enemies);
        GameValue size = Game_Call(battle, battle, GameBuiltin::ds_list_size, {list});
        for (int32_t k = 0; k < Game_Int(size); ++k) {
            GameValue ship = Game_Call(battle, battle, GameBuiltin::ds_list_find_value, {list, Game_Real(k)});
            enemies.push_back(ValueToReal(&ship));
        }
    }
    ASSERT_EQ(enemies.size(), 2u);
    EXPECT_EQ(Of(enemies[0], V::unit_type), 0);
    EXPECT_EQ(Of(enemies[1], V::unit_type), 1);

    // The battle screen covers the map once the transition is done.
    ASSERT_TRUE(WaitFor([&] { return Own(battle, V::started) == 1; }, 400, "the intro ends"));
    DrawEventsEnabled = true;
    Idle();
    DrawEventsEnabled = false;
    {
        Pixels screen;
        EXPECT_NE(screen.At(5, 69), kWallColour) << "the map's wall is covered";
        // The "Next" panel's white frame along its top (304 in the room,
        // give or take where the camera stands) and its black inside.
        int white = 0;
        for (double y = 300; y < 312; y += 0.5)
            white += screen.At(300, y) == 0xFFFFFFu;
        EXPECT_GT(white, 0) << "the top edge of the \"Next\" panel";
        EXPECT_EQ(screen.At(300, 316), 0u) << "inside the panel";
    }

    // The turns: the player's orders whenever the menu is up, until the
    // battle is over and gone.
    int playerTurns = 0;
    bool won = false;
    for (int k = 0; k < 40000 && Only(kBattle) != nullptr; ++k) {
        battle = Only(kBattle);
        GameValue left = Game_Call(battle, battle, GameBuiltin::ds_list_size, {Game_Own(battle, V::enemies)});
        if (Own(battle, V::ended) == 1)
            won = ValueToReal(&left) == 0;
        if (Own(battle, V::menu) == 1 && Own(battle, V::ended) == 0) {
            ++playerTurns;
            Orders(battle);
        } else {
            Idle();
        }
    }
    ASSERT_EQ(Only(kBattle), nullptr) << "the battle ends";
    EXPECT_TRUE(won) << "four Fighters beat the easy fight";
    EXPECT_GT(playerTurns, 0);
    EXPECT_NE(battleId, 0);
    for (double ship : enemies)
        EXPECT_TRUE(InstancesOf(static_cast<int32_t>(ship)).empty()) << "every enemy is gone";

    // Back on the map: the party repaired and out of the battle, the world
    // moving, the hero walking again.
    ASSERT_TRUE(WaitFor([] { return Global(V::world_paused) == 0; }, 10, "the world moves"));
    CInstance* manager = Only(kGameManager);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Own(manager, V::battle_start_duration) == 0 && Own(manager, V::fg_x) == 672; },
                        600, "the map is uncovered"));
    party = Party();
    ASSERT_FALSE(party.empty());
    CInstance* hero = Only(kHero);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(party[0], Own(hero, V::unit)) << "the player's own ship leads";
    for (double ship : party) {
        EXPECT_EQ(Of(ship, V::in_battle), 0);
        EXPECT_EQ(Of(ship, V::stat_hull), Of(ship, V::stat_hullmax));
        EXPECT_EQ(Of(ship, V::stat_shield), Of(ship, V::stat_shieldmax));
        EXPECT_EQ(Of(ship, V::stat_energy), Of(ship, V::stat_energymax) / 2);
        EXPECT_GT(Of(ship, V::stat_crew), 0);
    }
    EXPECT_EQ(InstancesOf(kShip).size(), party.size() + InstancesOf(6).size() - 1)
        << "the map ships' own ships and the party's, nothing of the battle";
    const double x = hero->m_x;
    Push(GameKey::Left);
    EXPECT_EQ(hero->m_x, x - 16) << "the hero moves again";

    // The map is drawn again: a wall's colour where the battle's black
    // backdrop was.
    DrawEventsEnabled = true;
    Idle();
    Pixels screen;
    EXPECT_EQ(screen.At(5, 69), kWallColour) << "the wall at (0, 64)";
}

// The profiler's dump of the walk into a battle and its first turn: each
// line names what it timed. Every few steps are drawn, so the draw events
// run too, at a fraction of the cost of drawing them all.
TEST_F(GameBattle, AProfileDumpOfTheWalkIntoABattleNamesEveryLine)
{
    const std::string dump = run.Folder() + "/profile.txt";
    run.Start({"-playback", playback, "-profiledump", dump, "0"});
    started = true;
    drawEvery = 5;
    ASSERT_NO_FATAL_FAILURE(EnterTheMap());
    ASSERT_NO_FATAL_FAILURE(RecruitThreeFighters());
    ASSERT_NO_FATAL_FAILURE(StartTheEasyFight());
    CInstance* battle = Only(kBattle);
    ASSERT_NE(battle, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Own(battle, V::menu) == 1; }, 600, "the battle's menu is up"));
    // The first turn's orders, and the turn they start.
    Orders(battle);
    for (int k = 0; k < 200 && Own(battle, V::menu) == 0; ++k)
        Idle();
    started = false;
    ASSERT_EQ(run.Finish(), 0);

    FILE* file = fopen(dump.c_str(), "r");
    ASSERT_NE(file, nullptr) << dump;
    std::vector<std::string> unnamed;
    int lines = 0;
    char line[1100];
    while (fgets(line, sizeof line, file) != nullptr) {
        ++lines;
        if (strncmp(line, "<?>", 3) == 0)
            unnamed.push_back(line);
    }
    fclose(file);
    EXPECT_GT(lines, 20);
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " unnamed, the first: " << (unnamed.empty() ? "" : unnamed[0]);
}

}  // namespace

}  // namespace game_battle_test
