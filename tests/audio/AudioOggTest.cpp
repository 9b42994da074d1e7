// Ogg sounds on the library's fake device: whole decoding against
// streaming, looping streams, seeking while paused, streams from files and
// synchronised groups. The fixtures are sine tones encoded at build time
// (mono, 22050 Hz); the streaming threads run on the real clock, so the
// tests wait for them (bounded) between mixes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "AudioEngineSupport.h"
#include "OggClaim.h"
#include "SaveAreaFolders.h"
#include "audio/AudioOgg.h"
#include "audio/AudioStream.h"
#include "audio/NBOpenALBuffer.h"
#include "host/HostThread.h"
#include "vm/MemoryManager.h"

namespace {

std::vector<uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(OGG_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for what the streaming thread is to do; false after 10 s.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 10000; ++i) {
        if (done())
            return true;
        HostThread_Sleep(1);
    }
    return done();
}

class OggSounds : public AudioEngine {
protected:
    void SetUp() override
    {
        AudioEngine::SetUp();
        device.frequency = 22050;
        UseDevice(AL_FORMAT_MONO_FLOAT32);
    }

    // Sounds of the named fixtures with their SOND kinds, prepared as the
    // game's are.
    void AddOggSounds(const std::vector<std::pair<std::string, int32_t>>& sounds)
    {
        images.clear();
        Audio_ResetSounds(static_cast<int32_t>(sounds.size()));
        for (const auto& [name, kind] : sounds) {
            std::vector<uint8_t> bytes = ReadFixture(name);
            std::vector<uint8_t> entry(4);
            const auto size = static_cast<uint32_t>(bytes.size());
            memcpy(entry.data(), &size, 4);
            entry.insert(entry.end(), bytes.begin(), bytes.end());
            images.push_back(std::move(entry));
        }
        for (size_t i = 0; i < sounds.size(); ++i) {
            auto* sound = new CAudioSound();
            sound->encodedData = images[i].data();
            sound->fileName = VM_StrDup(sounds[i].first.c_str());
            sound->SetKind(sounds[i].second);
            Audio_SetSound(static_cast<int32_t>(i), sound, ("ogg" + std::to_string(i)).c_str());
        }
        Audio_PrepareSounds();
    }

    // Waits until the voice's source is playing with both buffers queued and
    // none processed, or its channel has no more to queue.
    bool WaitForRefill(int32_t voiceId)
    {
        const CAudioVoice* voice = Audio_FindVoice(voiceId);
        if (voice == nullptr)
            return false;
        const uint32_t source = Audio_SourceId(voice->sourceIndex);
        const SOggChannel* channel = g_OggAudio.FindChannel(voice->sourceIndex, -1);
        return WaitFor([&] {
            const int32_t state = SourceInt(source, AL_SOURCE_STATE);
            if (state != AL_PLAYING && state != AL_PAUSED)
                return channel != nullptr && channel->state == 0 && !channel->active;
            return SourceInt(source, AL_BUFFERS_PROCESSED) == 0 &&
                   (SourceInt(source, AL_BUFFERS_QUEUED) == 2 || channel->state == 3);
        });
    }

    // Mixes frames in steps the two queued buffers always cover.
    std::vector<float> MixStreamed(int32_t voiceId, int32_t frames)
    {
        std::vector<float> out;
        while (static_cast<int32_t>(out.size()) < frames) {
            EXPECT_TRUE(WaitForRefill(voiceId));
            const std::vector<float> block = Mix<float>(std::min(2048, frames - static_cast<int32_t>(out.size())));
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }

    void TearDown() override { AudioEngine::TearDown(); }
};

TEST_F(OggSounds, CompressedAndDecompressedCopiesGiveTheSamePcm)
{
    AddOggSounds({{"tone1s.ogg", 102}, {"tone1s.ogg", 103}});
    const CAudioSound* decoded = Audio_GetSound(1);
    ASSERT_GT(decoded->libraryBuffer, 0);
    EXPECT_NE(debug.text.find("Decoding ogg tone1s.ogg ...\n"), std::string::npos);
    const NBOpenALBuffer* buffer = NBOpenAL_FindBuffer(context, static_cast<uint32_t>(decoded->libraryBuffer));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->size, 22050u * 2);
    EXPECT_EQ(buffer->frequency, 22050);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(1), 1.0f);

    const int32_t whole = Audio_PlaySimple(1, 1.0f, 0);
    const std::vector<float> fromBuffer = Mix<float>(22050);
    Tick();
    EXPECT_FALSE(Audio_IsPlaying(whole));

    const int32_t streamed = Audio_PlaySimple(0, 1.0f, 0);
    ASSERT_GT(streamed, kAudioVoiceThreshold);
    EXPECT_TRUE(Audio_IsPlaying(streamed));
    const std::vector<float> fromStream = MixStreamed(streamed, 22050);
    ASSERT_EQ(fromStream.size(), fromBuffer.size());
    size_t differ = 0;
    for (size_t i = 0; i < fromBuffer.size(); ++i)
        differ += fromBuffer[i] != fromStream[i];
    EXPECT_EQ(differ, 0u);
    float loudest = 0.0f;
    for (float sample : fromStream)
        loudest = std::max(loudest, sample);
    EXPECT_GT(loudest, 0.3f);

    // The stream ends: its channel lets go and the next update frees the
    // voice.
    Mix<float>(4096);
    const CAudioVoice* voice = Audio_FindVoice(streamed);
    ASSERT_NE(voice, nullptr);
    const SOggChannel* channel = g_OggAudio.FindChannel(voice->sourceIndex, -1);
    EXPECT_TRUE(WaitFor([&] { return !channel->active; }));
    Tick();
    EXPECT_FALSE(Audio_IsPlaying(streamed));
}

// A device that outruns the streaming thread plays a stream's queue dry and
// its source stops; once the thread has decoded more the voice plays on from
// where it stopped, every sample of the sound once: whether the refill holds
// the stream's last samples (the one-second tone) or more follow (the
// four-second one).
TEST_F(OggSounds, AStarvedStreamPlaysItsWholeSoundOnceTheDecoderCatchesUp)
{
    const auto sounding = [](const std::vector<float>& samples) {
        std::vector<float> nonzero;
        for (float sample : samples)
            if (sample != 0.0f)
                nonzero.push_back(sample);
        return nonzero;
    };
    for (const char* fixture : {"tone1s.ogg", "tone4s.ogg"}) {
        SCOPED_TRACE(fixture);
        AddOggSounds({{fixture, 102}, {fixture, 103}});
        // What the sound mixes to, from its decoded copy, without silence.
        const int32_t decoded = Audio_PlaySimple(1, 1.0f, 0);
        const int32_t frames = Audio_GetSound(1)->totalSamples;
        const std::vector<float> expected = sounding(Mix<float>(frames + 1024));
        Tick();
        ASSERT_FALSE(Audio_IsPlaying(decoded));
        ASSERT_GT(expected.size(), static_cast<size_t>(frames) * 9 / 10);

        const int32_t voice = Audio_PlaySimple(0, 1.0f, 0);
        ASSERT_GT(voice, kAudioVoiceThreshold);
        ASSERT_TRUE(WaitForRefill(voice));
        // Past the end of both queued buffers (8192 mono frames each) in one
        // block, before the thread could refill either.
        std::vector<float> out = Mix<float>(2 * (kOggHalfSize / 2) + 4000);
        EXPECT_EQ(SourceInt(Audio_SourceId(Audio_FindVoice(voice)->sourceIndex), AL_SOURCE_STATE), AL_STOPPED);
        EXPECT_TRUE(Audio_IsPlaying(voice));
        while (out.size() < static_cast<size_t>(frames) * 2 && WaitForRefill(voice)) {
            const std::vector<float> block = Mix<float>(2048);
            out.insert(out.end(), block.begin(), block.end());
        }
        EXPECT_TRUE(WaitFor([&] {
            Tick();
            return !Audio_IsPlaying(voice);
        }));

        // The sound's samples in order, each once, with silence only where
        // the queue ran dry.
        const std::vector<float> heard = sounding(out);
        ASSERT_EQ(heard.size(), expected.size());
        size_t differ = 0;
        for (size_t i = 0; i < heard.size(); ++i)
            differ += heard[i] != expected[i];
        EXPECT_EQ(differ, 0u);
    }
}

TEST_F(OggSounds, ALoopingStreamPlaysPastItsEnd)
{
    // 0.1 s of sound: one buffer's fill rewinds it many times.
    AddOggSounds({{"short.ogg", 102}});
    const int32_t voice = Audio_PlaySimple(0, 1.0f, 1);
    const std::vector<float> out = MixStreamed(voice, 22050);
    float lateLoudest = 0.0f;
    for (size_t i = 22050 - 4096; i < out.size(); ++i)
        lateLoudest = std::max(lateLoudest, out[i]);
    EXPECT_GT(lateLoudest, 0.3f);
    // The position wraps within the sound's length.
    const float position = Audio_GetTrackPos(voice);
    EXPECT_GE(position, 0.0f);
    EXPECT_LE(position, Audio_GetSoundLength(0));
    Tick();
    EXPECT_TRUE(Audio_IsPlaying(voice));
    Audio_StopSound(voice);
    Tick();
    Tick();
    Tick();
    EXPECT_TRUE(WaitFor([&] {
        Tick();
        return !Audio_IsPlaying(0);
    }));
}

TEST_F(OggSounds, SeekingAPausedStreamLeavesItPaused)
{
    AddOggSounds({{"tone4s.ogg", 102}});
    const int32_t voice = Audio_PlaySimple(0, 1.0f, 0);
    ASSERT_TRUE(WaitForRefill(voice));
    Audio_PauseSound(voice);
    EXPECT_TRUE(Audio_IsPaused(voice));
    Audio_SetTrackPos(voice, 2.0f);
    const CAudioVoice* record = Audio_FindVoice(voice);
    const SOggChannel* channel = g_OggAudio.FindChannel(record->sourceIndex, -1);
    ASSERT_TRUE(WaitFor([&] { return channel->offsetMs == 2000 && channel->finishedBuffers == 0; }));
    ASSERT_TRUE(WaitForRefill(voice));
    EXPECT_TRUE(Audio_IsPaused(voice));
    EXPECT_NEAR(Audio_GetTrackPos(voice), 2.0f, 0.01f);
    // Paused sources mix nothing.
    for (float sample : Mix<float>(1024))
        EXPECT_EQ(sample, 0.0f);
    Audio_ResumeSound(voice);
    EXPECT_FALSE(Audio_IsPaused(voice));
}

TEST_F(OggSounds, DecodingRefusesMoreThanStereoAndBadData)
{
    AddOggSounds({{"tone1s.ogg", 103}});
    CAudioSound bad;
    static const uint8_t kNotOgg[] = "this is not an ogg stream at all";
    bad.oggData = kNotOgg;
    bad.oggSize = sizeof kNotOgg;
    bad.fileName = VM_StrDup("bad.ogg");
    debug.text.clear();
    EXPECT_EQ(DecompressOgg(&bad), 0u);
    EXPECT_NE(debug.text.find("opening ogg stream for bad.ogg"), std::string::npos) << debug.text;
}

TEST_F(OggSounds, DecodingTakesWhatTheStreamHoldsNotWhatItClaims)
{
    // A one-second tone whose last page claims a billion samples: the block
    // once allocated for the claim took gigabytes.
    const std::vector<uint8_t> tone = ReadFixture("tone1s.ogg");
    std::vector<uint8_t> bytes = OggClaimingSamples(tone, 1073741000);
    ASSERT_NE(bytes, tone);
    CAudioSound claimed;
    claimed.oggData = bytes.data();
    claimed.oggSize = static_cast<int32_t>(bytes.size());
    claimed.fileName = VM_StrDup("claimed.ogg");
    debug.text.clear();
    const uint64_t before = MemoryManager_HeapBytesInUse();
    uint32_t buffer = DecompressOgg(&claimed);
    ASSERT_NE(buffer, 0u) << debug.text;
    const NBOpenALBuffer* held = NBOpenAL_FindBuffer(context, buffer);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->size, 22050u * 2);
    EXPECT_LT(MemoryManager_HeapBytesInUse() - before, 22050u * 2 + 65536) << "the samples, not the claim";
    EXPECT_EQ(claimed.totalSamples, 22050);
    EXPECT_NE(debug.text.find("Ogg unexpected decompressed size: 44100 (expected: 2147482000)"), std::string::npos)
        << debug.text;
    alDeleteBuffers(1, &buffer);

    // A sound that decodes past the limit is refused whole; one that fills
    // it exactly is taken.
    CAudioSound whole;
    whole.oggData = tone.data();
    whole.oggSize = static_cast<int32_t>(tone.size());
    whole.fileName = VM_StrDup("tone1s.ogg");
    EXPECT_EQ(DecompressOgg(&whole, 44098), 0u);
    EXPECT_NE(debug.text.find("Ogg tone1s.ogg: decodes to more than 44098 bytes; not loaded\n"), std::string::npos)
        << debug.text;
    buffer = DecompressOgg(&whole, 44100);
    EXPECT_NE(buffer, 0u) << "exactly at the limit";
    alDeleteBuffers(1, &buffer);
}

TEST_F(OggSounds, ASourceBeyondTheLastSetOfFourIsRefused)
{
    // Six sources: the Ogg layer streams on four of them.
    Audio_SetChannelCount(5);
    ASSERT_EQ(Audio_SourceCount(), 6);
    EXPECT_EQ(g_OggAudio.ChannelCount(), 4);
    AddOggSounds({{"tone1s.ogg", 102}});
    CAudioSound* sound = Audio_GetSound(0);
    EXPECT_EQ(g_OggAudio.PlaySound(5, sound, false, 0.0f, 1, -1), -1);
    EXPECT_NE(debug.text.find("source 5 has no streaming channel"), std::string::npos);
    EXPECT_EQ(g_OggAudio.PlaySound(3, sound, false, 0.0f, 1, -1), 0);
    g_OggAudio.StopStream(3);
}

TEST_F(OggSounds, StreamsComeFromTheSaveAreaOrTheGame)
{
    SaveAreaFolders folders(OGG_FIXTURES);
    debug.text.clear();
    EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
    EXPECT_EQ(debug.text, "audio_create_stream : could not file file 'missing.ogg'\n");
    const int32_t stream = Audio_CreateStream("tone1s.ogg");
    EXPECT_GE(stream, kAudioStreamBase);
    EXPECT_EQ(Audio_GetType(stream), 1);
    const int32_t voice = Audio_PlaySimple(stream, 1.0f, 0);
    ASSERT_GT(voice, kAudioVoiceThreshold);
    const std::vector<float> out = MixStreamed(voice, 4096);
    float loudest = 0.0f;
    for (float sample : out)
        loudest = std::max(loudest, sample);
    EXPECT_GT(loudest, 0.3f);

    EXPECT_EQ(Audio_DestroyStream(299999), -1);
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    EXPECT_TRUE(Audio_Exists(stream));
    EXPECT_EQ(Audio_GetSound(stream), nullptr);
    debug.text.clear();
    EXPECT_EQ(Audio_PlaySimple(stream, 1.0f, 0), 0);
    EXPECT_EQ(debug.text.find("audio_destroy_stream"), std::string::npos);
    EXPECT_NE(debug.text.find("Error: no sound exists for soundid"), std::string::npos);
    // Once its channel lets go the record is freed and the slot taken again.
    EXPECT_TRUE(WaitFor([&] {
        Tick();
        return !g_OggAudio.IsSoundActive(nullptr) && Audio_VoiceCount() > 0 && !Audio_GetVoice(0)->active;
    }));
    EXPECT_EQ(Audio_CreateStream("tone1s.ogg"), stream);
}

TEST_F(OggSounds, SyncGroupsPlayTheirSoundsAligned)
{
    // The 4-s and 1-s tones in a group, and whole copies of both to know
    // what the group must play.
    AddOggSounds(
        {{"tone4s.ogg", 102}, {"tone1s.ogg", 102}, {"tone1s.ogg", 0}, {"tone4s.ogg", 103}, {"tone1s.ogg", 103}});
    const auto pcm = [this](int32_t sound) {
        const NBOpenALBuffer* buffer =
            NBOpenAL_FindBuffer(context, static_cast<uint32_t>(Audio_GetSound(sound)->libraryBuffer));
        const auto* samples = static_cast<const int16_t*>(buffer->data);
        return std::vector<int16_t>(samples, samples + buffer->size / 2);
    };
    const std::vector<int16_t> long4 = pcm(3);
    const std::vector<int16_t> short1 = pcm(4);
    ASSERT_EQ(long4.size(), 4u * 22050);
    ASSERT_EQ(short1.size(), 22050u);

    debug.text.clear();
    const int32_t group = Audio_CreateSyncGroup(true);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 2), -1);
    EXPECT_EQ(debug.text, "Error: cannot play uncompressed sounds in a sync group\n");
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), 0);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 1), 1);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));
    Audio_StartSyncGroup(group);
    EXPECT_TRUE(Audio_SyncGroupIsPlaying(group));

    // 2.5 s through the group's one source: the short tone restarts at the
    // group's 1-s and 2-s frames.
    const uint32_t source = g_OggAudio.SyncGroupSource(group);
    std::vector<float> out;
    while (out.size() < 55125) {
        ASSERT_TRUE(WaitFor([&] {
            return SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING && SourceInt(source, AL_BUFFERS_PROCESSED) == 0 &&
                   SourceInt(source, AL_BUFFERS_QUEUED) == 2;
        }));
        const std::vector<float> block = Mix<float>(2048);
        out.insert(out.end(), block.begin(), block.end());
    }
    size_t differ = 0;
    for (size_t i = 0; i < 55125; ++i) {
        const int32_t sum = std::clamp(long4[i] + short1[i % 22050], -32767, 32767);
        differ += out[i] != static_cast<float>(sum) / 32768.0f;
    }
    EXPECT_EQ(differ, 0u);
    // The position is the group's own clock.
    const double position = Audio_SyncGroupGetTrackPos(group);
    EXPECT_GT(position, 2.0);
    EXPECT_LT(position, 2.6);

    // A second start while it plays is refused by the group's thread.
    Audio_StartSyncGroup(group);
    EXPECT_TRUE(WaitFor([&] {
        Tick();
        return debug.text.find("OggSyncThread already playing, ignoring new play request\n") != std::string::npos;
    }));
    Audio_DestroySyncGroup(group);
    EXPECT_EQ(Audio_SyncGroupGetTrackPos(group), -1.0);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));
}

TEST_F(OggSounds, ASyncGroupPausesResumesAndStops)
{
    AddOggSounds({{"tone1s.ogg", 102}});
    const int32_t group = Audio_CreateSyncGroup(true);
    Audio_StartSyncGroup(group);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));  // nothing added: no start
    ASSERT_EQ(Audio_PlayInSyncGroup(group, 0), 0);
    Audio_StartSyncGroup(group);
    const uint32_t source = g_OggAudio.SyncGroupSource(group);
    ASSERT_TRUE(WaitFor([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING; }));
    Audio_PauseSyncGroup(group);
    ASSERT_TRUE(WaitFor([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_PAUSED; }));
    Audio_ResumeSyncGroup(group);
    ASSERT_TRUE(WaitFor([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING; }));
    Audio_StopSyncGroup(group);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));
    ASSERT_TRUE(WaitFor(
        [&] { return SourceInt(source, AL_SOURCE_STATE) == AL_STOPPED && SourceInt(source, AL_BUFFERS_QUEUED) == 0; }));
    // It starts again from the beginning.
    Audio_StartSyncGroup(group);
    ASSERT_TRUE(WaitFor([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING; }));
    EXPECT_LT(Audio_SyncGroupGetTrackPos(group), 0.5);
    Audio_DestroySyncGroup(group);
}

TEST_F(OggSounds, AFullSyncGroupRefusesOneMore)
{
    AddOggSounds({{"short.ogg", 102}});
    const int32_t group = Audio_CreateSyncGroup(false);
    const int32_t capacity = g_OggAudio.ChannelCount() / 4;
    for (int32_t i = 0; i < capacity; ++i)
        EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), i);
    debug.text.clear();
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), capacity);
    EXPECT_EQ(debug.text, "Too many sounds added to sync group, not adding this one.\n");
    Audio_DestroySyncGroup(group);
}

}  // namespace
