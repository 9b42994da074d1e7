// The audio built-ins called through the registry as a script calls them:
// results, audio off, unsigned listener masks, the deprecated music family
// and the built-ins registered with fewer arguments than they read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AudioEngineSupport.h"
#include "audio/AudioBufferSound.h"
#include "audio/AudioFunctions.h"
#include "audio/CDAudio.h"
#include "audio/SoundPlayFunctions.h"
#include "audio/AudioServices.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "vm/RunnerState.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScriptValue.h"

namespace {

// The result as the built-in left it, preset undefined as the interpreter
// presets it.
ScriptValue Call(const char* name, const std::vector<double>& numbers)
{
    // Stays -1 when the name is unknown. The check below records the failure but does not stop, so
    // the call further down is guarded by the id.
    int32_t id = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
    std::vector<ScriptValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        args[i].real = numbers[i];
        args[i].flags = 0;
        args[i].kind = KIND_NUMBER;
    }
    // Starting undefined lets a test tell a built-in that wrote no result from one that returned
    // 0.
    ScriptValue result;
    SetValueUndefined(&result);
    if (id >= 0)
        BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    // A string in the result belongs to the caller, who has to release it.
    return result;
}

// For built-ins that answer with a number. A result of another kind fails the check, yet the
// function still returns, so the test carries on.
double Number(const char* name, const std::vector<double>& numbers)
{
    const ScriptValue result = Call(name, numbers);
    EXPECT_EQ(result.Kind(), static_cast<uint32_t>(KIND_NUMBER)) << name;
    return result.real;
}

// The engine must be running before the tests call the built-ins, so the base SetUp comes first.
// The three groups registered here fill the table that Call searches.
class AudioFunctions : public AudioEngine {
protected:
    void SetUp() override
    {
        AudioEngine::SetUp();
        SoundPlayFunctions_Register();
        CDAudio_RegisterFunctions();
        AudioFunctions_Register();
    }
    void TearDown() override
    {
        // Empties the registry, so the next SetUp registers the groups afresh and not on top of
        // these.
        BuiltinFunction_FreeAll();
        AudioEngine::TearDown();
    }
};

TEST_F(AudioFunctions, TheGroupRegistersItsNamesInOrderWithTheirCounts)
{
    // Rows have to stay in registration order, because each id is checked to be above the one
    // before.
    struct Row {
        const char* name;
        int32_t args;
        uint8_t flag;
    };
    // The first, the turns of the table and the last.
    const Row rows[] = {{"audio_listener_position", 3, 1},  {"audio_play_sound_at", 9, 1},
                        {"audio_play_music", 2, 0},         {"audio_group_load", 1, 0},
                        {"audio_free_play_queue", 0, 0},    {"audio_get_listener_info", 0, 1},
                        {"audio_play_in_sync_group", 4, 0}, {"audio_debug", 1, 0}};
    int32_t first = -1;
    ASSERT_TRUE(BuiltinFunction_FindByName("audio_listener_position", &first));
    int32_t last = -1;
    ASSERT_TRUE(BuiltinFunction_FindByName("audio_debug", &last));
    // First and last are 94 ids apart, so adding or removing a built-in between them changes this
    // number.
    EXPECT_EQ(last - first, 94);
    // One below the first id, so the first row passes the same greater-than check as the others.
    int32_t previous = first - 1;
    for (const Row& row : rows) {
        int32_t id = -1;
        ASSERT_TRUE(BuiltinFunction_FindByName(row.name, &id)) << row.name;
        EXPECT_GT(id, previous) << row.name;
        previous = id;
        EXPECT_EQ(BuiltinFunctions[id].argCount, row.args) << row.name;
        EXPECT_EQ(BuiltinFunctions[id].flag, row.flag) << row.name;
    }
}

TEST_F(AudioFunctions, SoundsPlayAndAnswerThroughTheBuiltins)
{
    AddSounds({std::vector<int16_t>(4800, 1000)});
    // The arguments are the sound, its priority and a last 0, as in Audio_PlaySimple.
    const double voice = Number("audio_play_sound", {0, 1, 0});
    EXPECT_GT(voice, kAudioVoiceThreshold);
    EXPECT_EQ(Number("audio_is_playing", {voice}), 1.0);
    EXPECT_EQ(Number("audio_system", {}), 1.0);
    EXPECT_EQ(Number("audio_system_is_available", {}), 1.0);
    EXPECT_EQ(Number("audio_sound_is_playable", {0}), 1.0);
    const ScriptValue name = Call("audio_get_name", {voice});
    EXPECT_STREQ(StringValueText(&name), "snd0");
    ScriptValue owned = name;
    // The text is released once, through the copy, and name must not be read after this.
    ReleaseValue(&owned);
    // Narrowed to float because the length is computed in float: 4800 samples at 48000 a second.
    EXPECT_FLOAT_EQ(static_cast<float>(Number("audio_sound_length", {0})), 0.1f);
    Call("audio_sound_gain", {voice, 0.5, 0});
    EXPECT_EQ(Number("audio_sound_get_gain", {voice}), 0.5);

    // Listener 0 in both forms.
    Call("audio_listener_position", {1, 2, 3});
    // Read from the engine itself, so the setter is checked without relying on a getter.
    EXPECT_EQ(Audio_Listener().position[2], 3.0f);
    Call("audio_listener_set_position", {0, 4, 5, 6});
    EXPECT_EQ(Audio_Listener().position[0], 4.0f);
    Call("audio_master_gain", {0.25});
    EXPECT_EQ(Number("audio_get_master_gain", {0}), 0.25);

    // The emitter getters give one float each, widened.
    const double emitter = Number("audio_emitter_create", {});
    Call("audio_emitter_position", {emitter, 1.5, 2.5, 3.5});
    Call("audio_emitter_velocity", {emitter, -1, -2, -3});
    // Halves and whole numbers are exact in float, so they survive the widening to double and can
    // be compared for equality.
    EXPECT_EQ(Number("audio_emitter_get_y", {emitter}), 2.5);
    EXPECT_EQ(Number("audio_emitter_get_vz", {emitter}), -3.0);

    // A mask with its top bit reads back unsigned.
    Call("audio_set_listener_mask", {-1});
    // -1 has its 32 bits set, which reads unsigned as 2^32 - 1. In the same way INT32_MIN becomes
    // 2^31 and -2 becomes 2^32 - 2.
    EXPECT_EQ(Number("audio_get_listener_mask", {}), 4294967295.0);
    Call("audio_emitter_set_listener_mask", {emitter, static_cast<double>(INT32_MIN)});
    EXPECT_EQ(Number("audio_emitter_get_listener_mask", {emitter}), 2147483648.0);
    Call("audio_sound_set_listener_mask", {voice, -2});
    EXPECT_EQ(Number("audio_sound_get_listener_mask", {voice}), 4294967294.0);
}

TEST_F(AudioFunctions, TheDeprecatedMusicFamilyOnlyPrints)
{
    // Drops what starting up may have printed, so the log holds only the two calls below.
    debug.text.clear();
    const ScriptValue playing = Call("audio_music_is_playing", {});
    EXPECT_EQ(playing.Kind(), static_cast<uint32_t>(KIND_NUMBER));
    EXPECT_EQ(playing.real, 0.0);
    // This one leaves its result untouched, while audio_music_is_playing writes a 0.
    EXPECT_EQ(Call("audio_play_music", {0, 1}).Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    EXPECT_EQ(debug.text, "audio_music_is_playing :: deprecated function\naudio_play_music :: deprecated function\n");
}

TEST_F(AudioFunctions, BuiltinsReadNoMoreArgumentsThanPassed)
{
    // Registered with none, read with one: called with none they do nothing.
    EXPECT_EQ(Call("audio_free_play_queue", {}).Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    EXPECT_EQ(Call("audio_get_listener_info", {}).Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    // One argument where three are read: the call does nothing and does not fill in the other two.
    EXPECT_EQ(Call("audio_play_sound", {0}).Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    // With their argument they run.
    const double queue = Audio_CreatePlayQueue(4, 1000, 0);
    EXPECT_EQ(Number("audio_free_play_queue", {queue}), 1.0);
    const double info = Number("audio_get_listener_info", {0});
    EXPECT_GE(info, 0.0);
    // The map returned belongs to the caller.
    Ds_MapDestroy(static_cast<int32_t>(info));
}

TEST_F(AudioFunctions, IdsOutsideEveryRangeNameNothing)
{
    // The extreme ids once went into the slot arithmetic before any check.
    for (const double id : {-2147483648.0, -1.0, 99999.0, 2147483647.0}) {
        EXPECT_EQ(Number("audio_free_play_queue", {id}), 0.0) << id;
        EXPECT_EQ(Number("audio_free_buffer_sound", {id}), 0.0) << id;
        EXPECT_EQ(Number("audio_queue_sound", {id, 0, 0, 0}), -1.0) << id;
    }
}

TEST_F(AudioFunctions, TruthArgumentsAreTruncatedFirst)
{
    Call("audio_debug", {0.5});
    // 0.5 is cut to 0 before it is read as a truth value, so the overlay stays off.
    EXPECT_EQ(DebugOverlayFlags, 0);
    Call("audio_debug", {1});
    EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_AUDIO);
    // Turned off again, so that the sync group flag below is the only one set.
    Call("audio_debug", {0});
    // Sets the flag although group 3 was never created; -1 clears it.
    Call("audio_sync_group_debug", {3});
    EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_SYNC_GROUP);
    Call("audio_sync_group_debug", {-1});
    EXPECT_EQ(DebugOverlayFlags, 0);
    // Truncated to 0 as above, and still a valid argument: a group is created.
    const double group = Number("audio_create_sync_group", {0.5});
    EXPECT_GE(group, 0.0);
    Call("audio_destroy_sync_group", {group});
}

TEST_F(AudioFunctions, WithAudioOffOnlyThreeBuiltinsAnswer)
{
    AddSounds({std::vector<int16_t>(480, 1000)});
    // Switched off only after the sounds are prepared, so the engine is already running and the
    // answers below come from the off flag alone.
    Audio_SetAudioOff(true);
    EXPECT_EQ(Number("audio_system_is_available", {}), 1.0);
    EXPECT_EQ(Number("audio_sound_is_playable", {0}), 0.0);
    EXPECT_EQ(Number("audio_stop_recording", {0}), -1.0);
    // The four share one argument list, though some need fewer. The result must stay as preset,
    // undefined and not 0 or -1.
    for (const char* name : {"audio_play_sound", "audio_exists", "audio_system", "audio_get_name"})
        EXPECT_EQ(Call(name, {0, 1, 0}).Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << name;
    // Turned on here and not left to TearDown, which shuts the engine down before it resets the
    // flag.
    Audio_SetAudioOff(false);
}

TEST_F(AudioFunctions, TheSystemStatusEventSaysAvailable)
{
    // Static because the hook captures nothing. It then outlives the test, so it is cleared in
    // case the test runs again in one process.
    static std::vector<std::pair<int32_t, int32_t>> posted;
    posted.clear();
    const AudioServices previous = g_AudioServices;
    g_AudioServices.postEvent = [](int32_t mapId, int32_t kind) { posted.emplace_back(mapId, kind); };
    Audio_PostSystemStatus();
    // Restored before the checks, since a failing ASSERT leaves the test at once and would keep
    // the hook in place.
    g_AudioServices = previous;
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].second, 75);
    EXPECT_EQ(DsMaps.slots[posted[0].first]->Size(), 2);
    // The hook receives the map's id and with it the duty to destroy the map.
    Ds_MapDestroy(posted[0].first);
}

}  // namespace
