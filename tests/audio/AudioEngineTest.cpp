// The audio engine on the library's fake device: voices and their ids,
// stealing by priority, soft stops, fades on a stepped clock, pitch,
// emitters, falloff models, the channel count and audio off.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocation hooks (its runtime exports them; GCC ships no
// header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

#include "AudioEngineSupport.h"
#include "FreshProcess.h"
#include "audio/NBOpenALBuffer.h"
#include "ds/DsHelpers.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"

namespace {

// A tenth of a second at 48000 samples a second. Mixes of 480 frames use up only a tenth of it, so
// a voice is still playing when it is checked.
const std::vector<int16_t> kLong(4800, 1000);

TEST_F(AudioEngine, TheFirstVoiceOfTheProcessIs400001)
{
    // Voice ids keep counting for the life of the process, and other tests start voices too, so
    // the first id can only be seen in a process of its own.
    EXPECT_IN_FRESH_PROCESS({
        AddSounds({kLong});
        EXPECT_EQ(Audio_PlaySimple(0, 1.0f, 0), 400001);
        EXPECT_EQ(Audio_PlaySimple(0, 1.0f, 0), 400002);
    });
}

TEST_F(AudioEngine, AWavSoundPlaysItsSamples)
{
    std::vector<int16_t> samples = {0, 1000, -2000, 3000, 4000, -5000, 6000, 7000};
    AddSounds({samples});
    UseDevice(AL_FORMAT_MONO_FLOAT32);  // a source at the listener gets the whole gain
    const int32_t voice = Audio_PlaySimple(0, 1.0f, 0);
    ASSERT_GT(voice, kAudioVoiceThreshold);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    // The same call takes a voice id or a sound index. Ids above kAudioVoiceThreshold are voices;
    // 0 here asks whether sound 0 has a voice playing.
    EXPECT_TRUE(Audio_IsPlaying(0));
    EXPECT_TRUE(Audio_Exists(voice));
    EXPECT_STREQ(Audio_GetName(voice), "snd0");
    Tick();
    const std::vector<float> out = Mix<float>(8);
    // Exact comparison works: a 16-bit value divided by 32768 fits a float without rounding, and
    // the gain is 1.
    for (size_t k = 0; k < samples.size(); ++k)
        EXPECT_EQ(out[k], samples[k] / 32768.0f) << k;
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 8.0f / 48000.0f);
    // The finished voice is free for the next sound.
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_FALSE(Audio_Exists(voice));
    Audio_PlaySimple(0, 1.0f, 0);
    // The count covers voice records, not sounds started, so reusing the finished voice's record
    // keeps it at 1.
    EXPECT_EQ(Audio_VoiceCount(), 1);
}

#if defined(__SANITIZE_ADDRESS__)
// Atomic because the hook runs on whichever thread allocates. Relaxed order is enough, since only
// the total matters.
std::atomic<long> s_heapAllocations{0};

// Runs inside the allocator, so it must not allocate: that would call the hook again.
void CountAllocation(const volatile void*, size_t)
{
    s_heapAllocations.fetch_add(1, std::memory_order_relaxed);
}

// The hooks are installed as a pair, and frees are not counted.
void IgnoreFree(const volatile void*) {}
#endif

TEST_F(AudioEngine, StartingASoundTakesNoHeapAllocation)
{
#if defined(__SANITIZE_ADDRESS__)
    AddSounds({kLong});
    const int32_t emitter = Audio_CreateEmitter();
    // One round takes the three ways to start a sound: plain, at a position and on an emitter. The
    // immediate stop at the end frees the voices, so the next round finds records to reuse instead
    // of making more.
    const auto playAll = [this, emitter] {
        Audio_PlaySimple(0, 1.0f, 0);
        Audio_PlaySoundAt(0, 1, 2, 3, 10, 100, 1, 0, 1.0f);
        Audio_PlaySound(emitter, 0, 0, 1.0f);
        Tick();
        Audio_StopAll(true);
    };
    playAll();  // the voice records are made once
    __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);
    // Zeroed after installing, so that anything allocated during the installation is left out.
    s_heapAllocations = 0;
    for (int i = 0; i < 50; ++i)
        playAll();
    // Read before the check below, whose own allocations must not enter the count.
    const long counted = s_heapAllocations.load();
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    EXPECT_EQ(counted, 0);
#else
    GTEST_SKIP() << "counts heap allocations through the sanitizer's hooks";
#endif
}

TEST_F(AudioEngine, StartingASoundAgainMakesNoNewRecords)
{
    AddSounds({kLong});
    Audio_PlaySimple(0, 1.0f, 0);
    Audio_StopAll(true);
    const NBOpenALBuffer* buffer =
        NBOpenAL_FindBuffer(context, static_cast<uint32_t>(Audio_GetSound(0)->libraryBuffer));
    // Keeps the address, not a copy. The last check compares pointers, so it would fail if a new
    // string with the same text had replaced this one.
    const char* name = buffer->name;
    EXPECT_STREQ(name, "snd0.wav");
    for (int i = 0; i < 10; ++i) {
        Audio_PlaySimple(0, 1.0f, 0);
        Audio_StopAll(true);
    }
    // The same voice record, the same source and the buffer's name kept.
    EXPECT_EQ(Audio_VoiceCount(), 1);
    EXPECT_EQ(buffer->name, name);
}

TEST_F(AudioEngine, FullPoolsStealOnlyLowerPriorities)
{
    AddSounds({kLong});
    std::vector<int32_t> voices;
    // Fills the 128 voices with equal priorities, so the next request must steal or fail.
    for (int i = 0; i < 128; ++i)
        voices.push_back(Audio_PlaySimple(0, 5.0f, 1));
    EXPECT_EQ(Audio_VoiceCount(), 128);
    // An equal priority is not enough to steal: 5 against 5 gives -1.
    EXPECT_EQ(Audio_PlaySimple(0, 5.0f, 1), -1);
    const int32_t stealer = Audio_PlaySimple(0, 6.0f, 1);
    // Ids only grow, so the stealer's is above the last one handed out even though it took over
    // the first voice.
    ASSERT_GT(stealer, voices.back());
    EXPECT_FALSE(Audio_IsPlaying(voices[0]));  // the first of the lowest was taken
    EXPECT_TRUE(Audio_IsPlaying(voices[1]));
    EXPECT_TRUE(Audio_IsPlaying(stealer));
    // A soft-stopped voice is the first to go.
    Audio_StopSound(voices[50]);
    // The soft stop drops the priority far below that of a normal sound. That is why the next
    // request, with a priority of only 1, gets in among voices of 5 and 6, and why it lands in
    // record 50.
    EXPECT_EQ(Audio_GetVoice(50)->priority, -1000000000.0f);
    Audio_PlaySimple(0, 1.0f, 1);
    EXPECT_TRUE(Audio_GetVoice(50)->active);
    EXPECT_EQ(Audio_GetVoice(50)->priority, 1.0f);
}

TEST_F(AudioEngine, ASoftStopSilencesAtOnceAndStopsOnTheSecondTick)
{
    AddSounds({kLong});
    const int32_t voice = Audio_PlaySimple(0, 1.0f, 1);
    NBOpenALSource* source = SourceOf(voice);
    ASSERT_NE(source, nullptr);
    // Stopped by sound index, which reaches the sound's voices.
    Audio_StopSound(0);
    EXPECT_EQ(source->gain, 0.0f);
    EXPECT_FALSE(Audio_IsPlaying(0));
    // The engine already reports the voice as not playing while its library source still runs,
    // silent, until the second tick.
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_EQ(source->state, AL_PLAYING);
    // Neither tick moves the clock, so the stop depends on the number of ticks and not on elapsed
    // time.
    Tick();
    EXPECT_EQ(source->state, AL_PLAYING);
    Tick();
    EXPECT_EQ(source->state, AL_STOPPED);
    EXPECT_FALSE(Audio_GetVoice(0)->active);
}

TEST_F(AudioEngine, GainsFadeOnTheTickClock)
{
    AddSounds({kLong, kLong});
    const int32_t voice = Audio_PlaySimple(1, 1.0f, 1);
    Tick();
    // Fade lengths are in milliseconds while Tick takes microseconds. The sound and the voice fade
    // separately; the voice belongs to sound 1, so sound 0's gain does not touch it.
    Audio_SetGain(0, 0.5f, 1000);
    Audio_SetGain(voice, 0.0f, 2000);
    EXPECT_EQ(Audio_GetGain(0), 1.0f);  // nothing moves before the next tick
    // Half a second on, the sound is halfway from 1 to 0.5 and the voice a quarter of the way from
    // 1 to 0: both stand at 0.75.
    Tick(500000);
    EXPECT_FLOAT_EQ(Audio_GetGain(0), 0.75f);
    EXPECT_FLOAT_EQ(Audio_GetGain(voice), 0.75f);
    EXPECT_FLOAT_EQ(SourceOf(voice)->gain, 0.75f);
    // One microsecond past the sound's 1000 ms, so the fade has ended and the gain is exactly its
    // target.
    Tick(500001);
    EXPECT_EQ(Audio_GetGain(0), 0.5f);
    Tick(1000000);
    EXPECT_EQ(Audio_GetGain(voice), 0.0f);
    // At once, and never below 0.
    Audio_SetGain(0, -1.0f, 0);
    EXPECT_EQ(Audio_GetGain(0), 0.0f);
}

TEST_F(AudioEngine, PitchIsHeldInItsRange)
{
    AddSounds({kLong});
    const int32_t voice = Audio_PlaySimple(0, 1.0f, 1);
    Audio_SetPitch(0, 0.0f);
    EXPECT_FLOAT_EQ(Audio_GetPitch(0), 0.0039f);
    // The sound's pitch reaches the source of a voice already playing without a tick.
    EXPECT_FLOAT_EQ(SourceOf(voice)->pitch, 0.0039f);
    Audio_SetPitch(voice, 300.0f);
    EXPECT_EQ(Audio_GetPitch(voice), 256.0f);
    // This id names neither a sound nor a voice, and the answer is the neutral pitch.
    EXPECT_EQ(Audio_GetPitch(12345), 1.0f);
}

TEST_F(AudioEngine, PauseResumeAndTrackPositions)
{
    AddSounds({kLong});
    const int32_t voice = Audio_PlaySimple(0, 1.0f, 0);
    // 480 frames at 48000 a second are 0.01 seconds.
    Mix<float>(480);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(voice), 0.01f);
    Audio_PauseSound(0);
    EXPECT_TRUE(Audio_IsPaused(voice));
    EXPECT_TRUE(Audio_IsPlaying(voice));  // a paused voice counts as playing
    // Mixed while paused: the position checked after resuming must still be 0.01.
    Mix<float>(480);
    Audio_ResumeSound(voice);
    EXPECT_FALSE(Audio_IsPaused(0));
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(voice), 0.01f);
    Audio_SetTrackPos(voice, 0.05f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(voice), 0.05f);
    // A sound's position is where its next voices start; it must lie
    // inside the sound.
    Audio_SetTrackPos(0, 0.1f);
    // The sound is 0.1 seconds long, so 0.1 is its end and no longer inside; the request is
    // ignored and the position stays 0.
    EXPECT_EQ(Audio_GetTrackPos(0), 0.0f);
    Audio_SetTrackPos(0, 0.025f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), 0.025f);
    const int32_t later = Audio_PlaySimple(0, 1.0f, 0);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(later), 0.025f);
}

TEST_F(AudioEngine, EmittersReuseFreedSlotsAndGrowByEight)
{
    EXPECT_EQ(Audio_CreateEmitter(), 0);
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(Audio_CreateEmitter(), 2);
    // Frees a slot in the middle: the next emitter must take it instead of going to the end.
    Audio_FreeEmitter(1);
    EXPECT_FALSE(Audio_EmitterExists(1));
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(Audio_EmitterTableSize(), 8);
    // Six more emitters fill slots 3 to 8. Slot 8 is the ninth, one more than the table of 8
    // holds, so it grows to 16.
    for (int i = 3; i < 9; ++i)
        EXPECT_EQ(Audio_CreateEmitter(), i);
    EXPECT_EQ(Audio_EmitterTableSize(), 16);
    EXPECT_EQ(Audio_CountEmitters(), 9);
    // Fetched only once the table has grown.
    const CAudioEmitter* fresh = Audio_GetEmitter(8);
    EXPECT_EQ(Audio_EmitterGetGain(8), 1.0f);
    EXPECT_EQ(Audio_EmitterGetPitch(8), 1.0f);
    EXPECT_EQ(Audio_EmitterGetListenerMask(8), 1);
    EXPECT_EQ(fresh->falloffReference, 100.0f);
    EXPECT_EQ(fresh->falloffMaximum, 100000.0f);
    EXPECT_EQ(fresh->falloffFactor, 1.0f);
    // A negative emitter gain is ignored and the old value kept, unlike Audio_SetGain, which holds
    // it at 0.
    Audio_EmitterSetGain(8, -0.5f);
    EXPECT_EQ(Audio_EmitterGetGain(8), 1.0f);
    // An emitter that does not exist answers 0, not the default gain of 1.
    EXPECT_EQ(Audio_EmitterGetGain(99), 0.0f);
}

TEST_F(AudioEngine, VoicesOnEmittersFollowThem)
{
    AddSounds({kLong});
    const int32_t emitter = Audio_CreateEmitter();
    Audio_EmitterSetPosition(emitter, 10.0f, 0.0f, 0.0f);
    Audio_EmitterSetGain(emitter, 0.5f);
    Audio_SetPitch(0, 0.5f);
    const int32_t voice = Audio_PlaySound(emitter, 0, 1, 1.0f);
    NBOpenALSource* source = SourceOf(voice);
    // The emitter's position is already on the source when the voice starts, with no tick in
    // between.
    EXPECT_EQ(source->position[0], 10.0f);
    EXPECT_EQ(source->referenceDistance, 100.0f);
    Audio_EmitterSetPitch(emitter, 2.0f);
    // The sound's 0.5 times the emitter's 2.0 gives 1.0, again without a tick. The new position
    // below is checked after one.
    EXPECT_EQ(source->pitch, 1.0f);
    Audio_EmitterSetPosition(emitter, -3.0f, 0.0f, 0.0f);
    Tick();
    EXPECT_EQ(source->position[0], -3.0f);
    EXPECT_EQ(source->gain, 0.5f);
    // A voice that ends is dropped from its emitter by the tick.
    Audio_StopVoice(Audio_FindVoice(voice), true);
    Tick();
    EXPECT_EQ(Audio_GetEmitter(emitter)->voices[0], nullptr);
    // The slot after the only emitter was never created; a freed one, below, is refused the same
    // way and also logged.
    EXPECT_EQ(Audio_PlaySound(emitter + 1, 0, 0, 1.0f), -1);
    Audio_FreeEmitter(emitter);
    EXPECT_EQ(Audio_PlaySound(emitter, 0, 0, 1.0f), -1);
    // The slot in the message is 0 because TearDown deletes the emitters, so the first one of a
    // test starts the table again.
    EXPECT_NE(debug.text.find("Audio_PlaySound Attempting to play sound on inactive emitter 0\n"), std::string::npos);
}

TEST_F(AudioEngine, TheOneListenerAndItsMaps)
{
    // The engine's start already told the library where the listener faces.
    EXPECT_EQ(context->listenerAt[2], 1.0f);
    EXPECT_EQ(context->listenerUp[1], 1.0f);
    EXPECT_EQ(Audio_GetListenerCount(), 1);
    // An index on either side of the single listener gives -1, and no map is made.
    EXPECT_EQ(Audio_GetListenerInfo(1), -1);
    EXPECT_EQ(Audio_GetListenerData(-1), -1);
    const int32_t info = Audio_GetListenerInfo(0);
    const int32_t data = Audio_GetListenerData(0);
    ASSERT_GE(info, 0);
    ASSERT_GE(data, 0);
    EXPECT_EQ(DsMaps.slots[info]->Size(), 3);
    EXPECT_EQ(DsMaps.slots[data]->Size(), 12);
    // Each query makes a new map that belongs to the caller.
    Ds_MapDestroy(info);
    Ds_MapDestroy(data);
    // The master gain reaches the library at once; other indices do nothing.
    Audio_SetMasterGain(0, -1.0f);
    EXPECT_EQ(Audio_GetMasterGain(0), 0.0f);
    EXPECT_EQ(context->listenerGain, 0.0f);
    Audio_SetMasterGain(1, 0.5f);
    EXPECT_EQ(Audio_GetMasterGain(0), 0.0f);
    // Position and orientation go to the library with the next tick.
    Audio_ListenerSetPosition(0, 1, 2, 3);
    Audio_ListenerSetOrientation(0, 0, 0, -1, 0, 1, 0);
    // Still the old position: the setters above only store their values until the tick.
    EXPECT_EQ(context->listenerPosition[0], 0.0f);
    Tick();
    EXPECT_EQ(context->listenerPosition[2], 3.0f);
    EXPECT_EQ(context->listenerAt[2], -1.0f);
}

TEST_F(AudioEngine, FalloffModelsGoToPositionalVoices)
{
    AddSounds({kLong});
    int32_t voice = Audio_PlaySoundAt(0, 1, 2, 3, 10, 1000, 1, 1, 1.0f);
    // Model 0 comes from SetUp; this voice is the baseline for the one started under model 4.
    EXPECT_EQ(SourceOf(voice)->distanceModel, 0);
    Audio_SetFalloffModel(4);
    voice = Audio_PlaySoundAt(0, 1, 2, 3, 10, 1000, 1, 1, 1.0f);
    EXPECT_EQ(SourceOf(voice)->distanceModel, AL_LINEAR_DISTANCE_CLAMPED);
    EXPECT_EQ(SourceOf(voice)->referenceDistance, 10.0f);
    EXPECT_EQ(SourceOf(voice)->maxDistance, 1000.0f);
    EXPECT_EQ(context->distanceModel, AL_LINEAR_DISTANCE_CLAMPED);
    debug.text.clear();
    Audio_SetFalloffModel(7);
    // An unknown model reads back as -1 and prints two lines, but the library keeps the last valid
    // one, as the final check shows.
    EXPECT_EQ(Audio_GetFalloffModel(), -1);
    EXPECT_EQ(debug.text, "Attempting to set audio falloff to unknown model\nAudio falloff is an unknown model\n");
    EXPECT_EQ(context->distanceModel, AL_LINEAR_DISTANCE_CLAMPED);
}

TEST_F(AudioEngine, ChannelCountsRoundUpAndRebuildThePool)
{
    AddSounds({kLong});
    Audio_PlaySimple(0, 1.0f, 1);
    struct Case {
        int32_t asked;
        int32_t sources;
        const char* line;
    } cases[] = {
        {5, 6, "Audio setting channel count to 6\n"},
        {1, 4, "Audio setting channel count to 4\n"},
        {4, 4, ""},
        {128, 128, "Audio setting channel count to 128\n"},
    };
    // The order of the cases matters: 4 is asked for when the count is already 4, so nothing is
    // printed. 5 rounds up to 6, and 1 is raised to 4.
    for (const Case& c : cases) {
        debug.text.clear();
        Audio_SetChannelCount(c.asked);
        EXPECT_EQ(Audio_SourceCount(), c.sources) << c.asked;
        EXPECT_EQ(debug.text, c.line) << c.asked;
    }
    // The voice started at the top did not survive the rebuilding.
    EXPECT_EQ(Audio_VoiceCount(), 0);
    EXPECT_FALSE(Audio_IsPlaying(0));
}

TEST_F(AudioEngine, LookupsAndTheirOffResults)
{
    AddSounds({kLong, kLong});
    // Replaces sound 1 under the name that sound 0 already has.
    Audio_SetSound(1, new CAudioSound(), "snd0");
    EXPECT_EQ(Audio_FindSound("snd0"), 1);  // the later of two names
    EXPECT_EQ(Audio_FindSound("none"), -1);
    EXPECT_EQ(Audio_GetSound(2), nullptr);
    EXPECT_TRUE(Audio_Exists(250000));
    EXPECT_FALSE(Audio_Exists(100000));
    EXPECT_STREQ(Audio_GetName(100000), "<undefined>");
    EXPECT_EQ(Audio_GetType(0), 0);
    // An unknown sound gives 0 here, while with audio off the same call gives -1.
    EXPECT_EQ(Audio_PlaySimple(7, 1.0f, 0), 0);
    // The whole log is compared, so the lookups above must print nothing.
    EXPECT_EQ(debug.text, "Error: no sound exists for soundid 7\n");

    // Audio off: the engine never starts and every answer is the off one.
    Audio_Shutdown();
    // TearDown turns audio back on for the next test.
    Audio_SetAudioOff(true);
    Audio_Init();
    EXPECT_FALSE(Audio_IsEngineActive());
    EXPECT_EQ(Audio_PlaySimple(0, 1.0f, 0), -1);
    EXPECT_EQ(Audio_PlaySoundAt(0, 0, 0, 0, 1, 1, 1, 0, 1.0f), -1);
    EXPECT_FALSE(Audio_Exists(0));
    EXPECT_EQ(Audio_GetType(0), -1);
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_EQ(Audio_CreateEmitter(), -1);
    EXPECT_EQ(Audio_GetSoundLength(0), -1.0f);
}

}  // namespace
