// The devices of the audio library. An output device carries its format,
// its channel layout and the panning table the mixer uses, and a way of
// calling the mixer: the host's audio device (whose callback mixes exactly
// the frames the host asks for) or, when no device can be opened, the null
// device, a thread that mixes on the clock and throws the result away. A
// capture device keeps 16-bit mono samples at 16000 Hz in a ring buffer.
//
// Speakers are numbered 0 front-left, 1 front-right, 2 front-centre, 3 LFE,
// 4 back-left, 5 back-right, 6 back-centre, 7 side-left, 8 side-right.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/RingBuffer.h"
#include "host/HostAudio.h"
#include "host/HostThread.h"
#include "vm/Mutex.h"

class ALCdevice_struct {
public:
    ALCdevice_struct() = default;
    virtual ~ALCdevice_struct() = default;
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    // A failing step sets the process-wide error word.
    virtual void Open(const char*) {}
    virtual void StopClient() {}
    virtual void StartClient() {}
    virtual void StartThread() {}
    virtual void StopThread() {}
    virtual void CaptureOpen(int32_t, int32_t) {}
    virtual void CaptureClose() {}
    virtual void CaptureStart() {}
    virtual void CaptureStop() {}
    // Reads up to samples 16-bit samples.
    virtual void CaptureSamples(void*, int32_t) {}
    virtual int32_t AvailableSamples() { return 0; }

    // No device operation sets it; alcGetError reads it.
    int32_t error = 0;
    int32_t format = 0x1103;
    int32_t frequency = 48000;
    // The null device's block, in frames.
    int32_t updateSize = 1600;
    // Sources whose mask shares a bit with it are mixed.
    uint32_t listenerMask = 1;
    // Output channels that panning fills.
    int32_t NumChan = 2;
    // The speaker of each output channel.
    int32_t Speaker2Chan[9] = {};
    // One gain per speaker for each of 512 directions.
    float PanningLUT[512][9] = {};
    // The host's speaker order for its channel count, written in place of
    // the layout's own order (null: the layout's order).
    const uint8_t* hostOrder = nullptr;
};

// Fills NumChan, Speaker2Chan and PanningLUT from the device's format; any
// other format leaves them as they are.
void ALCdevice_InitPanning(ALCdevice_struct* device);
// The library format of a device sample format (float or not, bits per
// sample, channels).
int32_t WaveFormatToALFormat(bool isFloat, int32_t bits, int32_t channels);

// The null device: mixes blocks of updateSize frames as the clock passes.
class ALCdevice_null : public ALCdevice_struct {
public:
    ~ALCdevice_null() override;
    void StartThread() override;
    void StopThread() override;

private:
    static int ThreadMain(void* argument);
    HostThread m_thread{};
    std::atomic<bool> m_stop{false};
    Mutex m_termMutex{"TermMutex"};
    void* m_mixBlock = nullptr;
    int64_t m_start = 0;
};

// The host's output device, opened at 48000 Hz stereo float; the host may
// grant more channels, which set the format and the channel order.
class ALCdevice_sdl : public ALCdevice_struct {
public:
    ~ALCdevice_sdl() override;
    void Open(const char* name) override;
    void StopClient() override;
    void StartClient() override;

private:
    static void Callback(void* user, uint8_t* data, int32_t bytes);
    uint32_t m_hostDevice = 0;
};

// A capture device: the host's capture device of a given name, read as mono
// float and converted to 16-bit mono at 16000 Hz into a 64000-byte ring
// buffer. The host's callback delivers the packets; while recording is off
// they go in as silence.
class ALCdevice_capture_sdl : public ALCdevice_struct {
public:
    explicit ALCdevice_capture_sdl(const char* name);
    ~ALCdevice_capture_sdl() override;
    void CaptureOpen(int32_t frequency, int32_t bytes) override;
    void CaptureClose() override;
    void CaptureStart() override { m_recording = true; }
    void CaptureStop() override { m_recording = false; }
    void CaptureSamples(void* buffer, int32_t samples) override;
    int32_t AvailableSamples() override;
    bool IsOpen() const { return m_hostDevice != 0; }

    // Opens the device of that name from the last listing; null (with a
    // debug console line) when there is none or it does not open.
    static ALCdevice_capture_sdl* OpenByName(const char* name);

private:
    static void Callback(void* user, uint8_t* data, int32_t bytes);
    void TakePacket(const uint8_t* data, int32_t frames);
    char* m_name;
    uint32_t m_hostDevice = 0;
    int32_t m_captureFrequency = 16000;
    int32_t m_channels = 1;
    int32_t m_bits = 32;
    std::atomic<bool> m_recording{false};
    RingBuffer* m_ring = nullptr;
    uint8_t m_raw[8192] = {};
    int16_t m_converted[2048] = {};
};

// Converts one packet of captured frames (1 channel of 16 bits, or 1 or 2
// channels of 32-bit float at frequency) into at most 2048 16-bit mono
// samples at 16000 Hz; the count, or -1 for a format it does not handle.
int32_t ALCdevice_ConvertCapture(const uint8_t* data, int32_t frames, int32_t channels, int32_t bits, int32_t frequency,
                                 int16_t* out);
// The NUL-separated list of capture device names, ended by an empty name
// (at most 1024 bytes); rebuilt on every call.
const char* ALCdevice_EnumerateCaptureDevices();
