// Saved games in the running program, as a player meets them on a new
// machine: the home folder has no ~/.local/share yet and the game is started
// from another folder. The game saves (to a file and to a buffer), changes
// its globals, an instance's fields and alarm, creates, deactivates and
// destroys instances (and, in a version-2 game, makes a layer), then loads:
// everything is as it was saved, with the next instance id and the order of
// instances of equal depth. Damaged save files are refused and leave the
// game as it is. A file beside the game data file is found in the game's
// folder.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/WindowEvents.h"
#include "instance/Instance.h"
#include "platform/Window.h"
#include "room/RunRoomSwitch.h"
#include "vm/BuiltinFunction.h"
#include "vm/InstanceIdMap.h"
#include "vm/InstanceRecord.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace saved_game_run_test {

namespace {

namespace fs = std::filesystem;

// Keys: S saves to a file, B to the start of a buffer, L and K load them
// (a buffer from its start), C changes the game. Objects: o_ctrl 0, o_a 1, o_b 2.
std::string SaveGame(bool version2)
{
    std::string game = std::string("game name=\"Save Round\" project=\"Save Round\" width=320 height=200") +
                       (version2 ? " v2=1" : "") + R"(
code
.entry ctrl_create
    push.i.i 7
    pop.v.i global.g
    push.i.i 1
    conv.i.v
    push.i.i 1
    conv.i.v
    push.i 4096
    conv.i.v
    call.i buffer_create 3
    pop.v.v global.buf
    push.s "beside.txt"
    conv.s.v
    call.i md5_file 1
    pop.v.v global.md5
    push.i.i 300
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i alarm_set 2
    popz.v
    exit.i
.entry ctrl_alarm
    exit.i
.entry a_create
    push.i.i 1
    pop.v.i self.hp
    exit.i
.entry ctrl_save
    push.s "slot/one.sav"
    conv.s.v
    call.i game_save 1
    popz.v
    exit.i
.entry ctrl_load
    push.s "slot/one.sav"
    conv.s.v
    call.i game_load 1
    popz.v
    exit.i
.entry ctrl_save_buffer
    push.i.i 0
    conv.i.v
    push.i.i 0
    conv.i.v
    push.v global.buf
    call.i buffer_seek 3
    popz.v
    push.v global.buf
    call.i game_save_buffer 1
    popz.v
    exit.i
.entry ctrl_load_buffer
    push.i.i 0
    conv.i.v
    push.i.i 0
    conv.i.v
    push.v global.buf
    call.i buffer_seek 3
    popz.v
    push.v global.buf
    call.i game_load_buffer 1
    popz.v
    exit.i
.entry ctrl_change
    push.i.i 99
    pop.v.i global.g
    push.i.i 5
    conv.i.v
    push.s "hp"
    conv.s.v
    push.i 100002
    conv.i.v
    call.i variable_instance_set 3
    popz.v
    push.i.i 250
    conv.i.v
    push.s "x"
    conv.s.v
    push.i 100002
    conv.i.v
    call.i variable_instance_set 3
    popz.v
    push.i.i 250
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i alarm_set 2
    popz.v
    push.i.i 2
    conv.i.v
    call.i instance_deactivate_object 1
    popz.v
    push.i 100003
    conv.i.v
    call.i instance_destroy 1
    popz.v
    push.i.i 2
    conv.i.v
    push.i.i 50
    conv.i.v
    push.i.i 50
    conv.i.v
    call.i instance_create 3
    popz.v
)";
    if (version2) {
        game += R"(    push.s "extra"
    conv.s.v
    push.i.i 10
    conv.i.v
    call.i layer_create 2
    popz.v
)";
    }
    game += R"(    exit.i
end
object o_ctrl depth=-5
    event create code=ctrl_create
    event alarm 0 code=ctrl_alarm
    event keypress 83 code=ctrl_save
    event keypress 76 code=ctrl_load
    event keypress 66 code=ctrl_save_buffer
    event keypress 75 code=ctrl_load_buffer
    event keypress 67 code=ctrl_change
end
object o_a depth=10
    event create code=a_create
end
object o_b depth=10
end
room rm_one width=320 height=200 speed=30
)";
    if (version2)
        game += "    layer Things type=instances id=1 depth=10\n";
    const char* layer = version2 ? " layer=Things" : "";
    game += std::string("    instance o_ctrl x=0 y=0 id=100000") + layer + "\n";
    // Three instances of one depth (not the depth a new instance starts
    // with), listed in this order.
    for (int i = 1; i <= 3; ++i)
        game +=
            "    instance o_a x=" + std::to_string(i * 10) + " y=10 id=" + std::to_string(100000 + i) + layer + "\n";
    game += std::string("    instance o_b x=40 y=10 id=100004") + layer + "\nend\n";
    return game;
}

ScriptValue Call(const char* name, std::vector<ScriptValue> args)
{
    int32_t id = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
    ScriptValue result;
    result.kind = KIND_UNDEFINED;
    if (id >= 0)
        BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (ScriptValue& arg : args)
        ReleaseValue(&arg);
    return result;
}

ScriptValue Text(const char* text)
{
    ScriptValue value;
    value.kind = KIND_UNDEFINED;
    SetStringValue(&value, text);
    return value;
}

ScriptValue Number(double number)
{
    ScriptValue value;
    value.kind = KIND_NUMBER;
    value.flags = 0;
    value.real = number;
    return value;
}

double Global(const char* name)
{
    ScriptValue value = Call("variable_global_get", {Text(name)});
    const double number = ValueToReal(&value);
    ReleaseValue(&value);
    return number;
}

std::string GlobalText(const char* name)
{
    ScriptValue value = Call("variable_global_get", {Text(name)});
    const char* text = value.kind == KIND_STRING ? StringValueText(&value) : "";
    std::string copy = text != nullptr ? text : "";
    ReleaseValue(&value);
    return copy;
}

// What the test compares before the change and after the load.
struct Snapshot {
    double g = 0;
    double hp = 0;
    float x = 0;
    int32_t alarm = 0;
    std::vector<int32_t> active;
    std::vector<int32_t> deactivated;
    int32_t lastInstanceId = 0;
    double extraLayer = -1;

    bool operator==(const Snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Snapshot& s)
{
    out << "g=" << s.g << " hp=" << s.hp << " x=" << s.x << " alarm=" << s.alarm << " active=";
    for (int32_t id : s.active)
        out << id << ",";
    out << " deactivated=";
    for (int32_t id : s.deactivated)
        out << id << ",";
    return out << " last=" << s.lastInstanceId << " layer=" << s.extraLayer;
}

Snapshot Take(bool version2)
{
    Snapshot s;
    s.g = Global("g");
    ScriptValue hp = Call("variable_instance_get", {Number(100002), Text("hp")});
    s.hp = ValueToReal(&hp);
    ReleaseValue(&hp);
    if (CInstance* a = InstanceIdMap_Find(100002))
        s.x = a->m_x;
    if (CInstance* ctrl = InstanceIdMap_Find(100000))
        s.alarm = ctrl->m_alarms[0];
    for (CInstance* i = RoomActiveInstances.first; i != nullptr; i = Instance_Record(i)->m_nextInRoom)
        s.active.push_back(Instance_Record(i)->m_id);
    for (CInstance* i = RoomDeactivatedInstances.first; i != nullptr; i = Instance_Record(i)->m_nextInRoom)
        s.deactivated.push_back(Instance_Record(i)->m_id);
    s.lastInstanceId = Room_LastInstanceId();
    if (version2) {
        ScriptValue layer = Call("layer_get_id", {Text("extra")});
        s.extraLayer = ValueToReal(&layer);
        ReleaseValue(&layer);
    }
    return s;
}

// The environment and current folder of a player on a new machine, put back
// when the test ends.
class FreshHome {
public:
    FreshHome()
    {
        Keep("HOME");
        Keep("XDG_DATA_HOME");
        std::string pattern = (fs::temp_directory_path() / "fresh-home-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        m_top = pattern;
        m_home = m_top + "/home";
        fs::create_directories(m_home);
        fs::create_directories(m_top + "/elsewhere");
        setenv("HOME", m_home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) != nullptr)
            m_previous = cwd;
        EXPECT_EQ(chdir((m_top + "/elsewhere").c_str()), 0);
    }
    ~FreshHome()
    {
        EXPECT_EQ(chdir(m_previous.c_str()), 0);
        for (const auto& [name, value] : m_kept) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::remove_all(m_top);
    }
    const std::string& Home() const { return m_home; }
    std::string SaveFolder() const { return m_home + "/.local/share/Save Round/"; }

private:
    void Keep(const char* name)
    {
        const char* value = getenv(name);
        m_kept.emplace_back(name, std::make_pair(value != nullptr, std::string(value != nullptr ? value : "")));
    }
    std::string m_top;
    std::string m_home;
    std::string m_previous;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_kept;
};

class SavedGameRunTest : public ::testing::TestWithParam<bool> {
protected:
    // Presses the key in one frame and lets it go in the next.
    void Press(SDL_Keycode key, SDL_Scancode scancode)
    {
        PushKey(key, scancode, true);
        ASSERT_EQ(m_run.Frames(1), 1);
        PushKey(key, scancode, false);
        ASSERT_EQ(m_run.Frames(1), 1);
    }

    GameRun m_run;
};

TEST_P(SavedGameRunTest, ALoadPutsBackWhatWasSaved)
{
    const bool version2 = GetParam();
    m_run.WriteGame(SaveGame(version2).c_str());
    std::ofstream(m_run.Folder() + "/beside.txt") << "hello\n";
    FreshHome home;
    ASSERT_FALSE(fs::exists(home.Home() + "/.local"));
    m_run.Start();
    ASSERT_EQ(m_run.Frames(2), 2);
    // The file beside the game data file, found from another folder.
    EXPECT_EQ(GlobalText("md5"), "b1946ac92492d2347c6235b4d2611184");

    // An alarm ticks once a step: the frames after a load are counted.
    for (const auto& [saveKey, saveCode, loadKey, loadCode] :
         {std::tuple{SDLK_s, SDL_SCANCODE_S, SDLK_l, SDL_SCANCODE_L},
          std::tuple{SDLK_b, SDL_SCANCODE_B, SDLK_k, SDL_SCANCODE_K}}) {
        PushKey(saveKey, saveCode, true);
        ASSERT_EQ(m_run.Frames(1), 1);
        const Snapshot saved = Take(version2);
        PushKey(saveKey, saveCode, false);
        ASSERT_EQ(m_run.Frames(1), 1);
        EXPECT_EQ(saved.active, (std::vector<int32_t>{100000, 100001, 100002, 100003, 100004}));

        Press(SDLK_c, SDL_SCANCODE_C);
        const Snapshot changed = Take(version2);
        EXPECT_EQ(changed.g, 99);
        EXPECT_EQ(changed.hp, 5);
        EXPECT_EQ(changed.x, 250.0f);
        EXPECT_EQ(changed.deactivated, std::vector<int32_t>{100004});
        EXPECT_EQ(changed.lastInstanceId, saved.lastInstanceId + 1);
        if (version2) {
            EXPECT_GE(changed.extraLayer, 0);
        }

        // The load is queued by the key and applied at the next step, which
        // then runs: its alarm tick is the one difference.
        PushKey(loadKey, loadCode, true);
        ASSERT_EQ(m_run.Frames(2), 2);
        Snapshot loaded = Take(version2);
        loaded.alarm += 1;
        EXPECT_EQ(loaded, saved) << m_run.Output();
        PushKey(loadKey, loadCode, false);
        ASSERT_EQ(m_run.Frames(1), 1);
    }
    EXPECT_TRUE(fs::exists(home.SaveFolder() + "slot/one.sav"));
    const std::string output = m_run.Output();
    EXPECT_EQ(output.find("Game save failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("Game load failed"), std::string::npos) << output;
    EXPECT_EQ(m_run.Finish(), 0);
}

TEST_P(SavedGameRunTest, DamagedSaveFilesAreRefusedAndTheGameGoesOn)
{
    const bool version2 = GetParam();
    m_run.WriteGame(SaveGame(version2).c_str());
    FreshHome home;
    m_run.Start();
    ASSERT_EQ(m_run.Frames(2), 2);
    Press(SDLK_s, SDL_SCANCODE_S);
    Press(SDLK_c, SDL_SCANCODE_C);
    const std::string file = home.SaveFolder() + "slot/one.sav";
    ASSERT_TRUE(fs::exists(file));
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 16u);
    std::string overwritten = bytes;
    overwritten.replace(0, 4, "XXXX");
    const std::vector<std::string> damaged = {bytes.substr(0, bytes.size() / 2), bytes.substr(0, bytes.size() - 1),
                                              bytes.substr(0, 3), overwritten};
    for (const std::string& content : damaged) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        Snapshot before = Take(version2);
        Press(SDLK_l, SDL_SCANCODE_L);
        Snapshot after = Take(version2);
        // Only the alarm has moved on, by the two steps the key took.
        after.alarm += 2;
        EXPECT_EQ(after, before) << content.size();
        EXPECT_EQ(after.g, 99);
    }
    const std::string output = m_run.Output();
    size_t refused = 0;
    for (size_t at = output.find("WARNING: Game load failed"); at != std::string::npos;
         at = output.find("WARNING: Game load failed", at + 1))
        ++refused;
    EXPECT_EQ(refused, damaged.size()) << output;
    EXPECT_EQ(m_run.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(LegacyAndVersion2, SavedGameRunTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Version2" : "Legacy"; });

}  // namespace

}  // namespace saved_game_run_test
