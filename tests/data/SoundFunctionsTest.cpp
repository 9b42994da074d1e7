// The sound built-ins through the registry over the legacy sound table, the
// new-audio switch that turns the changes off and sends existence and names
// to the audio engine, and sound names in the asset lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Sound.h"
#include "data/AssetFunctions.h"
#include "data/LoadTestSupport.h"
#include "data/Options.h"
#include "data/ResourceFunctionsSupport.h"
#include "data/SoundFunctions.h"
#include "datafile/DescriptionText.h"
#include "ds/BuiltinCallSupport.h"
#include "vm/ErrorTestSupport.h"

namespace {

class SoundFunctionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        SoundFunctions_Register();
        ASSERT_TRUE(LoadSave_WriteSaveFile("ping.wav", "RIFF", 4));
        ASSERT_TRUE(LoadSave_WriteSaveFile("song.mid", "MThd", 4));
    }
    void TearDown() override
    {
        RunnerOptions.UseNewAudio = false;
        Sound_Reset();
        BuiltinFunction_FreeAll();
    }
    static double Real(const char* name, std::vector<Value> args) { return CallBuiltin(name, args).Real(); }
    // The routine's result when the caller preset it to -7.
    static double Preset(const char* name, std::vector<Value> args)
    {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id));
        Value result(-7.0);
        std::vector<ScriptValue> raw;
        for (Value& arg : args)
            raw.push_back(arg.Raw());
        BuiltinFunctions[id].routine(&result.Raw(), nullptr, nullptr, static_cast<int>(raw.size()), raw.data());
        return result.Real();
    }
    TempSaveArea m_area;
};

TEST_F(SoundFunctionsTest, LegacySoundsAreAddedReplacedAndDeleted)
{
    ErrorGuard errors;
    EXPECT_EQ(Real("sound_add", {"ping.wav", 0, 1}), 0);
    EXPECT_EQ(CallBuiltin("sound_get_name", {0}).Text(), "ping.wav");
    EXPECT_EQ(CallBuiltin("sound_name", {0}).Text(), "ping.wav");
    EXPECT_EQ(Real("sound_get_kind", {0}), 0);
    EXPECT_EQ(Real("sound_get_preload", {0}), 1);
    // A file that is not found answers -1 and leaves an entry holding a
    // cleared record, which counts as existing.
    EXPECT_EQ(Real("sound_add", {"missing.wav", 1, 0}), -1);
    EXPECT_EQ(Real("sound_exists", {1}), 1);
    EXPECT_EQ(Real("sound_get_kind", {1}), -1);
    // Replacing keeps the name.
    EXPECT_EQ(Real("sound_replace", {0, "song.mid", 3, 0}), 1);
    EXPECT_EQ(Real("sound_get_kind", {0}), 3);
    EXPECT_EQ(Real("sound_get_preload", {0}), 0);
    EXPECT_EQ(CallBuiltin("sound_get_name", {0}).Text(), "ping.wav");

    const struct {
        const char* name;
        std::vector<Value> args;
        double expected;
        const char* message;
    } missing[] = {
        {"sound_exists", {7}, 0, ""},
        {"sound_get_kind", {7}, -1, ""},
        {"sound_get_preload", {7}, 0, ""},
        {"sound_replace", {7, "ping.wav", 0, 1}, 0, ""},
        {"sound_delete", {7}, 0, "Trying to delete non-existing sound."},
        {"audio_delete", {-1}, 0, "Trying to delete non-existing sound."},
    };
    for (const auto& test : missing) {
        EXPECT_EQ(Real(test.name, test.args), test.expected) << test.name;
        EXPECT_EQ(errors.Take(), test.message) << test.name;
    }
    EXPECT_EQ(CallBuiltin("sound_get_name", {7}).Text(), "<undefined>");

    EXPECT_EQ(Real("audio_delete", {0}), 1);
    EXPECT_EQ(Real("sound_exists", {0}), 0);
    // Deleting leaves the count: the next sound takes a new index.
    EXPECT_EQ(Real("sound_add", {"ping.wav", 0, 0}), 2);
}

TEST_F(SoundFunctionsTest, DiscardAndRestoreReleaseAndMakeTheSlot)
{
    const int32_t sound = static_cast<int32_t>(Real("sound_add", {"ping.wav", 0, 1}));
    const int32_t slot = Sound_Get(sound)->handle;
    EXPECT_GE(slot, 0);
    CallBuiltin("sound_discard", {sound});
    EXPECT_EQ(Sound_Get(sound)->handle, -1);
    CallBuiltin("sound_restore", {sound});
    EXPECT_GE(Sound_Get(sound)->handle, 0);
    EXPECT_NE(Sound_Get(sound)->handle, slot);
    // A sound that is not preloaded has no slot until it is made.
    const int32_t lazy = static_cast<int32_t>(Real("sound_add", {"ping.wav", 0, 0}));
    EXPECT_EQ(Sound_Get(lazy)->handle, -1);
}

TEST_F(SoundFunctionsTest, NewAudioGamesLeaveTheLegacyTableAlone)
{
    ErrorGuard errors;
    ASSERT_EQ(Real("sound_add", {"ping.wav", 2, 1}), 0);
    RunnerOptions.UseNewAudio = true;
    EXPECT_EQ(Preset("sound_add", {"ping.wav", 0, 1}), -7);
    EXPECT_EQ(Sound_Count(), 1);
    EXPECT_EQ(Preset("sound_delete", {0}), -7);
    EXPECT_EQ(Preset("sound_delete", {9}), -7);
    EXPECT_EQ(errors.Take(), "");
    EXPECT_EQ(Preset("sound_replace", {0, "song.mid", 3, 0}), -7);
    CallBuiltin("sound_discard", {0});
    EXPECT_GE(Sound_Get(0)->handle, 0);
    // Existence and names come from the audio engine, which has no sounds
    // while their chunk is not read; kind and preload still read the table.
    EXPECT_EQ(Real("sound_exists", {0}), 0);
    EXPECT_EQ(CallBuiltin("sound_get_name", {0}).Text(), "<undefined>");
    EXPECT_EQ(Real("sound_get_kind", {0}), 2);
    EXPECT_EQ(Real("sound_get_preload", {0}), 1);
}

class SoundAssetLookupTest : public LoadTest {};

TEST_F(SoundAssetLookupTest, SoundsTakeTheirPlaceInTheNameLookups)
{
    TempSaveArea area;
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText("object o_a\nend\nobject boom\nend\nroom r\nend\norder r\n", &game, &error))
        << error.text;
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    AssetFunctions_Register();
    ASSERT_TRUE(LoadSave_WriteSaveFile("boom", "RIFF", 4));
    ASSERT_TRUE(LoadSave_WriteSaveFile("r", "RIFF", 4));
    ASSERT_TRUE(LoadSave_WriteSaveFile("zap", "RIFF", 4));
    ASSERT_EQ(Sound_Add("zap", 0, false), 0);
    ASSERT_EQ(Sound_Add("r", 0, false), 1);
    ASSERT_EQ(Sound_Add("boom", 0, false), 2);
    const struct {
        const char* name;
        double index;
        double type;
    } cases[] = {
        {"boom", 2, 0},  // sound and object 1: the sound's index, the object's type
        {"zap", 0, 2},   // a sound only
        {"r", 1, 2},     // sound and room 0: the sound both ways
        {"o_a", 0, 0},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(CallBuiltin("asset_get_index", {test.name}).Real(), test.index) << test.name;
        EXPECT_EQ(CallBuiltin("asset_get_type", {test.name}).Real(), test.type) << test.name;
    }
    Sound_Reset();
}

}  // namespace
