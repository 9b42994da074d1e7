// A second game run in the same process starts as clean as the first run of
// a fresh process: after game_restart, and after a relaunch into a second
// data file (the "-exit" return), the game's first frames and its state are
// those of a fresh run of the same game, whatever the game before changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/BackgroundTable.h"
#include "draw/GuiSettings.h"
#include "draw/RenderFrame.h"
#include "draw/Surface.h"
#include "e2e/GameRun.h"
#include "instance/CurrentRoom.h"
#include "instance/GlobalVariables.h"
#include "instance/Instance.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "render/GraphicsReadback.h"
#include "vm/BuiltinFunction.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/RoomState.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace second_run_test {

namespace {

// A marker that moves right, draws a square and a line of text in the draw
// state it finds, and prints a number drawn from the random generator when
// it is made.
const char kGame[] = R"(
game name="NAME" project="NAME" width=320 height=240 id=21 VERSION
builtin x y

code
.entry o_mark_create
    push.i.i 1000
    conv.i.v
    call.i irandom 1
    call.i string 1
    call.i show_debug_message 1
    popz.v
    exit.i

.entry o_mark_step
    push.v self.x
    push.i.i 3
    conv.i.v
    add.v.v
    pop.v.v self.x
    exit.i

.entry o_mark_draw
    push.i.i 0
    conv.i.v
    push.v self.y
    push.i.i 16
    conv.i.v
    add.v.v
    push.v self.x
    push.i.i 16
    conv.i.v
    add.v.v
    push.v self.y
    push.v self.x
    call.i draw_rectangle 5
    popz.v
    push.s "Second run"
    conv.s.v
    push.i.i 150
    conv.i.v
    push.i.i 100
    conv.i.v
    call.i draw_text 3
    popz.v
    push.i.i 20
    conv.i.v
    push.i.i 60
    conv.i.v
    push.i.i 200
    conv.i.v
    call.i draw_circle 3
    popz.v
    exit.i
end

object o_mark
    event create code=o_mark_create
    event step code=o_mark_step
    event draw code=o_mark_draw
end

room rm_main width=320 height=240 speed=30 colour=0x402000 show_colour=1
    instance o_mark x=16 y=40
    instance o_mark x=40 y=160
end
)";

// The game in the older form or for the version-2 runtime (rooms with
// layers, views as cameras).
std::string Game(const char* name, bool version2)
{
    std::string game = kGame;
    for (size_t at = game.find("NAME"); at != std::string::npos; at = game.find("NAME"))
        game.replace(at, 4, name);
    game.replace(game.find("VERSION"), 7, version2 ? "v2=1" : "");
    return game;
}

// Calls a built-in by its registered name, as a game's code would.
ScriptValue Call(const char* name, std::vector<ScriptValue> args = {})
{
    int32_t id = -1;
    ScriptValue result;
    if (!BuiltinFunction_FindByName(name, &id)) {
        ADD_FAILURE() << name << " is not registered";
        return result;
    }
    const char* registered = nullptr;
    BuiltinRoutine routine = nullptr;
    int32_t argCount = 0;
    int32_t flag = 0;
    BuiltinFunction_GetInfo(id, &registered, &routine, &argCount, &flag);
    CInstance* self = RoomActiveInstances.first;
    routine(&result, self, self, static_cast<int>(args.size()), args.data());
    for (ScriptValue& arg : args)
        ReleaseValue(&arg);
    return result;
}

ScriptValue Number(double value)
{
    ScriptValue v;
    v.kind = KIND_NUMBER;
    v.real = value;
    return v;
}

ScriptValue Text(const char* text)
{
    ScriptValue v;
    MakeStringValue(&v, text);
    return v;
}

std::string AsText(ScriptValue value)
{
    std::string text = value.Kind() == KIND_STRING ? std::string("\"") + StringValueText(&value) + "\""
                                                   : std::to_string(ValueToReal(&value));
    ReleaseValue(&value);
    return text;
}

// What a game sees of the runtime's state, one line per fact.
std::vector<std::string> State()
{
    std::vector<std::string> lines;
    auto add = [&](const std::string& name, const std::string& value) { lines.push_back(name + " = " + value); };
    add("room", std::to_string(CurrentRoomIndex));
    for (CInstance* i = RoomActiveInstances.first; i != nullptr; i = i->m_nextInRoom) {
        char text[160];
        snprintf(text, sizeof text, "id %d object %d at %g,%g depth %g image %g alarm0 %d", i->m_id, i->m_objectIndex,
                 i->m_x, i->m_y, i->m_depth, i->m_imageIndex, i->m_alarms[0]);
        add("instance", text);
    }
    add("score lives health", std::to_string(Score) + " " + std::to_string(Lives) + " " + std::to_string(Health));
    add("shown", std::to_string(ShowScore) + std::to_string(ShowLives) + std::to_string(ShowHealth) +
                     " score display set " + std::to_string(ScoreDisplaySet));
    add("argument relative", std::to_string(ArgumentRelative));
    add("font texture page size", std::to_string(FontTexturePageSize));
    add("cursor", std::to_string(CursorSprite));
    add("random seed", AsText(Call("random_get_seed")));
    add("draw colour", AsText(Call("draw_get_colour")));
    add("draw alpha", AsText(Call("draw_get_alpha")));
    add("halign", AsText(Call("draw_get_halign")));
    add("valign", AsText(Call("draw_get_valign")));
    add("window size", AsText(Call("window_get_width")) + " " + AsText(Call("window_get_height")));
    add("window caption", AsText(Call("window_get_caption")));
    add("window colour", AsText(Call("window_get_colour")));
    add("application surface", std::to_string(g_AppSurface.width) + "x" + std::to_string(g_AppSurface.height));
    add("application surface switches", std::to_string(g_AppSurfaceState.enabled) +
                                            std::to_string(g_AppSurfaceState.drawEnabled) +
                                            std::to_string(g_AppSurfaceState.resizePending));
    add("gui", std::to_string(g_GUISettings.width) + "x" + std::to_string(g_GUISettings.height));
    add("error", std::to_string(ErrorOccurred) + " \"" + RuntimeError_LastText() + "\"");
    add("list 0", AsText(Call("ds_exists", {Number(0), Number(2)})));
    add("map 0", AsText(Call("ds_exists", {Number(0), Number(1)})));
    return lines;
}

// The frame as drawn: the application surface whole, and the window.
struct Frame {
    std::vector<uint32_t> surface;
    std::vector<uint32_t> window;
    std::vector<std::string> state;
};

Frame Capture()
{
    Frame frame;
    const int width = g_AppSurface.width;
    const int height = g_AppSurface.height;
    if (uint32_t* pixels = Surface_GrabRect(g_AppSurface.id, 0, 0, width, height)) {
        frame.surface.assign(pixels, pixels + static_cast<size_t>(width) * height);
        MemFree(pixels);
    }
    for (int y = 0; y < MainWindow.clientHeight; y += 3) {
        for (int x = 0; x < MainWindow.clientWidth; x += 3)
            frame.window.push_back(Graphics_GetPixel(x, y));
    }
    frame.state = State();
    return frame;
}

constexpr int kFrames = 3;

std::vector<Frame> FirstFrames(GameRun* run)
{
    std::vector<Frame> frames;
    frames.push_back(Capture());
    for (int n = 0; n < kFrames; ++n) {
        EXPECT_EQ(run->Frames(1), 1);
        frames.push_back(Capture());
    }
    return frames;
}

// The lines the game printed in its pass: from its start-up banner on.
std::string GameLines(const std::string& output)
{
    const size_t start = output.rfind("Nimbo Games Runner");
    std::string lines;
    for (const std::string& line : Lines(output.substr(start == std::string::npos ? 0 : start))) {
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            lines += line + "\n";
    }
    return lines;
}

// From frame `first` on; frame 0 is what was there before the first step.
void ExpectSameFrames(const std::vector<Frame>& fresh, const std::vector<Frame>& second, size_t first = 0)
{
    ASSERT_EQ(fresh.size(), second.size());
    for (size_t n = first; n < fresh.size(); ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        EXPECT_EQ(second[n].state, fresh[n].state);
        EXPECT_TRUE(second[n].surface == fresh[n].surface) << "the application surface differs";
        EXPECT_TRUE(second[n].window == fresh[n].window) << "the window differs";
    }
}

// The ids that a new layer, a sprite element on it and a tile added to the
// first room take (each call makes one of each).
struct NewIds {
    double layer;
    double element;
    double tile;
};

NewIds MakeNewIds()
{
    NewIds ids{};
    ScriptValue layer = Call("layer_create", {Number(100)});
    ids.layer = ValueToReal(&layer);
    ScriptValue element = Call("layer_sprite_create", {Number(ids.layer), Number(0), Number(0), Number(-1)});
    ids.element = ValueToReal(&element);
    const int32_t background = Background_AddEmpty();
    ScriptValue tile = Call("room_tile_add", {Number(0), Number(background), Number(0), Number(0), Number(16),
                                              Number(16), Number(0), Number(0), Number(0)});
    ids.tile = ValueToReal(&tile);
    EXPECT_GE(ids.layer, 0);
    EXPECT_GE(ids.element, 0);
    EXPECT_GE(ids.tile, 0);
    return ids;
}

// What a game may change of the runtime's state as it runs.
void ChangeEverything()
{
    Call("draw_set_colour", {Number(0x00FF00)});
    Call("draw_set_alpha", {Number(0.5)});
    Call("draw_set_halign", {Number(1)});
    Call("draw_set_valign", {Number(2)});
    Call("draw_set_circle_precision", {Number(4)});
    Call("draw_set_blend_mode", {Number(1)});
    Call("texture_set_interpolation", {Number(1)});
    Call("texture_set_repeat", {Number(1)});
    Call("draw_set_colour_write_enable", {Number(1), Number(0), Number(1), Number(1)});
    Call("draw_set_alpha_test", {Number(1)});
    Call("draw_set_alpha_test_ref_value", {Number(200)});
    Call("keyboard_set_map", {Number('A'), Number('B')});
    Call("window_set_min_width", {Number(360)});
    Call("window_set_size", {Number(400), Number(300)});
    Call("random_set_seed", {Number(4242)});
    Call("surface_resize", {Number(g_AppSurface.id), Number(100), Number(80)});
    Call("display_set_gui_size", {Number(200), Number(100)});
    Call("window_set_caption", {Text("changed")});
    Call("window_set_colour", {Number(0x0000FF)});
    Call("ds_list_create");
    Call("ds_map_create");
    Call("instance_create", {Number(30), Number(30), Number(0)});
    Score = 77;
    Lives = 3;
    ScoreDisplaySet = true;
    ArgumentRelative = true;
    FontTexturePageSize = 2048;
    MakeNewIds();
    MakeNewIds();
    // What an error the user chose to ignore leaves.
    ErrorOccurred = true;
    RuntimeError_SetLastString(new ScriptString("an ignored error"));
}

class SecondRun : public ::testing::TestWithParam<bool> {
protected:
    // A fresh run of the second game: its first frames and what it printed.
    void SetUp() override
    {
        GameRun run;
        run.WriteGame(Game("Second", GetParam()).c_str());
        run.Start();
        fresh = FirstFrames(&run);
        freshLines = GameLines(run.Output());
        freshIds = MakeNewIds();
        EXPECT_EQ(run.Finish(), 0);
        ASSERT_FALSE(fresh[1].surface.empty());
        ASSERT_NE(freshLines, "");
    }

    std::vector<Frame> fresh;
    std::string freshLines;
    NewIds freshIds{};
};

TEST_P(SecondRun, GameRestartStartsTheGameAsAFreshRunDoes)
{
    GameRun run;
    run.WriteGame(Game("Second", GetParam()).c_str());
    run.Start();
    ASSERT_EQ(run.Frames(5), 5);
    // What the game's rooms change; the restart keeps the data structures,
    // the health, the display switches and the captions.
    Call("random_set_seed", {Number(4242)});
    Call("instance_create", {Number(30), Number(30), Number(0)});
    Score = 77;
    Lives = 3;
    const NewIds before = MakeNewIds();
    Call("game_restart");
    ASSERT_EQ(run.Frames(1), 1);
    // Before the restarted game's first step the last game's application
    // surface is still there, as it is on a room change.
    ExpectSameFrames(fresh, FirstFrames(&run), 1);
    // The loaded data stays, and with it the ids given out: none is given
    // twice.
    const NewIds after = MakeNewIds();
    EXPECT_GT(after.layer, before.layer);
    EXPECT_GT(after.element, before.element);
    EXPECT_GT(after.tile, before.tile);
    // The instance made before the restart printed too.
    const std::string lines = GameLines(run.Output());
    ASSERT_GE(lines.size(), freshLines.size());
    EXPECT_EQ(lines.substr(lines.size() - freshLines.size()), freshLines);
}

TEST_P(SecondRun, ARelaunchIntoASecondDataFileStartsItAsAFreshRunDoes)
{
    GameRun second;
    second.WriteGame(Game("Second", GetParam()).c_str());
    const std::string secondFile = second.GamePath();
    GameRun run;
    run.WriteGame(Game("First", GetParam()).c_str());
    run.Start({"-exit", secondFile});
    ASSERT_EQ(run.Frames(5), 5);
    ChangeEverything();
    ASSERT_EQ(run.Frames(2), 2);
    ASSERT_TRUE(run.NextPass()) << "the -exit file runs next";
    ExpectSameFrames(fresh, FirstFrames(&run));
    EXPECT_EQ(GameLines(run.Output()), freshLines);
    // The second data file numbers its layers, elements and tiles afresh.
    const NewIds ids = MakeNewIds();
    EXPECT_EQ(ids.layer, freshIds.layer);
    EXPECT_EQ(ids.element, freshIds.element);
    EXPECT_EQ(ids.tile, freshIds.tile);
    EXPECT_EQ(run.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runtimes, SecondRun, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Version2" : "Legacy"; });

}  // namespace

}  // namespace second_run_test
