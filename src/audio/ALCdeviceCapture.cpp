// Capture devices (see ALCdevice.h). The host's capture callback runs on
// its own thread, which waits on the device between packets; it is the only
// writer of the ring buffer and the main thread's alcCaptureSamples the only
// reader.
#include <algorithm>
#include <cstring>

#include "audio/ALCdevice.h"
#include "audio/NBOpenAL.h"
#include "console/Console.h"
#include "vm/ScriptString.h"
#include "vm/MemoryManager.h"

namespace {

// Captured sound goes from the host's callback through TakePacket, which converts each packet to
// 16-bit mono at 16000 Hz and writes it to the ring, and the alc calls read it from there. Names
// come first: ALCdevice_EnumerateCaptureDevices fills a static list, and OpenByName accepts only a
// name found in it. The host device runs from open to close, and starting or stopping a recording
// only flips a flag that chooses between real samples and silence.
constexpr int32_t kListBytes = 1024;
// The list of the last listing: names each ended by a NUL, then an empty
// name.
char s_captureList[kListBytes];

// A sample already scaled to 16 bits, truncated and held in range.
int16_t ToSample(float scaled)
{
    // Written as a negated comparison so that NaN lands here too and becomes 0. Both limits are
    // tested before the cast, because converting an out-of-range float to an integer is undefined.
    if (!(scaled > -32768.0f))
        return scaled < 0.0f ? -32768 : 0;
    if (scaled >= 32767.0f)
        return 32767;
    return static_cast<int16_t>(scaled);
}

// index counts floats, not bytes. The copy avoids reading a float through a pointer that may not
// be aligned for it.
float FloatAt(const uint8_t* data, size_t index)
{
    float value;
    memcpy(&value, data + index * 4, 4);
    return value;
}

}  // namespace

const char* ALCdevice_EnumerateCaptureDevices()
{
    // Clearing the whole list supplies the NUL after each name and the closing empty name, so the
    // callback copies only the characters.
    memset(s_captureList, 0, sizeof(s_captureList));
    size_t used = 0;
    HostAudio_ListCaptureDevices(
        [](void* user, int32_t index, const char* name) {
            // The lambda captures nothing, so the write offset travels through the user pointer.
            // After the names "Mic" and "Line" it stands at 4 and then 9.
            size_t& at = *static_cast<size_t*>(user);
            const size_t length = strnlen(name, kListBytes - 1);
            // The name, its NUL and the list's closing empty name.
            if (at + length + 2 > kListBytes) {
                DebugConsole->Output("out of space for device string %d\n", index);
                return false;
            }
            memcpy(s_captureList + at, name, length);
            at += length + 1;
            return true;
        },
        &used);
    return s_captureList;
}

int32_t ALCdevice_ConvertCapture(const uint8_t* data, int32_t frames, int32_t channels, int32_t bits, int32_t frequency,
                                 int16_t* out)
{
    constexpr int32_t kMaxSamples = 2048;
    if (channels == 1 && bits == 16) {
        // 16-bit mono is copied as it is, without looking at frequency. A negative frame count
        // gives 0 samples.
        const int32_t count = std::clamp(frames, 0, kMaxSamples);
        memcpy(out, data, static_cast<size_t>(count) * 2);
        return count;
    }
    if ((channels != 1 && channels != 2) || bits != 32)
        return -1;
    // 14-bit fixed-point steps through the input, no interpolation.
    const uint64_t step = static_cast<uint64_t>(std::max(0.0, frequency / 16000.0 * 16384.0));
    // With a step of 0 the position would never move, and the output would fill up with copies of
    // the first frame.
    if (step == 0)
        return 0;
    int32_t count = 0;
    for (uint64_t position = 0; count < kMaxSamples; position += step) {
        const uint64_t frame = position >> 14;
        if (frame >= static_cast<uint64_t>(std::max(frames, 0)))
            break;
        float value;
        if (channels == 1)
            value = FloatAt(data, frame) * 32767.0f;
        else
            value = (FloatAt(data, frame * 2) * 32767.0f + FloatAt(data, frame * 2 + 1) * 32767.0f) * 0.5f;
        out[count++] = ToSample(value);
    }
    return count;
}

ALCdevice_capture_sdl::ALCdevice_capture_sdl(const char* name) : m_name(VM_StrDup(name)) {}

ALCdevice_capture_sdl::~ALCdevice_capture_sdl()
{
    // The callback writes to the ring from the host's thread, so the device is closed before the
    // ring is deleted.
    CaptureClose();
    delete m_ring;
    MemFree(m_name);
}

ALCdevice_capture_sdl* ALCdevice_capture_sdl::OpenByName(const char* name)
{
    if (name == nullptr)
        name = "";
    bool found = false;
    // The walk ends at the empty name. Until a first listing has been made the list is all zeros,
    // and no name is found.
    for (const char* entry = s_captureList; *entry != '\0'; entry += strlen(entry) + 1) {
        if (strcmp(entry, name) == 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        DebugConsole->Output("could not find device %s\n", name);
        return nullptr;
    }
    auto* device = new ALCdevice_capture_sdl(name);
    // The ring gets twice the byte count passed here: 64000 bytes, or 32000 samples, which is two
    // seconds at 16000 Hz.
    device->CaptureOpen(16000, 32000);
    if (device->IsOpen())
        return device;
    delete device;
    return nullptr;
}

void ALCdevice_capture_sdl::CaptureOpen(int32_t frequency, int32_t bytes)
{
    // The ring must exist before the device is opened, because the callback writes to it. A later
    // open keeps the same ring, whatever size it asks for.
    if (m_ring == nullptr)
        m_ring = new RingBuffer(static_cast<uint32_t>(2 * bytes));
    HostAudioFormat granted{};
    m_hostDevice = HostAudio_OpenCapture(m_name, frequency, Callback, this, &granted);
    if (m_hostDevice == 0) {
        DebugConsole->Output("capture device %s could not be opened\n", m_name);
        return;
    }
    // The granted format is stored before the device is unpaused, since Callback works out its
    // frame size from these fields.
    m_captureFrequency = granted.frequency;
    m_channels = granted.channels;
    m_bits = granted.bitsPerSample;
    HostAudio_Pause(m_hostDevice, false);
}

void ALCdevice_capture_sdl::CaptureClose()
{
    HostAudio_Close(m_hostDevice);
    m_hostDevice = 0;
}

void ALCdevice_capture_sdl::CaptureSamples(void* buffer, int32_t samples)
{
    if (m_ring != nullptr && buffer != nullptr && samples > 0)
        m_ring->Read(buffer, static_cast<uint32_t>(samples) * 2);
}

int32_t ALCdevice_capture_sdl::AvailableSamples()
{
    return m_ring != nullptr ? static_cast<int32_t>(m_ring->Readable() / 2) : 0;
}

void ALCdevice_capture_sdl::Callback(void* user, uint8_t* data, int32_t bytes)
{
    auto* device = static_cast<ALCdevice_capture_sdl*>(user);
    const int32_t frameBytes = device->m_channels * device->m_bits / 8;
    if (frameBytes <= 0)
        return;
    // Packets larger than the raw area are taken in parts.
    const int32_t perPacket = static_cast<int32_t>(sizeof(device->m_raw)) / frameBytes;
    for (int32_t frames = bytes / frameBytes; frames > 0;) {
        const int32_t part = std::min(frames, perPacket);
        device->TakePacket(data, part);
        data += part * frameBytes;
        frames -= part;
    }
}

void ALCdevice_capture_sdl::TakePacket(const uint8_t* data, int32_t frames)
{
    // The bytes fit m_raw only because Callback limits the frames of each part.
    const size_t bytes = static_cast<size_t>(frames) * m_channels * m_bits / 8;
    // While recording is off the ring fills with silence.
    if (m_recording)
        memcpy(m_raw, data, bytes);
    else
        memset(m_raw, 0, bytes);
    const int32_t count = ALCdevice_ConvertCapture(m_raw, frames, m_channels, m_bits, m_captureFrequency, m_converted);
    // A format that cannot be converted adds nothing to the ring and logs a line for every packet.
    if (count < 0) {
        DebugConsole->Output("Unhandled input format : %d channels, %d bits per sample\n", m_channels, m_bits);
        return;
    }
    m_ring->Write(m_converted, static_cast<uint32_t>(count) * 2);
}

// The unnamed arguments are ignored: the device is opened for 16000 Hz and the fixed ring size
// whatever the caller passes.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, uint32_t, int32_t, int32_t)
{
    return ALCdevice_capture_sdl::OpenByName(name);
}

bool alcCaptureCloseDevice(ALCdevice_struct* device)
{
    if (device == nullptr)
        return false;
    device->CaptureStop();
    device->CaptureClose();
    // The caller is done with it: keeping it would leak the device and its
    // ring on every recording.
    delete device;
    return true;
}

void alcCaptureStart(ALCdevice_struct* device)
{
    // Nothing is cleared here: silence that went into the ring before the start is still there to
    // be read.
    if (device != nullptr)
        device->CaptureStart();
}

void alcCaptureStop(ALCdevice_struct* device)
{
    if (device != nullptr)
        device->CaptureStop();
}

void alcCaptureSamples(ALCdevice_struct* device, void* buffer, int32_t samples)
{
    if (device != nullptr)
        device->CaptureSamples(buffer, samples);
}
