// The whole built-in variable table as start-up registers it: ids by
// registration order, and the variables whose state the layers above the
// instances hold (input, the folders, room_speed, the application surface),
// read and written where that state lives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "draw/Surface.h"
#include "platform/Builtins.h"
#include "platform/IO.h"
#include "platform/ProcessEntry.h"
#include "room/BuiltinVarsFixture.h"
#include "room/Room.h"

namespace {

class BuiltinVariableTableTest : public BuiltinVarsFixture {
protected:
    void RegisterVariables() override { Builtins_RegisterVariables(); }
};

TEST_F(BuiltinVariableTableTest, RegistrationOrderGivesTheTableIds)
{
    struct Case {
        const char* name;
        int32_t id;
    };
    const Case cases[] = {
        {"x", 0},
        {"alarm", 16},
        {"image_blend", 37},
        {"async_load", 52},
        {"phy_rotation", 55},
        {"phy_col_normal_y", 82},
        {"layer", 86},
        {"argument_relative", 87},
        {"argument0", 89},
        {"argument15", 104},
        {"room", 110},
        {"game_save_id", 122},
        {"working_directory", 123},
        {"temp_directory", 124},
        {"program_directory", 125},
        {"instance_count", 126},
        {"room_caption", 130},
        {"room_speed", 131},
        {"room_persistent", 132},
        {"background_color", 133},
        {"background_colour", 135},
        {"view_camera", 170},
        {"mouse_x", 171},
        {"keyboard_string", 178},
        {"cursor_sprite", 179},
        {"caption_health", 185},
        {"fps", 186},
        {"fps_real", 187},
        {"current_time", 188},
        {"secure_mode", 200},
        {"error_last", 202},
        {"application_surface", 205},
        {"font_texture_page_size", 206},
        {"os_type", 207},
        {"os_browser", 210},
        {"browser_width", 211},
        {"browser_height", 212},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindBuiltinVariable(c.name), c.id) << c.name;
    EXPECT_EQ(BuiltinVariableCount, 213);
    EXPECT_EQ(FindBuiltinVariable("argument_relative"), BUILTIN_FIRST_GLOBAL_ID);
    // The two reserved ids read undefined and take no writes.
    for (int32_t id : {203, 204}) {
        ScriptValue out;
        EXPECT_TRUE(Variable_Get(nullptr, id, ARRAY_NO_INDEX, &out));
        EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
        EXPECT_FALSE(BuiltinVariables[id].canSet);
    }
}

const char* const kTwoInstances =
    "game v2=0\ncode\n.entry nothing\n exit.i\nend\n"
    "object thing visible=1\nend\n"
    "room one\n instance thing x=10 y=20\n instance thing x=30 y=40\nend\nroom two\nend\n";

TEST_F(BuiltinVariableTableTest, RoomSpeedRefusesASpeedBelowOne)
{
    StartGame(kTwoInstances);
    // 0.4 rounds to 0, refused with a report; the legacy runtime stores the
    // truncated number.
    const int32_t speed = Run_Room->speed;
    EXPECT_FALSE(Write(nullptr, "room_speed", 0.4));
    EXPECT_EQ(Run_Room->speed, speed);
    EXPECT_NE(strstr(RuntimeError_LastText(), "Trying to set the room speed to a value <= 0."), nullptr);
    EXPECT_TRUE(Write(nullptr, "room_speed", 30.7));
    EXPECT_EQ(ReadNumber(nullptr, "room_speed"), 30);
}

// The variables of the layers above read the state they stand beside.
TEST_F(BuiltinVariableTableTest, GlobalsOfTheLayersAboveReadTheirState)
{
    const int32_t surface = g_AppSurface.id;
    EXPECT_EQ(ReadNumber(nullptr, "application_surface"), -17899859);
    g_AppSurface.id = 3;
    EXPECT_EQ(ReadNumber(nullptr, "application_surface"), 3);
    g_AppSurface.id = surface;

    IO_Clear();
    // Only the first byte of a text is taken; a number changes nothing.
    EXPECT_TRUE(WriteText(nullptr, "keyboard_lastchar", "ab"));
    EXPECT_EQ(IO_GetLastChar(), 'a');
    EXPECT_TRUE(Write(nullptr, "keyboard_lastchar", 66));
    EXPECT_EQ(ReadText(nullptr, "keyboard_lastchar"), "a");
    IO_Input.lastChar = 0xE9;
    EXPECT_EQ(ReadText(nullptr, "keyboard_lastchar"), "\xC3\xA9");
    EXPECT_TRUE(WriteText(nullptr, "keyboard_string", "typed"));
    EXPECT_EQ(ReadText(nullptr, "keyboard_string"), "typed");
    EXPECT_TRUE(Write(nullptr, "keyboard_key", 65.4));
    EXPECT_EQ(IO_GetKeyboardKey(), 65);
    IO_Clear();

    const char* words[] = {"runner"};
    Process_Init(1, words);
    setenv("XDG_DATA_HOME", "/home/u/.local/share", 1);
    ProcessEntry_SetGameName("Farvane");
    EXPECT_EQ(ReadText(nullptr, "game_save_id"), "/home/u/.local/share/Farvane/");
    const std::string program = std::filesystem::path(GetExecutablePath()).parent_path().string() + "/";
    EXPECT_EQ(ReadText(nullptr, "program_directory"), program);
    ProcessEntry_SetGameName(nullptr);
    unsetenv("XDG_DATA_HOME");
    Process_Shutdown();
}

}  // namespace
