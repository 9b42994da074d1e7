// Output devices: the channel layouts and panning table, the null device,
// and the alc calls that open, close and query devices (see ALCdevice.h).
#include "audio/ALCdevice.h"

#include <cmath>

#include "audio/ALu.h"
#include "audio/NBOpenAL.h"
#include "audio/NBOpenALContext.h"
#include "console/Console.h"
#include "vm/MemoryManager.h"
#include "vm/Pi.h"
#include "vm/Timing.h"

namespace {

// Opening a device runs four steps in a fixed order: Open settles the format,
// ALCdevice_InitPanning builds the tables for it, and StartClient and StartThread set going the
// mixing that reads those tables. alcOpenDevice tries the host's device first and puts the null
// device in its place when a step leaves an error, so the caller gets a device either way. Each
// row of the layout table lists its panned speakers by rising angle in degrees, without the LFE,
// and then the speaker behind each output channel.
struct Layout {
    int32_t formats[3];
    int32_t numChan;
    int32_t pannedCount;
    int32_t panned[8];
    double angles[8];
    int32_t output[8];
};

// Speakers: 0 FL, 1 FR, 2 FC, 3 LFE, 4 BL, 5 BR, 6 BC, 7 SL, 8 SR.
const Layout kLayouts[] = {
    {{AL_FORMAT_MONO8, AL_FORMAT_MONO16, AL_FORMAT_MONO_FLOAT32}, 1, 1, {2}, {0}, {2}},
    {{AL_FORMAT_STEREO8, AL_FORMAT_STEREO16, AL_FORMAT_STEREO_FLOAT32}, 2, 2, {0, 1}, {-90, 90}, {0, 1}},
    {{AL_FORMAT_QUAD8, AL_FORMAT_QUAD16, AL_FORMAT_QUAD32}, 4, 4, {4, 0, 1, 5}, {-135, -45, 45, 135}, {4, 0, 1, 5}},
    {{AL_FORMAT_51CHN8, AL_FORMAT_51CHN16, AL_FORMAT_51CHN32},
     6,
     5,
     {4, 0, 2, 1, 5},
     {-110, -30, 0, 30, 110},
     {0, 1, 2, 3, 4, 5}},
    {{AL_FORMAT_61CHN8, AL_FORMAT_61CHN16, AL_FORMAT_61CHN32},
     7,
     6,
     {7, 0, 2, 1, 8, 6},
     {-90, -30, 0, 30, 90, 180},
     {0, 1, 2, 3, 7, 8, 6}},
    {{AL_FORMAT_71CHN8, AL_FORMAT_71CHN16, AL_FORMAT_71CHN32},
     8,
     7,
     {4, 7, 0, 2, 1, 8, 5},
     {-150, -90, -30, 0, 30, 90, 150},
     {0, 1, 2, 3, 7, 8, 4, 5}},
};

// The three sample depths of one channel count share a row. The result is null when no row lists
// the format.
const Layout* FindLayout(int32_t format)
{
    for (const Layout& layout : kLayouts)
        for (int32_t candidate : layout.formats)
            if (candidate == format)
                return &layout;
    return nullptr;
}

// Equal-power panning: the direction falls between two neighbouring speakers, which get the cosine
// and sine of one angle, so the squares of their gains add up to 1. In stereo, pos 64 is 45
// degrees, three quarters of the way from -90 to 90, so the left gets cos 67.5 = 0.38 and the
// right sin 67.5 = 0.92.
void FillPanningRow(const Layout& layout, int32_t pos, float row[9])
{
    for (int i = 0; i < 9; ++i)
        row[i] = 0.0f;
    const int32_t count = layout.pannedCount;
    // A single speaker has no neighbour to share with and takes the whole gain in every direction.
    if (count == 1) {
        row[layout.panned[0]] = 1.0f;
        return;
    }
    double theta = ALu_LUTPosToAngle(pos);
    double angles[8];
    for (int32_t s = 0; s < count; ++s)
        angles[s] = layout.angles[s] * PI_DOUBLE / 180.0;
    for (int32_t s = 0; s + 1 < count; ++s) {
        if (angles[s] <= theta && theta < angles[s + 1]) {
            const double alpha = PI_DOUBLE / 2 * (theta - angles[s]) / (angles[s + 1] - angles[s]);
            row[layout.panned[s]] = static_cast<float>(std::cos(alpha));
            row[layout.panned[s + 1]] = static_cast<float>(std::sin(alpha));
            return;
        }
    }
    // Between the last speaker and the first, round the back.
    const int32_t last = count - 1;
    // theta lies in [-pi, pi), so a direction before the first speaker is moved up a turn to come
    // after the last. In quad, -180 degrees becomes 180, halfway from 135 to 225, and both back
    // speakers get 0.71.
    if (theta < angles[0])
        theta += 2 * PI_DOUBLE;
    const double alpha = PI_DOUBLE / 2 * (theta - angles[last]) / (2 * PI_DOUBLE + angles[0] - angles[last]);
    row[layout.panned[last]] = static_cast<float>(std::cos(alpha));
    row[layout.panned[0]] = static_cast<float>(std::sin(alpha));
}

// Runs the four opening steps; with check, stops at the first that leaves
// an error and reports it.
bool OpenSteps(ALCdevice_struct* device, const char* name, bool check)
{
    device->Open(name);
    if (check && alGetError() != AL_NO_ERROR)
        return false;
    ALCdevice_InitPanning(device);
    if (check && alGetError() != AL_NO_ERROR)
        return false;
    device->StartClient();
    if (check && alGetError() != AL_NO_ERROR)
        return false;
    device->StartThread();
    // Without check the result is true whatever the steps did, and any error stays in the error
    // word.
    return !check || alGetError() == AL_NO_ERROR;
}

}  // namespace

void ALCdevice_InitPanning(ALCdevice_struct* device)
{
    const Layout* layout = FindLayout(device->format);
    if (layout == nullptr)
        return;
    device->NumChan = layout->numChan;
    for (int i = 0; i < 9; ++i)
        device->Speaker2Chan[i] = 0;
    for (int32_t pos = 0; pos < 512; ++pos)
        FillPanningRow(*layout, pos, device->PanningLUT[pos]);
    // A host order must hold at least numChan entries. It changes only which speaker each output
    // channel feeds; the panning table is indexed by speaker and stays the same.
    for (int32_t i = 0; i < layout->numChan; ++i)
        device->Speaker2Chan[i] = device->hostOrder != nullptr ? device->hostOrder[i] : layout->output[i];
}

int32_t WaveFormatToALFormat(bool isFloat, int32_t bits, int32_t channels)
{
    // Columns: 2, 4, 6, 7, 8 channels, any other count.
    static const int32_t kFloat[] = {0x10011, 0x1206, 0x120C, 0x120F, 0x1212, 0x10010};
    static const int32_t k16[] = {0x1103, 0x1205, 0x120B, 0x120E, 0x1211, 0x1101};
    static const int32_t k8[] = {0x1102, 0x1204, 0x120A, 0x120D, 0x1210, 0x1100};
    // For example, 16-bit samples in 6 channels take column 2 of k16, 0x120B. For float samples
    // bits is not looked at.
    const int column = channels == 2   ? 0
                       : channels == 4 ? 1
                       : channels == 6 ? 2
                       : channels == 7 ? 3
                       : channels == 8 ? 4
                                       : 5;
    if (isFloat)
        return kFloat[column];
    if (bits == 16)
        return k16[column];
    if (bits == 8)
        return k8[column];
    return AL_FORMAT_STEREO_FLOAT32;
}

ALCdevice_null::~ALCdevice_null()
{
    // The thread mixes into m_mixBlock, so it must be told to stop and be joined before the block
    // is freed. After alcCloseDevice the flag is already set, and setting it again changes
    // nothing.
    StopThread();
    HostThread_Join(&m_thread);
    MemFree(m_mixBlock);
}

void ALCdevice_null::StartThread()
{
    // The flag has to be clear before the thread exists, because ThreadMain leaves its loop as
    // soon as it finds it set.
    m_stop = false;
    // The clock starts here, not when the thread gets going: blocks fall
    // due from the moment the device is open.
    m_start = Timing_Time();
    HostThread_Create(ThreadMain, this, 1, &m_thread);
}

void ALCdevice_null::StopThread()
{
    MutexGuard guard(m_termMutex);
    m_stop = true;
}

int ALCdevice_null::ThreadMain(void* argument)
{
    auto* device = static_cast<ALCdevice_null*>(argument);
    const int32_t update = device->updateSize;
    const int64_t frequency = device->frequency > 0 ? device->frequency : 48000;
    device->m_mixBlock =
        MEM_ALLOC(static_cast<size_t>(update) * FormatChannels(device->format) * FormatBytesPerSample(device->format));
    int64_t start = device->m_start;
    while (!device->m_stop) {
        // Elapsed microseconds turned into frames: 100 ms at 48000 Hz are 4800 frames, which the
        // inner loop mixes as three blocks of 1600.
        int64_t available = (Timing_Time() - start) * frequency / 1000000;
        if (available < update) {
            HostThread_Sleep(1);
            continue;
        }
        // A late wake-up is made up block by block. The flag is read again before each one, so a
        // stop waits for one block at most.
        while (available >= update && !device->m_stop) {
            ALu_Mix(device, device->m_mixBlock, update);
            ALu_AdvanceSources(device, update);
            available -= update;
            // The start moves on by the length of the block, not to the present time, so frames
            // left over count towards the next block.
            start += update * 1000000 / frequency;
        }
    }
    return 0;
}

ALCdevice_struct* alcOpenDevice(const char* name)
{
    // An error left over from before must not pass for a failing step.
    alGetError();
    ALCdevice_struct* device = new ALCdevice_sdl();
    if (OpenSteps(device, name, true))
        return device;
    delete device;
    ReleaseConsole->Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
    device = new ALCdevice_null();
    OpenSteps(device, name, false);
    return device;
}

bool alcCloseDevice(ALCdevice_struct* device)
{
    if (device == nullptr)
        return false;
    // Mixing is stopped through the virtual calls while the object is still whole. A device type
    // that does not override one of them inherits an empty step.
    device->StopThread();
    device->StopClient();
    delete device;
    return true;
}

const char* alcGetString(ALCdevice_struct* device, int32_t param)
{
    if (param == ALC_CAPTURE_DEVICE_SPECIFIER) {
        // This call also refreshes the list that ALCdevice_capture_sdl::OpenByName searches, so it
        // has to come before a capture device is opened by name.
        if (device == nullptr)
            return ALCdevice_EnumerateCaptureDevices();
        DebugConsole->Output("NBOpenAl alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    if (param == ALC_DEVICE_SPECIFIER)
        return device != nullptr ? "NBOpenAL Device" : nullptr;
    DebugConsole->Output("NBOpenAl alcGetIntegerv currently does not support parameter %d\n", param);
    return nullptr;
}

void alcGetIntegerv(ALCdevice_struct* device, int32_t param, int32_t size, int32_t* out)
{
    if (param != ALC_CAPTURE_SAMPLES) {
        DebugConsole->Output("NBOpenAl alcGetIntegerv currently does not support parameter %d\n", param);
        return;
    }
    // size counts integers, not bytes. On a null device, a null out or a size below 1, *out keeps
    // its old value.
    if (device != nullptr && out != nullptr && size >= 1)
        *out = device->AvailableSamples();
}
