// The runtime's own audio library: the al and alc calls of the OpenAL 1.1
// interface that the audio engine, the streaming layer and the legacy sound
// layer use, with OpenAL 1.1's enumerant values, plus a few additions of its
// own (play masks, buffer names and ownership, unspatialised sources).
//
// One context is current at a time. Every al call takes the current
// context's re-entrant lock "ALC" for its whole duration; the device thread
// takes the same lock for each mix and advance pass, so the two alternate.
// With no current context every al call does nothing. Failing calls record
// their error in the context and in the process-wide error word that
// alGetError reads and clears.
//
// Buffers do not copy their samples: alBufferData keeps the caller's
// pointer, and the caller keeps the data alive while a source can play it,
// or hands it over with alBufferTakeOwnership (the data must then come from
// MemAlloc).
#pragma once

#include <atomic>
#include <cstdint>

// Errors.
constexpr int32_t AL_NO_ERROR = 0;
constexpr int32_t AL_INVALID_NAME = 0xA001;
constexpr int32_t AL_INVALID_ENUM = 0xA002;
constexpr int32_t AL_INVALID_VALUE = 0xA003;

// Listener and source parameters.
constexpr int32_t AL_SOURCE_RELATIVE = 0x202;
constexpr int32_t AL_CONE_INNER_ANGLE = 0x1001;
constexpr int32_t AL_CONE_OUTER_ANGLE = 0x1002;
constexpr int32_t AL_PITCH = 0x1003;
constexpr int32_t AL_POSITION = 0x1004;
constexpr int32_t AL_DIRECTION = 0x1005;
constexpr int32_t AL_VELOCITY = 0x1006;
constexpr int32_t AL_LOOPING = 0x1007;
constexpr int32_t AL_BUFFER = 0x1009;
constexpr int32_t AL_GAIN = 0x100A;
constexpr int32_t AL_MIN_GAIN = 0x100D;
constexpr int32_t AL_MAX_GAIN = 0x100E;
constexpr int32_t AL_ORIENTATION = 0x100F;
constexpr int32_t AL_SOURCE_STATE = 0x1010;
constexpr int32_t AL_INITIAL = 0x1011;
constexpr int32_t AL_PLAYING = 0x1012;
constexpr int32_t AL_PAUSED = 0x1013;
constexpr int32_t AL_STOPPED = 0x1014;
constexpr int32_t AL_BUFFERS_QUEUED = 0x1015;
constexpr int32_t AL_BUFFERS_PROCESSED = 0x1016;
constexpr int32_t AL_REFERENCE_DISTANCE = 0x1020;
constexpr int32_t AL_ROLLOFF_FACTOR = 0x1021;
constexpr int32_t AL_CONE_OUTER_GAIN = 0x1022;
constexpr int32_t AL_MAX_DISTANCE = 0x1023;
constexpr int32_t AL_SEC_OFFSET = 0x1024;
constexpr int32_t AL_SAMPLE_OFFSET = 0x1025;
constexpr int32_t AL_BYTE_OFFSET = 0x1026;
constexpr int32_t AL_SOURCE_TYPE = 0x1027;
constexpr int32_t AL_UNDETERMINED = 0x1030;
constexpr int32_t AL_DOPPLER_FACTOR = 0xC000;
constexpr int32_t AL_DISTANCE_MODEL = 0xD000;
// Non-zero: equal gain on every device channel and no doppler shift.
constexpr int32_t AL_SOURCE_UNSPATIALISED = 0xE000;

// Buffer queries.
constexpr int32_t AL_FREQUENCY = 0x2001;
constexpr int32_t AL_BITS = 0x2002;
constexpr int32_t AL_CHANNELS = 0x2003;
constexpr int32_t AL_SIZE = 0x2004;

// Distance models (0 is none).
constexpr int32_t AL_INVERSE_DISTANCE = 0xD001;
constexpr int32_t AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr int32_t AL_LINEAR_DISTANCE = 0xD003;
constexpr int32_t AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr int32_t AL_EXPONENT_DISTANCE = 0xD005;
constexpr int32_t AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;

// Sample formats. Samples are little-endian and interleaved; 8-bit samples
// unsigned with 128 as silence, 16-bit signed, 32-bit floats from -1 to 1.
// Only mono and stereo of 8, 16, 32 and 64 bits carry buffer data; the
// others describe device output.
constexpr int32_t AL_FORMAT_MONO8 = 0x1100;
constexpr int32_t AL_FORMAT_MONO16 = 0x1101;
constexpr int32_t AL_FORMAT_STEREO8 = 0x1102;
constexpr int32_t AL_FORMAT_STEREO16 = 0x1103;
constexpr int32_t AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr int32_t AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr int32_t AL_FORMAT_QUAD8 = 0x1204;
constexpr int32_t AL_FORMAT_QUAD16 = 0x1205;
constexpr int32_t AL_FORMAT_QUAD32 = 0x1206;
constexpr int32_t AL_FORMAT_51CHN8 = 0x120A;
constexpr int32_t AL_FORMAT_51CHN16 = 0x120B;
constexpr int32_t AL_FORMAT_51CHN32 = 0x120C;
constexpr int32_t AL_FORMAT_61CHN8 = 0x120D;
constexpr int32_t AL_FORMAT_61CHN16 = 0x120E;
constexpr int32_t AL_FORMAT_61CHN32 = 0x120F;
constexpr int32_t AL_FORMAT_71CHN8 = 0x1210;
constexpr int32_t AL_FORMAT_71CHN16 = 0x1211;
constexpr int32_t AL_FORMAT_71CHN32 = 0x1212;
constexpr int32_t AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr int32_t AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr int32_t AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr int32_t AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;

// Device strings and values.
constexpr int32_t ALC_DEVICE_SPECIFIER = 0x1005;
constexpr int32_t ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr int32_t ALC_CAPTURE_SAMPLES = 0x312;

struct NBOpenALContext;
class ALCdevice_struct;

// Channels and bytes per sample of a format; 0 for an unknown value.
int32_t FormatChannels(int32_t format);
int32_t FormatBytesPerSample(int32_t format);

// Errors: the process-wide error word, returned and cleared.
int32_t alGetError();

// Listener.
void alListener3f(int32_t param, float x, float y, float z);
void alListenerf(int32_t param, float value);
// AL_ORIENTATION takes six values: the forward vector, then the up vector.
void alListenerfv(int32_t param, const float* values);
void alDistanceModel(int32_t model);

// Buffers.
void alGenBuffers(int32_t count, uint32_t* ids);
// A buffer still current on a source, or queued on one, is detached from it
// first: the source moves on to the next queued buffer (or has none).
void alDeleteBuffers(int32_t count, const uint32_t* ids);
bool alIsBuffer(uint32_t id);
void alBufferData(uint32_t id, int32_t format, void* data, int32_t size, int32_t frequency);
void alGetBufferi(uint32_t id, int32_t param, int32_t* out);
// Names the buffer with a copy of text (shown by the audio debug view).
void alBufferName(uint32_t id, const char* text);
// The buffer frees its sample data (a MemAlloc block) when deleted.
void alBufferTakeOwnership(uint32_t id);

// Sources.
void alGenSources(int32_t count, uint32_t* ids);
void alDeleteSources(int32_t count, const uint32_t* ids);
void alSourcePlay(uint32_t id);
void alSourcePause(uint32_t id);
void alSourceStop(uint32_t id);
void alSourceQueueBuffers(uint32_t id, int32_t count, const uint32_t* bufferIds);
void alSourceUnqueueBuffers(uint32_t id, int32_t count, uint32_t* bufferIds);
void alSourcef(uint32_t id, int32_t param, float value);
void alSource3f(uint32_t id, int32_t param, float x, float y, float z);
void alSourcei(uint32_t id, int32_t param, int32_t value);
void alGetSourcef(uint32_t id, int32_t param, float* out);
void alGetSourcei(uint32_t id, int32_t param, int32_t* out);
// Sets the listener mask until the source is played again (alSourcePlay
// copies the context's play mask into it).
void alSourceListenerMask(uint32_t id, uint32_t mask);
// The listener mask the next alSourcePlay calls give their sources.
void alSetPlayMask(uint32_t mask);

// Devices and contexts.
ALCdevice_struct* alcOpenDevice(const char* name);
bool alcCloseDevice(ALCdevice_struct* device);
NBOpenALContext* alcCreateContext(ALCdevice_struct* device, const int32_t* attributes);
bool alcMakeContextCurrent(NBOpenALContext* context);
NBOpenALContext* alcGetCurrentContext();
ALCdevice_struct* alcGetContextsDevice(NBOpenALContext* context);
// Frees the context with its sources and buffers.
void alcDestroyContext(NBOpenALContext* context);
int32_t alcGetError(ALCdevice_struct* device);
const char* alcGetString(ALCdevice_struct* device, int32_t param);
void alcGetIntegerv(ALCdevice_struct* device, int32_t param, int32_t size, int32_t* out);

// Capture: 16-bit mono samples at 16000 Hz whatever is asked.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, uint32_t frequency, int32_t format, int32_t size);
bool alcCaptureCloseDevice(ALCdevice_struct* device);
void alcCaptureStart(ALCdevice_struct* device);
void alcCaptureStop(ALCdevice_struct* device);
void alcCaptureSamples(ALCdevice_struct* device, void* buffer, int32_t samples);

// Microsecond times on the Timing_Time clock. The audio engine sets
// PlayTimestamp at the start of each audio tick and alSourcePlay copies it
// into the source; the mixer sets LastMixTime at the end of every mix pass,
// on the device thread. A source played between two passes starts as far
// into the next block as its timestamp lies after the last pass.
extern std::atomic<int64_t> PlayTimestamp;
extern std::atomic<int64_t> LastMixTime;

// The legacy layer's start: opens the default device, makes a context on it
// current. False when it already ran without NBOpenAL_Exit, or when only one
// of argc and argv is given.
bool NBOpenAL_Init(int* argc, char** argv);
bool NBOpenAL_Exit();
// A buffer of PCM samples (1 or 2 channels of 8 or 16 bits); its id, or 0.
uint32_t NBOpenAL_CreateBufferFromPCM(void* data, int32_t size, int32_t channels, int32_t bits, int32_t frequency);
// A buffer of a RIFF WAVE image's PCM data (which it keeps pointing into);
// its id, or 0 for an image it cannot read.
uint32_t NBOpenAL_CreateBufferFromWave(void* data, int32_t size);
