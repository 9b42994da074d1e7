// The music player and the CD player: the command strings they send through
// the media command link (a fake sender records them and answers as a
// device would), the refusals of names that cannot be sent, the cd_*
// built-ins and MCI_command, and this platform's sender: no disc, and the
// music files it can decode played on a library source.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "FakeMciSender.h"
#include "SaveAreaFolders.h"
#include "WaveFixture.h"
#include "audio/CDAudio.h"
#include "audio/MediaFile.h"
#include "audio/NBOpenAL.h"
#include "io/SaveArea.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

using Commands = std::vector<std::string>;

// Checks the players by the exact command strings they send. There is no disc until InsertDisc
// sets the replies, and the alias count starts from 0 in each test because SetUp closes whatever
// was left open.
class MciTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousDebug = DebugConsole;
        DebugConsole = &debug;
        // Plain file names are joined to this folder, so music.mp3 is sent as
        // /games/space/music.mp3.
        SaveArea_SetWorkingDirectory("/games/space/");
        // A file left open by an earlier test is stopped and closed.
        sender.replies["status MediaFile" + std::to_string(MediaFile_AliasNumber()) + " mode"] = "playing";
        // Stopping closes a file only if its mode reads as playing or paused, which is why the
        // reply above is set first. Closing also puts the alias number back to 0, so every test
        // can expect MediaFile1.
        MediaFile_Stop();
        // The invented reply and the commands sent while cleaning up are dropped, or they would
        // leak into the test's own expectations.
        sender.replies.clear();
        sender.Take();
    }
    void TearDown() override
    {
        SaveArea_Clear();
        DebugConsole = previousDebug;
    }
    // A disc of ten tracks, stopped.
    void InsertDisc()
    {
        sender.replies["status cdaudio media present"] = "true";
        sender.replies["status cdaudio number of tracks"] = "10";
        sender.replies["status cdaudio mode"] = "stopped";
    }

    // Replies are looked up by the full command text, failing lists commands that return an error,
    // and Take hands over the commands recorded since the last Take and empties the record.
    FakeMciSender sender;
    CaptureConsole debug;
    tagIConsole* previousDebug = nullptr;
};

TEST_F(MciTest, PlayingAFileOpensItUnderTheNextAliasAndPlaysIt)
{
    MediaFile_Play("music.mp3", true);
    // The order matters: the alias exists only after the open, and the later commands all address
    // it. The path goes out in quotes so that spaces in it do not split the command.
    EXPECT_EQ(sender.Take(), (Commands{"open \"/games/space/music.mp3\" type mpegvideo alias MediaFile1",
                                       "set MediaFile1 time format milliseconds", "set MediaFile1 seek exactly on",
                                       "play MediaFile1 repeat", "setaudio MediaFile1 volume to 1000"}));
    EXPECT_EQ(debug.text, "");
    // Played to its end: the file stays open and the next one opens under
    // the next alias.
    sender.replies["status MediaFile1 mode"] = "stopped";
    // A file that reads as stopped is only asked for its mode. No close is sent, so its alias
    // stays in use and the count goes on to 2.
    MediaFile_Stop();
    EXPECT_EQ(sender.Take(), (Commands{"status MediaFile1 mode"}));
    MediaFile_Play("\\music\\a.mp3", false);
    const Commands sent = sender.Take();
    // A name starting with a backslash is sent as it stands, without the working folder in front.
    EXPECT_EQ(sent.front(), "open \"\\music\\a.mp3\" type mpegvideo alias MediaFile2");
    // The fourth of the same five commands is the play; it has no repeat because looping was not
    // asked for.
    EXPECT_EQ(sent[3], "play MediaFile2");
}

TEST_F(MciTest, StoppingAPlayingFileClosesItAndStartsTheAliasesAgain)
{
    MediaFile_Play("a.mp3", false);
    sender.Take();
    // Paused counts as still in use, so stopping rewinds, stops and closes the file just as it
    // would a playing one.
    sender.replies["status MediaFile1 mode"] = "paused";
    MediaFile_Stop();
    EXPECT_EQ(sender.Take(),
              (Commands{"status MediaFile1 mode", "seek MediaFile1 to start", "stop MediaFile1", "close MediaFile1"}));
    // With the number back at 0 the next file opens as MediaFile1 again, and a volume change has
    // no file to address and sends nothing.
    EXPECT_EQ(MediaFile_AliasNumber(), 0);
    MediaFile_SetVolume(0.5f);
    EXPECT_TRUE(sender.Take().empty());
}

TEST_F(MciTest, VolumesAreSentInThousandthsCutToWholeNumbers)
{
    MediaFile_Play("a.mp3", false);
    sender.Take();
    // 0.4567 becomes 456.7 and is cut to 456, where rounding would give 457. Values above 1 are
    // not limited: 2.0 goes out as 2000.
    for (const auto& [volume, text] :
         std::vector<std::pair<float, const char*>>{{0.4567f, "456"}, {1.0f, "1000"}, {0.0f, "0"}, {2.0f, "2000"}}) {
        MediaFile_SetVolume(volume);
        EXPECT_EQ(sender.Take(), (Commands{std::string("setaudio MediaFile1 volume to ") + text}));
    }
}

TEST_F(MciTest, EachFailedStepPrintsItsLineAndThePlayerGoesOn)
{
    // The entries must match the sent text exactly. Two of the five commands fail, yet all five
    // are sent, and only the two failures print a line.
    sender.failing = {"open \"/games/space/x.mp3\" type mpegvideo alias MediaFile1", "play MediaFile1"};
    MediaFile_Play("x.mp3", false);
    EXPECT_EQ(sender.Take().size(), 5u);
    EXPECT_EQ(debug.text, "error opening mp3 file /games/space/x.mp3 - device error 277\n"
                          "error playing file for /games/space/x.mp3 - device error 277\n");
    // With nothing open the status asks about the alias all the same.
    debug.text.clear();
    sender.failing = {"status MediaFile1 mode"};
    // The failed open still used up alias 1, so the question goes to MediaFile1. A status that
    // cannot be read counts as not playing.
    EXPECT_FALSE(MediaFile_IsPlaying());
    EXPECT_EQ(debug.text, "error getting mp3 status - device error 277\n");
}

TEST_F(MciTest, NamesThatCannotBeSentAreRefusedWithoutACommand)
{
    // A quote would end the quoted path and let the rest read as commands.
    MediaFile_Play("a\" alias x wait.mp3", false);
    EXPECT_NE(debug.text.find("may not hold a double quote"), std::string::npos) << debug.text;
    const std::string longName(1100, 'n');
    MediaFile_Play((longName + ".mp3").c_str(), false);
    EXPECT_NE(debug.text.find("the name is too long"), std::string::npos) << debug.text;
    // 1024 bytes hold the path but not the open command around it.
    MediaFile_Play((std::string(1000, 'n') + ".mp3").c_str(), false);
    // The last name makes a path of 13 + 1000 + 4 = 1017 characters, which fits in 1024 bytes. The
    // words and quotes of the open command add 39, and the resulting 1056 do not fit. All three
    // names are refused before anything is sent.
    EXPECT_TRUE(sender.Take().empty());
    // A refused name must not use up an alias, or the next file would open under the wrong number.
    EXPECT_EQ(MediaFile_AliasNumber(), 0);
}

TEST_F(MciTest, CdPlaySendsTheTrackRangeOfTheDisc)
{
    InsertDisc();
    struct Case {
        int first, last;
        const char* play;
    };
    // The device plays up to the start of the track after "to", so 3 to 5 is sent as "to 6". A
    // range of 0 to 20 is held to tracks 1 to 10, and a range reaching the last track has no "to",
    // since track 11 does not exist. A reversed range plays nothing.
    for (const Case& c : {Case{3, 5, "play cdaudio from 3 to 6"}, Case{0, 20, "play cdaudio from 1"},
                          Case{2, 10, "play cdaudio from 2"}, Case{5, 3, nullptr}}) {
        sender.Take();
        CDAudio_Play(c.first, c.last);
        const Commands sent = sender.Take();
        // Questions about the disc may come before the play, so only the last command is looked
        // at. rfind with position 0 tests whether it starts with "play".
        const bool played = !sent.empty() && sent.back().rfind("play", 0) == 0;
        if (c.play == nullptr)
            EXPECT_FALSE(played) << c.first << "," << c.last;
        else
            EXPECT_EQ(sent.back(), c.play);
    }
}

TEST_F(MciTest, CdQueriesReadTheDevicesReplies)
{
    InsertDisc();
    // The fields are track, minute, second and frame: track 2 at 3:45 gives 225 seconds, or 225000
    // ms. The 10 frames are dropped.
    sender.replies["status cdaudio position"] = "02:03:45:10";
    EXPECT_EQ(CDAudio_GetTrack(), 2);
    EXPECT_EQ(CDAudio_GetTrackPosition(), (3 * 60 + 45) * 1000);
    EXPECT_TRUE(CDAudio_IsPaused());  // stopped counts as paused
    EXPECT_FALSE(CDAudio_IsPlaying());
    EXPECT_EQ(CDAudio_GetTrackCount(), 10);
    sender.replies["status cdaudio position"] = "04";
    EXPECT_EQ(CDAudio_GetTrackPosition(), 0);  // missing fields count as 0

    sender.Take();
    // There is no track 0, so the answer is 0 and no length may be asked for; other questions to
    // the device are allowed.
    EXPECT_EQ(CDAudio_GetTrackLength(0), 0);
    for (const std::string& command : sender.Take())
        EXPECT_EQ(command.find("length"), std::string::npos) << command;

    sender.replies["status cdaudio position"] = "04:00:00:00";
    // 125000 ms is 2 minutes 5 seconds. The seek stays within the current track, 4, and its fields
    // carry no leading zeros.
    CDAudio_SetTrackPosition((2 * 60 + 5) * 1000);
    const Commands sent = sender.Take();
    // The lines below index from the end of the list and need at least two commands.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], "seek cdaudio to 4:2:5");
    // The time format has to end as tmsf, because the track and position queries take their
    // answers apart as track, minute, second and frame.
    EXPECT_EQ(sent.back(), "set cdaudio time format tmsf");
}

TEST_F(MciTest, WithoutADiscTheQueriesAnswerNothingAndTheCommandsDoNothing)
{
    EXPECT_FALSE(CDAudio_IsPresent());
    EXPECT_EQ(CDAudio_GetTrackCount(), 0);
    EXPECT_EQ(CDAudio_GetLength(), 0);
    EXPECT_EQ(CDAudio_GetPosition(), 0);
    sender.Take();
    CDAudio_Play(1, 2);
    CDAudio_Stop();
    CDAudio_Pause();
    CDAudio_Resume();
    CDAudio_SetPosition(1000);
    // Finding out that there is no disc takes an open and a presence check. Anything beyond those
    // two would be a command sent to an empty drive.
    for (const std::string& command : sender.Take())
        EXPECT_TRUE(command == "open cdaudio" || command == "status cdaudio media present") << command;
}

// Calls the built-ins by name through the function table, with the fake device behind them. The
// table is filled after the base SetUp and freed before the base TearDown.
class MciFunctions : public MciTest {
protected:
    void SetUp() override
    {
        MciTest::SetUp();
        CDAudio_RegisterFunctions();
    }
    void TearDown() override
    {
        BuiltinFunction_FreeAll();
        MciTest::TearDown();
    }
    ScriptValue Call(const char* name, std::vector<ScriptValue> args)
    {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        ScriptValue result;
        // The result starts undefined, so a built-in that returns without setting it can be told
        // from one that answered 0.
        SetValueUndefined(&result);
        // A failed EXPECT does not end the function, so this check keeps an id of -1 from indexing
        // the table.
        if (id >= 0)
            BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
    static ScriptValue Real(double value)
    {
        ScriptValue v;
        v.real = value;
        v.flags = 0;
        v.kind = KIND_NUMBER;
        return v;
    }
};

TEST_F(MciFunctions, TheCdBuiltInsAndTheCommandBuiltInSpeakToTheDevice)
{
    InsertDisc();
    Call("cd_play", {Real(3), Real(5)});
    EXPECT_EQ(sender.sent.back(), "play cdaudio from 3 to 6");
    EXPECT_EQ(Call("cd_number", {}).real, 10.0);
    EXPECT_EQ(Call("cd_present", {}).real, 1.0);
    EXPECT_EQ(Call("cd_paused", {}).real, 1.0);
    // A built-in called with fewer arguments than it takes reads none.
    sender.Take();
    // With one of its two arguments missing, cd_play sends nothing and leaves the result
    // undefined, as Call had set it.
    const ScriptValue none = Call("cd_play", {Real(3)});
    EXPECT_TRUE(sender.Take().empty());
    EXPECT_EQ(none.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));

    ScriptValue command;
    SetStringValue(&command, "status cdaudio mode");
    const ScriptValue reply = Call("MCI_command", {command});
    // The text may be read only from a string value, so another kind ends the test here.
    ASSERT_EQ(reply.Kind(), static_cast<uint32_t>(KIND_STRING));
    EXPECT_STREQ(StringValueText(&reply), "stopped");
    sender.failing = {"status cdaudio mode"};
    // A command that fails gives the script an empty string, not an undefined value.
    const ScriptValue failed = Call("MCI_command", {command});
    EXPECT_STREQ(StringValueText(&failed), "");
    // String values hold a reference that has to be released. ReleaseValue changes the value it is
    // given, hence the casts on the two const results.
    for (ScriptValue* value : {&command, const_cast<ScriptValue*>(&reply), const_cast<ScriptValue*>(&failed)})
        ReleaseValue(value);
}

TEST(MciLinuxSender, HasNoDiscAndAnswersNothingForTheDrive)
{
    char reply[20] = "x";
    // No fake sender stands in here, so the link leads to the platform's own sender.
    EXPECT_EQ(Mci_Sender(), Mci_LinuxSender());
    EXPECT_EQ(Mci_LinuxSender()->Send("status cdaudio media present", reply, sizeof reply), 0);
    // The empty text replaces the "x": asking for the disc succeeds with no answer, which the CD
    // queries read as no disc. An alias that was never opened is an error instead.
    EXPECT_STREQ(reply, "");
    EXPECT_FALSE(CDAudio_IsPresent());
    EXPECT_EQ(CDAudio_GetTrackCount(), 0);
    EXPECT_NE(Mci_LinuxSender()->Send("status MediaFile9 mode", reply, sizeof reply), 0);
}

TEST(MciLinuxSender, PlaysAWaveFileOfTheGamesFolderAndRefusesOthers)
{
    char folder[] = "/tmp/mci-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    SaveAreaFolders folders(folder);
    const auto write = [&folder](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // A WAVE file named as MP3 music plays: the sender goes by what it reads.
    write("song.mp3", MakeWave(std::vector<int16_t>(48000, 1000)));
    write("real.mp3", {0xFF, 0xFB, 0x90, 0x00});
    // The driver has to be chosen before the library opens its device. SDL's dummy driver needs no
    // sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(NBOpenAL_Init(nullptr, nullptr));
    IMciSender* sender = Mci_LinuxSender();
    char reply[64];
    // The bundle path already ends in a slash, so the name is appended directly.
    const std::string song = std::string(SaveArea_Bundle()) + "song.mp3";
    EXPECT_EQ(sender->Send(("open \"" + song + "\" type mpegvideo alias MediaFile1").c_str(), nullptr, 0), 0);
    EXPECT_EQ(sender->Send("set MediaFile1 time format milliseconds", nullptr, 0), 0);
    // Repeating keeps the short file from running out between the commands, so the mode is still
    // "playing" however slowly the test runs.
    EXPECT_EQ(sender->Send("play MediaFile1 repeat", nullptr, 0), 0);
    EXPECT_EQ(sender->Send("status MediaFile1 mode", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "playing");
    EXPECT_EQ(sender->Send("pause MediaFile1", nullptr, 0), 0);
    EXPECT_EQ(sender->Send("status MediaFile1 mode", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "paused");
    EXPECT_EQ(sender->Send("close MediaFile1", nullptr, 0), 0);
    EXPECT_NE(sender->Send("status MediaFile1 mode", reply, sizeof reply), 0);

    // MP3 data with nothing to decode, a file outside the game's areas, no
    // file.
    const std::string real = std::string(SaveArea_Bundle()) + "real.mp3";
    // A refused open leaves no alias behind, so all three can use MediaFile2. An existing file
    // outside the game's areas gets the same error as a missing one.
    for (const auto& [path, error] :
         std::vector<std::pair<std::string, int>>{{real, kMciErrorDamaged},
                                                  {"/etc/passwd", kMciErrorCannotPlay},
                                                  {std::string(SaveArea_Bundle()) + "none.ogg", kMciErrorCannotPlay}}) {
        EXPECT_EQ(sender->Send(("open \"" + path + "\" type mpegvideo alias MediaFile2").c_str(), nullptr, 0), error)
            << path;
    }
    // The sender plays on a source of the library, so it is reset before the library shuts down.
    Mci_LinuxSender_Reset();
    NBOpenAL_Exit();
    // The environment belongs to the whole process and would otherwise carry over into later
    // tests.
    unsetenv("SDL_AUDIODRIVER");
    for (const char* name : {"song.mp3", "real.mp3"})
        remove((std::string(folder) + "/" + name).c_str());
    rmdir(folder);
}

}  // namespace
