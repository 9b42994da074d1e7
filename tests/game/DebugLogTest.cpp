// The debug log and the world pause in the running game: log lines rise as
// new ones arrive, show a number's text, fade over their last 60 steps and
// end after 121; nothing is logged while debug is off; pause_world copies
// its argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/GameCode.h"
#include "game/GameFixture.h"
#include "game/GameRoutines.h"
#include "instance/Events.h"
#include "data/Header.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "room/Room.h"
#include "room/RunRoomSwitch.h"
#include "vm/InstanceIdMap.h"
#include "vm/RoomState.h"
#include "vm/ValueConvert.h"
#include "vm/With.h"

namespace {

namespace N = GameName;
namespace V = GameVar;

constexpr int32_t kDebugLog = 2;

// Each test acts through caller, the one instance the fixture makes itself, and then reads the
// effect from the game's own state: the log lines through Lines, the pause through the global
// variable.
class DebugLog : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        LoadGame();
        // Instances made by the game take ids from the header's counter.
        Room_SetLastInstanceId(Header.lastInstanceId);
        RunInitGame();
        // A running room for the lines the log creates.
        m_room = new CRoom();
        Run_Room = m_room;
        CurrentRoomIndex = 2;
        // Created last, once the game is loaded and the running room is in place. The scripts get
        // it as both self and other.
        caller = NewInstance(0);
    }
    void TearDown() override
    {
        // Takes the head of the list afresh on each pass, because Remove unlinks the instance just
        // handled. The instance leaves both the room list and the id map before it is deleted,
        // since m_id is read from it and neither may keep a pointer to freed memory.
        while (CInstance* instance = RoomActiveInstances.first) {
            RoomActiveInstances.Remove(instance);
            InstanceIdMap.Remove(instance->m_id);
            Instance_Delete(instance);
        }
        // Cleared before the delete, so the global never points at a destroyed room.
        Run_Room = nullptr;
        delete m_room;
        GameFixture::TearDown();
    }

    CRoom* m_room = nullptr;

    void Log(const GameValue& text)
    {
        GameValue result;
        SetValueUndefined(&result);
        // The script takes pointers to non-const values, so it gets a local copy and the caller's
        // text stays untouched.
        GameValue arg = text;
        ScriptValue* args[] = {&arg};
        vtl_Script_log(caller, caller, &result, 1, args);
    }

    // The log lines, oldest first, as (y, text, timer).
    struct Line {
        double y;
        std::string text;
        double timer;
    };
    static std::vector<Line> Lines()
    {
        std::vector<Line> out;
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        WithIterator iterator;
        // The do-while handles an instance before it asks for the next, so it may only be entered
        // when at least one line exists.
        if (WithIterator_Begin(&iterator, &self, &other, kDebugLog) > 0) {
            do {
                GameValue y = Game_GetBuiltinVar(self, N::y);
                const ScriptValue& txt = Game_Own(self, V::txt);
                // A text that is not a string becomes "?", so a comparison fails visibly instead
                // of reading a string that is not there.
                out.push_back({ValueToReal(&y), txt.Kind() == KIND_STRING ? StringValueText(&txt) : "?",
                               ValueToReal(&Game_Own(self, V::timer))});
            } while (WithIterator_Next(&iterator, &self));
        }
        // Runs outside the if, so Begin is paired with End even when nothing matched.
        WithIterator_End(&iterator, &self, &other);
        // Older lines stand higher on the screen, where y is smaller, so ascending y gives oldest
        // first whatever order the iterator used.
        std::sort(out.begin(), out.end(), [](const Line& a, const Line& b) { return a.y < b.y; });
        return out;
    }

    CInstance* caller = nullptr;
};

TEST_F(DebugLog, SilentUntilDebugIsSet)
{
    Log(Game_String("hidden"));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DebugLog, NewLinesPushOlderOnesUp)
{
    Game_Global(V::debug) = Game_Real(1);
    Log(Game_String("first"));
    Log(Game_Real(16));
    Log(Game_Real(2.5));
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The newest line stands at 360 - 12 = 348 and each older one 8 higher: 340, then 332.
    EXPECT_EQ(lines[0].y, 360 - 28);
    EXPECT_EQ(lines[0].text, "first");
    EXPECT_EQ(lines[1].y, 360 - 20);
    EXPECT_EQ(lines[1].text, "16") << "a whole number without decimals";
    EXPECT_EQ(lines[2].y, 360 - 12);
    EXPECT_EQ(lines[2].text, "2.50");
    for (const Line& line : lines)
        EXPECT_EQ(line.timer, 120);
    EXPECT_GE(OwnReal(caller, V::tmp), 100000) << "the caller's tmp holds the newest line";
}

TEST_F(DebugLog, LineLivesFor121Steps)
{
    Game_Global(V::debug) = Game_Real(1);
    Log(Game_String("short"));
    ASSERT_EQ(Lines().size(), 1u);
    int steps = 0;
    // The limit of 200 ends the loop if a line never disappears; the count check below then fails
    // instead of the test hanging.
    while (!Lines().empty() && steps < 200) {
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        WithIterator iterator;
        if (WithIterator_Begin(&iterator, &self, &other, kDebugLog) > 0) {
            do {
                vtl_Object_oDebug_log_Step_0(self, self);
            } while (WithIterator_Next(&iterator, &self));
        }
        WithIterator_End(&iterator, &self, &other);
        ++steps;
    }
    // The timer starts at 120 and the line outlasts 120 steps; the 121st removes it.
    EXPECT_EQ(steps, 121);
}

TEST_F(DebugLog, PauseWorldTakesItsArgumentAsItIs)
{
    struct Case {
        GameValue value;
        bool paused;
    };
    // The second 0 follows a 0 on purpose: a script that toggled the pause would turn it on there.
    // The string counts as true but has to stay a string.
    const Case kCases[] = {
        {Game_Real(1), true}, {Game_Real(0), false}, {Game_Real(0), false}, {Game_String("true"), true}};
    for (const Case& c : kCases) {
        GameValue result;
        SetValueUndefined(&result);
        GameValue arg = c.value;
        ScriptValue* args[] = {&arg};
        vtl_Script_pause_world(caller, caller, &result, 1, args);
        EXPECT_EQ(Game_True(Game_Global(V::world_paused)), c.paused);
        EXPECT_EQ(Game_Global(V::world_paused).Kind(), c.value.Kind()) << "a copy, whatever its kind";
        EXPECT_EQ(ValueToReal(&result), 0);
    }
}

}  // namespace
