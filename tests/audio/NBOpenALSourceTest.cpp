// The audio library's sources: ids and reuse, properties and their ranges,
// play, pause and stop, queues.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "AudioTestSupport.h"

namespace {

using Sources = AudioTest;

TEST_F(Sources, ReleasedRecordsComeBackWithTheirIdAndTheDefaults)
{
    uint32_t ids[2] = {};
    alGenSources(2, ids);
    // Ids count from 1, since 0 stands for no source.
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    std::vector<int16_t> samples(8, 100);
    const uint32_t buffer = MakeBuffer(AL_FORMAT_MONO16, samples);
    alSourcei(ids[0], AL_BUFFER, static_cast<int32_t>(buffer));
    alSourcei(ids[0], AL_LOOPING, 1);
    alSourcef(ids[0], AL_GAIN, 0.25f);
    alSourcePlay(ids[0]);
    // The source is deleted while it plays and still holds its buffer, and its id stops being
    // valid at once.
    alDeleteSources(1, ids);
    EXPECT_EQ(SourceInt(ids[0], AL_SOURCE_STATE), -1);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    // The buffer it held is deleted meanwhile; the record coming back must
    // not remember it.
    alDeleteBuffers(1, &buffer);
    uint32_t again = 0;
    alGenSources(1, &again);
    // A released id is handed out again before a new one is made. Only the second request, with
    // nothing left to reuse, gets 3.
    EXPECT_EQ(again, 1u);
    EXPECT_EQ(SourceInt(again, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(SourceInt(again, AL_BUFFER), 0);
    EXPECT_EQ(SourceInt(again, AL_LOOPING), 0);
    float gain = 0.0f;
    alGetSourcef(again, AL_GAIN, &gain);
    EXPECT_EQ(gain, 1.0f);
    uint32_t fresh = 0;
    alGenSources(1, &fresh);
    EXPECT_EQ(fresh, 3u);
    // Mixing once more would bring out a link the mixer still kept to the deleted playing source
    // or its buffer.
    Mix<float>(8);
}

TEST_F(Sources, FloatPropertiesKeepTheirRanges)
{
    const uint32_t source = MakeSource(0);
    struct Case {
        int32_t param;
        float value;
        int32_t error;
        float stored;
    } cases[] = {
        {AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},
        {AL_PITCH, -1.0f, AL_INVALID_VALUE, 0.001f},
        {AL_PITCH, 2.0f, AL_NO_ERROR, 2.0f},
        {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE, 0.0f},
        {AL_MAX_GAIN, 0.5f, AL_NO_ERROR, 0.5f},
        {AL_CONE_INNER_ANGLE, 400.0f, AL_INVALID_VALUE, 360.0f},
        {AL_CONE_OUTER_ANGLE, 180.0f, AL_NO_ERROR, 180.0f},
        {AL_CONE_OUTER_GAIN, -0.1f, AL_INVALID_VALUE, 0.0f},
        {AL_REFERENCE_DISTANCE, 5.0f, AL_NO_ERROR, 5.0f},
        {AL_ROLLOFF_FACTOR, -2.0f, AL_INVALID_VALUE, 1.0f},
        {AL_DOPPLER_FACTOR, 1.5f, AL_INVALID_VALUE, 1.0f},
        {AL_DOPPLER_FACTOR, 0.5f, AL_NO_ERROR, 0.5f},
    };
    // The cases run in order on one source, and stored is what reads back afterwards. A refused
    // value leaves the earlier one: pitch 0 is raised to 0.001, then -1 is refused and 0.001
    // remains.
    for (const Case& c : cases) {
        alSourcef(source, c.param, c.value);
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.param << " " << c.value;
        float stored = -1.0f;
        alGetSourcef(source, c.param, &stored);
        EXPECT_EQ(stored, c.stored) << std::hex << c.param;
    }
    // Looping takes only the integer setter, and gain is a single value, not three. A setter of
    // the wrong shape is a wrong property, not a wrong value.
    alSourcef(source, AL_LOOPING, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alSource3f(source, AL_GAIN, 1, 2, 3);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    // Setters on an unknown id change nothing and report nothing.
    alSourcef(99, AL_PITCH, -1.0f);
    // A pitch of -1 would be an error on a known source, so the id is looked up before the value
    // is judged.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(Sources, IntegerPropertiesAndGetters)
{
    std::vector<int16_t> samples(8);
    const uint32_t buffer = MakeBuffer(AL_FORMAT_MONO16, samples);
    const uint32_t source = MakeSource(buffer);
    // Looping is a switch and accepts only 0 and 1.
    alSourcei(source, AL_LOOPING, 2);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSourcei(source, AL_DISTANCE_MODEL, 12345);  // stored unchecked
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_RELATIVE), 1);
    EXPECT_EQ(SourceInt(source, AL_DISTANCE_MODEL), 12345);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_TYPE), AL_UNDETERMINED);
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 1);  // whether there is one, not its id
    // The largest float distance reads as the largest integer.
    EXPECT_EQ(SourceInt(source, AL_MAX_DISTANCE), INT_MAX);
    struct Case {
        int32_t param;
        bool asFloat;
    } wrongKinds[] = {{AL_PITCH, false},  {AL_GAIN, false},  {AL_SOURCE_STATE, true},
                      {AL_LOOPING, true}, {AL_BUFFER, true}, {0x9999, false}};
    // Each property is asked for through the getter of the other kind; 0x9999 is no property at
    // all.
    for (const Case& c : wrongKinds) {
        float f;
        int32_t i;
        if (c.asFloat)
            alGetSourcef(source, c.param, &f);
        else
            alGetSourcei(source, c.param, &i);
        EXPECT_EQ(alGetError(), AL_INVALID_ENUM) << std::hex << c.param;
    }
    // Pitch through the integer getter was an invalid enum above. Here it is an invalid value, so
    // the null pointer is noticed before the property is.
    alGetSourcei(source, AL_PITCH, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);

    alSourcePlay(source);
    // The buffer cannot be taken from a playing source: the call is refused and the source keeps
    // it.
    alSourcei(source, AL_BUFFER, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 1);
}

TEST_F(Sources, PauseResumesWhereItWasAndStopRestarts)
{
    std::vector<int16_t> samples(64);
    const uint32_t source = MakeSource(MakeBuffer(AL_FORMAT_MONO16, samples));
    alSourcePlay(source);
    // Ten output frames move the source by ten samples, as the offset read below shows.
    Mix<float>(10);
    alSourcePause(source);
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 10);
    Mix<float>(10);  // paused sources are not moved
    alSourcePlay(source);
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 10);
    alSourceStop(source);
    float seconds = -1.0f;
    // A stopped source reports offset 0, and the starting value of -1 shows that the getter really
    // wrote it.
    alGetSourcef(source, AL_SEC_OFFSET, &seconds);
    EXPECT_EQ(seconds, 0.0f);
    alSourcePlay(source);
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 0);
    alSourcef(source, AL_SEC_OFFSET, 0.0005f);
    // At 48000 samples a second, 0.0005 seconds is sample 24.
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 24);
}

TEST_F(Sources, OffsetsPastTheEndMoveOnAsPlayDoes)
{
    std::vector<int16_t> samples(16);
    const uint32_t source = MakeSource(MakeBuffer(AL_FORMAT_MONO16, samples));
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    // 4e9 is more than a signed 32-bit integer holds and far past the 16 samples. A looping source
    // must wrap it back into the buffer.
    alSourcef(source, AL_SAMPLE_OFFSET, 4e9f);
    Mix<float>(4);
    EXPECT_LT(SourceInt(source, AL_SAMPLE_OFFSET), 16);
    alSourcei(source, AL_LOOPING, 0);
    // 1e12 does not fit in 32 bits even unsigned. Without looping there is nothing to wrap to, so
    // the source ends at the next mix.
    alSourcef(source, AL_SAMPLE_OFFSET, 1e12f);
    Mix<float>(4);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(Sources, ABufferBelongsToOneQueue)
{
    std::vector<int16_t> samples(8);
    const uint32_t buffer = MakeBuffer(AL_FORMAT_MONO16, samples);
    uint32_t sources[2] = {};
    alGenSources(2, sources);
    // 0 and the unknown id 77 are passed over without an error, so only the real buffer counts as
    // queued.
    const uint32_t queue[] = {0, 77, buffer};
    alSourceQueueBuffers(sources[0], 3, queue);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(SourceInt(sources[0], AL_BUFFERS_QUEUED), 1);
    alSourceQueueBuffers(sources[1], 1, &buffer);
    // The buffer is still in the first source's queue, so the second source is refused it and its
    // own queue stays empty.
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(SourceInt(sources[1], AL_BUFFERS_QUEUED), 0);
    // Stopping counts the whole queue processed; then it can move.
    alSourceStop(sources[0]);
    uint32_t out = 0;
    alSourceUnqueueBuffers(sources[0], 1, &out);
    EXPECT_EQ(out, buffer);
    alSourceQueueBuffers(sources[1], 1, &buffer);
    EXPECT_EQ(SourceInt(sources[1], AL_BUFFERS_QUEUED), 1);
    // Once its only buffer has been unqueued, the first source reports none.
    EXPECT_EQ(SourceInt(sources[0], AL_BUFFER), 0);
}

}  // namespace
