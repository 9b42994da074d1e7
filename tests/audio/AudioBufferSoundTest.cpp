// Buffer sounds, play queues and their playback events, and recorders
// delivering captured samples, on the library's fake output device (and
// SDL's disk driver for capture). The engine's events are caught in place
// of the asynchronous pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AudioEngineSupport.h"
#include "audio/AudioBufferSound.h"
#include "audio/AudioRecorder.h"
#include "audio/AudioServices.h"
#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "vm/ScriptValue.h"
#include "host/HostThread.h"

namespace {

// Runs buffer sounds, play queues and recorders on a test device and checks both the samples that
// come out and the events the engine posts. The fixture swaps the engine's event hooks for ones
// that copy an event's numbers into a shared list, cleared before each test. Events are posted
// from the engine's tick or when a queue is freed, so a test mixes, ticks and then reads the list.
// The recording fixture builds on the same hooks and adds a capture device fed from a file.
struct PostedEvent {
    int32_t kind;
    std::vector<std::pair<std::string, double>> values;
    int32_t bufferId;
};

// The hooks capture nothing, so they can reach the list only as a variable of the file.
std::vector<PostedEvent> s_events;

// Fails for an unknown map, a missing key or a value that is not a number, and leaves the output
// as it was in each case.
bool DsMap_FindReal(int32_t mapId, const char* key, double* out)
{
    const CDS_Map* map = DsMap_GetById(mapId);
    if (map == nullptr)
        return false;
    ScriptValue name;
    MakeStringValue(&name, key);
    const CDS_MapEntry* entry = map->Find(&name);
    // The key is needed only for the lookup; the entry found belongs to the map and is still good
    // after this.
    ReleaseValue(&name);
    if (entry == nullptr || entry->value.Kind() != KIND_NUMBER)
        return false;
    *out = entry->value.real;
    return true;
}

// The map's numbers by key, in the order the engine's keys are given.
PostedEvent Take(int32_t mapId, int32_t kind, int32_t bufferId, const std::vector<std::string>& keys)
{
    PostedEvent event{kind, {}, bufferId};
    for (const std::string& key : keys) {
        double number = -12345.0;
        if (DsMap_FindReal(mapId, key.c_str(), &number))
            event.values.emplace_back(key, number);
    }
    return event;
}

class BufferSounds : public AudioEngine {
protected:
    void SetUp() override
    {
        AudioEngine::SetUp();
        // On a mono device an index into the output is simply the frame number.
        UseDevice(AL_FORMAT_MONO_FLOAT32);
        s_events.clear();
        previous = g_AudioServices;
        // The numbers are copied out before the event is dropped. These events carry no buffer of
        // their own, hence the -1.
        g_AudioServices.postEvent = [](int32_t mapId, int32_t kind) {
            s_events.push_back(Take(mapId, kind, -1, {"queue_id", "buffer_id", "queue_shutdown"}));
            AudioServices_DropEvent(mapId, kind);
        };
        // The hook takes over the event's map and buffer: it destroys the map once read, and
        // whoever reads the event from the list has the buffer to free.
        g_AudioServices.postEventWithBuffer = [](int32_t mapId, int32_t bufferId, int32_t kind) {
            s_events.push_back(Take(mapId, kind, bufferId, {"buffer_id", "channel_index", "data_len"}));
            Ds_MapDestroy(mapId);
            // The buffer stays for the test to read; it frees it.
        };
    }
    void TearDown() override
    {
        // The real hooks return before the engine goes down, so nothing posted from there on lands
        // in the test's list. The buffers go last, since sounds of the engine may hold them until
        // then.
        g_AudioServices = previous;
        AudioEngine::TearDown();
        Buffer_FreeAll();
    }

    // A buffer of 16-bit samples, all used.
    static int32_t MakeSamples(const std::vector<int16_t>& samples)
    {
        const int32_t id = Buffer_Create(static_cast<int32_t>(samples.size() * 2), BUFFER_FIXED, 1);
        memcpy(Buffer_Get(id)->Data(), samples.data(), samples.size() * 2);
        return id;
    }

    AudioServices previous;
};

// A length of 0 takes the rest of the buffer. From offset 100 that is 900 bytes, or 450 samples of
// 16 bits: 0.45 s in mono at 1000 Hz, and half as long in stereo. Without its limit the rate of
// 500 would give 0.9 s, and 96000 would give 0.01 s.
TEST_F(BufferSounds, RangesRatesAndLengths)
{
    const int32_t buffer = MakeSamples(std::vector<int16_t>(500, 100));  // 1000 bytes
    struct Case {
        int32_t type, rate, offset, length, kind;
        float seconds;
    };
    const Case cases[] = {
        {4, 1000, 100, 0, 0, 0.45f},    // the rest: 900 bytes of 16-bit mono
        {4, 1000, 100, 0, 1, 0.225f},   // stereo
        {4, 500, 100, 0, 0, 0.45f},     // the rate is at least 1000
        {1, 96000, 0, 960, 2, 0.02f},   // at most 48000; 3D plays as mono
        {4, 2000, -50, 200, 0, 0.05f},  // a negative offset reads from 0
    };
    for (const Case& c : cases) {
        const int32_t id = Audio_CreateBufferSound(buffer, c.type, c.rate, c.offset, c.length, c.kind);
        ASSERT_GE(id, kAudioBufferSoundBase);
        EXPECT_FLOAT_EQ(Audio_GetSoundLength(id), c.seconds) << c.rate << " " << c.kind;
        // Buffer sounds are never reported as existing.
        EXPECT_FALSE(Audio_Exists(id));
        EXPECT_EQ(Audio_FreeBufferSound(id), 1);
    }
    debug.text.clear();
    // Offset and length together must fit: 900 + 200 is beyond the 1000 bytes.
    EXPECT_EQ(Audio_CreateBufferSound(buffer, 4, 1000, 900, 200, 0), -1);
    EXPECT_EQ(Audio_CreateBufferSound(buffer, 4, 1000, 0, -5, 0), -1);
    EXPECT_EQ(Audio_CreateBufferSound(77, 4, 1000, 0, 0, 0), -1);
    EXPECT_EQ(debug.text,
              "audio_create_buffer_sound: not enough data in buffer to create sound with offset 900 length 200\n"
              "audio_create_buffer_sound: not enough data in buffer to create sound with offset 0 length -5\n"
              "audio_create_buffer_sound: Invalid buffer id: 77\n");
    // No sound has this id, and freeing it is answered with 0 where a real one gives 1.
    EXPECT_EQ(Audio_FreeBufferSound(kAudioBufferSoundBase + 40), 0);
}

TEST_F(BufferSounds, ABufferSoundHoldsItsBufferAndPlaysItsSamples)
{
    const std::vector<int16_t> samples = {1000, -2000, 3000, 4000};
    const int32_t buffer = MakeSamples(samples);
    const int32_t id = Audio_CreateBufferSound(buffer, 4, 48000, 0, 0, 0);
    // The sound counts as a user of the buffer from its creation, not from its first play, until
    // it is freed.
    EXPECT_EQ(Buffer_Get(buffer)->useCount, 1);
    const int32_t voice = Audio_PlaySimple(id, 1.0f, 0);
    ASSERT_GT(voice, kAudioVoiceThreshold);
    const std::vector<float> out = Mix<float>(4);
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(out[i], samples[i] / 32768.0f);
    EXPECT_EQ(Audio_FreeBufferSound(id), 1);
    EXPECT_EQ(Buffer_Get(buffer)->useCount, 0);
    EXPECT_EQ(Audio_GetSound(id), nullptr);
}

TEST_F(BufferSounds, AQueueReportsEachFinishedBufferInOrder)
{
    const int32_t queue = Audio_CreatePlayQueue(4, 48000, 0);
    EXPECT_EQ(debug.text, "create queue " + std::to_string(queue) + "\n");
    EXPECT_TRUE(Audio_Exists(queue));
    const int32_t buffers[] = {MakeSamples(std::vector<int16_t>(100, 1000)),
                               MakeSamples(std::vector<int16_t>(100, 2000)),
                               MakeSamples(std::vector<int16_t>(100, 3000))};
    int32_t queuedVoice = -1;
    for (int32_t buffer : buffers)
        queuedVoice = Audio_QueueSound(queue, buffer, 0, 0);
    // Queuing already hands out a voice id, though nothing is heard yet. Playing gives a newer
    // one, which later queuing on the playing queue returns.
    EXPECT_GT(queuedVoice, kAudioVoiceThreshold);
    // Nothing plays before the queue is played; each play gives a new id.
    EXPECT_EQ(Mix<float>(10)[0], 0.0f);
    const int32_t voice = Audio_PlaySimple(queue, 1.0f, 0);
    EXPECT_GT(voice, queuedVoice);
    EXPECT_EQ(Audio_PlaySimple(queue, 1.0f, 0), -1);  // already playing
    // 200 bytes are 100 samples, so this queues the whole first buffer a second time.
    EXPECT_EQ(Audio_QueueSound(queue, buffers[0], 0, 200), voice);

    // 350 frames cover the three buffers of 100 and half of the fourth sound, so one tick reports
    // three as finished and leaves the fourth in the queue.
    const std::vector<float> out = Mix<float>(350);
    EXPECT_EQ(out[0], 1000 / 32768.0f);
    EXPECT_EQ(out[150], 2000 / 32768.0f);
    EXPECT_EQ(out[250], 3000 / 32768.0f);
    EXPECT_EQ(out[320], 1000 / 32768.0f);
    Tick();
    ASSERT_EQ(s_events.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s_events[i].kind, 74);
        const std::vector<std::pair<std::string, double>> expected = {
            {"queue_id", queue}, {"buffer_id", buffers[i]}, {"queue_shutdown", 0}};
        EXPECT_EQ(s_events[i].values, expected) << i;
    }
    // The fourth sound (the first buffer again) is still queued: freeing the
    // queue reports it as shut down, and the buffers are free again.
    s_events.clear();
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    ASSERT_EQ(s_events.size(), 1u);
    const std::vector<std::pair<std::string, double>> shutdown = {
        {"queue_id", queue}, {"buffer_id", buffers[0]}, {"queue_shutdown", 1}};
    EXPECT_EQ(s_events[0].values, shutdown);
    // The first buffer was queued twice, so its count returns to 0 only if both uses were given
    // up.
    for (int32_t buffer : buffers)
        EXPECT_EQ(Buffer_Get(buffer)->useCount, 0);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
}

// A queue whose sounds all ended before the next one came (its refill from
// the playback event late) plays on with it, every sample once; its id
// stays the same.
TEST_F(BufferSounds, AQueueThatRanDryPlaysTheSoundQueuedNext)
{
    const int32_t queue = Audio_CreatePlayQueue(4, 48000, 0);
    const int32_t first = MakeSamples(std::vector<int16_t>(100, 1000));
    Audio_QueueSound(queue, first, 0, 0);
    const int32_t voice = Audio_PlaySimple(queue, 1.0f, 0);
    // Twice the length of the sound: the queue runs out halfway and the rest of the block is
    // silent.
    std::vector<float> out = Mix<float>(200);
    EXPECT_EQ(out[99], 1000 / 32768.0f);
    EXPECT_EQ(out[100], 0.0f);
    Tick();
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_FALSE(Audio_IsPlaying(voice));
    for (int16_t level : {2000, 3000}) {
        const int32_t refill = MakeSamples(std::vector<int16_t>(100, level));
        EXPECT_EQ(Audio_QueueSound(queue, refill, 0, 0), voice);
        EXPECT_TRUE(Audio_IsPlaying(voice));
        out = Mix<float>(200);
        // Exactly 100 frames at this level means that no sample was dropped and none was played
        // twice; the next check places them at the start of the block.
        EXPECT_EQ(std::count(out.begin(), out.end(), level / 32768.0f), 100) << level;
        EXPECT_EQ(out[0], level / 32768.0f);
        EXPECT_EQ(out[100], 0.0f);
        Tick();
        // The second value is the buffer id, so the refill itself was reported and not the first
        // sound again.
        ASSERT_EQ(s_events.back().values[1].second, refill);
    }
    EXPECT_EQ(s_events.size(), 3u);
}

// A queue the game has not played, has paused or has stopped stays silent
// when a sound is queued, until the game plays or resumes it.
TEST_F(BufferSounds, AQueueNotPlayingWaitsForTheGameWhateverIsQueued)
{
    struct Case {
        const char* what;
        void (*before)(int32_t queue);  // after the first sound is queued
        void (*after)(int32_t queue);   // after the next is queued, silent
        int32_t heard;                  // frames of either sound then
    };
    const Case cases[] = {
        {"never played", [](int32_t) {}, [](int32_t queue) { Audio_PlaySimple(queue, 1.0f, 0); }, 200},
        {"paused",
         [](int32_t queue) {
             Audio_PlaySimple(queue, 1.0f, 0);
             Audio_PauseVoice(Audio_FindVoiceOfSound(queue));
         },
         [](int32_t queue) { Audio_ResumeVoice(Audio_FindVoiceOfSound(queue)); }, 200},
        {"stopped",
         [](int32_t queue) {
             Audio_PlaySimple(queue, 1.0f, 0);
             Audio_StopSound(queue);
             // A few passes of the engine let the stop take hold before the next sound is queued.
             for (int i = 0; i < 3; ++i)
                 Audio_Tick();
         },
         [](int32_t) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t queue = Audio_CreatePlayQueue(4, 48000, 0);
        Audio_QueueSound(queue, MakeSamples(std::vector<int16_t>(100, 1000)), 0, 0);
        c.before(queue);
        Audio_QueueSound(queue, MakeSamples(std::vector<int16_t>(100, 2000)), 0, 0);
        std::vector<float> out = Mix<float>(300);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 300);
        c.after(queue);
        out = Mix<float>(300);
        // The samples are 1000 or 2000, never 0, so the frames that are not zero are just the ones
        // heard.
        EXPECT_EQ(300 - std::count(out.begin(), out.end(), 0.0f), c.heard);
        // Freed within the loop, so that no sound left over from one case is heard in the next.
        Audio_FreePlayQueue(queue);
    }
}

TEST_F(BufferSounds, FreeingAQueueReportsEveryBufferStillQueued)
{
    const int32_t queue = Audio_CreatePlayQueue(4, 1000, 0);
    const int32_t a = MakeSamples(std::vector<int16_t>(100, 1000));
    const int32_t b = MakeSamples(std::vector<int16_t>(100, 2000));
    Audio_QueueSound(queue, a, 0, 0);
    Audio_QueueSound(queue, b, 0, 0);
    // The queue was never played, yet freeing it still reports its buffers, in the order they were
    // queued and marked as shut down, so a game can release them.
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    ASSERT_EQ(s_events.size(), 2u);
    EXPECT_EQ(s_events[0].values[1].second, a);
    EXPECT_EQ(s_events[1].values[1].second, b);
    EXPECT_EQ(s_events[1].values[2].second, 1);
    debug.text.clear();
    EXPECT_EQ(Audio_QueueSound(queue, a, 0, 0), -1);
    EXPECT_EQ(debug.text, "audio_queue_buffer_sound : Invalid queue id: " + std::to_string(queue) + "\n");
}

// Capture through SDL's disk driver, whose input file stands in for a
// microphone.
class Recording : public BufferSounds {
protected:
    void SetUp() override
    {
        BufferSounds::SetUp();
        // mkstemp writes the name it chose into the array, which is why the path is a writable
        // member and not a literal.
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        // The file holds raw 32-bit floats, all at the same level.
        const std::vector<float> level(64000, 0.5f);
        ASSERT_EQ(write(fd, level.data(), level.size() * sizeof(float)),
                  static_cast<ssize_t>(level.size() * sizeof(float)));
        close(fd);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", path, 1);
        // A short delay between reads lets the samples come faster than they would from a real
        // microphone, which keeps the test quick.
        setenv("SDL_DISKAUDIODELAY", "1", 1);
    }
    void TearDown() override
    {
        // The engine goes down before the file is removed. The variables belong to the whole
        // process and would otherwise reach later tests.
        BufferSounds::TearDown();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILEIN");
        unsetenv("SDL_DISKAUDIODELAY");
        unlink(path);
    }
    char path[32] = "/tmp/farvane-record-XXXXXX";
};

TEST_F(Recording, SamplesArriveInBuffersOfMoreThanATenthOfASecond)
{
    debug.text.clear();
    // Device 0 exists, but it is out of range until the recorders have been counted; the same call
    // succeeds further down.
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(debug.text, "audio_start_recording: device 0 out of range\n");
    ASSERT_GE(Audio_GetRecorderCount(), 1);
    const int32_t info = Audio_GetRecorderInfo(0);
    ASSERT_GE(info, 0);
    double rate = 0;
    EXPECT_TRUE(DsMap_FindReal(info, "sample_rate", &rate));
    EXPECT_EQ(rate, 16000);
    // The information comes as a map that the caller has to destroy.
    Ds_MapDestroy(info);
    EXPECT_EQ(Audio_GetRecorderInfo(5), -1);

    const int32_t recorder = Audio_StartRecording(0);
    ASSERT_EQ(recorder, 0);
    debug.text.clear();
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(debug.text, "audio_start_recording: device 0 already recording\n");

    int64_t total = 0;
    // Waits for a second of sound, 16000 samples. The limit on the waits makes a capture that
    // delivers nothing fail at the check below instead of hanging.
    for (int wait = 0; wait < 10000 && total < 16000; ++wait) {
        HostThread_Sleep(1);
        // Remembering the size beforehand makes the inner loop see only the events of this tick,
        // as the list keeps the older ones, whose buffers are already freed.
        const size_t before = s_events.size();
        Tick();
        for (size_t i = before; i < s_events.size(); ++i) {
            const PostedEvent& event = s_events[i];
            EXPECT_EQ(event.kind, 73);
            ASSERT_EQ(event.values.size(), 3u);
            EXPECT_EQ(event.values[0].second, event.bufferId);
            EXPECT_EQ(event.values[1].second, recorder);
            const auto bytes = static_cast<int32_t>(event.values[2].second);
            // A tenth of a second at 16000 Hz is 1600 samples of two bytes, 3200 bytes, and a
            // delivery must hold more than that.
            EXPECT_GT(bytes, 3200);
            Buffer_Standard* buffer = Buffer_Get(event.bufferId);
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(buffer->UsedSize(), bytes);
            total += bytes / 2;
            // The hook left the buffer to the test, so it is freed here once counted.
            Buffer_Free(event.bufferId);
        }
    }
    EXPECT_GE(total, 16000);
    EXPECT_EQ(Audio_StopRecording(recorder), 0);
    debug.text.clear();
    // Stopping is not repeatable: the second call finds no recording and says so.
    EXPECT_EQ(Audio_StopRecording(recorder), -1);
    EXPECT_EQ(debug.text, "audio_stop_recording : recorder 0 is not currently recording\n");
}

}  // namespace
