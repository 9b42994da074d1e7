// The text description: the README's example written into a file whose
// records say what the text said, values in each of their forms, empty slots
// and forward room names, errors that name their line, and the `datafile`
// command run as a program.
#include "datafile/DescriptionText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/DataFileWriter.h"

// Parses descriptions with Desc_ParseText, passes the result to DataFile_Write, and checks either
// the parsed fields or the words of the finished image. The small readers U32, Str and Record
// follow offsets inside that image, so a test can step from a chunk to a record and on to its
// name. Two tables of broken texts separate the mistakes the parser refuses from those that only
// the writer can see, such as a name that nothing defines. The last tests run the built command in
// a child process, which inherits this environment, inside a temporary directory that the fixture
// creates and clears.
extern char** environ;

namespace {

// A path that cannot be opened gives an empty string, not a failure, so callers notice a missing
// file only through what they then expect of the text. Binary mode keeps each byte as stored,
// which the comparison with the image needs.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The example at the end of tools/README.md.
std::string ReadmeExample()
{
    std::string source = __FILE__;
    // The repository root is whatever precedes the last "/tests/" in this source's path, so the
    // build must pass the compiler a path that contains that part, and the tree must still be
    // there when the test runs.
    std::string readme = ReadWhole(source.substr(0, source.rfind("/tests/")) + "/tools/README.md");
    const std::string mark = "### Example\n\n```\n";
    // The search runs from the end, so an earlier section with the same heading and fence does not
    // get picked up.
    size_t start = readme.rfind(mark);
    EXPECT_NE(start, std::string::npos);
    if (start == std::string::npos)
        return "";
    start += mark.size();
    // The text runs up to the next fence, which is left out; the newline before it stays, so the
    // last statement is still a complete line.
    return readme.substr(start, readme.find("```", start) - start);
}

// Reads through memcpy because an offset need not be aligned for a 32-bit load. A read past the
// end records a failure and yields 0, so the test carries on without touching memory outside the
// image.
uint32_t U32(const DataFileImage& image, int32_t at)
{
    uint32_t value = 0;
    EXPECT_LE(at + 4, image.size);
    if (at >= 0 && at + 4 <= image.size)
        memcpy(&value, image.bytes + at, 4);
    return value;
}

// A string reference points at the first character, and the length sits in the four bytes before
// it. That is why references below 4 are turned away: subtracting 4 would land before the image. A
// bad reference gives "<bad>", which then shows up in the failed comparison.
std::string Str(const DataFileImage& image, uint32_t reference)
{
    if (reference < 4 || reference >= static_cast<uint32_t>(image.size))
        return "<bad>";
    return std::string(reinterpret_cast<const char*>(image.bytes + reference),
                       U32(image, static_cast<int32_t>(reference) - 4));
}

// Gives the image offset of a record in a chunk that starts with a pointer list. From the chunk's
// offset come 4 bytes of tag, 4 of length, the count at 8 and the pointers from 12, so index 1 is
// read at 16. An empty slot gives 0, and so does a missing chunk, but the latter also fails the
// test.
int32_t Record(const DataFileImage& image, const char* tag, int32_t index)
{
    const DataFileChunkInfo* chunk = DataFile_FindChunk(&image, tag);
    EXPECT_NE(chunk, nullptr) << tag;
    if (chunk == nullptr)
        return 0;
    EXPECT_LT(index, static_cast<int32_t>(U32(image, chunk->offset + 8)));
    return static_cast<int32_t>(U32(image, chunk->offset + 12 + 4 * index));
}

TEST(DescriptionText, ReadmeExampleWritesTheGameItDescribes)
{
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText(ReadmeExample().c_str(), &game, &error)) << error.text;
    DataFileImage image;
    ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;

    const DataFileChunkInfo* gen8 = DataFile_FindChunk(&image, "GEN8");
    // GEN8 fields are counted in words from the chunk's body, 8 bytes past its offset. The name is
    // word 1, hence 8 + 4 = 12; the checks below spell the same sum out as 8 + n * 4.
    EXPECT_EQ(Str(image, U32(image, gen8->offset + 12)), "Tiny");
    EXPECT_EQ(U32(image, gen8->offset + 8 + 5 * 4), 7u);
    EXPECT_EQ(U32(image, gen8->offset + 8 + 15 * 4), 320u);
    EXPECT_EQ(U32(image, gen8->offset + 8 + 32 * 4), 1u) << "one room in the order";
    // The word after the order's count is its first entry, the index of room 0.
    EXPECT_EQ(U32(image, gen8->offset + 8 + 33 * 4), 0u);

    const DataFileChunkInfo* optn = DataFile_FindChunk(&image, "OPTN");
    EXPECT_EQ(U32(image, optn->offset + 16), (1u << 4) | (1u << 9) | (1u << 15)) << "freeze added to the defaults";
    EXPECT_EQ(U32(image, optn->offset + 28), 0u) << "window colour";

    // Code entries in source order; scr_add is script 0 and init_game the
    // global initialisation.
    EXPECT_EQ(Str(image, U32(image, Record(image, "CODE", 1))), "scr_add");
    int32_t script = Record(image, "SCPT", 0);
    // SCPT refers to its code by index, not by name: the word after the script's name is 1, the
    // same slot where scr_add was just found in CODE.
    EXPECT_EQ(Str(image, U32(image, script)), "scr_add");
    EXPECT_EQ(U32(image, script + 4), 1u);
    const DataFileChunkInfo* glob = DataFile_FindChunk(&image, "GLOB");
    // GLOB holds a count and then code indices, so one entry with the value 0 means that the first
    // code entry runs at global initialisation.
    EXPECT_EQ(U32(image, glob->offset + 8), 1u);
    EXPECT_EQ(U32(image, glob->offset + 12), 0u);

    // o_counter: parent o_base (0), depth -10, a step and a collision event.
    int32_t counter = Record(image, "OBJT", 1);
    EXPECT_EQ(Str(image, U32(image, counter)), "o_counter");
    EXPECT_EQ(static_cast<int32_t>(U32(image, counter + 16)), -10);
    EXPECT_EQ(U32(image, counter + 24), 0u);
    // The event lists are indexed by type, and the list reaches up to the highest type in use.
    // Collision is type 4, so five lists are written although only two types have events.
    EXPECT_EQ(U32(image, counter + 80), 5u) << "event types 0-4";

    int32_t room = Record(image, "ROOM", 0);
    EXPECT_EQ(Str(image, U32(image, room + 4)), "Start");
    EXPECT_EQ(U32(image, room + 16), 60u);
    EXPECT_EQ(U32(image, room + 32), 3u) << "rm_start_create";
    // The room holds offsets to its lists, not the lists themselves. At the target stands a count,
    // followed by one pointer per instance, so the second instance is found through the word at
    // +8.
    int32_t instances = static_cast<int32_t>(U32(image, room + 48));
    ASSERT_EQ(U32(image, instances), 2u);
    int32_t second = static_cast<int32_t>(U32(image, instances + 8));
    EXPECT_EQ(U32(image, second), 96u);
    EXPECT_EQ(U32(image, second + 8), 1u) << "object o_counter";
    float scale;
    // The scale is stored as the bits of a float. Copying them keeps the pattern, where a cast
    // would convert the integer's value instead.
    uint32_t bits = U32(image, second + 20);
    memcpy(&scale, &bits, 4);
    EXPECT_EQ(scale, 2.0f);
    // Two steps are taken here: the room's word at 44 leads to the view list, and the word after
    // that list's count leads to view 0.
    int32_t view = static_cast<int32_t>(U32(image, static_cast<int32_t>(U32(image, room + 44)) + 4));
    EXPECT_EQ(U32(image, view), 1u);
    EXPECT_EQ(U32(image, view + 52), 1u) << "follows o_counter";

    EXPECT_EQ(Str(image, U32(image, Record(image, "TMLN", 0))), "tl_intro");
    EXPECT_EQ(U32(image, Record(image, "PATH", 0) + 16), 2u);

    // x is a built-in (resolved by name); score a global; amount a local.
    const DataFileChunkInfo* vari = DataFile_FindChunk(&image, "VARI");
    std::vector<std::string> records;
    // The records start 20 bytes in, after the 8-byte chunk header and three words of the chunk's
    // own. Each takes 20 bytes, and the loop's bound lets only whole records through.
    for (int32_t at = vari->offset + 20; at + 20 <= vari->offset + 8 + vari->length; at += 20)
        records.push_back(Str(image, U32(image, at)) + " " + std::to_string(static_cast<int32_t>(U32(image, at + 4))) +
                          " " + std::to_string(static_cast<int32_t>(U32(image, at + 8))));
    // Each string reads name, owner, id. The owner tells the kinds apart: -5 for the global, -7
    // for the local and -6 for the built-in, whose id is -6 as well. Comparing the whole list also
    // pins the order and catches an extra record.
    EXPECT_EQ(records, (std::vector<std::string>{"score -5 0", "amount -7 0", "x -6 -6"}));
}

TEST(DescriptionText, ValuesInEachOfTheirForms)
{
    DescError error;
    GameDescription ok;
    // The values sit at the edges of their types: info needs all 32 bits unsigned, option_flags
    // needs a 33rd bit, and depth joins a minus sign to a hexadecimal number. The semicolon inside
    // the quoted constant must survive, while the one after the options starts a comment.
    ASSERT_TRUE(Desc_ParseText("game name=\"Two words\" config=cfg version=16 id=-3 info=0xFFFFFFFF "
                               "option_flags=0x100000000 v2=true fps=29.5\n"
                               "options show_cursor=0 new_audio=true ; trailing comment\n"
                               "constant TEXT \"a \\\"quoted\\\" \\x41;\\n\"\n"
                               "object o depth=-0x10 density=0.25 visible=false\n"
                               "end\n",
                               &ok, &error))
        << error.text;
    EXPECT_STREQ(ok.header.name, "Two words");
    EXPECT_STREQ(ok.header.configName, "cfg");
    EXPECT_EQ(ok.header.formatVersion, 16);
    EXPECT_EQ(ok.header.gameId, -3);
    EXPECT_EQ(ok.header.infoFlags, 0xFFFFFFFFu);
    EXPECT_EQ(ok.header.gameOptionFlags, 0x100000000ull);
    EXPECT_TRUE(ok.header.version2Runtime);
    EXPECT_EQ(ok.header.framesPerSecond, 29.5f);
    // Settings change single bits of the defaults: show_cursor=0 takes one away, new_audio adds
    // one, and the Alt+Enter bit stays although the line never mentions it.
    EXPECT_EQ(ok.options.flags, DESC_OPTION_NEW_AUDIO | DESC_OPTION_ALT_ENTER_FULLSCREEN);
    ASSERT_EQ(ok.constants.Count(), 1);
    // The escape \x41 ends after two hexadecimal digits and becomes "A", and the semicolon after
    // it is kept as text.
    EXPECT_STREQ(ok.constants[0].value, "a \"quoted\" A;\n");
    EXPECT_EQ(ok.objects[0].depth, -16);
    EXPECT_EQ(ok.objects[0].density, 0.25f);
    EXPECT_FALSE(ok.objects[0].visible);
}

TEST(DescriptionText, LinesEndingInCrLfReadAsTheirLfForm)
{
    // The sample mixes statements with a code block, since a carriage return left at a line's end
    // could spoil a setting, a mnemonic or the word end.
    const char* lf = "game name=\"A\"\ncode\n.entry e\n    push.s \"t\"\n    exit.i\nend\nscript s code=e\n";
    std::string crlf;
    for (const char* c = lf; *c != '\0'; ++c)
        crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    // Both images live outside the loop because they are compared after the descriptions they came
    // from are gone.
    DataFileImage images[2];
    const char* texts[] = {lf, crlf.c_str()};
    for (int i = 0; i < 2; ++i) {
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseText(texts[i], &game, &error)) << error.text;
        ASSERT_TRUE(DataFile_Write(&game, &images[i], &error)) << error.text;
    }
    // Sizes are compared first so that memcmp never reads beyond the shorter image.
    ASSERT_EQ(images[0].size, images[1].size);
    EXPECT_EQ(memcmp(images[0].bytes, images[1].bytes, static_cast<size_t>(images[0].size)), 0);
}

TEST(DescriptionText, EmptySlotsAndRoomsNamedBeforeTheyExist)
{
    const char* text = "order rm_b rm_a\n"
                       "empty room\n"
                       "room rm_a\nend\n"
                       "empty object\n"
                       "object o\n    event alarm 3 code=c\n    event 7 4 code=c\nend\n"
                       "room rm_b\nend\n"
                       "code\n.entry c\nexit.i\nend\n";
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText(text, &game, &error)) << error.text;
    ASSERT_EQ(game.rooms.Count(), 3);
    EXPECT_EQ(game.rooms[0].name, nullptr);
    ASSERT_EQ(game.roomOrder.Count(), 2);
    // Slots are numbered in source order and an empty statement takes one: the empty room is 0,
    // rm_a is 1 and rm_b is 2. The order line names rm_b first, so it reads 2, 1 even though it
    // stands before both rooms.
    EXPECT_EQ(game.roomOrder[0], 2);
    EXPECT_EQ(game.roomOrder[1], 1);
    ASSERT_EQ(game.objects.Count(), 2);
    EXPECT_EQ(game.objects[0].name, nullptr);
    ASSERT_EQ(game.events.Count(), 2);
    // The empty object has slot 0, so both events belong to object 1. The event type may be a word
    // or a number; 7 arrives as DESC_EVENT_OTHER.
    EXPECT_EQ(game.events[0].object, 1);
    EXPECT_EQ(game.events[0].type, DESC_EVENT_ALARM);
    EXPECT_EQ(game.events[0].subtype, 3);
    EXPECT_EQ(game.events[1].type, DESC_EVENT_OTHER);
    EXPECT_EQ(game.events[1].subtype, 4);
    DataFileImage image;
    ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
    // A pointer of 0 marks the empty slot in the file. The slot must stay in the list, or the
    // records after it would move down and each index to them would point at the wrong one.
    EXPECT_EQ(Record(image, "OBJT", 0), 0);
    EXPECT_EQ(Record(image, "ROOM", 0), 0);
}

TEST(DescriptionText, ErrorsNameTheirLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The expected line is where the maintainer of a description should look. A block left open
    // reports its opening line, a bad instruction counts from the start of the whole text and not
    // of its block, and a repeated name gives both lines. A text with no statement has no line to
    // name.
    const Case cases[] = {
        {"game name=a\nobjct o\n", "line 2: unknown statement 'objct'"},
        {"\n\ngame colour=1\n", "line 3: game: unknown setting 'colour'"},
        {"game width=12a\n", "line 1: game: width: '12a' is not a whole number"},
        {"game width=99999999999\n", "line 1: game: width: 99999999999 does not fit in 32 bits"},
        {"game fps=fast\n", "line 1: game: fps: 'fast' is not a number"},
        {"game v2=yes\n", "line 1: game: v2: 'yes' is not 0, 1, true or false"},
        {"game version=300\n", "line 1: game: version lies outside 0-255"},
        {"game name=\"open\n", "line 1: a text without its closing quote"},
        {"constant A \"\\q\"\n", "line 1: unknown escape '\\q'"},
        {"game name=\"a\"b\n", "line 1: a quoted text runs into 'b'"},
        {"game name=\n", "line 1: 'name=' without a value"},
        {"game width 3\n", "line 1: game: 'width' is not a setting (key=value)"},
        {"x=1\n", "line 1: a line starts with a statement word"},
        {"end\n", "line 1: end without a block to close"},
        {"\nobject o\n  event create code=c\n", "line 2: block without its end"},
        {"object o\n  instance o\nend\n", "line 2: object: unknown statement 'instance' (event, point or end)"},
        {"object o\n  event create\nend\n", "line 2: event needs code=ENTRY"},
        {"object o\n  point 1\nend\n", "line 2: point needs x and y"},
        {"room r\n  view 8 visible=1\nend\n", "line 2: view slot 8 lies outside 0-7"},
        {"room r\n  background -1\nend\n", "line 2: background slot -1 lies outside 0-7"},
        {"timeline t\n  moment 5\nend\n", "line 2: moment needs code=ENTRY"},
        {"path p\n  point 1 2\nend\n", "line 2: point needs x, y and speed"},
        {"empty sprite\n", "line 1: empty needs one of object, room, script, timeline, path"},
        {"order r\n", "line 1: order: no room named 'r'"},
        {"global_init a b\n", "line 1: global_init needs one code entry"},
        {"code\n.entry a\nexit.i\n", "line 1: code without its end"},
        {"; comment\ncode\n.entry a\n    push.i.i 1\n    bogus 2\nend\n", "line 5: unknown mnemonic 'bogus'"},
        {"code\n.entry a\nexit.i\nend\ncode\n.entry a\nexit.i\nend\n", "line 5: code entry 'a' is defined twice"},
        {"object o\nend\nobject o\nend\n", "line 3: object 'o' is named twice (first on line 1)"},
        {"room r\nend\n\nroom r\nend\n", "line 4: room 'r' is named twice (first on line 1)"},
        {"room r width=-5\nend\n", "line 1: room: a size of -5 x 480; width and height are 0 or more"},
        {"object o\n  event jump code=c\nend\n",
         "line 2: event: unknown type 'jump' (create, destroy, alarm, step, collision, keyboard, mouse, other, draw, "
         "keypress, keyrelease, trigger, cleanup, gesture, precreate or a number)"},
        {"object o\n  event 3x code=c\nend\n", "line 2: '3x' is not a whole number"},
        {"", "the description is empty: it holds no statement"},
        {"; only a comment\n\n", "the description is empty: it holds no statement"},
    };
    for (const Case& c : cases) {
        // The trace adds the description to a failure's output, since the checks in this loop
        // otherwise look alike for each case.
        SCOPED_TRACE(c.text);
        // Each case gets a fresh description and error, so nothing parsed for one case can turn up
        // in the next.
        GameDescription game;
        DescError error;
        EXPECT_FALSE(Desc_ParseText(c.text, &game, &error));
        EXPECT_STREQ(error.text, c.message);
    }
}

TEST(DescriptionText, WriterErrorsNameTheLineOfTheRecord)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"object o\n  event create code=c\nend\n", "line 2: object 'o': no code entry named 'c'"},
        {"\nobject o parent=p\nend\n", "line 2: object 'o': no object named 'p'"},
        {"room r\n\n  instance ghost\nend\n", "line 3: room 'r': no object named 'ghost'"},
        {"script s code=nowhere\n", "line 1: script 's': no code entry named 'nowhere'"},
        {"language en\ntranslation hi \"\"\n", "line 2: translation 'hi' has 0 texts for 1 languages"},
        {"code\n.entry e\n  push.v arg.count\nend\n",
         "code line 3: 'count' of an enclosing call or an argument needs a slot number (#id)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseText(c.text, &game, &error)) << error.text;
        DataFileImage image;
        EXPECT_FALSE(DataFile_Write(&game, &image, &error));
        EXPECT_STREQ(error.text, c.message);
    }
}

// Runs the built command with the arguments; its standard error lands in
// *errors. Returns the exit code (-1 when it did not exit).
int RunDatafile(const std::vector<std::string>& arguments, const std::string& directory, std::string* errors)
{
    char self[4096];
    // readlink does not terminate what it writes, so one byte is held back for the zero added
    // below.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(length, 0);
    if (length <= 0)
        return -1;
    self[length] = '\0';
    // The command is looked up beside the running test, in its tools folder, so the current
    // directory does not matter.
    std::string program = std::string(self).substr(0, std::string(self).rfind('/')) + "/tools/datafile";
    std::string errorPath = directory + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 of the child is opened on the file, which is truncated each time; a test that
    // runs the command several times sees only the last run's messages.
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The casts only satisfy the signature of posix_spawn. The pointers borrow from program and
    // arguments, which both outlive the call, and the list must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns the error number itself, and pid is set only when that is 0, so the
    // early return below must come before waitpid.
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << program;
    if (spawned != 0)
        return -1;
    int status = 0;
    // Waiting first means the child has ended and its messages are complete before the file is
    // read.
    waitpid(pid, &status, 0);
    *errors = ReadWhole(errorPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DatafileCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/datafile-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so a test that creates a file under another name
        // must add it here. Names that a test did not use are simply not found.
        for (const char* name : {"/game.txt", "/bad.txt", "/data.win", "/stderr.txt"})
            unlink((m_directory + name).c_str());
        rmdir(m_directory.c_str());
    }
    // The name starts with its slash, because it is joined directly to the directory. The stream
    // is a temporary, closed at the end of its statement, so the file is complete before its path
    // reaches the command.
    std::string Write(const char* name, const std::string& text)
    {
        std::string path = m_directory + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string m_directory;
};

TEST_F(DatafileCommand, WritesTheFileTheLibraryWrites)
{
    std::string description = Write("/game.txt", ReadmeExample());
    std::string output = m_directory + "/data.win";
    std::string errors;
    ASSERT_EQ(RunDatafile({description, output}, m_directory, &errors), 0) << errors;
    EXPECT_EQ(errors, "");

    GameDescription game;
    DescError error;
    // The library reads the same file that the command was given, which makes the two outputs
    // comparable byte for byte.
    ASSERT_TRUE(Desc_ParseFile(description.c_str(), &game, &error)) << error.text;
    DataFileImage image;
    ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
    std::string written = ReadWhole(output);
    ASSERT_EQ(written.size(), static_cast<size_t>(image.size));
    EXPECT_EQ(memcmp(written.data(), image.bytes, written.size()), 0);
}

TEST_F(DatafileCommand, ErrorsNameTheFileAndLineAndLeaveNoOutput)
{
    std::string output = m_directory + "/data.win";
    std::string errors;
    std::string bad = Write("/bad.txt", "game name=x\nobject o\n  event step code=missing\nend\n");
    // The exit code separates the two kinds of failure: 1 for a description that cannot be read or
    // written out, 2 for a wrong call.
    EXPECT_EQ(RunDatafile({bad, output}, m_directory, &errors), 1);
    EXPECT_EQ(errors, "datafile: " + bad + ": line 3: object 'o': no code entry named 'missing'\n");
    struct stat info;
    EXPECT_NE(stat(output.c_str(), &info), 0) << "no output file";

    std::string missing = m_directory + "/none.txt";
    EXPECT_EQ(RunDatafile({missing, output}, m_directory, &errors), 1);
    EXPECT_EQ(errors, "datafile: " + missing + ": cannot open '" + missing + "'\n");

    EXPECT_EQ(RunDatafile({bad}, m_directory, &errors), 2);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and allows more text after the usage line.
    EXPECT_EQ(errors.rfind("usage: datafile DESCRIPTION OUTPUT\n", 0), 0u) << errors;
}

}  // namespace
