// The file group in the running program: a game writes an INI file, a text
// file, a JSON file and a secure map into its save folder and reads each
// back, and a secure map another machine wrote is refused; a game loads 3D
// models from its save folder first, else from beside its data file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace file_group_game_test {

namespace {

namespace fs = std::filesystem;

std::string Text(const std::string& text)
{
    return "    push.s \"" + text + "\"\n    conv.s.v\n";
}

std::string Global(const std::string& name)
{
    return "    push.v global." + name + "\n";
}

// A call with its arguments in order (pushed last first); the result is
// stored in a global, or dropped.
std::string Call(const std::string& name, const std::vector<std::string>& args, const std::string& into = "")
{
    std::string code;
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
        code += *arg;
    code += "    call.i " + name + " " + std::to_string(args.size()) + "\n";
    code += into.empty() ? "    popz.v\n" : "    pop.v.v global." + into + "\n";
    return code;
}

std::string Show(const std::string& valueCode)
{
    return valueCode + "    call.i show_debug_message 1\n    popz.v\n";
}

std::string FileGame()
{
    std::string code = ".entry files_create\n";
    // INI: written, closed, opened again and read.
    code += Call("ini_open", {Text("settings.ini")});
    code += Call("ini_write_string", {Text("audio"), Text("volume"), Text("loud \\\"ish\\\"")});
    code += Call("ini_close", {});
    code += Call("ini_open", {Text("settings.ini")});
    code += Call("ini_read_string", {Text("audio"), Text("volume"), Text("none")}, "ini");
    code += Show("    push.s \"ini: \"\n    conv.s.v\n" + Global("ini") + "    add.v.v\n");
    code += Call("ini_close", {});
    // A text file in a folder of its own.
    code += Call("file_text_open_write", {Text("logs/run.txt")}, "f");
    code += Call("file_text_write_string", {Global("f"), Text("text line")});
    code += Call("file_text_writeln", {Global("f")});
    code += Call("file_text_close", {Global("f")});
    code += Call("file_text_open_read", {Text("logs/run.txt")}, "f");
    code += Call("file_text_read_string", {Global("f")}, "line");
    code += Call("file_text_close", {Global("f")});
    code += Show("    push.s \"text: \"\n    conv.s.v\n" + Global("line") + "    add.v.v\n");
    // JSON through a text file.
    code += Call("json_decode", {Text("{ \\\"name\\\": \\\"json ok\\\", \\\"n\\\": [ 1, 2 ] }")}, "m");
    code += Call("json_encode", {Global("m")}, "json");
    code += Call("file_text_open_write", {Text("data.json")}, "f");
    code += Call("file_text_write_string", {Global("f"), Global("json")});
    code += Call("file_text_close", {Global("f")});
    code += Call("file_text_open_read", {Text("data.json")}, "f");
    code += Call("file_text_readln", {Global("f")}, "back");
    code += Call("file_text_close", {Global("f")});
    code += Call("json_decode", {Global("back")}, "m2");
    code += Call("ds_map_find_value", {Global("m2"), Text("name")}, "name");
    code += Show("    push.s \"json: \"\n    conv.s.v\n" + Global("name") + "    add.v.v\n");
    // A secure map saved and loaded back.
    code += Call("ds_map_secure_save", {Global("m"), Text("secure.dat")});
    code += Call("ds_map_secure_load", {Text("secure.dat")}, "m3");
    code += Call("ds_map_find_value", {Global("m3"), Text("name")}, "name");
    code += Show("    push.s \"secure: \"\n    conv.s.v\n" + Global("name") + "    add.v.v\n");
    code += Call("ds_map_secure_load", {Text("foreign.dat")}, "m4");
    code += Show(Text("foreign:"));
    code += Show(Global("m4"));
    code += "    exit.i\n";
    return "game name=\"File Round\" project=\"File Round\" width=320 height=200\ncode\n" + code +
           "end\nobject o_files\n    event create code=files_create\nend\n"
           "room rm_one width=320 height=200 speed=30\n    instance o_files x=0 y=0\nend\n";
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SaveHome {
public:
    SaveHome()
    {
        const char* old = getenv("XDG_DATA_HOME");
        m_hadOld = old != nullptr;
        m_old = old != nullptr ? old : "";
        std::string pattern = (fs::temp_directory_path() / "file-round-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        m_top = pattern;
        setenv("XDG_DATA_HOME", m_top.c_str(), 1);
    }
    ~SaveHome()
    {
        if (m_hadOld)
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_top);
    }
    fs::path Folder() const { return fs::path(m_top) / "File Round"; }

private:
    std::string m_top;
    std::string m_old;
    bool m_hadOld = false;
};

TEST(FileGroupGameTest, AGameWritesAndReadsItsFilesInTheSaveFolder)
{
    SaveHome home;
    // A secure map written on another machine (its signature is not this
    // machine's) lies in the save folder.
    fs::create_directories(home.Folder());
    std::ofstream(home.Folder() / "foreign.dat") << std::string(80, 'a') << "eyB9AA==";

    GameRun run;
    run.WriteGame(FileGame().c_str());
    run.Start();
    EXPECT_EQ(run.Frames(2), 2);
    const std::string output = run.Output();
    std::string missing;
    EXPECT_TRUE(InOrder(output,
                        {"ini: loud \"ish\"", "text: text line", "json: json ok", "secure: json ok", "foreign:", "-1"},
                        &missing))
        << missing << "\n"
        << output;
    EXPECT_EQ(run.Finish(), 0);

    EXPECT_EQ(ReadFile(home.Folder() / "settings.ini"), "[audio]\r\nvolume='loud \"ish\"'\r\n");
    EXPECT_EQ(ReadFile(home.Folder() / "logs" / "run.txt"), "text line\r\n");
    EXPECT_EQ(ReadFile(home.Folder() / "data.json").rfind("{ \"", 0), 0u);
    EXPECT_EQ(ReadFile(home.Folder() / "secure.dat").size() > 80, true);
    // Nothing was written beside the game.
    EXPECT_FALSE(fs::exists(fs::path(run.Folder()) / "settings.ini"));
}

// A model's text with its vertices (item kind 2), as the model writer
// writes it.
std::string ModelText(const std::vector<std::vector<double>>& vertices)
{
    std::string text = "100\n" + std::to_string(vertices.size()) + "\n";
    for (const std::vector<double>& xyz : vertices) {
        text += "2";
        for (int field = 0; field < 10; ++field) {
            char value[32];
            snprintf(value, sizeof value, " %10.4f", field < 3 ? xyz[static_cast<size_t>(field)] : 0.0);
            text += value;
        }
        text += "\n";
    }
    return text;
}

// Loads "ship.txt", "hull.txt" and "missing.txt" into one model, printing
// each result and saving what each load gave as "<name>_copy.txt".
std::string ModelGame()
{
    std::string code = ".entry models_create\n";
    code += Call("d3d_model_create", {}, "m");
    for (const char* name : {"ship", "hull", "missing"}) {
        code += Call("d3d_model_load", {Global("m"), Text(std::string(name) + ".txt")}, "loaded");
        code += Show("    push.s \"" + std::string(name) + ": \"\n    conv.s.v\n" + Global("loaded") +
                     "    call.i string 1\n    add.v.v\n");
        code += Call("d3d_model_save", {Global("m"), Text(std::string(name) + "_copy.txt")});
    }
    code += "    exit.i\n";
    return "game name=\"File Round\" project=\"File Round\" width=320 height=200\ncode\n" + code +
           "end\nobject o_models\n    event create code=models_create\nend\n"
           "room rm_one width=320 height=200 speed=30\n    instance o_models x=0 y=0\nend\n";
}

TEST(FileGroupGameTest, AModelLoadsFromTheSaveFolderFirstElseBesideTheGame)
{
    SaveHome home;
    const std::string ship = ModelText({{1, 2, 3}});
    const std::string savedHull = ModelText({{4, 5, 6}, {7, 8, 9}});
    fs::create_directories(home.Folder());
    std::ofstream(home.Folder() / "hull.txt") << savedHull;

    GameRun run;
    run.WriteGame(ModelGame().c_str());
    std::ofstream(fs::path(run.Folder()) / "ship.txt") << ship;
    std::ofstream(fs::path(run.Folder()) / "hull.txt") << ModelText({{0, 0, 0}});
    run.Start();
    EXPECT_EQ(run.Frames(2), 2);
    const std::string output = run.Output();
    std::string missing;
    EXPECT_TRUE(InOrder(
        output, {"ship: 1", "hull: 1", "d3d_model_load - unable to find file missing.txt", "missing: 0"}, &missing))
        << missing << "\n"
        << output;
    EXPECT_EQ(run.Finish(), 0);

    // Each model read whole: the one beside the game, then the save
    // folder's over the game's of the same name; a missing file leaves
    // the model as it was.
    EXPECT_EQ(ReadFile(home.Folder() / "ship_copy.txt"), ship);
    EXPECT_EQ(ReadFile(home.Folder() / "hull_copy.txt"), savedHull);
    EXPECT_EQ(ReadFile(home.Folder() / "missing_copy.txt"), savedHull);
}

}  // namespace

}  // namespace file_group_game_test
