// Recording (see AudioRecorder.h).
#include "audio/AudioRecorder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/Audio.h"
#include "audio/AudioServices.h"
#include "audio/NBOpenAL.h"
#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "console/Console.h"
#include "ds/DsMap.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// Keeps two tables: the device names last listed and the recorders opened from them. A device
// index picks a name, but Audio_StartRecording returns a slot in the recorder table, and stopping
// and the recording events use that slot. Audio_GetRecorderCount must run first, because the name
// table is empty until it does. Audio_UpdateRecorders then polls the recording devices and posts
// what they have gathered.
std::vector<CAudioRecorder*> s_recorders;
std::vector<char*> s_recorderNames;

constexpr int32_t kRecordRate = 16000;

const char* NameAt(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_recorderNames.size()))
        return nullptr;
    return s_recorderNames[static_cast<size_t>(index)];
}

}  // namespace

int32_t Audio_GetRecorderCount()
{
    // The whole list is rebuilt, so a device index holds only until the next count; a device
    // plugged in or out may renumber the others.
    for (char* name : s_recorderNames)
        MemFree(name);
    s_recorderNames.clear();
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // OpenAL packs the names one after another, each with its own terminator, and ends the list
    // with an empty name. "Mic", "Line", "" gives two entries; a null list gives none.
    for (const char* name = list; name != nullptr && *name != '\0'; name += strlen(name) + 1)
        s_recorderNames.push_back(VM_StrDup(name));
    return static_cast<int32_t>(s_recorderNames.size());
}

int32_t Audio_GetRecorderInfo(int32_t index)
{
    if (index < 0 || index > static_cast<int32_t>(s_recorderNames.size())) {
        DebugConsole->Output("audio_get_recorder_info: device %d not available\n", index);
        return -1;
    }
    const char* name = NameAt(index);
    if (name == nullptr) {
        DebugConsole->Output("audio_get_recorder_info: device %d no longer attached\n", index);
        return -1;
    }
    // Each of the five entries is a key, a number and a string, and the string is null where the
    // number is the value.
    return DsMap_CreateWithEntries(5, "name", 0.0, name, "index", static_cast<double>(index), nullptr, "data_format",
                                   4.0, nullptr, "sample_rate", static_cast<double>(kRecordRate), nullptr, "channels",
                                   0.0, nullptr);
}

int32_t Audio_StartRecording(int32_t index)
{
    if (index < 0 || index > static_cast<int32_t>(s_recorderNames.size()) || s_recorderNames.empty()) {
        DebugConsole->Output("audio_start_recording: device %d out of range\n", index);
        return -1;
    }
    const char* name = NameAt(index);
    if (name == nullptr) {
        DebugConsole->Output("audio_start_recording: device %d not available\n", index);
        return -1;
    }
    // Looks for an open recorder by device name, not by index, since a fresh count may have moved
    // the device to another index.
    size_t slot = 0;
    while (slot < s_recorders.size() && (s_recorders[slot] == nullptr || strcmp(s_recorders[slot]->name, name) != 0))
        ++slot;
    CAudioRecorder* recorder = slot < s_recorders.size() ? s_recorders[slot] : nullptr;
    if (recorder == nullptr) {
        slot = Audio_TakeSlot(s_recorders, 1);
        // The ring buffer holds 32000 mono samples, two seconds at 16000 a second, so updates may
        // lag that long before sound is lost.
        ALCdevice_struct* device = alcCaptureOpenDevice(name, kRecordRate, AL_FORMAT_MONO16, 32000);
        Audio_CheckError("alcCaptureOpenDevice");
        if (device == nullptr) {
            DebugConsole->Output("audio_start_recording : Unable to open recording device '%s'\n", name);
            return -1;
        }
        recorder = new CAudioRecorder();
        recorder->device = device;
        // The recorder needs its own copy, as the listed name is freed by the next
        // Audio_GetRecorderCount.
        recorder->name = VM_StrDup(name);
        s_recorders[slot] = recorder;
    } else if (recorder->recording) {
        DebugConsole->Output("audio_start_recording: device %d already recording\n", index);
        return -1;
    }
    alcCaptureStart(recorder->device);
    Audio_CheckError("alcCaptureStart");
    recorder->recording = true;
    return static_cast<int32_t>(slot);
}

int32_t Audio_StopRecording(int32_t index)
{
    CAudioRecorder* recorder = index >= 0 && index < static_cast<int32_t>(s_recorders.size())
                                   ? s_recorders[static_cast<size_t>(index)]
                                   : nullptr;
    if (recorder == nullptr || !recorder->recording) {
        DebugConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", index);
        return -1;
    }
    alcCaptureStop(recorder->device);
    alcCaptureCloseDevice(recorder->device);
    MemFree(recorder->name);
    delete recorder;
    // The slot is emptied rather than erased, so the indices of the other recorders stay valid.
    s_recorders[static_cast<size_t>(index)] = nullptr;
    return 0;
}

void Audio_StopAllRecorders()
{
    for (size_t i = 0; i < s_recorders.size(); ++i)
        Audio_StopRecording(static_cast<int32_t>(i));
    s_recorders.clear();
    for (char* name : s_recorderNames)
        MemFree(name);
    s_recorderNames.clear();
}

void Audio_UpdateRecorders()
{
    for (size_t i = 0; i < s_recorders.size(); ++i) {
        CAudioRecorder* recorder = s_recorders[i];
        if (recorder == nullptr || !recorder->recording)
            continue;
        int32_t samples = 0;
        alcGetIntegerv(recorder->device, ALC_CAPTURE_SAMPLES, 1, &samples);
        // More than a tenth of a second waiting.
        if (samples <= recorder->rate / 10)
            continue;
        // A mono 16-bit sample takes two bytes. At a rate of 16000 the least that gets here is
        // 1601 samples, which makes 3202 bytes.
        const int32_t bytes = 2 * samples;
        const int32_t bufferId = Buffer_Create(bytes, BUFFER_FAST, 0);
        Buffer_Standard* buffer = Buffer_Get(bufferId);
        // Nothing has been read from the device yet, so the samples stay in its ring buffer for
        // the next tick.
        if (buffer == nullptr)
            continue;
        alcCaptureSamples(recorder->device, buffer->Data(), samples);
        buffer->MarkUsed(std::min(bytes, buffer->Size()));
        // Map and buffer pass to the event here and must not be freed by this loop.
        g_AudioServices.postEventWithBuffer(
            DsMap_CreateWithEntries(3, "buffer_id", static_cast<double>(bufferId), nullptr, "channel_index",
                                    static_cast<double>(i), nullptr, "data_len", static_cast<double>(bytes), nullptr),
            bufferId, kAudioEventRecording);
    }
}
